/*
 * Decides which organ division a MIDI keyboard's channel plays, and carries the list of bindings
 * to and from JSON. Stored bytes pass through fromJsonBytes() to fromJson(); relinkDevices() can
 * then repair bindings whose device identifier has changed, so that divisionFor() finds them
 * again. Damage to the text as a whole gives no console, while a single bad binding is only
 * dropped.
 */
#include "OrganConsole.h"

#include "core/CheckedJson.h"
#include "core/CheckedUtf8.h"

namespace mv::organ
{
int Console::divisionFor (const juce::String& deviceIdentifier, int channel) const
{
    // Channel 0 must be refused here, or it would match an every-channel binding as if it were
    // exact.
    if (channel < 1 || channel > 16 || deviceIdentifier.isEmpty())
        return -1;

    const Binding* everyChannel = nullptr;
    for (const auto& binding : bindings)
    {
        if (binding.device != deviceIdentifier)
            continue;
        // An exact channel ends the search, while an every-channel binding is only remembered,
        // because a later exact one outranks it. With channel 0 on great and then 3 on pedal,
        // channel 3 gives 3 and channel 5 gives 0.
        if (binding.channel == channel)
            return static_cast<int> (binding.division);
        if (binding.channel == 0 && everyChannel == nullptr)
            everyChannel = &binding;
    }
    return everyChannel != nullptr ? static_cast<int> (everyChannel->division) : -1;
}

bool Console::relinkDevices (const juce::Array<juce::MidiDeviceInfo>& available)
{
    bool changed = false;
    for (auto& binding : bindings)
    {
        if (binding.name.isEmpty())
            continue;

        const juce::MidiDeviceInfo* match = nullptr;
        int sameName = 0;
        bool present = false;
        for (const auto& info : available)
        {
            present = present || info.identifier == binding.device;
            if (info.name == binding.name)
            {
                ++sameName;
                match = &info;
            }
        }

        // With two devices of one name the choice would be a guess, so the binding is left alone.
        // A count of 1 also guarantees that match is set before it is read.
        if (!present && sameName == 1 && binding.device != match->identifier)
        {
            binding.device = match->identifier;
            changed = true;
        }
    }
    return changed;
}

juce::String Console::toJson() const
{
    juce::Array<juce::var> list;
    for (const auto& binding : bindings)
    {
        // juce::var shares ownership of the reference-counted object, so nothing is deleted by
        // hand.
        auto* object = new juce::DynamicObject();
        object->setProperty ("device", binding.device);
        object->setProperty ("name", binding.name);
        object->setProperty ("channel", binding.channel);
        object->setProperty ("division", static_cast<int> (binding.division));
        list.add (juce::var (object));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty ("bindings", list);
    return juce::JSON::toString (juce::var (root), true);
}

std::optional<Console> Console::fromJsonBytes (std::string_view utf8)
{
    // A damaged setting may hold any bytes: read as UTF-8 only when they are well-formed.
    if (!isValidUtf8 (utf8))
        return std::nullopt;
    return fromJson (stringFromUtf8 (utf8));
}

std::optional<Console> Console::fromJson (const juce::String& text)
{
    if (text.trim().isEmpty())
        return Console{};

    const auto parsed = json::parse (text);
    const auto& root = parsed.value;
    if (!parsed.ok() || !root.isObject())
        return std::nullopt;

    // The pointer borrows an array that parsed keeps alive through the loop.
    const auto* list = root.getProperty ("bindings", juce::var()).getArray();
    if (list == nullptr)
        return std::nullopt;

    Console console;
    for (const auto& item : *list)
    {
        const auto& device = item.getProperty ("device", juce::var());
        const auto& name = item.getProperty ("name", juce::var());
        const auto& channel = item.getProperty ("channel", juce::var());
        const auto& division = item.getProperty ("division", juce::var());

        if (!device.isString() || device.toString().isEmpty() || !(channel.isInt() || channel.isInt64())
            || !(division.isInt() || division.isInt64()))
            continue;

        // Ranges are checked in 64 bits before narrowing: 4294967297 would become channel 1 as a
        // 32-bit int.
        const auto channelNumber = static_cast<juce::int64> (channel);
        const auto divisionNumber = static_cast<juce::int64> (division);
        if (channelNumber < 0 || channelNumber > 16 || divisionNumber < 0 || divisionNumber >= divisionCount)
            continue;

        console.bindings.push_back ({ device.toString(), name.isString() ? name.toString() : juce::String(),
                                      static_cast<int> (channelNumber),
                                      static_cast<Division> (divisionNumber) });
    }
    return console;
}
} // namespace mv::organ
