/*
 * Checks how MusicXML text becomes notes, marks and score settings, and which French message a
 * refusal gives. The tests are mainly tables: a row holds a small fragment and the values expected
 * from it, and the fragment or a case name is printed on failure. Whole scores go through readText
 * or readMusicXmlText, where a refusal comes back as a flag and an error string. Single steps such
 * as readMusicXmlPart and readPitch raise ParseFailure instead, which failureOf turns into a
 * comparable message. Key, metre, tempo and jumps gather in an ImportedScore, so a test that looks
 * at them passes its own.
 */
#include "MusicXmlTestScores.h"
#include "formats/MusicXmlSteps.h"
#include "formats/ParseFailure.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace mv;
using namespace mv::score;
using namespace xmltest;

namespace
{
// Parses one fragment into the tree the reader's steps take. Callers dereference the result at
// once, so the fragment must be well-formed XML with a single root.
std::unique_ptr<juce::XmlElement> element (const std::string& text)
{
    auto xml = juce::parseXML (utf8 (text));
    // EXPECT rather than ASSERT, because a fatal assertion returns nothing and so cannot stand in
    // a function that returns a value.
    EXPECT_NE (xml, nullptr) << text;
    return xml;
}

/** The message of the ParseFailure the work raises, or "(none)". */
juce::String failureOf (const std::function<void()>& work)
{
    // Only ParseFailure is turned into a message. Another exception type passes through to the
    // test framework and fails the test, so it cannot be mistaken for a refusal or for "(none)".
    try
    {
        work();
    }
    catch (const ParseFailure& failure)
    {
        return failure.message;
    }
    return "(none)";
}

// Wraps the measures in a part element and runs the real part reader on it. The score belongs to
// the caller, who can look at it afterwards or hand the same one to a second call to imitate a
// score of several parts. The parsed tree is a temporary that lives until the return expression
// ends.
ImportedPart readPart (const std::string& measures, ImportedScore& score)
{
    return readMusicXmlPart (*element ("<part id=\"P1\">" + measures + "</part>"), score);
}

// For tests that look at the part alone: the score gathered on the way is dropped.
ImportedPart readPart (const std::string& measures)
{
    ImportedScore score;
    return readPart (measures, score);
}

// The three values of a note that the cursor tests compare. The defaulted comparison is exact on
// doubles, so expected times must be fractions that binary holds exactly, such as 240/480 = 0.5.
struct Placed
{
    double start;
    double length;
    int pitch;

    bool operator== (const Placed&) const = default;
};

void PrintTo (const Placed& p, std::ostream* out) { *out << p.pitch << "@" << p.start << "+" << p.length; }

// Keeps the order in which the reader stored the notes, so comparing two lists also checks that
// order and not just the set of notes.
std::vector<Placed> placed (const ImportedMeasure& m)
{
    std::vector<Placed> result;
    for (const auto& n : m.notes)
        result.push_back ({ n.start, n.length, n.pitch });
    return result;
}
} // namespace

TEST (MusicXmlReader, RootsAndUnreadableText)
{
    // A score-partwise root is not enough: without a part, or with nothing but a rest, the file is
    // refused for having no notes. The last row writes its element names with capitals and is
    // still read, so names match whatever their case.
    const struct
    {
        std::string text;
        juce::String message; // empty: read
    } cases[] = {
        { "<score-timewise version=\"4.0\"><part id=\"P1\"/></score-timewise>",
          utf8 ("Format MusicXML « score-timewise » non géré : exportez la partition en « partwise ».") },
        { "<opus><title>Recueil</title></opus>",
          "Ce fichier XML n'est pas une partition MusicXML (score-partwise attendu)." },
        { "<score-partwise/>", "Aucune note dans ce fichier MusicXML." },
        { partwise ({ measure (divisions ("1") + rest ("4")) }), "Aucune note dans ce fichier MusicXML." },
        { "<Score-Partwise><Part id=\"P1\"><Measure><Attributes><Divisions>1</Divisions></Attributes>"
          "<Note><Pitch><Step>C</Step><Octave>4</Octave></Pitch><Duration>1</Duration></Note>"
          "</Measure></Part></Score-Partwise>",
          {} },
    };
    for (const auto& c : cases)
    {
        const auto r = readText (c.text);
        EXPECT_EQ (r.ok, c.message.isEmpty()) << c.text;
        // Checked for the readable row as well, where the error must have stayed empty.
        EXPECT_EQ (r.error, c.message) << c.text;
    }

    // Three ways to be no XML at all: nothing, bare words, and tags left open. Only the start of
    // the message is compared, so the detail that follows it may vary.
    for (const auto* text : { "", "plain words", "<score-partwise><part>" })
    {
        const auto r = readText (text);
        EXPECT_FALSE (r.ok);
        EXPECT_TRUE (r.error.startsWith ("XML illisible : ")) << r.error;
    }
}

