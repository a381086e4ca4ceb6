#include "FileReader.h"

#include <algorithm>

namespace mv
{
namespace
{
/** Reads big-endian numbers from the front of the bytes left. */
struct ByteCursor
{
    std::span<const std::uint8_t> rest;

    std::optional<std::uint32_t> u32()
    {
        if (rest.size() < 4)
            return std::nullopt;
        const auto value = ((std::uint32_t) rest[0] << 24) | ((std::uint32_t) rest[1] << 16)
                           | ((std::uint32_t) rest[2] << 8) | rest[3];
        rest = rest.subspan (4);
        return value;
    }

    std::optional<std::uint16_t> u16()
    {
        if (rest.size() < 2)
            return std::nullopt;
        const auto value = (std::uint16_t) ((rest[0] << 8) | rest[1]);
        rest = rest.subspan (2);
        return value;
    }
};

constexpr std::uint32_t tag (const char (&text)[5])
{
    return ((std::uint32_t) (std::uint8_t) text[0] << 24) | ((std::uint32_t) (std::uint8_t) text[1] << 16)
           | ((std::uint32_t) (std::uint8_t) text[2] << 8) | (std::uint32_t) (std::uint8_t) text[3];
}

struct VariableLength
{
    int value = 0;
    int bytesUsed = 0; ///< 0: not valid
};

/** A variable-length number of at most four bytes (the largest is 0x0FFFFFFF), within
    `available` bytes. */
VariableLength readVariableLength (const std::uint8_t* bytes, std::ptrdiff_t available)
{
    std::uint32_t value = 0;
    const auto limit = std::min<std::ptrdiff_t> (available, 4);
    for (std::ptrdiff_t i = 0; i < limit; ++i)
    {
        value = (value << 7) + (bytes[i] & 0x7fu);
        if ((bytes[i] & 0x80) == 0)
            return { (int) value, (int) i + 1 };
    }
    return {};
}

/** Bytes of a message with this status (after the status byte, which counts): the channel
    messages' and the short system messages' fixed lengths. */
int messageLength (std::uint8_t status)
{
    switch (status & 0xf0)
    {
        case 0xc0:
        case 0xd0:
            return 2;
        case 0xf0:
            return status == 0xf1 || status == 0xf3 ? 2 : status == 0xf2 ? 3 : 1;
        default:
            return 3;
    }
}

/** Note-offs before note-ons of the same time, as the framework sorts a track it read. Not a
    strict weak order (other events of that time compare equal to both), so the result depends
    on the sorting algorithm: the framework's, std::stable_sort, is used the same way. */
bool sortsBefore (const MidiTrackEvent& a, const MidiTrackEvent& b)
{
    if (a.ticks < b.ticks)
        return true;
    if (b.ticks < a.ticks)
        return false;
    return a.isNoteOff() && b.isNoteOn();
}
} // namespace

std::optional<MidiFileLayout> readMidiFileLayout (std::span<const std::uint8_t> file)
{
    ByteCursor in{ file };

    auto chunkType = in.u32();
    if (!chunkType)
        return std::nullopt;
    if (*chunkType != tag ("MThd"))
    {
        if (*chunkType != tag ("RIFF"))
            return std::nullopt;
        bool found = false;
        for (int i = 0; i < 8 && !found; ++i)
        {
            chunkType = in.u32();
            if (!chunkType)
                return std::nullopt;
            found = *chunkType == tag ("MThd");
        }
        if (!found)
            return std::nullopt;
    }

    // The header's own length is only checked against the file: its three numbers are read
    // whatever it says, and the chunks follow them.
    const auto headerLength = in.u32();
    if (!headerLength || *headerLength > in.rest.size())
        return std::nullopt;
    const auto format = in.u16();
    if (!format || *format > 2)
        return std::nullopt;
    const auto trackCount = in.u16();
    if (!trackCount || (*format == 0 && *trackCount != 1))
        return std::nullopt;
    const auto timeFormat = in.u16();
    if (!timeFormat)
        return std::nullopt;

    MidiFileLayout layout;
    layout.timeFormat = (std::int16_t) *timeFormat;

    // The count is a signed 16-bit number: above 32767 no chunk is read at all.
    for (int track = 0; track < (std::int16_t) *trackCount; ++track)
    {
        const auto type = in.u32();
        const auto length = type ? in.u32() : std::nullopt;
        if (!length || in.rest.size() < *length)
            return std::nullopt;
        if (*type == tag ("MTrk"))
            layout.tracks.push_back (in.rest.first (*length));
        in.rest = in.rest.subspan (*length);
    }

    if (!in.rest.empty())
        return std::nullopt;
    return layout;
}

bool MidiTrackCursor::next (MidiTrackEvent& event)
{
    if (size <= 0)
        return false;
    const auto delay = readVariableLength (p, size);
    if (delay.bytesUsed == 0)
    {
        unread = size;
        return false;
    }
    p += delay.bytesUsed;
    size -= delay.bytesUsed;
    ticks += delay.value;
    if (size <= 0)
        return false;

    event = MidiTrackEvent{};
    event.ticks = ticks;
    std::ptrdiff_t used = 0;

    if (*p < 0x80)
    {
        // Running status: the data bytes follow the delay directly.
        if (lastStatus == 0)
        {
            unread = size;
            size = 0;
            return false;
        }
        event.status = lastStatus;
        event.data1 = p[0];
        event.data2 = messageLength (lastStatus) > 2 && size > 1 ? p[1] : 0;
        used = std::min<std::ptrdiff_t> (messageLength (lastStatus) - 1, size);
    }
    else
    {
        const auto status = *p;
        const auto* data = p + 1;
        const auto available = size - 1;
        event.status = status;

        if (status == 0xf0 || status == 0xf7)
        {
            // A system exclusive message, or an escape (raw bytes to send as they are, such as
            // the later packets of a divided message): its declared length, then that many
            // bytes, cut by the track's end. The bytes are never read as channel messages.
            const auto length = readVariableLength (data, available);
            if (length.bytesUsed == 0)
            {
                unread = size;
                size = 0;
                return false;
            }
            used =
                1 + length.bytesUsed + std::min<std::ptrdiff_t> (length.value, available - length.bytesUsed);
            event.bytes = p;
            event.byteCount = (int) used;
            lastStatus = 0;
        }
        else if (status == 0xff)
        {
            const auto length = readVariableLength (data + 1, available - 1);
            used = std::min<std::ptrdiff_t> (available + 1,
                                             (std::ptrdiff_t) length.bytesUsed + 2 + length.value);
            event.bytes = p;
            event.byteCount = (int) used;
            // The status before the meta event stays in force for a data byte after it.
        }
        else
        {
            const auto length = messageLength (status);
            event.data1 = length > 1 && available > 0 ? data[0] : 0;
            event.data2 = length > 2 && available > 1 ? data[1] : 0;
            used = std::min<std::ptrdiff_t> (length, available + 1);
            if ((status & 0xf0) != 0xf0)
                lastStatus = status;
        }
    }

    p += used;
    size -= used;

    // Times never decrease, so a stable sort moves events only within one time, and only when
    // a note-off follows a note-on there; otherwise it would leave the order as it is.
    if (ticks != runTicks)
    {
        runTicks = ticks;
        noteOnAtThisTime = false;
    }
    if (event.isNoteOn())
        noteOnAtThisTime = true;
    else if (noteOnAtThisTime && event.isNoteOff())
        outOfOrder = true;
    return true;
}

bool readsAsTheFramework (std::span<const std::uint8_t> track)
{
    MidiTrackCursor cursor (track);
    MidiTrackEvent event;
    bool runningStatusCancelled = false;
    while (cursor.next (event))
    {
        // The framework reads an escape as a one-byte message, and a system exclusive message
        // up to its closing 0xF7 or the first other byte with the top bit set after its length:
        // the same bytes only when its declared length ends right after its 0xF7.
        if (event.status == 0xf7)
            return false;
        if (event.status == 0xf0)
        {
            const auto length = readVariableLength (event.bytes + 1, event.byteCount - 1);
            const auto* data = event.bytes + 1 + length.bytesUsed;
            const auto* end = event.bytes + event.byteCount;
            if (length.bytesUsed == 0 || std::find (event.bytes + 1, data, 0xf7) != data || data == end
                || end[-1] != 0xf7 || std::any_of (data, end - 1, [] (std::uint8_t b) { return b >= 0x80; }))
                return false;
        }
        if (event.status == 0xf0)
            runningStatusCancelled = true;
        else if (event.status < 0xf0)
            runningStatusCancelled = false;
    }

    // A track that stops at a system exclusive or escape status whose length cannot be read,
    // or at a data byte after a system exclusive event with no channel message since (it
    // cancels running status): the framework reads on.
    if (cursor.unreadBytes() > 0)
    {
        const auto next = track[track.size() - (size_t) cursor.unreadBytes()];
        if (next == 0xf0 || next == 0xf7 || (next < 0x80 && runningStatusCancelled))
            return false;
    }
    return true;
}

void readMidiTrack (std::span<const std::uint8_t> track, std::vector<MidiTrackEvent>& events)
{
    // A note's event takes three bytes with running status: room for that many, so that the
    // list does not grow (and copy itself) while a long track is read.
    events.clear();
    events.reserve (track.size() / 3 + 16);

    MidiTrackCursor cursor (track);
    MidiTrackEvent event;
    while (cursor.next (event))
        events.push_back (event);
    if (cursor.needsSort())
        std::stable_sort (events.begin(), events.end(), sortsBefore);
}
} // namespace mv
