#pragma once

/** PDF files as page images, rendered by poppler.

    Every page is rendered at `pdfWidth` pixels across (its /Rotate applied first, so a quarter
    turn swaps its sides), its height following the page's proportions, both reduced so the
    longest side is at most `maxSide`. The page is rendered on white paper straight to grey by
    poppler, whose colour weights (0.30, 0.59, 0.11) stay within one level of the page images'
    (0.299, 0.587, 0.114).

    poppler keeps process-wide state and its thread safety is not documented, so all calls into
    it from any thread are serialised behind one mutex; the page callback runs outside it, on
    the calling thread. */

#include "PageImage.h"
#include "PageOptions.h"

namespace mv
{
/** Delivers the pages of the PDF in order. True when every page was delivered and the
    callback returned true each time. False otherwise, with `error` set when the file was
    refused ("Ce PDF est protégé par un mot de passe.", "PDF trop long : %1 pages (%2 au plus).",
    "Ce PDF n'a aucune page.", "Page %1 du PDF illisible.", "PDF illisible (%1)" with poppler's
    text), or untouched after a cancel or a stop asked by the callback. */
bool forEachPdfPage (const juce::File& file, const PageCallback& onPage, juce::String& error,
                     const PageOptions& options, const CancelCallback& cancel);

/** The same from a PDF held in memory (read in place while the call lasts). */
bool forEachPdfPageInData (const void* data, size_t size, const PageCallback& onPage, juce::String& error,
                           const PageOptions& options, const CancelCallback& cancel);

/** The pixel size of a page of `width` × `height` points (after its rotation): `pdfWidth`
    across, the height by the page's proportions (1.414 when the width is not positive), both
    scaled down to `maxSide` when the longer exceeds it, rounded half away from zero, at least 1. */
juce::Point<int> pdfPagePixelSize (double width, double height, const PageOptions& options);
} // namespace mv
