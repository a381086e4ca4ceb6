// The content of the visible passage of the staff score: notes, rests, accidentals, names and
// foot marks, with the two cached lists they need.
#include "ScoreView.h"
#include "text/ScriptText.h"

#include "ColourContrast.h"
#include "app/Theme.h"
#include "i18n/NoteNames.h"

#include <algorithm>
#include <cmath>

namespace mv
{
namespace
{
juce::PathStrokeType roundStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}
} // namespace

//==============================================================================
const std::vector<std::optional<int>>& ScoreView::accidentalList()
{
    const auto& song = lesson->song;
    // The revision tells an edited song from the one it replaced: setSong keeps the vector's
    // buffer, so address, count, title and the sampled notes may all stay the same.
    const AccidentalKey key{ lesson->songRevision,
                             scorenotation::notesFingerprint (song.notes, false),
                             song.notes.data(),
                             song.notes.size(),
                             song.title,
                             song.keyFifths,
                             song.beatsPerBar(),
                             writing,
                             scoreOptions.accidentals };
    if (accidentalKey != key)
    {
        accidentals = scorenotation::computeAccidentals (song, writing, scoreOptions.accidentals);
        accidentalKey = key;
    }
    return accidentals;
}

void ScoreView::updateRests()
{
    const auto& song = lesson->song;
    const RestKey key{ lesson->songRevision,
                       song.notes.data(),
                       song.notes.size(),
                       song.beatsPerBar(),
                       scorenotation::notesFingerprint (song.notes, true),
                       song.title };
    if (restKey == key)
        return;
    restKey = key;
    rests.clear();
    for (int hand = 0; hand < 3; ++hand)
    {
        const auto handRests = restsForHand (song, hand);
        rests.insert (rests.end(), handRests.begin(), handRests.end());
    }
    std::stable_sort (rests.begin(), rests.end(),
                      [] (const Rest& a, const Rest& b) { return a.beat < b.beat; });
    longestRest = 0.0;
    for (const auto& rest : rests)
        longestRest = std::max (longestRest, rest.length);
}

const std::vector<ScoreView::Rest>& ScoreView::restList()
{
    updateRests();
    return rests;
}

double ScoreView::longestNote()
{
    const auto& notes = lesson->song.notes;
    if (longestNoteRevision != lesson->songRevision || longestNoteRevision == 0)
    {
        longestNoteLength = 0.0;
        for (const auto& note : notes)
            longestNoteLength = std::max (longestNoteLength, note.length);
        longestNoteRevision = lesson->songRevision;
    }
    return longestNoteLength;
}

//==============================================================================
void ScoreView::drawRests (juce::Graphics& g, const Layout& layout, double first, double last)
{
    updateRests();
    auto rest = std::lower_bound (rests.begin(), rests.end(), first - longestRest,
                                  [] (const Rest& r, double beat) { return r.beat < beat; });
    for (; rest != rests.end() && rest->beat <= last; ++rest)
    {
        if (rest->beat + rest->length < first)
            continue;
        const bool faded =
            lesson->mode != Lesson::listenMode && !Lesson::handMatches (lesson->hands, rest->hand);
        drawRest (g, layout, *rest, faded ? theme::mutedOnDark : theme::ink.withAlpha (0.85f));
    }
}

void ScoreView::drawRest (juce::Graphics& g, const Layout& layout, const Rest& rest,
                          juce::Colour colour) const
{
    const float step = layout.step;
    const float start = layout.xOf (rest.beat, lesson->position);
    const float x = rest.kind == Rest::wholeBar
                        ? start + (float) rest.length * layout.pixelsPerBeat / 2.0f - 0.8f * step
                        : start + 1.3f * step;
    g.setColour (colour);
    drawRestSign (g, rest.kind, x, layout.staffBottom (rest.hand), step);
}

