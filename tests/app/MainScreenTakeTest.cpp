// The interactive main screen driven from end to end: no audio device, an input hub without
// devices fed through processMessage, the computer keyboard through handleKey, and the clocks
// moved by hand.

#include "ScratchHome.h"
#include "app/mainscreen/MainComponent.h"
#include "i18n/Translation.h"
#include "platform/SettingsKeys.h"
#include "practice/computerkeys/KeyLayout.h"
#include "practice/takes/Index.h"
#include "song/luam/Reader.h"
#include "song/luam/Writer.h"

#include <gtest/gtest.h>

namespace
{
using mv::Lesson;
using mv::MainComponent;

// Fixture around one interactive screen. The screen's callbacks capture this object and read
// tickMs, noticeMs and front on each call, so a test changes time or focus by assigning a member.
// The screen is declared last and so destroyed first, while the clocks and the scratch home it
// uses still exist.
struct Interactive
{
    apptest::ScratchHome home;
    double tickMs = 1000.0;
    juce::uint32 noticeMs = 5000;
    bool front = true;
    std::unique_ptr<MainComponent> screen;

    Interactive()
    {
        // Set before the screen is built, because the tests compare its French texts word for
        // word.
        mv::i18n::setLanguage ("fr");
        MainComponent::Options options;
        options.interactive = true;
        options.tickClock = [this] { return tickMs; };
        options.noticeClock = [this] { return noticeMs; };
        options.hubWithoutDevices = true;
        options.withoutAudioDevice = true;
        options.pcKeyboardDisplay = ":97";
        options.isForeground = [this] { return front; };
        screen = std::make_unique<MainComponent> (options);
        screen->setSize (1280, 800);
    }

    void tick()
    {
        // One frame at 60 per second, about 16.7 ms. The clock moves before the callback so that
        // the callback already sees the new time. The notice clock stays where it is, so ticking
        // alone brings no notice nearer to its expiry.
        tickMs += 1000.0 / 60.0;
        screen->timerCallback();
    }

    /** The scan code that plays a note on the computer keyboard's first row, -1 when none. */
    int scanCodeOf (int note) const
    {
        // Works backwards by trying each scan code of the current layout: the row's lowest note
        // plus the code's offset must equal the note. With a lowest note of 60, a code with offset
        // 4 answers for note 64.
        const auto layout = screen->pcKeyboard->getLayout();
        for (const int code : mv::pckeys::noteScanCodes (layout))
            if (screen->pcKeyboard->lowestNote (0) + mv::pckeys::noteOffset (layout, code) == note)
                return code;
        return -1;
    }

    // The values 0 to 2 double as the indexes of the counts returned by playTake and as the
    // remainders it uses to choose a source.
    enum Source
    {
        screenKeys,
        computerKeys,
        midiKeyboard
    };

    /** Presses or releases a key on a source; returns the source used (the on-screen keyboard
        when the computer keyboard has no key for the note). */
    Source key (Source source, int note, bool down)
    {
        // A release repeats the same lookup as its press, so both go through the same source as
        // long as the layout and the lowest note stay unchanged in between.
        if (source == computerKeys)
        {
            const int code = scanCodeOf (note);
            if (code > 0)
            {
                screen->pcKeyboard->handleKey (1, code, down);
                return computerKeys;
            }
            // No computer key reaches this note, so the call goes on to the on-screen branch below
            // and reports that source to the caller.
            source = screenKeys;
        }
        if (source == midiKeyboard)
            screen->noteInput->processMessage (1, false,
                                               down ? juce::MidiMessage::noteOn (1, note, 0.8f)
                                                    : juce::MidiMessage::noteOff (1, note));
        else if (down)
            screen->keyboardState.noteOn (1, note, 0.8f);
        else
            screen->keyboardState.noteOff (1, note, 0.0f);
        return source;
    }

