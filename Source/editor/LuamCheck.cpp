/*
 * Sorts the words, strings, numbers and brackets of a Luam text into what is kept and what is
 * lost, with a small hand-written scanner. Scanner::run calls step until the text is used up; step
 * picks a reader by the next character, and the readers share one position and the state of the
 * current call. A name at bracket depth 0 sets that state, and the keys, strings and numbers that
 * follow are judged against it until its brackets close. Losses pass through addSign to
 * addLostSign, which turns a call and key into a display name. Repeated tempo, metre and key calls
 * are judged after the walk, since one of each is kept.
 */
#include "LuamCheck.h"

#include "core/CheckedUtf8.h"
#include "i18n/Translation.h"

#include <array>
#include <string>

namespace mv::editor
{
namespace
{
// Pairs a word of the Luam text with its display name. The name is stored untranslated and goes
// through i18n::translate at each lookup, in lostSignName.
struct NamedSign
{
    std::string_view word;
    const char* displayName;
};

// Display names of lost calls (looked up with an empty key) and of lost keys.
const std::array<NamedSign, 12> callNames{ {
    { "repeat_start", MV_TRANSLATABLE ("reprises (développées à l'ouverture)") },
    { "repeat_end", MV_TRANSLATABLE ("reprises (développées à l'ouverture)") },
    { "ending", MV_TRANSLATABLE ("reprises (développées à l'ouverture)") },
    { "legacy", MV_TRANSLATABLE ("copie MIDI d'héritage (legacy)") },
    { "chord", MV_TRANSLATABLE ("accords datés (chord)") },
    { "chords", MV_TRANSLATABLE ("accords datés (chord)") },
    { "improvise", MV_TRANSLATABLE ("jeu libre (improvise)") },
    { "slur", MV_TRANSLATABLE ("liaisons d'expression (slur)") },
    { "grace", MV_TRANSLATABLE ("petites notes (grace)") },
    { "hairpin", MV_TRANSLATABLE ("soufflets (hairpin)") },
    { "text", MV_TRANSLATABLE ("textes (text)") },
    { "clef", MV_TRANSLATABLE ("changements de clé (clef)") },
} };

const std::array<NamedSign, 6> keyNames{ {
    { "voice", MV_TRANSLATABLE ("voix (voice)") },
    { "staff", MV_TRANSLATABLE ("portée imposée (staff)") },
    { "marks", MV_TRANSLATABLE ("ornements (marks)") },
    { "velocity", MV_TRANSLATABLE ("nuances et vélocités") },
    { "dynamic", MV_TRANSLATABLE ("nuances et vélocités") },
    { "pickup", MV_TRANSLATABLE ("anacrouse (pickup)") },
} };

// Compares whole words, case included. Null means the table has no entry, which lets lostSignName
// fall back to the raw words.
template <size_t size>
const char* lookUp (const std::array<NamedSign, size>& table, std::string_view word)
{
    for (const auto& entry : table)
        if (entry.word == word)
            return entry.displayName;
    return nullptr;
}

// Borrows the string's own bytes: the view is valid only while that string lives unchanged, so it
// must not be stored beyond the call.
std::string_view viewOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

// Plain ASCII ranges, independent of the locale. Bytes of multi-byte UTF-8 characters are not
// letters here, so outside strings and comments step passes over them one by one.
bool isLetter (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool isDigit (char c) { return c >= '0' && c <= '9'; }

bool isNameCharacter (char c) { return isLetter (c) || isDigit (c); }

/** The walk over one text. Names are views into the text; only strings are copied, into one
    buffer that is reused from string to string. */
class Scanner
{
public:
    explicit Scanner (std::string_view textToScan)
        : text (textToScan)
    {
        // Reserved to the cap that open respects, so the stack never reallocates during the walk.
        notesStack.reserve (maxTrackedBrackets);
    }

    LuamCheck run()
    {
        // Ends for any input, because every branch of step moves pos forward by at least one byte.
        while (pos < text.size())
            step();

        // A first call is what the song can hold; from the second on there is a change that saving
        // would drop. These names therefore come after the signs found during the walk.
        if (tempoCalls > 1)
            addOnce (i18n::translate ("changements de tempo"));
        if (metreCalls > 1)
            addOnce (i18n::translate ("changements de mesure"));
        if (keyCalls > 1)
            addOnce (i18n::translate ("changements d'armure"));

        // A member is not moved by a plain return, hence the explicit move. It empties the
        // scanner's result, so run is meant for one call per Scanner.
        return std::move (result);
    }

private:
    /** Brackets inside a notes call: each counts the positional values it holds. */
    struct OpenBracket
    {
        int positional = 0;
        // Round and square brackets are stacked too, so that closings pair up, but values are
        // counted only directly inside a brace.
        bool brace = false;
    };

    // Deeper nesting than any note line needs is only counted, so that a hostile text of
    // opening brackets cannot grow the stack without bound.
    static constexpr size_t maxTrackedBrackets = 64;

    std::string_view text;
    size_t pos = 0;

    // Open brackets of all three kinds together; 0 means top level, where a name starts a new
    // call.
    int depth = 0;
    std::string_view call;
    // Points into the static table of keptLuamKeys, so it stays valid throughout. Null either
    // between calls or inside a call that is lost as a whole, whose keys are then not listed one
    // by one.
    const KeptLuamCall* keptCall = nullptr;
    bool inNotes = false;
    bool statementSeen = false;
    bool rightsAwaited = false;
    bool keyValue = false; // the last item read was a key followed by "="
    std::vector<OpenBracket> notesStack;
    // Brackets opened beyond the cap. While this is above 0 nothing is counted, and closings are
    // taken from here first, so the stack still matches the outer brackets.
    size_t untrackedBrackets = 0;
    int tempoCalls = 0, metreCalls = 0, keyCalls = 0;

    std::string buffer;
    // Pairs already reported, as views into the text. They spare building strings again for a sign
    // that recurs on every note line; different pairs with the same display name are merged later,
    // in addLostSign.
    std::vector<std::pair<std::string_view, std::string_view>> signsAdded;
    LuamCheck result;

    // Reads past the end give a zero byte, which matches none of the syntax tested, so lookahead
    // needs no bounds check of its own.
    char at (size_t index) const { return index < text.size() ? text[index] : '\0'; }

    void step()
    {
        const char c = text[pos];

        if (c == '"' || c == '\'')
            return readQuoted (c);

        // Must come before the number test: "--5" is a comment, "-5" a number.
        if (c == '-' && at (pos + 1) == '-')
            return readComment();

        // Must come before the general bracket test, or "[[" would count as two opened brackets
        // and the string's content would be read as code.
        if (c == '[')
            if (const auto level = longBracketLevel (pos); level != std::string_view::npos)
                return readLongString (level);

        if (isLetter (c))
            return readName();

        if (c == '(' || c == '[' || c == '{')
            return open (c == '{');

        if (c == ')' || c == ']' || c == '}')
            return close();

        if (isDigit (c) || (c == '-' && isDigit (at (pos + 1))))
            return readNumber();

        // Blanks, commas and other signs change no state.
        ++pos;
    }

    //==========================================================================
    void addSign (std::string_view signCall, std::string_view key)
    {
        for (const auto& [addedCall, addedKey] : signsAdded)
            if (addedCall == signCall && addedKey == key)
                return;

        signsAdded.emplace_back (signCall, key);
        addLostSign (result.lostSigns, stringFromUtf8 (signCall), stringFromUtf8 (key));
    }

    void addOnce (const juce::String& name) { result.lostSigns.addIfNotAlreadyThere (name); }

    void countPositional()
    {
        // A value after "key =" is not positional. Outside a notes call the stack is empty, so
        // callers need not check inNotes first.
        if (!keyValue && untrackedBrackets == 0 && !notesStack.empty() && notesStack.back().brace)
            ++notesStack.back().positional;
    }

    /** A string's content, read one way or another: rights, velocity marks, a positional value. */
    void takeString (std::string_view content, bool mayBeRights, bool marksCountAtAnyDepth)
    {
        if (rightsAwaited && mayBeRights)
            result.rights = stringFromUtf8 (content);
        rightsAwaited = false;

        if (inNotes && (depth > 0 || marksCountAtAnyDepth) && hasVelocityMarks (content))
            addSign ("notes", "velocity");

        countPositional();
        keyValue = false;
    }

    //==========================================================================
    void readQuoted (char quote)
    {
        ++pos;
        buffer.clear();

        while (pos < text.size())
        {
            const char c = text[pos];
            if (c == quote)
            {
                ++pos;
                break;
            }
            // The line end is left for step, and what was read so far is still taken as the
            // string's content.
            if (c == '\n' || c == '\r')
                break; // an unfinished string ends with its line

            // The character after a backslash is consumed below without the quote and line-end
            // tests, so \" does not close the string and a backslash before "\n" carries it on to
            // the next line.
            ++pos;
            if (c != '\\' || pos >= text.size())
            {
                buffer += c;
                continue;
            }

            // Escapes as the Luam reader decodes them, so that the rights read here are the
            // text the reader sees.
            const char e = text[pos++];
            if (e == 'n')
                buffer += '\n';
            else if (e == 't')
                buffer += '\t';
            else if (e == 'r')
                buffer += '\r';
            else if (e == 'a' || e == 'b' || e == 'f' || e == 'v')
                continue;
            else if (isDigit (e))
            {
                // At most three digits: "\0651" gives byte 65, "A", followed by a plain "1".
                int value = e - '0';
                for (int i = 0; i < 2 && isDigit (at (pos)); ++i)
                    value = value * 10 + (text[pos++] - '0');
                // One raw byte, not a character: "\195\169" puts together the two UTF-8 bytes of
                // "é". Values above 255 wrap, so 300 becomes 44.
                buffer += (char) (value & 0xff);
            }
            else
                buffer += e;
        }

        takeString (buffer, true, false);
    }

    /** At a "[": the number of "=" of an opening long bracket, or npos. */
    size_t longBracketLevel (size_t start) const
    {
        // "[[" gives 0 and "[==[" gives 2. Level 0 is a valid result, so callers compare with npos
        // rather than test for zero.
        size_t p = start + 1;
        while (p < text.size() && text[p] == '=')
            ++p;
        return at (p) == '[' ? p - start - 1 : std::string_view::npos;
    }

    /** From the "[" of an opening long bracket: its content, leaving pos after the closing
        bracket, or at the end of the text when it is never closed. */
    std::string_view readLongBracket (size_t level)
    {
        pos += level + 2;

        // As in Lua, a line end right after the opening bracket is not part of the content.
        if (at (pos) == '\r')
            ++pos;
        if (at (pos) == '\n')
            ++pos;

        const auto contentStart = std::min (pos, text.size());
        // The closing bracket needs exactly as many "=" as the opening one. At level 1, "a]]b]=]"
        // fails at the first two "]" and closes at the third, giving "a]]b". Going on from p + 1
        // lets a "]" that ended a failed attempt start the next one.
        for (auto p = text.find (']', contentStart); p != std::string_view::npos; p = text.find (']', p + 1))
        {
            size_t q = p + 1;
            while (q < text.size() && text[q] == '=' && q - p - 1 < level)
                ++q;
            if (q - p - 1 == level && at (q) == ']')
            {
                pos = q + 1;
                return text.substr (contentStart, p - contentStart);
            }
        }

        pos = text.size();
        return text.substr (contentStart);
    }

    void readLongString (size_t level)
    {
        // inNotes is set as soon as the name is read, so a long string directly after notes, with
        // no bracket around it, is checked for velocity marks too.
        const auto content = readLongBracket (level);
        // Taken as the rights as well: a copyright written as a long string is valid Luam, and
        // leaving it out would drop the rights from every save over the file.
        takeString (content, true, true);
    }

    void readComment()
    {
        pos += 2;

        if (at (pos) == '[')
            if (const auto level = longBracketLevel (pos); level != std::string_view::npos)
            {
                readLongBracket (level); // block comments are never kept
                return;
            }

        auto end = text.find ('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();

        // Trailing blanks go, including the "\r" of a Windows line end, but only one leading
        // space, so deeper indentation survives. A bare "--" is kept as an empty line.
        if (!statementSeen)
        {
            auto body = text.substr (pos, end - pos);
            while (!body.empty()
                   && (body.back() == ' ' || body.back() == '\t' || body.back() == '\r' || body.back() == '\v'
                       || body.back() == '\f'))
                body.remove_suffix (1);
            if (!body.empty() && body.front() == ' ')
                body.remove_prefix (1);
            result.headerComments.add (stringFromUtf8 (body));
        }

        pos = end;
    }

    void readName()
    {
        const auto start = pos;
        while (pos < text.size() && isNameCharacter (text[pos]))
            ++pos;
        const auto name = text.substr (start, pos - start);
        rightsAwaited = false;

        // Any top-level word counts as a call, whether or not a bracket follows. One in neither
        // table, such as "local", is reported under its own name.
        if (depth == 0)
        {
            call = name;
            keptCall = findKeptLuamCall (name);
            inNotes = name == "notes";
            statementSeen = true;
            tempoCalls += name == "tempo" ? 1 : 0;
            metreCalls += name == "time_signature" ? 1 : 0;
            keyCalls += name == "key_signature" ? 1 : 0;
            if (keptCall == nullptr)
                addSign (name, {});
            notesStack.clear();
            untrackedBrackets = 0;
            keyValue = false;
            return;
        }

        // Looks ahead with a separate index, so pos stays right after the name when no "="
        // follows.
        auto p = pos;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\n' || text[p] == '\r'))
            ++p;

        // "==" is a comparison, not a key. The check applies at any depth inside the call: in
        // notes, "voice = 2" within a nested brace is a loss, while "hand = 1" is not.
        if (at (p) == '=' && at (p + 1) != '=')
        {
            if (keptCall != nullptr && !keptCall->keeps (name))
                addSign (call, name);
            if (call == "song" && name == "copyright")
                rightsAwaited = true;
            keyValue = true;
            pos = p + 1;
            return;
        }

        // A bare word used as a value counts like a number or a string.
        countPositional();
        keyValue = false;
    }

    void readNumber()
    {
        if (text[pos] == '-')
            ++pos;
        while (pos < text.size())
        {
            // Takes letters and points along with the digits, so "1.5" and "0x1F" are one value
            // each.
            const char c = text[pos];
            if (isNameCharacter (c) || c == '.')
                ++pos;
            // The sign of an exponent belongs to the number: "1e-3" is one value, not two.
            else if ((c == '-' || c == '+') && (text[pos - 1] == 'e' || text[pos - 1] == 'E')
                     && isDigit (at (pos + 1)))
                pos += 2;
            else
                break;
        }

        rightsAwaited = false;
        countPositional();
        keyValue = false;
    }

    void open (bool brace)
    {
        ++pos;
        ++depth;
        rightsAwaited = false;

        if (inNotes)
        {
            if (notesStack.size() < maxTrackedBrackets && untrackedBrackets == 0)
                notesStack.push_back ({ 0, brace });
            else
                ++untrackedBrackets;
        }

        // A brace starts a list of its own, so in "x = { 60, 0 }" the 60 is positional although a
        // key came before the brace.
        if (brace)
            keyValue = false;
    }

    void close()
    {
        ++pos;
        // A stray closing bracket must not push the depth below 0, or the next call's opening
        // bracket would only bring it back to 0 and its keys would be read as calls.
        depth = std::max (0, depth - 1);
        rightsAwaited = false;

        if (inNotes)
        {
            if (untrackedBrackets > 0)
                --untrackedBrackets;
            else if (!notesStack.empty())
            {
                const auto closed = notesStack.back();
                notesStack.pop_back();
                // For "notes { { 60, 0, 1, 90 } }" the inner brace closes with four values and is
                // reported; the outer one holds none, since a nested brace is not itself counted.
                if (closed.brace && closed.positional > 3)
                    addSign ("notes", "velocity"); // an exact note line with a velocity
            }
        }

        // The call is over, so what follows is no longer judged by its keys.
        if (depth == 0)
        {
            call = {};
            keptCall = nullptr;
            inNotes = false;
        }
    }
};
} // namespace

bool KeptLuamCall::keeps (std::string_view key) const
{
    for (const auto& kept : keys)
        if (kept == key)
            return true;
    return false;
}

// Callers keep pointers into this table, so it must stay constant after it is built. An empty key
// list keeps the call but makes every key written in it a loss.
const std::vector<KeptLuamCall>& keptLuamKeys()
{
    static const std::vector<KeptLuamCall> table{
        { "song", { "format", "version", "title", "composer", "copyright" } },
        { "tempo", {} },
        { "time_signature", {} },
        { "key_signature", {} },
        { "track", { "instrument", "staves", "preset", "manuals", "right", "left", "pedal" } },
        { "notes", { "hand", "transpose", "times", "length", "fingers", "feet", "finger", "foot" } },
        { "marker", {} },
        { "rehearsal", {} },
        { "preset", { "manual" } },
        { "manuals", { "right", "left", "pedal" } },
        { "cc", {} },
    };
    return table;
}

const KeptLuamCall* findKeptLuamCall (std::string_view call)
{
    for (const auto& kept : keptLuamKeys())
        if (kept.call == call)
            return &kept;
    return nullptr;
}

// For example, an unlisted key "colour" of track gives "track : colour", whereas "velocity" gives
// the same name under any call.
juce::String lostSignName (const juce::String& call, const juce::String& key)
{
    if (key.isEmpty())
    {
        if (const auto* name = lookUp (callNames, viewOf (call)))
            return i18n::translate (name);
        return call;
    }

    if (const auto* name = lookUp (keyNames, viewOf (key)))
        return i18n::translate (name);
    return call + " : " + key;
}

// Duplicates are judged by display name: repeat_start and repeat_end share one, so together they
// add a single line.
void addLostSign (juce::StringArray& lostSigns, const juce::String& call, const juce::String& key)
{
    lostSigns.addIfNotAlreadyThere (lostSignName (call, key));
}

// The mark characters count anywhere, even inside a word; dynamics count only as whole lower-case
// words, so "C4 mf D4" matches and "C4mf" does not.
bool hasVelocityMarks (std::string_view text)
{
    if (text.find_first_of ("@'>_^") != std::string_view::npos)
        return true;

    static constexpr std::array<std::string_view, 12> dynamics{ "ppp", "pp",  "p",  "mp",  "mf", "f",
                                                                "ff",  "fff", "sf", "sfz", "fp", "rfz" };
    size_t start = 0;
    // With "<=", a text ending in a separator gets one last turn with an empty word. After the
    // final word start becomes size + 1 and the loop stops before substr could throw.
    while (start <= text.size())
    {
        auto end = text.find_first_of (" \t|", start);
        if (end == std::string_view::npos)
            end = text.size();
        const auto word = text.substr (start, end - start);
        // No dynamic is longer than three letters, so longer words skip the comparison.
        if (!word.empty() && word.size() <= 3)
            for (const auto dynamic : dynamics)
                if (word == dynamic)
                    return true;
        start = end + 1;
    }
    return false;
}

bool hasVelocityMarks (const juce::String& text) { return hasVelocityMarks (viewOf (text)); }

// The scanner holds views into the text, which must live until run returns; the result has its own
// strings and may outlive it.
LuamCheck checkLuamFeatures (std::string_view text) { return Scanner (text).run(); }

LuamCheck checkLuamFeatures (const juce::String& text) { return checkLuamFeatures (viewOf (text)); }
} // namespace mv::editor
