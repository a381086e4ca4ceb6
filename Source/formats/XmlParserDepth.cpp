#include "XmlParserDepth.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>

namespace mv::score
{
namespace
{
/** Walks the text as the framework's XmlDocument does (its readNextElement, readChildElements,
    readQuotedString, readEntity and skipNextWhiteSpace), keeping only the depth. */
class DepthWalk
{
public:
    DepthWalk (std::string_view textToWalk, int depthCap, int startDepth, ParserDepth& outcome)
        : text (textToWalk.substr (0, std::min (textToWalk.size(), textToWalk.find ('\0'))))
        , cap (depthCap)
        , depth (startDepth)
        , result (outcome)
    {
    }

    /** Header, document type and the root element. */
    void document()
    {
        if (text.empty())
            return;

        skipWhiteSpace();
        if (startsWith ("<?xml"))
        {
            const auto end = text.find ("?>", pos);
            if (end == std::string_view::npos)
                return;
            pos = end + 2;
            skipWhiteSpace();
        }

        if (startsWith ("<!DOCTYPE"))
        {
            pos += 9;
            const auto start = pos;
            for (int open = 1; open > 0;)
            {
                const auto c = readNextChar();
                if (outOfData)
                    return;
                if (c == '<')
                    ++open;
                else if (c == '>')
                    --open;
            }
            if (text.substr (start, pos - start).find ('[') != std::string_view::npos)
                result.internalSubset = true;
        }

        readElement();
    }

    /** What the parser does with the text of an entity that starts with a tag. */
    void elementSequence()
    {
        while (!capped() && readElement())
        {
        }
    }

    /** Past the cap, or at a point where the parser would never finish: nothing more to learn. */
    bool capped() const { return result.depth > cap || result.endless || result.overRun; }

private:
    enum class Opened
    {
        none,       // no element: not a tag, or a tag without a name
        noChildren, // an empty-element tag, or one the parser leaves after a bad attribute
        withContent // the parser now reads its children
    };

    std::string_view text;
    size_t pos = 0;
    bool outOfData = false;
    const int cap;
    int depth;
    ParserDepth& result;

    unsigned char byteAt (size_t offset) const
    {
        return pos + offset < text.size() ? (unsigned char) text[pos + offset] : 0;
    }

    bool startsWith (std::string_view prefix) const { return text.substr (pos).starts_with (prefix); }

    size_t charLength() const
    {
        const auto lead = byteAt (0);
        size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
        return std::min (length, text.size() - std::min (pos, text.size()));
    }

    /** The character at the position, decoded as the framework decodes UTF-8 (0 at the end). */
    juce::juce_wchar charAt() const
    {
        const auto lead = byteAt (0);
        if (lead < 0x80)
            return lead;

        uint32_t value = lead, mask = 0x7f, bit = 0x40;
        size_t extra = 0;
        while ((value & bit) != 0 && bit > 0x8)
        {
            mask >>= 1;
            ++extra;
            bit >>= 1;
        }
        value &= mask;
        for (size_t i = 1; i <= extra; ++i)
        {
            const auto next = byteAt (i);
            if ((next & 0xc0) != 0x80)
                break;
            value = (value << 6) | (next & 0x3f);
        }
        return (juce::juce_wchar) value;
    }

    void advance()
    {
        if (pos < text.size())
            pos += std::max<size_t> (1, charLength());
    }

    juce::juce_wchar readNextChar()
    {
        const auto c = charAt();
        if (c == 0)
            outOfData = true;
        else
            advance();
        return c;
    }

    static bool isIdentifierChar (juce::juce_wchar c)
    {
        if (c < 0x80)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                   || c == '-' || c == ':' || c == '.';
        return c >= 160 && juce::CharacterFunctions::isLetterOrDigit (c);
    }

    static bool isWhiteSpace (juce::juce_wchar c)
    {
        return c < 0x80 ? (c == ' ' || (c >= 9 && c <= 13)) : juce::CharacterFunctions::isWhitespace (c);
    }

    void skipToEndOfToken()
    {
        while (isIdentifierChar (charAt()))
            advance();
    }

    void skipWhiteSpace()
    {
        for (;;)
        {
            while (pos < text.size() && isWhiteSpace (charAt()))
                advance();

            if (pos >= text.size())
            {
                outOfData = true;
                return;
            }

            if (byteAt (0) == '<')
            {
                if (byteAt (1) == '!' && byteAt (2) == '-' && byteAt (3) == '-')
                {
                    pos += 4;
                    const auto close = text.find ("-->", pos);
                    if (close == std::string_view::npos)
                    {
                        outOfData = true;
                        return;
                    }
                    pos = close + 3;
                    continue;
                }

                if (byteAt (1) == '?')
                {
                    pos += 2;
                    const auto close = text.find ("?>", pos);
                    if (close == std::string_view::npos)
                    {
                        outOfData = true;
                        return;
                    }
                    pos = close + 2;
                    continue;
                }
            }
            return;
        }
    }

    /** Moves past an entity as the parser does; gives the span of an unknown entity's name
        (the parser's text for it), empty otherwise. */
    std::string_view readEntity()
    {
        advance(); // the ampersand
        const auto matches = [this] (std::string_view word)
        {
            for (size_t i = 0; i < word.size(); ++i)
                if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) byteAt (i))
                    != (juce::juce_wchar) word[i])
                    return false;
            return true;
        };

        for (std::string_view word : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (matches (word))
            {
                pos += word.size();
                return {};
            }
        }

