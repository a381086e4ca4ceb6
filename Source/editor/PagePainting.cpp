/*
 * Draws the fixed parts of one page as text placed by plain arithmetic on the layout's page
 * pixels, so the caller must have set the origin and scale. Page 0 gets a title, with the tempo
 * and composer sharing a row beneath it; each page gets its number. Nothing is kept between calls,
 * and translations are looked up at each paint.
 */
#include "PagePainting.h"
#include "text/ScriptText.h"

#include "i18n/ComposerNames.h"
#include "i18n/ProductName.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "look/Theme.h"

#include <charconv>

namespace mv::editor
{
juce::String pageTempoText (double tempo)
{
    // The general format with precision 6 uses a dot whatever the locale: 84.0 gives 84 and 92.5
    // gives 92.5. No terminator is written, hence the explicit length below.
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
    // On A4 the content is 1434 wide and a third is 478: the tempo gets the left third, the
    // composer the other 956.
    const int third = content / 3;

    if (pageIndex == 0)
    {
        g.setColour (theme::ink);
        g.setFont (juce::Font (56.0f, juce::Font::bold));
        const auto title = song.title.isNotEmpty() ? song.title : i18n::translate ("Partition");
        mv::text::drawFittedText (g, title, juce::Rectangle<int> (margin, margin, content, 80),
                                  juce::Justification::centred, 2);

        g.setColour (theme::mutedInk);
        g.setFont (juce::Font (26.0f));
        // A metronome mark is music, read left to right like the staff under it, also on an
        // Arabic page: the marks keep "♩ = 84" from being reordered as a right-to-left sentence.
        const auto leftToRight = juce::String::charToString (0x200e);
        mv::text::drawText (
            g,
            leftToRight + i18n::translateWithArgs ("%1 = %2", { utf8 ("♩"), pageTempoText (song.tempo) })
                + leftToRight,
            juce::Rectangle<int> (margin, margin + 96, third, 40), juce::Justification::centredLeft, true);

        if (song.composer.isNotEmpty())
        {
            g.setColour (theme::ink);
            g.setFont (juce::Font (30.0f));
            mv::text::drawFittedText (g, i18n::shownComposer (song.composer),
                                      juce::Rectangle<int> (margin + third, margin + 92, content - third, 48),
                                      juce::Justification::centredRight, 1);
        }
    }

    // Text starts at the middle of the footer band: on A4, 2339 - 35 - 110 = 2194, in a band from
    // 2159 to 2229.
    const int footerTop = layout.pageHeight - layout.footerHeight / 2 - margin;
    g.setColour (theme::mutedInk);
    g.setFont (juce::Font (24.0f));

    // The centred two thirds leave 239 pixels on the right of A4 for the page number, which shares
    // this line.
    if (footerText.trim().isNotEmpty())
        mv::text::drawFittedText (g, footerText,
                                  juce::Rectangle<int> (margin + content / 6, footerTop, content - third, 30),
                                  juce::Justification::centred, 1);

    const auto pageNumber = juce::String (pageIndex + 1) + " / " + juce::String (layout.pageCount);
    mv::text::drawText (g, pageNumber, juce::Rectangle<int> (margin, footerTop, content, 30),
                        juce::Justification::centredRight, true);
}

juce::String footerCredit()
{
    return i18n::translateWithArgs ("Créé avec %1", { productName }) + utf8 (" – ") + productWebAddress;
}
} // namespace mv::editor
