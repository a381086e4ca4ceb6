/*
 * Runs the folder migration and its move helpers on real files, links and named pipes inside a
 * scratch root, then compares the disk and the report with what is expected. A test builds its
 * former and current folders first with put and link, since the migration acts on whatever it
 * finds at the moment of the call. Expected report entries are built with arrow, plus the copied
 * suffix where the item was duplicated instead of moved. Handing over refuse as the move forces
 * the copying path on a single file system; the last test reaches it through two real ones, or is
 * skipped.
 */
#include "platform/FolderMigration.h"
#include "i18n/Utf8.h"
#include "platform/SafeFileMoves.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Ends a report entry whose item was copied while the former one stayed. A plain move has no such
// suffix, so comparing whole entries also checks which of the two happened.
const juce::String copied = mv::utf8 (" (copie, ancien conservé)");

/** Config, data and documents homes in a random scratch folder. */
struct Homes
{
    Homes()
        : root (juce::File::createTempFile ("qp-migration"))
    {
        // createTempFile only picks a free name, so the folder still has to be made. The homes
        // below it are not: a test that needs one creates it, and the migration may meet homes
        // that don't exist.
        root.createDirectory();
    }
    // By default deleteRecursively doesn't follow symbolic links, so a link planted by a test goes
    // without its target.
    ~Homes() { root.deleteRecursively(); }

    juce::File config() const { return root.getChildFile ("config"); }
    juce::File data() const { return root.getChildFile ("data"); }
    juce::File docs() const { return root.getChildFile ("docs"); }

    // The three current places differ in depth: settings are a single file in a folder, data sits
    // two folders down, documents one.
    juce::File settings() const { return config().getChildFile ("Quenbrel Piano/Quenbrel Piano.settings"); }
    juce::File dataFolder() const { return data().getChildFile ("Quenbrel Piano/Quenbrel Piano"); }
    juce::File documents() const { return docs().getChildFile ("Quenbrel Piano"); }

    // With no argument an empty MoveItem is passed on; a test gives a function of its own to
    // decide how a move turns out.
    mv::MigrationReport migrate (const mv::MoveItem& move = {}) const
    {
        return mv::migrateFormerFolders (config(), data(), docs(), move);
    }

    // The three homes share this one folder, hence normally one file system. That is why a failing
    // move has to be staged with refuse.
    juce::File root;
};

// ASSERT macros need a function returning void, and a failure leaves only this helper: the calling
// test is marked as failed but runs on.
void put (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (text));
}

