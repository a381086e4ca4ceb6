#include "song/luam/Reader.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace mv;
using namespace luamtest;

namespace
{
// Two lines: statements of a body start on line 3.
const std::string head =
    "song { format = 'luam', version = '0.5' }\ntrack 'Piano' { instrument = 'piano' }\n";

const std::string tooLong = "Morceau trop long : au plus 80 000 temps (environ 20 000 mesures).";
const std::string refusedHeader =
    "fichier Luam refusé : le premier appel doit être song { format = \"luam\", version = \"0.5\", … }";

/** The song read from the text; a failed reading fails the test. */
Song read (const std::string& text, const juce::String& name = "Nom")
{
    Song song;
    juce::String error;
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
    // void. After a refusal the song comes back without the expected notes, so callers index with
    // at() or assert the size first.
    EXPECT_TRUE (readLuamData (text.data(), text.size(), name, song, error)) << error;
    return song;
}

// Gives the message of a refused text. A text that is read after all yields a fixed phrase, which
// then fails the caller's comparison. The title set beforehand is a marker: if it has changed, the
// reader wrote to the song before it was sure of success.
std::string errorOf (const std::string& text)
{
    Song song;
    song.title = "untouched";
    juce::String error;
    if (readLuamData (text.data(), text.size(), "Nom", song, error))
        return "(no failure)";
    EXPECT_EQ (song.title, "untouched") << "a failed reading leaves the song alone";
    return error.toStdString();
}

/** A compact line of `count` short notes. */
std::string manyNotes (int count)
{
    std::string line;
    for (int i = 0; i < count; ++i)
        line += "C4/64 ";
    return line;
}

// One text and the full message it has to be refused with, line prefix included where the reader
// gives one.
struct Refusal
{
    std::string text;
    std::string expected;
};

const Refusal refusals[] = {
    // Header and track.
    { "", refusedHeader },
    { "-- only a comment\n", refusedHeader },
    { "\nsong('x')", atLine (2, refusedHeader) },
    { "song { } { }", atLine (1, refusedHeader) },
    { "notes('1:1', 'Piano', 'C4')", atLine (1, refusedHeader) },
    { "song { version = '0.5' }", atLine (1, "fichier Luam refusé : song { format = \"luam\" } attendu") },
    { "song { format = 'luam', version = 0.5 }",
      atLine (1, "fichier Luam refusé : version \"0.5\" attendue (lue : aucune)") },
    { "song { format = 'luam', version = '0.6' }",
      atLine (1, "fichier Luam refusé : version \"0.5\" attendue (lue : 0.6)") },
    { "song { format = 'luam', version = '0.5',\n requires = 'core' }",
      atLine (2, "song : requires doit être une table de profils") },
    { "song { format = 'luam', version = '0.5', requires = { 'core',\n'drums' } }",
      unsupported (2, "profil Luam « drums » (seul « core » est lu)") },
    { "song { format = 'luam', version = '0.5', requires = { 1 } }",
      unsupported (1, "profil Luam « ? » (seul « core » est lu)") },
    { "song { format = 'luam', version = '0.5' }",
      "aucune piste (track \"Piano\" { instrument = \"piano\" })" },
    { head + "track 'Piano' { }", atLine (3, "track : « Piano » déjà déclarée") },
    { head + "track 'Orgue' { }", unsupported (3, "plusieurs pistes (une seule piste est lue)") },
    { head + "track 'Piano'", atLine (3, "track : écrire track \"Nom\" { instrument = \"piano\", … }") },
    { "song { format = 'luam', version = '0.5' }\ntrack 'P' {\n staves = 4 }",
      atLine (3, "track : staves vaut 1, 2 ou 3") },
    { "song { format = 'luam', version = '0.5' }\ntrack 'P' { preset = 'a b' }",
      atLine (
          2,
          "track : preset : nom attendu, fait de lettres, de chiffres et de - (par exemple \"plein-jeu\")") },
    { "song { format = 'luam', version = '0.5' }\ntrack 'P' { manuals = { 'x' } }",
      atLine (2, "manuals : table { right = …, left = …, pedal = … } attendue") },
    { head, "Aucune note dans ce fichier Luam." },

    // Metre, first pass: refused even when written after an error of the second pass.
    { head + "print(1)\ntime_signature('1:1', '5/6')",
      atLine (4, "time_signature : \"5/6\" invalide (n/d, d = 1, 2, 4, 8, 16, 32 ou 64)") },
    { head + "time_signature('1:1', '0/4')",
      atLine (3, "time_signature : \"0/4\" invalide (n/d, d = 1, 2, 4, 8, 16, 32 ou 64)") },
    { head + "time_signature('1:1', '65/4')",
      atLine (3, "time_signature : \"65/4\" invalide (n/d, d = 1, 2, 4, 8, 16, 32 ou 64)") },
    { head + "time_signature('1:1', '4/4x')",
      atLine (3, "time_signature : \"4/4x\" invalide (n/d, d = 1, 2, 4, 8, 16, 32 ou 64)") },
    { head + "time_signature('1:1', '3+0/8')",
      atLine (3, "time_signature : \"3+0/8\" invalide (n/d, d = 1, 2, 4, 8, 16, 32 ou 64)") },
    { head + "time_signature('1:1')", atLine (3, "time_signature : (position, \"n/d\") attendu") },
    { head + "time_signature('2:2', '3/4')",
      atLine (3, "time_signature : la position doit être le début d'une mesure") },
    { head + "time_signature('3:1', '3/4')\ntime_signature('1:1', '6/8')",
      atLine (4, "time_signature : les changements de mesure doivent être écrits dans l'ordre") },

    // Second pass.
    { head + "song { }", atLine (3, "song ne peut être appelé qu'une fois, en premier") },
    { head + "legacy(1, 2)", atLine (3, "legacy : arguments invalides") },
    { head + "tempo('1:1')", atLine (3, "tempo : arguments invalides") },
    { head + "tempo('1:1', 0)", atLine (3, "tempo : bpm de 1 à 999 attendu") },
    { head + "tempo('1:1', 90, 'ramp')", atLine (3, "tempo : courbe \"hold\" ou \"linear\" attendue") },
    { head + "tempo('x', 90)",
      atLine (3,
              "tempo : position invalide, \"mesure:temps\", \"mesure:temps:tic\" ou \"@noires\" attendu") },
    { head + "marker('1:1', 3)", atLine (3, "marker : texte attendu") },
    { head + "key_signature('1:1', { })", atLine (3, "key_signature : texte attendu") },
    { head + "print('x')", unsupported (3, "fonction inconnue : print") },
    { head + "stop()", unsupported (3, "arrêt (stop) : stop") },
    { head + "\n\n\n\n\ndrums('1:1')", unsupported (8, "batterie (drums) : drums") },
    { head + "da_capo('1:1')", unsupported (3, "renvois (segno, coda, da capo) : da_capo") },

    // Notes statements.
    { head + "notes('1:1', 'Orgue', 'C4')",
      atLine (3, "notes : piste « Orgue » inconnue (piste déclarée : Piano)") },
    { head + "notes('1:1', 1, 'C4')", atLine (3, "notes : piste « ? » inconnue (piste déclarée : Piano)") },
    { head + "notes('1:1', 'Piano')", atLine (3, "notes : arguments invalides") },
    { head + "notes('1:1', 'Piano', 5)",
      atLine (3, "notes : ligne compacte (texte) ou lignes exactes (table) attendues") },
    { head + "notes('1:1', 'Piano', 'C4', 3)", atLine (3, "notes : options (table) attendues") },
    { head + "notes('1:1', 'Piano', 'C4', { times = 0 })", atLine (3, "notes : times >= 1 attendu") },
    { head + "notes('1:1', 'Piano', 'C4', { times = 100001 })", atLine (3, "notes : times >= 1 attendu") },
    { head + "notes('1:1', 'Piano', 'C4', { transpose = 128 })",
      atLine (3, "notes : transpose en demi-tons attendu") },
    { head + "notes('1:1', 'Piano', 'C4', { velocity = 0 })", atLine (3, "notes : velocity de 1 à 127") },
    { head + "notes('1:1', 'Piano', 'C4', { dynamic = 'loud' })",
      atLine (3, "notes : nuance inconnue (ppp pp p mp mf f ff fff)") },
    { head + "notes('1:1', 'Piano', 'C4', { time = 'real' })",
      atLine (3, "notes : time = \"musical\" seulement") },
    { head + "notes('1:1', 'Piano', 'C4', { gate = 0.5 })",
      unsupported (3, "option notes « gate » (jeu expressif)") },
    { head + "notes('1:1', 'Piano', 'C4', { tempo = 1 })", atLine (3, "notes : option « tempo » inconnue") },
    { head + "notes('1:1', 'Piano', 'C4', {\n hand = 'up' })",
      atLine (4, "notes : hand doit valoir \"right\", \"left\" ou \"pedal\"") },
    { head + "notes('1:1', 'Piano', 'C4', { length = 'long' })",
      atLine (3, "notes : durée invalide (par exemple \"quarter\", \"dotted half\", \"2 bars\", \"3 beats\", "
                 "\"1680 ticks\")") },
    { head + "notes('1:1', 'Piano', { {0, 60, 1} }, { fingers = '1' })",
      atLine (3, "notes : fingers ne s'applique qu'à une ligne compacte (texte) ; écrire finger = n dans les "
                 "lignes exactes") },
    { head + "notes('1:1', 'Piano', { {0, 60, 1} }, { feet = 'lt' })",
      atLine (3, "notes : feet ne s'applique qu'à une ligne compacte (texte) ; écrire foot = \"rightToe\" "
                 "dans les lignes exactes") },
    { head + "notes('1:1', 'Piano', 'C4 D4', { fingers = '1 2 3' })",
      atLine (3, "notes : fingers : 3 doigtés pour 2 notes (trop de mots)") },
    { head + "notes('1:1', 'Piano', 'C4 D4', { feet = 'lt rt lt' })",
      atLine (3, "notes : feet : 3 pieds pour 2 notes (trop de mots)") },
    { head + "\nnotes('1:1', 'Piano', 'C4 D4/3')",
      atLine (4, "notes : durée \"3\" : 1, 2, 4, 8, 16, 32 ou 64 attendu (car. 8)") },
    { head + "notes('1:2', 'Piano', 'C4 |')",
      atLine (3, "notes : barre de mesure à 6720 tics du début du bloc : ne tombe pas sur une barre du "
                 "morceau (mesure incomplète) (car. 4)") },
    { head + "notes('1:1', 'Piano', 'G9', { transpose = 1 })",
      atLine (3, "notes : note hors 0 à 127 après transposition") },
    { head + "notes('20000:1', 'Piano', 'C4/1~ C4/64')", atLine (3, tooLong) },
    { head + "notes('20000:1', 'Piano', 'C4/1', { times = 2 })", atLine (3, tooLong) },
    // A runaway times option fails at the 100,001st placed note, not after placing them all.
    { head + "notes('1:1', 'Piano', '" + manyNotes (1000) + "', { times = 100000 })",
      atLine (3, "trop de notes : le fichier est refusé au-delà de 100 000 notes") },
    { head + "notes('1:1', 'Piano', 'C4/64 D4/64', { times = 50001 })",
      atLine (3, "trop de notes : le fichier est refusé au-delà de 100 000 notes") },

    // Organ statements.
    { head + "cc('1:1', 'Piano', 11)", atLine (3, "cc : (position, piste, contrôleur, valeur) attendu") },
    { head + "cc('1:1', 'Piano', 7, 64)",
      unsupported (3, "messages MIDI et réglages de son : cc (seul le contrôleur expression est lu)") },
    { head + "cc('1:1', 'Piano', 11, 128)", atLine (3, "cc : valeur de 0 à 127 attendue") },
    { head + "cc('1:1', 'Orgue', 11, 1)",
      atLine (3, "cc : piste « Orgue » inconnue (piste déclarée : Piano)") },
    { head + "preset('Piano', 'plein jeu')",
      atLine (3, "preset : nom attendu, fait de lettres, de chiffres et de - (par exemple \"plein-jeu\")") },
    { head + "preset('Piano', 'tutti', { 'recit' })",
      atLine (3, "preset : options { manual = \"nom\" } attendues") },
    { head + "preset('Piano', 'tutti', { stop = 'a' })",
      atLine (3, "preset : option « stop » inconnue (manual seulement)") },
    { head + "manuals('1:1', 'Piano', { right = 'a' }, 1)",
      atLine (3, "manuals : ([position,] piste, { right = …, left = …, pedal = … }) attendu") },
    { head + "manuals('Piano', { top = 'a' })",
      atLine (3, "manuals : clé « top » inconnue (right, left ou pedal)") },

    // Repeats.
    { head + "repeat_start('1:1', 2)", atLine (3, "repeat_start : (position) attendu") },
    { head + "repeat_start('x')", atLine (3, "repeat_start : position invalide, \"mesure:temps\", "
                                             "\"mesure:temps:tic\" ou \"@noires\" attendu") },
    { head + "repeat_end('3:1', 2)", atLine (3, "repeat_end : options (table) attendues") },
    { head + "repeat_end('3:1', { times = '2' })", atLine (3, "repeat_end : times : nombre attendu") },
    { head + "repeat_end('3:1', { times = 0 })", atLine (3, "repeat_end : times de 1 à 99") },
    { head + "repeat_end('3:1', { times = 100 })", atLine (3, "repeat_end : times de 1 à 99") },
    { head + "ending('3:1', { })",
      atLine (3, "ending : { numéros } attendus, par exemple ending(\"9:1\", { 1 })") },
    { head + "ending('3:1', 1)",
      atLine (3, "ending : { numéros } attendus, par exemple ending(\"9:1\", { 1 })") },
    { head + "ending('3:1', { 1.5 })", atLine (3, "ending : numéros entiers >= 1 attendus") },
    { head + "ending('3:1', { 0 })", atLine (3, "ending : numéros entiers >= 1 attendus") },
    { head + "ending('3:1', { '1' })", atLine (3, "ending : numéros entiers >= 1 attendus") },
    { head + "ending('3:1')", atLine (3, "ending : arguments invalides") },
};

TEST (LuamReader, RefusesWithMessageAndLine)
{
    // Whole messages are compared, so a changed wording, accent or line number in the reader needs
    // the matching row changed as well.
    for (const auto& row : refusals)
        EXPECT_EQ (errorOf (row.text), row.expected) << row.text;
}

TEST (LuamReader, SizeLimitAndByteOrderMark)
{
    // Exactly 16 MiB is read; one byte more is refused before anything else.
    std::string text = head + "notes('1:1', 'Piano', 'C4')\n";
    // Padding with spaces brings the text to the limit without adding a statement, so the single
    // note is still what is read.
    text.resize (maxLuamFileBytes, ' ');
    EXPECT_EQ (read (text).notes.size(), 1u);
    text += ' ';
    EXPECT_EQ (errorOf (text), "Fichier Luam trop gros (16 Mo au plus).");

    const auto plain = read (head + "notes('1:1', 'Piano', 'C4')");
    // The three bytes are the UTF-8 byte order mark. The reader has to skip them, or they would
    // stand before the word song, which must be the first call.
    const auto marked = read ("\xEF\xBB\xBF" + head + "notes('1:1', 'Piano', 'C4')");
    EXPECT_EQ (marked.notes.size(), plain.notes.size());
    EXPECT_EQ (errorOf ("\xEF\xBB\xBF" + head + "x = 1"), errorOf (head + "x = 1")) << "same line numbers";
}

TEST (LuamReader, FilesAndTexts)
{
    // createTempFile picks an unused name in the temporary folder but creates nothing, so the
    // directory has to be made separately.
    const auto folder = juce::File::createTempFile ("luam-reader");
    ASSERT_TRUE (folder.createDirectory());

    const auto file = folder.getChildFile ("Gamme.luam");
    ASSERT_TRUE (file.replaceWithText (head + "notes('1:1', 'Piano', 'C4')"));
    // Shared by the readings below, so that the title left by a successful one can show that later
    // refusals changed nothing.
    Song song;
    juce::String error;
    ASSERT_TRUE (readLuamFile (file, song, error)) << error;
    EXPECT_EQ (song.title, "Gamme") << "the file's name is the title when the file gives none";

    EXPECT_FALSE (readLuamFile (folder.getChildFile ("absent.luam"), song, error));
    EXPECT_EQ (error, "Impossible de lire absent.luam");
    // A folder exists but cannot be read as a file, and gives the same message as a missing file.
    EXPECT_FALSE (readLuamFile (folder, song, error));
    EXPECT_EQ (error, "Impossible de lire " + folder.getFileName());

    // A huge file is refused by its size, without being read (the file is sparse).
    const auto huge = folder.getChildFile ("huge.luam");
    ASSERT_TRUE (huge.create());
    // 3 GiB is more than a signed 32-bit integer can hold, so this also checks that the size is
    // not cut short on its way to the comparison. The ull suffix is needed for the same reason:
    // the product would overflow an int.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), 3ull * 1024 * 1024 * 1024);
    EXPECT_FALSE (readLuamFile (huge, song, error));
    EXPECT_EQ (error, "Fichier Luam trop gros (16 Mo au plus).");
    // Still the title from Gamme.luam, after three refused readings into the same song.
    EXPECT_EQ (song.title, "Gamme");

    // The header gives a title here, so the fallback name goes unused. The blanks around the
    // composer's name are trimmed.
    ASSERT_TRUE (
        readLuamText (juce::String::fromUTF8 (
                          "song { format = 'luam', version = '0.5', title = 'Été',"
                          " composer = '  Anon  ' }\ntrack 'P' { instrument = 'organ', preset = 'tutti' }\n"
                          "notes('1:1', 'P', 'C4')"),
                      "Nom", song, error));
    EXPECT_EQ (song.title, juce::String::fromUTF8 ("Été"));
    EXPECT_EQ (song.composer, "Anon");
    EXPECT_EQ (song.instrument, "organ");
    EXPECT_EQ (song.preset, "tutti");

    folder.deleteRecursively();
}

TEST (LuamReader, HeaderTempoMetreAndKey)
{
    // With no title and no metre statement, the song takes the name passed in and 4/4.
    const auto plain = read (head + "notes('1:1', 'Piano', 'C4')");
    EXPECT_EQ (plain.title, "Nom");
    EXPECT_EQ (plain.tempo, 120.0) << "no tempo statement";
    EXPECT_EQ (plain.timeSignatureNumerator(), 4);

    // Of two tempos at one position the later statement wins, and double quotes mean the same as
    // single ones.
    EXPECT_EQ (read (head + "tempo('1:1', 72)\ntempo(\"1:1\", 80)\nnotes('1:1', 'Piano', 'C4')").tempo, 80.0);
    // A tempo that begins after the first note does not become the song's tempo, so the default
    // stays.
    EXPECT_EQ (read (head + "tempo('5:1', 60)\nnotes('1:1', 'Piano', 'C4')").tempo, 120.0);

    // The metre statements apply wherever they are written: notes before them read the same.
    const std::string body = "notes('3:1', 'Piano', 'C4')\n";
    const std::string metre = "time_signature('1:1', '6/8')\ntime_signature('3:1', '3/4')\n";
    const auto usual = read (head + metre + body);
    // The opening is written out because the shared one already declares the track, and here the
    // track comes last. Notes may name a track declared further down, and 3:1 is placed by metres
    // written after it.
    const auto early =
        read ("song { format = 'luam', version = '0.5' }\n" + body + metre + "track 'Piano' { }");
    EXPECT_EQ (usual.notes.at (0).start, 0.0) << "normalised: the piece starts in its first note's bar";
    // The metre reported is still the 6/8 of bar 1, although the note lies where 3/4 is in force.
    EXPECT_EQ (usual.timeSignatureNumerator(), 6);
    EXPECT_EQ (usual.timeSignatureDenominator(), 8);
    EXPECT_EQ (early.notes.at (0).start, usual.notes.at (0).start);

    // A piece whose first note lies in bar 3 starts in bar 1; its marks keep their distance and
    // marks that would fall before the start are dropped.
    const auto shifted = read (head + "marker('2:1', 'Avant')\nmarker('3:3', 'Intro')\n" + body);
    EXPECT_EQ (shifted.notes.at (0).start, 0.0);
    ASSERT_EQ (shifted.marks.size(), 1u);
    // 3:3 lies two quarter beats after the start of bar 3, where the song now begins. The marker
    // at 2:1 would land at -4 and is gone.
    EXPECT_EQ (shifted.marks[0].beat, 2.0);

    // A grouped numerator is summed, so 3+2 gives 5.
    EXPECT_EQ (
        read (head + "time_signature('1:1', '3+2/8')\nnotes('1:1', 'Piano', 'C4')").timeSignatureNumerator(),
        5);

    // The key in force at the first note; later keys and unknown names are ignored.
    const auto keyed = read (head
                             + "key_signature('1:1', 'D major')\nkey_signature('2:1', 'Eb major')\n"
                               "key_signature('2:1', 'C mixolydian')\nkey_signature('9:1', 'A major')\n"
                               "notes('2:1', 'Piano', 'C4')");
    // E flat major has three flats. It begins on the first note's own position and already counts
    // there, replacing D major, and the unknown name at the same place does not reset it.
    EXPECT_EQ (keyed.keyFifths, -3);
}

TEST (LuamReader, NotesStatements)
{
    // Without a length option a round lasts as long as its notes. Three quarters make the second
    // round start at beat 3, so the six notes lie at beats 0 to 5.
    const auto twice = read (head + "notes('1:1', 'Piano', 'C4 E4 G4', { times = 2, hand = 'left' })");
    ASSERT_EQ (twice.notes.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (twice.notes[i].start, (double) i);
        EXPECT_EQ (twice.notes[i].hand, 1);
    }

    // The length option sets the distance between rounds: the second starts a full bar of 4 beats
    // on, leaving one beat of silence after the three quarters.
    const auto bar = read (head + "notes('1:1', 'Piano', 'C4 E4 G4', { times = 2, length = '1 bar' })");
    EXPECT_EQ (bar.notes.at (3).start, 4.0);

    // C4 raised by one is 61, which could be written C sharp or D flat; spelling 0 leaves that
    // open.
    const auto sharp = read (head + "notes('1:1', 'Piano', 'C4 Db4', { transpose = 1 })");
    EXPECT_EQ (sharp.notes.at (0).pitch, 61);
    EXPECT_EQ (sharp.notes.at (0).spelling, 0);
    EXPECT_EQ (sharp.notes.at (1).spelling, 0) << "transposed notes lose their spelling";
    EXPECT_EQ (read (head + "notes('1:1', 'Piano', 'Db4')").notes.at (0).spelling, -1);

    // Hands: by pitch when none is given, the line's hand before the options' hand.
    const auto hands =
        read (head
              + "notes('1:1', 'Piano', { {0, 59, 100}, {100, 60, 100}, {200, 40, 100, hand = 'right'} })\n"
                "notes('2:1', 'Piano', { {0, 50, 1, hand = 'right'}, {1, 51, 1} }, { hand = 'pedal' })");
    // In time order: 59 goes to the left hand and 60 to the right by pitch alone, 40 and 50 keep
    // the right hand their lines name, and 51 takes the pedal from the options.
    std::vector<int> handOf;
    for (const auto& note : hands.notes)
        handOf.push_back (note.hand);
    EXPECT_EQ (handOf, (std::vector<int>{ 1, 0, 0, 0, 2 }));

    // A list of fingers or feet may be shorter than the notes and leaves the rest at 0; the
    // refusals above show that a longer one is an error.
    const auto fingered =
        read (head + "notes('1:1', 'Piano', 'C4 D4 E4', { fingers = '1 - 3', feet = 'lt' })");
    EXPECT_EQ (fingered.notes.at (0).finger, 1);
    EXPECT_EQ (fingered.notes.at (1).finger, 0);
    EXPECT_EQ (fingered.notes.at (2).finger, 3);
    EXPECT_EQ (fingered.notes.at (0).foot, 3);
    EXPECT_EQ (fingered.notes.at (1).foot, 0);

    // Overlaps of one pitch: the later note wins.
    const auto same =
        read (head
              + "notes('1:1', 'Piano', { {0, 60, 6720, finger = 1}, {0, 60, 3360, finger = 2} })\n"
                "notes('2:1', 'Piano', { {0, 62, 13440}, {6720, 62, 6720} })");
    // Four notes are written and three remain, since the second note at tick 0 replaces the first
    // outright. In bar 2 the long D4 of 13440 ticks, 2 beats, ends after 1 beat where the next D4
    // starts.
    ASSERT_EQ (same.notes.size(), 3u);
    EXPECT_EQ (same.notes[0].finger, 2);
    EXPECT_EQ (same.notes[1].length, 1.0) << "cut where the next one begins";

    // Markers and rehearsal marks.
    const auto marked = read (head
                              + "marker('2:1', 'Am7')\nmarker('2:1', 'Refrain')\nmarker('2:1', '  ')\n"
                                "rehearsal('3:1', ' A ')\nnotes('1:1', 'Piano', 'C4')");
    // The blank marker is dropped. Marker text that reads as a chord name becomes kind 0, other
    // marker text kind 1, and a rehearsal mark kind 2 with its blanks trimmed.
    ASSERT_EQ (marked.marks.size(), 3u);
    EXPECT_EQ (marked.marks[0].kind, 0);
    EXPECT_EQ (marked.marks[1].kind, 1);
    EXPECT_EQ (marked.marks[2].kind, 2);
    EXPECT_EQ (marked.marks[2].text, "A");
    EXPECT_EQ (marked.marks[2].beat, 8.0);

    // Ignored statements.
    EXPECT_EQ (read (head + "legacy(1)\nlegacy { }\nnotes('1:1', 'Piano', 'C4')").notes.size(), 1u);
}

TEST (LuamReader, NotesWrittenOutOfOrderReadAsInOrder)
{
    // The bars written last to first (far out of order, past what sorting by insertion takes)
    // or first to last give the same song; in each bar a second statement's note of a pitch
    // sounding at once still replaces the first's, as the file orders them.
    const auto text = [] (bool backwards)
    {
        std::string t = head;
        for (int i = 0; i < 400; ++i)
        {
            // Only the bar numbers run the other way. The two statements of a bar keep their
            // order, because that order decides which G4 wins.
            const auto bar = std::to_string (backwards ? 400 - i : i + 1);
            // The chord takes its fingers in written order, 1 for C4 and 5 for G4. The next
            // statement writes G4 again on the same beat with finger 4.
            t += "notes('" + bar + ":1', 'Piano', '[C4 G4]/2 E4/4 D4', { fingers = '1 5 3 2' })\n";
            t += "notes('" + bar + ":1', 'Piano', 'G4/4 C3/2', { fingers = '4 5' })\n";
        }
        return t;
    };
    const auto inOrder = read (text (false));
    // Six notes are written in each bar and one G4 is replaced, leaving 5 × 400 = 2000.
    ASSERT_EQ (inOrder.notes.size(), 2000u);
    EXPECT_EQ (inOrder.notes[1].pitch, 67);
    EXPECT_EQ (inOrder.notes[1].finger, 4) << "the later note of G4 replaces the earlier";
    EXPECT_EQ (read (text (true)).notes, inOrder.notes);
}

TEST (LuamReader, NoteLimitIsOneHundredThousand)
{
    // The limit itself is allowed. 100,000 sixty-fourths last 6250 beats, far below the length
    // limit, so the note count alone is tested. The D4 added next is one note too many and is
    // refused at its own line, 4.
    EXPECT_EQ (read (head + "notes('1:1', 'Piano', 'C4/64', { times = 100000 })").notes.size(), 100000u);
    EXPECT_EQ (
        errorOf (head + "notes('1:1', 'Piano', 'C4/64', { times = 100000 })\nnotes('1:1', 'Piano', 'D4')"),
        atLine (4, "trop de notes : le fichier est refusé au-delà de 100 000 notes"));
}

TEST (LuamReader, OrganStatements)
{
    // preset and manuals may leave out the position and then apply from the start of the piece.
    const auto organ =
        read ("song { format = 'luam', version = '0.5' }\n"
              "track 'Orgue' { instrument = 'organ', manuals = { right = 'go', pedal = 'ped' } }\n"
              "cc('1:1', 'Orgue', 11, 64)\ncc('1:1', 'Orgue', 'expression', 127)\n"
              "preset('Orgue', 'plein-jeu')\npreset('3:1', 'Orgue', 'tutti')\n"
              "preset('Orgue', 'tutti', { manual = 'recit' })\nmanuals('2:1', 'Orgue', { left = 'recit' })\n"
              "notes('1:1', 'Orgue', 'C4')");
    // The events are sorted by beat, and those on one beat keep their written order. The preset
    // for 'recit' is written after the one at 3:1 but comes before it, because it has no position
    // and so lies at beat 0.
    ASSERT_EQ (organ.organEvents.size(), 7u);
    const auto& first = organ.organEvents[0];
    EXPECT_EQ (first.kind, 1) << "the track's manuals come first";
    EXPECT_EQ (first.right, "go");
    EXPECT_EQ (first.pedal, "ped");
    EXPECT_TRUE (first.left.isEmpty());
    // Controller values are divided by 127 to give 0 to 1. 64 / 127 has no exact binary form,
    // hence the tolerance, while 127 gives exactly 1. The number 11 and the word 'expression' name
    // the same controller.
    EXPECT_NEAR (organ.organEvents[1].expression, 64.0 / 127.0, 1e-6);
    EXPECT_EQ (organ.organEvents[2].expression, 1.0f);
    EXPECT_EQ (organ.organEvents[3].preset, "plein-jeu");
    EXPECT_EQ (organ.organEvents[4].manual, "recit");
    // Bars 2 and 3 of 4/4 begin at beats 4 and 8.
    EXPECT_EQ (organ.organEvents[5].beat, 4.0);
    EXPECT_EQ (organ.organEvents[6].beat, 8.0);
}

TEST (LuamReader, RepeatsAreUnrolled)
{
    const std::string fourBars = "notes('1:1', 'Piano', 'C4/1 D4/1 E4/1 F4/1')\n";
    const auto pitches = [] (const Song& song)
    {
        std::vector<int> result;
        for (const auto& note : song.notes)
            result.push_back (note.pitch);
        return result;
    };

    // With no repeat_start the repeat goes back to the beginning, so bars 1 and 2 sound twice
    // before bars 3 and 4.
    EXPECT_EQ (pitches (read (head + fourBars + "repeat_end('3:1')")),
               (std::vector<int>{ 60, 62, 60, 62, 64, 65 }));
    // The first pass takes bar 2 as its ending. The second goes from bar 1 straight to the ending
    // at bar 3, so 62 sounds once.
    EXPECT_EQ (pitches (read (
                   head + fourBars
                   + "repeat_start('1:1')\nending('2:1', { 1 })\nrepeat_end('3:1')\nending('3:1', { 2 })")),
               (std::vector<int>{ 60, 62, 60, 64, 65 }));

    // Without repeat marks, an organ event after the last note stays; with them it is dropped.
    const std::string organ = "preset('9:1', 'Piano', 'tutti')\n";
    EXPECT_EQ (read (head + fourBars + organ).organEvents.size(), 1u);
    // times = 1 adds no second pass, yet the piece still goes through unrolling. The event at bar
    // 9 lies past the end of the last note, in bar 4.
    EXPECT_EQ (read (head + fourBars + organ + "repeat_end('2:1', { times = 1 })").organEvents.size(), 0u);

    // A note crossing the repeat end is cut there in every pass.
    const auto cut = read (head + "notes('1:1', 'Piano', 'C4/1~ C4')\nrepeat_end('2:1')");
    // The tie makes one note of 8 beats. Both passes play its first 4, and the tail beyond the
    // repeat is not struck again, which is why there are two notes and not three.
    ASSERT_EQ (cut.notes.size(), 2u);
    EXPECT_EQ (cut.notes[0].length, 4.0);
    EXPECT_EQ (cut.notes[1].start, 4.0);
    EXPECT_EQ (cut.notes[1].length, 4.0);

    // 60,000 sixty-fourths end at beat 3750, where the repeat sends them round again and makes
    // 120,000. The statement alone is within the limit, which is passed while unrolling, so this
    // message carries no line number.
    EXPECT_EQ (errorOf (head + "notes('1:1', 'Piano', 'C4/64', { times = 60000 })\nrepeat_end('@3750')"),
               "trop de notes : le fichier est refusé au-delà de 100 000 notes");
}
} // namespace
