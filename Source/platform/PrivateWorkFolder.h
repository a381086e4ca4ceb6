#pragma once

/** The folders in which adding and importing keep their temporary files: "Quenbrel Piano ajout"
    and "Quenbrel Piano import".

    They live in a place only this user can write to: $XDG_RUNTIME_DIR when it holds an absolute
    path, else the program data folder. The system's temporary folder is shared by every user of
    the machine: another user could create the folder first, or a link in its place, and the
    program would then write into, or delete inside, a folder that user controls.

    Any thread; reads the environment afresh at each call.
*/

#include <juce_core/juce_core.h>

namespace mv
{
/** The product title followed by suffix (" ajout" or " import"), inside the per-user base.
    Created with mode 0700 when missing. An invalid File when it cannot be created, is a link
    or anything but a folder, or belongs to another user: nothing must then be written there. */
juce::File privateWorkFolder (const juce::String& suffix);

/** The per-user base of those folders, not created: $XDG_RUNTIME_DIR or the program data folder. */
juce::File privateWorkBase();
} // namespace mv
