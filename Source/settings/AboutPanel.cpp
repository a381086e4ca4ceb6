/*
 * Builds a fixed-size panel of centred labels, a web link and two buttons on a painted banner. The
 * constructor fills and shows the children, then sets the size, which makes JUCE call resized() to
 * place them. The version text is taken once, at construction. Clicks go out through onCredits and
 * onClose, which are looked up at click time, so the owner may set them after construction.
 */
#include "AboutPanel.h"

#include "ProductBanner.h"

#include "editor/PagePainting.h"
#include "i18n/Translation.h"
#include "look/MirroredLayout.h"

namespace mv
{
juce::String AboutPanel::webHost() { return editor::productWebAddress; }

// Derived from webHost(), so the link's caption and its target keep the same host.
juce::String AboutPanel::webAddress() { return "https://" + webHost() + "/"; }

AboutPanel::AboutPanel (const juce::String& version)
{
    const auto setUp = [this] (juce::Label& label, const juce::String& text, juce::Font font)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (font);
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, juce::Colour (banner::labelArgb));
        addAndMakeVisible (label);
    };
    setUp (productName, "Quenbrel Piano", juce::Font (22.0f, juce::Font::bold));
    setUp (versionLabel, i18n::translateWithArgs ("Version %1", { version }), juce::Font (15.0f));
    setUp (publisherLabel, i18n::translate ("Édité par l'équipe de Quenbrel Piano"), juce::Font (15.0f));
    setUp (legalLabel, i18n::translate ("© 2026 Quenbrel Piano. Tous droits réservés."), juce::Font (15.0f));

    // The false keeps the font at 15, like the lines above it; true would scale it to the row
    // height.
    webLink.setFont (juce::Font (15.0f), false, juce::Justification::centred);
    webLink.setColour (juce::HyperlinkButton::textColourId, juce::Colour (banner::linkArgb));
    addAndMakeVisible (webLink);

    creditsButton.setButtonText (i18n::translate ("Crédits"));
    closeButton.setButtonText (i18n::translate ("Fermer"));
    creditsButton.onClick = [this]
    {
        if (onCredits)
            onCredits();
    };
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (creditsButton);
    addAndMakeVisible (closeButton);

    setSize (panelWidth, panelHeight);
}

void AboutPanel::paint (juce::Graphics& g) { banner::paintPanelWithBanner (g, getLocalBounds()); }

void AboutPanel::resized()
{
    const layout::MirrorWhenDone mirrored (*this);
    auto inner = getLocalBounds().reduced (banner::inset);
    const int innerWidth = inner.getWidth();
    inner.removeFromTop (std::min (inner.getHeight(), 126));

    auto buttons = inner.removeFromBottom (std::min (inner.getHeight(), 34));
    // The close button takes its width first: with 200 pixels inside, it gets 110 and the credits
    // button the remaining 90.
    const int closeWidth = std::min (innerWidth, 110);
    closeButton.setBounds (buttons.removeFromRight (closeWidth));
    creditsButton.setBounds (buttons.withWidth (std::min (innerWidth - closeWidth, 140)));

    // The name, gap and four lines need 34 + 4 + 4 × 26 = 142 pixels; rows that no longer fit
    // shrink, down to zero height.
    auto middle = inner.withTrimmedBottom (10);
    productName.setBounds (middle.removeFromTop (std::min (middle.getHeight(), 34)));
    middle.removeFromTop (std::min (middle.getHeight(), 4));
    for (juce::Component* line : { (juce::Component*) &versionLabel, (juce::Component*) &publisherLabel,
                                   (juce::Component*) &legalLabel, (juce::Component*) &webLink })
        line->setBounds (middle.removeFromTop (std::min (middle.getHeight(), 26)));
}
} // namespace mv
