// Opening song files by extension with their improvisation-frame companion, opening library
// pieces, the embedded collections and the song check.

#include "library/SongFiles.h"
#include "i18n/EmbeddedResources.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "library/Library.h"
#include "library/SongCollections.h"
#include "library/SongProblems.h"
#include "practice/improvisation/Frame.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>
#include <map>

using namespace mv;

namespace
{
// Four notes in the first bar and one in the second make the five notes expected wherever this
// text is opened. Its title, "Gamme", differs from every title the library and collection tests
// expect, which shows that theirs come from elsewhere.
const char* const luamText = R"(song { format = "luam", version = "0.5", title = "Gamme" }
tempo("1:1", 100)
time_signature("1:1", "4/4")
track "Piano" { instrument = "piano", staves = 2 }
notes("1:1", "Piano", "mf C4 D4 E4 F4 | G4/1 |", { hand = "right" })
)";

// The three bars are what the opening test looks for in the attached frame, as proof that this
// companion was read.
const char* const frameJson =
    R"({ "format": "ktr-impro", "version": 1, "bars": 3, "free": { "hand": "right" } })";

// Owns a temporary folder for the length of one test. The destructor removes it with all its
// contents, also when a failed assertion leaves the test early.
struct Scratch
{
    Scratch() { folder.createDirectory(); }
    ~Scratch() { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::String& text) const
    {
        // fileNamedIn is used instead of getChildFile because some names here begin with "~",
        // which JUCE treats as the start of an absolute path outside Windows.
        auto file = fileNamedIn (folder, name);
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    /** Two quarter notes, C4 and E4, at 120 beats per minute. */
    juce::File writeMidi (const juce::String& name) const
    {
        juce::MidiMessageSequence track;
        // The tempo event is in microseconds per quarter note: 60,000,000 / 500,000 = 120 beats
        // per minute.
        track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0.0);
        // Event times are in ticks, and 480 ticks make a quarter note as set below, so the first
        // note fills beat 0 to 1 and the second beat 1 to 2.
        track.addEvent (juce::MidiMessage::noteOff (1, 60), 480.0);
        track.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 480.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 64), 960.0);
        track.updateMatchedPairs();

        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (track);

        auto file = fileNamedIn (folder, name);
        // The stream is local, so it is flushed and closed before the caller can open the file.
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk() && midi.writeTo (out));
        return file;
    }

    juce::File folder = juce::File::createTempFile ("qp-songfiles");
};

// A song with recognisable contents, passed in before each opening. A failed opening must leave
// the title and the single note as they are, and a successful one must replace them: two notes
// from the MIDI file, not three.
Song markedSong()
{
    Song song;
    song.title = utf8 ("déjà là");
    song.notes.push_back ({});
    return song;
}

//==============================================================================
TEST (SongFiles, ExtensionsAndChooserPattern)
{
    EXPECT_EQ (songFileWildcard(),
               "*.mid;*.midi;*.kar;*.musicxml;*.xml;*.mxl;*.mscx;*.mscz;*.ktr;*.luam;*.luamusic");
    // The extension is compared without regard to case. The two refusals below are a name whose
    // last extension is .json and a name that has no extension at all.
    EXPECT_TRUE (isSongFile (juce::File ("/x/Menuet.MID")));
    EXPECT_TRUE (isSongFile (juce::File ("/x/a.LuaMusic")));
    EXPECT_FALSE (isSongFile (juce::File ("/x/a.impro.json")));
    EXPECT_FALSE (isSongFile (juce::File ("/x/mid")));

    EXPECT_EQ (improCompanionOf (juce::File ("/x/Menuet.mid")).getFullPathName(), "/x/Menuet.impro.json");
    // Only the last extension is replaced, so earlier dots in the name survive.
    EXPECT_EQ (improCompanionOf (juce::File ("/x/a.b.mid")).getFullPathName(), "/x/a.b.impro.json");
    // The framework's sibling rule would put this one in the working folder.
    EXPECT_EQ (improCompanionOf (juce::File ("/x/~menuet.mid")).getFullPathName(), "/x/~menuet.impro.json");
}

