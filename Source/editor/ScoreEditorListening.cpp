// The editor screen's listening (timed note-ons and note-offs sent through playNote) and its
// note entry from keys played on an instrument.

#include "ScoreEditor.h"

#include <algorithm>
#include <cmath>

namespace mv::editor
{
// Times are relative to the start: at 500 ms per beat, a one-beat note on the start beat gives an
// on at 0 and an off at 495.
std::vector<ListenEvent> listenEventsFor (const Song& song, double startBeat, double msPerBeat)
{
    std::vector<ListenEvent> events;
    events.reserve (song.notes.size() * 2);
    for (const auto& note : song.notes)
    {
        const auto end = note.start + note.length;
        // The tolerance drops a note that outlasts the start only by rounding; it would otherwise
        // sound as a 1 ms blip.
        if (startBeat + 1e-9 >= end)
            continue;
        const auto on = std::max (note.start - startBeat, 0.0) * msPerBeat;
        const auto off = std::max ((end - startBeat) * msPerBeat - 5.0, on + 1.0);
        events.push_back ({ on, note.pitch, true });
        events.push_back ({ off, note.pitch, false });
    }
    // Putting the off first lets a repeated pitch sound again instead of being cut by the release
    // of the note before it.
    std::stable_sort (events.begin(), events.end(),
                      [] (const ListenEvent& a, const ListenEvent& b)
                      { return a.time < b.time || (a.time == b.time && !a.on && b.on); });
    return events;
}

void ScoreEditor::startListening()
{
    stopListening();
    const auto& song = document.song;
    if (song.notes.empty())
        return;

    listenEndBeat = song.lengthInBeats();
    const auto& selection = document.selection;
    // An index past the end of the notes counts as no selection.
    listenStartBeat = selection.empty() || selection.front() >= song.notes.size()
                          ? document.cursor
                          : song.notes[(size_t) selection.front()].start;
    // Written as a negation so that a NaN start also falls back to the beginning, as does a cursor
    // at the end.
    if (!(listenStartBeat < listenEndBeat))
        listenStartBeat = 0.0;

    // std::clamp would let a NaN tempo through, hence the finite check first.
    const auto tempo = std::isfinite (song.tempo) ? song.tempo : 90.0;
    msPerBeat = 60000.0 / std::clamp (tempo, 20.0, 400.0);

    listenEvents = listenEventsFor (song, listenStartBeat, msPerBeat);
    nextEvent = 0;
    listenStartTime = listenClock();
    listening = true;
    startTimer (10);
    updateControls();
}

void ScoreEditor::listenStep (double now)
{
    if (!listening)
        return;

    const auto elapsed = now - listenStartTime;
    while (nextEvent < listenEvents.size() && elapsed >= listenEvents[(size_t) nextEvent].time)
    {
        // Copied, and nextEvent advanced before the call, because playNote may come back here and
        // stop or restart listening.
        const auto event = listenEvents[(size_t) nextEvent];
        if (event.on)
            soundingPitches.push_back (event.pitch);
        else if (const auto found = std::find (soundingPitches.begin(), soundingPitches.end(), event.pitch);
                 found != soundingPitches.end())
            soundingPitches.erase (found);
        ++nextEvent;
        if (playNote)
            playNote (event.pitch, event.on);
        // Going on would put back the play position that stopListening has just cleared.
        if (!listening)
            return; // playNote stopped it
    }

    // With 500 ms per beat and a start at beat 4, 1000 ms elapsed gives beat 6.
    const auto position = std::min (listenEndBeat, elapsed / msPerBeat + listenStartBeat);
    if (paged)
    {
        pageView.setPlayPosition (position);
    }
    else
    {
        if (lineView.playPosition != position)
        {
            lineView.playPosition = position;
            lineView.repaint();
        }
        lineView.showBeat (position);
    }

    if (nextEvent >= listenEvents.size())
        stopListening();
}

void ScoreEditor::stopListening()
{
    stopTimer();
    // Taken out first: a playNote that comes back here finds nothing left to release.
    const auto sounding = std::exchange (soundingPitches, {});
    if (playNote)
        for (const auto pitch : sounding)
            playNote (pitch, false);

    // Sounding notes are released even when not listening; only the view reset and refresh are
    // skipped.
    if (!listening)
        return;
    listening = false;

    if (lineView.playPosition != -1.0)
    {
        lineView.playPosition = -1.0;
        lineView.repaint();
    }
    pageView.setPlayPosition (-1.0);
    updateControls();
}

void ScoreEditor::timerCallback() { listenStep (listenClock()); }

//==============================================================================
void ScoreEditor::enterNote (int32_t pitch, uint32_t time)
{
    if (isShowing() && !hasKeyboardFocus (true))
        takeFocus();

    // A stored time of 0 means that no key came before, so 0 cannot serve as a real time.
    if (time == 0)
        time = keyClock();

    if (!document.inputMode)
        return;

    auto hand = document.hand;
    // Hand 2 is kept whatever the pitch; otherwise each key overwrites the document's hand.
    if (hand != 2)
    {
        hand = pitch < noteEntry.splitPoint ? 1 : 0;
        document.hand = hand;
    }
    const auto mask = 1u << (uint32_t) hand;

    bool written = false;
    // The window runs from the previous key, so keys at 100, 150 and 200 ms form one chord.
    // Unsigned subtraction keeps the gap right when the counter wraps.
    if (noteEntry.lastKeyTime != 0 && (noteEntry.chordMode || (uint32_t) (time - noteEntry.lastKeyTime) < 60u)
        && document.cursor > noteEntry.chordStart)
    {
        const auto after = document.cursor;
        // The cursor goes back to the chord's start for this write only, then returns to where the
        // next note belongs.
        document.cursor = noteEntry.chordStart;
        written = document.writeNote (pitch, (noteEntry.chordHands & mask) != 0 ? 1 : 0);
        document.cursor = after;
        noteEntry.chordHands |= mask;
    }
    else
    {
        noteEntry.chordHands = mask;
        // Taken before writing, since the chord test above needs the cursor to have moved past it.
        noteEntry.chordStart = document.cursor;
        written = document.writeNote (pitch, 0);
    }
    noteEntry.lastKeyTime = time;

    if (written)
    {
        noteEntry.lastPitch = pitch;
        notice.clear();
        updateControls();
        showCursor();
    }
}

void ScoreEditor::selectionChanged()
{
    noteEntry.fingeringPending = false;
    if (document.selection.size() == 1 && document.selection.front() < document.song.notes.size())
    {
        // With the chord start at the cursor, the next key begins a new chord, even in chord mode.
        noteEntry.chordStart = document.cursor;
        noteEntry.lastPitch = document.song.notes[(size_t) document.selection.front()].pitch;
    }
    updateControls();
    takeFocus();
}
} // namespace mv::editor
