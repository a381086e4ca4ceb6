// The main screen's practice choices, the status line and the setters of what the views show.

#include "ConsoleLabel.h"
#include "MainComponent.h"
#include "MidiKeyboardStatus.h"
#include "i18n/Translation.h"
#include "platform/SettingsKeys.h"
#include "song/Accidentals.h"
#include "text/ScriptText.h"
#include "views/KeyColours.h"

#include <cmath>

namespace mv
{
// Starts or pauses the lesson clock and is the one path the other setters take to stop play.
// Stopping releases the notes still sounding and clears the held notes, so a key let go later has
// nothing to be matched with.
void MainComponent::setPlaying (bool on)
{
    wakeTick();
    // A finished lesson starts over with an empty take, while a paused one carries on from its
    // position.
    if (on && lesson.finished)
    {
        lesson.reset();
        takeRecorder.clear();
        takeFinished = false;
    }
    playing = on;
    lastTickMs = tickNow();
    if (!on)
    {
        releaseSoundingNotes();
        scoring.heldNote.fill (-1); // releases after a stop are not judged
    }
    playButton.setButtonText (on ? tr ("Pause") : tr ("Démarrer"));
    updateLessonCard();
    if (on)
        tourController.notify (tutorial::Event::playbackStarted);
}

// Goes back to the start and stays stopped. setPlaying refreshes the lesson card while the old
// position still stands, so the card is updated again once the reset has moved it.
void MainComponent::restartLesson()
{
    setPlaying (false);
    lesson.reset();
    takeRecorder.clear();
    takeFinished = false;
    updateLessonCard();
    updateStatus();
    repaint();
}

void MainComponent::setPlayMode (int mode)
{
    setPlaying (false);
    // Listening is never stored in playMode, which keeps the last practice mode:
    // listenToLibraryList goes back to it and savePracticeSettings saves it.
    if (mode != Lesson::listenMode)
        playMode = mode;
    // Combo box ids start at 1, since JUCE keeps 0 for "nothing selected": mode 0 is item 1.
    modeBox.setSelectedId (mode + 1, juce::dontSendNotification);
    lesson.setMode (mode);
    // Both updates read lesson.mode, so they must follow lesson.setMode.
    updateLoopFlag();
    updateModeBoxes();
    updateStatus();
}

void MainComponent::setHands (int hands)
{
    setPlaying (false);
    // The choice is kept as asked, even when this song cannot honour it. Without pedal notes, a
    // pedal choice is applied as both hands, yet savePracticeSettings still saves the original
    // choice.
    practiceHands = hands;
    int applied = hands;
    if (!lesson.hasPedalNotes
        && (hands == Lesson::practisePedalsOnly || hands == Lesson::practiseHandsAndPedals))
        applied = Lesson::practiseBothHands;
    handsBox.setSelectedId (handsBoxId (applied), juce::dontSendNotification);
    lesson.setHands (applied);
    fitKeyboardToSong (true);
    updateStatus();
}

// A value other than 1 counts as 0. The box holds item 2 for 1 and item 1 for 0, and
// savePracticeSettings reads it back from there. The lesson resets because a take cannot mix two
// ways of judging.
void MainComponent::setJudging (int judging)
{
    setPlaying (false);
    judgingBox.setSelectedId (judging == 1 ? 2 : 1, juce::dontSendNotification);
    scoring.judgeRhythm = judging == 1 ? 1 : 0;
    lesson.reset();
    updateStatus();
    repaint();
}

void MainComponent::setListenOrder (int order)
{
    listenOrder = order;
    // Orders 1 to 3 select items 2 to 4, and anything else shows item 1, although listenOrder
    // keeps the value given.
    listenOrderBox.setSelectedId (order >= 1 && order <= 3 ? order + 1 : 1, juce::dontSendNotification);
    updateLoopFlag();
}

void MainComponent::updateLoopFlag()
{
    // Order 1 loops without end, but only when listening. Otherwise the loop stays on while passes
    // remain: with loopPasses at 3 it is on for repeats 0 and 1 and off at 2, and with loopPasses
    // at 1 it is off from the start.
    lesson.loop = (lesson.mode == Lesson::listenMode && listenOrder == 1) || lesson.repeats < loopPasses - 1;
}

void MainComponent::updateModeBoxes()
{
    // Any fold above zero counts as shown, so the box stays visible while the panel is partly
    // folded. The judging and listening boxes are never visible together.
    const bool shown = sidePanelFold > 0.0f;
    const bool listening = lesson.mode == Lesson::listenMode;
    judgingBox.setVisible (shown && !listening);
    listenOrderBox.setVisible (shown && listening);
    repaint (sidePanelArea);
}

void MainComponent::setDisplayMode (int mode)
{
    wakeTick();
    displayMode = mode;
    displayBox.setSelectedId (mode, juce::dontSendNotification);
    // Mode 1 is the score, 2 the falling notes, 3 both together and 4 the chord grid.
    scoreView.setVisible (mode == 1 || mode == 3);
    fallingNotesView.setVisible (mode == 2 || mode == 3);
    chordGridView.setVisible (mode == 4);
    keyboardPanel.setUnderFallingNotes (mode == 2 || mode == 3);
    if (getWidth() > 0)
        resized();
    repaint();
}

void MainComponent::setChordOptions (const ChordOptions& options)
{
    chordOptions = options;
    rebuildChordGrid();
}

void MainComponent::setSidePanelOpen (bool open, bool animate)
{
    wakeTick();
    sidePanelOpen = open;
    // With animation only the target changes here and the fold keeps its present value; without it
    // the fold jumps to its end, before resized lays the screen out.
    if (!animate)
        sidePanelFold = open ? 1.0f : 0.0f;
    resized();
    repaint();
}

void MainComponent::savePracticeSettings()
{
    if (!interactive)
        return;
    // Only real time is told apart: every other practice mode is stored as 0.
    settings::write (settings::playMode, playMode == Lesson::realTimeMode ? 1 : 0);
    settings::write (settings::listenOrder, listenOrder);
    settings::write (settings::practiceHands, practiceHands);
    settings::write (settings::judging, judgingBox.getSelectedId() == 2 ? 1 : 0);
}

void MainComponent::updateLessonCard()
{
    // The introduction shows only before the first beat, where the position is negative, and never
    // during play.
    lessonIntro.setVisible (!playing && lesson.position < 0.0 && !lesson.finished && lessonIntro.hasText());
}

void MainComponent::stepTempo (int direction)
{
    const double tempo = tempoControl.tempo ? tempoControl.tempo() : 0.0;
    // A direction of 0 or less steps down, and 1 or more steps up.
    const int target = tempoStepTarget (juce::roundToInt (tempo), direction < 1 ? -1 : 1);
    // The slider holds a percentage of the song's own tempo: a target of 90 in a song at 120 gives
    // 75. A song without a tempo is left out, as it would divide by zero. The synchronous
    // notification lets the slider's listeners act before this returns.
    if (lesson.song.tempo > 0.0)
        speedSlider.setValue (juce::jlimit (speedSlider.getMinimum(), speedSlider.getMaximum(),
                                            target / lesson.song.tempo * 100.0),
                              juce::sendNotificationSync);
}

void MainComponent::stepLoopPasses (int delta)
{
    loopPasses = juce::jlimit (1, 20, loopPasses + delta);
    const bool endless = lesson.mode == Lesson::listenMode && listenOrder == 1;
    // Same rule as updateLoopFlag, applied at once so that a change counts during the current
    // pass: going from 1 pass to 2 at repeats 0 turns the loop on.
    lesson.loop = endless || lesson.repeats < loopPasses - 1;
}

int MainComponent::improvisationScore()
{
    if (lesson.song.improFrame == nullptr)
        return -1;
    // A finished lesson passes -1 instead of a position. Positions before the start are raised to
    // 0 so that they cannot be mistaken for it.
    return lesson.frame.assessTake (lesson.finished ? -1.0 : std::max (lesson.position, 0.0)).percent;
}

// Joins the note score and the improvisation score, where a negative value means there is none.
// The lower one wins: 80 and 60 give 60. Without a note score the improvisation counts alone, and
// if both are missing the result stays negative, which updateStatus leaves out. A perfect take
// needs at least one right note whenever notes are scored.
MainComponent::TakeResult MainComponent::takeResult()
{
    const int p = scoring.percent();
    const bool clean =
        scoring.right > 0 && scoring.wrong == 0 && scoring.missed == 0 && scoring.offRhythm == 0;
    if (lesson.song.improFrame == nullptr)
        return { p, clean && p == 100 };
    const int i = improvisationScore();
    const int percent = p < 0 ? i : std::min (std::max (i, 0), p);
    return { percent, percent == 100 && i == 100 && (p < 0 || clean) };
}

float MainComponent::resultCardHeight()
{
    // Each optional score line adds 34 to the base height, so a card with both is 218 high.
    float height = 150.0f;
    if (scoring.judgeRhythm == 1)
        height += 34.0f;
    if (improvisationScore() >= 0)
        height += 34.0f;
    return height;
}

void MainComponent::updateCelebration()
{
    if (lesson.finished && lesson.mode != Lesson::listenMode)
    {
        // The celebrating flag makes this start once per finished lesson, however often it is
        // called. Leaving the finished state, or switching to listening, stops it and arms it
        // again.
        if (!celebrating && funMode)
        {
            celebrating = true;
            celebration.cardHeight = resultCardHeight();
            celebration.card = resultPanel.cardBounds();
            const auto result = takeResult();
            celebration.start (result.percent, result.perfect, juce::Time::currentTimeMillis());
        }
    }
    else if (celebrating)
    {
        celebration.stop();
        celebrating = false;
    }
}

// With an expiry of 5 just after the wrap and a clock at 4294967290, the difference is 11 and the
// notice stays. An empty notice never expires.
bool MainComponent::noticeExpired (const Notice& notice) const
{
    // A signed difference, so that the millisecond counter may wrap.
    return notice.text.isNotEmpty() && (std::int32_t) (notice.expiry - noticeNow()) < 0;
}

void MainComponent::showNotice (const juce::String& text)
{
    // The notice lasts 20 seconds; updateStatus drops it at the first call after that.
    soundNotice = { text, noticeNow() + 20000u };
    if (auto* panel = settingsPanelIfOpen())
        panel->setSoundStatus (text);
    updateStatus();
}

void MainComponent::updateStatus()
{
    if (noticeExpired (soundNotice))
        soundNotice = {};
    if (noticeExpired (hintNotice))
        hintNotice = {};

    DeviceStatus device;
    device.lines = { libraryLoader != nullptr ? tr ("Chargement de la bibliothèque…") : juce::String(),
                     soundNotice.text, hintNotice.text };
    device.hasInput = noteInput != nullptr;
    if (noteInput != nullptr)
    {
        device.inputNames = noteInput->inputNames();
        // Routing 1 plays in the application only, so no piano output is named.
        device.toPiano = noteRouter.soundRouting != 1;
        if (device.toPiano)
            device.outputName = noteInput->midiOutputName();
    }
    const auto keyboardText = midiKeyboardStatus (device);
    juce::String consoleText;
    if (noteInput != nullptr && !organConsole.bindings.empty())
        consoleText << "   " << organ::consoleLabel (organ::consoleSummary (organConsole));

    juce::String text;

    if (lesson.song.improFrame != nullptr)
    {
        const int percent = takeResult().percent;
        if (percent >= 0)
            text << "   " << i18n::translateWithArgs ("Score %1 %", { juce::String (percent) });
    }
    else
    {
        text << "      "
             << (lesson.mode == Lesson::listenMode ? i18n::translate ("Écoute : l'appli joue le morceau")
                                                   : scoring.summary (lesson));
    }

    if (noticeExpired (takeNotice))
        takeNotice = {};
    if (takeNotice.text.isNotEmpty())
        text << "      " << takeNotice.text;

    // One line: the keyboard's description, then the organ console's, give way to the take's
    // figures and the notices rather than wrap (each figure is glued to its label).
    const auto whole = keyboardText + consoleText + text;
    // Text is measured only when the full line or the label's width has changed; otherwise the
    // earlier choice in shownStatus still holds.
    if (whole != statusSource || statusLabel.getWidth() != statusWidth)
    {
        statusSource = whole;
        statusWidth = statusLabel.getWidth();
        const auto fits = [this] (const juce::String& candidate)
        {
            const auto room =
                (float) (statusLabel.getWidth() - statusLabel.getBorderSize().getLeftAndRight());
            return mv::text::lineWidth (statusLabel.getFont(), candidate.trim()) <= room;
        };
        device.hasInput = false;
        const auto withoutKeyboard = midiKeyboardStatus (device) + consoleText + text;
        const auto shortest = midiKeyboardStatus (device) + text;
        // Not laid out yet: nothing to fit.
        shownStatus = (statusWidth <= 0 || fits (whole) ? whole
                       : fits (withoutKeyboard)         ? withoutKeyboard
                                                        : shortest)
                          .trim();
    }

    if (statusLabel.getText() != shownStatus)
        statusLabel.setText (shownStatus, juce::dontSendNotification);
}

//==============================================================================
void MainComponent::applyViewOptions()
{
    // Hands the stored view choices to the score, the keyboard and the falling notes together, so
    // they cannot disagree. The setters below store their value first, then call this.
    wakeTick();
    const auto& palette = keycolours::paletteOrDefault (paletteId);
    // The views keep a pointer, so the palette must outlive this call.
    scoreView.palette = &palette;
    keyboardPanel.keys.palette = &palette;
    fallingNotesView.palette = &palette;
    scoreView.showNoteNames = keyboardPanel.keys.showNoteNames = fallingNotesView.showNoteNames =
        showNoteNames;
    scoreView.writing = (NoteWriting) noteWriting;
    keyboardPanel.keys.noteWriting = fallingNotesView.noteWriting = noteWriting;
    const solfege::ScoreOptions options{ accidentalsFromKey ? 1 : 0, namesAbove ? 1 : 0, colourNotes };
    if (!(scoreView.scoreOptions == options))
        scoreView.scoreOptions = options;
    keyboardPanel.keys.showFingers = fallingNotesView.showFingers = showFingers;
    scoreView.repaint();
    keyboardPanel.keys.repaint();
    fallingNotesView.repaint();
}

void MainComponent::setKeyPalette (const juce::String& id)
{
    // An unknown id falls back to the default palette, and the id kept is that of the palette
    // really found.
    paletteId = keycolours::paletteOrDefault (id).id;
    applyViewOptions();
}

void MainComponent::setShowNoteNames (bool show)
{
    showNoteNames = show;
    applyViewOptions();
}

void MainComponent::setNoteWriting (int writing)
{
    noteWriting = writing;
    applyViewOptions();
}

void MainComponent::setScoreOptions (bool fromKey, bool above, bool colour)
{
    accidentalsFromKey = fromKey;
    namesAbove = above;
    colourNotes = colour;
    applyViewOptions();
    resized();
}

void MainComponent::setShowFingers (bool show)
{
    showFingers = show;
    applyViewOptions();
}

void MainComponent::setFunMode (bool on)
{
    funMode = on;
    // Turning fun mode off ends a running celebration at once. Turning it on starts nothing here:
    // updateCelebration does so at its next call if the lesson is finished.
    if (!on && celebrating)
    {
        celebration.stop();
        celebrating = false;
    }
}
} // namespace mv
