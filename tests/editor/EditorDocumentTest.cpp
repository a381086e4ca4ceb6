// The edited document: replacing the song, opening and importing files in scratch folders,
// the settings record and the modified state.

#include "editor/EditorDocument.h"

#include "editor/FreeFileNames.h"
#include "editor/NoteOrder.h"
#include "editor/PagePainting.h"
#include "i18n/Utf8.h"
#include "library/SongFiles.h"
#include "song/luam/Writer.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

using namespace mv;
using namespace mv::editor;

namespace
{
// A folder for one test, filled with text or MIDI files and removed with its content at the end.
// The struct lies in an unnamed namespace, so it does not clash with one of the same name in
// another test file.
struct Scratch
{
    Scratch() { folder.createDirectory(); }
    ~Scratch() { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::String& text) const
    {
        auto file = fileNamedIn (folder, name);
        // Uses JUCE's default line ends, which may differ from those of the literal. A test that
        // compares text later therefore reads the file back instead of using the literal.
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    /** Two quarter notes, C4 and E4. */
    juce::File writeMidi (const juce::String& name) const
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 60), 480.0);
        track.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 480.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 64), 960.0);
        // Links each note-on to its note-off.
        track.updateMatchedPairs();

        juce::MidiFile midi;
        // With 480 ticks to the quarter, the events at 0, 480 and 960 make two notes of one beat
        // each, at beats 0 and 1.
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (track);

        auto file = fileNamedIn (folder, name);
        // JUCE opens this stream at the end of an existing file, so each name is to be written
        // once in a folder.
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk());
        midi.writeTo (out);
        // The stream is destroyed on leaving the function, which flushes it, so the caller gets a
        // complete file.
        return file;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("qp-editor-document-" + juce::Uuid().toString());
};

const char* const luamWithRepeats = R"(-- Valse
-- Recopiée à la main
song { format = "luam", version = "0.5", title = "Valse", copyright = "CC0" }
tempo("1:1", 120)
time_signature("1:1", "3/4")
track "Piano" { staves = 2 }
repeat_start("1:1")
notes("1:1", "Piano", "C4 E4 G4 |", { hand = "right" })
repeat_end("2:1")
)";

/** An action that only records that it ran, to fill the undo history. */
struct MarkAction : juce::UndoableAction
{
    // UndoManager keeps an action only if perform returns true, so this result is what makes
    // canUndo true.
    bool perform() override { return true; }
    bool undo() override { return true; }
};

/** A document moved away from its fresh state, so that setSong's resets show. */
void disturb (EditorDocument& document)
{
    // Each value set here differs from the one that expectFreshEntryState expects. A field left at
    // its default would pass even if setSong forgot to reset it.
    document.cursor = 7.5;
    document.hand = 2;
    document.duration = 0.5;
    document.dotted = true;
    document.inputMode = true;
    document.selection = { 0 };
    document.undoManager.beginNewTransaction();
    // The UndoManager takes ownership of the action and deletes it.
    document.undoManager.perform (new MarkAction());
    // Makes sure that there is a history to clear, or the later check of canUndo would prove
    // nothing.
    ASSERT_TRUE (document.undoManager.canUndo());
}

// The state in which entry begins: a plain quarter note at beat 0 for hand 0, nothing selected and
// nothing to undo. Used for a new document as well as after setSong.
void expectFreshEntryState (const EditorDocument& document)
{
    EXPECT_EQ (document.cursor, 0.0);
    EXPECT_EQ (document.hand, 0);
    EXPECT_EQ (document.duration, 1.0);
    EXPECT_FALSE (document.dotted);
    EXPECT_FALSE (document.inputMode);
    EXPECT_TRUE (document.selection.empty());
    EXPECT_FALSE (document.undoManager.canUndo());
}

juce::String text (const char* utf8Text) { return utf8 (utf8Text); }
} // namespace

TEST (EditorDocument, StartsAsANewScore)
{
    EditorDocument document;
    EXPECT_EQ (document.song.title, "");
    EXPECT_EQ (document.song.tempo, 90.0);
    EXPECT_EQ (document.song.timeSignatureNumerator(), 4);
    EXPECT_EQ (document.song.timeSignatureDenominator(), 4);
    EXPECT_EQ (document.song.keyFifths, 0);
    EXPECT_TRUE (sameSong (document.song, document.savedSong));
    EXPECT_EQ (document.file, juce::File());
    EXPECT_EQ (document.targetFile(), juce::File());
    EXPECT_FALSE (document.openedFromLuam);
    EXPECT_EQ (document.footerText(), footerCredit());
    EXPECT_EQ (document.pageFormat, 0);
    // Starts at 1 and not 0: a new document has one change counted already. Other tests compare
    // with an earlier value instead of a fixed number.
    EXPECT_EQ (document.changeCount, 1);
    expectFreshEntryState (document);
}

