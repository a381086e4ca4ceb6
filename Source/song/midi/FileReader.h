#pragma once

/** The bytes of a Standard MIDI File read directly, without the framework's message objects.

    The framework's reader makes one heap object per event and copies every track twice, which
    is most of the time of opening a long song. This reader walks the bytes in place and gives
    each track as a list of small records, read as the framework reads them (the MIDI import's
    rules were written against its reader, and a file must open the same either way) except
    where the framework departs from the file format, with system exclusive events:
    - the header: "MThd", or "RIFF" and "MThd" as one of the next eight 4-byte words; format 0 (one
      track), 1 or 2; the time format as a signed 16-bit number (negative for SMPTE);
    - the chunks: as many as the header announces, each within the file, "MTrk" chunks read
      and others skipped; bytes left over after them make the file unreadable;
    - a track: delays of at most four bytes; running status after channel messages; a meta
      event's length is read and bounded by the track's end; a system exclusive message (0xF0)
      and an escape (0xF7: raw bytes, such as the later packets of a message sent in parts)
      hold as many bytes as their declared length says, bounded by the track's end, and none
      of those bytes is ever read as a message (the framework reads 0xF7 as a one-byte message
      and a system exclusive message up to the next status byte); a system exclusive or
      escape event cancels running status, as the format says; a meta event leaves in force
      the status before it, as widely used readers do (files that write a data byte right
      after a meta event are common, and the format's rule would end their track there); a
      message cut short by the
      track's end keeps what there is; an unreadable delay or length, or a data byte without a
      status before it, ends the track;
    - the order: stable by time, with note-offs put before note-ons of the same time.

    Nothing is read outside the given bytes. Pure functions: any thread. */

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mv
{
/** One event of a track. Channel messages keep their status and two data bytes (0 for those a
    cut message lacks); meta, system exclusive and escape events also point at their bytes in
    the file (status, then for a meta event its type, then length and data), as far as the
    track holds them. */
struct MidiTrackEvent
{
    double ticks = 0.0;
    const std::uint8_t* bytes = nullptr; ///< null for channel and short system messages
    int byteCount = 0;
    std::uint8_t status = 0, data1 = 0, data2 = 0;

    bool isNoteOn() const { return (status & 0xf0) == 0x90 && data2 != 0; }
    /** A note-off, or a note-on of velocity 0. */
    bool isNoteOff() const { return (status & 0xf0) == 0x80 || ((status & 0xf0) == 0x90 && data2 == 0); }
    /** 1 to 16 for channel messages, 0 for the others. */
    int channel() const { return (status & 0xf0) != 0xf0 ? (status & 0x0f) + 1 : 0; }
};

/** What the header and the chunk list give: the time format and the body of each "MTrk". */
struct MidiFileLayout
{
    int timeFormat = 0; ///< ticks per quarter note; 0 or below: SMPTE time
    std::vector<std::span<const std::uint8_t>> tracks;
};

/** The layout of a file; none when the framework's reader would refuse it. */
std::optional<MidiFileLayout> readMidiFileLayout (std::span<const std::uint8_t> file);

/** The events of one track body one at a time, in the order of its bytes, with nothing kept:
    a reader that takes each event as it comes needs no list of a long track's events. */
class MidiTrackCursor
{
public:
    explicit MidiTrackCursor (std::span<const std::uint8_t> track)
        : p (track.data())
        , size ((std::ptrdiff_t) track.size())
    {
    }

    /** The next event; false at the track's end. */
    bool next (MidiTrackEvent& event);

    /** Once next() gave false: whether the framework's order differs from the bytes' order (a
        note-off after a note-on of the same time), so that readMidiTrack() must sort. */
    bool needsSort() const noexcept { return outOfOrder; }

    /** Once next() gave false: the bytes of the track it could not read (after an unreadable
        delay or length, or a data byte without a status), 0 when it read them all. */
    std::ptrdiff_t unreadBytes() const noexcept { return unread; }

private:
    const std::uint8_t* p;
    std::ptrdiff_t size;
    double ticks = 0.0;
    std::uint8_t lastStatus = 0;
    bool noteOnAtThisTime = false, outOfOrder = false;
    double runTicks = -1.0;
    std::ptrdiff_t unread = 0;
};

/** Whether the framework's reader sees the same events in this track body: false where it
    departs from the file format, at an escape, a system exclusive message whose declared
    length does not end right after its closing 0xF7, or a data byte after a system exclusive
    event (with only meta events between). The tests and the fuzz target compare the two readers on the tracks where
    they must agree. */
bool readsAsTheFramework (std::span<const std::uint8_t> track);

/** The events of one track body in the framework's order; `events` is emptied first (its
    capacity is kept, so one list can serve every track). */
void readMidiTrack (std::span<const std::uint8_t> track, std::vector<MidiTrackEvent>& events);
} // namespace mv
