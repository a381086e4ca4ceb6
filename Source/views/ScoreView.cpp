/*
 * Paints the lesson's score, scrolling under a fixed now line, with clefs, signatures and tempo in
 * a margin at the left. Each paint computes a target layout for the music in view, moves the shown
 * layout part of the way to it, and passes that one layout to all the drawing steps, back to
 * front. Names, labels, fonts and widths come from caches in `texts`, filled by const methods and
 * emptied when the language changes, so followLanguage runs before they are read. Labels are
 * placed in rows first, then boxed in pixels, then drawn. Methods that read the song expect a
 * lesson; paint and computeLayout handle its absence themselves.
 */
#include "ScoreView.h"
#include "text/ScriptText.h"

#include "i18n/NoteNames.h"
#include "i18n/Translation.h"
#include "look/Theme.h"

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
    // An opaque component promises to cover all its pixels; paint keeps that promise by filling
    // with paper first, even without a lesson.
    setOpaque (true);
}

// Gives the layout the page is heading for, not the one a running glide shows. It works in two
// passes: a base layout with no special room, then a second one with the room that the music needs
// when measured on that base. Without a lesson there is nothing to measure and the base is the
// answer.
ScoreView::Layout ScoreView::computeLayout() const
{
    followLanguage();
    const bool pedal = lesson != nullptr && lesson->hasPedalNotes;
    const int fifths = lesson != nullptr ? lesson->song.keyFifths : 0;
    const auto base = scorenotation::computeLayout ((float) getWidth(), (float) getHeight(), pedal, fifths,
                                                    scoreOptions.accidentals);
    if (lesson == nullptr)
        return base;
    return scorenotation::computeLayout ((float) getWidth(), (float) getHeight(), pedal, fifths,
                                         scoreOptions.accidentals, roomAround (base));
}

// Brings the engraving up to date with the song, its revision and the writing options before
// handing it out, so callers go through here rather than use the member directly. The lesson must
// not be null.
notation::ScoreEngraving& ScoreView::engravingNow() const
{
    engraving.follow (lesson->song, lesson->songRevision, { writing, scoreOptions.accidentals == 1 });
    return engraving;
}

// Moves the shown layout one stage towards the target and returns it. It changes state, so calling
// it twice in a paint would double the speed. The first layout, and one for another size, song
// revision, pedal staff or key signature room, is taken at once, since the old positions no longer
// relate to the new page.
ScoreView::Layout ScoreView::glideTo (const Layout& target)
{
    const ShownKey key{ getWidth(), getHeight(), lesson->songRevision, target.pedalStaff, target.keyWidth };
    if (!shown || !(shownKey == key))
    {
        shown = target;
        shownKey = key;
        return target;
    }
    // A fifth of the way at each paint (about a quarter of a second at 60 paints a second),
    // then the rest at once when it is under half a pixel.
    auto& now = *shown;
    bool settled = true;
    // Takes a fifth of what is left: a gap of 10 px becomes 8, then 6.4, and is about 0.44 after
    // 14 paints, so the next one lands on the goal. Without the jump the value would approach the
    // goal and keep the page unsettled.
    const auto glide = [&settled] (float& value, float goal)
    {
        if (std::abs (goal - value) < 0.5f)
            value = goal;
        else
        {
            value += (goal - value) * 0.2f;
            settled = false;
        }
    };
    glide (now.step, target.step);
    glide (now.trebleBottom, target.trebleBottom);
    glide (now.bassBottom, target.bassBottom);
    glide (now.pedalBottom, target.pedalBottom);
    glide (now.noteLeft, target.noteLeft);
    glide (now.nowX, target.nowX);
    glide (now.pixelsPerBeat, target.pixelsPerBeat);
    glide (now.hintTop, target.hintTop);
    glide (now.hintHeight, target.hintHeight);
    glide (now.labelBottom, target.labelBottom);
    for (size_t i = 0; i < now.namesTop.size(); ++i)
        glide (now.namesTop[i], target.namesTop[i]);
    // A count of rows has no useful value in between, so it changes at once.
    now.labelRows = target.labelRows;
    // Fields that are not eased above, such as nameRow, take their new value here, once the rest
    // has arrived.
    if (settled)
        now = target;
    return now;
}

