/*
 * Brings items kept under the former names into the current folders, by rename first and by copy
 * when the rename is refused. migrateFormerFolders works out the paths and hands each pair to
 * migrateItem, which records the outcome in the shared report. An item whose current name is taken
 * stays where it is, unreported, so a later start passes over it.
 */
#include "FolderMigration.h"

#include "ProgramFolders.h"
#include "SafeFileMoves.h"
#include "i18n/Utf8.h"

#include <array>
#include <filesystem>
#include <unistd.h>

namespace mv
{
namespace
{
struct FormerName
{
    const char* name;       // of the documents folder, the settings file and the data folder
    const char* homeFolder; // of the folder under the config and data homes
};

// The order gives precedence: once the first name's item has taken the current place, the same
// item under the second name finds it taken and stays.
constexpr std::array<FormerName, 2> formerNames{ { { "Morivane", "Morivane" },
                                                   { "KTR Morivane", "KTR Instruments" } } };

// rmdir removes only an empty real folder, so a folder that still holds anything, hidden
// entries included, or a link to one, stays.
void deleteIfEmptyFolder (const juce::File& folder) { ::rmdir (folder.getFullPathName().toRawUTF8()); }

// Two different paths can lead to one folder, for instance through a link, so the file system is
// asked. A path that cannot be examined counts as different.
bool isSameFolder (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;
    std::error_code error;
    return std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(),
                                        error)
           && !error;
}
} // namespace

void migrateItem (const juce::File& from, const juce::File& to, MigrationReport& report, const MoveItem& move)
{
    if (!safefiles::entryExists (from) || safefiles::entryExists (to))
        return;

    const auto text = from.getFullPathName() + " -> " + to.getFullPathName();
    // Made only once there is something to move, so a first install gets no empty folders from
    // here.
    if (!to.getParentDirectory().createDirectory())
    {
        report.failed.add (text);
        return;
    }

    if (move ? move (from, to) : safefiles::renameWithoutReplacing (from, to))
    {
        report.moved.add (text);
        return;
    }

    // The copy is made under another name, so that a copy cut short never passes for the item.
    const auto temporary = to.getSiblingFile (to.getFileName() + ".migration");
    // A leftover from a run cut short would make copyKeepingLinks refuse.
    if (safefiles::entryExists (temporary))
        safefiles::deleteWithoutFollowingLinks (temporary);

    // The former item stays after this; at the next start the taken current name keeps it from
    // being copied again.
    if (safefiles::copyKeepingLinks (from, temporary) && safefiles::renameWithoutReplacing (temporary, to))
    {
        report.moved.add (text + utf8 (" (copie, ancien conservé)"));
        return;
    }

    if (safefiles::entryExists (temporary))
        safefiles::deleteWithoutFollowingLinks (temporary);
    report.failed.add (text);
}

MigrationReport migrateFormerFolders (const juce::File& configHome, const juce::File& dataHome,
                                      const juce::File& documentsHome, const MoveItem& move)
{
    MigrationReport report;
    const auto settingsFile = folders::settingsFile (configHome);
    const auto dataFolder = folders::programDataFolder (dataHome);
    const auto documents = folders::documentsFolder (documentsHome);

    for (const auto& former : formerNames)
    {
        const auto configFolder = configHome.getChildFile (former.homeFolder);
        const auto dataHomeFolder = dataHome.getChildFile (former.homeFolder);
        const auto formerDocuments = documentsHome.getChildFile (former.name);

        migrateItem (configFolder.getChildFile (juce::String (former.name) + ".settings"), settingsFile,
                     report, move);
        migrateItem (dataHomeFolder.getChildFile (former.name), dataFolder, report, move);
        deleteIfEmptyFolder (configFolder);
        deleteIfEmptyFolder (dataHomeFolder);

        // Otherwise an empty current folder could be deleted below through its former path.
        if (isSameFolder (formerDocuments, documents))
            continue;

        // Tested afresh for each name: when the first name's whole folder has just moved here, the
        // second can only add learner folders still missing from it.
        if (documents.isDirectory())
        {
            for (const char* learnerFolder : { "Mes partitions", "Mes prises" })
                migrateItem (formerDocuments.getChildFile (learnerFolder),
                             documents.getChildFile (learnerFolder), report, move);
            deleteIfEmptyFolder (formerDocuments);
        }
        else
        {
            migrateItem (formerDocuments, documents, report, move);
        }
    }
    return report;
}
} // namespace mv
