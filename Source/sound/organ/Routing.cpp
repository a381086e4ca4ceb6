/*
 * Turns channel messages into calls on the organ's divisions. route decodes the bytes and picks
 * the source division; a note-on records where the key sounds, and release reads that record back
 * to find the division to stop. Controllers go through passOn: from source 0 they reach every
 * division, from another source only that one. The tables have no lock, so calls must come from
 * one thread.
 */
#include "Routing.h"

namespace mv
{
namespace
{
constexpr int pedal = organ::divisionIndex (organ::Division::pedal);
}

void OrganRouting::route (Divisions& divisions, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                          int splitNote, bool pedalIgnored) noexcept
{
    const int kind = status & 0xf0;
    const int source = organ::divisionIndex (organ::divisionForChannel ((status & 0x0f) + 1));
    const int number = data1 & 0x7f;
    const int value = data2 & 0x7f;

    if (kind == 0x90 && value > 0)
    {
        // A second note-on of a held key releases the first, so one note-off ends the key.
        release (divisions, source, number);
        // Only source 0 is split: with splitNote 48, note 47 sounds on the pedal and note 48 stays
        // put.
        const int sounding = source == 0 && splitNote >= 0 && number < splitNote ? pedal : source;
        target[(size_t) source][(size_t) number] = (std::uint8_t) sounding;
        keyDown[(size_t) source][(size_t) number] = 1;
        ++count[(size_t) sounding][(size_t) number];
        used[(size_t) sounding] = true;
        divisions[(size_t) sounding].noteOn (number, (float) value / 127.0f);
        return;
    }

    if (kind == 0x80 || kind == 0x90)
    {
        release (divisions, source, number);
        return;
    }

    if (kind != 0xb0)
        return;

    switch (number)
    {
        case 64:
            // Only values from 64 up are dropped; lower ones still pass, so a sustain already down
            // can be lifted.
            if (value >= 64 && pedalIgnored)
                return;
            break;
        // Source 0 clears the tables of all divisions, matching passOn, which sends its message to
        // all of them.
        case 120:
        case 123:
            for (int d = 0; d < organ::divisionCount; ++d)
            {
                if (source != 0 && d != source)
                    continue;
                keyDown[(size_t) d].fill (0);
                count[(size_t) d].fill (0);
            }
            break;
        case 11:
            // Expression moves the manuals' swell boxes, never the pedal division.
            for (int d = 0; d < pedal; ++d)
                divisions[(size_t) d].controller (11, value);
            return;
        default:
            break;
    }
    passOn (divisions, source, number, value);
}

void OrganRouting::release (Divisions& divisions, int source, int note) noexcept
{
    auto& down = keyDown[(size_t) source][(size_t) note];
    if (down == 0)
        return;
    down = 0;
    const int sounding = target[(size_t) source][(size_t) note];
    auto& held = count[(size_t) sounding][(size_t) note];
    // The count can already be 0: a split great key sounds on the pedal, and an all-notes-off from
    // the pedal channel clears that count but not the great key. Without the test the byte would
    // wrap to 255 and the note would never end.
    if (held > 0)
        --held;
    if (held == 0)
        divisions[(size_t) sounding].noteOff (note);
}

void OrganRouting::passOn (Divisions& divisions, int source, int number, int value) noexcept
{
    if (source != 0)
    {
        divisions[(size_t) source].controller (number, value);
        return;
    }
    for (auto& division : divisions)
        division.controller (number, value);
}

void OrganRouting::clearKeys() noexcept
{
    for (auto& row : keyDown)
        row.fill (0);
    for (auto& row : count)
        row.fill (0);
}

void OrganRouting::reset() noexcept
{
    clearKeys();
    for (auto& row : target)
        row.fill (0);
    clearUsed();
}
} // namespace mv
