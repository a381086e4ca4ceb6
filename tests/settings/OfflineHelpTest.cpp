// Offline help: the catalogue, the choice of a package, the page look-ups, and installing
// packages from a file:// help server and a loopback web server, hostile ones included.

#include "HelpTestSupport.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"

using namespace mv::tutorial;
using namespace helptest;

namespace
{
// The French messages hold accents, and juce::String takes a plain char pointer as ASCII, so
// expected texts go through this conversion before they are compared.
juce::String u (const char* s) { return mv::utf8 (s); }

// These two stay as raw UTF-8 pointers so that case tables can hold them; they must pass through
// u() at the comparison.
const char* const damaged = "Aide hors ligne : paquet incomplet ou abîmé.";
const char* const tooLarge = "Aide hors ligne : paquet trop volumineux.";

/** `count` entries that all name one deflated stream of `zeros` zero bytes (index.html first). */
juce::MemoryBlock sharedStreamZipOf (int count, size_t zeros)
{
    // The stream is packed once and its bytes are reused below. The inner scope matters: the
    // compressor writes its last bytes when it is destroyed, so `deflated` is complete only after
    // the closing brace.
    juce::MemoryOutputStream deflated;
    {
        juce::GZIPCompressorOutputStream packer (deflated, 9, -15); // raw deflate, as in zip files
        const std::vector<char> block (65536, 0);
        // Writes whole 64 KiB blocks and cuts the last one to what is left: for 100000 zeros,
        // 65536 and then 34464.
        for (size_t done = 0; done < zeros; done += block.size())
            packer.write (block.data(), std::min (block.size(), zeros - done));
    }
    const std::string stream (static_cast<const char*> (deflated.getData()), deflated.getDataSize());
    const std::string name = "index.html";

    // The local part and the central directory grow side by side, because the directory comes
    // after the data in the file but describes it. juce::MemoryOutputStream writes writeShort and
    // writeInt in little-endian order, which is what the zip format needs.
    juce::MemoryOutputStream out, central;
    const auto put16 = [] (juce::MemoryOutputStream& o, int v) { o.writeShort ((short) v); };
    const auto put32 = [] (juce::MemoryOutputStream& o, juce::uint32 v) { o.writeInt ((int) v); };
    // The single local header: method 8 is deflate, and both sizes are known in advance, so no
    // data descriptor has to follow the stream.
    put32 (out, 0x04034b50);
    put16 (out, 20), put16 (out, 0), put16 (out, 8), put16 (out, 0), put16 (out, 0);
    put32 (out, 0), put32 (out, (juce::uint32) stream.size()), put32 (out, (juce::uint32) zeros);
    put16 (out, (int) name.size()), put16 (out, 0);
    out.write (name.data(), name.size());
    out.write (stream.data(), stream.size());
    for (int i = 0; i < count; ++i)
    {
        // The names must differ so that the directory lists `count` separate files. Entry 0 takes
        // the name of the local header, which gives the package its contents page; the next ones
        // are page1.html, page2.html and so on.
        const auto entryName = i == 0 ? name : "page" + std::to_string (i) + ".html";
        put32 (central, 0x02014b50);
        put16 (central, 20), put16 (central, 20), put16 (central, 0), put16 (central, 8), put16 (central, 0),
            put16 (central, 0);
        put32 (central, 0), put32 (central, (juce::uint32) stream.size()),
            put32 (central, (juce::uint32) zeros);
        put16 (central, (int) entryName.size()), put16 (central, 0), put16 (central, 0), put16 (central, 0),
            put16 (central, 0);
        // The second 0 is the offset of the local header. Since it is the same for all entries,
        // the archive grows by a directory record per entry while the declared total grows by
        // `zeros`: 10 entries of 10 MiB declare 100 MiB.
        put32 (central, 0), put32 (central, 0); // every entry starts at the one local header
        central.write (entryName.data(), entryName.size());
    }
    // The position has to be taken before the directory is appended, as the end record must give
    // the place where the directory starts.
    const auto centralOffset = (juce::uint32) out.getPosition();
    out << central.getMemoryBlock();
    put32 (out, 0x06054b50);
    // The entry count is written twice, for this disk and for the whole archive, in 16 bits each,
    // so `count` has to stay below 65536.
    put16 (out, 0), put16 (out, 0), put16 (out, count), put16 (out, count);
    put32 (out, (juce::uint32) central.getDataSize()), put32 (out, centralOffset), put16 (out, 0);
    return out.getMemoryBlock();
}

// Fixture for tests that compare messages word for word. A fatal failure in SetUp keeps the test
// body from running, so a missing language shows up once and not as a series of wrong texts.
struct French : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (mv::i18n::setLanguage ("fr")); }
};

