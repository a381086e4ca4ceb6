#include "formats/ExportXmlStream.h"

#include <charconv>

namespace mv::editor
{
namespace
{
/** The characters the framework's writer leaves as they are. */
bool isPlain (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || (c < 128 && juce::CharPointer_ASCII (" .,;:-()_+=?!$#@[]/|*%~{}'\\").indexOf (c) >= 0);
}

bool isAllowedInXml (juce::juce_wchar c)
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    return !(c >= 0xd800 && c <= 0xdfff) && c != 0xfffe && c != 0xffff && c <= 0x10ffff;
}
} // namespace

ExportXmlStream::ExportXmlStream (juce::MemoryOutputStream& output, const char* doctype)
    : out (output)
{
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n" << doctype << "\n";
}

void ExportXmlStream::endStartTag()
{
    if (startTagOpen)
    {
        out.writeByte ('>');
        startTagOpen = false;
    }
}

void ExportXmlStream::newLine (size_t depth)
{
    out.writeByte ('\n');
    out.writeRepeatedByte (' ', depth * 2);
}

void ExportXmlStream::open (const char* tag)
{
    endStartTag();
    if (!stack.empty())
    {
        stack.back().hasChildren = true;
        newLine (stack.size());
    }
    out.writeByte ('<');
    out << tag;
    stack.push_back ({ tag, false });
    startTagOpen = true;
}

void ExportXmlStream::attribute (const char* name, const juce::String& value)
{
    out.writeByte (' ');
    out << name;
    out.write ("=\"", 2);
    escaped (value, true);
    out.writeByte ('"');
}

void ExportXmlStream::attribute (const char* name, const char* value)
{
    out.writeByte (' ');
    out << name;
    out.write ("=\"", 2);
    out << value; // fixed texts of the format, plain already
    out.writeByte ('"');
}

void ExportXmlStream::attribute (const char* name, int64_t value)
{
    out.writeByte (' ');
    out << name;
    out.write ("=\"", 2);
    number (value);
    out.writeByte ('"');
}

void ExportXmlStream::close()
{
    jassert (!stack.empty());
    const auto element = stack.back();
    stack.pop_back();

    if (startTagOpen)
    {
        out.write ("/>", 2);
        startTagOpen = false;
        return;
    }

    if (element.hasChildren)
        newLine (stack.size());
    out.write ("</", 2);
    out << element.tag;
    out.writeByte ('>');
}

void ExportXmlStream::text (const juce::String& content)
{
    endStartTag();
    escaped (content, false);
}

void ExportXmlStream::text (const char* content)
{
    endStartTag();
    out << content; // fixed texts of the format, plain already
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
    endStartTag();
    number (value);
    close();
}

void ExportXmlStream::empty (const char* tag)
{
    open (tag);
    close();
}

void ExportXmlStream::finish()
{
    while (!stack.empty())
        close();
    out.writeByte ('\n');
}

void ExportXmlStream::number (int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    out.write (buffer, (size_t) (result.ptr - buffer));
}

void ExportXmlStream::escaped (const juce::String& text, bool inAttribute)
{
    auto t = text.getCharPointer();
    for (;;)
    {
        const auto c = t.getAndAdvance();
        if (c == 0)
            break;

        if (isPlain (c))
        {
            out.writeByte ((char) c);
            continue;
        }

        switch (c)
        {
            case '&':
                out << "&amp;";
                break;
            case '"':
                out << "&quot;";
                break;
            case '>':
                out << "&gt;";
                break;
            case '<':
                out << "&lt;";
                break;
            case '\n':
            case '\r':
                if (!inAttribute)
                {
                    out.writeByte ((char) c);
                    break;
                }
                [[fallthrough]];
            default:
                if (isAllowedInXml (c))
                {
                    out.write ("&#", 2);
                    number ((int64_t) c);
                    out.writeByte (';');
                }
                break;
        }
    }
}
} // namespace mv::editor