void ScoreView::drawRestSign (juce::Graphics& g, int kind, float x, float b, float step)
{
    const float m = b - 4.0f * step;
    const float thickness = std::max (0.42f * step, 1.3f);

    switch (kind)
    {
        case Rest::wholeBar:
            g.fillRect (x - 1.3f * step, b - 6.0f * step, 2.6f * step, step);
            return;
        case Rest::half:
            g.fillRect (x - 1.3f * step, b - 5.0f * step, 2.6f * step, step);
            return;
        case Rest::quarter:
        {
            juce::Path path;
            path.startNewSubPath (x - 0.5f * step, m - 3.0f * step);
            path.lineTo (x + 0.8f * step, m - 1.5f * step);
            path.lineTo (x - 0.6f * step, m + 0.1f * step);
            path.lineTo (x + 0.6f * step, m + 1.5f * step);
            path.cubicTo (x - 0.9f * step, m + step, x - 1.1f * step, m + 2.4f * step, x - 0.1f * step,
                          m + 3.0f * step);
            g.strokePath (path, roundStroke (thickness));
            return;
        }
        default:
        {
            const bool eighth = kind == Rest::eighth;
            const juce::Point<float> top (x + 0.7f * step, m - 1.6f * step);
            const juce::Point<float> foot (eighth ? x - 0.6f * step : x - 0.9f * step,
                                           eighth ? m + 2.2f * step : m + 3.2f * step);
            juce::Path stem;
            stem.startNewSubPath (top);
            stem.lineTo (foot);
            g.strokePath (stem, roundStroke (thickness));
            for (int j = 0; j < (eighth ? 1 : 2); ++j)
            {
                const float a = x - 0.55f * step - (float) j * 0.45f * step;
                const float bb = m - 0.9f * step + (float) j * 1.8f * step;
                g.fillEllipse (a - 0.55f * step, bb - 0.55f * step, 1.1f * step, 1.1f * step);
                // The point of the stem at the flag's height, raised a little.
                const float along = (bb - top.y) / (foot.y - top.y);
                const float sx = top.x + along * (foot.x - top.x);
                juce::Path flag;
                flag.startNewSubPath (a, bb);
                flag.quadraticTo (a + 0.7f * step, bb - 0.5f * step, sx, bb - 0.4f * step);
                g.strokePath (flag, roundStroke (0.8f * thickness));
            }
        }
    }
}

//==============================================================================
void ScoreView::drawNotes (juce::Graphics& g, const Layout& layout, double first, double last)
{
    const auto& song = lesson->song;
    const auto& notes = song.notes;
    if (notes.empty())
        return;
    const auto& accidentalsShown = accidentalList();
    const bool needsCross = keycolours::needsWrongNoteCross (*palette);
    const auto key = keycolours::keyContextFor (song.keyFifths, false);
    const float step = layout.step;

    // Notes are sorted by start: none before this one reaches into the window.
    auto from = std::lower_bound (notes.begin(), notes.end(), first - longestNote(),
                                  [] (const SongNote& n, double beat) { return n.start < beat; });
    for (auto it = from; it != notes.end() && it->start <= last; ++it)
    {
        const auto& note = *it;
        if (first > note.start + note.length)
            continue;
        const auto index = (size_t) (it - notes.begin());
        const int state = lesson->noteState ((unsigned) index);

        const auto paletteColour = [&]
        { return keycolours::colourFor (*palette, note.pitch, note.hand, note.finger, key); };
        bool highlighted = false, pendingInColour = false;
        juce::Colour colour;
        switch (state)
        {
            case Lesson::expected:
                colour = paletteColour();
                highlighted = true;
                break;
            case Lesson::hit:
                colour = theme::success;
                break;
            case Lesson::missed:
                colour = theme::danger;
                break;
            case Lesson::playedByProgram:
                colour = theme::mutedOnDark;
                break;
            default:
                pendingInColour = scoreOptions.colourNotes;
                colour = pendingInColour ? paletteColour() : theme::ink;
                break;
        }
        if (state != Lesson::expected && noteColourOverride)
            if (const auto replaced = noteColourOverride (index))
                colour = *replaced;
        const auto edge =
            highlighted || pendingInColour ? keycolours::ensureContrast (theme::paper, colour, 3.0) : colour;

        const float x = layout.xOf (note.start, lesson->position);
        const float nameY = scorenotation::nameTop (song, index, scoreOptions.namesPlace, writing, layout);
        drawNote (g, layout, note, x, colour, edge, highlighted, nameY,
                  index < accidentalsShown.size() ? accidentalsShown[index] : std::nullopt);

        if (needsCross && state == Lesson::missed)
        {
            const int a = noteAlteration (note, song.keyFifths, writing);
            const float y = layout.noteY (scorenotation::stepNumber (note.pitch, a), note.hand);
            const float c = x + 1.3f * step;
            const juce::Line<float> down (c - step, y - step, c + step, y + step);
            const juce::Line<float> up (c - step, y + step, c + step, y - step);
            g.setColour (theme::paper);
            g.drawLine (down, std::max (0.7f * step, 4.0f));
            g.drawLine (up, std::max (0.7f * step, 4.0f));
            g.setColour (theme::ink);
            g.drawLine (down, std::max (0.38f * step, 2.0f));
            g.drawLine (up, std::max (0.38f * step, 2.0f));
        }
    }
}

