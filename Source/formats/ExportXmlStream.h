#pragma once

/** Streams an XML document in exactly the layout of juce::XmlElement::writeTo with a UTF-8
    declaration, a document type, two-space indentation and line feeds.

    Building a juce::XmlElement tree first is far too slow for a long score: every tag name
    goes through the framework's locked string pool and appending a child walks the list of
    its elements. The exporters write their elements straight into one memory stream instead.

    Escaping follows the framework: ASCII letters, digits, spaces and common punctuation stay
    as they are, "&" "<" ">" and quotes become entities, every other character a numeric
    reference. Characters that XML 1.0 does not allow at all (control characters other than
    tab, line feed and carriage return) are left out so that the file stays readable.

    One document per object; any thread.
*/

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace mv::editor
{
class ExportXmlStream
{
public:
    /** Writes the XML declaration and the given document type line. */
    ExportXmlStream (juce::MemoryOutputStream& output, const char* doctype);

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

    /** Closes every open element and ends the document with a line feed. */
    void finish();

private:
    void endStartTag();
    void newLine (size_t depth);
    void escaped (const juce::String& text, bool inAttribute);
    void number (int64_t value);

    juce::MemoryOutputStream& out;

    struct Open
    {
        const char* tag;
        bool hasChildren;
    };
    std::vector<Open> stack;
    bool startTagOpen = false;
};
} // namespace mv::editor
