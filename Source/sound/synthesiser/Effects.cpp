/*
 * Turns a preset into plain effect values and applies them to a stereo block in place, each
 * enabled stage reading what the previous one left in the buffers. The delay lines, filter
 * memories and sweep phases live in the object and carry over from one block to the next, so block
 * boundaries make no clicks. Coefficients are worked out once per call, and the sample loops then
 * only advance that state. The lines must be sized by prepare first; until then process leaves the
 * audio untouched.
 */
#include "sound/synthesiser/Effects.h"

#include <algorithm>
#include <cmath>

namespace vesk::sarnel
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float twoPiF = (float) (2.0 * pi);
// Must stay below the 2.6 s that prepare gives the delay lines: at 48 kHz the cap is 120000
// samples in a line of about 124800.
constexpr double maxDelaySeconds = 2.5;

bool isOn (const Preset& p, int index) { return std::lround (p[(size_t) index]) != 0; }
float value (const Preset& p, int index) { return (float) p[(size_t) index]; }

// Seconds, scaled in reverb by 0.4 to 1.6. The longest reaches 0.0733 * 1.6 = 0.117 s, which fits
// the 0.2 s lines with room for the modulation.
constexpr double reverbBaseTimes[8] = { 0.0317, 0.0379, 0.0413, 0.0471, 0.0539, 0.0593, 0.0671, 0.0733 };
constexpr double diffuserTimes[4] = { 0.0047, 0.0036, 0.0127, 0.0093 };

/** A read delay kept inside a line: 1 .. limit, and 1 for a value that is not a number, so a
    bad parameter can never send a read outside its buffer. */
float delayWithin (float samples, float limit) { return samples >= 1.0f ? std::min (samples, limit) : 1.0f; }
} // namespace

EffectSettings EffectSettings::fromPreset (const Preset& p, double tempo)
{
    namespace P = param;
    EffectSettings s;
    s.distortionOn = isOn (p, P::distOn);
    s.distortionType = (int) std::lround (p[P::distType]);
    s.distortionDrive = value (p, P::distDrive);
    s.distortionMix = value (p, P::distMix);

    s.chorusOn = isOn (p, P::chorusOn);
    s.chorusRate = value (p, P::chorusRate);
    s.chorusDepth = value (p, P::chorusDepth);
    s.chorusMix = value (p, P::chorusMix);

    s.delayOn = isOn (p, P::delayOn);
    const int sync = (int) std::lround (p[P::delaySync]);
    // Entry 7 is 0.75 beats, so at 120 beats per minute the delay is 0.75 * 60 / 120 = 0.375 s.
    // Entry 0 falls back to the free time, stored in milliseconds.
    const double seconds =
        (sync >= 1 && sync <= 12) ? delaySyncBeats (sync) * 60.0 / tempo : p[P::delayTime] / 1000.0;
    s.delayTime = (float) std::min (seconds, maxDelaySeconds);
    s.delayFeedback = value (p, P::delayFeedback);
    s.delayTone = value (p, P::delayTone);
    s.delayMix = value (p, P::delayMix);
    s.delayPingPong = isOn (p, P::delayPingPong);

    s.reverbOn = isOn (p, P::reverbOn);
    s.reverbSize = value (p, P::reverbSize);
    s.reverbDecay = value (p, P::reverbDecay);
    s.reverbDamping = value (p, P::reverbDamping);
    s.reverbMix = value (p, P::reverbMix);
    return s;
}

void Effects::Line::resize (int length)
{
    buffer.assign ((size_t) length, 0.0f);
    // A position kept from a longer buffer could lie past the end of a shorter one.
    writePosition = 0;
}

// The buffer must not be empty, or the wrap below would never end. With 8 slots, writePosition 2
// and a delay of 3.5, the position is -1.5, wraps to 6.5 and gives the average of slots 6 and 7.
float Effects::Line::read (float delay) const
{
    const int n = length();
    float position = (float) writePosition - delay;
    while (position < 0.0f)
        position += (float) n;
    int i = (int) position;
    const float fraction = position - (float) i;
    // Adding n to a tiny negative position can round to exactly n, one past the last slot.
    if (i >= n)
        i -= n;
    const int next = i + 1 == n ? 0 : i + 1;
    const float a = buffer[(size_t) i];
    return a + (buffer[(size_t) next] - a) * fraction;
}

