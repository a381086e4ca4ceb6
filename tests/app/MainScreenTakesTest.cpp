// The main screen's takes: what is recorded, what is kept and announced, the "Mes prises" menu,
// playing a kept take back, and opening the takes folder without a shell.

#include "ScratchHome.h"
#include "app/mainscreen/MainComponent.h"
#include "app/mainscreen/TakesMenu.h"
#include "i18n/Translation.h"
#include "platform/SystemOpener.h"
#include "practice/takes/Folders.h"
#include "practice/takes/Saving.h"

#include <gtest/gtest.h>

namespace
{
using mv::Lesson;
using mv::MainComponent;

// Decodes accented literals explicitly, since JUCE's plain constructor from a char pointer expects
// ASCII.
juce::String u (const char* text) { return juce::String::fromUTF8 (text); }

// Fixture for one screen with hand-moved clocks. Its callbacks capture this object, so the screen
// is declared last and goes first, before the clocks and the list of warnings it refers to.
struct Screen
{
    apptest::ScratchHome home;
    double tickMs = 1000.0;
    juce::uint32 noticeMs = 5000;
    std::vector<std::pair<juce::String, juce::String>> warnings;
    std::unique_ptr<MainComponent> screen;

    Screen()
    {
        mv::i18n::setLanguage ("fr");
        MainComponent::Options options;
        options.interactive = true;
        options.tickClock = [this] { return tickMs; };
        options.noticeClock = [this] { return noticeMs; };
        options.hubWithoutDevices = true;
        options.withoutAudioDevice = true;
        options.pcKeyboardDisplay = ":97";
        options.isForeground = [] { return true; };
        screen = std::make_unique<MainComponent> (options);
        screen->setSize (1280, 800);
        // Takes the place of the message box, so a warning becomes a title and text pair in the
        // order shown and a test can count them. It is installed after construction, so warnings
        // raised while the screen is being built are not collected.
        screen->warningBox = [this] (const juce::String& title, const juce::String& text)
        { warnings.emplace_back (title, text); };
    }

    void tick()
    {
        tickMs += 1000.0 / 60.0;
        screen->timerCallback();
    }

    void key (int note, bool down)
    {
        // Sends a single message and then runs one frame, so the screen has handled the press or
        // release by the time this returns.
        screen->noteInput->processMessage (1, false,
                                           down ? juce::MidiMessage::noteOn (1, note, 0.8f)
                                                : juce::MidiMessage::noteOff (1, note));
        tick();
    }

    /** Plays every expected group in waiting mode until the piece ends. */
    void playTake()
    {
        for (int i = 0; i < 100000 && screen->playing; ++i)
        {
            tick();
            if (!screen->lesson.waiting)
                continue;
            const auto pitches = screen->lesson.expectedPitches();
            for (const int p : pitches)
                screen->noteInput->processMessage (1, false, juce::MidiMessage::noteOn (1, p, 0.8f));
            tick();
            for (const int p : pitches)
                screen->noteInput->processMessage (1, false, juce::MidiMessage::noteOff (1, p));
        }
        for (int i = 0; i < 5; ++i)
            tick();
    }

    // Turns the box's ids, which start at 1, back into an index into songs; with nothing selected
    // the result is -1.
    int current() const { return screen->songBox.getSelectedId() - 1; }
};

/** The song in the box with the fewest notes. */
int shortestSong (const MainComponent& screen)
{
    // Empty songs are passed over because the tests read the first note of the result. Among songs
    // of equal length the first wins, and -1 means that no song has notes.
    int best = -1;
    for (size_t i = 0; i < screen.songs.size(); ++i)
        if (!screen.songs[i].notes.empty()
            && (best < 0 || screen.songs[i].notes.size() < screen.songs[(size_t) best].notes.size()))
            best = (int) i;
    return best;
}

/** Saves a one-note take of song with a score, as an earlier play-through would have. */
int seedTake (const juce::File& folder, const mv::Song& song, int score, int secondsAgo)
{
    // Goes through the real recorder and the real saving code, so the file and its ranking are
    // made as for a played take. Backdating the time keeps seeded takes apart. The returned rank
    // counts from 0, unlike the announced one, and a saving error fails the test but still
    // returns.
    mv::TakeRecorder recorder;
    recorder.noteOn (song.notes.front().pitch, 0.0, 0);
    recorder.noteOff (song.notes.front().pitch, 1.0);
    juce::String error;
    const int rank =
        mv::saveTake (folder, song, recorder.toSong (song, 1.0, 4.0, 2.0), score,
                      juce::Time::getCurrentTime() - juce::RelativeTime::seconds (secondsAgo), error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return rank;
}

// Holds copies of the fields the tests compare, so a list stays usable after the menu it came from
// is gone.
struct MenuItem
{
    int id;
    juce::String text;
    bool enabled, header, separator;
};

std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    // The iterator starts before the first item, so next has to run before getItem. Items inside
    // submenus are not visited.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.itemID, item.text, item.isEnabled, item.isSectionHeader, item.isSeparator });
    }
    return items;
}

