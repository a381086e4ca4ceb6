/*
 * Turns timed note, pedal and controller messages into audio from one of three engines: piano,
 * organ or synthesiser. Callers post messages into a ring and leave their choices in atomics;
 * render() takes up both, places each message at its sample, mixes the engines and soft-clips the
 * sum. An organ or synthesiser that stops being the instrument keeps rendering while its released
 * notes die away. Sample banks load aside while a timer watches for success or failure. prepare()
 * sizes the shared work buffers, so it has to come before rendering and must not overlap it.
 */
#include "PianoSound.h"

#include "core/CheckedUtf8.h"

#include "i18n/Utf8.h"
#include "sound/InstrumentCatalogue.h"
#include "sound/MillisecondClock.h"
#include "sound/SoundEngine.h"
#include "sound/organ/Registrations.h"
#include "sound/sampled/SampleBankFolders.h"
#include "sound/synthesiser/Presets.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace mv
{
namespace
{
constexpr int firstPianoKey = 21, lastPianoKey = 108;
constexpr int pedalRegistration = 7;
// Has to stay within minimumBlockLength, the smallest size prepare() gives the work buffers that
// each chunk passes through.
constexpr int offlineChunk = 512;
constexpr float organLevel = 0.7f, synthLevel = 0.5f;
constexpr float silenceLevel = 1.0e-5f;

// Leaves samples up to 0.95 untouched and bends the rest towards 1.0 with no step or kink at the
// knee; 1.0 becomes 0.95 + 0.05 x tanh(1), about 0.988.
float softClip (float x) noexcept
{
    const float magnitude = std::abs (x);
    if (magnitude <= 0.95f)
        return x;
    return std::copysign (0.95f + 0.05f * std::tanh ((magnitude - 0.95f) / 0.05f), x);
}

/** Adds source x gain into destination; returns the largest magnitude added. */
float addScaled (float* destination, const float* source, float gain, int count) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float v = source[i] * gain;
        destination[i] += v;
        peak = std::max (peak, std::abs (v));
    }
    return peak;
}

/** The 0..127 byte of a 0..1 amount; NaN counts as 0. */
int toSevenBits (float amount) noexcept
{
    // NaN fails the comparison and so becomes 0. An amount of 0.5 gives 63.5, which rounds to 64.
    const float clamped = amount >= 0.0f ? std::min (amount, 1.0f) : 0.0f;
    return (int) std::lround (clamped * 127.0f);
}

const instruments::Row* bankRow (int row) noexcept
{
    const auto* entry = instruments::rowAt (row);
    return entry != nullptr && entry->bankFolder != nullptr ? entry : nullptr;
}
} // namespace

PianoSound::PianoSound (const juce::String& banksFolder)
    : engines (std::make_unique<SoundEngine>())
    , clock ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    if (banksFolder.isEmpty())
        bankSearchFolders = bankFolders();
    else
        bankSearchFolders.add (juce::File::getCurrentWorkingDirectory().getChildFile (banksFolder));

    for (auto& row : divisionRows)
        row.store (-1);

    std::vector<std::filesystem::path> folders;
    for (const auto& folder : bankSearchFolders)
        folders.emplace_back (folder.getFullPathName().toStdString());
    engines->loader = std::make_unique<BankLoader> (std::move (folders), true);
    engines->piano.setBankLoader (engines->loader.get());

    prepare (48000.0, minimumBlockLength);

    // Starts on row 4 if its bank is found, otherwise on row 0, which is synthesised and needs no
    // bank.
    const bool available = isAvailable (4);
    setStatusText ({});
    requestedRow.store (available ? 4 : 0);
    requestBank (requestedRow.load());
}

PianoSound::~PianoSound()
{
    // The timer callback reads the loader inside engines, so it stops first. Rendering must have
    // ended by then too.
    stopTimer();
    engines.reset();
}

//==============================================================================
void PianoSound::postMessage (int channel, int status, int data1, int data2)
{
    SoundCommand command;
    // The time stamp taken here lets render() place the message inside a block. The channel, 1 to
    // 16, goes into the low four bits, so note on for channel 2 becomes 0x91.
    command.time = clock();
    command.status = (std::uint8_t) ((status & 0xf0) | ((channel - 1) & 0x0f));
    command.data1 = (std::uint8_t) (data1 & 0x7f);
    command.data2 = (std::uint8_t) (data2 & 0x7f);
    ring.post (command); // a full ring drops the message
}