TEST (MusicXmlReader, CursorChordsBackupAndVoices)
{
    // Times are durations divided by the divisions. In the first row 240/480 puts C at 0 for 0.5;
    // the chord note E shares C's start instead of moving on; D starts at 0.5 and leaves the
    // cursor at 1.0. The backup of 480 takes off one beat, so the low C starts at 0 and its 960
    // units last 2 beats.
    const struct
    {
        const char* name;
        std::string content;
        // Notes in document order, not in order of time: the first row's low C starts at 0 but
        // stands last. Grace and cue notes are left out, yet the cue's duration still moves the
        // cursor, so in the second row E starts at 2.0, after one beat of cue and one of rest.
        std::vector<Placed> notes;
        // The furthest point the cursor reached, not the end of the last note. In the third row
        // the forward reaches 8/2 = 4 beats before the backup returns to 0, and the length stays
        // 4.0 although the notes end at 2.0.
        double length;
    } cases[] = {
        { "divisions 480, a chord and a backup",
          divisions ("480") + note ("C", 4, "240") + note ("E", 4, "240", "<chord/>") + note ("D", 4, "240")
              + "<backup><duration>480</duration></backup>" + note ("C", 3, "960"),
          { { 0.0, 0.5, 60 }, { 0.0, 0.5, 64 }, { 0.5, 0.5, 62 }, { 0.0, 2.0, 48 } },
          2.0 },
        { "grace, cue and rest",
          divisions ("1") + "<note><grace/><pitch><step>B</step><octave>4</octave></pitch></note>"
              + "<note><cue/><pitch><step>D</step><octave>4</octave></pitch><duration>1</duration></note>"
              + rest ("1") + note ("E", 4, "1"),
          { { 2.0, 1.0, 64 } },
          3.0 },
        { "notes only in a second voice",
          divisions ("2") + "<forward><duration>8</duration></forward><backup><duration>8</duration></backup>"
              + note ("C", 4, "2") + note ("D", 4, "2"),
          { { 0.0, 1.0, 60 }, { 1.0, 1.0, 62 } },
          4.0 },
        { "a chord note first starts at 0; a backup stops at 0",
          divisions ("1") + note ("G", 4, "1", "<chord/>") + "<backup><duration>9</duration></backup>"
              + note ("A", 4, "2"),
          { { 0.0, 1.0, 67 }, { 0.0, 2.0, 69 } },
          2.0 },
        { "a pitched note of length 0 takes no place",
          divisions ("1") + note ("C", 4, "0") + note ("D", 4, "1"),
          { { 0.0, 1.0, 62 } },
          1.0 },
    };
    for (const auto& c : cases)
    {
        const auto part = readPart (measure (c.content));
        // Fatal, because the lines below index the first measure. It ends the whole test, so the
        // remaining rows are not run after a wrong count.
        ASSERT_EQ (part.measures.size(), 1u) << c.name;
        EXPECT_EQ (placed (part.measures[0]), c.notes) << c.name;
        EXPECT_DOUBLE_EQ (part.measures[0].length, c.length) << c.name;
        EXPECT_TRUE (part.hasNotes) << c.name;
    }

    // A part of rests and cue notes has no notes; a pitched note of length 0 still counts.
    EXPECT_FALSE (readPart (measure (divisions ("1") + rest ("4"))).hasNotes);
    EXPECT_TRUE (readPart (measure (divisions ("1") + note ("C", 4, "0"))).hasNotes);
}

TEST (MusicXmlReader, NoteMarksStavesAndPedals)
{
    // Puts fingering, heel and toe marks at the depth where the reader looks for them, inside
    // notations and technical.
    const auto technical = [] (const std::string& marks)
    { return "<notations><technical>" + marks + "</technical></notations>"; };
    const struct
    {
        // Extra elements for the one note. Among fingerings, one marked alternate is passed over,
        // so 2 then 4 gives 4. A value of 0 is passed over too and the next one is trimmed and
        // taken, so 0, 3, 5 gives 3.
        std::string more;
        // Values go by position: after the pitch come the staff, the two tie flags, the finger and
        // the foot, and the voice is last. A tie start sets the first flag alone; a stop and a
        // start on the same note set both. A heel above gives foot 2 and a toe below gives foot 3.
        ImportedNote expected; // start, length and pitch are those of a C4 quarter; voice 1 unless said
    } cases[] = {
        { "<tie type=\"start\"/>", { 0, 1, 60, 1, true, false, 0, 0, 0, 1 } },
        { "<notations><tied type=\"stop\"/><tied type=\"start\"/></notations>",
          { 0, 1, 60, 1, true, true, 0, 0, 0, 1 } },
        { "<staff>2</staff>"
              + technical ("<fingering alternate=\"yes\">2</fingering><fingering>4</fingering>"),
          { 0, 1, 60, 2, false, false, 4, 0, 0, 1 } },
        { technical ("<fingering>0</fingering><fingering> 3 </fingering><fingering>5</fingering>"),
          { 0, 1, 60, 1, false, false, 3, 0, 0, 1 } },
        { technical ("<toe/><heel placement=\"below\"/><toe placement=\"above\"/>"),
          { 0, 1, 60, 1, false, false, 0, 4, 0, 1 } },
        { technical ("<heel placement=\"above\"/>"), { 0, 1, 60, 1, false, false, 0, 2, 0, 1 } },
        { technical ("<toe placement=\"below\"/>"), { 0, 1, 60, 1, false, false, 0, 3, 0, 1 } },
        { "<voice>6</voice>", { 0, 1, 60, 1, false, false, 0, 0, 0, 6 } },
    };
    for (const auto& c : cases)
    {
        const auto part = readPart (measure (divisions ("1") + note ("C", 4, "1", c.more)));
        ASSERT_EQ (part.measures[0].notes.size(), 1u) << c.more;
        EXPECT_EQ (part.measures[0].notes[0], c.expected) << c.more;
    }

    // Staves: the largest declared count, or a note's staff; only exactly three declared
    // staves make a pedal staff.
    const struct
    {
        std::string content;
        int staves;
        // The second row separates the count from the declaration: two staves declared and a note
        // on staff 3 give a count of 3, but no pedal staff.
        bool pedal;
    } staves[] = {
        { "<attributes><divisions>1</divisions><staves>3</staves></attributes>", 3, true },
        { "<attributes><divisions>1</divisions><staves>2</staves></attributes>"
              + note ("C", 4, "1", "<staff>3</staff>"),
          3, false },
        { "<attributes><divisions>1</divisions><staves>4</staves></attributes>", 4, false },
    };
    for (const auto& s : staves)
    {
        const auto part = readPart (measure (s.content));
        EXPECT_EQ (part.staves, s.staves) << s.content;
        EXPECT_EQ (part.pedalStaff, s.pedal) << s.content;
    }

    // A three-staff organ part: its third staff is played by the feet.
    const auto organ = readText (partwise (
        { measure ("<attributes><divisions>1</divisions><staves>3</staves></attributes>"
                   + note ("C", 5, "1", "<staff>1</staff>") + "<backup><duration>1</duration></backup>"
                   + note ("C", 3, "1", "<staff>2</staff>") + "<backup><duration>1</duration></backup>"
                   + note ("C", 2, "1", "<staff>3</staff>" + technical ("<toe placement=\"below\"/>"))) }));
    ASSERT_TRUE (organ.ok) << organ.error;
    ASSERT_EQ (organ.song.notes.size(), 3u);
    // The three notes all start at 0, and the song does not keep their written order: the low C of
    // staff 3, written last, comes first. The hand is the staff less one, so staves 3, 2 and 1
    // give hands 2, 1 and 0. The toe mark placed below arrives as foot 3.
    EXPECT_EQ (organ.song.notes[0].hand, 2);
    EXPECT_EQ (organ.song.notes[0].foot, 3);
    EXPECT_EQ (organ.song.notes[1].hand, 1);
    EXPECT_EQ (organ.song.notes[2].hand, 0);
}

