#include "Span.h"

#include "NoteSearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace mv
{
namespace
{
constexpr double tolerance = 0.000001;
constexpr double maxLookBehind = 32.0;

/** The class of a pitch, from a table for the keys of MIDI: asked for every note of every span. */
int pitchClassOf (int pitch)
{
    static constexpr auto classes = []
    {
        std::array<uint8_t, 128> table{};
        for (size_t p = 0; p < table.size(); ++p)
            table[p] = (uint8_t) (p % 12);
        return table;
    }();
    return pitch >= 0 && pitch < 128 ? classes[(size_t) pitch] : ((pitch % 12) + 12) % 12;
}

uint16_t bitOf (int pitchClass) { return (uint16_t) (1u << pitchClass); }

bool isMultipleOf (double value, double step)
{
    if (!(step > tolerance))
        return false;
    const auto ratio = value / step;
    // The nearest whole number by adding and taking away 2^52 (no call to the maths library on
    // every accent): ties go to the even one, as far from the ratio as std::round's.
    constexpr double wholeStep = 4503599627370496.0;
    const auto nearest = std::abs (ratio) < wholeStep / 2.0 ? (ratio >= 0.0 ? (ratio + wholeStep) - wholeStep
                                                                            : (ratio - wholeStep) + wholeStep)
                                                            : std::round (ratio);
    return std::abs (ratio - nearest) * step <= tolerance;
}

/** What a note is, worked out once for the span: each note is asked about again and again. */
struct NoteFacts
{
    int8_t handChord = -1; // -1 not yet known
    int8_t bassEvent = -1;
    bool previousKnown = false, nextKnown = false;
    const SongNote* previous = nullptr;
    const SongNote* next = nullptr;
    uint32_t inLocal = 0; // 1 + the note's place among the notes looked at, 0 for none
};

/** The lists a span is read with, kept by each thread from one span to the next: the chord grid
    reads tens of thousands of spans, and their allocations would cost as much as the reading. */
struct SpanScratch
{
    std::vector<const SongNote*> local, inside, figure, line;
    std::vector<NoteFacts> facts;
    std::vector<uint8_t> bassEvent, isBassNote, passing;
};

/** The notes around a span and what each one is in its line. */
class SpanReader
{
public:
    SpanReader (const std::vector<SongNote>& n, double f, double t, const ChordContext& c, SpanScratch& s)
        : scratch (s)
        , local (s.local)
        , facts (s.facts)
        , notes (n)
        , from (f)
        , to (t)
        , barStart (c.barLength > tolerance ? c.barStart : f)
        , barLength (c.barLength > tolerance ? c.barLength : t - f)
        , beat (c.beatLength > tolerance ? c.beatLength : 1.0)
        , evenMetre (c.evenMetre)
        , lookBehind (c.longestNote >= 0.0 && c.longestNote < maxLookBehind ? c.longestNote + tolerance
                                                                            : maxLookBehind)
    {
        // Notes sounding from the bar's start (and two beats before it) to two beats after the
        // span give each note its neighbours in its line.
        // Only notes struck less than 32 beats before the span are looked at; of those, a note
        // sounding after the earliest moment started at most the longest note's length before it.
        const auto earliest = std::min (barStart, from) - 2.0 * beat;
        thread_local NoteCursor cursor;
        const auto begin =
            firstNoteFrom (notes, std::max (from - maxLookBehind, earliest - lookBehind), cursor);
        local.clear();
        for (auto it = begin; it != notes.end() && it->start < to + 2.0 * beat; ++it)
            if (it->start + it->length > earliest + tolerance && it->pitch >= 0 && it->pitch <= 127)
            {
                local.push_back (&*it);
                longestLocal = std::max (longestLocal, it->length);
            }
        // Facts are kept for the notes looked at, from the first to the last.
        facts.clear();
        if (!local.empty())
        {
            first = local.front();
            facts.resize ((size_t) (local.back() - first) + 1);
            for (size_t i = 0; i < local.size(); ++i)
                factsOf (*local[i]).inLocal = (uint32_t) i + 1;
        }
    }

    ChordSpan read();

private:
    /** Two classes sound together within two bars of the span. */
    bool hasHarmonyAround() const;

    double overlapOf (const SongNote& n) const
    {
        return std::min (n.start + n.length, to) - std::max (n.start, from);
    }

    bool inSpan (const SongNote& n) const { return overlapOf (n) > tolerance; }

    double accentOf (double time) const
    {
        const auto position = time - barStart;
        if (std::abs (position) <= tolerance)
            return 1.0;
        if (evenMetre && std::abs (position - barLength / 2.0) <= tolerance)
            return 0.8;
        if (isMultipleOf (position, beat))
            return 0.6;
        if (isMultipleOf (position, beat / 2.0))
            return 0.4;
        return 0.3;
    }

    /** A fact of a note worked out on first asking (-1 not yet known) and kept for the span. */
    template <typename Find>
    static bool remembered (int8_t& known, Find&& find)
    {
        if (known < 0)
            known = find() ? 1 : 0;
        return known == 1;
    }

    /** Another class struck and released with it in the same hand: a chord of the hand (a melody
        note struck over a chord of the same hand is not one of its notes). */
    bool isInHandChord (const SongNote& n) const
    {
        return remembered (factsOf (n).handChord, [&] { return findsHandChord (n); });
    }

    bool findsHandChord (const SongNote& n) const
    {
        // Only the notes struck with it, found among the notes sorted by start on either side of it.
        const auto struckWith = [&n] (const SongNote* o)
        {
            return o->hand == n.hand && std::abs (o->length - n.length) <= tolerance
                   && pitchClassOf (o->pitch) != pitchClassOf (n.pitch);
        };
        const auto at = placeOf (n);
        for (auto it = at; it != local.begin();)
        {
            const auto* o = *--it;
            if (o->start < n.start - tolerance)
                break;
            if (struckWith (o))
                return true;
        }
        for (auto it = at; it != local.end() && (*it)->start <= n.start + tolerance; ++it)
            if (struckWith (*it))
                return true;
        return false;
    }

    /** The lowest note sounding where it is struck, alone or in octaves in its hand, or under a
        chord struck on the bar's downbeat; chords of the accompaniment struck later stand over
        the bass struck before them. */
    bool isBassEvent (const SongNote& n) const
    {
        return remembered (factsOf (n).bassEvent, [&] { return findsBassEvent (n); });
    }

    bool findsBassEvent (const SongNote& n) const
    {
        // The notes sorted by start: none struck after it can sound under it when it is struck, nor
        // any struck more than the longest note's length before it.
        const auto soundsUnder = [&n] (const SongNote* o)
        { return o->pitch < n.pitch && o->start + o->length > n.start + tolerance; };
        const auto at = placeOf (n);
        bool lowest = true;
        const auto earliestUnder = n.start - longestLocal - tolerance;
        for (auto it = at; it != local.begin() && lowest;)
        {
            const auto* o = *--it;
            if (o->start < earliestUnder)
                break;
            lowest = !soundsUnder (o);
        }
        for (auto it = at; it != local.end() && (*it)->start <= n.start + tolerance && lowest; ++it)
            lowest = !soundsUnder (*it);
        if (!lowest || !isInHandChord (n) || std::abs (n.start - barStart) <= tolerance)
            return lowest;
        return outlastsTheBassBefore (n);
    }

    /** A chord of the hand held at least twice as long as the short bass its hand struck alone
        before it in the bar, and released: the bass has gone, the chord stands on its own lowest
        note (a march's chord after its bass is as short as the bass, and stands over it). */
    bool outlastsTheBassBefore (const SongNote& n) const
    {
        const SongNote* bass = nullptr;
        for (const auto* o : local)
            if (o->hand == n.hand && o->start >= barStart - tolerance && o->start < n.start - tolerance
                && o->start + o->length <= n.start + tolerance && o->pitch < n.pitch
                && (bass == nullptr || o->start > bass->start) && !isInHandChord (*o))
                bass = o;
        return bass != nullptr && n.length >= 2.0 * bass->length - tolerance && isBassEvent (*bass);
    }

    /** The note before it (before = true) or after it in its line: the nearest onset of its hand,
        the nearest pitch there, joined to it within a beat. */
    const SongNote* neighbourInLine (const SongNote& n, bool before) const
    {
        auto& f = factsOf (n);
        auto& known = before ? f.previousKnown : f.nextKnown;
        auto& neighbour = before ? f.previous : f.next;
        if (!known)
        {
            neighbour = findsNeighbourInLine (n, before);
            known = true;
        }
        return neighbour;
    }

    const SongNote* findsNeighbourInLine (const SongNote& n, bool before) const
    {
        // The notes sorted by start, looked at from the note outwards, as far as one could join it
        // and no further than the nearest onset joined to it.
        const auto at = placeOf (n);
        const auto consider = [&] (const SongNote* o, const SongNote*& found)
        { considerNeighbour (n, o, before, found); };
        const SongNote* found = nullptr;
        if (before)
        {
            const auto reach = n.start - beat - lookBehind - tolerance;
            for (auto it = at; it != local.begin();)
            {
                const auto* o = *--it;
                if (o->start < reach || (found != nullptr && o->start < found->start - tolerance))
                    break;
                consider (o, found);
            }
            return found;
        }
        const auto reach = n.start + n.length + beat + tolerance;
        for (auto it = at; it != local.end() && (*it)->start <= reach; ++it)
        {
            if (found != nullptr && (*it)->start > found->start + tolerance)
                break;
            consider (*it, found);
        }
        return found;
    }

    /** One note beside `n` in its line, kept when it is nearer than the one found so far: the
        nearest onset, then the nearest pitch, then the first in time order. */
    void considerNeighbour (const SongNote& n, const SongNote* o, bool before, const SongNote*& found) const
    {
        {
            if (o->hand != n.hand)
                return;
            const bool side = before ? o->start < n.start - tolerance : o->start > n.start + tolerance;
            if (!side)
                return;
            // A line sounds one note at a time: a note still sounding well after the other
            // starts belongs to another voice of the hand.
            const auto overlapAllowed = std::min (beat / 4.0, std::min (o->length, n.length) / 2.0);
            const bool joined = before ? o->start + o->length >= n.start - beat - tolerance
                                             && o->start + o->length <= n.start + overlapAllowed + tolerance
                                       : o->start <= n.start + n.length + beat + tolerance
                                             && n.start + n.length <= o->start + overlapAllowed + tolerance;
            if (!joined)
                return;
            if (found == nullptr)
            {
                found = o;
                return;
            }
            const bool nearer =
                before ? o->start > found->start + tolerance : o->start < found->start - tolerance;
            const bool sameOnset = std::abs (o->start - found->start) <= tolerance;
            const auto distance = std::abs (o->pitch - n.pitch),
                       foundDistance = std::abs (found->pitch - n.pitch);
            // Looking back, the notes come in reverse order: an equal one found later came first.
            if (nearer || (sameOnset && (distance < foundDistance || (before && distance == foundDistance))))
                found = o;
        }
    }

    /** A bass breaking a chord through the bar (C E G E): its lowest note, struck earlier in the
        bar, stays the bass under the notes of the figure in the span; null for any other bass. */
    const SongNote* lowestOfBrokenChordBass (const std::vector<const SongNote*>& inside) const
    {
        auto& figure = scratch.figure;
        figure.clear();
        for (const auto* n : inside)
            if (n->start >= from - tolerance && isBassEvent (*n) && !isInHandChord (*n))
                figure.push_back (n);
        if (figure.size() < 2
            || std::any_of (figure.begin(), figure.end(),
                            [&] (const SongNote* n) { return n->hand != figure[0]->hand; }))
            return nullptr;

        const SongNote* lowest = nullptr;
        uint16_t classes = 0;
        for (const auto* n : local)
            if (n->hand == figure[0]->hand && n->start >= barStart - tolerance && n->start < from - tolerance
                && isBassEvent (*n) && !isInHandChord (*n))
            {
                classes |= bitOf (pitchClassOf (n->pitch));
                if (lowest == nullptr || n->pitch < lowest->pitch)
                    lowest = n;
            }
        for (const auto* n : figure)
        {
            classes |= bitOf (pitchClassOf (n->pitch));
            if (lowest != nullptr && n->pitch <= lowest->pitch)
                return nullptr;
        }
        if (lowest == nullptr)
            return nullptr;

        // The figure's classes are those of one major or minor triad.
        for (int root = 0; root < 12; ++root)
            for (auto third : { 3, 4 })
            {
                const auto triad =
                    (uint16_t) (bitOf (root) | bitOf ((root + third) % 12) | bitOf ((root + 7) % 12));
                if ((classes & ~triad) == 0)
                    return lowest;
            }
        return nullptr;
    }

    /** A short note of a figure, leapt to and from: a broken chord's tone. */
    bool isLeaptThrough (const SongNote& n) const
    {
        if (n.length > beat / 2.0 + tolerance)
            return false;
        // The note after it is sought only when the one before leaves the question open.
        const auto leap = [&n] (const SongNote* o)
        { return o == nullptr || std::abs (o->pitch - n.pitch) >= 3; };
        const auto* before = neighbourInLine (n, true);
        if (!leap (before))
            return false;
        const auto* after = neighbourInLine (n, false);
        return (before != nullptr || after != nullptr) && leap (after);
    }

    static bool isStep (const SongNote* a, const SongNote& b)
    {
        if (a == nullptr)
            return false;
        const auto interval = std::abs (a->pitch - b.pitch);
        return interval >= 1 && interval <= 2;
    }

    /** Approached and left by step, no longer than the longer of the notes around it; never a
        note that a new bass note harmonises through the whole span. */
    bool isPassing (const SongNote& n) const
    {
        if (isInHandChord (n))
            return false;
        const auto* before = neighbourInLine (n, true);
        if (!isStep (before, n))
            return false;
        const auto* after = neighbourInLine (n, false);
        if (!isStep (after, n))
            return false;
        // Going on in the same direction, it passes only if no longer than a note beside it; a
        // neighbour note returns to where it came from whatever its length.
        const bool onward = (n.pitch - before->pitch) * (after->pitch - n.pitch) > 0;
        if (onward && n.length > std::max (before->length, after->length) + tolerance)
            return false;
        // A bass struck on the bar's downbeat, or a note of a beat or more struck with a new bass
        // note at the span's start and lasting as long (note against note, as in a hymn), is
        // harmony; so is a neighbour struck there with it as its third, fifth or seventh.
        if (isBassEvent (n) && accentOf (n.start) >= 0.8)
            return false;
        const bool noteAgainstNote =
            n.start >= from - tolerance && n.start <= from + tolerance
            && std::any_of (local.begin(), local.end(),
                            [&] (const SongNote* o)
                            {
                                return o != &n && o->pitch < n.pitch
                                       && std::abs (o->start - n.start) <= tolerance
                                       && std::abs (o->length - n.length) <= tolerance
                                       && n.length >= beat - tolerance && isBassEvent (*o);
                            });
        return !noteAgainstNote && !isStruckWithNewBass (n);
    }

    /** A neighbour note struck at the span's start with a new bass note that lasts at least as
        long, held through half the span, a third, fifth or seventh above it: the strong beat of a new
        harmony makes it a chord tone (E D E over a new E bass is E7), neither passing nor leaning
        on the note it returns to. A note going on by step past it there passes, and so does one
        over the same bass struck again (B C B over D D is D). */
    bool isStruckWithNewBass (const SongNote& n) const
    {
        if (n.start < from - tolerance || n.start > from + tolerance
            || n.length < (to - from) / 2.0 - tolerance)
            return false;
        const auto* before = neighbourInLine (n, true);
        if (!isStep (before, n))
            return false;
        const auto* after = neighbourInLine (n, false);
        if (!isStep (after, n) || before->pitch != after->pitch)
            return false;
        return std::any_of (
            local.begin(), local.end(),
            [&] (const SongNote* o)
            {
                const auto interval = (n.pitch - o->pitch) % 12;
                if (o == &n || o->pitch >= n.pitch || std::abs (o->start - n.start) > tolerance
                    || o->length < n.length - tolerance
                    || (interval != 3 && interval != 4 && interval != 7 && interval != 10)
                    || !isBassEvent (*o))
                    return false;
                // The same bass struck again goes on with the harmony before it.
                const auto* previous = neighbourInLine (*o, true);
                return previous == nullptr || pitchClassOf (previous->pitch) != pitchClassOf (o->pitch);
            });
    }

    NoteFacts& factsOf (const SongNote& n) const { return facts[(size_t) (&n - first)]; }

    /** Where the note stands among the notes looked at. */
    std::vector<const SongNote*>::const_iterator placeOf (const SongNote& n) const
    {
        const auto place = factsOf (n).inLocal;
        return place > 0 ? local.begin() + (std::ptrdiff_t) (place - 1)
                         : std::lower_bound (local.begin(), local.end(), &n);
    }

    SpanScratch& scratch;
    std::vector<const SongNote*>& local;
    std::vector<NoteFacts>& facts;   // filled as the notes are asked about
    const SongNote* first = nullptr; // the first note looked at; facts are kept from it on
    double longestLocal = 0.0;       // the longest of the notes looked at
    const std::vector<SongNote>& notes;
    const double from, to, barStart, barLength, beat;
    const bool evenMetre;
    const double lookBehind;
};

ChordSpan SpanReader::read()
{
    ChordSpan span;
    auto& inside = scratch.inside;
    inside.clear();
    for (const auto* n : local)
        if (inSpan (*n))
            inside.push_back (n);
    if (inside.empty())
        return span;

    for (const auto* n : inside)
    {
        span.sounding |= bitOf (pitchClassOf (n->pitch));
        if (n->spelling >= -2 && n->spelling <= 2)
        {
            const auto letter = pitchClassOf (n->pitch - n->spelling);
            const bool naturalLetter =
                letter != 1 && letter != 3 && letter != 6 && letter != 8 && letter != 10;
            if (naturalLetter)
            {
                auto& count = span.written[(size_t) pitchClassOf (n->pitch)][(size_t) (n->spelling + 2)];
                count = (uint8_t) std::min (255, count + 1);
            }
        }
    }

    // The bass: the class of the bass notes heard longest, by the accent of where each is heard.
    std::array<double, 12> bassWeight{};
    auto& bassEvent = scratch.bassEvent;
    bassEvent.assign (inside.size(), 0);
    for (size_t i = 0; i < inside.size(); ++i)
    {
        const auto& n = *inside[i];
        bassEvent[i] = isBassEvent (n);
        if (bassEvent[i])
            bassWeight[(size_t) pitchClassOf (n.pitch)] +=
                overlapOf (n) * accentOf (std::max (n.start, from));
    }
    int bassClass = -1;
    for (int pc = 0; pc < 12; ++pc)
        if (bassWeight[(size_t) pc] > tolerance
            && (bassClass < 0 || bassWeight[(size_t) pc] > bassWeight[(size_t) bassClass] + tolerance))
            bassClass = pc;

    if (bassClass >= 0)
    {
        for (size_t i = 0; i < inside.size(); ++i)
            if (bassEvent[i] && pitchClassOf (inside[i]->pitch) == bassClass
                && (span.bass < 0 || inside[i]->pitch < span.bass))
                span.bass = inside[i]->pitch;
        if (const auto* lowest = lowestOfBrokenChordBass (inside))
        {
            span.bass = lowest->pitch;
            bassClass = pitchClassOf (lowest->pitch);
        }
    }
    else
    {
        // Chords of the accompaniment over a bass struck alone earlier in the bar: the bass carries
        // on under them.
        int lowestInside = 128;
        bool chordsBelow = true;
        for (const auto* n : inside)
            lowestInside = std::min (lowestInside, (int) n->pitch);
        for (const auto* n : inside)
            if (n->pitch == lowestInside)
                chordsBelow = chordsBelow && isInHandChord (*n);
        const SongNote* carried = nullptr;
        for (const auto* n : local)
            if (chordsBelow && n->start >= barStart - tolerance && n->start < from - tolerance
                && n->pitch < lowestInside && !isInHandChord (*n) && isBassEvent (*n)
                && (carried == nullptr || n->start >= carried->start))
                carried = n;
        if (carried != nullptr)
        {
            span.bass = carried->pitch;
            span.bassCarried = true;
        }
        else
        {
            // Else the lowest note heard first.
            double firstOnset = to;
            for (const auto* n : inside)
                firstOnset = std::min (firstOnset, std::max (n->start, from));
            for (const auto* n : inside)
                if (std::max (n->start, from) <= firstOnset + tolerance
                    && (span.bass < 0 || n->pitch < span.bass))
                    span.bass = n->pitch;
        }
        bassClass = pitchClassOf (span.bass);
    }

    // The bass is held when its notes cover the span.
    double bassCover = 0.0;
    auto& isBassNote = scratch.isBassNote;
    isBassNote.assign (inside.size(), 0);
    for (size_t i = 0; i < inside.size(); ++i)
    {
        isBassNote[i] = bassEvent[i] && pitchClassOf (inside[i]->pitch) == bassClass;
        if (isBassNote[i] && inside[i]->pitch == span.bass)
            bassCover += overlapOf (*inside[i]);
    }
    span.bassHeld = bassCover >= 0.95 * (to - from);
    for (size_t i = 0; i < inside.size() && !span.bassHeld && !span.bassLeaves; ++i)
    {
        const auto& b = *inside[i];
        if (!isBassNote[i] || b.pitch != span.bass || b.start + b.length >= to - tolerance)
            continue;
        span.bassLeaves =
            std::any_of (inside.begin(), inside.end(),
                         [&] (const SongNote* o) {
                             return o->hand == b.hand && o->start > b.start + tolerance && o->pitch > b.pitch;
                         });
    }
    double bassClassTime = 0.0;
    for (const auto* n : inside)
        if (pitchClassOf (n->pitch) == bassClass)
            bassClassTime = std::max (bassClassTime, overlapOf (*n));
    span.bassLong = bassClassTime >= (to - from) / 2.0 - tolerance;

    // Classes sounding at once with the bass, and with any note of its class.
    for (const auto* n : inside)
        if (pitchClassOf (n->pitch) == bassClass)
            for (const auto* o : inside)
            {
                const auto together = std::min ({ n->start + n->length, o->start + o->length, to })
                                      - std::max ({ n->start, o->start, from });
                if (together <= tolerance)
                    continue;
                span.withBassClass |= bitOf (pitchClassOf (o->pitch));
                if (n->pitch == span.bass)
                    span.withBass |= bitOf (pitchClassOf (o->pitch));
            }

    // The upper voices.
    auto& passing = scratch.passing;
    passing.assign (inside.size(), 0);
    for (size_t i = 0; i < inside.size(); ++i)
        passing[i] = !isBassNote[i] && isPassing (*inside[i]);

    std::array<double, 12> coreTime{};
    std::array<int, 12> strikes{};
    std::array<double, 12> firstHeard;
    firstHeard.fill (to);
    uint16_t struckOnABeat = 0;
    uint16_t inHandChordClasses = 0;
    for (size_t i = 0; i < inside.size(); ++i)
    {
        if (isBassNote[i])
            continue;
        const auto& n = *inside[i];
        const auto pc = (size_t) pitchClassOf (n.pitch);
        firstHeard[pc] = std::min (firstHeard[pc], std::max (n.start, from));
        if (accentOf (std::max (n.start, from)) >= 0.6)
            struckOnABeat |= bitOf ((int) pc);
        // A note held over from before the span counts from its start only when it sounds through
        // half the span: a tail is the chord before's.
        const bool atStart =
            n.start <= from + tolerance
            && (n.start >= from - tolerance || overlapOf (n) >= (to - from) / 2.0 - tolerance);
        const auto accent = accentOf (std::max (n.start, from));
        // Chords of the accompaniment are the harmony itself: they weigh double.
        const auto weight = overlapOf (n) * accent * (isInHandChord (n) ? 2.0 : 1.0);
        span.upperTotal += weight;
        if (atStart)
            span.atStart |= bitOf ((int) pc);

        if (passing[i])
        {
            span.passing[pc] += weight;
            continue;
        }

        const bool inHandChord = isInHandChord (n);
        if (inHandChord)
            inHandChordClasses |= bitOf ((int) pc);
        if (!inHandChord && !bassEvent[i] && (atStart || accent >= 0.6) && !isStruckWithNewBass (n))
        {
            // Falling or rising by step onto a chord tone heard after it in the span: it leans.
            const auto* next = neighbourInLine (n, false);
            if (isStep (next, n) && inSpan (*next) && next->start < to - tolerance)
            {
                const auto at = std::find (inside.begin(), inside.end(), next);
                if (at != inside.end() && !passing[(size_t) (at - inside.begin())])
                {
                    span.leaning[pc] += weight;
                    span.leansOn[pc] |= bitOf (pitchClassOf (next->pitch));
                    continue;
                }
            }
        }

        span.core[pc] += weight;
        coreTime[pc] += overlapOf (n);
        const bool beforeLastBeat = n.start < to - beat / 2.0 + tolerance;
        ++strikes[pc];
        const bool onBeat = accent >= 0.6 || n.length >= beat - tolerance;
        const bool struckInside = n.start >= from - tolerance;
        if (atStart || inHandChord || (struckInside && accent >= 0.8) || (bassEvent[i] && onBeat)
            || (beforeLastBeat && isLeaptThrough (n)))
            span.chordTones |= bitOf ((int) pc);
    }
    // Held through half the span, or struck again and again (a figure breaking the chord).
    for (size_t pc = 0; pc < 12; ++pc)
    {
        const auto bit = bitOf ((int) pc);
        if (coreTime[pc] >= (to - from) / 2.0 - tolerance || strikes[pc] >= 2
            || (inHandChordClasses & bit) != 0)
            span.firmTones |= bit;
    }
    span.chordTones |= span.firmTones;
    // The weak part of a span of two beats or more, its last beat, adds no chord tone (no root, no
    // seventh) of a class first heard there outside the accompaniment's chords when that class is
    // only struck between the beats (a figure's turn) or comes with a new bass as a new chord on
    // the weak beat: the span keeps the chord of its strong beat.
    if (to - from >= 2.0 * beat - tolerance)
    {
        const auto lastBeat = to - beat - tolerance;
        uint16_t weakOnly = 0;
        for (size_t pc = 0; pc < 12; ++pc)
        {
            const auto bit = bitOf ((int) pc);
            if (firstHeard[pc] >= lastBeat && firstHeard[pc] < to && (inHandChordClasses & bit) == 0
                && (struckOnABeat & bit) == 0)
                weakOnly |= bit;
        }
        for (size_t i = 0; i < inside.size(); ++i)
        {
            const auto& n = *inside[i];
            if (isBassNote[i] || !bassEvent[i] || n.start < lastBeat)
                continue;
            uint16_t newChord = 0;
            for (size_t j = 0; j < inside.size(); ++j)
            {
                const auto pc = (size_t) pitchClassOf (inside[j]->pitch);
                if (!isBassNote[j] && std::abs (inside[j]->start - n.start) <= tolerance
                    && std::abs (firstHeard[pc] - n.start) <= tolerance
                    && (inHandChordClasses & bitOf ((int) pc)) == 0)
                    newChord |= bitOf ((int) pc);
            }
            if ((newChord & (newChord - 1)) != 0) // two classes or more
                weakOnly |= newChord;
        }
        span.chordTones &= (uint16_t) ~weakOnly;
        span.firmTones &= (uint16_t) ~weakOnly;
    }
    span.accompaniment = inHandChordClasses;
    if (span.bass >= 0)
        span.chordTones |= bitOf (bassClass);

    // The texture.
    span.singleLine = true;
    span.upperLine =
        std::count_if (inside.begin(), inside.end(),
                       [&] (const SongNote* n)
                       { return n->start >= from - tolerance && pitchClassOf (n->pitch) != bassClass; })
        >= 2;
    for (size_t i = 0; i < inside.size(); ++i)
        for (size_t j = i + 1; j < inside.size(); ++j)
        {
            const auto& a = *inside[i];
            const auto& b = *inside[j];
            const auto together = std::min ({ a.start + a.length, b.start + b.length, to })
                                  - std::max ({ a.start, b.start, from });
            if (together <= tolerance)
                continue;
            if (pitchClassOf (a.pitch) != pitchClassOf (b.pitch))
            {
                span.singleLine = false;
                if (pitchClassOf (a.pitch) != bassClass && pitchClassOf (b.pitch) != bassClass)
                    span.upperLine = false;
            }
            else if (a.pitch != b.pitch)
                span.octaves |= bitOf (pitchClassOf (a.pitch));
        }

    if (span.singleLine)
    {
        // A line leaping through a chord over a whole bar breaks that chord; doublings in
        // octaves are one note of the line.
        auto& line = scratch.line;
        line.clear();
        for (const auto* n : inside)
            if (line.empty() || n->start > line.back()->start + tolerance)
                line.push_back (n);
        span.arpeggio = line.size() >= 3 && to - from >= barLength - tolerance;
        for (size_t i = 1; i < line.size() && span.arpeggio; ++i)
            span.arpeggio = std::abs (line[i]->pitch - line[i - 1]->pitch) >= 3;

        span.harmonyNearby = hasHarmonyAround();
    }
    return span;
}

bool SpanReader::hasHarmonyAround() const
{
    // Sorted by start, each note is checked against the notes struck after it while it sounds.
    const auto from2 = from - 2.0 * barLength, to2 = to + 2.0 * barLength;
    const auto begin = std::lower_bound (notes.begin(), notes.end(), from2 - lookBehind,
                                         [] (const SongNote& s, double b) { return s.start < b; });
    for (auto a = begin; a != notes.end() && a->start < to2; ++a)
    {
        if (a->start + a->length <= from2 + tolerance)
            continue;
        for (auto b = a + 1;
             b != notes.end() && b->start < a->start + a->length - tolerance && b->start < to2; ++b)
            if (pitchClassOf (a->pitch) != pitchClassOf (b->pitch))
                return true;
    }
    return false;
}
} // namespace

ChordSpan gatherChordSpan (const std::vector<SongNote>& notes, double from, double to,
                           const ChordContext& context)
{
    if (!(to - from > tolerance))
        return {};
    thread_local SpanScratch scratch;
    return SpanReader (notes, from, to, context, scratch).read();
}
} // namespace mv