void PianoSound::noteOn (int note, float velocity)
{
    divisionNoteOn (note, velocity, organ::Division::great);
}

void PianoSound::noteOff (int note) { divisionNoteOff (note, organ::Division::great); }

void PianoSound::divisionNoteOn (int note, float velocity, organ::Division division)
{
    if (note < 0 || note > 127)
        return;
    // A velocity of at least 1 is needed because note on with 0 means note off; 0.003 would
    // otherwise round to 0.
    postMessage (organ::divisionChannel (division), 0x90, note, std::max (1, toSevenBits (velocity)));
}

void PianoSound::divisionNoteOff (int note, organ::Division division)
{
    if (note < 0 || note > 127)
        return;
    postMessage (organ::divisionChannel (division), 0x80, note, 0);
}

void PianoSound::setSustain (bool down) { postMessage (1, 0xb0, 64, down ? 127 : 0); }

void PianoSound::allNotesOff()
{
    // The pedal goes up first, so that it does not hold the notes that controller 123 then
    // releases.
    postMessage (1, 0xb0, 64, 0);
    postMessage (1, 0xb0, 123, 0);
}

void PianoSound::setPedalIgnored (bool ignored)
{
    pedalIgnored.store (ignored);
    if (ignored)
        postMessage (1, 0xb0, 64, 0);
}

void PianoSound::setExpression (float amount) { postMessage (1, 0xb0, 11, toSevenBits (amount)); }

// An unknown division is ignored, and a row that is not an organ row clears the assignment. The
// choice is only stored here; refreshOrganConsole() applies it at a later block.
void PianoSound::setDivisionInstrument (int division, int row)
{
    if (!organ::divisionFromIndex (division).has_value())
        return;
    const auto* entry = instruments::rowAt (row);
    const bool organRow = entry != nullptr && entry->engine == instruments::organEngine;
    divisionRows[(size_t) division].exchange (organRow ? row : -1);
}

void PianoSound::setPedalSplit (int note) { pedalSplit.store (note < 0 ? -1 : note); }

//==============================================================================
void PianoSound::setInstrument (int row)
{
    // Out of range rows are clamped, and a row whose bank is not available becomes row 0.
    // requestedRow changes before the load is requested, because the timer judges the load by that
    // row.
    row = std::clamp (row, 0, instruments::rowCount - 1);
    const bool available = isAvailable (row);
    setStatusText ({});
    const int chosen = available ? row : 0;
    requestedRow.exchange (chosen);
    requestBank (chosen);
}

void PianoSound::requestBank (int row)
{
    if (const auto* entry = bankRow (row))
    {
        engines->loader->request (entry->modelOrPreset);
        // Watches the load only while it runs: a program left alone wakes for nothing.
        startTimer (300);
    }
}

bool PianoSound::isAvailable (int row) const { return isBankAvailable (row, bankSearchFolders); }

bool PianoSound::isReducedBank() const
{
    if (bankRow (requestedRow.load()) == nullptr)
        return false;
    return isReducedBankFolder (stringFromUtf8 (engines->loader->loadedFolder()));
}

void PianoSound::setStatusText (const juce::String& text)
{
    const std::lock_guard<std::mutex> lock (statusLock);
    status = text;
}

juce::String PianoSound::statusText() const
{
    const std::lock_guard<std::mutex> lock (statusLock);
    return status;
}

juce::String PianoSound::bankDescription() const
{
    const auto* entry = bankRow (requestedRow.load());
    if (entry == nullptr)
        return {};
    const auto snapshot = engines->loader->status();
    // The loader may still report another bank, so credits are given only when model and state
    // both match the requested row.
    if (snapshot.model != entry->modelOrPreset || snapshot.state != BankStatus::loaded)
        return {};
    const auto dash = utf8 (" \xe2\x80\x94 ");
    return utf8 (snapshot.name) + dash + utf8 (snapshot.credit) + dash + utf8 (snapshot.licence);
}

// Runs every 300 ms while a bank loads. A snapshot of another model belongs to a different
// request, so polling goes on; it stops once the requested bank has loaded or failed, or the row
// needs none.
void PianoSound::timerCallback()
{
    const int row = requestedRow.load();
    const auto* entry = bankRow (row);
    if (entry == nullptr)
    {
        stopTimer();
        return;
    }
    const auto snapshot = engines->loader->status();
    if (snapshot.model == entry->modelOrPreset && snapshot.state == BankStatus::loaded)
        stopTimer();
    if (snapshot.state != BankStatus::failed || snapshot.model != entry->modelOrPreset)
        return;
    stopTimer();
    int expected = row;
    // Falls back to row 0 only if the request is still the one that failed; a row chosen in the
    // meantime is kept, and the failure text is not set.
    if (requestedRow.compare_exchange_strong (expected, 0))
        setStatusText (utf8 (entry->frenchName) + " : " + utf8 (snapshot.error));
}

