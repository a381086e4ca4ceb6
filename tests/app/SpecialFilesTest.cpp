// Special files (a FIFO, a link to /dev/zero, a folder, a socket, a sparse 1 GiB file) in place
// of every file the program reads at start or on a learner's action: each reader returns at
// once with what it gives for a missing or refused file, and the program itself starts.

#include "common/SpecialFiles.h"
#include "PrivateXServer.h"
#include "ScratchHome.h"
#include "app/mainscreen/LessonInfoFromIndex.h"
#include "core/CheckedJson.h"
#include "library/LibraryIndexJson.h"
#include "library/SongFiles.h"
#include "platform/ProgramFolders.h"
#include "platform/SettingsFile.h"
#include "practice/improvisation/Frame.h"
#include "practice/improvisation/FrameReader.h"
#include "practice/microphone/KeySpectra.h"
#include "practice/takes/Index.h"
#include "settings/CreditsPanel.h"
#include "settings/OfflineHelp.h"
#include "song/Song.h"
#include "sound/sampled/SampleBankReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
struct Reader
{
    const char* what;
    const char* fileName; // the special file takes this name in the reader's folder
    /** Reads through the program's own entry point; true when the result is the one of a
        missing or refused file (defaults, nothing read). */
    std::function<bool (const juce::File& folder)> readsAsRefused;
};

std::vector<Reader> readers()
{
    const auto songOpens = [] (const char* name)
    {
        return [name] (const juce::File& folder)
        {
            mv::Song song;
            juce::String error;
            return !mv::loadSongFile (folder.getChildFile (name), song, error) && error.isNotEmpty();
        };
    };
    return {
        { "settings", "Quenbrel Piano.settings",
          [] (const juce::File& folder)
          {
              const auto contents = mv::settingsfile::read (folder.getChildFile ("Quenbrel Piano.settings"));
              return !contents.ok() && contents.values.size() == 0;
          } },
        { "key spectra", "spectra",
          [] (const juce::File& folder)
          { return mv::mic::readKeySpectraFile (folder.getChildFile ("spectra")).empty(); } },
        { "take index", mv::takeIndexFileName,
          [] (const juce::File& folder) { return mv::readTakeIndex (folder).empty(); } },
        { "library index", "library.json",
          [] (const juce::File& folder)
          {
              juce::var index;
              return !mv::readIndexJson (folder.getChildFile ("library.json"), index) && index.isVoid();
          } },
        { "exercise index", "index.json",
          [] (const juce::File& folder)
          {
              mv::Song song;
              return !mv::lessonInfoFromIndex (folder.getChildFile ("exercise.luam"), song);
          } },
        { "credits", "CREDITS.txt",
          [] (const juce::File& folder)
          { return mv::CreditsPanel::bulletText (folder.getChildFile ("CREDITS.txt")).isEmpty(); } },
        { "help catalogue", "catalogue.json",
          [] (const juce::File& folder)
          { return mv::tutorial::loadHelpCatalogue (juce::URL (folder).toString (false), "fr").isEmpty(); } },
        { "instrument text", "instrument.txt",
          [] (const juce::File& folder)
          {
              std::string error;
              return mv::readInstrumentFile (folder.getFullPathName().toStdString(), error) == nullptr
                     && !error.empty();
          } },
        { "improvisation frame", "frame.impro.json",
          [] (const juce::File& folder)
          {
              mv::ImproFrame frame;
              juce::String error;
              return !mv::readImproFrameFile (folder.getChildFile ("frame.impro.json"), frame, error);
          } },
        { "checked JSON file", "any.json",
          [] (const juce::File& folder)
          { return !mv::json::parseFile (folder.getChildFile ("any.json")).ok(); } },
        { "Luam score", "score.luam", songOpens ("score.luam") },
        { "MIDI file", "score.mid", songOpens ("score.mid") },
        { "MusicXML file", "score.musicxml", songOpens ("score.musicxml") },
        { "compressed MusicXML", "score.mxl", songOpens ("score.mxl") },
        { "MuseScore file", "score.mscz", songOpens ("score.mscz") },
    };
}
} // namespace

