#include "CompactLines.h"

#include "NoteWords.h"
#include "Numbers.h"
#include "Positions.h"
#include "song/SongLimits.h"

#include "i18n/Translation.h"

#include <algorithm>
#include <cstring>

namespace mv
{
namespace
{
constexpr int maxTupletDepth = 8;
constexpr int64_t maxTupletNumber = 999;
constexpr size_t maxLineNotes = 100000;

bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isDigit (char c) { return c >= '0' && c <= '9'; }

bool endsWord (char c)
{
    switch (c)
    {
        case '/':
        case ']':
        case ')':
        case '[':
        case '(':
        case '~':
        case '\'':
        case '>':
        case '_':
        case '^':
        case '@':
        case '|':
            return true;
        default:
            return isSpace (c);
    }
}
} // namespace

LuamWideTicks TupletGroup::toBlockTicks (LuamWideTicks time) const
{
    for (auto* group = this; group->enclosing != nullptr; group = group->enclosing)
        time = (group->n + 2 * group->m * time) / (2 * group->n) + group->start;
    return time;
}

CompactLineParser::CompactLineParser (std::string_view line, int startVelocity, BarLineTest barLineTest)
{
    reset (line, startVelocity, std::move (barLineTest));
}

void CompactLineParser::reset (std::string_view line, int startVelocity, BarLineTest barLineTest)
{
    text = line;
    pos = 0;
    velocity = startVelocity;
    barLine = std::move (barLineTest);
    duration = 6720;
    notes.clear();
    nominalLengths.clear();
    pendingTie.fill (-1);
    pendingPitches.clear();
    elementPitches.clear();
}

LuamBlock CompactLineParser::parse()
{
    LuamBlock block;
    parseInto (block);
    return block;
}

void CompactLineParser::parseInto (LuamBlock& block)
{
    // The block's list becomes the parser's for the time of the line, keeping its storage.
    notes.swap (block.notes);
    notes.clear();
    TupletGroup line;
    outermost = &line;
    parseCompactNotes (line, 0);
    notes.swap (block.notes);
    block.length = (int64_t) line.length;
}

void CompactLineParser::fail (const juce::String& message) const
{
    throw Fail{ i18n::translateWithArgs ("notes : %1 (car. %2)",
                                         { message, juce::String ((juce::int64) pos + 1) }) };
}

void CompactLineParser::skipSpaces()
{
    while (pos < text.size() && isSpace (text[pos]))
        ++pos;
}

std::string_view CompactLineParser::readWord()
{
    const auto start = pos;
    while (pos < text.size() && !endsWord (text[pos]))
        ++pos;
    return text.substr (start, pos - start);
}

int64_t CompactLineParser::readDigitRun (std::string_view& digits)
{
    const auto start = pos;
    while (pos < text.size() && isDigit (text[pos]))
        ++pos;
    digits = text.substr (start, pos - start);

    int64_t value = 0;
    for (auto c : digits.substr (0, std::min<size_t> (digits.size(), 12)))
        value = value * 10 + (c - '0');
    return value;
}

void CompactLineParser::checkLength (const TupletGroup& group)
{
    if (group.toBlockTicks (group.length) > maxLuamTicks)
        fail (songTooLongMessage());
}

void CompactLineParser::parseCompactNotes (TupletGroup& group, int depth)
{
    for (;;)
    {
        skipSpaces();

        if (pos >= text.size())
        {
            if (group.enclosing != nullptr)
                fail (i18n::translate ("n-olet non fermé"));
            return;
        }

        const char c = text[pos];

        if (c == ')')
        {
            if (group.enclosing == nullptr)
                fail (i18n::translate ("\")\" inattendue"));
            ++pos;
            return;
        }

        if (c == '|')
        {
            if (group.enclosing != nullptr)
                fail (i18n::translate ("barre de mesure dans un n-olet"));
            const auto t = (int64_t) group.length;
            if (barLine && !barLine (t))
                fail (i18n::translateWithArgs (
                    "barre de mesure à %1 tics du début du bloc : ne tombe pas sur une barre "
                    "du morceau (mesure incomplète)",
                    { juce::String ((juce::int64) t) }));
            ++pos;
            continue;
        }

        if (c == '(')
            parseTuplet (group, depth);
        else if (c == '[')
            parseChord (group);
        else
            parseWordElement (group);
    }
}

void CompactLineParser::parseTuplet (TupletGroup& group, int depth)
{
    ++pos;
    std::string_view digits;
    auto n = readDigitRun (digits);
    if (digits.empty() || digits.size() > 6)
        n = 0;

    if (pos >= text.size() || text[pos] != ':')
        fail (i18n::translate ("n-olet : (n:m attendu"));
    ++pos;

    auto m = readDigitRun (digits);
    if (digits.empty() || digits.size() > 6)
        m = 0;

    if (n < 1 || m < 1)
        fail (i18n::translate ("n-olet : nombres >= 1 attendus"));
    if (n > maxTupletNumber || m > maxTupletNumber)
        fail (i18n::translateWithArgs ("n-olet : %1 au plus pour n et pour m",
                                       { juce::String (maxTupletNumber) }));
    if (depth + 1 > maxTupletDepth)
        fail (i18n::translateWithArgs ("n-olets imbriqués sur plus de %1 niveaux",
                                       { juce::String (maxTupletDepth) }));

    TupletGroup inner;
    inner.enclosing = &group;
    inner.n = n;
    inner.m = m;
    inner.start = group.length;
    parseCompactNotes (inner, depth + 1);

    group.length += (n + 2 * m * inner.length) / (2 * n);
    checkLength (group);
}

void CompactLineParser::parseChord (TupletGroup& group)
{
    ++pos;
    elementPitches.clear();

    for (;;)
    {
        skipSpaces();
        if (pos >= text.size())
            fail (i18n::translate ("accord non fermé"));
        if (text[pos] == ']')
        {
            ++pos;
            break;
        }

        const auto word = readWord();
        if (word.empty())
            fail (i18n::translate ("accord : hauteur attendue"));

        const auto pitch = parseLuamPitch (word);
        if (!pitch.has_value())
            fail (i18n::translateWithArgs ("hauteur \"%1\" invalide", { luamText (word) }));

        elementPitches.push_back (pitch->pitch);
        elementAccidentals[(size_t) pitch->pitch] = pitch->accidental;
    }

    if (elementPitches.empty())
        fail (i18n::translate ("accord vide"));

    duration = parseLuamDuration();
    const auto suffix = parseSuffix();
    addElement (group, suffix);
}

void CompactLineParser::parseWordElement (TupletGroup& group)
{
    const auto word = readWord();
    if (word.empty())
        fail (i18n::translateWithArgs (
            "caractère \"%1\" inattendu",
            { juce::String::charToString ((juce::juce_wchar) (unsigned char) text[pos]) }));

    if (word == "r")
    {
        duration = parseLuamDuration();
        group.length += duration;
        for (auto pitch : pendingPitches)
            pendingTie[(size_t) pitch] = -1;
        pendingPitches.clear();
        checkLength (group);
        return;
    }

    if (const auto dynamic = dynamicVelocity (word); dynamic > 0)
    {
        velocity = dynamic;
        return;
    }

    const auto pitch = parseLuamPitch (word);
    if (!pitch.has_value())
        fail (i18n::translateWithArgs ("élément \"%1\" inconnu (hauteur, r, nuance, [accord], (n-olet), |)",
                                       { luamText (word) }));

    elementPitches.assign (1, pitch->pitch);
    elementAccidentals[(size_t) pitch->pitch] = pitch->accidental;
    duration = parseLuamDuration();
    const auto suffix = parseSuffix();
    addElement (group, suffix);
}

int64_t CompactLineParser::parseLuamDuration()
{
    if (pos >= text.size() || text[pos] != '/')
        return duration;

    ++pos;
    std::string_view digits;
    const auto d = readDigitRun (digits);
    if (digits.empty() || digits.size() > 3
        || !(d == 1 || d == 2 || d == 4 || d == 8 || d == 16 || d == 32 || d == 64))
        fail (i18n::translateWithArgs ("durée \"%1\" : 1, 2, 4, 8, 16, 32 ou 64 attendu",
                                       { luamText (digits) }));

    int64_t step = luamTicksPerWhole / d;
    int64_t total = step;
    while (pos < text.size() && text[pos] == '.')
    {
        step /= 2;
        total += step;
        ++pos;
    }

    if (pos < text.size() && text[pos] == 't')
    {
        total = total * 2 / 3;
        ++pos;
    }

    return total;
}

NoteSuffix CompactLineParser::parseSuffix()
{
    NoteSuffix suffix;

    if (pos < text.size() && text[pos] == '~')
    {
        suffix.tie = true;
        ++pos;
    }

    for (; pos < text.size(); ++pos)
    {
        const char c = text[pos];
        if (c == '\'')
            suffix.staccato = true;
        else if (c == '>')
            suffix.accent = true;
        else if (c == '_')
            suffix.tenuto = true;
        else if (c == '^')
            suffix.marcato = true;
        else
            break;
    }

    if (pos < text.size() && text[pos] == '@')
    {
        ++pos;
        std::string_view digits;
        const auto value = readDigitRun (digits);
        if (digits.empty() || digits.size() > 3 || value < 1 || value > 127)
            fail (i18n::translate ("vélocité @ : 1 à 127 attendu"));
        suffix.velocity = (int) value;
    }

    return suffix;
}

void CompactLineParser::addElement (TupletGroup& group, const NoteSuffix& suffix)
{
    const auto s = group.length;
    group.length = s + duration;

    const auto blockStart = group.toBlockTicks (s);
    const auto blockEnd = group.toBlockTicks (group.length);
    if (blockEnd > maxLuamTicks)
        fail (songTooLongMessage());

    emitNotes ((int64_t) blockStart, std::max<int64_t> (1, (int64_t) (blockEnd - blockStart)), suffix);
}

void CompactLineParser::emitNotes (int64_t blockStart, int64_t blockLength, const NoteSuffix& suffix)
{
    double factor = 1.0;
    if (suffix.staccato)
        factor = 0.5;
    if (suffix.marcato)
        factor *= 0.75;

    // A whole number of ticks times 1 needs no rounding.
    const auto shortened = [factor] (int64_t length)
    {
        return std::max<int64_t> (1, factor == 1.0 ? length
                                                   : (int64_t) roundHalfEven ((double) length * factor));
    };

    // Pending ties are those of the element before; the new ones replace them afterwards.
    newPending.clear();

    for (auto pitch : elementPitches)
    {
        int index = pendingTie[(size_t) pitch];

        if (index >= 0)
        {
            auto& nominal = nominalLengths[(size_t) index];
            nominal += blockLength;
            notes[(size_t) index].length = shortened (nominal);
        }
        else
        {
            LuamNote note;
            note.start = blockStart;
            note.pitch = pitch;
            note.accidental = elementAccidentals[(size_t) pitch];
            note.length = shortened (blockLength);
            auto v = suffix.velocity > 0 ? suffix.velocity : velocity;
            if (suffix.accent)
                v += 20;
            if (suffix.marcato)
                v += 30;
            note.velocity = std::clamp (v, 1, 127);

            index = (int) notes.size();
            notes.push_back (note);
            nominalLengths.push_back (blockLength);
        }

        if (suffix.tie)
            newPending.emplace_back (pitch, index);
    }

    for (auto pitch : pendingPitches)
        pendingTie[(size_t) pitch] = -1;
    pendingPitches.clear();
    for (const auto& [pitch, index] : newPending)
    {
        if (pendingTie[(size_t) pitch] < 0)
            pendingPitches.push_back (pitch);
        pendingTie[(size_t) pitch] = index;
    }

    if (notes.size() > maxLineNotes)
        fail (i18n::translate ("trop de notes"));
}
} // namespace mv
