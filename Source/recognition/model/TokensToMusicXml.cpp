/*
 * Turns each system's token text into measures through one TokenWriter, then wraps the gathered
 * body in a score document. The text is cut at white space and the tokens after each "measure"
 * marker go to writeMeasure, which first groups them into events and then writes them in order.
 * Notes, rests and moves in time pass through writeNote, which takes the length from noteDuration
 * and the sounding alteration from alterationOf. Key, metre, staff, voice, open ties and counters
 * stay in the writer from one measure and system to the next, so measures must be written in
 * reading order.
 */
#include "TokensToMusicXml.h"

#include "core/CheckedUtf8.h"

#include <algorithm>
#include <limits>

namespace mv
{
namespace
{
// 4 × 6720 = 26880 divisions, the base for the length of whole-measure rests.
constexpr std::int64_t wholeNote = 4 * TokenWriter::divisionsPerQuarter;

bool startsWith (std::string_view text, std::string_view start) noexcept
{
    // substr stops at the end of the text, so a text shorter than `start` compares unequal and
    // needs no length check.
    return text.substr (0, start.size()) == start;
}

bool allDigits (std::string_view text) noexcept
{
    // all_of is true for an empty range, hence the separate test for empty text.
    return !text.empty()
           && std::all_of (text.begin(), text.end(), [] (char c) { return c >= '0' && c <= '9'; });
}

/** The text after the first ':' (empty when there is none). */
std::string_view afterFirstColon (std::string_view token) noexcept
{
    const auto colon = token.find (':');
    return colon == std::string_view::npos ? std::string_view() : token.substr (colon + 1);
}

/** Digits read with saturation: beyond this nothing a token holds can mean anything more. */
constexpr std::int64_t integerCeiling = std::int64_t (1) << 40;

std::int64_t readDigits (std::string_view digits) noexcept
{
    std::int64_t value = 0;
    for (char c : digits)
    {
        // Stops at the first other character, which tokenInteger relies on: "4x" reads as 4.
        if (c < '0' || c > '9')
            break;
        // The cap is applied at every digit, so value * 10 stays near 10 × 2^40 and cannot
        // overflow 64 bits however long the token is.
        value = std::min (integerCeiling, value * 10 + (c - '0'));
    }
    return value;
}

/** Text made safe for element content and double-quoted attribute values; control characters,
    which XML does not allow, become U+FFFD. */
void appendEscaped (std::string& out, std::string_view text)
{
    for (char c : text)
    {
        switch (c)
        {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // The cast matters where char is signed: the bytes of multi-byte UTF-8 characters
                // would be negative there and be replaced as control characters.
                if ((unsigned char) c < 0x20 || c == 0x7f)
                    out += utf8Replacement;
                else
                    out += c;
                break;
        }
    }
}

void appendNumber (std::string& out, std::int64_t value) { out += std::to_string (value); }

void appendElement (std::string& out, std::string_view name, std::int64_t value)
{
    out += '<';
    out += name;
    out += '>';
    appendNumber (out, value);
    out += "</";
    out += name;
    out += '>';
}

/** The alteration the key signature gives a step. */
std::int32_t keyAlteration (std::int32_t fifths, char step) noexcept
{
    if (fifths == 0)
        return 0;
    // Widened before abs because the smallest 32-bit value has no 32-bit positive counterpart.
    // Capped at 7, the number of steps a key can alter.
    const auto count = (size_t) std::min<std::int64_t> (7, std::abs ((std::int64_t) fifths));
    // Sharps and flats are added in these fixed orders: fifths 2 covers "FC", so F and C give 1;
    // fifths -3 covers "BEA", so those steps give -1.
    const std::string_view order = fifths > 0 ? "FCGDAEB" : "BEADGCF";
    if (order.substr (0, count).find (step) == std::string_view::npos)
        return 0;
    return fifths > 0 ? 1 : -1;
}

// A printed natural gives 0, which overrides the key, while nullopt means that the token is no
// accidental at all. The two must stay distinct for alterationOf.
std::optional<std::int32_t> accidentalAlteration (std::string_view token) noexcept
{
    if (token == "sharp" || token == "natural-sharp")
        return 1;
    if (token == "flat" || token == "natural-flat")
        return -1;
    if (token == "double-sharp")
        return 2;
    if (token == "flat-flat")
        return -2;
    if (token == "natural")
        return 0;
    return std::nullopt;
}

std::int32_t saturatingAdd (std::int32_t a, std::int64_t b) noexcept
{
    return (std::int32_t) std::clamp<std::int64_t> ((std::int64_t) a + b,
                                                    std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max());
}

/** A time signature the score can be read with: as many beats as the MusicXML reader takes
    (1 to 1024) of a note value that exists (a power of two, up to 1024). */
bool isMetre (std::int32_t beats, std::int32_t beatType) noexcept
{
    constexpr std::int32_t most = 1024;
    // A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4. Zero
    // would pass that test too, so the lower bound is needed.
    return beats >= 1 && beats <= most && beatType >= 1 && beatType <= most
           && (beatType & (beatType - 1)) == 0;
}

bool isTokenSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
} // namespace

const TokenNoteType* findTokenNoteType (std::string_view token) noexcept
{
    for (const auto& row : tokenNoteType)
        if (row.token == token)
            return &row;
    return nullptr;
}

std::int32_t tokenInteger (std::string_view text) noexcept
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    // The sign is consumed whether plus or minus, and only a minus sets the flag.
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    const std::int64_t magnitude = readDigits (text.substr (i));
    // readDigits stops at 2^40, so negating cannot overflow; the clamp then brings the value into
    // 32 bits.
    const std::int64_t value = negative ? -magnitude : magnitude;
    return (std::int32_t) std::clamp<std::int64_t> (value, std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max());
}

