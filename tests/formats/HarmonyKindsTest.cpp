// Chord symbols written as MusicXML harmonies that a program reading only the root, the kind,
// the degrees and the bass (not the kind's text) takes for the same chord.
#include "ExportTestSongs.h"
#include "formats/MuseScoreFile.h"
#include "formats/MusicXmlReader.h"
#include "formats/MusicXmlWriter.h"
#include "i18n/Utf8.h"
#include "song/luam/Reader.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>

using namespace mv;
using exporttest::note;
using exporttest::songOf;

namespace
{
// Every value of MusicXML 4.0's kind-value list.
const std::set<juce::String> musicXmlKinds{
    "major",
    "minor",
    "augmented",
    "diminished",
    "dominant",
    "major-seventh",
    "minor-seventh",
    "diminished-seventh",
    "augmented-seventh",
    "half-diminished",
    "major-minor",
    "major-sixth",
    "minor-sixth",
    "dominant-ninth",
    "major-ninth",
    "minor-ninth",
    "dominant-11th",
    "major-11th",
    "minor-11th",
    "dominant-13th",
    "major-13th",
    "minor-13th",
    "suspended-second",
    "suspended-fourth",
    "Neapolitan",
    "Italian",
    "French",
    "German",
    "pedal",
    "power",
    "Tristan",
    "other",
    "none",
};

// A negative number brings its own minus sign and zero gets none: 2 gives "+2", -1 gives "-1".
juce::String withSign (int value) { return (value > 0 ? "+" : "") + juce::String (value); }

// A missing alter element reads as an empty text, so as 0, and prints like an explicit 0: just the
// step. A root of F altered by 2 gives "F+2".
juce::String stepAndAlter (const juce::XmlElement& parent, const char* step, const char* alter)
{
    const auto a = parent.getChildElementAllSubText (alter, {}).getIntValue();
    return parent.getChildElementAllSubText (step, {}) + (a != 0 ? withSign (a) : juce::String());
}

/** "F+2 dominant", "C-1 suspended-fourth / A+2", "Ab major-seventh add11+1": what a program
    that ignores the kind's text reads of a harmony. */
juce::String harmonyReading (const juce::XmlElement& harmony)
{
    // The parts are joined in a fixed order whatever their order in the XML: root, kind, degrees,
    // bass. C7(b9,#11) reads "C dominant add9-1 add11+1".
    juce::String line;
    if (const auto* root = harmony.getChildByName ("root"))
        line << stepAndAlter (*root, "root-step", "root-alter");
    // The space is written even without a root, so the kind always follows the first space. The
    // tests rely on this to cut it out.
    line << " " << harmony.getChildElementAllSubText ("kind", {});
    for (const auto* degree : harmony.getChildWithTagNameIterator ("degree"))
    {
        // An alteration of 0 is left out, which makes C7no3 read "subtract3" and not "subtract30".
        const auto alter = degree->getChildElementAllSubText ("degree-alter", {}).getIntValue();
        line << " " << degree->getChildElementAllSubText ("degree-type", {})
             << degree->getChildElementAllSubText ("degree-value", {})
             << (alter != 0 ? withSign (alter) : juce::String());
    }
    if (const auto* bass = harmony.getChildByName ("bass"))
        line << " / " << stepAndAlter (*bass, "bass-step", "bass-alter");
    // "other" says nothing about the chord by itself, so the kind's text is added in quotes and
    // C7alt reads C other "7alt".
    if (line.contains (" other"))
        if (const auto* kind = harmony.getChildByName ("kind"))
            line << " \"" << kind->getStringAttribute ("text") << "\"";
    return line;
}

// Exports the song in memory and gives one reading for each harmony, in document order. The tests
// pair reading number i with symbol number i, so this order matters.
std::vector<juce::String> writtenHarmonies (const Song& song)
{
    const auto root = juce::XmlDocument::parse (editor::songToMusicXml (song, {}, nullptr, {}));
    std::vector<juce::String> readings;
    // An export that doesn't parse gives an empty list, which the callers catch through the number
    // of readings or symbols.
    if (root == nullptr)
        return readings;
    // Only the first part is searched.
    for (const auto* measure : root->getChildByName ("part")->getChildIterator())
        for (const auto* harmony : measure->getChildWithTagNameIterator ("harmony"))
            readings.push_back (harmonyReading (*harmony));
    return readings;
}

// Puts the symbols one beat apart from beat 0, so that each has its own place and their order
// survives the export. The single note lasts four beats; with more than four symbols the later
// ones stand after it, where the writer still has to give them a measure.
Song songWithSymbols (const std::vector<const char*>& symbols)
{
    auto song = songOf ({ note (0, 4, 60) });
    double beat = 0.0;
    for (const auto* symbol : symbols)
        song.marks.push_back ({ beat++, utf8 (symbol), SongMark::chordSymbol });
    return song;
}

// One chord with its two expected results. readBack often differs from symbol, because several
// spellings share a kind: C69 and C6/9 are both written "C major-sixth add9" and both come back as
// "C6add9". When adding a row, close the string literal after a hex escape if a digit or a letter
// from a to f follows, as the escape would swallow it.
struct Row
{
    const char* symbol;
    const char* written;  // root, kind, degrees, bass as a program reads them
    const char* readBack; // the symbol rebuilt from them alone
};

// The spellings of MuseScore files, of MusicXML kinds' texts, of the project's chord row and of
// the usual books.
const std::vector<Row> rows{
    { "F##7", "F+2 dominant", "F##7" },
    { "Cbsus4/A##", "C-1 suspended-fourth / A+2", "Cbsus4/A##" },
    { "F\xf0\x9d\x84\xaa"
      "7/B\xf0\x9d\x84\xab",
      "F+2 dominant / B-2", "F##7/Bbb" },
    { "E\xe2\x99\xad\xe2\x99\xad"
      "m",
      "E-2 minor", "Ebbm" },
    { "Abma7#11", "A-1 major-seventh add11+1", "Abmaj7#11" },
    { "Fma7#5", "F major-seventh alter5+1", "Fmaj7#5" },
    { "Ebma7", "E-1 major-seventh", "Ebmaj7" },
    { "C#m/Bb", "C+1 minor / B-1", "C#m/Bb" },
    { "Cmaj7", "C major-seventh", "Cmaj7" },
    { "CM7", "C major-seventh", "Cmaj7" },
    { "C\xce\x94", "C major-seventh", "Cmaj7" },
    { "C\xce\x94"
      "9",
      "C major-ninth", "Cmaj9" },
    { "Dmi7", "D minor-seventh", "Dm7" },
    { "Dm7", "D minor-seventh", "Dm7" },
    { "D-7", "D minor-seventh", "Dm7" },
    { "Dmin", "D minor", "Dm" },
    { "Bmi7b5", "B half-diminished", "Bm7b5" },
    { "Bm7b5", "B half-diminished", "Bm7b5" },
    { "B\xc3\xb8", "B half-diminished", "Bm7b5" },
    { "B\xc3\xb8"
      "7",
      "B half-diminished", "Bm7b5" },
    { "Bdim", "B diminished", "Bdim" },
    { "Bdim7", "B diminished-seventh", "Bdim7" },
    { "B\xc2\xb0"
      "7",
      "B diminished-seventh", "Bdim7" },
    { "Caug", "C augmented", "Caug" },
    { "C+", "C augmented", "Caug" },
    { "C+5", "C augmented", "Caug" },
    { "C7+", "C augmented-seventh", "Caug7" },
    { "C+7", "C augmented-seventh", "Caug7" },
    { "Gsus", "G suspended-fourth", "Gsus4" },
    { "Gsus2", "G suspended-second", "Gsus2" },
    { "Gsus4", "G suspended-fourth", "Gsus4" },
    { "G7sus4", "G suspended-fourth add7", "Gsus4add7" },
    { "C6", "C major-sixth", "C6" },
    { "Cm6", "C minor-sixth", "Cm6" },
    { "C69", "C major-sixth add9", "C6add9" },
    { "C6/9", "C major-sixth add9", "C6add9" },
    { "Cadd9", "C major add9", "Cadd9" },
    { "Cmadd9", "C minor add9", "Cmadd9" },
    { "Cm(maj7)", "C major-minor", "Cm(maj7)" },
    { "Cmi(ma7)", "C major-minor", "Cm(maj7)" },
    { "C9", "C dominant-ninth", "C9" },
    { "Cm9", "C minor-ninth", "Cm9" },
    { "C11", "C dominant-11th", "C11" },
    { "C13", "C dominant-13th", "C13" },
    { "Cmaj13", "C major-13th", "Cmaj13" },
    { "C5", "C power", "C5" },
    { "Bb7b9/D", "B-1 dominant add9-1 / D", "Bb7b9/D" },
    { "C7(b9,#11)", "C dominant add9-1 add11+1", "C7b9#11" },
    { "C7b5", "C dominant alter5-1", "C7b5" },
    { "C7no3", "C dominant subtract3", "C7no3" },
    { "C", "C major", "C" },
    { "C/E", "C major / E", "C/E" },
};
} // namespace

