/*
 * Finds installed help pages on disk and fetches, checks and installs a language's help package.
 * Look-ups go through findHelpPage, which tries the wanted language and then English. A download
 * starts from the catalogue text, which readHelpCatalogue turns into HelpPack entries with checked
 * names; installHelpPack then streams the archive to a hidden file, compares size and digest,
 * unpacks beside the live folder and swaps by renaming. DownloadStop is shared between the worker
 * and another thread: openAddress attaches the web stream to it, and OpenInput detaches it when
 * the read is over.
 */
#include "OfflineHelp.h"

#include "Tour.h"
#include "core/BoundedFileRead.h"
#include "core/CheckedJson.h"
#include "core/CheckedUtf8.h"
#include "i18n/Translation.h"
#include "platform/ProgramFolders.h"
#include "platform/SafeFileMoves.h"

#include <juce_cryptography/juce_cryptography.h>

#include <string_view>

namespace mv::tutorial
{
namespace
{
// Unit of the download loop: cancellation is polled and progress reported once per chunk, so a
// larger value makes both coarser.
constexpr int chunkBytes = 16384;
constexpr int connectionTimeoutMs = 15000;
// A catalogue lists a few dozen packages; anything much longer is not one.
constexpr int maxCatalogueBytes = 1024 * 1024;

// One message covers a failed fetch, a malformed catalogue and a missing language, because
// readCatalogueText gives the same empty text for its different failures.
juce::String catalogueUnreadable()
{
    return i18n::translate ("Aide hors ligne : catalogue illisible ou sans cette langue.");
}

juce::String damagedPack() { return i18n::translate ("Aide hors ligne : paquet incomplet ou abîmé."); }

juce::String downloadImpossible() { return i18n::translate ("Aide hors ligne : téléchargement impossible."); }

juce::String tooLarge() { return i18n::translate ("Aide hors ligne : paquet trop volumineux."); }

juce::String notReplaced()
{
    return i18n::translate ("Aide hors ligne : l'ancienne aide n'a pas pu être remplacée.");
}

/** An open input with the stop object detached before the stream goes. */
struct OpenInput
{
    std::unique_ptr<juce::InputStream> stream;
    // Set only once a web stream has been attached; stays null for file addresses, so the
    // destructor then has nothing to undo.
    DownloadStop* stop = nullptr;

