#pragma once

/** Moving a file to the user's recycle bin: the freedesktop trash of Linux desktops.

    The framework's own move to the trash fails when the trash folder does not exist yet and
    writes no ".trashinfo", so desktops could not restore the file. This one:
    - uses the home trash $XDG_DATA_HOME/Trash (else ~/.local/share/Trash), creating its
      "files" and "info" folders when missing, for files on the same file system;
    - uses the top-level "<mount point>/.Trash-<uid>" for a file on another file system;
    - reserves a free name with its ".trashinfo" (Path= escaped, DeletionDate=) before the
      move, and moves with rename only, so a file is never copied and deleted.

    Touches only the file system; any thread, though two threads trashing the same name at
    once each get a name of their own.
*/

#include <juce_core/juce_core.h>

namespace mv
{
/** Moves the file (a symbolic link itself, not its target) to the trash. False, with the file
    where it was, when it does not exist or cannot be moved. */
bool moveToRecycleBin (const juce::File& file);

/** The home trash folder: dataHome() / "Trash". */
juce::File homeTrashFolder();

/** A path as the ".trashinfo" Path= key writes it: every byte but letters, digits, "/" and
    "-_.~" percent-escaped. */
juce::String trashInfoPath (const juce::String& path);
} // namespace mv