TEST (TakesMenu, ItemsIdsAndDates)
{
    mv::i18n::setLanguage ("fr");
    // JUCE months count from 0, so month 2 is March and month 11 is December. The last argument
    // asks for local time, which keeps the hour the same in any time zone. Seconds are cut off,
    // not rounded: 08:07:59 shows as 08:07.
    const juce::Time evening (2026, 2, 1, 17, 5, 9, 0, true);
    const juce::Time morning (2025, 11, 24, 8, 7, 59, 0, true);
    EXPECT_EQ (mv::takeMenuDateText (evening), "01/03/2026 17:05");
    EXPECT_EQ (mv::takeMenuDateText (morning), "24/12/2025 08:07");

    const auto empty = itemsOf (mv::buildTakesMenu (u ("Für Elise"), {}, false));
    ASSERT_EQ (empty.size(), 4u);
    EXPECT_TRUE (empty[0].header);
    EXPECT_EQ (empty[0].text, u ("Mes 3 meilleures prises : Für Elise"));
    // The placeholder carries an id outside those used for takes and commands, and it is disabled
    // as well.
    EXPECT_EQ (empty[1].id, -1);
    EXPECT_FALSE (empty[1].enabled);
    EXPECT_EQ (empty[1].text, "Pas encore de prise : joue le morceau jusqu'au bout");
    EXPECT_TRUE (empty[2].separator);
    EXPECT_EQ (empty[3].id, 101);
    EXPECT_EQ (empty[3].text, "Ouvrir le dossier des prises");

    // A take's id is its place in the list plus one, so 92 % gets id 1 and 7 % gets id 2. Ids 100
    // and 101 are the commands to return to the song and to open the folder. The item with id 100
    // appears because the last argument is true.
    std::vector<mv::TakeIndexEntry> takes{ { {}, 92, evening }, { {}, 7, morning } };
    const auto full = itemsOf (mv::buildTakesMenu ("Menuet", takes, true));
    ASSERT_EQ (full.size(), 6u);
    EXPECT_EQ (full[1].id, 1);
    EXPECT_TRUE (full[1].enabled);
    EXPECT_EQ (full[1].text, "92 %   01/03/2026 17:05");
    EXPECT_EQ (full[2].id, 2);
    EXPECT_EQ (full[2].text, "7 %   24/12/2025 08:07");
    EXPECT_TRUE (full[3].separator);
    EXPECT_EQ (full[4].id, 100);
    EXPECT_EQ (full[4].text, "Revenir au morceau");
    EXPECT_EQ (full[5].id, 101);
}

TEST (MainScreenTakes, APieceWithoutKeyPressesIsNeitherSavedNorAnnounced)
{
    Screen app;
    auto& s = *app.screen;
    const int song = shortestSong (s);
    ASSERT_GE (song, 0);
    s.selectSong (song);
    // In this mode the piece runs to its end without any key press; the waiting mode would stop at
    // the first group.
    s.setPlayMode (Lesson::realTimeMode);
    s.setPlaying (true);
    // The limit is about 28 minutes of lesson time at 60 frames per second, so a piece that does
    // not end fails the next check instead of hanging the test.
    for (int i = 0; i < 100000 && s.playing; ++i)
        app.tick();
    EXPECT_TRUE (s.lesson.finished);
    EXPECT_TRUE (s.takeNotice.text.isEmpty());
    EXPECT_FALSE (s.takeFinished);
    // Not even the folder is created, so a piece merely left running leaves no trace on disk.
    EXPECT_FALSE (s.takesFolder.exists());
}

