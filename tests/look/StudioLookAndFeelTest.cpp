#include "app/PrivateXServer.h"

#include "i18n/Translation.h"
#include "look/StudioLookAndFeel.h"
#include "text/ScriptTextEditor.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour background (0xff102030);
const juce::Colour face (0xff29384b);

/** Draws a button's background into an image filled with `background`. */
juce::Image drawButton (mv::StudioLookAndFeel& lf, juce::Button& button, juce::Colour colour,
                        bool highlighted, bool down, int imageWidth = 120, int imageHeight = 40)
{
    juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, true);
    juce::Graphics g (image);
    g.fillAll (background);
    lf.drawButtonBackground (g, button, colour, highlighted, down);
    return image;
}

juce::Image drawCombo (mv::StudioLookAndFeel& lf, juce::ComboBox& box, int width, int height)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);
    g.fillAll (background);
    lf.drawComboBox (g, width, height, false, 0, 0, width, height, box);
    return image;
}

/** Channel-wise closeness, for anti-aliased rounding. */
::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    const auto diff = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };
    if (diff (actual.getRed(), expected.getRed()) <= tolerance
        && diff (actual.getGreen(), expected.getGreen()) <= tolerance
        && diff (actual.getBlue(), expected.getBlue()) <= tolerance
        && diff (actual.getAlpha(), expected.getAlpha()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual.toDisplayString (true) << " instead of " << expected.toDisplayString (true);
}

juce::Colour over (juce::Colour top) { return background.overlaidWith (top); }

// JUCE connects to the X server once, when the first component asks for the desktop, and
// keeps that connection: the private server must be up before any test runs.
[[maybe_unused]] const bool displayEnvironment = apptest::startDisplayBeforeTests ("Focus");
} // namespace

TEST (StudioLookAndFeel, ButtonFaceFollowsItsState)
{
    struct Case
    {
        const char* what;
        bool enabled, highlighted, down;
        juce::Colour expected;
    };
    const Case cases[] = {
        { "normal", true, false, false, face },
        { "highlighted", true, true, false, face.brighter (0.12f) },
        { "down", true, false, true, face.darker (0.15f) },
        { "highlighted and down", true, true, true, face.brighter (0.12f).darker (0.15f) },
        { "disabled", false, false, false, over (face.withAlpha (0.45f)) },
    };
    mv::StudioLookAndFeel lf;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::TextButton button;
        button.setBounds (0, 0, 120, 40);
        button.setEnabled (c.enabled);
        const auto image = drawButton (lf, button, face, c.highlighted, c.down);
        EXPECT_TRUE (near (image.getPixelAt (60, 20), c.expected));
    }
    // The formulas as written out: brighter by a is 255 - (255 - v) / (1 + a), darker v / (1 + a).
    EXPECT_EQ (face.brighter (0.12f).getRed(), (juce::uint8) (255 - (255 - 0x29) / 1.12f));
    EXPECT_EQ (face.darker (0.15f).getBlue(), (juce::uint8) (0x4b / 1.15f));
}

TEST (StudioLookAndFeel, DisabledButtonKeepsItsOutline)
{
    // With a transparent face only the outline shows: white at 0.09 along the top edge.
    mv::StudioLookAndFeel lf;
    for (const bool enabled : { true, false })
    {
        juce::TextButton button;
        button.setBounds (0, 0, 120, 40);
        button.setEnabled (enabled);
        const auto image = drawButton (lf, button, juce::Colours::transparentBlack, false, false);
        EXPECT_TRUE (near (image.getPixelAt (60, 0), over (juce::Colours::white.withAlpha (0.09f))))
            << enabled;
        EXPECT_TRUE (near (image.getPixelAt (60, 20), background)) << enabled; // no focus ring
    }
}

TEST (StudioLookAndFeel, TinyWidgetsDrawWithoutFault)
{
    mv::StudioLookAndFeel lf;
    for (const auto& size : { juce::Point<int> (0, 0), { 1, 1 }, { 0, 30 }, { 30, 0 }, { 1, 40 }, { 3, 3 } })
    {
        juce::TextButton button;
        button.setBounds (0, 0, size.x, size.y);
        drawButton (lf, button, face, true, true, 8, 8);
        juce::ComboBox box;
        box.setBounds (0, 0, size.x, size.y);
        drawCombo (lf, box, size.x, size.y);
    }
    // Narrower than the chevron: it starts left of the box and is clipped.
    juce::ComboBox narrow;
    narrow.setBounds (0, 0, 15, 24);
    drawCombo (lf, narrow, 15, 24);
}

