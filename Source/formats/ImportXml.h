#pragma once

/** The XML parse of score import, guarded against hostile documents.

    The framework's parser recurses once per nesting level and expands entities declared in a
    document type's internal subset without any limit, so a few hundred bytes can exhaust the
    stack or the memory. parseXml() therefore looks at the text first, in two linear passes
    without allocation:
    - a DOCTYPE declaration holding a "[" (an internal subset, or a bracket anywhere in it) is
      refused: real scores carry only an external one;
    - text nested deeper than 64 levels is refused;
    - a processing instruction followed by text inside an element is refused: the framework's
      parser would turn on it for ever;
    - a hexadecimal character reference cut by the end of an entity's text is refused: the
      framework's parser would read past the end of its memory (the text itself gets a trailing
      space so that the same cannot happen at its own end).
    - a text with more elements, texts or attributes than xmlCountLimit() allows is refused
      with XmlTooLarge, before anything is built: the framework's document takes about 150
      bytes of memory for each, so a 16 MiB text of "a<b/>" would need well over a gigabyte.
    Only then is the text parsed, always from memory: the framework's file-based parse would
    read a SYSTEM document type named by the document as a file beside it.

    The nesting is the larger of two counts: the plain markup reading (comments, CDATA
    sections, processing instructions and declarations pass over; quoted attribute values may
    hold ">"; empty-element and closing tags never raise the depth, which never goes below 0)
    and a second reading that follows the framework's own tokenising rules, so that markup the
    framework would still descend into (a quote outside an attribute value, an entity name
    holding tags, a closing tag with quotes) cannot hide depth from the check. Any thread. */

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace mv::score
{
inline constexpr int maxXmlNesting = 64;

/** The document's elements plus its texts (runs of text that are not only white space) are
    limited, and separately its attributes, in proportion to the text: a score's text spends 8
    to 20 bytes on each, a hostile one as few as 2.5 ("a<b/>"), and the framework's document
    takes about 150 bytes of memory for each. One per 6 bytes keeps a document within about 25
    times its text; the absolute limit keeps any document under about a gigabyte, with room
    for the largest scores the import takes (100,000 notes and 20,000 measures written in full
    come to about 3 million elements and texts). */
inline constexpr std::int64_t xmlBytesPerNode = 6;
inline constexpr std::int64_t minXmlCountLimit = 4096; // small texts: no ratio matters
inline constexpr std::int64_t maxXmlNodes = 4'000'000;

/** The limit of each count for a text of this many bytes (UTF-8). */
std::int64_t xmlCountLimit (size_t textBytes);

/** Raised by parseXml() for a text over the count limits. A standard length error and not a
    ParseFailure: each reading entry point turns it into its own "too large" message
    (ImportGuard.h: "Fichier MusicXML invalide ou trop gros." and the like). */
struct XmlTooLarge : std::length_error
{
    XmlTooLarge()
        : std::length_error ("XML document over its element limits")
    {
    }
};

struct ParsedXml
{
    std::unique_ptr<juce::XmlElement> root; // null when the parser refused the text
    juce::String error;                     // why, when root is null ("aucun élément XML" at worst)
};

/** The deepest element nesting of the text, stopping as soon as it passes `cap` (the answer is
    then cap + 1). Linear, no allocation. */
int xmlNestingDepth (std::string_view text, int cap);

/** Parses the text. Raises ParseFailure with "XML imbriqué sur plus de %1 niveaux : fichier
    refusé." (64) for deeper text, and "XML illisible : %1" with a short reason for the other
    refusals above, and XmlTooLarge for a text over the count limits. A text the parser cannot
    read gives no root and the parser's message (readers show it as "XML illisible : %1"). */
ParsedXml parseXml (const juce::String& text);

/** "XML illisible : %1" with the detail, translated: the readers' message for a text the
    parser refused. */
juce::String unreadableXmlMessage (const juce::String& detail);
} // namespace mv::score