TEST (MusicXmlReader, Pitches)
{
    // With no alteration given, the alter element is left out altogether instead of being written
    // empty, so the plain rows test its absence.
    const auto pitch =
        [] (const std::string& step, const std::string& octave, std::optional<std::string> alter)
    {
        return "<pitch><step>" + step + "</step>" + (alter ? "<alter>" + *alter + "</alter>" : std::string())
               + "<octave>" + octave + "</octave></pitch>";
    };
    // The pitch is 12 times (octave + 1), plus the step, plus the alteration. C4 is 12 * 5 = 60
    // and G9 is 120 + 7 = 127, the top of the MIDI range, so a sharp on it makes 128 and is
    // refused. At the bottom, C in octave -1 is 0.
    const struct
    {
        std::string xml;
        // Pitch, then written alteration. The two can differ: an alter of 1.5 rounds to 2 and
        // gives 65 + 2 = 67, yet the alteration stays 0, while a written -2 on B4 gives 71 - 2 =
        // 69 and is kept as -2.
        ReadPitch expected;
        // Range messages name the octave even when the alteration is to blame, as with 1e30 on C4.
        // Steps must be capital letters although element names may vary in case, and an octave
        // must be a whole number, so "4.0" is refused where an alter may hold a fraction.
        juce::String message;
    } cases[] = {
        { pitch ("C", "4", {}), { 60, 0 }, {} },
        { pitch ("F", "4", "1"), { 66, 1 }, {} },
        { pitch ("F", "4", "0.5"), { 65, 0 }, {} }, // 0.5 rounds to 0: no written alteration
        { pitch ("F", "4", "1.5"), { 67, 0 }, {} }, // halves to even
        { pitch ("B", "4", "-2"), { 69, -2 }, {} },
        { pitch ("C", "-1", {}), { 0, 0 }, {} },
        { pitch ("G", "9", {}), { 127, 0 }, {} },
        { pitch ("G", "9", "1"), {}, utf8 ("Note hors de l'étendue MIDI (octave 9).") },
        { pitch ("C", "10", {}), {}, utf8 ("Note hors de l'étendue MIDI (octave 10).") },
        { pitch ("C", "999999999", {}), {}, utf8 ("Note hors de l'étendue MIDI (octave 999999999).") },
        { pitch ("C", "4", "1e30"), {}, utf8 ("Note hors de l'étendue MIDI (octave 4).") },
        { pitch ("H", "4", {}), {}, utf8 ("Note invalide : <step> « H » inconnu.") },
        { pitch ("c", "4", {}), {}, utf8 ("Note invalide : <step> « c » inconnu.") },
        { pitch ("C", "4", "demi"), {}, utf8 ("Note invalide : <alter> « demi ».") },
        { pitch ("C", "4.0", {}), {}, utf8 ("Note invalide : <octave> « 4.0 ».") },
    };
    for (const auto& c : cases)
    {
        ReadPitch got;
        // The result is assigned inside the lambda because a refusal leaves readPitch without a
        // return value. The variable then still holds its default, which is why it is compared for
        // readable rows only.
        EXPECT_EQ (failureOf ([&] { got = readPitch (*element (c.xml)); }),
                   c.message.isEmpty() ? "(none)" : c.message)
            << c.xml;
        if (c.message.isEmpty())
        {
            EXPECT_EQ (got, c.expected) << c.xml;
        }
    }
}

