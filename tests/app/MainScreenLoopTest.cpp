#include "ScratchHome.h"
#include "app/mainscreen/MainComponent.h"
#include "app/mainscreen/MidiKeyboardStatus.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "platform/SettingsKeys.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using mv::Lesson;
using mv::MainComponent;

/** A screen on clocks the test moves by hand. */
struct ClockedScreen
{
    double tickMs = 1000.0;
    juce::uint32 noticeMs = 5000;
    std::unique_ptr<MainComponent> screen;

    explicit ClockedScreen (bool interactive = false)
    {
        MainComponent::Options options;
        options.interactive = interactive;
        options.tickClock = [this] { return tickMs; };
        options.noticeClock = [this] { return noticeMs; };
        options.hubWithoutDevices = true;
        options.withoutAudioDevice = true;
        options.pcKeyboardDisplay = ":97"; // no such display: keys come through handleKey
        options.isForeground = [] { return true; };
        screen = std::make_unique<MainComponent> (options);
        screen->setSize (1280, 800);
    }

    /** One tick, `ms` after the last one. */
    void tick (double ms = 1000.0 / 60.0)
    {
        tickMs += ms;
        screen->timerCallback();
    }
};

mv::Song songOf (std::initializer_list<std::tuple<double, double, int, int>> notes)
{
    mv::Song song;
    song.title = "Essai";
    song.tempo = 60.0;
    for (const auto& [start, length, pitch, hand] : notes)
    {
        mv::SongNote n;
        n.start = start;
        n.length = length;
        n.pitch = pitch;
        n.hand = hand;
        song.notes.push_back (n);
    }
    return song;
}

TEST (MainScreenLoop, ElapsedTimeIsClampedAndTheFoldTakes14Ticks)
{
    ClockedScreen c;
    auto& s = *c.screen;
    s.openSong (songOf ({ { 0, 1, 60, 0 }, { 8, 1, 62, 0 } }), false);
    s.setPlayMode (Lesson::realTimeMode);
    s.setPlaying (true);

    const double start = s.lesson.position;
    c.tick (2000.0); // a stalled loop: a tenth of a second at most
    EXPECT_NEAR (s.lesson.position - start, 0.1, 1e-9);
    c.tickMs -= 5000.0; // a clock going back
    const double before = s.lesson.position;
    s.timerCallback();
    EXPECT_DOUBLE_EQ (s.lesson.position, before);

    s.sidePanelOpen = false;
    int ticks = 0;
    while (s.sidePanelFold > 0.0f && ticks < 100)
    {
        c.tick();
        ++ticks;
    }
    EXPECT_EQ (ticks, 14);
    EXPECT_FALSE (s.modeBox.isVisible());
}

TEST (MainScreenLoop, TheViewsAreRepaintedOnlyWhileSomethingMoves)
{
    ClockedScreen c;
    auto& s = *c.screen;
    auto song = songOf ({});
    for (int bar = 0; bar < 24; ++bar) // a C major chord a bar, for the chord grid
        for (int pitch : { 48, 60, 64, 67 })
            song.notes.push_back ({ bar * 4.0, 2.0, pitch, pitch < 60 ? 1 : 0 });
    s.openSong (song, false);
    s.setDisplayMode (3); // the staff and the falling notes
    const auto repaintsOver = [&] (int ticks)
    {
        const int before = s.viewRepaints;
        for (int i = 0; i < ticks; ++i)
            c.tick();
        return s.viewRepaints - before;
    };

    repaintsOver (60); // the keyboard settles on the song
    EXPECT_EQ (repaintsOver (120), 0) << "a stopped lesson paints nothing";

    s.setPlayMode (Lesson::realTimeMode);
    s.setPlaying (true);
    EXPECT_EQ (repaintsOver (30), 30) << "the clock runs: every tick";
    s.setPlaying (false);
    repaintsOver (120);
    EXPECT_EQ (repaintsOver (60), 0);

    // A key let go: one repaint, then rest again.
    s.lesson.heldKeys[60] = true;
    EXPECT_EQ (repaintsOver (10), 1);

    // A flash of the falling notes fades over 0.35 s: repainted until it has gone.
    s.fallingNotesView.flashes.push_back ({ 60, juce::Colours::gold, 0.0 });
    EXPECT_NEAR (repaintsOver (60), 22, 1);

    // The chord grid glides to its line at its paints, repainted until it is there.
    s.setDisplayMode (4);
    s.lesson.position = 80.0;
    int ticks = 0;
    while (s.chordGridView.isGliding() && ticks++ < 200)
    {
        c.tick();
        s.chordGridView.createComponentSnapshot (s.chordGridView.getLocalBounds());
    }
    EXPECT_FALSE (s.chordGridView.isGliding());
    EXPECT_GT (ticks, 1);
    repaintsOver (2);
    EXPECT_EQ (repaintsOver (30), 0);
}