TEST (HarmonyKinds, EverySpellingGetsItsKindAndDegrees)
{
    // All rows go into one song, so a symbol that is dropped or written twice shows up in the
    // count below.
    std::vector<const char*> symbols;
    for (const auto& row : rows)
        symbols.push_back (row.symbol);
    const auto readings = writtenHarmonies (songWithSymbols (symbols));
    // Has to stop the test on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ (readings.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (readings[i], utf8 (rows[i].written)) << rows[i].symbol;
        // Takes the word after the first space: "F+2 dominant / B-2" gives "dominant". With no
        // second space, as in "C major", the rest of the line is kept whole.
        const auto kind =
            readings[i].fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
        // "other" is a valid value of the list, so it has to be excluded separately.
        EXPECT_TRUE (musicXmlKinds.count (kind) == 1 && kind != "other") << rows[i].symbol << ": " << kind;
    }

    // What no kind makes stays "other", its text the whole symbol.
    EXPECT_EQ (writtenHarmonies (songWithSymbols ({ "C7alt", "Cquartal" })),
               (std::vector<juce::String>{ "C other \"7alt\"", "C other \"quartal\"" }));
}

TEST (HarmonyKinds, ReadWithoutTheKindsTextTheSymbolNamesTheSameChord)
{
    std::vector<const char*> symbols;
    for (const auto& row : rows)
        symbols.push_back (row.symbol);
    // The same song as in the test above, but here the XML is changed before it is read back, to
    // show that the root, kind, degrees and bass are enough.
    auto text = editor::songToMusicXml (songWithSymbols (symbols), {}, nullptr, {});

    // A reader that ignores the kind's text and shows every degree.
    auto root = juce::XmlDocument::parse (text);
    ASSERT_NE (root, nullptr);
    for (auto* measure : root->getChildByName ("part")->getChildIterator())
        for (auto* harmony : measure->getChildWithTagNameIterator ("harmony"))
        {
            // With the text left in, the reader could copy the symbol from it and the test would
            // prove nothing about the kind and degrees.
            harmony->getChildByName ("kind")->removeAttribute ("text");
            for (auto* degree : harmony->getChildWithTagNameIterator ("degree"))
                degree->removeAttribute ("print-object");
        }

    Song back;
    juce::String error;
    ASSERT_TRUE (score::readMusicXmlText (root->toString(), "sans texte", back, error)) << error;
    // The song holds no marks besides its symbols, so the counts have to agree before the two
    // lists are compared by index.
    ASSERT_EQ (back.marks.size(), rows.size());
    // G7sus4, for example, was written as a suspended-fourth with an added 7 and comes back as
    // "Gsus4add7": another spelling of the same notes.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ (back.marks[i].text, utf8 (rows[i].readBack)) << rows[i].symbol;
}