TEST (MusicXmlReader, TimeSignatures)
{
    // Beats are quarter notes, so the length is numerator * 4 / denominator: 3+2 over 8 gives 5 *
    // 4 / 8 = 2.5. The beats per bar are that length rounded with halves going to the even number,
    // and at least 1: 2.5 gives 2, 3.5 gives 4, 1.5 gives 2, and 0.25 gives 1.
    const struct
    {
        std::string beats, beatType;
        int numerator, denominator;
        double measureLength;
        uint32_t beatsPerBar;
        // A part that cannot be read as a count is quoted alone, as "x", "3+" or "0". Numbers that
        // are readable but too large are quoted as the whole fraction, as 4/2048.
        juce::String message;
    } cases[] = {
        { "3+2", "8", 5, 8, 2.5, 2, {} },
        { "7", "8", 7, 8, 3.5, 4, {} },
        { "3", "8", 3, 8, 1.5, 2, {} },
        { "1", "16", 1, 16, 0.25, 1, {} },
        { "", "4", 0, 0, 4.0, 4, {} }, // passed over
        { "3", "x", 0, 0, 0, 0, utf8 ("Chiffrage de mesure invalide : « x ».") },
        { "3+", "4", 0, 0, 0, 0, utf8 ("Chiffrage de mesure invalide : « 3+ ».") },
        { "0", "4", 0, 0, 0, 0, utf8 ("Chiffrage de mesure invalide : « 0 ».") },
        { "999999999+999999999", "4", 0, 0, 0, 0,
          utf8 ("Chiffrage de mesure invalide : « 999999999+999999999/4 ».") },
        { "4", "2048", 0, 0, 0, 0, utf8 ("Chiffrage de mesure invalide : « 4/2048 ».") },
    };
    for (const auto& c : cases)
    {
        ImportedScore score;
        const auto xml =
            element ("<time><beats>" + c.beats + "</beats><beat-type>" + c.beatType + "</beat-type></time>");
        EXPECT_EQ (failureOf ([&] { readTimeSignature (*xml, score); }),
                   c.message.isEmpty() ? "(none)" : c.message)
            << c.beats << "/" << c.beatType;
        // The zeros in a refused row are fillers, not expectations, so the score is not compared
        // with them.
        if (c.message.isNotEmpty())
            continue;
        // A numerator of 0 marks the row whose beats are blank: nothing is refused, the metre
        // stays unset, and the length and beats keep the score's starting values of 4.
        EXPECT_EQ (score.metreSet, c.numerator > 0);
        EXPECT_EQ (score.metreNumerator, c.numerator);
        EXPECT_EQ (score.metreDenominator, c.denominator);
        EXPECT_DOUBLE_EQ (score.measureLength, c.measureLength);
        EXPECT_EQ (score.beatsPerBar, c.beatsPerBar);
    }

    // The first time and key win: a key in the second measure and a second, malformed time
    // are ignored; a key from the first measure of a later part still counts.
    ImportedScore score;
    // The second measure's time is x over y, which would raise a ParseFailure if it were parsed
    // and so end the test here. Reading through to the end shows that a time is not parsed once
    // the metre is set.
    readPart (
        measure (divisions ("1")
                 + "<attributes><time><beats>3</beats><beat-type>4</beat-type></time></attributes>"
                 + note ("C", 4, "3"))
            + measure (
                "<attributes><key><fifths>3</fifths></key><time><beats>x</beats><beat-type>y</beat-type>"
                "</time></attributes>"
                + note ("C", 4, "3")),
        score);
    EXPECT_FALSE (score.keySet);
    EXPECT_EQ (score.metreNumerator, 3);
    EXPECT_DOUBLE_EQ (score.measureLength, 3.0);
    // The same score goes in again, standing for a second part. Its first key, 8 fifths, is passed
    // over without a failure and without using up the place, so the -2 that follows is the one
    // taken.
    readPart (
        measure (
            "<attributes><divisions>1</divisions><key><fifths>8</fifths></key><key><fifths>-2</fifths></key>"
            "</attributes>"),
        score);
    EXPECT_TRUE (score.keySet);
    EXPECT_EQ (score.keyFifths, -2);
}