// Polls the loader every 10 ms. A row without a bank counts as loaded at once; failure and timeout
// both return false. A negative timeout counts as 0, though the state is still checked first.
bool PianoSound::waitUntilLoaded (int timeoutMs)
{
    const auto start = monotonicMilliseconds();
    const auto limit = (std::uint32_t) std::max (0, timeoutMs);
    for (;;)
    {
        const auto* entry = bankRow (requestedRow.load());
        if (entry == nullptr)
            return true;
        const auto snapshot = engines->loader->status();
        if (snapshot.model == entry->modelOrPreset)
        {
            if (snapshot.state == BankStatus::loaded)
                return true;
            if (snapshot.state == BankStatus::failed)
            {
                timerCallback();
                return false;
            }
        }
        // Unsigned subtraction stays right when the 32-bit counter wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if ((std::uint32_t) (monotonicMilliseconds() - start) > limit)
            return false;
        juce::Thread::sleep (10);
    }
}

void PianoSound::setClock (Clock newClock)
{
    // An empty function is ignored, so that clock can be called unchecked. The clock must count
    // milliseconds, because render() multiplies time differences by samples per millisecond.
    if (newClock)
        clock = std::move (newClock);
}

//==============================================================================
void PianoSound::prepare (double sampleRate, int blockSize)
{
    rate = sampleRate;
    auto& e = *engines;
    e.piano.prepare (sampleRate);
    for (auto& division : e.divisions)
        division.prepare (sampleRate);
    e.synth.prepare (sampleRate);

    // Forgets what was applied to the engines: with appliedRow and the presets at -1, the next
    // render() sets up instrument and registrations afresh, with no old engine to release.
    organRouting.reset();
    appliedPresets.fill (-1);
    appliedRow = -1;
    organTail = synthTail = false;

    const int length = std::max (blockSize, minimumBlockLength);
    if (renderBuffer.getNumSamples() != length || renderBuffer.getNumChannels() != 2)
        renderBuffer.setSize (2, length);
    workLeft.assign ((size_t) length, 0.0f);
    workRight.assign ((size_t) length, 0.0f);
}

void PianoSound::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Doubled as headroom for blocks longer than the device announced, since the callback leaves
    // larger ones silent: 512 announced samples allow for 1024.
    if (device != nullptr)
        prepare (device->getCurrentSampleRate(), 2 * device->getCurrentBufferSizeSamples());
}

void PianoSound::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
                                                   int numOutputs, int numSamples,
                                                   const juce::AudioIODeviceCallbackContext&)
{
    const juce::ScopedNoDenormals noDenormals;
    if (numSamples <= 0)
        return;
    for (int i = 0; i < numOutputs; ++i)
        if (outputs[i] != nullptr)
            juce::FloatVectorOperations::clear (outputs[i], numSamples);

    // A block longer than prepared for stays silent: rendering it would need new memory.
    if (renderBuffer.getNumSamples() < numSamples)
        return;

    float* left = renderBuffer.getWritePointer (0);
    float* right = renderBuffer.getWritePointer (1);
    // The engines add to what is there, so the mix has to start from zero.
    juce::FloatVectorOperations::clear (left, numSamples);
    juce::FloatVectorOperations::clear (right, numSamples);
    render (left, right, numSamples);

    for (int i = 0; i < numOutputs; ++i)
        if (outputs[i] != nullptr)
            juce::FloatVectorOperations::copyWithMultiply (outputs[i], i == 0 ? left : right, masterGain,
                                                           numSamples);
}