//==============================================================================
std::string_view TokenWriter::Event::find (std::string_view start) const noexcept
{
    // Returns the whole token, prefix included; callers cut the value off with afterFirstColon,
    // which turns an empty result into empty text.
    for (const auto* list : { &prefix, &suffix })
        for (auto token : *list)
            if (startsWith (token, start))
                return token;
    return {};
}

bool TokenWriter::Event::has (std::string_view token) const noexcept
{
    // Compares whole tokens, so "grace" does not match "grace:slash" and writeNote has to ask for
    // both.
    return std::find (prefix.begin(), prefix.end(), token) != prefix.end()
           || std::find (suffix.begin(), suffix.end(), token) != suffix.end();
}

bool TokenWriter::isPitchToken (std::string_view token) noexcept
{
    // The size is tested first, so the two indexes are in range; "C4" passes and "C10" does not.
    return token.size() == 2 && token[0] >= 'A' && token[0] <= 'G' && token[1] >= '0' && token[1] <= '9';
}

bool TokenWriter::isHeadToken (std::string_view token) noexcept
{
    // A head closes an event. "rest:measure" is one because it carries its own length, while plain
    // "rest" is a prefix and waits for a note type.
    return findTokenNoteType (token) != nullptr || token == "rest:measure"
           || startsWith (token, "key:fifths:") || token == "time" || startsWith (token, "clef:");
}

bool TokenWriter::isPrefixToken (std::string_view token) noexcept
{
    // These tokens describe the head that follows: "rest quarter" and "backup half" take their
    // length from the note type.
    return isPitchToken (token) || token == "rest" || token == "chord" || token == "grace"
           || token == "grace:slash" || token == "backup" || token == "forward" || token == "print-object:no"
           || startsWith (token, "voice:");
}

bool TokenWriter::isNoteAttribute (std::string_view token) noexcept
{
    // An attribute that the writing methods do not look up, such as "fermata" or "stem:", gives no
    // output and is not counted as skipped either.
    if (std::find (noteAttributes.begin(), noteAttributes.end(), token) != noteAttributes.end())
        return true;
    for (std::string_view start : { "stem:", "staff:", "beam:", "beats:", "beat-type:", "tremolo:" })
        if (startsWith (token, start))
            return true;
    return tupletRatio (token).has_value();
}

std::optional<std::pair<std::int64_t, std::int64_t>>
    TokenWriter::tupletRatio (std::string_view token) noexcept
{
    const auto in = token.find ("in");
    if (in == std::string_view::npos || in == 0)
        return std::nullopt;
    const auto before = token.substr (0, in), after = token.substr (in + 2);
    // Only the form is checked: "3in2" gives {3, 2}, but "0in2" also passes, and noteDuration has
    // to reject ratios out of range.
    if (!allDigits (before) || !allDigits (after))
        return std::nullopt;
    return std::pair{ readDigits (before), readDigits (after) };
}

