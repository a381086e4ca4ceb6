/*
 * Cuts a Luam source text into tokens, one per call, in a single forward pass. The public call
 * passes the blanks, then lets step() choose a reader from the first byte, again and again until
 * one has produced a token, since comments produce none. The readers share the position and the
 * line count, and each leaves the position just past what it read. A token's text is a view, into
 * the source or, when escapes had to be decoded, into a store the lexer owns until it is released;
 * both must outlive the tokens.
 */
#include "Numbers.h"
#include "Syntax.h"

#include "i18n/Translation.h"

#include <cstring>

namespace mv
{
namespace
{
bool isSpace (unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit (unsigned char c) { return c >= '0' && c <= '9'; }

bool isLetter (unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Operators come out one character at a time, so "==" makes two tokens. Characters not listed,
// such as "!" or "@", end in the unexpected character fault.
bool isPunctuation (unsigned char c)
{
    // The list the format names: 23 characters.
    switch (c)
    {
        case '(':
        case ')':
        case '{':
        case '}':
        case '[':
        case ']':
        case ',':
        case ';':
        case '=':
        case '+':
        case '-':
        case '*':
        case '/':
        case '%':
        case '^':
        case '.':
        case '<':
        case '>':
        case '~':
        case '#':
        case '&':
        case '|':
        case ':':
            return true;
        default:
            return false;
    }
}

/** The character shown in "unexpected character" messages: a whole UTF-8 character when one
    starts here, control bytes as \xNN (a zero byte cannot travel in a text). */
juce::String describeCharacter (std::string_view source, size_t pos)
{
    const auto c = (unsigned char) source[pos];

    if (c >= 0x80)
    {
        // The first byte tells the length: 0xC3, which begins "é", gives 2. A continuation byte
        // (0x80 to 0xBF) gives 1 and, like a cut or invalid sequence, falls through to the \xNN
        // form.
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length > 1 && pos + length <= source.size())
        {
            const auto bytes = source.substr (pos, length);
            if (juce::CharPointer_UTF8::isValidString (bytes.data(), (int) length))
                return luamText (bytes);
        }
    }

    if (c < 0x20 || c >= 0x7F)
        return juce::String ("\\x") + juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();

    return juce::String::charToString ((juce::juce_wchar) c);
}

/** A zero byte cannot travel in a text of the program (it would end it there, silently losing
    the rest), and the writer never writes one: a text holding one is refused. */
void refuseZeroByte (std::string_view text, int line)
{
    if (text.find ('\0') != std::string_view::npos)
        failAt (line, i18n::translate ("caractère nul dans un texte"));
}

} // namespace

LuamLexer::LuamLexer (std::string_view text)
    : source (text)
{
}

LuamToken LuamLexer::next()
{
    LuamToken read;
    next (read);
    return read;
}

void LuamLexer::next (LuamToken& into)
{
    // Points at the caller's token for the length of this call; add() writes through it.
    token = &into;
    produced = false;
    while (!produced)
    {
        // The blanks between tokens are passed here rather than by a call of step() each:
        // outside its texts they are most of a file's bytes.
        while (pos < source.size() && isSpace ((unsigned char) source[pos]))
            if (source[pos++] == '\n')
                ++line;

        if (pos >= source.size())
        {
            // The position stays at the end of the source, so later calls come back here and give
            // the end token again.
            into = { LuamToken::Kind::end, {}, 0.0, line };
            break;
        }
        step();
    }
}

std::unique_ptr<char[]> LuamLexer::releaseDecodedTexts() { return std::move (decodedTexts); }

void LuamLexer::step()
{
    const auto c = (unsigned char) source[pos];

    if (c == '\n')
    {
        ++line;
        ++pos;
        return;
    }

    if (isSpace (c))
    {
        ++pos;
        return;
    }

    // Must come before the punctuation test, which would make two "-" tokens of a comment's
    // opening. A single "-" stays punctuation: "-5" gives a sign and the number 5.
    if (c == '-' && peekByte (1) == '-')
    {
        skipComment();
        return;
    }

    if (isLetter (c) || c == '_')
    {
        const auto start = pos;
        while (pos < source.size()
               && (isLetter ((unsigned char) source[pos]) || isDigit ((unsigned char) source[pos])
                   || source[pos] == '_'))
            ++pos;
        add (LuamToken::Kind::name, source.substr (start, pos - start));
        return;
    }

    // A point begins a number only when a digit follows: ".5" is a number, "." alone is
    // punctuation.
    if (isDigit (c) || (c == '.' && isDigit ((unsigned char) peekByte (1))))
    {
        readNumber();
        return;
    }

    if (c == '"' || c == '\'')
    {
        readQuotedText ((char) c);
        return;
    }

    if (c == '[')
    {
        // Without a second "[" after the optional "=" signs, nothing has been consumed and the "["
        // goes on to be punctuation.
        if (const auto level = longBracketLevel(); level >= 0)
        {
            const auto startLine = line;
            const auto content = readLongBracket ((size_t) level);
            refuseZeroByte (content, startLine);
            add (LuamToken::Kind::text, content);
            token->line = startLine;
            return;
        }
    }

    if (isPunctuation (c))
    {
        add (LuamToken::Kind::punctuation, source.substr (pos, 1));
        ++pos;
        return;
    }

    failAt (line,
            i18n::translateWithArgs ("caractère inattendu « %1 »", { describeCharacter (source, pos) }));
}

char LuamLexer::peekByte (size_t ahead) const
{
    return pos + ahead < source.size() ? source[pos + ahead] : '\0';
}

// Stamps the line reached so far, which is the token's first line only if the token stays on one
// line. The readers of texts therefore put their starting line back after calling it.
void LuamLexer::add (LuamToken::Kind kind, std::string_view text, double number)
{
    *token = { kind, text, number, line };
    produced = true;
}

/** At a "[": the number of "=" of an opening long bracket, or -1 when there is none. */
long LuamLexer::longBracketLevel() const
{
    // Only looks ahead, leaving pos alone. For "[==[" at 0, p stops at 3 and the level is 3 - 0 -
    // 1 = 2.
    size_t p = pos + 1;
    while (p < source.size() && source[p] == '=')
        ++p;
    return p < source.size() && source[p] == '[' ? (long) (p - pos - 1) : -1;
}

/** At the "[" of an opening long bracket of that level: its content, as written. */
std::string_view LuamLexer::readLongBracket (size_t level)
{
    const auto startLine = line;
    pos += level + 2;

    // A line end right after the opening bracket is not part of the content, as in Lua, but its
    // "\n" still counts as a line.
    if (pos < source.size() && source[pos] == '\r')
        ++pos;
    if (pos < source.size() && source[pos] == '\n')
    {
        ++pos;
        ++line;
    }

    // The closing bracket needs the same number of "=", so "]]" inside a "[==[" text is plain
    // content.
    std::string closing ("]");
    closing.append (level, '=');
    closing += ']';

    const auto end = source.find (closing, pos);
    if (end == std::string_view::npos)
        failAt (startLine, i18n::translate ("texte ou commentaire long non fermé"));

    const auto content = source.substr (pos, end - pos);
    for (auto ch : content)
        if (ch == '\n')
            ++line;

    pos = end + closing.size();
    return content;
}

void LuamLexer::skipComment()
{
    pos += 2;

    if (pos < source.size() && source[pos] == '[')
    {
        if (const auto level = longBracketLevel(); level >= 0)
        {
            readLongBracket ((size_t) level);
            return;
        }
    }

    // Stops on the line end without passing it, so that next() counts the line.
    const auto end = source.find ('\n', pos);
    pos = end == std::string_view::npos ? source.size() : end;
}

void LuamLexer::readNumber()
{
    // Refused by name first; otherwise "0x10" would be read as the number 0 followed by the name
    // x10.
    if (source[pos] == '0' && (peekByte (1) == 'x' || peekByte (1) == 'X'))
        unsupportedLuamFeature (line, i18n::translate ("nombre hexadécimal"));

    const auto start = pos;
    // Takes digits and points without counting the points, so that "1.2.3" is refused as one
    // malformed number instead of splitting into 1.2 and .3.
    while (pos < source.size() && (isDigit ((unsigned char) source[pos]) || source[pos] == '.'))
        ++pos;

    if (pos < source.size() && (source[pos] == 'e' || source[pos] == 'E'))
    {
        // The exponent is taken only when it has a digit: "1e+5" is one number, while "1e" gives 1
        // and then the name e.
        auto p = pos + 1;
        if (p < source.size() && (source[p] == '+' || source[p] == '-'))
            ++p;
        if (p < source.size() && isDigit ((unsigned char) source[p]))
        {
            while (p < source.size() && isDigit ((unsigned char) source[p]))
                ++p;
            pos = p;
        }
    }

    const auto text = source.substr (start, pos - start);
    const auto read = readCNumber (text);
    if (read.used != text.size())
        failAt (line, i18n::translateWithArgs ("nombre mal formé : %1", { luamText (text) }));

    add (LuamToken::Kind::number, text, read.value);
}

void LuamLexer::readQuotedText (char quote)
{
    const auto startLine = line;
    const auto start = ++pos;

    // Most texts have no escape: they are viewed in place. The closing quote is found by the
    // C library's search, which takes many bytes at a time (a file's texts are most of its
    // bytes); only when the text before it holds an escape or a line end, or there is no
    // closing quote, is it read byte by byte.
    const auto rest = source.substr (start);
    if (const auto* closing = static_cast<const char*> (std::memchr (rest.data(), quote, rest.size())))
    {
        const auto content = rest.substr (0, (size_t) (closing - rest.data()));
        // In 'a\'b' the first quote found is the escaped one; the backslash before it shows that
        // the text must be read byte by byte.
        if (content.find ('\\') == std::string_view::npos && content.find ('\n') == std::string_view::npos)
        {
            pos = start + content.size() + 1;
            refuseZeroByte (content, startLine);
            add (LuamToken::Kind::text, content);
            token->line = startLine;
            return;
        }
    }

    auto p = pos;
    while (p < source.size() && source[p] != quote && source[p] != '\\' && source[p] != '\n')
        ++p;

    if (p >= source.size() || source[p] == '\n')
        failAt (startLine, i18n::translate ("texte non fermé"));

    if (source[p] == quote)
    {
        pos = p + 1;
        refuseZeroByte (source.substr (start, p - start), startLine);
        add (LuamToken::Kind::text, source.substr (start, p - start));
        token->line = startLine;
        return;
    }

    // Decoded texts are never longer than their source, so the store never moves.
    if (decodedTexts == nullptr)
        decodedTexts = std::make_unique<char[]> (source.size() + 1);

    // Each decoded text is written after the earlier ones, so the views held by previous tokens
    // stay valid.
    char* const out = decodedTexts.get() + decodedSize;
    size_t length = 0;
    // Back to the beginning: the plain part before the first escape must be copied to the store
    // too.
    pos = start;

    const auto badEscape = [&]
    { failAt (startLine, i18n::translate ("séquence d'échappement invalide dans un texte")); };

    for (;;)
    {
        if (pos >= source.size() || source[pos] == '\n')
            failAt (startLine, i18n::translate ("texte non fermé"));

        const char c = source[pos];
        if (c == quote)
        {
            ++pos;
            break;
        }

        if (c != '\\')
        {
            out[length++] = c;
            ++pos;
            continue;
        }

        ++pos;
        if (pos >= source.size())
            badEscape();

        const char e = source[pos++];
        switch (e)
        {
            // A backslash before a line end keeps that line end in the text. This is how a quoted
            // text may span lines; a bare one is refused as unclosed.
            case '\n':
                out[length++] = '\n';
                ++line;
                break;
            case '"':
            case '\'':
            case '\\':
                out[length++] = e;
                break;
            case 'n':
                out[length++] = '\n';
                break;
            case 'r':
                out[length++] = '\r';
                break;
            case 't':
                out[length++] = '\t';
                break;
            // These four escapes are accepted but add no character to the text.
            case 'a':
            case 'b':
            case 'f':
            case 'v':
                break;
            default:
                if (!isDigit ((unsigned char) e))
                    badEscape();
                {
                    // One to three decimal digits name a byte: "\65" gives "A", "\0659" gives "A"
                    // then the digit 9, and "\300" is refused. A character beyond ASCII takes one
                    // escape per UTF-8 byte, as "\195\169" for "é".
                    int value = e - '0';
                    for (int i = 0; i < 2 && pos < source.size() && isDigit ((unsigned char) source[pos]);
                         ++i)
                        value = value * 10 + (source[pos++] - '0');
                    if (value > 255)
                        badEscape();
                    out[length++] = (char) value;
                }
                break;
        }
    }

    decodedSize += length;
    // Checked after decoding, because "\0" makes a zero byte that the source itself does not show.
    refuseZeroByte (std::string_view (out, length), startLine);
    add (LuamToken::Kind::text, std::string_view (out, length));
    token->line = startLine;
}

LuamTokenList tokenizeLuam (std::string_view source)
{
    LuamLexer lexer (source);
    LuamTokenList list;
    for (;;)
    {
        list.tokens.push_back (lexer.next());
        if (list.tokens.back().kind == LuamToken::Kind::end)
            break;
    }
    // The lexer ends with this function, so the list takes over the store its tokens view. The
    // bytes do not move, which keeps the views valid; the store is null when no text held an
    // escape.
    list.decodedTexts = lexer.releaseDecodedTexts();
    return list;
}
} // namespace mv
