#include "TextLineWidth.h"

#include <cmath>

namespace mv
{
int textLineWidth (const juce::Font& font, const juce::String& text)
{
    if (text.isEmpty())
        return 0;
    return (int) std::ceil (font.getStringWidthFloat (text));
}
} // namespace mv
