/*
 * Leads a file to the reader that can turn it into pages. forEachPage checks that it exists, sends
 * PDFs off by extension, holds an image's header size against the pixel limit and only then
 * decodes; loadPages takes the same path with a callback that collects. The extension list serves
 * the wildcard and isPageSourceFile, and forEachPage does not consult it.
 */
#include "PageSource.h"

#include "GreyPageBuilder.h"
#include "ImageFrames.h"
#include "ImageHeaders.h"
#include "PdfPages.h"
#include "i18n/TextCharacters.h"
#include "i18n/Translation.h"

namespace mv
{
namespace
{
// Lower case and without dots, as isPageSourceFile compares them.
const char* const imageExtensions[] = { "jpg", "jpeg", "png",  "bmp",  "gif",
                                        "tif", "tiff", "heic", "heif", "webp" };
} // namespace

bool forEachPage (const juce::File& file, const PageCallback& onPage, juce::String& error,
                  const PageOptions& options, const CancelCallback& cancel, juce::StringArray* leftOut)
{
    error.clear();
    if (!file.existsAsFile())
    {
        error = i18n::translateWithArgs ("Fichier introuvable : %1", { file.getFullPathName() });
        return false;
    }

    if (file.hasFileExtension ("pdf"))
        return forEachPdfPage (file, onPage, error, options, cancel, leftOut);

    int width = 0, height = 0;
    // Widened before multiplying: 50000 × 50000 is 2500000000, past a 32-bit int. A size the probe
    // cannot read is not refused here, since formats such as TIFF and WebP are left to their
    // decoders.
    if (probeImageSize (file, width, height) && (juce::int64) width * height > options.maxPixels)
    {
        error = i18n::translateWithArgs (
            "Image trop grande : %1 × %2 pixels (%3 mégapixels au plus).",
            { juce::String (width), juce::String (height), juce::String (options.maxPixels / 1000000) });
        return false;
    }

    int delivered = 0;
    bool recognised = false;
    // Counts a page before the callback answers, so a stop on the first page is still told apart
    // from a file that gave none.
    const auto counting = [&] (const juce::Image& page, int index, int count)
    {
        ++delivered;
        return onPage == nullptr || onPage (page, index, count);
    };
    if (decodeImageFrames (file, counting, error, options, cancel, recognised))
        return true;

    // The general message below is only for a file that no decoder recognised, gave no page and
    // was not cancelled; in the other cases `error` stays as the decoder left it.
    if (recognised || delivered > 0 || isCancelled (cancel))
        return false;

    // A file no decoder here recognised. JUCE's own loader reads only PNG, JPEG and GIF,
    // which the decoders above already read by content, so it has nothing left to add.
    if (error.isEmpty())
        error = i18n::translateWithArgs ("Image illisible : %1", { file.getFileName() });
    return false;
}

bool loadPages (const juce::File& file, std::vector<juce::Image>& pages, juce::String& error,
                const PageOptions& options, const CancelCallback& cancel)
{
    pages.clear();
    // After a failure `pages` keeps what was delivered before it, so the result must be checked.
    return forEachPage (
        file,
        [&pages] (const juce::Image& page, int, int)
        {
            pages.push_back (page);
            return true;
        },
        error, options, cancel);
}

juce::String pageSourceWildcard()
{
    juce::StringArray patterns;
    for (auto* extension : imageExtensions)
        patterns.add ("*." + juce::String (extension));
    patterns.add ("*.pdf");
    return patterns.joinIntoString (";");
}

// Judges by name alone, without opening the file: ".TIFF" becomes "tiff" and matches, while a name
// with no extension matches nothing.
bool isPageSourceFile (const juce::File& file)
{
    // The locale-free lower case: under a Turkish locale the framework's makes "TIFF" "tıff".
    const auto extension = text::toLowerCase (file.getFileExtension().substring (1));
    if (extension == "pdf")
        return true;
    for (auto* candidate : imageExtensions)
        if (extension == candidate)
            return true;
    return false;
}

bool probeImageSize (const juce::File& file, int& width, int& height)
{
    // Set here as well as in probeImageHeader, which is not reached when the file fails to open.
    width = 0;
    height = 0;
    juce::FileInputStream stream (file);
    return stream.openedOk() && probeImageHeader (stream, width, height);
}

juce::Image fitPageImage (const juce::Image& image, int maxSide)
{
    return reduceGreyImage (image, fittedPageSize (image.getWidth(), image.getHeight(), maxSide));
}
} // namespace mv
