/*
 * Finds the font files on disk and builds, for a language and weight, the ordered list of faces
 * that texts are drawn with. uiFaces takes the file names from faceOrder, has the registry load
 * each face through findFontFile, and works out the height factors that bring the faces to one
 * letter size. The file index and the registry are each filled on demand and then reused, the
 * registry only under its lock.
 */
#include "UiFonts.h"

#include <map>
#include <mutex>

namespace mv::text
{
namespace
{
constexpr const char* frameworkFace = "DejaVuSans.ttf";
constexpr const char* frameworkBoldFace = "DejaVuSans-Bold.ttf";

juce::Array<juce::File> fontFolders()
{
    juce::Array<juce::File> folders;
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("JUCE_FONT_PATH", {});
    // A value in the variable replaces the standard folders altogether, even when none of its
    // entries is an absolute path and the list stays empty.
    if (fromEnvironment.isNotEmpty())
    {
        for (const auto& path : juce::StringArray::fromTokens (fromEnvironment, ";,", ""))
            if (juce::File::isAbsolutePath (path.trim()))
                folders.add (juce::File (path.trim()));
        return folders;
    }
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    folders.add (juce::File ("/usr/share/fonts"));
    folders.add (juce::File ("/usr/local/share/fonts"));
    folders.add (home.getChildFile (".local/share/fonts"));
    folders.add (home.getChildFile (".fonts"));
    return folders;
}

// Every .ttf/.otf file of the font folders by file name, found once.
const std::map<juce::String, juce::File>& fontFiles()
{
    static const std::map<juce::String, juce::File> files = []
    {
        std::map<juce::String, juce::File> found;
        // Folders are searched with their subfolders, and emplace keeps the first file of a name,
        // so earlier folders win.
        for (const auto& folder : fontFolders())
            for (const auto& entry :
                 juce::RangedDirectoryIterator (folder, true, "*.ttf;*.otf", juce::File::findFiles))
                found.emplace (entry.getFile().getFileName(), entry.getFile());
        return found;
    }();
    return files;
}

// The CJK and FreeSerif entries are the same files in both weights. Chinese is matched by prefix,
// so "zh-TW" counts too; the other codes must match exactly.
std::vector<const char*> faceOrder (const juce::String& language, bool bold)
{
    const char* dejaVu = bold ? frameworkBoldFace : frameworkFace;
    const char* loma = bold ? "Loma-Bold.ttf" : "Loma.ttf";
    const char* freeSans = bold ? "FreeSansBold.ttf" : "FreeSans.ttf";
    const char* cjk = "DroidSansFallbackFull.ttf";
    const char* cjkSmall = "DroidSansFallback.ttf";
    const char* freeSerif = "FreeSerif.ttf"; // the widest coverage of the installed faces

    if (language == "th")
        return { loma, dejaVu, freeSans, cjk, cjkSmall, freeSerif };
    if (language == "ja" || language.startsWith ("zh") || language == "ko")
        return { cjk, cjkSmall, dejaVu, freeSans, loma, freeSerif };
    return { dejaVu, freeSans, loma, cjk, cjkSmall, freeSerif };
}

// Deleted with the framework's other shared objects at shutdown, while JUCE's leak counters
// still stand.
struct Registry : private juce::DeletedAtShutdown
{
    ~Registry() override { clearSingletonInstance(); }

    std::mutex lock;
    std::map<juce::String, GlyphFace::Ptr> faces; // by file name; null when unreadable
    std::map<juce::String, std::shared_ptr<const FaceList>> lists;

    // The caller must hold the lock. A null result is stored as well, so a missing file is looked
    // up only once.
    GlyphFace::Ptr face (const juce::String& fileName)
    {
        auto found = faces.find (fileName);
        if (found == faces.end())
        {
            const auto file = findFontFile (fileName);
            found = faces.emplace (fileName, file.existsAsFile() ? GlyphFace::load (file) : nullptr).first;
        }
        return found->second;
    }

    JUCE_DECLARE_SINGLETON (Registry, false)
};

JUCE_IMPLEMENT_SINGLETON (Registry)

Registry& registry() { return *Registry::getInstance(); }
} // namespace

juce::File findFontFile (const juce::String& fileName)
{
    const auto& files = fontFiles();
    const auto found = files.find (fileName);
    return found == files.end() ? juce::File() : found->second;
}

std::shared_ptr<const FaceList> uiFaces (const juce::String& languageCode, bool bold)
{
    const auto order = faceOrder (languageCode, bold);
    // The first file identifies the whole order, so languages such as "de" and "fr" share a list.
    // The weight is needed too, because the CJK order starts with the same file in both weights
    // while its fallbacks differ.
    const auto key = juce::String (order.front()) + (bold ? "/b" : "/r");

    auto& r = registry();
    std::lock_guard<std::mutex> guard (r.lock);
    if (const auto found = r.lists.find (key); found != r.lists.end())
        return found->second;

    auto list = std::make_shared<FaceList>();
    for (const char* name : order)
        if (auto face = r.face (name))
            list->faces.push_back (face);
    // Letters the size DejaVu Sans draws them at that height, whichever face draws them.
    float reference = list->faces.empty() ? 1.0f : list->faces.front()->heightPerEm();
    for (const auto& face : list->faces)
        if (face->fileName() == frameworkFace || face->fileName() == frameworkBoldFace)
            reference = face->heightPerEm();
    // A face with 1.5 height per em beside a reference of 1.2 gets the factor 1.25: for a text
    // height of 20 it is set at 25, and both have an em of about 16.7. Without DejaVu Sans the
    // first face is the reference. The factors must stay parallel to the faces, as heightOf
    // indexes them together.
    for (const auto& face : list->faces)
        list->heightFactors.push_back (face->heightPerEm() / reference);
    list->startsWithFrameworkFace =
        !list->faces.empty() && list->faces.front()->fileName() == (bold ? frameworkBoldFace : frameworkFace);
    r.lists.emplace (key, list);
    return list;
}
} // namespace mv::text
