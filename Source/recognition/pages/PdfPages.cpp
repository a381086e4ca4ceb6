#include "PdfPages.h"

#include "core/Prefault.h"
#include "i18n/Translation.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/uio.h>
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

/** Whether poppler gave a page of that size in grey, with rows of at least its width. */
bool isRenderedAs (const poppler::image& rendered, int width, int height)
{
    return rendered.is_valid() && rendered.width() == width && rendered.height() == height
           && rendered.format() == poppler::image::format_gray8 && rendered.bytes_per_row() >= width;
}

/** A page image to fill, its rows mapped beforehand (on large pages where the system has them):
    fresh memory is otherwise reached one 4 KiB page fault at a time, which on a virtual machine
    costs more than the copy of the rows into it. */
juce::Image freshPageImage (int width, int height)
{
    juce::Image page (juce::Image::SingleChannel, width, height, false);
    const juce::Image::BitmapData rows (page, juce::Image::BitmapData::writeOnly);
    prefaultForWriting (rows.getLinePointer (0), (size_t) rows.lineStride * (size_t) height);
    return page;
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
    if (!isRenderedAs (rendered, drawing.width, drawing.height))
        return {};
    auto page = freshPageImage (drawing.width, drawing.height);
    const juce::Image::BitmapData target (page, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < drawing.height; ++y)
        std::memcpy (target.getLinePointer (y),
                     rendered.const_data() + (size_t) y * (size_t) rendered.bytes_per_row(),
                     (size_t) drawing.width);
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

/** The pixels of a page in rows of `width` bytes laid `stride` apart, seen as one run of
    width × height bytes: the pieces of it from byte `from` on, as many as fit in `room`. */
int rowPieces (const std::uint8_t* rows, size_t stride, int width, int height, size_t from, iovec* pieces,
               int room)
{
    int count = 0;
    for (auto y = (int) (from / (size_t) width); y < height && count < room; ++y)
    {
        const auto skip = count == 0 ? from % (size_t) width : 0;
        // A piece has no read-only form; rows being sent are only read.
        pieces[count++] = { const_cast<std::uint8_t*> (rows) + (size_t) y * stride + skip,
                            (size_t) width - skip };
    }
    return count;
}

// g++ names the address sanitizer with a macro, clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
#else
constexpr bool underAddressSanitizer = false;
#endif

/** The drawing process's way with memory: it keeps the memory of a page for the next ones.

    poppler's page renderer takes a fresh bitmap, its alpha plane and a copy of it for every page
    (three blocks the size of the page's pixels) and frees them after it. The C library gave
    blocks that large back to the system at each free, so every page was laid on new memory a
    4 KiB page fault at a time: on a virtual machine that cost three times the drawing itself.
    Here blocks that large come from the heap, whose free top is kept for the next page and asked
    to be backed by large pages. What is kept is resident memory of this process and counts in
    the next page's budget like the rest: at most a quarter of that budget is kept.

    Under the address sanitizer the allocator is the sanitizer's: these settings would only reach
    the C library's unused heap, so nothing is done. */
class PageMemory
{
public:
    explicit PageMemory (std::int64_t pageBudget)
        : budget (pageBudget)
    {
        if (!cLibraryAllocates)
            return;
        // Free memory of the watching process, inherited: pages taken from it would be copied at
        // their first write, one by one.
        malloc_trim (0);
        freeWhenTrimmed = mallinfo2().fordblks;
    }

    /** Before each page of `pixels` bytes. */
    void prepare (size_t pixels)
    {
        if (!cLibraryAllocates)
            return;
        // Three page-sized blocks and some room, within a quarter of the budget. The C library
        // maps a block of the threshold or more on its own, and refuses a threshold past 32 MiB.
        auto wanted = std::min (4 * pixels, (size_t (32) << 20) - largePage);
        if (budget > 0)
            wanted = std::min (wanted, (size_t) (budget / 4));
        if (wanted > keep)
        {
            keep = wanted;
            mallopt (M_MMAP_THRESHOLD, (int) (keep + largePage));
            mallopt (M_TRIM_THRESHOLD, (int) (keep + keep / 2));
        }
        if (keep < largePage)
            return;

        // A page that left more free memory than that (scattered below blocks still held, where
        // a trim of the top does not reach) gives it all back.
        if (mallinfo2().fordblks > freeWhenTrimmed + keep + keep / 2)
        {
            malloc_trim (0);
            freeWhenTrimmed = mallinfo2().fordblks;
        }

        // The kept top of the heap, asked for large pages; freed at once, it stays the free top
        // the page's blocks are taken from.
        if (void* block = std::malloc (keep))
        {
            const auto first = reinterpret_cast<std::uintptr_t> (block);
            const auto start = (first + largePage - 1) & ~(largePage - 1);
            const auto end = (first + keep) & ~(largePage - 1);
            if (end > start)
                ::madvise (reinterpret_cast<void*> (start), end - start, MADV_HUGEPAGE);
            std::free (block);
        }
    }

private:
    static constexpr bool cLibraryAllocates = !underAddressSanitizer;
    static constexpr std::uintptr_t largePage = std::uintptr_t (2) << 20;
    std::int64_t budget;
    size_t keep = 0;
    size_t freeWhenTrimmed = 0;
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
    draws the page from its own copy of the document, answers one byte and, when the page was
    drawn, sends its rows through the socket straight into the page image made here (rows
    shared between the two processes took a fault for every 4 KiB page in each of them: shared
    memory gets no large pages on common systems); it leaves with _exit when the socket closes.
    After a
    fork of a process with other threads only what no other thread held at that moment may be
    used: no other thread is inside poppler while its lock is held here, and the C library takes
    its allocator's locks around the fork. The memory counted is the resident anonymous memory
    the process adds to what it holds once it has given back the free memory it inherited. */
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
        if (child < 0 && !start())
            return Drawn::failed;
        if (::send (socket, &request, sizeof (request), MSG_NOSIGNAL) != (ssize_t) sizeof (request))
        {
            finish();
            return Drawn::failed;
        }

        // The answer, then the rows: both within the page's time and memory.
        const auto total = (size_t) request.width * (size_t) request.height;
        juce::Image received;
        std::optional<juce::Image::BitmapData> rows;
        size_t got = 0;
        const auto started = std::chrono::steady_clock::now();
        auto nextWatch = started;
        for (;;)
        {
            pollfd answer{ socket, POLLIN, 0 };
            const int ready = ::poll (&answer, 1, 10);
            if (ready < 0 && errno != EINTR)
            {
                finish();
                return Drawn::failed;
            }
            if (ready > 0 && !rows)
            {
                char status = 0;
                if (::recv (socket, &status, 1, 0) != 1)
                {
                    finish(); // the drawing process ended on this page
                    return Drawn::failed;
                }
                if (status != 1)
                    return Drawn::failed;
                received = freshPageImage (request.width, request.height);
                rows.emplace (received, juce::Image::BitmapData::writeOnly);
            }
            else if (ready > 0)
            {
                iovec pieces[256];
                msghdr message{};
                message.msg_iov = pieces;
                message.msg_iovlen = (size_t) rowPieces (rows->getLinePointer (0), (size_t) rows->lineStride,
                                                         request.width, request.height, got, pieces, 256);
                const auto n = ::recvmsg (socket, &message, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                {
                    finish();
                    return Drawn::failed;
                }
                got += n > 0 ? (size_t) n : 0;
                if (got == total)
                {
                    rows.reset();
                    page = received;
                    return Drawn::page;
                }
            }

            // Watched every 10 ms, not at every piece of the rows.
            const auto now = std::chrono::steady_clock::now();
            if (now < nextWatch)
                continue;
            nextWatch = now + std::chrono::milliseconds (10);
            if (isCancelled (cancel))
            {
                finish();
                return Drawn::cancelled;
            }
            const auto elapsed = std::chrono::duration<double, std::milli> (now - started).count();
            const auto added = anonymousBytes (child) - heldAtStart;
            if ((options.pdfPageMilliseconds > 0 && elapsed > options.pdfPageMilliseconds)
                || (options.pdfPageBytes > 0 && heldAtStart >= 0 && added > options.pdfPageBytes))
            {
                finish();
                return Drawn::overBudget;
            }
        }
    }

private:
    bool start()
    {
        {
            // Under poppler's lock, which every drawing process is forked under, so that no other
            // one holds this one's end of the socket (its end of file is how a crash is seen).
            juce::String ignored;
            const PopplerSession session (ignored);
            int ends[2] = { -1, -1 };
            if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
                return false;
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
        }

        // The drawing process answers once it has given back the free memory it inherited: what
        // it holds then is what its pages are counted from.
        pollfd answer{ socket, POLLIN, 0 };
        int ready = 0;
        while (
            (ready = ::poll (&answer, 1, options.pdfPageMilliseconds > 0 ? options.pdfPageMilliseconds : -1))
                < 0
            && errno == EINTR)
        {
        }
        char started = 0;
        if (ready != 1 || ::recv (socket, &started, 1, 0) != 1)
        {
            finish();
            return false;
        }
        heldAtStart = anonymousBytes (child);
        return true;
    }

    /** The drawing process's whole life. */
    [[noreturn]] void serve (int requests)
    {
        PageMemory memory (options.pdfPageBytes);
        if (const char started = 1; ::write (requests, &started, 1) != 1)
            ::_exit (0);
        for (PageRequest request;
             ::read (requests, &request, sizeof (request)) == (ssize_t) sizeof (request);)
        {
            memory.prepare ((size_t) request.width * (size_t) request.height);
            std::unique_ptr<poppler::page> drawn (document.create_page (request.index));
            const auto rendered =
                drawn == nullptr
                    ? poppler::image()
                    : renderPage ({ drawn.get(), request.xres, request.yres, request.width, request.height });
            const bool ok = isRenderedAs (rendered, request.width, request.height);
            const char status = ok ? 1 : 0;
            if (::write (requests, &status, 1) != 1 || (ok && !sendRows (requests, rendered)))
                break;
        }
        ::_exit (0);
    }

    /** The rows of the rendered page, without poppler's padding. */
    static bool sendRows (int to, const poppler::image& rendered)
    {
        const auto total = (size_t) rendered.width() * (size_t) rendered.height();
        for (size_t sent = 0; sent < total;)
        {
            iovec pieces[256];
            msghdr message{};
            message.msg_iov = pieces;
            message.msg_iovlen = (size_t) rowPieces (
                reinterpret_cast<const std::uint8_t*> (rendered.const_data()),
                (size_t) rendered.bytes_per_row(), rendered.width(), rendered.height(), sent, pieces, 256);
            const auto n = ::sendmsg (to, &message, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += (size_t) n;
        }
        return true;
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
    pid_t child = -1;
    int socket = -1;
    std::int64_t heldAtStart = 0;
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
