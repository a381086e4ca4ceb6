#include "Import.h"

#include "core/BoundedFileRead.h"
#include "core/CheckedUtf8.h"

#include "FileReader.h"
#include "KeySpelling.h"
#include "TrackNames.h"
#include "i18n/Translation.h"
#include "song/NoteSort.h"
#include "song/SongLimits.h"

#include <limits>
#include <optional>
#include <span>

namespace mv
{
namespace
{
constexpr int percussionChannel = 10;
constexpr int rightChannel = 4, leftChannel = 3;
constexpr int middleC = 60;
constexpr double shortestNote = 0.125;
constexpr double tolerance = 0.000001;

/** The data of a meta event of the given type holding at least `needed` bytes.

    The length written in the event is checked against the bytes the event holds, so that a
    damaged file never makes the import read past the event. */
struct MetaData
{
    const juce::uint8* bytes = nullptr;
    int length = 0;
};

std::optional<MetaData> metaEvent (const MidiTrackEvent& event, int type, int needed)
{
    const auto* raw = event.bytes;
    const auto size = event.byteCount;
    if (raw == nullptr || size < 3 || raw[0] != 0xff || raw[1] != type)
        return std::nullopt;

    const auto length = juce::MidiMessage::readVariableLengthValue (raw + 2, size - 2);
    if (!length.isValid())
        return std::nullopt;

    const auto available = size - 2 - length.bytesUsed;
    const auto usable = std::min (available, length.value);
    if (usable < needed)
        return std::nullopt;

    return MetaData{ raw + 2 + length.bytesUsed, usable };
}

/** Track names are often not UTF-8: anything that is not valid UTF-8 is read as Latin-1. */
juce::String metaText (const MetaData& data)
{
    const auto* text = reinterpret_cast<const char*> (data.bytes);
    if (isValidUtf8 (std::string_view (text, (size_t) data.length)))
        return juce::String::fromUTF8 (text, data.length);

    juce::String latin1;
    for (int i = 0; i < data.length; ++i)
        latin1 += juce::String::charToString ((juce::juce_wchar) data.bytes[i]);
    return latin1;
}

/** The notes of one track: a range of the kept notes, in event order. */
struct KeptTrack
{
    size_t begin = 0, end = 0;
    int handWord = 0;
};

/** The notes of every track one track after another, with the channel (1 to 16) of each: one
    list for the whole file, so that a long song's notes are written once and not copied from
    track lists into the song. */
struct KeptNotes
{
    std::vector<SongNote> notes;
    std::vector<std::uint8_t> channels;
    std::vector<KeptTrack> tracks; ///< those with notes, in file order
};

struct KeySignature
{
    double ticks;
    int fifths;
};

int handByPitch (const SongNote& note) { return note.pitch < middleC ? 1 : 0; }

/** Gives every kept note its hand by the first of the three rules that applies, and drops the
    notes the rule leaves out. */
void assignHands (KeptNotes& kept)
{
    auto& notes = kept.notes;
    auto& tracks = kept.tracks;

    // 1. Track names.
    if (std::any_of (tracks.begin(), tracks.end(), [] (const KeptTrack& t) { return t.handWord != 0; }))
    {
        for (const auto& track : tracks)
        {
            for (size_t i = track.begin; i < track.end; ++i)
            {
                auto& n = notes[i];
                switch (track.handWord)
                {
                    case 2:
                        n.hand = 2;
                        break;
                    case 1:
                        n.hand = 0;
                        break;
                    case -1:
                        n.hand = 1;
                        break;
                    default:
                        n.hand = handByPitch (n);
                        break;
                }
            }
        }
        return;
    }

    // 2. Channel 4 for the right hand and channel 3 for the left.
    long long count4 = 0, count3 = 0, countOther = 0;
    double sum4 = 0.0, sum3 = 0.0;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        if (kept.channels[i] == rightChannel)
        {
            ++count4;
            sum4 += notes[i].pitch;
        }
        else if (kept.channels[i] == leftChannel)
        {
            ++count3;
            sum3 += notes[i].pitch;
        }
        else
        {
            ++countOther;
        }
    }