//==============================================================================
void TokenWriter::writeMeasure (const std::vector<std::string_view>& tokens)
{
    // Grouping comes before writing because a note's attributes follow its head: "C4 quarter dot"
    // becomes prefix C4, head quarter, suffix dot.
    std::vector<Event> events;
    std::vector<std::string_view> pending;
    bool opened = false;
    for (auto token : tokens)
    {
        if (isHeadToken (token))
        {
            events.push_back ({ std::move (pending), token, {} });
            // A moved-from vector has no specified content, so it is emptied before it gathers the
            // next prefix.
            pending.clear();
            opened = true;
        }
        else if (isPrefixToken (token))
        {
            pending.push_back (token);
        }
        else if (isNoteAttribute (token) && opened)
        {
            // Goes to the latest head even when prefix tokens for the next event are already
            // waiting. Without `opened`, back() would be called on an empty list.
            events.back().suffix.push_back (token);
        }
        else
        {
            skipped = saturatingAdd (skipped, 1);
        }
    }
    // Prefix tokens after the last head belong to no event, so they are dropped and counted.
    skipped = saturatingAdd (skipped, (std::int64_t) pending.size());

    measures = saturatingAdd (measures, 1);
    measureNumber = saturatingAdd (measureNumber, 1);
    body += "    <measure number=\"";
    appendNumber (body, measureNumber);
    body += "\">\n";
    // Written once, in the first measure of the whole score. The 6720 in this text must equal
    // divisionsPerQuarter, the unit noteDuration counts in.
    if (measureNumber == 1)
        body += "      <attributes><divisions>6720</divisions><staves>2</staves></attributes>\n";

    measureAlterations.clear();
    std::string attributes;
    // Key, time and clef changes in a row share one attributes element, written just before the
    // next note so that a change inside a measure keeps its place.
    auto flushAttributes = [&]
    {
        if (attributes.empty())
            return;
        body += "      <attributes>";
        body += attributes;
        body += "</attributes>\n";
        attributes.clear();
    };

    for (const auto& event : events)
    {
        if (startsWith (event.head, "key:fifths:"))
        {
            // The last colon is used because the value follows the second one: "key:fifths:-2"
            // gives -2, while the text after the first colon would read as 0.
            keyFifths = tokenInteger (event.head.substr (event.head.rfind (':') + 1));
            attributes += "<key>";
            appendElement (attributes, "fifths", keyFifths);
            attributes += "</key>";
        }
        else if (event.head == "time")
        {
            auto timeValue = [&] (std::string_view start)
            {
                const auto text = afterFirstColon (event.find (start));
                // A missing or empty part counts as 4, so "time beats:3" is 3/4. Text without
                // digits reads as 0 and is refused by isMetre.
                return text.empty() ? 4 : tokenInteger (text);
            };
            const auto newBeats = timeValue ("beats:"), newBeatType = timeValue ("beat-type:");
            if (!isMetre (newBeats, newBeatType))
            {
                invalidTimeMeasures.push_back (measureNumber);
                // Leaves beats and beatType alone, so later whole-measure rests keep the length of
                // the previous metre.
                continue;
            }
            beats = newBeats;
            beatType = newBeatType;
            attributes += "<time>";
            appendElement (attributes, "beats", beats);
            appendElement (attributes, "beat-type", beatType);
            attributes += "</time>";
        }
        else if (startsWith (event.head, "clef:"))
        {
            const auto clef = afterFirstColon (event.head);
            const auto number = afterFirstColon (event.find ("staff:"));
            attributes += "<clef";
            if (!number.empty())
            {
                attributes += " number=\"";
                appendEscaped (attributes, number);
                attributes += '"';
            }
            // The sign is the first character, which may take more than one byte.
            const auto signLength = clef.empty() ? 0 : std::max<size_t> (1, utf8SequenceLength (clef));
            attributes += "><sign>";
            appendEscaped (attributes, clef.substr (0, signLength));
            attributes += "</sign><line>";
            appendEscaped (attributes, clef.substr (signLength));
            attributes += "</line></clef>";
        }
        else
        {
            // Changes met before this note must precede it in the document, or they would take
            // effect too late.
            flushAttributes();
            writeNote (event);
        }
    }
    // Writes changes that follow the last note, such as a clef announced at the end of the
    // measure.
    flushAttributes();
    body += "    </measure>\n";
}

