// Instruments, sound checks and organ registration on the main screen, read back from what the
// screen asked of the sound engine: its requested row, its division layers and its command ring.

#include "ClockedScreen.h"
#include "ScratchHome.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "platform/AppSettings.h"
#include "platform/SettingsFile.h"
#include "platform/SettingsKeys.h"
#include "sound/InstrumentCatalogue.h"
#include "sound/sampled/SampleBankFixture.h"

#include <gtest/gtest.h>

namespace
{
using apptest::ClockedScreen;
using mv::MainComponent;
using mv::OrganEvent;
using mv::organ::Division;

int rowOf (const char* id) { return mv::instruments::indexOf (id); }

// Builds twelve notes, one a beat, cycling through pitches 60 to 64. At tempo 60 a beat lasts one
// second, so the beats given to the events are also seconds of playing. With `pedalNotes`, one
// more note at 36 is given hand 2.
mv::Song organSong (std::vector<OrganEvent> events, bool pedalNotes = false)
{
    mv::Song song;
    song.title = "Orgue";
    song.instrument = "organ";
    song.tempo = 60.0;
    for (int beat = 0; beat < 12; ++beat)
    {
        mv::SongNote note;
        note.start = beat;
        note.pitch = 60 + beat % 5;
        song.notes.push_back (note);
    }
    if (pedalNotes)
    {
        mv::SongNote pedal;
        pedal.pitch = 36;
        pedal.hand = 2;
        song.notes.push_back (pedal);
    }
    song.organEvents = std::move (events);
    return song;
}

// The same notes with the instrument emptied, so that opening them takes the screen out of organ
// mode.
mv::Song pianoSong()
{
    auto song = organSong ({});
    song.title = "Piano";
    song.instrument = {};
    return song;
}

// An empty `manual` makes the preset address the whole organ rather than one division. The names
// go through utf8 because some carry accents.
OrganEvent preset (double beat, const char* code, const char* manual = "")
{
    OrganEvent e;
    e.beat = beat;
    e.kind = OrganEvent::presetChange;
    e.preset = code;
    e.manual = mv::utf8 (manual);
    return e;
}

OrganEvent expression (double beat, float amount)
{
    OrganEvent e;
    e.beat = beat;
    e.kind = OrganEvent::expressionChange;
    e.expression = amount;
    return e;
}

OrganEvent manuals (double beat, const char* right, const char* left)
{
    OrganEvent e;
    e.beat = beat;
    e.kind = OrganEvent::manualsChange;
    e.right = mv::utf8 (right);
    e.left = mv::utf8 (left);
    return e;
}

/** Plays in real time until the lesson has passed a beat. */
void playPast (ClockedScreen& c, double beat)
{
    auto& s = *c.screen;
    s.setPlayMode (mv::Lesson::realTimeMode);
    s.setPlaying (true);
    // Steps of 100 ms move the lesson a tenth of a beat at tempo 60. The limit of 1000 ticks turns
    // a lesson that stands still into a failed assertion instead of an endless loop. The lesson is
    // left playing.
    for (int i = 0; i < 1000 && s.lesson.position <= beat; ++i)
        c.tick (100.0);
    ASSERT_GT (s.lesson.position, beat);
}

/** The expression values (controller 11) the screen posted since message `from`. */
std::vector<int> expressionsSince (const mv::PianoSound& sound, int from)
{
    std::vector<int> values;
    // The mask drops the channel from the status byte, so a control change counts on any channel.
    // Starting at an earlier count works only while nothing takes messages out of the ring in
    // between.
    for (int i = from; i < sound.pendingMessages(); ++i)
        if (const auto m = sound.pendingMessage (i); (m.status & 0xf0) == 0xb0 && m.data1 == 11)
            values.push_back (m.data2);
    return values;
}

// Looks in the settings file itself, which tells a key that was removed from one stored with an
// empty value.
bool storedKey (const char* key)
{
    return mv::settingsfile::read (mv::appSettings().getFile()).values.containsKey (key);
}

TEST (MainScreenOrgan, UnavailablePianoFallsBackAndOnlyAFailedLoadSpeaks)
{
    mv::i18n::setLanguage ("fr");
    apptest::ScratchHome home;
    // A grand piano bank that is installed but broken; every other sampled piano is missing.
    mv::test::TemporaryFolder banks;
    mv::test::writeBank (banks.path() / "salamander", "ktr-piano-instrument\nsample 1 0 100\n", 400);
    // The bank folder and the stored instrument must be in place before the screen is built, since
    // its constructor takes up the stored choice.
    home.set ("MORIVANE_SOUNDS", banks.file());
    mv::settings::write (mv::settings::soundInstrument, "piano-synthese");

    ClockedScreen c (true);
    auto& s = *c.screen;
    EXPECT_EQ (s.instrumentId, "piano-synthese");

    s.setInstrument ("concert");
    EXPECT_EQ (s.instrumentId, mv::instruments::at (0)->identifier) << "the first entry stands in";
    EXPECT_EQ (s.sound.currentInstrument(), 0);
    // Time for a late check to speak: a missing bank is replaced at the moment of choice, so no
    // notice may follow.
    ClockedScreen::pump (4300);
    EXPECT_TRUE (s.soundNotice.text.isEmpty()) << "nothing failed to load: " << s.soundNotice.text;

    // This bank exists, so the choice is accepted and its row requested. The failure shows only
    // once the load has been tried, hence the polling below, which stops at the first notice.
    s.setInstrument ("queue");
    EXPECT_EQ (s.instrumentId, "queue");
    EXPECT_EQ (s.sound.currentInstrument(), rowOf ("queue"));
    for (int i = 0; i < 60 && s.soundNotice.text.isEmpty(); ++i)
        ClockedScreen::pump (100);
    const auto start = mv::utf8 ("Ce piano n'a pas pu être chargé : Piano à queue : ");
    EXPECT_TRUE (s.soundNotice.text.startsWith (start)) << s.soundNotice.text;
    EXPECT_TRUE (s.soundNotice.text.endsWith (mv::utf8 (". Piano de secours utilisé.")))
        << s.soundNotice.text;
    // Exact although real time went by: pump is static and cannot move this screen's hand-set
    // notice clock.
    EXPECT_EQ (s.soundNotice.expiry, c.noticeMs + 20000u);
    EXPECT_TRUE (s.statusLabel.getText().contains (s.soundNotice.text));
    EXPECT_EQ (s.sound.currentInstrument(), 0) << "the spare piano sounds";

    // A new choice clears the notice until its own checks speak.
    s.setInstrument ("electrique-synthese");
    EXPECT_TRUE (s.soundNotice.text.isEmpty());
    EXPECT_TRUE (s.checkSoundLoaded().isEmpty());
}

TEST (MainScreenOrgan, ReducedGrandPianoBankIsNamedForTheSettingsDialog)
{
    apptest::ScratchHome home;
    mv::test::TemporaryFolder banks;
    mv::test::writeBank (banks.path() / "salamander",
                         "ktr-piano-instrument\nname Petit\nsample 0 0 100\nregion key=60\nreduced yes\n",
                         400);
    home.set ("MORIVANE_SOUNDS", banks.file());
    ClockedScreen c (true);
    auto& s = *c.screen;
    EXPECT_EQ (s.instrumentId, "queue");
    // Whether the bank is reduced is asked only once its load is over. The answer follows the
    // instrument in use: choosing a synthesised piano empties it, although the bank is still
    // installed.
    ASSERT_TRUE (s.waitForSound (10000));
    EXPECT_EQ (s.reducedBankInstrumentId(), "queue");
    s.setInstrument ("piano-synthese");
    EXPECT_TRUE (s.reducedBankInstrumentId().isEmpty());
}

TEST (MainScreenOrgan, InstrumentChosenDuringAnOrganSongWaitsForTheNextSong)
{
    ClockedScreen c (false);
    auto& s = *c.screen;
    s.openSong (organSong ({}), false);
    EXPECT_TRUE (s.organMode);
    EXPECT_EQ (s.songOrganInstrument, rowOf ("fonds8"));
    EXPECT_EQ (s.sound.currentInstrument(), rowOf ("fonds8"));

    // The choice is remembered in `instrumentId` at once, but the organ song keeps the requested
    // row on its own registration, also while ticks go by. Opening a song without organ applies
    // the choice.
    s.setInstrument ("electrique-synthese");
    EXPECT_EQ (s.instrumentId, "electrique-synthese");
    EXPECT_EQ (s.sound.currentInstrument(), rowOf ("fonds8"));
    playPast (c, 2.0);
    EXPECT_EQ (s.sound.currentInstrument(), rowOf ("fonds8"));

    s.openSong (pianoSong(), false);
    EXPECT_FALSE (s.organMode);
    EXPECT_EQ (s.songOrganInstrument, -1);
    EXPECT_EQ (s.sound.currentInstrument(), rowOf ("electrique-synthese"));
}

TEST (MainScreenOrgan, RewindingReplaysTheRegistrationFromTheStart)
{
    ClockedScreen c (false);
    auto& s = *c.screen;
    // The four events cover each kind of change: expression at beats 0 and 2, manuals at 3, a
    // preset at 4. Playing past beat 5 applies them all, which leaves a state clearly different
    // from the opening one.
    s.openSong (organSong ({ expression (0.0, 0.5f), expression (2.0, 0.25f),
                             manuals (3.0, "recit", "positif"), preset (4.0, "flutes") }),
                false);
    playPast (c, 5.0);
    EXPECT_EQ (s.registration.instrument, rowOf ("flutes"));
    EXPECT_EQ (s.sound.currentInstrument(), rowOf ("flutes"));
    EXPECT_EQ (s.registration.rightManual, 1);
    EXPECT_EQ (s.registration.leftManual, 2);
    EXPECT_TRUE (s.noteRouter.organLayering);
    EXPECT_EQ (s.manualForNote (72), 1) << "right hand on the Récit";

    // Taken before the rewind, so that the expression values of the first pass are left out of the
    // comparison.
    const int mark = s.sound.pendingMessages();
    s.restartLesson();
    c.tick();
    // The expression returns to full, then the events up to the start are played again.
    EXPECT_EQ (expressionsSince (s.sound, mark), (std::vector<int>{ 127, 64 }));
    EXPECT_EQ (s.registration.instrument, rowOf ("fonds8"));
    EXPECT_EQ (s.sound.currentInstrument(), rowOf ("fonds8"));
    EXPECT_EQ (s.registration.rightManual, 0);
    EXPECT_EQ (s.manualForNote (72), -1);

    // Playing on from the start to just past 2.5 meets only the expression of beat 2: 0.25 of 127
    // is 31.75, posted as 32. The event of beat 0 must not be sent again, and the manuals change
    // of beat 3 is not reached.
    const int later = s.sound.pendingMessages();
    playPast (c, 2.5);
    EXPECT_EQ (expressionsSince (s.sound, later), (std::vector<int>{ 32 })) << "each event once";
}

TEST (MainScreenOrgan, PresetWithoutManualClearsTheManualLayersAndKeepsThePedal)
{
    ClockedScreen c (false);
    auto& s = *c.screen;
    // The events at beat 0 take effect on opening, before any tick. Manual names match despite
    // outer spaces, capitals and accents: " Récit " and "positif" both find their division. Had
    // "nosuch" been accepted, it would have replaced the cornet.
    s.openSong (organSong ({ preset (0.0, "cornet", " Récit "), preset (0.0, "cromorne", "positif"),
                             preset (0.0, "pedale16", "pedale"), preset (0.0, "celeste", "GO"),
                             preset (0.0, "nosuch", "recit"), preset (0.0, "flutes", "clavier 9"),
                             preset (0.0, "queue"), preset (1.0, "plein-jeu") }),
                false);
    // "nosuch" names no instrument, "clavier 9" no division, "queue" no organ: all ignored.
    const int layers[] = { rowOf ("celeste"), rowOf ("cornet"), rowOf ("cromorne"), rowOf ("pedale16") };
    // Divisions are numbered 0 for the GO, 1 for the Récit, 2 for the Positif and 3 for the pedal.
    // The registration and the sound engine must agree on each.
    for (int d = 0; d < 4; ++d)
    {
        EXPECT_EQ (s.registration.division[d], layers[d]) << d;
        EXPECT_EQ (s.sound.divisionInstrument (d), layers[d]) << d;
    }
    EXPECT_EQ (s.sound.currentInstrument(), rowOf ("fonds8"));

    playPast (c, 1.5);
    EXPECT_EQ (s.registration.instrument, rowOf ("plein-jeu"));
    EXPECT_EQ (s.sound.currentInstrument(), rowOf ("plein-jeu"));
    // A layer of -1 means that the division has no preset of its own. The plein-jeu of beat 1
    // names no manual, so it resets the three manuals and leaves the pedal layer alone.
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ (s.sound.divisionInstrument (d), -1) << d;
    EXPECT_EQ (s.sound.divisionInstrument (3), rowOf ("pedale16"));
}

TEST (MainScreenOrgan, PedalAssignmentSwitchesTheSplitOff)
{
    ClockedScreen c (false);
    auto& s = *c.screen;
    s.openSong (pianoSong(), false);
    EXPECT_EQ (s.lesson.pedalSplit, -1) << "no split outside organ songs";

    s.openSong (organSong ({}, true), false);
    EXPECT_EQ (s.lesson.pedalSplit, 48);
    // The split asked for is not taken as it stands: 45 gives 43. The checks below expect this
    // adjusted value to come back.
    s.setOrganPedalSplit (true, 45);
    EXPECT_EQ (s.lesson.pedalSplit, 43);

    mv::organ::Console console;
    console.bindings.push_back ({ "usb-1", "Orgue USB", 1, Division::great });
    s.applyConsole (console);
    EXPECT_EQ (s.lesson.pedalSplit, 43) << "a manual keeps the split";
    // Once a keyboard is bound to the pedal division, the split goes to -1, whatever was set
    // before. The setting itself survives: an empty console brings 43 back without another call to
    // setOrganPedalSplit.
    console.bindings.push_back ({ "ped", mv::utf8 ("Pédalier"), 0, Division::pedal });
    s.applyConsole (console);
    EXPECT_EQ (s.lesson.pedalSplit, -1);

    s.applyConsole ({});
    EXPECT_EQ (s.lesson.pedalSplit, 43);
    s.setOrganPedalSplit (false, 48);
    EXPECT_EQ (s.lesson.pedalSplit, -1);
}

TEST (MainScreenOrgan, EmptyConsoleRemovesTheSetting)
{
    // Declared before the screen, so the scratch home outlives it.
    apptest::ScratchHome home;
    ClockedScreen c (true);
    auto& s = *c.screen;
    mv::organ::Console console;
    console.bindings.push_back ({ "usb-1", "Orgue USB", 2, Division::swell });
    s.applyConsole (console);
    EXPECT_TRUE (storedKey ("organConsole"));
    EXPECT_EQ (mv::settings::read (mv::settings::organConsole), mv::organ::consoleToJson (console));
    EXPECT_EQ (s.noteInput->getConsole(), console);

    // An empty console deletes the key instead of storing an empty console, and the screen's own
    // text is emptied with it.
    s.applyConsole ({});
    EXPECT_FALSE (storedKey ("organConsole"));
    EXPECT_TRUE (s.organConsoleText.isEmpty());
}
} // namespace
