/*
 * Feeds small MuseScore documents through the reader and checks the song or the error message that
 * comes out. Documents take one of two forms: version 2 places music by ticks, track numbers and
 * numbered tuplets and ties, later versions by voices, locations and nesting. Expected starts and
 * lengths are in quarter-note beats, whatever the metre. Where a document is refused, the title is
 * expected to stay "avant", which shows that the song was left alone. The volta tests also look at
 * the imported measures, to see which endings each one carries.
 */
#include "formats/MuseScoreReader.h"
#include "ExpectedNotes.h"
#include "MuseScoreTestTexts.h"
#include "formats/ParseFailure.h"
#include "song/SongLimits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace mv;
using namespace mv::score;
using namespace museScoreTest;
using importtest::byStartAndPitch;
using importtest::Expected;
using importtest::expectNotes;

namespace
{
// Goes through the notes by start and then by pitch, so a chord reads from its lowest note up: 48
// and 72 at beat 0 give { 48, 72 } whichever staff was read first.
std::vector<int> pitchesOf (const Song& song)
{
    std::vector<int> pitches;
    for (const auto& n : byStartAndPitch (song.notes))
        pitches.push_back (n.pitch);
    return pitches;
}

// The same two measures of a grand staff in both timing models: a first-finger C, a triplet of
// eighths, a dotted quarter, an eighth tied over the bar line, a second voice starting at beat
// 2, a grace chord after a note, a note that is not played, written sharps and flats, a chord
// symbol, a rehearsal mark, key, metre and tempo.
const char* const sameMusicVoices = R"(<?xml version="1.0" encoding="UTF-8"?>
<museScore version="3.02">
<Score>
<Division>480</Division>
<metaTag name="composer">Jean
Sébastien </metaTag>
<metaTag name="workTitle">Même musique</metaTag>
<Part>
<Staff id="1"><StaffType group="pitched"/></Staff>
<Staff id="2"><StaffType group="pitched"/></Staff>
<trackName>Piano</trackName>
<Instrument><instrumentId>keyboard.piano</instrumentId><longName>Piano</longName></Instrument>
</Part>
<Staff id="1">
<Measure>
<voice>
<KeySig><accidental>2</accidental></KeySig>
<TimeSig><sigN>4</sigN><sigD>4</sigD></TimeSig>
<Tempo><tempo>2</tempo></Tempo>
<Harmony><root>14</root><name>m7</name></Harmony>
<Chord><durationType>quarter</durationType><Note><Fingering><text>1</text></Fingering><pitch>72</pitch><tpc>14</tpc></Note></Chord>
<Tuplet><normalNotes>2</normalNotes><actualNotes>3</actualNotes></Tuplet>
<Chord><durationType>eighth</durationType><Note><pitch>74</pitch><tpc>16</tpc></Note></Chord>
<Chord><durationType>eighth</durationType><Note><pitch>76</pitch><tpc>18</tpc></Note></Chord>
<Chord><durationType>eighth</durationType><Note><pitch>77</pitch><tpc>13</tpc></Note></Chord>
<endTuplet/>
<Chord><dots>1</dots><durationType>quarter</durationType><Note><pitch>79</pitch><tpc>15</tpc></Note></Chord>
<Chord><durationType>eighth</durationType><Note><Spanner type="Tie"><Tie/><next><location><fractions>1/8</fractions></location></next></Spanner><pitch>81</pitch><tpc>17</tpc></Note></Chord>
</voice>
<voice>
<Rest><durationType>half</durationType></Rest>
<Chord><durationType>half</durationType><Note><pitch>64</pitch><tpc>18</tpc></Note></Chord>
</voice>
</Measure>
<Measure>
<voice>
<RehearsalMark><text>A</text></RehearsalMark>
<Chord><durationType>eighth</durationType><Note><Spanner type="Tie"><prev><location><fractions>-1/8</fractions></location></prev></Spanner><pitch>81</pitch><tpc>17</tpc></Note></Chord>
<Chord><grace8after/><durationType>eighth</durationType><Note><pitch>90</pitch></Note></Chord>
<Rest><durationType>eighth</durationType></Rest>
<Chord><dots>1</dots><durationType>half</durationType><Note><pitch>73</pitch><tpc>21</tpc></Note></Chord>
</voice>
</Measure>
</Staff>
<Staff id="2">
<Measure><voice><Chord><durationType>whole</durationType><Note><pitch>48</pitch><tpc>14</tpc></Note><Note><pitch>36</pitch><play>0</play></Note></Chord></voice></Measure>
<Measure><voice><Chord><durationType>whole</durationType><Note><pitch>59</pitch><tpc>7</tpc></Note></Chord></voice></Measure>
</Staff>
</Score>
</museScore>
)";