// Flattens a list to text such as "fr:fr.zip it:it.zip", so one comparison covers the number of
// packages, their fields and their order; an empty list gives "".
juce::String packsOf (const std::vector<HelpPack>& packs)
{
    juce::StringArray out;
    for (const auto& p : packs)
        out.add (p.lang + ":" + p.file);
    return out.joinIntoString (" ");
}
} // namespace

TEST (HelpCatalogue, KeepsOnlyWellFormedPackagesInOrder)
{
    // The first five texts must yield no package at all: not JSON, wrong kind, missing kind,
    // `packs` not an array, and an empty array. In the last one bad entries are dropped singly:
    // file names with a slash, backslash, colon or leading dot, language codes with an underscore
    // or digit, empty fields, a number as language, and an element that is no object. Good entries
    // before and after them survive in their order.
    const struct
    {
        const char* text;
        const char* kept;
    } cases[] = {
        { "not json", "" },
        { R"({"kind":"other","packs":[{"lang":"fr","file":"fr.zip"}]})", "" },
        { R"({"packs":[{"lang":"fr","file":"fr.zip"}]})", "" },
        { R"({"kind":"help","packs":{}})", "" },
        { R"({"kind":"help","packs":[]})", "" },
        { R"({"kind":"help","packs":[{"lang":"fr","file":"fr.zip"},{"lang":"pt-BR","file":"pt.zip"},
             {"lang":"en","file":"a/b.zip"},{"lang":"en","file":"a\\b.zip"},{"lang":"en","file":"c:b.zip"},
             {"lang":"en","file":".hidden.zip"},{"lang":"fr_FR","file":"x.zip"},{"lang":"fr1","file":"x.zip"},
             {"lang":"","file":"x.zip"},{"lang":"de","file":""},{"lang":7,"file":"x.zip"},3,
             {"lang":"it","file":"it.zip"}]})",
          "fr:fr.zip pt-BR:pt.zip it:it.zip" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (packsOf (readHelpCatalogue (juce::String::fromUTF8 (c.text))), c.kept) << c.text;

    // Also pins down two tolerances: the unknown key "x" does not spoil its entry, and the digest
    // comes out in lower case whatever the catalogue uses.
    const auto packs = readHelpCatalogue (
        R"({"kind":"help","packs":[{"lang":"fr","file":"fr.zip","sha256":"ABCDEF","title":"Aide","bytes":1025,"pages":12,"x":1},
                                  {"lang":"en","file":"en.zip"}]})");
    ASSERT_EQ (packs.size(), 2u);
    EXPECT_EQ (packs[0].sha256, "abcdef");
    EXPECT_EQ (packs[0].title, "Aide");
    EXPECT_EQ (packs[0].bytes, 1025);
    EXPECT_EQ (packs[0].pages, 12);
    EXPECT_EQ (packs[1].sha256, "") << "missing keys read as empty or 0";
    EXPECT_EQ (packs[1].bytes, 0);
}

