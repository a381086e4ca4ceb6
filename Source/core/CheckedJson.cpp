/*
 * Parses JSON text into a juce::var under limits on size and nesting, and reports the kind and
 * byte offset of a fault instead of a partial value. A juce::String or a file becomes bytes for
 * the string_view parse(), which settles size and UTF-8 before parseChecked() runs a Reader. The
 * Reader descends recursively: any() chooses by the first character, and object() and array() call
 * it back, all moving the one cursor pos. A fault in the grammar throws a Failure, which
 * parseChecked() catches and turns into a result.
 */
#include "CheckedJson.h"

#include "BoundedFileRead.h"
#include "CheckedUtf8.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace mv::json
{
namespace
{
// Thrown by Reader::fail() to leave any depth of recursion at once.
struct Failure
{
    Fault fault;
    size_t offset;
};

// Reads one document from text it does not own, which must outlive the Reader. Each parsing method
// starts at its first character and leaves pos just past its last, or throws with pos at the place
// to report; that is why several of them move pos back before calling fail().
class Reader
{
public:
    Reader (std::string_view textToRead, int depthLimit)
        : text (textToRead)
        , maxDepth (depthLimit)
    {
    }

    juce::var document()
    {
        skipWhitespace();
        auto value = any (0);
        skipWhitespace();
        // Anything after the value is refused: in "1 2" the fault is at offset 2.
        if (pos != text.size())
            fail (Fault::syntax);
        return value;
    }

private:
    std::string_view text;
    size_t pos = 0;
    int maxDepth;
    std::string buffer; // reused by every string

    [[noreturn]] void fail (Fault fault) const { throw Failure{ fault, pos }; }

    bool atEnd() const noexcept { return pos >= text.size(); }
    // The '\0' given at the end matches no token, so callers comparing with one need no separate
    // end test.
    char peek() const noexcept { return atEnd() ? '\0' : text[pos]; }

    void skipWhitespace() noexcept
    {
        while (!atEnd() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
            ++pos;
    }

    void expectWord (std::string_view word)
    {
        // substr() stops at the end of the text, so a cut "tru" differs from "true" and fails at
        // its t.
        if (text.substr (pos, word.size()) != word)
            fail (Fault::syntax);
        pos += word.size();
    }

    juce::var any (int depth)
    {
        switch (peek())
        {
            case '{':
                return object (depth + 1);
            case '[':
                return array (depth + 1);
            case '"':
                return juce::var (string());
            case 't':
                expectWord ("true");
                return juce::var (true);
            case 'f':
                expectWord ("false");
                return juce::var (false);
            case 'n':
                expectWord ("null");
                return {};
            // Whatever starts no other value goes to number(), which refuses it unless it begins
            // with a digit, or a minus and a digit; empty text is refused there too.
            default:
                return number();
        }
    }

    juce::var object (int depth)
    {
        // The outermost container has depth 1: with maxDepth 1, {} passes and {"a":[]} fails at
        // the inner bracket. The check also bounds how much stack the recursion can use.
        if (depth > maxDepth)
            fail (Fault::tooDeep);
        ++pos; // {

        // The Ptr frees the half-built object if a member throws; the var returned holds its own
        // reference.
        juce::DynamicObject::Ptr result (new juce::DynamicObject());
        skipWhitespace();
        if (peek() == '}')
        {
            ++pos;
            return juce::var (result.get());
        }

        for (;;)
        {
            skipWhitespace();
            if (peek() != '"')
                fail (Fault::syntax);
            const auto keyStart = pos;
            const auto key = string();
            // An Identifier cannot be empty; juce::JSON refuses such a key too.
            if (key.isEmpty())
            {
                pos = keyStart;
                fail (Fault::syntax);
            }

            skipWhitespace();
            if (peek() != ':')
                fail (Fault::syntax);
            ++pos;
            skipWhitespace();
            // key was copied out of buffer, so a string value may reuse buffer here. A repeated
            // key keeps its last value.
            result->setProperty (juce::Identifier (key), any (depth));

            skipWhitespace();
            if (peek() == ',')
            {
                // The next turn insists on a quote, so {"a":1,} fails at its closing brace, offset
                // 7.
                ++pos;
                continue;
            }
            if (peek() == '}')
            {
                ++pos;
                return juce::var (result.get());
            }
            fail (Fault::syntax);
        }
    }

    juce::var array (int depth)
    {
        if (depth > maxDepth)
            fail (Fault::tooDeep);
        ++pos; // [

        juce::Array<juce::var> result;
        skipWhitespace();
        if (peek() == ']')
        {
            ++pos;
            return juce::var (std::move (result));
        }

        for (;;)
        {
            skipWhitespace();
            // After a comma a value is required, so "[1,]" fails at the closing bracket.
            result.add (any (depth));
            skipWhitespace();
            if (peek() == ',')
            {
                ++pos;
                continue;
            }
            if (peek() == ']')
            {
                ++pos;
                return juce::var (std::move (result));
            }
            fail (Fault::syntax);
        }
    }

    // Reads four hex digits, most significant first: 00E9 gives 14 * 16 + 9 = 233. With too few
    // characters left the fault is at the first digit, otherwise at the wrong character.
    int hexQuad()
    {
        if (text.size() - pos < 4)
            fail (Fault::syntax);
        int value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const char c = text[pos++];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
            {
                --pos;
                fail (Fault::syntax);
            }
            value = value * 16 + digit;
        }
        return value;
    }

    // Four bytes suffice, as c is at most 0x10FFFF and surrogates were replaced before the call;
    // write() adds no terminator.
    void appendUtf8 (juce::juce_wchar c)
    {
        char bytes[4];
        const auto count = juce::CharPointer_UTF8::getBytesRequiredFor (c);
        juce::CharPointer_UTF8 (bytes).write (c);
        buffer.append (bytes, count);
    }

    // Expects pos on the opening quote and gathers the decoded text in buffer. Raw control
    // characters other than NUL, such as a newline, are kept as they stand.
    juce::String string()
    {
        ++pos; // opening quote
        buffer.clear();
        for (;;)
        {
            // Copy the plain run in one go; the text was checked as UTF-8 as a whole.
            const auto runStart = pos;
            while (!atEnd() && text[pos] != '"' && text[pos] != '\\' && text[pos] != '\0')
                ++pos;
            buffer.append (text.data() + runStart, pos - runStart);

            // An unclosed string and a raw NUL both fail; juce::String ends at its first NUL, so
            // the text after one would be lost.
            if (atEnd() || text[pos] == '\0')
                fail (Fault::syntax);
            if (text[pos] == '"')
            {
                ++pos;
                return juce::String::fromUTF8 (buffer.data(), (int) buffer.size());
            }

            ++pos; // backslash
            if (atEnd())
                fail (Fault::syntax);
            const char escape = text[pos++];
            switch (escape)
            {
                case '"':
                case '\\':
                case '/':
                    buffer.push_back (escape);
                    break;
                case 'a': // not JSON, but juce::JSON::toString writes it for U+0007
                    buffer.push_back ('\a');
                    break;
                case 'b':
                    buffer.push_back ('\b');
                    break;
                case 'f':
                    buffer.push_back ('\f');
                    break;
                case 'n':
                    buffer.push_back ('\n');
                    break;
                case 'r':
                    buffer.push_back ('\r');
                    break;
                case 't':
                    buffer.push_back ('\t');
                    break;
                case 'u':
                {
                    const auto escapeStart = pos - 2;
                    int c = hexQuad();
                    // An escaped NUL is refused for the same reason as a raw one, with the fault
                    // at its backslash.
                    if (c == 0)
                    {
                        pos = escapeStart;
                        fail (Fault::syntax);
                    }
                    // A high surrogate joins the low one escaped right after it: D83D and DE00
                    // give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    if (c >= 0xD800 && c <= 0xDBFF && text.substr (pos, 2) == "\\u")
                    {
                        const auto save = pos;
                        pos += 2;
                        const int low = hexQuad();
                        if (low >= 0xDC00 && low <= 0xDFFF)
                            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                        else
                            pos = save; // the next escape stands alone
                    }
                    // A surrogate left unpaired, high or low, is no character and has no valid
                    // UTF-8 form, so U+FFFD replaces it.
                    if (c >= 0xD800 && c <= 0xDFFF)
                        c = 0xFFFD;
                    appendUtf8 ((juce::juce_wchar) c);
                    break;
                }
                default:
                    pos -= 2;
                    fail (Fault::syntax);
            }
        }
    }

    // Walks the JSON grammar by hand before converting, because std::from_chars alone would take
    // forms such as "1." or "007". An integer becomes an int, or an int64 when too wide for one; a
    // fraction or an exponent makes a double, even for 1e2.
    juce::var number()
    {
        const auto start = pos;
        if (peek() == '-')
            ++pos;

        const auto digitsStart = pos;
        // A leading zero stands alone: "012" ends after the 0, and the 1 is left for the caller to
        // refuse.
        if (peek() == '0')
            ++pos;
        else if (isDigit (peek()))
            while (isDigit (peek()))
                ++pos;
        else
        {
            pos = start;
            fail (Fault::syntax);
        }
        const auto digitsEnd = pos;

        bool integer = true;
        size_t fractionStart = pos, fractionEnd = pos;
        if (peek() == '.')
        {
            integer = false;
            fractionStart = ++pos;
            if (!isDigit (peek()))
                fail (Fault::syntax);
            while (isDigit (peek()))
                ++pos;
            fractionEnd = pos;
        }

        long long exponent = 0;
        if (peek() == 'e' || peek() == 'E')
        {
            integer = false;
            ++pos;
            bool negative = false;
            if (peek() == '+' || peek() == '-')
                negative = text[pos++] == '-';
            if (!isDigit (peek()))
                fail (Fault::syntax);
            while (isDigit (peek()))
            {
                // Saturates: only the sign and the size matter past the double range.
                exponent = std::min (exponent * 10 + (text[pos] - '0'), 1000000000LL);
                ++pos;
            }
            if (negative)
                exponent = -exponent;
        }

        const char* first = text.data() + start;
        const char* last = text.data() + pos;

        if (integer)
        {
            juce::int64 value = 0;
            const auto [end, ec] = std::from_chars (first, last, value);
            // 9223372036854775808 is one past int64 and is refused rather than rounded to a
            // double.
            if (ec != std::errc() || end != last)
            {
                pos = start;
                fail (Fault::badNumber);
            }
            if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
                return juce::var ((int) value);
            return juce::var (value);
        }

        double value = 0.0;
        const auto [end, ec] = std::from_chars (first, last, value);
        if (ec == std::errc::result_out_of_range)
        {
            // Past the range of double: too large is refused, too small is zero. The place of
            // the first significant digit and the exponent tell which.
            long long magnitude = 0;
            // Digits before the point count upward: 1e400 has magnitude 1, and 1 + 400 > 0 means
            // too large.
            if (text[digitsStart] != '0')
                magnitude = (long long) (digitsEnd - digitsStart);
            else
            {
                auto i = fractionStart;
                while (i < fractionEnd && text[i] == '0')
                    ++i;
                // Zeros right after the point count downward: 0.001e-400 gives -2 - 400, so zero,
                // while 0.001e400 gives 398, so refused.
                magnitude = -(long long) (i - fractionStart);
            }
            if (magnitude + exponent > 0)
            {
                pos = start;
                fail (Fault::badNumber);
            }
            // The sign survives as negative zero.
            return juce::var (text[start] == '-' ? -0.0 : 0.0);
        }
        if (ec != std::errc() || end != last || !std::isfinite (value))
        {
            pos = start;
            fail (Fault::badNumber);
        }
        return juce::var (value);
    }

    static bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
};

// Expects well-formed UTF-8, which parse() has seen to, except for text over the cap, which is
// refused here unread.
Parsed parseChecked (std::string_view utf8Text, const Limits& limits)
{
    Parsed result;
    if (utf8Text.size() > limits.maxBytes)
    {
        result.fault = Fault::tooBig;
        result.offset = limits.maxBytes;
        return result;
    }

    try
    {
        result.value = Reader (utf8Text, limits.maxDepth).document();
    }
    catch (const Failure& failure)
    {
        result.value = juce::var();
        result.fault = failure.fault;
        result.offset = failure.offset;
    }
    return result;
}

/** The offset of the first ill-formed sequence. */
size_t firstBadByte (std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size())
    {
        const auto length = utf8SequenceLength (bytes.substr (i));
        // A length of 0 marks an ill-formed sequence; stepping by it would never end.
        if (length == 0)
            return i;
        i += length;
    }
    return i;
}
} // namespace

