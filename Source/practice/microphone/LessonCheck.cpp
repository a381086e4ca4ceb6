#include "LessonCheck.h"

#include <algorithm>
#include <cmath>

namespace mv::mic
{
namespace
{
// Two partials closer than this (40 cents), or than a bin of the frame, fall into the same
// cells: the peak there may be either key's.
constexpr double apartCents = 40.0;
// Another key's partials looked at: beyond these a low key's partials are too faint to raise a
// peak of their own on a key's partial.
constexpr int otherPartials = 16;
// A partial's peak spreads over the two cells on either side of where it lies (a key's tuning
// strays a little from its template); the cells three away hold what lies between partials.
constexpr int searchCells = 2;
constexpr int sideCells = 3;

bool apartFromOthers (const KeyTemplates& templates, double f, double binHz, int key, const bool* others,
                      int besides)
{
    const double tolerance = std::max (f * (std::pow (2.0, apartCents / 1200.0) - 1.0), binHz);
    const int end = templates.firstKey() + templates.keyCount();

    for (int other = templates.firstKey(); other < end; ++other)
    {
        if ((!others[other] && other != besides) || other == key)
            continue;

        const int m = (int) std::lround (f / templates.partialFrequency (other, 1));

        for (int n = std::max (1, m - 1); n <= std::min (otherPartials, m + 1); ++n)
            if (std::abs (templates.partialFrequency (other, n) - f) < tolerance)
                return false;
    }

    return true;
}
} // namespace

LessonCheck::Reading LessonCheck::read (const OnsetAnalysis& look, int key, const bool* others, int besides)
{
    Reading reading;
    const auto& templates = look.templates();

    if (!templates.contains (key))
        return reading;

    const auto& grid = look.pitchGrid();
    const float* sound = look.newMagnitudes();
    double total = 0.0;

    for (int c = 0; c < grid.cells; ++c)
        total += (double) sound[c] * sound[c];

    if (total <= 0.0)
        return reading;

    double own = 0.0;
    int onGrid = 0;

    for (int n = 1; n <= partials; ++n)
    {
        const double f = templates.partialFrequency (key, n);

        if (f >= grid.topHz)
            break;

        ++onGrid;

        if (!apartFromOthers (templates, f, look.binHz(), key, others, besides))
            continue;

        // The partial lies within two cells of where the template puts it (a key's tuning
        // strays a little from its template): its peak is the loudest cell there with the cells
        // beside it, measured against the cells three away on either side.
        const int centre = (int) std::lround (grid.cellOf (f));

        if (centre - searchCells - sideCells < 0 || centre + searchCells + sideCells >= grid.cells)
            continue;

        int top = centre;

        for (int c = centre - searchCells; c <= centre + searchCells; ++c)
            if (sound[c] > sound[top])
                top = c;

        double peak = 0.0;

        for (int c = top - 1; c <= top + 1; ++c)
            peak += (double) sound[c] * sound[c];

        const double side = 0.5
                            * ((double) sound[top - sideCells] * sound[top - sideCells]
                               + (double) sound[top + sideCells] * sound[top + sideCells])
                            * 3.0;
        const double rise = std::max (0.0, std::sqrt (peak) - std::sqrt (side));
        own += rise * rise;
        ++reading.apart;
    }

    reading.ownPart = (float) std::sqrt (own / total);

    if (reading.apart < std::min (fewestApart, onGrid) || reading.apart == 0)
        return reading;

    reading.verdict = reading.ownPart >= playedPart     ? Verdict::played
                      : reading.ownPart < notPlayedPart ? Verdict::notPlayed
                                                        : Verdict::untold;
    return reading;
}

bool LessonCheck::struckInPlace (const OnsetAnalysis& look, int expectedKey, int neighbour,
                                 const bool* others, float uniqueAtLeast)
{
    if (!look.templates().contains (expectedKey) || !look.templates().contains (neighbour)
        || look.share (neighbour) < neighbourShare || look.uniquePart (neighbour) < uniqueAtLeast
        || (look.share (expectedKey) >= expectedShareAtMost && expectedKey != neighbour + 12))
        return false;

    const auto expected = read (look, expectedKey, others, neighbour);
    const auto struck = read (look, neighbour, others, expectedKey);
    const bool expectedSilent =
        expected.apart > 0 ? expected.ownPart < expectedPartAtMost : expectedKey == neighbour + 12;
    const bool neighbourSounds =
        struck.apart > 0 ? struck.ownPart >= neighbourPart : neighbour == expectedKey + 12;
    return expectedSilent && neighbourSounds;
}

bool LessonCheck::struckBesideSilentBassKey (const OnsetAnalysis& look, int expectedKey, int neighbour,
                                             const bool* others)
{
    if (!look.templates().contains (expectedKey) || !look.templates().contains (neighbour)
        || std::abs (neighbour - expectedKey) > 2 || look.share (expectedKey) >= crowdedExpectedShare
        || look.share (neighbour) < bassNeighbourShare)
        return false;

    const auto expected = read (look, expectedKey, others, neighbour);
    const auto struck = read (look, neighbour, others, expectedKey);

    if (expected.apart == 0 || expected.ownPart >= notPlayedPart || struck.apart < fewestApart
        || struck.ownPart < bassNeighbourPart
        || look.partialsPart (neighbour) < look.partialsPart (expectedKey))
        return false;

    // With a key heard an octave from the expected one, most of the expected key's partials lie on
    // that key's and the few left apart say little; with a key heard beside it, that key may stand
    // in for it; and where another key beside it raises such peaks too, neither is the likelier.
    for (int key : { expectedKey - 12, expectedKey + 12 })
        if (look.templates().contains (key) && others[key])
            return false;

    for (int key = expectedKey - 2; key <= expectedKey + 2; ++key)
        if (key != expectedKey && key != neighbour && look.templates().contains (key)
            && (others[key]
                || (look.share (key) >= bassNeighbourShare
                    && read (look, key, others, expectedKey).ownPart >= bassNeighbourPart)))
            return false;

    return true;
}

bool LessonCheck::struckAmongChordKeys (const OnsetAnalysis& look, int expectedKey, int neighbour,
                                        const bool* others)
{
    if (!look.templates().contains (expectedKey) || !look.templates().contains (neighbour))
        return false;

    // In a chord the other keys' partials lie on most of a neighbour's, so the fit leaves it
    // next to nothing of its own, and the other keys, unheard by the rules or a little off the
    // model, raise small peaks at some of the expected key's partials too. A semitone or a tone
    // apart the two keys share almost no partial: the key struck raises clear peaks at its own,
    // the expected key only small ones, below the struck key's, and the struck key's first
    // partials hold more of the new sound than the expected key's. It must be the likeliest key
    // struck there: no other key beside the expected one heard (that one stands in for it),
    // none holding more of the new sound on its partials.
    if (std::abs (neighbour - expectedKey) > 2 || look.share (neighbour) < crowdedShare
        || look.uniquePart (neighbour) >= crowdedUniqueBelow
        || look.share (expectedKey) >= crowdedExpectedShare)
        return false;

    const auto expected = read (look, expectedKey, others, neighbour);
    const auto struck = read (look, neighbour, others, expectedKey);

    if (struck.apart == 0 || struck.ownPart < crowdedPart
        || expected.ownPart >= std::min (crowdedExpectedPart, struck.ownPart))
        return false;

    const float part = look.partialsPart (neighbour);

    if (part < look.partialsPart (expectedKey))
        return false;

    for (int key = expectedKey - 2; key <= expectedKey + 2; ++key)
        if (key != expectedKey && key != neighbour && look.templates().contains (key)
            && (others[key] || look.partialsPart (key) > part))
            return false;

    // Nor with a key heard an octave from the expected one: half or all of the expected key's
    // partials lie on that key's, so the few left apart tell little of whether it sounds, and
    // the key beside it gets a share of what the heard key's partials leave unexplained.
    for (int key : { expectedKey - 12, expectedKey + 12 })
        if (look.templates().contains (key) && others[key])
            return false;

    return true;
}

bool LessonCheck::faintlyStruckAmongChordKeys (const OnsetAnalysis& look, int expectedKey, int neighbour,
                                               const bool* others)
{
    const auto& templates = look.templates();

    if (!templates.contains (expectedKey) || !templates.contains (neighbour)
        || std::abs (neighbour - expectedKey) > 2 || look.share (neighbour) < faintShare
        || look.share (neighbour) >= crowdedShare || look.uniquePart (neighbour) >= crowdedUniqueBelow
        || look.share (expectedKey) >= crowdedExpectedShare)
        return false;

    // The fit's share says little here, so the sound must: the neighbour raises clear peaks at its
    // own partials where the expected key raises next to none, and the new sound lies on the
    // neighbour's first partials far more than on the expected key's.
    const auto expected = read (look, expectedKey, others, neighbour);
    const auto struck = read (look, neighbour, others, expectedKey);

    if (struck.apart < fewestApart || struck.ownPart < faintPart
        || expected.ownPart >= std::min (faintExpectedPart, struck.ownPart))
        return false;

    const float part = look.partialsPart (neighbour);

    if (part < faintOverExpected * look.partialsPart (expectedKey))
        return false;

    // Another key beside the expected one whose partials hold nearly as much of the new sound (the
    // other neighbour, or a key whose partials lie on the chord's) may as well be the key struck.
    for (int key = expectedKey - 2; key <= expectedKey + 2; ++key)
        if (key != expectedKey && key != neighbour && templates.contains (key)
            && (others[key] || faintOverOthers * look.partialsPart (key) > part))
            return false;

    for (int key : { expectedKey - 12, expectedKey + 12 })
        if (templates.contains (key) && others[key])
            return false;

    // Only among a chord's keys: with no other key heard, nothing took the neighbour's partials, and
    // a key struck alone that the fit gave so little is no key (a sung vowel out of a pause).
    const int end = templates.firstKey() + templates.keyCount();

    for (int key = templates.firstKey(); key < end; ++key)
        if (others[key] && key != expectedKey && key != neighbour)
            return true;

    return false;
}
} // namespace mv::mic
