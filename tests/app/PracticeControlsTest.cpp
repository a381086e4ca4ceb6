/*
 * Checks the loop and tempo controls on their own, with small callbacks in place of the main
 * screen. Each control asks its callbacks for the current values when polled and repaints only if
 * the shown text or number has changed; its two buttons report a step of -1 or +1 through onStep.
 * Callbacks may be left unbound, and the tests cover that state too. Layout and colours are
 * checked at fixed sizes.
 */
#include "ControlSnapshot.h"

#include "app/mainscreen/LoopControl.h"
#include "app/mainscreen/TempoControl.h"
#include "i18n/Utf8.h"
#include "look/Theme.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Searches direct children only and returns null when no button has exactly this text.
juce::TextButton* button (juce::Component& control, const juce::String& text)
{
    for (auto* child : control.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
            return b;
    return nullptr;
}

// Written as UTF-8 bytes because the label is not the ASCII hyphen; searching for "-" would find
// no button.
const juce::String minus = mv::utf8 ("\xe2\x88\x92");
} // namespace

TEST (LoopControl, Label)
{
    struct Case
    {
        // An empty optional leaves the callback unbound, which is a different case from a callback
        // returning a default.
        std::optional<int> count, pass;
        std::optional<bool> endless;
        const char* label;
    };
    // Pass 1 still shows the count, and from pass 2 on the progress appears. A pass beyond the
    // count is held at it, so 5 of 3 reads "3 / 3". A count of 1 ignores the pass, and endless
    // overrides both.
    const Case cases[] = {
        { {}, {}, {}, "\xc3\x97 1" },   { 3, 1, false, "\xc3\x97 3" },
        { 3, 2, false, "2 / 3" },       { 3, 3, false, "3 / 3" },
        { 3, 5, {}, "3 / 3" },          { 1, 4, false, "\xc3\x97 1" },
        { 3, 2, true, "\xe2\x88\x9e" }, { {}, {}, true, "\xe2\x88\x9e" },
    };
    for (const auto& c : cases)
    {
        mv::LoopControl loop;
        if (c.count)
            loop.repeatCount = [n = *c.count] { return n; };
        if (c.pass)
            loop.currentPass = [k = *c.pass] { return k; };
        if (c.endless)
            loop.endless = [e = *c.endless] { return e; };
        EXPECT_EQ (loop.updateLabel(), mv::utf8 (c.label)) << c.label;
    }
}

TEST (LoopControl, RepaintsOnlyWhenTheLabelChanges)
{
    mv::LoopControl loop;
    int count = 1;
    loop.poll();
    EXPECT_EQ (loop.getShownLabel(), mv::utf8 ("\xc3\x97 1"));
    EXPECT_EQ (loop.getRepaintCount(), 1);

    // Captured by reference, so changing count below changes what the next poll sees. Two polls at
    // 2 cause a single repaint.
    loop.repeatCount = [&count] { return count; };
    loop.poll();
    EXPECT_EQ (loop.getRepaintCount(), 1); // still "× 1"
    count = 2;
    loop.poll();
    loop.poll();
    EXPECT_EQ (loop.getRepaintCount(), 2);
}

TEST (TempoControl, RepaintsOnlyWhenTheRoundedTempoChanges)
{
    mv::TempoControl control;
    // Before the first poll the value is -1, which no tempo rounds to, so even a first reading of
    // 0 counts as a change.
    EXPECT_EQ (control.getShownTempo(), -1);
    control.poll();
    EXPECT_EQ (control.getShownTempo(), 0); // nothing bound
    EXPECT_EQ (control.getRepaintCount(), 1);

    double tempo = 91.6;
    control.tempo = [&tempo] { return tempo; };
    control.poll();
    // Both 91.6 and 92.4 round to 92, so the second poll paints nothing.
    tempo = 92.4;
    control.poll();
    EXPECT_EQ (control.getShownTempo(), 92);
    EXPECT_EQ (control.getRepaintCount(), 2);

    // Not-a-number is shown as 0, like an unbound tempo.
    tempo = std::numeric_limits<double>::quiet_NaN();
    control.poll();
    EXPECT_EQ (control.getShownTempo(), 0);
}