// Writes with identifiers what the voices form expresses by nesting. The triplet's chords name
// Tuplet 1, the tie is opened and closed with id 2, and the second voice is track 1, after a tick
// of 0 has brought the position back to the start of the measure. The second measure's tick 1920
// is 4 beats of 480. The two texts have to change together, because one list of expected notes
// serves both.
const char* const sameMusicTicks = R"(<?xml version="1.0" encoding="UTF-8"?>
<museScore version="2.06">
<Score>
<Division>480</Division>
<metaTag name="composer">Jean
Sébastien </metaTag>
<metaTag name="workTitle">Même musique</metaTag>
<Part>
<Staff id="1"><StaffType group="pitched"/></Staff>
<Staff id="2"><StaffType group="pitched"/></Staff>
<trackName>Piano</trackName>
<Instrument><instrumentId>keyboard.piano</instrumentId><longName>Piano</longName></Instrument>
</Part>
<Staff id="1">
<Measure number="1">
<KeySig><accidental>2</accidental></KeySig>
<TimeSig><sigN>4</sigN><sigD>4</sigD></TimeSig>
<Tempo><tempo>2</tempo></Tempo>
<Harmony><root>14</root><name>m7</name></Harmony>
<Chord><durationType>quarter</durationType><Note><Fingering><text>1</text></Fingering><pitch>72</pitch><tpc>14</tpc></Note></Chord>
<Tuplet id="1"><normalNotes>2</normalNotes><actualNotes>3</actualNotes></Tuplet>
<Chord><Tuplet>1</Tuplet><durationType>eighth</durationType><Note><pitch>74</pitch><tpc>16</tpc></Note></Chord>
<Chord><Tuplet>1</Tuplet><durationType>eighth</durationType><Note><pitch>76</pitch><tpc>18</tpc></Note></Chord>
<Chord><Tuplet>1</Tuplet><durationType>eighth</durationType><Note><pitch>77</pitch><tpc>13</tpc></Note></Chord>
<Chord><dots>1</dots><durationType>quarter</durationType><Note><pitch>79</pitch><tpc>15</tpc></Note></Chord>
<Chord><durationType>eighth</durationType><Note><Tie id="2"/><pitch>81</pitch><tpc>17</tpc></Note></Chord>
<tick>0</tick>
<Rest><track>1</track><durationType>half</durationType></Rest>
<Chord><track>1</track><durationType>half</durationType><Note><pitch>64</pitch><tpc>18</tpc></Note></Chord>
</Measure>
<Measure number="2">
<tick>1920</tick>
<RehearsalMark><text>A</text></RehearsalMark>
<Chord><durationType>eighth</durationType><Note><endSpanner id="2"/><pitch>81</pitch><tpc>17</tpc></Note></Chord>
<Chord><grace8after/><durationType>eighth</durationType><Note><pitch>90</pitch></Note></Chord>
<Rest><durationType>eighth</durationType></Rest>
<Chord><dots>1</dots><durationType>half</durationType><Note><pitch>73</pitch><tpc>21</tpc></Note></Chord>
</Measure>
</Staff>
<Staff id="2">
<Measure number="1"><Chord><durationType>whole</durationType><Note><pitch>48</pitch><tpc>14</tpc></Note><Note><pitch>36</pitch><play>0</play></Note></Chord></Measure>
<Measure number="2"><tick>1920</tick><Chord><durationType>whole</durationType><Note><pitch>59</pitch><tpc>7</tpc></Note></Chord></Measure>
</Staff>
</Score>
</museScore>
)";

TEST (MuseScoreReader, BothTimingModelsReadTheSameMusic)
{
    // An entry holds start, length, pitch, hand, finger and spelling. A triplet eighth lasts 0.5 *
    // 2 / 3 = 1/3 beat, so the second one starts at 4/3. The 81 is two tied eighths, from 3.5 to
    // 4.5, and comes out as a single note. An eighth rest then leads to beat 5, where the 73
    // starts, so the grace chord in between takes no time. Pitches 90 (the grace note) and 36 (not
    // played) are absent.
    const std::vector<Expected> expected{
        { 0.0, 4.0, 48, 1, 0, 0 },         { 0.0, 1.0, 72, 0, 1, 0 },         { 1.0, 1.0 / 3, 74, 0, 0, 0 },
        { 4.0 / 3, 1.0 / 3, 76, 0, 0, 0 }, { 5.0 / 3, 1.0 / 3, 77, 0, 0, 0 }, { 2.0, 2.0, 64, 0, 0, 0 },
        { 2.0, 1.5, 79, 0, 0, 0 },         { 3.5, 1.0, 81, 0, 0, 0 },         { 4.0, 4.0, 59, 1, 0, -1 },
        { 5.0, 3.0, 73, 0, 0, 1 },
    };

    for (const auto* text : { sameMusicVoices, sameMusicTicks })
    {
        SCOPED_TRACE (utf8 (text).fromFirstOccurrenceOf ("version=\"", false, false).substring (0, 4));
        const auto reading = readText (utf8 (text));
        ASSERT_TRUE (reading.ok) << reading.error;
        const auto& song = reading.song;

        expectNotes (song, expected);

        EXPECT_EQ (song.title, utf8 ("Même musique"));
        // The line break inside the name becomes one space, and the space at its end is dropped.
        EXPECT_EQ (song.composer, utf8 ("Jean Sébastien"));
        // The file counts quarter notes per second, so its 2 becomes 2 * 60 = 120 per minute.
        EXPECT_DOUBLE_EQ (song.tempo, 120.0);
        EXPECT_EQ (song.keyFifths, 2);
        EXPECT_EQ (song.timeNumerator, 4);
        EXPECT_EQ (song.timeDenominator, 4);
        // Root 14 stands for C, and the written name "m7" is appended to it.
        EXPECT_EQ (song.marks, (std::vector<SongMark>{ { 0.0, "Cm7", SongMark::chordSymbol },
                                                       { 4.0, "A", SongMark::rehearsalMark } }));
    }
}

TEST (MuseScoreReader, VersionsTwoAndLaterAreRead)
{
    // Version 2 puts chords straight into the measure, without a voice element, so the two
    // generations need separate builders.
    const auto ticksForm = [] (const juce::String& version)
    {
        return document (version, "<Division>480</Division>" + part ("Piano")
                                      + staff (1, "<Measure>" + chord (60, "whole") + "</Measure>"));
    };
    const auto voicesForm = [] (const juce::String& version)
    { return onePiano (measure (chord (60, "whole")), version); };

    for (const auto* version : { "2.06", "3.02", "4.20", "5.0", "12" })
    {
        SCOPED_TRACE (version);
        const auto reading =
            readText (juce::String (version).startsWith ("2.") ? ticksForm (version) : voicesForm (version));
        ASSERT_TRUE (reading.ok) << reading.error;
        EXPECT_EQ (pitchesOf (reading.song), std::vector<int>{ 60 });
    }

    // Refused because the major number is below 2 or cannot be read. The music is in the form that
    // the later versions above are read from, so the version alone causes the refusal. The message
    // repeats it as it was written, even when it is empty.
    for (const auto* version : { "1.14", "", "x.2", "-3.0", "1" })
    {
        SCOPED_TRACE (version);
        const auto reading = readText (voicesForm (version));
        EXPECT_FALSE (reading.ok);
        EXPECT_EQ (reading.error,
                   utf8 ("Version de MuseScore non gérée : ") + version + " (2.x, 3.x et 4.x seulement).");
        EXPECT_EQ (reading.song.title, "avant");
    }
}

