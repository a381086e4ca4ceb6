/*
 * Feeds MIDI messages into a NoteInput hub that opens no devices and checks the events popped from
 * its queue. On the way in, the console's bindings turn device and channel into a role, which
 * becomes the event's division and decides which controllers pass. On the way out, sendToPiano
 * hands messages to a sink that records them. Learning a binding, choosing an output by name and
 * watching the device list are tested as well. Device names are registered before the console or a
 * learned binding needs them.
 */
#include "practice/NoteInput.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
using Division = mv::organ::Division;
using Binding = mv::organ::Console::Binding;

// Emptying the queue also separates the phases of a test: what the next drain returns was caused
// after this one.
std::vector<mv::NoteEvent> drain (mv::NoteInput& hub)
{
    std::vector<mv::NoteEvent> out;
    mv::NoteEvent e;
    while (hub.popEvent (e))
        out.push_back (e);
    return out;
}

// Returns nothing for an ignored message. More than one event is reported as a failure, but the
// first is still returned so the caller can go on comparing.
std::optional<mv::NoteEvent> single (mv::NoteInput& hub)
{
    auto events = drain (hub);
    EXPECT_LE (events.size(), 1u);
    if (events.empty())
        return std::nullopt;
    return events.front();
}

// The juce::uint8 type selects JUCE's overload with velocities 0 to 127; a float would select the
// one with a 0 to 1 range.
juce::MidiMessage noteOn (int channel, int note, juce::uint8 velocity = 100)
{
    return juce::MidiMessage::noteOn (channel, note, velocity);
}

// A hub with device 2 = "kbd" (no bindings) and device 3 = "ped" playing the pedal division.
struct Hub
{
    mv::NoteInput hub{ mv::NoteInput::WithoutDevices{} };

    Hub()
    {
        hub.setDeviceInfo (2, "kbd", "Keyboard");
        hub.setDeviceInfo (3, "ped", "Pedals");
        // Channel 0 in a binding stands for whichever channel the message uses, so "ped" plays the
        // pedals on channel 2 as well as on channel 10.
        hub.setConsole ({ { Binding{ "ped", "Pedals", 0, Division::pedal } } });
    }
};
} // namespace

//==================================================================================================
TEST (NoteInputConsole, RolesFollowTheBindings)
{
    mv::NoteInput hub{ mv::NoteInput::WithoutDevices{} };
    hub.setDeviceInfo (1, "other", "Other");
    hub.setDeviceInfo (4, "X", "Organ");
    // Two bindings claim channel 0 of X and a third names channel 3. The exact channel wins over
    // channel 0, so channel 3 has role 3 (pedal) and the other fifteen share role 1.
    hub.setConsole (
        { { Binding{ "X", "Organ", 0, Division::swell }, Binding{ "X", "Organ", 3, Division::pedal },
            Binding{ "X", "Organ", 0, Division::great } } });

    for (int channel = 1; channel <= 16; ++channel)
    {
        EXPECT_EQ (hub.roleOf (4, channel), channel == 3 ? 3 : 1) << channel;
        // Device 1 is registered but not bound, and device 0 is the on-screen keyboard: neither
        // has a role, which is -1.
        EXPECT_EQ (hub.roleOf (1, channel), -1);
        EXPECT_EQ (hub.roleOf (0, channel), -1);
    }
    // MIDI channels run from 1 to 16, so 0 matches no binding here, not even those whose own
    // channel is 0.
    EXPECT_EQ (hub.roleOf (4, 0), -1);

    // The events carry the division; the pedal channel plays the pedalboard.
    hub.processMessage (4, false, noteOn (5, 60));
    hub.processMessage (4, false, noteOn (3, 36));
    const auto events = drain (hub);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].division, 1);
    EXPECT_FALSE (events[0].pedalboard);
    EXPECT_EQ (events[1].division, 3);
    EXPECT_TRUE (events[1].pedalboard);
}