    /** Plays the whole take (or its first `groups` groups), each expected group from the next
        source in turn; the first group is preceded by `wrongKeys` wrong presses. Returns how
        often each source played. */
    std::array<int, 3> playTake (int wrongKeys = 0, int groups = -1)
    {
        // The braces set the three counts to zero; a source that gets no turn stays at 0.
        std::array<int, 3> used{};
        int group = 0;
        // The cap ends the loop if the lesson gets stuck. With the default of -1 the group test
        // cannot stop it, since group starts at 0 and only grows, so the take runs until playing
        // turns false. With 3, the loop stops after three groups and leaves the lesson playing.
        for (int i = 0; i < 100000 && screen->playing && group != groups; ++i)
        {
            tick();
            if (!screen->lesson.waiting)
                continue;
            // Held as a copy, so the releases below use the pitches that were pressed even when
            // the lesson has moved on to its next group.
            const auto pitches = screen->lesson.expectedPitches();
            // The wrong key is one semitone above the first expected pitch, so it counts as wrong
            // only if the group does not contain that pitch too. It is pressed and released while
            // group is still 0, hence once per take.
            if (group == 0)
                for (int w = 0; w < wrongKeys; ++w)
                {
                    key (midiKeyboard, pitches.front() + 1, true);
                    key (midiKeyboard, pitches.front() + 1, false);
                }
            // Groups 0, 1, 2, 3 go to the screen keys, the computer keys, the MIDI keyboard and
            // the screen keys again.
            const auto source = (Source) (group++ % 3);
            // Counts pitches, not groups: a chord of three adds three. A pitch the computer
            // keyboard cannot reach is counted under the screen keys, because key returns the
            // source it really used.
            for (const int p : pitches)
                ++used[(size_t) key (source, p, true)];
            // A frame between press and release lets the screen process the group while its keys
            // are still down.
            tick();
            for (const int p : pitches)
                key (source, p, false);
        }
        // Five more frames, about 83 ms, give the screen time to act on the end of the piece
        // before the caller checks it.
        for (int i = 0; i < 5; ++i)
            tick();
        return used;
    }
};

/** The built-in or collection song with notes in both hands and the fewest notes. */
int twoHandSong (const MainComponent& screen)
{
    // Stays -1 when no song has notes in both hands, which callers must check before using it as
    // an index.
    int best = -1;
    for (size_t i = 0; i < screen.songs.size(); ++i)
    {
        const auto& notes = screen.songs[i].notes;
        bool right = false, left = false;
        for (const auto& n : notes)
        {
            right = right || n.hand == 0;
            left = left || n.hand == 1;
        }
        // Testing best < 0 first keeps -1 from being used as an index. The strict comparison keeps
        // the first of equals: two-hand songs of 40, 25 and 25 notes give index 1.
        if (right && left && (best < 0 || notes.size() < screen.songs[(size_t) best].notes.size()))
            best = (int) i;
    }
    return best;
}

TEST (MainScreenTake, AWholeTakeFromStartToScore)
{
    Interactive app;
    auto& s = *app.screen;
    ASSERT_NE (s.noteInput, nullptr);
    const int song = twoHandSong (s);
    ASSERT_GE (song, 0);
    // Box ids start at 1, since a JUCE combo box uses 0 for no selection; song 0 has id 1. The
    // synchronous notification runs the change handler before the call returns, so the lesson can
    // be checked on the next line.
    s.songBox.setSelectedId (song + 1, juce::sendNotificationSync);
    ASSERT_EQ (s.lesson.song.title, s.songs[(size_t) song].title);
    ASSERT_EQ (s.lesson.hands, Lesson::practiseBothHands);

    s.playButton.onClick();
    EXPECT_TRUE (s.playing);
    EXPECT_EQ (s.playButton.getButtonText(), "Pause");
    const auto used = app.playTake();
    // Needs a song of at least three groups, with a pitch the computer keyboard can reach in one
    // of that source's turns.
    for (int source = 0; source < 3; ++source)
        EXPECT_GT (used[(size_t) source], 0) << "source " << source;

    EXPECT_TRUE (s.lesson.finished);
    EXPECT_FALSE (s.playing);
    EXPECT_EQ (s.playButton.getButtonText(), juce::String::fromUTF8 ("Démarrer"));
    EXPECT_EQ (s.scoring.wrong, 0);
    EXPECT_EQ (s.scoring.missed, 0);
    EXPECT_GT (s.scoring.right, 0);
    EXPECT_EQ (s.takeResult().percent, 100);
    EXPECT_TRUE (s.takeResult().perfect);
    EXPECT_TRUE (s.resultPanel.isShowing());
    EXPECT_TRUE (s.celebrating);
    EXPECT_TRUE (s.celebration.isRunning());
    // The scratch home held no take of this song, so the first one ranks first.
    EXPECT_EQ (s.takeNotice.text, juce::String::fromUTF8 ("Prise gardée : n° 1 de tes 3 meilleures (100 %)"));
    const auto kept = mv::readSongTakes (s.takesFolder, s.lesson.song);
    ASSERT_EQ (kept.size(), 1u);
    EXPECT_TRUE (kept[0].file.isAChildOf (app.home.home())) << kept[0].file.getFullPathName();

    // A second take: "Démarrer" on a finished lesson starts again; one wrong key costs.
    s.playButton.onClick();
    EXPECT_FALSE (s.lesson.finished);
    // The click itself clears finished; the celebration is checked only after the next frame.
    app.tick();
    EXPECT_FALSE (s.celebrating);
    EXPECT_FALSE (s.celebration.isRunning());
    app.playTake (1);
    EXPECT_TRUE (s.lesson.finished);
    EXPECT_EQ (s.scoring.wrong, 1);
    EXPECT_LT (s.takeResult().percent, 100);
    EXPECT_FALSE (s.takeResult().perfect);
    // The percentage is taken from the result, so the test fixes the rank and the wording but not
    // how much one wrong key costs. Anything below 100 ranks behind the first take.
    EXPECT_EQ (s.takeNotice.text, juce::String::fromUTF8 ("Prise gardée : n° 2 de tes 3 meilleures (")
                                      + juce::String (s.takeResult().percent) + " %)");
}

// A change of mode, hands or judging rewinds the lesson: the attempt it cut short is dropped,
// and the take played through after it is kept like any other.
TEST (MainScreenTake, EveryResetOfTheLessonStartsANewTake)
{
    const std::pair<const char*, std::function<void (MainComponent&)>> changes[] = {
        { "mode",
          [] (MainComponent& s)
          {
              // Goes to another mode and back, because playTake presses keys only in a mode where
              // the lesson waits for them.
              s.modeBox.setSelectedId (2, juce::sendNotificationSync);
              s.modeBox.setSelectedId (1, juce::sendNotificationSync);
          } },
        { "hands", [] (MainComponent& s) { s.handsBox.setSelectedId (2, juce::sendNotificationSync); } },
        { "what counts",
          [] (MainComponent& s) { s.judgingBox.setSelectedId (2, juce::sendNotificationSync); } },
    };
    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE (what);
        // A new screen and scratch home for each change, so takes kept in one round cannot count
        // in the next.
        Interactive app;
        auto& s = *app.screen;
        const int song = twoHandSong (s);
        ASSERT_GE (song, 0);
        s.songBox.setSelectedId (song + 1, juce::sendNotificationSync);
        s.playButton.onClick();
        app.playTake();
        ASSERT_EQ (mv::readSongTakes (s.takesFolder, s.lesson.song).size(), 1u);

        s.playButton.onClick();
        // Three groups leave the attempt unfinished, with notes already played. The song must have
        // more than three, which the check on playing confirms.
        app.playTake (0, 3);
        ASSERT_TRUE (s.playing);
        change (s);
        EXPECT_FALSE (s.playing);
        // Emptied so that the notice left by the first take cannot satisfy the check further down.
        s.takeNotice = {};
        s.playButton.onClick();
        app.playTake();
        ASSERT_TRUE (s.lesson.finished);
        EXPECT_TRUE (s.takeNotice.text.startsWith (juce::String::fromUTF8 ("Prise gardée : n° ")))
            << s.takeNotice.text;
        const auto kept = mv::readSongTakes (s.takesFolder, s.lesson.song);
        ASSERT_EQ (kept.size(), 2u);

        // The take holds the notes of the pass played through, none of the one cut short.
        const auto practised = std::count_if (s.lesson.song.notes.begin(), s.lesson.song.notes.end(),
                                              [&s] (const mv::SongNote& n)
                                              { return Lesson::handMatches (s.lesson.hands, n.hand); });
        // After the change of hands the first take can hold both hands and the second only one, so
        // the expected count is looked for among both files instead of at a fixed rank.
        std::vector<size_t> counts;
        for (const auto& take : kept)
        {
            mv::Song taken;
            juce::String error;
            ASSERT_TRUE (mv::readLuamFile (take.file, taken, error)) << error;
            counts.push_back (taken.notes.size());
        }
        // Suppose 20 notes are practised and 4 were played before the change. If those 4 were
        // still recorded, the second take would hold 24: more than a 20-note song allows, and for
        // one hand of a longer song a count that matches no expected one.
        EXPECT_TRUE (std::find (counts.begin(), counts.end(), (size_t) practised) != counts.end());
        for (const auto count : counts)
            EXPECT_LE (count, s.lesson.song.notes.size());
    }
}

