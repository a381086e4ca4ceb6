/*
 * Checks the reading of a bank folder, from the text of instrument.txt to the frames and gains the
 * player gets. A table of small texts is run through readInstrumentFile, each one expecting either
 * an exact error message or a look at the resulting fields. Separate tests then cover how frames
 * are split between the preloaded copy and the mapped file, the limit on that copy, the common
 * playing level, the velocity gain and the search for available banks. The banks are written to
 * temporary folders that go away with the test.
 */
#include "sound/InstrumentCatalogue.h"
#include "sound/sampled/SampleBankFolders.h"
#include "sound/sampled/SampleBankReader.h"

#include "SampleBankFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mv;

namespace
{
// The first line a bank must begin with; a shorter tag, or anything before it, makes the file an
// unknown format.
const std::string tag = "ktr-piano-instrument\n";
// Fits a samples.bin of 400 bytes: 100 frames of two 16-bit channels.
const std::string oneSample = tag + "sample 0 0 100\n"; // 100 frames at 44100 Hz

using Check = std::function<void (const SampleBank&)>;

// One text to read and what must come of it. With an error the bank must be null; without one it
// must load, and check, if there is one, looks at its fields.
struct ReadCase
{
    const char* name;
    std::string text;
    long samplesBytes; // -1: no samples.bin
    std::string error; // expected message with "<folder>" for the bank folder's path; empty: success
    Check check;
};

// GoogleTest finds this by its name and argument type and uses it to print the parameter, so a
// failure shows the case's name instead of the bytes of the struct.
void PrintTo (const ReadCase& c, std::ostream* os) { *os << c.name; }

// For cases with a single region. The check cannot be an ASSERT, since the function returns a
// value, so with several regions the failure is recorded and the first one is returned.
const SampleBank::Region& onlyRegion (const SampleBank& bank)
{
    EXPECT_EQ (bank.regions.size(), 1u);
    return bank.regions.front();
}

class SampleBankRead : public ::testing::TestWithParam<ReadCase>
{
};

// Writes the bank, reads it back and follows one of two paths, depending on whether the case
// expects an error. A successful read must also leave the error empty.
TEST_P (SampleBankRead, MessageOrFields)
{
    const auto& c = GetParam();
    test::TemporaryFolder temporary;
    const auto folder = temporary.path() / "bank";
    // The cast chooses the overload that fills samples.bin with that many bytes. 0 still writes an
    // empty file, which is a different case from no file at all.
    if (c.samplesBytes >= 0)
        test::writeBank (folder, c.text, (size_t) c.samplesBytes);
    else
        test::writeBank (folder, c.text, nullptr);

    std::string error;
    const auto bank = readInstrumentFile (folder, error);
    if (c.error.empty())
    {
        // Must stop here on failure, as the check below dereferences the bank.
        ASSERT_NE (bank, nullptr) << error;
        EXPECT_EQ (error, "");
        if (c.check)
            c.check (*bank);
    }
    else
    {
        EXPECT_EQ (bank, nullptr);
        auto expected = c.error;
        // The temporary path is known only at run time, so the table holds a marker of 8
        // characters. Only its first occurrence is replaced, and messages without it are compared
        // as they are.
        if (const auto at = expected.find ("<folder>"); at != std::string::npos)
            expected.replace (at, 8, folder.string());
        EXPECT_EQ (error, expected);
    }
}

// Most cases use 400 bytes, which is 100 frames. A sample at frame 10 with 90 frames therefore
// just fits, and one byte less is too short. In the wrapping case the offset and length are 2^62
// frames each: together 2^63 frames or 2^65 bytes, which is 0 in 64 bits, so a plain sum would
// seem to fit.
INSTANTIATE_TEST_SUITE_P (
    Cases, SampleBankRead,
    ::testing::Values (
        ReadCase{ "tag with a version, sample defaults", "ktr-piano-instrument 2\nsample 0 0 100\n", 400, "",
                  [] (const SampleBank& b)
                  {
                      ASSERT_EQ (b.samples.size(), 1u);
                      EXPECT_EQ (b.samples[0].length, 100u);
                      // The rate and gain left out of the sample line take these defaults.
                      EXPECT_EQ (b.samples[0].rate, 44100u);
                      EXPECT_EQ (b.samples[0].gain, 1.0f);
                      // Half a second at 44100 Hz would be 22050 frames, so a sample this short is
                      // preloaded whole.
                      EXPECT_EQ (b.samples[0].preloadFrames, 100u);
                      // The gain is 0.06 over the reference level, here 0.06 / 0.1.
                      EXPECT_NEAR (b.levelGain, 0.6f, 1e-6); // no region: reference level 0.1
                  } },
        ReadCase{ "19-byte tag", "ktr-piano-instrumen\n", 400, "format inconnu : <folder>", {} },
        ReadCase{ "empty file", "", 400, "format inconnu : <folder>", {} },
        ReadCase{ "tag after a space", " " + tag, 400, "format inconnu : <folder>", {} },
        ReadCase{ "byte-order mark", "\xEF\xBB\xBF" + tag, 400, "format inconnu : <folder>", {} },
        ReadCase{ "texts and carriage returns",
                  "ktr-piano-instrument\r\nname Grand  piano\r\nid g\r\ncredit c\r\nlicense l\r\nurl "
                  "u\r\ncategory k\r\n"
                  "name Grand\r\n\r\nunknown line\r\nsample 0 0 100\r\nregion s=0 key=60\r\n",
                  400, "",
                  [] (const SampleBank& b)
                  {
                      // The last of two name lines wins.
                      EXPECT_EQ (b.name, "Grand");
                      // One letter for each field, joined in this order: a carriage return kept at
                      // the end of a line would show up between them.
                      EXPECT_EQ (b.id + b.credit + b.licence + b.url + b.category, "gcluk");
                      // The region is read although a blank line and an unknown one come before
                      // it; both are skipped without an error.
                      EXPECT_EQ (b.attackRegions[60].size(), 1u);
                  } },
        ReadCase{ "carriage return left out of the message",
                  oneSample + "region s=0 kc=\r\n",
                  400,
                  "région illisible : region s=0 kc=",
                  {} },
        ReadCase{ "first sample numbered 1", tag + "sample 1 0 100\n", 400, "échantillons non ordonnés", {} },
        ReadCase{ "region before its sample",
                  tag + "region s=0\nsample 0 0 100\n",
                  400,
                  "région vers un échantillon absent",
                  {} },
        ReadCase{ "negative sample",
                  oneSample + "region s=-1\n",
                  400,
                  "région vers un échantillon absent",
                  {} },
        ReadCase{ "start offset at the end",
                  oneSample + "region s=0 off=100\n",
                  400,
                  "région illisible (début hors de l'échantillon) : region s=0 off=100",
                  {} },
        ReadCase{ "key ranges",
                  oneSample + "region key=60\nregion key=-5,200\nregion key=70,60\nregion key=61.9\n", 400,
                  "",
                  [] (const SampleBank& b)
                  {
                      // Lists hold region numbers in file order. Region 2, with its range reversed
                      // as 70,60, is missing from key 60's list.
                      EXPECT_EQ (b.attackRegions[60], (std::vector<int32_t>{ 0, 1 }));
                      EXPECT_EQ (b.attackRegions[0], (std::vector<int32_t>{ 1 }));
                      EXPECT_EQ (b.attackRegions[127], (std::vector<int32_t>{ 1 }));
                      // Region 3 asked for key 61.9, which is cut to 61, not rounded to 62.
                      EXPECT_EQ (b.attackRegions[61], (std::vector<int32_t>{ 1, 3 }));
                      // The range -5,200 is clamped to the 128 keys, in the region as well as in
                      // the lists.
                      EXPECT_EQ (b.regions[1].lowKey, 0);
                      EXPECT_EQ (b.regions[1].highKey, 127);
                  } },
        ReadCase{ "triggers and lists",
                  oneSample
                      + "region trig=release key=10\nregion trig=pedaldown\nregion trig=pedalup\nregion "
                        "trig=other key=10\n",
                  400, "",
                  [] (const SampleBank& b)
                  {
                      EXPECT_EQ (b.releaseRegions[10], (std::vector<int32_t>{ 0 }));
                      // The two pedal triggers have one list each for the whole bank, not one per
                      // key.
                      EXPECT_EQ (b.pedalDownRegions, (std::vector<int32_t>{ 1 }));
                      EXPECT_EQ (b.pedalUpRegions, (std::vector<int32_t>{ 2 }));
                      // An unknown trigger name counts as an attack instead of making the line
                      // unreadable.
                      EXPECT_EQ (b.attackRegions[10], (std::vector<int32_t>{ 3 }));
                  } },
        ReadCase{ "ends", oneSample + "region end=0\nregion\nregion end=500\nregion end=40.7\n", 400, "",
                  [] (const SampleBank& b)
                  {
                      // An end of 0 is a real value and must stay distinct from -1, which stands
                      // for no end given.
                      EXPECT_EQ (b.regions[0].end, 0);
                      EXPECT_EQ (b.regions[1].end, -1);
                      // An end past the sample is brought back to its length, 500 to 100; a
                      // fractional one is cut, 40.7 to 40.
                      EXPECT_EQ (b.regions[2].end, 100);
                      EXPECT_EQ (b.regions[3].end, 40);
                  } },
        ReadCase{ "loops",
                  oneSample
                      + "region loop=1,500,400\nregion loop=1,0,101\nregion loop=1,0,100\nregion loop=1,0\n",
                  400, "",
                  [] (const SampleBank& b)
                  {
                      // A loop that does not fit is dropped without an error and the region itself
                      // is kept. Here the loop starts after its own end and beyond the sample.
                      EXPECT_FALSE (b.regions[0].loop);
                      EXPECT_FALSE (b.regions[1].loop);
                      // An end equal to the sample's length is accepted while 101 was refused, so
                      // loopEnd is one past the last looped frame.
                      EXPECT_TRUE (b.regions[2].loop);
                      EXPECT_EQ (b.regions[2].loopEnd, 100u);
                      // Without an end there is no loop, even though the line asks for one.
                      EXPECT_FALSE (b.regions[3].loop);
                  } },
        ReadCase{ "round robin", oneSample + "region seq=0,1\nregion seq=1,1\nregion seq=3,2\n", 400, "",
                  [] (const SampleBank& b)
                  {
                      // A length of 0 is raised to 1.
                      EXPECT_EQ (b.regions[0].roundRobinLength, 1);
                      EXPECT_EQ (b.regions[1].roundRobinLength, 1);
                      EXPECT_EQ (b.regions[2].roundRobinLength, 3);
                      // The length comes first in seq and the position second.
                      EXPECT_EQ (b.regions[2].roundRobinPosition, 2);
                  } },
        ReadCase{ "envelopes", oneSample + "region env=0.01,0,0.5\nregion env=0,0,1,50,0.3\n", 400, "",
                  [] (const SampleBank& b)
                  {
                      EXPECT_FLOAT_EQ (b.regions[0].attack, 0.01f);
                      // Decay is the third number of env; attack is the first.
                      EXPECT_FLOAT_EQ (b.regions[0].decay, 0.5f);
                      // Sustain and release were not given: full level, and a release of one
                      // millisecond instead of zero.
                      EXPECT_FLOAT_EQ (b.regions[0].sustain, 1.0f);
                      EXPECT_FLOAT_EQ (b.regions[0].release, 0.001f);
                      // Sustain is written as a percentage and kept as a fraction, 50 to 0.5.
                      EXPECT_FLOAT_EQ (b.regions[1].sustain, 0.5f);
                      EXPECT_FLOAT_EQ (b.regions[1].release, 0.3f);
                  } },
        ReadCase{ "other opcodes",
                  oneSample
                      + "region foo=3 bar key=60 kc=-4 vel=200 gain=-6 pan=-50 rand=0.25,0.5 xf=10,20 "
                        "trig=release rt=3 tune=-12.5 kt=50 vt=-30 pedal=1 off=-3.9 vc=64:0.5;100:0.8;\n",
                  400, "",
                  [] (const SampleBank& b)
                  {
                      const auto& r = onlyRegion (b);
                      // The unknown foo=3 and the bare word bar before this opcode are skipped and
                      // do not stop the line.
                      EXPECT_EQ (r.lowKey, 60);
                      // Key centre and velocity are clamped to 0 to 127 as the keys are: -4
                      // becomes 0 and 200 becomes 127.
                      EXPECT_EQ (r.keyCentre, 0);
                      EXPECT_EQ (r.lowVelocity, 127);
                      // Decibels become a linear factor on reading: 10^(-6 / 20) is about 0.5012.
                      EXPECT_NEAR (r.gain, 0.501187f, 1e-5);
                      EXPECT_EQ (r.pan, -50.0f);
                      EXPECT_EQ (r.randomLow, 0.25f);
                      EXPECT_EQ (r.randomHigh, 0.5f);
                      EXPECT_EQ (r.fadeInHigh, 20.0f);
                      // xf gave only its first pair, so the fade-out keeps the top velocity as its
                      // start.
                      EXPECT_EQ (r.fadeOutLow, 127.0f);
                      EXPECT_EQ (r.trigger, SampleBank::releaseTrigger);
                      EXPECT_EQ (r.releaseDecay, 3.0f);
                      EXPECT_EQ (r.tune, -12.5f);
                      EXPECT_EQ (r.keyTracking, 50.0f);
                      EXPECT_EQ (r.velocityTracking, -30.0f);
                      EXPECT_EQ (r.pedalCondition, 1);
                      // The offset is unsigned, so -3.9 must become 0; wrapped round, it would lie
                      // far outside the sample.
                      EXPECT_EQ (r.startOffset, 0u);
                      // The semicolon at the end of the curve adds no third point.
                      EXPECT_EQ (r.velocityCurve.size(), 2u);
                  } },
        ReadCase{ "gain too large for a float",
                  oneSample + "region gain=1000\n",
                  400,
                  "région illisible : region gain=1000",
                  {} },
        ReadCase{ "tune not a number",
                  oneSample + "region tune=nan\n",
                  400,
                  "région illisible : region tune=nan",
                  {} },
        ReadCase{ "empty integer", oneSample + "region kc=\n", 400, "région illisible : region kc=", {} },
        ReadCase{ "infinite tracking",
                  oneSample + "region kt=inf\n",
                  400,
                  "région illisible : region kt=inf",
                  {} },
        ReadCase{ "infinite envelope",
                  oneSample + "region env=0,inf\n",
                  400,
                  "région illisible : region env=0,inf",
                  {} },
        ReadCase{ "curve without colon",
                  oneSample + "region vc=64\n",
                  400,
                  "région illisible : region vc=64",
                  {} },
        ReadCase{ "negative release decay and time", oneSample + "region rt=-6 env=0,0,0,100,-1\n", 400, "",
                  [] (const SampleBank& b)
                  {
                      // Negative times are raised to 0 rather than refused, unlike infinite ones,
                      // which make the line unreadable.
                      EXPECT_EQ (onlyRegion (b).releaseDecay, 0.0f);
                      EXPECT_EQ (onlyRegion (b).release, 0.0f);
                  } },
        ReadCase{ "sample gain not finite",
                  tag + "sample 0 0 100 44100 nan\n",
                  400,
                  "échantillon illisible : sample 0 0 100 44100 nan",
                  {} },
        ReadCase{ "samples.bin exactly long enough", tag + "sample 0 10 90\nsample 1 0 50\n", 400, "", {} },
        ReadCase{ "samples.bin one byte short",
                  tag + "sample 0 10 90\n",
                  399,
                  "samples.bin tronqué : <folder>",
                  {} },
        ReadCase{ "offset and length wrapping past 2^64 bytes",
                  tag + "sample 0 4611686018427387904 4611686018427387904\n",
                  400,
                  "samples.bin tronqué : <folder>",
                  {} },
        ReadCase{ "offset beyond the file",
                  tag + "sample 0 18446744073709551615 1\n",
                  400,
                  "samples.bin tronqué : <folder>",
                  {} },
        ReadCase{ "empty samples.bin", oneSample, 0, "samples.bin illisible : <folder>", {} },
        ReadCase{ "missing samples.bin", oneSample, -1, "samples.bin illisible : <folder>", {} }));

// A missing bank has its own message, which gives the full path of the file looked for and not
// just the folder.
TEST (SampleBank, MissingInstrumentFile)
{
    test::TemporaryFolder temporary;
    std::string error;
    EXPECT_EQ (readInstrumentFile (temporary.path() / "none", error), nullptr);
    EXPECT_EQ (error, "banque absente : " + (temporary.path() / "none" / "instrument.txt").string());
}

// Each frame's value tells its number, so reading from the wrong place, swapping channels or
// forgetting the gain would all show.
TEST (SampleBank, FramesComeFromThePreloadThenTheMapping)
{
    test::TemporaryFolder temporary;
    // 200 frames at 100 Hz: the first 50 are preloaded, the rest read from the mapping.
    const auto bytes = test::framesBytes (200, [] (size_t i)
                                          { return std::pair ((int16_t) (i * 100), (int16_t) - (int) i); });
    // The sample starts at frame 20 of the file, has 150 frames at 100 Hz and a gain of 0.5.
    const auto folder = test::writeBank (temporary.path() / "b",
                                         tag + "sample 0 20 150 100 0.5\nregion s=0 key=60\n", &bytes);
    std::string error;
    const auto bank = readInstrumentFile (folder, error);
    ASSERT_NE (bank, nullptr) << error;
    EXPECT_EQ (bank->samples[0].preloadFrames, 50u);
    // Two values per frame, left and right.
    EXPECT_EQ (bank->preload.size(), 100u);
    // Both sides of the join between copy and mapping, at 49 and 50, and both ends of the sample.
    // For k = 149 the file's frame is 169, so the channels must read 8450 and -84.5.
    for (uint64_t k : { 0u, 49u, 50u, 149u })
    {
        float l = 0, r = 0;
        bank->readFrame (0, k, l, r);
        EXPECT_EQ (l, (float) (int16_t) ((20 + k) * 100) * 0.5f) << k;
        EXPECT_EQ (r, -(float) (20 + k) * 0.5f) << k;
    }
}

// Samples that name the same part of the file must share one copy of it, so the preload depends on
// the frames covered and not on the number of lines.
TEST (SampleBank, SharedFramesArePreloadedOnce)
{
    test::TemporaryFolder temporary;
    // 1 MB of samples.bin; every line names the same 5 seconds of it (or part of them), which
    // used to preload half a second per line: 1,000 lines took 1.15 GB, 20,000 over 18 GB.
    const auto bytes =
        test::framesBytes (250000, [] (size_t i) { return std::pair ((int16_t) i, (int16_t) - (int) i); });
    for (const int lines : { 1000, 20000 })
    {
        std::string text = tag;
        // The starts run from frame 0 to 6. Half a second is 24000 frames, so the shared copy must
        // reach 6 + 24000 = 24006 frames.
        for (int i = 0; i < lines; ++i)
            text += "sample " + std::to_string (i) + " " + std::to_string (i % 7) + " 240000 48000\n";
        text += "region s=3 key=60\n";
        const auto folder = test::writeBank (temporary.path() / std::to_string (lines), text, &bytes);

        std::string error;
        const auto bank = readInstrumentFile (folder, error);
        ASSERT_NE (bank, nullptr) << error;
        // Frames 0 to 24,006, once.
        EXPECT_EQ (bank->preload.size(), 2u * 24006u) << lines;
        // Each sample must still find its own start within the shared copy: with 1000 lines the
        // last one begins at frame 999 % 7 = 5. Frames 23999 and 24000 lie on either side of the
        // half second.
        for (const size_t s : { (size_t) 0, (size_t) 3, (size_t) lines - 1 })
            for (const uint64_t k : { 0u, 23999u, 24000u })
            {
                float l = 0, r = 0;
                bank->readFrame (s, k, l, r);
                const auto frame = (int) (s % 7 + k);
                EXPECT_EQ (l, (float) (int16_t) frame) << lines << " " << s << " " << k;
                EXPECT_EQ (r, (float) (int16_t) -frame) << lines << " " << s << " " << k;
            }
    }
}

TEST (SampleBank, PreloadBeyondTheBudgetIsRefused)
{
    test::TemporaryFolder temporary;
    // A sparse 600 MB samples.bin, one sample over all of it at a rate whose half second is
    // longer than the sample: its copy would take 600 MB.
    const auto folder = temporary.path() / "big";
    // Half a second at this rate is 200 million frames, more than the sample's 150 million, so the
    // whole sample would be copied.
    test::writeBank (folder, tag + "sample 0 0 150000000 400000000\nregion s=0\n", 16);
    // Grown to exactly 150,000,000 frames of 4 bytes. It has to be long enough, or the read would
    // fail as truncated before the budget is considered.
    std::filesystem::resize_file (folder / "samples.bin", 600000000);

    std::string error;
    EXPECT_EQ (readInstrumentFile (folder, error), nullptr);
    EXPECT_EQ (error, "préchargement trop gros (512 Mo au plus) : " + folder.string());
}

// The channels hold opposite values, so a plain average would give a level of 0. The sample's gain
// of 2 makes the level 2000, and the region on key 50, loud as it is, must not count either.
TEST (SampleBank, LevelGainBringsTheReferenceNoteToTheCommonLevel)
{
    test::TemporaryFolder temporary;
    const auto bytes =
        test::framesBytes (100, [] (size_t) { return std::pair<int16_t, int16_t> (1000, -1000); });
    // Key 60's regions at velocity 100: the first counts, the pedal-only and random-range ones do not.
    const auto folder = test::writeBank (temporary.path() / "b",
                                         tag
                                             + "sample 0 0 100 44100 2\nregion key=60\nregion key=60 "
                                               "pedal=1\nregion key=60 rand=0.5,1\nregion key=50 gain=20\n",
                                         &bytes);
    std::string error;
    const auto bank = readInstrumentFile (folder, error);
    ASSERT_NE (bank, nullptr) << error;
    // The default velocity response at velocity 100, (100 / 127) squared or about 0.62. The
    // reference level is then about 1240 and the gain 0.06 / 1240.
    const double c = std::pow (100.0 / 127.0, 2.0);
    EXPECT_NEAR (bank->referenceLevel(), c * 2000.0, 1e-6);
    EXPECT_NEAR (bank->levelGain, 0.06 / (c * 2000.0), 1e-9);
}

// line holds the opcodes alone, without the word region in front.
struct GainCase
{
    const char* line;
    int velocity;
    double exponent;
    double expected;
};

// A curve runs straight between its points, from 0 at velocity 0 to 1 at velocity 127: with
// 64:0.5, velocity 32 gives 0.25. Of two points at one velocity the first counts, and a negative
// point is ignored, leaving 10 / 127. An exponent of 2 squares the curve's 0.5. With vt=100 and
// exponent 0.5, velocity 0 must give 0.5 and not 0, so there the exponent is no plain power.
TEST (SampleBank, VelocityGain)
{
    const GainCase cases[] = {
        { "vc=64:0.5", 32, 1.0, 0.25 },
        { "vc=64:0.5", 64, 1.0, 0.5 },
        { "vc=64:0.5", 127, 1.0, 1.0 },
        { "vc=64:0.5", 64, 2.0, 0.25 },
        { "vc=10:0.2;10:0.4", 10, 1.0, 0.2 },
        { "vc=20:-1", 10, 1.0, 10.0 / 127.0 },
        { "vt=100", 127, 1.0, 1.0 },
        { "vt=100", 0, 1.0, 0.0 },
        { "vt=0", 5, 1.0, 1.0 },
        { "vt=50", 0, 1.0, 0.5 },
        { "vt=-100", 127, 1.0, 0.0 },
        { "vt=100", 0, 0.5, 0.5 },
    };
    for (const auto& c : cases)
    {
        // A new region for each case, so that no curve or tracking is carried over from the line
        // before.
        SampleBank::Region region;
        ASSERT_TRUE (parseRegionLine (c.line, region)) << c.line;
        EXPECT_NEAR (region.velocityGain (c.velocity, c.exponent), c.expected, 1e-6)
            << c.line << " at " << c.velocity;
    }
}

// Covers two questions asked of the folders without loading a bank: whether a model can be played,
// and whether a bank is a reduced one.
TEST (SampleBank, AvailabilityAndReducedBanks)
{
    test::TemporaryFolder temporary;
    const juce::Array<juce::File> folders{ temporary.file().getChildFile ("first"),
                                           temporary.file().getChildFile ("second") };
    // Numbers that name no model are unavailable, while models that need no bank are available
    // even with no folders to search.
    EXPECT_FALSE (isBankAvailable (33, folders));
    EXPECT_FALSE (isBankAvailable (-1, folders));
    EXPECT_TRUE (isBankAvailable (0, {}));
    EXPECT_TRUE (isBankAvailable (20, {}));
    EXPECT_FALSE (isBankAvailable (4, folders));

    // A bank counts as soon as its instrument.txt is a file, even unreadable; a folder of that name does not.
    temporary.file().getChildFile ("first/salamander/instrument.txt").createDirectory();
    EXPECT_FALSE (isBankAvailable (4, folders));
    test::writeBytes (temporary.path() / "second" / "salamander" / "instrument.txt", "broken");
    // Found in the second folder, although the first holds a directory where the file should be.
    EXPECT_TRUE (isBankAvailable (4, folders));
    // The bank found for 4 does not make another model available.
    EXPECT_FALSE (isBankAvailable (3, folders));

    const auto bank = temporary.path() / "reduced";
    test::writeBytes (bank / "instrument.txt", tag + "reduced\n");
    // The word alone is not enough, nor is the name of the folder, which is also called reduced.
    EXPECT_FALSE (isReducedBankFolder (juce::String (bank.string())));
    test::writeBytes (bank / "instrument.txt", tag + "name x\nreduced 1\n");
    // The line counts with its value 1, and it need not come straight after the tag.
    EXPECT_TRUE (isReducedBankFolder (juce::String (bank.string())));
    EXPECT_FALSE (isReducedBankFolder (""));
}
} // namespace