TEST (MuseScoreReader, PianoGivesBothHandsAndOtherPartsGiveTheirMarks)
{
    // The numbers given to part are its count of staves and the identifier of the first: the
    // violin has staff 1, the piano staves 2 and 3.
    const auto text = document (
        "3.02", "<Division>480</Division>" + part ("Violin", 1, 1) + part ("Piano", 2, 2)
                    + staff (1, measure ("<Harmony><name>C7</name></Harmony><RehearsalMark><text>B</text>"
                                         "</RehearsalMark>"
                                         + chord (76, "whole")))
                    + staff (2, measure (chord (72, "whole"))) + staff (3, measure (chord (48, "whole"))));
    const auto reading = readText (text);
    ASSERT_TRUE (reading.ok) << reading.error;
    // The violin's 76 is left out because the piano supplies both hands: its upper staff is hand
    // 0, its lower one hand 1.
    expectNotes (reading.song, { { 0, 4, 48, 1, 0, 0 }, { 0, 4, 72, 0, 0, 0 } });
    // Marks are kept even though they stand in a part whose notes are dropped. Both fall on beat 0
    // and stay in the order of the document.
    EXPECT_EQ (reading.song.marks, (std::vector<SongMark>{ { 0.0, "C7", SongMark::chordSymbol },
                                                           { 0.0, "B", SongMark::rehearsalMark } }));
}

TEST (MuseScoreReader, KeyboardPartsAreFoundByTheirNames)
{
    // A harp of two staves comes first; the second part is chosen only when it reads as a
    // keyboard.
    struct Row
    {
        const char* trackName;
        const char* instrument;
        bool keyboard;
    };
    // A keyword may be in the part's track name or in the instrument's identifier, long name or
    // own track name, and its case does not matter. "Keyboards" as a track name is not enough,
    // while the identifier keyboard.celesta is.
    const std::vector<Row> rows{
        { "Piano", "", true },
        { "Klavier", "", true },
        { "Clavecin", "", true },
        { "HARPSICHORD", "", true },
        { "", "<Instrument><instrumentId>keyboard.celesta</instrumentId></Instrument>", true },
        { "Orgue", "<Instrument><longName>Grand piano</longName></Instrument>", true },
        { "Orgue", "<Instrument><trackName>Cembalo</trackName></Instrument>", true },
        { "Orgue", "", false },
        { "Keyboards", "", false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.trackName) + row.instrument);
        const auto text = document ("4.20", part ("Harpe", 2, 1) + part (row.trackName, 2, 3, row.instrument)
                                                + staff (1, measure (chord (80, "whole")))
                                                + staff (2, measure (chord (40, "whole")))
                                                + staff (3, measure (chord (72, "whole")))
                                                + staff (4, measure (chord (48, "whole"))));
        const auto reading = readText (text);
        ASSERT_TRUE (reading.ok) << reading.error;
        // The harp holds 80 and 40, the second part 72 and 48, so the pitches tell which part was
        // chosen. When neither reads as a keyboard, the harp is taken, as the first of the two.
        const auto expected = row.keyboard ? std::vector<int>{ 48, 72 } : std::vector<int>{ 40, 80 };
        EXPECT_EQ (pitchesOf (reading.song), expected);
    }
}

TEST (MuseScoreReader, ATransposingStaffGivesTheKeyThatSounds)
{
    // The first staff read gives the key; its part's instrument transposes. An `accidental` is the
    // key as the staff is written, unless the score is shown at concert pitch; a `concertKey`
    // already sounds.
    const auto trumpet =
        "<transposeDiatonic>-1</transposeDiatonic><transposeChromatic>-2</transposeChromatic>";
    const auto concertStyle = "<Style><concertPitch>1</concertPitch></Style>";
    struct Row
    {
        const char* instrument; // inside Instrument
        const char* key;        // inside KeySig
        const char* style;
        int expected;
    };
    // A transposition moves the key by 7 * chromatic - 12 * diatonic fifths. The trumpet's -14 +
    // 12 = -2 turns a written -2 into -4, the alto's -63 + 60 = -3 turns 3 into 0, and the tenor's
    // -98 + 96 = -2 turns 7 into 5. The row without a diatonic step still gives -4, so the
    // chromatic step is enough on its own. A step of 1000 semitones counts as no transposition and
    // leaves the key at -2.
    const std::vector<Row> rows{
        { trumpet, "<accidental>-2</accidental>", "", -4 },
        { trumpet, "<concertKey>-4</concertKey>", "", -4 },
        { trumpet, "<accidental>-4</accidental>", concertStyle, -4 },
        { "<transposeChromatic>-2</transposeChromatic>", "<accidental>-2</accidental>", "", -4 },
        // E flat alto saxophone: written A major sounds in C major.
        { "<transposeDiatonic>-5</transposeDiatonic><transposeChromatic>-9</transposeChromatic>",
          "<accidental>3</accidental>", "", 0 },
        // B flat tenor saxophone, an octave lower still; C sharp major written sounds in B major.
        { "<transposeDiatonic>-8</transposeDiatonic><transposeChromatic>-14</transposeChromatic>",
          "<accidental>7</accidental>", "", 5 },
        { "<transposeChromatic>1000</transposeChromatic>", "<accidental>-2</accidental>", "", -2 },
        { "", "<accidental>-2</accidental>", "", -2 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.instrument) + row.key + row.style);
        const auto instrument = juce::String ("<Instrument>") + row.instrument + "</Instrument>";
        const auto reading =
            readText (document ("3.02", juce::String (row.style) + part ("Trompette", 1, 1, instrument)
                                            + staff (1, measure (juce::String ("<KeySig>") + row.key
                                                                 + "</KeySig>" + chord (70, "whole")))));
        ASSERT_TRUE (reading.ok) << reading.error;
        EXPECT_EQ (reading.song.keyFifths, row.expected);
        expectNotes (reading.song, { { 0, 4, 70, 0, 0, 0 } }); // notes are stored as they sound
    }
}

