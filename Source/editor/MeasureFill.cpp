#include "MeasureFill.h"

#include "NoteOrder.h"

#include "i18n/Translation.h"
#include "song/SongRests.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace mv::editor
{
namespace
{
constexpr double tolerance = 1e-6;

/** Far more bars than 80000 beats can hold: a hand spread wider than this is a damaged song,
    and walking it bar by bar would stall the status line. */
constexpr long long maxBarsExamined = 4000000;

struct Span
{
    double start = 0.0;
    double end = 0.0;
};

bool usable (const SongNote& note) { return std::isfinite (note.start) && std::isfinite (note.length); }

/** A staff holds up to four voices; only a fifth line sounding at once overfills a bar. */
constexpr int voicesPerHand = 4;

/** `notes` are sorted by start; only those of `hand` are read. */
void checkHand (const Song& song, const std::vector<SongNote>& notes, int hand, double barLength,
                std::vector<MeasureIssue>& issues)
{
    // One pass: the range of bars and the overlaps. Notes that start together and end together
    // are a chord; a note that starts while another still sounds is a further voice, as in any
    // score where the bass holds under the chords. Only a line with no voice left to take it
    // overfills the bar (the largest such overlap per bar).
    std::vector<std::pair<long long, double>> overlaps;
    double voiceEnd[voicesPerHand];
    std::fill (std::begin (voiceEnd), std::end (voiceEnd), -INFINITY);
    std::vector<double> chordEnds; ///< the ends of the chords begun at groupStart
    double earliestStart = 0.0;
    double latestEnd = -INFINITY;
    double groupStart = 0.0;
    bool any = false;

    for (const auto& note : notes)
    {
        if (note.hand != hand || !usable (note))
            continue;

        const double end = note.start + note.length;
        if (!any || std::abs (note.start - groupStart) > tolerance)
        {
            groupStart = note.start;
            chordEnds.clear();
            if (!any)
                earliestStart = note.start;
            any = true;
        }
        latestEnd = std::max (latestEnd, end);

        if (std::any_of (chordEnds.begin(), chordEnds.end(),
                         [end] (double chordEnd) { return std::abs (chordEnd - end) <= tolerance; }))
            continue;
        chordEnds.push_back (end);

        auto* voice = std::find_if (std::begin (voiceEnd), std::end (voiceEnd),
                                    [&] (double until) { return until <= groupStart + tolerance; });
        if (voice == std::end (voiceEnd))
        {
            voice = std::min_element (std::begin (voiceEnd), std::end (voiceEnd));
            const auto bar = (long long) std::floor (groupStart / barLength + tolerance);
            const auto overlap = *voice - groupStart;
            if (!overlaps.empty() && overlaps.back().first == bar)
                overlaps.back().second = std::max (overlaps.back().second, overlap);
            else
                overlaps.emplace_back (bar, overlap);
        }
        *voice = std::max (*voice, end);
    }

    if (!any)
        return;

    const auto firstBar = (long long) std::floor (earliestStart / barLength + tolerance);
    const auto lastBar = (long long) std::floor ((latestEnd - tolerance) / barLength);
    if (lastBar - firstBar > maxBarsExamined)
        return;

    // What notes and writable rests cover, merged. Both come sorted by start, so they are
    // walked side by side rather than gathered and sorted.
    const auto rests = restsForHand (song, hand);
    std::vector<Span> merged;
    auto extend = [&merged] (double start, double end)
    {
        if (!merged.empty() && start <= merged.back().end + tolerance)
            merged.back().end = std::max (merged.back().end, end);
        else
            merged.push_back ({ start, end });
    };

    size_t nextNote = 0;
    size_t nextRest = 0;
    for (;;)
    {
        while (nextNote < notes.size() && (notes[nextNote].hand != hand || !usable (notes[nextNote])))
            ++nextNote;

        const bool noteLeft = nextNote < notes.size();
        const bool restLeft = nextRest < rests.size();
        if (!noteLeft && !restLeft)
            break;

        if (noteLeft && (!restLeft || notes[nextNote].start <= rests[nextRest].beat))
        {
            const auto& note = notes[nextNote++];
            extend (note.start, note.start + note.length);
        }
        else
        {
            const auto& rest = rests[nextRest++];
            extend (rest.beat, rest.beat + rest.length);
        }
    }

    size_t first = 0;
    size_t nextOverlap = 0;
    for (auto bar = firstBar; bar <= lastBar; ++bar)
    {
        const auto barStart = (double) bar * barLength;
        const auto barEnd = (double) (bar + 1) * barLength;

        while (first < merged.size() && merged[first].end <= barStart + tolerance)
            ++first;

        double covered = 0.0;
        for (auto i = first; i < merged.size() && merged[i].start < barEnd - tolerance; ++i)
            covered += std::min (merged[i].end, barEnd) - std::max (merged[i].start, barStart);

        if (barLength - covered > tolerance)
            issues.push_back ({ (int32_t) bar, hand, MeasureIssue::incomplete, barLength - covered });

        while (nextOverlap < overlaps.size() && overlaps[nextOverlap].first < bar)
            ++nextOverlap;
        if (nextOverlap < overlaps.size() && overlaps[nextOverlap].first == bar)
            issues.push_back ({ (int32_t) bar, hand, MeasureIssue::tooFull, overlaps[nextOverlap].second });
    }
}

struct NamedLength
{
    double beats;
    const char* name;
};

const NamedLength namedLengths[] = {
    { 4.0, MV_TRANSLATABLE ("une ronde") },          { 3.0, MV_TRANSLATABLE ("une blanche pointée") },
    { 2.0, MV_TRANSLATABLE ("une blanche") },        { 1.5, MV_TRANSLATABLE ("une noire pointée") },
    { 1.0, MV_TRANSLATABLE ("une noire") },          { 0.75, MV_TRANSLATABLE ("une croche pointée") },
    { 0.5, MV_TRANSLATABLE ("une croche") },         { 0.375, MV_TRANSLATABLE ("une double croche pointée") },
    { 0.25, MV_TRANSLATABLE ("une double croche") },
};
} // namespace

std::vector<MeasureIssue> measureFill (const Song& song)
{
    std::vector<MeasureIssue> issues;
    const auto barLength = song.beatsPerBar();
    if (!(barLength > tolerance))
        return issues;

    // The editor keeps its notes in note order, so by start; any other song is sorted here.
    const auto byStart = [] (const SongNote& a, const SongNote& b) { return a.start < b.start; };
    std::vector<SongNote> sorted;
    if (!std::is_sorted (song.notes.begin(), song.notes.end(), byStart))
    {
        std::copy_if (song.notes.begin(), song.notes.end(), std::back_inserter (sorted), usable);
        std::stable_sort (sorted.begin(), sorted.end(), noteLess);
    }
    const auto& notes = sorted.empty() ? song.notes : sorted;

    for (int hand = 0; hand <= 2; ++hand)
        checkHand (song, notes, hand, barLength, issues);

    std::stable_sort (issues.begin(), issues.end(),
                      [] (const MeasureIssue& a, const MeasureIssue& b)
                      { return a.bar != b.bar ? a.bar < b.bar : a.hand < b.hand; });
    return issues;
}

juce::String measureFillMessage (const MeasureIssue& issue)
{
    const auto bar = juce::String ((long long) issue.bar + 1);
    if (issue.kind == MeasureIssue::tooFull)
        return i18n::translateWithArgs ("Mesure %1 trop pleine", { bar });
    return i18n::translateWithArgs ("Mesure %1 incomplète (il manque %2)", { bar, beatsText (issue.amount) });
}

juce::String beatsText (double beats)
{
    for (const auto& named : namedLengths)
        if (std::abs (beats - named.beats) <= tolerance)
            return i18n::translate (named.name);

    // to_chars never follows the locale: the separator is always a point.
    char text[400] = {};
    const auto written = std::to_chars (text, text + sizeof (text) - 1, beats, std::chars_format::fixed, 3);
    std::string number (text, written.ec == std::errc() ? written.ptr : text);
    if (number.find ('.') != std::string::npos)
    {
        while (!number.empty() && number.back() == '0')
            number.pop_back();
        if (!number.empty() && number.back() == '.')
            number.pop_back();
    }
    if (number == "-0")
        number = "0";

    return i18n::translateWithArgs ("%1 temps", { juce::String (number) });
}
} // namespace mv::editor
