#pragma once

/** Adding song files and folders to the learner's folder "Mes partitions".

    What a file chooser returns is first made into local files (collectChosenItems), then every
    song file a reader accepts is copied in (addScoreFiles) with a limit on the number of files
    and on their size. A file already there, or identical to one there, is not copied twice; a
    taken name gets the next free numbered name; every copy goes through "<name>.part" and a
    rename, so the folder never holds half a file; the ".impro.json" companion travels along.

    Names that come from outside (a URL, a file of an added folder) are used literally inside
    their folder: a leading "~" never leads to the home folder.

    Everything here but addResultMessage runs on the adding thread and touches only the disk,
    its arguments and the result; addResultMessage runs on the message thread.
*/

#include "Library.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace mv
{
struct AddOptions
{
    std::function<void (int examined)> onProgress; ///< after every examined song file; may be empty
    const std::atomic<bool>* cancelFlag = nullptr; ///< null = never cancelled
    int maxFiles = 20000;                          ///< song files examined at most
    juce::int64 maxBytes = 67108864;               ///< larger files are refused
};

struct AddResult
{
    int added = 0;
    int alreadyPresent = 0;
    int ignored = 0;          ///< song files of an added folder too big or unreadable
    juce::StringArray errors; ///< "<file name> : <reason>", one per file not added
    int examined = 0;
    bool limitReached = false;
    int limit = 0;
    bool cancelled = false;
};

struct CollectedItems
{
    juce::Array<juce::File> files;
    juce::StringArray errors;
};

/** Turns chosen items into local files and folders. Local items are passed on as they are
    unless copyLocal; the others (and local ones with copyLocal) are copied into stagingFolder,
    created when needed. At most maxBytes + 1 bytes are read from a URL, so a larger file is
    still seen as too big. Stops before the next item once the cancel flag is set. */
CollectedItems collectChosenItems (const juce::Array<juce::URL>& items, const juce::File& stagingFolder,
                                   const std::atomic<bool>* cancelFlag, bool copyLocal, juce::int64 maxBytes);

/** Copies song files and folders of song files into userFolder under the limits of options. */
AddResult addScoreFiles (const juce::File& userFolder, const juce::Array<juce::File>& items,
                         const AddOptions& options);

/** Copies one song file, and its companion, into folder under a free name. False when an
    identical copy is already there; otherwise true, with copied telling whether it worked. */
bool copyIntoFolder (const juce::File& source, const juce::File& folder, bool& copied);

/** "Menuet.mid" -> "Menuet(2).mid", "Menuet(2).mid" -> "Menuet(3).mid". */
juce::File nextNumberedFile (const juce::File& file);

/** A file of folder that does not exist yet, named after name made legal ("partition" when
    empty), with a number appended when taken. */
juce::File stagingFileFor (const juce::File& folder, const juce::String& name);

/** The report shown after an add, with at most maxErrorLines error lines. */
juce::String addResultMessage (const AddResult& result, int maxErrorLines);

/** The whole sequence on one library: addScoreFiles into its learner's folder (the usual one
    when it has none yet), then a rescan of that folder. */
AddResult addToUserScores (Library& library, const juce::Array<juce::File>& items, const AddOptions& options);
} // namespace mv