TEST (EditorDocument, SetSongSortsResetsAndCountsAChange)
{
    EditorDocument document;
    disturb (document);

    Song song;
    song.title = "Menuet";
    // Out of note order: start, then pitch, hand, length, finger, foot and spelling.
    song.notes = { { 1.0, 1.0, 60, 0, 0, 0, 0 }, { 0.0, 1.0, 61, 0, 0, 0, 1 }, { 0.0, 1.0, 61, 0, 0, 0, -1 },
                   { 0.0, 2.0, 60, 1, 0, 0, 0 }, { 0.0, 1.0, 60, 1, 3, 0, 0 }, { 0.0, 1.0, 60, 0, 0, 0, 0 } };
    // Filled in by hand, since setSong takes over what a reader has found and does not look at the
    // file itself.
    LuamCheck check;
    check.lostSigns.add ("swing");
    check.headerComments.add ("Note");
    check.rights = "CC0";

    const auto before = document.changeCount;
    // No such file is created. The path is there to be stored and compared.
    const auto file = juce::File ("/tmp/menuet.luam");
    document.setSong (song, file, file, true, check);

    // Sorting, resetting and taking the new song together count as one change.
    EXPECT_EQ (document.changeCount, before + 1);
    expectFreshEntryState (document);
    // The expected order is, at beat 0: 60 in hand 0, 60 in hand 1 with length 1, the same with
    // length 2, 61 with spelling -1, 61 with spelling 1; then the note at beat 1. Each
    // neighbouring pair is settled by a different key, which the lines below pick out.
    EXPECT_TRUE (std::is_sorted (document.song.notes.begin(), document.song.notes.end(), noteLess));
    EXPECT_EQ (document.song.notes.front().pitch, 60);
    // Pitch and hand are equal here, so the length decides, before the finger is looked at: the
    // note with finger 3 comes first because it is shorter.
    EXPECT_EQ (document.song.notes[2].length, 2.0);
    EXPECT_EQ (document.song.notes[3].spelling, -1);
    EXPECT_EQ (document.song.notes[4].spelling, 1);
    EXPECT_EQ (document.song.notes.back().start, 1.0);
    // savedSong has to be taken after sorting. A copy in the old order would make a freshly loaded
    // song look modified.
    EXPECT_TRUE (sameSong (document.song, document.savedSong));
    EXPECT_EQ (document.file, file);
    EXPECT_TRUE (document.openedFromLuam);
    EXPECT_EQ (document.lostSigns, check.lostSigns);
    EXPECT_EQ (document.headerComments, check.headerComments);
    EXPECT_EQ (document.rights, "CC0");
}

