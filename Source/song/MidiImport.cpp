#include "MidiImport.h"

#include "core/CheckedUtf8.h"

#include "SongLimits.h"
#include "TrackNames.h"
#include "i18n/Translation.h"

#include <optional>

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

    The framework's own accessors read their bytes without looking at the event's length, so
    a damaged file could make them read past the event. */
struct MetaData
{
    const juce::uint8* bytes = nullptr;
    int length = 0;
};

std::optional<MetaData> metaEvent (const juce::MidiMessage& m, int type, int needed)
{
    const auto* raw = m.getRawData();
    const auto size = m.getRawDataSize();
    if (size < 3 || raw[0] != 0xff || raw[1] != type)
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

struct ImportedNote
{
    SongNote note;
    double startTicks;
    int channel; // 1 to 16
};

struct KeptTrack
{
    std::vector<ImportedNote> notes;
    int handWord = 0;
};

struct KeySignature
{
    double ticks;
    int fifths;
};

void readSongSettings (const juce::MidiFile& midi, Song& song, std::vector<KeySignature>& keys)
{
    bool tempoFound = false, metreFound = false;
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        for (const auto* holder : *midi.getTrack (t))
        {
            const auto& m = holder->message;
            if (!tempoFound)
            {
                if (const auto tempo = metaEvent (m, 0x51, 3))
                {
                    const auto microseconds =
                        ((int) tempo->bytes[0] << 16) | ((int) tempo->bytes[1] << 8) | tempo->bytes[2];
                    const auto secondsPerQuarter = microseconds / 1000000.0;
                    if (secondsPerQuarter > 0.0)
                    {
                        const auto bpm = 60.0 / secondsPerQuarter;
                        if (bpm >= 20.0 && bpm <= 400.0)
                        {
                            song.tempo = bpm;
                            tempoFound = true;
                        }
                    }
                }
            }

            if (const auto key = metaEvent (m, 0x59, 1))
                keys.push_back ({ m.getTimeStamp(), (int) (juce::int8) key->bytes[0] });

            if (!metreFound)
            {
                if (const auto metre = metaEvent (m, 0x58, 2))
                {
                    // The denominator is a power of two; larger powers than 2^30 are not a metre.
                    const int numerator = metre->bytes[0];
                    if (numerator >= 1 && metre->bytes[1] <= 30)
                    {
                        song.setTimeSignature (numerator, 1 << metre->bytes[1]);
                        metreFound = true;
                    }
                }
            }
        }
    }
}

int handWordOf (const juce::MidiMessageSequence& track)
{
    for (const auto* holder : track)
        if (const auto name = metaEvent (holder->message, 0x03, 0))
            return handFromTrackName (metaText (*name));
    return 0;
}

int handByPitch (const SongNote& note) { return note.pitch < middleC ? 1 : 0; }

/** Gives every kept note its hand by the first of the three rules that applies. */
std::vector<SongNote> assignHands (std::vector<KeptTrack>& tracks)
{
    std::vector<SongNote> notes;

    // 1. Track names.
    if (std::any_of (tracks.begin(), tracks.end(), [] (const KeptTrack& t) { return t.handWord != 0; }))
    {
        for (auto& track : tracks)
        {
            for (auto& n : track.notes)
            {
                switch (track.handWord)
                {
                    case 2:
                        n.note.hand = 2;
                        break;
                    case 1:
                        n.note.hand = 0;
                        break;
                    case -1:
                        n.note.hand = 1;
                        break;
                    default:
                        n.note.hand = handByPitch (n.note);
                        break;
                }
                notes.push_back (n.note);
            }
        }
        return notes;
    }

    // 2. Channel 4 for the right hand and channel 3 for the left.
    long long count4 = 0, count3 = 0, countOther = 0;
    double sum4 = 0.0, sum3 = 0.0;
    for (const auto& track : tracks)
    {
        for (const auto& n : track.notes)
        {
            if (n.channel == rightChannel)
            {
                ++count4;
                sum4 += n.note.pitch;
            }
            else if (n.channel == leftChannel)
            {
                ++count3;
                sum3 += n.note.pitch;
            }
            else
            {
                ++countOther;
            }
        }
    }

    const bool bothHigherRight = count4 > 0 && count3 > 0 && sum4 / (double) count4 > sum3 / (double) count3;
    const bool oneAlone = (count4 > 0) != (count3 > 0) && countOther == 0;
    if (bothHigherRight || oneAlone)
    {
        for (auto& track : tracks)
        {
            for (auto& n : track.notes)
            {
                if (n.channel != rightChannel && n.channel != leftChannel)
                    continue;
                n.note.hand = n.channel == rightChannel ? 0 : 1;
                notes.push_back (n.note);
            }
        }
        return notes;
    }

    // 3. Two tracks: first right, second left; otherwise split at middle C.
    for (size_t t = 0; t < tracks.size(); ++t)
    {
        for (auto& n : tracks[t].notes)
        {
            n.note.hand = tracks.size() == 2 ? (int) t : handByPitch (n.note);
            notes.push_back (n.note);
        }
    }
    return notes;
}
} // namespace

