/*
 * Synthesises one piano note as a bank of decaying rotating phasors, the modes, plus two bands of
 * filtered noise. start resets the state and fills the mode arrays from the acoustic or electric
 * recipe; render then advances them block by block, and prune removes modes that have died away.
 * Each mode carries a free and a damped decay factor, and the damper works by copying one set or
 * the other into the active one. Entries past modeCount must stay neutral, because render works on
 * groups of eight and reads beyond the last mode.
 */
#include "ModalVoice.h"

#include "ModalPianoModels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mv
{
namespace
{
// A 60 dB fall is a factor of 1000 in amplitude, so a T60 of 10 s means a rate of about 0.69 per
// second.
constexpr double ln1000 = 6.907755;
constexpr double pi = 3.14159265358979323846;

using Float4 = float __attribute__ ((vector_size (16)));

// Going through memcpy lets the pointer have any float alignment.
inline Float4 load4 (const float* p) noexcept
{
    Float4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store4 (float* p, Float4 v) noexcept { std::memcpy (p, &v, sizeof (v)); }

// The floor of 0.1 ms keeps a zero time from dividing by zero.
double rateFromT60 (double seconds) noexcept { return ln1000 / std::max (1e-4, seconds); }

// dynamicRange is the span in dB between velocity 0 and 1. A curve of 0.5 gives exponent 1; with a
// range of 40, velocity 0.5 is then 20 dB down, a gain of 0.1.
double velocityGain (double v, const ModalVoiceParameters& p) noexcept
{
    const double exponent = std::pow (2.0, (p.velocityCurve - 0.5) * 1.6);
    return std::pow (10.0, (std::pow (v, exponent) - 1.0) * p.dynamicRange / 20.0);
}

// A rational approximation of tanh. At the clamp limit it gives 3 x 36 / 108 = 1 exactly, so the
// curve meets its ceiling without a step.
float pickupShape (float z) noexcept
{
    z = std::clamp (z, -3.0f, 3.0f);
    const float z2 = z * z;
    return z * (z2 + 27.0f) / (9.0f * z2 + 27.0f);
}
} // namespace

// Coefficients of a trapezoidal state-variable filter, with damping as 1/Q. The cutoff must stay
// below half the rate, where tan blows up, so callers cap it at 0.45 of the rate. The filter state
// is left alone, so a sounding filter can be retuned.
void ModalNoiseFilter::tune (double cutoff, double damping, double rate) noexcept
{
    g = std::tan (pi * cutoff / rate);
    k = damping;
    a1 = 1.0 / (g * (g + k) + 1.0);
    a2 = g * a1;
    a3 = g * a2;
}

// The band output peaks at 1/k, which is why render multiplies it by k.
double ModalNoiseFilter::band (double input) noexcept
{
    const double t = input - s2;
    const double b = a1 * s1 + a2 * t;
    const double low = s2 + a2 * s1 + a3 * t;
    s1 = 2.0 * b - s1;
    s2 = 2.0 * low - s2;
    return b;
}

void ModalVoice::start (int noteNumber, double velocity01, const ModalVoiceParameters& parameters,
                        double rate, uint64_t noteAge) noexcept
{
    age = noteAge;
    note = noteNumber;
    model = std::clamp (parameters.model, 0, 2);
    velocity = std::clamp (velocity01, 0.0, 1.0);
    sampleRate = rate;
    active = true;
    keyDown = true;
    sostenutoHeld = releasing = damperDown = false;
    modeCount = 0;
    fadeGain = 1.0f;
    fadeStep = 0.0f;
    // A reused voice still holds its last note's modes. Zero phasors with unit factors make the
    // unused entries silent in render's groups of eight.
    std::fill (std::begin (re), std::end (re), 0.0f);
    std::fill (std::begin (im), std::end (im), 0.0f);
    std::fill (std::begin (rotationCos), std::end (rotationCos), 1.0f);
    std::fill (std::begin (rotationSin), std::end (rotationSin), 0.0f);
    std::fill (std::begin (decay), std::end (decay), 1.0f);
    std::fill (std::begin (freeDecay), std::end (freeDecay), 1.0f);
    std::fill (std::begin (dampedDecay), std::end (dampedDecay), 1.0f);
    noise1 = {};
    noise2 = {};
    noiseAmplitude1 = noiseAmplitude2 = 0.0f;
    noiseDecay1 = noiseDecay2 = 0.0f;
    contactPosition = 0;

    // Hammer contact shortens with force: at 48 kHz velocity 0 gives 3 ms or 144 samples, velocity
    // 1 gives 0.6 ms or 28.
    const double v = velocity;
    // The small margin keeps exact products such as 3 ms x 48 kHz from truncating to one less.
    contactLength = std::max (1, (int) (((1.0 - v) * (1.0 - v) * 0.0024 + 0.0006) * rate + 1e-6));
    // The age changes with each strike, so repeated notes get different noise, while their
    // partials depend on hashes of the key alone.
    noiseSeed = (uint32_t) (age ^ (uint64_t) ((uint32_t) note * 0x9e3779b1u) ^ 0x9e3779b9u);

    if (model == 2)
        startElectric (parameters);
    else
        startAcoustic (parameters);
}

void ModalVoice::addMode (double amplitude, double frequency, double rate, double dampedRate,
                          double phase) noexcept
{
    // Partials are added from the lowest up, so when the arrays are full it is the highest that
    // are lost.
    if (modeCount >= maxModes)
        return;
    const double w = 2.0 * pi * frequency / sampleRate;
    const float c = (float) std::cos (w);
    const float s = (float) std::sin (w);
    // Rounded to float, the cosine and sine no longer form an exact unit vector. Dividing the
    // decay factors by its length keeps that error from building up as gain or loss over many
    // samples.
    const double m = std::sqrt ((double) c * c + (double) s * s);
    const int i = modeCount++;
    re[i] = (float) (amplitude * std::cos (phase));
    im[i] = (float) (amplitude * std::sin (phase));
    rotationCos[i] = c;
    rotationSin[i] = s;
    freeDecay[i] = (float) (std::exp (-rate / sampleRate) / m);
    // The damped decay is never slower than the free one; a key without a damper passes 0 and gets
    // its free rate.
    dampedDecay[i] = (float) (std::exp (-std::max (dampedRate, rate) / sampleRate) / m);
    decay[i] = freeDecay[i];
}

void ModalVoice::startAcoustic (const ModalVoiceParameters& p) noexcept
{
    const auto& table = modal::acousticModel (model);
    const int n = note;
    const double v = velocity;
    const double fs = sampleRate;
    const uint32_t nG = (uint32_t) n * modal::golden;

    const double B = std::pow (10.0, modal::interpolate (table.log10Inharmonicity, n));
    // Dividing by sqrt (1 + B) cancels the shift that the partial formula below gives to j = 1, so
    // the first partial lands on the tuned pitch.
    const double f0 =
        440.0 * std::pow (2.0, ((modal::stretchCents (n) * p.stretch + p.tuning) / 100.0 + n - 69) / 12.0)
        / std::sqrt (1.0 + B);
    const double s0 = rateFromT60 (modal::interpolate (table.fundamentalT60, n));
    const double strike =
        modal::interpolate (table.strikePosition, n) * (1.0 + 0.04 * modal::hashedRandom (nG ^ 0x609204e9u));
    // Hardness 0.5 is neutral; 0 and 1 scale the brightness by about 0.44 and 2.3.
    const double hardnessFactor = std::pow (2.0, (p.hardness - 0.5) * 2.4);
    const double softFactor = p.softPedal ? 0.72 : 1.0;
    hasDamper = n <= table.highestDamperKey;
    const double highest = std::min (16000.0, 0.45 * fs);
    const double corner = (std::pow (v, 1.5) * 0.84 + 0.16) * modal::interpolate (table.brightness, n)
                          * hardnessFactor * softFactor;
    // Keeps the fundamental of high keys out of the roll-off. For the grand's key 108 struck very
    // softly, the corner is only 0.16 x 10500 = 1680 Hz, and the limit rises to about 6.2 kHz.
    const double limit = std::max (corner, 1.5 * f0);
    const double damperRate =
        hasDamper ? rateFromT60 (modal::interpolate (table.damperRelease, n) * p.releaseLength) : 0.0;
    const double secondShare = std::min (0.4, table.secondStringLevel * (p.softPedal ? 1.8 : 1.0));
    // The hash lies in -1..1, so the factor runs from 0.1 to 1 and each key keeps some detuning.
    const double keyDetune =
        table.detuneCents * p.detune * (0.55 + 0.45 * modal::hashedRandom (nG ^ 0x1f1fb0e6u));
    const double radiation2 = table.radiationCorner * table.radiationCorner;

    double frequencies[96];
    double amplitudes[96];
    int partials = 0;
    double sumOfSquares = 0.0;
    for (int j = 1; j <= 96; ++j)
    {
        const double fj = j * f0 * std::sqrt (1.0 + B * j * j);
        if (fj > highest)
            break;
        // Product of the strike-point comb, a roll-off above limit, a cut below the radiation
        // corner and a 1/sqrt (j) slope. The 0.12 floor keeps partials at a node from vanishing.
        const double aj = (0.88 * std::abs (std::sin (pi * j * strike)) + 0.12)
                          / (1.0 + (fj / limit) * (fj / limit)) * fj * fj / (radiation2 + fj * fj)
                          / std::sqrt ((double) j);
        frequencies[partials] = fj;
        amplitudes[partials] = aj;
        sumOfSquares += aj * aj;
        ++partials;
    }

    // Happens when even the first partial is above the ceiling, such as key 108 at a rate of 8
    // kHz, where the ceiling is 3600 Hz. The voice is free again at once.
    if (partials == 0 || sumOfSquares <= 0.0)
    {
        active = false;
        return;
    }

    loudness = modal::interpolate (table.loudness, n) * velocityGain (v, p);
    // Dividing by the root of the summed squares makes loudness alone set the level, however many
    // partials there are and however bright they are.
    const double scale = 0.3 * loudness / std::sqrt (sumOfSquares);

    for (int k = 0; k < partials; ++k)
    {
        const double a = scale * amplitudes[k];
        if (a < 2e-6)
            continue;
        const double fj = frequencies[k];
        const double rate = (fj * fj * table.frequencyDamping + s0) / p.sustainLength;
        // Dampers stop high partials sooner: the rate doubles at 3 kHz.
        const double dampedRate = (fj / 3000.0 + 1.0) * damperRate;
        const uint32_t kG = (uint32_t) k * modal::golden;
        // Half the detuning goes up and half down. A total of 2.6 cents at 440 Hz makes the pair
        // beat about 0.66 times a second.
        const double d = std::pow (
            2.0, (1.0 + 0.15 * modal::hashedRandom ((kG - (uint32_t) n * 0x099cb655u) ^ 0xa4dd7d38u))
                     * (keyDetune / 2.0) / 1200.0);
        const double phase = pi * modal::hashedRandom ((kG - (uint32_t) n * 0x2e4874f7u) ^ 0x393c37adu);
        // The louder mode decays faster, by 1 / 0.17 or about 5.9 times on the grand, and the
        // quieter one rings on, which gives the two-stage decay of a piano note.
        addMode ((1.0 - secondShare) * a, fj * d, rate / table.promptDecayRatio, dampedRate, phase);
        addMode (secondShare * a, fj / d, rate, dampedRate, phase);
    }

    noise1.tune (std::min (0.45 * fs, 140.0), 0.8333333, fs);
    noise2.tune (std::min ({ 0.45 * fs, 0.4 * fs, 0.5 * f0 + 1800.0 }), 1.25, fs);
    noiseAmplitude1 = (float) (p.noise * 0.1 * loudness * (0.6 * v + 0.4));
    // A rate of 98.68 per second is a 60 dB fall in 70 ms; the second band's 383.76 gives 18 ms.
    noiseDecay1 = (float) std::exp (-98.6822 / fs);
    noiseAmplitude2 = (float) (p.noise * 0.05 * loudness * v);
    noiseDecay2 = (float) std::exp (-383.7642 / fs);
    pan (p.width * 0.8);
    sendGain = 1.0f;
}

void ModalVoice::startElectric (const ModalVoiceParameters& p) noexcept
{
    const auto& table = modal::electricModel();
    const int n = note;
    const double v = velocity;
    const double fs = sampleRate;
    const uint32_t nG = (uint32_t) n * modal::golden;

    const double f0 = 440.0 * std::pow (2.0, (p.tuning / 100.0 + n - 69) / 12.0);
    hasDamper = true;
    const double s = rateFromT60 (modal::interpolate (table.t60, n) * p.sustainLength);
    const double rd = rateFromT60 (modal::interpolate (table.damperRelease, n) * p.releaseLength);
    const double r = std::pow (2.0, (p.hardness - 0.5) * 2.0);
    const double highTineLevel = (0.12 * v * v + 0.025) * r;
    // From 0.6 s at key 21 down to 0.15 s at key 108, before the sustain setting.
    const double tineTime = std::clamp (0.6 - (n - 21) / 87.0 * 0.45, 0.12, 0.6) * p.sustainLength;

    loudness = velocityGain (v, p) * modal::interpolate (table.loudness, n);
    const double drive = p.electricDrive * 1.9 + 0.7;
    pickupDrive = (float) drive;
    // Drive times scale is always 0.3, so for small signals the pickup stage is a plain gain of
    // 0.3 and only loud ones are bent.
    pickupScale = (float) (0.3 / drive);
    const double a = loudness * drive;

    addMode (a, f0, s, rd, 0.0);
    addMode (a * 0.04 * (v + 0.5), 2.0 * f0 * (1.0 + 0.0004 * modal::hashedRandom (nG ^ 0xf2d332dfu)),
             1.6 * s, 1.5 * rd, 0.0);
    const double tine = f0 * table.tineRatio * (1.0 + 0.004 * modal::hashedRandom (nG ^ 0x5a94f5d6u));
    // Keeping the tine below 0.15 of the rate leaves its third harmonic, which the pickup curve
    // creates, under half the rate. At 48 kHz the limit is 7200 Hz, so the high tine is dropped
    // above a fundamental of about 410 Hz.
    if (0.15 * fs > tine)
        addMode (a * (0.45 * v * v + 0.1) * r, tine, rateFromT60 (tineTime), 2.0 * rd, 0.0);
    if (0.15 * fs > f0 * table.highTineRatio)
        addMode (a * highTineLevel, f0 * table.highTineRatio, rateFromT60 (0.3 * tineTime), 3.0 * rd, 0.0);

    noise2.tune (std::min ({ 0.45 * fs, 0.4 * fs, 2600.0 }), 1.1111111, fs);
    noise1.tune (std::min (0.45 * fs, 400.0), 1.0, fs);
    noiseAmplitude1 = 0.0f;
    noiseAmplitude2 = (float) (p.noise * 0.03 * a * v);
    noiseDecay2 = (float) std::exp (-690.7755 / fs);
    noiseDecay1 = (float) std::exp (-138.1551 / fs);
    pan (p.width * 0.3);
    sendGain = 0.0f;
}

void ModalVoice::pan (double spread) noexcept
{
    // Keys 21 and 108 map to -spread and +spread around the middle of the keyboard. The gains
    // follow an equal-power law scaled so that the centre gives 1 on both sides; at spread 0.8,
    // key 108 gets about 0.22 left and 1.40 right.
    const double x = std::clamp ((note - 64.5) / 43.5 * spread, -1.0, 1.0);
    const double angle = (x + 1.0) * pi / 4.0;
    leftGain = (float) (1.41421356 * std::cos (angle));
    rightGain = (float) (1.41421356 * std::sin (angle));
}

void ModalVoice::damp (double seconds) noexcept
{
    releasing = true;
    const float c = (float) std::exp (-rateFromT60 (seconds) / sampleRate);
    for (int i = 0; i < modeCount; ++i)
    {
        // The minimum keeps whichever decay is faster. All three sets are limited, or a later
        // damper move would copy a slower decay back in.
        decay[i] = std::min (decay[i], c);
        freeDecay[i] = std::min (freeDecay[i], c);
        dampedDecay[i] = std::min (dampedDecay[i], c);
    }
}

void ModalVoice::setDamper (bool down, double noiseAmount) noexcept
{
    // Acting only on a change makes repeated calls harmless and gives one thump per landing. Keys
    // without a damper leave here and ring on.
    if (down == damperDown || !hasDamper)
        return;
    damperDown = down;
    std::memcpy (decay, down ? dampedDecay : freeDecay, sizeof (float) * (size_t) modeCount);

    if (down && noiseAmount > 0.0)
    {
        noise1.tune (std::min (0.45 * sampleRate, model == 2 ? 400.0 : 220.0), 1.0, sampleRate);
        // Raises the low noise band to the thump level but never lowers hammer noise that is still
        // louder.
        noiseAmplitude1 = std::max (noiseAmplitude1, (float) (noiseAmount * 0.012 * loudness));
        noiseDecay1 = (float) std::exp (-138.1551 / sampleRate);
    }
}

// The current fadeGain is kept, so a voice already fading goes on from its present level.
void ModalVoice::startFade (double samples) noexcept
{
    releasing = true;
    fadeStep = (float) (1.0 / std::max (samples, 1.0));
}

void ModalVoice::render (float* out, int n) noexcept
{
    n = std::clamp (n, 0, maxBlock);
    if (!active || n == 0)
        return;

    // Four lanes of partial sums per sample; the lanes are added once at the end.
    Float4 lanes[maxBlock];
    const Float4 zero = { 0, 0, 0, 0 };
    for (int s = 0; s < n; ++s)
        lanes[s] = zero;

    // Eight modes per pass keep two independent rotations in flight.
    for (int m = 0; m < modeCount; m += 8)
    {
        Float4 r0 = load4 (re + m), i0 = load4 (im + m);
        Float4 r1 = load4 (re + m + 4), i1 = load4 (im + m + 4);
        const Float4 c0 = load4 (rotationCos + m), s0 = load4 (rotationSin + m), d0 = load4 (decay + m);
        const Float4 c1 = load4 (rotationCos + m + 4), s1 = load4 (rotationSin + m + 4),
                     d1 = load4 (decay + m + 4);
        for (int s = 0; s < n; ++s)
        {
            // One sample of each mode: rotate the phasor by its angle, then shrink it. The output
            // is the imaginary part, so a mode started at phase 0 begins at zero.
            const Float4 nr0 = (r0 * c0 - i0 * s0) * d0;
            const Float4 ni0 = (i0 * c0 + r0 * s0) * d0;
            const Float4 nr1 = (r1 * c1 - i1 * s1) * d1;
            const Float4 ni1 = (i1 * c1 + r1 * s1) * d1;
            r0 = nr0;
            i0 = ni0;
            r1 = nr1;
            i1 = ni1;
            lanes[s] += ni0 + ni1;
        }
        store4 (re + m, r0);
        store4 (im + m, i0);
        store4 (re + m + 4, r1);
        store4 (im + m + 4, i1);
    }

    float block[maxBlock];
    for (int s = 0; s < n; ++s)
        block[s] = (lanes[s][0] + lanes[s][1]) + (lanes[s][2] + lanes[s][3]);

    // Raised-cosine fade-in over the hammer contact. The position persists between calls, so the
    // ramp may span several blocks; the noise is added later and is not shaped by it.
    for (int s = 0; s < n && contactPosition < contactLength; ++s, ++contactPosition)
        block[s] *= (float) (0.5 - 0.5 * std::cos (pi * contactPosition / contactLength));

    if (noiseAmplitude1 > 1e-7f || noiseAmplitude2 > 1e-7f)
    {
        for (int s = 0; s < n; ++s)
        {
            // The unsigned product wraps modulo 2^32, and reading it as signed gives a value in
            // -1..1.
            noiseSeed = noiseSeed * 1664525u + 1013904223u;
            const double r = (double) (int32_t) noiseSeed * (1.0 / 2147483648.0);
            const double b1 = noise1.band (r);
            const double b2 = noise2.band (r);
            block[s] += (float) (noise1.k * b1 * noiseAmplitude1 + noise2.k * b2 * noiseAmplitude2);
            noiseAmplitude1 *= noiseDecay1;
            noiseAmplitude2 *= noiseDecay2;
        }
    }

    if (model == 2)
    {
        for (int s = 0; s < n; ++s)
        {
            float y = pickupDrive * block[s];
            // Negative swings saturate sooner, at 1 / 1.7 or about 0.59 against 1, which adds even
            // harmonics. Both halves have slope 1 at zero, so they join smoothly.
            y = y >= 0.0f ? pickupShape (y) : pickupShape (1.7f * y) / 1.7f;
            block[s] = pickupScale * y;
        }
    }

    if (fadeStep > 0.0f)
    {
        for (int s = 0; s < n; ++s)
        {
            block[s] *= fadeGain;
            fadeGain = std::max (0.0f, fadeGain - fadeStep);
        }
        // The rest of the block is already silent when the gain reaches zero, so the voice can be
        // freed here.
        if (fadeGain <= 0.0f)
            active = false;
    }

    for (int s = 0; s < n; ++s)
        out[s] += block[s];
}

void ModalVoice::prune() noexcept
{
    int i = 0;
    while (i < modeCount)
    {
        // Written so that a mode gone non-finite counts as dead too.
        if (!(re[i] * re[i] + im[i] * im[i] >= 2.25e-12f))
        {
            // The last mode moves into the gap and i stays put, so the moved mode is tested next.
            // The vacated entry is made neutral for render's groups of eight.
            const int last = --modeCount;
            re[i] = re[last];
            im[i] = im[last];
            rotationCos[i] = rotationCos[last];
            rotationSin[i] = rotationSin[last];
            decay[i] = decay[last];
            freeDecay[i] = freeDecay[last];
            dampedDecay[i] = dampedDecay[last];
            re[last] = im[last] = 0.0f;
            rotationCos[last] = 1.0f;
            rotationSin[last] = 0.0f;
            decay[last] = freeDecay[last] = dampedDecay[last] = 1.0f;
        }
        else
        {
            ++i;
        }
    }
    // Noise can outlast the modes, so the voice is freed only when both have gone.
    if (modeCount == 0 && noiseAmplitude1 < 1e-6f && noiseAmplitude2 < 1e-6f)
        active = false;
}
} // namespace mv
