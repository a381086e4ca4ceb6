// The falling notes' judgement of what the learner plays: ratings, streak, flashes, labels,
// sparks and key glows (the class is declared in FallingNotesView.h).

#include "BoundedDrawing.h"
#include "FallingNotesView.h"
#include "song/MidiKey.h"
#include "text/ScriptText.h"

#include "i18n/Translation.h"
#include "look/Theme.h"

#include <algorithm>
#include <cmath>

namespace mv
{
namespace
{
// The 88 keys of a piano, A0 to C8, as MIDI note numbers. The loops over the keys run within this
// range, which also keeps their array indices valid.
constexpr int lowestKey = 21;
constexpr int highestKey = 108;
constexpr double judgingMargin = 4.0;    ///< beats looked back for changed states
constexpr double wrongGlowSeconds = 0.5; ///< as long as the keyboard flashes the wrong key
constexpr double sparksPerSecond = 45.0;
constexpr float glowHeight = 56.0f;

const juce::Colour gold (0xffffc857);
const juce::Colour mint (0xff8fe3b0);

/** A spark's round dot, at most 4 pixels across: an octagon of the disc's area, which the
    renderer cannot tell from the disc at that size but fills without flattening curves. */
void addDot (juce::Path& path, float x, float y, float diameter)
{
    // The circumradius of a regular octagon of area pi r^2 is r sqrt (pi / (2 sqrt 2)).
    const float radius = diameter * 0.5f * 1.05390f;
    constexpr float c = 0.92387953f, s = 0.38268343f; // cos and sin of 22.5 degrees
    // The corners follow each other round the centre, starting at 22.5 degrees. Each dot is a
    // closed sub-path of its own, so one path can collect many dots.
    path.startNewSubPath (x + radius * c, y + radius * s);
    path.lineTo (x + radius * s, y + radius * c);
    path.lineTo (x - radius * s, y + radius * c);
    path.lineTo (x - radius * c, y + radius * s);
    path.lineTo (x - radius * c, y - radius * s);
    path.lineTo (x - radius * s, y - radius * c);
    path.lineTo (x + radius * s, y - radius * c);
    path.lineTo (x + radius * c, y - radius * s);
    path.closeSubPath();
}
} // namespace

const char* FallingNotesView::ratingText (int rating)
{
    static const char* const texts[] = { MV_TRANSLATABLE ("Parfait"), MV_TRANSLATABLE ("Bien"),
                                         MV_TRANSLATABLE ("Hors rythme"), MV_TRANSLATABLE ("Juste") };
    // The rating is the index, so the order of the texts must follow the rating values. The clamp
    // keeps any other number inside the array.
    return texts[std::clamp (rating, 0, 3)];
}

juce::Colour FallingNotesView::ratingColour (int rating)
{
    switch (rating)
    {
        case perfect:
            return gold;
        case offRhythm:
            return theme::warning;
        default:
            return mint;
    }
}

//==============================================================================
void FallingNotesView::setEffects (bool on)
{
    // Labels are not cleared, because they are made and drawn with effects off as well; only
    // flashes, sparks and the glow of held keys depend on this switch. The toggle is set without a
    // notification so that it doesn't report the change back.
    effectsOn = on;
    effectsToggle.setToggleState (on, juce::dontSendNotification);
    if (!on)
    {
        flashes.clear();
        sparks.clear();
    }
    repaint();
}

std::optional<juce::Colour> FallingNotesView::hitColour (int note) const
{
    // The range test must come first, since the note is then used as an array index.
    if (!isMidiKey (note) || !keyHit[(size_t) note])
        return std::nullopt;
    // The built-in hands and plain palettes give no hit colour, while a custom palette does even
    // when its kind is hands.
    if (!palette->custom
        && (palette->kind == keycolours::PaletteKind::hands
            || palette->kind == keycolours::PaletteKind::plain))
        return std::nullopt;
    return heldNoteColour (note);
}

juce::Colour FallingNotesView::heldNoteColour (int note) const
{
    if (isMidiKey (note))
    {
        // findHeldHits() clears keyHit but not noteOnKey, so an index can be left from an earlier
        // note. Callers check keyHit for that reason, and the size test covers an index beyond the
        // song's end.
        const auto index = noteOnKey[(size_t) note];
        if (index < lesson->song.notes.size())
            return paletteColour (lesson->song.notes[index]);
    }
    return theme::success;
}

//==============================================================================
void FallingNotesView::resetJudgements()
{
    // The lesson's present state becomes the baseline, so notes already hit or missed set off no
    // flash, label or streak change on the next frame. The streak itself is left to the caller,
    // because a loop round must keep it.
    const auto count = lesson->song.notes.size();
    noteStates.resize (count);
    for (size_t i = 0; i < count; ++i)
        noteStates[i] = lesson->noteState ((unsigned) i);
    lastPosition = lesson->position;
    lastWrongCount = lesson->wrongCount;
    lastRound = lesson->repeats;
    flashes.clear();
    labels.clear();
    sparks.clear();
}

void FallingNotesView::advance (double seconds)
{
    refreshKeyBounds();

    // A new song, or the lesson reset after a change made in place (a rewind raises the
    // revision too): everything starts again.
    if (seenRevision != lesson->songRevision)
    {
        seenRevision = lesson->songRevision;
        longestNote();
        streak = 0;
        resetJudgements();
        return;
    }

    // This test has to come before the one for a jump back, since a loop round also moves the
    // position back and would end the streak. It doesn't return: the reset has already taken over
    // the wrong count, so the comparison further down sees no new mistake.
    if (lesson->repeats != lastRound)
        resetJudgements(); // a loop round: the streak goes on
    else if (lesson->wrongCount < lastWrongCount || lesson->position < lastPosition - 0.25)
    {
        streak = 0;
        resetJudgements();
        return;
    }

    for (auto& flash : flashes)
        flash.age += seconds;
    std::erase_if (flashes, [] (const Flash& f) { return f.age > flashLife; });
    for (auto& label : labels)
        label.age += seconds;
    std::erase_if (labels, [] (const JudgementLabel& l) { return l.age > labelLife; });

    // Only the vertical speed decays, so sparks slow their climb and drift on.
    const float decay = (float) std::pow (0.35, seconds);
    // The decay is 0.35 to the power of the elapsed seconds, so its total doesn't depend on the
    // frame rate: a climb of 150 pixels a second is down to 52.5 after one second, however many
    // frames that took.
    for (auto& spark : sparks)
    {
        spark.age += seconds;
        spark.x += spark.vx * (float) seconds;
        spark.y += spark.vy * (float) seconds;
        spark.vy *= decay;
    }
    std::erase_if (sparks, [] (const Spark& s) { return s.age > s.life; });

    // Done before the judging, so a hit seen in the same frame as a mistake starts a new streak at
    // 1.
    if (lesson->wrongCount > lastWrongCount)
        streak = 0;
    lastWrongCount = lesson->wrongCount;
    lastPosition = lesson->position;

    const auto window = currentWindow();
    // The order matters: judgeChanges() brings noteStates up to date, findHeldHits() reads them to
    // fill keyHit, and throwSparks() throws only from keys marked there.
    judgeChanges (window);
    findHeldHits (window);
    throwSparks (seconds);
}

void FallingNotesView::judgeChanges (const Window& window)
{
    // Both callbacks are optional; without them rhythm is not judged and the tolerance is 0.25
    // beats.
    const bool judge = judgesRhythm ? judgesRhythm() : false;
    const double tolerance = rhythmTolerance ? rhythmTolerance() : 0.25;
    const bool listening = lesson->mode == Lesson::listenMode;

    const auto [first, end] = visibleNoteRange (window, longestNote(), judgingMargin);
    bool labelled = false;
    for (size_t i = first; i < end && i < noteStates.size(); ++i)
    {
        const int state = lesson->noteState ((unsigned) i);
        if (state == noteStates[i])
            continue;
        // Stored before the listening test, so that changes made while listening are used up
        // silently and are not judged once the learner starts to play.
        noteStates[i] = state;
        if (listening)
            continue;

        // A missed note ends the streak but makes no flash or label.
        if (state == Lesson::missed)
            streak = 0;
        if (state != Lesson::hit)
            continue;

        const auto& note = lesson->song.notes[i];
        // In wait mode the timing isn't measured, so the rating stays at "right" unless the colour
        // override below changes it.
        int rating = right;
        if (lesson->mode != Lesson::waitMode)
        {
            const double d = std::abs (window.position - note.start);
            // With a tolerance of 0.25, a distance up to 0.125 is perfect, up to 0.25 good, and
            // beyond that off rhythm. A note starting at 4.0 and seen as hit at 4.2 is therefore
            // good.
            rating = d <= tolerance / 2.0 ? perfect : d <= tolerance ? good : offRhythm;
        }
        if (judge)
        {
            // An override colour on the note counts as off rhythm whatever the distance says. Such
            // a hit doesn't raise the streak, but doesn't end it either.
            if (noteColourOverride && noteColourOverride (i).has_value())
                rating = offRhythm;
            if (rating != offRhythm)
                ++streak;
        }
        else
        {
            // When rhythm isn't judged, a late or early hit is shown as merely right and counts
            // for the streak like the others.
            if (rating == offRhythm)
                rating = right;
            ++streak;
        }

        const int pitch = displayPitch (note);
        if (effectsOn)
            flashes.push_back ({ pitch, paletteColour (note), 0.0 });
        // One label per call, for the first new hit in note order, so a chord doesn't pile several
        // texts on each other; every note of it still flashes.
        if (!labelled)
        {
            labels.push_back ({ pitch, i18n::translate (ratingText (rating)), ratingColour (rating), 0.0 });
            labelled = true;
        }
    }
}

void FallingNotesView::findHeldHits (const Window& window)
{
    // Rebuilt from nothing in each frame, so a released key loses its mark without any further
    // step.
    keyHit.fill (false);
    const auto [first, end] = visibleNoteRange (window, longestNote(), judgingMargin);
    for (size_t i = first; i < end && i < noteStates.size(); ++i)
    {
        const auto& note = lesson->song.notes[i];
        // Notes starting more than one beat ahead are left out, even if already marked as hit.
        if (noteStates[i] != Lesson::hit || note.start > window.position + 1.0)
            continue;
        const int key = displayPitch (note);
        if (isMidiKey (key) && lesson->heldKeys[(size_t) key])
        {
            // If several hit notes share a held key, the one with the highest index stays and
            // gives the key its colour.
            noteOnKey[(size_t) key] = i;
            keyHit[(size_t) key] = true;
        }
    }
}

void FallingNotesView::throwSparks (double seconds)
{
    if (!effectsOn || lesson->mode == Lesson::listenMode || getHeight() <= 0)
        return;

    const float bottom = (float) getHeight() - 3.0f;
    for (int key = lowestKey; key <= highestKey; ++key)
    {
        if (!keyHit[(size_t) key] || !keyVisible (key))
            continue;
        const auto& r = keyBounds[(size_t) key];
        const auto colour = heldNoteColour (key).brighter (0.6f);
        // 45 a second on average, whatever the frame rate.
        const int n = (int) (random.nextDouble() + sparksPerSecond * seconds);
        // At 60 frames a second the expected number is 0.75; with a random fraction added and the
        // result cut to a whole number, three frames in four throw one spark. The limit is checked
        // for each spark, so near it the lower keys are served first.
        for (int k = 0; k < n && (int) sparks.size() < maxSparks; ++k)
        {
            const float r1 = random.nextFloat(), r2 = random.nextFloat(), r3 = random.nextFloat();
            const double q = random.nextDouble();
            // A spark starts anywhere across the key, drifts up to 20 pixels a second to either
            // side, climbs at 90 to 240 (y grows downward, hence the minus) and lives 0.35 to 0.8
            // seconds.
            sparks.push_back ({ r.getX() + r1 * r.getWidth(), bottom, (r2 - 0.5f) * 40.0f,
                                -(r3 * 150.0f + 90.0f), 0.0, q * 0.45 + 0.35, colour });
        }
    }
}

//==============================================================================
void FallingNotesView::drawHitLine (juce::Graphics& g, const Window& window)
{
    // -1 matches no key of the loop, so no key is drawn as wrong once the glow time is over.
    const int wrong = lesson->secondsSinceWrong < wrongGlowSeconds ? lesson->lastWrongPitch : -1;
    const float hitLine = window.hitLineY;

    for (int key = lowestKey; key <= highestKey; ++key)
    {
        const bool isWrong = key == wrong;
        // A wrong key glows even with effects off, as it tells the learner something; the glow of
        // a held key is an effect.
        if (!(isWrong || (lesson->heldKeys[(size_t) key] && effectsOn)) || !keyVisible (key))
            continue;

        const auto colour = isWrong                ? theme::danger
                            : keyHit[(size_t) key] ? heldNoteColour (key)
                                                   : theme::success;
        const auto& r = keyBounds[(size_t) key];
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.0f), 0.0f, hitLine - glowHeight,
                                                 colour.withAlpha (0.6f), 0.0f, hitLine, false));
        g.fillRect (r.getX(), hitLine - glowHeight, r.getWidth(), glowHeight);

        // The cross marks the mistake by shape as well as by colour. A key 20 pixels wide gets
        // size 7, and wide keys stop at 8.
        if (isWrong)
            drawCrossMark (g, { r.getCentreX(), hitLine - 18.0f },
                           std::clamp (0.35f * r.getWidth(), 4.0f, 8.0f), juce::Colours::white);
    }

    // Drawn after the glows, so the line stays visible across them.
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.fillRect (0.0f, hitLine - 2.0f, (float) getWidth(), 2.0f);
}