TEST (HelpCatalogue, PickPackLanguage)
{
    // The order of choice is the exact language, then English, then the first one listed, then
    // nothing. The match is on the whole code: "pt" does not accept "pt-BR" and falls to "en".
    const struct
    {
        const char* language;
        juce::StringArray listed;
        const char* chosen;
    } cases[] = {
        { "de", { "fr", "en" }, "en" },    { "fr", { "en", "fr" }, "fr" },
        { "de", { "it" }, "it" },          { "de", {}, "" },
        { "pt", { "pt-BR", "en" }, "en" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pickPackLanguage (c.language, c.listed), c.chosen) << c.language;
}

TEST (HelpCatalogue, LoadChoosesThePackageThroughAFileAddress)
{
    HelpServer server;
    // All three packages share the same bytes, so the file name is what tells which entry was
    // chosen.
    const auto zip = zipOf (goodPack());
    server.publish ({ { "fr", "fr-1.zip", zip }, { "en", "en.zip", zip }, { "fr", "fr-2.zip", zip } });
    EXPECT_EQ (loadHelpCatalogue (server.base(), "de").file, "en.zip");
    EXPECT_EQ (loadHelpCatalogue (server.base(), "fr").file, "fr-1.zip")
        << "the first of a language listed twice";

    // An empty catalogue and an address with no catalogue behind it both give an empty package, so
    // a caller cannot tell the two apart from this result.
    server.publish ({});
    EXPECT_TRUE (loadHelpCatalogue (server.base(), "fr").isEmpty());
    EXPECT_TRUE (loadHelpCatalogue (server.base() + "nowhere/", "fr").isEmpty());
}

TEST (HelpPages, FindListAndState)
{
    const auto root = juce::File::createTempFile ("qp-pages");
    const auto beside = root.getChildFile ("beside"), installed = root.getChildFile ("installed");
    // The order of this array is the search order: `beside` is looked at before `installed`.
    const juce::Array<juce::File> folders{ beside, installed };
    // create() makes the missing parent folders too, which the write needs, because createTempFile
    // only picks an unused name and creates nothing.
    auto write = [] (const juce::File& f) { f.create(), f.replaceWithText ("x"); };

    EXPECT_EQ (listOfflinePages (folders, "fr").size(), 0u);
    // With no page on disk the state depends on the server address: 1 when there is one to install
    // from, 2 when it is empty. State 0, checked at the end of this test, means that the pages are
    // there.
    EXPECT_EQ (offlineHelpState (folders, "fr", "file:///x/"), 1);
    EXPECT_EQ (offlineHelpState (folders, "fr", ""), 2);

    write (installed.getChildFile ("fr/index.html"));
    write (installed.getChildFile ("fr/tutorials/04-library.html"));
    write (installed.getChildFile ("fr/tutorials/01-first-song.html"));
    write (beside.getChildFile ("en/index.html"));
    write (beside.getChildFile ("en/tutorials/03-practice-a-song.html"));
    write (installed.getChildFile ("de/tutorials/01-first-song.html"));

    // Language goes before folder: "fr" finds its contents page in `installed` although `beside`
    // has an English one. The fallback to English works page by page, so "de" gets its own first
    // tutorial but the English contents page. A page found in neither language gives an empty
    // File.
    const struct
    {
        const char* language;
        const char* page;
        juce::File expected;
    } cases[] = {
        { "fr", "index", installed.getChildFile ("fr/index.html") },
        { "de", "index", beside.getChildFile ("en/index.html") },
        { "", "index", beside.getChildFile ("en/index.html") },
        { "de", "tutorials/01-first-song", installed.getChildFile ("de/tutorials/01-first-song.html") },
        { "fr", "tutorials/03-practice-a-song",
          beside.getChildFile ("en/tutorials/03-practice-a-song.html") },
        { "fr", "nothing", juce::File() },
    };
    for (const auto& c : cases)
        EXPECT_EQ (findHelpPage (folders, c.language, c.page), c.expected) << c.language << " " << c.page;

    write (beside.getChildFile ("fr/index.html"));
    EXPECT_EQ (findHelpPage (folders, "fr", "index"), beside.getChildFile ("fr/index.html"))
        << "beside the executable first";

    // The tour pages are those beside the contents page found, in tour order.
    auto pages = listOfflinePages (folders, "fr");
    ASSERT_EQ (pages.size(), 1u) << "fr/ beside the executable holds only the contents page";
    // With this folder gone the search reaches the installed fr/, and three pages are listed. The
    // English 03-practice-a-song.html is not borrowed, unlike in findHelpPage. The ids follow the
    // tour and not the file numbers: 04-library.html is "t3".
    beside.getChildFile ("fr").deleteRecursively();
    pages = listOfflinePages (folders, "fr");
    ASSERT_EQ (pages.size(), 3u);
    EXPECT_EQ (pages[0].id, "");
    EXPECT_EQ (pages[1].id, "t1");
    EXPECT_EQ (pages[2].id, "t3");
    EXPECT_EQ (pages[2].file, installed.getChildFile ("fr/tutorials/04-library.html"));
    EXPECT_EQ (offlineHelpState (folders, "fr", ""), 0);
    root.deleteRecursively();
}

//==============================================================================
struct HelpInstall : French
{
    HelpServer server;

    // Paths are relative to the installation folder, so the work files, whose names start with a
    // dot, are reached in the same way as the language folders.
    juce::File folder (const char* name) const { return server.install.getChildFile (name); }
    juce::String install (const char* lang = "fr")
    {
        // The result is the message for the user, and an empty string means success. Tests that
        // need the progress, cancel or stop arguments call installHelpPack themselves.
        return installHelpPack (server.base(), lang, server.install);
    }

    /** A previous installation to keep through every failure. */
    void installPrevious()
    {
        // The word "old" ends up in the contents page and is the mark that expectPreviousInPlace()
        // looks for, so packages meant to fail must carry another word.
        server.publish ({ { "fr", "fr.zip", zipOf (goodPack ("old")) } });
        ASSERT_EQ (install(), "");
    }

    void expectPreviousInPlace (const juce::String& why)
    {
        EXPECT_TRUE (folder ("fr/index.html").loadFileAsString().contains ("old")) << why;
        juce::StringArray names;
        // The search is not recursive but includes hidden files, so a leftover .fr.download.zip,
        // .fr.new or .fr.old would appear in the list. The names must come to exactly "fr", which
        // also exposes a file unpacked beside the language folder.
        for (const auto& f : server.install.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        EXPECT_EQ (names.joinIntoString (","), "fr") << why << ": no zip, .new or .old left";
    }
};

TEST_F (HelpInstall, AGoodPackageIsUnpackedAndItsLanguageFolderReplacedWhole)
{
    // Planted before the first installation: a version that unpacked into the existing folder
    // would leave this page behind.
    folder ("fr/obsolete.html").create();
    server.publish ({ { "fr", "fr.zip", zipOf (goodPack ("v1")) } });
    ASSERT_EQ (install(), "");
    EXPECT_TRUE (folder ("fr/index.html").loadFileAsString().contains ("v1"));
    EXPECT_TRUE (folder ("fr/tutorials/04-library.html").existsAsFile());
    EXPECT_FALSE (folder ("fr/obsolete.html").exists()) << "the old folder is replaced, not merged";
    EXPECT_FALSE (folder (".fr.download.zip").exists());
    EXPECT_FALSE (folder (".fr.old").exists());

    // Upper-case digest in the catalogue; leftovers of an interrupted attempt are cleared.
    const auto zip = zipOf (goodPack ("v2"));
    server.publish ({ { "fr", "fr.zip", zip, -1, sha256Of (zip).toUpperCase() } });
    // One leftover for each work name: the download, the folder being filled and the replaced
    // folder. All must be gone after a success, and none may stop the new attempt.
    folder (".fr.download.zip").replaceWithText ("partial");
    folder (".fr.new/stale.html").create();
    folder (".fr.old/stale.html").create();
    ASSERT_EQ (install(), "");
    EXPECT_TRUE (folder ("fr/index.html").loadFileAsString().contains ("v2"));
    EXPECT_FALSE (folder (".fr.new").exists());
    EXPECT_FALSE (folder (".fr.old").exists());
    EXPECT_FALSE (folder (".fr.download.zip").exists());
}

TEST_F (HelpInstall, ALanguageListedTwiceInstallsTheLastEntry)
{
    // Installing takes the last entry of a repeated language, while loadHelpCatalogue() returns
    // the first. The two rules are tested separately and must not be merged by accident.
    server.publish (
        { { "fr", "a.zip", zipOf (goodPack ("first")) }, { "fr", "b.zip", zipOf (goodPack ("last")) } });
    ASSERT_EQ (install(), "");
    EXPECT_TRUE (folder ("fr/index.html").loadFileAsString().contains ("last"));
}

TEST_F (HelpInstall, BadPackagesAreRefusedAndThePreviousHelpStays)
{
    installPrevious();
    const auto good = zipOf (goodPack ("new"));
    auto changed = good;
    // Flipping one bit leaves the length as it was, so the size check cannot notice it; the case
    // below pairs these bytes with the digest of the untouched archive.
    static_cast<char*> (changed.getData())[40] ^= 1;
    // Adds the bad entries to an otherwise complete package, so a refusal comes from the added
    // entry and not from a missing contents page.
    auto entries = [] (std::vector<Entry> extra)
    {
        auto list = goodPack ("new");
        list.insert (list.end(), extra.begin(), extra.end());
        return zipOf (list);
    };

    // `announced` and `digest` are what the catalogue says about the package and may disagree with
    // `bytes`. The cases cover such disagreements, entry names that lead out of the folder in both
    // slash styles, symbolic links, and archives with no usable index.html at their root.
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        juce::int64 announced;
        juce::String digest = {};
    } cases[] = {
        { "one byte short", juce::MemoryBlock (good.getData(), good.getSize() - 1),
          (juce::int64) good.getSize() },
        { "one byte changed", changed, -1, sha256Of (good) },
        { "longer than announced", good, (juce::int64) good.getSize() - 10 },
        { "climbs with /", entries ({ { "a/../../x.html", "x" } }), -1 },
        { "climbs with \\", entries ({ { "a\\..\\..\\x.html", "x" } }), -1 },
        { "leading ../", entries ({ { "../x.html", "x" } }), -1 },
        { "leading ..\\", entries ({ { "..\\x.html", "x" } }), -1 },
        { "leading /", entries ({ { "/tmp/x.html", "x" } }), -1 },
        { "drive colon", entries ({ { "C:x.html", "x" } }), -1 },
        { "home folder", entries ({ { "~/x.html", "x" } }), -1 },
        { "symbolic link", entries ({ { "link.html", "/etc/passwd", true } }), -1 },
        { "no root index.html", zipOf ({ { "fr/index.html", "x" }, { "fr/a.html", "y" } }), -1 },
        { "index.html a link", zipOf ({ { "index.html", "/etc/hostname", true } }), -1 },
        { "empty archive", zipOf ({}), -1 },
        { "not an archive", juce::MemoryBlock ("hello", 5), -1 },
    };
    for (const auto& c : cases)
    {
        // The bad package is published under the same language and file name as the good one, so
        // each attempt would replace fr/ if it got through. The check after it runs per case,
        // which ties a damaged folder to the case that caused it.
        server.publish ({ { "fr", "fr.zip", c.bytes, c.announced, c.digest } });
        EXPECT_EQ (install(), u (damaged)) << c.what;
        expectPreviousInPlace (c.what);
    }
    // The listing in expectPreviousInPlace() sees just the installation folder; these two look at
    // places outside it where an escaping entry could land.
    EXPECT_FALSE (server.root.getChildFile ("x.html").exists());
    EXPECT_FALSE (juce::File ("/tmp/x.html").exists());
}

TEST_F (HelpInstall, PackagesOverTheHelpsLimitsAreRefusedBeforeAnythingIsWritten)
{
    installPrevious();
    constexpr juce::int64 mebibyte = 1024 * 1024;
    // Each added entry holds one byte but declares `declared` bytes, so the size limits can be
    // tested with small archives.
    const auto withEntries = [] (int count, juce::int64 declared)
    {
        auto list = goodPack ("new");
        for (int i = 0; i < count; ++i)
            list.push_back ({ "page" + std::to_string (i) + ".html", "x", false, declared });
        return zipOf (list);
    };
    const auto manyEntries = []
    {
        auto list = goodPack ("new");
        // The `<=` adds maxHelpEntries + 1 entries, one over the limit even before the pages of
        // goodPack() are counted. They are empty, so the number and not the size is at issue.
        for (int i = 0; i <= maxHelpEntries; ++i)
            list.push_back ({ "p" + std::to_string (i), "" });
        return zipOf (list);
    };
    const auto good = zipOf (goodPack ("new"));

    // Sizes are picked to separate the limits. Five entries of 15 MiB each stay under 16 MiB but
    // make 75 MiB, over the 64 MiB total. One entry of 2 MiB is below both and is refused for its
    // ratio to the small package. The last case declares 0 bytes for a one-byte entry: it passes
    // the limits and is reported as damaged, not as too large.
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        juce::int64 announced;
        const char* message;
    } cases[] = {
        { "a package announced larger than the help can be", good, maxHelpPackBytes + 1, tooLarge },
        { "one entry of 1 GiB", withEntries (1, 1024 * mebibyte), -1, tooLarge },
        { "an entry over 16 MiB", withEntries (1, 16 * mebibyte + 1), -1, tooLarge },
        { "entries over 64 MiB together", withEntries (5, 15 * mebibyte), -1, tooLarge },
        { "entries a hundred times the package", withEntries (1, 2 * mebibyte), -1, tooLarge },
        { "more entries than a help has pages", manyEntries(), -1, tooLarge },
        { "ten entries sharing one stream of 10 MiB", sharedStreamZipOf (10, 10 * mebibyte), -1, tooLarge },
        { "an entry longer than it says", withEntries (1, 0), -1, damaged },
    };
    for (const auto& c : cases)
    {
        server.publish ({ { "fr", "fr.zip", c.bytes, c.announced } });
        EXPECT_EQ (install(), u (c.message)) << c.what;
        expectPreviousInPlace (c.what);
    }

    // Within every limit, a package of some megabytes is installed.
    server.publish ({ { "fr", "fr.zip", zipOf ({ { "index.html", std::string (3 * mebibyte, 'a') } }) } });
    EXPECT_EQ (install(), "");
    // The size on disk shows that the page was unpacked whole, so the limits do not cut or refuse
    // a large but reasonable help.
    EXPECT_EQ (folder ("fr/index.html").getSize(), 3 * mebibyte);
}

