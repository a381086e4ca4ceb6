/*
 * Shows a lesson's level, subtitle and instruction as a card near the bottom of the component. The
 * texts are chosen and translated from the song first, then stored by the setter, which asks for a
 * repaint. Painting takes the card's rectangle from the same stored texts, so size and content
 * agree, then cuts it from the top into header row, gap and body. In right-to-left languages the
 * header order and the alignment are mirrored.
 */
#include "app/mainscreen/LessonIntro.h"

#include "i18n/Translation.h"
#include "practice/improvisation/Frame.h"
#include "song/Song.h"
#include "text/ScriptText.h"

#include <cmath>

namespace mv
{
namespace
{
// Used both to measure the body and to draw it; the two must stay equal or the card's height no
// longer fits its text.
constexpr float bodyFontHeight = 15.0f;
constexpr float headerHeight = 26.0f;
constexpr int maxBodyLines = 4;

const juce::Colour cardFill (0xf01b2839);
const juce::Colour cardOutline (juce::Colour (0xff75adff).withAlpha (0.6f));
const juce::Colour pillFill (0xff2f6fd6);
const juce::Colour titleColour (0xfff0f4fa);
const juce::Colour bodyColour (0xffd5deea);

juce::String translated (const juce::String& text)
{
    return text.isEmpty() ? juce::String() : i18n::translate (text.toRawUTF8());
}
} // namespace

// Clicks pass through the card to whatever lies beneath it.
LessonIntro::LessonIntro() { setInterceptsMouseClicks (false, false); }

// Takes texts as they are to be shown; translation has already happened in lessonIntroTexts.
void LessonIntro::setTexts (const Texts& texts)
{
    tag = texts.tag;
    title = texts.title;
    body = texts.body;
    repaint();
}

bool LessonIntro::hasText() const noexcept
{
    return tag.isNotEmpty() || title.isNotEmpty() || body.isNotEmpty();
}

juce::Rectangle<float> LessonIntro::cardBounds() const
{
    if (!hasText())
        return {};

    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());
    // At most 620 wide, with 12 pixels free on each side: a component 600 wide gives a card of
    // 576.
    const float cardWidth = juce::jmin (620.0f, W - 24.0f);

    int lines = 0;
    if (body.isNotEmpty())
    {
        const auto oneLine = mv::text::lineWidth (juce::Font (bodyFontHeight), body);
        // Estimates the lines from the text's width on a single line, divided by the card's width
        // less 16 pixels of padding a side. A text 1000 wide in a 620 card gives 1000 / 588,
        // rounded up to 2. The floor of 1 keeps the divisor positive in a very narrow component.
        lines = juce::jlimit (1, maxBodyLines,
                              static_cast<int> (std::ceil (oneLine / juce::jmax (cardWidth - 32.0f, 1.0f))));
    }

    const bool hasHeader = tag.isNotEmpty() || title.isNotEmpty();
    const float header = hasHeader ? headerHeight : 0.0f;
    const float gap = hasHeader && lines > 0 ? 8.0f : 0.0f;
    // The 24 is the 12 pixels of padding above and below that paint() removes. A header and two
    // body lines give 26 + 24 + 8 + 40 = 98. The cap keeps the top edge inside: at height 80 the
    // card is 64 high and starts at 4.
    const float cardHeight =
        juce::jmin (header + 24.0f + gap + 20.0f * static_cast<float> (lines), H - 16.0f);

    // In a component narrower than 24 pixels the width is negative, and paint() draws nothing.
    return { (W - cardWidth) / 2.0f, H - cardHeight - 12.0f, cardWidth, cardHeight };
}

void LessonIntro::paint (juce::Graphics& g)
{
    const auto card = cardBounds();
    // Also ends here when there is no text, since the card is then an empty rectangle.
    if (!(card.getWidth() > 0.0f && card.getHeight() > 0.0f))
        return;

    g.setColour (cardFill);
    g.fillRoundedRectangle (card, 12.0f);
    g.setColour (cardOutline);
    g.drawRoundedRectangle (card.reduced (0.5f), 12.0f, 1.2f);

    const bool rightToLeft = i18n::isRightToLeft();
    auto content = card.reduced (16.0f, 12.0f);
    const bool hasHeader = tag.isNotEmpty() || title.isNotEmpty();
    auto headerRow =
        content.removeFromTop (hasHeader ? juce::jmin (content.getHeight(), headerHeight) : 0.0f);

    if (tag.isNotEmpty())
    {
        const juce::Font tagFont (14.0f, juce::Font::bold);
        // The pill is 22 wider than its text and 20 of that is kept as padding, so an uncut tag
        // has 2 pixels to spare. The cap at the row's width lets a very long tag take the whole
        // row, leaving no room for the title.
        const float pillWidth = juce::jmin (mv::text::lineWidth (tagFont, tag) + 22.0f, headerRow.getWidth());
        const auto pill =
            rightToLeft ? headerRow.removeFromRight (pillWidth) : headerRow.removeFromLeft (pillWidth);
        g.setColour (pillFill);
        g.fillRoundedRectangle (pill, 13.0f);
        g.setColour (juce::Colours::white);
        g.setFont (tagFont);
        // Inside the padding the width was given, so that a cut tag stays off the round ends.
        mv::text::drawText (g, tag, pill.reduced (10.0f, 0.0f), juce::Justification::centred, true);

        // Taken from the side the pill was on, so the title starts clear of it in either
        // direction.
        const float gapWidth = juce::jmin (headerRow.getWidth(), 10.0f);
        if (rightToLeft)
            headerRow.removeFromRight (gapWidth);
        else
            headerRow.removeFromLeft (gapWidth);
    }

    if (title.isNotEmpty())
    {
        g.setColour (titleColour);
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        mv::text::drawFittedText (
            g, title, headerRow.toNearestInt(),
            rightToLeft ? juce::Justification::centredRight : juce::Justification::centredLeft, 1, 0.85f);
    }

    if (body.isNotEmpty())
    {
        // The same 8 pixels cardBounds() counted between header and body.
        if (hasHeader)
            content.removeFromTop (juce::jmin (content.getHeight(), 8.0f));
        g.setColour (bodyColour);
        g.setFont (juce::Font (bodyFontHeight));
        mv::text::drawFittedText (g, body, content.toNearestInt(),
                                  rightToLeft ? juce::Justification::topRight : juce::Justification::topLeft,
                                  maxBodyLines, 0.9f);
    }
}

LessonIntro::Texts lessonIntroTexts (const Song& song)
{
    LessonIntro::Texts texts;
    texts.tag = translated (song.levelText);
    texts.title = translated (song.subtitle);
    // The song's own instruction comes first; the improvisation frame's prompt stands in only when
    // that is empty. With neither, the body stays empty and the card has no body lines.
    if (song.instructions.isNotEmpty())
        texts.body = translated (song.instructions);
    else if (song.improFrame != nullptr)
        texts.body = translated (song.improFrame->prompt);
    return texts;
}
} // namespace mv
