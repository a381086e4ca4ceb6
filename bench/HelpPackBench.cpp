// Unpacking an offline-help package of 10,000 small pages (the most a package may hold) into
// a folder on the same disk as the program's data, as the help menu installs one. Each round
// unpacks into a fresh folder; the package itself is built once.
#include "settings/HelpPackUnpacking.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int entryCount = mv::tutorial::maxHelpEntries;

juce::File packageOf (const juce::File& folder)
{
    const auto zipFile = folder.getChildFile ("help.zip");
    juce::ZipFile::Builder builder;
    for (int i = 0; i < entryCount; ++i)
    {
        const auto name = i == 0 ? juce::String ("index.html")
                                 : "pages/" + juce::String (i / 100) + "/page-" + juce::String (i) + ".html";
        const auto text = "<html><body><h1>Page " + juce::String (i)
                          + "</h1><p>Une page d'aide parmi d'autres, de quelques lignes.</p></body></html>\n";
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 6,
                          name, juce::Time::getCurrentTime());
    }
    juce::FileOutputStream out (zipFile);
    builder.writeToStream (out, nullptr);
    return zipFile;
}

void BM_UnpackTenThousandEntries (benchmark::State& state)
{
    // Under the home folder rather than /tmp, which may be a memory file system where
    // syncing costs nothing.
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getChildFile (".cache")
                            .getNonexistentChildFile ("qp-help-bench", "", false);
    folder.createDirectory();
    const auto zipFile = packageOf (folder);
    int round = 0;
    for (auto _ : state)
    {
        const auto target = folder.getChildFile ("unpacked-" + juce::String (round++));
        const auto outcome = mv::tutorial::unpackHelpPack (zipFile, target);
        if (outcome != mv::tutorial::HelpUnpacking::unpacked)
            state.SkipWithError ("the package was not unpacked");
        state.PauseTiming();
        target.deleteRecursively();
        state.ResumeTiming();
    }
    state.counters["entries"] = entryCount;
    folder.deleteRecursively();
}
BENCHMARK (BM_UnpackTenThousandEntries)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
