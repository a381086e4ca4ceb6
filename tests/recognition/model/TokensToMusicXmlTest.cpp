/*
 * Checks how lines of music tokens, one string per system, become a MusicXML document. A table of
 * cases compares the lines inside the part, and the statistics filled in beside them, with exact
 * expected text. Other tests fix the whole document layout, feed the result to the MusicXML reader
 * to see that it yields the intended notes, and pin down how numbers inside tokens are parsed. The
 * expected text depends on spacing and element order, so a change in the writer's layout shows up
 * here even when the music stays the same.
 */
#include "recognition/model/TokensToMusicXml.h"
#include "formats/MusicXmlReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <tuple>

namespace
{
/** The lines between the part's start and end tags, without their indentation. */
std::vector<std::string> bodyLines (const juce::String& xml)
{
    std::vector<std::string> lines;
    bool inPart = false;
    for (const auto& line : juce::StringArray::fromLines (xml))
    {
        // The end tag is tested before the line is kept and the start tag after, so neither tag
        // enters the result. Both comparisons include the two leading spaces, so a change of
        // indentation in the writer would leave the list empty.
        if (line == "  </part>")
            inPart = false;
        if (inPart)
            lines.push_back (line.trimStart().toStdString());
        if (line == "  <part id=\"P1\">")
            inPart = true;
    }
    return lines;
}

// Expected once, straight after the first measure's opening tag. With 6720 units to a quarter, a
// whole note is 26880, an eighth 3360 and an eighth in a 3in2 ratio 3360 * 2 / 3 = 2240, all
// exact. A 1024th would be 26.25 and is written as 26.
const std::string divisions = "<attributes><divisions>6720</divisions><staves>2</staves></attributes>";

std::string measure (int number) { return "<measure number=\"" + std::to_string (number) + "\">"; }

// One row of the table: token strings in, then the part's lines and the statistics expected out.
// The fields are filled by position, so their order must match the rows in cases().
struct Case
{
    const char* what;
    // One string per system. Measure numbers run on from one string to the next, and so does the
    // key: a key of three flats set in the first system still flattens the E4 of the second.
    std::vector<const char*> systems;
    // Includes the opening and closing measure tags, because the test also counts the expected
    // measures from these lines.
    std::vector<std::string> body;
    // Pitched notes written out, with grace notes and chord members counted one by one: a grace
    // C5, a chord of three and a C3 make 5. Rests do not count.
    int notes;
    // Tokens dropped and counted. In "C4 quarter measure dot sharp C4 quarter E4" followed by
    // "stray measure" there are six: the first C4 and quarter, which come before any measure, the
    // dot and the sharp, which have no note to act on, the last E4, which never gets a length, and
    // stray. A token can also leave no trace without being counted: seven tokens follow the rest
    // in the "bogus" row, none is written, yet the count is 4.
    int skipped;
    // Empty unless a row gives it. Such a time signature is not written and does not count as
    // skipped; the metre before it stays in force, or 4/4 when there was none. After 3/4, a time
    // of 5/3 leaves a whole-measure rest at 3 * 6720 = 20160.
    std::vector<std::int32_t> invalidTimes = {}; ///< measures whose time signature was not a metre
};

// Rows for the exact comparison. Tokens that follow a note's length still change that note: "C4
// quarter staff:1 flat" is one C flat on staff 1, so a note can only be written once the tokens
// after it are known. The same holds for a clef, whose staff number comes after it. Dots add up by
// halves: a quarter with four dots is 6720 + 3360 + 1680 + 840 + 420 = 13020, and the fifth dot is
// skipped.
std::vector<Case> cases()
{
    // A pitch token names only letter and octave; the alteration comes from the key, an accidental
    // or a tie. With two sharps in the key, F4 followed by natural is written without an
    // alteration, and so is the next F4 on that staff, while the F4 on staff 2 keeps the key's
    // sharp. After the barline F4 is sharp again. A note with tied:stop takes over the alteration
    // of the note it continues, but the next G4 in that measure does not.
    const std::string end = "</measure>";
    // Numbers too large for 32 bits are held at the nearest limit, as the voice of -2147483648
    // shows, while a staff number far too high becomes 2, the last staff declared. In the row on
    // escaping, the first character of a clef is its sign and the rest its line, so the two bytes
    // of \xc3\x89 must stay together. The control character after them may not appear in XML 1.0
    // and becomes the replacement character U+FFFD.
    return {
        { "clefs, key and time gathered into one attributes element before the first note",
          { "measure clef:G2 staff:1 clef:F4 staff:2 key:fifths:-1 time beats:3 beat-type:4 B4 quarter" },
          { measure (1), divisions,
            "<attributes><clef number=\"1\"><sign>G</sign><line>2</line></clef><clef "
            "number=\"2\"><sign>F</sign><line>4</line></clef><key><fifths>-1</fifths></key><time><beats>3</"
            "beats><beat-type>4</beat-type></time></attributes>",
            "<note><pitch><step>B</step><alter>-1</alter><octave>4</octave></pitch><duration>6720</"
            "duration><voice>1</voice><staff>1</staff></note>",
            end },
          1,
          0 },
        { "a whole-measure rest in 3/4, then attributes left at the end of a measure",
          { "measure time beats:3 beat-type:4 rest:measure clef:G2" },
          { measure (1), divisions,
            "<attributes><time><beats>3</beats><beat-type>4</beat-type></time></attributes>",
            "<note><rest measure=\"yes\"/><duration>20160</duration><voice>1</voice><staff>1</staff></note>",
            "<attributes><clef><sign>G</sign><line>2</line></clef></attributes>", end },
          0,
          0 },
        { "dots and tuplet ratios; a second ratio and a fifth dot are skipped",
          { "measure C4 eighth dot C4 eighth 3in2 C4 eighth 3in2 5in4 C4 quarter dot dot dot dot dot C4 "
            "1024th" },
          { measure (1), divisions,
            "<note><pitch><step>C</step><octave>4</octave></pitch><duration>5040</duration><voice>1</"
            "voice><staff>1</staff></note>",
            "<note><pitch><step>C</step><octave>4</octave></pitch><duration>2240</duration><voice>1</"
            "voice><staff>1</staff></note>",
            "<note><pitch><step>C</step><octave>4</octave></pitch><duration>2240</duration><voice>1</"
            "voice><staff>1</staff></note>",
            "<note><pitch><step>C</step><octave>4</octave></pitch><duration>13020</duration><voice>1</"
            "voice><staff>1</staff></note>",
            "<note><pitch><step>C</step><octave>4</octave></pitch><duration>26</duration><voice>1</"
            "voice><staff>1</staff></note>",
            end },
          5,
          2 },
        { "an accidental holds through the measure on its staff only; the key comes back next measure",
          { "measure key:fifths:2 F4 quarter natural F4 quarter F4 quarter staff:2 C4 quarter staff:1 flat "
            "C4 quarter measure F4 quarter C4 quarter" },
          { measure (1), divisions, "<attributes><key><fifths>2</fifths></key></attributes>",
            "<note><pitch><step>F</step><octave>4</octave></pitch><duration>6720</duration><voice>1</"
            "voice><staff>1</staff></note>",
            "<note><pitch><step>F</step><octave>4</octave></pitch><duration>6720</duration><voice>1</"
            "voice><staff>1</staff></note>",
            "<note><pitch><step>F</step><alter>1</alter><octave>4</octave></pitch><duration>6720</"
            "duration><voice>1</voice><staff>2</staff></note>",
            "<note><pitch><step>C</step><alter>-1</alter><octave>4</octave></pitch><duration>6720</"
            "duration><voice>1</voice><staff>1</staff></note>",
            "<note><pitch><step>C</step><alter>-1</alter><octave>4</octave></pitch><duration>6720</"
            "duration><voice>1</voice><staff>1</staff></note>",
            end, measure (2),
            "<note><pitch><step>F</step><alter>1</alter><octave>4</octave></pitch><duration>6720</"
            "duration><voice>1</voice><staff>1</staff></note>",
            "<note><pitch><step>C</step><alter>1</alter><octave>4</octave></pitch><duration>6720</"
            "duration><voice>1</voice><staff>1</staff></note>",
            end },
          7,
          0 },
        { "a tie carries its alteration into the next measure, once",
          { "measure G4 half tied:start sharp measure G4 half tied:stop G4 half" },
          { measure (1), divisions,
            "<note><pitch><step>G</step><alter>1</alter><octave>4</octave></pitch><duration>13440</"
            "duration><tie type=\"start\"/><voice>1</voice><staff>1</staff><notations><tied "
            "type=\"start\"/></notations></note>",
            end, measure (2),
            "<note><pitch><step>G</step><alter>1</alter><octave>4</octave></pitch><duration>13440</"
            "duration><tie type=\"stop\"/><voice>1</voice><staff>1</staff><notations><tied "
            "type=\"stop\"/></notations></note>",
            "<note><pitch><step>G</step><octave>4</octave></pitch><duration>13440</duration><voice>1</"
            "voice><staff>1</staff></note>",
            end },
          3,
          0 },
        { "grace and chord notes, voices, a backup and a forward",
          { "measure grace C5 eighth C4 quarter chord E4 quarter chord G4 quarter backup quarter voice:2 C3 "
            "quarter staff:2 forward backup half" },
          { measure (1), divisions,
            "<note><grace/><pitch><step>C</step><octave>5</octave></pitch><voice>1</voice><staff>1</staff></"
            "note>",
            "<note><pitch><step>C</step><octave>4</octave></pitch><duration>6720</duration><voice>1</"
            "voice><staff>1</staff></note>",
            "<note><chord/><pitch><step>E</step><octave>4</octave></pitch><duration>6720</duration><voice>1</"
            "voice><staff>1</staff></note>",
            "<note><chord/><pitch><step>G</step><octave>4</octave></pitch><duration>6720</duration><voice>1</"
            "voice><staff>1</staff></note>",
            "<backup><duration>6720</duration></backup>",
            "<note><pitch><step>C</step><octave>3</octave></pitch><duration>6720</duration><voice>2</"
            "voice><staff>2</staff></note>",
            "<backup><duration>13440</duration></backup>", end },
          5,
          0 },
        { "tokens before the first measure, an attribute before any head, a pitch left pending",
          { "C4 quarter measure dot sharp C4 quarter E4", "stray measure" },
          { measure (1), divisions,
            "<note><pitch><step>C</step><octave>4</octave></pitch><duration>6720</duration><voice>1</"
            "voice><staff>1</staff></note>",
            end, measure (2), end },
          1,
          6 },
        { "unknown tokens, pending prefixes and a ratio out of range are skipped",
          { "measure rest quarter slur:start fermata bogus E4 chord 13in0 tremolo:3" },
          { measure (1), divisions,
            "<note><rest/><duration>6720</duration><voice>1</voice><staff>1</staff></note>", end },
          0,
          4 },
        { "two systems number their measures on and share the key",
          { "measure key:fifths:-3 rest:measure measure A4 whole", "measure E4 whole measure time beats: "
                                                                   "beat-type:x rest:measure" },
          { measure (1), divisions, "<attributes><key><fifths>-3</fifths></key></attributes>",
            "<note><rest measure=\"yes\"/><duration>26880</duration><voice>1</voice><staff>1</staff></note>",
            end, measure (2),
            "<note><pitch><step>A</step><alter>-1</alter><octave>4</octave></pitch><duration>26880</"
            "duration><voice>1</voice><staff>1</staff></note>",
            end, measure (3),
            "<note><pitch><step>E</step><alter>-1</alter><octave>4</octave></pitch><duration>26880</"
            "duration><voice>1</voice><staff>1</staff></note>",
            end, measure (4),
            "<note><rest measure=\"yes\"/><duration>26880</duration><voice>1</voice><staff>1</staff></note>",
            end },
          2,
          0,
          { 4 } },
        { "extreme numbers are kept within 32 bits",
          { "measure key:fifths:-2147483648 B4 quarter time beats:99999999999999999999 rest:measure "
            "voice:-9999999999 "
            "E4 quarter staff:99999999999" },
          { measure (1), divisions, "<attributes><key><fifths>-2147483648</fifths></key></attributes>",
            "<note><pitch><step>B</step><alter>-1</alter><octave>4</octave></pitch><duration>6720</"
            "duration><voice>1</voice><staff>1</staff></note>",
            "<note><rest measure=\"yes\"/><duration>26880</duration><voice>1</voice><staff>1</staff></note>",
            "<note><pitch><step>E</step><alter>-1</alter><octave>4</octave></pitch><duration>6720</"
            "duration><voice>-2147483648</voice><staff>2</staff></note>",
            end },
          2,
          0,
          { 1 } },
        { "a time signature that is no metre keeps the one before",
          { "measure time beats:3 beat-type:4 C4 quarter measure time beats:0 beat-type:4 rest:measure "
            "measure time beats:5 beat-type:3 rest:measure measure time beats:1025 rest:measure" },
          { measure (1), divisions,
            "<attributes><time><beats>3</beats><beat-type>4</beat-type></time></attributes>",
            "<note><pitch><step>C</step><octave>4</octave></pitch><duration>6720</duration><voice>1</"
            "voice><staff>1</"
            "staff></note>",
            end, measure (2),
            "<note><rest measure=\"yes\"/><duration>20160</duration><voice>1</voice><staff>1</staff></note>",
            end, measure (3),
            "<note><rest measure=\"yes\"/><duration>20160</duration><voice>1</voice><staff>1</staff></note>",
            end, measure (4),
            "<note><rest measure=\"yes\"/><duration>20160</duration><voice>1</voice><staff>1</staff></note>",
            end },
          1,
          0,
          { 2, 3, 4 } },
        { "token text reaching the document is escaped; a sign is a whole character",
          { "measure clef:<\"&> staff:\"/><x a=\" clef:\xc3\x89\x01" },
          { measure (1), divisions,
            "<attributes><clef number=\"&quot;/&gt;&lt;x\"><sign>&lt;</sign><line>&quot;&amp;&gt;</line></"
            "clef><clef><sign>\xc3\x89</sign><line>\xef\xbf\xbd</line></clef></attributes>",
            end },
          0,
          1 },
        { "no systems", {}, {}, 0, 0 },
    };
}
} // namespace

