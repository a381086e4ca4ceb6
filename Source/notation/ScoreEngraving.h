#pragma once

/** The engraving of one song, bar by bar, kept for as long as the song does not change: the one
    step that the staff score, the editor's line, its pages and the PDF all paint from, so that
    the four agree.

    follow() names the song and its revision (a count its owner raises at every change); the
    facts shared by all bars (rests, longest note, spacing needs) are gathered once per
    revision, and a bar is engraved the first time a span asks for it, then kept until the
    revision or the options change. A paint asks only for the bars in view, so its cost does
    not grow with the song; at most maxBars bars are kept, the least recently asked for going
    first.

    The song must outlive the engraving or be followed again. Message thread only (each view
    owns one; the paged view shares one between its systems). */

#include "Engraving.h"
#include "LineSpacing.h"
#include "song/NotesAsWritten.h"

#include <memory>
#include <optional>
#include <unordered_map>

namespace mv::notation
{
class ScoreEngraving
{
public:
    static constexpr size_t maxBars = 4096;

    /** Follows that song: cheap when nothing changed, the facts gathered again for another
        revision, song buffer, key, metre or options. */
    void follow (const Song& song, std::uint64_t revision, const EngravingOptions& options);

    const EngravingFacts& facts() const { return shared; }
    /** The song engraved: the one followed, or its copy at written lengths (NotesAsWritten.h). */
    const Song& song() const { return *followed; }
    const EngravingOptions& options() const { return key->options; }

    /** The bars meeting beats from..to, in order, engraved on demand; valid until the next
        call of span, bar, locate or follow. */
    const std::vector<const EngravedBar*>& span (double from, double to);

    /** The bar of that index, engraved on demand. */
    const EngravedBar& bar (int64_t index);

    /** The engraver's spacing of that bar (LineSpacing.h), made on demand and kept for the
        revision (a few columns a bar, unlike the bars themselves). */
    const BarSpacing& spacing (int64_t index);

    /** The chord and head drawn for a note, or null when the note does not exist. */
    struct Located
    {
        const EngravedBar* bar = nullptr;
        const EngravedChord* chord = nullptr;
        const EngravedHead* head = nullptr;
    };
    Located locate (size_t noteIndex);

    /** Bars engraved since the song was followed (for tests of the cache). */
    size_t barsEngraved() const { return engravedCount; }

private:
    struct Key
    {
        std::uint64_t revision = 0;
        const void* notes = nullptr;
        size_t count = 0;
        int keyFifths = 0;
        double barLength = 0.0;
        int numerator = 0, denominator = 0;
        EngravingOptions options;
        bool operator== (const Key&) const = default;
    };
    struct Kept
    {
        std::unique_ptr<EngravedBar> bar;
        std::uint64_t lastUse = 0;
    };

    const EngravedBar& fetch (int64_t index);
    void evictIfFull (size_t needed);

    const Song* source = nullptr;   // the song given to follow()
    std::optional<Song> asWritten;  // its copy at written lengths, when some note sounds shorter
    const Song* followed = nullptr; // the one engraved: source, or asWritten
    std::optional<Key> key;
    EngravingFacts shared;
    std::unordered_map<int64_t, Kept> bars;
    std::unordered_map<int64_t, BarSpacing> spacings;
    std::vector<const EngravedBar*> spanned;
    std::uint64_t uses = 0;
    size_t engravedCount = 0;
};
} // namespace mv::notation
