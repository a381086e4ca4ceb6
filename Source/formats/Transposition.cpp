/*
 * Builds the interval between written and sounding music, from an XML element or plain numbers,
 * then applies it to notes, key signatures and chord roots. Steps choose the note's letter,
 * semitones its pitch, and the alteration is the difference left between them. Both builders bound
 * the interval, which the functions applying it rely on. The doubling is only recorded; none of
 * the functions here applies it.
 */
#include "Transposition.h"

#include "ScoreNumbers.h"
#include "XmlLookup.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace mv::score
{
namespace
{
constexpr std::array<int32_t, 7> naturals{ 0, 2, 4, 5, 7, 9, 11 }; // C D E F G A B
constexpr int32_t largest = 48; // semitones: no instrument sounds further from its writing

// Rounds down where plain division rounds towards zero: -1 by 7 gives -1, the octave below. b must
// be positive.
int32_t floorDiv (int32_t a, int32_t b) { return (a >= 0 ? a : a - (b - 1)) / b; }

int32_t modulo (int32_t a, int32_t b) { return ((a % b) + b) % b; }

/** The steps of the plainest interval of `semitones` (a major second for 2, a fifth for 7). */
int32_t stepsOf (int32_t semitones) { return (int32_t) std::lround (semitones * 7.0 / 12.0); }
} // namespace

Transposition readTranspose (const juce::XmlElement& transpose)
{
    double chromatic = 0.0;
    if (!parseDecimal (childText (transpose, "chromatic"), chromatic) || !(std::abs (chromatic) <= largest))
        chromatic = 0.0;
    int32_t octaves = 0;
    if (!parseInteger (childText (transpose, "octave-change"), octaves) || std::abs (octaves) > largest / 12)
        octaves = 0;
    int32_t diatonic = 0;
    const bool diatonicGiven = parseInteger (childText (transpose, "diatonic"), diatonic);

    Transposition t;
    t.semitones = (int32_t) std::nearbyint (chromatic) + 12 * octaves;
    // An interval out of range is dropped whole, doubling included, not clamped.
    if (std::abs (t.semitones) > largest || (diatonicGiven && std::abs (diatonic) > 28))
        return {};
    // Derived steps already include the octaves: -14 semitones give -8 steps.
    t.steps = diatonicGiven ? diatonic + 7 * octaves : stepsOf (t.semitones);
    if (const auto* doubled = firstChildNamed (transpose, "double"))
        t.doubling = doubled->getStringAttribute ("above") == "yes" ? 12 : -12;
    return t;
}

Transposition transposeBy (int32_t semitones, std::optional<int32_t> steps)
{
    const auto within = [] (int32_t value, int32_t limit) { return value >= -limit && value <= limit; };
    if (!within (semitones, largest) || (steps && !within (*steps, 28)))
        return {};
    return { semitones, steps.value_or (stepsOf (semitones)), 0 };
}

int32_t soundingPitch (int32_t pitch, int32_t step, int32_t octave, const Transposition& t,
                       int8_t& alteration)
{
    const auto sounding = pitch + t.semitones;
    const auto movedStep = step + t.steps;
    // Written C4 (60) moved by -2 semitones and -1 step: the natural is B3 (59), the sounding
    // pitch 58, the alteration -1.
    const auto natural =
        12 * (octave + floorDiv (movedStep, 7) + 1) + naturals[(size_t) modulo (movedStep, 7)];
    const auto altered = sounding - natural;
    alteration = (int8_t) (altered >= -2 && altered <= 2 ? altered : 0);
    return sounding;
}

int32_t soundingKey (int32_t fifths, const Transposition& t)
{
    // The interval's place on the line of fifths: each fifth is 4 steps and 7 semitones.
    int32_t shift = 0;
    // Searches outward from 0, so the smallest shift wins; -42..42 covers all 84 pairs of
    // remainders. For -2 semitones and -1 step it is -2.
    for (int32_t f = 0; f <= 42; ++f)
    {
        if (modulo (4 * f - t.steps, 7) == 0 && modulo (7 * f - t.semitones, 12) == 0)
            shift = f;
        else if (modulo (-4 * f - t.steps, 7) == 0 && modulo (-7 * f - t.semitones, 12) == 0)
            shift = -f;
        else
            continue;
        break;
    }
    auto key = fifths + shift;
    while (key > 7)
        key -= 12;
    while (key < -7)
        key += 12;
    return key;
}

void soundingStep (int32_t& step, int32_t& alteration, const Transposition& t)
{
    const auto written = naturals[(size_t) modulo (step, 7)] + alteration;
    const auto movedStep = step + t.steps;
    const auto target = written + t.semitones;
    // Overwritten only now, because the lines above need the written step.
    step = modulo (movedStep, 7);
    // The alteration that brings the moved step to the sounding pitch class, nearest to 0.
    alteration = modulo (target - (naturals[(size_t) step] + 12 * floorDiv (movedStep, 7)) + 6, 12) - 6;
}
} // namespace mv::score