void FallingNotesView::drawSparks (juce::Graphics& g)
{
    // Sparks share a few colours (one per held key) and fade as they age. Filling each of 600
    // dots as its own shape makes the renderer build 600 edge tables, a third of a paint; so
    // dots of one colour and one of 32 steps of fading are gathered into one shape each.
    const auto fadeStep = [] (const Spark& s)
    { return juce::jlimit (1, 32, juce::roundToInt (32.0 * (1.0 - s.age / s.life))); };

    // Indices are sorted instead of the sparks, which stay where they are.
    sparkOrder.clear();
    for (size_t i = 0; i < sparks.size(); ++i)
        sparkOrder.push_back (i);
    // Sorting by colour and then by fading step puts the dots of one group next to each other,
    // which the loop below relies on to fill each group once.
    std::sort (sparkOrder.begin(), sparkOrder.end(),
               [&] (size_t a, size_t b)
               {
                   const auto ca = sparks[a].colour.getARGB(), cb = sparks[b].colour.getARGB();
                   return ca != cb ? ca < cb : fadeStep (sparks[a]) < fadeStep (sparks[b]);
               });

    juce::Path dots;
    for (size_t k = 0; k < sparkOrder.size(); ++k)
    {
        const auto& spark = sparks[sparkOrder[k]];
        const float a = (float) (1.0 - spark.age / spark.life);
        // A dot shrinks from 4 pixels to 1.5 over its life.
        const float diameter = 2.5f * a + 1.5f;
        addDot (dots, spark.x, spark.y, diameter);

        // The group is filled when the next spark differs or there is none. Testing for the last
        // one first keeps the look ahead inside the list.
        const bool last = k + 1 == sparkOrder.size();
        if (last || sparks[sparkOrder[k + 1]].colour != spark.colour
            || fadeStep (sparks[sparkOrder[k + 1]]) != fadeStep (spark))
        {
            // The group's step sets the opacity for all its dots: step 16 of 32 gives 0.45.
            g.setColour (spark.colour.withAlpha (0.9f * (float) fadeStep (spark) / 32.0f));
            bounded::fillPath (g, dots);
            dots.clear();
        }
    }
}

