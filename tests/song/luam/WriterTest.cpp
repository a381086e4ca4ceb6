/*
 * Turns songs into Luam text with writeLuam and checks the result in three ways: against exact
 * text, against single lines with the list of warnings, and by reading it back and comparing the
 * songs. Most tests start from a fresh oneNoteSong and change a few fields, so expected lines
 * differ only where the change shows. The round trips depend on the reader as much as on the
 * writer, so a failure there may come from either. The last tests save to disk in a temporary
 * folder and check what remains after success and after failure.
 */
#include "song/luam/Writer.h"
#include "i18n/EmbeddedResources.h"
#include "song/BuiltInSongs.h"
#include "song/luam/Reader.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace mv;

namespace
{
// Start and length are in beats of 6720 ticks, so this note is written as {0, "C4", 6720, finger =
// 1}. Callers get their own copy and may change it freely.
Song oneNoteSong()
{
    Song song;
    song.title = "Au clair de la lune";
    song.tempo = 90.0;
    SongNote note;
    note.start = 0.0;
    note.length = 1.0;
    note.pitch = 60;
    note.finger = 1;
    song.notes.push_back (note);
    return song;
}

// The hand is 0 for right, 1 for left and 2 for pedal, as the expected lines show. Finger and
// spelling keep their defaults, which write no finger and, for a black key, a number in place of a
// note name.
SongNote note (double start, double length, int pitch, int hand = 0)
{
    SongNote n;
    n.start = start;
    n.length = length;
    n.pitch = pitch;
    n.hand = hand;
    return n;
}

// Compares whole lines, indentation included, so a text that only contains the wanted words does
// not match.
bool hasLine (const juce::String& text, const juce::String& line)
{
    return juce::StringArray::fromLines (text).contains (line);
}

TEST (LuamWriter, WritesTheFixedLayout)
{
    // Passing nullptr means the caller does not want the warnings. The list with "Gamme" supplies
    // the second comment line of the heading.
    const auto text = writeLuam (oneNoteSong(), { "Gamme" }, {}, nullptr);
    const juce::String expected =
        "-- Au clair de la lune\n"
        "-- Gamme\n"
        "song {\n"
        "  format = \"luam\", version = \"0.5\",\n"
        "  title = \"Au clair de la lune\",\n"
        "}\n"
        "\n"
        "tempo(\"1:1\", 90)\n"
        "time_signature(\"1:1\", \"4/4\")\n"
        "\n"
        "track \"Piano\" { staves = 2 }\n"
        "\n"
        "-- Mesure 1\n"
        "notes(\"1:1\", \"Piano\", { {0, \"C4\", 6720, finger = 1} }, { hand = \"right\" })\n";
    EXPECT_EQ (text, expected);
}

TEST (LuamWriter, NumbersPositionsAndTexts)
{
    // A number is written with no more digits than it needs: 0.1 stays 0.1, while a third takes
    // sixteen digits. A whole number gets no decimal point.
    const std::pair<double, const char*> numbers[] = { { 90, "90" },      { 90.5, "90.5" },
                                                       { 0.1, "0.1" },    { 1.0 / 3.0, "0.3333333333333333" },
                                                       { 1e21, "1e+21" }, { -2.5, "-2.5" } };
    for (const auto& [value, text] : numbers)
        EXPECT_EQ (luamNumber (value), text) << text;

    EXPECT_EQ (luamPosition (0.0, 26880, 6720), "1:1:0");
    // The arguments are a place in quarter-note beats, then the ticks in a bar and in a beat of
    // the metre. Here 5.5 * 6720 = 36960; less one bar of 26880 that leaves 10080, which is one
    // beat and 3360 ticks, so beat 2 of bar 2.
    EXPECT_EQ (luamPosition (5.5, 26880, 6720), "2:2:3360");
    EXPECT_EQ (luamPosition (1.5, 20160, 3360), "1:4:0") << "6/8";
    // In 6/8 the written beat is an eighth of 3360 ticks: 1.25 * 6720 = 8400 is two eighths and
    // 1680 ticks, hence beat 3.
    EXPECT_EQ (luamPosition (1.25, 20160, 3360), "1:3:1680");
    // A place before the start, or one that is not a number, falls back to the start of the song.
    EXPECT_EQ (luamPosition (-1.0, 26880, 6720), "1:1:0");
    EXPECT_EQ (luamPosition (std::nan (""), 26880, 6720), "1:1:0");
    EXPECT_EQ (luamPosition (1.0 / 13440.0, 26880, 6720), "1:1:1") << "half a tick rounds away from zero";

    // Tab, carriage return, line feed, quote and backslash are escaped; the accented letter goes
    // through as it is.
    EXPECT_EQ (luamString (juce::String::fromUTF8 ("a\tb\r\nc \"q\" \\ é")),
               juce::String::fromUTF8 ("\"a\\tb\\r\\nc \\\"q\\\" \\\\ é\""));
}

struct WarningCase
{
    const char* name;
    // Applied to a fresh oneNoteSong before it is written, so no row sees the changes of another.
    std::function<void (Song&)> change;
    // The complete list in the order given; an empty one means that the change must raise no
    // warning.
    std::vector<std::string> warnings;
    std::vector<std::string> lines; // lines the text must hold
};

TEST (LuamWriter, ChangesAndWarnings)
{
    // Values out of range are brought to the nearest limit, as with tempo 1000 written as 999, and
    // a tempo that is not a number becomes 120. Key 9 becomes C# major without a warning. In the
    // row "too long" the note ends at beat 80000.5, past the 80,000 allowed, yet it is still
    // written: bar 20000 starts at beat 79996, and the remaining 3.5 beats are 23520 ticks.
    const WarningCase cases[] = {
        { "untitled", [] (Song& s) { s.title = {}; }, {}, { "-- Sans titre", "  title = \"Sans titre\"," } },
        { "title on two lines",
          [] (Song& s) { s.title = "A\nB"; },
          {},
          { "-- A B", "  title = \"A\\nB\"," } },
        { "composer and copyright",
          [] (Song& s) { s.composer = "X\r\nY"; },
          {},
          { "  composer = \"X\\r\\nY\"," } },
        { "tempo 0.5",
          [] (Song& s) { s.tempo = 0.5; },
          { "tempo 0.5 hors de 1 à 999 : écrit 1" },
          { "tempo(\"1:1\", 1)" } },
        { "tempo 1000",
          [] (Song& s) { s.tempo = 1000; },
          { "tempo 1000 hors de 1 à 999 : écrit 999" },
          { "tempo(\"1:1\", 999)" } },
        { "tempo not a number",
          [] (Song& s) { s.tempo = std::nan (""); },
          { "tempo nan hors de 1 à 999 : écrit 120" },
          { "tempo(\"1:1\", 120)" } },
        { "6/8", [] (Song& s) { s.setTimeSignature (6, 8); }, {}, { "time_signature(\"1:1\", \"6/8\")" } },
        { "5/12",
          [] (Song& s) { s.setTimeSignature (5, 12); },
          { "mesure 5/12 que le format Luam ne sait pas écrire : écrite 2/4" },
          { "time_signature(\"1:1\", \"2/4\")" } },
        { "no beats in a bar",
          [] (Song& s) { s.beatsInBar = 0; },
          { "mesure à 0 temps écrite à 1 temps" },
          { "time_signature(\"1:1\", \"1/4\")" } },
        { "key -3", [] (Song& s) { s.keyFifths = -3; }, {}, { "key_signature(\"1:1\", \"Eb major\")" } },
        { "key 9", [] (Song& s) { s.keyFifths = 9; }, {}, { "key_signature(\"1:1\", \"C# major\")" } },
        { "pedal notes",
          [] (Song& s) { s.notes.push_back (note (0, 1, 36, 2)); },
          {},
          { "track \"Orgue\" { staves = 3 }",
            "notes(\"1:1\", \"Orgue\", { {0, \"C2\", 6720} }, { hand = \"pedal\" })" } },
        { "organ events",
          [] (Song& s)
          {
              s.preset = "plein-jeu";
              OrganEvent preset, manuals, expression;
              // The kind of the first event is left at its default, which is written as a preset
              // change. Beat 4 is the start of bar 2 in 4/4, hence 2:1:0.
              preset.beat = 4;
              preset.preset = "tutti";
              preset.manual = "recit";
              manuals.kind = OrganEvent::manualsChange;
              manuals.right = "go";
              manuals.pedal = "ped";
              expression.kind = OrganEvent::expressionChange;
              // Written on the controller scale of 0 to 127: 0.5 * 127 = 63.5, with the fraction
              // kept.
              expression.expression = 0.5f;
              s.organEvents = { preset, manuals, expression };
          },
          {},
          { "track \"Orgue\" { staves = 2, preset = \"plein-jeu\" }",
            "preset(\"2:1:0\", \"Orgue\", \"tutti\", { manual = \"recit\" })",
            "manuals(\"1:1:0\", \"Orgue\", { right = \"go\", pedal = \"ped\" })",
            "cc(\"1:1:0\", \"Orgue\", \"expression\", 63.5)" } },
        { "names the reader refuses",
          [] (Song& s)
          {
              // The space here and the accent in the manual's name each break the rule for names,
              // which makes the two names counted. Only the names are left out: the track line and
              // the preset change are still written without them.
              s.preset = "plein jeu";
              OrganEvent preset;
              preset.preset = "tutti";
              preset.manual = juce::String::fromUTF8 ("récit");
              s.organEvents = { preset };
          },
          { "2 noms de jeux ou de claviers omis : lettres, chiffres et - seulement" },
          { "track \"Orgue\" { staves = 2 }", "preset(\"1:1:0\", \"Orgue\", \"tutti\")" } },
        { "marks",
          [] (Song& s) {
              // Each mark is a beat, a text and a kind: 0 for a chord, 1 for free text, 2 for a
              // rehearsal mark. Chords and free texts are both written as marker, so the reader
              // has to tell them apart by their text. "Refrain" given as a chord and "C7" given as
              // free text would thus change kind, which makes the two in the warning. The blank
              // text is dropped, and " B " is trimmed and moved to 1:1.
              s.marks = {
                  { 0, "Am", 0 }, { 1, "Refrain", 0 }, { 2, "   ", 1 }, { -1, " B ", 2 }, { 3, "C7", 1 }
              };
          },
          { "marque vide omise", "1 marque avant le début, écrite en 1:1",
            "2 marques relues avec un autre genre (accord / texte libre)" },
          { "marker(\"1:1:0\", \"Am\")", "marker(\"1:2:0\", \"Refrain\")", "rehearsal(\"1:1:0\", \"B\")" } },
        { "notes to mend",
          [] (Song& s)
          {
              // The note without length is kept at beat 2, tick 13440, with a length of one tick.
              // The note at -0.5 moves to 0 and keeps its full beat. Pitch 128 and the start that
              // is not a number cannot be mended, so those notes are dropped. The expected line
              // keeps the order of the list, not of the starts.
              s.notes.push_back (note (2, 0, 62));
              s.notes.push_back (note (-0.5, 1, 64));
              s.notes.push_back (note (3, 1, 128));
              s.notes.push_back (note (std::nan (""), 1, 65));
              s.notes.back().finger = 0;
              // Only the finger is dropped, not the note. The warning counts this one alone, and
              // not the 0 set on the dropped note.
              s.notes[0].finger = 7;
          },
          { "1 note omise : hauteur hors de 0 à 127", "1 note omise : début ou durée non numérique",
            "1 note avant le début, ramenée en 1:1", "1 note de durée nulle ou négative, écrite à un tic",
            "1 doigté hors de 1 à 5 omis" },
          { "notes(\"1:1\", \"Piano\", { {0, \"C4\", 6720}, {13440, \"D4\", 1}, {0, \"E4\", 6720} }, { hand "
            "= \"right\" })" } },
        { "overlaps",
          [] (Song& s)
          {
              // The right hand's C4 lasts from 0 to 1, this one from 0.5 to 1.5, and the next
              // starts exactly at 1.5, so just one pair overlaps.
              s.notes.push_back (note (0.5, 1, 60, 1)); // overlaps the right hand's C4
              s.notes.push_back (note (1.5, 1, 60, 0)); // touches the left hand's C4: no overlap
          },
          { "1 recouvrement de notes de même hauteur (unisson des deux mains compris) : à la relecture, la "
            "plus ancienne est raccourcie ou perdue" },
          {} },
        { "too long",
          [] (Song& s) { s.notes.push_back (note (79999.5, 1, 62)); },
          { "Morceau de plus de 80 000 temps : le lecteur Luam refusera ce fichier." },
          { "-- Mesure 20000",
            "notes(\"20000:1\", \"Piano\", { {23520, \"D4\", 6720} }, { hand = \"right\" })" } },
        { "spelling",
          [] (Song& s)
          {
              // Without a spelling the black key 61 is written as a number, since choosing C# or
              // Db would add something the song does not say. White keys such as 21 need no such
              // care and get their name, A0.
              s.notes = { note (0, 1, 61), note (1, 1, 61), note (2, 1, 59), note (3, 1, 21) };
              s.notes[1].spelling = -1;
              // The octave goes with the letter and not with the sound: pitch 59 is B3, but
              // spelled with a flat it is Cb4.
              s.notes[2].spelling = -1;
          },
          {},
          { "notes(\"1:1\", \"Piano\", { {0, \"61\", 6720}, {6720, \"Db4\", 6720}, {13440, \"Cb4\", 6720}, "
            "{20160, \"A0\", 6720} }, { hand = \"right\" })" } },
    };

    for (const auto& row : cases)
    {
        auto song = oneNoteSong();
        row.change (song);
        juce::StringArray warnings;
        const auto text = writeLuam (song, {}, {}, &warnings);

        std::vector<std::string> got;
        for (const auto& w : warnings)
            got.push_back (w.toStdString());
        // Compared whole, so an extra warning fails the row just as a missing one does. The lines
        // below need only be present somewhere in the text.
        EXPECT_EQ (got, row.warnings) << row.name;

        for (const auto& line : row.lines)
            EXPECT_TRUE (hasLine (text, juce::String::fromUTF8 (line.c_str())))
                << row.name << ": " << line << "\n"
                << text;
    }

    // The copyright line.
    EXPECT_TRUE (hasLine (writeLuam (oneNoteSong(), {}, "CC0", nullptr), "  copyright = \"CC0\","));
    // Notes of one bar: at most three notes lines, each at beat 1 of the bar, never split.
    auto song = oneNoteSong();
    // Eight beats from beat 2 cross two bar lines, yet the note stays a single entry of 8 * 6720 =
    // 53760 ticks in the bar where it starts.
    song.notes.push_back ({ 2.0, 8.0, 48, 1 });
    // Bar 2 starts at beat 4, so this note lies one beat, or 6720 ticks, into it.
    song.notes.push_back ({ 5.0, 1.0, 50, 1 });
    const auto text = writeLuam (song, {}, {}, nullptr);
    EXPECT_TRUE (
        hasLine (text, "notes(\"1:1\", \"Piano\", { {13440, \"C3\", 53760} }, { hand = \"left\" })"));
    EXPECT_TRUE (hasLine (text, "notes(\"2:1\", \"Piano\", { {6720, \"D3\", 6720} }, { hand = \"left\" })"));
}

/** The parts of a song that a round trip through Luam keeps. */
void expectSameSong (const Song& a, const Song& b, const juce::String& name)
{
    EXPECT_EQ (a.title, b.title) << name;
    EXPECT_EQ (a.composer, b.composer) << name;
    // Exact equality with no tolerance: the written number must read back as the very same double.
    EXPECT_EQ (a.tempo, b.tempo) << name;
    EXPECT_EQ (a.timeSignatureNumerator(), b.timeSignatureNumerator()) << name;
    EXPECT_EQ (a.timeSignatureDenominator(), b.timeSignatureDenominator()) << name;
    EXPECT_EQ (a.keyFifths, b.keyFifths) << name;
    // Must stop here on a mismatch, since the loop below uses the same index in both lists. It
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ (a.notes.size(), b.notes.size()) << name;
    for (size_t i = 0; i < a.notes.size(); ++i)
    {
        const auto& x = a.notes[i];
        const auto& y = b.notes[i];
        EXPECT_TRUE (x.start == y.start && x.length == y.length && x.pitch == y.pitch && x.hand == y.hand
                     && x.finger == y.finger && x.foot == y.foot && x.spelling == y.spelling)
            << name << " note " << i;
    }
    ASSERT_EQ (a.marks.size(), b.marks.size()) << name;
    for (size_t i = 0; i < a.marks.size(); ++i)
        EXPECT_TRUE (a.marks[i].beat == b.marks[i].beat && a.marks[i].text == b.marks[i].text
                     && a.marks[i].kind == b.marks[i].kind)
            << name;
}

// Uses EXPECT and not ASSERT because a function that returns a value cannot hold a fatal
// assertion. After a failed read the caller still gets a song and goes on comparing it.
Song readBack (const juce::String& text)
{
    Song song;
    juce::String error;
    EXPECT_TRUE (readLuamText (text, "x", song, error)) << error;
    return song;
}

TEST (LuamWriter, RoundTripsKeepTheSong)
{
    for (const auto& song : builtInSongs())
        expectSameSong (song, readBack (writeLuam (song, {}, {}, nullptr)), song.title);

    // The two embedded sets are walked by one loop, through their lists of resource names.
    const std::pair<const char* const*, int> sets[] = {
        { CourseSongsData::namedResourceList, CourseSongsData::namedResourceListSize },
        { TraditionalSongsData::namedResourceList, TraditionalSongsData::namedResourceListSize }
    };
    for (const auto& [names, count] : sets)
    {
        for (int i = 0; i < count; ++i)
        {
            int size = 0;
            // The loop does not know which set a name belongs to, so it asks the first and turns
            // to the second when that returns null. The call that finds the resource also fills in
            // its size.
            const char* data = CourseSongsData::getNamedResource (names[i], size);
            if (data == nullptr)
                data = TraditionalSongsData::getNamedResource (names[i], size);
            Song song;
            juce::String error;
            ASSERT_TRUE (readLuamData (data, (size_t) size, names[i], song, error)) << error;

            // Compares the song read from the resource with the song read from the rewritten text.
            // The two texts themselves may differ in layout.
            const auto again = readBack (writeLuam (song, {}, {}, nullptr));
            expectSameSong (song, again, names[i]);
            // Checked here because expectSameSong leaves out the instrument, as it does the preset
            // and the organ events.
            EXPECT_EQ (again.instrument, song.instrument);
        }
    }

    // Marks and an organ song come back too.
    auto organ = oneNoteSong();
    organ.preset = "tutti";
    // Each text suits its kind, so all three marks can come back unchanged: "Am" reads as a chord,
    // "Refrain" as free text, and "B" is written as a rehearsal mark.
    organ.marks = { { 0, "Am", 0 }, { 2, "Refrain", 1 }, { 4, "B", 2 } };
    OrganEvent expression;
    expression.kind = OrganEvent::expressionChange;
    expression.expression = 1.0f;
    organ.organEvents = { expression };
    const auto back = readBack (writeLuam (organ, {}, {}, nullptr));
    expectSameSong (organ, back, "organ");
    EXPECT_EQ (back.preset, "tutti");
    EXPECT_EQ (back.organEvents.size(), 1u);
}

TEST (LuamWriter, WhatTheReaderGaveComesBackWithoutWarnings)
{
    // Each of these once changed on the way back with nothing said.
    auto song = oneNoteSong();
    // Line ends must come back byte for byte: the pair here, and the lone carriage return in the
    // composer, must not be turned into plain line feeds.
    song.title = "Titre\r\nsur deux lignes";
    song.composer = "Compositeur\rX";
    song.marks = { { 0, "Refrain\nbis", 1 }, { 1, "Co\rda", 1 } };
    song.notes.push_back (note (1, 1, 61)); // no spelling
    song.instrument = {};                   // the track names none
    OrganEvent expression;
    expression.kind = OrganEvent::expressionChange;
    // This is 0.5, written as 63.5. The events are compared exactly below, so rounding to a whole
    // controller value would fail the test.
    expression.expression = (float) (63.5 / 127.0);
    song.organEvents = { expression };

    // The same song serves every round; only the instrument changes, and each round collects its
    // warnings in a new list.
    for (const juce::String instrument : { "", "organ", "harpsichord" })
    {
        song.instrument = instrument;
        juce::StringArray warnings;
        const auto back = readBack (writeLuam (song, {}, {}, &warnings));
        EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("; ");
        expectSameSong (song, back, "instrument " + instrument);
        EXPECT_EQ (back.instrument, instrument);
        EXPECT_EQ (back.organEvents, song.organEvents);
    }
}

TEST (LuamWriter, ASongStartingAfterItsFirstBarStaysOnTheTickGrid)
{
    // The reader moves such a song back to its first note's bar. Moved in beats, a note one
    // tick after a bar line came out a rounding error away from its tick, and the song
    // written and read again was no longer the song read.
    struct Case
    {
        const char* metre;
        const char* notes;
        // Counted from the start of the bar that holds the first note, which becomes bar 1.
        int64_t firstTick; // after the move
        size_t marksKept;  // of "Avant" at 1:1 and "Ici" at 2:1:1
    };
    // The beat follows the metre. In the second row beat 4 and tick 6719 give 26879, the last tick
    // of a 4/4 bar. In 3/8 a beat is 3360 ticks, so beat 2 with an offset of 7 gives 3367. In 5/16
    // it is 1680, so beat 5 and one tick give 6721. Only the first row starts in bar 2, early
    // enough to keep the mark at 2:1:1.
    const Case cases[] = {
        { "4/4", "notes('2:1', 'Piano', { {1, 'C4', 6720} }, { hand = 'right' })", 1, 1 },
        { "4/4", "notes('7:4:6719', 'Piano', { {0, 61, 3}, {2, 'Eb5', 5} })", 3 * 6720 + 6719, 0 },
        { "3/8", "notes('5:2', 'Piano', { {7, 'G3', 11} }, { times = 3, length = '1 bar' })", 3360 + 7, 0 },
        { "5/16", "notes('40:5:1', 'Piano', 'C4 D4 E4')", 4 * 1680 + 1, 0 },
    };

    for (const auto& c : cases)
    {
        const auto text = std::string ("song { format = 'luam', version = '0.5' }\ntrack 'Piano' { }\n")
                          + "time_signature('1:1', '" + c.metre + "')\nmarker('1:1', 'Avant')\n"
                          + "marker('2:1:1', 'Ici')\n" + c.notes + "\n";
        Song song;
        juce::String error;
        ASSERT_TRUE (readLuamData (text.data(), text.size(), "x", song, error)) << error;
        // Puts the earliest note first for the check below. The song read back is sorted too, so
        // the order of writing does not affect the comparison.
        song.sort();
        ASSERT_FALSE (song.notes.empty());
        // Exact equality is intended: the start must be the double that one division of the whole
        // tick gives, not a sum of beats that comes close to it.
        EXPECT_EQ (song.notes[0].start, (double) c.firstTick / 6720.0) << c.notes;

        juce::StringArray warnings;
        auto back = readBack (writeLuam (song, {}, {}, &warnings));
        back.sort();
        EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("; ");
        EXPECT_EQ (back.notes, song.notes) << c.notes;
        EXPECT_EQ (back.marks, song.marks) << c.notes;
        EXPECT_EQ (song.marks.size(), c.marksKept) << "marks before the new start are dropped: " << c.notes;
    }
}

// Gives each test its own empty folder and deletes it with all its contents afterwards, so tests
// may leave files behind and count what they find.
class LuamSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This only picks an unused name in the system's temporary directory; the folder itself is
        // made by the next call. If that fails, the test body does not run.
        folder = juce::File::createTempFile ("luam-save");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
};