// Answers from the target layout, so while a glide runs the note on screen may still be some
// pixels away from this y.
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

// Turns a clef character into an outline with its top left corner at the origin and a height of 1,
// so a later scale factor is also the height in pixels. Without the typeface or a drawable glyph
// the outline has no area to show. For the bass clef it also finds where the F line crosses the
// glyph (anchor) and how far apart two staff lines are (space), both as fractions of the height.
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
    // A glyph with no height would make the scaling below divide by zero.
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
    // Closes the sub-path gathered so far and keeps its bounds. The first start of a sub-path
    // finds nothing gathered, hence the test for an empty part.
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
    // The last sub-path has no following start to flush it.
    flush();
    // A body and two dots make at least three parts; with fewer, the dots cannot be told apart and
    // anchor and space stay unmeasured.
    if (parts.size() < 3)
        return glyph;

    // Orders the parts by the area of their bounds, which brings the two dots to the front.
    std::stable_sort (parts.begin(), parts.end(),
                      [] (const auto& a, const auto& b)
                      { return a.getWidth() * a.getHeight() < b.getWidth() * b.getHeight(); });
    // y grows downwards, so the dot with the smaller centre is the upper one.
    auto upper = parts[0], lower = parts[1];
    if (upper.getCentreY() > lower.getCentreY())
        std::swap (upper, lower);
    const float c1 = upper.getCentreY(), c2 = lower.getCentreY();
    // Two real dots leave a gap, so a dot must be less tall than the distance between the centres.
    // Parts that fail this are not taken for dots, and the clef is sized like one without
    // measurements.
    if (upper.getHeight() < c2 - c1)
    {
        glyph.anchor = (c1 + c2) / 2.0f;
        glyph.space = c2 - c1;
    }
    return glyph;
}

// Finds the clef's box from the staff line it sits on. With measured dots, one glyph space is
// stretched to one line spacing of 2 steps: with space 0.25, anchor 0.325 and a step of 5 px, the
// clef is 10 / 0.25 = 40 px tall and starts 13 px above lineY, which puts the dots 5 px either
// side of the line. Otherwise `above` and `below` say, in line spacings, how far it reaches from
// that line.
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

// Fills with whatever colour is current, so the caller sets the ink beforehand. An empty outline
// draws nothing.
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
    followLanguage();

    // The outlines do not depend on the page size, so they are made once and kept. As long as the
    // treble outline is empty, the next paint tries again.
    if (trebleClefGlyph.outline.isEmpty())
    {
        trebleClefGlyph = makeClefGlyph (trebleClefCharacter);
        bassClefGlyph = makeClefGlyph (bassClefCharacter);
    }

    // The one place that advances the glide. The range of beats below is read from this same
    // layout, so it fits the spacing actually drawn.
    const auto layout = glideTo (computeLayout());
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
        // The saved state ends with this block and lifts the clip, otherwise the count-in and hint
        // drawn afterwards would be cut to the margin.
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
    // Draws five lines upwards from the bottom one, 2 steps apart: with a step of 5 px and a
    // bottom at 200 they lie at 200, 190, 180, 170 and 160. Taking off 0.6 centres the 1.2 px
    // thickness on that y, and the width makes the lines run to the right edge of the view.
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

// Draws one unbroken line per bar from the top of the treble staff to the bottom of the lowest
// staff. Bars are looked up from beat 0 at the earliest, and those that start outside the range or
// have a negative index get no line.
void ScoreView::drawBarLines (juce::Graphics& g, const Layout& layout, double first, double last) const
{
    g.setColour (theme::faintInk);
    const float top = layout.trebleBottom - 8.0f * layout.step;
    const float bottom = layout.lowestBottom();
    const auto frame = frameOf (layout);
    // A bar line steps left of the accidentals of its bar's first notes.
    for (const auto* bar : engravingNow().span (std::max (first, 0.0), last))
        if (bar->start >= first && bar->start <= last && bar->index >= 0)
            g.fillRect (staffpaint::barLineX (frame, *bar), top, 1.4f, bottom - top);
}

