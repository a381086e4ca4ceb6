// The one way the program reads a small file that comes from the learner or from outside:
// never blocked by a FIFO, flooded by a device or fooled by a sparse file, and never more
// than one byte past its cap.

#include "core/BoundedFileRead.h"
#include "common/SpecialFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using mv::BoundedFileRead;

namespace
{
/** The read on a thread of its own, so that a read that blocks fails the test instead of
    hanging it (the blocked thread is then left behind). */
BoundedFileRead readWithin (const juce::File& file, size_t cap, bool& inTime)
{
    auto task = std::make_shared<std::packaged_task<BoundedFileRead()>> (
        [file, cap] { return mv::readBoundedFile (file, cap); });
    auto result = task->get_future();
    std::thread ([task] { (*task)(); }).detach();
    inTime = result.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    return inTime ? result.get() : BoundedFileRead{};
}
} // namespace

TEST (BoundedFileRead, SpecialFilesAreRefusedAtOnce)
{
    const auto folder = testfiles::shortScratchFolder();
    for (const auto& special : testfiles::specialFiles())
    {
        SCOPED_TRACE (special.what);
        const auto file = folder.getNonexistentChildFile ("f", "", false);
        ASSERT_TRUE (special.make (file));
        const auto started = juce::Time::getMillisecondCounterHiRes();
        bool inTime = false;
        const auto read = readWithin (file, 64 * 1024, inTime);
        ASSERT_TRUE (inTime) << "the read blocked";
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
        EXPECT_FALSE (read.ok());
        EXPECT_NE (read.fault, BoundedFileRead::Fault::missing);
        EXPECT_TRUE (read.bytes.empty());
        EXPECT_TRUE (read.problem.isNotEmpty());
    }
    testfiles::removeScratchFolder (folder);
}

TEST (BoundedFileRead, RegularFilesUpToTheCapAreReadWhole)
{
    const auto folder = testfiles::shortScratchFolder();
    const auto file = folder.getChildFile ("text");
    const auto link = folder.getChildFile ("link");
    const struct
    {
        size_t size, cap;
        BoundedFileRead::Fault fault;
    } cases[] = {
        { 0, 16, BoundedFileRead::Fault::none },
        { 16, 16, BoundedFileRead::Fault::none },
        { 17, 16, BoundedFileRead::Fault::tooBig },
        { 100000, 100000, BoundedFileRead::Fault::none },
        { 100001, 100000, BoundedFileRead::Fault::tooBig },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        std::string bytes (c.size, 'a');
        for (size_t i = 0; i < c.size; ++i)
            bytes[i] = (char) ('a' + i % 26);
        // An empty file made as such: writing no data deletes the file.
        file.deleteFile();
        ASSERT_TRUE (bytes.empty() ? file.create().wasOk()
                                   : file.replaceWithData (bytes.data(), bytes.size()));
        const auto read = mv::readBoundedFile (file, c.cap);
        EXPECT_EQ (read.fault, c.fault);
        EXPECT_EQ (read.bytes, read.ok() ? bytes : std::string());
    }

    // A link to a regular file is that file; a missing file is only missing.
    ASSERT_TRUE (file.replaceWithText ("abc"));
    ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (mv::readBoundedFile (link, 16).bytes, "abc");
    EXPECT_EQ (mv::readBoundedFile (folder.getChildFile ("none"), 16).fault, BoundedFileRead::Fault::missing);
    EXPECT_EQ (mv::readBoundedFile (folder.getChildFile ("none/deeper"), 16).fault,
               BoundedFileRead::Fault::missing);
    EXPECT_EQ (mv::readBoundedFile (juce::File(), 16).fault, BoundedFileRead::Fault::missing);
    EXPECT_TRUE (mv::opensAsRegularFile (link));
    EXPECT_FALSE (mv::opensAsRegularFile (folder));
    testfiles::removeScratchFolder (folder);
}
