/*
 * Turns a preset number into a full parameter record. makePreset starts from the table's defaults
 * and overwrites chosen entries through a few local helpers that compute indices, turn enumerators
 * into numbers and fill modulation slots or envelopes. Later writes to the same index win, and
 * whatever a preset leaves alone keeps its default, so changing a default in the parameter table
 * also changes each preset that does not set that value. No state outlives a call, as the record
 * is built locally and returned by value.
 */
#include "sound/synthesiser/Presets.h"

namespace vesk::sarnel
{
namespace
{
using namespace param;

// The two oscillators share one set of offsets and differ only in where their block starts. For
// oscLevel, offset 8, a gives index 8 and b gives 14 + 8 = 22. Passing an index from outside the
// oscillator blocks, such as filterCutoff, to b would hit an unrelated parameter.
constexpr int a (int offset) { return osc (oscA, offset); }
constexpr int b (int offset) { return osc (oscB, offset); }

// Relies on the enumerators standing in the same order as the parameter's choice list, since only
// the position is stored: FilterMode::lowPass24 becomes 1.0. Reordering an enum without its list
// would silently pick other entries.
template <typename Choice>
constexpr double choice (Choice c)
{
    return (double) static_cast<int> (c);
}

// Fills the three consecutive rows of one modulation slot. Slot 2 writes indices 71, 72 and 73.
// The slot must be 0 to 7 and is not checked: 8 would land on distOn, distType and distDrive.
// Using a slot twice in one preset replaces the first route instead of adding to it.
void route (Preset& p, int slot, ModSource source, ModDestination destination, double amount)
{
    p[(size_t) modSource (slot)] = choice (source);
    p[(size_t) modDestination (slot)] = choice (destination);
    p[(size_t) modAmount (slot)] = amount;
}

// Takes the index of the attack row and relies on decay, sustain and release following it directly
// in the parameter order. Pass env1Attack (40, writing 40 to 43) or env2Attack (44, writing 44 to
// 47).
void envelope (Preset& p, int first, double attack, double decay, double sustain, double release)
{
    p[(size_t) first] = attack;
    p[(size_t) first + 1] = decay;
    p[(size_t) first + 2] = sustain;
    p[(size_t) first + 3] = release;
}

// Delay "Sync" entries used by the presets.
constexpr double delayEighthDotted = 7, delayQuarter = 9, delayQuarterDotted = 10;
// LFO "Sync" entry "1/8".
constexpr double lfoEighth = 6;
// Switches are stored as list positions like other choices, so 1 selects the second entry of an
// "Off|On" list.
constexpr double on = 1, off = 0;
} // namespace

Preset makePreset (int number)
{
    auto p = defaultPreset();
    // Captures the record by reference, so each call edits p itself. Values are stored as given,
    // without a check against the parameter's minimum and maximum, so the numbers below must
    // already lie in range.
    auto set = [&p] (int index, double value) { p[(size_t) index] = value; };

    // Each case must end with break, otherwise the next preset's changes would be laid over this
    // one.
    switch (number)
    {
        case 1: // synthe-solo
            set (a (oscPosition), 0.5);
            set (a (oscUnison), 7);
            set (a (oscDetune), 0.35);
            set (a (oscWidth), 0.9);
            set (b (oscOn), on);
            set (b (oscPosition), 0.5);
            set (b (oscOctave), 1);
            set (b (oscLevel), 0.4);
            set (b (oscUnison), 5);
            set (b (oscDetune), 0.25);
            set (filterMode, choice (FilterMode::lowPass24));
            set (filterCutoff, 9000);
            set (filterResonance, 0.15);
            envelope (p, env1Attack, 0.003, 0.4, 0.9, 0.35);
            set (lfo1Rate, 5.5);
            // Two slots may share a destination: the wheel and the LFO both target aPitch here.
            // Osc B's pitch is a separate destination, bPitch, which these routes do not name.
            route (p, 0, ModSource::modWheel, ModDestination::aPitch, 0.01);
            route (p, 1, ModSource::lfo1, ModDestination::aPitch, 0.004);
            set (delayOn, on);
            // Holds a position in the delay's sync list, not a number of beats; delaySyncBeats
            // does that conversion. The free delayTime is left at its default.
            set (delaySync, delayEighthDotted);
            set (delayFeedback, 0.35);
            set (delayMix, 0.2);
            set (reverbOn, on);
            set (reverbSize, 0.6);
            set (reverbDecay, 0.45);
            set (reverbMix, 0.18);
            break;

        case 2: // basse-vibrante
            set (a (oscTable), choice (Table::formant));
            set (a (oscPosition), 0.3);
            // Chooses the kind of warp only. The warp amount stays at its default, and macro1 is
            // routed to aWarp in slot 2 below.
            set (a (oscWarpMode), choice (WarpMode::bend));
            set (a (oscOctave), -1);
            set (a (oscUnison), 3);
            set (a (oscDetune), 0.15);
            set (subLevel, 0.7);
            set (filterMode, choice (FilterMode::lowPass24));
            set (filterCutoff, 600);
            set (filterResonance, 0.45);
            set (filterDrive, 0.5);
            set (filterKeyTrack, 0.5);
            envelope (p, env1Attack, 0.002, 0.3, 1, 0.12);
            set (lfo1Shape, choice (LfoShape::sine));
            // The stored 6 is a list entry that lfoSyncBeats maps to beats per cycle. Writing a
            // beat count here would select a different entry.
            set (lfo1Sync, lfoEighth);
            set (voiceMode, choice (VoiceMode::legato));
            // One LFO feeds both the table position and the cutoff, so the two movements share the
            // same rate and phase.
            route (p, 0, ModSource::lfo1, ModDestination::aPosition, 0.35);
            route (p, 1, ModSource::lfo1, ModDestination::cutoff, 0.3);
            route (p, 2, ModSource::macro1, ModDestination::aWarp, 1);
            set (distOn, on);
            set (distDrive, 0.35);
            set (distMix, 0.5);
            break;

        case 3: // synthe-cristal
            set (a (oscTable), choice (Table::fm));
            set (a (oscPosition), 0.15);
            set (a (oscUnison), 2);
            set (a (oscDetune), 0.1);
            set (b (oscOn), on);
            set (b (oscTable), choice (Table::basic));
            set (b (oscPosition), 0);
            set (b (oscOctave), 1);
            set (b (oscLevel), 0.3);
            set (filterMode, choice (FilterMode::lowPass12));
            set (filterCutoff, 1500);
            set (filterEnvAmount, 0.5);
            // With a sustain of 0, both envelopes fall to nothing after their decay even while the
            // key is held.
            envelope (p, env1Attack, 0.001, 0.6, 0, 0.4);
            envelope (p, env2Attack, 0.001, 0.35, 0, 0.3);
            route (p, 0, ModSource::env2, ModDestination::aPosition, 0.45);
            route (p, 1, ModSource::velocity, ModDestination::cutoff, 0.2);
            set (delayOn, on);
            set (delaySync, delayEighthDotted);
            set (delayMix, 0.2);
            set (reverbOn, on);
            set (reverbSize, 0.7);
            set (reverbDecay, 0.55);
            set (reverbMix, 0.3);
            set (masterVolume, -3);
            break;

        case 4: // nappe-voix
            set (a (oscTable), choice (Table::vocal));
            set (a (oscPosition), 0.2);
            set (a (oscUnison), 4);
            set (a (oscDetune), 0.2);
            set (a (oscPhaseRandom), 1);
            set (b (oscOn), on);
            set (b (oscTable), choice (Table::formant));
            set (b (oscPosition), 0.4);
            set (b (oscLevel), 0.45);
            set (b (oscUnison), 3);
            set (b (oscPhaseRandom), 1);
            // Sets no filter mode, so this cutoff applies to whichever mode the parameter table
            // has as its default; presets 7 and 9 do the same.
            set (filterCutoff, 3500);
            envelope (p, env1Attack, 1.2, 1, 0.8, 2.5);
            set (lfo1Rate, 0.3);
            // The second LFO gets its own shape, rate and mode, so the drift of Osc A's position
            // is independent of the first LFO, which moves Osc B's position.
            set (lfo2Shape, choice (LfoShape::smooth));
            set (lfo2Rate, 0.12);
            set (lfo2Mode, choice (LfoMode::free));
            route (p, 0, ModSource::lfo2, ModDestination::aPosition, 0.45);
            route (p, 1, ModSource::lfo1, ModDestination::bPosition, 0.1);
            set (chorusOn, on);
            set (chorusMix, 0.4);
            set (reverbOn, on);
            set (reverbSize, 0.9);
            set (reverbDecay, 0.8);
            set (reverbMix, 0.35);
            set (masterVolume, 1);
            break;

        case 5: // synthe-tirettes
            set (a (oscTable), choice (Table::organ));
            set (a (oscPosition), 0.3);
            set (a (oscPhaseRandom), 0);
            // The only preset that writes filterOn. The others depend on its default for their
            // cutoff settings to matter.
            set (filterOn, off);
            envelope (p, env1Attack, 0.004, 0.1, 1, 0.12);
            set (lfo1Rate, 5.8);
            route (p, 0, ModSource::lfo1, ModDestination::aPitch, 0.006);
            route (p, 1, ModSource::modWheel, ModDestination::aPosition, 0.5);
            set (distOn, on);
            // Selects the distortion type explicitly, while presets 2 and 11 switch distortion on
            // and keep the default type.
            set (distType, choice (DistortionType::tube));
            set (distDrive, 0.15);
            set (distMix, 0.5);
            set (chorusOn, on);
            set (chorusRate, 0.9);
            set (chorusMix, 0.35);
            break;

        case 7: // synthe-solo-synchro
            set (a (oscTable), choice (Table::sync));
            set (a (oscPosition), 0);
            set (a (oscUnison), 3);
            set (a (oscDetune), 0.1);
            set (filterCutoff, 12000);
            envelope (p, env2Attack, 0.001, 0.6, 0.1, 0.3);
            set (lfo1Rate, 5.5);
            set (voiceMode, choice (VoiceMode::mono));
            set (voiceGlide, 0.08);
            // The base position is 0, so the movement through the Sync table comes from this
            // envelope route.
            route (p, 0, ModSource::env2, ModDestination::aPosition, 0.8);
            route (p, 1, ModSource::modWheel, ModDestination::aPitch, 0.01);
            route (p, 2, ModSource::lfo1, ModDestination::aPitch, 0.003);
            set (delayOn, on);
            set (delaySync, delayQuarter);
            set (delayMix, 0.2);
            // Output level is adjusted per preset: 3, 4, 7 and 11 set it, and the rest keep the
            // default.
            set (masterVolume, 2);
            break;

        // Makes no route calls, so the modulation slots stay as the defaults have them; the same
        // goes for preset 11.
        case 9: // synthe-large
            set (a (oscPosition), 0.5);
            set (a (oscUnison), 8);
            set (a (oscDetune), 0.45);
            set (a (oscWidth), 1);
            set (a (oscPhaseRandom), 1);
            set (b (oscOn), on);
            set (b (oscPosition), 0.5);
            set (b (oscOctave), 1);
            set (b (oscLevel), 0.5);
            set (b (oscUnison), 6);
            set (b (oscDetune), 0.3);
            set (b (oscPhaseRandom), 1);
            set (filterCutoff, 6000);
            envelope (p, env1Attack, 0.01, 0.5, 0.7, 0.5);
            set (delayOn, on);
            set (delaySync, delayQuarterDotted);
            set (delayMix, 0.25);
            set (reverbOn, on);
            set (reverbMix, 0.3);
            break;

        case 11: // basse-profonde
            set (a (oscPosition), 0.25);
            set (a (oscOctave), -1);
            set (a (oscLevel), 1);
            set (subLevel, 1);
            set (filterMode, choice (FilterMode::lowPass24));
            set (filterCutoff, 400);
            set (filterKeyTrack, 0.5);
            envelope (p, env1Attack, 0.002, 0.2, 1, 0.1);
            // Glide is set together with a single-voice mode, as in preset 7.
            set (voiceMode, choice (VoiceMode::mono));
            set (voiceGlide, 0.03);
            set (distOn, on);
            set (distDrive, 0.2);
            set (distMix, 0.4);
            set (masterVolume, 3);
            break;

        default:
            break;
    }
    return p;
}
} // namespace vesk::sarnel