TEST (NoteInputConsole, ChangingADevicesRoleReleasesItsHeldNotes)
{
    mv::NoteInput hub{ mv::NoteInput::WithoutDevices{} };
    hub.setDeviceInfo (2, "kbd", "Keyboard");
    hub.processMessage (2, false, noteOn (1, 62));
    hub.processMessage (2, false, noteOn (1, 60));
    hub.processMessage (2, false, juce::MidiMessage::controllerEvent (1, 64, 127));
    // Two note-ons and the sustain pedal going down. Draining them leaves just the releases for
    // the next check.
    ASSERT_EQ (drain (hub).size(), 3u);

    hub.setConsole ({ { Binding{ "kbd", "Keyboard", 0, Division::swell } } });
    // The releases come in ascending pitch, 60 before 62 although 62 was struck first, and then
    // the sustain pedal goes up. They still carry division -1, the role under which the notes
    // began; with the new role a listener could not match them to their note-ons.
    const auto events = drain (hub);
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[0].note, 60);
    EXPECT_FALSE (events[0].on);
    EXPECT_EQ (events[0].division, -1);
    EXPECT_EQ (events[1].note, 62);
    EXPECT_TRUE (events[2].sustain);
    EXPECT_FALSE (events[2].on);

    // Setting the same console again changes no role and releases nothing.
    hub.processMessage (2, false, noteOn (1, 64));
    ASSERT_EQ (drain (hub).size(), 1u);
    // Note 64 is still held here, so an implementation that released on each call would show up as
    // an extra event.
    hub.setConsole (hub.getConsole());
    EXPECT_TRUE (drain (hub).empty());
}

TEST (NoteInputConsole, PedalInput)
{
    Hub h;
    EXPECT_EQ (h.hub.pedalInputName(), "Pedals");

    // Replaces the pedal binding instead of adding one: "ped" is gone and a single binding is
    // left. The name "Keyboard" comes from the device info registered in Hub.
    h.hub.setPedalInput ("kbd");
    ASSERT_EQ (h.hub.getConsole().bindings.size(), 1u);
    EXPECT_EQ (h.hub.getConsole().bindings[0], (Binding{ "kbd", "Keyboard", 0, Division::pedal }));
    EXPECT_EQ (h.hub.pedalInputName(), "Keyboard");

    // An empty identifier removes the pedal binding, so the name is empty too.
    h.hub.setPedalInput ({});
    EXPECT_TRUE (h.hub.getConsole().bindings.empty());
    EXPECT_EQ (h.hub.pedalInputName(), "");
}

//==================================================================================================
// What one message of a device becomes: the expected event, or nothing.
struct MessageCase
{
    const char* name;
    // 2 is the keyboard without a role, 3 the pedals, 0 the on-screen keyboard.
    int device;
    juce::MidiMessage message;
    std::optional<mv::NoteEvent> expected;
};

// GoogleTest finds this overload by its name and prints the case's name in failures instead of its
// raw bytes.
void PrintTo (const MessageCase& c, std::ostream* os) { *os << c.name; }

class NoteInputMessages : public ::testing::TestWithParam<MessageCase>
{
};

// Sends one message to a new hub and compares the resulting event field by field. The presence
// check comes first, since an ignored message leaves nothing to compare.
TEST_P (NoteInputMessages, BecomeEvents)
{
    const auto& c = GetParam();
    Hub h;
    h.hub.processMessage (c.device, false, c.message);
    const auto got = single (h.hub);

    ASSERT_EQ (got.has_value(), c.expected.has_value());
    if (!got)
        return;
    const auto& e = *c.expected;
    EXPECT_EQ (got->note, e.note);
    EXPECT_NEAR (got->value, e.value, 1e-6);
    EXPECT_EQ (got->on, e.on);
    EXPECT_EQ (got->sustain, e.sustain);
    EXPECT_EQ (got->expression, e.expression);
    EXPECT_EQ (got->pedalboard, e.pedalboard);
    EXPECT_EQ (got->division, e.division);
    EXPECT_FALSE (got->fromKeys || got->fromMic);
}

