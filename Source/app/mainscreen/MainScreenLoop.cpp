// The main screen's heartbeat and the road of every note: the 60 Hz tick that drains the input
// queue, runs the lesson clock, plays the program's notes and animates (and rests while nothing
// happens, woken by any input), and the paths from the input hub and the on-screen keyboard to
// the sound engine, the external piano and the lesson.

#include "MainComponent.h"
#include "i18n/Translation.h"
#include "platform/StrandedXEvents.h"
#include "platform/WindowRedraws.h"

#include <cmath>
#include <utility>

namespace mv
{
//==============================================================================
void MainComponent::timerCallback()
{
    tickOwed = false;
    pollPcKeyboard();

    bool inputArrived = false;
    if (noteInput != nullptr)
    {
        NoteEvent event;
        while (noteInput->popEvent (event))
        {
            handleInputEvent (event);
            inputArrived = true;
        }
        pollMidiDevices();
        if (noteInput->isMicrophoneOn())
            noteInput->setMicExpected (lesson.expectedPitches());
    }

    const double now = tickNow();
    // A stalled message loop must not make the lesson jump, nor a clock going back rewind it.
    // A resting tick found nothing moving at its last look: whatever it finds now started at
    // most a frame ago.
    const double dt =
        juce::jlimit (0.0, tickPace.isResting() ? 1.0 / TickPace::busyHz : 0.1, (now - lastTickMs) * 0.001);
    updateLessonCard();
    lastTickMs = now;

    const float foldTarget = sidePanelOpen ? 1.0f : 0.0f;
    const bool folding = sidePanelFold != foldTarget;
    if (folding)
    {
        const float step = (float) (dt / 0.22);
        sidePanelFold =
            juce::jlimit (0.0f, 1.0f,
                          sidePanelFold < foldTarget ? std::min (foldTarget, sidePanelFold + step)
                                                     : std::max (foldTarget, sidePanelFold - step));
        resized();
        repaint();
    }

    applyRegistrationEvents();
    pollLibraryLoad();

    noteRouter.pedalSplit = lesson.pedalSplit;
    appNotes.clear();
    if (playing)
    {
        updateLoopFlag();
        lesson.advance (dt, appNotes);
        for (const auto& note : appNotes)
            playScheduledNote (note.pitch, note.on, note.pedal);
        if (lesson.finished)
        {
            setPlaying (false);
            if (finishTake)
                finishTake();
            if (lesson.mode == Lesson::listenMode && (listenOrder == 2 || listenOrder == 3))
                playNextPiece();
        }
    }
    else
    {
        lesson.advance (0.0, appNotes); // keeps the scoring listener ticking
        appNotes.clear();
    }

    updateCelebration();
    updateStatus();
    tempoControl.poll();
    loopControl.poll();

    keyboardPanel.advance (dt);
    fallingNotesView.advance (dt);

    // Nothing is repainted when nothing moved, and the tick rests when nothing else waits on
    // it: a program left open on a stopped lesson then costs next to nothing, whatever dialogs
    // are open (any event the server brings to any window wakes it). A notice on show keeps the
    // full rate, so that it leaves on time.
    const bool waiting = inputArrived || folding || libraryLoader != nullptr || learnDivision.has_value()
                         || soundNotice.text.isNotEmpty() || hintNotice.text.isNotEmpty()
                         || takeNotice.text.isNotEmpty() || popUpShown();
    const auto views = viewsStampOf (lesson, scoring, keyboardPanel, fallingNotesView, chordGridView);
    if (!playing && views == paintedViews && !viewsStillMoving (fallingNotesView, chordGridView))
    {
        paceTick (waiting);
        return;
    }
    paceTick (true);
    paintedViews = views;
    ++viewRepaints;

    if (scoreView.isVisible())
        scoreView.repaint();
    if (fallingNotesView.isVisible())
        fallingNotesView.repaint();
    if (chordGridView.isVisible())
        chordGridView.repaint();
    keyboardPanel.repaint();
}

bool MainComponent::popUpShown() const
{
    // A menu, a list, a call-out box or a tooltip is there for a moment and follows the pointer
    // with questions to the server of its own (whose answers bring the events that came
    // meanwhile, which only the tick's check hands on): the tick keeps its full rate while one
    // shows. A dialog, left open, rests with the screen.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (const auto* window = desktop.getComponent (i);
            window != nullptr && window->isVisible() && window != getTopLevelComponent()
            && dynamic_cast<const juce::ResizableWindow*> (window) == nullptr)
            return true;
    return false;
}

void MainComponent::paceTick (bool busy)
{
    if (tickPace.afterTick (busy))
    {
        if (tickPace.isResting())
            rest();
        else
            tickAtFullRate();
    }
    // An X event a question to the server left in the client library's queue is handed on, at
    // every tick, resting or not.
    checkStrandedXEventsNow();
    if (tickPace.isResting() && windowsRested)
    {
        // What the redraw timers stopped for the rest would have done, this slow beat does: what
        // asked to be painted meanwhile (with no input: a change of a device, a finished job, a
        // caret's blink) is painted.
        windowRedraws::paintPending();
    }
}

