#include "ImportXml.h"

#include "ParseFailure.h"
#include "ScoreFile.h"
#include "XmlParserDepth.h"
#include "i18n/Translation.h"

#include <algorithm>
#include <limits>

namespace mv::score
{
namespace
{
constexpr auto npos = std::string_view::npos;

bool startsWithIgnoringCase (std::string_view text, size_t at, std::string_view prefix)
{
    if (text.size() - at < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        auto c = text[at + i];
        if (c >= 'a' && c <= 'z')
            c = (char) (c - 'a' + 'A');
        if (c != prefix[i])
            return false;
    }
    return true;
}

size_t endAfter (std::string_view text, size_t from, std::string_view terminator)
{
    const auto found = text.find (terminator, from);
    return found == npos ? text.size() : found + terminator.size();
}

struct MarkupDepth
{
    int depth = 0;
    bool internalSubset = false;
    std::int64_t nodes = 0;      // elements, and runs of text that are not only white space
    std::int64_t attributes = 0; // quoted values inside tags
};

bool isXmlSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/** The plain markup count: tags between "<" and the first ">" outside quotes, comments, CDATA
    sections, processing instructions and declarations passed over. Counts the document's
    elements, texts and attributes on the way, and stops as soon as the depth passes `cap` or
    a count passes `maxCount`. */
MarkupDepth markupDepth (std::string_view text, int cap, std::int64_t maxCount)
{
    MarkupDepth result;
    int depth = 0;
    size_t i = 0;
    bool textRun = false; // a text that is not only white space since the last markup
    while (i < text.size())
    {
        if (text[i] != '<')
        {
            if (!textRun && !isXmlSpace (text[i]))
            {
                textRun = true;
                if (++result.nodes > maxCount)
                    return result;
            }
            ++i;
            continue;
        }
        textRun = false;

        if (text.substr (i).starts_with ("<!--"))
        {
            i = endAfter (text, i + 4, "-->");
            continue;
        }
        if (text.substr (i).starts_with ("<![CDATA["))
        {
            if (++result.nodes > maxCount)
                return result;
            i = endAfter (text, i + 9, "]]>");
            continue;
        }
        if (text.substr (i).starts_with ("<?"))
        {
            i = endAfter (text, i + 2, "?>");
            continue;
        }

        if (text.substr (i).starts_with ("<!"))
        {
            // A declaration ends at the first ">" outside quotes and outside its "[ ]" subset.
            auto end = text.size();
            int brackets = 0;
            char quote = 0;
            for (auto k = i + 2; k < text.size(); ++k)
            {
                const auto c = text[k];
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '[')
                    ++brackets;
                else if (c == ']')
                    --brackets;
                else if (c == '>' && brackets < 1)
                {
                    end = k + 1;
                    break;
                }
            }

            // A document type holding a bracket anywhere may declare entities: refused whole.
            // (The framework's own reading of the prolog's document type, which ends it
            // differently, is checked by frameworkParserDepth.)
            if (startsWithIgnoringCase (text, i, "<!DOCTYPE") && text.substr (i, end - i).find ('[') != npos)
            {
                result.internalSubset = true;
                return result;
            }
            i = end;
            continue;
        }

        // A tag: to the first ">" outside quotes.
        char quote = 0;
        char previous = 0;
        auto k = i + 1;
        for (; k < text.size(); ++k)
        {
            const auto c = text[k];
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
                ++result.attributes;
            }
            else if (c == '>')
                break;
            previous = c;
        }

        if (i + 1 < text.size() && text[i + 1] == '/')
        {
            depth = std::max (0, depth - 1);
        }
        else
        {
            if (++result.nodes > maxCount || result.attributes > maxCount)
                return result;
            if (previous != '/' || k >= text.size())
            {
                result.depth = std::max (result.depth, ++depth);
                if (result.depth > cap)
                    return result;
            }
        }
        i = k + 1;
    }
    return result;
}

struct Nesting
{
    int depth = 0;
    bool internalSubset = false;
    bool endless = false;
    bool overRun = false;
    bool tooLarge = false;
};

Nesting nesting (std::string_view text, int cap, std::int64_t maxCount)
{
    const auto markup = markupDepth (text, cap, maxCount);
    if (markup.internalSubset)
        return { markup.depth, true, false, false, false };
    if (markup.nodes > maxCount || markup.attributes > maxCount)
        return { 0, false, false, false, true };
    const auto parser = frameworkParserDepth (text, cap);
    return { std::min (std::max (markup.depth, parser.depth), cap + 1), parser.internalSubset, parser.endless,
             parser.overRun, false };
}

bool isAsciiOrValidText (const juce::String& text)
{
    const auto* raw = text.toRawUTF8();
    return !(raw[0] == '\xef' && raw[1] == '\xbb' && raw[2] == '\xbf')
           && juce::CharPointer_UTF8::isValidString (raw, (int) text.getNumBytesAsUTF8());
}
} // namespace

int xmlNestingDepth (std::string_view text, int cap)
{
    return nesting (text, cap, std::numeric_limits<std::int64_t>::max()).depth;
}

std::int64_t xmlCountLimit (size_t textBytes)
{
    return std::min (maxXmlNodes, minXmlCountLimit + (std::int64_t) (textBytes / xmlBytesPerNode));
}

juce::String unreadableXmlMessage (const juce::String& detail)
{
    return i18n::translateWithArgs ("XML illisible : %1", { detail });
}

ParsedXml parseXml (const juce::String& original)
{
    // The framework's walk assumes valid UTF-8 (it steps over the bytes a lead byte announces),
    // and a leading byte-order mark would stop it: both are settled first.
    auto text = original;
    if (!isAsciiOrValidText (text))
        text = decodeScoreText (original.toRawUTF8(), original.getNumBytesAsUTF8());

    // The framework's reading of a hexadecimal character reference steps one character past
    // the reference's end even at the end of the text; a trailing space keeps it inside.
    text << " ";

    const std::string_view view (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto found = nesting (view, maxXmlNesting, xmlCountLimit (original.getNumBytesAsUTF8()));
    if (found.tooLarge)
        throw XmlTooLarge();
    if (found.internalSubset)
        fail (unreadableXmlMessage (tr ("les déclarations internes de DOCTYPE ne sont pas acceptées")));
    if (found.endless)
        fail (unreadableXmlMessage (tr ("instruction de traitement suivie de texte dans un élément")));
    if (found.overRun)
        fail (unreadableXmlMessage (tr ("référence de caractère inachevée")));
    if (found.depth > maxXmlNesting)
        fail (i18n::translateWithArgs ("XML imbriqué sur plus de %1 niveaux : fichier refusé.",
                                       { juce::String (maxXmlNesting) }));

    juce::XmlDocument document (text);
    ParsedXml parsed;
    parsed.root = document.getDocumentElement();
    if (parsed.root == nullptr)
    {
        parsed.error = document.getLastParseError();
        if (parsed.error.isEmpty()) // text that holds no element at all
            parsed.error = tr ("aucun élément XML");
    }
    return parsed;
}
} // namespace mv::score
