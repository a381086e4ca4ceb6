/*
 * Finds which division a MIDI input and channel play, repairs device identifiers in the bindings,
 * and converts the binding list to and from its JSON settings text. Reading judges each array
 * element separately, so one bad element does not cost the others. Reader and writer use the same
 * four property names and must change together. Binding order survives both directions, which
 * matters because the lookup lets earlier bindings win.
 */
#include "Console.h"

#include "core/CheckedJson.h"
#include "core/CheckedUtf8.h"

#include <cmath>
#include <cstring>

namespace mv::organ
{
int Console::divisionFor (const juce::String& deviceIdentifier, int channel) const
{
    // Channel 0 has to be refused: as an argument it would match the stored 0 that stands for
    // every channel.
    if (channel < 1 || channel > 16 || deviceIdentifier.isEmpty())
        return -1;

    // Remembers the first channel-0 binding while the scan goes on, since an exact match may still
    // follow. With channel 0 bound to great and then channel 3 to swell, channel 3 gives 1 and
    // channel 5 gives 0.
    const Binding* everyChannel = nullptr;
    for (const auto& binding : bindings)
    {
        if (binding.device != deviceIdentifier)
            continue;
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

        // A device that is still present keeps its binding, and two devices sharing the name are
        // ambiguous, so neither is chosen. The count must be tested before match is dereferenced,
        // because match is null when no name fits.
        if (!present && sameName == 1 && binding.device != match->identifier)
        {
            binding.device = match->identifier;
            changed = true;
        }
    }
    return changed;
}

namespace
{
constexpr size_t maxJsonBytes = 1 << 20;

juce::String textOf (const juce::var& value)
{
    // A number or boolean gives empty text, not its printed form, so a numeric device makes the
    // reader drop the element.
    return value.isString() ? value.toString() : juce::String();
}

/** A channel written as a whole number from 0 to 16; absent means every channel. */
std::optional<int> channelOf (const juce::var& object)
{
    static const juce::Identifier key ("channel");
    // Dereferenced without a test: the caller has already skipped elements that are not objects.
    const auto* dynamic = object.getDynamicObject();
    if (!dynamic->hasProperty (key))
        return 0;

    const auto& value = dynamic->getProperty (key);
    double number = 0.0;
    if (value.isInt() || value.isInt64())
        number = static_cast<double> (static_cast<juce::int64> (value));
    else if (value.isDouble())
        number = static_cast<double> (value);
    else
        return std::nullopt;

    // The negated range test also refuses NaN and runs before the cast. 3.0 passes as 3, while 3.5
    // is refused.
    if (!(number >= 0.0 && number <= 16.0) || number != std::floor (number))
        return std::nullopt;
    return static_cast<int> (number);
}
} // namespace

Console consoleFromJson (const juce::String& text)
{
    // Counted as bytes: JUCE's own count decodes, and reads past the end of malformed text.
    Console console;
    const auto* raw = text.toRawUTF8();
    const auto parsed = json::parse (std::string_view (raw, std::strlen (raw)), { maxJsonBytes, 64, false });
    const auto& root = parsed.value;
    if (!parsed.ok() || !root.isArray())
        return console;

    for (const auto& item : *root.getArray())
    {
        if (item.getDynamicObject() == nullptr)
            continue;

        const auto device = textOf (item.getProperty ("device", {}));
        const auto channel = channelOf (item);
        const auto division = divisionFromName (textOf (item.getProperty ("division", {})));
        if (device.isEmpty() || !channel || !division)
            continue;

        // A missing name is accepted; such a binding still plays but cannot be re-linked by name.
        console.bindings.push_back ({ device, textOf (item.getProperty ("name", {})), *channel, *division });
    }
    return console;
}

Console consoleFromJsonBytes (std::string_view utf8)
{
    // A damaged setting may hold any bytes: read as UTF-8 only when they are well-formed.
    if (!isValidUtf8 (utf8))
        return {};
    return consoleFromJson (stringFromUtf8 (utf8));
}

juce::String consoleToJson (const Console& console)
{
    if (console.bindings.empty())
        return {};

    juce::Array<juce::var> list;
    for (const auto& binding : console.bindings)
    {
        // Reference-counted: the var built below takes ownership, so nothing is deleted here.
        auto* object = new juce::DynamicObject();
        object->setProperty ("device", binding.device);
        object->setProperty ("name", binding.name);
        object->setProperty ("channel", binding.channel);
        object->setProperty ("division", divisionJsonName (binding.division));
        list.add (juce::var (object));
    }
    return juce::JSON::toString (juce::var (list), true, 15);
}

Console legacyConsole (const juce::String& deviceIdentifier, const juce::String& deviceName)
{
    Console console;
    if (deviceIdentifier.isNotEmpty())
        console.bindings.push_back ({ deviceIdentifier, deviceName, 0, Division::pedal });
    return console;
}
} // namespace mv::organ