TEST (MuseScoreReader, ChordSymbolsOfATransposingStaffAreNamedAsTheySound)
{
    // A B flat trumpet's written E7/G# sounds D7/F#, in both versions' readings; a score saved at
    // concert pitch stores its symbols as they sound already.
    const juce::String trumpet = "<Instrument><transposeDiatonic>-1</transposeDiatonic>"
                                 "<transposeChromatic>-2</transposeChromatic></Instrument>";
    // Root and bass are places on the line of fifths, where 14 is C: 18 is E and 22 is G sharp.
    // The trumpet sounds two fifths lower, which gives 16 and 20, D and F sharp. The 7 is text and
    // is carried over unchanged.
    const juce::String symbol = "<Harmony><root>18</root><name>7</name><base>22</base></Harmony>";
    struct Row
    {
        const char* version;
        const char* style;
        const char* expected;
    };
    for (const auto& row : { Row{ "3.02", "", "D7/F#" }, Row{ "2.06", "", "D7/F#" },
                             Row{ "3.02", "<Style><concertPitch>1</concertPitch></Style>", "E7/G#" } })
    {
        SCOPED_TRACE (juce::String (row.version) + row.style);
        const auto music = juce::String (row.version) == "2.06"
                               ? "<Measure>" + symbol + chord (70, "whole") + "</Measure>"
                               : measure (symbol + chord (70, "whole"));
        const auto reading =
            readText (document (row.version, "<Division>480</Division>" + juce::String (row.style)
                                                 + part ("Trompette", 1, 1, trumpet) + staff (1, music)));
        ASSERT_TRUE (reading.ok) << reading.error;
        // An assertion rather than an expectation, because it ends the test before marks[0] is
        // read from an empty list.
        ASSERT_EQ (reading.song.marks.size(), 1u);
        EXPECT_EQ (reading.song.marks[0].text, row.expected);
    }
}

TEST (MuseScoreReader, DrumSetsAndUnpitchedStavesGiveNoNotes)
{
    const auto drums =
        "<Instrument><instrumentId>drumset</instrumentId><useDrumset>1</useDrumset></Instrument>";
    const auto notDrums = "<Instrument><useDrumset>0</useDrumset></Instrument>";
    // Here the percussion group of the staff marks the part, which has no Instrument at all.
    const juce::String percussionPart =
        "<Part><Staff id=\"1\"><StaffType group=\"percussion\"/></Staff><trackName>Caisse</trackName></Part>";

    const std::vector<std::pair<juce::String, std::vector<int>>> rows{
        // The drums add no part with notes, so the piano alone is split at middle C.
        { part ("Batterie", 1, 1, drums), { 72, 48 } },
        { percussionPart, { 72, 48 } },
        // A melody instrument with notes makes two parts: one hand each.
        { part ("Batterie", 1, 1, notDrums), { 38, 72, 48 } },
    };
    for (const auto& [firstPart, pitches] : rows)
    {
        SCOPED_TRACE (firstPart);
        // The first part plays 38 on staff 1, while the piano has a single staff with 72 and then
        // 48. The expected lists follow the start times, so 48 comes last, at beat 2, although it
        // is lower than 72.
        const auto text =
            document ("3.02", firstPart + part ("Piano", 1, 2) + staff (1, measure (chord (38, "whole")))
                                  + staff (2, measure (chord (72, "half") + chord (48, "half"))));
        const auto reading = readText (text);
        ASSERT_TRUE (reading.ok) << reading.error;
        EXPECT_EQ (pitchesOf (reading.song), pitches);
    }

    // The document is well formed, but nothing is left once the drums are dropped. That is
    // reported as an error, not returned as an empty song.
    const auto drumsOnly = readText (
        document ("3.02", part ("Batterie", 1, 1, drums) + staff (1, measure (chord (38, "whole")))));
    EXPECT_FALSE (drumsOnly.ok);
    EXPECT_EQ (drumsOnly.error, "Aucune note dans ce fichier MuseScore.");
}

