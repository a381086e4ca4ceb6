/*
 * Turns a song into MIDI tracks held in memory: one for tempo, signatures and markers, then one
 * for each hand that has notes. Beats become whole ticks first, the events are put in order, and
 * add() stamps and stores them. The end-of-track event goes in after the others, and only then are
 * silences too long for a delta time split. The hand tracks share one set of loss counts, filled
 * while the notes are read and turned into messages at the end if the caller passed a list.
 */
#include "formats/MidiFileWriter.h"

#include "formats/MusicXmlWriter.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "song/Accidentals.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace mv::editor
{
namespace
{
// The tempo meta event holds 24 bits: a slower tempo (the song model allows 1) would wrap.
constexpr int64_t maxMicrosecondsPerQuarter = 0xffffff;

struct NoteEvent
{
    int64_t tick;
    bool on;
    int32_t pitch;
};

/** Times past the range of the framework's tick stamps are kept at its end. */
double stamp (int64_t tick)
{
    // A double holds every 32-bit integer exactly, so the clamped tick loses nothing here. A tick
    // of -5 becomes 0 and 3,000,000,000 becomes 2,147,483,647.
    return (double) std::clamp<int64_t> (tick, 0, std::numeric_limits<int32_t>::max());
}

void add (juce::MidiMessageSequence& track, juce::MidiMessage message, int64_t tick)
{
    // Always in time order: addEvent looks for the place from the end.
    track.addEvent (message, stamp (tick));
}

/** A delta time is written in at most four groups of 7 bits (about 39,945 beats here): a
    longer silence is bridged by empty text events, which readers pass over. */
void bridgeLongGaps (juce::MidiMessageSequence& track)
{
    // The largest value of four 7-bit groups, 268,435,455 ticks. The first pass only looks for a
    // gap above it, so an ordinary track is left as it is and not copied.
    constexpr double longestDelta = 0x0fffffff;
    double last = 0;
    bool needed = false;
    for (const auto* holder : track)
    {
        needed = needed || holder->message.getTimeStamp() - last > longestDelta;
        last = holder->message.getTimeStamp();
    }
    if (!needed)
        return;

    juce::MidiMessageSequence bridged;
    last = 0;
    for (const auto* holder : track)
    {
        const auto tick = holder->message.getTimeStamp();
        // A gap of 600,000,000 ticks gets fillers at 268,435,455 and 536,870,910 after the last
        // event, which leaves a delta of 63,129,090 for the real one. A gap of exactly the longest
        // delta needs no filler.
        for (; tick - last > longestDelta; last += longestDelta)
            bridged.addEvent (juce::MidiMessage::textMetaEvent (1, {}), last + longestDelta);
        bridged.addEvent (holder->message);
        last = tick;
    }
    track.swapWith (bridged);
}

bool isPowerOfTwoUpTo64 (int value) { return value >= 1 && value <= 64 && (value & (value - 1)) == 0; }

/** Written by hand: the framework's time-signature event says 1 clock and 96 thirty-seconds
    where files carry 24 MIDI clocks per click and 8 thirty-seconds per quarter. */
juce::MidiMessage timeSignature (int numerator, int denominator)
{
    // The event stores the denominator as a power of two: 8 gives 3, since 1 << 3 is 8. The caller
    // has already checked that it is a power of two up to 64, so the loop ends on an exact match.
    int power = 0;
    while ((1 << power) < denominator)
        ++power;
    const juce::uint8 data[] = { 0xff, 0x58, 0x04, (juce::uint8) numerator, (juce::uint8) power, 24, 8 };
    return juce::MidiMessage (data, (int) sizeof (data));
}

int64_t noteStart (const SongNote& note) { return beatsToTicks (note.start); }
int64_t noteEnd (const SongNote& note)
{
    // The end is converted from the summed beat, not from a converted length, so it falls on the
    // tick of a note starting at that same beat. The one-tick minimum matters for the sort in
    // handTrack: with both events on one tick the note-off would come before its own note-on, and
    // the note would stay on.
    return std::max (beatsToTicks (note.start + note.length), noteStart (note) + 1);
}

// Running totals over all three hands: the same object goes through each handTrack call.
struct LossCounts
{
    int fingers = 0;
    int feet = 0;
    int spellings = 0;
    int shortNotes = 0;
    int overlaps = 0;
};

juce::MidiMessageSequence conductorTrack (const Song& song, const juce::String& footer,
                                          juce::StringArray* losses)
{
    juce::MidiMessageSequence track;
    if (song.title.isNotEmpty())
        add (track, juce::MidiMessage::textMetaEvent (3, song.title), 0);
    if (footer.isNotEmpty())
        add (track, juce::MidiMessage::textMetaEvent (1, footer), 0);

    // 120 beats a minute give 500,000 microseconds, while a tempo of 1 would give 60,000,000 and
    // is held at 16,777,215, about 3.6 beats a minute. A tempo of zero, below zero or NaN writes
    // no event.
    if (song.tempo > 0.0)
    {
        const auto micros = std::clamp<double> (std::round (60000000.0 / song.tempo), 1.0,
                                                (double) maxMicrosecondsPerQuarter);
        add (track, juce::MidiMessage::tempoMetaEvent ((int) micros), 0);
    }

    const int numerator = song.timeSignatureNumerator();
    const int denominator = song.timeSignatureDenominator();
    // The numerator has one byte in the event and the denominator only an exponent. Any other
    // metre is written as quarter-note beats, so that the track still has a time signature.
    if (isPowerOfTwoUpTo64 (denominator) && numerator >= 1 && numerator <= 255)
    {
        add (track, timeSignature (numerator, denominator), 0);
    }
    else
    {
        const int beats = std::clamp (song.beatsInBar, 1, 255);
        add (track, timeSignature (beats, 4), 0);
        if (losses != nullptr)
            losses->add (i18n::translateWithArgs (
                "mesure %1/%2 écrite %3/4",
                { juce::String (numerator), juce::String (denominator), juce::String (beats) }));
    }

    // The false flag marks the key as major: a minor key is written with the same number of sharps
    // or flats.
    add (track, juce::MidiMessage::keySignatureMetaEvent (std::clamp (song.keyFifths, -7, 7), false), 0);

    // Collects the last tick of the notes of all hands and of the marks, so that the conductor
    // track lasts as long as the music.
    int64_t end = 0;
    for (const auto& note : song.notes)
        end = std::max (end, noteEnd (note));

    // Marks are kept in time order by the song; any other order still lands sorted.
    for (const auto& mark : song.marks)
    {
        const auto tick = beatsToTicks (mark.beat);
        add (track, juce::MidiMessage::textMetaEvent (6, mark.text), tick);
        end = std::max (end, tick);
    }

    // Added last, because an event with an equal stamp goes behind those already there. Bridging
    // follows it, since the silence before the end may itself be too long.
    add (track, juce::MidiMessage::endOfTrack(), end);
    bridgeLongGaps (track);
    return track;
}

/** The track of one hand, or an empty sequence when the hand has no notes. */
juce::MidiMessageSequence handTrack (const Song& song, int hand, LossCounts& counts)
{
    static constexpr const char* names[] = { "Piano RH", "Piano LH", "Pedal" };
    const int channel = hand + 1;

    std::vector<NoteEvent> events;
    std::unordered_map<int32_t, int64_t> latestEnd;
    for (const auto& note : song.notes)
    {
        if (note.hand != hand)
            continue;

        const auto start = noteStart (note);
        const auto end = noteEnd (note);
        events.push_back ({ start, true, note.pitch });
        events.push_back ({ end, false, note.pitch });

        if (note.finger != 0)
            ++counts.fingers;
        if (note.foot != 0)
            ++counts.feet;
        // Compares the note with a copy that has no spelling of its own. It is counted only if the
        // accidental differs, so a spelling that matches what the key gives anyway is no loss.
        auto unspelled = note;
        unspelled.spelling = 0;
        if (noteAlteration (note, song.keyFifths, NoteWriting::solfege)
            != noteAlteration (unspelled, song.keyFifths, NoteWriting::solfege))
            ++counts.spellings;
        // An eighth of a beat is a thirty-second note. The limit lies just under 0.125 so that
        // rounding in a stored length does not count one as shorter.
        if (note.length < 0.124999999)
            ++counts.shortNotes;

        auto [place, fresh] = latestEnd.try_emplace (note.pitch, end);
        if (!fresh)
        {
            // A note starting exactly where the earlier one ends is not an overlap.
            if (start < place->second)
                ++counts.overlaps;
            // Keeps the furthest end: after notes of one pitch at ticks 0 to 13440 and 3360 to
            // 6720, a third at 10080 still overlaps the first.
            place->second = std::max (place->second, end);
        }
    }

    juce::MidiMessageSequence track;
    if (events.empty())
        return track;

    std::sort (events.begin(), events.end(),
               [] (const NoteEvent& a, const NoteEvent& b)
               {
                   if (a.tick != b.tick)
                       return a.tick < b.tick;
                   // At one tick the note-offs come first. Otherwise the end of a repeated note
                   // would silence the new one of the same pitch that has just begun.
                   if (a.on != b.on)
                       return !a.on;
                   return a.pitch < b.pitch;
               });

    add (track, juce::MidiMessage::textMetaEvent (3, names[hand]), 0);
    for (const auto& event : events)
    {
        const auto pitch = std::clamp (event.pitch, 0, 127);
        add (track,
             event.on ? juce::MidiMessage::noteOn (channel, pitch, (juce::uint8) 90)
                      : juce::MidiMessage::noteOff (channel, pitch, (juce::uint8) 0),
             event.tick);
    }
    // After the sort the last event has the greatest tick of the hand.
    add (track, juce::MidiMessage::endOfTrack(), events.back().tick);
    bridgeLongGaps (track);
    return track;
}
} // namespace

juce::MidiFile songToMidiFile (const Song& song, juce::StringArray* losses, const juce::String& footer)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote ((int) ticksPerQuarter);
    // Goes in first, as a format 1 file keeps its tempo map in the first track.
    file.addTrack (conductorTrack (song, footer, losses));

    LossCounts counts;
    for (int hand = 0; hand < 3; ++hand)
    {
        const auto track = handTrack (song, hand, counts);
        if (track.getNumEvents() > 0)
            file.addTrack (track);
    }

    // The losses are counted even without a list; only the messages are left out.
    if (losses == nullptr)
        return file;

    const auto addCount = [losses] (int count, const char* line)
    {
        if (count > 0)
            losses->add (i18n::translateWithArgs (line, { juce::String (count) }));
    };
    addCount (counts.fingers, MV_TRANSLATABLE ("%1 doigtés non écrits (pas de place dans un fichier MIDI)"));
    addCount (counts.feet, MV_TRANSLATABLE ("%1 indications de pied non écrites"));
    addCount (counts.spellings, MV_TRANSLATABLE ("orthographe de %1 notes perdue (relue d'après l'armure)"));
    addCount ((int) song.marks.size(), MV_TRANSLATABLE ("%1 marques écrites en repères MIDI, non relues"));
    addCount (counts.shortNotes,
              MV_TRANSLATABLE ("%1 notes plus courtes qu'une triple croche, relues plus longues"));
    addCount (counts.overlaps, MV_TRANSLATABLE ("%1 notes de même hauteur qui se recouvrent dans une main"));
    return file;
}
} // namespace mv::editor
