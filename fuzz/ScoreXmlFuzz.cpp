// Fuzz entry for the guarded XML parse of score import: any bytes must end in a root element,
// a parser message, a ParseFailure or XmlTooLarge, never in a crash, a sanitizer report or
// unbounded work.
#include "formats/ImportXml.h"
#include "formats/ParseFailure.h"
#include "formats/ScoreFile.h"
#include "formats/XmlLookup.h"

#include <clocale>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The program runs with a UTF-8 character type; the framework's white space and letter
    // tests depend on it.
    static const bool localeSet = std::setlocale (LC_CTYPE, "C.UTF-8") != nullptr;
    (void) localeSet;

    // The raw bytes as the depth scan may be handed them, then the text as the readers do.
    (void) mv::score::xmlNestingDepth (std::string_view (reinterpret_cast<const char*> (data), size),
                                       mv::score::maxXmlNesting);
    try
    {
        const auto parsed = mv::score::parseXml (mv::score::decodeScoreText (data, size));
        if (parsed.root != nullptr)
            (void) mv::score::childText (*parsed.root, "work").length();
    }
    catch (const mv::score::ParseFailure&)
    {
    }
    catch (const mv::score::XmlTooLarge&)
    {
    }
    return 0;
}