void FallingNotesView::drawEffects (juce::Graphics& g, const Window& window)
{
    const float hitLine = window.hitLineY;
    const float width = (float) getWidth();

    // Sparks come first, so flashes, labels and the streak text lie over them.
    drawSparks (g);

    for (const auto& flash : flashes)
    {
        if (!keyVisible (flash.pitch))
            continue;
        // Runs from 0 to 1, as advance() removes older flashes; the ring grows from radius 6 to 30
        // while it fades out.
        const float e = (float) (flash.age / flashLife);
        const juce::Point<float> c (keyBounds[(size_t) flash.pitch].getCentreX(), hitLine - 2.0f);
        const float radius = 24.0f * e + 6.0f;
        g.setColour (flash.colour.brighter (0.6f).withAlpha (0.65f * (1.0f - e)));
        bounded::drawEllipse (g, { c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius }, 2.5f);

        g.setColour (juce::Colours::white.withAlpha (0.8f * (1.0f - e)));
        for (int i = 0; i < 6; ++i)
        {
            // The six rays spread evenly from 0.08 to 0.92 of a half turn, and the minus signs
            // below turn them into the upper half, above the hit line.
            const float angle = (0.168f * (float) i + 0.08f) * juce::MathConstants<float>::pi;
            const juce::Point<float> direction (-std::cos (angle), -std::sin (angle));
            bounded::drawLine (g, { c + direction * (radius / 2.0f), c + direction * radius }, 2.0f);
        }
    }

    g.setFont (juce::Font (19.0f, juce::Font::bold));
    for (const auto& label : labels)
    {
        // A label whose key is out of view is centred instead of dropped, because it may be the
        // only one for its chord.
        const float centre =
            keyVisible (label.pitch) ? keyBounds[(size_t) label.pitch].getCentreX() : width / 2.0f;
        const float c = (float) (label.age / labelLife);
        // The centre stays 80 pixels from both edges so that the 160 pixel box fits. In a view
        // narrower than that, the inner max keeps the upper limit from falling below the lower
        // one. The box rises 36 pixels as the label ages.
        const juce::Rectangle<float> box (juce::jlimit (80.0f, std::max (width - 80.0f, 80.0f), centre)
                                              - 80.0f,
                                          hitLine - 44.0f - 36.0f * c - 13.0f, 160.0f, 26.0f);
        // The shadow is drawn first, shifted by 1.5 pixels, so the coloured text stays legible
        // over bright notes.
        g.setColour (juce::Colours::black.withAlpha (0.55f * (1.0f - c)));
        mv::text::drawText (g, label.text, box.translated (1.5f, 1.5f), juce::Justification::centred, false);
        g.setColour (label.colour.withAlpha (1.0f - c));
        mv::text::drawText (g, label.text, box, juce::Justification::centred, false);
    }

    if (streak >= 5)
    {
        g.setFont (juce::Font (20.0f, juce::Font::bold));
        g.setColour (gold);
        mv::text::drawText (g, i18n::translateWithArgs ("Série %1", { juce::String (streak) }),
                            juce::Rectangle<float> (14.0f, 38.0f, 200.0f, 28.0f),
                            i18n::isRightToLeft() ? juce::Justification::centredRight
                                                  : juce::Justification::centredLeft,
                            false);
    }
}
} // namespace mv