Parsed parse (std::string_view utf8Text, const Limits& limits)
{
    // Size goes first so that oversized text is not scanned for UTF-8; parseChecked() then reports
    // tooBig.
    if (utf8Text.size() > limits.maxBytes)
        return parseChecked (utf8Text, limits);

    if (!isValidUtf8 (utf8Text))
    {
        if (!limits.repairUtf8)
        {
            Parsed result;
            result.fault = Fault::badUtf8;
            result.offset = firstBadByte (utf8Text);
            return result;
        }
        const auto fixed = repairedUtf8 (utf8Text);
        auto fixedLimits = limits;
        // The given bytes already met the cap, so a repair that lengthens them must not bring
        // tooBig. Fault offsets then count in the repaired text, not in the given one.
        fixedLimits.maxBytes = std::max (limits.maxBytes, fixed.size());
        return parseChecked (fixed, fixedLimits);
    }
    return parseChecked (utf8Text, limits);
}

Parsed parse (const juce::String& text, const Limits& limits)
{
    // The bytes belong to text, which lives through the call; the strings in the result are
    // copies.
    const auto bytes = text.toRawUTF8();
    return parse (std::string_view (bytes, text.getNumBytesAsUTF8()), limits);
}

Parsed parseFile (const juce::File& file, const Limits& limits)
{
    Parsed result;
    // Missing, non-regular and unreadable files all come out as unreadable; of the read faults
    // only tooBig is told apart.
    result.fault = Fault::unreadable;
    const auto read = readBoundedFile (file, limits.maxBytes);
    if (read.fault == BoundedFileRead::Fault::tooBig)
    {
        result.fault = Fault::tooBig;
        result.offset = limits.maxBytes;
        return result;
    }
    if (!read.ok())
        return result;
    return parse (std::string_view (read.bytes), limits);
}
} // namespace mv::json
