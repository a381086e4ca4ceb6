/*
 * Tests the MusicXML writer and its helpers, which split durations into written values, read chord
 * symbols and sort a staff's notes into voices. Most of the end-to-end tests build a Song, pass it
 * through write(), which keeps the text, the tree parsed from it and the reported losses, then
 * compare measures as the short lines made by describe(). Units change along the way: songs count
 * quarter-note beats, the writer's grid has 6720 ticks per quarter, and durations in the XML count
 * divisions of a quarter. The last test searches the raw text instead of a tree.
 */
#include "formats/MusicXmlWriter.h"

#include "ExportTestSongs.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace mv::editor;
using exporttest::note;
using exporttest::songOf;

namespace
{
// EXPECT_NE is used because gtest's ASSERT macros return without a value, which does not compile
// in a function that returns one. Text that does not parse is printed whole in the failure, and
// the result is then null.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    auto xml = juce::XmlDocument::parse (text);
    EXPECT_NE (xml, nullptr) << text;
    return xml;
}

// Result of one export. The accessors return references into the tree owned by root, so anything
// obtained through them dies with this object, or when another Written is assigned to it.
struct Written
{
    juce::String text;
    std::unique_ptr<juce::XmlElement> root;
    // Messages from the writer about content it could not carry over exactly; a test that expects
    // a faithful export checks that this is empty.
    juce::StringArray losses;

    juce::XmlElement& part() const { return *root->getChildByName ("part"); }
    // The index starts at 0 although the number attribute starts at 1. getChildElement gives null
    // past the end, so check measureCount() before reaching beyond the first measure.
    juce::XmlElement& measure (int index) const { return *part().getChildElement (index); }
    int measureCount() const { return part().getNumChildElements(); }
    // Divisions per quarter note, read from the first measure. With 6, for instance, a quarter
    // lasts 6 and a 4/4 measure 24, so this value is needed to make sense of the durations in
    // describe().
    int divisions() const
    {
        return measure (0)
            .getChildByName ("attributes")
            ->getChildElementAllSubText ("divisions", {})
            .getIntValue();
    }
};

Written write (const Song& song, const juce::String& rights = {}, const juce::String& footer = {})
{
    Written w;
    // Must come before the parse, since the tree is built from this text. The losses are filled in
    // by the same call.
    w.text = songToMusicXml (song, rights, &w.losses, footer);
    w.root = parse (w.text);
    return w;
}

// Looks at direct children only, so nested values need their parent fetched first. A missing child
// gives an empty string, which is how an absent root-alter or offset simply vanishes from a
// described line.
juce::String sub (const juce::XmlElement& e, const char* tag)
{
    return e.getChildElementAllSubText (tag, {});
}

