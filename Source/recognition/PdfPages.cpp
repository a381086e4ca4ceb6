/*
 * Opens a PDF from a file or from memory and hands its pages, one by one, to a callback as grey
 * images. Both public functions only supply a loader; forEachPage does the work: it opens and
 * checks the document, then for each page computes the pixel size, renders, copies the pixels and
 * calls back. Calls that load, render or free poppler objects run inside a PopplerSession, which
 * holds the one lock and collects messages. The session ends before each callback, so slow work
 * there does not hold up other threads.
 */
#include "PdfPages.h"

#include "i18n/Translation.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace mv
{
namespace
{
// A function-local static is built on first use, and C++ makes that thread-safe.
std::mutex& popplerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Called by poppler with the pointer given to set_debug_error_function; later messages are ignored
// once the text is no longer empty.
void keepFirstMessage (const std::string& message, void* closure)
{
    if (auto* text = static_cast<juce::String*> (closure); text != nullptr && text->isEmpty())
        *text = juce::String::fromUTF8 (message.c_str()).trim();
}

void dropMessage (const std::string&, void*) {}

/** Holds poppler's lock and sends its messages to `messages` (the first one is kept) while it
    lives; poppler's message hook is process-wide, which the lock makes safe. */
class PopplerSession
{
public:
    explicit PopplerSession (juce::String& messages)
        : lock (popplerMutex())
    {
        poppler::set_debug_error_function (keepFirstMessage, &messages);
    }

    // The hook is replaced in the destructor's body, before the lock member is released, so no
    // other thread can find it still pointing at this session's string.
    ~PopplerSession() { poppler::set_debug_error_function (dropMessage, nullptr); }

private:
    std::lock_guard<std::mutex> lock;
};

/** Documents and pages are released under the lock too. */
struct PopplerDeleter
{
    // The mutex is not recursive, so a PopplerPtr must never free its object while the same thread
    // has a session open: it would wait for itself.
    template <typename T>
    void operator() (T* object) const
    {
        juce::String ignored;
        const PopplerSession session (ignored);
        delete object;
    }
};

template <typename T>
using PopplerPtr = std::unique_ptr<T, PopplerDeleter>;

long roundHalfAway (double value) { return std::lround (value); }

/** A page rendered in grey as a page image; rows are padded to bytes_per_row. */
juce::Image pageFromRender (const poppler::image& rendered, int width, int height)
{
    // A failed or unexpected render becomes an invalid image, which the caller reports as an
    // unreadable page; the copy below relies on the width and row size tested here.
    if (!rendered.is_valid() || rendered.width() != width || rendered.height() != height
        || rendered.format() != poppler::image::format_gray8 || rendered.bytes_per_row() < width)
        return {};

    juce::Image page (juce::Image::SingleChannel, width, height, false);
    const juce::Image::BitmapData target (page, juce::Image::BitmapData::writeOnly);
    const auto* data = rendered.const_data();
    // Copied row by row because the two images may pad their rows differently.
    for (int y = 0; y < height; ++y)
        std::memcpy (target.getLinePointer (y), data + (size_t) y * (size_t) rendered.bytes_per_row(),
                     (size_t) width);
    return page;
}

bool forEachPage (const std::function<poppler::document*()>& load, const PageCallback& onPage,
                  juce::String& error, const PageOptions& options, const CancelCallback& cancel)
{
    // Shared by every session of this call, so the text shown is the first message poppler gave,
    // perhaps while it handled an earlier page.
    juce::String messages;
    auto pdfUnreadable = [&]
    {
        error = i18n::translateWithArgs ("PDF illisible (%1)", { messages });
        return false;
    };

    // Declared outside the session's block: on an early return the session is destroyed first, and
    // the deleter can then take the lock.
    PopplerPtr<poppler::document> document;
    int count = 0;
    {
        const PopplerSession session (messages);
        document.reset (load());
        if (document == nullptr)
            return pdfUnreadable();
        if (document->is_locked())
        {
            error = i18n::translate ("Ce PDF est protégé par un mot de passe.");
            return false;
        }
        count = document->pages();
    }

    if (count > options.maxPages)
    {
        error = i18n::translateWithArgs ("PDF trop long : %1 pages (%2 au plus).",
                                         { juce::String (count), juce::String (options.maxPages) });
        return false;
    }
    if (count <= 0)
    {
        error = i18n::translate ("Ce PDF n'a aucune page.");
        return false;
    }

    for (int i = 0; i < count; ++i)
    {
        if (isCancelled (cancel))
            return false;

        poppler::image rendered;
        juce::Point<int> size;
        {
            const PopplerSession session (messages);
            // A plain unique_ptr: it is destroyed before the session declared above it, so the
            // page is already freed under the lock.
            const std::unique_ptr<poppler::page> page (document->create_page (i));
            if (page == nullptr)
                return pdfUnreadable();

            // The box is taken unrotated, so for a quarter turn its sides are swapped before the
            // size is computed.
            const auto box = page->page_rect (poppler::crop_box);
            const auto turn = page->orientation();
            const bool quarterTurn = turn == poppler::page::landscape || turn == poppler::page::seascape;
            const double width = quarterTurn ? box.height() : box.width();
            const double height = quarterTurn ? box.width() : box.height();
            size = pdfPagePixelSize (width, height, options);

            // The whole page lands exactly on size.x × size.y pixels.
            double xres = width > 0 ? size.x * 72.0 / width : 0.0;
            // For an A4 page of 595 × 842 points drawn at 2120 × 3000 pixels, both resolutions
            // come to about 256.5 dpi; they differ slightly because each side was rounded by
            // itself.
            double yres = height > 0 ? size.y * 72.0 / height : 0.0;
            // A side of zero length borrows the other side's resolution; when both are zero, 72 is
            // used for both.
            if (xres <= 0.0)
                xres = yres > 0.0 ? yres : 72.0;
            if (yres <= 0.0)
                yres = xres;

            poppler::page_renderer renderer;
            renderer.set_render_hint (poppler::page_renderer::antialiasing, true);
            renderer.set_render_hint (poppler::page_renderer::text_antialiasing, true);
            renderer.set_paper_color (0xffffffff);
            // Grey straight from poppler: three times faster than colour plus our own
            // conversion, and its weights (0.30, 0.59, 0.11) stay within one level of ours.
            renderer.set_image_format (poppler::image::format_gray8);
            rendered = renderer.render_page (page.get(), xres, yres, 0, 0, size.x, size.y);
        }

        const auto grey = pageFromRender (rendered, size.x, size.y);
        // Lets go of poppler's pixels before the callback, which needs only the copy.
        rendered = poppler::image();
        if (!grey.isValid())
        {
            error = i18n::translateWithArgs ("Page %1 du PDF illisible.", { juce::String (i + 1) });
            return false;
        }
        if (onPage != nullptr && !onPage (grey, i, count))
            return false;
    }
    return true;
}
} // namespace

juce::Point<int> pdfPagePixelSize (double width, double height, const PageOptions& options)
{
    // A4 gives 842 / 595 = 1.415, so 2480 across makes 3510 high; with a longest side of 3000 both
    // shrink by 3000 / 3510, to 2120 × 3000. The clamp below bounds the ratio of an extremely
    // narrow page and turns a negative height into 0, which ends as 1 pixel.
    const double aspect =
        width > 0.0 && std::isfinite (width) && std::isfinite (height) ? height / width : 1.414;
    double w = std::max (options.pdfWidth, 1);
    double h = (double) roundHalfAway (w * std::clamp (aspect, 0.0, 1.0e6));
    const double longest = std::max (w, h);
    if (longest > options.maxSide)
    {
        const double scale = std::max (options.maxSide, 1) / longest;
        w = (double) roundHalfAway (w * scale);
        h = (double) roundHalfAway (h * scale);
    }
    return { (int) std::max (w, 1.0), (int) std::max (h, 1.0) };
}

bool forEachPdfPage (const juce::File& file, const PageCallback& onPage, juce::String& error,
                     const PageOptions& options, const CancelCallback& cancel)
{
    const auto path = file.getFullPathName().toStdString();
    // The loader runs before forEachPage returns, so capturing the local path by reference is
    // sound.
    return forEachPage ([&] { return poppler::document::load_from_file (path); }, onPage, error, options,
                        cancel);
}

bool forEachPdfPageInData (const void* data, size_t size, const PageCallback& onPage, juce::String& error,
                           const PageOptions& options, const CancelCallback& cancel)
{
    // poppler takes the length as an int, so a larger size could not be passed on intact.
    if (size > (size_t) std::numeric_limits<int>::max())
    {
        error = i18n::translateWithArgs ("PDF illisible (%1)", { juce::String() });
        return false;
    }
    return forEachPage (
        [&] { return poppler::document::load_from_raw_data (static_cast<const char*> (data), (int) size); },
        onPage, error, options, cancel);
}
} // namespace mv
