// The look and feel's text drawing in a language the framework cannot draw: Japanese menu
// items, tooltips, buttons and toggles are shaped (the layout cache grows) and leave ink where
// their text goes.

#include "i18n/Translation.h"
#include "look/StudioLookAndFeel.h"
#include "text/ShapedTextCache.h"

#include <gtest/gtest.h>

namespace
{
// Brightness runs from 0 to 1, so faint smoothing at the edges is not counted: on black, a pixel
// at 0.25 is ignored and one at 0.8 counts. The right and bottom bounds are exclusive.
int inkIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (std::abs (image.getPixelAt (x, y).getBrightness() - background.getBrightness()) > 0.3f)
                ++count;
    return count;
}
} // namespace

TEST (ScriptWidgets, JapaneseWidgetTextsAreShapedAndDrawn)
{
    ASSERT_TRUE (mv::i18n::setLanguage ("ja"));
    mv::StudioLookAndFeel lookAndFeel;
    auto& cache = mv::text::ShapedTextCache::shared();
    const auto label = juce::String::fromUTF8 ("鍵盤の色分け");
    const auto black = juce::Colours::black;

    struct Case
    {
        const char* name;
        std::function<void (juce::Graphics&)> draw;
        juce::Rectangle<int> textArea;
    };
    juce::TextButton button (label);
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (200, 34);
    juce::ToggleButton toggle (label);
    toggle.setLookAndFeel (&lookAndFeel);
    toggle.setSize (200, 24);
    // Each text area leaves out the parts that could pass for text, such as the toggle's tick box
    // in the first 30 pixels.
    const Case cases[] = {
        { "menu item",
          [&] (juce::Graphics& g)
          {
              lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, false, false, label,
                                             {}, nullptr, nullptr);
          },
          { 30, 0, 170, 24 } },
        { "tooltip",
          [&] (juce::Graphics& g) { lookAndFeel.drawTooltip (g, label, 200, 24); },
          { 10, 2, 180, 20 } },
        { "button", [&] (juce::Graphics& g) { button.paintEntireComponent (g, false); }, { 10, 4, 180, 26 } },
        { "toggle", [&] (juce::Graphics& g) { toggle.paintEntireComponent (g, false); }, { 30, 0, 170, 24 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // As high as the tallest widget, the button; the others leave the last ten rows black.
        juce::Image image (juce::Image::RGB, 200, 34, true);
        juce::Graphics g (image);
        g.fillAll (black);
        // All the cases draw the same label, so without this a layout kept from one widget would
        // serve the next and the counter would not move.
        cache.clear();
        const auto before = cache.layoutsMade();
        c.draw (g);
        EXPECT_GT (cache.layoutsMade(), before);
        // The background is read from the top right corner of the text area, which the label is
        // taken not to reach. Ink is thus measured against the widget's own fill, not the black
        // below it.
        EXPECT_GT (inkIn (image, c.textArea, image.getPixelAt (c.textArea.getRight() - 1, c.textArea.getY())),
                   30);
    }
    button.setLookAndFeel (nullptr);
    toggle.setLookAndFeel (nullptr);
    // The language is shared by the whole program, so the tests that follow need it put back.
    mv::i18n::setLanguage ("fr");
}