    // A destructor's body runs before the members are destroyed, so the stream held here is still
    // alive while stop() could be cancelling it.
    ~OpenInput()
    {
        if (stop != nullptr)
            stop->detach();
    }
};

/** A file address reads the file; anything else goes through the web client with the
    connection timeout, registered with stop while it is open. Null stream when it cannot be
    opened or the server answers with an error. */
void openAddress (const juce::URL& url, DownloadStop* stop, OpenInput& input)
{
    // File addresses are not registered with stop: a local read ends early only through the
    // caller's own polling between chunks.
    if (url.isLocalFile())
    {
        const auto file = url.getLocalFile();
        // A FIFO or a device at the address would block or never end.
        if (opensAsRegularFile (file))
            input.stream = file.createInputStream();
        return;
    }

    auto web = std::make_unique<juce::WebInputStream> (url, false);
    web->withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (5);
    if (stop != nullptr)
    {
        // Attached before connecting, so that stop() can also break a connection attempt. A
        // refusal means the stop came first, and the caller sees a null stream.
        if (!stop->attach (web.get()))
            return;
        input.stop = stop;
    }
    if (!web->connect (nullptr))
        return;
    // Status 0, where no HTTP code was reported, is let through; otherwise only 200 to 299 counts,
    // so a 404 page is not taken for the requested file.
    const int status = web->getStatusCode();
    if (status != 0 && (status < 200 || status >= 300))
        return;
    input.stream = std::move (web);
}

juce::String readCatalogueText (const juce::String& baseUrl, DownloadStop* stop)
{
    OpenInput input;
    openAddress (juce::URL (baseUrl).getChildURL ("catalogue.json"), stop, input);
    if (input.stream == nullptr)
        return {};
    juce::MemoryBlock bytes;
    // Asks for one byte more than the limit: receiving 1048577 bytes shows the catalogue is too
    // long without reading the rest of it.
    input.stream->readIntoMemoryBlock (bytes, maxCatalogueBytes + 1);
    if (bytes.getSize() > (size_t) maxCatalogueBytes)
        return {};
    const std::string_view view ((const char*) bytes.getData(), bytes.getSize());
    // Checked on the raw bytes, before a juce::String is built; one bad sequence refuses the whole
    // catalogue.
    if (!isValidUtf8 (view))
        return {};
    return juce::String::fromUTF8 (view.data(), (int) view.size());
}

// A value of another type counts as missing: the number 12 under "lang" gives an empty string, not
// "12", and the name checks then refuse the entry.
juce::String textOf (const juce::var& object, const char* key)
{
    const auto& value = object[key];
    return value.isString() ? value.toString() : juce::String();
}

juce::int64 numberOf (const juce::var& object, const char* key)
{
    const auto& value = object[key];
    if (value.isInt() || value.isInt64() || value.isBool())
        return (juce::int64) value;
    if (value.isDouble())
    {
        // The cast to int64 is defined only for values in range, hence the bound just under 2^63
        // (about 9.22e18). 1.5 becomes 1; NaN, infinities and larger values become 0.
        const double d = (double) value;
        return std::isfinite (d) && std::abs (d) < 9.0e18 ? (juce::int64) d : 0;
    }
    return 0;
}

bool isLanguageCode (const juce::String& lang)
{
    // The code becomes a folder name and part of the working names in installHelpPack, so
    // separators and dots must stay out: "pt-BR" passes, "../x" does not.
    return lang.isNotEmpty() && lang.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-");
}

bool isPackFileName (const juce::String& file)
{
    // The name is appended to the base address, so it must be a single plain component:
    // "fr-1.2.zip" passes, "a/b.zip", "c:x" and ".." do not.
    return file.isNotEmpty() && !file.containsAnyOf ("/\\:") && !file.startsWithChar ('.');
}
} // namespace

//==============================================================================
void DownloadStop::stop()
{
    // stopped and active change under the same lock as in attach(). Either attach() sees the flag
    // and refuses, or this call sees the stream and cancels it; a stop cannot slip in between.
    const std::lock_guard<std::mutex> guard (lock);
    stopped = true;
    if (active != nullptr)
        active->cancel();
}

bool DownloadStop::attach (juce::WebInputStream* stream)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (stopped)
        return false;
    active = stream;
    return true;
}

void DownloadStop::detach()
{
    const std::lock_guard<std::mutex> guard (lock);
    active = nullptr;
}

//==============================================================================
juce::String helpBaseUrl()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("MORIVANE_HELP_URL", {});
    if (fromEnvironment.isNotEmpty())
        return fromEnvironment;
    return "https://telechargement.quenbrel.fr/quenbrel-piano/aide/";
}

juce::File programHelpFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getChildFile ("Aide");
}

juce::File offlineHelpFolder() { return folders::programDataFolder().getChildFile ("Aide"); }

juce::Array<juce::File> offlineHelpFolders() { return { programHelpFolder(), offlineHelpFolder() }; }

juce::File findHelpPage (const juce::Array<juce::File>& folders, const juce::String& language,
                         const juce::String& page)
{
    // Language is the outer loop, so the wanted language in the last folder still wins over
    // English in the first one.
    for (const auto& lang : { language, juce::String ("en") })
    {
        // An empty name would make getChildFile return the help folder itself and find a page
        // outside the language folders.
        if (lang.isEmpty())
            continue;
        for (const auto& folder : folders)
        {
            const auto candidate = folder.getChildFile (lang).getChildFile (page + ".html");
            if (candidate.existsAsFile())
                return candidate;
        }
    }
    return {};
}

std::vector<OfflinePage> listOfflinePages (const juce::Array<juce::File>& folders,
                                           const juce::String& language)
{
    std::vector<OfflinePage> pages;
    const auto contents = findHelpPage (folders, language, "index");
    if (contents == juce::File())
        return pages;
    pages.push_back ({ {}, contents });
    // Tour pages are taken only from the folder that supplied the contents page, so the list never
    // mixes languages or installations. Tours without a page there are left out.
    const auto languageFolder = contents.getParentDirectory();
    for (const auto& tour : tours())
    {
        const auto page = languageFolder.getChildFile (juce::String::fromUTF8 (tour.helpPage) + ".html");
        if (page.existsAsFile())
            pages.push_back ({ juce::String::fromUTF8 (tour.id), page });
    }
    return pages;
}