    const bool bothHigherRight = count4 > 0 && count3 > 0 && sum4 / (double) count4 > sum3 / (double) count3;
    const bool oneAlone = (count4 > 0) != (count3 > 0) && countOther == 0;
    if (bothHigherRight || oneAlone)
    {
        size_t keptCount = 0;
        for (auto& track : tracks)
        {
            const auto begin = keptCount;
            for (size_t i = track.begin; i < track.end; ++i)
            {
                const auto channel = kept.channels[i];
                if (channel != rightChannel && channel != leftChannel)
                    continue;
                notes[i].hand = channel == rightChannel ? 0 : 1;
                notes[keptCount++] = notes[i];
            }
            track.begin = begin;
            track.end = keptCount;
        }
        notes.resize (keptCount);
        return;
    }

    // 3. Two tracks: first right, second left; otherwise split at middle C.
    for (size_t t = 0; t < tracks.size(); ++t)
        for (size_t i = tracks[t].begin; i < tracks[t].end; ++i)
            notes[i].hand = tracks.size() == 2 ? (int) t : handByPitch (notes[i]);
}

/** The song of a file's tracks, given one by one in file order as lists of events. The song
    settings and the notes of every track are taken in the same order as a scan of all the
    settings first, then of all the notes, would take them. */
class SongBuilder
{
public:
    SongBuilder (double ticks, const juce::String& name)
        : ticksPerQuarter (ticks)
    {
        result.title = name;
    }

    /** Makes room for this many notes in all (a size to reserve, not a limit). */
    void reserveNotes (size_t noteOns)
    {
        const auto room = std::min (noteOns, (size_t) maxSongNotes + 1);
        kept.notes.reserve (room);
        kept.channels.reserve (room);
    }

    /** Starts the next track. */
    void beginTrack()
    {
        track = KeptTrack{ kept.notes.size(), kept.notes.size(), 0 };
        trackNamed = false;
        // Only a track that had notes can have left any waiting for their end.
        if (soundingUsed)
            std::fill (sounding.begin(), sounding.end(), -1);
        soundingUsed = false;
    }

    /** The track's next event in the framework's order. False, with the message, when the notes
        pass the song's limit. */
    bool addEvent (const MidiTrackEvent& event, juce::String& error)
    {
        if (event.status == 0xff)
        {
            readSetting (event);
            // Only the first track name counts.
            if (!trackNamed)
                if (const auto name = metaEvent (event, 0x03, 0))
                {
                    track.handWord = handFromTrackName (metaText (*name));
                    trackNamed = true;
                }
            return true;
        }

        // The note of each channel and key still waiting for its end, as an index in the
        // kept notes. The pairing is the framework's (a note ends at the next note-off or
        // note-on of its key and channel), done in one pass: its own pairing searches ahead
        // from every note-on and inserts into the event array, which is quadratic on hostile
        // files.
        const bool on = event.isNoteOn(), off = event.isNoteOff();
        if ((!on && !off) || event.channel() == percussionChannel)
            return true;

        // The key is 0..127 by the file's format, but a damaged byte may carry the top bit.
        const int pitch = event.data1;
        if (pitch > 127)
            return true;
        const auto beat = event.ticks / ticksPerQuarter;
        auto& slot = sounding[(size_t) ((event.channel() - 1) * 128 + pitch)];
        if (slot >= 0)
        {
            auto& ended = kept.notes[(size_t) slot];
            ended.length = std::max (beat - ended.start, shortestNote);
            slot = -1;
        }
        if (!on)
            return true;

        if (++noteCount > (size_t) maxSongNotes)
        {
            error = tooManyNotesMessage();
            return false;
        }

        SongNote note;
        note.start = beat;
        note.length = 1.0; // until its end is found
        note.pitch = pitch;
        slot = (int) kept.notes.size();
        soundingUsed = true;
        kept.notes.push_back (note);
        kept.channels.push_back ((std::uint8_t) event.channel());
        firstTicks = std::min (firstTicks, event.ticks);
        return true;
    }

