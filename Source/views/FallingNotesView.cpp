#include "FallingNotesView.h"
#include "song/MidiKey.h"
#include "text/ScriptText.h"

#include "BoundedDrawing.h"
#include "ColourContrast.h"
#include "i18n/NoteNames.h"
#include "i18n/Translation.h"
#include "look/Theme.h"
#include "song/Accidentals.h"

#include <algorithm>
#include <cmath>

namespace mv
{
namespace
{
constexpr int lowestKey = 21;
constexpr int highestKey = 108;
constexpr double barLookBack = 0.5; ///< beats a bar stays after its end passed the hit line

/** A black key's lane is shaded; a white key has a thin line at its left edge, brighter for C. */
juce::Colour laneColour (int key)
{
    if (keycolours::isBlackKey (key))
        return juce::Colours::black.withAlpha (0.22f);
    return juce::Colours::white.withAlpha (key % 12 == 0 ? 0.16f : 0.05f);
}
} // namespace

FallingNotesView::FallingNotesView (const Lesson& lessonShown, const KeyboardPanel& panel)
    : lesson (&lessonShown)
    , keyboardPanel (&panel)
    , palette (&keycolours::defaultPalette())
{
    setOpaque (true);
    setInterceptsMouseClicks (false, true);

    effectsToggle.setButtonText (i18n::translate ("Effets"));
    effectsToggle.setTooltip (
        i18n::translate ("Éclats, étincelles et lueurs quand tu joues. Les fautes restent marquées."));
    effectsToggle.setColour (juce::ToggleButton::textColourId, theme::textOnDark);
    effectsToggle.setColour (juce::ToggleButton::tickColourId, theme::textOnDark);
    effectsToggle.setColour (juce::ToggleButton::tickDisabledColourId, theme::textOnDark.withAlpha (0.5f));
    effectsToggle.setToggleState (true, juce::dontSendNotification);
    effectsToggle.onClick = [this]
    {
        const bool on = effectsToggle.getToggleState();
        setEffects (on);
        if (onEffectsChanged)
            onEffectsChanged (on);
    };
    addAndMakeVisible (effectsToggle);

    // Sparks are capped: their list never grows past its first reservation.
    sparks.reserve ((size_t) maxSparks);
    sparkOrder.reserve ((size_t) maxSparks);
}

FallingNotesView::~FallingNotesView() = default;

//==============================================================================
FallingNotesView::Window FallingNotesView::currentWindow() const
{
    const double tempo = lesson->song.tempo > 0.0 ? lesson->song.tempo : 90.0;
    const double speed = lesson->speed > 0.0 ? lesson->speed : 1.0;

    Window window;
    window.position = lesson->position;
    window.beats = tempo * std::clamp (lookAheadSeconds, 1.5, 6.0) / 60.0 * speed;
    window.hitLineY = window.span = (float) getHeight();
    return window;
}

std::pair<size_t, size_t> FallingNotesView::visibleNoteRange (const Window& window, double longest,
                                                              double margin) const
{
    const auto& notes = lesson->song.notes;
    const double from = window.position - margin - longest;
    const double to = window.position + window.beats;
    const auto first =
        std::lower_bound (notes.begin(), notes.end(), from,
                          [] (const SongNote& note, double beat) { return note.start < beat; });
    const auto end = std::upper_bound (first, notes.end(), to,
                                       [] (double beat, const SongNote& note) { return beat < note.start; });
    return { (size_t) (first - notes.begin()), (size_t) (end - notes.begin()) };
}

int FallingNotesView::displayPitch (const SongNote& note) const
{
    const int split = lesson->pedalSplit;
    if (note.hand != 2 || split < 0)
        return note.pitch;
    const int base = split - 12;
    return base + (((note.pitch - base) % 12) + 12) % 12;
}

double FallingNotesView::longestNote()
{
    if (longestRevision != lesson->songRevision)
    {
        longestRevision = lesson->songRevision;
        longestLength = 0.0;
        for (const auto& note : lesson->song.notes)
            longestLength = std::max (longestLength, note.length);
    }
    return longestLength;
}

//==============================================================================
void FallingNotesView::refreshKeyBounds()
{
    for (int key = lowestKey; key <= highestKey; ++key)
        keyBounds[(size_t) key] = keyboardPanel->keyBoundsIn (*this, key);
}

bool FallingNotesView::keyVisible (int key) const
{
    if (key < lowestKey || key > highestKey)
        return false;
    const auto& r = keyBounds[(size_t) key];
    return r.getRight() > 0.0f && r.getX() < (float) getWidth() && r.getWidth() > 0.0f;
}

juce::Colour FallingNotesView::paletteColour (const SongNote& note) const
{
    return keycolours::colourFor (*palette, note.pitch, note.hand, note.finger,
                                  keycolours::keyContextFor (lesson->song.keyFifths, false));
}

juce::Colour FallingNotesView::barColour (size_t index, const SongNote& note, int state) const
{
    switch (state)
    {
        case Lesson::hit:
            if (noteColourOverride)
                if (auto colour = noteColourOverride (index))
                    return *colour;
            return paletteColour (note).brighter (0.35f).withAlpha (0.75f);
        case Lesson::missed:
            return theme::danger.withAlpha (0.8f);
        case Lesson::playedByProgram:
            return theme::mutedOnDark.withAlpha (0.32f);
        default:
            return paletteColour (note);
    }
}

//==============================================================================
void FallingNotesView::resized()
{
    const int w =
        juce::roundToInt (juce::Font (15.0f).getStringWidthFloat (effectsToggle.getButtonText())) + 40;
    const int x = i18n::isRightToLeft() ? getWidth() - w - 10 : 10;
    effectsToggle.setBounds (x, 6, w, 26);
}

void FallingNotesView::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    refreshKeyBounds();
    const auto window = currentWindow();