TEST (MainScreenTake, AWholeTakeOnAChosenFileWithItsExerciseTexts)
{
    Interactive app;
    auto& s = *app.screen;
    const int song = twoHandSong (s);
    ASSERT_GE (song, 0);

    const auto course = app.home.root.getChildFile ("cours");
    const auto file = course.getChildFile ("deux-mains.luam");
    juce::String error;
    ASSERT_TRUE (mv::saveLuamFile (s.songs[(size_t) song], file, error)) << error;
    // The index has to lie beside the song before the file is loaded, since loading is what turns
    // the prompt of the matching entry into the song's instructions and the intro text.
    course.getChildFile ("index.json")
        .replaceWithText (
            R"({"exercises": [{"file": "deux-mains.luam", "prompt": "Les deux mains ensemble"}]})");

    s.loadChosenFile (file);
    ASSERT_EQ (s.lesson.song.instructions, "Les deux mains ensemble");
    EXPECT_EQ (s.lessonIntro.body, "Les deux mains ensemble");
    ASSERT_EQ (s.lesson.hands, Lesson::practiseBothHands);

    s.playButton.onClick();
    app.playTake();
    EXPECT_TRUE (s.lesson.finished);
    EXPECT_EQ (s.takeResult().percent, 100);
    EXPECT_TRUE (s.resultPanel.isShowing());
}