TEST (MainScreenTakes, KeptTakeRanksAndScoresAreAnnounced)
{
    Screen app;
    auto& s = *app.screen;
    // Checked before anything is written, so that a wrong folder shows up at once.
    EXPECT_TRUE (s.takesFolder.isAChildOf (app.home.home())) << s.takesFolder.getFullPathName();
    const int song = shortestSong (s);
    s.selectSong (song);
    // A reference is enough here because this test adds nothing to songs; a growing vector could
    // leave it dangling.
    const auto& piece = s.songs[(size_t) song];
    // Scores of 95 and 50 leave a gap, so that the 92 % take below has to land between them.
    ASSERT_EQ (seedTake (s.takesFolder, piece, 95, 60), 0);
    ASSERT_EQ (seedTake (s.takesFolder, piece, 50, 30), 1);

    // A played key, then the end of the piece with 92 %.
    s.setPlaying (true);
    app.key (piece.notes.front().pitch, true);
    app.key (piece.notes.front().pitch, false);
    EXPECT_EQ (s.takeRecorder.noteCount(), 1);
    // Playing stops before the counts are overwritten, and no frame runs between here and
    // finishTake, so the values set by hand are the ones judged: 92 right out of 92 + 8 gives 92
    // %.
    s.setPlaying (false);
    s.scoring.right = 92;
    s.scoring.missed = 8;
    s.scoring.wrong = 0;
    s.scoring.offRhythm = 0;
    s.finishTake();
    EXPECT_EQ (s.takeNotice.text, u ("Prise gardée : n° 2 de tes 3 meilleures (92 %)"));
    // The notice clock stands at 5000, so the notice expires at 13000, eight seconds later.
    EXPECT_EQ (s.takeNotice.expiry, app.noticeMs + 8000);
    EXPECT_TRUE (s.statusLabel.getText().contains (s.takeNotice.text));
    auto kept = mv::readSongTakes (s.takesFolder, piece);
    ASSERT_EQ (kept.size(), 3u);
    EXPECT_EQ (kept[1].score, 92);

    // At most once per take.
    s.takeNotice = {};
    s.finishTake();
    EXPECT_TRUE (s.takeNotice.text.isEmpty());

    // A take judged on nothing (-1 %) is saved as 0 and does not make the three best.
    s.restartLesson();
    s.setPlaying (true);
    app.key (piece.notes.front().pitch, true);
    s.setPlaying (false);
    s.scoring.right = s.scoring.missed = s.scoring.wrong = s.scoring.offRhythm = 0;
    ASSERT_EQ (s.takeResult().percent, -1);
    s.finishTake();
    EXPECT_EQ (s.takeNotice.text, u ("Prise non gardée : tes 3 meilleures restent devant (0 %)"));

    // Dropping the lowest: with two takes, a -1 % take is kept with 0.
    kept = mv::readSongTakes (s.takesFolder, piece);
    // Index 2 is the take with 50 %. Deleting its file is enough to free the third place, with no
    // other list to update.
    kept[2].file.deleteFile();
    s.restartLesson();
    s.setPlaying (true);
    app.key (piece.notes.front().pitch, true);
    s.setPlaying (false);
    s.scoring.right = s.scoring.missed = s.scoring.wrong = s.scoring.offRhythm = 0;
    s.finishTake();
    EXPECT_EQ (s.takeNotice.text, u ("Prise gardée : n° 3 de tes 3 meilleures (0 %)"));
    EXPECT_EQ (mv::readSongTakes (s.takesFolder, piece).back().score, 0);

    // A folder that cannot be written: the reason follows "Prise non enregistrée : ".
    s.takesFolder = app.home.home().getChildFile ("a-file");
    ASSERT_TRUE (s.takesFolder.replaceWithText ("x"));
    s.restartLesson();
    s.setPlaying (true);
    app.key (piece.notes.front().pitch, true);
    s.setPlaying (false);
    s.finishTake();
    EXPECT_TRUE (s.takeNotice.text.startsWith (u ("Prise non enregistrée : "))) << s.takeNotice.text;
    // The notice must be longer than its opening words, which means a reason was added to them.
    EXPECT_GT (s.takeNotice.text.length(), u ("Prise non enregistrée : ").length());
}

