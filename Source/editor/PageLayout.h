#pragma once

/** Where the systems (lines of grand staff) of a song fall on printed pages.

    The paged view and the PDF export use this one layout so that what the learner sees is what
    is printed. Everything is in whole pixels of a page drawn at 200 pixels per inch: the paged
    view scales by its zoom, the PDF export maps to points by 72/200. Each system is drawn by an
    editor view restricted to its range of beats; paintPage (PagePainting.h) draws the rest.

    Pure functions of their arguments; any thread.
*/

#include "notation/ScoreEngraving.h"
#include "song/Song.h"

#include <array>
#include <cstdint>
#include <vector>

namespace mv::editor
{
/** Paper sizes, stored as plain integers: any value other than letterPaper is A4. */
enum PageFormat : int32_t
{
    a4Paper = 0,
    letterPaper = 1
};

/** Where the staves of a printed system lie, in staff steps from its top edge: far enough apart
    for what its notes reach between them, with room above and below for what reaches beyond. */
struct SystemStaves
{
    /** The system's height in steps; 0 when unset (a view then places its staves itself). */
    float rows = 0.0f;
    /** The bottom line of the treble, bass and pedal staves. */
    std::array<float, 3> bottoms{};

    bool operator== (const SystemStaves&) const = default;
};

/** One system on a page. */
struct SystemBox
{
    int32_t page = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    double startBeat = 0.0;
    double endBeat = 0.0;
    SystemStaves staves; ///< height / staves.rows pixels a staff step
};

struct PageLayout
{
    int32_t pageWidth = 1654;   ///< 1700 on US Letter
    int32_t pageHeight = 2339;  ///< 2200 on US Letter
    int32_t margin = 110;       ///< on all four sides
    int32_t headerHeight = 170; ///< title block of the first page, below the top margin
    int32_t footerHeight = 70;  ///< footer band above the bottom margin
    /** Between two systems at the least: the room above and below each system's staves already
        parts them as a printed piano score does. The systems of a full page are spread over
        its height. */
    int32_t systemGap = 0;
    /** The least height of a system, 44 staff steps of 7 mm staves (a piano edition's size); 64
        steps with a pedal staff. A system is taller when its notes reach further out. */
    int32_t systemHeight = 303;
    /** Bars of a system at the narrowest beat: the systems beyond the music hold this many. */
    int32_t barsPerSystem = 1;
    int32_t barCount = 1; ///< bars of all the systems
    int32_t pageCount = 1;
    std::vector<SystemBox> systems; ///< in reading order; every page is filled
};

/** Height of a system without and with a pedal staff, at the least. */
constexpr int32_t systemHeightOf (bool pedal) { return pedal ? 441 : 303; }

/** Pixels a staff step on a printed page: staves 7 mm high at 200 pixels an inch. */
constexpr float pageStep = 303.0f / 44.0f;

/** The staves of a system holding those bars, spaced as `line`: the treble staff's top line at
    least 8 steps below the system's top, 12 steps at least between two staves, 8 below the
    lowest; more where the notes, stems, beams, ties and rests of its bars reach further, a
    staff space clear of them (between two staves, of what stands beside them). No bars gives
    the least system. */
SystemStaves systemStaves (const std::vector<const notation::BarSpacing*>& bars,
                           const notation::LineSpacing& line, bool pedal);

/** Where a printed system's first bar line stands, in staff steps from its left edge: after
    the clefs, the key signature and, on the first system, the time signature. */
float systemMusicLeft (const Song& song, bool withTimeSignature);

/** Staff steps a printed system `width` pixels wide, at `step` pixels a step, has for its bars
    (from its first bar line to its last): room is kept at the right for a final bar line. */
float systemMusicWidth (const Song& song, float width, float step, bool withTimeSignature);

/** The layout of a song. minBeats is a length the layout covers even when the song is shorter
    (the paged view passes the cursor plus the length about to be written); extraSystem adds one
    system beyond the music (the paged view asks for it, the PDF export does not).

    A system of the music takes whole bars while they fit its width at their natural spacing
    (notation/LineSpacing.h: the engraver's spacing, each bar at its own density, after the
    clefs, key and, on the first system, time signature), at least one; the last one ends with
    the music. Bars beyond the music go barsPerSystem to a system. The engraving is made here
    with the written accidentals (as the PDF prints them).

    Each system is as tall as its staves need (systemStaves); a page takes systems while they
    fit above its footer, and every page but the last of the music spreads its systems over its
    whole height, as a printed edition does. */
PageLayout layoutPages (const Song& song, int format, double minBeats, bool extraSystem);

/** What a layout of the music's systems leaves for the next one made from the same engraving:
    where its lines broke and how tall their staves were, with the engraving's version then.
    A system whose bars (and the bar that did not fit after them) have not changed since keeps
    its break and its staves, so that a relayout after an edit spaces only the systems the edit
    reaches. The paged view keeps one; layoutPages fills it. */
struct PageLayoutMemory
{
    const notation::ScoreEngraving* engraving = nullptr;
    std::uint64_t version = 0;
    int format = -1;
    float firstWidth = 0.0f, width = 0.0f;
    int64_t musicBars = 0;
    /** Bars of each system of the music as the lines broke, before the last bar is given
        company. */
    std::vector<int32_t> breaks;
    struct Staves
    {
        int64_t firstBar = 0;
        int32_t bars = 0;
        bool lastOfMusic = false;
        SystemStaves staves;
        int32_t height = 0;
    };
    std::vector<Staves> systems;
};

/** The same from an engraving that already follows the song (the paged view's, shared with its
    systems), keeping what `memory` (when given) holds from the last layout and what did not
    change since. The layout is the same with or without it. */
PageLayout layoutPages (const Song& song, int format, double minBeats, bool extraSystem,
                        notation::ScoreEngraving& engraving, PageLayoutMemory* memory = nullptr);

/** The first system whose end (less 1e-9) lies after the beat; the last system when none does;
    -1 for a layout without systems. A binary search. */
int systemIndexAt (const PageLayout& layout, double beat);
} // namespace mv::editor
