#include "PageLayout.h"

#include "notation/ScoreSpacing.h"
#include "song/SongLimits.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    const auto facts = notation::gatherFacts (song);
    return layoutPages (song, format, minBeats, extraSystem, facts.barNeeds);
}

PageLayout layoutPages (const Song& song, int format, double minBeats, bool extraSystem,
                        const std::vector<float>& barNeeds)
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
    // width a line has for music: clef and metre take 18 steps and the key signature its own.
    const float step = std::clamp ((float) layout.systemHeight / (pedal ? 64.0f : 44.0f), 3.0f, 14.0f);
    const int fifths = std::min (std::abs (song.keyFifths), 7);
    const float keyWidth = fifths > 0 ? (float) fifths * 1.7f * step + 0.6f * step : 0.0f;
    const float room = (float) (layout.pageWidth - 2 * layout.margin - 12) - 18.0f * step - keyWidth;
    const float fit = room / (notation::size::narrowestBeat * step);

    const double bar = std::max (0.25, song.beatsPerBar());
    layout.barsPerSystem = std::max (1, (int) std::floor ((double) fit / bar + 1e-6));

    double beats = std::max (song.lengthInBeats(), std::isfinite (minBeats) ? minBeats : 0.0);
    beats = std::min (beats, maxLaidOutBeats);
    const auto barsNeeded = (int64_t) std::max (1.0, std::ceil (beats / bar - 1e-6));

    // Systems of the music: whole bars while their beats fit at the widest beat any of them
    // needs (at least one bar a system). The last one fills up with empty bars, as the systems
    // after the music do.
    const auto needOf = [&] (int64_t b)
    { return b < (int64_t) barNeeds.size() ? barNeeds[(size_t) b] : notation::size::narrowestBeat; };
    std::vector<int32_t> systemBars;
    for (int64_t b = 0; b < barsNeeded;)
    {
        int32_t count = 0;
        float need = 0.0f;
        for (;;)
        {
            const float wider = std::max (need, needOf (b + count));
            if (count > 0 && (float) ((count + 1) * bar) * wider * step > room)
                break;
            need = wider;
            ++count;
        }
        systemBars.push_back (count);
        b += count;
    }
    auto systemsNeeded = (int) systemBars.size() + (extraSystem ? 1 : 0);

    const int pitch = layout.systemHeight + layout.systemGap;
    const int first = std::max (1, (layout.pageHeight - 2 * layout.margin - layout.headerHeight
                                    - layout.footerHeight + layout.systemGap)
                                       / pitch);
    const int later = std::max (
        1, (layout.pageHeight - 2 * layout.margin - layout.footerHeight + layout.systemGap) / pitch);

    const int extraPages = systemsNeeded <= first ? 0 : (systemsNeeded - first + later - 1) / later;
    const int systemCount = first + later * extraPages;

    layout.systems.reserve ((size_t) systemCount);
    int64_t barsSoFar = 0;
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
        const auto bars = i < (int) systemBars.size() ? systemBars[(size_t) i] : layout.barsPerSystem;
        box.startBeat = (double) barsSoFar * bar;
        barsSoFar += bars;
        box.endBeat = (double) barsSoFar * bar;
        layout.systems.push_back (box);
    }
    layout.barCount = (int32_t) std::min<int64_t> (barsSoFar, std::numeric_limits<int32_t>::max());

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
