// MuseScore import: a .mscx of about 600 KB written in the notation program's own layout
// (indented, a piano of two staves, identifiers and layout children the reader passes over),
// read as text and as a .mscz archive zipped in memory.
#include "formats/MuseScoreFile.h"

#include <benchmark/benchmark.h>

namespace
{
// Bars written for each of the two staves, so the text holds 504 Measure elements. This number
// sets the size of the score: change it and the 600KB in the benchmark names no longer holds.
constexpr int measures = 252;

// Takes eid by reference and advances it once for the chord and once per note, so ids stay unique
// across both staves. Starting from 1, a two-note chord uses 1, 2 and 3 and leaves 4 for the next
// call.
void writeChord (juce::MemoryOutputStream& out, const char* type, std::initializer_list<int> pitches,
                 int& eid)
{
    out << "        <Chord>\n          <eid>" << eid++ << "</eid>\n          <durationType>" << type
        << "</durationType>\n          <StemDirection>up</StemDirection>\n";
    for (auto pitch : pitches)
        out << "          <Note>\n            <eid>" << eid++ << "</eid>\n            <pitch>" << pitch
            << "</pitch>\n            <tpc>" << (14 + (pitch * 7) % 12 - 5) << "</tpc>\n          </Note>\n";
    out << "        </Chord>\n";
}

juce::String largeScore()
{
    juce::MemoryOutputStream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<museScore version=\"4.20\">\n"
           "  <programVersion>4.2.0</programVersion>\n  <Score>\n    <Division>480</Division>\n"
           "    <metaTag name=\"workTitle\">Banc</metaTag>\n    <metaTag "
           "name=\"composer\">Anonyme</metaTag>\n"
           "    <Part id=\"1\">\n      <Staff id=\"1\">\n        <StaffType group=\"pitched\">\n"
           "          <name>stdNormal</name>\n        </StaffType>\n      </Staff>\n"
           "      <Staff id=\"2\">\n        <StaffType group=\"pitched\">\n          <name>stdNormal</name>\n"
           "        </StaffType>\n        <defaultClef>F</defaultClef>\n      </Staff>\n"
           "      <trackName>Piano</trackName>\n      <Instrument id=\"piano\">\n"
           "        <longName>Piano</longName>\n        <instrumentId>keyboard.piano</instrumentId>\n"
           "      </Instrument>\n    </Part>\n";

    int eid = 1;
    // Staff 1 is written whole before staff 2 begins, under the same ids that the Part above
    // declares.
    for (int staff = 1; staff <= 2; ++staff)
    {
        out << "    <Staff id=\"" << staff << "\">\n";
        for (int m = 0; m < measures; ++m)
        {
            out << "      <Measure>\n        <voice>\n";
            // Both staves open with key, time and tempo. The tempo value counts quarters per
            // second, so 2 agrees with the 120 per minute of the text (2 × 60).
            if (m == 0)
                out << "        <KeySig>\n          <concertKey>0</concertKey>\n        </KeySig>\n"
                       "        <TimeSig>\n          <sigN>4</sigN>\n          <sigD>4</sigD>\n        "
                       "</TimeSig>\n"
                       "        <Tempo>\n          <tempo>2</tempo>\n          <text>♩ = 120</text>\n"
                       "        </Tempo>\n";
            if (staff == 1)
            {
                out << "        <Harmony>\n          <root>14</root>\n          <name>m7</name>\n        "
                       "</Harmony>\n";
                // Bar and beat together raise a major third by 0 to 11 semitones: bar 0 runs from
                // 60/64 to 63/67, and bar 11 starts on 71/75, then wraps to 60/64 on its second
                // beat.
                for (int beat = 0; beat < 4; ++beat)
                    writeChord (out, "quarter", { 60 + (m + beat) % 12, 64 + (m + beat) % 12 }, eid);
            }
            else
            {
                // Two halves fill the same 4/4 bar as the four quarters of the upper staff.
                writeChord (out, "half", { 36 + m % 12, 43 + m % 12 }, eid);
                writeChord (out, "half", { 38 + m % 12 }, eid);
            }
            out << "          </voice>\n        </Measure>\n";
        }
        out << "      </Staff>\n";
    }
    out << "    </Score>\n  </museScore>\n";
    // Decoded as UTF-8 because the tempo text contains ♩, which takes several bytes.
    return juce::String::fromUTF8 (static_cast<const char*> (out.getData()), (int) out.getDataSize());
}

void readMuseScoreTextOf600KB (benchmark::State& state)
{
    // Built ahead of the loop, so generating the score is not timed.
    const auto text = largeScore();
    for (auto _ : state)
    {
        mv::Song song;
        juce::String error;
        if (!mv::score::readMuseScoreText (text, "Banc", song, error))
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (song);
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
    state.counters["KB"] = (double) text.getNumBytesAsUTF8() / 1024.0;
}
BENCHMARK (readMuseScoreTextOf600KB)->Unit (benchmark::kMillisecond);

void readMuseScoreArchiveOf600KB (benchmark::State& state)
{
    const auto text = largeScore();
    juce::ZipFile::Builder builder;
    // The builder takes ownership of the stream, and the stream keeps its own copy of the text
    // (the true argument). Compression is at the highest level, 9, and is done once, before the
    // timed loop.
    builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 9,
                      "Banc.mscx", juce::Time());
    juce::MemoryOutputStream zipped;
    builder.writeToStream (zipped, nullptr);

    for (auto _ : state)
    {
        mv::Song song;
        juce::String error;
        if (!mv::score::readMuseScoreArchive (zipped.getData(), zipped.getDataSize(), "Banc", song, error))
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (song);
    }
}
BENCHMARK (readMuseScoreArchiveOf600KB)->Unit (benchmark::kMillisecond);
} // namespace