TEST (MainScreenLoop, TheTickRestsWhileNothingHappensAndAnyInputWakesIt)
{
    apptest::ScratchHome home;
    ClockedScreen c (true);
    auto& s = *c.screen;
    s.openSong (songOf ({ { 0, 1, 60, 0 }, { 1, 1, 62, 0 } }), false);
    const int busyMs = s.getTimerInterval();
    ASSERT_EQ (busyMs, 1000 / 60);

    // Ticks with nothing to do until the tick rests (notices of the start gone first).
    const auto rest = [&]
    {
        c.noticeMs += 60000;
        for (int i = 0; i < 200 && !s.tickPace.isResting(); ++i)
            c.tick();
        return s.tickPace.isResting() && s.getTimerInterval() == mv::TickPace::restingMs;
    };
    const auto awake = [&] { return !s.tickPace.isResting() && s.getTimerInterval() == busyMs; };

    ASSERT_TRUE (rest());
    const int repaints = s.viewRepaints;
    c.tick (250.0);
    EXPECT_TRUE (s.tickPace.isResting());
    EXPECT_EQ (s.viewRepaints, repaints) << "a resting tick paints nothing";

    // The notes the tick hands on, whether the lesson plays or not.
    std::vector<int> handled;
    s.recordInputEvent = [&] (const mv::NoteEvent& e)
    {
        if (e.on)
            handled.push_back (e.note);
    };

    // A key of the on-screen keyboard: awake at once, and its note is the next tick's work.
    s.keyboardState.noteOn (1, 64, 0.8f);
    EXPECT_TRUE (awake());
    c.tick();
    EXPECT_EQ (handled, std::vector<int> ({ 64 }));
    s.keyboardState.noteOff (1, 64, 0.0f);

    // A MIDI note arrives on another thread: the message loop wakes the screen and ticks at
    // once, with no tick of the test.
    ASSERT_TRUE (rest());
    std::thread midi ([&]
                      { s.noteInput->processMessage (1, false, juce::MidiMessage::noteOn (1, 67, 0.8f)); });
    midi.join();
    for (int i = 0; i < 400 && handled.size() < 2; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_EQ (handled, std::vector<int> ({ 64, 67 }));
    EXPECT_TRUE (awake());
    s.noteInput->processMessage (1, false, juce::MidiMessage::noteOff (1, 67));
    c.tick();
    s.recordInputEvent = nullptr;

    // Any key of the computer keyboard, even one that plays nothing, a song opened, the play
    // button, a change of display or of the view options.
    const std::vector<std::pair<const char*, std::function<void()>>> inputs = {
        { "key", [&] { s.pcKeyboard->handleKey (1, 1, true); } },
        { "song",
          [&] {
              s.openSong (songOf ({ { 0, 1, 64, 0 } }), false);
          } },
        { "play", [&] { s.setPlaying (true); } },
        { "display", [&] { s.setDisplayMode (2); } },
        { "options", [&] { s.setShowNoteNames (true); } },
    };
    for (const auto& [what, input] : inputs)
    {
        s.setPlaying (false);
        ASSERT_TRUE (rest()) << what;
        input();
        EXPECT_TRUE (awake()) << what;
    }

    // A change a resting tick finds by itself brings the full rate back; a notice on show keeps
    // it until it leaves.
    s.setPlaying (false);
    ASSERT_TRUE (rest());
    s.lesson.heldKeys[72] = true;
    c.tick();
    EXPECT_TRUE (awake());
    s.showNotice ("Note");
    for (int i = 0; i < 200; ++i)
        c.tick();
    EXPECT_TRUE (awake()) << "the notice is still on show";
    EXPECT_TRUE (rest());
}

TEST (MainScreenLoop, WrongHandHintOnTheThirdPressOncePerSong)
{
    mv::i18n::setLanguage ("fr");
    ClockedScreen c;
    auto& s = *c.screen;
    s.openSong (songOf ({ { 0, 1, 72, 0 }, { 1, 1, 48, 1 }, { 2, 1, 74, 0 } }), false);
    s.setSidePanelOpen (false, false);
    s.setPlaying (true);
    for (int i = 0; i < 400 && !s.lesson.waiting; ++i)
        c.tick();
    ASSERT_TRUE (s.lesson.waiting);

    const auto press = [&s] (int note)
    {
        s.keyboardState.noteOn (1, note, 0.8f);
        s.keyboardState.noteOff (1, note, 0.0f);
    };
    press (60);
    press (72 + 3); // above the right hand: does not count, and breaks the run
    press (60);
    press (59);
    EXPECT_TRUE (s.hintNotice.text.isEmpty());
    press (58);
    const auto hint =
        mv::utf8 ("Pour que l'appli joue l'autre main, choisis Main gauche ou Main droite dans Mains");
    EXPECT_EQ (s.hintNotice.text, hint);
    EXPECT_TRUE (s.sidePanelOpen);
    EXPECT_TRUE (s.statusLabel.getText().startsWith (hint));

    s.hintNotice = {};
    for (int i = 0; i < 4; ++i)
        press (50);
    EXPECT_TRUE (s.hintNotice.text.isEmpty()) << "once per song";
}

TEST (MainScreenLoop, StatusLineCompositionAndNoticeExpiry)
{
    mv::i18n::setLanguage ("fr");
    const auto noHub = [] (juce::StringArray lines) {
        return mv::DeviceStatus{ lines, false, {}, false, {} };
    };
    EXPECT_EQ (mv::midiKeyboardStatus (noHub ({ "", "A" })), "A      ");
    EXPECT_EQ (mv::midiKeyboardStatus ({ {}, true, {}, false, {} }),
               mv::utf8 ("Aucun clavier MIDI : joue à la souris ou au clavier du PC"));
    EXPECT_EQ (mv::midiKeyboardStatus ({ {}, true, { "A", "B" }, true, {} }),
               mv::utf8 ("Clavier : A, B   → (pas de sortie MIDI vers le piano)"));
    EXPECT_EQ (mv::midiKeyboardStatus ({ { "N" }, true, { "A" }, true, "Piano" }),
               mv::utf8 ("N      Clavier : A   → Piano"));

    ClockedScreen c;
    auto& s = *c.screen;
    const auto summary = s.scoring.summary (s.lesson);
    s.updateStatus();
    EXPECT_EQ (s.statusLabel.getText(), summary);

    struct Expiry
    {
        MainComponent::Notice MainComponent::*notice;
        juce::uint32 lifetime;
    };
    for (const auto& e :
         { Expiry{ &MainComponent::soundNotice, 20000 }, Expiry{ &MainComponent::hintNotice, 15000 },
           Expiry{ &MainComponent::takeNotice, 8000 } })
    {
        if (e.notice == &MainComponent::soundNotice)
            s.showNotice ("Note");
        else
            s.*e.notice = { "Note", c.noticeMs + e.lifetime };
        s.updateStatus();
        EXPECT_TRUE (s.statusLabel.getText().contains ("Note"));
        c.noticeMs += e.lifetime;
        s.updateStatus();
        EXPECT_TRUE (s.statusLabel.getText().contains ("Note")) << e.lifetime;
        c.noticeMs += 1;
        s.updateStatus();
        EXPECT_FALSE (s.statusLabel.getText().contains ("Note")) << e.lifetime;
    }

    // Take notice last, after six spaces.
    s.takeNotice = { mv::utf8 ("Prise gardée"), c.noticeMs + 8000 };
    s.updateStatus();
    EXPECT_EQ (s.statusLabel.getText(), summary + "      " + mv::utf8 ("Prise gardée"));
}

TEST (MainScreenLoop, TakeResultWithAndWithoutAFrame)
{
    ClockedScreen c;
    auto& s = *c.screen;
    s.scoring.right = 4;
    EXPECT_EQ (s.takeResult().percent, 100);
    EXPECT_TRUE (s.takeResult().perfect);
    s.scoring.wrong = 1;
    EXPECT_LT (s.takeResult().percent, 100);
    EXPECT_FALSE (s.takeResult().perfect);

    auto song = songOf ({});
    song.improFrame = std::make_shared<mv::ImproFrame>();
    song.improFrame->notes = { 0, 4, 7 };
    song.improFrame->lowest = 48;
    song.improFrame->highest = 84;
    s.openSong (song, false);
    ASSERT_NE (s.lesson.song.improFrame, nullptr);
    EXPECT_EQ (s.takeResult().percent, -1);

    s.lesson.frame.takeNoteOn (60, 0.8f, 0.0);
    s.lesson.frame.takeNoteOff (60, 1.0);
    const int improvised = s.improvisationScore();
    ASSERT_GE (improvised, 0);
    EXPECT_EQ (s.takeResult().percent, improvised) << "nothing judged: the improvisation alone";

    s.scoring.right = 1;
    s.scoring.missed = 1;
    const int judged = s.scoring.percent();
    EXPECT_EQ (s.takeResult().percent, std::min (improvised, judged));
    EXPECT_FALSE (s.takeResult().perfect);
}

TEST (MainScreenLoop, StoppingAndRestartingForgetTheTake)
{
    ClockedScreen c;
    auto& s = *c.screen;
    s.takeRecorder.noteOn (60, 0.0, 0);
    s.restartButton.onClick();
    EXPECT_EQ (s.takeRecorder.noteCount(), 0);

    s.setPlayMode (Lesson::listenMode);
    s.setPlaying (true);
    int sounding = 0;
    for (int i = 0; i < 600 && sounding == 0; ++i)
    {
        c.tick();
        for (bool on : s.keyboardPanel.keys.soundedKeys)
            sounding += on ? 1 : 0;
    }
    EXPECT_GT (sounding, 0) << "the program's notes light their keys";
    s.setPlaying (false);
    for (int n = 0; n < 128; ++n)
        EXPECT_EQ (s.noteRouter.soundHeld[mv::NoteRouter::programRow][(size_t) n], 0);
    for (bool on : s.keyboardPanel.keys.soundedKeys)
        EXPECT_FALSE (on);
}
} // namespace
