/*
 * Turns presses and releases from several sources into on and off calls on one Targets object.
 * Input events and the program's scheduled notes come in by separate methods but share the same
 * counters, so either can keep a key sounding for the other. A press raises a counter before its
 * note is sent; a release goes by that counter, not by the current routing, so a note started
 * before soundRouting changed still stops. Engine notes outside the pedal pass through soundNoteOn
 * and soundNoteOff, which remember each key's destination.
 */
#include "NoteRouter.h"

namespace mv
{
namespace
{
bool validKey (int note) noexcept { return note >= 0 && note < 128; }

/** Sources assigned to a manual (great organ, swell, positive) by the organ console. */
bool isManual (int division) noexcept { return division >= 0 && division <= 2; }
} // namespace

// noteDivision has no initialiser in the class, so it must be filled before the first note reads
// it. The targets are held by reference and must outlive the router.
NoteRouter::NoteRouter (Targets& t)
    : targets (t)
{
    for (auto& layer : noteDivision)
        layer.fill (unassigned);
}

// A release with no counted press changes nothing and returns false, so no extra note off goes
// out. With rows 1, 0, 1, taking back row 0 leaves a sum of 1 and gives false; taking back row 2
// then reaches 0 and gives true.
bool NoteRouter::release (Block& block, int row, int note) noexcept
{
    auto& count = block[(size_t) row][(size_t) note];
    if (count <= 0)
        return false;
    --count;
    return sum (block, note) == 0;
}

int NoteRouter::shownKey (int note, bool pedal, int split) noexcept
{
    if (!pedal || split < 0)
        return note;
    // With split 48 the base is 36, and note 50 gives 36 + 2 = 38. For note 30 the remainder is
    // -6; adding 12 before the second modulo makes it 6, so the key is 42 and not one below the
    // base.
    const int base = split - 12;
    return base + ((note - base) % 12 + 12) % 12;
}

//==============================================================================
void NoteRouter::handleInputEvent (const NoteEvent& e, bool playing)
{
    if (e.pedalboard)
    {
        if (!validKey (e.note))
            return;
        // Releases pass even when the lesson is not playing, so a pedal pressed before a stop can
        // still be reported up.
        if ((playing || !e.on) && targets.lessonTakesPedal())
        {
            if (e.on)
                targets.pedalKeyDown (e.note, e.value);
            else
                targets.pedalKeyUp (e.note);
        }
        if (e.on)
        {
            if (soundRouting != 2)
            {
                ++pedalHeld[midiRow][(size_t) e.note];
                targets.divisionNoteOn (e.note, e.value, organ::Division::pedal);
            }
        }
        else if (release (pedalHeld, midiRow, e.note))
        {
            targets.divisionNoteOff (e.note, organ::Division::pedal);
        }
        return;
    }

    if (e.expression)
    {
        if (soundRouting != 2)
            targets.setExpression (e.value);
        return;
    }
    if (e.sustain)
    {
        if (soundRouting != 2)
            targets.setSustain (e.on);
        return;
    }
    if (!validKey (e.note))
        return;

    const auto n = (size_t) e.note;

    // The same key held on two keyboards of the console reaches the lesson once: pressed by
    // the first, released by the last.
    bool first = true, last = true;
    // Note 60 on two manuals counts 1 then 2, so only the first press is "first"; the releases
    // count 1 then 0, so only the second is "last". A release with no count leaves last true and
    // still reaches keyUp.
    if (isManual (e.division))
    {
        if (e.on)
            first = ++manualPresses[n] == 1;
        else if (manualPresses[n] > 0)
            last = --manualPresses[n] == 0;
    }

    if (e.on)
    {
        if (playing && first)
            targets.playerNoteOn (e.note, e.value);
    }
    else if (last)
    {
        targets.keyUp (e.note);
    }

    // The microphone hears the room: what it detects is judged, never sounded, and never
    // reported back as the program's own sound.
    const bool local = soundRouting != 2 && !e.fromMic;
    const bool toPiano = e.fromKeys && soundRouting != 1;
    if (local && hasHub)
        targets.setAppSounding (e.note, e.on);

    const int row = e.fromKeys ? keysRow : midiRow;
    if (e.on)
    {
        const int layer = organLayering && isManual (e.division) ? e.division + 1 : 0;
        if (local)
        {
            ++layerBlock (layer)[(size_t) row][n];
            soundNoteOn (e.note, e.value, layer);
        }
        if (toPiano && hasHub)
        {
            ++midiOutHeld[(size_t) row][n];
            targets.sendToPiano (e.note, e.value, true);
        }
        return;
    }

    // A microphone release must not take back a count that a MIDI keyboard holds in the same
    // row: microphone presses are never counted.
    if (!e.fromMic)
    {
        // The layer comes from the counters, not from organLayering: a key pressed on manual 1 as
        // layer 2 still stops there after layering is turned off.
        int layer = 0;
        if (isManual (e.division) && anyRow (layerHeld[(size_t) e.division], e.note))
            layer = e.division + 1;
        if (release (layerBlock (layer), row, e.note))
            soundNoteOff (e.note, layer);
    }
    // The count is taken back before hasHub is tested, so it does not stay behind when the hub is
    // gone.
    if (release (midiOutHeld, row, e.note) && hasHub)
        targets.sendToPiano (e.note, 0.0f, false);
}

//==============================================================================
void NoteRouter::playScheduledNote (int note, bool on, bool pedal)
{
    if (!validKey (note))
        return;
    const auto n = (size_t) note;
    targets.showAppNote (shownKey (note, pedal, pedalSplit), on);
    if (hasHub)
        targets.setAppSounding (note, on);

    auto& block = pedal ? pedalHeld : soundHeld;
    if (on)
    {
        // With an output open, routing 2 plays on the piano alone and 3 on both; with none open,
        // both fall back to the program's sound.
        const bool hasPiano = hasHub && targets.pianoOutputOpen();
        const bool toPiano = soundRouting != 1 && hasPiano;
        // With the piano chosen alone but no output open, the program still sounds its notes.
        const bool local = !(soundRouting == 2 && hasPiano);
        constexpr float velocity = 0.55f;
        if (local)
        {
            ++block[programRow][n];
            if (pedal)
                targets.divisionNoteOn (note, velocity, organ::Division::pedal);
            else
                soundNoteOn (note, velocity, 0);
        }
        if (toPiano)
        {
            ++midiOutHeld[programRow][n];
            targets.sendToPiano (note, velocity, true);
        }
        return;
    }

    if (release (block, programRow, note))
    {
        if (pedal)
            targets.divisionNoteOff (note, organ::Division::pedal);
        else
            soundNoteOff (note, 0);
    }
    if (release (midiOutHeld, programRow, note) && hasHub)
        targets.sendToPiano (note, 0.0f, false);
}

//==============================================================================
void NoteRouter::soundNoteOn (int note, float velocity, int layer)
{
    if (!validKey (note) || layer < 0 || layer > 3)
        return;
    auto& where = noteDivision[(size_t) layer][(size_t) note];
    // A destination is chosen only when none is remembered. A second press while the key is held
    // reuses it, so the single note off ends both.
    if (where == unassigned)
    {
        if (layer == 1)
            where = mainInstrument; // the great organ is the main instrument
        else if (layer == 2)
            where = (std::uint8_t) organ::Division::swell;
        else if (layer == 3)
            where = (std::uint8_t) organ::Division::positive;
        else if (organLayering && (pedalSplit < 0 || note >= pedalSplit))
        {
            const int manual = targets.manualOfKey (note);
            where = manual >= 1 && manual <= 2 ? (std::uint8_t) manual : mainInstrument;
        }
        else
            where = mainInstrument;
    }
    if (where == mainInstrument)
        targets.noteOn (note, velocity);
    else
        targets.divisionNoteOn (note, velocity, (organ::Division) where);
}

void NoteRouter::soundNoteOff (int note, int layer)
{
    if (!validKey (note) || layer < 0 || layer > 3)
        return;
    auto& where = noteDivision[(size_t) layer][(size_t) note];
    // The value is copied first because where refers to the table entry itself, which is then
    // reset so that the next press chooses afresh.
    const auto division = where;
    where = unassigned;
    if (division == unassigned || division == mainInstrument)
        targets.noteOff (note);
    else
        targets.divisionNoteOff (note, (organ::Division) division);
}

//==============================================================================
void NoteRouter::silenceAll()
{
    targets.allNotesOff();
    if (hasHub)
        targets.releasePianoNotes();
    // With the counters at 0, the later release of a key still held down sends no second note off.
    soundHeld = {};
    pedalHeld = {};
    midiOutHeld = {};
    layerHeld = {};
    for (auto& layer : noteDivision)
        layer.fill (unassigned);
    manualPresses.fill (0);
    targets.clearAppNotes();
}

void NoteRouter::releaseSoundingNotes()
{
    for (int note = 0; note < 128; ++note)
    {
        const auto n = (size_t) note;
        if (soundHeld[programRow][n] != 0)
        {
            // The row is set to 0 rather than lowered by one, so a note the program started
            // several times ends at once, unless another row holds it. layerHeld needs no pass,
            // since the program's notes are counted only in soundHeld or pedalHeld.
            soundHeld[programRow][n] = 0;
            if (sum (soundHeld, note) == 0)
                soundNoteOff (note, 0);
        }
        if (pedalHeld[programRow][n] != 0)
        {
            pedalHeld[programRow][n] = 0;
            if (sum (pedalHeld, note) == 0)
                targets.divisionNoteOff (note, organ::Division::pedal);
        }
        if (midiOutHeld[programRow][n] != 0)
        {
            midiOutHeld[programRow][n] = 0;
            if (sum (midiOutHeld, note) == 0 && hasHub)
                targets.sendToPiano (note, 0.0f, false);
        }
    }
    targets.clearAppNotes();
}
} // namespace mv