TEST (MuseScoreReader, MeasureLengthsAndTimeSignatures)
{
    struct Row
    {
        const char* name;
        juce::String measures;
        // Starts count from the beginning of the first full-length bar, so an upbeat does not
        // begin at 0.
        std::vector<Expected> notes;
        // The metre the song reports, which is the one in force at the first chord; without any
        // signature it is 4/4.
        int numerator, denominator;
    };
    // The pickup of one beat starts at 4 - 1 = 3, so the next bar falls on 4. When the signature
    // follows a chord, its bar keeps 4 beats and the next has 3, so the third starts at 7. The
    // stretch of 2/1 divides: quarters last 0.5 beat, and the bar 4 / 2 = 2 beats, reported as
    // 1/2. A duration of 1/2 is half a whole note, 2 beats. In the last row the position goes from
    // 1 to 2, to 3 after the 62, then back by 2 to 1.
    const std::vector<Row> rows{
        { "pickup of one beat is shifted to the end of a bar",
          measure (chord (67), " len=\"1/4\"") + measure (chord (60, "whole")),
          { { 3, 1, 67, 0, 0, 0 }, { 4, 4, 60, 0, 0, 0 } },
          4,
          4 },
        { "a time signature after the first chord applies from the next measure",
          measure (chord (60) + timeSig (3, 4) + rest ("half") + rest())
              + measure (chord (62, "half") + chord (64)) + measure (chord (65)),
          { { 0, 1, 60, 0, 0, 0 }, { 4, 2, 62, 0, 0, 0 }, { 6, 1, 64, 0, 0, 0 }, { 7, 1, 65, 0, 0, 0 } },
          4,
          4 },
        { "a time signature before the first chord applies at once",
          measure (timeSig (3, 4) + chord (60, "half") + chord (62)) + measure (chord (64)),
          { { 0, 2, 60, 0, 0, 0 }, { 2, 1, 62, 0, 0, 0 }, { 3, 1, 64, 0, 0, 0 } },
          3,
          4 },
        { "a stretched local signature halves the written values",
          measure (timeSig (4, 4, "<stretchN>2</stretchN><stretchD>1</stretchD>") + chord (60) + chord (62))
              + measure (chord (64)),
          { { 0, 0.5, 60, 0, 0, 0 }, { 0.5, 0.5, 62, 0, 0, 0 }, { 2, 0.5, 64, 0, 0, 0 } },
          1,
          2 },
        { "a stretch that cannot be read counts as none",
          measure (timeSig (4, 4, "<stretchN>2</stretchN><stretchD>x</stretchD>") + chord (60) + chord (62)),
          { { 0, 1, 60, 0, 0, 0 }, { 1, 1, 62, 0, 0, 0 } },
          4,
          4 },
        { "a written duration wins over the note value; a whole-measure rest fills the measure",
          measure (
              "<Chord><durationType>quarter</durationType><duration>1/2</duration><Note><pitch>60</pitch>"
              "</Note></Chord>")
              + measure ("<Rest><durationType>measure</durationType><duration>4/4</duration></Rest>")
              + measure (chord (62)),
          { { 0, 2, 60, 0, 0, 0 }, { 8, 1, 62, 0, 0, 0 } },
          4,
          4 },
        { "a location moves the position, also backwards",
          measure (chord (60) + "<location><fractions>1/4</fractions></location>" + chord (62)
                   + "<location><fractions>-1/2</fractions></location>" + chord (64)),
          { { 0, 1, 60, 0, 0, 0 }, { 1, 1, 64, 0, 0, 0 }, { 2, 1, 62, 0, 0, 0 } },
          4,
          4 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto reading = readText (onePiano (row.measures));
        ASSERT_TRUE (reading.ok) << reading.error;
        expectNotes (reading.song, row.notes);
        EXPECT_EQ (reading.song.timeNumerator, row.numerator);
        EXPECT_EQ (reading.song.timeDenominator, row.denominator);
    }
}

TEST (MuseScoreReader, EightNestedTupletsAreReadAndNineRefused)
{
    // Opens the tuplets one inside another around a single quarter note, closes them in turn, and
    // adds a plain quarter note after them.
    const auto nested = [] (int levels)
    {
        juce::String voice;
        for (int i = 0; i < levels; ++i)
            voice << "<Tuplet><normalNotes>2</normalNotes><actualNotes>3</actualNotes></Tuplet>";
        voice << chord (60);
        for (int i = 0; i < levels; ++i)
            voice << "<endTuplet/>";
        return onePiano (measure (voice + chord (62)));
    };

    const auto eight = readText (nested (8));
    ASSERT_TRUE (eight.ok) << eight.error;
    // Each level multiplies the value by 2/3, so eight make 256 / 6561, about 0.039 beat. The 62
    // must start there and last a whole beat, which shows that closing the tuplets brings the
    // plain values back.
    const auto factor = std::pow (2.0 / 3.0, 8);
    expectNotes (eight.song, { { 0, factor, 60, 0, 0, 0 }, { factor, 1, 62, 0, 0, 0 } });

    // One level more is refused outright and does not give a song with a wrong length.
    const auto nine = readText (nested (9));
    EXPECT_FALSE (nine.ok);
    EXPECT_EQ (nine.error, utf8 ("Trop de n-olets MuseScore imbriqués (8 niveaux au plus)."));
    EXPECT_EQ (nine.song.title, "avant");
}

TEST (MuseScoreReader, NoteSpellingFingersAndPlay)
{
    struct Row
    {
        const char* noteXml;
        // The spelling is the note's alteration, from -2 for a double flat to 2 for a double
        // sharp. It is 0 when the tpc is missing, out of range or not a number.
        int spelling, finger;
        // Rows that leave this out expect the note to be imported.
        bool imported = true;
    };
    // On the line of fifths seven steps make one alteration: from 14, a natural, 21 is one sharp
    // and 7 one flat. The ends of the range are -1 and 33, so 34 gives nothing. The tpc does not
    // alter the pitch, which stays 61. Among the fingerings, a string number and a guitar
    // fingering are passed over, and 0 is not a finger, so the first usable value wins: 0, 2, 1
    // gives 2.
    const std::vector<Row> rows{
        { "<tpc>14</tpc>", 0, 0 },
        { "<tpc>21</tpc>", 1, 0 },
        { "<tpc>7</tpc>", -1, 0 },
        { "<tpc>-1</tpc>", -2, 0 },
        { "<tpc>33</tpc>", 2, 0 },
        { "<tpc>34</tpc>", 0, 0 },
        { "<tpc>C</tpc>", 0, 0 },
        { "<Fingering><text>3</text></Fingering>", 0, 3 },
        { "<Fingering>4</Fingering>", 0, 4 },
        { "<Fingering><subtype>StringNumber</subtype><text>2</text></Fingering><Fingering><text>5</text></"
          "Fingering>",
          0, 5 },
        { "<Fingering><style>Guitar Fingering</style><text>2</text></Fingering>", 0, 0 },
        { "<Fingering><text>0</text></Fingering><Fingering><text>2</text></Fingering>"
          "<Fingering><text>1</text></Fingering>",
          0, 2 },
        { "<play>1</play>", 0, 0 },
        { "<play>0</play>", 0, 0, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.noteXml);
        const auto reading =
            readText (onePiano (measure (chord (61, "half", row.noteXml) + chord (67, "half"))));
        ASSERT_TRUE (reading.ok) << reading.error;
        // An unplayed note has no finger or spelling to compare, so its absence is all that is
        // checked.
        if (!row.imported)
        {
            EXPECT_EQ (pitchesOf (reading.song), std::vector<int>{ 67 });
            continue;
        }
        expectNotes (reading.song, { { 0, 2, 61, 0, row.finger, row.spelling }, { 2, 2, 67, 0, 0, 0 } });
    }
}

/** The imported measures of the first part after a whole reading. */
std::vector<ImportedMeasure> importedMeasures (const juce::String& text)
{
    // Works with the reader itself, because a finished song holds notes in playing order and no
    // longer shows which measure had which ending. The text must be well formed and declare at
    // least one part.
    const auto parsed = juce::parseXML (text);
    MuseScoreReader reader;
    readMuseScoreRoot (reader, *parsed, "Voltas");
    return reader.score.parts.at (0).measures;
}

TEST (MuseScoreReader, VersionTwoVoltaClosedBeforeTheNextChordCoversItsOwnMeasure)
{
    // The place of endSpanner within its measure decides the reach of a version 2 volta. Volta 3
    // is closed before the first chord of the third measure, so it ends with the second. Volta 4
    // is closed after a chord of the fourth measure, so that measure still belongs to it.
    const auto text = document (
        "2.06",
        "<Division>480</Division>" + part ("Piano")
            + staff (1, "<Measure><startRepeat/>" + chord (60, "whole") + "</Measure>"
                            + "<Measure><Volta id=\"3\"><endings>1</endings></Volta>" + chord (62, "whole")
                            + "<endRepeat>2</endRepeat></Measure>"
                            + "<Measure><endSpanner id=\"3\"/><Volta id=\"4\"><endings>2</endings></Volta>"
                            + chord (64, "whole") + "</Measure>" + "<Measure>" + chord (65, "half")
                            + "<endSpanner id=\"4\"/>" + chord (67, "half") + "</Measure>" + "<Measure>"
                            + chord (69, "whole") + "</Measure>"));

    const auto measures = importedMeasures (text);
    ASSERT_EQ (measures.size(), 5u);
    // An empty set means that the measure is played on each pass.
    const std::vector<std::set<int32_t>> endings{ {}, { 1 }, { 2 }, { 2 }, {} };
    for (size_t i = 0; i < measures.size(); ++i)
        EXPECT_EQ (measures[i].endings, endings[i]) << "measure " << i;

    const auto reading = readText (text);
    ASSERT_TRUE (reading.ok) << reading.error;
    // The first pass plays 60 and 62, under ending 1. The second returns to the start of the
    // repeat, skips the 62, takes 64, 65 and 67 under ending 2, and goes on to 69.
    EXPECT_EQ (pitchesOf (reading.song), (std::vector<int>{ 60, 62, 60, 64, 65, 67, 69 }));
}

TEST (MuseScoreReader, VoltasOfLaterVersionsSpanTheirMeasures)
{
    // The location after "next" tells how far the volta reaches from its start, in whole measures
    // and a fraction of a whole note.
    const auto volta = [] (const char* endings, const char* location)
    {
        return juce::String ("<Spanner type=\"Volta\"><Volta><endings>") + endings
               + "</endings></Volta><next><location>" + location + "</location></next></Spanner>";
    };
    // The first volta reaches one measure and covers just its own. The second reaches a quarter
    // note further, into the fourth measure, and so covers that one as well. The third asks for
    // 999999999 measures and stops at the last one. The element with "prev" merely ends the second
    // volta and adds no ending.
    const auto text = onePiano (
        measure (chord (60, "whole"))
        + measure (volta ("1", "<measures>1</measures>") + chord (62, "whole"), {}, {})
        + measure (volta ("2, 3", "<measures>1</measures><fractions>1/4</fractions>") + chord (64, "whole"))
        + measure (chord (65, "whole"))
        + measure ("<Spanner type=\"Volta\"><prev><location><measures>-1</measures>"
                   "</location></prev></Spanner>"
                   + volta ("4", "<measures>999999999</measures>") + chord (67, "whole"))
        + measure (chord (69, "whole")));

    const auto measures = importedMeasures (text);
    ASSERT_EQ (measures.size(), 6u);
    // A list such as "2, 3" puts both numbers on each measure that the volta covers.
    const std::vector<std::set<int32_t>> endings{ {}, { 1 }, { 2, 3 }, { 2, 3 }, { 4 }, { 4 } };
    for (size_t i = 0; i < measures.size(); ++i)
        EXPECT_EQ (measures[i].endings, endings[i]) << "measure " << i;
}

TEST (MuseScoreReader, TitleFromWorkTitleThenTitleFrameThenFileName)
{
    // A frame at the head of the staff, outside the measures; its style tells what the text is.
    const auto frame = [] (const char* style, const char* text) {
        return juce::String ("<VBox><Text><style>") + style + "</style><text>" + text
               + "</text></Text></VBox>";
    };
    struct Row
    {
        juce::String metaTags, frames, title;
    };
    // A workTitle that is not blank wins over a frame, without its outer spaces, and the last of
    // several counts. The name of the tag must match exactly: "worktitle" is passed over, so the
    // frame is used and its two lines are joined with a space. Subtitle and Composer frames give
    // no title. With nothing else, the name handed to readText is the title.
    const std::vector<Row> rows{
        { "<metaTag name=\"workTitle\">  Sonate  </metaTag>", frame ("Title", "Cadre"), "Sonate" },
        { "<metaTag name=\"workTitle\">Ancien</metaTag><metaTag name=\"workTitle\">Nouveau</metaTag>",
          {},
          "Nouveau" },
        { "<metaTag name=\"workTitle\"></metaTag><metaTag name=\"worktitle\">Autre</metaTag>",
          frame ("Title", "Ligne 1\nLigne 2"), "Ligne 1 Ligne 2" },
        { {},
          frame ("title", "Premier") + frame ("Subtitle", "Sous-titre") + frame ("Title", "Dernier"),
          "Dernier" },
        { {}, frame ("Composer", "Bach"), "Morceau" },
        { {}, {}, "Morceau" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.metaTags + row.frames);
        const auto text = document ("3.02", row.metaTags + part ("Piano")
                                                + staff (1, row.frames + measure (chord (60, "whole"))));
        const auto reading = readText (text, "Morceau");
        ASSERT_TRUE (reading.ok) << reading.error;
        EXPECT_EQ (reading.song.title, row.title);
    }
}

TEST (MuseScoreReader, StavesOfTheMusicAreMatchedByIdentifier)
{
    // Staves without an id continue from the previous one; music for an undeclared staff is
    // passed over, and staff 3 of a part is left out by the hands.
    const juce::String parts = "<Part><Staff id=\"7\"/><Staff/><Staff/><trackName>Piano</trackName></Part>";
    // The declared staves are 7, 8 and 9, the last two numbered by counting on. The music of staff
    // 1 belongs to no part, so 100 is missing, and so is the 30 of staff 9.
    const auto text = document (
        "3.02", parts + staff (7, measure (chord (72, "whole"))) + staff (8, measure (chord (48, "whole")))
                    + staff (9, measure (chord (30, "whole"))) + staff (1, measure (chord (100, "whole"))));
    const auto reading = readText (text);
    ASSERT_TRUE (reading.ok) << reading.error;
    EXPECT_EQ (pitchesOf (reading.song), (std::vector<int>{ 48, 72 }));
}

TEST (MuseScoreReader, RepeatsAndJumps)
{
    // The repeat closes the second of three measures, and no startRepeat is given, so it goes back
    // to the beginning. The extra markup goes inside the voice, after the chord.
    const auto body = [] (const juce::String& extra)
    {
        return onePiano (measure (chord (60, "whole")) + "<Measure><voice>" + chord (62, "whole") + extra
                         + "</voice><endRepeat>3</endRepeat></Measure>" + measure (chord (64, "whole")));
    };
    const auto repeated = readText (body ({}));
    ASSERT_TRUE (repeated.ok) << repeated.error;
    // An endRepeat of 3 is the number of times the passage is played, not the number of returns:
    // 60 and 62 come three times, then 64.
    EXPECT_EQ (pitchesOf (repeated.song), (std::vector<int>{ 60, 62, 60, 62, 60, 62, 64 }));

    // A segno is enough to make the reader play the measures once in written order, with the
    // endRepeat left out as well.
    const auto withJump = readText (body ("<Marker><label>segno</label></Marker>"));
    ASSERT_TRUE (withJump.ok) << withJump.error;
    EXPECT_EQ (pitchesOf (withJump.song), (std::vector<int>{ 60, 62, 64 }));
}

TEST (MuseScoreReader, HostileDocumentsEndInAMessageOrASong)
{
    // The division is passed as text, so that a row can also give a word or a number far out of
    // range.
    const auto v2 = [] (const juce::String& division, const juce::String& measureBody)
    {
        return document ("2.06", "<Division>" + division + "</Division>" + part ("Piano")
                                     + staff (1, "<Measure>" + measureBody + "</Measure>"));
    };
    // The root and 64 nested elements make 65 levels, one more than the limit.
    juce::String deep = "<museScore version=\"3.02\">";
    for (int i = 0; i < 64; ++i)
        deep << "<a>";
    for (int i = 0; i < 64; ++i)
        deep << "</a>";
    deep << "</museScore>";

    // Each of the 2000 measures opens a volta that claims the rest of the piece. Marking every
    // covered measure for each volta would take about 2000 * 2001 / 2, or two million, steps. The
    // music is only 8000 beats long, so a song is expected.
    juce::String longVoltas;
    for (int i = 0; i < 2000; ++i)
        longVoltas << measure (
            "<Spanner type=\"Volta\"><Volta><endings>1, 2</endings></Volta><next><location>"
            "<measures>999999999</measures></location></next></Spanner>"
            + chord (60));

    // Taken from the shared function, so the rows follow the message if its wording or limit
    // changes.
    const auto tooLong = songTooLongMessage();
    struct Row
    {
        const char* name;
        juce::String text;
        juce::String error; // empty: a song
        // Set for the row whose message goes on with the parser's own words, which the test does
        // not fix.
        bool errorIsPrefix = false;
    };
    // Huge values are refused when they lead to a position or length beyond the limit, not for
    // their size alone. A signature of 999999999/1 stretched by the same number is a bar of one
    // whole note and passes, and an unusable division does not stop the reading. The three chained
    // tuplets multiply to about 1e27, more than 64 bits can hold. For "five dots", substring (7)
    // removes the opening <Chord> tag that the row has already written. The DOCTYPE row cuts away
    // the XML declaration of onePiano, since its own comes first.
    const std::vector<Row> rows{
        { "stretch and signature overflowing 32 bits",
          onePiano (measure (timeSig (999999999, 1, "<stretchN>1</stretchN><stretchD>999999999</stretchD>")
                             + chord (60))),
          tooLong },
        { "stretch cancelling a huge signature",
          onePiano (measure (timeSig (999999999, 1, "<stretchN>999999999</stretchN><stretchD>1</stretchD>")
                             + chord (60, "whole"))),
          {} },
        { "signature numbers beyond 4096 give no metre",
          onePiano (measure (timeSig (999999999, 999999999) + chord (60))),
          {} },
        { "tuplet ratio 999999999/1",
          onePiano (
              measure ("<Tuplet><normalNotes>999999999</normalNotes><actualNotes>1</actualNotes></Tuplet>"
                       + chord (60))),
          tooLong },
        { "chain of version 2 tuplets",
          v2 ("480",
              "<Tuplet id=\"1\"><normalNotes>999999999</normalNotes><actualNotes>1</actualNotes></Tuplet>"
              "<Tuplet "
              "id=\"2\"><Tuplet>1</Tuplet><normalNotes>999999999</normalNotes><actualNotes>1</actualNotes>"
              "</Tuplet><Tuplet id=\"3\"><Tuplet>2</Tuplet><normalNotes>999999999</normalNotes>"
              "<actualNotes>1</actualNotes></Tuplet><Chord><Tuplet>3</Tuplet><durationType>1024th</"
              "durationType>"
              "<Note><pitch>60</pitch></Note></Chord>"),
          tooLong },
        { "tick 1e300", v2 ("480", "<tick>1e300</tick>" + chord (60)), tooLong },
        { "division 0", v2 ("0", "<tick>480</tick>" + chord (60)), {} },
        { "division as text", v2 ("noire", "<tick>480</tick>" + chord (60)), {} },
        { "division 1e300", v2 ("1e300", "<tick>480</tick>" + chord (60)), {} },
        { "endRepeat 999999999",
          onePiano ("<Measure><voice>" + chord (60, "whole")
                    + "</voice><endRepeat>999999999</endRepeat></Measure>"),
          {} },
        { "location 999999999/1",
          onePiano (measure ("<location><fractions>999999999/1</fractions></location>" + chord (60))),
          tooLong },
        { "len 999999999/1", onePiano (measure (chord (60), " len=\"999999999/1\"")), tooLong },
        { "two thousand voltas to the end of the piece", onePiano (longVoltas), {} },
        { "staff identifier 999999999",
          document ("3.02", "<Part><Staff id=\"999999999\"/><Staff/><trackName>Piano</trackName></Part>"
                                + staff (999999999, measure (chord (60, "whole")))),
          {} },
        { "nesting 65", deep, utf8 ("XML imbriqué sur plus de 64 niveaux : fichier refusé.") },
        { "DOCTYPE with an internal subset",
          "<?xml version=\"1.0\"?><!DOCTYPE museScore [<!ENTITY a \"aaaaaaaa\">]>"
              + onePiano (measure (chord (60))).fromFirstOccurrenceOf ("?>", false, false),
          utf8 ("XML illisible : les déclarations internes de DOCTYPE ne sont pas acceptées") },
        { "not XML", "<museScore version=\"3.02\"><Score>", "XML illisible : ", true },
        { "pitch 128", onePiano (measure (chord (128))), "Hauteur de note MuseScore invalide." },
        { "pitch as a name", onePiano (measure (chord (60).replace ("60", "C4"))),
          "Hauteur de note MuseScore invalide." },
        { "five dots", onePiano (measure ("<Chord><dots>5</dots>" + chord (60).substring (7))),
          "Nombre de points invalide : 5" },
        { "tuplet of 0 notes",
          onePiano (measure ("<Tuplet><normalNotes>0</normalNotes><actualNotes>3</actualNotes></Tuplet>"
                             + chord (60))),
          "N-olet MuseScore invalide." },
        { "another root", "<score-partwise/>",
          utf8 ("Ce fichier n'est pas une partition MuseScore (élément museScore attendu).") },
        { "no Score", "<museScore version=\"3.02\"><Staff/></museScore>",
          utf8 ("Partition MuseScore vide (élément Score absent).") },
        { "no Part", document ("3.02", staff (1, measure (chord (60)))), "Partition MuseScore sans partie." },
        { "rests only", onePiano (measure (rest ("whole"))), "Aucune note dans ce fichier MuseScore." },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto reading = readText (row.text);
        if (row.error.isEmpty())
        {
            EXPECT_TRUE (reading.ok) << reading.error;
            // The title must have been replaced, so a reader that returns true without filling in
            // the song does not pass.
            EXPECT_NE (reading.song.title, "avant");
            continue;
        }
        EXPECT_FALSE (reading.ok);
        if (row.errorIsPrefix)
        {
            EXPECT_TRUE (reading.error.startsWith (row.error)) << reading.error;
        }
        else
        {
            EXPECT_EQ (reading.error, row.error);
        }
        // Checked for each refused row, including those that fail after much of the document has
        // been read, such as "rests only".
        EXPECT_EQ (reading.song.title, "avant");
    }
}

TEST (MuseScoreReader, VersionTwoTicksPlaceEventsWithTheDivision)
{
    // A tick is an absolute position that replaces the running one, so the second tick of the
    // measure may go backwards after the 62. Note values do not depend on the division: the whole
    // note lasts 4 beats and the quarters 1. Tick 1200 gives 1200 / 240 = beat 5 from the start of
    // the piece.
    const auto reading = readText (document (
        "2.06", "<Division>240</Division>" + part ("Piano")
                    + staff (1, "<Measure>" + chord (60, "whole") + "</Measure><Measure><tick>1200</tick>"
                                    + chord (62) + "<tick>0</tick>" + chord (64) + "</Measure>")));
    ASSERT_TRUE (reading.ok) << reading.error;
    // The second measure starts at tick 960 (four beats of 240); tick 1200 is its beat 1, and
    // tick 0 lies four beats before its start.
    expectNotes (reading.song, { { 0, 4, 60, 0, 0, 0 }, { 0, 1, 64, 0, 0, 0 }, { 5, 1, 62, 0, 0, 0 } });
}
} // namespace