void Effects::prepare (float rate)
{
    sampleRate = rate;
    for (auto& line : chorusLines)
        line.resize (4 + (int) (0.06 * rate));
    for (auto& line : delayLines)
        line.resize (4 + (int) (2.6 * rate));
    for (auto& line : reverbLines)
        line.resize (8 + (int) (0.2 * rate));
    for (auto& line : diffusers)
        line.resize (4 + (int) (0.02 * rate));
    clear();
}

void Effects::clear()
{
    // Chorus and delay have two lines each, so they share one loop; the other arrays differ in
    // size. Filling keeps each buffer's length, so nothing is allocated.
    for (auto* lines : { chorusLines.data(), delayLines.data() })
        for (int i = 0; i < 2; ++i)
        {
            std::fill (lines[i].buffer.begin(), lines[i].buffer.end(), 0.0f);
            lines[i].writePosition = 0;
        }
    for (auto& line : reverbLines)
    {
        std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
        line.writePosition = 0;
    }
    for (auto& line : diffusers)
    {
        std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
        line.writePosition = 0;
    }
    dcPreviousInput = {};
    dcPreviousOutput = {};
    toneState = {};
    dampingState = {};
    chorusPhase = 0.0;
    reverbPhase = 0.0;
    // A negative value makes the next delay call jump to its target instead of gliding there.
    delayTimeInUse = -1.0f;
}

void Effects::process (float* left, float* right, int count, const EffectSettings& s)
{
    // Before prepare there are no lines to run.
    if (delayLines[0].buffer.empty())
        return;

    // A stage that is off is skipped entirely, so its lines and filter states stay frozen until it
    // runs again or clear is called.
    if (s.distortionOn)
        distort (left, right, count, s);
    if (s.chorusOn)
        chorus (left, right, count, s);
    if (s.delayOn)
        delay (left, right, count, s);
    if (s.reverbOn)
        reverb (left, right, count, s);
}

void Effects::distort (float* left, float* right, int count, const EffectSettings& s)
{
    // Drive 0..1 maps to a gain of 1..50, with 0.5 giving about 7.1. The compensation falls as the
    // gain rises, to about 0.34 at full drive, to hold the loudness roughly level.
    const double gainD = std::pow (50.0, (double) s.distortionDrive);
    const float gain = (float) gainD;
    const float compensation = (float) (1.0 / (0.35 * std::log2 (gainD) + 1.0));
    // Feedback of a DC blocker with its corner near 10 Hz, about 0.9987 at 48 kHz. It removes the
    // offset that an asymmetric shape adds.
    const float r = (float) (1.0 - 2.0 * pi * 10.0 / sampleRate);
    const float mix = s.distortionMix;

    float* channels[2] = { left, right };
    for (int c = 0; c < 2; ++c)
    {
        float* x = channels[c];
        float previousIn = dcPreviousInput[(size_t) c], previousOut = dcPreviousOutput[(size_t) c];
        for (int i = 0; i < count; ++i)
        {
            const float input = x[i];
            const float driven = input * gain;
            float shaped;
            switch (s.distortionType)
            {
                case 1:
                    shaped = std::clamp (driven, -1.0f, 1.0f);
                    break;
                case 2:
                {
                    // Folds along a triangle wave: driven values in -1..1 pass unchanged, 2 folds
                    // back to 0 and 3 to -1.
                    const float u = 0.25f + 0.25f * driven;
                    shaped = 1.0f - 4.0f * std::abs (u - std::floor (u) - 0.5f);
                    break;
                }
                case 3:
                    // Asymmetric: the negative half is softer (slope 0.7 at rest) and flattens at -7/6.
                    shaped = driven >= 0.0f ? std::tanh (driven) : 0.7f * std::tanh (0.6f * driven) / 0.6f;
                    break;
                default:
                    shaped = std::tanh (driven);
                    break;
            }
            const float y = compensation * shaped;
            const float out = r * previousOut + y - previousIn;
            previousIn = y;
            previousOut = out;
            x[i] = input + (out - input) * mix;
        }
        dcPreviousInput[(size_t) c] = previousIn;
        dcPreviousOutput[(size_t) c] = previousOut;
    }
}

