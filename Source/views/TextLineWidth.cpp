/*
 * Rounds the measured width up, so 41.2 becomes 42; empty text gives 0.
 */
#include "TextLineWidth.h"

#include "text/ScriptText.h"

#include <cmath>

namespace mv
{
int textLineWidth (const juce::Font& font, const juce::String& text)
{
    if (text.isEmpty())
        return 0;
    return (int) std::ceil (mv::text::lineWidth (font, text));
}
} // namespace mv
