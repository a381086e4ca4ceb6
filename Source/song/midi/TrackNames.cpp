#include "TrackNames.h"

#include "i18n/TextCharacters.h"
#include "i18n/Utf8.h"

namespace mv
{
namespace
{
bool isOneOf (const juce::String& word, std::initializer_list<const char*> choices)
{
    for (const auto* choice : choices)
        if (word == utf8 (choice))
            return true;
    return false;
}
} // namespace

int handFromTrackName (const juce::String& trackName)
{
    bool right = false, left = false, pedal = false;

    // A word is a run of letters and digits; anything else separates words. The letter test and
    // the lower case must not follow the process locale, or "Pédalier" splits at its "é".
    juce::String word;
    auto judge = [&]
    {
        if (word.isEmpty())
            return;
        const auto lower = text::toLowerCase (word);
        right = right || isOneOf (lower, { "rh", "right", "md", "droite" });
        left = left || isOneOf (lower, { "lh", "left", "mg", "gauche" });
        pedal =
            pedal || isOneOf (lower, { "pd", "pedal", "pedale", "ped", "pedalier", "pédale", "pédalier" });
        word.clear();
    };

    for (auto p = trackName.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (text::isLetterOrDigit (c))
            word += juce::String::charToString (c);
        else
            judge();
    }
    judge();

    if ((int) right + (int) left + (int) pedal != 1)
        return 0;
    return right ? 1 : (left ? -1 : 2);
}
} // namespace mv