/** One line per element of a measure, in a compact form that the tests compare. */
std::vector<std::string> describe (const juce::XmlElement& measure)
{
    std::vector<std::string> lines;
    for (auto* e : measure.getChildIterator())
    {
        juce::String line;
        if (e->hasTagName ("note"))
        {
            // In MusicXML a note holding a chord element sounds with the note before it and does
            // not advance time, so a "+" line adds nothing to the measure's running position.
            if (e->getChildByName ("chord") != nullptr)
                line << "+";
            // "rest*" marks a rest flagged as filling the whole measure, to tell it from an
            // ordinary rest that happens to be as long.
            if (auto* rest = e->getChildByName ("rest"))
                line << (rest->getStringAttribute ("measure") == "yes" ? "rest*" : "rest");
            else
            {
                auto* pitch = e->getChildByName ("pitch");
                line << sub (*pitch, "step");
                // Tests for the element and not its value, so a written alter of 0 would show as
                // "(0)" and differ from no alter at all. C sharp 4 reads "C(1)4".
                if (pitch->getChildByName ("alter") != nullptr)
                    line << "(" << sub (*pitch, "alter") << ")";
                line << sub (*pitch, "octave");
            }
            line << " " << sub (*e, "duration") << " v" << sub (*e, "voice") << " s" << sub (*e, "staff");
            // A duration matching no written value has no type; its line then stops at the staff,
            // as in "C4 1 v1 s1".
            if (e->getChildByName ("type") != nullptr)
            {
                line << " " << sub (*e, "type");
                // Dots are sibling elements, one per dot, so they are counted by walking from one
                // to the next. A dotted half gives "half.".
                for (auto* dot = e->getChildByName ("dot"); dot != nullptr;
                     dot = dot->getNextElementWithTagName ("dot"))
                    line << ".";
                // Any time modification prints as "/3"; the ratio itself is not shown.
                if (e->getChildByName ("time-modification") != nullptr)
                    line << "/3";
            }
            // A note may hold two ties, a stop and a start, when it is the middle piece of a long
            // note, hence a loop.
            for (auto* tie = e->getChildByName ("tie"); tie != nullptr;
                 tie = tie->getNextElementWithTagName ("tie"))
                line << " tie-" << tie->getStringAttribute ("type");
            // Joins tag, text and placement without separators. A fingering of 2 gives
            // "fingering2"; a toe mark has no text, only a placement, and gives "toeabove".
            if (auto* technical = e->getChildByName ("notations") != nullptr
                                      ? e->getChildByName ("notations")->getChildByName ("technical")
                                      : nullptr)
                for (auto* mark : technical->getChildIterator())
                    line << " " << mark->getTagName() << mark->getAllSubText()
                         << mark->getStringAttribute ("placement");
        }
        else if (e->hasTagName ("backup"))
            line << "backup " << sub (*e, "duration");
        else if (e->hasTagName ("forward"))
            line << "forward " << sub (*e, "duration") << " v" << sub (*e, "voice") << " s"
                 << sub (*e, "staff");
        else if (e->hasTagName ("harmony"))
        {
            // Example: "harmony B-1 dominant:7b9 /D add9,-1no @0" is root B lowered by 1, kind
            // dominant displayed as 7b9, bass D, an added ninth lowered by 1 with print-object
            // "no", at offset 0.
            auto* root = e->getChildByName ("root");
            auto* kind = e->getChildByName ("kind");
            line << "harmony " << sub (*root, "root-step") << sub (*root, "root-alter") << " "
                 << kind->getAllSubText() << ":" << kind->getStringAttribute ("text");
            if (auto* bass = e->getChildByName ("bass"))
                line << " /" << sub (*bass, "bass-step") << sub (*bass, "bass-alter");
            for (auto* degree = e->getChildByName ("degree"); degree != nullptr;
                 degree = degree->getNextElementWithTagName ("degree"))
                line << " " << sub (*degree, "degree-type") << sub (*degree, "degree-value") << ","
                     << sub (*degree, "degree-alter") << degree->getStringAttribute ("print-object");
            line << " @" << sub (*e, "offset");
        }
        else if (e->hasTagName ("direction"))
        {
            // The first child of direction-type decides the form: a metronome gives the tempo
            // alone, while words and rehearsal marks give their tag, text and offset in divisions.
            auto* type = e->getChildByName ("direction-type")->getChildElement (0);
            if (type->hasTagName ("metronome"))
                line << "tempo " << sub (*type, "per-minute");
            else
                line << type->getTagName() << ":" << type->getAllSubText() << " @" << sub (*e, "offset");
        }
        else
            continue; // attributes are checked on their own
        lines.push_back (line.toStdString());
    }
    return lines;
}

using Lines = std::vector<std::string>;

