// What paintPage draws: the title block on the first page only, the footer unless blank, and
// the page number, in the theme's ink colours. Texts are compared with the same text drawn
// alone into the same box, never by their widths.

#include "editor/PagePainting.h"

#include "i18n/Utf8.h"
#include "look/Theme.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace mv::editor;

namespace
{
// The canvas starts transparent and paintPage is the only thing to draw on it, so whatever alpha
// the result holds is ink of the page. The page index counts from 0.
juce::Image paint (const PageLayout& layout, const Song& song, int page, const juce::String& footer)
{
    juce::Image image (juce::Image::ARGB, layout.pageWidth, layout.pageHeight, true);
    juce::Graphics g (image);
    paintPage (g, layout, song, page, footer);
    return image;
}

/** The same text drawn alone, as paintPage draws it. */
juce::Image reference (const PageLayout& layout, std::function<void (juce::Graphics&)> draw)
{
    // The canvas has the size paint() uses, so the same coordinates, font and text give the same
    // antialiased pixels and same() can ask for exact equality.
    juce::Image image (juce::Image::ARGB, layout.pageWidth, layout.pageHeight, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

// Tests alpha, not colour: white ink on the transparent canvas would count as drawn too. Pixels
// outside the image read as transparent, so a box off the page passes as blank.
bool blank (const juce::Image& image, juce::Rectangle<int> box)
{
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// Two empty boxes are the same as well, so this shows that a text was drawn only when the
// reference has ink in the box.
bool same (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> box)
{
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** Every fully covered pixel of the box has this colour, and there is at least one. */
bool paintedIn (const juce::Image& image, juce::Rectangle<int> box, juce::Colour colour)
{
    int solid = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() == 255)
            {
                // Glyph edges are partly transparent and are skipped; only pixels of full alpha
                // must match the colour exactly.
                if (pixel != colour)
                    return false;
                ++solid;
            }
    // Without this count an empty box would pass in any colour.
    return solid > 0;
}

Song titled()
{
    Song song;
    song.title = utf8 ("Gymnopédie n° 1");
    song.composer = "E. Satie";
    song.tempo = 72.5;
    return song;
}

// Boxes of an A4 page: title, tempo, composer, footer band, and the whole band between the
// header and the footer, which paintPage never touches.
const juce::Rectangle<int> titleBox (110, 110, 1434, 80);
// The tempo takes the left third of the 1434 pixels between the margins (478), and the composer
// the other two thirds, from 110 + 478 = 588 to 1544.
const juce::Rectangle<int> tempoBox (110, 206, 478, 40);
const juce::Rectangle<int> composerBox (588, 202, 956, 48);
const juce::Rectangle<int> footerBand (110, 2194, 1434, 30);
// The footer band is split in sixths of 239 pixels: the text has the middle four, from 110 + 239 =
// 349 to 1305, and the page number the last one.
const juce::Rectangle<int> footerTextBox (349, 2194, 956, 30);
const juce::Rectangle<int> pageNumberBox (1305, 2194, 239, 30);
} // namespace

TEST (PagePainting, TitleBlockOnTheFirstPageOnly)
{
    // The song has no notes, so the least length of 200 beats makes the second page: six empty
    // systems of 20 beats fill the first page at beat 120.
    auto layout = layoutPages (titled(), a4Paper, 200.0, false);
    ASSERT_GE (layout.pageCount, 2);

    const auto first = paint (layout, titled(), 0, "Pied de page");
    EXPECT_TRUE (paintedIn (first, titleBox, theme::ink));
    EXPECT_TRUE (paintedIn (first, tempoBox, theme::mutedInk));
    EXPECT_TRUE (paintedIn (first, composerBox, theme::ink));
    // From the bottom of the composer box to the top of the footer, margins included: paintPage
    // draws no staves or notes.
    EXPECT_TRUE (blank (first, { 0, 250, 1654, 2194 - 250 }));

    const auto title =
        reference (layout,
                   [] (juce::Graphics& g)
                   {
                       g.setColour (theme::ink);
                       g.setFont (juce::Font (56.0f, juce::Font::bold));
                       g.drawFittedText (titled().title, 110, 110, 1434, 80, juce::Justification::centred, 2);
                   });
    EXPECT_TRUE (same (first, title, titleBox));

    const auto tempo = reference (layout,
                                  [] (juce::Graphics& g)
                                  {
                                      g.setColour (theme::mutedInk);
                                      g.setFont (juce::Font (26.0f));
                                      g.drawText (utf8 ("♩ = 72.5"), 110, 206, 478, 40,
                                                  juce::Justification::centredLeft, true);
                                  });
    EXPECT_TRUE (same (first, tempo, tempoBox));

    const auto second = paint (layout, titled(), 1, "Pied de page");
    // Blank from the very top, so neither the title block nor any part of it is repeated.
    EXPECT_TRUE (blank (second, { 0, 0, 1654, 2194 }));
    EXPECT_TRUE (paintedIn (second, footerBand, theme::mutedInk));
}

TEST (PagePainting, UntitledSongsAreCalledPartitionAndShowNoComposer)
{
    // A default song has neither title nor composer; the fallback title must be set exactly as a
    // real one.
    Song song;
    const auto layout = layoutPages (song, a4Paper, 0.0, false);
    const auto page = paint (layout, song, 0, {});
    const auto expected =
        reference (layout,
                   [] (juce::Graphics& g)
                   {
                       g.setColour (theme::ink);
                       g.setFont (juce::Font (56.0f, juce::Font::bold));
                       g.drawFittedText ("Partition", 110, 110, 1434, 80, juce::Justification::centred, 2);
                   });
    EXPECT_TRUE (same (page, expected, titleBox));
    EXPECT_TRUE (blank (page, composerBox));
}

TEST (PagePainting, FooterAndPageNumber)
{
    const auto layout = layoutPages (Song(), a4Paper, 0.0, false);
    // The reference below spells out "1 / 1", so the layout must have a single page.
    ASSERT_EQ (layout.pageCount, 1);

    const auto numberOnly =
        reference (layout,
                   [] (juce::Graphics& g)
                   {
                       g.setColour (theme::mutedInk);
                       g.setFont (juce::Font (24.0f));
                       // Drawn across the whole band, not just its last sixth: right-justified, it
                       // ends at 1544 either way.
                       g.drawText ("1 / 1", 110, 2194, 1434, 30, juce::Justification::centredRight, true);
                   });

    const auto withFooter = paint (layout, Song(), 0, footerCredit());
    EXPECT_TRUE (paintedIn (withFooter, footerTextBox, theme::mutedInk));
    // Also shows that the credit does not run into the number's box.
    EXPECT_TRUE (same (withFooter, numberOnly, pageNumberBox));

    // A blank footer draws nothing but the page number.
    for (const auto& footer : { juce::String(), juce::String ("   ") })
    {
        const auto page = paint (layout, Song(), 0, footer);
        // Compares the whole band, so a stray mark where the footer text would stand fails too.
        EXPECT_TRUE (same (page, numberOnly, footerBand));
    }
}

TEST (PagePainting, TempoAndCredit)
{
    // A whole tempo shows no decimal point, and a long fraction is cut to four decimals here.
    EXPECT_EQ (pageTempoText (90.0), "90");
    EXPECT_EQ (pageTempoText (72.5), "72.5");
    EXPECT_EQ (pageTempoText (100.0 / 3.0), "33.3333");
    EXPECT_EQ (footerCredit(), utf8 ("Créé avec Quenbrel Piano – quenbrel-piano.org"));
}
