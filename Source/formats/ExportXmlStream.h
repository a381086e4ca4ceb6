#pragma once

/** Streams an XML document in exactly the layout of juce::XmlElement::writeTo with a UTF-8
    declaration, a document type, two-space indentation and line feeds.

    Building a juce::XmlElement tree first is far too slow for a long score: every tag name
    goes through the framework's locked string pool and appending a child walks the list of
    its elements. The exporters write their elements straight into the buffer of the string
    they return instead (tens of megabytes for a long score: no second buffer, no copy).

    Escaping follows the framework: ASCII letters, digits, spaces and common punctuation stay
    as they are, "&" "<" ">" and quotes become entities, every other character a numeric
    reference. Characters that XML 1.0 does not allow at all (control characters other than
    tab, line feed and carriage return) are left out so that the file stays readable.

    One document per object; any thread.
*/

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace mv::editor
{
class ExportXmlStream
{
public:
    /** Writes the XML declaration and the given document type line into a buffer of about
        the expected size (it grows when needed). */
    ExportXmlStream (const char* doctype, size_t expectedBytes);

    /** Opens an element; attributes may follow until its first child or end. */
    void open (const char* tag);
    void attribute (const char* name, const juce::String& value);
    void attribute (const char* name, const char* value);
    void attribute (const char* name, int64_t value);

    /** Text content of the innermost open element (which then holds no child element). */
    void text (const juce::String& content);
    void text (const char* content);

    /** Closes the innermost open element: "/>" when it has no content. */
    void close();

    /** A whole element holding text. */
    void leaf (const char* tag, const juce::String& text);
    void leaf (const char* tag, const char* text);
    void leaf (const char* tag, int64_t value);

    /** An element without content: <tag/>. */
    void empty (const char* tag);

    /** Closes every open element, ends the document with a line feed and hands it over. */
    juce::String finish();

private:
    void endStartTag();
    void newLine (size_t depth);
    void escaped (const juce::String& text, bool inAttribute);
    void number (int64_t value);

    void reserve (size_t bytes);
    void put (char c)
    {
        if (size == capacity)
            reserve (size + 1);
        data[size++] = c;
    }
    void put (const char* bytes, size_t count)
    {
        if (size + count > capacity)
            reserve (size + count);
        std::memcpy (data + size, bytes, count);
        size += count;
    }
    void put (const char* text) { put (text, std::strlen (text)); }
    void spaces (size_t count);

    juce::String result;
    char* data = nullptr;
    size_t size = 0, capacity = 0;

    struct Open
    {
        const char* tag;
        bool hasChildren;
    };
    std::vector<Open> stack;
    bool startTagOpen = false;
};
} // namespace mv::editor
