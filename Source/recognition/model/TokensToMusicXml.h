#pragma once

/** Turning the tokens the score-reading model emits for each system into one MusicXML 4.0
    partwise score: one part "P1", two staves, 6720 divisions per quarter note.

    The conversion is tolerant: a token it cannot place is counted in `skipped` and dropped, so
    a partly misread system still gives a usable score. The model only reports printed
    accidentals, so the sounding alteration of every note is worked out here from the key, the
    accidentals met earlier in the measure on the same staff, and open ties.

    Tokens come from the model's vocabulary file, outside the program: every token text that
    reaches the document is escaped, and every number read from a token is computed in 64 bits
    and kept within the 32-bit fields.

    Pure text to text with no shared state: any thread (the recognition workers call it). */

#include "recognition/OmrStats.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace mv
{
/** A note type and its length in quarter notes, as a fraction. */
struct TokenNoteType
{
    std::string_view token;
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
};

/** Every note-type token the converter knows. */
inline constexpr std::array<TokenNoteType, 14> tokenNoteType{ {
    { "1024th", 1, 256 },
    { "512th", 1, 128 },
    { "256th", 1, 64 },
    { "128th", 1, 32 },
    { "64th", 1, 16 },
    { "32nd", 1, 8 },
    { "16th", 1, 4 },
    { "eighth", 1, 2 },
    { "quarter", 1, 1 },
    { "half", 2, 1 },
    { "whole", 4, 1 },
    { "breve", 8, 1 },
    { "long", 16, 1 },
    { "maxima", 32, 1 },
} };

/** The table row of a token, or null. */
const TokenNoteType* findTokenNoteType (std::string_view token) noexcept;

/** The conversion state of one call of `tokensToMusicXml`, shared by all its systems. */
struct TokenWriter
{
    static constexpr std::int64_t divisionsPerQuarter = 6720;

    /** One event of a measure: the tokens gathered before its head, the head that closed it and
        the attribute tokens that followed. Views into the caller's token text. */
    struct Event
    {
        std::vector<std::string_view> prefix;
        std::string_view head;
        std::vector<std::string_view> suffix;

        /** The first token starting with `start`, in `prefix` then `suffix`; empty when none. */
        std::string_view find (std::string_view start) const noexcept;
        /** True when `prefix` or `suffix` holds `token`. */
        bool has (std::string_view token) const noexcept;
    };

    /** (octave, step letter, staff). */
    using AlterationKey = std::tuple<std::int32_t, char, std::int32_t>;

    std::string body;
    std::int32_t measures = 0;
    std::int32_t notes = 0;
    std::int32_t skipped = 0;
    std::int32_t measureNumber = 0;
    std::int32_t keyFifths = 0;
    std::int32_t beats = 4;
    std::int32_t beatType = 4;
    /** Measures whose time signature was no metre (a numerator outside 1 to 1024, or a
        denominator that is not a power of two up to 1024, which the MusicXML reader would
        refuse for the whole score): the time signature before them stayed in force. */
    std::vector<std::int32_t> invalidTimeMeasures;
    std::int32_t staff = 1;
    std::int32_t voice = 1;
    /** Set by accidentals in the current measure; emptied at every measure. */
    std::map<AlterationKey, std::int32_t> measureAlterations;
    /** Carried by ties still open; kept across measures and systems. */
    std::map<AlterationKey, std::int32_t> tiedAlterations;

    /** The fixed attribute tokens; the "stem:", "staff:", "beam:", "beats:", "beat-type:" and
        "tremolo:" forms and tuplet ratios are attributes too (`isNoteAttribute`). */
    static constexpr std::array<std::string_view, 21> noteAttributes{
        "dot",           "sharp",        "flat",       "natural",   "double-sharp",  "flat-flat",
        "natural-sharp", "natural-flat", "tied:start", "tied:stop", "tuplet:start",  "tuplet:stop",
        "fermata",       "arpeggiate",   "staccato",   "accent",    "strong-accent", "tenuto",
        "trill-mark",    "slur:start",   "slur:stop",
    };

    /** A letter A to G followed by a digit, nothing more. */
    static bool isPitchToken (std::string_view token) noexcept;
    static bool isHeadToken (std::string_view token) noexcept;
    static bool isPrefixToken (std::string_view token) noexcept;
    static bool isNoteAttribute (std::string_view token) noexcept;
    /** N "in" M, both all digits and non-empty (3in2: three in the time of two). */
    static std::optional<std::pair<std::int64_t, std::int64_t>> tupletRatio (std::string_view token) noexcept;

    /** Converts the tokens of one measure and appends the measure to `body`. */
    void writeMeasure (const std::vector<std::string_view>& tokens);
    /** Appends one note, rest, backup or forward. */
    void writeNote (const Event& event);
    /** The event's length in divisions, or nothing when its head has no length. */
    std::optional<std::int64_t> noteDuration (const Event& event);

private:
    std::int32_t alterationOf (const Event& event, char step, std::int32_t octave);
};

/** Decimal integer of a token's text: leading blanks skipped, one sign, digits up to the first
    other character, 0 without digits; saturated to the 32-bit range. */
std::int32_t tokenInteger (std::string_view text) noexcept;

/** The MusicXML text of the systems' tokens (one text per system, tokens separated by white
    space); `title` becomes the work title when not empty. Never fails: tokens that cannot be
    used leave fewer (or no) measures. Fills `stats` when given. */
juce::String tokensToMusicXml (const juce::StringArray& systems, const juce::String& title,
                               OmrStats* stats = nullptr);
} // namespace mv