// Checks both the pieces and that they add up to the input, since a lost tick would shift whatever
// follows in the measure.
TEST (NoteTypeFor, SplitsDurationsIntoWrittenValues)
{
    struct Case
    {
        int64_t ticks;
        std::vector<std::pair<int64_t, std::string>> pieces; // "" for no type; "." dotted, "/3" triplet
    };
    // With 6720 ticks per quarter, a whole is 26880 and a 64th is 420; a triplet value is two
    // thirds of the plain one, so a triplet half is 13440 x 2 / 3 = 8960. Note that 1260 is also
    // the length of a dotted 32nd, yet the expected result is a 32nd tied to a 64th. Lengths such
    // as 7 or 700 that no combination matches stay in one untyped piece.
    const std::vector<Case> cases{
        { 26880, { { 26880, "whole" } } },
        { 20160, { { 20160, "half." } } },
        { 420, { { 420, "64th" } } },
        { 8960, { { 8960, "half/3" } } },
        { 1120, { { 1120, "16th/3" } } },
        { 33600, { { 26880, "whole" }, { 6720, "quarter" } } }, // 5 beats
        { 60480, { { 26880, "whole" }, { 26880, "whole" }, { 6720, "quarter" } } },
        { 1260, { { 840, "32nd" }, { 420, "64th" } } },          // plain before triplets
        { 5600, { { 4480, "quarter/3" }, { 1120, "16th/3" } } }, // triplets only
        { 7, { { 7, "" } } },
        { 700, { { 700, "" } } },
    };
    for (const auto& c : cases)
    {
        std::vector<std::pair<int64_t, std::string>> got;
        int64_t sum = 0;
        for (const auto& piece : noteTypeFor (c.ticks))
        {
            std::string name;
            // A null type stands for a piece without a written value and leaves the name empty,
            // matching "" in the table.
            if (piece.type != nullptr)
                name = std::string (piece.type->type) + std::string ((size_t) piece.type->dots, '.')
                       + (piece.type->triplet ? "/3" : "");
            got.emplace_back (piece.ticks, name);
            sum += piece.ticks;
        }
        EXPECT_EQ (got, c.pieces) << c.ticks;
        EXPECT_EQ (sum, c.ticks);
    }
}

