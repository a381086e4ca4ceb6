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

float systemMusicLeft (const Song& song, bool withTimeSignature)
{
    // Clefs up to 9 steps, then the key signature, then the time signature's digits.
    const int fifths = std::min (std::abs (song.keyFifths), 7);
    const float key = fifths > 0 ? (float) fifths * 1.7f + 0.6f : 0.0f;
    const bool wide = song.timeSignatureNumerator() >= 10 || song.timeSignatureDenominator() >= 10;
    const float time = withTimeSignature ? (wide ? 7.0f : 5.0f) : 0.0f;
    return 9.0f + key + time + 0.5f;
}

float systemMusicWidth (const Song& song, float width, float step, bool withTimeSignature)
{
    constexpr float finalBarRoom = 2.0f;
    return std::max (width / step - systemMusicLeft (song, withTimeSignature) - finalBarRoom, 1.0f);
}

SystemStaves systemStaves (const std::vector<const notation::BarSpacing*>& bars,
                           const notation::LineSpacing& line, bool pedal)
{
    constexpr float leastAbove = 8.0f, leastBetween = 12.0f, leastBelow = 8.0f, staffHeight = 8.0f;
    // Air between what the notes of a staff reach and those of the next staff or system, and
    // between signs side by side that are held apart.
    constexpr float clearance = 2.0f, sideAir = 1.0f;
    const size_t staves = pedal ? 3 : 2;
    std::array<float, 3> top{ staffHeight, staffHeight, staffHeight }, bottom{};
    for (const auto* spaced : bars)
        for (size_t staff = 0; staff < staves; ++staff)
        {
            top[staff] = std::max (top[staff], spaced->top[staff]);
            bottom[staff] = std::min (bottom[staff], spaced->bottom[staff]);
        }

    // Between two staves, what hangs below the upper one meets what rises above the lower one
    // only where the two stand side by side: a beam low in the treble at one beat and a stem
    // high in the bass at another need not be stacked.
    struct Reach
    {
        float left, right, y;
    };
    std::array<std::vector<Reach>, 3> below, above;
    for (const auto* spaced : bars)
        for (const auto& ink : spaced->ink)
        {
            const auto staff = (size_t) ink.staff;
            if (staff >= staves)
                continue;
            const Reach reach{ line.xOf (ink.from) + ink.box.left, line.xOf (ink.to) + ink.box.right, 0.0f };
            if (ink.box.bottom < 0.0f)
                below[staff].push_back ({ reach.left, reach.right, -ink.box.bottom });
            if (ink.box.top > staffHeight)
                above[staff].push_back ({ reach.left, reach.right, ink.box.top - staffHeight });
        }

    SystemStaves placed;
    float y = std::max (leastAbove, top[0] - staffHeight + clearance) + staffHeight;
    placed.bottoms[0] = y;
    for (size_t staff = 1; staff < placed.bottoms.size(); ++staff)
    {
        float between = leastBetween;
        if (staff < staves)
        {
            // Whatever reaches out of a staff stays clear of the other staff's lines...
            for (const auto& low : below[staff - 1])
                between = std::max (between, low.y + clearance);
            for (const auto& high : above[staff])
                between = std::max (between, high.y + clearance);
            // ... and of what reaches out of the other staff beside it.
            for (const auto& low : below[staff - 1])
                for (const auto& high : above[staff])
                    if (low.left < high.right + sideAir && high.left < low.right + sideAir)
                        between = std::max (between, low.y + high.y + clearance);
        }
        y += between + staffHeight;
        placed.bottoms[staff] = y;
    }
    placed.rows = placed.bottoms[staves - 1] + std::max (leastBelow, clearance - bottom[staves - 1]);
    return placed;
}

PageLayout layoutPages (const Song& song, int format, double minBeats, bool extraSystem)
{
    notation::ScoreEngraving engraving;
    engraving.follow (song, 0, { NoteWriting::solfege, true });
    return layoutPages (song, format, minBeats, extraSystem, engraving);
}

