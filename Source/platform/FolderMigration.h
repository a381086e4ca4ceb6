#pragma once

/** Taking over the files that the program kept under its two former names.

    At a normal start, before the settings are first read, whatever the learner kept under
    "Morivane" or "KTR Morivane" is moved into the current folders: the settings file, the
    program data folder (sample banks, offline help) and the documents folder (added scores and
    takes). Nothing is ever overwritten: an item moves only when it exists under the former name
    and not under the current one. A move that the file system refuses (another file system) is
    done as a copy that keeps the former item; a half-made copy never takes the current name.

    On Linux the former settings and data sit under the config and data homes like the current
    ones (see ProgramFolders.h), so the migration takes three folders. Message thread, at start.
*/

#include <juce_core/juce_core.h>

#include <functional>

namespace mv
{
struct MigrationReport
{
    /** "<former path> -> <current path>", with " (copie, ancien conservé)" after a copy. */
    juce::StringArray moved;
    juce::StringArray failed;
};

/** Renames `from` to `to` without replacing anything; false when refused. Tests replace it to
    reach the copy branch on any machine. */
using MoveItem = std::function<bool (const juce::File& from, const juce::File& to)>;

/** Moves one file or folder (see the header note) and adds at most one text to the report. */
void migrateItem (const juce::File& from, const juce::File& to, MigrationReport& report,
                  const MoveItem& move = {});

/** Both former names in order, into folders::settingsFile (configHome),
    folders::programDataFolder (dataHome) and folders::documentsFolder (documentsHome).
    Emptied former folders are deleted. Never throws and never asks anything. */
MigrationReport migrateFormerFolders (const juce::File& configHome, const juce::File& dataHome,
                                      const juce::File& documentsHome, const MoveItem& move = {});
} // namespace mv