    drawBackdrop (g);
    drawImproLanes (g);
    drawBarLines (g, window);
    drawShade (g, window);
    drawNoteBars (g, window);
    drawHitLine (g, window);
    drawEffects (g, window);
}

namespace
{
/** The graphics context's pixels per point when it is a whole number (the cached layers are
    drawn at that size and copied pixel for pixel), else 0. */
int wholePixelScale (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int whole = juce::roundToInt (scale);
    return whole >= 1 && std::abs (scale - (float) whole) < 1.0e-4f ? whole : 0;
}

/** An image of the view's size at that scale, kept when it already has that size. */
juce::Image& sizedLayer (juce::Image& image, juce::Image::PixelFormat format, int width, int height,
                         int scale, bool& redraw)
{
    if (image.isNull() || image.getFormat() != format || image.getWidth() != width * scale
        || image.getHeight() != height * scale)
    {
        image = juce::Image (format, width * scale, height * scale, true);
        redraw = true;
    }
    return image;
}

/** Copies a layer's pixels at row y: at the context's scale, the transform is a whole
    translation, which the renderer does as a plain copy. The current colour's opacity would
    fade the image: it is set to full first. */
void drawLayer (juce::Graphics& g, const juce::Image& layer, float y, int scale)
{
    g.setOpacity (1.0f);
    g.drawImageTransformed (layer, juce::AffineTransform::scale (1.0f / (float) scale).translated (0.0f, y));
}
} // namespace