std::optional<std::int64_t> TokenWriter::noteDuration (const Event& event)
{
    // Multiplies before dividing so that rounding happens once: 6/8 gives 6 × 26880 / 8 = 20160.
    if (event.head == "rest:measure")
        return (std::int64_t) beats * wholeNote / (beatType < 2 ? 1 : (std::int64_t) beatType);

    const auto* type = findTokenNoteType (event.head);
    if (type == nullptr)
        return std::nullopt;

    auto dots = (std::int64_t) std::count (event.suffix.begin(), event.suffix.end(), "dot");
    if (dots > 4)
    {
        // Dots past the fourth are ignored and counted one by one; the limit also keeps the shifts
        // below small.
        skipped = saturatingAdd (skipped, dots - 4);
        dots = 4;
    }
    // With d dots a note lasts (2^(d+1) - 1) / 2^d of its plain length. A dotted quarter is 6720 ×
    // 3 / 2 = 10080.
    std::int64_t a = type->numerator * divisionsPerQuarter * ((std::int64_t (2) << dots) - 1);
    std::int64_t b = type->denominator * (std::int64_t (1) << dots);

    bool ratioApplied = false;
    for (auto token : event.suffix)
    {
        const auto ratio = tupletRatio (token);
        if (!ratio)
            continue;
        const auto [n, m] = *ratio;
        // Only the first ratio in range is applied. The lower bound keeps zero out of the divisor,
        // and the upper one keeps the products far from overflow.
        if (ratioApplied || n < 1 || n > 64 || m < 1 || m > 64)
        {
            skipped = saturatingAdd (skipped, 1);
            continue;
        }
        // N notes take the time of M, so an eighth with 3in2 is 6720 × 2 / (2 × 3) = 2240.
        a *= m;
        b *= n;
        ratioApplied = true;
    }
    // The one division comes last, so dots and tuplets add no rounding of their own; a remainder
    // is dropped, as for a 1024th: 6720 / 256 gives 26.
    return a / b;
}

std::int32_t TokenWriter::alterationOf (const Event& event, char step, std::int32_t octave)
{
    // Uses the current staff, so writeNote must update it first. With the octave in the key, a
    // sharp on F4 leaves F5 alone.
    const AlterationKey key{ octave, step, staff };

    std::optional<std::int32_t> printed;
    for (auto token : event.suffix)
        if (const auto alteration = accidentalAlteration (token))
            printed = alteration;

    // The key is the fallback. A printed accidental wins over it, then a tie that ends here, then
    // an earlier accidental in the measure.
    std::int32_t alteration = keyAlteration (keyFifths, step);
    if (printed)
    {
        alteration = *printed;
        // A natural is stored as 0 too: in a key of one sharp, an F4 after a printed natural then
        // stays at 0 instead of returning to 1.
        measureAlterations[key] = alteration;
    }
    else if (const auto tied = tiedAlterations.find (key);
             event.has ("tied:stop") && tied != tiedAlterations.end())
    {
        // Not stored in measureAlterations, so a sharp tied over the bar line holds for this note
        // only and a later untied one falls back to the key.
        alteration = tied->second;
    }
    else if (const auto earlier = measureAlterations.find (key); earlier != measureAlterations.end())
    {
        alteration = earlier->second;
    }

    // Start is tested first because a note in the middle of a chain has both tokens: its tie must
    // stay open for the next note.
    if (event.has ("tied:start"))
        tiedAlterations[key] = alteration;
    else if (event.has ("tied:stop"))
        tiedAlterations.erase (key);
    return alteration;
}

