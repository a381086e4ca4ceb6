#include "PageLayout.h"
#include "Brace.h"

#include "notation/ScoreSpacing.h"
#include "song/SongLimits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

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
    // The brace, the clefs up to 9 steps after it, then the key signature, then the time
    // signature's digits.
    const int fifths = std::min (std::abs (song.keyFifths), 7);
    const float key = fifths > 0 ? (float) fifths * 1.7f + 0.6f : 0.0f;
    const bool wide = song.timeSignatureNumerator() >= 10 || song.timeSignatureDenominator() >= 10;
    const float time = withTimeSignature ? (wide ? 7.0f : 5.0f) : 0.0f;
    return braceRoom + 9.0f + key + time + 0.5f;
}

float markRowBottom (float trebleTop) { return std::max (9.6f, trebleTop + 1.0f); }

float systemMusicWidth (const Song& song, float width, float step, bool withTimeSignature)
{
    constexpr float finalBarRoom = 2.0f;
    return std::max (width / step - systemMusicLeft (song, withTimeSignature) - finalBarRoom, 1.0f);
}

SystemReach systemReach (const std::vector<const notation::BarSpacing*>& bars,
                         const notation::LineSpacing& line, bool pedal)
{
    constexpr float leastBetween = 12.0f, staffHeight = 8.0f;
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

    SystemReach reach;
    reach.above = std::max (0.0f, top[0] - staffHeight + clearance);
    float y = staffHeight;
    reach.bottoms[0] = y;
    for (size_t staff = 1; staff < reach.bottoms.size(); ++staff)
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
        reach.bottoms[staff] = y;
    }
    reach.below = std::max (0.0f, clearance - bottom[staves - 1]);
    return reach;
}

SystemRoom systemRoom (float ease)
{
    constexpr SystemRoom tight{ 6.0f, 4.0f }, comfortable{ 8.0f, 8.0f };
    const float e = std::clamp (ease, 0.0f, 1.0f);
    return { tight.above + (comfortable.above - tight.above) * e,
             tight.below + (comfortable.below - tight.below) * e };
}

SystemStaves placeStaves (const SystemReach& reach, SystemRoom room, bool pedal)
{
    SystemStaves placed;
    const float above = std::max (room.above, reach.above);
    for (size_t staff = 0; staff < placed.bottoms.size(); ++staff)
        placed.bottoms[staff] = above + reach.bottoms[staff];
    placed.rows = placed.bottoms[pedal ? 2 : 1] + std::max (room.below, reach.below);
    return placed;
}

