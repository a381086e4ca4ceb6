#include "ScoreView.h"
#include "text/ScriptText.h"

#include "app/Theme.h"
#include "i18n/Translation.h"

#include <algorithm>
#include <cmath>

namespace mv
{
namespace
{
constexpr juce::juce_wchar trebleClefCharacter = 0x1D11E;
constexpr juce::juce_wchar bassClefCharacter = 0x1D122;

juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }
} // namespace

ScoreView::ScoreView (const Lesson* lessonShown)
    : lesson (lessonShown)
    , palette (&keycolours::defaultPalette())
{
    setOpaque (true);
}

ScoreView::Layout ScoreView::computeLayout() const
{
    const bool pedal = lesson != nullptr && lesson->hasPedalNotes;
    const int fifths = lesson != nullptr ? lesson->song.keyFifths : 0;
    return scorenotation::computeLayout ((float) getWidth(), (float) getHeight(), pedal, fifths,
                                         scoreOptions.accidentals);
}

float ScoreView::noteY (int pitch, int hand, int alteration) const
{
    return computeLayout().noteY (scorenotation::stepNumber (pitch, alteration), hand);
}

float ScoreView::staffBottom (int hand) const { return computeLayout().staffBottom (hand); }

//==============================================================================
bool ScoreView::clefTypefaceAvailable()
{
    // An unknown name is answered by a default face, with a placeholder box for both glyphs:
    // only FreeSerif itself has the clefs.
    const juce::Font font (clefTypefaceName, 100.0f, juce::Font::plain);
    const auto typeface = font.getTypefacePtr();
    return typeface != nullptr && typeface->getName() == clefTypefaceName;
}

ScoreView::ClefGlyph ScoreView::makeClefGlyph (juce::juce_wchar character)
{
    ClefGlyph glyph;
    if (!clefTypefaceAvailable())
        return glyph;

    const juce::Font font (clefTypefaceName, 100.0f, juce::Font::plain);
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, juce::String::charToString (character), 0.0f, 0.0f);
    arrangement.createPath (glyph.outline);

    const auto bounds = glyph.outline.getBounds();
    if (bounds.getHeight() <= 0.0f)
        return glyph;
    glyph.outline.applyTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getY())
                                      .scaled (1.0f / bounds.getHeight()));
    if (character != bassClefCharacter)
        return glyph;

    // The bass clef's two dots are its smallest sub-paths: they straddle the F line one line
    // spacing apart.
    std::vector<juce::Rectangle<float>> parts;
    juce::Path part;
    const auto flush = [&]
    {
        if (!part.isEmpty())
            parts.push_back (part.getBounds());
        part.clear();
    };
    for (juce::Path::Iterator it (glyph.outline); it.next();)
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                flush();
                part.startNewSubPath (it.x1, it.y1);
                break;
            case juce::Path::Iterator::lineTo:
                part.lineTo (it.x1, it.y1);
                break;
            case juce::Path::Iterator::quadraticTo:
                part.quadraticTo (it.x1, it.y1, it.x2, it.y2);
                break;
            case juce::Path::Iterator::cubicTo:
                part.cubicTo (it.x1, it.y1, it.x2, it.y2, it.x3, it.y3);
                break;
            case juce::Path::Iterator::closePath:
                part.closeSubPath();
                break;
        }
    }
    flush();
    if (parts.size() < 3)
        return glyph;

    std::stable_sort (parts.begin(), parts.end(),
                      [] (const auto& a, const auto& b)
                      { return a.getWidth() * a.getHeight() < b.getWidth() * b.getHeight(); });
    auto upper = parts[0], lower = parts[1];
    if (upper.getCentreY() > lower.getCentreY())
        std::swap (upper, lower);
    const float c1 = upper.getCentreY(), c2 = lower.getCentreY();
    if (upper.getHeight() < c2 - c1)
    {
        glyph.anchor = (c1 + c2) / 2.0f;
        glyph.space = c2 - c1;
    }
    return glyph;
}

