/*
 * Turns key events into note starts and stops, and remembers which note each held key began. A
 * press finds the row of its device, then the note from the layout offset and the row's lowest
 * note; a release reads the remembered note instead of computing it again. A note therefore ends
 * correctly even if the lowest note or octave shift moved while its key was down. The two device
 * slots, the lowest notes and the shifts are kept per row.
 */
#include "KeyMap.h"

#include <algorithm>

namespace mv::pckeys
{
std::vector<int> KeyMap::heldNotes() const
{
    std::vector<int> notes;
    for (const auto& [key, note] : held)
        if (note >= 0 && std::find (notes.begin(), notes.end(), note) == notes.end())
            notes.push_back (note);
    return notes;
}

// The key being handled must not be in the map when this is asked: a release erases it first, a
// press asks before adding it.
bool KeyMap::soundsElsewhere (int note) const
{
    for (const auto& [key, heldNote] : held)
        if (heldNote == note)
            return true;
    return false;
}

std::vector<int> KeyMap::setLayout (Layout newLayout)
{
    // Collected before the layout changes; the caller has to stop these notes, as later releases
    // of their keys find nothing. Chosen lowest notes survive the change.
    auto notes = releaseAll();
    layout = newLayout;
    octaveShift = { 0, 0 };
    ++changes;
    return notes;
}

std::vector<int> KeyMap::releaseAll()
{
    auto notes = heldNotes();
    held.clear();
    return notes;
}

std::optional<KeyMap::NoteChange> KeyMap::keyEvent (DeviceHandle device, int scanCode, bool down)
{
    // The device is part of the key, so the same position held on two keyboards makes two entries.
    const auto key = std::make_pair (device, scanCode);

    if (!down)
    {
        const auto found = held.find (key);
        if (found == held.end())
            return std::nullopt;
        const int note = found->second;
        held.erase (found);
        if (note < 0 || soundsElsewhere (note))
            return std::nullopt;
        return NoteChange{ note, false };
    }

    if (layout == off || held.count (key) != 0) // a held key repeating plays nothing
        return std::nullopt;

    // Can claim a free slot, even when the key turns out to play nothing.
    const int row = rowOfDevice (device);

    if (layout == oneRow && (scanCode == octaveDownScanCode || scanCode == octaveUpScanCode))
    {
        const int octave = scanCode == octaveUpScanCode ? 1 : -1;
        const int shifted = lowestNote (row) + 12 * octave;
        // The row's 19 keys must stay within the MIDI range.
        if (shifted >= 10 && shifted <= 101)
        {
            // From 60, one step up gives 72. From 96 the step to 108 is refused and the shift
            // stays.
            octaveShift[static_cast<size_t> (row)] += octave;
            ++changes;
        }
        // Remembered even when the shift was refused, so auto-repeat cannot shift again; -1 keeps
        // the release silent.
        held[key] = -1;
        return std::nullopt;
    }

    const int note = noteForKey (row, scanCode);
    if (note < 0)
        return std::nullopt;

    const bool alreadySounding = soundsElsewhere (note);
    // Stored even if the note already sounds, so that releasing the other key does not end it.
    held[key] = note;
    if (alreadySounding)
        return std::nullopt;
    return NoteChange{ note, true };
}

int KeyMap::deviceCount() const noexcept { return (slots[0].present ? 1 : 0) + (slots[1].present ? 1 : 0); }

KeyMap::DeviceSlot KeyMap::device (int row) const noexcept
{
    if (row != 0 && row != 1)
        return {};
    return slots[static_cast<size_t> (row)];
}

void KeyMap::swapRows()
{
    // Only the devices change places; lowest notes and shifts stay with their rows, and held keys
    // keep their notes.
    std::swap (slots[0], slots[1]);
    ++changes;
}

int KeyMap::lowestNote (int row) const noexcept
{
    const auto r = static_cast<size_t> (clampRow (row));
    const int chosen = chosenLowest[r] >= 0 ? chosenLowest[r] : defaultLowestNote (layout, clampRow (row));
    return chosen + 12 * octaveShift[r];
}

void KeyMap::setLowestNote (int row, int note)
{
    if (row != 0 && row != 1)
        return;

    int chosen = -1;
    if (note >= 0)
    {
        // 65 gives 71 / 12 = 5, hence 60, while 66 gives 6, hence 72.
        const int c = (note + 6) / 12; // the nearest C
        chosen = c <= 1 ? 24 : (c >= 8 ? 96 : 12 * c);
    }
    chosenLowest[static_cast<size_t> (row)] = chosen;
    // Without this reset an earlier shift would be added to the new choice.
    octaveShift[static_cast<size_t> (row)] = 0;
    ++changes;
}

int KeyMap::noteForKey (int row, int scanCode) const noexcept
{
    if (row != 0 && row != 1)
        return -1;
    const int offset = noteOffset (layout, scanCode);
    if (offset < 0)
        return -1;
    const int note = offset + lowestNote (row);
    return (note >= 21 && note <= 108) ? note : -1;
}

int KeyMap::rowOfDevice (DeviceHandle device)
{
    // The present flag is tested as well because an empty slot has handle 0, which a device may
    // also report.
    for (int row = 0; row < 2; ++row)
        if (slots[static_cast<size_t> (row)].present && slots[static_cast<size_t> (row)].handle == device)
            return row;

    auto take = [this, device] (int row)
    {
        slots[static_cast<size_t> (row)] = { device, true };
        ++changes;
        return row;
    };

    // A keyboard known by name goes back to its row when that row is free.
    const int known = deviceIndex ? deviceIndex (device) : -1;
    if ((known == 0 || known == 1) && !slots[static_cast<size_t> (known)].present)
        return take (known);

    for (int row = 0; row < 2; ++row)
        if (!slots[static_cast<size_t> (row)].present)
            return take (row);

    return 1; // a third keyboard plays the second row without taking it
}

std::array<juce::String, 128> KeyMap::labels (const std::function<juce::String (int)>& caption) const
{
    std::array<juce::String, 128> texts;
    // Row 1 first, so that row 0 wins where the two overlap.
    for (int row : { 1, 0 })
    {
        if (row == 1 && !slots[1].present)
            continue;
        for (const int scanCode : noteScanCodes (layout))
        {
            // Where two keys share a note, the later table entry wins: in the two-row layout code
            // 16 replaces the caption of code 51.
            const int note = noteOffset (layout, scanCode) + lowestNote (row);
            if (note < 21 || note > 108)
                continue;
            const auto text = caption (scanCode);
            if (text.isNotEmpty())
                texts[static_cast<size_t> (note)] = text;
        }
    }
    return texts;
}
} // namespace mv::pckeys