// The target is text, not a File, so that relative and dangling targets reach the link exactly as
// given.
void link (const juce::String& target, const juce::File& at)
{
    ASSERT_TRUE (at.getParentDirectory().createDirectory());
    ASSERT_EQ (::symlink (target.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
}

// Gives the text stored in the link, unresolved, or an empty string when the entry can't be read
// as a link. readlink adds no terminating zero, so the length it returns bounds the conversion.
juce::String linkTarget (const juce::File& at)
{
    char buffer[4096];
    const auto length = ::readlink (at.getFullPathName().toRawUTF8(), buffer, sizeof (buffer));
    return length < 0 ? juce::String() : juce::String::fromUTF8 (buffer, (int) length);
}

// Mirrors the wording of the report's entries; a change of format there has to be made here too.
juce::String arrow (const juce::File& from, const juce::File& to)
{
    return from.getFullPathName() + " -> " + to.getFullPathName();
}

// Behaves like a rename that the system turns down, for example between file systems: it reports
// failure and touches nothing.
bool refuse (const juce::File&, const juce::File&) { return false; }
} // namespace

TEST (FolderMigration, MovesSettingsAndDataButNeverOverwrites)
{
    Homes h;
    const auto formerSettings = h.config().getChildFile ("Morivane/Morivane.settings");
    put (formerSettings, "old");
    put (h.settings(), "current");
    put (h.data().getChildFile ("KTR Instruments/KTR Morivane/Sons/piano/grand/instrument.txt"), "bank");

    const auto report = h.migrate();

    EXPECT_EQ (h.settings().loadFileAsString(), "current");
    EXPECT_EQ (formerSettings.loadFileAsString(), "old"); // and its folder stays, since it is not empty
    EXPECT_EQ (h.dataFolder().getChildFile ("Sons/piano/grand/instrument.txt").loadFileAsString(), "bank");
    EXPECT_FALSE (h.data().getChildFile ("KTR Instruments").exists()); // emptied, so deleted
    // The single entry shows that the settings left in place count neither as moved nor as failed.
    EXPECT_EQ (report.moved, juce::StringArray (arrow (h.data().getChildFile ("KTR Instruments/KTR Morivane"),
                                                       h.dataFolder())));
    EXPECT_TRUE (report.failed.isEmpty());
}

// Only a folder without any entry is deleted: one hidden file is enough to keep it.
TEST (FolderMigration, EmptyFormerFoldersAreDeletedAndOthersStay)
{
    Homes h;
    const auto emptyConfig = h.config().getChildFile ("Morivane");
    const auto hiddenOnly = h.data().getChildFile ("Morivane");
    const auto emptyDocuments = h.docs().getChildFile ("KTR Morivane");
    ASSERT_TRUE (emptyConfig.createDirectory() && emptyDocuments.createDirectory());
    put (hiddenOnly.getChildFile (".keep"), "");
    // Since the current folder is there already, the empty former one can't simply be renamed to
    // it. Its disappearance below is therefore a deletion, and the report stays blank.
    ASSERT_TRUE (h.documents().createDirectory());
    // A link to an empty folder is not itself an empty folder.
    const auto linkedEmpty = h.root.getChildFile ("elsewhere");
    ASSERT_TRUE (linkedEmpty.createDirectory());
    link (linkedEmpty.getFullPathName(), h.config().getChildFile ("KTR Instruments"));

    const auto report = h.migrate();

    EXPECT_FALSE (emptyConfig.exists());
    EXPECT_FALSE (emptyDocuments.exists());
    EXPECT_TRUE (hiddenOnly.getChildFile (".keep").existsAsFile());
    EXPECT_TRUE (mv::safefiles::entryExists (h.config().getChildFile ("KTR Instruments")));
    // The target is checked as well as the link, because a deletion that went through the link
    // would remove this folder.
    EXPECT_TRUE (linkedEmpty.isDirectory());
    EXPECT_TRUE (report.moved.isEmpty() && report.failed.isEmpty());
}

TEST (FolderMigration, DocumentsFolders)
{
    // The first former folder becomes the current one as a whole; the second then gives only
    // what the current one lacks.
    Homes h;
    const auto first = h.docs().getChildFile ("Morivane");
    const auto second = h.docs().getChildFile ("KTR Morivane");
    put (first.getChildFile ("Mes partitions/a.luam"), "a");
    put (first.getChildFile ("notes.txt"), "n");
    // A relative target, to be found unchanged after the move.
    link ("notes.txt", first.getChildFile ("lien"));
    put (second.getChildFile ("Mes partitions/b.luam"), "b");
    put (second.getChildFile ("Mes prises/c.luam"), "c");

    const auto report = h.migrate();

    EXPECT_FALSE (first.exists());
    EXPECT_EQ (h.documents().getChildFile ("Mes partitions/a.luam").loadFileAsString(), "a");
    // Folders are not merged: the current one already has an entry of this name from the first
    // move, so the second's version stays behind whole, b.luam included.
    EXPECT_FALSE (h.documents().getChildFile ("Mes partitions/b.luam").exists());
    EXPECT_EQ (h.documents().getChildFile ("Mes prises/c.luam").loadFileAsString(), "c");
    EXPECT_EQ (linkTarget (h.documents().getChildFile ("lien")), "notes.txt");
    EXPECT_EQ (second.getChildFile ("Mes partitions/b.luam").loadFileAsString(), "b");
    // Order counts in this comparison: the first folder is reported as one item, then the one
    // entry taken out of the second.
    EXPECT_EQ (report.moved, (juce::StringArray{ arrow (first, h.documents()),
                                                 arrow (second.getChildFile ("Mes prises"),
                                                        h.documents().getChildFile ("Mes prises")) }));
}

TEST (FolderMigration, SameDocumentsPathDoesNothing)
{
    Homes h;
    put (h.documents().getChildFile ("Mes partitions/a.luam"), "a");
    // The former path is a link to the current folder, so both lead to the same files and a move
    // would be one onto itself.
    link (h.documents().getFullPathName(), h.docs().getChildFile ("Morivane"));

    const auto report = h.migrate();

    EXPECT_TRUE (report.moved.isEmpty() && report.failed.isEmpty());
    EXPECT_EQ (linkTarget (h.docs().getChildFile ("Morivane")), h.documents().getFullPathName());
    EXPECT_EQ (h.documents().getChildFile ("Mes partitions/a.luam").loadFileAsString(), "a");
}

TEST (FolderMigration, CopiesWhenTheMoveIsRefusedAndKeepsTheFormerItem)
{
    Homes h;
    const auto former = h.data().getChildFile ("Morivane/Morivane");
    put (former.getChildFile ("Sons/piano/grand/samples.bin"), "pcm");
    // Relative targets resolve from the link's own folder. Kept as "grand", the copied link leads
    // to the copied samples; made absolute, it would lead back into the former folder.
    link ("grand", former.getChildFile ("Sons/piano/default"));
    link ("/nonexistent/target", former.getChildFile ("dangling"));

    // A stale half-made copy from an interrupted start, with a link out of it that must not
    // be followed when it is cleared away.
    const auto outside = h.root.getChildFile ("outside/precious.txt");
    put (outside, "keep me");
    // Copies are prepared beside the target under its name with ".migration" added, so this is
    // where an interrupted one would lie.
    const auto stale = h.dataFolder().getSiblingFile ("Quenbrel Piano.migration");
    put (stale.getChildFile ("junk"), "old copy");
    link (outside.getParentDirectory().getFullPathName(), stale.getChildFile ("out"));

    const auto report = h.migrate (refuse);

    EXPECT_EQ (report.moved, juce::StringArray (arrow (former, h.dataFolder()) + copied));
    EXPECT_EQ (h.dataFolder().getChildFile ("Sons/piano/grand/samples.bin").loadFileAsString(), "pcm");
    EXPECT_EQ (linkTarget (h.dataFolder().getChildFile ("Sons/piano/default")), "grand");
    EXPECT_EQ (linkTarget (h.dataFolder().getChildFile ("dangling")), "/nonexistent/target");
    // Leftovers must not mix with the new copy: the stale folder is cleared, not completed.
    EXPECT_FALSE (h.dataFolder().getChildFile ("junk").exists());
    EXPECT_FALSE (mv::safefiles::entryExists (stale));
    EXPECT_EQ (outside.loadFileAsString(), "keep me");
    EXPECT_TRUE (former.getChildFile ("Sons/piano/grand/samples.bin").existsAsFile());
}

TEST (FolderMigration, FailuresAreReportedAndLoseNothing)
{
    Homes h;
    const auto former = h.config().getChildFile ("Morivane/Morivane.settings");
    put (former, "old");
    // A plain file occupies the name of the settings' parent folder, so that folder can't be
    // created and the copy fails after the refused move.
    put (h.config().getChildFile ("Quenbrel Piano"), "a file where the folder belongs");

    const auto report = h.migrate (refuse);

    EXPECT_TRUE (report.moved.isEmpty());
    EXPECT_EQ (report.failed, juce::StringArray (arrow (former, h.settings())));
    EXPECT_EQ (former.loadFileAsString(), "old");

    // The copy fails too: a named pipe holds no data to copy, so the folder is left whole.
    Homes h2;
    const auto former2 = h2.docs().getChildFile ("Morivane/Mes prises");
    put (former2.getChildFile ("take.luam"), "t");
    ASSERT_EQ (::mkfifo (former2.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0600), 0);
    // With the current documents folder present, the former one is handled entry by entry, which
    // is why the expected failure names "Mes prises" and not the folder above it.
    ASSERT_TRUE (h2.documents().createDirectory());

    const auto report2 = h2.migrate (refuse);

    EXPECT_TRUE (report2.moved.isEmpty());
    EXPECT_EQ (report2.failed,
               juce::StringArray (arrow (former2, h2.documents().getChildFile ("Mes prises"))));
    // Neither a partial target nor the working copy may remain, although take.luam by itself could
    // have been copied.
    EXPECT_FALSE (mv::safefiles::entryExists (h2.documents().getChildFile ("Mes prises")));
    EXPECT_FALSE (mv::safefiles::entryExists (h2.documents().getChildFile ("Mes prises.migration")));
    EXPECT_TRUE (former2.getChildFile ("take.luam").existsAsFile());
}

TEST (SafeFileMoves, RenameNeverReplaces)
{
    Homes h;
    const auto from = h.root.getChildFile ("from");
    put (from, "new");
    const auto existingFile = h.root.getChildFile ("file");
    put (existingFile, "old");
    const auto emptyFolder = h.root.getChildFile ("empty");
    ASSERT_TRUE (emptyFolder.createDirectory());

    EXPECT_FALSE (mv::safefiles::renameWithoutReplacing (from, existingFile));
    EXPECT_FALSE (mv::safefiles::renameWithoutReplacing (from, emptyFolder)); // rename(2) would replace it
    EXPECT_EQ (existingFile.loadFileAsString(), "old");
    EXPECT_TRUE (emptyFolder.isDirectory());
    // Success here also shows that the two refusals left the source in place.
    EXPECT_TRUE (mv::safefiles::renameWithoutReplacing (from, h.root.getChildFile ("to")));
    EXPECT_EQ (h.root.getChildFile ("to").loadFileAsString(), "new");
}

TEST (FolderMigration, RealMoveAcrossFileSystems)
{
    const juce::File shm ("/dev/shm");
    struct stat shmInfo, tmpInfo;
    Homes h;
    // On one device the rename would simply succeed and the copy would never be reached, so the
    // test needs two different device numbers and a writable second place.
    if (::stat (shm.getFullPathName().toRawUTF8(), &shmInfo) != 0
        || ::stat (h.root.getFullPathName().toRawUTF8(), &tmpInfo) != 0 || shmInfo.st_dev == tmpInfo.st_dev
        || !shm.hasWriteAccess())
        GTEST_SKIP() << "no second file system beside " << h.root.getFullPathName();

    // Lies outside the scratch root, so Homes won't delete it; the random name keeps parallel runs
    // apart.
    const auto elsewhere = shm.getChildFile ("qp-migration-" + juce::Uuid().toString());
    put (elsewhere.getChildFile ("Mes partitions/a.luam"), "a");
    const auto target = h.documents().getChildFile ("Mes partitions");

    mv::MigrationReport report;
    // Called directly because migrateFormerFolders is given homes that all lie under one root. The
    // documents home doesn't exist yet, so the target's parents have to be created on the way.
    mv::migrateItem (elsewhere.getChildFile ("Mes partitions"), target, report);

    EXPECT_EQ (report.moved,
               juce::StringArray (arrow (elsewhere.getChildFile ("Mes partitions"), target) + copied));
    EXPECT_EQ (target.getChildFile ("a.luam").loadFileAsString(), "a");
    EXPECT_TRUE (elsewhere.getChildFile ("Mes partitions/a.luam").existsAsFile());
    // The checks above are EXPECTs, which let the test go on, so this cleanup runs even when one
    // of them fails.
    elsewhere.deleteRecursively();
}