    void endTrack()
    {
        track.end = kept.notes.size();
        if (track.end > track.begin)
            kept.tracks.push_back (track);
    }

    bool finish (Song& song, juce::String& error)
    {
        if (kept.tracks.empty())
        {
            error = i18n::translate ("Aucune note dans ce fichier MIDI.");
            return false;
        }

        // The key in force at the first note; later changes are not kept.
        std::optional<KeySignature> key;
        for (const auto& k : keys)
            if (k.ticks <= firstTicks + tolerance && k.fifths >= -7 && k.fifths <= 7
                && (!key || k.ticks >= key->ticks))
                key = k;
        if (key)
            result.keyFifths = key->fifths;

        // The tracks' notes in the song's order, as the stable sort of one track's notes after
        // another puts them (each track runs forward in time, so this is a merge).
        assignHands (kept);
        result.notes = std::move (kept.notes);
        sortNotes (result.notes);

        if (const auto message = checkSongLimits (result); message.isNotEmpty())
        {
            error = message;
            return false;
        }

        result.normalise();
        result.sort();
        // A MIDI file gives keys, not letters: black keys are written as the passage's key
        // writes them, not as sharps whatever the key.
        spellFromPassageKeys (result, key.has_value());
        song = std::move (result);
        return true;
    }

private:
    /** The first usable tempo and time signature, and every key signature. */
    void readSetting (const MidiTrackEvent& event)
    {
        if (!tempoFound)
        {
            if (const auto tempo = metaEvent (event, 0x51, 3))
            {
                const auto microseconds =
                    ((int) tempo->bytes[0] << 16) | ((int) tempo->bytes[1] << 8) | tempo->bytes[2];
                const auto secondsPerQuarter = microseconds / 1000000.0;
                if (secondsPerQuarter > 0.0)
                {
                    const auto bpm = 60.0 / secondsPerQuarter;
                    if (bpm >= 20.0 && bpm <= 400.0)
                    {
                        result.tempo = bpm;
                        tempoFound = true;
                    }
                }
            }
        }

        if (const auto key = metaEvent (event, 0x59, 1))
            keys.push_back ({ event.ticks, (int) (juce::int8) key->bytes[0] });

        if (!metreFound)
        {
            if (const auto metre = metaEvent (event, 0x58, 2))
            {
                // The denominator is a power of two; larger powers than 2^30 are not a metre.
                const int numerator = metre->bytes[0];
                if (numerator >= 1 && metre->bytes[1] <= 30)
                {
                    result.setTimeSignature (numerator, 1 << metre->bytes[1]);
                    metreFound = true;
                }
            }
        }
    }