TEST (ParseChordSymbol, ReadsRootQualityAndBass)
{
    // When readable is false the remaining fields are placeholders and are not compared. A bass of
    // 0 means that no bass was read.
    struct Case
    {
        const char* text;
        bool readable;
        char root;
        int rootAlter;
        const char* quality;
        char bass;
        int bassAlter;
    };
    // A slash starts a bass only if a step and its accidentals use up the rest of the text:
    // "C7/9/E" gives quality "7/9" and bass E, whereas "C/E#x" keeps "/E#x" as quality.
    // Accidentals add up, so a double flat followed by a sharp is -2 + 1 = -1. Some literals are
    // cut after a hex escape because "\xad7" would otherwise be read as one longer escape.
    const std::vector<Case> cases{
        { "Cm7/Bb", true, 'C', 0, "m7", 'B', -1 },
        { "C/x", true, 'C', 0, "/x", 0, 0 },
        { "H7", false, 0, 0, "", 0, 0 },
        { "", false, 0, 0, "", 0, 0 },
        { "cm", false, 0, 0, "", 0, 0 },
        { "F#", true, 'F', 1, "", 0, 0 },
        { "E/G#", true, 'E', 0, "", 'G', 1 },
        { "B\xe2\x99\xad"
          "7/A\xe2\x99\xaf",
          true, 'B', -1, "7", 'A', 1 }, // B flat 7 over A sharp (signs)
        { "Db/", true, 'D', -1, "/", 0, 0 },
        { "C7/9/E", true, 'C', 0, "7/9", 'E', 0 },
        { "C/Ebb", true, 'C', 0, "", 'E', -2 },
        { "F##7", true, 'F', 2, "7", 0, 0 },
        { "Cbsus4/A##", true, 'C', -1, "sus4", 'A', 2 },
        { "F\xf0\x9d\x84\xaa"
          "7/B\xf0\x9d\x84\xab\xe2\x99\xaf",
          true, 'F', 2, "7", 'B', -1 }, // double sharp; double flat and sharp
        { "C/E#x", true, 'C', 0, "/E#x", 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto parts = parseChordSymbol (utf8 (c.text));
        // ASSERT ends the test on a mismatch, so an unexpectedly empty result is not dereferenced
        // below.
        ASSERT_EQ (parts.has_value(), c.readable) << c.text;
        if (!parts)
            continue;
        EXPECT_EQ (parts->rootStep, c.root) << c.text;
        EXPECT_EQ (parts->rootAlter, c.rootAlter) << c.text;
        EXPECT_EQ (parts->quality, utf8 (c.quality)) << c.text;
        EXPECT_EQ (parts->bassStep, c.bass) << c.text;
        EXPECT_EQ (parts->bassAlter, c.bassAlter) << c.text;
    }
}

TEST (SongToMusicXml, AlterationsBecomeDegreesOfTheirKind)
{
    auto song = songOf ({ note (0, 4, 60) });
    // The position 2.5 makes the writer use 2 divisions per quarter, so offsets are twice the
    // beat: the mark at beat 1 is expected at @2 and the one at 3 at @6.
    song.marks = { { 0, "Bb7b9/D", SongMark::chordSymbol }, { 1, "C7no3", SongMark::chordSymbol },
                   { 2, "m7b5", SongMark::chordSymbol },    { 2.5, "Cm7b5", SongMark::chordSymbol },
                   { 3, "Gadd9", SongMark::chordSymbol },   { 3.5, "C7sus4", SongMark::chordSymbol } };
    auto lines = describe (write (song).measure (0));
    // Keeps the tempo line and the lines of the first five marks; what follows in the measure is
    // not compared here.
    lines.resize (6);
    // A kind's own suffix names that kind; what follows a root alone is not a chord.
    EXPECT_EQ (lines, (Lines{ "tempo 90", "harmony B-1 dominant:7b9 /D add9,-1no @0",
                              "harmony C dominant:7no3 subtract3,0no @2", "words:m7b5 @4",
                              "harmony C half-diminished:m7b5 @5", "harmony G major:add9 add9,0no @6" }));
}

// Staff 0 is asked for throughout, and notes of other hands must be ignored. A staff without notes
// still gives one voice with no chords, so callers can count on a first voice.
TEST (CollectStaffVoices, GroupsChordsAndGivesOverlapsTheirOwnVoice)
{
    struct Case
    {
        const char* what;
        std::vector<SongNote> notes;
        std::vector<std::vector<std::vector<int>>> voices; // voice -> chord -> pitches
    };
    // Notes with the same start and length form one chord. At equal starts the longer chord is
    // placed first, and each chord goes to the first voice that is free: in the reuse case, 62 at
    // beat 1 joins the second voice because the first is held by 48 until beat 4, and 64 at beat 4
    // returns to the first.
    const std::vector<Case> cases{
        { "no notes", {}, { {} } },
        { "other hands only", { note (0, 1, 40, 1), note (0, 1, 30, 2) }, { {} } },
        { "a line", { note (0, 1, 60), note (1, 1, 62), note (2, 2, 64) }, { { { 60 }, { 62 }, { 64 } } } },
        { "a chord, pitches ascending",
          { note (0, 1, 67), note (0, 1, 60), note (0, 1, 64) },
          { { { 60, 64, 67 } } } },
        { "quarter and half together: the half first",
          { note (0, 1, 72), note (0, 2, 60), note (1, 1, 74) },
          { { { 60 } }, { { 72 }, { 74 } } } },
        { "a voice is reused once free",
          { note (0, 4, 48), note (0, 1, 60), note (1, 1, 62), note (4, 1, 64) },
          { { { 48 }, { 64 } }, { { 60 }, { 62 } } } },
        { "zero length notes last a tick", { note (0, 0, 60), note (0, 0, 64) }, { { { 60, 64 } } } },
    };
    for (const auto& c : cases)
    {
        const auto song = songOf (c.notes);
        const auto voices = collectStaffVoices (song, 0);
        std::vector<std::vector<std::vector<int>>> got;
        for (const auto& voice : voices)
        {
            auto& chords = got.emplace_back();
            for (const auto& chord : voice.chords)
            {
                auto& pitches = chords.emplace_back();
                for (const auto* n : chord.notes)
                    pitches.push_back (n->pitch);
                // Holds for zero-length notes too, which are stretched to one tick so that a chord
                // has a real extent.
                EXPECT_LT (chord.startTick, chord.endTick);
            }
        }
        EXPECT_EQ (got, c.voices) << c.what;
    }
}

TEST (SongToMusicXml, LayoutIsTheFrameworkWritersOwn)
{
    // A small song using every element the writer makes: the parsed tree written back by
    // juce::XmlElement gives the very same bytes.
    auto song = songOf ({ note (0, 1, 61), note (0, 2, 64), note (1, 1.0 / 3.0 * 2, 67), note (3, 2, 60, 1),
                          note (0, 1, 36, 2), note (2, 0.5, 38, 2) });
    // Accents, angle brackets, an ampersand and quotes make the byte comparison cover escaping in
    // element text.
    song.title = utf8 ("Étude <n°1> & \"deux\"");
    song.composer = utf8 ("Anne Hérault");
    song.notes[0].finger = 3;
    song.notes[0].spelling = -1;
    song.notes[5].foot = 4;
    song.marks = { { 0, "Cm7/Bb", SongMark::chordSymbol },
                   { 0.5, "N.C.", SongMark::chordSymbol },
                   { 1, "H7", SongMark::chordSymbol },
                   { 2, utf8 ("dolce\ncantabile"), SongMark::textMarker },
                   { 4, "", SongMark::rehearsalMark } };
    song.tempo = 92.5;

    const auto w = write (song, utf8 ("© 2026"), "Pied\nde page");
    auto options = juce::XmlElement::TextFormat();
    // The parsed element tree does not carry the DOCTYPE, so it has to be supplied again before
    // the tree is written back.
    options.dtd = "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
                  "\"http://www.musicxml.org/dtds/partwise.dtd\">";
    // JUCE would otherwise wrap long runs of attributes and end lines with CR LF; either would
    // make the comparison fail on layout alone.
    options.lineWrapLength = 1000;
    options.newLineChars = "\n";
    EXPECT_EQ (w.root->toString (options), w.text);
    EXPECT_TRUE (w.text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<!DOCTYPE"));
    EXPECT_FALSE (w.text.containsChar ('\r'));
}

TEST (SongToMusicXml, HeaderCarriesTitleCreditsTempoAndPart)
{
    auto song = songOf ({ note (0, 1, 60) }, 6, 8);
    song.title = "Menuet";
    song.composer = "J. Petit";
    // Beyond the seven flats a key signature can hold; the expected fifths value below is -7.
    song.keyFifths = -9;
    song.tempo = 90;

    auto w = write (song, "CC0", "Pied");
    auto& root = *w.root;
    EXPECT_EQ (root.getStringAttribute ("version"), "4.0");
    // The title is written twice, as work-title inside work and as movement-title directly under
    // the root.
    EXPECT_EQ (sub (*root.getChildByName ("work"), "work-title"), "Menuet");
    EXPECT_EQ (sub (root, "movement-title"), "Menuet");
    auto* identification = root.getChildByName ("identification");
    EXPECT_EQ (identification->getChildByName ("creator")->getStringAttribute ("type"), "composer");
    EXPECT_EQ (sub (*identification, "creator"), "J. Petit");
    EXPECT_EQ (sub (*identification, "rights"), "CC0");
    auto* encoding = identification->getChildByName ("encoding");
    EXPECT_EQ (sub (*encoding, "software"), "Quenbrel Piano");
    EXPECT_EQ (sub (*encoding, "encoding-date"), juce::Time::getCurrentTime().formatted ("%Y-%m-%d"));
    auto* credit = root.getChildByName ("credit");
    EXPECT_EQ (credit->getStringAttribute ("page"), "1");
    EXPECT_EQ (sub (*credit, "credit-type"), "rights");
    EXPECT_EQ (sub (*credit, "credit-words"), "Pied");
    EXPECT_EQ (credit->getChildByName ("credit-words")->getStringAttribute ("valign"), "bottom");
    auto* scorePart = root.getChildByName ("part-list")->getChildByName ("score-part");
    EXPECT_EQ (scorePart->getStringAttribute ("id"), "P1");
    EXPECT_EQ (sub (*scorePart, "part-name"), "Piano");

    auto* attributes = w.measure (0).getChildByName ("attributes");
    EXPECT_EQ (sub (*attributes->getChildByName ("key"), "fifths"), "-7");
    EXPECT_EQ (sub (*attributes->getChildByName ("time"), "beats"), "6");
    EXPECT_EQ (sub (*attributes->getChildByName ("time"), "beat-type"), "8");
    EXPECT_EQ (sub (*attributes, "staves"), "2");
    auto* bassClef = attributes->getChildByAttribute ("number", "2");
    EXPECT_EQ (sub (*bassClef, "sign") + sub (*bassClef, "line"), "F4");
    EXPECT_EQ (describe (w.measure (0)).front(), "tempo 90");
    EXPECT_EQ (
        w.measure (0).getChildByName ("direction")->getChildByName ("sound")->getStringAttribute ("tempo"),
        "90");
    EXPECT_TRUE (w.losses.isEmpty()) << w.losses.joinIntoString ("|");

    // Nothing optional when the texts are empty; the organ part; tempo digits and its range.
    Song organ;
    organ.instrument = "organ";
    organ.tempo = 1234.5678;
    // Assigning to w destroys the first tree, so root, identification, credit, scorePart,
    // attributes and bassClef must not be used from here on; the checks below start again from
    // w.root.
    w = write (organ);
    EXPECT_EQ (w.root->getChildByName ("work"), nullptr);
    EXPECT_EQ (w.root->getChildByName ("credit"), nullptr);
    EXPECT_EQ (w.root->getChildByName ("identification")->getChildByName ("creator"), nullptr);
    EXPECT_EQ (sub (*w.root->getChildByName ("part-list")->getChildByName ("score-part"), "part-name"),
               "Orgue");
    // The tempo is rounded to two decimals. Being outside 20 to 400 it is still written as it is,
    // and reported as a loss.
    EXPECT_EQ (describe (w.measure (0)).front(), "tempo 1234.57");
    EXPECT_EQ (w.losses,
               juce::StringArray (utf8 ("tempo hors de 20 à 400 : écrit, mais non relu par Quenbrel Piano")));
}

// Even without notes both hands get a full-measure rest, so the file has a valid first measure.
// The backup of 4 returns to the start of the measure before the second staff is written.
TEST (SongToMusicXml, EmptySongIsOneMeasureOfRests)
{
    const auto w = write (Song());
    EXPECT_EQ (w.measureCount(), 1);
    EXPECT_EQ (w.measure (0).getStringAttribute ("number"), "1");
    EXPECT_EQ (w.divisions(), 1);
    EXPECT_EQ (describe (w.measure (0)), (Lines{ "tempo 90", "rest* 4 v1 s1", "backup 4", "rest* 4 v5 s2" }));
}

// Voices are numbered in blocks of four per staff: from 1 on staff 1, 5 on staff 2 and 9 on staff
// 3, the last appearing only with pedal notes. A staff's first voice is filled out with rests;
// further voices skip gaps with forward and stop after their last note, so the next backup is as
// long as what was really written, 3 after "forward 2" and a quarter.
TEST (SongToMusicXml, MeasuresNotesTiesAndVoices)
{
    struct Case
    {
        const char* what;
        Song song;
        std::vector<Lines> measures; // the metronome line of measure 1 left out
        int divisions;
    };
    auto fingered = songOf ({ note (3, 4, 60) });
    fingered.notes[0].finger = 2;
    auto pedal = songOf ({ note (0, 8, 36, 2), note (0, 4, 60) });
    pedal.notes[0].foot = 1;
    auto spelled = songOf ({ note (0, 1, 61), note (1, 1, 63), note (2, 1, 62) });
    spelled.keyFifths = -2;
    // The spelling value is the alteration to write, and the step follows from it: pitch 61 with 1
    // is C sharp, pitch 62 with 2 is C double sharp. The note at beat 1 has none set and takes E
    // flat from the key.
    spelled.notes[0].spelling = 1; // C sharp in a flat key
    spelled.notes[2].spelling = 2; // C double sharp
    // Divisions come from the largest step shared by the positions and lengths used. In the
    // triplet case the lengths are 4480, 2240 and 3360 ticks; with the quarter's 6720 they share
    // 1120, so divisions are 6. The notes last 4, 2 and 3, and the remaining 15 split into a half
    // of 12 and an eighth of 3. Notes crossing a barline are cut there and tied: five beats become
    // 4 and 1.
    const std::vector<Case> cases{
        { "whole note on the last beat",
          songOf ({ note (3, 4, 60) }),
          { { "rest 3 v1 s1 half.", "C4 1 v1 s1 quarter tie-start", "backup 4", "rest* 4 v5 s2" },
            { "C4 3 v1 s1 half. tie-stop", "rest 1 v1 s1 quarter", "backup 4", "rest* 4 v5 s2" } },
          1 },
        { "five beats from a downbeat",
          songOf ({ note (0, 5, 60) }),
          { { "C4 4 v1 s1 whole tie-start", "backup 4", "rest* 4 v5 s2" },
            { "C4 1 v1 s1 quarter tie-stop", "rest 3 v1 s1 half.", "backup 4", "rest* 4 v5 s2" } },
          1 },
        { "seven ticks",
          songOf ({ note (0, 7.0 / 6720, 60) }),
          { { "C4 1 v1 s1", "rest 3839 v1 s1", "backup 3840", "rest* 3840 v5 s2" } },
          960 }, // 6720 = 7 x 960
        { "two voices and a chord",
          songOf ({ note (0, 1, 72), note (0, 2, 60), note (0, 2, 64), note (1, 1, 74) }),
          { { "C4 2 v1 s1 half", "+E4 2 v1 s1 half", "rest 2 v1 s1 half", "backup 4", "C5 1 v2 s1 quarter",
              "D5 1 v2 s1 quarter", "backup 2", "rest* 4 v5 s2" } },
          1 },
        { "second voice starts late: forward",
          songOf ({ note (0, 4, 60), note (2, 1, 64), note (1, 2, 50, 1) }),
          { { "C4 4 v1 s1 whole", "backup 4", "forward 2 v2 s1", "E4 1 v2 s1 quarter", "backup 3",
              "rest 1 v5 s2 quarter", "D3 2 v5 s2 half", "rest 1 v5 s2 quarter" } },
          1 },
        { "second voice gap",
          songOf ({ note (0, 4, 60), note (0, 1, 64), note (2, 1, 65) }),
          { { "C4 4 v1 s1 whole", "backup 4", "E4 1 v2 s1 quarter", "forward 1 v2 s1", "F4 1 v2 s1 quarter",
              "backup 3", "rest* 4 v5 s2" } },
          1 },
        { "fingering on the first piece only",
          fingered,
          { { "rest 3 v1 s1 half.", "C4 1 v1 s1 quarter tie-start fingering2", "backup 4", "rest* 4 v5 s2" },
            { "C4 3 v1 s1 half. tie-stop", "rest 1 v1 s1 quarter", "backup 4", "rest* 4 v5 s2" } },
          1 },
        { "pedal staff and a toe mark",
          pedal,
          { { "C4 4 v1 s1 whole", "backup 4", "rest* 4 v5 s2", "backup 4",
              "C2 4 v9 s3 whole tie-start toeabove" },
            { "rest* 4 v1 s1", "backup 4", "rest* 4 v5 s2", "backup 4", "C2 4 v9 s3 whole tie-stop" } },
          1 },
        { "spelling",
          spelled,
          { { "C(1)4 1 v1 s1 quarter", "E(-1)4 1 v1 s1 quarter", "C(2)4 1 v1 s1 quarter",
              "rest 1 v1 s1 quarter", "backup 4", "rest* 4 v5 s2" } },
          1 },
        { "triplets and eighths",
          songOf ({ note (0, 2.0 / 3, 60), note (2.0 / 3, 1.0 / 3, 62), note (1, 0.5, 64) }),
          { { "C4 4 v1 s1 quarter/3", "D4 2 v1 s1 eighth/3", "E4 3 v1 s1 eighth", "rest 12 v1 s1 half",
              "rest 3 v1 s1 eighth", "backup 24", "rest* 24 v5 s2" } },
          6 },
    };
    for (const auto& c : cases)
    {
        const auto w = write (c.song);
        // Must stop the test on a mismatch, as the loop indexes the expected measures by the
        // written count.
        ASSERT_EQ (w.measureCount(), (int) c.measures.size()) << c.what;
        for (int m = 0; m < w.measureCount(); ++m)
        {
            auto lines = describe (w.measure (m));
            // Drops the tempo line, which is written in the first measure only and is the same for
            // these songs.
            if (m == 0)
                lines.erase (lines.begin());
            EXPECT_EQ (lines, c.measures[(size_t) m]) << c.what << ", measure " << m + 1;
        }
        EXPECT_EQ (w.divisions(), c.divisions) << c.what;
        EXPECT_TRUE (w.losses.isEmpty()) << c.what << ": " << w.losses.joinIntoString ("|");
    }
}

TEST (SongToMusicXml, MarksBecomeHarmoniesAndDirections)
{
    auto song = songOf ({ note (0, 8, 60) });
    // The mark at 7.25 forces 4 divisions per quarter. Offsets count from the start of the mark's
    // own measure, so 7.25 gives (7.25 - 4) x 4 = 13 in the second one.
    song.marks = { { 0, "Cm7/Bb", SongMark::chordSymbol }, { 0.5, "N.C.", SongMark::chordSymbol },
                   { 1, "H7", SongMark::chordSymbol },     { 1.5, "C/x", SongMark::chordSymbol },
                   { 2, "NC", SongMark::chordSymbol },     { 3, "", SongMark::textMarker },
                   { 4, "F", SongMark::chordSymbol },      { 5, "B", SongMark::rehearsalMark },
                   { 7.25, "dolce", SongMark::textMarker } };
    const auto w = write (song);
    ASSERT_EQ (w.measureCount(), 2);
    auto first = describe (w.measure (0));
    // Keeps the tempo and the six marks of this measure. If fewer lines existed, resize would pad
    // with empty strings and the comparison would fail rather than read out of range.
    first.resize (7);
    EXPECT_EQ (first,
               (Lines{ "tempo 90", "harmony C minor-seventh:m7 /B-1 @0", "harmony C none:N.C. @2",
                       "words:H7 @4", "harmony C other:/x @6", "harmony C none:N.C. @8", "words: @12" }));
    auto second = describe (w.measure (1));
    second.resize (3);
    EXPECT_EQ (second, (Lines{ "harmony F major: @0", "rehearsal:B @4", "words:dolce @13" }));
    EXPECT_EQ (w.divisions(), 4);
    EXPECT_TRUE (w.text.contains ("<words/>"));
    // A no-chord harmony still needs a root step, so C is written with an empty display text that
    // keeps it from being shown.
    EXPECT_TRUE (w.text.contains ("<root-step text=\"\">C</root-step>"));
    // Only "H7" counts, having no readable root. "C/x" does have one, so it stays a harmony of
    // kind "other" and is not a loss.
    EXPECT_EQ (w.losses, juce::StringArray (utf8 ("1 symboles d'accord illisibles, écrits en texte")));
}

// Beat 8 in 4/4 is the start of the third measure. The mark alone extends the piece, with the
// empty second measure written in between.
TEST (SongToMusicXml, MarkAfterTheLastNoteAddsItsMeasure)
{
    auto song = songOf ({ note (0, 1, 60) });
    song.marks = { { 8, "Fin", SongMark::textMarker } };
    const auto w = write (song);
    EXPECT_EQ (w.measureCount(), 3);
    EXPECT_EQ (describe (w.measure (2)).front(), "words:Fin @0");
}

TEST (SongToMusicXml, OffGridNotesAreRoundedAndReported)
{
    // 0.00001 beat is 0.07 tick and rounds to 0; 0.3333 beat is 2239.8 ticks and rounds to 2240,
    // an exact third. That gives 3 divisions, so the first quarter lasts 3.
    const auto w = write (songOf ({ note (0.00001, 1, 60), note (1, 0.3333, 62) }));
    EXPECT_EQ (w.losses, juce::StringArray ("2 notes hors de la grille de 6720 tics par noire, arrondies"));
    EXPECT_EQ (describe (w.measure (0))[1], "C4 3 v1 s1 quarter");
    EXPECT_EQ (w.divisions(), 3);
}

TEST (SongToMusicXml, LongSongsAreCutAfterMeasure100000)
{
    // Beat 400004 falls in measure 100002 of a 4/4 song, past the limit, so the D must be missing
    // from the text.
    const auto song = songOf ({ note (0, 1, 60), note (400000.0 + 4, 1, 62) });
    juce::StringArray losses;
    const auto text = songToMusicXml (song, {}, &losses, {});
    EXPECT_EQ (losses, juce::StringArray ("morceau trop long pour MusicXML"));
    EXPECT_TRUE (text.contains ("<measure number=\"100000\">"));
    EXPECT_FALSE (text.contains ("<measure number=\"100001\">"));
    EXPECT_FALSE (text.contains ("<step>D</step>"));
    // The cut must still close the measure, the part and the root, leaving a complete document.
    EXPECT_TRUE (text.endsWith ("</measure>\n  </part>\n</score-partwise>\n"));
}
} // namespace