// Runs every row through the writer without a title and compares body, counts and invalid
// measures, so a token that is dropped silently cannot pass as one that was skipped and counted.
TEST (TokensToMusicXml, WritesEachCaseExactly)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.what);
        juce::StringArray systems;
        // Read as UTF-8 because one row holds bytes outside ASCII, which the plain juce::String
        // constructor does not accept.
        for (auto* s : c.systems)
            systems.add (juce::String::fromUTF8 (s));
        mv::OmrStats stats;
        // A value no row expects, so that the writer has to set the count itself even when there
        // are no systems.
        stats.skippedTokens = -1;
        const auto xml = mv::tokensToMusicXml (systems, {}, &stats);
        EXPECT_EQ (bodyLines (xml), c.body);
        EXPECT_EQ (stats.notes, c.notes);
        EXPECT_EQ (stats.skippedTokens, c.skipped);
        EXPECT_EQ (stats.invalidTimeMeasures, c.invalidTimes);
        // rfind from position 0 matches only at the start of a line, so this counts the opening
        // measure tags and not the closing ones.
        EXPECT_EQ (stats.measures, (int) std::count_if (c.body.begin(), c.body.end(),
                                                        [] (const std::string& line)
                                                        { return line.rfind ("<measure ", 0) == 0; }));
        // Whatever the tokens, the document is well-formed XML.
        EXPECT_NE (juce::parseXML (xml), nullptr);
    }
}