TEST (StudioLookAndFeel, ComboChevronKeepsItsDistanceFromTheRightEdge)
{
    mv::StudioLookAndFeel lf;
    const auto boxFill = lf.findColour (juce::ComboBox::backgroundColourId);
    const int height = 30;
    auto chevronSpan = [&] (int width)
    {
        juce::ComboBox box;
        box.setLookAndFeel (&lf);
        box.setBounds (0, 0, width, height);
        const auto image = drawCombo (lf, box, width, height);
        box.setLookAndFeel (nullptr);
        int left = width, right = -1;
        for (int y = 10; y < 20; ++y)           // rows around 0.45 h .. 0.58 h
            for (int x = 2; x < width - 2; ++x) // inside the outline
                if (!near (image.getPixelAt (x, y), boxFill, 24))
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                }
        return std::pair{ width - left, width - right };
    };
    const auto small = chevronSpan (60);
    const auto large = chevronSpan (240);
    EXPECT_EQ (small, large);
    EXPECT_NEAR (small.first, 23, 1);
    EXPECT_NEAR (small.second, 13, 1);
}

// In a right-to-left language the widgets are their own mirror images: the chevron keeps its
// distance from the left edge, the text of a combo box stands right of it, and a toggle's tick
// box stands right of its text.
TEST (StudioLookAndFeel, ArabicWidgetsAreMirrored)
{
    ASSERT_TRUE (mv::i18n::setLanguage ("ar"));
    mv::StudioLookAndFeel lf;
    const auto boxFill = lf.findColour (juce::ComboBox::backgroundColourId);
    juce::ComboBox box;
    box.setLookAndFeel (&lf);
    box.setBounds (0, 0, 120, 30);
    const auto image = drawCombo (lf, box, 120, 30);
    int left = 120, right = -1;
    for (int y = 10; y < 20; ++y)
        for (int x = 2; x < 118; ++x)
            if (!near (image.getPixelAt (x, y), boxFill, 24))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }
    EXPECT_NEAR (left, 13, 1);
    EXPECT_NEAR (right, 23, 1);
    lf.positionComboBoxText (box, *dynamic_cast<juce::Label*> (box.getChildComponent (0)));
    EXPECT_EQ (box.getChildComponent (0)->getBounds(), juce::Rectangle<int> (29, 1, 90, 28));
    box.setLookAndFeel (nullptr);

    juce::ToggleButton toggle (juce::String::fromUTF8 ("ÙØ¹Ù")); // "yes"
    toggle.setLookAndFeel (&lf);
    toggle.setBounds (0, 0, 200, 24);
    toggle.setToggleState (true, juce::dontSendNotification);
    juce::Image drawn (juce::Image::ARGB, 200, 24, true);
    {
        juce::Graphics g (drawn);
        g.fillAll (background);
        toggle.paintEntireComponent (g, false);
    }
    const auto inkIn = [&drawn] (int from, int to)
    {
        int count = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = from; x < to; ++x)
                count += near (drawn.getPixelAt (x, y), background, 40) ? 0 : 1;
        return count;
    };
    EXPECT_GT (inkIn (176, 197), 40); // the tick box, at the right
    EXPECT_EQ (inkIn (0, 24), 0);     // nothing where it stands in French
    toggle.setLookAndFeel (nullptr);
    mv::i18n::setLanguage ("fr");
}

