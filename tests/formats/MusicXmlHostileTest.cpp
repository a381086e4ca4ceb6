// Hostile and broken files for the MusicXML reader: every one ends in a song or a French
// message, quickly, without touching the caller's song or anything on disk.
#include "ExportTestSongs.h"
#include "MusicXmlTestScores.h"
#include "formats/ScoreFile.h"
#include "song/SongLimits.h"

#include <gtest/gtest.h>

#include <random>

using namespace mv;
using namespace mv::score;
using namespace xmltest;

namespace
{
// Copies the characters only, without a closing zero, so the file on disk holds exactly the text.
juce::MemoryBlock bytesOf (const std::string& text) { return juce::MemoryBlock (text.data(), text.size()); }

// Well-formed apart from its depth, so depth is the one reason to refuse it. A level takes 7
// bytes, 3 to open and 4 to close.
std::string nested (size_t levels)
{
    std::string text;
    text.reserve (levels * 7);
    for (size_t i = 0; i < levels; ++i)
        text += "<a>";
    for (size_t i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

/** A one-measure score with divisions `div` and `content` after them. */
std::string withDivisions (const std::string& div, const std::string& content)
{
    return partwise ({ measure (divisions (div) + content) });
}

// The note lasts one beat, and `more` follows it inside the same measure.
std::string oneNote (const std::string& more) { return withDivisions ("1", note ("C", 4, "1") + more); }

// The size must be at least 1, because the first byte is overwritten: data that began like a zip
// would be opened as an archive. A given seed yields the same bytes in each run.
std::string noise (size_t size, unsigned seed)
{
    std::mt19937 random (seed);
    std::string bytes (size, '\0');
    for (auto& b : bytes)
        b = (char) (random() & 0xff);
    bytes[0] = 'X'; // not "PK"
    return bytes;
}

// Messages are compared whole, so a change of wording in the reader has to be repeated in these
// constants.
const std::string tooLong = "Morceau trop long : au plus 80 000 temps (environ 20 000 mesures).";
const std::string tooDeep = "XML imbriqué sur plus de 64 niveaux : fichier refusé.";
const std::string internalSubset =
    "XML illisible : les déclarations internes de DOCTYPE ne sont pas acceptées";

/** Reads the file into a song that already holds something; the answer is the new title or
    the message, and a failure must leave the song as it was. */
std::string readHostile (const juce::File& file, double& milliseconds)
{
    // The title and the single note are there to be lost: a reader that filled the caller's song
    // before it was sure of success would change one of them.
    Song song;
    song.title = "intact";
    song.notes.push_back ({});
    juce::String error;
    // Only the read is timed; building the data and writing the file stay outside.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const bool ok = readMusicXmlFile (file, song, error);
    milliseconds = juce::Time::getMillisecondCounterHiRes() - started;
    if (ok)
    {
        // Being accepted is not enough: the song must also keep within the limits the program sets
        // for songs.
        EXPECT_TRUE (checkSongLimits (song).isEmpty()) << file.getFileName();
        // The prefix keeps a title from being mistaken for a message.
        return ("song " + song.title).toStdString();
    }
    EXPECT_EQ (song.title, "intact");
    EXPECT_EQ (song.notes.size(), 1u);
    EXPECT_TRUE (error.isNotEmpty());
    return error.toStdString();
}
} // namespace

TEST (MusicXmlHostile, EveryFileEndsInASongOrAMessage)
{
    exporttest::ScratchFolder scratch;
    // This score has no title, so a successful read is named after its file, as in "song zip".
    const auto valid = oneNote ("");
    const auto containerFor = [] (const std::string& path) { return containerNaming (path); };
    const auto archive =
        zipOf ({ { "META-INF/container.xml", containerFor ("score.xml") }, { "score.xml", valid } });
    // Padding with spaces reaches the wanted size while compressing to very little. The root
    // element is left open, which does not matter as long as the size is checked before parsing.
    const auto bigEntry = [] (size_t size)
    {
        std::string text = "<score-partwise>";
        text.resize (size, ' ');
        return text;
    };

    // Each row holds a function rather than its data, so a large input exists only while its own
    // row runs. The extension in the name helps choose the way the file is read, and the part
    // before it turns up in titles and some messages.
    const struct
    {
        const char* name;
        std::function<juce::MemoryBlock()> make;
        std::string result; // "song " and the title, or the message
    } rows[] = {
        { "nested65.musicxml", [] { return bytesOf (nested (65)); }, tooDeep },
        { "nested200000.musicxml", [] { return bytesOf (nested (200000)); }, tooDeep },
        { "bomb.musicxml",
          []
          {
              // An internal DOCTYPE subset is refused for being there, so the result does not
              // depend on what its entities hold.
              std::string text =
                  "<?xml version=\"1.0\"?><!DOCTYPE score-partwise [<!ENTITY a \"aaaaaaaaaa\">";
              for (char c = 'b'; c <= 'k'; ++c)
                  text += std::string ("<!ENTITY ") + c + " \"" + std::string (10, '&') + "\">";
              return bytesOf (text
                              + "]><score-partwise><movement-title>&k;</movement-title></score-partwise>");
          },
          internalSubset },
        { "quoted-bracket.musicxml",
          []
          {
              // A bracket sits inside the quoted system identifier, before the one that opens the
              // subset; a scan that ignored quotes could mistake where the subset starts or ends.
              return bytesOf ("<!DOCTYPE score-partwise SYSTEM \"x]\" [<!ENTITY a \"&#60;b&#62;\">]>"
                              "<score-partwise>&a;</score-partwise>");
          },
          internalSubset },
        { "divisions-1e308.musicxml",
          [] { return bytesOf (withDivisions ("1e308", note ("C", 4, "1e300"))); }, "song divisions-1e308" },
        { "divisions-1e-300.musicxml", [] { return bytesOf (withDivisions ("1e-300", note ("C", 4, "1"))); },
          tooLong },
        { "divisions-denormal.musicxml",
          [] { return bytesOf (withDivisions ("4.9e-324", note ("C", 4, "1"))); }, tooLong },
        { "duration-1e300.musicxml", [] { return bytesOf (withDivisions ("1", note ("C", 4, "1e300"))); },
          tooLong },
        { "backup-1e300.musicxml",
          [] { return bytesOf (oneNote ("<backup><duration>1e300</duration></backup>")); }, tooLong },
        { "offset-1e30.musicxml",
          []
          {
              // Beats are the duration or offset divided by the divisions. Here 1e30 / 1e-300
              // exceeds the largest double and becomes infinite, which must count as too long. In
              // the rows above, 1e300 / 1e308 is a tiny 1e-8 beat and passes, while 1 / 1e-300 is
              // finite but far over the limit.
              return bytesOf (withDivisions ("1e-300",
                                             "<harmony><root><root-step>C</root-step></root><offset>1e30"
                                             "</offset></harmony>"));
          },
          tooLong },
        { "octave.musicxml", [] { return bytesOf (withDivisions ("1", note ("C", 999999999, "1"))); },
          "Note hors de l'étendue MIDI (octave 999999999)." },
        { "alter.musicxml",
          []
          {
              // The step and octave are ordinary and only the alteration is absurd. 1e30 fits no
              // int, so the range has to be checked before any conversion to one.
              return bytesOf (withDivisions ("1", "<note><pitch><step>C</step><alter>1e30</alter><octave>4</"
                                                  "octave></pitch><duration>1</duration>"
                                                  "</note>"));
          },
          "Note hors de l'étendue MIDI (octave 4)." },
        { "times.musicxml",
          [] {
              // Success means the count is not followed literally: a one-beat measure played
              // 999999999 times would be far over 80 000 beats.
              return bytesOf (
                  oneNote ("<barline><repeat direction=\"backward\" times=\"999999999\"/></barline>"));
          },
          "song times" },
        { "staves.musicxml",
          [] { return bytesOf (oneNote ("<attributes><staves>99999999</staves></attributes>")); },
          "<staves> invalide : « 99999999 »." },
        { "ending.musicxml",
          []
          {
              // Forty digits fit no standard integer type; the ending must not make the whole file
              // fail.
              return bytesOf (oneNote ("<barline><ending type=\"start\" number=\"" + std::string (40, '7')
                                       + "\"/></barline>"));
          },
          "song ending" },
        { "beats.musicxml",
          []
          {
              // The sum is 1999999998, which still fits a 32-bit int, so the refusal comes from a
              // limit on the value and not from an overflow.
              return bytesOf (oneNote ("<attributes><time><beats>999999999+999999999</beats><beat-type>4</"
                                       "beat-type></time></attributes>"));
          },
          "Chiffrage de mesure invalide : « 999999999+999999999/4 »." },
        { "per-minute.musicxml",
          []
          {
              // A finite but absurd tempo does not stop the file from being read, and the song
              // must still pass the limits check.
              return bytesOf (
                  oneNote ("<direction><direction-type><metronome><beat-unit>quarter</beat-unit>"
                           "<per-minute>1e308</per-minute></metronome></direction-type></direction>"));
          },
          "song per-minute" },
        { "dotdot.mxl",
          [&] {
              // A name that leads upwards is just a label here: the score is read from the
              // archive's own data, and the checks after the loop look for stray files.
              return zipOf ({ { "../score.xml", titled ("Dehors") } });
          },
          "song Dehors" },
        { "absolute.mxl",
          [&] {
              return zipOf ({ { "/tmp/score.xml", titled ("Absolu") } });
          },
          "song Absolu" },
        { "container-missing.mxl",
          [&]
          {
              return zipOf ({ { "META-INF/container.xml", containerFor ("absent.xml") },
                              { "vrai.xml", titled ("Vrai") } });
          },
          "song Vrai" },
        { "container-dotdot.mxl",
          [&]
          {
              // The container points outside the archive, yet the score read is the one inside it.
              return zipOf ({ { "META-INF/container.xml", containerFor ("../score.xml") },
                              { "score.xml", titled ("Dedans") } });
          },
          "song Dedans" },
        { "container-nowhere.mxl",
          [&]
          {
              // The text file holds a valid score, but its extension keeps the scan from taking
              // it.
              return zipOf (
                  { { "META-INF/container.xml", containerFor ("~/score.xml") }, { "lisez-moi.txt", valid } });
          },
          "Archive MXL sans fichier MusicXML." },
        { "container-absolute.mxl",
          [&] {
              // This path may well exist on the machine running the test; it must be looked up
              // among the entries and not opened from disk.
              return zipOf (
                  { { "META-INF/container.xml", containerFor ("/etc/hostname") }, { "mimetype", "x" } });
          },
          "Archive MXL sans fichier MusicXML." },
        { "container-nested.mxl",
          [&] {
              // Excessive depth in the container ends the reading even though a good score.xml is
              // present, unlike a container that is merely malformed, which falls back to the
              // scan.
              return zipOf ({ { "META-INF/container.xml", nested (65) }, { "score.xml", valid } });
          },
          tooDeep },
        { "inflating.mxl",
          [&] {
              // 65 MiB of mostly spaces makes a small archive, so the size that counts is that of
              // the unpacked entry.
              return zipOf ({ { "score.xml", bigEntry (65 << 20) } });
          },
          "Fichier de l'archive MXL trop gros." },
        { "elements-2mib.musicxml", // refused by its counts, before a document of a million elements is built
          []
          {
              std::string text = "<score-partwise>";
              // A round adds 5 bytes holding one piece of text and one element, so 2 MiB gives
              // about 419 000 of each, over 800 000 nodes from a modest file.
              while (text.size() < (2 << 20))
                  text += "a<b/>";
              return bytesOf (text + "</score-partwise>");
          },
          "Fichier MusicXML invalide ou trop gros." },
        { "empty.musicxml", [] { return juce::MemoryBlock(); }, "XML illisible : aucun élément XML" },
        { "empty.mxl", [] { return juce::MemoryBlock(); }, "Archive MXL illisible : empty" },
        { "noise.musicxml", [] { return bytesOf (noise (4096, 1)); }, "XML illisible" },
        { "noise.mxl", [] { return bytesOf (noise (4096, 2)); }, "Archive MXL illisible : noise" },
        { "zip.musicxml", [&] { return archive; }, "song zip" },
    };

    for (const auto& row : rows)
    {
        const auto file = scratch.folder.getChildFile (row.name);
        const auto data = row.make();
        // (replaceWithData deletes the file for no bytes)
        ASSERT_TRUE (data.isEmpty() ? file.create().wasOk()
                                    : file.replaceWithData (data.getData(), data.getSize()));

        double milliseconds = 0;
        const auto result = readHostile (file, milliseconds);
        const auto expected = juce::String::fromUTF8 (row.result.c_str()).toStdString();
        // The noise row gives only the start of the message, since what follows depends on where
        // the parser gives up.
        if (expected == "XML illisible")
            EXPECT_TRUE (juce::String::fromUTF8 (result.c_str()).startsWith ("XML illisible : "))
                << row.name << ": " << result;
        else
            EXPECT_EQ (result, expected) << row.name;
        // Sanitizers make everything several times slower; a fault here is seconds or more.
        EXPECT_LT (milliseconds, 3000.0) << row.name;
        // Removing each input leaves the folder empty at the end, so anything still counted there
        // was written by the reader.
        file.deleteFile();
    }

    // Names are only keys among the entries: nothing was written beside or above the folder.
    EXPECT_FALSE (scratch.folder.getParentDirectory().getChildFile ("score.xml").exists());
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (MusicXmlHostile, ArchivesCutBeforeTheirLastRecordOpenEmpty)
{
    const auto zip = zipOf (
        { { "META-INF/container.xml", containerNaming ("score.xml") }, { "score.xml", oneNote ("") } });
    const auto size = zip.getSize();
    // A zip is opened through the record at its end, 22 bytes long when there is no comment, so an
    // intact beginning is no help without it. The cuts leave nothing, the two letters "PK", the
    // length of a fixed entry header, then larger shares up to one byte short of where that record
    // starts.
    for (const auto cut : { (size_t) 0, (size_t) 2, (size_t) 30, size / 3, size / 2, size - 23 })
    {
        Reading r;
        r.song.title = "intact";
        r.ok = readMxlBytes (zip.getData(), cut, "coupe", r.song, r.error);
        EXPECT_FALSE (r.ok) << cut;
        EXPECT_EQ (r.error, "Archive MXL illisible : coupe") << cut;
        EXPECT_EQ (r.song.title, "intact");
    }
    // Inside the last record (22 bytes) the framework may still find the entries.
    for (auto cut = size - 22; cut < size; ++cut)
    {
        Reading r;
        r.ok = readMxlBytes (zip.getData(), cut, "coupe", r.song, r.error);
        // Either outcome is accepted, but exactly one: a song without a message, or a message
        // without a song.
        EXPECT_NE (r.ok, r.error.isNotEmpty()) << cut;
    }

    // The uncut archive has to be readable, or the refusals above would prove nothing about the
    // cuts.
    Reading whole;
    whole.ok = readMxlBytes (zip.getData(), size, "entier", whole.song, whole.error);
    EXPECT_TRUE (whole.ok) << whole.error;
}

namespace
{
/** A small score using most of what the reader takes. */
std::string richScore()
{
    const auto technical =
        "<notations><tied type=\"start\"/><technical><fingering>2</fingering></technical></notations>";
    // A 2/4 measure with 4 divisions to the quarter is 8 divisions long. In the first one the G4
    // and B4 chord fills 0 to 4, a backup returns to 0 for the bass note of 8, and a backup of 4
    // puts the tied G4 at 4 to 8.
    return partwise (
        { measure (
              "<attributes><divisions>4</divisions><key><fifths>1</fifths></key><time><beats>2</beats>"
              "<beat-type>4</beat-type></time><staves>2</staves></attributes>"
              "<direction><direction-type><rehearsal>A</rehearsal><metronome><beat-unit>quarter</beat-unit>"
              "<per-minute>80</per-minute></metronome></direction-type><sound tempo=\"80\"/></direction>"
              "<harmony><root><root-step>G</root-step></root><kind>major</kind></harmony>"
              "<barline location=\"left\"><repeat direction=\"forward\"/></barline>"
              + note ("G", 4, "4", "<tie type=\"start\"/><staff>1</staff>" + std::string (technical))
              + note ("B", 4, "4", "<chord/><staff>1</staff>") + "<backup><duration>4</duration></backup>"
              + note ("G", 2, "8", "<staff>2</staff>") + "<backup><duration>4</duration></backup>"
              + note ("G", 4, "4", "<tie type=\"stop\"/><staff>1</staff>"))
          + measure ("<barline location=\"left\"><ending type=\"start\" number=\"1\"/></barline>"
                     + note ("A", 4, "8", "<staff>1</staff>")
                     + "<barline location=\"right\"><ending type=\"stop\" number=\"1\"/>"
                       "<repeat direction=\"backward\" times=\"2\"/></barline>")
          + measure ("<barline location=\"left\"><ending type=\"start\" number=\"2\"/></barline>"
                     + note ("F", 4, "8", "<pitch><alter>1</alter></pitch><staff>1</staff>") + rest ("0")
                     + "<forward><duration>2</duration></forward>"
                     + "<barline><ending type=\"discontinue\" number=\"2\"/></barline>") },
        "<work><work-title>Mutations</work-title></work><identification><creator "
        "type=\"composer\">X</creator>"
        "</identification>");
}

/** One seeded change: bytes flipped, a cut, or an element written twice. */
void mutate (std::string& text, std::mt19937& random)
{
    // Changes are applied in a row and a cut may leave nothing, after which there is no byte to
    // flip.
    if (text.empty())
        return;
    // Gives an index below `size`; the lower bound of 1 avoids a division by zero.
    const auto at = [&] (size_t size) { return (size_t) (random() % std::max<size_t> (size, 1)); };
    switch (random() % 3)
    {
        case 0:
            // One to eight bytes are replaced. A position can be drawn twice, or a byte replaced
            // by its own value, so the text may change less than the count suggests.
            for (auto flips = 1 + random() % 8; flips > 0; --flips)
                text[at (text.size())] = (char) (random() & 0xff);
            break;
        case 1:
            // The new length is below the old one, down to zero, so something is cut each time.
            text.resize (at (text.size()));
            break;
        default:
        {
            // An element from one of its opening tags to the first matching closing tag.
            for (int attempt = 0; attempt < 20; ++attempt)
            {
                // Starts at the first tag after a random position, skipping closing tags and
                // declarations, whose second character is not a letter. The cast is needed because
                // earlier flips can leave bytes that are negative as char, which isalpha does not
                // accept. If twenty tries find no element, the text stays as it is.
                const auto start = text.find ('<', at (text.size()));
                if (start == std::string::npos || start + 1 >= text.size()
                    || !std::isalpha ((unsigned char) text[start + 1]))
                    continue;
                // The name stops at a space, a slash or the end of the tag. For an empty element
                // such as <chord/> there is usually no closing tag to find, and the attempt is
                // dropped.
                const auto nameEnd = text.find_first_of (" />", start + 1);
                if (nameEnd == std::string::npos)
                    continue;
                const auto closing = "</" + text.substr (start + 1, nameEnd - start - 1) + ">";
                const auto end = text.find (closing, nameEnd);
                if (end == std::string::npos)
                    continue;
                const auto element = text.substr (start, end + closing.size() - start);
                // The copy goes straight after the original: <fifths>1</fifths> becomes two such
                // elements side by side, which tests settings that should occur once.
                text.insert (end + closing.size(), element);
                return;
            }
        }
    }
}
} // namespace

TEST (MusicXmlHostile, SeededMutationsGiveASongOrAMessage)
{
    // One generator with a fixed seed drives both loops, so the number in a failure message points
    // to the same input on the next run. An extra draw anywhere changes the inputs after it.
    std::mt19937 random (28);
    const auto base = richScore();
    {
        // The unchanged score must be readable first. The first measure gives 3 notes once its tie
        // is joined, the endings 1 each: 3 + 1 + 3 + 1 = 8.
        const auto r = readText (base);
        ASSERT_TRUE (r.ok) << r.error;
        // measures 1, 2 (first ending), 1, 3 (second ending); the tie joins the two G4s
        ASSERT_EQ (r.song.notes.size(), 8u);
    }

    // The two loops make 900 reads. Asking for more than 50 of each outcome guards against changes
    // so mild or so harsh that only one way out is exercised.
    int songs = 0, messages = 0;
    const auto check = [&] (bool ok, const Song& song, const juce::String& error, const std::string& what)
    {
        EXPECT_NE (ok, error.isNotEmpty()) << what;
        if (ok)
        {
            EXPECT_TRUE (checkSongLimits (song).isEmpty()) << what;
        }
        ++(ok ? songs : messages);
    };

    for (int i = 0; i < 600; ++i)
    {
        auto text = base;
        for (auto changes = 1 + random() % 3; changes > 0; --changes)
            mutate (text, random);
        Song song;
        juce::String error;
        // Flipped bytes need not be valid UTF-8, so the raw bytes go through decodeScoreText
        // instead of straight into a juce::String.
        const bool ok = readMusicXmlText (decodeScoreText (text.data(), text.size()), "m", song, error);
        check (ok, song, error, "text " + std::to_string (i));
    }

    const auto zip =
        zipOf ({ { "META-INF/container.xml", containerNaming ("score.xml") }, { "score.xml", base } });
    for (int i = 0; i < 300; ++i)
    {
        std::string bytes;
        // Even rounds damage the packed bytes, which tests the opening of the archive. Odd rounds
        // damage the score and then zip it, so a sound archive carries the damage to the XML
        // parser; with no container there, the scan has to find the entry.
        if (i % 2 == 0)
        {
            bytes.assign (static_cast<const char*> (zip.getData()), zip.getSize());
            mutate (bytes, random);
        }
        else
        {
            auto text = base;
            mutate (text, random);
            const auto rezipped = zipOf ({ { "score.xml", text } });
            bytes.assign (static_cast<const char*> (rezipped.getData()), rezipped.getSize());
        }
        Song song;
        juce::String error;
        const bool ok = readMxlBytes (bytes.data(), bytes.size(), "m", song, error);
        check (ok, song, error, "archive " + std::to_string (i));
    }

    // Both ways out were taken many times.
    EXPECT_GT (songs, 50);
    EXPECT_GT (messages, 50);
}