TEST_F (HelpInstall, CatalogueAndDownloadFailures)
{
    installPrevious();
    const auto zip = zipOf (goodPack ("new"));

    server.publish ({ { "en", "en.zip", zip } });
    EXPECT_EQ (install(), u ("Aide hors ligne : catalogue illisible ou sans cette langue."));
    // The closing brace is missing, so the JSON cannot be parsed. The user gets the same message
    // as for a readable catalogue without the language.
    server.site.getChildFile ("catalogue.json").replaceWithText ("{\"kind\":\"help\"");
    EXPECT_EQ (install(), u ("Aide hors ligne : catalogue illisible ou sans cette langue."));

    server.publish ({ { "fr", "fr.zip", zip } });
    // The catalogue still lists the package, so the failure comes from the download and has its
    // own message.
    server.site.getChildFile ("fr.zip").deleteFile();
    EXPECT_EQ (install(), u ("Aide hors ligne : téléchargement impossible."));
    expectPreviousInPlace ("missing package");

    // Cancelled after the first chunk of a package of several.
    juce::MemoryBlock big;
    {
        auto list = goodPack ("new");
        // The package must be longer than one 16384-byte chunk, otherwise the download would be
        // finished before the second poll could cancel it.
        list.push_back ({ "big.bin", std::string (100000, 'x') });
        big = zipOf (list);
    }
    server.publish ({ { "fr", "fr.zip", big } });
    int polls = 0;
    std::vector<double> progress;
    EXPECT_EQ (installHelpPack (
                   server.base(), "fr", server.install, [&] (double p) { progress.push_back (p); },
                   [&] { return ++polls > 1; }),
               u ("Aide hors ligne : téléchargement annulé."));
    EXPECT_EQ (progress.size(), 1u);
    EXPECT_NEAR (progress[0], 16384.0 / (double) big.getSize(), 1e-9);
    expectPreviousInPlace ("cancelled");

    // An ordinary file stands where a parent folder is needed, so "Aide" cannot be created below
    // it. The published package is still complete, which leaves the folder as the reason for the
    // failure.
    const auto blocker = server.root.getChildFile ("file");
    blocker.replaceWithText ("x");
    EXPECT_EQ (installHelpPack (server.base(), "fr", blocker.getChildFile ("Aide")),
               u ("Aide hors ligne : dossier d'installation impossible à créer."));
}

