#pragma once

/** The overview of the 88 keys in the keyboard panel's control bar: the song's range, octave
    ticks and the part of the keyboard in view, which a click centres and a drag moves (keeping
    where it was grabbed). Positions are in white keys (0..52). Message thread only. */

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mv
{
class KeyboardRangeStrip : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** The centre asked for the visible part, in white keys. */
    std::function<void (double centre)> onScroll;
    std::function<void()> onScrollEnd;

    /** Stores the view and the song range (white keys) and repaints only when one changed. */
    void setView (double start, double width, bool hasRange, double low, double high);

    double viewStart = 0.0;
    double viewWidth = 52.0;
    bool hasSongRange = false;
    double songLow = 0.0, songHigh = 0.0;
    double grabOffset = 0.0;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** What a press at x (pixels) does, as mouseDown: sets the grab offset and scrolls. */
    void pressAt (float x);
    void dragTo (float x);

private:
    double keysAt (float x) const;
};

/** A scroll arrow of the keyboard panel: a text button with a triangle pointing left (toward
    the bass) or right. */
class ScrollArrowButton : public juce::TextButton
{
public:
    explicit ScrollArrowButton (bool pointsRightward)
        : pointsRight (pointsRightward)
    {
    }

    bool pointsRight;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};
} // namespace mv
