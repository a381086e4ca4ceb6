#include "PdfPages.h"

#include "i18n/Translation.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mv
{
namespace
{
std::mutex& popplerMutex()
{
    static std::mutex mutex;
    return mutex;
}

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

    ~PopplerSession() { poppler::set_debug_error_function (dropMessage, nullptr); }

private:
    std::lock_guard<std::mutex> lock;
};

/** Documents and pages are released under the lock too. */
struct PopplerDeleter
{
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

/** Copies a page rendered in grey, whose rows are padded to bytes_per_row, into rows of
    `width` bytes; false when poppler gave nothing of that size and format. */
bool copyRendered (const poppler::image& rendered, int width, int height, std::uint8_t* out, size_t stride)
{
    if (!rendered.is_valid() || rendered.width() != width || rendered.height() != height
        || rendered.format() != poppler::image::format_gray8 || rendered.bytes_per_row() < width)
        return false;
    const auto* data = rendered.const_data();
    for (int y = 0; y < height; ++y)
        std::memcpy (out + (size_t) y * stride, data + (size_t) y * (size_t) rendered.bytes_per_row(),
                     (size_t) width);
    return true;
}

/** One page to draw: exactly width × height pixels at these resolutions. */
struct PageDrawing
{
    poppler::page* page = nullptr;
    double xres = 72.0, yres = 72.0;
    int width = 1, height = 1;
};

poppler::image renderPage (const PageDrawing& drawing)
{
    poppler::page_renderer renderer;
    renderer.set_render_hint (poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint (poppler::page_renderer::text_antialiasing, true);
    renderer.set_paper_color (0xffffffff);
    // Grey straight from poppler: three times faster than colour plus our own conversion, and
    // its weights (0.30, 0.59, 0.11) stay within one level of ours.
    renderer.set_image_format (poppler::image::format_gray8);
    return renderer.render_page (drawing.page, drawing.xres, drawing.yres, 0, 0, drawing.width,
                                 drawing.height);
}

/** The page as a page image, drawn here (under the poppler lock); invalid when poppler gives
    nothing usable. */
juce::Image drawPage (const PageDrawing& drawing)
{
    const auto rendered = renderPage (drawing);
    juce::Image page (juce::Image::SingleChannel, drawing.width, drawing.height, false);
    const juce::Image::BitmapData target (page, juce::Image::BitmapData::writeOnly);
    if (!copyRendered (rendered, drawing.width, drawing.height, target.getLinePointer (0),
                       (size_t) target.lineStride))
        return {};
    return page;
}

enum class Drawn
{
    page,
    overBudget,
    failed,
    cancelled
};

/** Resident anonymous memory of a process (its heap and the like), from /proc; -1 when it
    cannot be read. */
std::int64_t anonymousBytes (pid_t pid)
{
    const auto path = "/proc/" + std::to_string (pid) + "/status";
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[4096];
    const auto got = ::read (fd, text, sizeof (text) - 1);
    ::close (fd);
    if (got <= 0)
        return -1;
    text[got] = '\0';
    const char* line = std::strstr (text, "RssAnon:");
    return line == nullptr ? -1 : std::strtoll (line + 8, nullptr, 10) * 1024;
}

/** Memory shared with the drawing process, which writes the page's rows into it. */
class SharedRows
{
public:
    explicit SharedRows (size_t size)
        : bytes (size)
        , data (::mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))
    {
    }

    ~SharedRows()
    {
        if (isValid())
            ::munmap (data, bytes);
    }

    SharedRows (const SharedRows&) = delete;
    SharedRows& operator= (const SharedRows&) = delete;

    bool isValid() const { return data != MAP_FAILED; }
    size_t size() const { return bytes; }
    std::uint8_t* rows() const { return static_cast<std::uint8_t*> (data); }

private:
    size_t bytes;
    void* data;
};

/** What the watching process asks the drawing process for: one page, drawn to exactly width ×
    height pixels at these resolutions. */
struct PageRequest
{
    int index = 0;
    double xres = 72.0, yres = 72.0;
    int width = 1, height = 1;
};

/** Draws the document's pages in a process of its own, watched from here: a page is dropped
    when its drawing runs past the time or the memory of `options` (poppler has no way to stop a
    drawing, and a single drawing operator over a huge path can take minutes and gigabytes),
    and a crash of poppler's on a damaged page stays in that process.

    One process draws page after page, as a page renderer run on the whole file does: a
    process forked for every page started each one cold (its allocations on fresh pages,
    poppler's and the font engine's state made anew) and cost twice the drawing itself. A
    process stopped or lost on a page is replaced for the next one.

    The process is a fork of this one that only draws: it reads a request from its socket,
    draws the page from its own copy of the document, copies the rows into memory shared with
    this process, answers one byte, and leaves with _exit when the socket closes. After a fork
    of a process with other threads only what no other thread held at that moment may be used:
    no other thread is inside poppler while its lock is held here, and the C library takes its
    allocator's locks around the fork. The memory counted is the resident anonymous memory the
    process adds to what it shares with this one. */
class DrawingProcess
{
public:
    DrawingProcess (poppler::document& pdf, const PageOptions& pageOptions)
        : document (pdf)
        , options (pageOptions)
    {
    }

    ~DrawingProcess() { finish(); }

    DrawingProcess (const DrawingProcess&) = delete;
    DrawingProcess& operator= (const DrawingProcess&) = delete;

    Drawn draw (const PageRequest& request, const CancelCallback& cancel, juce::Image& page)
    {
        // The rows are shared before the fork: a larger page than the process has room for
        // (pages of one file are mostly of one size) takes a new process.
        const auto bytes = (size_t) request.width * (size_t) request.height;
        if (shared == nullptr || bytes > shared->size())
        {
            finish();
            shared = std::make_unique<SharedRows> (bytes);
            if (!shared->isValid())
            {
                shared.reset();
                return Drawn::failed;
            }
        }
        if (child < 0 && !start())
            return Drawn::failed;
        if (::send (socket, &request, sizeof (request), MSG_NOSIGNAL) != (ssize_t) sizeof (request))
        {
            finish();
            return Drawn::failed;
        }

        const auto started = std::chrono::steady_clock::now();
        for (;;)
        {
            pollfd answer{ socket, POLLIN, 0 };
            const int ready = ::poll (&answer, 1, 10);
            if (ready < 0 && errno != EINTR)
            {
                finish();
                return Drawn::failed;
            }
            if (ready > 0)
            {
                char status = 0;
                if (::recv (socket, &status, 1, 0) != 1)
                {
                    finish(); // the drawing process ended on this page
                    return Drawn::failed;
                }
                if (status != 1)
                    return Drawn::failed;
                page = juce::Image (juce::Image::SingleChannel, request.width, request.height, false);
                const juce::Image::BitmapData rows (page, juce::Image::BitmapData::writeOnly);
                for (int y = 0; y < request.height; ++y)
                    std::memcpy (rows.getLinePointer (y),
                                 shared->rows() + (size_t) y * (size_t) request.width,
                                 (size_t) request.width);
                return Drawn::page;
            }

            if (isCancelled (cancel))
            {
                finish();
                return Drawn::cancelled;
            }
            const auto elapsed =
                std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started)
                    .count();
            const auto added = anonymousBytes (child) - sharedAtFork;
            if ((options.pdfPageMilliseconds > 0 && elapsed > options.pdfPageMilliseconds)
                || (options.pdfPageBytes > 0 && sharedAtFork >= 0 && added > options.pdfPageBytes))
            {
                finish();
                return Drawn::overBudget;
            }
        }
    }

private:
    bool start()
    {
        // Under poppler's lock, which every drawing process is forked under, so that no other
        // one holds this one's end of the socket (its end of file is how a crash is seen).
        juce::String ignored;
        const PopplerSession session (ignored);
        int ends[2] = { -1, -1 };
        if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return false;
        sharedAtFork = anonymousBytes (::getpid());
        child = ::fork();
        if (child == 0)
        {
            ::close (ends[0]);
            serve (ends[1]);
        }
        ::close (ends[1]);
        if (child < 0)
        {
            ::close (ends[0]);
            return false;
        }
        socket = ends[0];
        return true;
    }

    /** The drawing process's whole life. */
    [[noreturn]] void serve (int requests)
    {
        for (PageRequest request;
             ::read (requests, &request, sizeof (request)) == (ssize_t) sizeof (request);)
        {
            std::unique_ptr<poppler::page> drawn (document.create_page (request.index));
            const bool ok =
                drawn != nullptr && (size_t) request.width * (size_t) request.height <= shared->size()
                && copyRendered (
                    renderPage ({ drawn.get(), request.xres, request.yres, request.width, request.height }),
                    request.width, request.height, shared->rows(), (size_t) request.width);
            const char status = ok ? 1 : 0;
            if (::write (requests, &status, 1) != 1)
                break;
        }
        ::_exit (0);
    }

    /** Ends the drawing process, whatever it was doing (between pages it holds nothing). */
    void finish()
    {
        if (child < 0)
            return;
        ::kill (child, SIGKILL);
        ::close (socket);
        socket = -1;
        int ignored = 0;
        while (::waitpid (child, &ignored, 0) < 0 && errno == EINTR)
        {
        }
        child = -1;
    }

    poppler::document& document;
    const PageOptions options;
    std::unique_ptr<SharedRows> shared;
    pid_t child = -1;
    int socket = -1;
    std::int64_t sharedAtFork = 0;
};

bool forEachPage (const std::function<poppler::document*()>& load, const PageCallback& onPage,
                  juce::String& error, const PageOptions& options, const CancelCallback& cancel,
                  juce::StringArray* leftOut)
{
    juce::String messages;
    auto pdfUnreadable = [&]
    {
        error = i18n::translateWithArgs ("PDF illisible (%1)", { messages });
        return false;
    };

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

    const bool budgeted = options.pdfPageMilliseconds > 0 || options.pdfPageBytes > 0;
    std::unique_ptr<DrawingProcess> drawer;
    if (budgeted)
        drawer = std::make_unique<DrawingProcess> (*document, options);
    juce::StringArray notes;
    int delivered = 0;
    for (int i = 0; i < count; ++i)
    {
        if (isCancelled (cancel))
            return false;

        PopplerPtr<poppler::page> page;
        PageDrawing drawing;
        juce::Image grey;
        {
            const PopplerSession session (messages);
            page.reset (document->create_page (i));
            if (page == nullptr)
                return pdfUnreadable();

            const auto box = page->page_rect (poppler::crop_box);
            const auto turn = page->orientation();
            const bool quarterTurn = turn == poppler::page::landscape || turn == poppler::page::seascape;
            const double width = quarterTurn ? box.height() : box.width();
            const double height = quarterTurn ? box.width() : box.height();
            const auto size = pdfPagePixelSize (width, height, options);

            // The whole page lands exactly on size.x × size.y pixels.
            double xres = width > 0 ? size.x * 72.0 / width : 0.0;
            double yres = height > 0 ? size.y * 72.0 / height : 0.0;
            if (xres <= 0.0)
                xres = yres > 0.0 ? yres : 72.0;
            if (yres <= 0.0)
                yres = xres;
            drawing = { page.get(), xres, yres, size.x, size.y };

            if (!budgeted)
                grey = drawPage (drawing);
        }

        const auto drawn = budgeted ? drawer->draw (
                               { i, drawing.xres, drawing.yres, drawing.width, drawing.height }, cancel, grey)
                           : grey.isValid() ? Drawn::page
                                            : Drawn::failed;
        page.reset();
        if (drawn == Drawn::cancelled)
            return false;
        if (drawn != Drawn::page)
        {
            const auto number = juce::String (i + 1);
            notes.add (drawn == Drawn::overBudget
                           ? i18n::translateWithArgs (
                               "Page %1 du PDF trop lourde à dessiner : laissée de côté.", { number })
                           : i18n::translateWithArgs ("Page %1 du PDF illisible.", { number }));
            continue;
        }
        ++delivered;
        if (onPage != nullptr && !onPage (grey, i, count))
            return false;
    }

    if (leftOut != nullptr)
        leftOut->addArray (notes);
    if (delivered == 0)
    {
        error = notes[0];
        return false;
    }
    return true;
}
} // namespace

juce::Point<int> pdfPagePixelSize (double width, double height, const PageOptions& options)
{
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
                     const PageOptions& options, const CancelCallback& cancel, juce::StringArray* leftOut)
{
    const auto path = file.getFullPathName().toStdString();
    return forEachPage ([&] { return poppler::document::load_from_file (path); }, onPage, error, options,
                        cancel, leftOut);
}

bool forEachPdfPageInData (const void* data, size_t size, const PageCallback& onPage, juce::String& error,
                           const PageOptions& options, const CancelCallback& cancel,
                           juce::StringArray* leftOut)
{
    if (size > (size_t) std::numeric_limits<int>::max())
    {
        error = i18n::translateWithArgs ("PDF illisible (%1)", { juce::String() });
        return false;
    }
    return forEachPage (
        [&] { return poppler::document::load_from_raw_data (static_cast<const char*> (data), (int) size); },
        onPage, error, options, cancel, leftOut);
}
} // namespace mv
