#pragma once

/** The element depth the framework's XML parser would reach on a text, found without
    recursion or allocation by following its own tokenising rules step by step: where it
    reads a quoted attribute value (only after a name and "="), where its closing tags end (at
    the first ">", quotes or not), where it leaves an element without children after a
    malformed attribute, how far its entity reading advances, and the tags it parses out of an
    unknown entity's name. Texts the framework would refuse early give a small depth.

    Used by the guarded parse (ImportXml.h) beside the plain markup count, so that no text can
    make the framework recurse deeper than the count says. Expects the text as the framework
    will see it: valid UTF-8, read up to its end or its first NUL. Any thread. */

#include <string_view>

namespace mv::score
{
struct ParserDepth
{
    int depth = 0;               // deepest level reached (cap + 1 once the cap is passed)
    bool internalSubset = false; // the document type the parser takes holds a "["
    bool endless = false;        // the parser would never finish (an instruction followed by text)
    bool overRun = false;        // the parser would read past the end of a text (a hexadecimal
                                 // reference cut by the end of an entity that holds tags)
};

ParserDepth frameworkParserDepth (std::string_view text, int cap);
} // namespace mv::score