namespace
{
// Division 3 is the pedal, so pedalboard follows from it. This holds for the table because the
// test passes false as processMessage's own pedalboard argument.
mv::NoteEvent event (int note, float value, bool on, int division = -1)
{
    mv::NoteEvent e;
    e.note = note;
    e.value = value;
    e.on = on;
    e.division = static_cast<std::int8_t> (division);
    e.pedalboard = division == 3;
    return e;
}

// A sustain event tells its state through on; note and value stay 0.
mv::NoteEvent pedalEvent (bool down)
{
    auto e = event (0, 0.0f, down);
    e.sustain = true;
    return e;
}

// An expression event has on set whatever its value, which is scaled to 0 to 1: controller value
// 100 becomes 100 / 127, about 0.787.
mv::NoteEvent expressionEvent (int value)
{
    auto e = event (0, static_cast<float> (value) / 127.0f, true);
    e.expression = true;
    return e;
}
} // namespace

// The rows pin the boundaries: sustain is down from 64 and up at 63, and a note-on of velocity 0
// counts as a note-off. Channel 10 is dropped for a device without a role but passes for the
// pedals. The pedals send notes and ignore controllers 64 and 11. The last argument turns each
// name into part of a test name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P (
    Table, NoteInputMessages,
    ::testing::Values (
        MessageCase{ "noteOn", 2, noteOn (1, 60, 127), event (60, 1.0f, true) },
        MessageCase{ "noteOff", 2, juce::MidiMessage::noteOff (4, 61, (juce::uint8) 40),
                     event (61, 0.0f, false) },
        MessageCase{ "noteOnVelocityZeroIsOff", 2, noteOn (1, 62, 0), event (62, 0.0f, false) },
        MessageCase{ "sustainDownAt64", 2, juce::MidiMessage::controllerEvent (1, 64, 64),
                     pedalEvent (true) },
        MessageCase{ "sustainUpBelow64", 2, juce::MidiMessage::controllerEvent (1, 64, 63),
                     pedalEvent (false) },
        MessageCase{ "expression", 2, juce::MidiMessage::controllerEvent (1, 11, 100),
                     expressionEvent (100) },
        MessageCase{ "otherControllerIgnored", 2, juce::MidiMessage::controllerEvent (1, 7, 100),
                     std::nullopt },
        MessageCase{ "pitchBendIgnored", 2, juce::MidiMessage::pitchWheel (1, 9000), std::nullopt },
        MessageCase{ "drumChannelWithoutRoleIgnored", 2, noteOn (10, 38), std::nullopt },
        MessageCase{ "drumChannelWithRolePasses", 3, noteOn (10, 38, 127), event (38, 1.0f, true, 3) },
        MessageCase{ "screenDeviceHasNoRole", 0, noteOn (1, 60, 127), event (60, 1.0f, true) },
        MessageCase{ "pedalNoteOn", 3, noteOn (2, 36, 127), event (36, 1.0f, true, 3) },
        MessageCase{ "pedalNoteOff", 3, juce::MidiMessage::noteOff (2, 36), event (36, 0.0f, false, 3) },
        MessageCase{ "pedalSustainIgnored", 3, juce::MidiMessage::controllerEvent (1, 64, 127),
                     std::nullopt },
        MessageCase{ "pedalExpressionIgnored", 3, juce::MidiMessage::controllerEvent (1, 11, 90),
                     std::nullopt }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (NoteInputEvents, PedalboardArgumentAndOtherSources)
{
    Hub h;
    // The true argument treats the unbound keyboard as the pedalboard: its sustain controller is
    // dropped, and the next note gets division 3. With the channel 10 note dropped too, five
    // inputs give three events.
    h.hub.processMessage (2, true, juce::MidiMessage::controllerEvent (1, 64, 127));
    h.hub.processMessage (2, true, noteOn (1, 40));
    h.hub.handleIncomingMidiMessage (nullptr, noteOn (10, 41)); // no source counts as device 1: no role

    mv::NoteEvent screen;
    screen.note = 72;
    screen.fromKeys = true;
    h.hub.pushScreenEvent (screen);
    h.hub.pushMicrophoneNote (69, 0.4f, true);

    const auto events = drain (h.hub);
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[0].note, 40);
    EXPECT_TRUE (events[0].pedalboard);
    EXPECT_EQ (events[0].division, 3);
    EXPECT_EQ (events[1].note, 72);
    EXPECT_TRUE (events[1].fromKeys);
    EXPECT_EQ (events[2].note, 69);
    EXPECT_FLOAT_EQ (events[2].value, 0.4f);
    EXPECT_TRUE (events[2].fromMic);
    EXPECT_EQ (events[2].division, -1);
}

