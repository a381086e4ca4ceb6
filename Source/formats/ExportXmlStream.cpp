/*
 * Writes XML text element by element straight into the buffer of the string it returns. Each
 * open() pushes a tag on a stack and leaves its start tag unfinished, so attributes can still be
 * added; the next child, text or close() decides how it ends. All output goes through put() and
 * spaces(), which call reserve() when the buffer is full. Calls must nest as the elements do, and
 * finish() comes last, since it gives the buffer away.
 */
#include "formats/ExportXmlStream.h"

#include <algorithm>
#include <charconv>

#if JUCE_LINUX
#include <sys/mman.h>
#endif

namespace mv::editor
{
namespace
{
/** The characters the framework's writer leaves as they are. */
bool isPlain (juce::juce_wchar c)
{
    // Characters missing from this list, "^" for instance, are written as references even though
    // they are ASCII.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || (c < 128 && juce::CharPointer_ASCII (" .,;:-()_+=?!$#@[]/|*%~{}'\\").indexOf (c) >= 0);
}

bool isAllowedInXml (juce::juce_wchar c)
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    // Surrogate halves and the two noncharacters are excluded along with values beyond Unicode.
    return !(c >= 0xd800 && c <= 0xdfff) && c != 0xfffe && c != 0xffff && c <= 0x10ffff;
}
} // namespace

ExportXmlStream::ExportXmlStream (const char* doctype, size_t expectedBytes)
{
    reserve (expectedBytes);
    put ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n");
    put (doctype);
    put ('\n');
}

void ExportXmlStream::reserve (size_t bytes)
{
    // The string's own buffer is written in place; growing it keeps what is written.
    const auto wanted = std::max ({ bytes, capacity * 2, (size_t) 4096 });
    // At least doubling keeps the number of copies small: a full buffer of 4096 grows to 8192. The
    // block may move, so data has to be fetched again afterwards.
    result.preallocateBytes (wanted + 1);
    data = const_cast<char*> (result.getCharPointer().getAddress());
    capacity = wanted;

#if JUCE_LINUX
    // A long score fills tens of megabytes: in huge pages that costs a few hundred page
    // faults instead of thousands (a hint; ignored where the system does not support it).
    constexpr uintptr_t hugePage = 2 << 20;
    if (capacity >= 4 * hugePage)
    {
        // Only whole huge pages in the part not yet written are named: the start is rounded up and
        // the end down. The comparison below keeps the unsigned difference from wrapping when no
        // whole page fits.
        const auto first = ((uintptr_t) data + size + hugePage - 1) & ~(hugePage - 1);
        const auto last = ((uintptr_t) data + capacity) & ~(hugePage - 1);
        if (last > first)
            madvise ((void*) first, last - first, MADV_HUGEPAGE);
    }
#endif
}

void ExportXmlStream::spaces (size_t count)
{
    if (size + count > capacity)
        reserve (size + count);
    std::memset (data + size, ' ', count);
    size += count;
}

void ExportXmlStream::endStartTag()
{
    // The ">" is held back until content arrives, which lets close() write "/>" for an element
    // that never got any.
    if (startTagOpen)
    {
        put ('>');
        startTagOpen = false;
    }
}

void ExportXmlStream::newLine (size_t depth)
{
    put ('\n');
    spaces (depth * 2);
}

void ExportXmlStream::open (const char* tag)
{
    endStartTag();
    // The root skips this, as the constructor has already ended the line before it. The depth is
    // taken before the push, so a child of the root is indented by two spaces.
    if (!stack.empty())
    {
        stack.back().hasChildren = true;
        newLine (stack.size());
    }
    put ('<');
    put (tag);
    // Only the pointer is stored, so the tag text must stay valid until close() writes it again.
    stack.push_back ({ tag, false });
    startTagOpen = true;
}

// Valid only between open() and the element's first content; later the text would land inside the
// element. This is not checked.
void ExportXmlStream::attribute (const char* name, const juce::String& value)
{
    put (' ');
    put (name);
    put ("=\"", 2);
    escaped (value, true);
    put ('"');
}

void ExportXmlStream::attribute (const char* name, const char* value)
{
    put (' ');
    put (name);
    put ("=\"", 2);
    put (value); // fixed texts of the format, plain already
    put ('"');
}

void ExportXmlStream::attribute (const char* name, int64_t value)
{
    put (' ');
    put (name);
    put ("=\"", 2);
    number (value);
    put ('"');
}

void ExportXmlStream::text (const juce::String& content)
{
    // This happens even for an empty text, so such a leaf becomes <tag></tag>, while empty() gives
    // <tag/>.
    endStartTag();
    escaped (content, false);
}

void ExportXmlStream::text (const char* content)
{
    endStartTag();
    put (content); // fixed texts of the format, plain already
}

void ExportXmlStream::close()
{
    jassert (!stack.empty());
    // Copied, because pop_back() destroys the entry.
    const auto element = stack.back();
    stack.pop_back();

    if (startTagOpen)
    {
        put ("/>", 2);
        startTagOpen = false;
        return;
    }

    // After the pop the stack size is the element's own depth, which lines its end tag up with its
    // start tag. Text-only elements stay on one line, so no white space is added to their text.
    if (element.hasChildren)
        newLine (stack.size());
    put ("</", 2);
    put (element.tag);
    put ('>');
}

void ExportXmlStream::leaf (const char* tag, const juce::String& content)
{
    open (tag);
    text (content);
    close();
}

void ExportXmlStream::leaf (const char* tag, const char* content)
{
    open (tag);
    text (content);
    close();
}

void ExportXmlStream::leaf (const char* tag, int64_t value)
{
    open (tag);
    // number() does not finish the start tag itself, unlike text().
    endStartTag();
    number (value);
    close();
}

void ExportXmlStream::empty (const char* tag)
{
    open (tag);
    close();
}

juce::String ExportXmlStream::finish()
{
    while (!stack.empty())
        close();
    put ('\n');
    put ('\0'); // the string ends here: nothing written holds a zero byte
    // The buffer now belongs to the returned string, so no pointer to it is kept.
    data = nullptr;
    size = capacity = 0;
    return std::move (result);
}

void ExportXmlStream::number (int64_t value)
{
    // The longest value, the lowest int64_t, takes 20 characters. std::to_chars adds no
    // terminating zero, hence the explicit length.
    char buffer[24];
    const auto end = std::to_chars (buffer, buffer + sizeof (buffer), value);
    put (buffer, (size_t) (end.ptr - buffer));
}

void ExportXmlStream::escaped (const juce::String& content, bool inAttribute)
{
    auto t = content.getCharPointer();
    for (;;)
    {
        // Reads a whole code point, not a byte, so "é" becomes the single reference "&#233;".
        const auto c = t.getAndAdvance();
        if (c == 0)
            break;

        if (isPlain (c))
        {
            put ((char) c);
            continue;
        }

        switch (c)
        {
            case '&':
                put ("&amp;", 5);
                break;
            case '"':
                put ("&quot;", 6);
                break;
            case '>':
                put ("&gt;", 4);
                break;
            case '<':
                put ("&lt;", 4);
                break;
            case '\n':
            case '\r':
                if (!inAttribute)
                {
                    put ((char) c);
                    break;
                }
                // XML parsers turn a raw line break in an attribute into a space, so there it is
                // written as "&#10;" or "&#13;".
                [[fallthrough]];
            default:
                if (isAllowedInXml (c))
                {
                    put ("&#", 2);
                    number ((int64_t) c);
                    put (';');
                }
                break;
        }
    }
}
} // namespace mv::editor