juce::Rectangle<float> ScoreView::clefBounds (const ClefGlyph& glyph, float lineY, float above, float below,
                                              float step)
{
    const float x = 2.8f * step;
    if (glyph.space > 0.0f)
    {
        const float scale = 2.0f * step / glyph.space;
        return { x, lineY - scale * glyph.anchor, scale * glyph.outline.getBounds().getWidth(), scale };
    }
    const float scale = 2.0f * (above + below) * step;
    return { x, lineY - 2.0f * above * step, scale * glyph.outline.getBounds().getWidth(), scale };
}

void ScoreView::drawClef (juce::Graphics& g, const ClefGlyph& glyph, float lineY, float above, float below,
                          float step)
{
    if (glyph.outline.isEmpty())
        return;
    const auto box = clefBounds (glyph, lineY, above, below, step);
    const float scale = box.getHeight();
    g.fillPath (glyph.outline, juce::AffineTransform::scale (scale).translated (box.getX(), box.getY()));
}

//==============================================================================
void ScoreView::paint (juce::Graphics& g)
{
    g.fillAll (theme::paper);
    if (lesson == nullptr)
        return;

    if (trebleClefGlyph.outline.isEmpty())
    {
        trebleClefGlyph = makeClefGlyph (trebleClefCharacter);
        bassClefGlyph = makeClefGlyph (bassClefCharacter);
    }

    const auto layout = computeLayout();
    const double position = lesson->position;
    const double first = layout.firstBeat (position);
    const double last = layout.lastBeat (position, (float) getWidth());

    drawStaffLines (g, layout);
    drawBarLines (g, layout, first, last);
    drawRests (g, layout, first, last);
    drawNotes (g, layout, first, last);
    drawMarks (g, layout, first, last);
    drawNowBand (g, layout);

    // The margin covers the notes that scrolled past the note area. Its staff lines are drawn
    // again inside the margin only: across the note area they would cross the note heads and
    // darken the lines already there.
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (juce::Rectangle<float> (0.0f, 0.0f, layout.noteLeft, (float) getHeight())
                                .getSmallestIntegerContainer());
        g.fillAll (theme::paper);
        drawStaffLines (g, layout);
        drawMarginFurniture (g, layout);
    }
    drawCountInOrHint (g, layout);
}

void ScoreView::drawStaffLines (juce::Graphics& g, const Layout& layout) const
{
    g.setColour (theme::faintInk);
    const float step = layout.step;
    const auto lines = [&] (float bottom)
    {
        for (int i = 0; i < 5; ++i)
            g.fillRect (2.0f * step, bottom - 2.0f * (float) i * step - 0.6f,
                        (float) getWidth() - 2.0f * step, 1.2f);
    };
    lines (layout.trebleBottom);
    lines (layout.bassBottom);
    if (layout.pedalStaff)
        lines (layout.pedalBottom);
}

void ScoreView::drawBarLines (juce::Graphics& g, const Layout& layout, double first, double last) const
{
    const double barLength = lesson->song.beatsPerBar();
    if (!(barLength > 0.0))
        return;
    g.setColour (theme::faintInk);
    const float top = layout.trebleBottom - 8.0f * layout.step;
    const float bottom = layout.lowestBottom();
    for (auto i = std::max (0.0, std::ceil (first / barLength)); i * barLength <= last; i += 1.0)
        g.fillRect (layout.xOf (i * barLength, lesson->position) - 0.8f * layout.step, top, 1.4f,
                    bottom - top);
}