void ScoreView::drawMarginFurniture (juce::Graphics& g, const Layout& layout)
{
    const float step = layout.step;
    g.setColour (theme::ink);
    const float top = layout.trebleBottom - 8.0f * step;
    g.fillRect (2.0f * step, top, 2.0f, layout.lowestBottom() - top);

    // The clefs hang on the line they name: G4 is 2 steps above the treble staff's bottom line, F3
    // is 6 steps above the bass staff's.
    drawClef (g, trebleClefGlyph, layout.trebleBottom - 2.0f * step, trebleAbove, trebleBelow, step);
    drawClef (g, bassClefGlyph, layout.bassBottom - 6.0f * step, bassAbove, bassBelow, step);
    if (layout.keyWidth > 0.0f)
    {
        const int fifths = lesson->song.keyFifths;
        drawKeySignature (g, fifths, 9.0f, layout.trebleBottom, true, step);
        drawKeySignature (g, fifths, 9.0f, layout.bassBottom, false, step);
        if (layout.pedalStaff)
            drawKeySignature (g, fifths, 9.0f, layout.pedalBottom, false, step);
    }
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

// Draws up to seven sharps (fifths above 0) or flats (below 0), in the order of a key signature.
// `left` is in steps, while `bottom` is in pixels. With 0 fifths the loop does not run.
void ScoreView::drawKeySignature (juce::Graphics& g, int fifths, float left, float bottom, bool trebleStaff,
                                  float step)
{
    static constexpr int sharpSteps[] = { 38, 35, 39, 36, 33, 37, 34 };
    static constexpr int flatSteps[] = { 34, 37, 33, 36, 32, 35, 31 };
    const bool sharps = fifths > 0;
    // The tables hold seven entries each; the cap keeps a larger count from reading past them.
    const int count = std::min (std::abs (fifths), 7);
    // Only the difference from r matters, as the height above the bottom line. The first sharp,
    // 38, is 8 steps up on the treble staff (its top line) and 6 steps up on the bass staff, an F
    // on both.
    const int r = trebleStaff ? 30 : 32;
    g.setColour (theme::ink);
    for (int i = 0; i < count; ++i)
    {
        const int t = sharps ? sharpSteps[i] : flatSteps[i];
        // Each sign goes 1.7 steps right of the one before: with left 9 and a step of 5 px, the
        // third sharp is at 45 + 17 + 11.5 = 73.5 px.
        const float x = left * step + (float) i * 1.7f * step + (sharps ? 2.3f : 1.9f) * step;
        drawAccidental (g, sharps ? 1 : -1, x, bottom - (float) (t - r) * step, step);
    }
}

// Centres the two numbers in the column between the key signature and the note area. The staff is
// 8 steps tall, so the upper number gets the top 4 steps and the lower one the bottom 4.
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
    // Built around the origin so that the rotation tilts the head about its own centre; the move
    // to its place comes after.
    head.addEllipse (-0.65f * step, -0.45f * step, 1.3f * step, 0.9f * step);
    g.fillPath (head, juce::AffineTransform::rotation (-0.35f).translated (2.6f * step, t - 3.8f * step));
    g.fillRect (3.12f * step, t - 6.4f * step, 1.4f, 2.5f * step);

    // Shows the tempo at the practice speed: a song at 120 played at 0.75 reads 90.
    const auto tempo = juce::roundToInt (lesson->song.tempo * lesson->speed);
    g.setFont (boldFont (std::max (1.9f * step, 11.0f)));
    mv::text::drawText (
        g, "= " + juce::String (tempo),
        juce::Rectangle<float> (3.9f * step, t - 5.8f * step, layout.noteLeft - 3.9f * step, 2.6f * step),
        juce::Justification::centredLeft, false);
}

//==============================================================================
void ScoreView::followLanguage() const
{
    // Both the language and the choice of letter names change the texts, and with them their
    // widths.
    auto language = i18n::currentState();
    const bool letters = i18n::noteLetters();
    if (language == texts.language && letters == texts.letters)
        return;
    // Everything goes at once, so no width can outlive the text it was measured from. The new keys
    // are stored after the reset, which would wipe them.
    texts = {};
    texts.language = std::move (language);
    texts.letters = letters;
}