TEST (SpecialFiles, EveryReaderRefusesThemAtOnce)
{
    for (const auto& reader : readers())
    {
        for (const auto& special : testfiles::specialFiles())
        {
            SCOPED_TRACE (std::string (reader.what) + " as " + special.what);
            const auto folder = testfiles::shortScratchFolder();
            ASSERT_TRUE (special.make (folder.getChildFile (reader.fileName)));

            // On a thread of its own, so that a reader that blocks fails here rather than
            // hanging the suite (the blocked thread is left behind).
            auto task = std::make_shared<std::packaged_task<bool()>> (
                [&reader, folder] { return reader.readsAsRefused (folder); });
            auto refused = task->get_future();
            std::thread ([task] { (*task)(); }).detach();
            const auto started = juce::Time::getMillisecondCounterHiRes();
            ASSERT_EQ (refused.wait_for (std::chrono::seconds (20)), std::future_status::ready)
                << "the reader blocked";
            EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 2000.0);
            EXPECT_TRUE (refused.get());
            testfiles::removeScratchFolder (folder);
        }
    }
}

#ifdef QP_PROGRAM
namespace
{
struct Start
{
    bool painted = false; // the window's first frame was painted, and the program quit
    double seconds = 0.0;
    double cpuSeconds = 0.0; // the program's own processor time, which the machine's load hardly moves
    long peakKiB = 0;
    juce::String output;
};

/** The program started on the private display until its first painted frame, stopped when it
    takes longer than `limit` seconds; its peak resident memory from the kernel's count. */
Start startProgram (double limit)
{
    Start start;
    const auto log = juce::File::createTempFile ("log");
    ::setenv ("QP_REPORT_FIRST_PAINT", "1", 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const auto logPath = log.getFullPathName().toStdString();
    posix_spawn_file_actions_addopen (&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    std::string program = QP_PROGRAM;
    char* arguments[] = { program.data(), nullptr };
    pid_t child = 0;
    const auto began = juce::Time::getMillisecondCounterHiRes();
    const bool spawned = posix_spawn (&child, program.c_str(), &actions, nullptr, arguments, environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    ::unsetenv ("QP_REPORT_FIRST_PAINT");
    if (!spawned)
        return start;

    int status = 0;
    rusage usage{};
    for (;;)
    {
        const auto done = ::wait4 (child, &status, WNOHANG, &usage);
        start.seconds = (juce::Time::getMillisecondCounterHiRes() - began) / 1000.0;
        if (done == child)
            break;
        if (start.seconds > limit)
        {
            ::kill (child, SIGKILL);
            ::wait4 (child, &status, 0, &usage);
            break;
        }
        juce::Thread::sleep (20);
    }
    start.peakKiB = usage.ru_maxrss;
    start.cpuSeconds = (double) usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6
                       + (double) usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    start.output = log.loadFileAsString();
    start.painted = WIFEXITED (status) && start.output.contains ("first paint");
    log.deleteFile();
    return start;
}
} // namespace

TEST (SpecialFiles, TheProgramStartsWithAnyOfThemInPlaceOfAFileItReads)
{
    juce::String error;
    if (apptest::privateDisplay (error).isEmpty())
        GTEST_SKIP() << error;

    // A start with every file as it should be gives the measure: the sanitizers of the test
    // build make the program several times slower and larger than the Release one.
    apptest::ScratchHome reference;
    const auto plain = startProgram (120.0);
    ASSERT_TRUE (plain.painted) << plain.output;

    const struct
    {
        const char* what;
        std::function<juce::File (apptest::ScratchHome&)> place; // where the special file goes
    } places[] = {
        { "settings", [] (apptest::ScratchHome& home) { return mv::folders::settingsFile (home.config()); } },
        { "key spectra (the microphone left on)",
          [] (apptest::ScratchHome& home)
          {
              const auto settings = mv::folders::settingsFile (home.config());
              settings.getParentDirectory().createDirectory();
              juce::StringPairArray values;
              values.set ("micListen", "1");
              mv::settingsfile::write (settings, values);
              return settings.getSiblingFile ("Quenbrel Piano.micspectra");
          } },
    };
    for (const auto& place : places)
    {
        for (const auto& special : testfiles::specialFiles())
        {
            SCOPED_TRACE (std::string (special.what) + " as " + place.what);
            apptest::ScratchHome home;
            const auto file = place.place (home);
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (special.make (file));
            // A reader that blocks never lets the window paint: the start is stopped at a limit
            // far beyond a plain start's. Its work is measured in processor time, as the clock
            // of a busy machine can stretch any start several times over.
            const auto run = startProgram (std::max (60.0, 6.0 * plain.seconds));
            EXPECT_TRUE (run.painted) << run.seconds << " s\n" << run.output;
            EXPECT_LT (run.cpuSeconds, std::max (5.0, 3.0 * plain.cpuSeconds))
                << "against " << plain.cpuSeconds << " s of a plain start";
            EXPECT_LT (run.peakKiB, plain.peakKiB + 150 * 1024) << "KiB at most, against " << plain.peakKiB;
        }
    }
}
#endif
