#pragma once

/** Where the systems (lines of grand staff) of a song fall on printed pages.

    The paged view and the PDF export use this one layout so that what the learner sees is what
    is printed. Everything is in whole pixels of a page drawn at 200 pixels per inch: the paged
    view scales by its zoom, the PDF export maps to points by 72/200. Each system is drawn by an
    editor view restricted to its range of beats; paintPage (PagePainting.h) draws the rest.

    Pure functions of their arguments; any thread.
*/

#include "song/Song.h"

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
};

struct PageLayout
{
    int32_t pageWidth = 1654;   ///< 1700 on US Letter
    int32_t pageHeight = 2339;  ///< 2200 on US Letter
    int32_t margin = 110;       ///< on all four sides
    int32_t headerHeight = 170; ///< title block of the first page, below the top margin
    int32_t footerHeight = 70;  ///< footer band above the bottom margin
    int32_t systemGap = 26;
    int32_t systemHeight = 360; ///< 520 when the song has pedal notes (a third staff)
    /** Bars of a system at the narrowest beat: the systems beyond the music hold this many. */
    int32_t barsPerSystem = 1;
    int32_t barCount = 1; ///< bars of all the systems
    int32_t pageCount = 1;
    std::vector<SystemBox> systems; ///< in reading order; every page is filled
};

/** The layout of a song. minBeats is a length the layout covers even when the song is shorter
    (the paged view passes the cursor plus the length about to be written); extraSystem adds one
    system beyond the music (the paged view asks for it, the PDF export does not).

    A system takes whole bars while they fit its width at the beat their music needs (the
    spacing rule of notation/ScoreSpacing.h, after the clefs and the key signature), so a
    passage of short notes holds fewer bars per system; music of quarter notes and longer gets
    the narrowest beat and the usual count. */
PageLayout layoutPages (const Song& song, int format, double minBeats, bool extraSystem);

/** The same with the steps per beat each bar needs already known (EngravingFacts::barNeeds). */
PageLayout layoutPages (const Song& song, int format, double minBeats, bool extraSystem,
                        const std::vector<float>& barNeeds);

/** The first system whose end (less 1e-9) lies after the beat; the last system when none does;
    -1 for a layout without systems. A binary search. */
int systemIndexAt (const PageLayout& layout, double beat);
} // namespace mv::editor
