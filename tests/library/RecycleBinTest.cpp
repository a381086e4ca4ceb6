// The freedesktop trash beyond what the learner's-folder tests cover: escaping of the stored
// path and a file on another file system going to that file system's own trash.

#include "library/RecycleBin.h"
#include "app/ScratchHome.h"
#include "library/SongFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace mv;

namespace
{
TEST (RecycleBin, PathsAreEscapedByteByByte)
{
    EXPECT_EQ (trashInfoPath ("/a b/%/~x_y-z.mid"), "/a%20b/%25/~x_y-z.mid");
    EXPECT_EQ (trashInfoPath (juce::String::fromUTF8 ("/\xc3\xa9\n")), "/%C3%A9%0A");
}

TEST (RecycleBin, RefusesWhatIsNotThere)
{
    apptest::ScratchHome scratch;
    EXPECT_FALSE (moveToRecycleBin (juce::File()));
    EXPECT_FALSE (moveToRecycleBin (scratch.home().getChildFile ("absent.mid")));
}

TEST (RecycleBin, AFileOnAnotherFileSystemGoesToItsTopLevelTrash)
{
    const juce::File shm ("/dev/shm");
    struct stat shmInfo
    {
    }, tmpInfo{}, devInfo{};
    apptest::ScratchHome scratch;
    // /dev/shm must be a file system of its own, mounted there (in a chroot it may be a plain
    // folder of /dev, whose trash is then /dev's).
    if (::stat ("/dev/shm", &shmInfo) != 0
        || ::stat (scratch.root.getFullPathName().toRawUTF8(), &tmpInfo) != 0
        || ::stat ("/dev", &devInfo) != 0 || shmInfo.st_dev == devInfo.st_dev
        || shmInfo.st_dev == tmpInfo.st_dev || ::access ("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system mounted at /dev/shm";

    const auto trash = shm.getChildFile (".Trash-" + juce::String ((int) ::getuid()));
    const bool trashExisted = trash.exists();
    const auto name = "qp-trash-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    const auto folder = shm.getChildFile (name);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = fileNamedIn (folder, "Menuet.mid");
    ASSERT_TRUE (file.replaceWithText ("score"));

    EXPECT_TRUE (moveToRecycleBin (file));
    EXPECT_FALSE (file.exists());
    const auto trashed = trash.getChildFile ("files/Menuet.mid");
    const auto info = trash.getChildFile ("info/Menuet.mid.trashinfo");
    EXPECT_EQ (trashed.loadFileAsString(), "score");
    EXPECT_TRUE (info.loadFileAsString().contains ("\nPath=" + name + "/Menuet.mid\n"))
        << info.loadFileAsString();
    EXPECT_FALSE (homeTrashFolder().getChildFile ("files/Menuet.mid").exists()) << "never copied home";

    trashed.deleteFile();
    info.deleteFile();
    folder.deleteRecursively();
    if (!trashExisted)
        trash.deleteRecursively();
}
} // namespace
