#pragma once

/** The page source of score recognition: a PDF, photo or scan the learner chose, turned into
    grey page images one at a time, within the limits of `PageOptions`, or refused with a French
    message the caller shows as it is.

    PDF files (by their extension, in any case) go to the PDF pages, everything else to the
    image frames, which tell formats by content. Runs on a recognition worker thread, never the message thread; the
    callbacks run on the same thread. Nothing is shared between calls, so several workers may
    read different files at once. */

#include "PageImage.h"
#include "PageOptions.h"

#include <vector>

namespace mv
{
/** Delivers the pages of the file in order. True when every page was delivered, or left out
    with a note (a PDF page that could not be drawn: PdfPages.h), and the callback returned
    true each time. False otherwise: with a message in `error` when the file was refused or
    unreadable ("Fichier introuvable : %1", "Image trop grande : …", "Image illisible : %1", or
    a decoder's message); with `error` empty after a cancel or a stop asked by the callback.
    `error` is cleared on entry. Pages delivered before a failure stay delivered. The notes of
    the pages left out are added to `leftOut` when it is given. */
bool forEachPage (const juce::File& file, const PageCallback& onPage, juce::String& error,
                  const PageOptions& options = {}, const CancelCallback& cancel = {},
                  juce::StringArray* leftOut = nullptr);

/** The whole-file form: clears `pages`, then appends every page delivered. */
bool loadPages (const juce::File& file, std::vector<juce::Image>& pages, juce::String& error,
                const PageOptions& options = {}, const CancelCallback& cancel = {});

/** "*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.tif;*.tiff;*.heic;*.heif;*.webp;*.pdf" */
juce::String pageSourceWildcard();

/** Whether the file's extension, in any case, is "pdf" or one of the ten image extensions. */
bool isPageSourceFile (const juce::File& file);

/** The pixel size from the header of a PNG, GIF, BMP or JPEG file, without decoding; width and
    height are 0 when it cannot be read. */
bool probeImageSize (const juce::File& file, int& width, int& height);

/** A page image of at most `maxSide` on its longer side, reduced by area averaging and made
    grey; an invalid image stays invalid. */
juce::Image fitPageImage (const juce::Image& image, int maxSide);
} // namespace mv