void FallingNotesView::drawBackdrop (juce::Graphics& g)
{
    // The background gradient and the lanes over it, without blending a pixel. The gradient
    // keeps one colour over runs of a few dozen rows: each run is filled once, then each lane
    // across it in the colour the lane gives over that background, worked out as the renderer
    // blends (only the edge pixels of a lane that covers part of a pixel are blended). Filling
    // the whole view and then blending every lane over it row by row was a third of a paint.
    const int width = getWidth(), height = getHeight();
    const juce::ColourGradient gradient (juce::Colour (backgroundTop), 0.0f, 0.0f,
                                         juce::Colour (backgroundBottom), 0.0f, (float) height, false);
    const auto rowColour = [&] (int y) { return gradient.getColourAtPosition ((y + 0.5) / height); };
    const auto over = [] (juce::Colour background, juce::Colour lane)
    {
        auto pixel = background.getPixelARGB();
        pixel.blend (lane.getPixelARGB());
        return juce::Colour (pixel.getInARGBMaskOrder());
    };

    for (int top = 0; top < height;)
    {
        const auto background = rowColour (top);
        int bottom = top + 1;
        while (bottom < height && rowColour (bottom) == background)
            ++bottom;

        // The background goes only between the black keys' lanes: their inside is covered in
        // full by their own colour (their edge columns, blended, still get the background).
        g.setColour (background);
        int from = 0;
        for (int key = lowestKey; key <= highestKey; ++key)
        {
            if (!keycolours::isBlackKey (key) || !keyVisible (key))
                continue;
            const auto& r = keyBounds[(size_t) key];
            const int inside = std::clamp ((int) std::ceil (r.getX()) + 1, 0, width);
            const int insideEnd = std::clamp ((int) std::floor (r.getRight()) - 1, 0, width);
            if (insideEnd <= inside)
                continue;
            if (inside > from)
                g.fillRect (from, top, inside - from, bottom - top);
            from = std::max (from, insideEnd);
        }
        if (from < width)
            g.fillRect (from, top, width - from, bottom - top);

        for (int key = lowestKey; key <= highestKey; ++key)
        {
            if (!keyVisible (key))
                continue;
            // A white key's edge line may fall inside the lane of the black key before it,
            // drawn just before: the line goes over that lane, as it always did.
            const auto& r = keyBounds[(size_t) key];
            const bool black = keycolours::isBlackKey (key);
            auto under = background;
            if (!black && keyVisible (key - 1) && keycolours::isBlackKey (key - 1))
                if (const auto& lane = keyBounds[(size_t) key - 1];
                    lane.getX() <= r.getX() && r.getX() + 1.0f <= lane.getRight())
                    under = over (background, laneColour (key - 1));
            g.setColour (over (under, laneColour (key)));
            g.fillRect (juce::Rectangle<float> (r.getX(), (float) top, black ? r.getWidth() : 1.0f,
                                                (float) (bottom - top)));
        }
        top = bottom;
    }
}

void FallingNotesView::drawImproLanes (juce::Graphics& g)
{
    if (lesson->song.improFrame == nullptr)
        return;

    const auto& frame = lesson->frame;
    const float height = (float) getHeight();
    for (int pitch : frame.allowedNotes (std::max (lesson->position, 0.0)))
    {
        if (!isMidiKey (pitch) || !lesson->isFreeKey (pitch, false) || !keyVisible (pitch))
            continue;
        const bool accent =
            std::find (frame.accents.begin(), frame.accents.end(), pitch % 12) != frame.accents.end();
        const auto& r = keyBounds[(size_t) pitch];
        g.setColour ((accent ? theme::accent : theme::success).withAlpha (0.14f));
        g.fillRect (r.getX(), 0.0f, r.getWidth(), height);
    }
}

void FallingNotesView::drawBarLines (juce::Graphics& g, const Window& window)
{
    const double barLength = lesson->song.beatsPerBar();
    if (!(barLength > 0.0))
        return;

    g.setFont (juce::Font (11.0f));
    const float width = (float) getWidth();
    for (double i = std::max (std::ceil (window.position / barLength), 0.0);; i += 1.0)
    {
        const double beat = i * barLength;
        if (beat > window.position + window.beats)
            break;
        const float y = window.yOf (beat);
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.fillRect (0.0f, y, width, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.3f));
        mv::text::drawText (g, juce::String (juce::roundToInt (beat / barLength) + 1),
                            juce::Rectangle<float> (6.0f, y - 15.0f, 40.0f, 14.0f),
                            juce::Justification::bottomLeft, false);
    }
}

