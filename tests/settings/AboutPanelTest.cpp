// The About panel: its texts, where the banner, labels and buttons sit at 440 x 360, what it
// paints (background, banner, logo, label colour), and its two buttons.

#include "settings/AboutPanel.h"
#include "settings/ProductBanner.h"

#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "views/ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace mv;

namespace
{
// The panel's expected texts are French, so the language is set first; a test that wants another
// one switches it before building its panel.
struct About : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (i18n::setLanguage ("fr")); }
};

/** The brightest pixel of the box. */
juce::Colour brightest (const juce::Image& image, juce::Rectangle<int> box)
{
    // Text is antialiased, so most of its pixels are blends with the background. For light text on
    // a dark ground the brightest pixel is the one nearest the real text colour. An empty box
    // gives black.
    juce::Colour result = juce::Colours::black;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() > result.getPerceivedBrightness())
                result = image.getPixelAt (x, y);
    return result;
}
} // namespace

TEST_F (About, TextsAndVersion)
{
    AboutPanel panel ("2.1");
    EXPECT_EQ (panel.getWidth(), 440);
    EXPECT_EQ (panel.getHeight(), 360);
    EXPECT_EQ (panel.productName.getText(), "Quenbrel Piano");
    EXPECT_TRUE (panel.productName.getFont().isBold());
    EXPECT_EQ (panel.productName.getFont().getHeight(), 22.0f);
    EXPECT_EQ (panel.versionLabel.getText(), "Version 2.1");
    EXPECT_EQ (panel.versionLabel.getFont().getHeight(), 15.0f);
    EXPECT_EQ (panel.webLink.getButtonText(), "quenbrel-piano.org");
    EXPECT_EQ (panel.webLink.getURL().toString (false), "https://quenbrel-piano.org/");
    EXPECT_EQ (panel.creditsButton.getButtonText(), utf8 ("Crédits"));
    EXPECT_EQ (panel.closeButton.getButtonText(), "Fermer");

    // An empty version is accepted and leaves the word with its trailing space.
    AboutPanel unknown ({});
    EXPECT_EQ (unknown.versionLabel.getText(), "Version ");

    ASSERT_TRUE (i18n::setLanguage ("en"));
    // A new panel is built after the switch, so its texts are made in English.
    AboutPanel english ("2.1");
    EXPECT_EQ (english.closeButton.getButtonText(), "Close");
    EXPECT_EQ (english.creditsButton.getButtonText(), "Credits");
}

TEST_F (About, LayoutAndPainting)
{
    AboutPanel panel ("1.0");
    struct Case
    {
        juce::Component& component;
        juce::Rectangle<int> bounds;
    };
    // The margin is 16 on all sides: 440 - 32 gives the width 408, and the buttons end at 424 and
    // 344. The version, publisher, legal and link rows follow each other every 26 pixels from 180
    // to 284.
    const Case cases[] = {
        { panel.productName, { 16, 142, 408, 34 } },    { panel.versionLabel, { 16, 180, 408, 26 } },
        { panel.publisherLabel, { 16, 206, 408, 26 } }, { panel.legalLabel, { 16, 232, 408, 26 } },
        { panel.webLink, { 16, 258, 408, 26 } },        { panel.creditsButton, { 16, 310, 140, 34 } },
        { panel.closeButton, { 314, 310, 110, 34 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.component.getBounds(), c.bounds) << "at y " << c.bounds.getY();
    EXPECT_EQ (banner::bannerArea (panel.getLocalBounds()), juce::Rectangle<int> (16, 16, 408, 110));

    const auto image = viewtest::snapshotAndKeep (panel);
    // Both points lie in the margin, so nothing but the background is drawn there.
    EXPECT_COLOUR_NEAR (image.getPixelAt (5, 5), juce::Colour (0xff1d2230));
    EXPECT_COLOUR_NEAR (image.getPixelAt (5, 350), juce::Colour (0xff1d2230));
    // The banner's cream, outside the logo (220 x 110, centred: x 110 to 330).
    EXPECT_COLOUR_NEAR (image.getPixelAt (40, 70), juce::Colour (0xfffaf7ef));
    EXPECT_COLOUR_NEAR (image.getPixelAt (400, 70), juce::Colour (0xfffaf7ef));
    // The logo's blue emblem on its left.
    EXPECT_TRUE (viewtest::near (image.getPixelAt (124, 70), juce::Colour (0xff2f6fe0), 24));
    // Label texts in the light colour, the link in the accent.
    EXPECT_COLOUR_NEAR (brightest (image, panel.productName.getBounds()), juce::Colour (0xffe9ebf1));
    // The link is searched for its colour rather than its brightest pixel, because the accent is a
    // given blue and not the lightest shade. One matching pixel is enough, and both loops stop
    // there.
    bool linkColour = false;
    const auto link = panel.webLink.getBounds();
    for (int y = link.getY(); y < link.getBottom() && !linkColour; ++y)
        for (int x = link.getX(); x < link.getRight() && !linkColour; ++x)
            linkColour = viewtest::near (image.getPixelAt (x, y), juce::Colour (0xff2f6fe0), 3);
    EXPECT_TRUE (linkColour);

    // Too small for anything: laid out all the same.
    panel.setSize (20, 20);
    EXPECT_TRUE (panel.webLink.getBounds().isEmpty());
    EXPECT_TRUE (banner::bannerArea (panel.getLocalBounds()).isEmpty());
    viewtest::snapshotAndKeep (panel, "-tiny");
}

TEST_F (About, ButtonsRunTheirCallbacks)
{
    AboutPanel panel ("1.0");
    // Calling an empty std::function throws, so this also shows that the panel installs its own
    // onClick and tests onCredits before calling it.
    panel.creditsButton.onClick(); // nothing installed: nothing happens
    int credits = 0, close = 0;
    panel.onCredits = [&] { ++credits; };
    panel.onClose = [&] { ++close; };
    // Calling onClick directly runs the handler at once, where triggerClick would need the message
    // loop.
    panel.creditsButton.onClick();
    EXPECT_EQ (credits, 1);
    EXPECT_EQ (close, 0);
    panel.closeButton.onClick();
    EXPECT_EQ (close, 1);
}

TEST (ProductLogo, IsEmbeddedAtItsSizeWithAlpha)
{
    const auto logo = banner::productLogo();
    ASSERT_TRUE (logo.isValid());
    // The proportions are two to one, which is why the logo fills 220 by 110 in the banner without
    // distortion.
    EXPECT_EQ (logo.getWidth(), 1774);
    EXPECT_EQ (logo.getHeight(), 887);
    EXPECT_TRUE (logo.hasAlphaChannel());
    // A corner pixel is checked besides the alpha channel, as an image can have the channel and
    // still be opaque throughout. The banner's cream has to show through around the logo.
    EXPECT_EQ (logo.getPixelAt (2, 2).getAlpha(), 0) << "a transparent ground";
}