//==============================================================================
TEST_F (HelpInstall, LoopbackServerFlowAndAStreamThatNeverEnds)
{
    LoopbackServer web;
    const auto zip = zipOf (goodPack ("web"));
    // LoopbackServer serves what its routes hold, so the catalogue is written by hand here, with
    // the true digest and size of the package.
    const juce::String catalogue =
        "{\"kind\":\"help\",\"packs\":[{\"lang\":\"fr\",\"file\":\"fr.zip\",\"sha256\":\"" + sha256Of (zip)
        + "\",\"bytes\":" + juce::String ((int) zip.getSize()) + "}]}";
    web.routes["/catalogue.json"].body.append (catalogue.toRawUTF8(), catalogue.getNumBytesAsUTF8());
    web.routes["/fr.zip"].body = zip;

    EXPECT_EQ (loadHelpCatalogue (web.base(), "fr").file, "fr.zip");
    ASSERT_EQ (installHelpPack (web.base(), "fr", server.install), "");
    EXPECT_TRUE (folder ("fr/index.html").loadFileAsString().contains ("web"));

    // The same address now sends data without end, while the catalogue still announces the size of
    // the real package. The installer has to give up by itself, within the 20 seconds allowed
    // below, and keep the help installed a moment ago.
    web.routes["/fr.zip"].kind = LoopbackServer::Route::endless;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (installHelpPack (web.base(), "fr", server.install), u (damaged));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 20000.0);
    EXPECT_FALSE (folder (".fr.download.zip").exists());
    EXPECT_TRUE (folder ("fr/index.html").loadFileAsString().contains ("web"));

    web.routes.erase ("/fr.zip");
    EXPECT_EQ (installHelpPack (web.base(), "fr", server.install),
               u ("Aide hors ligne : téléchargement impossible."))
        << "a 404 is no package";
}