void TokenWriter::writeNote (const Event& event)
{
    // Called once per event, since it also adds to `skipped`. An event without a length leaves
    // before it can change staff or voice.
    const auto duration = noteDuration (event);
    if (!duration)
    {
        skipped = saturatingAdd (skipped, 1);
        return;
    }

    // Staff and voice hold for later events until another token changes them, and backup and
    // forward set them as well.
    if (const auto token = event.find ("staff:"); !token.empty())
        staff = std::clamp (tokenInteger (afterFirstColon (token)), 1, 2);
    if (const auto token = event.find ("voice:"); !token.empty())
        voice = tokenInteger (afterFirstColon (token));

    // These only move the time position, so they leave before any note is written; with both
    // tokens present, backup wins.
    if (event.has ("backup") || event.has ("forward"))
    {
        const std::string_view name = event.has ("backup") ? "backup" : "forward";
        body += "      <";
        body += name;
        body += '>';
        appendElement (body, "duration", *duration);
        body += "</";
        body += name;
        body += ">\n";
        return;
    }

    const bool grace = event.has ("grace") || event.has ("grace:slash");
    const bool chord = event.has ("chord");
    std::string_view pitch;
    for (auto token : event.prefix)
        if (isPitchToken (token))
            pitch = token;
    const bool measureRest = event.head == "rest:measure";
    // An event without a pitch becomes a rest, which keeps its time in the measure. A rest token
    // also wins over a pitch.
    const bool rest = event.has ("rest") || measureRest || pitch.empty();
    const bool tieStop = event.has ("tied:stop"), tieStart = event.has ("tied:start");

    // The MusicXML schema fixes the order of a note's children, so the appends down to notations
    // must keep their sequence.
    body += "      <note>";
    if (grace)
        body += "<grace/>";
    if (chord)
        body += "<chord/>";
    if (rest)
    {
        body += measureRest ? "<rest measure=\"yes\"/>" : "<rest/>";
    }
    else
    {
        const char step = pitch[0];
        const std::int32_t octave = pitch[1] - '0';
        const auto alteration = alterationOf (event, step, octave);
        body += "<pitch><step>";
        body += step;
        body += "</step>";
        if (alteration != 0)
            appendElement (body, "alter", alteration);
        appendElement (body, "octave", octave);
        body += "</pitch>";
        // Counts chord members and grace notes one by one; rests are left out.
        notes = saturatingAdd (notes, 1);
    }
    // Grace notes take no measure time, and MusicXML gives them no duration element.
    if (!grace)
        appendElement (body, "duration", *duration);
    if (tieStop)
        body += "<tie type=\"stop\"/>";
    if (tieStart)
        body += "<tie type=\"start\"/>";
    appendElement (body, "voice", voice);
    appendElement (body, "staff", staff);
    // MusicXML separates the sounding tie from the drawn one, so each end is written twice: as tie
    // above and as tied here.
    if (tieStop || tieStart)
    {
        body += "<notations>";
        if (tieStop)
            body += "<tied type=\"stop\"/>";
        if (tieStart)
            body += "<tied type=\"start\"/>";
        body += "</notations>";
    }
    body += "</note>\n";
}

//==============================================================================
juce::String tokensToMusicXml (const juce::StringArray& systems, const juce::String& title, OmrStats* stats)
{
    // One writer serves all systems, so measure numbers, key, metre and open ties run on across
    // system breaks.
    TokenWriter writer;
    for (const auto& system : systems)
    {
        // The token views point into this string, so it must outlive the writeMeasure calls of its
        // system.
        const std::string text = system.toStdString();
        std::vector<std::string_view> measure;
        bool started = false;
        size_t i = 0;
        while (i < text.size())
        {
            while (i < text.size() && isTokenSpace (text[i]))
                ++i;
            const size_t start = i;
            while (i < text.size() && !isTokenSpace (text[i]))
                ++i;
            // Reached after trailing white space, where no token is left; it keeps an empty token
            // out of the measure.
            if (i == start)
                break;
            const std::string_view token (text.data() + start, i - start);
            if (token == "measure")
            {
                // A marker closes the measure before it; at the first marker of a system there is
                // none to close.
                if (started)
                    writer.writeMeasure (measure);
                measure.clear();
                started = true;
            }
            else if (started)
            {
                measure.push_back (token);
            }
            else
            {
                // Tokens ahead of the system's first marker have no measure to go to.
                writer.skipped = saturatingAdd (writer.skipped, 1);
            }
        }
        // The last measure has no marker after it. A system without any marker adds no measure.
        if (started)
            writer.writeMeasure (measure);
    }

    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">\n";
    if (title.isNotEmpty())
    {
        // Only the three characters that can break element content are replaced.
        const auto escaped =
            title.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").toStdString();
        document += "  <work><work-title>" + escaped + "</work-title></work>\n";
    }
    document += "  <part-list><score-part id=\"P1\"><part-name>Piano</part-name></score-part></part-list>\n";
    document += "  <part id=\"P1\">\n";
    document += writer.body;
    document += "  </part>\n</score-partwise>\n";

    if (stats != nullptr)
    {
        stats->measures = writer.measures;
        stats->notes = writer.notes;
        stats->skippedTokens = writer.skipped;
        stats->invalidTimeMeasures = writer.invalidTimeMeasures;
    }
    return juce::String::fromUTF8 (document.data(), (int) document.size());
}
} // namespace mv