TEST (MusicXmlReader, RepeatsAndEndings)
{
    // The count is kept between 2 and 8. A missing, unreadable or smaller value gives 2, and a
    // larger one gives 8. "3.0" is not a whole number as written, so it counts as unreadable and
    // gives 2, not 3.
    const struct
    {
        const char* times;
        int expected;
    } repeats[] = { { nullptr, 2 }, { "1", 2 },         { "0", 2 }, { "-3", 2 }, { "5", 5 },
                    { "12", 8 },    { "999999999", 8 }, { "x", 2 }, { "3.0", 2 } };
    for (const auto& r : repeats)
    {
        // A null row leaves the attribute out, which differs from an attribute with an unreadable
        // value even though both give 2.
        const std::string times =
            r.times != nullptr ? std::string (" times=\"") + r.times + "\"" : std::string();
        const auto part =
            readPart (measure ("<barline><repeat direction=\"backward\"" + times + "/></barline>"));
        EXPECT_TRUE (part.measures[0].repeatEnd);
        EXPECT_EQ (part.measures[0].repeatTimes, r.expected) << (r.times ? r.times : "none");
    }

    // Each run of digits is one number and the rest only separates them, so "1-3" gives 1 and 3,
    // not a range with 2 in it. Numbers stop at 1000; the forty nines check that a value too long
    // for an integer ends there too. Text without digits gives an empty set.
    const struct
    {
        std::string text;
        std::set<int32_t> numbers;
    } endings[] = {
        { "1", { 1 } },      { "1, 2", { 1, 2 } },
        { "1 2", { 1, 2 } }, { "1-3", { 1, 3 } },
        { "", {} },          { "fin", {} },
        { " 12.", { 12 } },  { "2000", { 1000 } },
        { "0", { 0 } },      { std::string (40, '9'), { 1000 } },
    };
    for (const auto& e : endings)
        EXPECT_EQ (parseEndingNumbers (utf8 (e.text)), e.numbers) << e.text;

    // Open ending numbers carry over measures until a stop or discontinue closes them after
    // the measure that holds it.
    const auto ending = [] (const char* type, const char* number)
    { return std::string ("<barline><ending type=\"") + type + "\" number=\"" + number + "\"/></barline>"; };
    // Five measures: a pickup with a forward repeat, an ending 1 and 2 opened, the same ending
    // closed, an ending 3 opened and closed inside one measure, and a last one outside. The third
    // must still carry 1 and 2 and the fourth 3, so closing has to take effect after the measure's
    // own numbers are stored.
    const auto part = readPart (
        measure ("<barline><repeat direction=\"forward\"/></barline>", " implicit=\"yes\"")
        + measure (ending ("start", "1, 2")) + measure (ending ("stop", "1, 2"))
        + measure (ending ("start", "3") + ending ("discontinue", "3")) + measure ("", " implicit=\"YES\""));
    ASSERT_EQ (part.measures.size(), 5u);
    EXPECT_TRUE (part.measures[0].repeatStart);
    EXPECT_TRUE (part.measures[0].implicit);
    // The attribute value is compared exactly: "yes" marks the first measure as implicit, "YES"
    // does not mark this one.
    EXPECT_FALSE (part.measures[4].implicit);
    EXPECT_EQ (part.measures[0].endings, std::set<int32_t>());
    EXPECT_EQ (part.measures[1].endings, (std::set<int32_t>{ 1, 2 }));
    EXPECT_EQ (part.measures[2].endings, (std::set<int32_t>{ 1, 2 }));
    EXPECT_EQ (part.measures[3].endings, std::set<int32_t>{ 3 });
    EXPECT_EQ (part.measures[4].endings, std::set<int32_t>());

    // Segno and coda, in bar lines, directions or sound attributes, keep the written order.
    const struct
    {
        std::string content;
        // What counts is a jump being asked for, not the presence of a sound element: a fine of
        // "no", even with spaces around it, and a tempo alone leave the flag down.
        bool jumps;
    } jumps[] = {
        { "<barline><segno/></barline>", true },
        { "<direction><direction-type><coda/></direction-type></direction>", true },
        { "<sound dacapo=\"yes\"/>", true },
        { "<direction><sound tocoda=\"coda1\"/></direction>", true },
        { "<sound fine=\" no \"/>", false },
        { "<sound tempo=\"100\"/>", false },
    };
    for (const auto& j : jumps)
    {
        // A new score for each row, so that the flag read below can only come from that row's
        // content.
        ImportedScore score;
        readPart (measure (j.content), score);
        EXPECT_EQ (score.hasJumps, j.jumps) << j.content;
    }
}

TEST (MusicXmlReader, TemposFromMetronomesAndSounds)
{
    const auto metronome = [] (const std::string& unit, const std::string& perMinute, bool dot = false)
    {
        return "<direction><direction-type><metronome><beat-unit>" + unit + "</beat-unit>"
               + (dot ? "<beat-unit-dot/>" : "") + "<per-minute>" + perMinute
               + "</per-minute></metronome></direction-type></direction>";
    };
    // Tempos are in quarter notes per minute, so the number is multiplied by its unit: a dotted
    // quarter at 60 is 60 * 1.5 = 90, an eighth at 240 is 120. Results from 20 to 400 are taken,
    // both ends included: half at 10 gives 20 and passes, half at 9 gives 18 and does not; whole
    // at 100 gives 400, whole at 101 gives 404. Out of range, an unknown unit or an unreadable
    // number is passed over without a failure.
    const struct
    {
        std::string content;
        std::optional<double> tempo; // none: no tempo taken
    } cases[] = {
        { metronome ("quarter", "60", true), 90.0 },
        { metronome ("half", "10"), 20.0 },
        { metronome ("half", "9"), {} },
        { metronome ("whole", "100"), 400.0 },
        { metronome ("whole", "101"), {} },
        { metronome ("eighth", "240"), 120.0 },
        { metronome ("16th", "400"), 100.0 },
        { metronome ("breve", "60"), {} },
        { metronome ("quarter", "vite"), {} },
        { metronome ("whole", "1e308"), {} },
        { "<sound tempo=\"72.5\"/>", 72.5 },
        { "<sound tempo=\"401\"/>" + metronome ("quarter", "80"), 80.0 },
        // the first valid tempo wins, and a direction's sound is read before its metronome
        { metronome ("quarter", "100") + metronome ("quarter", "120"), 100.0 },
        { "<direction><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>120</per-minute>"
          "</metronome></direction-type><sound tempo=\"70\"/></direction>",
          70.0 },
    };
    for (const auto& c : cases)
    {
        ImportedScore score;
        readPart (measure (c.content), score);
        // Needed beside the value: the dotted quarter row reads as 90, which is also the tempo of
        // a score where none was taken, so the number alone could not tell the two apart.
        EXPECT_EQ (score.tempoSet, c.tempo.has_value()) << c.content;
        EXPECT_DOUBLE_EQ (score.tempo, c.tempo.value_or (90.0)) << c.content;
    }
}

