// Reading a MusicXML score of about 350 KB written the way notation programs write them:
// credits, defaults, print and layout elements, beams, stems, notations on most notes,
// dynamics and lyrics, several parts, staves and voices. The music is generated here (a
// theme in C major varied over the bars), so no third-party score is needed.
#include "formats/MusicXmlReader.h"
#include "formats/MxlPackage.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace
{
// Size at which makeScore stops adding bars. It is approximate, since bars are added whole.
constexpr size_t targetBytes = 350 * 1024;

// Indexed by scale degree modulo 7, with C as degree 0.
constexpr std::array<const char*, 7> steps{ "C", "D", "E", "F", "G", "A", "B" };
// Indexed by the eighth's place modulo 4, so a bar of eight eighths gets two beamed groups.
constexpr std::array<const char*, 4> beams{ "begin", "continue", "continue", "end" };

// Collects the XML of one measure in document order. It is started with the text from
// measureOpening, and the caller adds the closing measure tag before appending the result to its
// part.
struct Writer
{
    std::string out;

    // The degree counts scale steps from the C of the given octave and may be negative or above 6.
    // Durations are in divisions, two to a quarter. The child elements follow the order the
    // MusicXML schema fixes, from chord and pitch down to beam and notations, so new ones must go
    // in at their proper place.
    void pitchedNote (int degree, int octave, int duration, const char* type, int voice, int staff, int x,
                      const std::string& notations, const char* beam = nullptr, bool chord = false)
    {
        // The remainder of a negative number is negative in C++, hence the second step: -3 gives
        // -3, then 4, which is G. Without it the index would fall outside the array.
        const auto step = steps[(size_t) (((degree % 7) + 7) % 7)];
        // Rounds the division down instead of towards zero. Degree -1 gives -7 / 7 = -1, the B
        // below; plain -1 / 7 would give 0 and place that B above the C. Degree 7 moves up one
        // octave.
        octave += (degree < 0 ? degree - 6 : degree) / 7;
        out += "      <note default-x=\"" + std::to_string (x) + "\" default-y=\""
               + std::to_string (-20 - degree * 5) + "\">\n";
        // Marks a note that sounds with the one before it and does not advance the time, so the
        // chord's first note has to be written just before, without this flag.
        if (chord)
            out += "        <chord/>\n";
        out += "        <pitch>\n          <step>" + std::string (step) + "</step>\n          <octave>"
               + std::to_string (octave) + "</octave>\n          </pitch>\n";
        out += "        <duration>" + std::to_string (duration) + "</duration>\n        <voice>"
               + std::to_string (voice) + "</voice>\n        <type>" + type + "</type>\n        <stem>"
               + (degree > 3 ? "down" : "up") + "</stem>\n        <staff>" + std::to_string (staff)
               + "</staff>\n";
        if (beam != nullptr)
            out += "        <beam number=\"1\">" + std::string (beam) + "</beam>\n";
        // The fragment brings its own indentation and line ends; an empty one leaves the element
        // out altogether.
        if (!notations.empty())
            out += "        <notations>\n" + notations + "          </notations>\n";
        out += "        </note>\n";
    }

    // Moves the writing position back in time so that another voice can be laid over the same bar.
    // The duration must equal what the previous voice has advanced.
    void backup (int duration)
    {
        out += "      <backup>\n        <duration>" + std::to_string (duration)
               + "</duration>\n        </backup>\n";
    }
};

// Returns the inside of a notations element without its enclosing tags, which pitchedNote adds, so
// a caller can append more notations first, as the violin does with its slur.
std::string technical (int finger)
{
    return "          <technical>\n            <fingering>" + std::to_string (finger)
           + "</fingering>\n            </technical>\n          <articulations>\n            <staccato "
             "placement=\"below\"/>\n            </articulations>\n";
}

/** Credits, defaults and the part list of three parts. */
std::string header()
{
    std::string h =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\">\n<score-partwise version=\"4.0\">\n"
        "  <work>\n    <work-title>Variations sur un air</work-title>\n    </work>\n"
        "  <identification>\n    <creator type=\"composer\">Anonyme</creator>\n"
        "    <rights>Domaine public</rights>\n    <encoding>\n      <software>Banc</software>\n"
        "      <encoding-date>2026-12-14</encoding-date>\n"
        "      <supports element=\"accidental\" type=\"yes\"/>\n"
        "      <supports element=\"beam\" type=\"yes\"/>\n"
        "      <supports element=\"print\" attribute=\"new-page\" type=\"yes\" value=\"yes\"/>\n"
        "      <supports element=\"stem\" type=\"yes\"/>\n      </encoding>\n    </identification>\n"
        "  <defaults>\n    <scaling>\n      <millimeters>6.99911</millimeters>\n      <tenths>40</tenths>\n"
        "      </scaling>\n    <page-layout>\n      <page-height>1596.77</page-height>\n"
        "      <page-width>1233.87</page-width>\n      <page-margins type=\"both\">\n"
        "        <left-margin>85.7252</left-margin>\n        <right-margin>85.7252</right-margin>\n"
        "        <top-margin>85.7252</top-margin>\n        <bottom-margin>85.7252</bottom-margin>\n"
        "        </page-margins>\n      </page-layout>\n    <appearance>\n"
        "      <line-width type=\"stem\">0.78</line-width>\n      <line-width type=\"beam\">5</line-width>\n"
        "      <note-size type=\"grace\">60</note-size>\n      </appearance>\n"
        "    <word-font font-family=\"Edwin\" font-size=\"10\"/>\n"
        "    <lyric-font font-family=\"Edwin\" font-size=\"10\"/>\n    </defaults>\n";
    for (const auto* words : { "Variations sur un air", "Anonyme", "Domaine public" })
        h += "  <credit page=\"1\">\n    <credit-type>title</credit-type>\n    <credit-words "
             "default-x=\"616.935\" "
             "default-y=\"1511.05\" justify=\"center\" valign=\"top\" font-size=\"22\">"
             + std::string (words) + "</credit-words>\n    </credit>\n";
    h += "  <part-list>\n";
    // These names also serve as part ids, and makeScore must repeat them exactly in its part
    // elements.
    for (const auto* name : { "Violon", "Piano", "Violoncelle" })
        h += std::string ("    <score-part id=\"") + name + "\">\n      <part-name>" + name
             + "</part-name>\n      <score-instrument id=\"" + name + "-I1\">\n        <instrument-name>"
             + name + "</instrument-name>\n        </score-instrument>\n      <midi-device id=\"" + name
             + "-I1\" port=\"1\"></midi-device>\n      <midi-instrument id=\"" + name
             + "-I1\">\n        <midi-channel>1</midi-channel>\n        <midi-program>1</midi-program>\n"
               "        <volume>78.7402</volume>\n        <pan>0</pan>\n        </midi-instrument>\n"
               "      </score-part>\n";
    // The root element stays open here; makeScore closes it after the last part.
    return h + "  </part-list>\n";
}

// Takes a bar index from zero and leaves the measure element open for the caller to fill and
// close. The staff count matters in bar 0 alone, where the attributes are written.
std::string measureOpening (int index, int staves)
{
    std::string m = "    <measure number=\"" + std::to_string (index + 1) + "\" width=\""
                    + std::to_string (220 + index % 40) + "\">\n";
    if (index % 4 == 0)
        m += "      <print new-system=\"yes\">\n        <system-layout>\n          <system-margins>\n"
             "            <left-margin>0.00</left-margin>\n            <right-margin>0.00</right-margin>\n"
             "            </system-margins>\n          <system-distance>150.00</system-distance>\n"
             "          </system-layout>\n        </print>\n";
    // Stated once per part and in force from then on. With 2 divisions to a quarter, an eighth
    // lasts 1, a half 4 and a full 4/4 bar 8, the numbers makeScore passes.
    if (index == 0)
    {
        m += "      <attributes>\n        <divisions>2</divisions>\n        <key>\n          "
             "<fifths>0</fifths>\n"
             "          </key>\n        <time>\n          <beats>4</beats>\n          "
             "<beat-type>4</beat-type>\n"
             "          </time>\n";
        if (staves == 2)
            m += "        <staves>2</staves>\n        <clef number=\"1\">\n          <sign>G</sign>\n"
                 "          <line>2</line>\n          </clef>\n        <clef number=\"2\">\n          "
                 "<sign>F</sign>\n"
                 "          <line>4</line>\n          </clef>\n";
        // Closes the attributes element for one-staff and two-staff parts alike, so it has to stay
        // outside the condition above.
        m +=
            "        </attributes>\n      <direction placement=\"above\">\n        <direction-type>\n"
            "          <metronome parentheses=\"no\">\n            <beat-unit>quarter</beat-unit>\n"
            "            <per-minute>96</per-minute>\n            </metronome>\n          </direction-type>\n"
            "        <sound tempo=\"96\"/>\n        </direction>\n";
    }
    if (index % 8 == 0)
        m += "      <direction placement=\"below\">\n        <direction-type>\n          <dynamics>\n"
             "            <mf/>\n            </dynamics>\n          </direction-type>\n        "
             "<staff>1</staff>\n"
             "        <sound dynamics=\"88.89\"/>\n        </direction>\n";
    return m;
}

/** The theme's scale degree at a bar and beat. */
int degreeAt (int bar, int beat)
{
    // Four bars of four beats, after which the theme starts again.
    static constexpr std::array<int, 16> theme{ 0, 2, 4, 2, 5, 4, 2, 0, 1, 3, 5, 3, 4, 2, 1, 0 };
    // Each block of 16 bars is raised by 0, 1 or 2 degrees in turn. Bar 17, beat 2 reads entry 70
    // % 16 = 6, which is 2, and adds 1 for the second block, giving 3. Results lie between 0 and
    // 7; bar and beat must not be negative.
    return theme[(size_t) ((bar * 4 + beat) % 16)] + (bar / 16) % 3;
}

std::string makeScore()
{
    const auto start = header();
    // The format wants each part complete before the next, while the loop makes one bar of all
    // three at a time. Separate strings allow both and keep the parts equal in length.
    std::string violin, piano, cello;
    int bars = 0;
    // Tested before a bar is added, so the last bar may carry the total past the limit. The 200
    // bytes leave room for the part tags and the closing root tag.
    while (start.size() + violin.size() + piano.size() + cello.size() < targetBytes - 200)
    {
        const int bar = bars++;
        Writer v{ measureOpening (bar, 1) };
        for (int e = 0; e < 8; ++e)
        {
            // Off-beat eighths lie two degrees above the beat's theme note: bar 0 runs 0, 2, 2, 4,
            // 4, 6, 2, 4.
            const auto d = degreeAt (bar, e / 2) + (e % 2 == 1 ? 2 : 0);
            std::string notes = technical (1 + e % 4);
            if (e == 0)
                notes += "          <slur type=\"start\" number=\"1\"/>\n";
            v.pitchedNote (d, 5, 1, "eighth", 1, 1, 12 + e * 25, notes, beams[(size_t) (e % 4)]);
        }
        v.out +=
            "      <barline location=\"right\">\n        <bar-style>regular</bar-style>\n        </barline>\n"
            "      </measure>\n";
        violin += v.out;

        Writer p{ measureOpening (bar, 2) };
        // A chord symbol every second bar, ahead of the notes so that it falls on the first beat.
        // Its root is the theme's degree there: C in bar 0, D in bar 2.
        if (bar % 2 == 0)
            p.out += "      <harmony print-frame=\"no\">\n        <root>\n          <root-step>"
                     + std::string (steps[(size_t) (degreeAt (bar, 0) % 7)])
                     + "</root-step>\n          </root>\n        <kind>major</kind>\n        </harmony>\n";
        for (int q = 0; q < 4; ++q)
        {
            const auto d = degreeAt (bar, q);
            p.pitchedNote (d, 4, 2, "quarter", 1, 1, 14 + q * 50, technical (1 + q % 5));
            // The upper third of the chord, written straight after its main note with the same
            // duration, voice and staff.
            p.pitchedNote (d + 2, 4, 2, "quarter", 1, 1, 14 + q * 50, "", nullptr, true);
        }
        // Four quarters of 2 divisions make 8; the chord notes add nothing to the position.
        p.backup (8);
        // The left hand follows the theme an octave below octave 3, with a fifth above on the
        // off-beats. In bar 0 the first two eighths are degrees -7 and -3, that is C2 and G2.
        for (int e = 0; e < 8; ++e)
            p.pitchedNote (degreeAt (bar, e / 2) - 7 + (e % 2) * 4, 3, 1, "eighth", 5, 2, 12 + e * 25,
                           technical (5 - e % 4), beams[(size_t) (e % 4)]);
        p.backup (8);
        // A held C1 as a third voice, sharing staff 2 with the eighths. It fills the bar, so the
        // position ends at the bar line and no backup follows.
        p.pitchedNote (-7, 2, 8, "whole", 6, 2, 12, "");
        p.out += "      </measure>\n";
        piano += p.out;

        Writer c{ measureOpening (bar, 1) };
        // Two halves of 4 divisions, on the theme's first and third beats and an octave down.
        for (int h = 0; h < 2; ++h)
            c.pitchedNote (
                degreeAt (bar, h * 2) - 7, 3, 4, "half", 1, 1, 20 + h * 100,
                "          <articulations>\n            <tenuto/>\n            </articulations>\n");
        c.out += "      </measure>\n";
        cello += c.out;
    }
    // The parts come in the order of the part list, with matching ids.
    return start + "  <part id=\"Violon\">\n" + violin + "    </part>\n  <part id=\"Piano\">\n" + piano
           + "    </part>\n  <part id=\"Violoncelle\">\n" + cello + "    </part>\n</score-partwise>\n";
}

// The score is generated on the first call and kept until the program ends, so the three
// benchmarks read identical text and the reference stays valid.
const std::string& score()
{
    static const auto text = makeScore();
    return text;
}

void readMusicXml350KB (benchmark::State& state)
{
    const auto text = juce::String::fromUTF8 (score().data(), (int) score().size());
    // Declared outside the loop so that the last round's count is still there for the counter.
    size_t notes = 0;
    for (auto _ : state)
    {
        mv::Song song;
        juce::String error;
        if (!mv::score::readMusicXmlText (text, "bench", song, error))
            state.SkipWithError (error.toRawUTF8());
        notes = song.notes.size();
        benchmark::DoNotOptimize (song.notes.data());
    }
    state.counters["bytes"] = (double) score().size();
    state.counters["notes"] = (double) notes;
}
BENCHMARK (readMusicXml350KB)->Unit (benchmark::kMillisecond);

void readMxl350KB (benchmark::State& state)
{
    juce::MemoryBlock package;
    // Packed once before timing; the loop hands the compressed bytes to the reader.
    mv::editor::makeMxlPackage (juce::String::fromUTF8 (score().data(), (int) score().size()), package);
    for (auto _ : state)
    {
        mv::Song song;
        juce::String error;
        if (!mv::score::readMxlBytes (package.getData(), package.getSize(), "bench", song, error))
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (song.notes.data());
    }
    // Size of the compressed package, not of the XML inside it, so it is not comparable with the
    // bytes counter of readMusicXml350KB.
    state.counters["bytes"] = (double) package.getSize();
}
BENCHMARK (readMxl350KB)->Unit (benchmark::kMillisecond);

/** The framework's parse alone, for comparison. */
void parseOnly350KB (benchmark::State& state)
{
    const auto text = juce::String::fromUTF8 (score().data(), (int) score().size());
    // A new XmlDocument is made in each round, and the returned tree is released before the next,
    // so the time includes freeing it.
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::XmlDocument (text).getDocumentElement());
}
BENCHMARK (parseOnly350KB)->Unit (benchmark::kMillisecond);
} // namespace
