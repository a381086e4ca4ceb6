#pragma once

/** PDF files as page images, rendered by poppler.

    Every page is rendered at `pdfWidth` pixels across (its /Rotate applied first, so a quarter
    turn swaps its sides), its height following the page's proportions, both reduced so the
    longest side is at most `maxSide`. The page is rendered on white paper straight to grey by
    poppler, whose colour weights (0.30, 0.59, 0.11) stay within one level of the page images'
    (0.299, 0.587, 0.114).

    The pages are drawn one after another in a process of their own, each within the time and
    memory `PageOptions` gives a page (10 s and 1 GiB; with neither, pages are drawn in this
    process): a page over either (its process is stopped, and another draws the next pages), or
    one poppler cannot draw, is left out with a
    note naming it ("Page %1 du PDF trop lourde à dessiner : laissée de côté.", "Page %1 du PDF
    illisible.") and the following pages are read; when no page could be drawn, the first note
    is the error.

    poppler keeps process-wide state and its thread safety is not documented, so all calls into
    it from any thread are serialised behind one mutex; the page callback runs outside it, on
    the calling thread, and so does the watch over a page's drawing. */

#include "PageImage.h"
#include "PageOptions.h"

namespace mv
{
/** Delivers the pages of the PDF in order. True when every page was delivered or left out
    with its note (added to `leftOut` when given), at least one was delivered, and the callback
    returned true each time. False otherwise, with `error` set when the file was refused ("Ce
    PDF est protégé par un mot de passe.", "PDF trop long : %1 pages (%2 au plus).", "Ce PDF n'a
    aucune page.", "PDF illisible (%1)" with poppler's text, or the note of the first page left
    out when no page could be drawn), or untouched after a cancel or a stop asked by the
    callback. */
bool forEachPdfPage (const juce::File& file, const PageCallback& onPage, juce::String& error,
                     const PageOptions& options, const CancelCallback& cancel,
                     juce::StringArray* leftOut = nullptr);

/** The same from a PDF held in memory (read in place while the call lasts). */
bool forEachPdfPageInData (const void* data, size_t size, const PageCallback& onPage, juce::String& error,
                           const PageOptions& options, const CancelCallback& cancel,
                           juce::StringArray* leftOut = nullptr);

/** The pixel size of a page of `width` × `height` points (after its rotation): `pdfWidth`
    across, the height by the page's proportions (1.414 when the width is not positive), both
    scaled down to `maxSide` when the longer exceeds it, rounded half away from zero, at least 1. */
juce::Point<int> pdfPagePixelSize (double width, double height, const PageOptions& options);
} // namespace mv