void ScoreView::drawNote (juce::Graphics& g, const Layout& layout, const SongNote& note, float x,
                          juce::Colour stateColour, juce::Colour edgeColour, bool highlighted, float nameY,
                          std::optional<int> accidental) const
{
    const float step = layout.step;
    const int a = noteAlteration (note, lesson->song.keyFifths, writing);
    const int n = scorenotation::stepNumber (note.pitch, a);
    const float y = layout.noteY (n, note.hand);
    const auto shape = scorenotation::noteShape (note.length, n, note.hand);
    const float headW = 2.6f * step, headH = 2.0f * step;

    g.setColour (stateColour.withAlpha (0.16f));
    g.fillRoundedRectangle (x, y - 0.8f * step,
                            std::max ((float) note.length * layout.pixelsPerBeat - 0.6f * step, 2.0f * step),
                            1.6f * step, 0.8f * step);

    g.setColour (theme::faintInk);
    const int bottomStep = note.hand == 0 ? 37 : 25;
    for (const int line : scorenotation::ledgerLineSteps (n, note.hand))
        g.fillRect (x - 0.6f * step,
                    layout.staffBottom (note.hand) - (float) (line - bottomStep) * step - 0.6f, 3.8f * step,
                    1.2f);

    if (highlighted)
    {
        g.setColour (stateColour.withAlpha (0.28f));
        g.fillEllipse (x - 0.45f * step, y - step - 0.45f * step, 3.5f * step, 2.9f * step);
    }

    const auto nonNegative = [] (float v) { return std::max (v, 0.0f); };
    if (shape.hollow)
    {
        if (highlighted)
        {
            g.setColour (stateColour.withAlpha (0.55f));
            g.fillEllipse (x + 1.0f, y - step + 1.0f, nonNegative (headW - 2.0f), nonNegative (headH - 2.0f));
        }
        g.setColour (highlighted ? edgeColour : stateColour);
        g.drawEllipse (x + 0.8f, y - step + 0.8f, nonNegative (headW - 1.6f), nonNegative (headH - 1.6f),
                       std::max (0.35f * step, 1.6f));
    }
    else
    {
        g.setColour (stateColour);
        g.fillEllipse (x, y - step, headW, headH);
        if (edgeColour != stateColour)
        {
            g.setColour (edgeColour);
            g.drawEllipse (x + 0.5f, y - step + 0.5f, nonNegative (headW - 1.0f), nonNegative (headH - 1.0f),
                           1.2f);
        }
    }

    g.setColour (edgeColour);
    if (shape.stem)
    {
        const float k = shape.stemUp ? x + headW - 0.9f : x + 0.1f;
        const float j = shape.stemUp ? y - 7.0f * step : y + 7.0f * step;
        g.fillRect (k - 0.6f, std::min (y, j), 1.6f, std::abs (j - y));

        const float d = shape.stemUp ? 1.0f : -1.0f;
        for (int f = 0; f < shape.flags; ++f)
        {
            const float start = j + (float) f * d * 1.6f * step;
            juce::Path flag;
            flag.startNewSubPath (k, start);
            flag.cubicTo (k + 0.4f * step, start + 2.0f * step * d, k + 2.2f * step, start + 2.6f * step * d,
                          k + 1.4f * step, start + 5.0f * step * d);
            g.strokePath (flag, juce::PathStrokeType (std::max (0.3f * step, 1.4f)));
        }
    }

    if (shape.dot)
        g.fillEllipse (x + 3.0f * step, y - 0.3f * step - (shape.dotRaised ? step : 0.0f), 0.6f * step,
                       0.6f * step);

    if (accidental)
        drawAccidental (g, *accidental, x, y, step);

    if (showNoteNames || palette->showNoteNames)
    {
        g.setFont (juce::Font (std::max (1.5f * step, 10.0f)));
        mv::text::drawText (g, i18n::spelledNoteName (note.pitch, a),
                            juce::Rectangle<float> (x - 2.0f * step, nameY, 6.6f * step, 1.9f * step),
                            juce::Justification::centred, true);
    }

    if (note.foot != 0)
        drawFootMark (g, note.foot, x, y, step, edgeColour);
}