void ScoreView::drawMarginFurniture (juce::Graphics& g, const Layout& layout)
{
    const float step = layout.step;
    g.setColour (theme::ink);
    const float top = layout.trebleBottom - 8.0f * step;
    g.fillRect (2.0f * step, top, 2.0f, layout.lowestBottom() - top);

    drawClef (g, trebleClefGlyph, layout.trebleBottom - 2.0f * step, trebleAbove, trebleBelow, step);
    drawClef (g, bassClefGlyph, layout.bassBottom - 6.0f * step, bassAbove, bassBelow, step);
    drawKeySignature (g, layout, layout.trebleBottom, true);
    drawKeySignature (g, layout, layout.bassBottom, false);
    if (layout.pedalStaff)
        drawKeySignature (g, layout, layout.pedalBottom, false);
    drawTimeSignature (g, layout, layout.trebleBottom);
    drawTimeSignature (g, layout, layout.bassBottom);
    drawTempoMark (g, layout);

    if (layout.pedalStaff)
    {
        drawClef (g, bassClefGlyph, layout.pedalBottom - 6.0f * step, bassAbove, bassBelow, step);
        drawTimeSignature (g, layout, layout.pedalBottom);
        g.setColour (theme::ink);
        g.setFont (boldFont (juce::jlimit (10.0f, 15.0f, 1.7f * step)));
        mv::text::drawText (
            g, i18n::translate ("Pédale"),
            juce::Rectangle<float> (2.4f * step, layout.pedalBottom - 12.0f * step, 6.0f * step, 2.4f * step),
            juce::Justification::centred, true);
    }
}

void ScoreView::drawKeySignature (juce::Graphics& g, const Layout& layout, float bottom,
                                  bool trebleStaff) const
{
    if (layout.keyWidth <= 0.0f)
        return;
    static constexpr int sharpSteps[] = { 38, 35, 39, 36, 33, 37, 34 };
    static constexpr int flatSteps[] = { 34, 37, 33, 36, 32, 35, 31 };
    const int fifths = lesson->song.keyFifths;
    const bool sharps = fifths > 0;
    const int count = std::min (std::abs (fifths), 7);
    const float step = layout.step;
    const int r = trebleStaff ? 30 : 32;
    g.setColour (theme::ink);
    for (int i = 0; i < count; ++i)
    {
        const int t = sharps ? sharpSteps[i] : flatSteps[i];
        const float x = 9.0f * step + (float) i * 1.7f * step + (sharps ? 2.3f : 1.9f) * step;
        drawAccidental (g, sharps ? 1 : -1, x, bottom - (float) (t - r) * step, step);
    }
}

void ScoreView::drawTimeSignature (juce::Graphics& g, const Layout& layout, float bottom) const
{
    const float step = layout.step;
    const float left = 9.0f * step + layout.keyWidth;
    const float width = layout.noteLeft - 0.8f * step - left;
    g.setColour (theme::ink);
    g.setFont (boldFont (5.4f * step));
    const auto& song = lesson->song;
    mv::text::drawText (g, juce::String (song.timeSignatureNumerator()),
                        juce::Rectangle<float> (left, bottom - 8.0f * step, width, 4.0f * step),
                        juce::Justification::centred, false);
    mv::text::drawText (g, juce::String (song.timeSignatureDenominator()),
                        juce::Rectangle<float> (left, bottom - 4.0f * step, width, 4.0f * step),
                        juce::Justification::centred, false);
}

void ScoreView::drawTempoMark (juce::Graphics& g, const Layout& layout) const
{
    const float step = layout.step;
    const float t = layout.trebleBottom - 8.0f * step;
    g.setColour (theme::ink);
    juce::Path head;
    head.addEllipse (-0.65f * step, -0.45f * step, 1.3f * step, 0.9f * step);
    g.fillPath (head, juce::AffineTransform::rotation (-0.35f).translated (2.6f * step, t - 3.8f * step));
    g.fillRect (3.12f * step, t - 6.4f * step, 1.4f, 2.5f * step);

    const auto tempo = juce::roundToInt (lesson->song.tempo * lesson->speed);
    g.setFont (boldFont (std::max (1.9f * step, 11.0f)));
    mv::text::drawText (
        g, "= " + juce::String (tempo),
        juce::Rectangle<float> (3.9f * step, t - 5.8f * step, layout.noteLeft - 3.9f * step, 2.6f * step),
        juce::Justification::centredLeft, false);
}