TEST (TokensToMusicXml, DocumentLayoutAndTitle)
{
    // The one place where indentation, the header and the line ends are compared too. In the title
    // &, < and > are escaped while the quotes stay as they are.
    const auto expected =
        juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<score-partwise version=\"4.0\">\n"
                      "  <work><work-title>Bach &amp; Son &lt;BWV&gt; \"1\"</work-title></work>\n"
                      "  <part-list><score-part id=\"P1\"><part-name>Piano</part-name></"
                      "score-part></part-list>\n"
                      "  <part id=\"P1\">\n"
                      "    <measure number=\"1\">\n"
                      "      <attributes><divisions>6720</divisions><staves>2</staves></"
                      "attributes>\n"
                      "    </measure>\n"
                      "  </part>\n"
                      "</score-partwise>\n");
    EXPECT_EQ (mv::tokensToMusicXml ({ "measure" }, "Bach & Son <BWV> \"1\""), expected);

    // An empty title writes no work element; no systems leave the part empty.
    const auto empty = mv::tokensToMusicXml ({}, {});
    EXPECT_FALSE (empty.contains ("<work>"));
    EXPECT_TRUE (empty.contains ("  <part id=\"P1\">\n  </part>\n"));
}

// Takes the music through both halves, tokens to XML and XML to notes, to show that the written
// backups, ties and staff numbers mean to the reader what the tokens meant.
TEST (TokensToMusicXml, TheMusicXmlReaderReadsTheResult)
{
    // In each measure the upper staff fills three quarters, then a backup of a dotted half returns
    // to the start for the C3 on staff 2. Without that backup the C3 would begin at 3 instead of
    // 0.
    const juce::StringArray systems{
        "measure clef:G2 staff:1 clef:F4 staff:2 key:fifths:-1 time beats:3 beat-type:4 B4 quarter E4 half "
        "backup half dot C3 half dot staff:2",
        "measure B4 half tied:start staff:1 B4 quarter tied:stop backup half dot C3 half dot staff:2",
    };
    mv::Song song;
    juce::String error;
    ASSERT_TRUE (
        mv::score::readMusicXmlText (mv::tokensToMusicXml (systems, "Menuet"), "fallback", song, error))
        << error;
    // The title comes from the document, so the name passed as "fallback" must not appear.
    EXPECT_EQ (song.title, "Menuet");
    EXPECT_EQ (song.keyFifths, -1);
    EXPECT_EQ (song.timeNumerator, 3);

    // Start and length are in quarters, pitch is a MIDI number, and hand is 0 for staff 1 and 1
    // for staff 2.
    struct Expected
    {
        double start, length;
        int pitch, hand;
    };
    // Six note heads give five notes: the tied B4 half and quarter join into one of length 3. B4
    // becomes 70 rather than 71 because of the flat in the key, and the second measure starts at 3
    // because of the 3/4 time.
    const std::vector<Expected> expected{
        { 0, 3, 48, 1 }, { 0, 1, 70, 0 }, { 1, 2, 64, 0 }, { 3, 3, 48, 1 }, { 3, 3, 70, 0 }
    };
    ASSERT_EQ (song.notes.size(), expected.size());
    auto notes = song.notes;
    // Puts the notes in the order of the table without relying on the reader's own order. Notes
    // that start together are ordered by pitch, so 48 comes before 70 at time 0.
    std::sort (notes.begin(), notes.end(),
               [] (const auto& a, const auto& b)
               { return std::tie (a.start, a.pitch) < std::tie (b.start, b.pitch); });
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_DOUBLE_EQ (notes[i].start, expected[i].start);
        EXPECT_DOUBLE_EQ (notes[i].length, expected[i].length);
        EXPECT_EQ (notes[i].pitch, expected[i].pitch);
        EXPECT_EQ (notes[i].hand, expected[i].hand);
    }
}

