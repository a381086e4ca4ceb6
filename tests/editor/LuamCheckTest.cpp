// The Luam feature check: what the editor would lose from a Luam text, its header comments and
// its rights, and that it stays in step with the Luam writer.

#include "editor/LuamCheck.h"

#include "i18n/Utf8.h"
#include "song/luam/Writer.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace mv::editor;

namespace
{
// Many rows expect these two display names, so they are spelt once here. They stay raw UTF-8
// literals because the tables hold `const char*`; utf8List or utf8 converts them when a comparison
// is made.
const char* const repeats = "reprises (développées à l'ouverture)";
const char* const velocities = "nuances et vélocités";

// Runs the whole check and keeps one part of its result. The list comes back in the order the
// check reports it, and the tests compare that order too.
juce::StringArray lostSignsOf (const char* text)
{
    return checkLuamFeatures (std::string_view (text)).lostSigns;
}

// Converts each literal through utf8() because the names hold accented letters, which the plain
// juce::String constructor for `const char*` does not accept. Order and duplicates are kept, so
// the result can be compared directly with a reported list.
juce::StringArray utf8List (std::initializer_list<const char*> texts)
{
    juce::StringArray list;
    for (const auto* text : texts)
        list.add (utf8 (text));
    return list;
}

/** A song using everything the Luam writer can write. */
Song everyWriterFeature()
{
    Song song;
    song.title = utf8 ("Valse à \"trois\" temps");
    song.composer = "J. Dupont";
    song.tempo = 96.5;
    // Three beats a bar puts the events and marks below, at beats 0, 3 and 6, on the starts of
    // bars 1, 2 and 3.
    song.setTimeSignature (3, 4);
    song.keyFifths = -3;
    song.instrument = "organ";
    song.preset = "plein-jeu";

    // The kind is left at its default for this event; the two after it set theirs explicitly.
    OrganEvent preset;
    preset.beat = 3.0;
    preset.preset = "bourdon";
    preset.manual = "great";
    OrganEvent manuals;
    manuals.kind = OrganEvent::manualsChange;
    manuals.beat = 6.0;
    manuals.right = "swell";
    manuals.left = "great";
    manuals.pedal = "pedal";
    OrganEvent expression;
    expression.kind = OrganEvent::expressionChange;
    expression.beat = 6.0;
    expression.expression = 0.5f;
    song.organEvents = { preset, manuals, expression };

    // The text marker holds `>` and `mf` on purpose: in a notes line they would count as
    // velocities, in a marker's text they must not.
    song.marks = { { 0.0, "C", SongMark::chordSymbol },
                   { 3.0, utf8 ("doux > fort, mf"), SongMark::textMarker },
                   { 6.0, "A", SongMark::rehearsalMark } };

    // Both black-key spellings (-1 and 1), fingered and unfingered notes, a left-hand note and
    // hand 2 with two foot values all occur, so each optional part of a written note gets a chance
    // to appear.
    song.notes = {
        { 0.0, 1.0, 60, 0, 1, 0, 0 }, { 1.0, 0.5, 61, 0, 2, 0, -1 }, { 1.5, 0.5, 63, 0, 3, 0, 1 },
        { 2.0, 1.0, 66, 0, 0, 0, 0 }, { 0.0, 3.0, 48, 1, 5, 0, 0 },  { 3.0, 3.0, 36, 2, 0, 1, 0 },
        { 3.0, 1.5, 38, 2, 0, 4, 0 }, { 7.0, 0.25, 70, 0, 4, 0, 0 },
    };
    return song;
}
} // namespace

// Keeps the check in step with the writer: a call or key that this song makes the writer produce,
// but that the check does not know as kept, turns up in lostSigns and fails here. A new writer
// feature has to be added to everyWriterFeature to be covered.
TEST (LuamCheck, TheWritersOwnOutputLosesNothing)
{
    const auto song = everyWriterFeature();
    // The empty entry and the two leading spaces must survive: a comment line loses one space
    // after its dashes, not all of them, and a blank comment is still an entry.
    const juce::StringArray comments{ "Relu par Anne", "", utf8 ("  deux espaces, accents éàü") };
    // Quotes, a tab, a backslash and a CR LF pair have to be escaped by the writer and decoded
    // again by the check, or the comparison of the rights below fails.
    const auto rights = utf8 ("© 2024 \"Éditions\"\ttab\\slash\r\nligne");

    juce::StringArray warnings;
    const auto text = writeLuam (song, comments, rights, &warnings);
    // Without this guard the test could pass for the wrong reason: a feature the writer left out
    // cannot be reported as lost, so an empty list would prove nothing about it.
    ASSERT_TRUE (text.contains ("preset(") && text.contains ("manuals(") && text.contains ("cc(")
                 && text.contains ("marker(") && text.contains ("rehearsal(") && text.contains ("foot = ")
                 && text.contains ("finger = ") && text.contains ("key_signature(")
                 && text.contains ("pedal"))
        << text;

    const auto check = checkLuamFeatures (text);
    EXPECT_TRUE (check.lostSigns.isEmpty()) << check.lostSigns.joinIntoString ("; ");
    EXPECT_EQ (check.rights, rights);

    // The writer's own title line comes first, then the comments as given.
    juce::StringArray expected{ song.title };
    expected.addArray (comments);
    EXPECT_EQ (check.headerComments, expected);
}