TEST (EditorDocument, NewScoresLoadedSongsAndSettings)
{
    EditorDocument document;
    const auto target = juce::File ("/tmp/cible.luam");

    document.newScore ("Nouvelle partition", 6, 8, 120.0, -2, target);
    EXPECT_EQ (document.song.title, "Nouvelle partition");
    // Beats are quarter notes: six eighths make 6 × 4 / 8 = 3.
    EXPECT_EQ (document.song.beatsPerBar(), 3.0);
    EXPECT_EQ (document.song.keyFifths, -2);
    // A new score has a place to be saved but no file it came from, which is why file and target
    // are kept apart.
    EXPECT_EQ (document.file, juce::File());
    EXPECT_EQ (document.targetFile(), target);

    Song inMemory;
    inMemory.title = text ("Dans la mémoire");
    inMemory.notes = { { 1.0, 1.0, 64, 0, 0, 0, 0 }, { 0.0, 1.0, 60, 0, 0, 0, 0 } };
    document.loadSong (inMemory, {});
    // The notes were given with beat 1 first; loadSong puts them in note order as setSong does.
    EXPECT_EQ (document.song.notes.front().pitch, 60);
    EXPECT_EQ (document.targetFile(), juce::File());
    EXPECT_TRUE (document.headerComments.isEmpty());

    // A 5/8 bar lasts 5 × 4 / 8 = 2.5 quarters, which the whole-number beatsPerBar cannot hold.
    // The metre fields keep 5 as it was given.
    const auto settings = SongSettings{ "Titre", "Auteur", 100.0, 4, 0, 0, 0, 3 }.withTimeSignature (5, 8);
    EXPECT_EQ (settings.beatsPerBar, 2); // 2.5 rounds to the even neighbour
    EXPECT_EQ (settings.metreNumerator, 5);
    EXPECT_EQ (settings.metreBeats, 2);
    EXPECT_EQ (settings.keyFifths, 3);
    document.startFromSettings (settings, {});
    EXPECT_TRUE (document.song.notes.empty());
    // Settings turned into a song and back must come out equal, the rounded value included.
    EXPECT_EQ (settingsOf (document.song), settings);
    // The song works from the metre fields, so the bar has its true length and not the rounded 2.
    EXPECT_EQ (document.song.beatsPerBar(), 2.5);

    // A numerator of 0 stands for no metre: the bar falls back to 4 beats and the metre fields are
    // all cleared, the denominator too although 4 was passed.
    const auto none = settings.withTimeSignature (0, 4);
    EXPECT_EQ (none.beatsPerBar, 4);
    EXPECT_EQ (none.metreNumerator, 0);
    EXPECT_EQ (none.metreDenominator, 0);
    EXPECT_EQ (none.metreBeats, 0);
    EXPECT_EQ (none.title, "Titre");
    // The defaults of the two types have to agree, or an untouched settings record would count as
    // a change.
    EXPECT_EQ (SongSettings(), settingsOf (Song()));
}

TEST (EditorDocument, OpeningALuamFileTargetsItselfWithItsLostSigns)
{
    Scratch scratch;
    const auto file = scratch.write ("Valse.luam", text (luamWithRepeats));

    EditorDocument document;
    juce::String error;
    ASSERT_TRUE (document.open (file, error)) << error;

    EXPECT_EQ (document.file, file);
    // A luam file is its own target, unlike the other formats below, which get a new file beside
    // them.
    EXPECT_EQ (document.targetFile(), file);
    EXPECT_TRUE (document.openedFromLuam);
    EXPECT_EQ (document.lostSigns, juce::StringArray (text ("reprises (développées à l'ouverture)")));
    EXPECT_EQ (document.rights, "CC0");
    // The writer's title line is not kept: saving writes it anyway.
    EXPECT_EQ (document.headerComments, juce::StringArray (text ("Recopiée à la main")));
    EXPECT_FALSE (document.song.notes.empty());
}

TEST (EditorDocument, AFileSavedByTheEditorKeepsItsCommentsOnceAfterOpening)
{
    Scratch scratch;
    Song song;
    song.title = "Gigue";
    song.notes = { { 0.0, 1.0, 60, 0, 1, 0, 0 } };
    const auto file = fileNamedIn (scratch.folder, "Gigue.luam");
    juce::String error;
    // Written by the same function that the document's data goes through below, with a comment and
    // a rights text to follow.
    ASSERT_TRUE (saveLuamFile (song, file, error, { "Ma note" }, "Libre"));

    EditorDocument document;
    ASSERT_TRUE (document.open (file, error)) << error;
    EXPECT_TRUE (document.lostSigns.isEmpty());
    // The title line that the writer adds is missing from the list. If it were kept, the next save
    // would write it twice.
    EXPECT_EQ (document.headerComments, juce::StringArray ("Ma note"));
    EXPECT_EQ (document.rights, "Libre");

    // Written again from the document and reopened: nothing grows.
    ASSERT_TRUE (saveLuamFile (document.song, file, error, document.headerComments, document.rights));
    ASSERT_TRUE (document.open (file, error)) << error;
    EXPECT_EQ (document.headerComments, juce::StringArray ("Ma note"));
}