//==================================================================================================
TEST (NoteInputLearn, CatchesTheNextNoteOnOfAMidiKeyboard)
{
    Hub h;
    EXPECT_FALSE (h.hub.takeLearned().has_value());

    h.hub.armLearn();
    h.hub.processMessage (0, false, noteOn (1, 60));    // the on-screen keyboard does not count
    h.hub.processMessage (2, false, noteOn (1, 61, 0)); // nor a note-on of velocity 0
    h.hub.processMessage (2, false, juce::MidiMessage::controllerEvent (1, 64, 127));
    EXPECT_TRUE (h.hub.isLearnArmed());
    EXPECT_FALSE (h.hub.takeLearned().has_value());
    // While learning waits, messages that do not answer it pass as usual: note 60 from the screen,
    // the note-off of 61 and the sustain pedal.
    EXPECT_EQ (drain (h.hub).size(), 3u);

    h.hub.processMessage (2, false, noteOn (5, 62));
    EXPECT_FALSE (h.hub.isLearnArmed());
    EXPECT_TRUE (drain (h.hub).empty()); // neither heard nor judged

    const auto learned = h.hub.takeLearned();
    ASSERT_TRUE (learned.has_value());
    EXPECT_EQ (learned->deviceIdentifier, "kbd");
    EXPECT_EQ (learned->deviceName, "Keyboard");
    EXPECT_EQ (learned->channel, 5);
    EXPECT_FALSE (h.hub.takeLearned().has_value()); // taken once

    // The same key and channel give an event again, because catching one note has disarmed
    // learning.
    h.hub.processMessage (2, false, noteOn (5, 63));
    EXPECT_EQ (drain (h.hub).size(), 1u);

    // After a cancel the next note-on is an ordinary event and nothing is learned.
    h.hub.armLearn();
    h.hub.cancelLearn();
    h.hub.processMessage (3, false, noteOn (1, 36));
    EXPECT_EQ (drain (h.hub).size(), 1u);
    EXPECT_FALSE (h.hub.takeLearned().has_value());
}

//==================================================================================================
TEST (NoteInputOutput, EchoesToThePianoAndReleasesOnClose)
{
    // Both variables are declared outside the inner block because the sink refers to them and the
    // hub's destructor still calls it.
    std::vector<juce::MidiMessage> sent;
    int blocks = 0;
    {
        mv::NoteInput hub{ mv::NoteInput::WithoutDevices{} };
        hub.sendToPiano (60, 0.8f, true); // neither output nor sink: nothing
        hub.setMessageSink (
            [&] (const juce::Array<juce::MidiMessage>& messages)
            {
                ++blocks;
                for (const auto& m : messages)
                    sent.push_back (m);
            });

        hub.sendToPiano (64, 0.5f, true);
        hub.sendToPiano (60, 1.0f, true);
        hub.sendToPiano (128, 1.0f, true);
        hub.sendToPiano (64, 0.0f, false);
        hub.sendToPiano (67, 1.0f, true);
        // Five calls give four messages, since 128 is outside the MIDI note range: 64 on, 60 on,
        // 64 off, 67 on.
        ASSERT_EQ (sent.size(), 4u);
        EXPECT_TRUE (sent[0].isNoteOn());
        EXPECT_EQ (sent[0].getChannel(), 1);
        EXPECT_EQ (sent[0].getNoteNumber(), 64);
        // 0.5 * 127 is 63.5, which rounds up to 64.
        EXPECT_EQ (sent[0].getVelocity(), 64);
        EXPECT_TRUE (sent[2].isNoteOff());
        EXPECT_EQ (sent[2].getNoteNumber(), 64);

        sent.clear();
        blocks = 0;
        // Closing sends one block: note-offs for 60 and 67 in ascending order, sustain up, then
        // all notes off. 64 is not repeated because it was released before.
        hub.closeMidiOutput();
        ASSERT_EQ (sent.size(), 4u);
        EXPECT_EQ (blocks, 1);
        EXPECT_TRUE (sent[0].isNoteOff());
        EXPECT_EQ (sent[0].getNoteNumber(), 60);
        EXPECT_TRUE (sent[1].isNoteOff());
        EXPECT_EQ (sent[1].getNoteNumber(), 67);
        EXPECT_TRUE (sent[2].isControllerOfType (64));
        EXPECT_EQ (sent[2].getControllerValue(), 0);
        EXPECT_TRUE (sent[3].isAllNotesOff());
        for (const auto& m : sent)
            EXPECT_EQ (m.getChannel(), 1);

        // The sink still works after closeMidiOutput. Clearing the record once 72 has been sent
        // leaves just what the destructor sends.
        hub.sendToPiano (72, 1.0f, true);
        sent.clear();
    }
    // Destroying the hub releases what still sounds.
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[0].getNoteNumber(), 72);
    EXPECT_TRUE (sent[0].isNoteOff());
}