void Effects::chorus (float* left, float* right, int count, const EffectSettings& s)
{
    const float maxDelay = (float) (chorusLines[0].length() - 2);
    const double phaseStep = s.chorusRate / sampleRate;

    for (int i = 0; i < count; ++i)
    {
        float* const samples[2] = { left + i, right + i };
        // Written before the taps are read, so a delay of 1 is the current sample.
        chorusLines[0].write (*samples[0]);
        chorusLines[1].write (*samples[1]);

        for (int c = 0; c < 2; ++c)
        {
            // The right channel sweeps a quarter cycle ahead of the left, which widens the image.
            const double h = chorusPhase + 0.25 * c;
            float wet = 0.0f;
            for (int k = 0; k < 2; ++k)
            {
                // Two taps half a cycle apart, so one lengthens while the other shortens. The
                // sweep is 0..1, so at full depth the delay moves between 7 and 19 ms, or 336 and
                // 912 samples at 48 kHz.
                const double sweep = std::sin (2.0 * pi * (h + 0.5 * k)) * 0.5 + 0.5;
                const float d =
                    delayWithin ((float) ((sweep * s.chorusDepth * 0.012 + 0.007) * sampleRate), maxDelay);
                wet += chorusLines[(size_t) c].read (d);
            }
            wet *= 0.5f;
            *samples[c] += (wet - *samples[c]) * s.chorusMix;
        }

        chorusPhase += phaseStep;
        if (chorusPhase >= 1.0)
            chorusPhase -= std::floor (chorusPhase);
    }
}

void Effects::delay (float* left, float* right, int count, const EffectSettings& s)
{
    const int length = delayLines[0].length();
    const float target = delayWithin (s.delayTime * sampleRate, (float) (length - 4));
    if (delayTimeInUse < 0.0f)
        delayTimeInUse = target;
    // One-pole smoothing with an 80 ms time constant; a changed delay time slides there, bending
    // the pitch of the echoes instead of clicking.
    const float glide = (float) (1.0 - std::exp (-1.0 / (0.08 * sampleRate)));
    const float tone = (float) (1.0 - std::exp (-2.0 * pi * s.delayTone / sampleRate));
    const float feedback = s.delayFeedback, mix = s.delayMix;

    for (int i = 0; i < count; ++i)
    {
        delayTimeInUse += (target - delayTimeInUse) * glide;
        const float d = delayWithin (delayTimeInUse, (float) (length - 2));

        // The filter sits inside the feedback path, so each repeat comes back duller than the one
        // before.
        toneState[0] += (delayLines[0].read (d) - toneState[0]) * tone;
        toneState[1] += (delayLines[1].read (d) - toneState[1]) * tone;
        const float wetL = toneState[0], wetR = toneState[1];
        const float inL = left[i], inR = right[i];

        if (s.delayPingPong)
        {
            // The mono input enters the left line only, and each line feeds the other, so echoes
            // alternate left, right, left. The tanh keeps what is stored within -1..1 however high
            // the feedback.
            delayLines[0].write (std::tanh ((inL + inR) * 0.5f + feedback * wetR));
            delayLines[1].write (std::tanh (feedback * wetL));
        }
        else
        {
            delayLines[0].write (std::tanh (inL + feedback * wetL));
            delayLines[1].write (std::tanh (inR + feedback * wetR));
        }

        // The dry signal only drops to half: a mix of 0.25 gives 0.875 dry plus 0.25 wet.
        left[i] = inL + (wetL - 0.5f * inL) * mix;
        right[i] = inR + (wetR - 0.5f * inR) * mix;
    }
}