TEST (MainScreenTakes, OpeningTakesAndReturningToTheSong)
{
    Screen app;
    auto& s = *app.screen;
    const int song = shortestSong (s);
    s.selectSong (song);
    s.setPlayMode (Lesson::realTimeMode);
    // A copy, not a reference: opening a take appends to songs, and the vector may then move its
    // elements.
    const auto piece = s.songs[(size_t) song];
    seedTake (s.takesFolder, piece, 81, 10);

    // The state carries the menu with the takes and the song index it was built from. Passing
    // these to handleTakesMenuChoice stands for a click, without a menu being shown.
    auto state = s.takesMenu();
    EXPECT_EQ (state.songIndex, song);
    ASSERT_EQ (state.takes.size(), 1u);
    auto items = itemsOf (state.menu);
    // The song itself is current, so there is nothing to return to and the item with id 100 is
    // absent.
    EXPECT_TRUE (std::none_of (items.begin(), items.end(), [] (const MenuItem& i) { return i.id == 100; }));
    EXPECT_TRUE (std::any_of (items.begin(), items.end(), [] (const MenuItem& i) { return i.id == 1; }));

    const auto songCount = s.songs.size();
    // Choice 1 opens the first take. It is appended to songs, so its index equals the old song
    // count and the indexes of the existing songs stay valid.
    s.handleTakesMenuChoice (1, state.takes, state.songIndex);
    ASSERT_EQ (s.songs.size(), songCount + 1);
    const int take = app.current();
    EXPECT_EQ (take, (int) songCount);
    EXPECT_EQ (s.songs[(size_t) take].title, u ("Ma prise : ") + piece.title + " (81 %)");
    // The copy shares the piece's id and differs in title, so the id alone does not tell a take
    // from its song.
    EXPECT_EQ (s.songs[(size_t) take].id, piece.id);
    EXPECT_EQ (s.lesson.song.title, s.songs[(size_t) take].title);
    EXPECT_EQ (s.lesson.mode, Lesson::listenMode);
    EXPECT_EQ (s.modeBox.getSelectedId(), Lesson::listenMode + 1);
    // The lesson's mode and the remembered mode are separate values: opening a take changes the
    // first and leaves the second for the return to the song.
    EXPECT_EQ (s.playMode, Lesson::realTimeMode) << "the chosen practice mode stays";
    EXPECT_TRUE (s.playing);

    // Listening to the take records nothing...
    app.key (60, true);
    app.key (60, false);
    EXPECT_EQ (s.takeRecorder.noteCount(), 0);

    // ...and neither does playing it in a practice mode.
    s.setPlayMode (Lesson::waitMode);
    s.setPlaying (true);
    app.key (s.lesson.song.notes.front().pitch, true);
    EXPECT_EQ (s.takeRecorder.noteCount(), 0);
    s.setPlaying (false);
    // Called directly to show that with a take as the current song nothing is saved or announced;
    // the song still has its single take.
    s.finishTake();
    EXPECT_TRUE (s.takeNotice.text.isEmpty());
    EXPECT_EQ (mv::readSongTakes (s.takesFolder, piece).size(), 1u);

    // While the take is current the menu is the song's, and offers the way back.
    state = s.takesMenu();
    EXPECT_EQ (state.songIndex, song);
    items = itemsOf (state.menu);
    EXPECT_EQ (items.front().text, u ("Mes 3 meilleures prises : ") + piece.title);
    EXPECT_TRUE (std::any_of (items.begin(), items.end(), [] (const MenuItem& i) { return i.id == 100; }));

    // Opening it again selects the first copy.
    s.selectSong (song);
    // The same take is recognised, so no second copy is added and the entry made earlier is
    // selected.
    s.handleTakesMenuChoice (1, state.takes, state.songIndex);
    EXPECT_EQ (s.songs.size(), songCount + 1);
    EXPECT_EQ (app.current(), take);
    EXPECT_EQ (s.lesson.mode, Lesson::listenMode);

    // Back to the song, in the remembered practice mode.
    s.handleTakesMenuChoice (100, state.takes, state.songIndex);
    EXPECT_EQ (app.current(), song);
    EXPECT_EQ (s.lesson.mode, Lesson::waitMode);
    EXPECT_FALSE (s.playing);

    // A take file that cannot be read: a warning box and the song box unchanged.
    auto broken = state.takes.front();
    broken.file = app.home.home().getChildFile ("broken.luam");
    broken.file.replaceWithText ("not a take");
    s.handleTakesMenuChoice (1, { broken }, song);
    EXPECT_EQ (s.songs.size(), songCount + 1);
    // A failed opening neither adds an entry nor moves the selection away from the song.
    EXPECT_EQ (app.current(), song);
    ASSERT_EQ (app.warnings.size(), 1u);
    EXPECT_EQ (app.warnings[0].first, "Mes prises");
    EXPECT_TRUE (app.warnings[0].second.isNotEmpty());
}