bool songFromMidi (const juce::MidiFile& midi, const juce::String& name, Song& song, juce::String& error)
{
    const auto timeFormat = (int) midi.getTimeFormat();
    if (timeFormat < 1)
    {
        error = i18n::translate ("Fichier MIDI en temps SMPTE : non géré.");
        return false;
    }
    const auto ticksPerQuarter = (double) timeFormat;

    Song result;
    result.title = name;

    std::vector<KeySignature> keys;
    readSongSettings (midi, result, keys);

    std::vector<KeptTrack> tracks;
    size_t noteCount = 0;
    // The note of each channel and key still waiting for its end, as an index in the track's
    // notes. The pairing is the framework's (a note ends at the next note-off or note-on of
    // its key and channel), done in one pass: its own pairing searches ahead from every
    // note-on and inserts into the event array, which is quadratic on hostile files.
    std::vector<int> sounding (16 * 128, -1);
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        const auto& sequence = *midi.getTrack (t);

        KeptTrack track;
        track.handWord = handWordOf (sequence);
        std::fill (sounding.begin(), sounding.end(), -1);

        for (const auto* holder : sequence)
        {
            const auto& m = holder->message;
            const bool on = m.isNoteOn(), off = m.isNoteOff();
            if ((!on && !off) || m.getChannel() == percussionChannel)
                continue;

            // A note-on or note-off always has its channel and key bytes; the key is 0..127
            // by the file's format, but a damaged byte may carry the top bit.
            const auto pitch = m.getNoteNumber();
            if (pitch < 0 || pitch > 127)
                continue;
            const auto beat = m.getTimeStamp() / ticksPerQuarter;
            auto& slot = sounding[(size_t) ((m.getChannel() - 1) * 128 + pitch)];
            if (slot >= 0)
            {
                auto& ended = track.notes[(size_t) slot].note;
                ended.length = std::max (beat - ended.start, shortestNote);
                slot = -1;
            }
            if (!on)
                continue;

            if (++noteCount > (size_t) maxSongNotes)
            {
                error = tooManyNotesMessage();
                return false;
            }

            ImportedNote imported;
            imported.startTicks = m.getTimeStamp();
            imported.channel = m.getChannel();
            imported.note.start = beat;
            imported.note.length = 1.0; // until its end is found
            imported.note.pitch = pitch;
            slot = (int) track.notes.size();
            track.notes.push_back (imported);
        }

        if (!track.notes.empty())
            tracks.push_back (std::move (track));
    }

    if (tracks.empty())
    {
        error = i18n::translate ("Aucune note dans ce fichier MIDI.");
        return false;
    }

    // The key in force at the first note; later changes are not kept.
    auto firstTicks = tracks.front().notes.front().startTicks;
    for (const auto& track : tracks)
        for (const auto& n : track.notes)
            firstTicks = std::min (firstTicks, n.startTicks);

    std::optional<KeySignature> key;
    for (const auto& k : keys)
        if (k.ticks <= firstTicks + tolerance && k.fifths >= -7 && k.fifths <= 7
            && (!key || k.ticks >= key->ticks))
            key = k;
    if (key)
        result.keyFifths = key->fifths;

    result.notes = assignHands (tracks);

    if (const auto message = checkSongLimits (result); message.isNotEmpty())
    {
        error = message;
        return false;
    }

    result.normalise();
    result.sort();
    song = std::move (result);
    return true;
}

bool readMidiData (const void* data, size_t size, const juce::String& name, Song& song, juce::String& error)
{
    juce::MemoryInputStream stream (data, size, false);
    juce::MidiFile midi;
    if (size > (size_t) maxMidiFileBytes || !midi.readFrom (stream, false))
    {
        error = i18n::translateWithArgs ("Impossible de lire %1", { name });
        return false;
    }
    return songFromMidi (midi, name, song, error);
}

bool readMidiFile (const juce::File& file, Song& song, juce::String& error)
{
    juce::FileInputStream stream (file);
    juce::MidiFile midi;
    if (!stream.openedOk() || stream.getTotalLength() > maxMidiFileBytes || !midi.readFrom (stream, false))
    {
        error = i18n::translateWithArgs ("Impossible de lire %1", { file.getFileName() });
        return false;
    }
    return songFromMidi (midi, file.getFileNameWithoutExtension(), song, error);
}
} // namespace mv
