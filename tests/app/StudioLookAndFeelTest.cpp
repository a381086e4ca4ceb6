/*
 * Checks the colours a look-and-feel paints by drawing buttons and combo boxes into small
 * off-screen images and reading single pixels back. The drawing helpers call the look-and-feel
 * directly on a known opaque background, and near compares each sampled pixel with the expected
 * colour. Most tests need no window. The last one opens a window on a private X display, moves the
 * keyboard focus from child to child and draws again after the moves, since focus reaches the
 * drawing only through the component passed in.
 */
#include "PrivateXServer.h"

#include "app/StudioLookAndFeel.h"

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
    // The opaque fill comes first, so anything drawn translucent blends into an opaque pixel that
    // over() can predict.
    g.fillAll (background);
    lf.drawButtonBackground (g, button, colour, highlighted, down);
    return image;
}

juce::Image drawCombo (mv::StudioLookAndFeel& lf, juce::ComboBox& box, int width, int height)
{
    // An image needs at least one pixel each way, so an empty box still gets one, while
    // drawComboBox receives the real size, zero included.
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
    // Brightening must come before darkening: face's blue, 75, goes to 94 and then 81, while the
    // other order gives 65 and then 85, outside the tolerance of 1.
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
        // The enabled state reaches the drawing only through the button; highlighted and down are
        // plain arguments, so no mouse has to be simulated.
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
        // White at 0.09 is alpha 23 of 255, which lifts the background's red from 16 to about 38.
        // An outline dimmed by the disabled face's 0.45 would give about 25 and fail. The sample
        // sits mid-edge, clear of the rounded corners.
        EXPECT_TRUE (near (image.getPixelAt (60, 0), over (juce::Colours::white.withAlpha (0.09f))))
            << enabled;
        EXPECT_TRUE (near (image.getPixelAt (60, 20), background)) << enabled; // no focus ring
    }
}

TEST (StudioLookAndFeel, TinyWidgetsDrawWithoutFault)
{
    mv::StudioLookAndFeel lf;
    // No pixel is compared here: the test passes when every draw returns. Zero and one-pixel sides
    // are the sizes at which an inset rectangle would turn negative.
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
    // The chevron's left end lies about 23 pixels from the right edge, so here it falls near x =
    // 15 - 23 = -8.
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
        // Colours looked up through the box now come from lf, the same source as boxFill.
        box.setLookAndFeel (&lf);
        box.setBounds (0, 0, width, height);
        const auto image = drawCombo (lf, box, width, height);
        box.setLookAndFeel (nullptr);
        // These starting values make a missing chevron fail: with no pixel found the pair is (0,
        // width + 1), so widths 60 and 240 would give 61 and 241 and not compare equal.
        int left = width, right = -1;
        // At height 30 those fractions are y = 13.5 and 17.4, so ten rows leave a margin on both
        // sides. The wide tolerance of 24 skips pixels that anti-aliasing has only faintly tinted.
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
    // In the box 60 pixels wide, this puts the chevron from about x = 37 to x = 47.
    EXPECT_NEAR (small.first, 23, 1);
    EXPECT_NEAR (small.second, 13, 1);
}

// Keyboard focus needs a real window: these run on a private Xvfb.
TEST (StudioLookAndFeel, FocusRingWhenAChildHoldsTheFocus)
{
    juce::String error;
    const auto display = apptest::privateDisplay (error);
    ASSERT_TRUE (display.isNotEmpty()) << error;
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "no display " << display;

    // Declared before the components so that it outlives them, even when a failed ASSERT leaves
    // the test before the look-and-feel is detached.
    mv::StudioLookAndFeel lf;
    juce::Component window;
    juce::TextButton button ("Jouer");
    juce::ComboBox box;
    juce::Component buttonChild, boxChild, elsewhere;
    for (auto* c : { &buttonChild, &boxChild, &elsewhere })
        c->setWantsKeyboardFocus (true);
    // The button refuses focus itself, so a ring on it can only come from the child that holds the
    // focus.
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
    // Only a component showing on screen can take the focus, so the whole tree must be in a
    // visible desktop window before focus() is called.
    window.addToDesktop (0);
    window.setVisible (true);

    // The window system grants focus asynchronously, so this asks again and runs the event loop
    // between tries, up to 200 times 10 ms, or about two seconds. Passing false counts only the
    // component itself, not its children.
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
    // Two pixels in from the left edge, halfway down, is where the button's ring passes; without
    // focus the same pixel shows the plain face. The combo box is sampled at x = 0, where its ring
    // takes the outline's place.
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

    // With the focus outside the box, its edge must return to the outline colour: the ring follows
    // the current focus and does not stick.
    ASSERT_TRUE (focus (elsewhere));
    EXPECT_TRUE (near (drawCombo (lf, box, 160, 30).getPixelAt (0, 15), outline));
    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);
}