void PianoSound::renderOffline (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    buffer.clear();
    const int length = buffer.getNumSamples();
    if (length <= 0 || buffer.getNumChannels() == 0)
        return;
    // The engines are built for rates a sound card can have; others render silence.
    if (!(sampleRate >= organ::DivisionSynth::lowestRate && sampleRate <= organ::DivisionSynth::highestRate))
        return;
    // Prepares again only when the rate changes, so successive calls at one rate continue the
    // notes still sounding.
    if (sampleRate != rate)
        prepare (sampleRate, minimumBlockLength);

    const bool stereo = buffer.getNumChannels() > 1;
    float* left = buffer.getWritePointer (0);
    float* right = stereo ? buffer.getWritePointer (1) : nullptr;
    float* scratch = renderBuffer.getWritePointer (1); // the right channel of a mono buffer
    for (int position = 0; position < length; position += offlineChunk)
    {
        const int count = std::min (offlineChunk, length - position);
        if (!stereo)
            juce::FloatVectorOperations::clear (scratch, count);
        render (left + position, stereo ? right + position : scratch, count);
    }
    buffer.applyGain (masterGain);
}

//==============================================================================
int PianoSound::engineOf (int row) const noexcept
{
    // An unknown row counts as piano, which includes the -1 that appliedRow holds after prepare().
    const auto* entry = instruments::rowAt (row);
    return entry != nullptr ? entry->engine : instruments::pianoEngine;
}

void PianoSound::render (float* left, float* right, int numSamples) noexcept
{
    // The instrument is settled before the ring is drained, so the messages of this block go to
    // the new engine. With the row unchanged, the organ divisions may still have been given other
    // rows.
    const int wanted = requestedRow.load();
    if (wanted == appliedRow)
        refreshOrganConsole();
    else
        switchInstrument (wanted);

    const double now = clock();
    const double samplesPerMillisecond = rate * 0.001;
    int position = 0;
    ring.drain (
        [&] (const SoundCommand& command)
        {
            // A message posted while the previous block played lands at the matching sample of this
            // one; an older one lands at the current position.
            const double place = (numSamples - 1) - std::floor ((now - command.time) * samplesPerMillisecond);
            // At 48 kHz, in a block of 480, a message 4 ms old gets 479 - 192 = 287. One 12 ms old
            // gets -97, before position, and acts at once; one stamped later than now is capped at
            // the last sample. Audio up to the target is rendered first, so the message cannot
            // affect earlier samples.
            if (place >= position)
            {
                const int target = (int) std::min (place, (double) std::max (numSamples - 1, position));
                if (position < target)
                {
                    renderEngines (left + position, right + position, target - position);
                    position = target;
                }
            }
            routeMessage (command.status, command.data1, command.data2);
        });
    if (position < numSamples)
        renderEngines (left + position, right + position, numSamples - position);

    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = softClip (left[i]);
        right[i] = softClip (right[i]);
    }
}

void PianoSound::renderEngines (float* left, float* right, int count) noexcept
{
    auto& e = *engines;
    e.piano.render (left, right, count);

    const int engine = engineOf (appliedRow);
    // At 48 kHz these are 12000 and 1440000 samples: a tail ends after a quarter second of
    // silence, or after 30 s even if it still sounds, so it cannot cost rendering time for ever.
    const int tailEnd = (int) (rate * 0.25), timeOut = (int) (rate * 30.0);

    if (engine == instruments::organEngine || organTail)
    {
        float peak = 0.0f;
        for (int d = 0; d < organ::divisionCount; ++d)
        {
            if ((d == 1 || d == 2) && !organRouting.isUsed (d))
                continue;
            e.divisions[(size_t) d].render (workLeft.data(), workRight.data(), count);
            peak = std::max (peak, addScaled (left, workLeft.data(), organLevel, count));
            peak = std::max (peak, addScaled (right, workRight.data(), organLevel, count));
        }
        if (engine != instruments::organEngine)
        {
            // Stretches differ in length, so silence is counted in samples, and one louder stretch
            // starts the count again.
            organSilentSamples = peak < silenceLevel ? organSilentSamples + count : 0;
            organTailSamples += count;
            if (organSilentSamples > tailEnd || organTailSamples > timeOut)
            {
                for (auto& division : e.divisions)
                    division.allSoundOff();
                organRouting.clearUsed();
                organTail = false;
            }
        }
    }

    if (engine == instruments::synthEngine || synthTail)
    {
        e.synth.render (workLeft.data(), workRight.data(), count);
        float peak = addScaled (left, workLeft.data(), synthLevel, count);
        peak = std::max (peak, addScaled (right, workRight.data(), synthLevel, count));
        if (engine != instruments::synthEngine)
        {
            synthSilentSamples = peak < silenceLevel ? synthSilentSamples + count : 0;
            synthTailSamples += count;
            if (synthSilentSamples > tailEnd || synthTailSamples > timeOut)
            {
                // Controller 120 is MIDI's all sound off; it cuts what is left before rendering
                // stops, so that it does not come back when the synthesiser is next chosen.
                e.synth.controller (120, 0);
                synthTail = false;
            }
        }
    }
}

