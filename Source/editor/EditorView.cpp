#include "EditorView.h"

#include "app/Theme.h"
#include "i18n/Translation.h"
#include "views/ScoreNotation.h"

#include <algorithm>
#include <cmath>

namespace mv::editor
{
namespace
{
constexpr int trebleBottomStep = 37, bassBottomStep = 25;

double clampBeat (double beat) { return juce::jlimit (0.0, EditorView::maxBeat, beat); }
} // namespace

float EditorView::LayoutMetrics::staffBottom (int hand) const
{
    return hand == 0 ? trebleBottom : hand == 1 ? bassBottom : pedalBottom;
}

float EditorView::LayoutMetrics::stepY (int stepNumber, int hand) const
{
    return staffBottom (hand) - (float) (stepNumber - (hand == 0 ? trebleBottomStep : bassBottomStep)) * step;
}

EditorView::EditorView (EditorDocument& edited)
    : document (edited)
{
    setOpaque (true);
}

//==============================================================================
void EditorView::refreshNoteFacts() const
{
    const auto& notes = document.song.notes;
    if (factsChange == document.changeCount && factsNotes == notes.data() && factsCount == notes.size())
        return;
    factsChange = document.changeCount;
    factsNotes = notes.data();
    factsCount = notes.size();
    pedalNotes = false;
    longestNoteLength = 0.0;
    for (const auto& note : notes)
    {
        pedalNotes = pedalNotes || note.hand == 2;
        longestNoteLength = std::max (longestNoteLength, note.length);
    }
}

bool EditorView::hasPedalNotes() const
{
    refreshNoteFacts();
    return pedalNotes;
}

double EditorView::longestNote() const
{
    refreshNoteFacts();
    return longestNoteLength;
}

EditorView::LayoutMetrics EditorView::layoutMetrics() const
{
    LayoutMetrics m;
    m.hasPedal = hasPedalNotes();
    const float rows = m.hasPedal ? 64.0f : 44.0f;
    const auto height = (float) getHeight(), width = (float) getWidth();
    const float s = juce::jlimit (3.0f, 14.0f, height / rows);
    m.step = s;
    m.trebleBottom = (height - s * rows) / 2.0f + 17.0f * s;
    m.bassBottom = m.trebleBottom + 18.0f * s;
    m.pedalBottom = m.bassBottom + 18.0f * s;
    m.marginWidth = 15.0f * s;
    m.originX = 18.0f * s;
    m.beatWidth = 9.0f * s;
    if (rangeMode && endBeat > firstBeat + 1e-9)
        m.beatWidth = juce::jlimit (9.0f * s, 13.5f * s,
                                    (float) ((width - 18.0f * s - 2.0f * s) / (endBeat - firstBeat)));
    return m;
}

float EditorView::beatX (const LayoutMetrics& m, double beat) const
{
    return (float) (beat - firstBeat) * m.beatWidth + m.originX;
}

EditorView::Visible EditorView::visibleRange (const LayoutMetrics& m) const
{
    return { firstBeat - 3.0 * m.step / m.beatWidth - 1.0,
             firstBeat + ((double) getWidth() - m.originX) / m.beatWidth + 1.0 };
}

int EditorView::alterationOf (const SongNote& note) const
{
    return noteAlteration (note, document.song.keyFifths, noteWriting);
}

//==============================================================================
void EditorView::reset (double beat)
{
    const double shown = clampBeat (beat);
    if (shown == firstBeat)
        return;
    firstBeat = shown;
    repaint();
}

void EditorView::showBeat (double beat)
{
    if (rangeMode)
        return;
    const auto m = layoutMetrics();
    double shown = firstBeat;
    const double span = std::max (((double) getWidth() - m.originX) / m.beatWidth - 1.0, 1.0);
    if (beat < firstBeat)
        shown = beat;
    else if (beat > firstBeat + span)
        shown = beat - span;
    shown = clampBeat (shown);
    if (shown == firstBeat)
        return;
    firstBeat = shown;
    repaint();
}

void EditorView::setRange (double start, double end)
{
    setPrintRange (start, end);
    active = true;
}

void EditorView::setPrintRange (double start, double end)
{
    rangeMode = true;
    active = false;
    firstBeat = std::max (start, 0.0);
    endBeat = std::max (end, firstBeat);
    repaint();
}

bool EditorView::scrollByWheel (float deltaX, float deltaY)
{
    if (rangeMode)
        return false;
    const float delta = std::abs (deltaX) > std::abs (deltaY) ? deltaX : deltaY;
    const double shown = clampBeat (firstBeat - 8.0 * (double) delta);
    if (shown != firstBeat)
    {
        firstBeat = shown;
        repaint();
    }
    return true;
}

void EditorView::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A paged system lets the enclosing viewport scroll the pages.
    if (!scrollByWheel (wheel.deltaX, wheel.deltaY))
        juce::Component::mouseWheelMove (event, wheel);
}

