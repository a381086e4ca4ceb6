#pragma once

/** The pill at the top right of its bounds that shows the running score of a take
    ("Score 87 %"), green from 70, orange from 40, red below. It draws nothing when there is
    nothing to judge yet (score -1) or once the lesson has finished, when the result card takes
    over. Paints only, from the lesson, the scoring and the provider; the main screen owns it,
    gives it the component ID "scoreBadge" and repaints it after every tick.

    Message thread only. */

#include "practice/Lesson.h"
#include "practice/Scoring.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mv
{
class ScoreBadge : public juce::Component
{
public:
    ScoreBadge (const Lesson* lesson, const Scoring* scoring);

    /** The score to show; when empty, the scoring's percent. */
    std::function<int()> scoreProvider;
    const Lesson* lesson;
    const Scoring* scoring;

    /** The score shown now, -1 for none. */
    int currentScore() const;

    /** The pill for the current width (its width is measured for "100" so that it keeps its
        size as the score changes). */
    juce::Rectangle<int> badgeBounds() const;

    /** Pixels from the top of its bounds that the pill covers, with a little air: the staff
        score keeps its notes below them. */
    static constexpr float coveredTop = 10.0f + 34.0f + 4.0f;

    /** Success from 70, warning from 40, danger below. */
    static juce::Colour colourFor (int score);

    static juce::Font badgeFont();

    void paint (juce::Graphics& g) override;
};
} // namespace mv