void Effects::reverb (float* left, float* right, int count, const EffectSettings& s)
{
    const double r = sampleRate;
    const double c = 1.2 * s.reverbSize + 0.4;
    // Time to fall by 60 dB, in samples: 0.3 s at decay 0, about 2.4 s at 0.5 and 19.8 s at 1.
    const double t60 = 0.3 * std::pow (66.0, (double) s.reverbDecay) * r;

    std::array<float, 8> lengths{}, gains{};
    for (size_t i = 0; i < 8; ++i)
    {
        const double l = c * reverbBaseTimes[i] * r;
        lengths[i] = (float) l;
        // Longer lines lose more per pass, so all decay at the same rate: a line a tenth of t60
        // long is scaled by 10^-0.3, about 0.5. The last factor is 1/sqrt(8).
        gains[i] = (float) (std::pow (10.0, -3.0 * l / t60) * 0.35355338);
    }
    // The low-pass cutoff falls from 20 kHz at damping 0 to 500 Hz at 1.
    const float damping =
        (float) (1.0 - std::exp (-2.0 * pi * 20000.0 * std::pow (0.025, (double) s.reverbDamping) / r));

    std::array<float, 4> diffuserDelays{};
    for (size_t i = 0; i < 4; ++i)
        diffuserDelays[i] = delayWithin ((float) (diffuserTimes[i] * r), (float) (diffusers[i].length() - 2));

    const float lineLimit = (float) (reverbLines[0].length() - 2);
    const float modulationDepth = (float) (0.0004 * r);
    const double phaseStep = 0.37 / r;
    const float mix = s.reverbMix;

    for (int n = 0; n < count; ++n)
    {
        float a = (left[n] + right[n]) * 0.5f;
        // Four all-pass filters in series smear the mono input into a dense burst without
        // colouring its spectrum.
        for (size_t i = 0; i < 4; ++i)
        {
            const float d = diffusers[i].read (diffuserDelays[i]);
            const float w = a + 0.6f * d;
            diffusers[i].write (w);
            a = d - 0.6f * w;
        }

        std::array<float, 8> y{};
        for (size_t i = 0; i < 8; ++i)
        {
            float d = lengths[i];
            // Only the first four lines are modulated, by up to 0.4 ms and a quarter cycle apart,
            // to blur metallic ringing.
            if (i < 4)
                d += (float) std::sin (2.0 * pi * (0.25 * (double) i + reverbPhase)) * modulationDepth;
            d = delayWithin (d, lineLimit);
            dampingState[i] += (reverbLines[i].read (d) - dampingState[i]) * damping;
            y[i] = dampingState[i];
        }
        reverbPhase += phaseStep;
        if (reverbPhase >= 1.0)
            reverbPhase -= 1.0;

        // Unnormalised 8-point Walsh-Hadamard mix; the 1/sqrt(8) is folded into the gains.
        auto h = y;
        // Three passes with spans 1, 2 and 4 spread every line's output to all eight.
        for (size_t span = 1; span < 8; span <<= 1)
            for (size_t start = 0; start < 8; start += 2 * span)
                for (size_t j = start; j < start + span; ++j)
                {
                    const float u = h[j], v = h[j + span];
                    h[j] = u + v;
                    h[j + span] = u - v;
                }

        for (size_t i = 0; i < 8; ++i)
            reverbLines[i].write (gains[i] * h[i] + ((i % 2 == 0) ? 0.5f * a : -0.5f * a));

        // The two sign patterns are orthogonal, so left and right carry differently mixed tails
        // from the same eight lines.
        const float wetL = y[0] - y[1] + y[2] - y[3] + y[4] + y[5] - y[6] - y[7];
        const float wetR = y[0] + y[1] - y[2] - y[3] - y[4] + y[5] + y[6] - y[7];
        left[n] += (0.35f * wetL - 0.5f * left[n]) * mix;
        right[n] += (0.35f * wetR - 0.5f * right[n]) * mix;
    }
}
} // namespace vesk::sarnel
