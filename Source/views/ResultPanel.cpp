/*
 * Turns the lesson, the counts and the optional providers into a few lines of text, sizes a card
 * around them and paints it. buildLines() is the single source: cardBoundsFor() measures its
 * texts, and paint() draws the same Lines inside those bounds. A row that is added must therefore
 * be added in three places, the widths, the height and the painting, or the text will not fit the
 * card.
 */
#include "ResultPanel.h"

#include "TextLineWidth.h"
#include "i18n/Translation.h"
#include "look/Theme.h"
#include "text/ScriptText.h"

namespace mv
{
ResultPanel::ResultPanel (const Lesson* lessonToShow, const Scoring* scoringToShow)
    : lesson (lessonToShow)
    , scoring (scoringToShow)
{
    // The panel covers more than the card, so clicks must pass through to the components behind
    // it.
    setInterceptsMouseClicks (false, false);
}

juce::Font ResultPanel::headlineFont() { return juce::Font (28.0f, juce::Font::bold); }
juce::Font ResultPanel::bodyFont() { return juce::Font (17.0f); }
juce::Font ResultPanel::hintFont() { return juce::Font (14.0f); }

ResultPanel::Lines ResultPanel::buildLines() const
{
    // Stands in when there is no scoring; it is declared before the reference below, which may
    // point to it until the function returns.
    const Scoring empty;
    const Scoring& counts = scoring != nullptr ? *scoring : empty;

    const int score = scoreProvider ? scoreProvider() : counts.percent();
    // At least one right note is required, otherwise a take with all counts at zero would pass as
    // perfect.
    const bool perfect = perfectProvider ? perfectProvider()
                                         : counts.right >= 1 && counts.missed == 0 && counts.wrong == 0
                                               && counts.offRhythm == 0;

    Lines lines;
    // The order matters: a negative score means nothing to judge and wins over perfect, and
    // perfect wins over the percentage. From 70 the headline is "Bravo !", at 69 it is the
    // encouraging one.
    if (score < 0)
        lines.headline = i18n::translate ("Aucune note à jouer avec cette main");
    else if (perfect)
        lines.headline = i18n::translate ("Parfait !");
    else if (score > 69)
        lines.headline = i18n::translate ("Bravo !");
    else
        lines.headline = i18n::translate ("Continue, ça vient !");
    if (score >= 0)
        lines.headline << "   " << score << " %";

    lines.counts << i18n::translate ("Notes justes : ") << counts.right << " / " << counts.expected
                 << i18n::translate ("   ·   Fausses notes : ") << counts.wrong;
    if (lesson != nullptr && lesson->mode == Lesson::realTimeMode)
        lines.counts << i18n::translate ("   ·   Ratées : ") << counts.missed;

    lines.rhythmJudged = counts.judgeRhythm != 0;
    if (lines.rhythmJudged)
        lines.rhythmLine =
            i18n::translateWithArgs ("Hors rythme : %1   (dont durée : %2)",
                                     { juce::String (counts.offRhythm), juce::String (counts.offDuration) });

    // A value of 0 is a real result and gets its line; a negative one leaves the text empty, which
    // the height and the painting both read as no line.
    if (improvisationProvider)
        if (const int value = improvisationProvider(); value >= 0)
            lines.improvisationLine =
                i18n::translateWithArgs ("Improvisation : %1 %", { juce::String (value) });

    lines.hint = i18n::translate ("« Recommencer » pour rejouer");
    return lines;
}

float ResultPanel::cardHeightFor (const Lines& lines)
{
    // The 150 covers the 14 pixels above the text and the rows of 50, 34 and 30 that are always
    // there, with 22 left at the bottom. Each optional line adds the 34 of its row.
    return 150.0f + (lines.rhythmJudged ? 34.0f : 0.0f)
           + (lines.improvisationLine.isNotEmpty() ? 34.0f : 0.0f);
}

juce::Rectangle<float> ResultPanel::cardBoundsFor (const Lines& lines, int width, int height)
{
    const int widest = std::max (
        { textLineWidth (headlineFont(), lines.headline), textLineWidth (bodyFont(), lines.counts),
          textLineWidth (bodyFont(), lines.rhythmLine), textLineWidth (bodyFont(), lines.improvisationLine),
          textLineWidth (hintFont(), lines.hint) });
    // The text is inset by 16 on each side in paint(), so 48 leaves 16 pixels to spare beyond the
    // widest line. In a component 1000 wide, a widest line of 552 gives a card of 600; in one 400
    // wide the card stops at 368.
    const float wanted = (float) widest + 48.0f;
    const float available = (float) width - 32.0f;
    // At least 480 px when there is room, never wider than the component minus 32 (nor negative).
    const float cardWidth =
        std::max (std::max (std::min (available, 480.0f), std::min (wanted, available)), 0.0f);
    const float cardHeight = cardHeightFor (lines);
    return { ((float) width - cardWidth) / 2.0f, ((float) height - cardHeight) / 2.0f, cardWidth,
             cardHeight };
}

juce::Rectangle<float> ResultPanel::cardBounds() const
{
    return cardBoundsFor (buildLines(), getWidth(), getHeight());
}

bool ResultPanel::isShowing() const
{
    return lesson != nullptr && lesson->finished && lesson->mode != Lesson::listenMode;
}

void ResultPanel::paint (juce::Graphics& g)
{
    if (!isShowing())
        return;

    const auto lines = buildLines();
    const auto card = cardBoundsFor (lines, getWidth(), getHeight());

    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillRoundedRectangle (card.translated (0.0f, 3.0f), 14.0f);
    g.setColour (theme::panelBackground);
    g.fillRoundedRectangle (card, 14.0f);

    auto content = juce::Rectangle<float> (card.getX() + 16.0f, card.getY() + 14.0f,
                                           std::max (card.getWidth() - 32.0f, 0.0f),
                                           std::max (card.getHeight() - 14.0f, 0.0f));

    // Each call cuts its strip off the top of content, so the order of the calls below is the
    // order on the card.
    const auto row = [&] (const juce::String& text, juce::Colour colour, const juce::Font& font,
                          float rowHeight, int maxLines)
    {
        const auto area = content.removeFromTop (std::min (content.getHeight(), rowHeight));
        g.setColour (colour);
        g.setFont (font);
        mv::text::drawFittedText (g, text, area.toNearestInt(), juce::Justification::centred, maxLines, 0.8f);
    };

    row (lines.headline, theme::ink, headlineFont(), 50.0f, 1);
    row (lines.counts, theme::ink, bodyFont(), 34.0f, 2);
    if (lines.rhythmJudged)
        row (lines.rhythmLine, theme::ink, bodyFont(), 34.0f, 2);
    if (lines.improvisationLine.isNotEmpty())
        row (lines.improvisationLine, theme::ink, bodyFont(), 34.0f, 1);
    row (lines.hint, theme::mutedInk, hintFont(), 30.0f, 1);
}
} // namespace mv
