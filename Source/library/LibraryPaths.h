#pragma once

/** Relative paths stored by the library, and the files they name.

    An index or a stored piece names its file by a path relative to a folder. The path must
    never lead out of that folder: not by "..", not as an absolute path, and not through the
    framework's File::getChildFile, which on Linux reads a leading "~" as a home folder.

    Pure; any thread.
*/

#include <juce_core/juce_core.h>

namespace mv
{
/** The index's rule for a piece's path: refused when empty, starting with "/", "\" or "~",
    holding ":", or with a component ".." (after every "\" became "/"). */
bool isAcceptedIndexPath (const juce::String& path);

/** The file that a stored relative path names inside folder, built one component at a time so
    that nothing is expanded ("~x" is a file named "~x"). "\" separates like "/"; empty and "."
    components are skipped. A path with a ".." component, or naming the folder itself, gives an
    invalid File (juce::File()). */
juce::File childFileOf (const juce::File& folder, const juce::String& relativePath);
} // namespace mv