int offlineHelpState (const juce::Array<juce::File>& folders, const juce::String& language,
                      const juce::String& baseUrl)
{
    // The English fallback counts as installed: asking for "fr" with only "en/index.html" present
    // gives 0, not 1.
    if (findHelpPage (folders, language, "index") != juce::File())
        return 0;
    return baseUrl.isNotEmpty() ? 1 : 2;
}

// Trouble with the text as a whole gives an empty list, while a bad entry is dropped alone and the
// others are kept.
std::vector<HelpPack> readHelpCatalogue (const juce::String& text)
{
    std::vector<HelpPack> packs;
    json::Limits limits;
    limits.maxBytes = maxCatalogueBytes;
    const auto parsed = json::parse (text, limits);
    if (!parsed.ok() || !parsed.value.isObject())
        return packs;
    const auto& kind = parsed.value["kind"];
    if (!kind.isString() || kind.toString() != "help")
        return packs;
    const auto* list = parsed.value["packs"].getArray();
    if (list == nullptr)
        return packs;
    for (const auto& entry : *list)
    {
        if (!entry.isObject())
            continue;
        HelpPack pack;
        pack.lang = textOf (entry, "lang");
        pack.file = textOf (entry, "file");
        // Lowered here because installHelpPack compares it, case-sensitively, with the lower case
        // text of toHexString.
        pack.sha256 = textOf (entry, "sha256").toLowerCase();
        pack.title = textOf (entry, "title");
        pack.bytes = numberOf (entry, "bytes");
        // Clamped before narrowing, so 3000000000 becomes 2147483647 instead of wrapping to a
        // negative count.
        pack.pages =
            (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                (juce::int64) std::numeric_limits<int>::max(), numberOf (entry, "pages"));
        if (isLanguageCode (pack.lang) && isPackFileName (pack.file))
            packs.push_back (pack);
    }
    return packs;
}

juce::String pickPackLanguage (const juce::String& language, const juce::StringArray& listed)
{
    // The comparison is case-sensitive: "FR" does not match a listed "fr" and falls through to
    // English.
    if (listed.contains (language))
        return language;
    if (listed.contains ("en"))
        return "en";
    return listed.isEmpty() ? juce::String() : listed[0];
}

HelpPack loadHelpCatalogue (const juce::String& baseUrl, const juce::String& language, DownloadStop* stop)
{
    const auto packs = readHelpCatalogue (readCatalogueText (baseUrl, stop));
    juce::StringArray listed;
    for (const auto& pack : packs)
        listed.add (pack.lang);
    const auto chosen = pickPackLanguage (language, listed);
    for (const auto& pack : packs)
        if (pack.lang == chosen)
            return pack;
    return {};
}