TEST (EditorDocument, OpeningOtherFormatsTargetsAFreeLuamSibling)
{
    Scratch scratch;
    const auto midi = scratch.writeMidi ("Valse.mid");

    EditorDocument document;
    juce::String error;
    ASSERT_TRUE (document.open (midi, error)) << error;
    // A MIDI file is not written over: the target has the same name with the luam extension, while
    // file still points to the source.
    EXPECT_EQ (document.targetFile(), fileNamedIn (scratch.folder, "Valse.luam"));
    EXPECT_EQ (document.file, midi);
    EXPECT_FALSE (document.openedFromLuam);
    // The source is recorded as a header comment, so a later save says where the score came from.
    EXPECT_EQ (document.headerComments, juce::StringArray (text ("D'après Valse.mid")));
    EXPECT_TRUE (document.lostSigns.isEmpty());
    EXPECT_EQ (document.song.notes.size(), 2u);

    // With Valse.luam (and then Valse(2).luam) taken, the target moves on; neither is touched.
    const auto taken = scratch.write ("Valse.luam", text (luamWithRepeats)).loadFileAsString();
    // Each open searches for a free name again, so the target depends on what the folder holds at
    // that moment.
    ASSERT_TRUE (document.open (midi, error)) << error;
    EXPECT_EQ (document.targetFile(), fileNamedIn (scratch.folder, "Valse(2).luam"));
    // An empty file is enough: existence makes a name taken, not content.
    scratch.write ("Valse(2).luam", "");
    ASSERT_TRUE (document.open (midi, error)) << error;
    EXPECT_EQ (document.targetFile(), fileNamedIn (scratch.folder, "Valse(3).luam"));
    EXPECT_EQ (fileNamedIn (scratch.folder, "Valse.luam").loadFileAsString(), taken);
}

// A path beginning with ~ means a home folder on Unix-like systems. A target built by simply
// resolving the name could land there instead of beside the source.
TEST (EditorDocument, AFileNameBeginningWithATildeKeepsItsTargetBesideIt)
{
    Scratch scratch;
    const auto midi = scratch.writeMidi ("~Valse.mid");

    EditorDocument document;
    juce::String error;
    ASSERT_TRUE (document.open (midi, error)) << error;
    EXPECT_EQ (document.targetFile().getParentDirectory(), scratch.folder);
    EXPECT_EQ (document.targetFile().getFileName(), "~Valse.luam");

    scratch.write ("~Valse.luam", "");
    ASSERT_TRUE (document.open (midi, error)) << error;
    // Compared as text, with the / of Unix paths, since building the expected File from the name
    // could run into the same reading of ~. The numbered name has to stay in the folder too.
    EXPECT_EQ (document.targetFile().getFullPathName(), scratch.folder.getFullPathName() + "/~Valse(2).luam");
}

TEST (EditorDocument, FreeNamesCountOnFromABracketedNumber)
{
    Scratch scratch;
    // Leaves (2) free for Valse while (4) and (5) are taken, so that counting from the start and
    // counting on from a given number lead to different answers.
    for (const char* name : { "Valse.luam", "Valse(4).luam", "Valse(5).luam", "Air (2).luam", "Fin().luam" })
        scratch.write (name, "");

    // Valse starts at (2) and stops there, as it is free. Valse(4) counts on from its own number
    // past the taken (5) to (6), and does not become Valse(4)(2). Air (2) keeps its space, and the
    // empty brackets of Fin() are filled with 1.
    const std::pair<const char*, const char*> cases[] = {
        { "Nouveau", "Nouveau.luam" }, { "Valse", "Valse(2).luam" }, { "Valse(4)", "Valse(6).luam" },
        { "Air (2)", "Air (3).luam" }, { "Fin()", "Fin(1).luam" },
    };
    for (const auto& [prefix, expected] : cases)
        EXPECT_EQ (freeFileIn (scratch.folder, prefix, ".luam").getFileName(), expected) << prefix;
}

TEST (EditorDocument, ImportingTakesTheContentAsANewScore)
{
    Scratch scratch;
    const auto luam = scratch.write ("Valse.luam", text (luamWithRepeats));
    const auto midi = scratch.writeMidi ("Menuet.mid");
    juce::String error;

    EditorDocument document;
    // The empty last argument means that the file's own name is used in the header.
    ASSERT_TRUE (document.importFile (luam, error, {})) << error;
    EXPECT_EQ (document.file, juce::File());
    EXPECT_EQ (document.targetFile(), juce::File());
    EXPECT_FALSE (document.openedFromLuam);
    // Unlike after open, nothing blocks a save: the new score has no link to the source, so the
    // repeats there cannot be overwritten. The loss is written into the header instead.
    EXPECT_TRUE (document.lostSigns.isEmpty());
    EXPECT_EQ (document.rights, "CC0");
    EXPECT_EQ (
        document.headerComments,
        juce::StringArray (text ("Recopiée à la main"),
                           text ("Importé de Valse.luam ; perdu : reprises (développées à l'ouverture)")));

    // A given source name replaces the file's own in both places, and also adds the "D'après" line
    // that the plain luam import does not have.
    ASSERT_TRUE (document.importFile (luam, error, "photo.jpg")) << error;
    EXPECT_EQ (
        document.headerComments,
        juce::StringArray (text ("Recopiée à la main"), text ("D'après photo.jpg"),
                           text ("Importé de photo.jpg ; perdu : reprises (développées à l'ouverture)")));

    ASSERT_TRUE (document.importFile (midi, error, {})) << error;
    EXPECT_EQ (document.headerComments, juce::StringArray (text ("D'après Menuet.mid")));
    // The rights and comments of the luam import before it must not remain with the new content.
    EXPECT_EQ (document.rights, "");
    EXPECT_EQ (document.targetFile(), juce::File());
    EXPECT_EQ (document.song.notes.size(), 2u);
}

