/*
 * Answers questions about a song's bar, range and length, and brings its lists into a common form:
 * sorted, and shifted so that the music begins in the first bar. The bar length drives the shift,
 * and the shift can push marks and organ events before beat 0, so normalise() ends by calling
 * settleBeforeStart(). That step drops such marks and condenses such organ events into the state
 * they leave behind. It reads the events in list order, not by beat, so a later entry wins even
 * when sort() has not run yet.
 */
#include "Song.h"

#include "Accidentals.h"
#include "NoteSort.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace mv
{
namespace
{
constexpr double startTolerance = 0.000001;

// Code that changes beatsInBar alone thereby retires the signature: 6/8 stores 3 in both fields,
// and setting beatsInBar to 4 afterwards makes the song report 4/4.
bool timeSignatureInForce (const Song& song)
{
    return song.timeNumerator > 0 && song.timeDenominator > 0 && song.beatsInBar == song.timeSignatureBeats;
}

struct StringLess
{
    bool operator() (const juce::String& a, const juce::String& b) const { return a.compare (b) < 0; }
};

/** The registration that the events before the new start leave at beat 0: the last preset of
    each manual (by manual name), the manuals merged in order, the last expression. */
std::vector<OrganEvent> stateLeftBy (const std::vector<OrganEvent>& earlier)
{
    std::map<juce::String, OrganEvent, StringLess> lastPresetOfManual;
    std::optional<OrganEvent> manuals;
    std::optional<OrganEvent> expression;

    for (const auto& event : earlier)
    {
        switch (event.kind)
        {
            case OrganEvent::presetChange:
                // Replaces any earlier preset of the same manual; presets of other manuals stay,
                // since each manual keeps its own registration.
                lastPresetOfManual.insert_or_assign (event.manual, event);
                break;

            case OrganEvent::manualsChange:
                if (!manuals)
                {
                    manuals = event;
                }
                else
                {
                    // An empty name means unchanged, so only named parts overwrite: right "A",
                    // then left "B" alone, leaves both in force.
                    if (event.right.isNotEmpty())
                        manuals->right = event.right;
                    if (event.left.isNotEmpty())
                        manuals->left = event.left;
                    if (event.pedal.isNotEmpty())
                        manuals->pedal = event.pedal;
                }
                break;

            case OrganEvent::expressionChange:
                expression = event;
                break;

            default:
                break;
        }
    }

    std::vector<OrganEvent> state;
    for (auto& [manual, event] : lastPresetOfManual)
        state.push_back (event);
    if (manuals)
        state.push_back (*manuals);
    if (expression)
        state.push_back (*expression);

    // The events keep their old beats until here, which may lie before the start.
    for (auto& event : state)
        event.beat = 0.0;

    return state;
}
} // namespace

bool SongNote::spelledFlat (int keyFifths) const
{
    if (!isBlackKey (pitch))
        return false;
    if (spelling == -1)
        return true;
    if (spelling == 1)
        return false;
    // Reached with no spelling given and also with the double accidentals -2 and 2, which follow
    // the key signature here.
    return keyFifths < 0;
}

void Song::sort()
{
    sortNotes (notes);
    std::stable_sort (marks.begin(), marks.end(),
                      [] (const SongMark& a, const SongMark& b) { return a.beat < b.beat; });
    std::stable_sort (organEvents.begin(), organEvents.end(),
                      [] (const OrganEvent& a, const OrganEvent& b) { return a.beat < b.beat; });
}

void Song::setTimeSignature (int numerator, int denominator)
{
    if (numerator < 1 || denominator < 1)
        return;

    timeNumerator = numerator;
    timeDenominator = denominator;

    // Half-way bars (5/8 is 2.5 quarters) round to the even neighbour.
    const auto bar = std::nearbyint ((double) numerator * 4.0 / (double) denominator);
    // Clamped while still a double, because converting an out-of-range value to int32_t is
    // undefined. 1/16 gives 0.25, rounds to 0 and becomes 1.
    const auto whole = (int32_t) std::clamp (bar, 1.0, (double) std::numeric_limits<int32_t>::max());
    beatsInBar = whole;
    timeSignatureBeats = whole;
}

double Song::beatsPerBar() const
{
    // Computed from the signature, not from the rounded beatsInBar: 5/8 gives 2.5 here although
    // beatsInBar holds 2.
    if (timeSignatureInForce (*this))
        return (double) timeNumerator * 4.0 / (double) timeDenominator;
    return (double) std::max (1, (int) beatsInBar);
}

int Song::timeSignatureNumerator() const
{
    return timeSignatureInForce (*this) ? timeNumerator : std::max (1, (int) beatsInBar);
}

int Song::timeSignatureDenominator() const { return timeSignatureInForce (*this) ? timeDenominator : 4; }

bool Song::hasPedalNotes() const
{
    return std::any_of (notes.begin(), notes.end(), [] (const SongNote& n) { return n.hand == 2; });
}

double Song::lengthInBeats() const
{
    double end = 0.0;
    for (const auto& n : notes)
        end = std::max (end, n.start + n.length);
    return end;
}

int Song::lowestPitch() const
{
    if (notes.empty())
        return 60;
    int lowest = notes.front().pitch;
    for (const auto& n : notes)
        lowest = std::min (lowest, (int) n.pitch);
    return lowest;
}

int Song::highestPitch() const
{
    if (notes.empty())
        return 72;
    int highest = notes.front().pitch;
    for (const auto& n : notes)
        highest = std::max (highest, (int) n.pitch);
    return highest;
}

void Song::normalise()
{
    if (notes.empty())
        return;

    // The notes may still be unsorted, so the earliest start is searched for.
    double first = notes.front().start;
    for (const auto& n : notes)
        first = std::min (first, n.start);

    const auto bar = beatsPerBar();
    // Whole bars only, so each note keeps its place within the bar: in 4/4 a first note at 9.5
    // gives a shift of 8 and lands at 1.5.
    const auto shift = std::floor (first / bar) * bar;
    // A first note already in the first bar, or before beat 0, moves nothing; the negated test
    // also stops on a shift that is not a number.
    if (!(shift > 0.0))
        return;

    for (auto& n : notes)
        n.start -= shift;
    for (auto& m : marks)
        m.beat -= shift;
    for (auto& event : organEvents)
        event.beat -= shift;

    settleBeforeStart();
}

void Song::settleBeforeStart()
{
    // The tolerance keeps a mark that rounding in the subtraction left a hair below 0.
    std::erase_if (marks, [] (const SongMark& m) { return m.beat < -startTolerance; });

    std::vector<OrganEvent> earlier, kept;
    for (auto& event : organEvents)
        (event.beat >= -startTolerance ? kept : earlier).push_back (std::move (event));

    // The condensed state goes in front, so the stable sort keeps it ahead of kept events that
    // also lie at beat 0.
    auto result = stateLeftBy (earlier);
    result.insert (result.end(), std::make_move_iterator (kept.begin()),
                   std::make_move_iterator (kept.end()));
    organEvents = std::move (result);
}
} // namespace mv