/** A stand-in xdg-open on a PATH of its own that writes down its arguments. */
struct StandInOpener
{
    // Held by reference, so the scratch home has to outlive this object. There is no destructor:
    // the script and the changed PATH stay after the scope ends.
    apptest::ScratchHome& home;
    juce::File bin, record;

    explicit StandInOpener (apptest::ScratchHome& h, bool present)
        : home (h)
        , bin (h.home().getSiblingFile ("bin"))
        , record (h.home().getSiblingFile ("opened.txt"))
    {
        bin.createDirectory();
        if (present)
        {
            const auto script = bin.getChildFile ("xdg-open");
            script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.getFullPathName()
                                        + ".tmp'\n/bin/mv '" + record.getFullPathName() + ".tmp' '"
                                        + record.getFullPathName() + "'\n",
                                    false, false, "\n");
            script.setExecutePermission (true);
        }
        // Replaces the whole PATH, so an installed xdg-open is not found; without the script the
        // folder is empty and the lookup fails.
        home.set ("PATH", bin.getFullPathName().toStdString());
    }

    juce::StringArray arguments() const
    {
        // The opener runs as a process of its own, so its record may come late. The wait is at
        // most 500 times 10 ms, five seconds; after that the list stays empty and the caller's
        // comparison fails.
        for (int i = 0; i < 500 && !record.existsAsFile(); ++i)
            juce::Thread::sleep (10);
        juce::StringArray lines;
        record.readLines (lines);
        // Drops the blank left by the final line break. An empty argument would vanish as well,
        // but the count on the first line would still reveal it.
        lines.removeEmptyStrings();
        return lines;
    }
};

/** What the stand-in writes for one argument: the count, then the argument. */
juce::StringArray oneArgument (const juce::File& folder)
{
    juce::StringArray lines;
    lines.add ("1");
    lines.add (folder.getFullPathName());
    return lines;
}

TEST (SystemOpener, AFolderNamedLikeACommandArrivesAsOneArgumentAndRunsNothing)
{
    apptest::ScratchHome home;
    StandInOpener opener (home, true);
    // This file appears only if a shell runs the command inside the folder's name.
    const auto marker = home.home().getSiblingFile ("ran");
    // The marker's path contains slashes, so this becomes a chain of nested folders, which
    // createDirectory makes in one call. Quotes, spaces, a dollar expression and backquotes would
    // each be split or run if the path reached a shell unquoted.
    const auto folder = home.home().getChildFile ("a \"b\" $(touch " + marker.getFullPathName() + ") `c`");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (mv::openWithSystem (folder.getFullPathName()));
    EXPECT_EQ (opener.arguments().joinIntoString ("|"), oneArgument (folder).joinIntoString ("|"));
    EXPECT_FALSE (marker.exists());
}

TEST (MainScreenTakes, TheFolderItemOpensTheSongsTakesFolder)
{
    Screen app;
    auto& s = *app.screen;
    const int song = shortestSong (s);
    s.selectSong (song);

    {
        // No xdg-open: a warning box instead of silence; the takes folder is created.
        StandInOpener missing (app.home, false);
        // The folder command needs no takes, so an empty list is passed.
        s.handleTakesMenuChoice (101, {}, song);
        ASSERT_EQ (app.warnings.size(), 1u);
        EXPECT_EQ (app.warnings[0].first, "Mes prises");
        // The warning names the folder, so the user can still go there by hand.
        EXPECT_TRUE (app.warnings[0].second.contains (s.takesFolder.getFullPathName()));
        EXPECT_TRUE (s.takesFolder.isDirectory());
    }
    // Uses the same folder as before, now with the script in it, so the same command succeeds. The
    // song has no takes yet, and the common takes folder is opened.
    StandInOpener opener (app.home, true);
    s.handleTakesMenuChoice (101, {}, song);
    EXPECT_EQ (opener.arguments().joinIntoString ("|"), oneArgument (s.takesFolder).joinIntoString ("|"));

    // Once the song has takes, its own folder.
    opener.record.deleteFile();
    seedTake (s.takesFolder, s.songs[(size_t) song], 70, 5);
    s.handleTakesMenuChoice (101, {}, song);
    EXPECT_EQ (
        opener.arguments().joinIntoString ("|"),
        oneArgument (mv::songTakesFolder (s.takesFolder, s.songs[(size_t) song])).joinIntoString ("|"));
    // Still the single warning from the case without an opener; the two successful openings added
    // none.
    EXPECT_EQ (app.warnings.size(), 1u);
}
} // namespace