SystemStaves systemStaves (const std::vector<const notation::BarSpacing*>& bars,
                           const notation::LineSpacing& line, bool pedal)
{
    return placeStaves (systemReach (bars, line, pedal), systemRoom (1.0f), pedal);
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
    // The staves start at the left margin, as the title block does; the brace before them
    // hangs into the margin, as on an engraved page.
    const int braceOverhang = (int) std::lround (braceRoom * pageStep);
    const int systemX = layout.margin - braceOverhang;
    const int systemWidth = layout.pageWidth - 2 * layout.margin + braceOverhang;
    const auto contentWidth = (float) systemWidth;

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

    // What each system's music needs; systems beyond the music need only their staves.
    const auto empty = systemReach ({}, {}, pedal);
    std::vector<SystemReach> reaches (systemBars.size(), empty);
    std::vector<PageLayoutMemory::Staves> spaced;
    {
        int64_t firstBar = 0;
        size_t earlierSystem = 0;
        for (size_t i = 0; i < musicSystems; ++i)
        {
            const bool lastOfMusic = firstBar + systemBars[i] >= musicBars;
            // A system whose bars have not changed since the last layout needs what it did.
            bool kept = false;
            if (remembered)
            {
                const auto& before = memory->systems;
                while (earlierSystem < before.size() && before[earlierSystem].firstBar < firstBar)
                    ++earlierSystem;
                if (earlierSystem < before.size() && before[earlierSystem].firstBar == firstBar
                    && before[earlierSystem].bars == systemBars[i]
                    && before[earlierSystem].lastOfMusic == lastOfMusic
                    && unchanged (firstBar, firstBar + systemBars[i] - 1))
                {
                    spaced.push_back (before[earlierSystem]);
                    kept = true;
                }
            }
            if (!kept)
            {
                line.clear();
                for (int64_t b = firstBar; b < firstBar + systemBars[i]; ++b)
                    line.push_back (&engraving.spacing (b));
                const float width = systemMusicWidth (song, contentWidth, step, firstBar == 0);
                const auto lineSpacing = notation::spaceLine (
                    line, width, notation::justifies (notation::naturalWidth (line), width, lastOfMusic));
                float trebleTop = 8.0f;
                for (const auto* spacing : line)
                    trebleTop = std::max (trebleTop, spacing->top[0]);
                spaced.push_back ({ firstBar, systemBars[i], lastOfMusic,
                                    systemReach (line, lineSpacing, pedal), trebleTop });
            }
            reaches[i] = spaced.back().reach;
            // A row of chord symbols or text marks stands above the treble's highest sign.
            const double from = (double) firstBar * bar, to = (double) (firstBar + systemBars[i]) * bar;
            const auto mark =
                std::lower_bound (song.marks.begin(), song.marks.end(), from,
                                  [] (const SongMark& m, double beat) { return m.beat < beat; });
            if (mark != song.marks.end() && mark->beat < to)
            {
                const float top = spaced.back().top;
                constexpr float air = 1.0f;
                reaches[i].above =
                    std::max (reaches[i].above, markRowBottom (top) + markRowHeight - 8.0f + air);
            }
            firstBar += systemBars[i];
        }
    }
    // Whole pixels, the staves' step kept exact: the rounding goes to the room below.
    const auto placed = [&] (const SystemReach& reach, float ease)
    {
        auto staves = placeStaves (reach, systemRoom (ease), pedal);
        const auto height = (int32_t) std::ceil (staves.rows * pageStep - 1e-3f);
        staves.rows = (float) height / pageStep;
        return std::pair{ staves, height };
    };

    // Pages take systems while they fit above the footer, one at least: the first page of each
    // system at that ease.
    const int pageBottom = layout.pageHeight - layout.margin - layout.footerHeight;
    const auto pageTop = [&] (int page) { return layout.margin + (page == 0 ? layout.headerHeight : 0); };
    const auto paginate = [&] (float ease)
    {
        std::vector<int> pages (reaches.size(), 0);
        int page = 0, y = pageTop (0);
        for (size_t i = 0; i < reaches.size(); ++i)
        {
            // Systems beyond the music keep the comfortable room: writing into the paged view's
            // extra system does not tighten the pages before it.
            const int height = placed (reaches[i], i < musicSystems ? ease : 1.0f).second;
            if (y > pageTop (page) && y + height > pageBottom)
                y = pageTop (++page);
            pages[i] = page;
            y += height + layout.systemGap;
        }
        return pages;
    };
    // The comfortable room unless less room puts the music on fewer pages; then as much room as
    // keeps the fewer pages (a dozen halvings are closer than a pixel).
    const auto musicPages = [&] (const std::vector<int>& pages)
    { return musicSystems > 0 ? pages[musicSystems - 1] + 1 : 0; };
    float ease = 1.0f;
    auto pages = paginate (ease);
    if (const int fewest = musicPages (paginate (0.0f)); fewest < musicPages (pages))
    {
        float low = 0.0f, high = 1.0f;
        for (int i = 0; i < 12; ++i)
        {
            const float middle = 0.5f * (low + high);
            (musicPages (paginate (middle)) <= fewest ? low : high) = middle;
        }
        ease = low;
        pages = paginate (ease);
    }

    const auto boxOf = [&] (const SystemReach& reach, float systemEase, int64_t firstBar, int32_t bars)
    {
        SystemBox box;
        box.x = systemX;
        box.width = systemWidth;
        box.startBeat = (double) firstBar * bar;
        box.endBeat = (double) (firstBar + bars) * bar;
        std::tie (box.staves, box.height) = placed (reach, systemEase);
        return box;
    };
    // Each page gives its systems back as much of the comfortable room as its height allows.
    int64_t barsSoFar = 0;
    for (size_t first = 0; first < reaches.size();)
    {
        size_t end = first;
        while (end < reaches.size() && pages[end] == pages[first])
            ++end;
        const auto easeOf = [&] (size_t i, float pageEase) { return i < musicSystems ? pageEase : 1.0f; };
        const auto fits = [&] (float pageEase)
        {
            int y = pageTop (pages[first]);
            for (size_t i = first; i < end; ++i)
                y += placed (reaches[i], easeOf (i, pageEase)).second + (i > first ? layout.systemGap : 0);
            return y <= pageBottom;
        };
        float pageEase = ease;
        if (fits (1.0f))
            pageEase = 1.0f;
        else
        {
            float low = ease, high = 1.0f;
            for (int i = 0; i < 12; ++i)
            {
                const float middle = 0.5f * (low + high);
                (fits (middle) ? low : high) = middle;
            }
            pageEase = low;
        }
        int y = pageTop (pages[first]);
        for (size_t i = first; i < end; ++i)
        {
            auto box = boxOf (reaches[i], easeOf (i, pageEase), barsSoFar, systemBars[i]);
            box.page = pages[first];
            box.y = y;
            y += box.height + layout.systemGap;
            barsSoFar += systemBars[i];
            layout.systems.push_back (box);
        }
        first = end;
    }

    // The last page is filled with empty systems.
    const int lastPage = layout.systems.back().page;
    int y = layout.systems.back().y + layout.systems.back().height + layout.systemGap;
    for (auto filler = boxOf (empty, 1.0f, barsSoFar, layout.barsPerSystem); y + filler.height <= pageBottom;
         filler = boxOf (empty, 1.0f, barsSoFar, layout.barsPerSystem))
    {
        filler.page = lastPage;
        filler.y = y;
        y += filler.height + layout.systemGap;
        barsSoFar += layout.barsPerSystem;
        layout.systems.push_back (filler);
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
