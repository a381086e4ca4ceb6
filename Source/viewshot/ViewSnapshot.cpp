/*
 * Paints a component into an in-memory image, and saves an image in stages (folder, validity
 * check, encoding, flush, rename), the first failure ending the save with its message in error,
 * which success leaves untouched.
 */
#include "ViewSnapshot.h"

#include "i18n/Translation.h"

#include <cstdio>

namespace mv
{
juce::Image snapshotOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

bool writePng (const juce::Image& image, const juce::File& target, juce::String& error)
{
    const auto cannotWrite = [&]
    {
        error = i18n::translateWithArgs ("Impossible d'écrire %1", { target.getFullPathName() });
        return false;
    };

    const auto folder = target.getParentDirectory();
    if (!folder.createDirectory())
    {
        error = i18n::translateWithArgs ("Impossible de créer le dossier %1", { folder.getFullPathName() });
        return false;
    }
    if (!image.isValid())
        return cannotWrite();

    // Its destructor deletes the partial file on the early returns below.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream (temporary.getFile());
        if (!stream.openedOk())
            return cannotWrite();
        juce::PNGImageFormat png;
        if (!png.writeImageToStream (image, stream))
            return cannotWrite();
        // Writes are buffered, so a full disk may show only here; the stream's destructor could
        // not report it.
        stream.flush();
        if (stream.getStatus().failed())
            return cannotWrite();
    }

    // The inner block has closed the stream by now, so the complete file is renamed.
    if (std::rename (temporary.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8())
        != 0)
        return cannotWrite();
    return true;
}
} // namespace mv