TEST_F (HelpInstall, AStalledDownloadStopsAtOnceWhenAskedFromAnotherThread)
{
    LoopbackServer web;
    // The digest and size are made up: the transfer hangs before either could be checked.
    const juce::String catalogue =
        R"({"kind":"help","packs":[{"lang":"fr","file":"fr.zip","sha256":"00","bytes":1000000}]})";
    web.routes["/catalogue.json"].body.append (catalogue.toRawUTF8(), catalogue.getNumBytesAsUTF8());
    web.routes["/fr.zip"].kind = LoopbackServer::Route::stall;

    // The worker uses `stop`, `result` and `web` by reference or pointer, so they are declared
    // before it and must outlive it.
    DownloadStop stop;
    juce::String result = "running";
    std::thread worker ([&] { result = installHelpPack (web.base(), "fr", server.install, {}, {}, &stop); });
    // Waits up to 5 seconds (500 times 10 ms) for the server to report that it is holding the
    // transfer; stopping earlier would test a download that had not begun to hang.
    for (int i = 0; i < 500 && !web.stalling; ++i)
        juce::Thread::sleep (10);
    ASSERT_TRUE (web.stalling.load());
    // Gives the worker time to settle into waiting for data, the state that stop() has to
    // interrupt.
    juce::Thread::sleep (200);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    stop.stop();
    // `result` is a plain string written by the worker, so it may be read only after the join. The
    // time includes the join, because the point is how soon installHelpPack() returns and not how
    // soon stop() does.
    worker.join();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 3000.0);
    EXPECT_EQ (result, u ("Aide hors ligne : téléchargement annulé."));
    EXPECT_FALSE (folder (".fr.download.zip").exists());
}