void FallingNotesView::drawShade (juce::Graphics& g, const Window& window)
{
    const float d = std::clamp (0.12f * window.span, 24.0f, 56.0f);
    const float top = window.hitLineY - d;
    const auto fillShade = [&] (juce::Graphics& target, float y)
    {
        target.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.0f), 0.0f, y,
                                                      juce::Colours::black.withAlpha (0.42f), 0.0f, y + d,
                                                      false));
        target.fillRect (0.0f, y, (float) getWidth(), d);
    };

    const int scale = wholePixelScale (g);
    if (scale == 0)
    {
        fillShade (g, top);
        return;
    }

    // Blending the shade drawn once on transparent pixels gives what the gradient itself
    // gives, without working out the gradient for every pixel. The layer starts at a whole row
    // and holds the fraction of the shade's first row.
    const float row = std::floor (top);
    const int rows = (int) std::ceil (window.hitLineY - row);
    bool redraw = top - row != shadeTop || d != shadeDepth || scale != shadeScale;
    auto& layer = sizedLayer (shade, juce::Image::ARGB, getWidth(), rows, scale, redraw);
    if (redraw)
    {
        layer.clear (layer.getBounds());
        juce::Graphics lg (layer);
        lg.addTransform (juce::AffineTransform::scale ((float) scale));
        fillShade (lg, top - row);
        shadeTop = top - row;
        shadeDepth = d;
        shadeScale = scale;
        shadeRows.clear();
        for (int y = 0; y < layer.getHeight(); ++y)
            shadeRows.push_back (layer.getPixelAt (0, y).getAlpha());
    }
    if (scale != 1)
    {
        drawLayer (g, layer, row, scale);
        return;
    }
    // Each row of the shade is one see-through black across the view: blended as a plain
    // colour, a row costs a fraction of the layer's pixels blended one by one, with the same
    // result (black keeps its premultiplied value exactly).
    for (size_t y = 0; y < shadeRows.size(); ++y)
        if (shadeRows[y] != 0)
        {
            g.setColour (juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0, shadeRows[y]));
            g.fillRect (0, (int) row + (int) y, getWidth(), 1);
        }
}

//==============================================================================
void FallingNotesView::drawNoteBars (juce::Graphics& g, const Window& window)
{
    const auto [first, end] = visibleNoteRange (window, longestNote(), barLookBack);
    const auto& notes = lesson->song.notes;

    // Later passes cover earlier ones: the program's notes lowest, the notes to play now on top.
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = first; i < end; ++i)
        {
            const auto& note = notes[i];
            if (note.start > window.position + window.beats
                || note.start + note.length < window.position - barLookBack)
                continue;
            const int state = lesson->noteState ((unsigned) i);
            const int notePass = state == Lesson::playedByProgram ? 0 : state == Lesson::expected ? 2 : 1;
            if (notePass == pass)
                drawBar (g, window, i, state);
        }
}

