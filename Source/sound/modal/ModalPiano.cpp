/*
 * Hands out a fixed set of voices to struck keys and mixes them into the buses. Key and sostenuto
 * calls mostly change flags on the voices; updateDampers then turns those flags into faster or
 * slower decay, so it has to run after them for a release to be heard. render adds the voices up
 * and lets each one drop its dead modes.
 */
#include "ModalPiano.h"
#include "sound/OldestVoice.h"

#include <algorithm>

namespace mv
{
void ModalPiano::prepare (double rate) noexcept
{
    sampleRate = rate;
    for (auto& v : voices)
        v.active = false;
    counter = 0;
}

int ModalPiano::allocate() noexcept
{
    auto oldestWhere = [this] (auto&& condition)
    { return oldestVoiceWhere (voices, playableVoices, condition); };

    for (int i = 0; i < playableVoices; ++i)
        if (!voices[(size_t) i].active)
            return i;

    // With no voice free, the victim is sought among releasing notes, then among notes whose key
    // is up, and last among held ones, so a held key is cut only when nothing else is left.
    int chosen = oldestWhere ([] (const ModalVoice& v) { return v.releasing; });
    if (chosen < 0)
        chosen = oldestWhere ([] (const ModalVoice& v) { return !v.keyDown; });
    if (chosen < 0)
        chosen = oldestWhere ([] (const ModalVoice&) { return true; });

    // Fallback when all eight fade slots are busy: the first is overwritten and its fade ends at
    // once.
    int slot = playableVoices;
    for (int i = playableVoices; i < totalVoices; ++i)
    {
        if (!voices[(size_t) i].active)
        {
            slot = i;
            break;
        }
    }

    auto& fading = voices[(size_t) slot];
    // The copy carries on from the same mode state, so the stolen note fades without a jump, over
    // 0.006 x 48000 = 288 samples at 48 kHz, while its old slot is restarted.
    fading = voices[(size_t) chosen];
    fading.releasing = true;
    fading.fadeStep = (float) (1.0 / std::max (0.006 * sampleRate, 1.0));
    voices[(size_t) chosen].active = false;
    return chosen;
}

void ModalPiano::noteOn (int note, double velocity, const ModalVoiceParameters& parameters) noexcept
{
    // Runs before allocate, so the old strike is already marked releasing and is among the first
    // candidates for stealing.
    for (int i = 0; i < playableVoices; ++i)
    {
        auto& v = voices[(size_t) i];
        if (v.active && v.note == note && !v.releasing)
            v.damp (0.25);
    }
    const int index = allocate();
    ++counter;
    voices[(size_t) index].start (note, velocity, parameters, sampleRate, counter);
}

void ModalPiano::noteOff (int note) noexcept
{
    for (int i = 0; i < playableVoices; ++i)
    {
        auto& v = voices[(size_t) i];
        if (v.active && v.note == note && v.keyDown && !v.releasing)
            v.keyDown = false;
    }
}

void ModalPiano::updateDampers (double noiseAmount, bool sustainDown) noexcept
{
    for (int i = 0; i < playableVoices; ++i)
    {
        auto& v = voices[(size_t) i];
        if (!v.active)
            continue;
        // A releasing voice stays damped whatever the key and pedals do.
        const bool damped = v.releasing || (!v.keyDown && !sustainDown && !v.sostenutoHeld);
        v.setDamper (damped, noiseAmount);
    }
}

void ModalPiano::markSostenuto() noexcept
{
    for (auto& v : voices)
        if (v.active && v.keyDown)
            v.sostenutoHeld = true;
}

void ModalPiano::clearSostenuto() noexcept
{
    for (auto& v : voices)
        v.sostenutoHeld = false;
}

void ModalPiano::releaseAllKeys() noexcept
{
    for (auto& v : voices)
        v.keyDown = false;
}

void ModalPiano::fadeAll() noexcept
{
    for (auto& v : voices)
        if (v.active)
            v.startFade (0.005 * sampleRate);
}

void ModalPiano::render (const ModalBuses& buses, int n) noexcept
{
    n = std::clamp (n, 0, ModalVoice::maxBlock);
    for (auto& v : voices)
    {
        if (!v.active)
            continue;
        // Zeroed for each voice because ModalVoice::render adds to what it finds.
        float block[ModalVoice::maxBlock] = {};
        v.render (block, n);
        float* left = v.model == 2 ? buses.electricLeft : buses.acousticLeft;
        float* right = v.model == 2 ? buses.electricRight : buses.acousticRight;
        for (int s = 0; s < n; ++s)
        {
            left[s] += v.leftGain * block[s];
            right[s] += v.rightGain * block[s];
            buses.send[s] += v.sendGain * block[s];
        }
        if (v.active)
            v.prune();
    }
}

int ModalPiano::activeVoices() const noexcept
{
    return (int) std::count_if (voices.begin(), voices.end(), [] (const ModalVoice& v) { return v.active; });
}
} // namespace mv