        if (byteAt (0) == '#')
        {
            advance();
            if (byteAt (0) == 'x' || byteAt (0) == 'X')
            {
                advance();
                for (int digits = 0; byteAt (0) != ';';)
                {
                    if (juce::CharacterFunctions::getHexDigitValue (charAt()) < 0 || ++digits > 8)
                        break;
                    advance();
                }
                // The parser steps over the character that ended the reference even when it
                // is the end of the text, and reads on beyond it.
                if (pos >= text.size())
                {
                    result.overRun = true;
                    return {};
                }
                advance();
            }
            else if (byteAt (0) >= '0' && byteAt (0) <= '9')
            {
                for (int digits = 0;;)
                {
                    if (pos >= text.size())
                        return {};
                    if (byteAt (0) == ';' || ++digits > 12)
                        break;
                    advance();
                }
                advance();
            }
            return {};
        }

        const auto close = text.find (';', pos);
        if (close == std::string_view::npos)
        {
            outOfData = true;
            return {};
        }
        const auto name = text.substr (pos, close - pos);
        pos = close + 1;
        return name;
    }

    void readQuotedString()
    {
        const auto quote = readNextChar();
        while (!outOfData)
        {
            const auto c = charAt();
            if (c == 0)
            {
                outOfData = true;
                return;
            }
            if (c == quote)
            {
                advance();
                return;
            }
            if (c == '&')
            {
                readEntity();
                continue;
            }
            while (!outOfData)
            {
                const auto d = charAt();
                if (d == quote || d == '&')
                    break;
                if (d == 0)
                    outOfData = true;
                else
                    advance();
            }
        }
    }

    /** At "<": the parser's reading of a start tag. */
    Opened openTag()
    {
        advance();
        auto nameStart = pos;
        skipToEndOfToken();
        if (pos == nameStart)
        {
            skipWhiteSpace();
            nameStart = pos;
            skipToEndOfToken();
            if (pos == nameStart)
                return Opened::none;
        }

        for (;;)
        {
            skipWhiteSpace();
            const auto c = charAt();

            if (c == '/' && byteAt (1) == '>')
            {
                pos += 2;
                return Opened::noChildren;
            }

            if (c == '>')
            {
                advance();
                ++depth;
                result.depth = std::max (result.depth, depth);
                return Opened::withContent;
            }

            if (!isIdentifierChar (c))
                return Opened::noChildren;

            skipToEndOfToken();
            skipWhiteSpace();
            if (readNextChar() != '=')
                return Opened::noChildren;

            skipWhiteSpace();
            const auto next = charAt();
            if (next != '"' && next != '\'')
                return Opened::noChildren;

            readQuotedString();
        }
    }

    /** The parser's readNextElement with its children; false when it gives no element. */
    bool readElement()
    {
        skipWhiteSpace();
        if (outOfData || byteAt (0) != '<')
            return false;

        const auto base = depth;
        const auto opened = openTag();
        if (opened == Opened::none)
            return false;

        while (depth > base && !capped())
        {
            if (!readContent())
                return true; // the parser stops reading here; nothing deeper follows
        }
        return true;
    }

    /** One step of an element's children; false once the parser would read no further. */
    bool readContent()
    {
        const auto before = pos;
        skipWhiteSpace();
        if (outOfData)
            return false;

        if (byteAt (0) == '<')
        {
            if (byteAt (1) == '/')
            {
                const auto close = text.find ('>', pos);
                if (close != std::string_view::npos)
                    pos = close + 1;
                --depth;
                return true;
            }

            if (byteAt (1) == '!' && text.substr (pos + 2).starts_with ("[CDATA["))
            {
                pos += 9;
                const auto close = text.find ("]]>", pos);
                if (close == std::string_view::npos)
                {
                    outOfData = true;
                    return true;
                }
                pos = close + 3;
                return true;
            }

            if (openTag() == Opened::none)
                --depth; // the parser ends this element's children there
            return true;
        }

        // A block of text, read from before its leading white space.
        pos = before;
        for (;;)
        {
            const auto c = byteAt (0);
            if (pos >= text.size())
            {
                outOfData = true;
                return false;
            }

            if (c == '<')
            {
                if (byteAt (1) == '!' && byteAt (2) == '-' && byteAt (3) == '-')
                {
                    pos += 4;
                    const auto close = text.find ("-->", pos);
                    if (close == std::string_view::npos)
                    {
                        outOfData = true;
                        return false;
                    }
                    pos = close + 3;
                    continue;
                }

                // A processing instruction followed by text: the parser's white-space skip
                // passes over the instruction, its text reading stops at it, and it turns
                // between the two for ever.
                if (pos == before)
                {
                    result.endless = true;
                    return false;
                }
                return true;
            }

            if (c == '&')
            {
                const auto name = readEntity();
                // An unknown entity stands for its own name, and a name starting with a tag
                // is parsed as elements at this depth.
                if (name.size() > 1 && name.front() == '<')
                {
                    DepthWalk inner (name, cap, depth, result);
                    inner.elementSequence();
                    if (capped())
                    {
                        outOfData = true;
                        return false;
                    }
                }
                continue;
            }

            advance();
        }
    }
};
} // namespace

ParserDepth frameworkParserDepth (std::string_view text, int cap)
{
    ParserDepth result;
    DepthWalk walk (text, cap, 0, result);
    walk.document();
    result.depth = std::min (result.depth, cap + 1);
    return result;
}
} // namespace mv::score
