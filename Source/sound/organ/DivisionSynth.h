#pragma once

#include "sound/organ/PipeVoice.h"
#include "sound/organ/Registrations.h"
#include "sound/organ/Reverb.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace mv::organ
{
/** One division of the organ: 32 key voices of physically modelled pipes, with its wind,
    tremulant, swell box and reverberator, voiced by the registration it holds.

    Every operation runs on the audio thread (the sound engine calls them between and inside its
    renders); only prepare allocates, and the constructor prepares for 48 kHz so that a division
    can sound at once. Slowly varying values (wind, tremulant, swell, brightness, stop levels, pipe
    pitch) move once per block of at most 32 samples.
*/
class DivisionSynth
{
public:
    static constexpr int voiceCount = 32;
    static constexpr int blockSize = 32;
    static constexpr double lowestRate = 8000.0;
    static constexpr double highestRate = 768000.0;

    DivisionSynth();

    /** Sizes every pipe for the rate and resets. A rate outside 8000..768000 Hz prepares for
        48000 Hz and leaves the division silent until a valid rate is prepared. Allocates.
    */
    void prepare (double sampleRate);

    /** Starts or restarts the note's voice; a velocity of 0 or below releases it. */
    void noteOn (int note, float velocity) noexcept;
    void noteOff (int note) noexcept;

    /** 11 expression, 64 sustain, 120 all sound off, 121 reset controllers, 123 all notes off. */
    void controller (int number, int value) noexcept;

    /** Writes (does not add) count samples of the division's stereo output. */
    void render (float* left, float* right, int count) noexcept;

    /** Frees and clears every voice and the reverberator: the sound stops at once. */
    void allSoundOff() noexcept;

    /** Sustain off, expression 1, every voice freed and every filter and room emptied. */
    void reset() noexcept;

    /** The registration in force. The sound engine replaces the whole record between two
        renders; sounding pipes glide to the new stop levels. */
    const Registration& registration() const noexcept { return reg; }
    void setRegistration (const Registration& r) noexcept { reg = r; }

    // Read-outs (audio thread, or tests rendering offline).
    bool isRateValid() const noexcept { return rateValid; }
    double sampleRate() const noexcept { return rate; }
    const PipeVoice& voice (int index) const noexcept { return voices[(std::size_t) index]; }
    int rankNumber (int stop, int rank) const noexcept
    {
        return rankMap[(std::size_t) stop][(std::size_t) rank];
    }
    bool isSustainDown() const noexcept { return sustain; }
    double expressionLevel() const noexcept { return expression; }
    const Reverb& reverb() const noexcept { return room; }

private:
    double rate = 48000.0, requestedRate = 48000.0;
    bool rateValid = true;
    Registration reg = defaultRegistration();
    std::array<PipeVoice, voiceCount> voices;
    std::array<std::array<std::int32_t, maxRanksPerStop>, stopCount> rankMap{};
    std::uint64_t noteOnCounter = 0;
    bool sustain = false;
    double expression = 1.0;
    double wind = 1.0;
    double tremulantPhase = 0.0;
    float brightness = 0.55f;
    float swell = 1.0f;
    float windNoiseCoeff = 0.0f, windNoiseValue = 0.0f;
    float swellCoeffLeft = 0.0f, swellStateLeft = 0.0f, swellCoeffRight = 0.0f, swellStateRight = 0.0f;
    std::uint32_t windRandom = 0x9e3779b9u;
    Reverb room;

    // Per-block scratch: each voice sums its pipes here before panning.
    std::array<float, blockSize> voiceBuffer{};
    std::array<float, blockSize> sumLeft{}, sumRight{};

    PipeVoice& pickVoice (int note) noexcept;
    void freeVoice (PipeVoice& v) noexcept;
    void startPipes (PipeVoice& v) noexcept;
    void releaseAll() noexcept;
    void releaseSustained() noexcept;
    void renderBlock (float* left, float* right, int count) noexcept;
};
} // namespace mv::organ
