/*
 * Works out where the captions of a piano key go, as rectangles and font sizes, and draws nothing
 * itself. An expected key is filled from both ends: the badge and then the hand mark take space
 * from the top, the name takes the bottom, and the finger disc gets what remains between them.
 * Each step reads the height left by the earlier ones, so their order matters.
 */
#include "KeyCaptions.h"

#include "text/ScriptText.h"

#include <algorithm>

namespace mv::keycaptions
{
juce::Font badgeFont() { return juce::Font (11.0f, juce::Font::bold); }

juce::Font handMarkFont() { return juce::Font (9.5f, juce::Font::bold); }

juce::Font nameFont (float size) { return juce::Font (size, juce::Font::bold); }

juce::Font fingerFont (float disc) { return juce::Font (0.7f * disc, juce::Font::bold); }

Badge layoutBadge (juce::Rectangle<float> area, const juce::String& caption)
{
    Badge badge;
    if (caption.isEmpty() || area.getHeight() < 19.0f)
        return badge;

    const float width = std::max (mv::text::lineWidth (badgeFont(), caption) + 6.0f, 14.0f);
    // A caption too wide for the key is dropped whole, neither shrunk nor cut.
    if (width > area.getWidth() - 2.0f)
        return badge;

    badge.shown = true;
    badge.box = { area.getCentreX() - width / 2.0f, area.getY() + 3.0f, width, 15.0f };
    badge.usedHeight = 20.0f;
    return badge;
}

ExpectedCaptions layoutExpectedCaptions (juce::Rectangle<float> key, float corner, float contentTop,
                                         const ExpectedCaptionRequest& request)
{
    const float x = key.getX(), y = key.getY(), w = key.getWidth(), h = key.getHeight();

    ExpectedCaptions out;
    out.corner = corner;
    out.outline = { x + 1.5f, y + 1.5f, std::max (w - 3.0f, 0.0f), std::max (h - 3.0f, 0.0f) };

    float top = std::max (contentTop, y);
    float avail = std::max (y + h - top, 0.0f);

    out.badge = layoutBadge ({ x, top, w, avail }, request.caption);
    // A shown badge asks for 20 but is accepted from a height of 19, so the cap keeps the
    // remaining height from going below zero.
    const float badgeHeight = std::min (out.badge.usedHeight, avail);
    top += badgeHeight;
    avail -= badgeHeight;

    if (request.underFallingNotes)
        return out;

    // The name sits at the bottom of the key.
    float nameSpace = 0.0f;
    if (request.name.isNotEmpty())
    {
        float size = std::clamp (std::min (0.28f * avail, 0.5f * w), 9.0f, 17.0f);
        const float textWidth = mv::text::lineWidth (nameFont (size), request.name);
        const float room = std::max (w - 4.0f, 4.0f);
        // Shrinks in proportion to the overflow: size 12 with text 30 wide in a room of 20 gives
        // 8. Below 7 it stops shrinking, so a long name can still be wider than the key.
        if (textWidth > room)
            size = std::max (size * room / textWidth, 7.0f);

        const float above = std::max (avail - 4.0f, 0.0f);
        const float t = std::min (above, size + 3.0f);
        out.hasName = true;
        out.nameSize = size;
        out.nameBox = { x, top + above - t, w, t };
        // The text box's size + 3, the 4 left free under it and a gap of 2.
        nameSpace = size + 9.0f;
    }

    const bool fingerAsked = request.finger >= 1 && request.finger <= 5;

    // The hand mark takes the top, and only when the name (and a finger) still fit below it.
    float markSpace = 0.0f;
    if (request.handMark.isNotEmpty())
    {
        const float pill = mv::text::lineWidth (handMarkFont(), request.handMark) + 8.0f;
        // The 18 is the mark's 15 plus the 3 above the disc, so a finger keeps at least 12 of
        // height, enough for the smallest disc of 9.
        const float needed = nameSpace + 18.0f + (fingerAsked ? 12.0f : 0.0f);
        if (w - 3.0f >= pill && avail >= needed)
        {
            out.hasHandMark = true;
            out.handMarkBox = { x + w / 2.0f - pill / 2.0f, top + 3.0f, pill, 13.0f };
            markSpace = 15.0f;
        }
    }

    if (fingerAsked)
    {
        const float free = std::max (std::max (avail - markSpace - 3.0f, 0.0f) - nameSpace, 0.0f);
        const float size = std::min ({ 46.0f, 0.82f * w, free });
        if (size >= 9.0f)
        {
            out.hasFinger = true;
            out.disc = { x + w / 2.0f - size / 2.0f, top + markSpace + 3.0f + free / 2.0f - size / 2.0f, size,
                         size };
        }
    }

    return out;
}
} // namespace mv::keycaptions