// Each row compares the complete list, so it pins the names, the merging of duplicates and the
// order together. An empty list means the text can be edited without loss.
TEST (LuamCheck, LostSignsOfTexts)
{
    struct Case
    {
        const char* text;
        // An initializer_list only points at its elements. They live as long as `cases` because
        // the table is brace-initialised in place; a Case copied into something longer-lived would
        // be left pointing at dead arrays.
        std::initializer_list<const char*> lost;
    };

    // A tempo, metre or key at the start is kept by the song, so it takes a second one to be
    // reported. In the metre and key row the second key is written before the second metre, yet
    // the metre is listed first: those changes follow a fixed order, not the order of the text.
    const Case cases[] = {
        // Repeats are one sign, however they are written.
        { "repeat_start(\"1:1\")\nnotes(\"1:1\", \"Piano\", \"C4\")\nrepeat_end(\"2:1\")\nending(\"3:1\", 2)",
          { repeats } },
        // Changes of tempo, metre and key come last, after every other sign.
        { "tempo(\"1:1\", 90)\ntempo(\"2:1\", 100)\nslur(\"1:1\", \"2:1\")",
          { "liaisons d'expression (slur)", "changements de tempo" } },
        { "time_signature(\"1:1\", \"3/4\")\nkey_signature(\"1:1\", \"G major\")\n"
          "key_signature(\"3:1\", \"D major\")\ntime_signature(\"2:1\", \"4/4\")",
          { "changements de mesure", "changements d'armure" } },
        // An unknown key of a kept call, and every key inside it.
        { "song { title = \"x\", requires = { luam = \"0.5\", organ = true } }",
          { "song : requires", "song : luam", "song : organ" } },
        { "track \"Piano\" { instrument = \"piano\", volume = 3 }", { "track : volume" } },
        // Velocities, as an option, as marks in a compact line and as a fourth value.
        { "notes(\"1:1\", \"Piano\", \"C4 D4\", { hand = \"right\", velocity = 80 })", { velocities } },
        { "notes(\"1:1\", \"Piano\", \"mf C4 D4\")", { velocities } },
        { "notes(\"1:1\", \"Piano\", \"C4> D4\")", { velocities } },
        { "notes(\"1:1\", \"Piano\", [[C4 D4 | p E4]])", { velocities } },
        { "notes(\"1:1\", \"Piano\", { {0, \"C4\", 480, 90} })", { velocities } },
        { "notes(\"1:1\", \"Piano\", { {0, \"C4\", 480, finger = 2, foot = \"rightToe\"} })", {} },
        { "notes(\"1:1\", \"Piano\", { {0, 'C4', 1e-3} }, { hand = \"left\" })", {} },
        // Unknown options of notes are named by call and key.
        { "notes(\"1:1\", \"Piano\", \"C4\", { hand = \"left\", gate = 0.5 })", { "notes : gate" } },
        { "notes(\"1:1\", \"Piano\", \"C4\", { voice = 2, staff = 1 })",
          { "voix (voice)", "portée imposée (staff)" } },
        // The same characters outside a notes call, in comments or in strings, mean nothing.
        { "song { title = \"A > B, mf\" }\nmarker(\"1:1\", \"p > f_^@\")", {} },
        { "-- repeat_start(\"1:1\")\n--[[ slur(\"1:1\") ]]\nmarker(\"1:1\", \"a \\\" repeat_start(\")", {} },
        // Unknown calls are named by themselves.
        { "swing(\"1:1\", 0.6)\nchord(\"1:1\", \"C\")\nchords { }", { "swing", "accords datés (chord)" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (lostSignsOf (c.text), utf8List (c.lost));
    }
}

// Header comments are read up to the first statement, so the comment after the song block is left
// out. Repeated lines are kept, and a block comment is skipped without ending the header.
TEST (LuamCheck, HeaderCommentsAreTheLineCommentsBeforeTheFirstStatement)
{
    const auto check = checkLuamFeatures (std::string_view ("-- Titre\n"
                                                            "--Titre\n"
                                                            "--  deux espaces   \r\n"
                                                            "--[[ bloc\n jamais gardé ]]\n"
                                                            "--\n"
                                                            "song { title = \"x\" }\n"
                                                            "-- après\n"));
    // `--Titre` and `-- Titre` give the same text, since at most one space after the dashes is
    // dropped. `--  deux espaces   ` followed by CR LF keeps its second leading space but loses
    // the trailing spaces and the CR; a bare `--` gives an empty entry.
    EXPECT_EQ (check.headerComments, (juce::StringArray{ "Titre", "Titre", " deux espaces", "" }));
}

TEST (LuamCheck, RightsAreTheSongHeadersCopyright)
{
    // Lua's numeric escapes are decimal: `\065` is character 65, an A. Read as octal it would be
    // 53, the digit 5.
    EXPECT_EQ (
        checkLuamFeatures (std::string_view ("song { title = \"x\", copyright = 'A\\'s \\065\\n' }")).rights,
        "A's A\n");
    // A long string opened with two equals signs closes only at a bracket with the same two, so
    // the inner `]]` is text. The newline right after the opening bracket is not part of the
    // value.
    EXPECT_EQ (
        checkLuamFeatures (std::string_view ("song { copyright = [==[\nDomaine ]] public]==] }")).rights,
        "Domaine ]] public");
    // Only the value of the copyright key: a later text is no rights.
    EXPECT_EQ (checkLuamFeatures (std::string_view ("song { copyright = nil, title = \"x\" }")).rights, "");
    // The key counts only inside the song header; the same key in another call gives no rights.
    EXPECT_EQ (checkLuamFeatures (std::string_view ("marker(\"1:1\", { copyright = \"x\" })")).rights, "");
}

// The editor may be given any text, so a string, comment or bracket left open must end the scan at
// the end of the text. One string stops right after a backslash, where an escape has no character
// left to read.
TEST (LuamCheck, UnfinishedTextsEndTheScanQuietly)
{
    for (const char* text : { "song { title = [==[ jamais fermé", "notes(\"1:1\", \"Piano\", \"mf C4",
                              "--[[ commentaire ouvert", "song { title = \"\\", "((((((" })
    {
        SCOPED_TRACE (text);
        const auto check = checkLuamFeatures (std::string_view (text));
        EXPECT_TRUE (check.headerComments.isEmpty());
    }
    // What was read before the text ran out still counts: the `mf` in the unclosed long string is
    // reported.
    EXPECT_EQ (lostSignsOf ("notes(\"1:1\", \"Piano\", [[mf C4"), utf8List ({ velocities }));
}

TEST (LuamCheck, VelocityMarks)
{
    // A dynamic counts only as a whole word between spaces, tabs, bars or the ends of the text, so
    // `fp4` and `mfx` are none, while `C4|ff` holds one. The signs `@`, `'`, `_`, `^` and `>`
    // count even when attached to a note.
    const std::pair<const char*, bool> cases[] = {
        { "C4 D4 [C4 E4 G4]/2~", false },
        { "F4 G4 fp4", false },
        { "mfx C4", false },
        { "", false },
        { "mf C4", true },
        { "C4|ff", true },
        { "C4\tp", true },
        { "sfz", true },
        { "C4@90", true },
        { "C4' D4", true },
        { "C4_", true },
        { "C4^", true },
        { "C4> D4", true },
        { "rfz | C4", true },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (hasVelocityMarks (juce::String (text)), expected) << text;
}

// Names are chosen in steps: a known call or key has a French name, an unknown key is shown as
// "call : key", and an unknown call without a key by its own name.
TEST (LuamCheck, DisplayNames)
{
    EXPECT_EQ (lostSignName ("repeat_end", ""), utf8 (repeats));
    EXPECT_EQ (lostSignName ("swing", ""), "swing");
    EXPECT_EQ (lostSignName ("track", "dynamic"), utf8 (velocities));
    EXPECT_EQ (lostSignName ("track", "gate"), "track : gate");

    juce::StringArray signs;
    // repeat_start and ending share one display name, and a name already in the list is not added
    // again, so three additions leave two entries.
    addLostSign (signs, "repeat_start", "");
    addLostSign (signs, "ending", "");
    addLostSign (signs, "notes", "pickup");
    EXPECT_EQ (signs, utf8List ({ repeats, "anacrouse (pickup)" }));

    // The assertion stops the test before the lines below dereference the result. A null result,
    // as for repeat_start, means that no part of the call is kept.
    ASSERT_NE (findKeptLuamCall ("notes"), nullptr);
    EXPECT_TRUE (findKeptLuamCall ("notes")->keeps ("fingers"));
    EXPECT_FALSE (findKeptLuamCall ("notes")->keeps ("velocity"));
    EXPECT_EQ (findKeptLuamCall ("repeat_start"), nullptr);
}