TEST (HarmonyKinds, TheShippedPiecesAndFixturesExportNoOtherKind)
{
    // Every chord symbol of the pieces shipped with the program and of the suite's score
    // fixtures, exported: the symbols written as "other" are listed (none is expected).
    const juce::File source (QP_SOURCE_DIR);
    juce::Array<juce::File> files;
    for (const auto* folder :
         { "Resources", "fuzz/corpus/MuseScore", "fuzz/corpus/MusicXml", "fuzz/corpus/ScoreXml",
           "fuzz/corpus/ScoreArchive", "fuzz/corpus/Luam", "fuzz/corpus/LuamCheck",
           "fuzz/corpus/LuamRoundTrip", "tests/notation/fixtures" })
        files.addArray (source.getChildFile (folder).findChildFiles (
            juce::File::findFiles, true, "*.luam;*.mscx;*.mscz;*.musicxml;*.mxl;*.xml"));
    int symbols = 0;
    juce::StringArray others;
    for (const auto& file : files)
    {
        Song song;
        juce::String error;
        // Lower case lets the comparisons below hold for any spelling of the extension. What is
        // neither .luam nor a MuseScore file goes to the MusicXML reader, which covers .musicxml,
        // .mxl and .xml.
        const auto extension = file.getFileExtension().toLowerCase();
        const bool read = extension == ".luam" ? readLuamFile (file, song, error)
                          : (extension == ".mscx" || extension == ".mscz")
                              ? score::readMuseScoreFile (file, song, error)
                              : score::readMusicXmlFile (file, song, error);
        // A file that its reader refuses is passed over and does not fail the test; it still
        // counts in the number of files printed below.
        if (!read)
            continue;
        for (const auto& reading : writtenHarmonies (song))
        {
            ++symbols;
            if (reading.contains (" other"))
                others.add (file.getFileName() + ": " + reading);
        }
    }
    std::cout << "[ harmonies ] " << symbols << " chord symbols exported from " << files.size()
              << " files; \"other\": "
              << (others.isEmpty() ? juce::String ("none") : others.joinIntoString (", ")) << "\n";
    // Without this check, a wrong source folder or readers that refuse every file would leave the
    // list of others empty and let the test pass.
    EXPECT_GT (symbols, 0);
    EXPECT_TRUE (others.isEmpty()) << others.joinIntoString (", ");
}
