/*
 * Paints a dark panel with a rounded strip near its top that holds a logo decoded from the
 * embedded resources; painting takes the strip's rectangle from bannerArea.
 */
#include "ProductBanner.h"

#include "i18n/EmbeddedResources.h"

namespace mv::banner
{
juce::Image productLogo()
{
    // The lambda runs on the first call only, so a failed lookup or decode is kept as a null image
    // too.
    static const juce::Image logo = []
    {
        int size = 0;
        const auto* data = ImagesData::getNamedResource ("QuenbrelLogo_png", size);
        return data == nullptr ? juce::Image() : juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }();
    return logo;
}

juce::Rectangle<int> bannerArea (juce::Rectangle<int> bounds)
{
    // A 400 x 300 panel gives 368 x 110 at (16, 16); one only 100 high leaves a strip of 68.
    const auto inner = bounds.reduced (inset);
    return inner.withHeight (std::min (inner.getHeight(), bannerHeight));
}

void paintPanelWithBanner (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    g.fillAll (juce::Colour (backgroundArgb));
    const auto banner = bannerArea (bounds).toFloat();
    if (banner.isEmpty())
        return;
    g.setColour (juce::Colour (bannerArgb));
    g.fillRoundedRectangle (banner, 8.0f);

    const auto logo = productLogo();
    if (logo.isValid())
        g.drawImage (logo, banner,
                     juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
}
} // namespace mv::banner