TEST (MusicXmlReader, ChordSymbols)
{
    const auto harmony = [] (const std::string& inside) { return "<harmony>" + inside + "</harmony>"; };
    // Builds one altered, added or removed chord tone; the type is add, alter or subtract.
    const auto degree = [] (const std::string& value, const std::string& alter, const std::string& type)
    {
        return "<degree><degree-value>" + value + "</degree-value><degree-alter>" + alter
               + "</degree-alter><degree-type>" + type + "</degree-type></degree>";
    };
    // An empty alteration leaves the element out, as a file does for a plain root.
    const auto root = [] (const std::string& step, const std::string& alter = {})
    {
        return "<root><root-step>" + step + "</root-step>"
               + (alter.empty() ? "" : "<root-alter>" + alter + "</root-alter>") + "</root>";
    };
    const struct
    {
        // The symbol is built as root, kind, degrees, then bass: D with -1, a minor seventh and an
        // A in the bass give Db + m7 + /A. The kind's text attribute, trimmed, wins over the
        // kind's value, and an empty one counts as given. An unknown kind, alteration or bass step
        // is dropped and the rest kept, but an unknown or missing root leaves no symbol, unless
        // the kind is none.
        std::string xml;
        // A degree shows as sign and number when altered, so 9 with -1 becomes b9. Unaltered, it
        // takes a word: add9, or no3 when subtracted. One already in the kind's text is not
        // repeated, so 7b9 stays 7b9, and an empty text on the type removes the word, giving C6
        // instead of Cadd6.
        const char* symbol;
    } cases[] = {
        { harmony (root ("D", "-1") + "<kind>minor-seventh</kind><bass><bass-step>A</bass-step></bass>"),
          "Dbm7/A" },
        { harmony (root ("C") + "<kind> none </kind>"), "N.C." },
        { harmony ("<kind>none</kind>"), "N.C." },
        { harmony (root ("D") + "<kind text=\"\">major</kind>"), "D" },
        { harmony (root ("C") + "<kind text=\" 7sus \">dominant</kind>"), "C7sus" },
        { harmony (root ("C") + "<kind>dominant</kind>"), "C7" },
        { harmony (root ("B") + "<kind>half-diminished</kind>"), "Bm7b5" },
        { harmony (root ("F", "1") + "<kind>major-minor</kind>"), "F#m(maj7)" },
        { harmony (root ("C") + "<kind>Major-Seventh</kind>"), "C" }, // values compare exactly
        { harmony (root ("C") + "<kind>pedal</kind>"), "C" },
        { harmony (root ("C", "2.6") + "<kind>power</kind>"), "C##5" },
        { harmony (root ("E", "x")), "E" },
        { harmony (root ("G") + "<kind>major</kind><bass><bass-step>Z</bass-step></bass>"), "G" },
        { harmony (root ("G") + "<bass><bass-step>B</bass-step><bass-alter>-1</bass-alter></bass>"), "G/Bb" },
        { harmony ("<kind>major</kind>"), "" },
        { harmony (root ("H") + "<kind>major</kind>"), "" },
        // Alterations as degrees, shown after the kind as notation programs show them.
        { harmony (root ("B", "-1") + "<kind text=\"7\">dominant</kind>" + degree ("9", "-1", "add")),
          "Bb7b9" },
        { harmony (root ("A", "-1") + "<kind text=\"ma7\">major-seventh</kind>" + degree ("11", "1", "add")),
          "Abma7#11" },
        { harmony (root ("C") + "<kind text=\"7\">dominant</kind>" + degree ("3", "0", "subtract")),
          "C7no3" },
        { harmony (root ("C") + "<kind>dominant</kind>" + degree ("5", "1", "alter")), "C7#5" },
        { harmony (root ("C") + "<kind>major</kind>" + degree ("9", "0", "add")), "Cadd9" },
        { harmony (root ("D") + "<kind>minor-seventh</kind>" + degree ("5", "-1", "alter")
                   + degree ("9", "0", "add") + "<bass><bass-step>F</bass-step></bass>"),
          "Dm7b5add9/F" },
        // Already in the kind's text; a word of the file's own for the type; unreadable values.
        { harmony (
              root ("B", "-1") + "<kind text=\"7b9\">dominant</kind>"
              + "<degree print-object=\"no\"><degree-value>9</degree-value><degree-alter>-1</degree-alter>"
                "<degree-type>add</degree-type></degree>"),
          "Bb7b9" },
        { harmony (root ("C")
                   + "<kind text=\"\">major</kind><degree><degree-value>6</degree-value>"
                     "<degree-alter>0</degree-alter><degree-type text=\"\">add</degree-type></degree>"),
          "C6" },
        { harmony (root ("C") + "<kind>dominant</kind>" + degree ("x", "1", "add")
                   + degree ("99", "0", "add")),
          "C7" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (readHarmony (*element (c.xml)), c.symbol) << c.xml;

    // The two helpers called directly. A major kind has no suffix of its own, which is why a major
    // chord shows as its bare root. An alteration stops at two signs, so -7 on A gives Abb, and a
    // step of more than one letter gives nothing.
    EXPECT_EQ (chordSymbolForKind ("suspended-fourth"), "sus4");
    EXPECT_EQ (chordSymbolForKind ("minor-13th"), "m13");
    EXPECT_EQ (chordSymbolForKind ("major"), "");
    EXPECT_EQ (harmonyStepText ("A", "-7"), "Abb");
    EXPECT_EQ (harmonyStepText ("AB", ""), "");

    // Beats: the cursor plus offset / divisions, never below 0; an unreadable offset is ignored.
    const auto part = readPart (measure (
        divisions ("2") + note ("C", 4, "2") + harmony (root ("G") + "<offset>1</offset>")
        + harmony (root ("A") + "<offset>-4</offset>") + harmony (root ("B") + "<offset>bof</offset>")
        + "<direction><direction-type><rehearsal> A "
          "</rehearsal><rehearsal/></direction-type><offset>3</offset>"
          "</direction>"));
    // The note's 2/2 leaves the cursor at 1.0. G's offset gives 1 + 1/2 = 1.5; A's gives 1 - 4/2 =
    // -1, held at 0; B's is unreadable, so B stays at 1.0. The rehearsal mark also stays at 1.0 in
    // spite of its direction's offset of 3; its text is trimmed and the blank one makes no mark.
    // Marks keep the written order, so 1.5 comes before 0.0.
    const std::vector<SongMark> expected{ { 1.5, "G", SongMark::chordSymbol },
                                          { 0.0, "A", SongMark::chordSymbol },
                                          { 1.0, "B", SongMark::chordSymbol },
                                          { 1.0, "A", SongMark::rehearsalMark } };
    EXPECT_EQ (part.measures[0].marks, expected);
}

TEST (MusicXmlReader, RefusalsOfTheMeasureContent)
{
    const struct
    {
        std::string content;
        // Messages quote the value trimmed, and quote an empty one when the element is absent.
        // Element names are repeated as the file spells them, hence the capital in <Forward>. The
        // limit of 80 000 beats applies to the cursor, so a single forward of 80001 and two notes
        // of 40000 + 40001 fail alike.
        const char* message;
    } cases[] = {
        { note ("C", 4, "1"), "<divisions> manquant avant la première note." },
        { divisions ("0"), "<divisions> invalide : « 0 »." },
        { divisions (" beaucoup "), "<divisions> invalide : « beaucoup »." },
        { divisions ("1") + "<note><pitch><step>C</step><octave>4</octave></pitch></note>",
          "Note sans <duration> valide : «  »." },
        { divisions ("1") + rest ("-1"), "Note sans <duration> valide : « -1 »." },
        { divisions ("1") + note ("C", 4, "1", "<staff>17</staff>"), "<staff> invalide : « 17 »." },
        { "<attributes><staves>0</staves></attributes>", "<staves> invalide : « 0 »." },
        { "<attributes><staves>99999999</staves></attributes>", "<staves> invalide : « 99999999 »." },
        { divisions ("1") + "<backup/>", "<backup> sans <duration> valide." },
        { divisions ("1") + "<Forward><duration>-2</duration></Forward>",
          "<Forward> sans <duration> valide." },
        { "<forward><duration>1</duration></forward>",
          "<divisions> manquant avant un déplacement du curseur." },
        { divisions ("1") + "<forward><duration>80001</duration></forward>",
          "Morceau trop long : au plus 80 000 temps (environ 20 000 mesures)." },
        { divisions ("1") + note ("C", 4, "40000") + note ("C", 4, "40001"),
          "Morceau trop long : au plus 80 000 temps (environ 20 000 mesures)." },
    };
    // The part returned is dropped: these rows are about the failure raised while reading.
    for (const auto& c : cases)
        EXPECT_EQ (failureOf ([&] { readPart (measure (c.content)); }), utf8 (c.message)) << c.content;

    // A rest's staff is never read; neither are the written type, dots and tuplets.
    EXPECT_EQ (failureOf ([&] { readPart (measure (divisions ("1") + rest ("1") + "<staff>x</staff>")); }),
               "(none)");
}

TEST (MusicXmlReader, TitleComposerAndSongHeader)
{
    // The work title wins, a blank one gives way to the movement title, and with neither the song
    // is called "fichier". For the composer, other creator types are skipped, "Composer" matches
    // in spite of its capital, the first match is kept, and line breaks and spaces inside the name
    // shrink to single spaces.
    const struct
    {
        std::string header;
        const char* title;
        const char* composer;
    } cases[] = {
        { "<work><work-title>Clair</work-title></work><movement-title>Mouvement</movement-title>", "Clair",
          "" },
        { "<work><work-title> </work-title></work><movement-title>Mouvement</movement-title>", "Mouvement",
          "" },
        { "<identification><creator type=\"lyricist\">Paroles</creator><creator type=\"Composer\">\n "
          "Jean\nSébastien"
          "\nBach\n</creator><creator type=\"composer\">Autre</creator></identification>",
          "fichier", "Jean Sébastien Bach" },
    };
    // One measure shared by the rows, with a key, a metre and a tempo that all differ from a
    // score's starting values, so that finding them in the song shows they were carried over.
    const auto body = measure (
        "<attributes><divisions>1</divisions><key><fifths>-3</fifths></key><time><beats>3</beats>"
        "<beat-type>4</beat-type></time></attributes>"
        "<direction><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>66</per-minute>"
        "</metronome></direction-type></direction>"
        + note ("C", 4, "3"));
    for (const auto& c : cases)
    {
        const auto r = readText (partwise ({ body }, c.header));
        ASSERT_TRUE (r.ok) << r.error;
        EXPECT_EQ (r.song.title, utf8 (c.title));
        EXPECT_EQ (r.song.composer, utf8 (c.composer));
        EXPECT_EQ (r.song.keyFifths, -3);
        EXPECT_EQ (r.song.timeSignatureNumerator(), 3);
        EXPECT_EQ (r.song.timeSignatureDenominator(), 4);
        EXPECT_DOUBLE_EQ (r.song.tempo, 66.0);
    }
}

TEST (MusicXmlReader, CallersSongIsReplacedOnlyOnSuccess)
{
    Song song;
    // A marker to recognise later: it must outlive the refused text and be gone after the accepted
    // one. The second argument of the reader is the title used when the text has none, hence
    // "après".
    song.title = "avant";
    juce::String error;
    EXPECT_FALSE (readMusicXmlText ("<opus/>", "x", song, error));
    EXPECT_EQ (song.title, "avant");
    EXPECT_TRUE (readMusicXmlText (utf8 (oneMeasureWith ("")), utf8 ("après"), song, error));
    EXPECT_EQ (song.title, utf8 ("après"));
    ASSERT_EQ (song.notes.size(), 1u);
    EXPECT_EQ (song.notes[0].pitch, 60);
}

TEST (MusicXmlReader, TransposingPartsAreReadAtSoundingPitch)
{
    // A measure with its key, staves and transposition in the same attributes. Two staves are
    // declared so that a transposition numbered 2 has a staff to apply to.
    const auto part = [] (const std::string& transpose, int fifths, const std::string& notes)
    {
        return measure ("<attributes><divisions>1</divisions><key><fifths>" + std::to_string (fifths)
                        + "</fifths></key><staves>2</staves>" + transpose + "</attributes>" + notes);
    };
    const auto sharp = [] (const std::string& step, int octave, const std::string& more = {})
    {
        return "<note><pitch><step>" + step + "</step><alter>1</alter><octave>" + std::to_string (octave)
               + "</octave></pitch><duration>1</duration>" + more + "</note>";
    };

    struct Case
    {
        const char* what;
        std::string measures;
        std::vector<std::pair<int, int>> sounding; // pitch and its written alteration, in order
        // The key as it sounds: it moves with the notes. The trumpet's two sharps a major second
        // lower become 0, and no sharps a minor third lower become 3.
        int key;
    };
    // Chromatic steps are semitones and an octave change adds 12 each. The trumpet's D5 is 74 - 2
    // = 72, and its F sharp is 78 - 2 = 76, an E without accidental. The saxophone's A5 is 81 - 9
    // - 12 = 60. A doubled note is followed by its copy 12 away. A shift of 60 semitones is
    // ignored, so C4 stays 60.
    const Case cases[] = {
        { "B flat trumpet: a major second down",
          part ("<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose>", 2,
                note ("D", 5, "1") + sharp ("F", 5) + sharp ("C", 5)),
          { { 72, 0 }, { 76, 0 }, { 71, 0 } },
          0 },
        { "E flat alto saxophone: a major sixth and an octave down",
          part ("<transpose><diatonic>-5</diatonic><chromatic>-9</chromatic><octave-change>-1</octave-change>"
                "</transpose>",
                3, note ("A", 5, "1") + sharp ("F", 4)),
          { { 60, 0 }, { 45, 0 } },
          0 },
        { "without diatonic steps, the plainest interval spells the notes",
          part ("<transpose><chromatic>-3</chromatic></transpose>", 0, note ("E", 5, "1")),
          { { 73, 1 } },
          3 },
        { "doubled an octave below",
          part ("<transpose><chromatic>0</chromatic><double/></transpose>", 0, note ("C", 4, "1")),
          { { 60, 0 }, { 48, 0 } },
          0 },
        { "doubled an octave above",
          part ("<transpose><chromatic>0</chromatic><double above=\"yes\"/></transpose>", 0,
                note ("C", 4, "1")),
          { { 60, 0 }, { 72, 0 } },
          0 },
        { "a numbered transposition moves its staff only",
          part (
              "<transpose number=\"2\"><chromatic>0</chromatic><octave-change>-1</octave-change></transpose>",
              0, note ("C", 4, "1", "<staff>1</staff>") + note ("C", 4, "1", "<staff>2</staff>")),
          { { 60, 0 }, { 48, 0 } },
          0 },
        { "more than four octaves is not a transposition",
          part ("<transpose><chromatic>60</chromatic></transpose>", 0, note ("C", 4, "1")),
          { { 60, 0 } },
          0 },
    };
    for (const auto& c : cases)
    {
        ImportedScore score;
        const auto read = readPart (c.measures, score);
        std::vector<std::pair<int, int>> sounding;
        for (const auto& n : read.measures[0].notes)
            sounding.emplace_back (n.pitch, n.alteration);
        EXPECT_EQ (sounding, c.sounding) << c.what;
        EXPECT_EQ (score.keyFifths, c.key) << c.what;
    }

    // A transposition that leaves the keyboard fails as a written note outside it would.
    EXPECT_EQ (failureOf (
                   [&]
                   {
                       // C in octave -1 is pitch 0 and can be read as written; the octave change
                       // takes it to -12. The message still names the written octave, -1.
                       readPart (part ("<transpose><chromatic>0</chromatic><octave-change>-1</octave-change>"
                                       "</transpose>",
                                       0, note ("C", -1, "1")));
                   }),
               utf8 ("Note hors de l'étendue MIDI (octave -1)."));
}