//==============================================================================
void ScoreView::drawAccidental (juce::Graphics& g, int v, float x, float y, float step)
{
    if (v < 0)
    {
        for (int i = 0; i < -v; ++i)
        {
            const float a = x - 1.9f * step - (float) i * 1.5f * step;
            juce::Path flat;
            flat.startNewSubPath (a, y - 3.0f * step);
            flat.lineTo (a, y + step);
            flat.cubicTo (a + 2.1f * step, y - 0.1f * step, a + 1.6f * step, y - 1.7f * step, a,
                          y - 0.5f * step);
            g.strokePath (flat, roundStroke (std::max (0.34f * step, 1.3f)));
        }
        return;
    }
    if (v == 0)
    {
        const float h = x - 1.75f * step, t = std::max (0.22f * step, 1.2f);
        g.fillRect (h - t / 2.0f, y - 1.9f * step, t, 2.9f * step);
        g.fillRect (h + 0.9f * step - t / 2.0f, y - step, t, 2.9f * step);
        for (const float u : { -0.45f, 0.45f })
            g.drawLine (h, y + (u + 0.15f) * step, h + 0.9f * step, y + (u - 0.15f) * step,
                        std::max (0.42f * step, 1.6f));
        return;
    }
    g.setFont (juce::Font (v == 2 ? 2.2f * step : 2.6f * step, juce::Font::bold));
    mv::text::drawText (g, v == 2 ? "x" : "#",
                        juce::Rectangle<float> (x - 2.4f * step, y - 1.6f * step, 2.2f * step, 3.2f * step),
                        juce::Justification::centred, true);
}

void ScoreView::drawFootMark (juce::Graphics& g, int foot, float x, float y, float step, juce::Colour colour)
{
    const float l = 0.85f * step, m = x + 1.2f * step;
    const float n = foot <= 2 ? y - 2.7f * step : y + 2.7f * step;
    juce::Path path;
    if (foot == 1 || foot == 3)
    {
        path.startNewSubPath (m - l, n + 0.7f * l);
        path.lineTo (m, n - 0.7f * l);
        path.lineTo (m + l, n + 0.7f * l);
    }
    else
        path.addCentredArc (m, n - 0.15f * l, l, l, 0.0f, juce::MathConstants<float>::halfPi,
                            1.5f * juce::MathConstants<float>::pi, true);
    g.setColour (colour);
    g.strokePath (path, roundStroke (std::max (0.34f * l, 1.5f)));
}
} // namespace mv
