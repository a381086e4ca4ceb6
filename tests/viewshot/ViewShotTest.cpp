/*
 * Starts the rendering tool as a child process and judges it from outside, by exit status, printed
 * text and the PNG it leaves. Each test works in its own temporary folder, made before it and
 * deleted after it. One table holds command lines that must give an image of a known size, the
 * other those that must be refused.
 */
#include "views/ViewTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** Runs the view-rendering tool as its users do; its status and everything it printed. */
struct ToolRun
{
    // Stays -1 when the tool cannot be started or does not finish in time, so neither can pass for
    // success.
    int status = -1;
    juce::String output;
};

ToolRun runViewshot (const juce::StringArray& args)
{
    juce::StringArray command{ QP_VIEWSHOT };
    command.addArray (args);
    juce::ChildProcess process;
    ToolRun run;
    if (!process.start (command))
        return run;
    // Read before waiting: a child whose output pipe is full would block and never exit.
    run.output = process.readAllProcessOutput();
    if (process.waitForProcessToFinish (120000))
        run.status = (int) process.getExitCode();
    return run;
}

struct ViewShot : ::testing::Test
{
    // Only picks an unused name; SetUp makes the folder, and a failure there skips the test body.
    juce::File folder = juce::File::createTempFile ("viewshot");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::String out (const char* name) const { return folder.getChildFile (name).getFullPathName(); }
};

TEST_F (ViewShot, WritesAPngOfTheAskedSizeForABuiltInSongAndForALuamFile)
{
    const auto luam =
        juce::File (QP_SOURCE_DIR).getChildFile ("Resources/songs/course/02-ChordOfCMajor.luam");
    const struct
    {
        juce::StringArray args;
        // The second case gives no --size, so 1280 x 200 checks the default.
        int width, height;
    } cases[] = {
        { { "--builtin", "3", "--beat", "4", "--size", "640x120", "--press", "60,64" }, 640, 120 },
        { { "--song", luam.getFullPathName(), "--beat", "16", "--lang", "en", "--palette", "wheel", "--wrong",
            "61" },
          1280,
          200 },
    };

    int index = 0;
    for (const auto& c : cases)
    {
        const auto target = out (("shot" + std::to_string (index++) + ".png").c_str());
        auto args = c.args;
        args.addArray ({ "--out", target });
        const auto run = runViewshot (args);
        SCOPED_TRACE (args.joinIntoString (" "));
        ASSERT_EQ (run.status, 0) << run.output;

        const auto image = juce::ImageFileFormat::loadFrom (juce::File (target));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
    }
}

TEST_F (ViewShot, RefusesWhatItCannotRenderWithAMessage)
{
    // Each case has one bad argument, such as width 0 in 0x100, or key 128, one past the highest
    // MIDI note, beside a valid 60.
    const struct
    {
        juce::StringArray args;
        const char* message;
    } cases[] = {
        { { "--song", out ("missing.luam") }, "missing.luam" },
        { { "--view", "piano-roll" }, "unknown view" },
        { { "--palette", "sepia" }, "unknown palette" },
        { { "--builtin", "99" }, "--builtin" },
        { { "--size", "0x100" }, "--size" },
        { { "--press", "60,128" }, "--press" },
        { { "--mode", "fast" }, "--mode" },
    };

    for (const auto& c : cases)
    {
        auto args = c.args;
        args.addArray ({ "--out", out ("refused.png") });
        const auto run = runViewshot (args);
        SCOPED_TRACE (args.joinIntoString (" "));
        EXPECT_NE (run.status, 0);
        // Also catches a tool that never started: its status -1 passes the check above, but its
        // output is empty.
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_FALSE (folder.getChildFile ("refused.png").exists());
    }
}
} // namespace
