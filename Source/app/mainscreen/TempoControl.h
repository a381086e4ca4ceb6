#pragma once

/** The tempo control floating over the lesson views: a quarter note, "= 92", and a minus and a
    plus button that move the tempo in steps of 5 beats per minute.

    Like the loop control it only polls its owner's callbacks (at each of the owner's ticks) and
    repaints when the rounded tempo changed. Message thread.
*/

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mv
{
/** The tempo one step aims at from the rounded tempo e: the next multiple of 5 below e (e
    itself counts when it is one) for a step below 1, the next multiple of 5 above e otherwise.
    From 92: 90 and 95; from 90: 85 and 95. */
int tempoStepTarget (int roundedTempo, int step) noexcept;

class TempoControl : public juce::Component
{
public:
    std::function<double()> tempo;    ///< the tempo now played, in beats per minute; unset: 0
    std::function<void (int)> onStep; ///< called with -1 or +1 by the buttons

    TempoControl();
    ~TempoControl() override;

    /** The rounded tempo last shown; -1 before the first tick. */
    int getShownTempo() const noexcept { return shownTempo; }

    /** How many times a tick found a new tempo and asked for a repaint. */
    int getRepaintCount() const noexcept { return repaintCount; }

    /** Looks at the owner's callbacks and repaints when the label changed. The owner's tick
        calls it (it runs at least four times a second); a test may call it at once. */
    void poll();

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    int roundedTempo() const;

    juce::TextButton minusButton, plusButton;
    int shownTempo = -1;
    int repaintCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoControl)
};
} // namespace mv