TEST (MainScreenTake, ListeningSoundsTheSongAndLightsTheKeys)
{
    Interactive app;
    auto& s = *app.screen;
    s.modeBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (s.lesson.mode, Lesson::listenMode);
    EXPECT_EQ (mv::settings::read (mv::settings::playMode), 0) << "listening is never saved";

    s.playButton.onClick();
    int lit = 0;
    // At most 1200 frames, 20 seconds of lesson time, and the loop ends on the first frame that
    // lights a key. A rest at the start of the song therefore does no harm.
    for (int i = 0; i < 1200 && lit == 0; ++i)
    {
        app.tick();
        for (bool on : s.keyboardPanel.keys.soundedKeys)
            lit += on ? 1 : 0;
    }
    EXPECT_GT (lit, 0);
    EXPECT_GT (s.sound.pendingMessages(), 0);

    // Half a second of stereo at 48000 samples per second, rendered straight into memory because
    // no audio device is open. A magnitude above zero means the queued notes produced sound.
    juce::AudioBuffer<float> buffer (2, 24000);
    s.sound.renderOffline (buffer, 48000.0);
    EXPECT_GT (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f);
    EXPECT_TRUE (
        s.statusLabel.getText().contains (juce::String::fromUTF8 ("Écoute : l'appli joue le morceau")));
}

TEST (MainScreenTake, ComputerKeysPlayOnlyWhileTheProgramIsInFront)
{
    Interactive app;
    auto& s = *app.screen;
    const int note = s.pcKeyboard->lowestNote (0);
    const int code = app.scanCodeOf (note);
    ASSERT_GT (code, 0);

    app.front = false;
    // This press must be dropped for good, so it gets no release; the same press is repeated once
    // the program is in front.
    s.pcKeyboard->handleKey (1, code, true);
    EXPECT_FALSE (s.keyboardState.isNoteOn (1, note));
    app.front = true;
    s.pcKeyboard->handleKey (1, code, true);
    EXPECT_TRUE (s.keyboardState.isNoteOn (1, note));
    // The keyboard state changes as soon as the key is handled, while the router's held count is
    // read only after a frame.
    app.tick();
    EXPECT_EQ (s.noteRouter.soundHeld[mv::NoteRouter::keysRow][(size_t) note], 1);
    s.pcKeyboard->handleKey (1, code, false);
    app.tick();
    EXPECT_EQ (s.noteRouter.soundHeld[mv::NoteRouter::keysRow][(size_t) note], 0);
}

TEST (MainScreenTake, AFormerPedalInputBecomesAConsole)
{
    apptest::ScratchHome home;
    // Written before the first screen exists, because the constructor is what converts the old
    // setting.
    mv::settings::write (mv::settings::organPedalInput, "pedal-device-7");
    {
        MainComponent::Options options;
        options.interactive = true;
        options.hubWithoutDevices = true;
        options.withoutAudioDevice = true;
        options.pcKeyboardDisplay = ":97";
        MainComponent screen (options);
        ASSERT_EQ (screen.organConsole.bindings.size(), 1u);
        EXPECT_EQ (screen.organConsole.bindings[0].device, "pedal-device-7");
        EXPECT_EQ (screen.organConsole.bindings[0].division, mv::organ::Division::pedal);
    }
    // The old setting is emptied once converted. The inner scope has closed the first screen by
    // now, so these lines read what it left in the settings.
    EXPECT_TRUE (mv::settings::read (mv::settings::organPedalInput).isEmpty());
    const auto stored = mv::organ::consoleFromJson (mv::settings::read (mv::settings::organConsole));
    ASSERT_EQ (stored.bindings.size(), 1u);
    EXPECT_EQ (stored.bindings[0].device, "pedal-device-7");

    // The next start reads the console and leaves it as it is.
    MainComponent::Options options;
    options.interactive = true;
    options.hubWithoutDevices = true;
    options.withoutAudioDevice = true;
    options.pcKeyboardDisplay = ":97";
    MainComponent again (options);
    // Equality with the stored console shows that a second start adds no second binding for the
    // same device.
    EXPECT_EQ (again.organConsole, stored);
}
} // namespace
