#include "OrganConsole.h"

#include "i18n/Utf8Check.h"

#include <cmath>
#include <cstring>

namespace mv::organ
{
int Console::divisionFor (const juce::String& deviceIdentifier, int channel) const
{
    if (channel < 1 || channel > 16 || deviceIdentifier.isEmpty())
        return -1;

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
constexpr int maxJsonDepth = 64;

/** JUCE 7.0.5's JSON parser recurses once per nested array or object and reads numbers into
    fixed-size integers without a check: deep nesting overflows the stack and long numbers
    overflow signed arithmetic. This scan of well-formed text, which follows the parser's own string rules (both
    quote characters, backslash escapes), refuses such texts before the parser sees them. */
bool isSafeForJuceJson (const juce::String& text)
{
    const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };
    int depth = 0;
    juce::juce_wchar quote = 0;
    juce::juce_wchar previous = 0, beforePrevious = 0; // outside strings
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (quote != 0)
        {
            if (c == '\\')
            {
                if (p.isEmpty())
                    break;
                ++p;
            }
            else if (c == quote)
                quote = 0;
            continue;
        }

        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxJsonDepth)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
        else if (c == '-')
        {
            // The parser takes the first character after a minus for a digit, whatever it is.
            if (!isDigit (*p.findEndOfWhitespace()))
                return false;
        }
        else if (isDigit (c))
        {
            // Integer digits are gathered in 64 bits and exponent digits in 32, leading zeros
            // adding nothing; fraction digits go to strtod, which copes with any number of them.
            const auto isE = [] (juce::juce_wchar e) { return e == 'e' || e == 'E'; };
            const bool exponent =
                isE (previous) || ((previous == '+' || previous == '-') && isE (beforePrevious));
            const bool fraction = previous == '.';
            int significant = c != '0' ? 1 : 0;
            while (isDigit (*p))
                if (p.getAndAdvance() != '0' || significant > 0)
                    ++significant;
            if (!fraction && significant > (exponent ? 9 : 18))
                return false;
        }
        beforePrevious = previous;
        previous = c;
    }
    return true;
}

/** The parser turns each \\u escape into one character, so a character beyond U+FFFF, which
    the writer escapes as a surrogate pair, comes back as two halves. Joins them again; a half
    with no partner becomes U+FFFD. */
juce::String joinSurrogatePairs (const juce::String& text)
{
    const auto isSurrogate = [] (juce::juce_wchar c) { return c >= 0xd800 && c <= 0xdfff; };
    bool any = false;
    for (auto p = text.getCharPointer(); !p.isEmpty() && !any;)
        any = isSurrogate (p.getAndAdvance());
    if (!any)
        return text;

    std::vector<juce::juce_wchar> out;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        if (c >= 0xd800 && c <= 0xdbff && *p >= 0xdc00 && *p <= 0xdfff)
            c = 0x10000 + ((c - 0xd800) << 10) + (p.getAndAdvance() - 0xdc00);
        else if (isSurrogate (c))
            c = 0xfffd;
        out.push_back (c);
    }
    out.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (out.data()));
}

juce::String textOf (const juce::var& value)
{
    return value.isString() ? joinSurrogatePairs (value.toString()) : juce::String();
}

/** A channel written as a whole number from 0 to 16; absent means every channel. */
std::optional<int> channelOf (const juce::var& object)
{
    static const juce::Identifier key ("channel");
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
    const auto bytes = std::strlen (raw);
    if (bytes == 0 || bytes > maxJsonBytes || !isWellFormedUtf8 (raw, bytes) || !isSafeForJuceJson (text))
        return console;

    juce::var root;
    if (juce::JSON::parse (text, root).failed() || !root.isArray())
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

        console.bindings.push_back ({ device, textOf (item.getProperty ("name", {})), *channel, *division });
    }
    return console;
}

juce::String consoleToJson (const Console& console)
{
    if (console.bindings.empty())
        return {};

    juce::Array<juce::var> list;
    for (const auto& binding : console.bindings)
    {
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
