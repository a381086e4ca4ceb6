#include "BarVoices.h"

#include <algorithm>
#include <cmath>

namespace mv::notation
{
namespace
{
// Notes of one staff whose starts differ by at most this much form one chord.
constexpr double sameChordTolerance = 1.0 / 32.0;
// A note ending this little past a bar line is not tied over it.
constexpr double tieTolerance = 1.0 / 64.0;
// Lengths this close are one chord's; a note held this little past the next onset (a
// recording's legato) does not make a second voice.
constexpr double lengthTolerance = 1.0 / 64.0, overlapTolerance = 1.0 / 32.0;
// Rests are written up to this bar at most, whatever a damaged song claims.
constexpr int64_t mostBars = int64_t (1) << 20;

struct VoiceLine
{
    double end = 0.0, onset = 0.0, length = 0.0;
    int lastPitch = 0;
    double pitchSum = 0.0;
    int count = 0;
};

/** Deals the pieces of one staff (sorted by start, longer first) to lines, and the lines to
    voices. */
void assignVoices (const Song& song, BarPiece* first, BarPiece* last)
{
    std::vector<VoiceLine> lines;
    std::vector<int> lineOf ((size_t) (last - first), 0);
    for (auto* piece = first; piece != last; ++piece)
    {
        const int pitch = song.notes[piece->note].pitch;
        // The line nearest in pitch among those free at this onset and those whose chord
        // starts here with this length (which the note then joins).
        int chosen = -1;
        bool joins = false;
        for (int l = 0; l < (int) lines.size(); ++l)
        {
            const auto& line = lines[(size_t) l];
            const bool chord = std::abs (line.onset - piece->start) <= sameChordTolerance
                               && std::abs (line.length - piece->length) <= lengthTolerance;
            if (!chord && line.end > piece->start + overlapTolerance)
                continue;
            if (chosen < 0
                || std::abs (line.lastPitch - pitch) < std::abs (lines[(size_t) chosen].lastPitch - pitch))
            {
                chosen = l;
                joins = chord;
            }
        }
        if (chosen < 0)
        {
            chosen = (int) lines.size();
            lines.emplace_back();
        }
        auto& line = lines[(size_t) chosen];
        if (!joins)
        {
            line.onset = piece->start;
            line.length = piece->length;
        }
        line.end = std::max (line.end, piece->start + piece->length);
        line.lastPitch = pitch;
        line.pitchSum += pitch;
        ++line.count;
        lineOf[(size_t) (piece - first)] = chosen;
    }
    if (lines.size() < 2)
        return;
    size_t upper = 0;
    for (size_t l = 1; l < lines.size(); ++l)
        if (lines[l].pitchSum / lines[l].count > lines[upper].pitchSum / lines[upper].count)
            upper = l;
    for (auto* piece = first; piece != last; ++piece)
        piece->voice = (int8_t) ((size_t) lineOf[(size_t) (piece - first)] == upper ? 1 : 2);
}
} // namespace

void barPieces (const Song& song, const EngravingFacts& facts, int64_t barIndex, std::vector<BarPiece>& out)
{
    out.clear();
    const auto& notes = song.notes;
    const double bar = facts.barLength;
    const double barStart = (double) barIndex * bar, barEnd = barStart + bar;
    const auto startingFrom = [&] (double beat)
    {
        return std::lower_bound (notes.begin(), notes.end(), beat,
                                 [] (const SongNote& n, double b) { return n.start < b; });
    };
    const auto add = [&] (std::vector<SongNote>::const_iterator it, double start)
    {
        const double end = it->start + it->length;
        out.push_back ({ (uint32_t) (it - notes.begin()), start, std::min (end, barEnd) - start,
                         start > it->start, end > barEnd + tieTolerance, (int8_t) staffOfHand (it->hand),
                         0 });
    };
    // Notes of earlier bars still sounding go on, tied, from the bar line (looked for over a
    // few dozen bars at most).
    const double lookBack = std::min (facts.longestNote, 64.0 * bar);
    for (auto it = startingFrom (barStart - lookBack - 1e-9); it != notes.end() && it->start < barStart; ++it)
        if (facts.barOf (it->start) < barIndex && it->start + it->length > barStart + tieTolerance)
            add (it, barStart);
    for (auto it = startingFrom (barStart - 1e-6 * bar - 1e-9); it != notes.end() && it->start < barEnd; ++it)
        if (facts.barOf (it->start) == barIndex)
            add (it, it->start);

    std::stable_sort (out.begin(), out.end(),
                      [] (const BarPiece& a, const BarPiece& b)
                      {
                          if (a.staff != b.staff)
                              return a.staff < b.staff;
                          if (a.start != b.start)
                              return a.start < b.start;
                          return a.length > b.length;
                      });
    for (auto from = out.begin(); from != out.end();)
    {
        const auto to =
            std::find_if (from, out.end(), [&] (const BarPiece& p) { return p.staff != from->staff; });
        assignVoices (song, &*from, &*from + (to - from));
        from = to;
    }
}

int64_t lastRestBar (const Song& song, const EngravingFacts& facts)
{
    double end = 0.0;
    for (const auto& note : song.notes)
        if (std::isfinite (note.start + note.length))
            end = std::max (end, note.start + note.length);
    if (song.notes.empty() || !(end > 0.0))
        return -1;
    return std::min (facts.barOf (end - 1e-3 * facts.barLength), mostBars);
}

bool appendStaffRests (const Song& song, const EngravingFacts& facts, int64_t first, int64_t last,
                       std::vector<RestMark>& out)
{
    const double bar = facts.barLength;
    const int staves = facts.pedal ? 3 : 2;
    const auto from = out.size();
    std::vector<BarPiece> pieces;
    for (int64_t index = std::max<int64_t> (first, 0); index <= last; ++index)
    {
        barPieces (song, facts, index, pieces);
        const double barStart = (double) index * bar, barEnd = barStart + bar;
        for (int staff = 0; staff < staves; ++staff)
        {
            const auto begin = std::find_if (pieces.begin(), pieces.end(),
                                             [&] (const BarPiece& p) { return p.staff == staff; });
            const auto to =
                std::find_if (begin, pieces.end(), [&] (const BarPiece& p) { return p.staff != staff; });
            const bool twoVoices = std::any_of (begin, to, [] (const BarPiece& p) { return p.voice != 0; });
            for (int voice = twoVoices ? 1 : 0; voice <= (twoVoices ? 2 : 0); ++voice)
            {
                double cursor = barStart;
                for (auto p = begin; p != to; ++p)
                {
                    if (p->voice != voice)
                        continue;
                    if (p->start > cursor + 1e-6 && !appendRests (out, cursor, p->start, bar, staff, voice))
                        return false;
                    cursor = std::max (cursor, p->start + p->length);
                }
                if (barEnd > cursor + 1e-6 && !appendRests (out, cursor, barEnd, bar, staff, voice))
                    return false;
            }
        }
    }
    // Each bar's rests lie within it, so sorting the bars' rests sorts them all.
    std::stable_sort (out.begin() + (std::ptrdiff_t) from, out.end(),
                      [] (const RestMark& a, const RestMark& b) { return a.beat < b.beat; });
    return true;
}

std::vector<RestMark> staffRests (const Song& song, const EngravingFacts& facts)
{
    std::vector<RestMark> rests;
    if (!appendStaffRests (song, facts, 0, lastRestBar (song, facts), rests))
        return {};
    return rests;
}
} // namespace mv::notation