void FallingNotesView::drawBar (juce::Graphics& g, const Window& window, size_t index, int state)
{
    const auto& note = lesson->song.notes[index];
    const int key = displayPitch (note);
    if (!keyVisible (key) || getHeight() <= 0)
        return;

    const double p = window.pixelsPerBeat();
    const float hitLine = window.hitLineY;
    const float bottom = hitLine - (float) ((note.start - window.position) * p);
    if (bottom < 0.0f)
        return;
    const float top =
        std::min (bottom - minimumBarHeight,
                  hitLine - (float) ((std::max (note.length, 0.0) + note.start - window.position) * p));
    if (top > hitLine)
        return;

    const auto& k = keyBounds[(size_t) key];
    float x = 0.0f, w = 0.0f;
    if (keycolours::isBlackKey (key))
    {
        x = k.getX() + 1.5f;
        w = k.getWidth() - 3.0f;
    }
    else
    {
        w = 0.68f * k.getWidth();
        x = k.getCentreX() - w / 2.0f;
    }
    const float h = std::min (hitLine, bottom) - top;
    if (w <= 0.0f || h <= 0.0f)
        return;

    const juce::Rectangle<float> bar (x, top, w, h);
    const auto colour = barColour (index, note, state);
    const float r = std::min (w / 3.0f, 4.0f);

    if (state == Lesson::expected)
    {
        g.setColour (colour.withAlpha (0.28f));
        bounded::fillRoundedRectangle (g, bar.expanded (3.0f), r + 2.0f);
    }
    g.setColour (colour);
    bounded::fillRoundedRectangle (g, bar, r);

    if (state != Lesson::playedByProgram)
    {
        if (state == Lesson::expected)
        {
            g.setColour (juce::Colours::white);
            bounded::drawRoundedRectangle (g, bar.reduced (0.5f), r, 2.5f);
        }
        else
        {
            g.setColour (keycolours::edgeColour (colour).withAlpha (colour.getFloatAlpha()));
            bounded::drawRoundedRectangle (g, bar.reduced (0.5f), r, 1.2f);
        }
    }

    if (state == Lesson::missed && h >= 8.0f)
        drawCrossMark (g, { bar.getCentreX(), top + h - std::min (h, 16.0f) / 2.0f },
                       std::clamp (0.3f * w, 3.0f, 6.0f), juce::Colours::white);

    if (state == Lesson::pending || state == Lesson::expected)
        drawBarLabel (g, bar, note, colour);
}

void FallingNotesView::drawBarLabel (juce::Graphics& g, juce::Rectangle<float> bar, const SongNote& note,
                                     juce::Colour colour)
{
    const float w = bar.getWidth(), h = bar.getHeight();
    if (w < 10.0f || h < 14.0f)
        return;

    const bool fingerShown = (showFingers || palette->kind == keycolours::PaletteKind::fingers)
                             && note.finger >= 1 && note.finger <= 5;
    const bool nameShown = showNoteNames || palette->showNoteNames;
    if (!fingerShown && !nameShown)
        return;

    g.setColour (keycolours::textColourOn (colour));
    const float t = std::clamp (0.55f * w, 8.0f, 15.0f);
    const float left = bar.getX() + 1.0f, innerWidth = std::max (w - 2.0f, 0.0f);
    const float innerTop = bar.getY() + 3.0f;
    float e = std::max (h - 6.0f, 0.0f); // what is left of the inner area, filled from its bottom

    if (nameShown)
    {
        const float boxHeight = std::min (e, t + 2.0f);
        const auto box =
            juce::Rectangle<float> (left, innerTop + e - boxHeight, innerWidth, boxHeight).toNearestInt();
        const auto name = i18n::spelledNoteName (
            note.pitch, noteAlteration (note, lesson->song.keyFifths, (NoteWriting) noteWriting));
        g.setFont (juce::Font (t, juce::Font::bold));
        mv::text::drawFittedText (g, name, box, juce::Justification::centred, 1, 0.6f);
        e -= boxHeight;
    }

    if (fingerShown && t <= e)
    {
        const float boxHeight = std::min (e, t + 2.0f);
        g.setFont (juce::Font (t));
        mv::text::drawText (g, juce::String (note.finger),
                            juce::Rectangle<float> (left, innerTop + e - boxHeight, innerWidth, boxHeight),
                            juce::Justification::centred, false);
    }
}

void FallingNotesView::drawCrossMark (juce::Graphics& g, juce::Point<float> c, float s, juce::Colour colour)
{
    const juce::Line<float> down (c.x - s, c.y - s, c.x + s, c.y + s);
    const juce::Line<float> up (c.x - s, c.y + s, c.x + s, c.y - s);
    g.setColour (juce::Colours::black.withAlpha (0.6f * colour.getFloatAlpha()));
    bounded::drawLine (g, down, 4.5f);
    bounded::drawLine (g, up, 4.5f);
    g.setColour (colour);
    bounded::drawLine (g, down, 2.5f);
    bounded::drawLine (g, up, 2.5f);
}
} // namespace mv