void PianoSound::switchInstrument (int row) noexcept
{
    auto& e = *engines;
    const int newEngine = engineOf (row);
    // Notes are released only when the engine changes, not between two rows of one engine. After
    // prepare() there is no old engine to release.
    if (appliedRow >= 0 && engineOf (appliedRow) != newEngine)
    {
        switch (engineOf (appliedRow))
        {
            case instruments::organEngine:
                // Pipes die away with their release; the tail keeps rendering them.
                for (auto& division : e.divisions)
                {
                    division.controller (64, 0);
                    division.controller (123, 0);
                }
                organRouting.clearKeys();
                organTail = true;
                organSilentSamples = organTailSamples = 0;
                break;
            case instruments::synthEngine:
                e.synth.controller (64, 0);
                e.synth.releaseAll();
                synthTail = true;
                synthSilentSamples = synthTailSamples = 0;
                break;
            default:
                e.piano.handleMessage (0xb0, 64, 0);
                // The piano needs no tail flag, as renderEngines() renders it whatever the
                // instrument; releasing the keys is enough.
                for (int key = firstPianoKey; key <= lastPianoKey; ++key)
                    e.piano.handleMessage (0x80, (std::uint8_t) key, 0);
                break;
        }
    }

    const auto* entry = instruments::rowAt (row);
    switch (newEngine)
    {
        case instruments::organEngine:
            organTail = false;
            break;
        case instruments::synthEngine:
            // entry cannot be null here, since engineOf() reports an unknown row as piano.
            e.synth.setPreset (vesk::sarnel::makePreset (entry->modelOrPreset));
            synthTail = false;
            break;
        default:
            e.piano.setModel (entry != nullptr ? entry->modelOrPreset : 0);
            break;
    }
    // Has to be set before refreshOrganConsole(), which reads it.
    appliedRow = row;
    refreshOrganConsole();
}

void PianoSound::refreshOrganConsole() noexcept
{
    if (appliedRow < 0 || engineOf (appliedRow) != instruments::organEngine)
        return;
    const int instrumentRegistration = instruments::rowAt (appliedRow)->modelOrPreset;
    // A division's own row wins, then the pedal's fixed registration, then the instrument's. With
    // instrument registration 3 and no rows assigned, the pedal gets 7 and the others 3.
    for (int d = 0; d < organ::divisionCount; ++d)
    {
        const auto* divisionRow = instruments::rowAt (divisionRows[(size_t) d].load());
        int wanted = instrumentRegistration;
        if (divisionRow != nullptr)
            wanted = divisionRow->modelOrPreset;
        else if (d == organ::divisionIndex (organ::Division::pedal))
            wanted = pedalRegistration;
        // This check runs every block, so a registration is sent only when it differs from the one
        // in force.
        if (wanted == appliedPresets[(size_t) d])
            continue;
        engines->divisions[(size_t) d].setRegistration (organ::applyRegistration (wanted));
        appliedPresets[(size_t) d] = wanted;
    }
}

void PianoSound::routeMessage (std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept
{
    auto& e = *engines;
    const int kind = status & 0xf0;
    switch (engineOf (appliedRow))
    {
        case instruments::organEngine:
            organRouting.route (e.divisions, status, data1, data2, pedalSplit.load(), pedalIgnored.load());
            break;
        case instruments::synthEngine:
            if (kind == 0xb0)
            {
                // Controllers reach the synthesiser from channel 1 only, while notes are taken
                // from every channel.
                if ((status & 0x0f) == 0)
                    e.synth.controller (data1, data2);
            }
            else if (kind == 0x90 && data2 > 0)
                e.synth.noteOn (data1, (float) data2 / 127.0f);
            else if (kind == 0x80 || kind == 0x90)
                e.synth.noteOff (data1);
            break;
        default:
            e.piano.handleMessage (status, data1, data2);
            // Both controllers are also turned into one note off per key from 21 to 108.
            if (kind == 0xb0 && (data1 == 120 || data1 == 123))
                for (int key = firstPianoKey; key <= lastPianoKey; ++key)
                    e.piano.handleMessage (0x80, (std::uint8_t) key, 0);
            break;
    }
}
} // namespace mv