void MainComponent::rest()
{
    // Every timer that need not run stops, ours and the framework's, so that the program left
    // alone wakes a few times a second at most; any input brings them back (wakeTick).
    startTimer (TickPace::restingMs);
    tooltipWindow.reset();
    tourController.setResting (true);
    keyboardPanel.keys.setWatchingKeys (false);
    if (noteInput != nullptr)
        noteInput->armWake();
    // Only the screen on show stops the windows' redraws, and hears its window change (covered,
    // uncovered, resized, focused) with no input at all.
    if (interactive && getPeer() != nullptr)
    {
        watchWindow();
        windowRedraws::rest (true);
        windowsRested = true;
    }
}

void MainComponent::tickAtFullRate()
{
    startTimerHz (TickPace::busyHz);
    tourController.setResting (false);
    keyboardPanel.keys.setWatchingKeys (true);
    if (std::exchange (windowsRested, false))
        windowRedraws::rest (false);
    if (!tooltipWindow)
        tooltipWindow.emplace (nullptr, 700);
}

void MainComponent::watchWindow()
{
    const auto window = (unsigned long) (juce::pointer_sized_uint) getPeer()->getNativeHandle();
    if (windowWatch == nullptr || windowWatch->getWindow() != window)
        windowWatch = std::make_unique<WindowStateWatch> (window, [this] { wakeTick(); });
}

void MainComponent::wakeTick()
{
    if (!tickPace.wake())
        return;
    // The rest is no time for the views to catch up on.
    lastTickMs = tickNow();
    tickAtFullRate();
    // One tick as soon as the message loop is free, so the input waits for no timer; not here,
    // as the caller may be in the middle of a tick's work.
    tickOwed = true;
    triggerAsyncUpdate();
}

void MainComponent::handleAsyncUpdate()
{
    if (tickOwed)
        timerCallback();
}

//==============================================================================
void MainComponent::handleNoteOn (juce::MidiKeyboardState*, int, int note, float velocity)
{
    NoteEvent event;
    event.note = note;
    event.value = velocity;
    event.on = true;
    event.fromKeys = true;
    // With a hub the key takes the queue's road on the next tick; the snapshot screen has none
    // and applies it at once.
    if (noteInput != nullptr)
        noteInput->pushScreenEvent (event);
    else
        handleInputEvent (event);
    wakeTick();
}

void MainComponent::handleNoteOff (juce::MidiKeyboardState*, int, int note, float)
{
    NoteEvent event;
    event.note = note;
    event.value = 0.0f;
    event.on = false;
    event.fromKeys = true;
    if (noteInput != nullptr)
        noteInput->pushScreenEvent (event);
    else
        handleInputEvent (event);
    wakeTick();
}

void MainComponent::handleInputEvent (const NoteEvent& event)
{
    if (recordInputEvent)
        recordInputEvent (event);
    // A tour step that waits for a played note moves on with any key pressed.
    if (event.on && !event.pedalboard && !event.sustain && !event.expression)
    {
        tourController.notify (tutorial::Event::notePlayed);
        editorNoteOn (event.note);
    }
    noteRouter.handleInputEvent (event, playing);
}

//==============================================================================
void MainComponent::playerNoteOn (int note, float velocity)
{
    const bool watched = !wrongHandHintShown && wrongHandHintEnabled && lesson.mode == Lesson::waitMode
                         && lesson.hands == Lesson::practiseBothHands && lesson.song.improFrame == nullptr
                         && !lesson.improZoneOverride.has_value();
    std::vector<Lesson::ExpectedNote> expected;
    if (watched)
        expected = lesson.expectedNotes();

    lesson.keyDown (note, velocity);

    bool counts = false;
    if (watched && !expected.empty())
    {
        const int hand = expected.front().hand;
        bool oneHand = hand == 0 || hand == 1;
        bool beyond = true;
        for (const auto& e : expected)
        {
            oneHand = oneHand && e.hand == hand;
            // A right-hand step played below all its notes, or a left-hand step above them.
            beyond = beyond && e.pitch != note && (hand == 0 ? note < e.pitch : note > e.pitch);
        }
        counts = oneHand && beyond;
    }
    wrongHandCount = counts ? wrongHandCount + 1 : 0;

    if (wrongHandCount >= 3)
    {
        wrongHandHintShown = true;
        hintNotice = {
            i18n::translate (
                "Pour que l'appli joue l'autre main, choisis Main gauche ou Main droite dans Mains"),
            noticeNow() + 15000u
        };
        if (!sidePanelOpen)
            setSidePanelOpen (true, true);
        updateStatus();
    }
}

void MainComponent::playScheduledNote (int note, bool on, bool pedal)
{
    noteRouter.pedalSplit = lesson.pedalSplit;
    noteRouter.playScheduledNote (note, on, pedal);
}

void MainComponent::silenceAll() { noteRouter.silenceAll(); }

void MainComponent::releaseSoundingNotes() { noteRouter.releaseSoundingNotes(); }

int MainComponent::handOfKey (int note) const
{
    // The hand of the song's note of that pitch nearest to the play position, within a beat.
    const double position = lesson.position;
    int hand = -1;
    double best = 1e18;
    for (const auto& n : lesson.song.notes)
    {
        if (n.pitch != note || n.hand == 2)
            continue;
        const bool inside = position >= n.start - 0.000001 && position < n.start + n.length - 0.000001;
        const double distance = inside ? 0.0 : std::abs (n.start - position);
        if (distance < best)
        {
            best = distance;
            hand = n.hand;
        }
    }
    if (hand >= 0 && best <= 1.0)
        return hand;
    return note < 60 ? 1 : 0;
}
} // namespace mv