void EditorView::mouseDown (const juce::MouseEvent& event) { clickAt (event.position, event.mods); }

//==============================================================================
juce::Rectangle<float> EditorView::noteBounds (size_t index) const
{
    const auto& notes = document.song.notes;
    if (index >= notes.size())
        return {};
    const auto& note = notes[index];
    const auto m = layoutMetrics();
    const float y = m.stepY (scorenotation::stepNumber (note.pitch, alterationOf (note)), note.hand);
    return { beatX (m, note.start), y - m.step, 2.6f * m.step, 2.0f * m.step };
}

std::optional<size_t> EditorView::noteAt (juce::Point<float> point) const
{
    const auto& notes = document.song.notes;
    const auto m = layoutMetrics();
    const double beat = (double) (point.x - m.originX) / m.beatWidth + firstBeat;
    const double radius = 3.0 * m.step / m.beatWidth;

    std::optional<size_t> best;
    float bestDistance = 0.0f;
    auto it = std::lower_bound (notes.begin(), notes.end(), beat - radius,
                                [] (const SongNote& n, double b) { return n.start < b; });
    for (; it != notes.end() && it->start <= beat + radius; ++it)
    {
        const auto index = (size_t) (it - notes.begin());
        const auto head = noteBounds (index);
        if (!head.expanded (0.4f * m.step).contains (point))
            continue;
        const float distance = head.getCentre().getDistanceFrom (point);
        if (!best || distance < bestDistance)
        {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

void EditorView::clickAt (juce::Point<float> point, juce::ModifierKeys modifiers)
{
    auto& selection = document.selection;
    const bool shift = modifiers.isShiftDown();
    if (const auto hit = noteAt (point))
    {
        const auto index = (uint64_t) *hit;
        if (shift)
        {
            const auto at = std::lower_bound (selection.begin(), selection.end(), index);
            if (at != selection.end() && *at == index)
                selection.erase (at);
            else
                selection.insert (at, index);
        }
        else
            selection.assign (1, index);
        const auto& note = document.song.notes[*hit];
        document.cursor = note.start;
        document.hand = note.hand;
    }
    else
    {
        if (!shift)
            selection.clear();
        const auto m = layoutMetrics();
        const double beat = (double) (point.x - m.originX) / m.beatWidth + firstBeat;
        double cursor = std::max (std::round (beat * 4.0) / 4.0, 0.0);
        if (rangeMode)
            cursor = juce::jlimit (firstBeat, endBeat, cursor);
        document.cursor = cursor;

        const auto distance = [&] (float bottom) { return std::abs (point.y - (bottom - 4.0f * m.step)); };
        const float treble = distance (m.trebleBottom), bass = distance (m.bassBottom);
        int hand = bass < treble ? 1 : 0;
        if (m.hasPedal)
        {
            const float pedal = distance (m.pedalBottom);
            if (pedal < treble && pedal < bass)
                hand = 2;
        }
        document.hand = hand;
    }
    repaint();
    if (onChange)
        onChange();
}

//==============================================================================
void EditorView::updateRests()
{
    if (seenChange == document.changeCount)
        return;
    seenChange = document.changeCount;
    rests.clear();
    for (int hand = 0; hand < 3; ++hand)
    {
        const auto handRests = restsForHand (document.song, hand);
        rests.insert (rests.end(), handRests.begin(), handRests.end());
    }
    std::stable_sort (rests.begin(), rests.end(),
                      [] (const RestRecord& a, const RestRecord& b) { return a.beat < b.beat; });
    longestRest = 0.0;
    for (const auto& rest : rests)
        longestRest = std::max (longestRest, rest.length);
}
} // namespace mv::editor
