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

/** One system on a page: its staves start at the left margin and end at the right one; the
    box begins a little left of the margin, where the brace hangs. */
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

/** What the music of a system needs vertically, in staff steps: where its staves' bottom lines
    stand below the treble staff's top line (12 steps at least between two staves, more where
    the notes, stems, beams, ties and rests of its bars reach further: a staff space clear of
    the other staff's lines and, where they stand side by side, of what reaches out of it), and
    the room its signs need above that line and below its lowest staff, a staff space clear. */
struct SystemReach
{
    std::array<float, 3> bottoms{};
    float above = 0.0f, below = 0.0f;
};

SystemReach systemReach (const std::vector<const notation::BarSpacing*>& bars,
                         const notation::LineSpacing& line, bool pedal);

/** The room a system keeps above its treble staff and below its lowest staff whatever its
    music: `ease` 1 is a piano edition's comfortable room (8 steps each, so that two systems
    stand 8 staff spaces apart), 0 the least a page packed tight gives (6 steps above, for the
    bar number, and 4 below). Values between scale the room between the two. */
struct SystemRoom
{
    float above = 8.0f, below = 8.0f;
};
SystemRoom systemRoom (float ease);

/** The staves of a system with that reach, given that least room above and below. */
SystemStaves placeStaves (const SystemReach& reach, SystemRoom room, bool pedal);

/** The staves of a system holding those bars at the comfortable room; no bars gives the least
    system. */
SystemStaves systemStaves (const std::vector<const notation::BarSpacing*>& bars,
                           const notation::LineSpacing& line, bool pedal);

/** The row of chord symbols and text marks of a printed system, as staff positions of the
    treble staff (steps above its bottom line): its bottom stands a step clear above the highest
    sign of the treble staff `trebleTop`, and no lower than where the editor's line keeps it. */
float markRowBottom (float trebleTop);
inline constexpr float markRowHeight = 2.4f;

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

    Each system is as tall as its staves need (systemReach) with the comfortable room above and
    below. When systems packed tighter (down to the least room) take fewer pages, the room is
    eased only as far as keeps that fewer pages, the same on every page, as an engraver fills
    a page rather than turn it for a last system or two; a page whose systems have room to
    spare gets back the comfortable room. Every page but the last of the music then spreads
    its systems over its whole height, as a printed edition does. */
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
        SystemReach reach; ///< before a row of chord symbols or text marks is made room for
        float top = 8.0f;  ///< the highest position its treble's signs reach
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
