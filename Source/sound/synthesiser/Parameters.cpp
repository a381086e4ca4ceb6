/*
 * Holds the synthesiser's parameters as one constant table and answers questions about it: a row's
 * position from its id, the text of a choice, the starting values and the beat lengths behind the
 * sync choices. A parameter's row number is also its slot in a Preset, so the row order ties the
 * table to everything that reads a preset by index. Sync choices are stored as entry numbers,
 * which the two beat functions turn into lengths. The data is fixed at compile time and no
 * function changes it, so calls need no order and no locking.
 */
#include "sound/synthesiser/Parameters.h"

namespace vesk::sarnel
{
namespace
{
// clang-format off
    constexpr std::array<ParamInfo, parameterCount> table { {
    { "a.on", "On", "Osc A", ParamKind::choice, 0.0, 1.0, 1.0, "", "Off|On" },
    { "a.table", "Table", "Osc A", ParamKind::choice, 0.0, 7.0, 0.0, "", "Basic|Formant|Vocal|FM|Fold|Sync|Organ|Crush" },
    { "a.pos", "Position", "Osc A", ParamKind::continuous, 0.0, 1.0, 0.0, "", "" },
    { "a.warpmode", "Warp", "Osc A", ParamKind::choice, 0.0, 5.0, 0.0, "", "Off|Bend|Sync|Squeeze|FM|Ring" },
    { "a.warp", "Warp Amount", "Osc A", ParamKind::continuous, 0.0, 1.0, 0.0, "", "" },
    { "a.oct", "Octave", "Osc A", ParamKind::whole, -3.0, 3.0, 0.0, "", "" },
    { "a.semi", "Semitone", "Osc A", ParamKind::whole, -12.0, 12.0, 0.0, "st", "" },
    { "a.fine", "Fine", "Osc A", ParamKind::continuous, -100.0, 100.0, 0.0, "ct", "" },
    { "a.level", "Level", "Osc A", ParamKind::continuous, 0.0, 1.0, 0.7, "", "" },
    { "a.pan", "Pan", "Osc A", ParamKind::continuous, -1.0, 1.0, 0.0, "", "" },
    { "a.unison", "Unison", "Osc A", ParamKind::whole, 1.0, 8.0, 1.0, "", "" },
    { "a.detune", "Detune", "Osc A", ParamKind::continuous, 0.0, 1.0, 0.25, "", "" },
    { "a.width", "Width", "Osc A", ParamKind::continuous, 0.0, 1.0, 0.7, "", "" },
    { "a.phase", "Phase Random", "Osc A", ParamKind::continuous, 0.0, 1.0, 0.6, "", "" },
    { "b.on", "On", "Osc B", ParamKind::choice, 0.0, 1.0, 0.0, "", "Off|On" },
    { "b.table", "Table", "Osc B", ParamKind::choice, 0.0, 7.0, 0.0, "", "Basic|Formant|Vocal|FM|Fold|Sync|Organ|Crush" },
    { "b.pos", "Position", "Osc B", ParamKind::continuous, 0.0, 1.0, 0.0, "", "" },
    { "b.warpmode", "Warp", "Osc B", ParamKind::choice, 0.0, 5.0, 0.0, "", "Off|Bend|Sync|Squeeze|FM|Ring" },
    { "b.warp", "Warp Amount", "Osc B", ParamKind::continuous, 0.0, 1.0, 0.0, "", "" },
    { "b.oct", "Octave", "Osc B", ParamKind::whole, -3.0, 3.0, 0.0, "", "" },
    { "b.semi", "Semitone", "Osc B", ParamKind::whole, -12.0, 12.0, 0.0, "st", "" },
    { "b.fine", "Fine", "Osc B", ParamKind::continuous, -100.0, 100.0, 0.0, "ct", "" },
    { "b.level", "Level", "Osc B", ParamKind::continuous, 0.0, 1.0, 0.7, "", "" },
    { "b.pan", "Pan", "Osc B", ParamKind::continuous, -1.0, 1.0, 0.0, "", "" },
    { "b.unison", "Unison", "Osc B", ParamKind::whole, 1.0, 8.0, 1.0, "", "" },
    { "b.detune", "Detune", "Osc B", ParamKind::continuous, 0.0, 1.0, 0.25, "", "" },
    { "b.width", "Width", "Osc B", ParamKind::continuous, 0.0, 1.0, 0.7, "", "" },
    { "b.phase", "Phase Random", "Osc B", ParamKind::continuous, 0.0, 1.0, 0.6, "", "" },
    { "sub.level", "Sub Level", "Sub", ParamKind::continuous, 0.0, 1.0, 0.0, "", "" },
    { "sub.shape", "Sub Shape", "Sub", ParamKind::choice, 0.0, 2.0, 0.0, "", "Sine|Triangle|Square" },
    { "sub.oct", "Sub Octave", "Sub", ParamKind::choice, 0.0, 1.0, 0.0, "", "-1|-2" },
    { "noise.level", "Noise Level", "Noise", ParamKind::continuous, 0.0, 1.0, 0.0, "", "" },
    { "noise.color", "Noise Color", "Noise", ParamKind::continuous, 0.0, 1.0, 0.7, "", "" },
    { "filter.on", "Filter", "Filter", ParamKind::choice, 0.0, 1.0, 1.0, "", "Off|On" },
    { "filter.mode", "Mode", "Filter", ParamKind::choice, 0.0, 6.0, 0.0, "", "LP 12|LP 24|BP|HP 12|HP 24|Notch|Peak" },
    { "filter.cutoff", "Cutoff", "Filter", ParamKind::continuous, 20.0, 20000.0, 8000.0, "Hz", "" },
    { "filter.reso", "Resonance", "Filter", ParamKind::continuous, 0.0, 1.0, 0.1, "", "" },
    { "filter.drive", "Drive", "Filter", ParamKind::continuous, 0.0, 1.0, 0.0, "", "" },
    { "filter.key", "Key Track", "Filter", ParamKind::continuous, 0.0, 1.0, 0.3, "", "" },
    { "filter.env", "Env 2 Amount", "Filter", ParamKind::continuous, -1.0, 1.0, 0.0, "", "" },
    { "env1.a", "Attack", "Env 1 (Amp)", ParamKind::continuous, 0.0005, 10.0, 0.005, "s", "" },
    { "env1.d", "Decay", "Env 1 (Amp)", ParamKind::continuous, 0.001, 10.0, 0.3, "s", "" },
    { "env1.s", "Sustain", "Env 1 (Amp)", ParamKind::continuous, 0.0, 1.0, 0.8, "", "" },
    { "env1.r", "Release", "Env 1 (Amp)", ParamKind::continuous, 0.001, 15.0, 0.3, "s", "" },
    { "env2.a", "Attack", "Env 2", ParamKind::continuous, 0.0005, 10.0, 0.005, "s", "" },
    { "env2.d", "Decay", "Env 2", ParamKind::continuous, 0.001, 10.0, 0.5, "s", "" },
    { "env2.s", "Sustain", "Env 2", ParamKind::continuous, 0.0, 1.0, 0.0, "", "" },
    { "env2.r", "Release", "Env 2", ParamKind::continuous, 0.001, 15.0, 0.5, "s", "" },
    { "lfo1.shape", "Shape", "LFO 1", ParamKind::choice, 0.0, 6.0, 0.0, "", "Sine|Triangle|Saw Up|Saw Down|Square|S&H|Smooth" },
    { "lfo1.rate", "Rate", "LFO 1", ParamKind::continuous, 0.01, 40.0, 2.0, "Hz", "" },
    { "lfo1.sync", "Sync", "LFO 1", ParamKind::choice, 0.0, 13.0, 0.0, "", "Off|4 bars|2 bars|1 bar|1/2|1/4|1/8|1/16|1/32|1/4 T|1/8 T|1/16 T|1/4 D|1/8 D" },
    { "lfo1.mode", "Mode", "LFO 1", ParamKind::choice, 0.0, 1.0, 0.0, "", "Retrig|Free" },
    { "lfo2.shape", "Shape", "LFO 2", ParamKind::choice, 0.0, 6.0, 0.0, "", "Sine|Triangle|Saw Up|Saw Down|Square|S&H|Smooth" },
    { "lfo2.rate", "Rate", "LFO 2", ParamKind::continuous, 0.01, 40.0, 0.25, "Hz", "" },
    { "lfo2.sync", "Sync", "LFO 2", ParamKind::choice, 0.0, 13.0, 0.0, "", "Off|4 bars|2 bars|1 bar|1/2|1/4|1/8|1/16|1/32|1/4 T|1/8 T|1/16 T|1/4 D|1/8 D" },
    { "lfo2.mode", "Mode", "LFO 2", ParamKind::choice, 0.0, 1.0, 0.0, "", "Retrig|Free" },
    { "voice.mode", "Voice Mode", "Voice", ParamKind::choice, 0.0, 2.0, 0.0, "", "Poly|Mono|Legato" },
    { "voice.poly", "Polyphony", "Voice", ParamKind::whole, 1.0, 16.0, 12.0, "", "" },
    { "voice.glide", "Glide", "Voice", ParamKind::continuous, 0.0, 2.0, 0.0, "s", "" },
    { "voice.bend", "Bend Range", "Voice", ParamKind::whole, 0.0, 24.0, 2.0, "st", "" },
    { "voice.vel", "Velocity", "Voice", ParamKind::continuous, 0.0, 1.0, 0.5, "", "" },
    { "macro1", "Macro 1", "Macros", ParamKind::continuous, 0.0, 1.0, 0.0, "", "" },
    { "macro2", "Macro 2", "Macros", ParamKind::continuous, 0.0, 1.0, 0.0, "", "" },
    { "macro3", "Macro 3", "Macros", ParamKind::continuous, 0.0, 1.0, 0.0, "", "" },
    { "macro4", "Macro 4", "Macros", ParamKind::continuous, 0.0, 1.0, 0.0, "", "" },
    { "mod1.src", "Source", "Matrix", ParamKind::choice, 0.0, 14.0, 0.0, "", "None|Env 1|Env 2|LFO 1|LFO 2|Velocity|Note|Mod Wheel|Aftertouch|Macro 1|Macro 2|Macro 3|Macro 4|Random|Pitch Bend" },
    { "mod1.dst", "Destination", "Matrix", ParamKind::choice, 0.0, 21.0, 0.0, "", "None|A Position|A Pitch|A Warp|A Level|A Detune|A Pan|B Position|B Pitch|B Warp|B Level|B Detune|B Pan|Sub Level|Noise Level|Cutoff|Resonance|Filter Drive|Pan|Amp|LFO 1 Rate|LFO 2 Rate" },
    { "mod1.amt", "Amount", "Matrix", ParamKind::continuous, -1.0, 1.0, 0.0, "", "" },
    { "mod2.src", "Source", "Matrix", ParamKind::choice, 0.0, 14.0, 0.0, "", "None|Env 1|Env 2|LFO 1|LFO 2|Velocity|Note|Mod Wheel|Aftertouch|Macro 1|Macro 2|Macro 3|Macro 4|Random|Pitch Bend" },
    { "mod2.dst", "Destination", "Matrix", ParamKind::choice, 0.0, 21.0, 0.0, "", "None|A Position|A Pitch|A Warp|A Level|A Detune|A Pan|B Position|B Pitch|B Warp|B Level|B Detune|B Pan|Sub Level|Noise Level|Cutoff|Resonance|Filter Drive|Pan|Amp|LFO 1 Rate|LFO 2 Rate" },
    { "mod2.amt", "Amount", "Matrix", ParamKind::continuous, -1.0, 1.0, 0.0, "", "" },
    { "mod3.src", "Source", "Matrix", ParamKind::choice, 0.0, 14.0, 0.0, "", "None|Env 1|Env 2|LFO 1|LFO 2|Velocity|Note|Mod Wheel|Aftertouch|Macro 1|Macro 2|Macro 3|Macro 4|Random|Pitch Bend" },
    { "mod3.dst", "Destination", "Matrix", ParamKind::choice, 0.0, 21.0, 0.0, "", "None|A Position|A Pitch|A Warp|A Level|A Detune|A Pan|B Position|B Pitch|B Warp|B Level|B Detune|B Pan|Sub Level|Noise Level|Cutoff|Resonance|Filter Drive|Pan|Amp|LFO 1 Rate|LFO 2 Rate" },
    { "mod3.amt", "Amount", "Matrix", ParamKind::continuous, -1.0, 1.0, 0.0, "", "" },
    { "mod4.src", "Source", "Matrix", ParamKind::choice, 0.0, 14.0, 0.0, "", "None|Env 1|Env 2|LFO 1|LFO 2|Velocity|Note|Mod Wheel|Aftertouch|Macro 1|Macro 2|Macro 3|Macro 4|Random|Pitch Bend" },
    { "mod4.dst", "Destination", "Matrix", ParamKind::choice, 0.0, 21.0, 0.0, "", "None|A Position|A Pitch|A Warp|A Level|A Detune|A Pan|B Position|B Pitch|B Warp|B Level|B Detune|B Pan|Sub Level|Noise Level|Cutoff|Resonance|Filter Drive|Pan|Amp|LFO 1 Rate|LFO 2 Rate" },
    { "mod4.amt", "Amount", "Matrix", ParamKind::continuous, -1.0, 1.0, 0.0, "", "" },
    { "mod5.src", "Source", "Matrix", ParamKind::choice, 0.0, 14.0, 0.0, "", "None|Env 1|Env 2|LFO 1|LFO 2|Velocity|Note|Mod Wheel|Aftertouch|Macro 1|Macro 2|Macro 3|Macro 4|Random|Pitch Bend" },
    { "mod5.dst", "Destination", "Matrix", ParamKind::choice, 0.0, 21.0, 0.0, "", "None|A Position|A Pitch|A Warp|A Level|A Detune|A Pan|B Position|B Pitch|B Warp|B Level|B Detune|B Pan|Sub Level|Noise Level|Cutoff|Resonance|Filter Drive|Pan|Amp|LFO 1 Rate|LFO 2 Rate" },
    { "mod5.amt", "Amount", "Matrix", ParamKind::continuous, -1.0, 1.0, 0.0, "", "" },
    { "mod6.src", "Source", "Matrix", ParamKind::choice, 0.0, 14.0, 0.0, "", "None|Env 1|Env 2|LFO 1|LFO 2|Velocity|Note|Mod Wheel|Aftertouch|Macro 1|Macro 2|Macro 3|Macro 4|Random|Pitch Bend" },
    { "mod6.dst", "Destination", "Matrix", ParamKind::choice, 0.0, 21.0, 0.0, "", "None|A Position|A Pitch|A Warp|A Level|A Detune|A Pan|B Position|B Pitch|B Warp|B Level|B Detune|B Pan|Sub Level|Noise Level|Cutoff|Resonance|Filter Drive|Pan|Amp|LFO 1 Rate|LFO 2 Rate" },
    { "mod6.amt", "Amount", "Matrix", ParamKind::continuous, -1.0, 1.0, 0.0, "", "" },
    { "mod7.src", "Source", "Matrix", ParamKind::choice, 0.0, 14.0, 0.0, "", "None|Env 1|Env 2|LFO 1|LFO 2|Velocity|Note|Mod Wheel|Aftertouch|Macro 1|Macro 2|Macro 3|Macro 4|Random|Pitch Bend" },
    { "mod7.dst", "Destination", "Matrix", ParamKind::choice, 0.0, 21.0, 0.0, "", "None|A Position|A Pitch|A Warp|A Level|A Detune|A Pan|B Position|B Pitch|B Warp|B Level|B Detune|B Pan|Sub Level|Noise Level|Cutoff|Resonance|Filter Drive|Pan|Amp|LFO 1 Rate|LFO 2 Rate" },
    { "mod7.amt", "Amount", "Matrix", ParamKind::continuous, -1.0, 1.0, 0.0, "", "" },
    { "mod8.src", "Source", "Matrix", ParamKind::choice, 0.0, 14.0, 0.0, "", "None|Env 1|Env 2|LFO 1|LFO 2|Velocity|Note|Mod Wheel|Aftertouch|Macro 1|Macro 2|Macro 3|Macro 4|Random|Pitch Bend" },
    { "mod8.dst", "Destination", "Matrix", ParamKind::choice, 0.0, 21.0, 0.0, "", "None|A Position|A Pitch|A Warp|A Level|A Detune|A Pan|B Position|B Pitch|B Warp|B Level|B Detune|B Pan|Sub Level|Noise Level|Cutoff|Resonance|Filter Drive|Pan|Amp|LFO 1 Rate|LFO 2 Rate" },
    { "mod8.amt", "Amount", "Matrix", ParamKind::continuous, -1.0, 1.0, 0.0, "", "" },
    { "dist.on", "Distortion", "Distortion", ParamKind::choice, 0.0, 1.0, 0.0, "", "Off|On" },
    { "dist.type", "Type", "Distortion", ParamKind::choice, 0.0, 3.0, 0.0, "", "Soft|Hard|Fold|Tube" },
    { "dist.drive", "Drive", "Distortion", ParamKind::continuous, 0.0, 1.0, 0.3, "", "" },
    { "dist.mix", "Mix", "Distortion", ParamKind::continuous, 0.0, 1.0, 1.0, "", "" },
    { "chorus.on", "Chorus", "Chorus", ParamKind::choice, 0.0, 1.0, 0.0, "", "Off|On" },
    { "chorus.rate", "Rate", "Chorus", ParamKind::continuous, 0.05, 5.0, 0.6, "Hz", "" },
    { "chorus.depth", "Depth", "Chorus", ParamKind::continuous, 0.0, 1.0, 0.5, "", "" },
    { "chorus.mix", "Mix", "Chorus", ParamKind::continuous, 0.0, 1.0, 0.4, "", "" },
    { "delay.on", "Delay", "Delay", ParamKind::choice, 0.0, 1.0, 0.0, "", "Off|On" },
    { "delay.time", "Time", "Delay", ParamKind::continuous, 1.0, 2000.0, 375.0, "ms", "" },
    { "delay.sync", "Sync", "Delay", ParamKind::choice, 0.0, 12.0, 7.0, "", "Off|1/32|1/16 T|1/16|1/16 D|1/8 T|1/8|1/8 D|1/4 T|1/4|1/4 D|1/2|1 bar" },
    { "delay.fb", "Feedback", "Delay", ParamKind::continuous, 0.0, 0.95, 0.35, "", "" },
    { "delay.pingpong", "Ping-Pong", "Delay", ParamKind::choice, 0.0, 1.0, 1.0, "", "Off|On" },
    { "delay.tone", "Tone", "Delay", ParamKind::continuous, 500.0, 20000.0, 6000.0, "Hz", "" },
    { "delay.mix", "Mix", "Delay", ParamKind::continuous, 0.0, 1.0, 0.25, "", "" },
    { "reverb.on", "Reverb", "Reverb", ParamKind::choice, 0.0, 1.0, 0.0, "", "Off|On" },
    { "reverb.size", "Size", "Reverb", ParamKind::continuous, 0.0, 1.0, 0.6, "", "" },
    { "reverb.decay", "Decay", "Reverb", ParamKind::continuous, 0.0, 1.0, 0.5, "", "" },
    { "reverb.damp", "Damping", "Reverb", ParamKind::continuous, 0.0, 1.0, 0.4, "", "" },
    { "reverb.mix", "Mix", "Reverb", ParamKind::continuous, 0.0, 1.0, 0.25, "", "" },
    { "master.volume", "Volume", "Master", ParamKind::continuous, -36.0, 6.0, -3.0, "dB", "" },
    } };
// clang-format on

// Beats per LFO cycle for "4 bars" .. "1/8 D" and beats of delay for "1/32" .. "1 bar".
constexpr double lfoBeats[] = { 16.0,  8.0,       4.0,       2.0,       1.0, 0.5, 0.25,
                                0.125, 2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0, 1.5, 0.75 };
// Row 0 belongs to "1/32", because "Off" has no length here. The order must follow the
// "delay.sync" choices, which are grouped by note value and not sorted by length: the dotted 1/16
// (0.375) comes before the 1/8 triplet (0.333). A beat is a quarter note and a bar is four of
// them; a triplet is two thirds of the plain length and a dotted note one and a half times it.
constexpr double delayBeats[] = { 0.125, 1.0 / 6.0, 0.25, 0.375, 1.0 / 3.0, 0.5,
                                  0.75,  2.0 / 3.0, 1.0,  1.5,   2.0,       4.0 };
} // namespace

// Hands out the table itself, not a copy, so the reference stays valid for the whole run and can
// be read from several threads at once. In every choice row the upper limit is the number of names
// minus one, as in 0..3 for the four distortion types; adding a name means raising that limit too.
const std::array<ParamInfo, parameterCount>& parameterTable() { return table; }

// Finds a parameter by its id, such as "delay.time", and returns the slot to use in a Preset. The
// match is exact, including upper and lower case, and compares the id, not the display name: names
// such as "Mix" or "Level" occur in several groups and could not identify a row.
int indexOfParameter (std::string_view id)
{
    // A plain scan from the top, comparing text row by row, so the cost grows with the row number.
    // Should two rows ever share an id, the earlier one wins and the later one cannot be reached
    // by id.
    for (int i = 0; i < parameterCount; ++i)
        if (table[(size_t) i].id == id)
            return i;
    // Callers must test for this before indexing: cast to size_t, as the array accesses here do,
    // -1 becomes a huge index.
    return -1;
}

// Picks one name out of a list separated by bars, counting from 0. The result is a view into the
// text passed in, not a copy, so it is valid only as long as that text; for the table's own
// strings that is the whole run. For "LP 12|LP 24|BP" and index 1, the search starts at 6 after
// the first bar, finds the next bar at 11 and returns the 5 characters of "LP 24".
std::string_view choiceName (std::string_view choices, int index)
{
    // Continuous and whole parameters have no choice text, so they get an empty name for any
    // index. A negative index must be stopped here, since the loop below would not run at all and
    // the first name would be returned.
    if (index < 0 || choices.empty())
        return {};

    size_t start = 0;
    // Each pass steps over one name, so after index passes start is at the first character of the
    // wanted one. Index 0 makes no pass and keeps start at 0.
    for (int i = 0; i < index; ++i)
    {
        const auto bar = choices.find ('|', start);
        // The list has too few names. With "Off|On" and index 2, the first pass moves start to 4
        // and the second finds no further bar, so the result is empty rather than the last name.
        if (bar == std::string_view::npos)
            return {};
        // If the text ended in a bar, start would equal its length here; find and substr both
        // accept that position, and the result is an empty name.
        start = bar + 1;
    }
    const auto end = choices.find ('|', start);
    // The last name has no bar after it, so it takes everything that remains. Otherwise the end
    // has to be turned into a length, because substr expects a count and not an end position.
    return choices.substr (start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// Builds a fresh preset from the table's default column, returned by value so the caller may
// change it freely. All four effect switches start at 0, so a default preset passes through the
// effects unchanged.
Preset defaultPreset()
{
    Preset preset{};
    // Copies row i to slot i, which is what makes table positions usable as preset indices. Values
    // stay in the unit of their row: the delay time is 375 ms, not 0.375 s, and a choice is its
    // entry number held as a floating-point value. Readers therefore round choices and convert
    // units themselves, as EffectSettings::fromPreset does.
    for (size_t i = 0; i < table.size(); ++i)
        preset[i] = table[i].defaultValue;
    return preset;
}

// Beats in one LFO cycle for an entry of the "lfo1.sync" and "lfo2.sync" choices. Entry 5 is "1/4"
// and gives 1.0, so at 120 beats per minute a cycle lasts half a second, a rate of 2 Hz. The
// result is 0 for "Off" and for entries outside the list, so check it before dividing by it.
double lfoSyncBeats (int entry)
{
    // The upper bound comes from the array's own size, so a length appended there is accepted
    // without a change here. The bounds are tested before the array is touched, and the entry is
    // lowered by one because "Off" takes entry 0 but has no row.
    return entry >= 1 && entry <= (int) std::size (lfoBeats) ? lfoBeats[entry - 1] : 0.0;
}

// The delay's counterpart, with its own list in a different order: entry 5 is a quarter note for
// the LFOs but an 1/8 triplet here, so the two functions must not be swapped.
// EffectSettings::fromPreset multiplies the result by 60 / tempo to get seconds.
double delaySyncBeats (int entry)
{
    // Entry 1 gives 0.125, entry 8 two thirds and entry 12 a full bar of 4 beats. Entry 0 and
    // anything above 12 give 0, which means no synchronised length and not a delay of zero;
    // fromPreset tests for 1..12 itself and uses the free delay time otherwise. That test repeats
    // the array's length as a number, so a longer list needs both places changed.
    return entry >= 1 && entry <= (int) std::size (delayBeats) ? delayBeats[entry - 1] : 0.0;
}
} // namespace vesk::sarnel
