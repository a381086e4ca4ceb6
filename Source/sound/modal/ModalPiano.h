#pragma once

/** The voices of the three synthesised pianos: 64 playable modal voices and 8 fade slots that
    hold stolen notes for the few milliseconds of their fade-out.

    The piano engine owns one by value and drives it from the audio thread: note on and off,
    pedals, dampers and rendering into its buses. Nothing here allocates, locks or waits.
*/

#include "ModalVoice.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace mv
{
/** Where the modal voices mix into: acoustic models use the acoustic pair, the electric piano
    the electric pair; send feeds the body resonance. Each holds at least n floats. */
struct ModalBuses
{
    float* acousticLeft;
    float* acousticRight;
    float* electricLeft;
    float* electricRight;
    float* send;
};

class ModalPiano
{
public:
    static constexpr int playableVoices = 64;
    static constexpr int totalVoices = 72;

    /** Every voice inactive, the note counter at 0. */
    void prepare (double sampleRate) noexcept;

    /** Damps a still-sounding strike of the same key to a 0.25 s decay, allocates a voice and
        starts it; velocity 0..1. */
    void noteOn (int note, double velocity, const ModalVoiceParameters& parameters) noexcept;

    /** Releases the key of every playable voice that sounds the note; the dampers are set by
        updateDampers afterwards. */
    void noteOff (int note) noexcept;

    /** Puts each playable voice's damper down or lifts it from its key, the sustain pedal and
        the sostenuto mark; a landing damper thumps with noiseAmount. */
    void updateDampers (double noiseAmount, bool sustainDown) noexcept;

    /** Sostenuto pressed: marks the voices whose key is down. Released: clears every mark. */
    void markSostenuto() noexcept;
    void clearSostenuto() noexcept;

    /** Every voice's key released (all notes off). */
    void releaseAllKeys() noexcept;

    /** Every active voice fades to silence within 5 ms (all sound off). */
    void fadeAll() noexcept;

    /** Adds n (at most 64) samples of every active voice into the buses, then prunes dead modes. */
    void render (const ModalBuses& buses, int n) noexcept;

    /** The voice for a new note: a free one, else one is stolen into a fade slot. */
    int allocate() noexcept;

    ModalVoice& voice (int index) noexcept { return voices[(size_t) index]; }
    const ModalVoice& voice (int index) const noexcept { return voices[(size_t) index]; }
    int activeVoices() const noexcept;
    uint64_t noteCounter() const noexcept { return counter; }

private:
    std::array<ModalVoice, totalVoices> voices{};
    double sampleRate = 48000.0;
    uint64_t counter = 0;
};
} // namespace mv