// Keyboard focus needs a real window: these run on a private Xvfb.
TEST (StudioLookAndFeel, FocusRingWhenAChildHoldsTheFocus)
{
    juce::String error;
    const auto display = apptest::privateDisplay (error);
    ASSERT_TRUE (display.isNotEmpty()) << error;
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "no display " << display;

    mv::StudioLookAndFeel lf;
    juce::Component window;
    juce::TextButton button ("Jouer");
    juce::ComboBox box;
    juce::Component buttonChild, boxChild, elsewhere;
    for (auto* c : { &buttonChild, &boxChild, &elsewhere })
        c->setWantsKeyboardFocus (true);
    button.setWantsKeyboardFocus (false);
    window.setLookAndFeel (&lf); // as the main screen installs it on itself
    window.setBounds (0, 0, 400, 200);
    button.setBounds (10, 10, 120, 40);
    box.setBounds (10, 70, 160, 30);
    elsewhere.setBounds (300, 10, 40, 40);
    buttonChild.setBounds (100, 5, 10, 10);
    boxChild.setBounds (100, 5, 10, 10);
    button.addAndMakeVisible (buttonChild);
    box.addAndMakeVisible (boxChild);
    window.addAndMakeVisible (button);
    window.addAndMakeVisible (box);
    window.addAndMakeVisible (elsewhere);
    window.addToDesktop (0);
    window.setVisible (true);

    auto focus = [] (juce::Component& c)
    {
        for (int i = 0; i < 200 && !c.hasKeyboardFocus (false); ++i)
        {
            c.grabKeyboardFocus();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        return c.hasKeyboardFocus (false);
    };
    const juce::Colour ring (mv::StudioLookAndFeel::focusRingArgb);
    const auto outline = lf.findColour (juce::ComboBox::outlineColourId);

    ASSERT_TRUE (focus (buttonChild));
    EXPECT_TRUE (near (drawButton (lf, button, face, false, false).getPixelAt (2, 20), ring));
    EXPECT_TRUE (near (drawCombo (lf, box, 160, 30).getPixelAt (0, 15), outline));

    ASSERT_TRUE (focus (boxChild));
    EXPECT_TRUE (near (drawButton (lf, button, face, false, false).getPixelAt (2, 20), face));
    EXPECT_TRUE (near (drawCombo (lf, box, 160, 30).getPixelAt (0, 15), ring));

    // A focused 1-pixel button: the ring's rectangle shrinks to nothing, never below.
    juce::TextButton tiny;
    tiny.setBounds (200, 10, 1, 1);
    tiny.setWantsKeyboardFocus (true);
    window.addAndMakeVisible (tiny);
    ASSERT_TRUE (focus (tiny));
    drawButton (lf, tiny, face, false, false, 4, 4);

    ASSERT_TRUE (focus (elsewhere));
    EXPECT_TRUE (near (drawCombo (lf, box, 160, 30).getPixelAt (0, 15), outline));
    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);
}

// A value typed into a combo box or a slider's box is typed in a field of the text layer, and
// reaches the widget when the field closes.
TEST (StudioLookAndFeel, ValuesAreTypedInFieldsOfTheTextLayer)
{
    juce::String error;
    ASSERT_TRUE (apptest::privateDisplay (error).isNotEmpty()) << error;
    // The program's look and feel is every widget's default, as the application installs it.
    mv::StudioLookAndFeel lf;
    juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    juce::Component window;
    juce::ComboBox box;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    window.setBounds (0, 0, 400, 100);
    box.setEditableText (true);
    box.setBounds (10, 10, 160, 30);
    slider.setRange (0.0, 200.0, 1.0);
    slider.setBounds (10, 50, 300, 30);
    window.addAndMakeVisible (box);
    window.addAndMakeVisible (slider);
    window.addToDesktop (0);
    window.setVisible (true);

    auto* boxLabel = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (boxLabel, nullptr);
    boxLabel->showEditor();
    auto* typed = dynamic_cast<mv::text::ScriptTextEditor*> (boxLabel->getCurrentTextEditor());
    ASSERT_NE (typed, nullptr);
    typed->setText ("6/8", false);
    boxLabel->hideEditor (false);
    EXPECT_EQ (box.getText(), "6/8");

    slider.showTextBox();
    juce::Label* valueBox = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            valueBox = label;
    ASSERT_NE (valueBox, nullptr);
    EXPECT_NE (dynamic_cast<mv::text::ScriptTextEditor*> (valueBox->getCurrentTextEditor()), nullptr);
    slider.hideTextBox (true);

    window.removeFromDesktop();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
