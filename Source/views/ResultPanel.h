#pragma once

/** The card shown when a piece has ended: a headline that depends on the score, the counts of
    right, wrong and (in real time) missed notes, a rhythm line when rhythm is judged, an
    improvisation line when the take has an assessment, and a hint to play again.

    It draws only while the lesson has finished and is not in listening mode, and keeps nothing
    between paints: buildLines() and cardBounds() are recomputed from the lesson, the scoring
    and the providers each time. The main screen owns it, installs the providers, repaints it
    after every tick, and passes cardBounds() to the celebration so that the stars stand clear
    of the card.

    Message thread only. */

#include "practice/Lesson.h"
#include "practice/Scoring.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mv
{
class ResultPanel : public juce::Component
{
public:
    ResultPanel (const Lesson* lesson, const Scoring* scoring);

    /** The take's score, -1 when there is nothing to judge; when empty, the scoring's percent. */
    std::function<int()> scoreProvider;
    /** Whether the take is perfect; when empty, worked out from the counts. */
    std::function<bool()> perfectProvider;
    /** The improvisation assessment in per cent, -1 for none; when empty, no such line. */
    std::function<int()> improvisationProvider;
    const Lesson* lesson;
    const Scoring* scoring;

    struct Lines
    {
        juce::String headline, counts, rhythmLine, improvisationLine, hint;
        bool rhythmJudged = false;
    };

    Lines buildLines() const;

    /** The card for the current lines, centred in this component's bounds. */
    juce::Rectangle<float> cardBounds() const;

    /** Card geometry for given lines and component size. */
    static juce::Rectangle<float> cardBoundsFor (const Lines& lines, int width, int height);

    /** 150, + 34 with a rhythm line, + 34 with an improvisation line. */
    static float cardHeightFor (const Lines& lines);

    static juce::Font headlineFont();
    static juce::Font bodyFont();
    static juce::Font hintFont();

    /** True when the card is drawn now. */
    bool isShowing() const;

    void paint (juce::Graphics& g) override;
};
} // namespace mv