juce::String ScoreView::noteNameOf (int pitch, int alteration) const
{
    // A name depends only on the pitch class and the written alteration.
    if (alteration < -2 || alteration > 2)
        return i18n::spelledNoteName (pitch, alteration);
    // Five slots per pitch class, one for each alteration from -2 to 2: pitch 61 written with a
    // sharp is 1 * 5 + 1 + 2 = slot 8. The second modulo keeps a negative pitch in range.
    // Alterations beyond a double sharp or flat were turned away above because they would land in
    // a neighbour's slot.
    auto& name = texts.noteNames[(size_t) (((pitch % 12) + 12) % 12 * 5 + alteration + 2)];
    if (name.isEmpty())
        name = i18n::spelledNoteName (pitch, alteration);
    return name;
}

// Keeps the font of one height only. A new height also zeroes the widths of the names, and 0 is
// read as not yet measured.
const juce::Font& ScoreView::namesFont (float step) const
{
    const float height = scorenotation::nameFontHeight (step);
    if (height != texts.namesHeight)
    {
        texts.names = juce::Font (height);
        texts.namesHeight = height;
        texts.noteNameWidths.fill (0.0f);
    }
    return texts.names;
}

float ScoreView::noteNameWidth (int pitch, int alteration, float step) const
{
    // Comes before the width is looked up, since a changed step clears the table there.
    const auto& font = namesFont (step);
    if (alteration < -2 || alteration > 2)
        return mv::text::lineWidth (font, noteNameOf (pitch, alteration));
    auto& width = texts.noteNameWidths[(size_t) (((pitch % 12) + 12) % 12 * 5 + alteration + 2)];
    if (width <= 0.0f)
        width = mv::text::lineWidth (font, noteNameOf (pitch, alteration));
    return width;
}

// Finds or creates the font and width list for this size and weight. The reference points into a
// vector that may drop its oldest entry or grow at the next call, so use it before asking for
// another size. Comparing the heights exactly is enough, because the same step gives the same
// height.
ScoreView::Texts::Widths& ScoreView::labelFont (bool bold, float step) const
{
    const float height = std::max (1.9f * step, 12.0f);
    auto& widths = texts.widths;
    for (auto& entry : widths)
        if (entry.height == height && entry.bold == bold)
            return entry;
    // While the page glides the step changes at every paint: only the last few sizes stay.
    constexpr size_t kept = 6;
    if (widths.size() >= kept)
        widths.erase (widths.begin());
    auto& entry = widths.emplace_back();
    entry.height = height;
    entry.bold = bold;
    entry.font = juce::Font (height, bold ? juce::Font::bold : juce::Font::italic);
    return entry;
}

float ScoreView::labelWidth (const juce::String& text, bool bold, float step) const
{
    auto& entry = labelFont (bold, step);
    const auto found = entry.byText.find (text);
    if (found != entry.byText.end())
        return found->second;
    // Labels come and go with the song's marks and chords: a long song's are measured once each,
    // and a size's list is started again rather than growing without end.
    if (entry.byText.size() > 4096)
        entry.byText.clear();
    const float width = mv::text::lineWidth (entry.font, text);
    entry.byText.emplace (text, width);
    return width;
}

// The cache is keyed by the symbol alone, so another chord writing must empty it first. The
// reference points into the cache and does not outlive the next emptying.
const juce::String& ScoreView::chordLabelOf (const juce::String& symbol) const
{
    auto& labels = texts.chordLabels;
    // A song has few different chords, but a long session sees many songs: the list is
    // started again rather than growing without end.
    if (texts.chordWriting != chordWriting || labels.size() > 1024)
    {
        labels.clear();
        texts.chordWriting = chordWriting;
    }
    const auto found = labels.find (symbol);
    if (found != labels.end())
        return found->second;
    return labels.emplace (symbol, chordLabel (symbol, chordWriting)).first->second;
}

