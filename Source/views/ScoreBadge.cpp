/*
 * Draws the running score in a pill whose place depends only on the component's width and the
 * translated text. paint() asks currentScore() first and stops on a negative value, before any
 * geometry is worked out.
 */
#include "ScoreBadge.h"

#include "TextLineWidth.h"
#include "i18n/Translation.h"
#include "look/Theme.h"
#include "text/ScriptText.h"

namespace mv
{
ScoreBadge::ScoreBadge (const Lesson* lessonToShow, const Scoring* scoringToShow)
    : lesson (lessonToShow)
    , scoring (scoringToShow)
{
    setInterceptsMouseClicks (false, false);
}

int ScoreBadge::currentScore() const
{
    // An installed provider replaces the scoring entirely, even when it answers with a negative
    // score.
    if (scoreProvider)
        return scoreProvider();
    return scoring != nullptr ? scoring->percent() : -1;
}

juce::Font ScoreBadge::badgeFont() { return juce::Font (20.0f, juce::Font::bold); }

juce::Rectangle<int> ScoreBadge::badgeBounds() const
{
    const auto widest = i18n::translateWithArgs ("Score %1 %", { "100" });
    int w = std::max (textLineWidth (badgeFont(), widest) + 28, 120);
    // Keeps 12 pixels free on both sides. In a component 24 pixels wide or less the result is zero
    // or negative, which paint() checks before drawing.
    w = std::min (w, getWidth() - 24);
    return { getWidth() - 12 - w, 10, w, 34 };
}

juce::Colour ScoreBadge::colourFor (int score)
{
    if (score >= 70)
        return theme::success;
    if (score >= 40)
        return theme::warning;
    return theme::danger;
}

void ScoreBadge::paint (juce::Graphics& g)
{
    const int score = currentScore();
    if (score < 0 || (lesson != nullptr && lesson->finished))
        return;

    const auto pill = badgeBounds();
    if (pill.getWidth() <= 0)
        return;
    g.setColour (theme::panelBackground);
    g.fillRoundedRectangle (pill.toFloat(), 8.0f);

    g.setColour (colourFor (score));
    g.setFont (badgeFont());
    mv::text::drawFittedText (g, i18n::translateWithArgs ("Score %1 %", { juce::String (score) }),
                              { pill.getX() + 8, 10, std::max (pill.getWidth() - 16, 0), 34 },
                              juce::Justification::centred, 1, 0.7f);
}
} // namespace mv