TEST (EditorDocument, AnUnreadableFileLeavesTheDocumentUnchanged)
{
    Scratch scratch;
    // A song record that is never closed, so the reader fails partway through.
    const auto broken = scratch.write (text ("Cassé.luam"), "song { title = ");
    // Only named and never created: the second kind of failure, a file that is not there.
    const auto missing = fileNamedIn (scratch.folder, "Absent.mid");

    EditorDocument document;
    document.newScore ("Mon morceau", 3, 4, 80.0, 1, {});
    // Set after newScore, since loading a song puts the cursor back to 0. If it is still 2.0 at
    // the end, no load has taken place.
    document.cursor = 2.0;
    const auto count = document.changeCount;

    for (const auto& file : { broken, missing })
    {
        juce::String error, expected;
        Song ignored;
        // Asking the loader directly gives the expected message, so the test checks that it is
        // passed on unchanged without fixing its wording.
        EXPECT_FALSE (loadSongFile (file, ignored, expected));
        EXPECT_FALSE (document.open (file, error));
        EXPECT_EQ (error, expected);
        // Without this, the message left by open would satisfy the check for importFile.
        error.clear();
        EXPECT_FALSE (document.importFile (file, error, {}));
        EXPECT_EQ (error, expected);
    }
    EXPECT_EQ (document.song.title, "Mon morceau");
    EXPECT_EQ (document.cursor, 2.0);
    // A failed open does not count as a change either, so whoever watches the counter has nothing
    // to refresh.
    EXPECT_EQ (document.changeCount, count);
}

TEST (EditorDocument, SameSong)
{
    Song a;
    a.notes = { { 0.0, 1.0, 61, 0, 0, 0, 1 } };
    a.marks = { { 0.0, "C", SongMark::chordSymbol } };

    // Changes fields that sameSong leaves out: instrument, preset, id and subtitle may differ
    // without making the score modified.
    auto b = a;
    b.instrument = "organ";
    b.preset = "plein-jeu";
    b.id = "user:x";
    b.subtitle = "autre";
    EXPECT_TRUE (sameSong (a, b));

    // Each entry changes a single thing. The length of 1.0000001 shows that numbers are compared
    // exactly, with no tolerance, and the last entry changes the metre through its beats alone.
    const std::function<void (Song&)> changes[] = {
        [] (Song& s) { s.notes[0].spelling = -1; },
        [] (Song& s) { s.notes[0].foot = 2; },
        [] (Song& s) { s.notes[0].length = 1.0000001; },
        [] (Song& s) { s.notes.push_back ({}); },
        [] (Song& s) { s.marks[0].kind = SongMark::textMarker; },
        [] (Song& s) { s.marks[0].text = "D"; },
        [] (Song& s) { s.tempo = 91.0; },
        [] (Song& s) { s.composer = "X"; },
        [] (Song& s) { s.timeSignatureBeats = 3; },
    };
    for (size_t i = 0; i < std::size (changes); ++i)
    {
        // Starts from a again each time; changes that added up would hide one that sameSong fails
        // to see.
        auto changed = a;
        changes[i](changed);
        EXPECT_FALSE (sameSong (a, changed)) << i;
    }
}

TEST (EditorDocument, HandNames)
{
    EXPECT_EQ (handName (0), "main droite");
    EXPECT_EQ (handName (1), "main gauche");
    EXPECT_EQ (handName (2), text ("pédalier"));
    // A number beyond the known hands gets the same name as hand 2.
    EXPECT_EQ (handName (9), text ("pédalier"));
}
