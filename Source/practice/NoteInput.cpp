/*
 * Gathers notes and controllers from MIDI inputs, the screen and the microphone into one queue,
 * waking the reader after each push, and sends notes out to a MIDI instrument. Each open input has
 * a device number; the roles table gives the organ division for each number and channel, and is
 * rebuilt whenever devices or the console change, so incoming messages need only atomic reads.
 * Output goes through send(), to messageSink if one is set, otherwise to the open device, and
 * notes switched on there are remembered so that they can be released before it closes.
 */
#include "NoteInput.h"

#include "i18n/Translation.h"

namespace mv
{
namespace
{
bool isAvailable (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier)
{
    for (const auto& device : devices)
        if (device.identifier == identifier)
            return true;
    return false;
}
} // namespace

// A role of -1 means no organ division.
NoteInput::NoteInput (WithoutDevices)
{
    for (auto& device : roles)
        for (auto& role : device)
            role.store (-1);
}

NoteInput::NoteInput()
    : NoteInput (WithoutDevices{})
{
    // The watcher reports only differences from its own first look, so devices already present
    // must be opened here.
    rescanInputs();
    deviceWatcher = std::make_unique<MidiDeviceWatcher> ([this] { rescanInputs(); });
}

// The sources of new work stop first: the microphone, then the watcher, whose callback rescans the
// inputs. The output is released while still open, and inputs are stopped before their slots are
// cleared and the objects destroyed.
NoteInput::~NoteInput()
{
    stopMicrophone();
    deviceWatcher.reset();
    closeMidiOutput();
    for (auto& open : openInputs)
        open.input->stop();
    for (auto& slot : inputSlots)
        slot.store (nullptr);
    openInputs.clear();
}

//==================================================================================================
void NoteInput::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    int device = 1;
    if (source != nullptr)
    {
        device = numbers - 1; // an input that lost its slot to a later one shares the last number
        for (int number = 1; number < numbers; ++number)
        {
            if (inputSlots[static_cast<size_t> (number)].load() == source)
            {
                device = number;
                break;
            }
        }
    }
    processMessage (device, false, message);
}

void NoteInput::processMessage (int device, bool pedalboard, const juce::MidiMessage& message)
{
    device = juce::jlimit (0, numbers - 1, device);
    // Messages without a channel, such as system messages, give 0 here. roleOf() answers -1 for
    // it, and they leave at the last else below.
    const int channel = message.getChannel();
    const int division = pedalboard ? 3 : roleOf (device, channel);

    // The plain load spares ordinary notes an atomic write; the exchange lets just one note win if
    // several inputs play at once. Device 0 is never learned.
    if (device != 0 && message.isNoteOn() && learnArmed.load() && learnArmed.exchange (false))
    {
        // The channel is stored before the device, because takeLearned() takes the device number
        // as the sign that a result is ready. The note itself is not played.
        learnedChannel.store (channel);
        learnedDevice.store (device);
        wake.notify();
        return;
    }

    if (channel == 10 && division < 0)
        return; // the drum channel, unless the console gives it a division

    NoteEvent event;
    event.division = static_cast<std::int8_t> (division);

    // A note-on with velocity 0 fails this test and is taken as a note-off by the next one.
    if (message.isNoteOn())
    {
        event.note = message.getNoteNumber();
        event.value = message.getFloatVelocity();
    }
    else if (message.isNoteOff (true))
    {
        event.note = message.getNoteNumber();
        event.value = 0.0f;
        event.on = false;
    }
    else if (division == 3)
    {
        return; // a pedalboard plays notes only
    }
    else if (message.isControllerOfType (64))
    {
        event.note = 0;
        event.value = 0.0f;
        event.sustain = true;
        // Controller values run from 0 to 127: 63 is pedal up, 64 pedal down.
        event.on = message.getControllerValue() >= 64;
    }
    else if (message.isControllerOfType (11))
    {
        event.note = 0;
        event.value = static_cast<float> (message.getControllerValue()) / 127.0f;
        event.expression = true;
    }
    else
    {
        return;
    }

    event.pedalboard = division == 3;
    queue.push (event, device);
    wake.notify();
}

