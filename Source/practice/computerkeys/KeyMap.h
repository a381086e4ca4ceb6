#pragma once

/** The mapping from computer keys to notes, and the keys held down.

    Up to two computer keyboards are told apart; each plays its own row, a range of notes that
    starts at the row's lowest note (row 0 the first keyboard, row 1 the second). It is not a row
    of keys. A note held by two keys sounds once and ends with the last of them; auto-repeat
    presses play nothing.

    Message thread only.
*/

#include "KeyLayout.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace mv::pckeys
{
class KeyMap
{
public:
    using DeviceHandle = std::uint64_t;

    struct DeviceSlot
    {
        DeviceHandle handle = 0;
        bool present = false;
    };

    struct NoteChange
    {
        int note = 0;
        bool on = false;
        bool operator== (const NoteChange&) const = default;
    };

    /** Row of a keyboard known by name (0 or 1), -1 when unknown. */
    std::function<int (DeviceHandle)> deviceIndex;

    /** Empties the held keys, sets the layout and clears the octave shifts; returns the distinct
        notes that were held, in key order. */
    std::vector<int> setLayout (Layout newLayout);
    Layout getLayout() const noexcept { return layout; }

    /** A key went down or up on a device: the note that starts or stops, if any. */
    std::optional<NoteChange> keyEvent (DeviceHandle device, int scanCode, bool down);

    /** Empties the held keys (the change counter stays); returns the notes that were held. */
    std::vector<int> releaseAll();

    int deviceCount() const noexcept;
    /** The slot of row 0 or 1; an empty slot for any other row. */
    DeviceSlot device (int row) const noexcept;
    void swapRows();

    /** The chosen (or default) lowest note plus the row's octave shift. */
    int lowestNote (int row) const noexcept;
    /** Chooses the nearest C from 24 to 96; a note below 0 returns to the default. */
    void setLowestNote (int row, int note);

    /** The note a key plays in a row, -1 when it plays nothing or the note is outside 21..108. */
    int noteForKey (int row, int scanCode) const noexcept;

    /** The row a device plays, taking a free slot for a keyboard not seen before. */
    int rowOfDevice (DeviceHandle device);

    /** For each of the 128 notes the caption of the key that plays it, "" for none. */
    std::array<juce::String, 128> labels (const std::function<juce::String (int scanCode)>& caption) const;

    /** Moves on every change of the layout, a slot, a lowest note or an octave shift. */
    int changeCounter() const noexcept { return changes; }

private:
    static int clampRow (int row) noexcept { return row <= 0 ? 0 : 1; }
    std::vector<int> heldNotes() const;
    bool soundsElsewhere (int note) const;

    Layout layout = oneRow;
    std::array<DeviceSlot, 2> slots{};
    std::array<int, 2> chosenLowest{ -1, -1 };
    std::array<int, 2> octaveShift{ 0, 0 };
    std::map<std::pair<DeviceHandle, int>, int> held; // (device, scan code) -> note, -1 octave key
    int changes = 0;
};
} // namespace mv::pckeys
