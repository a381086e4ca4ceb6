#include "PageLayout.h"

#include "song/SongLimits.h"

#include <algorithm>
#include <cmath>

namespace mv::editor
{
namespace
{
// The layout never covers more than this many beats, whatever minBeats asks: a song holds at
// most maxSongBeats, and the cursor can stand a little beyond its end.
constexpr double maxLaidOutBeats = 2.0 * maxSongBeats;
} // namespace

PageLayout layoutPages (const Song& song, int format, double minBeats, bool extraSystem)
{
    PageLayout layout;
    if (format == letterPaper)
    {
        layout.pageWidth = 1700;
        layout.pageHeight = 2200;
    }

    const bool pedal = song.hasPedalNotes();
    layout.systemHeight = pedal ? 520 : 360;

    // The staff step the editor view derives from a system of that height, and from it the
    // beats one line can hold: clef and metre take 18 steps, a beat at least 9.
    const float step = std::clamp ((float) layout.systemHeight / (pedal ? 64.0f : 44.0f), 3.0f, 14.0f);
    const float fit = ((float) (layout.pageWidth - 2 * layout.margin - 12) - 18.0f * step) / (9.0f * step);

    const double bar = std::max (0.25, song.beatsPerBar());
    layout.barsPerSystem = std::max (1, (int) std::floor ((double) fit / bar + 1e-6));

    double beats = std::max (song.lengthInBeats(), std::isfinite (minBeats) ? minBeats : 0.0);
    beats = std::min (beats, maxLaidOutBeats);
    const auto barsNeeded = std::max (1.0, std::ceil (beats / bar - 1e-6));
    auto systemsNeeded = (int) std::ceil (barsNeeded / layout.barsPerSystem) + (extraSystem ? 1 : 0);

    const int pitch = layout.systemHeight + layout.systemGap;
    const int first = std::max (1, (layout.pageHeight - 2 * layout.margin - layout.headerHeight
                                    - layout.footerHeight + layout.systemGap)
                                       / pitch);
    const int later = std::max (
        1, (layout.pageHeight - 2 * layout.margin - layout.footerHeight + layout.systemGap) / pitch);

    const int extraPages = systemsNeeded <= first ? 0 : (systemsNeeded - first + later - 1) / later;
    const int systemCount = first + later * extraPages;
    layout.barCount = layout.barsPerSystem * systemCount;

    layout.systems.reserve ((size_t) systemCount);
    for (int i = 0; i < systemCount; ++i)
    {
        SystemBox box;
        const bool onFirstPage = i < first;
        const int indexOnPage = onFirstPage ? i : (i - first) % later;
        box.page = onFirstPage ? 0 : 1 + (i - first) / later;
        box.x = layout.margin;
        box.y = (onFirstPage ? layout.margin + layout.headerHeight : layout.margin) + indexOnPage * pitch;
        box.width = layout.pageWidth - 2 * layout.margin;
        box.height = layout.systemHeight;
        box.startBeat = (double) i * layout.barsPerSystem * bar;
        box.endBeat = (double) std::min ((i + 1) * layout.barsPerSystem, layout.barCount) * bar;
        layout.systems.push_back (box);
    }

    layout.pageCount = layout.systems.back().page + 1;
    return layout;
}

int systemIndexAt (const PageLayout& layout, double beat)
{
    const auto& systems = layout.systems;
    if (systems.empty())
        return -1;

    const auto found =
        std::partition_point (systems.begin(), systems.end(),
                              [beat] (const SystemBox& box) { return !(box.endBeat - 1e-9 > beat); });
    if (found == systems.end())
        return (int) systems.size() - 1;
    return (int) (found - systems.begin());
}
} // namespace mv::editor