void NoteInput::pushScreenEvent (const NoteEvent& event)
{
    queue.push (event, 0);
    wake.notify();
}

void NoteInput::pushMicrophoneNote (int pitch, float level, bool on)
{
    NoteEvent event;
    event.note = pitch;
    event.value = level;
    event.on = on;
    event.fromMic = true;
    queue.push (event, 0);
    wake.notify();
}

//==================================================================================================
juce::String NoteInput::startMicrophone (const mic::Result& calibration, const mic::KeySpectra& learned)
{
    // Created on first use and kept after stopMicrophone(), so later starts only open it again.
    if (mic == nullptr)
        mic = std::make_unique<mic::MicInput> ([this] (const mic::MicNote& note)
                                               { pushMicrophoneNote (note.pitch, note.level, note.on); },
                                               micDeviceType);

    return mic->open (calibration, learned);
}

void NoteInput::stopMicrophone()
{
    if (mic != nullptr)
        mic->stop();
}

void NoteInput::setMicExpected (const std::vector<int>& keys)
{
    if (isMicrophoneOn())
        mic->setExpected (keys);
}

void NoteInput::setAppSounding (int note, bool on)
{
    if (isMicrophoneOn() && note >= 0 && note <= 127)
        mic->setAppSounding (note, on);
}

//==================================================================================================
void NoteInput::rescanInputs()
{
    const auto available = juce::MidiInput::getAvailableDevices();

    for (auto it = openInputs.begin(); it != openInputs.end();)
    {
        if (isAvailable (available, it->input->getIdentifier()))
        {
            ++it;
            continue;
        }

        // Stopped before its notes are cleared: a note-on arriving after clearDevice() would be
        // held with no release to follow.
        it->input->stop();
        queue.clearDevice (it->number);
        auto& slot = inputSlots[static_cast<size_t> (it->number)];
        // Inputs beyond the free numbers share the last one, whose slot belongs to the latest. An
        // earlier sharer that goes must not wipe the later one's entries.
        if (slot.load() == it->input.get())
        {
            slot.store (nullptr);
            deviceIds[static_cast<size_t> (it->number)] = {};
            deviceNames[static_cast<size_t> (it->number)] = {};
        }
        it = openInputs.erase (it);
    }

    for (const auto& info : available)
    {
        bool alreadyOpen = false;
        for (const auto& open : openInputs)
            alreadyOpen = alreadyOpen || open.input->getIdentifier() == info.identifier;
        if (alreadyOpen)
            continue;

        auto input = juce::MidiInput::openDevice (info.identifier, this);
        if (input == nullptr)
            continue;

        int number = numbers - 1;
        for (int candidate = 1; candidate < numbers; ++candidate)
        {
            // Both tests are needed: setDeviceInfo() can give a number an identifier without an
            // open input, and that number must not be taken.
            if (deviceIds[static_cast<size_t> (candidate)].isEmpty()
                && inputSlots[static_cast<size_t> (candidate)].load() == nullptr)
            {
                number = candidate;
                break;
            }
        }

        // The slot is filled before start(), so the very first message finds its number.
        inputSlots[static_cast<size_t> (number)].exchange (input.get());
        deviceIds[static_cast<size_t> (number)] = info.identifier;
        deviceNames[static_cast<size_t> (number)] = info.name;
        input->start();
        openInputs.push_back ({ std::move (input), number });
    }

    console.relinkDevices (available);
    rebuildRoles();

    // A device chosen by name through setMidiOutput() is not replaced when the lists change.
    if (outputChoice.isEmpty())
        chooseOutputAutomatically();
    wake.notify();
}