TEST (TempoControl, StepTargets)
{
    // A step leads to the neighbouring multiple of 5, not 5 away: 92 goes to 90 or 95. On a
    // multiple it moves a full 5, a step of 0 rounds 94 down to 90, and 3 goes down to 0.
    const int cases[][3] = { // rounded tempo, step, target
                             { 92, -1, 90 }, { 92, +1, 95 }, { 90, -1, 85 }, { 90, +1, 95 },
                             { 94, 0, 90 },  { 3, -1, 0 },   { 0, +1, 5 }
    };
    for (const auto& c : cases)
        EXPECT_EQ (mv::tempoStepTarget (c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST (PracticeControls, ButtonsStepBackAndForth)
{
    mv::LoopControl loop;
    mv::TempoControl tempo;
    for (juce::Component* control :
         { static_cast<juce::Component*> (&loop), static_cast<juce::Component*> (&tempo) })
    {
        auto* less = button (*control, minus);
        auto* more = button (*control, "+");
        ASSERT_TRUE (less != nullptr && more != nullptr);
        // Calling onClick directly needs no mouse event or message loop.
        less->onClick(); // nothing bound: nothing happens

        std::vector<int> steps;
        // Refers to the steps of this pass of the loop, so the buttons must not be clicked once
        // the pass is over.
        const auto record = [&steps] (int d) { steps.push_back (d); };
        if (control == &loop)
            loop.onStep = record;
        else
            tempo.onStep = record;
        less->onClick();
        more->onClick();
        EXPECT_EQ (steps, (std::vector<int>{ -1, +1 }));

        control->setBounds (0, 0, 150, 40);
        EXPECT_EQ (less->getBounds(), juce::Rectangle<int> (0, 0, 40, 40));
        // The buttons are squares of the control's height at both ends: 150 - 40 = 110. At a width
        // of 60 the right one keeps only the 20 pixels left over.
        EXPECT_EQ (more->getBounds(), juce::Rectangle<int> (110, 0, 40, 40));
        control->setBounds (0, 0, 60, 40); // too narrow for two squares
        EXPECT_EQ (more->getBounds(), juce::Rectangle<int> (40, 0, 20, 40));
    }
    EXPECT_TRUE (button (loop, minus)->getTooltip().endsWith (minus + " 1"));
    EXPECT_TRUE (button (tempo, "+")->getTooltip().endsWith ("+ 5"));
}

TEST (PracticeControls, SnapshotColours)
{
    using apptest::near;
    // The frame is translucent, so the expected colour is the overlay blended with the background
    // the snapshot is taken over.
    const auto frameFill = apptest::snapshotBackground.overlaidWith (mv::theme::paperOverlay);

    // The loop arrow's lowest point lies at (1.42 h, 0.72 h).
    const auto loopPicture = [] (int count, bool endless)
    {
        mv::LoopControl loop;
        loop.repeatCount = [count] { return count; };
        loop.endless = [endless] { return endless; };
        return apptest::snapshotOver (loop, 200, 40);
    };
    const struct
    {
        int count;
        bool endless;
        juce::Colour icon;
    } loops[] = { { 1, false, mv::theme::ink },
                  { 2, false, mv::theme::accent },
                  { 1, true, mv::theme::accent } };
    for (const auto& c : loops)
    {
        const auto image = loopPicture (c.count, c.endless);
        EXPECT_TRUE (near (image.getPixelAt (150, 5), frameFill));
        // At a height of 40 the point is (56.8, 28.8), inside pixel (56, 28). One plain pass is
        // drawn in ink; several passes or endless looping use the accent colour.
        EXPECT_TRUE (near (image.getPixelAt (56, 28), c.icon)) << c.count << " " << c.endless;
    }

    mv::TempoControl tempo;
    tempo.tempo = [] { return 92.0; };
    const auto image = apptest::snapshotOver (tempo, 200, 40);
    EXPECT_TRUE (near (image.getPixelAt (150, 5), frameFill));
    EXPECT_TRUE (near (image.getPixelAt (56, 27), mv::theme::ink)); // the note head
}