    const double ticksPerQuarter;
    Song result;
    bool tempoFound = false, metreFound = false;
    std::vector<KeySignature> keys;
    KeptNotes kept;
    KeptTrack track; ///< the one being read
    bool trackNamed = false, soundingUsed = false;
    size_t noteCount = 0;
    double firstTicks = std::numeric_limits<double>::infinity(); ///< of the earliest note
    std::vector<int> sounding = std::vector<int> (16 * 128, -1);
};

bool refuseSmpte (int timeFormat, juce::String& error)
{
    if (timeFormat >= 1)
        return false;
    error = i18n::translate ("Fichier MIDI en temps SMPTE : non géré.");
    return true;
}

/** The events of a track the framework read, in its order. */
void eventsOf (const juce::MidiMessageSequence& sequence, std::vector<MidiTrackEvent>& events)
{
    events.clear();
    events.reserve ((size_t) sequence.getNumEvents());
    for (const auto* holder : sequence)
    {
        const auto& m = holder->message;
        const auto* raw = m.getRawData();
        const auto size = m.getRawDataSize();
        MidiTrackEvent event;
        event.ticks = m.getTimeStamp();
        event.status = size > 0 ? raw[0] : 0;
        event.data1 = size > 1 ? raw[1] : 0;
        event.data2 = size > 2 ? raw[2] : 0;
        if (event.status == 0xff)
        {
            event.bytes = raw;
            event.byteCount = size;
        }
        events.push_back (event);
    }
}

bool songFromBytes (std::span<const std::uint8_t> bytes, const juce::String& name,
                    const juce::String& shownName, Song& song, juce::String& error)
{
    const auto layout = bytes.size() <= (size_t) maxMidiFileBytes ? readMidiFileLayout (bytes) : std::nullopt;
    if (!layout)
    {
        error = i18n::translateWithArgs ("Impossible de lire %1", { shownName });
        return false;
    }
    if (refuseSmpte (layout->timeFormat, error))
        return false;

    // A first look at every track counts the note-ons, so that the notes are written into one
    // list made once, and tells whether the bytes are already in the framework's order.
    std::vector<bool> sorted;
    size_t noteOns = 0;
    for (const auto& track : layout->tracks)
    {
        MidiTrackCursor look (track);
        MidiTrackEvent event;
        while (look.next (event))
            noteOns += event.isNoteOn() ? 1 : 0;
        sorted.push_back (!look.needsSort());
    }

    // Then the events go to the song as they are read, with no list of them, unless an order
    // of one time must be mended first (rare: a note-off written after a note-on of that time).
    SongBuilder builder ((double) layout->timeFormat, name);
    builder.reserveNotes (noteOns);
    std::vector<MidiTrackEvent> events;
    for (size_t t = 0; t < layout->tracks.size(); ++t)
    {
        builder.beginTrack();
        if (sorted[t])
        {
            MidiTrackCursor cursor (layout->tracks[t]);
            MidiTrackEvent event;
            while (cursor.next (event))
                if (!builder.addEvent (event, error))
                    return false;
        }
        else
        {
            readMidiTrack (layout->tracks[t], events);
            for (const auto& event : events)
                if (!builder.addEvent (event, error))
                    return false;
        }
        builder.endTrack();
    }
    return builder.finish (song, error);
}
} // namespace

bool songFromMidi (const juce::MidiFile& midi, const juce::String& name, Song& song, juce::String& error)
{
    const auto timeFormat = (int) midi.getTimeFormat();
    if (refuseSmpte (timeFormat, error))
        return false;

    SongBuilder builder ((double) timeFormat, name);
    std::vector<MidiTrackEvent> events;
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        eventsOf (*midi.getTrack (t), events);
        builder.beginTrack();
        for (const auto& e : events)
            if (!builder.addEvent (e, error))
                return false;
        builder.endTrack();
    }
    return builder.finish (song, error);
}

bool readMidiData (const void* data, size_t size, const juce::String& name, Song& song, juce::String& error)
{
    return songFromBytes ({ static_cast<const std::uint8_t*> (data), data == nullptr ? 0 : size }, name, name,
                          song, error);
}

bool readMidiFile (const juce::File& file, Song& song, juce::String& error)
{
    // Never more than one byte past the largest file read, and a FIFO or a device named as the
    // file is refused rather than waited on.
    const auto read = readBoundedFile (file, (size_t) maxMidiFileBytes);
    if (!read.ok())
    {
        error = i18n::translateWithArgs ("Impossible de lire %1", { file.getFileName() });
        return false;
    }
    return songFromBytes ({ reinterpret_cast<const std::uint8_t*> (read.bytes.data()), read.bytes.size() },
                          file.getFileNameWithoutExtension(), file.getFileName(), song, error);
}
} // namespace mv
