#pragma once

/** Everything on a printed page that is not a system: the title block of the first page, the
    footer and the page number. The paged view and the PDF export paint pages through here, so
    that screen and print agree.

    Texts use the framework's default sans-serif typeface. Message thread (fonts and
    translations); paintPage draws into any graphics context it is given.
*/

#include "PageLayout.h"

#include <juce_graphics/juce_graphics.h>

namespace mv::editor
{
/** The web address that follows the credit in the default footer. */
inline constexpr const char* productWebAddress = "quenbrel-piano.org";

/** Paints the title block (page 0 only), the footer (unless blank) and "n / count" of one page,
    into a context whose origin is the page's top-left corner and whose unit is one page pixel.
    No background, no systems. */
void paintPage (juce::Graphics& g, const PageLayout& layout, const Song& song, int pageIndex,
                const juce::String& footerText);

/** The default footer of a score: "Créé avec Quenbrel Piano" (translated), " – " and the web
    address. */
juce::String footerCredit();

/** The tempo as the title block writes it: at most six significant digits, no trailing zeros. */
juce::String pageTempoText (double tempo);
} // namespace mv::editor