juce::StringArray NoteInput::inputNames() const
{
    juce::StringArray names;
    for (const auto& open : openInputs)
        if (!playsOnlyPedal (open.input->getIdentifier()))
            names.add (open.input->getName());
    if (isMicrophoneOn())
        names.add (i18n::translate ("micro") + " (" + mic->deviceName() + ")");

    return names;
}

// True only if each channel leads to the pedal division; one channel with another role is enough
// to keep the input in inputNames().
bool NoteInput::playsOnlyPedal (const juce::String& identifier) const
{
    for (int channel = 1; channel < channels; ++channel)
        if (console.divisionFor (identifier, channel) != 3)
            return false;
    return true;
}

int NoteInput::roleOf (int device, int channel) const noexcept
{
    if (device < 0 || device >= numbers || channel < 1 || channel >= channels)
        return -1;
    return roles[static_cast<size_t> (device)][static_cast<size_t> (channel)].load();
}

void NoteInput::rebuildRoles()
{
    for (int number = 0; number < numbers; ++number)
    {
        const auto& identifier = deviceIds[static_cast<size_t> (number)];
        auto& row = roles[static_cast<size_t> (number)];
        // MIDI channels start at 1, so entry 0 is kept at -1.
        bool changed = row[0].exchange (-1) != -1;

        for (int channel = 1; channel < channels; ++channel)
        {
            const int division =
                (number == 0 || identifier.isEmpty()) ? -1 : console.divisionFor (identifier, channel);
            // The exchange stands left of the ||, so each channel is written even after a change
            // has been found.
            changed =
                row[static_cast<size_t> (channel)].exchange (static_cast<std::int8_t> (division)) != division
                || changed;
        }

        // Notes held under the former division must not hang.
        if (changed)
            queue.clearDevice (number);
    }
}

void NoteInput::setConsole (const organ::Console& newConsole)
{
    console = newConsole;
    rebuildRoles();
}

// Replaces the whole set of bindings, not just the pedal's; an empty identifier leaves none.
void NoteInput::setPedalInput (const juce::String& deviceIdentifier)
{
    console.bindings.clear();
    if (deviceIdentifier.isNotEmpty())
    {
        juce::String name;
        for (const auto& open : openInputs)
            if (open.input->getIdentifier() == deviceIdentifier)
                name = open.input->getName();
        // Tried only if no open input supplied a name, for numbers described through
        // setDeviceInfo(). The name stays empty if neither knows the device.
        for (int number = 1; number < numbers && name.isEmpty(); ++number)
            if (deviceIds[static_cast<size_t> (number)] == deviceIdentifier)
                name = deviceNames[static_cast<size_t> (number)];

        console.bindings.push_back ({ deviceIdentifier, name, 0, organ::Division::pedal });
    }
    rebuildRoles();
}

// Reads the roles in force rather than the bindings, so a bound device without a number is not
// named. With several pedal inputs the lowest number wins.
juce::String NoteInput::pedalInputName() const
{
    for (int number = 1; number < numbers; ++number)
    {
        bool allPedal = true;
        for (int channel = 1; channel < channels && allPedal; ++channel)
            allPedal = roleOf (number, channel) == 3;
        if (allPedal)
            return deviceNames[static_cast<size_t> (number)];
    }
    return {};
}

void NoteInput::setDeviceInfo (int number, const juce::String& identifier, const juce::String& name)
{
    if (number < 1 || number >= numbers)
        return;
    deviceIds[static_cast<size_t> (number)] = identifier;
    deviceNames[static_cast<size_t> (number)] = name;
    rebuildRoles();
}

//==================================================================================================
void NoteInput::armLearn()
{
    // The old result is cleared before arming; the other way round, a note played at once could be
    // learned and then wiped.
    learnedDevice.exchange (-1);
    learnArmed.exchange (true);
}

void NoteInput::cancelLearn() { learnArmed.exchange (false); }

std::optional<NoteInput::Learned> NoteInput::takeLearned()
{
    // The exchange hands out a result once; later calls get nothing until another note is learned.
    const int device = learnedDevice.exchange (-1);
    if (device < 1 || device >= numbers)
        return std::nullopt;
    return Learned{ deviceIds[static_cast<size_t> (device)], deviceNames[static_cast<size_t> (device)],
                    learnedChannel.load() };
}

