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

PageLayout layoutPages (const Song& song, int format, double minBeats, bool extraSystem)
{
    notation::ScoreEngraving engraving;
    engraving.follow (song, 0, { NoteWriting::solfege, true });
    return layoutPages (song, format, minBeats, extraSystem, engraving);
}

PageLayout layoutPages (const Song& song, int format, double minBeats, bool extraSystem,
                        notation::ScoreEngraving& engraving)
{
    PageLayout layout;
    if (format == letterPaper)
    {
        layout.pageWidth = 1700;
        layout.pageHeight = 2200;
    }

    const bool pedal = song.hasPedalNotes();
    layout.systemHeight = systemHeightOf (pedal);

    // The staff step the editor view derives from a system of that height.
    const float step = std::clamp ((float) layout.systemHeight / (pedal ? 64.0f : 44.0f), 3.0f, 14.0f);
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

    // Systems of the music: whole bars while they fit at natural spacing (at least one bar a
    // system); the last one ends with the music.
    std::vector<int32_t> systemBars;
    std::vector<const notation::BarSpacing*> line;
    for (int64_t b = 0; b < std::min (barsNeeded, musicBars);)
    {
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
    for (int64_t b = std::max<int64_t> (musicBars, 0); b < barsNeeded; b += layout.barsPerSystem)
        systemBars.push_back (layout.barsPerSystem);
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