//==============================================================================
void ScoreView::drawMarks (juce::Graphics& g, const Layout& layout, double first, double last) const
{
    const auto& marks = lesson->song.marks;
    if (marks.empty() && chordRow.empty())
        return;

    auto mark = std::lower_bound (marks.begin(), marks.end(), first - 8.0,
                                  [] (const SongMark& m, double beat) { return m.beat < beat; });
    for (; mark != marks.end() && mark->beat <= last; ++mark)
        if (!(mark->kind == SongMark::chordSymbol && chordRowFromGrid))
            drawMark (g, layout, mark->beat, mark->text, mark->kind);

    if (chordWriting == ChordWriting::off)
        return;
    auto chord = std::lower_bound (chordRow.begin(), chordRow.end(), first - 8.0,
                                   [] (const auto& entry, double beat) { return entry.first < beat; });
    for (; chord != chordRow.end() && chord->first <= last; ++chord)
        drawMark (g, layout, chord->first, chordLabel (chord->second, chordWriting), SongMark::chordSymbol);
}

void ScoreView::drawMark (juce::Graphics& g, const Layout& layout, double beat, const juce::String& text,
                          int kind) const
{
    const float step = layout.step;
    const bool bold = kind == SongMark::chordSymbol || kind == SongMark::rehearsalMark;
    const juce::Font font (std::max (1.9f * step, 12.0f), bold ? juce::Font::bold : juce::Font::italic);
    const float left = layout.xOf (beat, lesson->position) - 0.3f * step;
    const float width = font.getStringWidthFloat (text) + 1.4f * step;
    if (left + width < 0.0f || left > (float) getWidth())
        return;

    const juce::Rectangle<float> box (left, layout.trebleBottom - 12.0f * step, width, 2.4f * step);
    if (kind == SongMark::rehearsalMark)
    {
        g.setColour (theme::paperOverlay);
        g.fillRect (box);
        g.setColour (theme::ink);
        g.drawRect (box, 1.6f);
    }
    else
    {
        g.setColour (theme::paperOverlay);
        g.fillRoundedRectangle (box, 0.8f * step);
        g.setColour (theme::outline);
        g.drawRoundedRectangle (box, 0.8f * step, 1.0f);
    }
    g.setColour (theme::ink);
    g.setFont (font);
    mv::text::drawText (g, text, box, juce::Justification::centred, false);
}

void ScoreView::drawNowBand (juce::Graphics& g, const Layout& layout) const
{
    const float step = layout.step;
    const float top = layout.trebleBottom - 12.0f * step;
    const float bottom = layout.lowestBottom() + 4.0f * step;
    g.setColour (theme::accent.withAlpha (lesson->waiting ? 0.25f : 0.12f));
    g.fillRect (layout.nowX - 0.6f * step, top, 4.4f * step, bottom - top);
    g.setColour (theme::accent);
    g.fillRect (layout.nowX - 1.0f, top, 2.0f, bottom - top);
}

void ScoreView::drawCountInOrHint (juce::Graphics& g, const Layout& layout) const
{
    const float step = layout.step;
    const float t = layout.trebleBottom - 8.0f * step;
    g.setColour (theme::accent);
    if (const auto count = scorenotation::countIn (lesson->position))
    {
        g.setFont (boldFont (5.0f * step));
        mv::text::drawText (
            g, juce::String (*count),
            juce::Rectangle<float> (layout.nowX - 6.0f * step, t - 9.0f * step, 12.0f * step, 5.0f * step),
            juce::Justification::centred, true);
        return;
    }
    if (!lesson->waiting)
        return;
    const float f = std::max (1.9f * step, 13.0f);
    g.setFont (boldFont (f));
    mv::text::drawText (g, scorenotation::waitingHint (*lesson, writing),
                        juce::Rectangle<float> (layout.nowX - 10.0f * step,
                                                std::max (t - 7.0f * step - f, 2.0f), 20.0f * step, 2.0f * f),
                        juce::Justification::centred, true);
}
} // namespace mv