TEST (TokensToMusicXml, AnInvalidTimeSignatureNoLongerFailsTheWholeScore)
{
    // Time 0 in the first measure once made the reader refuse the score ("Chiffrage de mesure
    // invalide : « 0 »."); now that measure keeps 4/4 and the rest is read.
    for (const auto* first : { "time beats:0 beat-type:4", "time beats:3 beat-type:0", "time beats:-2" })
    {
        SCOPED_TRACE (first);
        // The first piece must be a juce::String, since two plain character pointers cannot be
        // added.
        const juce::StringArray systems{ juce::String ("measure ") + first + " C4 whole measure D4 whole" };
        mv::OmrStats stats;
        mv::Song song;
        juce::String error;
        ASSERT_TRUE (
            mv::score::readMusicXmlText (mv::tokensToMusicXml (systems, "Piece", &stats), "x", song, error))
            << error;
        // Both measures have to come through, the one with the bad time signature and the one
        // after it.
        EXPECT_EQ (song.notes.size(), 2u);
        EXPECT_DOUBLE_EQ (song.beatsPerBar(), 4.0);
        // The fault is still reported by measure number, although the score reads without an
        // error.
        EXPECT_EQ (stats.invalidTimeMeasures, std::vector<std::int32_t>{ 1 });
    }
}

// Parsing never fails: it skips leading blanks, takes one optional sign and then digits, and stops
// at the first other character, so "  -7x" gives -7. With no digit in that place the result is 0,
// as for "--1" and "x1". Values beyond 32 bits stay at the limit: 2147483648 is one too many and
// gives 2147483647, while -2147483648 just fits.
TEST (TokensToMusicXml, IntegersOfTokens)
{
    struct Case
    {
        const char* text;
        std::int32_t value;
    };
    for (const auto& c :
         std::vector<Case>{ { "12", 12 },
                            { "  -7x", -7 },
                            { "+3", 3 },
                            { "", 0 },
                            { "-", 0 },
                            { "x1", 0 },
                            { "--1", 0 },
                            { "-2147483648", std::numeric_limits<std::int32_t>::min() },
                            { "2147483648", std::numeric_limits<std::int32_t>::max() },
                            { "99999999999999999999999999", std::numeric_limits<std::int32_t>::max() } })
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (mv::tokenInteger (c.text), c.value);
    }
}
