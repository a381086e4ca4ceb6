/*
 * Hostile or broken XML is built as text and passed to parseXml, which checks it before the
 * framework's parser sees it. There are three outcomes: a ParseFailure for nesting, document types
 * and other refused markup, XmlTooLarge for too many nodes, or a result with either a root or the
 * parser's error. The helpers build deep texts and turn the first outcome into a message to
 * compare. The later tests follow these outcomes into the score readers and check the lookup
 * helpers on a parsed tree.
 */
#include "formats/ImportXml.h"
#include "formats/MuseScoreFile.h"
#include "formats/MusicXmlReader.h"
#include "formats/ParseFailure.h"
#include "formats/XmlLookup.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace mv::score;

namespace
{
// Space is reserved up front because some tests ask for hundreds of thousands of pieces.
std::string repeat (std::string_view piece, int times)
{
    std::string out;
    out.reserve (piece.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// nested (2) gives "<a><a></a></a>". The closing tag is fixed, so open may carry attributes or
// whole child elements but has to leave exactly one <a> open.
std::string nested (int levels, std::string_view open = "<a>", std::string_view inner = "")
{
    return repeat (open, levels) + std::string (inner) + repeat ("</a>", levels);
}

/** The ParseFailure message of parseXml, empty when it does not raise one. */
juce::String refusal (const std::string& text)
{
    // An error of the parser itself is not reported here: such a text also gives an empty string.
    // Exceptions that are no ParseFailure go on to the test.
    try
    {
        parseXml (juce::String::fromUTF8 (text.data(), (int) text.size()));
    }
    catch (const ParseFailure& failure)
    {
        return failure.message;
    }
    return {};
}

const juce::String tooDeep = utf8 ("XML imbriqué sur plus de 64 niveaux : fichier refusé.");
const juce::String doctypeRefused =
    utf8 ("XML illisible : les déclarations internes de DOCTYPE ne sont pas acceptées");

// One text with its expected depth. As the scan stops past the cap, 65 stands for any greater
// depth, and parses is looked at only for texts within the limit.
struct NestingCase
{
    const char* what;
    std::string text;
    int depth;   // as measured with the import's cap
    bool parses; // the parser gives a root
};

TEST (ImportXml, NestingIsMeasuredAndLimitedAt64Levels)
{
    // The stray closing tags show that the count never drops below zero. After "<r></x></x></r>" a
    // plain count would stand at -2, and the two levels that follow would bring it back to 0 and
    // go unseen; the expected depth is 2.
    const std::vector<NestingCase> cases{
        { "64 levels", nested (64), 64, true },
        { "65 levels", nested (65), 65, false },
        { "tags in a comment", "<!-- " + nested (70) + " -->" + nested (64), 64, true },
        { "tags in CDATA", nested (64, "<a>", "<![CDATA[" + repeat ("<a>", 70) + "]]>"), 64, true },
        { "tags in a processing instruction", "<?pi " + repeat ("<a>", 70) + " ?>" + nested (64), 64, true },
        { "quoted > in attributes", nested (64, "<a x=\">\" y='>'>"), 64, true },
        { "quoted > in attributes, one too many", nested (65, "<a x=\">\">"), 65, false },
        { "empty-element tags", nested (64, "<a><b/><c x='1' />"), 64, true },
        { "stray closing tags", "<r></x></x></r>" + nested (2), 2, true },
        { "external document type", "<!DOCTYPE a PUBLIC \"-//x//EN\" \"a.dtd\">" + nested (64), 64, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (xmlNestingDepth (c.text, maxXmlNesting), c.depth);
        EXPECT_EQ (refusal (c.text), c.depth > maxXmlNesting ? tooDeep : juce::String());
        // A deeper text makes parseXml throw, which would end the test here.
        if (c.depth <= maxXmlNesting)
        {
            EXPECT_EQ (parseXml (juce::String (c.text)).root != nullptr, c.parses);
        }
    }
}

TEST (ImportXml, DepthScanStopsOnceTheCapIsPassed)
{
    // The result is one more than the cap and not 100000, so the scan gives up at the first level
    // too many.
    EXPECT_EQ (xmlNestingDepth (nested (100000), 64), 65);
    // The two leading closing tags take nothing away from the two levels after them.
    EXPECT_EQ (xmlNestingDepth ("</a></a><a><a></a></a>", 10), 2);
    EXPECT_EQ (xmlNestingDepth ("", 64), 0);

    // Linear whatever the markup: many declarations, unclosed tags and entity names.
    for (const auto* piece : { "<!DOCTYPE <>", "<a b='", "&<x;", "</a", "<!--", "<a><!DOCTYPE a>" })
        EXPECT_LE (xmlNestingDepth (repeat (piece, 300000), 64), 65) << piece;
}

// Markup the framework's parser would still descend into although a plain markup count
// passes over it: each would overflow the stack if it reached the parser.
TEST (ImportXml, DepthHiddenFromAPlainCountIsStillRefused)
{
    const int deep = 100000;
    // In the first three cases a quote opens and never closes. A count that skips quoted text
    // would take all the tags after it for part of the quote and report almost no depth.
    const std::vector<std::pair<const char*, std::string>> cases{
        { "unclosed quote in a document type", "<!DOCTYPE a \">" + repeat ("<t>", deep) },
        { "quote in a closing tag", "<r><s></a x=\">" + repeat ("<t>", deep) },
        { "quote after an unquoted attribute value", "<r><a b=c \">" + repeat ("<t>", deep) },
        { "tags inside an entity name", "<r>&" + repeat ("<t>", deep) + ";</r>" },
    };

    for (const auto& [what, text] : cases)
    {
        SCOPED_TRACE (what);
        EXPECT_GT (xmlNestingDepth (text, maxXmlNesting), maxXmlNesting);
        // The message shows that the refusal comes from the depth check, before the parser could
        // recurse through 100000 levels.
        EXPECT_EQ (refusal (text), tooDeep);
    }
}

TEST (ImportXml, DocumentTypesWithAnInternalSubsetAreRefusedBeforeParsing)
{
    // 134 bytes that the framework would grow to gigabytes.
    const std::string smallBomb = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">"
                                  "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><l>&b;&b;&b;</l>";
    std::string laughs = "<!DOCTYPE lolz [<!ENTITY l0 \"lol\">";
    // Each entity holds ten references to the one before, so l9 stands for 10^9 copies of "lol",
    // about 3 GB from a text of less than 1 KB.
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY l" + std::to_string (i) + " \"" + repeat ("&l" + std::to_string (i - 1) + ";", 10)
                  + "\">";
    laughs += "]><lolz>&l9;</lolz>";

    // The quoted bracket is refused like a real internal subset. Its text is also nested 200000
    // deep, so the expected message shows that the document type is reported ahead of the depth.
    const std::vector<std::pair<const char*, std::string>> cases{
        { "small entity bomb", smallBomb },
        { "nested entity bomb", laughs },
        { "bracket in quotes hiding deep nesting", "<!DOCTYPE a \"[\">" + nested (200000) },
        { "lower-case keyword", "<!doctype a [<!ENTITY x \"y\">]><a>&x;</a>" },
    };

    for (const auto& [what, text] : cases)
    {
        SCOPED_TRACE (what);
        EXPECT_EQ (refusal (text), doctypeRefused);
    }
}

TEST (ImportXml, ExternalDocumentTypesAreAcceptedAndNeverRead)
{
    const auto parsed =
        parseXml ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                  "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
                  "\"http://www.musicxml.org/dtds/partwise.dtd\">\n<score-partwise version=\"4.0\"><part "
                  "id=\"P1\"/></score-partwise>");
    ASSERT_NE (parsed.root, nullptr);
    EXPECT_EQ (parsed.root->getTagName(), "score-partwise");

    // A SYSTEM document type naming a real file: the text is parsed from memory, so the file's
    // entity never enters the document.
    const auto dtd = juce::File::createTempFile (".dtd");
    ASSERT_TRUE (dtd.replaceWithText ("<!ENTITY x \"INJECTED\">"));
    const auto system = parseXml ("<!DOCTYPE r SYSTEM \"" + dtd.getFullPathName() + "\"><r>&x;</r>");
    // Deleted before the assertion, which could leave the test early and the file behind.
    dtd.deleteFile();
    ASSERT_NE (system.root, nullptr);
    // The entity x is declared only in the file, so its value could appear here only if the file
    // had been read.
    EXPECT_FALSE (system.root->getAllSubText().contains ("INJECTED"));
}

TEST (ImportXml, TextThatWouldNeverFinishParsingIsRefused)
{
    const auto endless =
        utf8 ("XML illisible : instruction de traitement suivie de texte dans un \xc3\xa9l\xc3\xa9ment");
    // White space and comments between the instruction and the text change nothing, and a
    // reference such as &amp; counts as text. In the last text the instruction sits inside an
    // entity name.
    for (const char* text : { "<r><?pi?>x</r>", "<r> <?pi?> <!-- c --> x</r>", "<r><a/><?pi x?>&amp;</r>",
                              "<r>&<s><?p?>t;</r>" })
        EXPECT_EQ (refusal (text), endless) << text;

    // Instructions before the root or before an element are fine.
    for (const char* text : { "<?xml version=\"1.0\"?><?style x?><r>t</r>", "<r><?pi?><a/>x</r>" })
        EXPECT_NE (parseXml (text).root, nullptr) << text;
}

TEST (ImportXml, ReferencesTheParserWouldReadPastAreRefused)
{
    // An unknown entity holding tags is parsed from its own text, which here ends inside a
    // hexadecimal reference.
    EXPECT_EQ (refusal ("<t>&<u>x&#x110;</t>"), utf8 ("XML illisible : référence de caractère inachevée"));
}

// Either outcome will do, as long as the call returns without throwing. The numbers are zero, one
// past the last Unicode code point (0x10FFFF), and values at or beyond the edge of 32 bits; the
// last three texts end inside a reference.
TEST (ImportXml, OddCharacterReferencesGiveAResultOrAMessage)
{
    for (const char* text :
         { "<r>&#0;</r>", "<r>&#x110000;</r>", "<r>&#123456789012;</r>", "<r>&#xFFFFFFFF;</r>",
           "<r a=\"&#x110000;&#99999999999;\"/>", "<r>&#x", "<r>&#", "<r a='&#x" })
    {
        SCOPED_TRACE (text);
        const auto parsed = parseXml (text);
        // Walks over the whole decoded text, so that a badly decoded character would show up here.
        if (parsed.root != nullptr)
            (void) parsed.root->getAllSubText().length();
        else
            EXPECT_TRUE (parsed.error.isNotEmpty());
    }
}

TEST (ImportXml, UnreadableTextGivesTheParsersMessage)
{
    for (const char* text : { "<a><b>", "not xml", "", "<!-- only a comment -->" })
    {
        // Plain syntax errors come back in the result and are not thrown, unlike the refusals
        // above.
        const auto parsed = parseXml (text);
        EXPECT_EQ (parsed.root, nullptr) << text;
        EXPECT_TRUE (parsed.error.isNotEmpty()) << text;
    }
    EXPECT_EQ (unreadableXmlMessage ("x"), "XML illisible : x");

    // Invalid UTF-8 and a byte-order mark are settled before parsing.
    const auto withBom = parseXml (juce::String::fromUTF8 ("\xef\xbb\xbf<a>\xc3\xa9</a>"));
    ASSERT_NE (withBom.root, nullptr);
    EXPECT_EQ (withBom.root->getAllSubText(), utf8 ("\xc3\xa9"));
}

TEST (ImportXml, ElementsTextsAndAttributesAreLimitedInProportionToTheText)
{
    // Each count may reach 4096 plus one for every 6 bytes of the text; white space between
    // elements, comments and closing tags count for nothing.
    const struct
    {
        const char* what;
        std::string text;
        bool parses;
    } cases[] = {
        { "12000 empty elements", "<r>" + repeat ("<b/>", 12000) + "</r>", true },
        { "13000 empty elements", "<r>" + repeat ("<b/>", 13000) + "</r>", false },
        { "texts between elements", "<r>" + repeat ("a<b/>", 9000) + "</r>", false },
        { "white space and comments between them", "<r>" + repeat (" <b/>\n<!--x-->", 13000) + "</r>", true },
        { "elements with children", "<r>" + repeat ("<b><c>1</c></b>", 3000) + "</r>", true },
        { "attributes", "<r>" + repeat ("<b x='1' y='2'/>", 4000) + "</r>", true },
        { "attributes closer together", "<r" + repeat (" x=''", 30000) + "/>", false },
    };
    // "<r>" with 12000 "<b/>" takes 48007 bytes, which allows 4096 + 8001 = 12097 nodes for 12001
    // elements. With 13000 the limit is 12763 for 13001 elements, so it is refused. In "texts
    // between elements" the limit is 11597: 9001 elements or 9000 texts alone would pass, but they
    // are counted together.
    for (const auto& c : cases)
    {
        bool tooLarge = false;
        try
        {
            EXPECT_NE (parseXml (juce::String (c.text)).root, nullptr) << c.what;
        }
        catch (const XmlTooLarge&)
        {
            tooLarge = true;
        }
        // XmlTooLarge is the only accepted way to fail; a text that should parse must also give a
        // root above.
        EXPECT_EQ (tooLarge, !c.parses) << c.what;
    }

    EXPECT_EQ (xmlCountLimit (0), 4096);
    EXPECT_EQ (xmlCountLimit (600), 4196);
    // At one node for every 6 bytes, 64 MiB would allow over 11 million; the fixed maximum holds
    // instead.
    EXPECT_EQ (xmlCountLimit (64 << 20), maxXmlNodes);
}

TEST (ImportXml, TextsOverTheLimitsGiveEachReadersTooLargeMessage)
{
    const auto text = juce::String ("<score-partwise>" + repeat ("a<b/>", 20000) + "</score-partwise>");
    Song song;
    // A title set beforehand shows at the end that neither failed read touched the caller's song.
    song.title = "intact";
    juce::String error;
    EXPECT_FALSE (readMusicXmlText (text, "x", song, error));
    EXPECT_EQ (error, utf8 ("Fichier MusicXML invalide ou trop gros."));
    // Only the root's name changes, so the same excess of nodes now reaches the other reader and
    // gives that reader's message.
    EXPECT_FALSE (readMuseScoreText (text.replace ("score-partwise", "museScore"), "x", song, error));
    EXPECT_EQ (error, utf8 ("Fichier MuseScore invalide ou trop gros."));
    EXPECT_EQ (song.title, "intact");
}

TEST (XmlLookup, NamesMatchIgnoringCaseAndTextsJoinDescendants)
{
    const auto parsed =
        parseXml ("<Score><Measure n='1'/><measure n='2'/><work> <title>A <b>B</b> </title></work>"
                  "<WORK><title>later</title></WORK></Score>");
    ASSERT_NE (parsed.root, nullptr);
    const auto& root = *parsed.root;

    EXPECT_TRUE (isNamed (root, "score"));
    // The first match in document order wins whatever its case, here <Measure> with n='1'.
    ASSERT_NE (firstChildNamed (root, "MEASURE"), nullptr);
    EXPECT_EQ (firstChildNamed (root, "measure")->getStringAttribute ("n"), "1");
    EXPECT_EQ (firstChildNamed (root, "missing"), nullptr);

    juce::StringArray seen;
    forEachChildNamed (root, "measure",
                       [&] (const juce::XmlElement& m) { seen.add (m.getStringAttribute ("n")); });
    EXPECT_EQ (seen, juce::StringArray ({ "1", "2" }));

    // The text of <b> is joined in and the white space at the end is trimmed. The second <WORK>
    // plays no part, since only the first match is used.
    EXPECT_EQ (childText (*firstChildNamed (root, "work"), "title"), "A B");
    EXPECT_EQ (childText (root, "nothing"), "");
}
} // namespace