TEST_F (LuamSave, WritesThroughATemporaryFile)
{
    // The folder sub does not exist yet, so the save has to create it as well.
    const auto target = folder.getChildFile ("sub/Gamme.luam");
    juce::String error;
    ASSERT_TRUE (saveLuamFile (oneNoteSong(), target, error, { "Gamme" })) << error;
    EXPECT_EQ (target.loadFileAsString(), writeLuam (oneNoteSong(), { "Gamme" }, {}, nullptr));

    auto changed = oneNoteSong();
    changed.tempo = 60;
    // The target exists by now, so this save has to replace it.
    ASSERT_TRUE (saveLuamFile (changed, target, error)) << error;
    EXPECT_TRUE (target.loadFileAsString().contains ("tempo(\"1:1\", 60)"));
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (
                   juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
               1)
        << "no temporary file is left";
    // The count above passes over hidden files, so names that start with a dot are looked for
    // separately.
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
}

TEST_F (LuamSave, FailuresKeepTheFormerFile)
{
    juce::String error;

    // The folder cannot be created: a file stands where it should be.
    const auto blocker = folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    // The message names the folder that could not be made, not the file that was to be saved.
    EXPECT_FALSE (saveLuamFile (oneNoteSong(), blocker.getChildFile ("a.luam"), error));
    EXPECT_EQ (error, juce::String::fromUTF8 ("Impossible de créer le dossier ") + blocker.getFullPathName());

    // The target is a folder: the rename fails and the folder stays.
    const auto taken = folder.getChildFile ("taken.luam");
    ASSERT_TRUE (taken.createDirectory());
    EXPECT_FALSE (saveLuamFile (oneNoteSong(), taken, error));
    EXPECT_EQ (error, juce::String::fromUTF8 ("Impossible d'écrire ") + taken.getFullPathName());
    EXPECT_TRUE (taken.isDirectory());

    // A full disk, made with a file size limit: the write fails and the former file stays whole.
    const auto target = folder.getChildFile ("Long.luam");
    ASSERT_TRUE (target.replaceWithText ("former"));
    auto big = oneNoteSong();
    // Brings the song to 2000 notes. At 15 characters or more for each, the text runs far past the
    // 4096 bytes allowed below.
    for (int i = 1; i < 2000; ++i)
        big.notes.push_back ({ (double) i, 1.0, 60 + i % 12 });

    rlimit saved{};
    getrlimit (RLIMIT_FSIZE, &saved);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write return an error, which is what a full disk looks like to the code under test.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the handler are restored. The limit
    // covers the whole process, so the output of a failing check could run into it too.
    const bool saved_ok = saveLuamFile (big, target, error);
    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (saved_ok);
    EXPECT_EQ (error, juce::String::fromUTF8 ("Impossible d'écrire ") + target.getFullPathName());
    // The new text reaches the target only once it is written in full, so a write that breaks off
    // leaves the old content in place.
    EXPECT_EQ (target.loadFileAsString(), "former");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0)
        << "the temporary file is removed";
}
} // namespace
