#include "PagePainting.h"

#include "app/Theme.h"
#include "i18n/ProductName.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"

#include <charconv>

namespace mv::editor
{
juce::String pageTempoText (double tempo)
{
    char digits[48];
    const auto written =
        std::to_chars (digits, digits + sizeof (digits), tempo, std::chars_format::general, 6);
    return juce::String (digits, (size_t) (written.ptr - digits));
}

void paintPage (juce::Graphics& g, const PageLayout& layout, const Song& song, int pageIndex,
                const juce::String& footerText)
{
    const int margin = layout.margin;
    const int content = layout.pageWidth - 2 * margin;
    const int third = content / 3;

    if (pageIndex == 0)
    {
        g.setColour (theme::ink);
        g.setFont (juce::Font (56.0f, juce::Font::bold));
        const auto title = song.title.isNotEmpty() ? song.title : i18n::translate ("Partition");
        g.drawFittedText (title, margin, margin, content, 80, juce::Justification::centred, 2);

        g.setColour (theme::mutedInk);
        g.setFont (juce::Font (26.0f));
        g.drawText (i18n::translateWithArgs ("%1 = %2", { utf8 ("♩"), pageTempoText (song.tempo) }), margin,
                    margin + 96, third, 40, juce::Justification::centredLeft, true);

        if (song.composer.isNotEmpty())
        {
            g.setColour (theme::ink);
            g.setFont (juce::Font (30.0f));
            g.drawFittedText (song.composer, margin + third, margin + 92, content - third, 48,
                              juce::Justification::centredRight, 1);
        }
    }

    const int footerTop = layout.pageHeight - layout.footerHeight / 2 - margin;
    g.setColour (theme::mutedInk);
    g.setFont (juce::Font (24.0f));

    if (footerText.trim().isNotEmpty())
        g.drawFittedText (footerText, margin + content / 6, footerTop, content - third, 30,
                          juce::Justification::centred, 1);

    const auto pageNumber = juce::String (pageIndex + 1) + " / " + juce::String (layout.pageCount);
    g.drawText (pageNumber, margin, footerTop, content, 30, juce::Justification::centredRight, true);
}

juce::String footerCredit()
{
    return i18n::translateWithArgs ("Créé avec %1", { productName }) + utf8 (" – ") + productWebAddress;
}
} // namespace mv::editor