// An output is chosen when its name begins with an input's name or the other way round, ignoring
// case. The result is the output's identifier, or an empty string when none fits.
TEST (NoteInputOutput, AutomaticChoice)
{
    // Identifiers follow the position in the list, so "out1" in a case means its second output.
    auto outputs = [] (std::initializer_list<const char*> names)
    {
        juce::Array<juce::MidiDeviceInfo> list;
        int i = 0;
        for (auto* name : names)
            list.add ({ name, "out" + juce::String (i++) });
        return list;
    };

    struct Case
    {
        juce::Array<juce::MidiDeviceInfo> outputs;
        juce::StringArray inputs;
        juce::String expected;
    };
    // The wavetable synth and the Midi Through port are passed over even when an input has exactly
    // the same name; in the fifth case the choice moves on to "Keys".
    const Case cases[] = {
        { outputs ({ "Other", "Digital Piano MIDI 1" }),
          { "digital piano" },
          "out1" },                                                            // output starts with input
        { outputs ({ "Digital Piano" }), { "Digital Piano MIDI 1" }, "out0" }, // input starts with output
        { outputs ({ "Piano" }), { "Piano" }, "out0" },
        { outputs ({ "Microsoft GS Wavetable Synth" }), { "Microsoft GS Wavetable Synth" }, "" },
        { outputs ({ "Midi Through Port-0", "Keys" }), { "Midi Through Port-0", "Keys" }, "out1" },
        { outputs ({ "Keys" }), { "Organ" }, "" },
        { outputs ({ "Keys" }), {}, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mv::NoteInput::automaticOutput (c.outputs, c.inputs), c.expected)
            << c.inputs.joinIntoString ("|");
}

TEST (NoteInputDevices, WithoutDevicesNothingIsOpen)
{
    mv::NoteInput hub;
    EXPECT_TRUE (hub.inputNames().isEmpty());
    EXPECT_EQ (hub.midiOutputName(), "");
    hub.sendToPiano (60, 1.0f, true); // no output: nothing happens
}

TEST (MidiDeviceWatcher, CallsBackOnlyWhenTheListsChange)
{
    juce::String devices = "in\ta";
    int changes = 0;
    mv::MidiDeviceWatcher watcher ([&] { ++changes; }, 60000, [&] { return devices; });

    // The first check reports nothing because the list has not changed since the watcher was
    // built.
    watcher.check();
    EXPECT_EQ (changes, 0);
    devices = "in\ta\nin\tb";
    // Adding b is reported by the first of these two checks; the second sees the same list and
    // leaves the count at 1. Removing a later makes it 2.
    watcher.check();
    watcher.check();
    EXPECT_EQ (changes, 1);
    devices = "in\tb";
    watcher.check();
    EXPECT_EQ (changes, 2);
}