//==================================================================================================
juce::String NoteInput::automaticOutput (const juce::Array<juce::MidiDeviceInfo>& outputs,
                                         const juce::StringArray& openInputNames)
{
    for (const auto& out : outputs)
    {
        // The system's software synthesiser and the loop-back ports are never a piano.
        if (out.name.contains ("GS Wavetable") || out.name.contains ("Midi Through"))
            continue;

        // Ports of one instrument often differ by a suffix, so either name may begin the other,
        // ignoring case: input "Stage Piano" matches output "Stage Piano MIDI 1". The first
        // matching output wins.
        for (const auto& in : openInputNames)
            if (out.name == in || out.name.startsWithIgnoreCase (in) || in.startsWithIgnoreCase (out.name))
                return out.identifier;
    }
    return {};
}

void NoteInput::chooseOutputAutomatically()
{
    juce::StringArray names;
    for (const auto& open : openInputs)
        names.add (open.input->getName());

    const auto chosen = automaticOutput (juce::MidiOutput::getAvailableDevices(), names);
    // A matching output stays open, because closing it would cut off the notes it is sounding each
    // time some other device is plugged in.
    if (chosen.isNotEmpty() && output != nullptr && output->getIdentifier() == chosen)
        return;

    closeMidiOutput();
    if (chosen.isNotEmpty())
        openOutput (chosen);
}

void NoteInput::openOutput (const juce::String& identifier)
{
    output = juce::MidiOutput::openDevice (identifier);
}

void NoteInput::setMidiOutput (const juce::String& identifier)
{
    closeMidiOutput();
    // Set after the old output is closed; an empty choice hands the selection back to the
    // automatic match.
    outputChoice = identifier;
    if (identifier.isEmpty())
        chooseOutputAutomatically();
    else
        openOutput (identifier);
}

juce::String NoteInput::midiOutputName() const
{
    return output != nullptr ? output->getName() : juce::String();
}

void NoteInput::sendToPiano (int note, float velocity, bool on)
{
    if ((output == nullptr && !messageSink) || note < 0 || note > 127)
        return;

    // Recorded so that releasePianoNotes() knows which keys need a note-off.
    outputHeld.set (static_cast<size_t> (note), on);
    send ({ on ? juce::MidiMessage::noteOn (1, note, velocity) : juce::MidiMessage::noteOff (1, note) });
}

void NoteInput::releasePianoNotes()
{
    if (output == nullptr && !messageSink)
        return;

    juce::Array<juce::MidiMessage> messages;
    for (int note = 0; note < 128; ++note)
        if (outputHeld.test (static_cast<size_t> (note)))
            messages.add (juce::MidiMessage::noteOff (1, note));
    // The sustain pedal is lifted too, since notes released under a held pedal would go on
    // ringing.
    messages.add (juce::MidiMessage::controllerEvent (1, 64, 0));
    messages.add (juce::MidiMessage::allNotesOff (1));
    outputHeld.reset();
    send (messages);
}

void NoteInput::closeMidiOutput()
{
    // Must come before the reset: send() needs the open device to deliver the note-offs.
    releasePianoNotes();
    output.reset();
}

void NoteInput::send (const juce::Array<juce::MidiMessage>& messages)
{
    // A sink takes the place of the device: with one set, nothing reaches the output even if it is
    // open.
    if (messageSink)
    {
        messageSink (messages);
        return;
    }
    if (output == nullptr)
        return;

    juce::MidiBuffer buffer;
    // All events share position 0, and a MidiBuffer keeps equal positions in the order added, so
    // note-offs still precede the pedal and all-notes-off messages.
    for (const auto& message : messages)
        buffer.addEvent (message, 0);
    output->sendBlockOfMessagesNow (buffer);
}
} // namespace mv
