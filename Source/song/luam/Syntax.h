#pragma once

/** The text layer of the Luam song format: bytes -> tokens -> statements of literal values.

    A Luam file is a sequence of function calls in a small subset of Lua syntax, such as
        song { format = 'luam', version = '0.5', title = 'Gamme' }
        track 'Piano' { instrument = 'piano' }
        notes ('1:1', 'Piano', 'C4 D4 E4 F4')
    Arguments are literal texts, numbers, booleans, nil and tables; there are no variables,
    expressions or control structures, and nothing is executed. Every construct outside the
    subset is refused with a message naming it (Fail.h), so that an author who wrote
    ordinary Lua learns what the format does not take.

    One linear pass checks the tokens, then one recursive descent (bounded by the table depth
    limit of 64) makes the statements while a second pass streams the tokens to it, so that
    no token list is held. Pure functions of their input: any thread.
*/

#include "Fail.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv
{
struct LuamToken
{
    enum class Kind
    {
        name = 0,
        text = 1,
        number = 2,
        punctuation = 3,
        end = 4
    };

    Kind kind = Kind::end;

    /** The name, the decoded content of a text, a number as written, or the one punctuation
        character; empty for the end token. Views the source text or the decoded texts held by
        the token list, so it lives as long as both. */
    std::string_view text;

    double number = 0.0;
    int line = 1; // where the token begins; the end token carries the last line reached

    bool isPunctuation (char c) const
    {
        return kind == Kind::punctuation && text.size() == 1 && text[0] == c;
    }
};

/** The tokens of one source text, always ending with one end token. The source text must
    outlive the list; texts that needed decoding (escapes) live in the list itself. */
struct LuamTokenList
{
    std::vector<LuamToken> tokens;
    std::unique_ptr<char[]> decodedTexts;
};

struct LuamTable;

/** A literal value. A table owns its nested values; values are copied or moved, never shared. */
struct LuamValue
{
    enum class Kind : uint8_t
    {
        nil = 0,
        boolean = 1,
        number = 2,
        text = 3,
        table = 4
    };

    // Laid out so that a value takes 56 bytes: files hold millions of them.
    Kind kind = Kind::nil;
    bool boolean = false;
    int line = 0; // the line of the value's first token (a table: its opening brace)
    double number = 0.0;
    std::string text; // UTF-8

    /** Present for tables only, so that the many scalar values of a file stay small. */
    std::unique_ptr<LuamTable> table;

    LuamValue() = default;
    LuamValue (const LuamValue& other);
    LuamValue& operator= (const LuamValue& other);
    LuamValue (LuamValue&&) noexcept = default;
    LuamValue& operator= (LuamValue&&) noexcept = default;
    ~LuamValue();

    bool isText() const { return kind == Kind::text; }
    bool isNumber() const { return kind == Kind::number; }
    bool isTable() const { return kind == Kind::table; }
    bool isNil() const { return kind == Kind::nil; }

    /** Positional entries of a table in written order (empty for other kinds). */
    const std::vector<LuamValue>& items() const;

    /** The `name = value` entries in written order, as two parallel lists; duplicates kept. */
    const std::vector<std::string>& keys() const;
    const std::vector<LuamValue>& keyedValues() const;

    /** The first keyed value with that key, or null (also for values that are not tables). */
    const LuamValue* field (std::string_view key) const;
};

struct LuamTable
{
    std::vector<LuamValue> items;
    std::vector<std::string> keys;
    std::vector<LuamValue> keyedValues;
};

struct LuamStatement
{
    std::string name;
    int line = 0;

    /** f (a, b) has one group of two values; track 'Piano' { ... } has two groups of one. */
    std::vector<std::vector<LuamValue>> argumentGroups;
};

/** Reads the tokens of a source text one at a time, so that no token list is ever held: the
    last token is the end token, returned again on every later call. Throws Fail on a lexical
    fault. The source text must outlive the tokens. */
class LuamLexer
{
public:
    explicit LuamLexer (std::string_view source);

    LuamToken next();

    /** The same into a token of the caller's. Written in place, the token is read field by
        field soon after: a copy of it, made at once, would wait on its fields' writes. */
    void next (LuamToken& into);

    /** The store of texts that needed decoding (escapes), which the tokens view. */
    std::unique_ptr<char[]> releaseDecodedTexts();

private:
    void step();
    char peekByte (size_t ahead) const;
    void add (LuamToken::Kind kind, std::string_view text, double number = 0.0);
    long longBracketLevel() const;
    std::string_view readLongBracket (size_t level);
    void skipComment();
    void readNumber();
    void readQuotedText (char quote);

    std::string_view source;
    size_t pos = 0;
    int line = 1;
    LuamToken* token = nullptr; ///< where the token being read goes
    bool produced = false;

    // Decoded texts are never longer than their source, so one store of the source's size
    // holds them all and never moves.
    std::unique_ptr<char[]> decodedTexts;
    size_t decodedSize = 0;
};

/** Where a parser hands over the positional items of one table argument one at a time,
    instead of keeping them: the exact lines of a notes statement, thousands of small tables
    that are read as soon as they are parsed. Each item is parsed into the same value, whose
    storage is reused, so that such a table costs no allocation per item. */
struct LuamItemStream
{
    std::string_view statementName; ///< statements of this name only
    size_t argument = 0;            ///< the value's index in a parenthesised argument list
    std::function<void (const LuamValue& item)> onItem;
    LuamValue item; ///< the reused value
};

/** The parser's position: the current token and the one after it, read from a lexer as the
    parser advances, and the current table depth. */
class LuamParser
{
public:
    /** Throws Fail on a lexical fault in the first two tokens. */
    explicit LuamParser (std::string_view source)
        : lexer (source)
    {
        nextToken (tokens[0]);
        nextToken (tokens[1]);
    }

    const LuamToken& current() const { return tokens[0]; }
    const LuamToken& peek() const { return tokens[1]; }

    /** The token that was current is gone afterwards: copy what is needed first. */
    void advance()
    {
        tokens[0] = tokens[1];
        if (tokens[1].kind != LuamToken::Kind::end)
            nextToken (tokens[1]);
    }

    /** After a Fail thrown while parsing: when it was a fault of the grammar, reads the rest
        of the text for its lexical faults, and throws the first one, which comes first (as
        if the whole text had been tokenized before parsing). A lexical fault is left to go
        on as it is. */
    void checkRemainingTokens()
    {
        if (lexerFailed || tokens[1].kind == LuamToken::Kind::end)
            return;
        LuamToken token;
        do
            nextToken (token);
        while (token.kind != LuamToken::Kind::end);
    }

    int depth = 0;

    /** Null, or where the items of one argument of the statements it names go. */
    LuamItemStream* itemStream = nullptr;
    bool streamingStatement = false; ///< the statement being parsed is the stream's

private:
    void nextToken (LuamToken& into)
    {
        try
        {
            lexer.next (into);
        }
        catch (const Fail&)
        {
            lexerFailed = true;
            throw;
        }
    }

    LuamLexer lexer;
    LuamToken tokens[2];
    bool lexerFailed = false;
};

/** Every token of a text at once (the reader itself streams them). Throws Fail on a lexical
    fault. */
LuamTokenList tokenizeLuam (std::string_view source);

std::vector<LuamStatement> parseLuamStatements (LuamParser& parser);
LuamStatement parseLuamStatement (LuamParser& parser);
std::vector<LuamValue> parseLuamArguments (LuamParser& parser);

/** The same into an existing statement or list, whose storage (argument lists, texts, tables)
    is reused: a reader that takes its statements one at a time allocates nothing per statement
    once its storage has grown. */
void parseLuamStatementInto (LuamParser& parser, LuamStatement& statement);
void parseLuamArgumentsInto (LuamParser& parser, std::vector<LuamValue>& values);
LuamValue parseLuamValue (LuamParser& parser);

/** The same into an existing value, whose table storage is reused when it has one. */
void parseLuamValueInto (LuamParser& parser, LuamValue& value);

/** Entered after the opening brace, whose line is given. */
LuamValue parseLuamTable (LuamParser& parser, int braceLine);

/** Parses a whole text. A lexical fault anywhere is reported before any fault of the grammar,
    as if the whole text were tokenized first. */
std::vector<LuamStatement> parseLuamText (std::string_view source);

/** The statement's only argument group when it holds min to max values; otherwise fails with
    "<name> : arguments invalides" at the statement's line. */
const std::vector<LuamValue>& expectLuamArguments (const LuamStatement& statement, int min, int max);

/** A non-empty text of ASCII letters, digits and "-"; otherwise fails at the value's line
    naming the context. */
juce::String parseLuamName (const LuamValue& value, const juce::String& context);

/** Bytes of a file as a juce::String by UTF-8 decoding; a byte that does not belong to a
    valid UTF-8 character becomes U+FFFD, so a damaged file never makes a damaged string. */
juce::String luamText (std::string_view bytes);

/** 1 to 12 decimal digits, nothing else. */
std::optional<int64_t> parseLuamCount (std::string_view text);
} // namespace mv