// Gathers the labels from a little before the view to its end, in order of beat, and gives each a
// width and a row. The marks and the chord row must be sorted by beat for the searches and the
// merge to work.
void ScoreView::placeLabels (std::vector<Label>& labels, float step, float pixelsPerBeat, double first,
                             double last) const
{
    labels.clear();
    const auto& marks = lesson->song.marks;
    // Starting 8 beats early brings in long labels that begin left of the view, and the start of a
    // run that reaches into it.
    auto mark = std::lower_bound (marks.begin(), marks.end(), first - 8.0,
                                  [] (const SongMark& m, double beat) { return m.beat < beat; });
    auto chord = std::lower_bound (chordRow.begin(), chordRow.end(), first - 8.0,
                                   [] (const auto& entry, double beat) { return entry.first < beat; });
    const bool chords = chordWriting != ChordWriting::off;
    const auto add = [&] (double beat, const juce::String& text, int kind)
    {
        const bool bold = kind == SongMark::chordSymbol || kind == SongMark::rehearsalMark;
        labels.push_back ({ beat, text, kind, labelWidth (text, bold, step) + 1.4f * step, 0 });
    };
    // The song's marks and the chord row, merged by beat.
    for (;;)
    {
        // When the chord row comes from the grid, the chord symbols among the marks are passed
        // over so they do not appear as well. This is tested on each round because every step
        // forward may meet another one.
        while (mark != marks.end() && mark->kind == SongMark::chordSymbol && chordRowFromGrid)
            ++mark;
        const bool markLeft = mark != marks.end() && mark->beat <= last;
        const bool chordLeft = chords && chord != chordRow.end() && chord->first <= last;
        if (!markLeft && !chordLeft)
            break;
        // On the same beat the mark goes first and so has first choice of the lower row.
        if (markLeft && (!chordLeft || mark->beat <= chord->first))
        {
            add (mark->beat, mark->text, mark->kind);
            ++mark;
        }
        else
        {
            add (chord->first, chordLabelOf (chord->second), SongMark::chordSymbol);
            ++chord;
        }
    }

    // A label that meets the one before it starts a run; within a run each label takes the
    // lowest row free at its left edge. A run's rows depend only on its own labels, so they do
    // not change as the passage scrolls.
    constexpr int mostRows = 3;
    const float gap = 0.4f * step;
    std::array<float, mostRows> rowEnd{};
    float previousEnd = -1.0e9f;
    for (auto& label : labels)
    {
        // Measured from beat 0 rather than from the play position, so scrolling moves no label
        // relative to another. The 0.3 step shift is the one markBox uses.
        const float left = (float) label.beat * pixelsPerBeat - 0.3f * step;
        // With a step of 5 px the gap is 2. Labels spanning 0 to 40, 30 to 70 and 60 to 80 form
        // one run: the second meets the first and takes row 1, while the third meets the second
        // but finds row 0 free since 40.
        if (left >= previousEnd + gap)
            rowEnd.fill (-1.0e9f);
        int row = 0;
        while (row < mostRows && rowEnd[(size_t) row] + gap > left)
            ++row;
        // With all the rows taken, the one that ends furthest left gives the smallest overlap.
        if (row == mostRows)
            row = (int) (std::min_element (rowEnd.begin(), rowEnd.end()) - rowEnd.begin());
        label.row = row;
        rowEnd[(size_t) row] = left + label.width;
        // A short label may end before a longer one that started earlier, so the run reaches as
        // far as the furthest end.
        previousEnd = std::max (previousEnd, left + label.width);
    }
}

void ScoreView::drawMarks (juce::Graphics& g, const Layout& layout, double first, double last)
{
    // Labels and boxes stay parallel, index by index. A label outside the view or in a row the
    // layout does not show keeps an empty box, which the later loops skip.
    placeLabels (labels, layout.step, layout.pixelsPerBeat, first, last);
    labelBoxes.clear();
    bool apart = true;
    for (const auto& label : labels)
    {
        const auto box = label.row < layout.labelRows ? markBox (layout, label) : juce::Rectangle<float>();
        // A single pair of touching labels sends the whole page to drawing one by one, where a
        // later label covers an earlier one entirely, text included.
        if (!box.isEmpty())
            for (const auto& other : labelBoxes)
                apart = apart && (other.isEmpty() || !touchedBy (other).intersects (touchedBy (box)));
        labelBoxes.push_back (box);
    }

    // Labels that share no pixel: their boxes and outlines are filled at once, each a shape the
    // renderer would otherwise set up and allocate for on its own, then their texts. Apart,
    // they come out as drawn label by label.
    const float step = layout.step;
    for (size_t i = 0; i < labels.size(); ++i)
    {
        const auto& box = labelBoxes[i];
        if (box.isEmpty())
            continue;
        if (record != nullptr)
            record->labels.push_back (box);
        // A rehearsal mark has square corners and a thicker ink frame, so it is drawn on its own
        // in either case.
        if (!apart || labels[i].kind == SongMark::rehearsalMark)
            drawMark (g, layout, labels[i], box);
        else
        {
            labelShapes.fill (0, theme::paperOverlay).addRoundedRectangle (box, 0.8f * step);
            labelShapes.stroke (1, theme::outline, juce::PathStrokeType (1.0f))
                .addRoundedRectangle (box, 0.8f * step);
        }
    }
    // Shapes are gathered only when the labels are apart; with none, drawMark has already painted
    // the texts too.
    if (labelShapes.isEmpty())
        return;
    labelShapes.draw (g);
    for (size_t i = 0; i < labels.size(); ++i)
        if (!labelBoxes[i].isEmpty() && labels[i].kind != SongMark::rehearsalMark)
            drawMarkText (g, labels[i], labelBoxes[i], step);
}