juce::String installHelpPack (const juce::String& baseUrl, const juce::String& language,
                              const juce::File& installFolder, std::function<void (double)> progress,
                              std::function<bool()> cancelled, DownloadStop* stop)
{
    // 1. The package: the last one listed for exactly this language.
    HelpPack pack;
    // Unlike loadHelpCatalogue, there is no fallback to another language here, so the caller must
    // pass a code the catalogue really lists.
    for (const auto& candidate : readHelpCatalogue (readCatalogueText (baseUrl, stop)))
        if (candidate.lang == language)
            pack = candidate;
    if (pack.isEmpty())
        return catalogueUnreadable();
    if (pack.bytes > maxHelpPackBytes)
        return tooLarge();

    // 2, 3. The folder, and what an earlier attempt may have left.
    if (!installFolder.createDirectory())
        return i18n::translate ("Aide hors ligne : dossier d'installation impossible à créer.");
    // The working names start with a dot, which isLanguageCode refuses, so they cannot collide
    // with another language's folder. They sit beside the target, so the swap needs only renames
    // within one folder.
    const auto zipFile = installFolder.getChildFile ("." + pack.lang + ".download.zip");
    const auto newFolder = installFolder.getChildFile ("." + pack.lang + ".new");
    const auto oldFolder = installFolder.getChildFile ("." + pack.lang + ".old");
    const auto languageFolder = installFolder.getChildFile (pack.lang);
    // oldFolder is deliberately not cleared yet: if an interrupted swap left the previous help
    // there, it stays on disk until a new package has been unpacked.
    safefiles::deleteWithoutFollowingLinks (zipFile);
    safefiles::deleteWithoutFollowingLinks (newFolder);

    // 4, 5. The download, stopped as soon as it runs past the announced size.
    const auto isCancelled = [&]
    { return (cancelled && cancelled()) || (stop != nullptr && stop->isStopped()); };
    {
        OpenInput input;
        openAddress (juce::URL (baseUrl).getChildURL (pack.file), stop, input);
        // FileOutputStream appends to an existing file, so truncate() is needed in case an earlier
        // archive could not be deleted.
        auto out = std::make_unique<juce::FileOutputStream> (zipFile, chunkBytes);
        if (input.stream == nullptr || !out->openedOk() || !out->truncate().wasOk())
        {
            // The output is closed before deletion, here and below, because Windows does not
            // delete a file that is still open this way.
            out.reset();
            zipFile.deleteFile();
            return downloadImpossible();
        }

        juce::HeapBlock<char> buffer (chunkBytes);
        juce::int64 written = 0;
        for (;;)
        {
            if (isCancelled())
            {
                out.reset();
                zipFile.deleteFile();
                return i18n::translate ("Aide hors ligne : téléchargement annulé.");
            }
            // Leaves room for one byte past the announced size, enough to notice an overrun. With
            // 20000 bytes announced, the reads ask for 16384 and then at most 3617. The minimum of
            // 1 matters for a negative announced size.
            const auto room = juce::jmax ((juce::int64) 1, pack.bytes + 1 - written);
            const int got = input.stream->read (buffer, (int) juce::jmin ((juce::int64) chunkBytes, room));
            // End of data, a read error and a cancelled stream all end the loop here; the checks
            // after it tell them apart.
            if (got < 1)
                break;
            if (!out->write (buffer, (size_t) got))
            {
                out.reset();
                zipFile.deleteFile();
                return downloadImpossible();
            }
            written += got;
            if (written > pack.bytes)
                break;
            // Skipping zero also avoids dividing by it. After 16384 of 20000 bytes the callback
            // gets 0.8192.
            if (progress && pack.bytes > 0)
                progress (juce::jmin (1.0, (double) written / (double) pack.bytes));
        }
        // Buffered bytes may reach the disk only now, so a full disk can show up here; the status
        // must be read before the stream is destroyed.
        out->flush();
        const bool writeFailed = out->getStatus().failed();
        out.reset();
        // Asked again because stop() makes a blocked read fail and leaves the loop without passing
        // the check at its top; otherwise a cancelled download would be reported as damaged.
        if (isCancelled())
        {
            zipFile.deleteFile();
            return i18n::translate ("Aide hors ligne : téléchargement annulé.");
        }
        if (writeFailed)
        {
            zipFile.deleteFile();
            return downloadImpossible();
        }
    }

    // 6. Size and digest.
    if (zipFile.getSize() != pack.bytes || juce::SHA256 (zipFile).toHexString() != pack.sha256)
    {
        zipFile.deleteFile();
        return damagedPack();
    }

    // 7, 8. The archive's names and sizes first, then the unpacking.
    const auto unpacked = unpackHelpPack (zipFile, newFolder);
    zipFile.deleteFile();
    if (unpacked == HelpUnpacking::tooLarge)
        return tooLarge();
    if (unpacked != HelpUnpacking::unpacked)
        return damagedPack();
    // The name must be free, since the rename below does not replace an existing entry.
    safefiles::deleteWithoutFollowingLinks (oldFolder);

    // 9 to 11. The swap: the previous help goes back in place when the new one cannot take it.
    if (safefiles::entryExists (languageFolder)
        && !safefiles::renameWithoutReplacing (languageFolder, oldFolder))
    {
        safefiles::deleteWithoutFollowingLinks (newFolder);
        return notReplaced();
    }
    if (safefiles::renameWithoutReplacing (newFolder, languageFolder))
    {
        safefiles::deleteWithoutFollowingLinks (oldFolder);
        return {};
    }
    // Absent on a first installation, when there is nothing to put back.
    if (safefiles::entryExists (oldFolder))
        safefiles::renameWithoutReplacing (oldFolder, languageFolder);
    safefiles::deleteWithoutFollowingLinks (newFolder);
    return notReplaced();
}
} // namespace mv::tutorial