PageLayout layoutPages (const Song& song, int format, double minBeats, bool extraSystem,
                        notation::ScoreEngraving& engraving, PageLayoutMemory* memory)
{
    PageLayout layout;
    if (format == letterPaper)
    {
        layout.pageWidth = 1700;
        layout.pageHeight = 2200;
    }

    const bool pedal = song.hasPedalNotes();
    layout.systemHeight = systemHeightOf (pedal);

    const float step = pageStep;
    const auto contentWidth = (float) (layout.pageWidth - 2 * layout.margin);

    // Systems beyond the music hold as many bars as fit at the narrowest beat.
    const double bar = std::max (0.25, song.beatsPerBar());
    const float fit = systemMusicWidth (song, contentWidth, step, false) / notation::size::narrowestBeat;
    layout.barsPerSystem = std::max (1, (int) std::floor ((double) fit / bar + 1e-6));

    double beats = std::max (song.lengthInBeats(), std::isfinite (minBeats) ? minBeats : 0.0);
    beats = std::min (beats, maxLaidOutBeats);
    const auto barsNeeded = (int64_t) std::max (1.0, std::ceil (beats / bar - 1e-6));
    const auto musicBars =
        (int64_t) std::ceil (std::min (song.lengthInBeats(), maxLaidOutBeats) / bar - 1e-6);

    // What the last layout from this engraving left holds for bars unchanged since.
    const float firstWidth = systemMusicWidth (song, contentWidth, step, true);
    const float otherWidth = systemMusicWidth (song, contentWidth, step, false);
    const bool remembered = memory != nullptr && memory->engraving == &engraving && memory->format == format
                            && memory->firstWidth == firstWidth && memory->width == otherWidth;
    const auto unchanged = [&] (int64_t first, int64_t last)
    {
        for (auto b = first; b <= last; ++b)
            if (engraving.changedAt (b) > memory->version)
                return false;
        return true;
    };

    // Systems of the music: whole bars while they fit at natural spacing (at least one bar a
    // system); the last one ends with the music.
    std::vector<int32_t> systemBars;
    std::vector<const notation::BarSpacing*> line;
    size_t earlier = 0;
    int64_t earlierStart = 0;
    for (int64_t b = 0; b < std::min (barsNeeded, musicBars);)
    {
        // The same break as before when its bars and the one that did not fit after them (or
        // the end of the music) are as they were.
        if (remembered)
        {
            while (earlier < memory->breaks.size() && earlierStart < b)
                earlierStart += memory->breaks[earlier++];
            if (earlier < memory->breaks.size() && earlierStart == b)
            {
                const auto end = b + memory->breaks[earlier];
                const bool same = end < musicBars && end < memory->musicBars     ? unchanged (b, end)
                                  : end == musicBars && end == memory->musicBars ? unchanged (b, end - 1)
                                                                                 : false;
                if (same)
                {
                    systemBars.push_back (memory->breaks[earlier]);
                    b = end;
                    continue;
                }
            }
        }
        const float width = systemMusicWidth (song, contentWidth, step, b == 0);
        line.assign (1, &engraving.spacing (b));
        int32_t count = 1;
        while (b + count < musicBars)
        {
            line.push_back (&engraving.spacing (b + count));
            if (notation::naturalWidth (line) > width)
                break;
            ++count;
        }
        systemBars.push_back (count);
        b += count;
    }
    std::vector<int32_t> breaks (systemBars);
    // A last bar alone on its system (when it does not fill it) takes the bar before it along,
    // as long as that leaves two bars on the system before.
    if (const auto n = systemBars.size(); n >= 2 && systemBars[n - 1] == 1 && systemBars[n - 2] >= 3)
    {
        const auto last = std::min (barsNeeded, musicBars) - 1;
        const float width = systemMusicWidth (song, contentWidth, step, n == 1);
        line.assign (1, &engraving.spacing (last));
        if (notation::naturalWidth (line) < 0.5f * width)
        {
            line.insert (line.begin(), &engraving.spacing (last - 1));
            if (notation::naturalWidth (line) <= width)
            {
                --systemBars[n - 2];
                ++systemBars[n - 1];
            }
        }
    }
    const auto musicSystems = systemBars.size();
    for (int64_t b = std::max<int64_t> (musicBars, 0); b < barsNeeded; b += layout.barsPerSystem)
        systemBars.push_back (layout.barsPerSystem);
    if (extraSystem)
        systemBars.push_back (layout.barsPerSystem);

    // Each system as tall as its staves need; systems beyond the music at the least height.
    const auto least = systemStaves ({}, {}, pedal);
    std::vector<PageLayoutMemory::Staves> spaced;
    size_t earlierSystem = 0;
    const auto boxOf = [&] (int64_t firstBar, int32_t bars, bool music)
    {
        SystemBox box;
        box.x = layout.margin;
        box.width = layout.pageWidth - 2 * layout.margin;
        box.startBeat = (double) firstBar * bar;
        box.endBeat = (double) (firstBar + bars) * bar;
        box.staves = least;
        const bool lastOfMusic = firstBar + bars >= musicBars;
        if (music && remembered)
        {
            const auto& before = memory->systems;
            while (earlierSystem < before.size() && before[earlierSystem].firstBar < firstBar)
                ++earlierSystem;
            if (earlierSystem < before.size() && before[earlierSystem].firstBar == firstBar
                && before[earlierSystem].bars == bars && before[earlierSystem].lastOfMusic == lastOfMusic
                && unchanged (firstBar, firstBar + bars - 1))
            {
                box.staves = before[earlierSystem].staves;
                box.height = before[earlierSystem].height;
                spaced.push_back (before[earlierSystem]);
                return box;
            }
        }
        if (music)
        {
            line.clear();
            for (int64_t b = firstBar; b < firstBar + bars; ++b)
                line.push_back (&engraving.spacing (b));
            const float width = systemMusicWidth (song, contentWidth, step, firstBar == 0);
            const auto lineSpacing = notation::spaceLine (
                line, width, notation::justifies (notation::naturalWidth (line), width, lastOfMusic));
            box.staves = systemStaves (line, lineSpacing, pedal);
        }
        // Whole pixels, the staves' step kept exact: the rounding goes to the room below.
        box.height = (int32_t) std::ceil (box.staves.rows * pageStep - 1e-3f);
        box.staves.rows = (float) box.height / pageStep;
        if (music)
            spaced.push_back ({ firstBar, bars, lastOfMusic, box.staves, box.height });
        return box;
    };

    // Pages take systems while they fit above the footer, one at least.
    const int pageBottom = layout.pageHeight - layout.margin - layout.footerHeight;
    int page = 0, y = layout.margin + layout.headerHeight;
    const auto place = [&] (SystemBox box)
    {
        const bool firstOnPage = layout.systems.empty() || layout.systems.back().page != page;
        if (!firstOnPage && y + box.height > pageBottom)
        {
            ++page;
            y = layout.margin;
        }
        box.page = page;
        box.y = y;
        y += box.height + layout.systemGap;
        layout.systems.push_back (box);
    };
    int64_t barsSoFar = 0;
    for (size_t i = 0; i < systemBars.size(); ++i)
    {
        place (boxOf (barsSoFar, systemBars[i], i < musicSystems));
        barsSoFar += systemBars[i];
    }
    // The last page is filled with empty systems.
    const auto fillerHeight = boxOf (0, 1, false).height;
    while (y + fillerHeight <= pageBottom)
    {
        place (boxOf (barsSoFar, layout.barsPerSystem, false));
        barsSoFar += layout.barsPerSystem;
    }

    // The pages before the last of the music spread their systems over their whole height.
    const int lastMusicPage = musicSystems > 0 ? layout.systems[musicSystems - 1].page : 0;
    for (size_t first = 0; first < layout.systems.size();)
    {
        size_t end = first;
        while (end < layout.systems.size() && layout.systems[end].page == layout.systems[first].page)
            ++end;
        const auto& last = layout.systems[end - 1];
        if (last.page < lastMusicPage && end - first >= 2)
        {
            const auto spare = (int64_t) (pageBottom - (last.y + last.height));
            const auto gaps = (int64_t) (end - first - 1);
            for (size_t k = first + 1; k < end; ++k)
                layout.systems[k].y += (int) (spare * (int64_t) (k - first) / gaps);
        }
        first = end;
    }
    layout.barCount = (int32_t) std::min<int64_t> (barsSoFar, std::numeric_limits<int32_t>::max());

    layout.pageCount = layout.systems.back().page + 1;

    if (memory != nullptr)
    {
        memory->engraving = &engraving;
        memory->version = engraving.version();
        memory->format = format;
        memory->firstWidth = firstWidth;
        memory->width = otherWidth;
        memory->musicBars = musicBars;
        memory->breaks = std::move (breaks);
        memory->systems = std::move (spaced);
    }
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
