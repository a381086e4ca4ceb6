// An offline-help package as the help server sends it: whatever the archive holds, unpacking
// writes nothing outside its own folder and never more than the help's limits, and an accepted
// package has "index.html" at its root.

#include "settings/OfflineHelp.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
/** root/outer/inner: the package unpacks into inner/new, so an entry that climbs out of it
    lands in a folder the check below can see. */
juce::File scratchRoot()
{
    static const juce::File root = []
    {
        auto f =
            juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("qp-fuzz-help-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
        f.getChildFile ("outer/inner").createDirectory();
        // Removed at exit; the path outlives the statics the exit handlers run after.
        static const std::string* const path = new std::string (f.getFullPathName().toStdString());
        std::atexit (
            []
            {
                std::error_code ignored;
                std::filesystem::remove_all (*path, ignored);
            });
        return f;
    }();
    return root;
}

int entriesBelow (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto root = scratchRoot();
    const auto inner = root.getChildFile ("outer/inner");
    const auto zip = inner.getChildFile ("pack.zip");
    zip.replaceWithData (data, size);
    const auto target = inner.getChildFile ("new");

    const bool accepted = mv::tutorial::unpackHelpPack (zip, target) == mv::tutorial::HelpUnpacking::unpacked;
    if (accepted && !target.getChildFile ("index.html").existsAsFile())
        std::abort();
    if (!accepted && target.exists())
        std::abort();
    if (accepted)
    {
        juce::int64 written = 0;
        for (const auto& file : target.findChildFiles (juce::File::findFiles, true))
            written += file.getSize();
        if (written > mv::tutorial::maxHelpTotalBytes
            || written > mv::tutorial::maxHelpCompressionRatio * (juce::int64) size)
            std::abort();
    }

    // Only the package (none for empty data: writing no bytes leaves no file) and its folder:
    // nothing climbed out to inner, outer or root.
    const int expected = (zip.existsAsFile() ? 1 : 0) + (accepted ? 1 : 0);
    if (entriesBelow (root) != 1 || entriesBelow (root.getChildFile ("outer")) != 1
        || entriesBelow (inner) != expected)
        std::abort();
    target.deleteRecursively();
    zip.deleteFile();
    return 0;
}