TEST (SongFiles, OpensEachTypeByExtensionWithItsCompanion)
{
    Scratch scratch;
    scratch.writeMidi ("Menuet.MID");
    scratch.writeMidi ("framed.mid");
    scratch.write ("framed.impro.json", frameJson);
    scratch.write ("gamme.luam", luamText);
    // The same text as gamme.luam, which opens. The failure expected for this one can therefore
    // come only from its companion, whose format name is wrong.
    scratch.write ("broken.luam", luamText);
    scratch.write ("broken.impro.json", R"({ "format": "autre", "version": 1 })");
    // An extension that is not in the list is handed to the MusicXML reader, as the error expected
    // below shows.
    scratch.write ("song.txt", "<score-partwise/>");
    // These are just the first two bytes of a zip archive, so there is no score inside to be
    // found.
    scratch.write ("piece.mscz", "PK");
    scratch.write ("~menuet.luam", luamText);

    struct Case
    {
        const char* name;
        int notes;           ///< -1: the opening fails
        bool framed = false; ///< an improvisation frame attached
        const char* error = "";
    };
    const Case cases[] = {
        { "Menuet.MID", 2 },
        { "framed.mid", 2, true },
        { "gamme.luam", 5 },
        { "~menuet.luam", 5 },
        { "broken.luam", -1, false, "cadre d'improvisation" },
        { "song.txt", -1, false, "Aucune note dans ce fichier MusicXML." },
        { "piece.mscz", -1, false, "Archive MuseScore sans fichier .mscx" },
        { "absent.mid", -1, false, "Impossible de lire absent.mid" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto song = markedSong();
        juce::String error;
        const bool ok = loadSongFile (fileNamedIn (scratch.folder, c.name), song, error);

        EXPECT_EQ (ok, c.notes >= 0) << error;
        if (ok)
        {
            EXPECT_EQ ((int) song.notes.size(), c.notes);
            EXPECT_EQ (song.improFrame != nullptr, c.framed);
            if (c.framed)
            {
                EXPECT_EQ (song.improFrame->bars, 3);
            }
        }
        else
        {
            // Only the beginning is compared, so a message may go on with further detail.
            EXPECT_TRUE (error.startsWith (utf8 (c.error))) << error;
            EXPECT_EQ (song.title, utf8 ("déjà là")) << "a failed opening leaves the song alone";
            EXPECT_EQ (song.notes.size(), 1u);
        }
    }
}

//==============================================================================
TEST (LibraryLoadSong, MissingFileOwnFileAndExerciseTitles)
{
    Scratch scratch;
    const auto catalogue = scratch.folder.getChildFile ("catalogue");
    const auto own = scratch.folder.getChildFile ("own");
    catalogue.getChildFile ("exercices").createDirectory();
    own.createDirectory();
    catalogue.getChildFile ("exercices/gamme.luam").replaceWithText (luamText);
    fileNamedIn (own, "~mine.luam").replaceWithText (luamText);

    // Filled by hand instead of through Library::load: opening a piece needs only the two folders
    // and the piece itself, not an index.
    Library library;
    library.folder = catalogue;
    library.userFolder = own;

    LibraryPiece exercise;
    exercise.title = "Gamme de do majeur";
    exercise.composer = "Czerny";
    // With this flag the title is treated as a translation key and the composer is put in front,
    // which gives the expected text of the first case.
    exercise.exercise = true;
    exercise.path = "exercices/gamme.luam";

    LibraryPiece mine;
    mine.title = "mine";
    // This flag selects userFolder instead of folder. The file exists only in the "own" folder, so
    // looking in the catalogue would fail.
    mine.ownFile = true;
    mine.path = "~mine.luam";

    LibraryPiece gone;
    gone.title = "Parti";
    gone.path = "morceaux/parti.luam";

    struct Case
    {
        // A reference, so the pieces must be declared before the table and outlive it.
        const LibraryPiece& piece;
        bool opens;
        juce::String titleOrError;
    };
    const Case cases[] = {
        { exercise, true, utf8 ("Czerny — ") + i18n::translate ("Gamme de do majeur") },
        { mine, true, "mine" },
        { gone, false, utf8 ("Fichier manquant dans la bibliothèque : morceaux/parti.luam") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.piece.path);
        auto song = markedSong();
        juce::String error;
        EXPECT_EQ (library.loadSong (c.piece, song, error), c.opens);
        // The table holds one text per case: the song's title when the piece opens, the error when
        // it does not.
        EXPECT_EQ (c.opens ? song.title : error, c.titleOrError);
    }

    // A learner's piece before the first rescan has no folder to be found in.
    library.userFolder = juce::File();
    Song song;
    juce::String error;
    EXPECT_FALSE (library.loadSong (mine, song, error));
}

//==============================================================================
TEST (SongCollections, TitlesFromFileNames)
{
    // Digits at the very start followed by a dash become "01. "; a dash after anything else is
    // kept, as in "-Intro" and "A1-Song". Underscores turn into spaces and joined words are split
    // at capitals. A run of capitals stays together up to the one that begins the next word, so
    // "HTMLPage" gives "HTML Page". With nothing after the dash, the number and its trailing space
    // remain.
    const std::pair<const char*, const char*> cases[] = {
        { "01-StartWithMiddleC.luam", "01. Start With Middle C" },
        { "02-ChordOfCMajor.luam", "02. Chord Of C Major" },
        { "04-FrereJacques.luam", "04. Frere Jacques" },
        { "Frere_jacques.luam", "Frere jacques" },
        { "-Intro.luam", "-Intro" },
        { "A1-Song.luam", "A1-Song" },
        { "12-HTMLPage.luam", "12. HTML Page" },
        { "7-.luam", "7. " },
    };
    for (const auto& [file, title] : cases)
        EXPECT_EQ (titleFromResourceName (file), juce::String (title)) << file;
}

TEST (SongCollections, BuiltInCollectionsReadEveryEmbeddedSong)
{
    const auto collections = builtInCollections();
    ASSERT_EQ (collections.size(), 2u);
    EXPECT_EQ (collections[0].name, i18n::translate ("Cours débutant"));
    EXPECT_EQ (collections[1].name, i18n::translate ("Morceaux traditionnels"));
    // The exact sizes are asserted before front() and back() are used, which would be undefined on
    // an empty list. Adding or removing an embedded song means changing these counts.
    ASSERT_EQ (collections[0].songs.size(), 8u);
    ASSERT_EQ (collections[1].songs.size(), 6u);
    EXPECT_EQ (collections[0].songs.front().title, "01. Start With Middle C");
    EXPECT_EQ (collections[0].songs.back().title, "08. Intervals Left Hand");
    EXPECT_EQ (collections[1].songs.front().title, "02. Lavenders Blue");
    for (const auto& collection : collections)
        for (const auto& song : collection.songs)
            EXPECT_FALSE (song.notes.empty()) << song.title;
}

TEST (SongCollections, ResourcesInAnyOrderMissingOrBroken)
{
    // The two arrays run in parallel: the same position gives the resource name and the file name
    // of one song. They are deliberately out of order, with "_c" as number 03 coming first.
    const char* resources[] = { "_c", "_a", "_gone", "_broken", "_b" };
    const char* files[] = { "03-Third.luam", "01-First.luam", "02-Gone.luam", "00-Broken.luam",
                            "02-Second.luam" };
    // "_gone" has no entry, so the lookup below returns null for it, while "_broken" has data that
    // cannot be read as a song. The map owns the text whose pointers the lookup hands out, so it
    // must outlive the call.
    const std::map<std::string, std::string> data{
        { "_a", luamText }, { "_b", luamText }, { "_c", luamText }, { "_broken", "song { not luam" }
    };

    const auto collection = readEmbeddedCollection ("Morceaux traditionnels", 5, resources, files,
                                                    [&] (const char* name, int& size) -> const char*
                                                    {
                                                        const auto found = data.find (name);
                                                        if (found == data.end())
                                                            return nullptr;
                                                        size = (int) found->second.size();
                                                        return found->second.data();
                                                    });

    juce::StringArray titles;
    for (const auto& song : collection.songs)
        titles.add (song.title);
    // The missing and the broken song are left out without stopping the others, and the rest come
    // in title order. All three share the same text, so the titles can only come from the file
    // names.
    EXPECT_EQ (titles.joinIntoString ("|"), "01. First|02. Second|03. Third");
}

//==============================================================================
TEST (SongProblems, ListsEachProblemOnce)
{
    auto note = [] (double start, double length, int pitch)
    {
        SongNote n;
        n.start = start;
        n.length = length;
        n.pitch = pitch;
        return n;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();

    Song sound;
    sound.notes = { note (0, 1, 60), note (1, 1, 64) };
    EXPECT_TRUE (songProblems (sound).isEmpty());

    Song empty;
    EXPECT_EQ (songProblems (empty), juce::StringArray ("aucune note"));

    Song faulty;
    faulty.tempo = 5.0;
    // Two pitches above 127 must be counted in one line, not listed twice, and a length of 0
    // counts as invalid timing. With the tempo, that makes three problems from three notes.
    faulty.notes = { note (0, 1, 130), note (1, 1, 130), note (2, 0, 60) };
    const auto problems = songProblems (faulty);
    ASSERT_EQ (problems.size(), 3);
    EXPECT_TRUE (problems[0].startsWith ("tempo 5")) << problems[0];
    EXPECT_EQ (problems[1], utf8 ("2 note(s) hors de 0 à 127"));
    EXPECT_EQ (problems[2], utf8 ("1 note(s) au temps ou à la durée invalide"));

    // 120 beats per minute: notes ending at beat 7,600 last 63.3 minutes; notes of invalid
    // timing do not count, out-of-range pitches do.
    Song long_;
    long_.tempo = 120.0;
    // The last note has a bad pitch but valid timing, so it sets the length: 1,000,000,000 beats /
    // 120 = 8,333,333 minutes. The note before it is just as long but starts at no valid time.
    long_.notes = { note (0, 1, 60), note (7599, 1, 60), note (nan, 1e9, 60), note (0, 1e9, -1) };
    EXPECT_EQ (
        songProblems (long_).joinIntoString ("|"),
        utf8 ("1 note(s) hors de 0 à 127|1 note(s) au temps ou à la durée invalide|durée de 8333333 min"));

    // Without the note of pitch -1, the end falls back to beat 7,600, and 7,600 / 120 gives 63
    // whole minutes. The note with the invalid start is still there, which proves that its length
    // is ignored.
    long_.notes.pop_back();
    EXPECT_EQ (songProblems (long_).joinIntoString ("|"),
               utf8 ("1 note(s) au temps ou à la durée invalide|durée de 63 min"));

    // 7,200 beats / 120 = 60 minutes, the longest length accepted; the limit itself is not a
    // problem.
    long_.notes = { note (0, 7200, 60) };
    EXPECT_TRUE (songProblems (long_).isEmpty()) << "one hour exactly is not too long";

    Song endless;
    endless.tempo = std::numeric_limits<double>::infinity();
    // The note is far longer than the limit at any ordinary tempo, yet only one problem may be
    // listed.
    endless.notes = { note (0, 1e12, 60) };
    ASSERT_EQ (songProblems (endless).size(), 1) << "no length without a finite tempo";
}
} // namespace