// Rows are 2.8 steps apart and boxes 2.4 tall, which leaves 0.4 between them. With labelBottom at
// 100, a step of 5 px and row 2, the box spans 60 to 72.
juce::Rectangle<float> ScoreView::markBox (const Layout& layout, const Label& label) const
{
    const float step = layout.step;
    const float left = layout.xOf (label.beat, lesson->position) - 0.3f * step;
    if (left + label.width < 0.0f || left > (float) getWidth())
        return {};
    const float bottom = layout.labelBottom - (float) label.row * scorenotation::labelRowSteps * step;
    return { left, bottom - 2.4f * step, label.width, 2.4f * step };
}

juce::Rectangle<int> ScoreView::touchedBy (juce::Rectangle<float> box)
{
    // The outline straddles the box's edge and the renderer smooths it into the pixels around.
    return box.expanded (2.0f).getSmallestIntegerContainer();
}

void ScoreView::drawMarkText (juce::Graphics& g, const Label& label, juce::Rectangle<float> box,
                              float step) const
{
    // The same rule as in placeLabels, which measured the width; a different weight here would no
    // longer fit the box.
    const bool bold = label.kind == SongMark::chordSymbol || label.kind == SongMark::rehearsalMark;
    g.setColour (theme::ink);
    g.setFont (labelFont (bold, step).font);
    mv::text::drawText (g, label.text, box, juce::Justification::centred, false);
}

// Draws one whole label, box then text. The rounded shape repeats the colours, radius and outline
// of the batch in drawMarks, so change both together or labels will alter their look when two of
// them touch.
void ScoreView::drawMark (juce::Graphics& g, const Layout& layout, const Label& label,
                          juce::Rectangle<float> box) const
{
    const float step = layout.step;
    if (label.kind == SongMark::rehearsalMark)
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
    drawMarkText (g, label, box, step);
}

// The band runs from 4 steps above the treble staff to 4 below the lowest one. It is translucent,
// as it lies over the notes, and stronger while the lesson waits.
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
    g.setColour (theme::accent);
    // Both take the row above the labels, so they never cover a label or a note.
    if (const auto count = scorenotation::countIn (lesson->position))
    {
        g.setFont (boldFont (std::min (5.0f * step, layout.hintHeight)));
        mv::text::drawText (g, juce::String (*count),
                            juce::Rectangle<float> (layout.nowX - 6.0f * step, layout.hintTop, 12.0f * step,
                                                    layout.hintHeight),
                            juce::Justification::centred, true);
        return;
    }
    if (!lesson->waiting)
        return;
    const auto hint = scorenotation::waitingHint (*lesson, writing);
    // At least 13 px for reading, but never taller than the row it is given.
    auto font = boldFont (std::min (std::max (1.9f * step, 13.0f), layout.hintHeight));
    // The box depends on the text's width in the wanted font and may ask for smaller letters; the
    // font is then made again before anything is drawn.
    const auto box = scorenotation::hintBox (layout, (float) getWidth(), mv::text::lineWidth (font, hint),
                                             font.getHeight());
    if (box.fontHeight < font.getHeight())
        font = boldFont (box.fontHeight);
    g.setFont (font);
    // Recording notes what was placed, and does not change the painting.
    if (record != nullptr)
    {
        record->labels.push_back (box.area);
        record->texts.push_back ({ hint, box.area, font });
    }
    mv::text::drawText (g, hint, box.area, juce::Justification::centred, true);
}
} // namespace mv
