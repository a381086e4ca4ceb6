/*
 * Reads the Lua subset of Luam files by recursive descent: a file is a list of calls, each with
 * one or more argument groups made of texts, numbers, booleans, nil and nested tables. Nothing is
 * evaluated, so variables, operators, nested calls and Lua keywords are refused with a message of
 * their own. The functions share the parser's current token, and each leaves it just after what it
 * has read. The "Into" variants refill an existing object to reuse its storage. For one chosen
 * statement and argument, the table's positional items can go to a callback instead of being
 * stored.
 */
#include "Syntax.h"

#include "i18n/Translation.h"

#include <algorithm>
#include <array>

namespace mv
{
namespace
{
// Values and tables are read by functions that call each other, so this bounds the call stack on
// hostile or broken input. The 64th level is still accepted, the 65th fails.
constexpr int maxTableDepth = 64;

bool isLuaKeyword (std::string_view word)
{
    // Must stay in alphabetical order, because the lookup below is a binary search. The array size
    // has to follow when a word is added.
    static constexpr std::array<std::string_view, 22> keywords{
        "and", "break", "do",  "else", "elseif", "end",    "false",  "for",  "function", "goto",  "if",
        "in",  "local", "nil", "not",  "or",     "repeat", "return", "then", "true",     "until", "while"
    };
    return std::binary_search (keywords.begin(), keywords.end(), word);
}

bool isOperator (const LuamToken& token)
{
    if (token.kind != LuamToken::Kind::punctuation)
        return false;
    // Only the first character is compared, which is enough to catch operators of several
    // characters such as "..".
    return std::string_view ("+-*/%^.<>~#&|=").find (token.text[0]) != std::string_view::npos;
}

bool startsArguments (const LuamToken& token)
{
    // Lua lets a call drop its parentheses around a single table or text, so f { … } and f "…" are
    // calls as well.
    return token.isPunctuation ('(') || token.isPunctuation ('{') || token.kind == LuamToken::Kind::text;
}

const std::vector<LuamValue>& noValues()
{
    // One shared empty list, so that the accessors can return a reference even when a value has no
    // table.
    static const std::vector<LuamValue> none;
    return none;
}

void refuseOperatorAfterValue (const LuamParser& parser)
{
    // Runs once a value has been consumed, when the current token is what follows it. In 1 + 2 the
    // value 1 is read, then the + fails here with a clearer message than a missing comma would
    // give.
    if (const auto& after = parser.current(); isOperator (after))
        unsupportedLuamFeature (after.line,
                                i18n::translateWithArgs ("calcul ou concaténation dans une valeur (« %1 »)",
                                                         { luamText (after.text) }));
}

void enterTable (LuamParser& parser, int braceLine)
{
    // Counts the table being opened; parseTableEntries takes it off again after the closing brace,
    // so depth is the nesting level and not the number of tables read.
    if (++parser.depth > maxTableDepth)
        failAt (braceLine,
                i18n::translateWithArgs ("Tables imbriquées sur plus de %1 niveaux : fichier refusé.",
                                         { juce::String (maxTableDepth) }));
}

/** The entries of a table after its opening brace, up to and with its closing brace: keyed
    ones to onKeyed (the key is the current token, the value follows), positional ones to
    onItem (the value is the current token). */
template <typename OnKeyed, typename OnItem>
void parseTableEntries (LuamParser& parser, int braceLine, OnKeyed&& onKeyed, OnItem&& onItem)
{
    enterTable (parser, braceLine);

    for (;;)
    {
        const auto& token = parser.current();

        // Reports the line of the opening brace, since the end of the text says little about which
        // table was left open. This catches {1, with nothing after the comma; {1 alone fails at
        // the separator test below.
        if (token.kind == LuamToken::Kind::end)
            failAt (braceLine, i18n::translate ("table non fermée"));

        if (token.isPunctuation ('}'))
        {
            parser.advance();
            break;
        }

        if (token.isPunctuation ('['))
            unsupportedLuamFeature (token.line, i18n::translate ("clé calculée dans une table ([…] = …)"));

        // A name is a key only if = follows it. Without the look ahead, { true } would be taken
        // for a keyed entry.
        if (token.kind == LuamToken::Kind::name && parser.peek().isPunctuation ('='))
            onKeyed();
        else
            onItem();

        // Read again after the entry, as the callbacks have moved the parser on. A separator just
        // before the closing brace is fine: {1, 2,} goes back to the top of the loop and ends
        // there. Two in a row fail, because the second one is no value.
        const auto& separator = parser.current();
        if (separator.isPunctuation (',') || separator.isPunctuation (';'))
            parser.advance();
        else if (!separator.isPunctuation ('}'))
            failAt (separator.line, i18n::translate ("« , » ou « } » attendu dans la table"));
    }

    --parser.depth;
}

void parseLuamTableInto (LuamParser& parser, int braceLine, LuamTable& table)
{
    // Clearing keeps the capacity of the lists, which is the point of reading into an existing
    // table.
    table.items.clear();
    table.keys.clear();
    table.keyedValues.clear();
    parseTableEntries (
        parser, braceLine,
        [&]
        {
            // The key is copied while it is still the current token; the two advances then skip
            // the key and the = sign. Keys and keyedValues grow together, so the same index gives
            // a key and its value. Duplicate keys are both kept, in file order.
            table.keys.emplace_back (parser.current().text);
            parser.advance();
            parser.advance();
            table.keyedValues.push_back (parseLuamValue (parser));
        },
        [&] { table.items.push_back (parseLuamValue (parser)); });
}

/** A table value whose positional items go to the parser's item stream; the value kept in the
    statement holds its keyed entries only. */
void parseStreamedTableInto (LuamParser& parser, LuamValue& value)
{
    // Expects the opening brace as the current token, unlike parseLuamTableInto, which starts
    // after it. The caller must have checked that itemStream is set.
    auto& stream = *parser.itemStream;
    value.kind = LuamValue::Kind::table;
    value.boolean = false;
    value.number = 0.0;
    value.text.clear();
    value.line = parser.current().line;
    if (value.table == nullptr)
        value.table = std::make_unique<LuamTable>();
    auto& table = *value.table;
    table.items.clear();
    table.keys.clear();
    table.keyedValues.clear();
    parser.advance();

    parseTableEntries (
        parser, value.line,
        [&]
        {
            table.keys.emplace_back (parser.current().text);
            parser.advance();
            parser.advance();
            table.keyedValues.push_back (parseLuamValue (parser));
        },
        [&]
        {
            // Every item is read into the same object and handed over at once, so what the
            // callback wants to keep must be taken before it returns. Keyed entries written after
            // an item have not been read yet when that item is delivered.
            parseLuamValueInto (parser, stream.item);
            stream.onItem (stream.item);
        });

    // Tables read through parseLuamValueInto get this check there; a streamed one bypasses that
    // function and needs its own.
    refuseOperatorAfterValue (parser);
}
} // namespace

//==============================================================================
LuamValue::LuamValue (const LuamValue& other)
    : kind (other.kind)
    , boolean (other.boolean)
    , line (other.line)
    , number (other.number)
    , text (other.text)
    , table (other.table != nullptr ? std::make_unique<LuamTable> (*other.table) : nullptr)
{
}

LuamValue& LuamValue::operator= (const LuamValue& other)
{
    // The copy is complete before this value's own table is replaced, so a value can be assigned
    // from an entry of its own table.
    if (this != &other)
        *this = LuamValue (other);
    return *this;
}

LuamValue::~LuamValue() = default;

const std::vector<LuamValue>& LuamValue::items() const
{
    // Values of other kinds give an empty list, so callers can loop or test for emptiness without
    // looking at the kind first.
    return table != nullptr ? table->items : noValues();
}

const std::vector<std::string>& LuamValue::keys() const
{
    static const std::vector<std::string> none;
    return table != nullptr ? table->keys : none;
}

const std::vector<LuamValue>& LuamValue::keyedValues() const
{
    return table != nullptr ? table->keyedValues : noValues();
}

const LuamValue* LuamValue::field (std::string_view key) const
{
    // Returns the first match: for { a = 1, a = 2 } the field a is 1. Null means the key is
    // absent, whereas a key written with nil gives a value of kind nil. The pointer is into the
    // table and lasts only as long as its list is left alone.
    if (table == nullptr)
        return nullptr;

    for (size_t i = 0; i < table->keys.size(); ++i)
        if (table->keys[i] == key)
            return &table->keyedValues[i];

    return nullptr;
}

//==============================================================================
std::vector<LuamStatement> parseLuamStatements (LuamParser& parser)
{
    std::vector<LuamStatement> statements;

    while (parser.current().kind != LuamToken::Kind::end)
    {
        statements.push_back (parseLuamStatement (parser));
        // Lua allows a semicolon after a statement. Just one is skipped, so a second one fails as
        // the start of the next statement.
        if (parser.current().isPunctuation (';'))
            parser.advance();
    }

    return statements;
}

LuamStatement parseLuamStatement (LuamParser& parser)
{
    LuamStatement statement;
    parseLuamStatementInto (parser, statement);
    return statement;
}

void parseLuamStatementInto (LuamParser& parser, LuamStatement& statement)
{
    const auto& first = parser.current();
    // Kept apart because later failures report the line of the name, even when the parser has
    // moved several lines further.
    const auto line = first.line;

    if (first.kind != LuamToken::Kind::name)
        failAt (line, i18n::translate ("appel de fonction attendu (par exemple notes(…))"));

    if (isLuaKeyword (first.text))
        unsupportedLuaConstruct (line, first.text);

    statement.name.assign (first.text);
    statement.line = line;
    // Decided before the advance below, while the name is still the current token. The flag tells
    // parseLuamArgumentsInto that one of its tables may be streamed.
    parser.streamingStatement =
        parser.itemStream != nullptr && first.text == parser.itemStream->statementName;
    parser.advance();

    const auto& after = parser.current();
    if (after.isPunctuation ('='))
        unsupportedLuamFeature (
            line, i18n::translateWithArgs ("affectation de variable (%1)", { luamText (statement.name) }));

    if (after.isPunctuation ('.') || after.isPunctuation (':') || after.isPunctuation ('['))
        unsupportedLuamFeature (line, i18n::translateWithArgs ("accès à un champ ou appel de méthode (%1)",
                                                               { luamText (statement.name) }));

    // Lua calls can be chained, so name "a" { … } gives two groups. Groups from an earlier use of
    // the statement are refilled in order before new ones are added.
    size_t groups = 0;
    while (startsArguments (parser.current()))
    {
        if (groups == statement.argumentGroups.size())
            statement.argumentGroups.emplace_back();
        parseLuamArgumentsInto (parser, statement.argumentGroups[groups++]);
        parser.streamingStatement = false; // the first group only
    }
    // Needed when the loop did not run at all, so that the flag cannot leak into the next
    // statement.
    parser.streamingStatement = false;
    // Drops the groups left over from an earlier, longer statement. A name with no group after it
    // then fails below.
    statement.argumentGroups.resize (groups);

    if (statement.argumentGroups.empty())
        failAt (line, i18n::translateWithArgs ("« %1 » : appel de fonction attendu",
                                               { luamText (statement.name) }));
}

std::vector<LuamValue> parseLuamArguments (LuamParser& parser)
{
    std::vector<LuamValue> values;
    parseLuamArgumentsInto (parser, values);
    return values;
}

void parseLuamArgumentsInto (LuamParser& parser, std::vector<LuamValue>& values)
{
    // The values already in the list are parsed into, keeping their storage; the list ends
    // with the last value parsed.
    size_t count = 0;
    // Hands out the next slot, old or new. Adding a slot can move the whole list, so a reference
    // obtained here must not be used after the following call.
    const auto next = [&]() -> LuamValue&
    {
        if (count == values.size())
            values.emplace_back();
        return values[count++];
    };
    const auto& first = parser.current();

    // The form without parentheses, as in f "text": the group is that single value.
    if (first.kind == LuamToken::Kind::text)
    {
        auto& value = next();
        value = {};
        value.kind = LuamValue::Kind::text;
        value.text.assign (first.text);
        value.line = first.line;
        parser.advance();
        values.resize (count);
        return;
    }

    if (first.isPunctuation ('{'))
    {
        // The brace's line is saved first, because the advance replaces the current token and
        // failures inside the table need it.
        const auto line = first.line;
        parser.advance();
        auto& value = next();
        if (value.table == nullptr)
            value.table = std::make_unique<LuamTable>();
        parseLuamTableInto (parser, line, *value.table);
        value.kind = LuamValue::Kind::table;
        value.line = line;
        value.boolean = false;
        value.number = 0.0;
        value.text.clear();
        values.resize (count);
        return;
    }

    parser.advance(); // "("
    // An empty pair of parentheses counts as a group with no values, not as a missing one.
    if (parser.current().isPunctuation (')'))
    {
        parser.advance();
        values.resize (count);
        return;
    }

    values.reserve (4); // the statements of the format take two to four

    for (;;)
    {
        auto& value = next();
        // The slot has already been counted, so count - 1 is the index of this argument: for the
        // third one, count is 3 and the index 2. If the argument is not a table, it is read and
        // stored in the usual way.
        if (parser.streamingStatement && count - 1 == parser.itemStream->argument
            && parser.current().isPunctuation ('{'))
            parseStreamedTableInto (parser, value);
        else
            parseLuamValueInto (parser, value);

        const auto& separator = parser.current();
        // A value must follow the comma, so (1,) fails where the table {1,} is accepted.
        if (separator.isPunctuation (','))
        {
            parser.advance();
            continue;
        }
        if (separator.isPunctuation (')'))
        {
            parser.advance();
            values.resize (count);
            return;
        }
        failAt (separator.line, i18n::translate ("« , » ou « ) » attendu"));
    }
}

LuamValue parseLuamValue (LuamParser& parser)
{
    LuamValue value;
    parseLuamValueInto (parser, value);
    return value;
}

void parseLuamValueInto (LuamParser& parser, LuamValue& value)
{
    const auto& token = parser.current();
    // Starts from nil with everything reset except the table, whose storage may be reused below.
    // The nil case therefore only has to skip its token.
    value.kind = LuamValue::Kind::nil;
    value.boolean = false;
    value.number = 0.0;
    value.text.clear();
    value.line = token.line;

    switch (token.kind)
    {
        case LuamToken::Kind::text:
            value.kind = LuamValue::Kind::text;
            value.text.assign (token.text);
            parser.advance();
            break;

        case LuamToken::Kind::number:
            value.kind = LuamValue::Kind::number;
            value.number = token.number;
            parser.advance();
            break;

        case LuamToken::Kind::punctuation:
            // The lexer gives the sign and the number as two tokens. The number is read by looking
            // ahead, before the two advances. A minus before anything else ends up as "value
            // expected".
            if (token.isPunctuation ('-') && parser.peek().kind == LuamToken::Kind::number)
            {
                value.kind = LuamValue::Kind::number;
                value.number = -parser.peek().number;
                parser.advance();
                parser.advance();
                break;
            }
            if (token.isPunctuation ('{'))
            {
                const auto line = token.line;
                parser.advance();
                if (value.table == nullptr)
                    value.table = std::make_unique<LuamTable>();
                parseLuamTableInto (parser, line, *value.table);
                value.kind = LuamValue::Kind::table;
                break;
            }
            if (token.isPunctuation ('('))
                unsupportedLuamFeature (token.line, i18n::translate ("expression entre parenthèses"));
            // Other punctuation is treated like the end of the text: no value starts here. failAt
            // does not return, so control never runs on into the name case.
            [[fallthrough]];

        case LuamToken::Kind::end:
            failAt (token.line, i18n::translate ("valeur attendue (texte, nombre, true, false ou table)"));

        case LuamToken::Kind::name:
            // true, false and nil are in the keyword list too, so they have to be handled before
            // the keyword test below.
            if (token.text == "true" || token.text == "false")
            {
                value.kind = LuamValue::Kind::boolean;
                value.boolean = token.text == "true";
                parser.advance();
                break;
            }
            if (token.text == "nil")
            {
                parser.advance();
                break;
            }
            if (isLuaKeyword (token.text))
                unsupportedLuaConstruct (token.line, token.text);
            // Both outcomes are refusals; looking one token ahead only picks the message, a call
            // for f(1) and a variable for a bare f.
            if (startsArguments (parser.peek()))
                unsupportedLuamFeature (token.line,
                                        i18n::translateWithArgs ("appel de fonction dans une valeur (%1)",
                                                                 { luamText (token.text) }));
            unsupportedLuamFeature (token.line, i18n::translateWithArgs ("variable ou constante (%1)",
                                                                         { luamText (token.text) }));
    }

    // Only tables keep their storage, for the next value read into this one.
    if (value.kind != LuamValue::Kind::table)
        value.table.reset();

    refuseOperatorAfterValue (parser);
}

LuamValue parseLuamTable (LuamParser& parser, int braceLine)
{
    // For a caller that has already consumed the opening brace and passes its line. What follows
    // the closing brace is left unchecked.
    LuamValue value;
    value.kind = LuamValue::Kind::table;
    value.line = braceLine;
    value.table = std::make_unique<LuamTable>();
    parseLuamTableInto (parser, braceLine, *value.table);
    return value;
}

std::vector<LuamStatement> parseLuamText (std::string_view source)
{
    // Runs the lexer over the whole text first and drops the tokens. A failure raised by the
    // lexer, even on the last line, thus comes before a syntax failure higher up.
    for (LuamLexer lexer (source); lexer.next().kind != LuamToken::Kind::end;)
        ;

    LuamParser parser (source);
    return parseLuamStatements (parser);
}

//==============================================================================
const std::vector<LuamValue>& expectLuamArguments (const LuamStatement& statement, int min, int max)
{
    // Exactly one group is allowed, so chained calls such as name "a" "b" fail here. Both bounds
    // are inclusive, and the list returned belongs to the statement.
    if (statement.argumentGroups.size() != 1 || (int) statement.argumentGroups[0].size() < min
        || (int) statement.argumentGroups[0].size() > max)
        failAt (statement.line,
                i18n::translateWithArgs ("%1 : arguments invalides", { luamText (statement.name) }));

    return statement.argumentGroups[0];
}

juce::String parseLuamName (const LuamValue& value, const juce::String& context)
{
    const auto valid = [&]
    {
        if (!value.isText() || value.text.empty())
            return false;
        // Plain ASCII ranges: "grand-orgue" passes, while a space, an underscore or an accented
        // letter fails. This also makes the byte by byte conversion at the end correct.
        for (auto c : value.text)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
                return false;
        return true;
    };

    if (!valid())
        failAt (value.line,
                i18n::translateWithArgs (
                    "%1 : nom attendu, fait de lettres, de chiffres et de - (par exemple \"plein-jeu\")",
                    { context }));

    return juce::String (value.text.data(), value.text.size());
}

juce::String luamText (std::string_view bytes)
{
    const auto size = bytes.size();

    // Length of the valid UTF-8 character at i, or 0.
    const auto characterAt = [&] (size_t i) -> size_t
    {
        // The cast matters: where char is signed, bytes from 0x80 up would be negative and pass
        // for ASCII.
        const auto c = (unsigned char) bytes[i];
        if (c < 0x80)
            return 1;
        // The lead byte gives the length. 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could
        // only start overlong forms, and bytes above 0xF4 would exceed U+10FFFF.
        size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                        : c >= 0xE0 && c <= 0xEF ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 0;
        if (length == 0 || i + length > size)
            return 0;
        for (size_t k = 1; k < length; ++k)
            if (((unsigned char) bytes[i + k] & 0xC0) != 0x80)
                return 0;
        // Some lead bytes narrow the range of the second byte: after 0xE0 and 0xF0 to exclude
        // overlong forms, after 0xED to exclude surrogates, after 0xF4 to stay within U+10FFFF.
        // The length is at least 2 here, so the byte exists.
        const auto second = (unsigned char) bytes[i + 1];
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90)
            || (c == 0xF4 && second > 0x8F))
            return 0;
        return length;
    };

    size_t i = 0;
    while (i < size && bytes[i] != 0)
    {
        const auto length = characterAt (i);
        if (length == 0)
            break;
        i += length;
    }

    // The usual case: the first pass reached the end, so the text is converted in one go.
    if (i == size)
        return juce::String::fromUTF8 (bytes.data(), (int) size);

    // A zero byte ends a juce::String; anything invalid is replaced.
    juce::String result = juce::String::fromUTF8 (bytes.data(), (int) i);
    // Continues from the first bad byte. One byte is replaced at a time, then reading resumes at
    // the next: the bytes 'a', 0xC3, '(' give "a", U+FFFD and "(".
    while (i < size && bytes[i] != 0)
    {
        if (const auto length = characterAt (i); length > 0)
        {
            result += juce::String::fromUTF8 (bytes.data() + i, (int) length);
            i += length;
        }
        else
        {
            result += juce::String::charToString ((juce::juce_wchar) 0xFFFD);
            ++i;
        }
    }
    return result;
}

std::optional<int64_t> parseLuamCount (std::string_view text)
{
    // Twelve digits give at most 999,999,999,999, so the sum below cannot overflow. Signs, spaces
    // and the empty text yield no value; leading zeros are accepted, and "007" is 7.
    if (text.empty() || text.size() > 12)
        return std::nullopt;

    int64_t value = 0;
    for (auto c : text)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}
} // namespace mv
