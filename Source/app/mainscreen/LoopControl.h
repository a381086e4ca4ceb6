#pragma once

/** The loop control floating over the lesson views: how many times the piece is played in a
    row ("× 3", "2 / 3", or "∞" while it repeats without end), with a minus and a plus button.

    It knows nothing of the lesson: its owner sets the callbacks below and has them polled at
    each of its ticks; the control repaints only when its label changed. Message thread.
*/

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mv
{
class LoopControl : public juce::Component
{
public:
    std::function<int()> repeatCount; ///< passes wanted, 1 to 20; unset: 1
    std::function<int()> currentPass; ///< the pass now playing, from 1; unset: 1
    std::function<bool()> endless;    ///< true while the piece repeats without end; unset: false
    std::function<void (int)> onStep; ///< called with -1 or +1 by the buttons

    LoopControl();
    ~LoopControl() override;

    /** "∞" when endless; else "× n" before the second pass, then "k / n" (k no more than n). */
    juce::String updateLabel() const;

    /** The label last shown, empty before the first tick. */
    const juce::String& getShownLabel() const noexcept { return shownLabel; }

    /** How many times a tick found a new label and asked for a repaint. */
    int getRepaintCount() const noexcept { return repaintCount; }

    /** Looks at the owner's callbacks and repaints when the label changed. The owner's tick
        calls it (it runs at least four times a second); a test may call it at once. */
    void poll();

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    bool iconIsAccent() const;

    juce::TextButton minusButton, plusButton;
    juce::String shownLabel;
    int repaintCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopControl)
};
} // namespace mv
