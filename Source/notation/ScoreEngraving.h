#pragma once

/** The engraving of one song, bar by bar, kept for as long as the song does not change: the one
    step that the staff score, the editor's line, its pages and the PDF all paint from, so that
    the four agree.

    follow() names the song and its revision (a count its owner raises at every change); the
    facts shared by all bars (rests, longest note, spacing needs) are gathered when the song is
    first followed, and a bar is engraved the first time a span asks for it, then kept. A new
    revision of the same song (same key, metre and options) is compared with the notes kept
    from the last one: only the bars the changed notes meet, and those whose rests or spacing
    needs moved, are dropped and engraved again, so that an edit of a long song costs what it
    touches. A paint asks only for the bars in view, so its cost does not grow with the song; at
    most maxBars bars are kept, the least recently asked for going first.

    Every change is counted (version()), and changedAt() tells when a bar last changed, so that
    what is built from the bars (the page layout) can keep what did not.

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
    /** Enough for every bar of a song at the note limit written at six notes a bar (a dense
        song of 100,000 notes has about 6,000), so that laying out all its pages engraves each
        bar once. */
    static constexpr size_t maxBars = 16384;

    /** Follows that song: cheap when nothing changed; for another revision, only what the
        changed notes reach is engraved again; everything for another key, metre or options. */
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

    /** Raised by every follow that changed anything. */
    std::uint64_t version() const { return changes; }
    /** The version in which that bar's engraving (or its spacing) last changed. */
    std::uint64_t changedAt (int64_t index) const;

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
    void startAfresh (const Song& song);
    bool followEdit (const Song& song);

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
    /** The notes as last followed, to tell what an edit changed. */
    std::vector<SongNote> notes;
    std::uint64_t changes = 0, allChangedAt = 0;
    std::vector<std::uint64_t> barChanges; ///< by bar, where later than allChangedAt
};
} // namespace mv::notation
