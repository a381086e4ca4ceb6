/*
 * Lays out a score on treble, bass and optional pedal staves, and turns clicks and wheel moves
 * into changes of the selection, cursor or scroll position. It works in two modes: a scrolling
 * strip with one width for all beats, and a fixed range of beats spaced like a printed line. The
 * document is read afresh through the engraving, then layoutMetrics works out the geometry that
 * drawing frames and hit tests share. That geometry is rebuilt on demand instead of being stored,
 * so it follows edits and resizes; the range spacing and the end of the music are cached under
 * keys that include the change count.
 */
#include "EditorView.h"
#include "Brace.h"

#include "i18n/Translation.h"
#include "look/Theme.h"
#include "notation/ScoreSpacing.h"

#include <algorithm>
#include <cmath>

namespace mv::editor
{
namespace
{
// The step numbers that stepY puts on the bottom line of the treble and bass staves.
constexpr int trebleBottomStep = 37, bassBottomStep = 25;

double clampBeat (double beat) { return juce::jlimit (0.0, EditorView::maxBeat, beat); }
} // namespace

float EditorView::LayoutMetrics::staffBottom (int hand) const
{
    return hand == 0 ? trebleBottom : hand == 1 ? bassBottom : pedalBottom;
}

// One step number is one `step` of pixels, and y grows downwards, so higher notes get smaller
// values: step 39 in hand 0 lies two steps above the treble's bottom line. The pedal staff counts
// from the same bottom step as the bass.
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
notation::ScoreEngraving& EditorView::follow (notation::ScoreEngraving& engraving,
                                              const EditorDocument& document, NoteWriting writing)
{
    // The change count moves with every edit; selections move it too, which costs only a new
    // look at the song's facts.
    engraving.follow (document.song, (std::uint64_t) (uint32_t) document.changeCount + 1, { writing, true });
    return engraving;
}

notation::ScoreEngraving& EditorView::engravingNow() const
{
    // Facts, bar spacings and note positions are read through here, so that they match the current
    // document and note writing.
    return follow (*engraving, document, noteWriting);
}

float EditorView::neededAt (double from, double to) const
{
    return notation::neededStepsPerBeat (engravingNow().facts(), from, to);
}

bool EditorView::rangeEndsMusic() const
{
    const auto& notes = document.song.notes;
    // The song's length is worked out again when the change count, the note storage or the number
    // of notes differs from the cached key.
    if (musicEnd.changeCount != document.changeCount || musicEnd.notes != notes.data()
        || musicEnd.noteCount != notes.size())
        musicEnd = { document.changeCount, notes.data(), notes.size(), document.song.lengthInBeats() };
    const double end = musicEnd.beats;
    // True for the range in which the music stops. With 16 beats of music, 12 to 16 qualifies, 8
    // to 12 ends too early and 16 to 20 starts too late. The tolerance absorbs rounding in the
    // beats.
    return endBeat >= end - 1e-9 && firstBeat < end - 1e-9;
}

// Returns a reference to a member that the next call with another key overwrites. Metrics and
// frames point to it through `line`, so use them at once and don't keep them across an edit, a
// resize or a new range.
const notation::LineSpacing& EditorView::rangeSpacing (float step, float musicWidth) const
{
    auto& engraved = engravingNow();
    const SpacingKey wanted{ document.changeCount, noteWriting, firstBeat, endBeat, step, musicWidth };
    if (wanted == spacingKey)
        return spacing;
    const auto& facts = engraved.facts();
    std::vector<const notation::BarSpacing*> bars;
    const auto first = std::max<int64_t> (facts.barOf (firstBeat), 0);
    // `last` is exclusive. Stepping back a thousandth of a bar keeps a range that ends on a bar
    // line from taking in the next bar: with four-beat bars counted from beat 0, 8 to 16 gives
    // bars 2 and 3. At least one bar is always taken.
    const auto last = std::max (facts.barOf (endBeat - 1e-3 * facts.barLength) + 1, first + 1);
    // A range holds a few dozen bars at most; a damaged one is cut rather than spaced for ever.
    for (auto b = first; b < std::min<int64_t> (last, first + 256); ++b)
        bars.push_back (&engraved.spacing (b));
    const bool justify = notation::justifies (notation::naturalWidth (bars), musicWidth, rangeEndsMusic());
    spacing = notation::spaceLine (bars, musicWidth, justify);
    spacingKey = wanted;
    return spacing;
}

EditorView::LayoutMetrics EditorView::layoutMetrics() const
{
    LayoutMetrics m;
    const auto& facts = engravingNow().facts();
    m.hasPedal = facts.pedal;
    const float rows = m.hasPedal ? 64.0f : 44.0f;
    const auto height = (float) getHeight(), width = (float) getWidth();
    // The staves fill the height until the step reaches its limits, and are then centred. Without
    // pedal, a height of 440 gives a step of 10 and a treble bottom at 170; a height of 880 would
    // give 20, is held at 14, and puts the treble bottom at 370.
    float s = juce::jlimit (3.0f, 14.0f, height / rows);
    m.step = s;
    m.trebleBottom = (height - s * rows) / 2.0f + 17.0f * s;
    m.bassBottom = m.trebleBottom + 18.0f * s;
    m.pedalBottom = m.bassBottom + 18.0f * s;
    // Given staff positions replace the ones above and are not limited to 3 to 14 pixels per step,
    // so the system keeps the page's scale.
    if (rangeMode && printedStaves.rows > 0.0f)
    {
        // A system of a page: its staves stand as far apart as its notes need.
        m.step = s = height / printedStaves.rows;
        m.trebleBottom = printedStaves.bottoms[0] * s;
        m.bassBottom = printedStaves.bottoms[1] * s;
        m.pedalBottom = printedStaves.bottoms[2] * s;
    }
    m.staffLeft = (2.0f + braceRoom) * s;
    // Sharps and flats take the same room: three of either at a step of 10 need 51 + 6 = 57
    // pixels.
    if (const int fifths = std::min (std::abs (document.song.keyFifths), 7); fifths > 0)
        m.keyWidth = (float) fifths * 1.7f * s + 0.6f * s;

    // An empty range falls through to the scrolling layout, which also keeps the division by its
    // length below from being by zero.
    if (rangeMode && endBeat > firstBeat + 1e-9)
    {
        // A printed line: spaced as an engraver spaces it, after the clefs, the key and (on the
        // first system) the time signature.
        const bool time = firstBeat <= 0.0;
        m.originX = systemMusicLeft (document.song, time) * s;
        m.marginWidth = m.originX;
        m.line = &rangeSpacing (s, systemMusicWidth (document.song, width, s, time));
        // Just an average here, for code that needs a rough scale such as visibleRange; exact
        // positions come from `line`.
        m.beatWidth = std::max (m.line->width * s / (float) (endBeat - firstBeat), 1.0f);
        return m;
    }
    m.marginWidth = (15.0f + braceRoom) * s + m.keyWidth;
    m.originX = (18.0f + braceRoom) * s + m.keyWidth;
    const float room = width - m.originX - 2.0f * s;
    // The width depends on the beats in view, and those depend on the width, so the stretch to
    // examine is guessed at 9 steps per beat plus one beat. With a step of 10 and 900 pixels of
    // room, that is 11 beats from firstBeat.
    m.beatWidth = neededAt (firstBeat, firstBeat + (double) (room / (9.0f * s)) + 1.0) * s;
    return m;
}

float EditorView::beatX (const LayoutMetrics& m, double beat) const
{
    if (m.line != nullptr)
        return m.originX + m.line->xOf (beat) * m.step;
    return (float) (beat - firstBeat) * m.beatWidth + m.originX;
}

// The inverse of beatX. Both must choose between `line` and the even scale in the same way, or
// clicks would land beside what is drawn.
double EditorView::beatAtX (const LayoutMetrics& m, float x) const
{
    if (m.line != nullptr)
        return m.line->beatOf ((x - m.originX) / m.step);
    return (double) (x - m.originX) / m.beatWidth + firstBeat;
}

EditorView::Visible EditorView::visibleRange (const LayoutMetrics& m) const
{
    // A beat of slack on both sides, and three more steps on the left, take in signs that reach
    // into view from beats just outside it.
    return { firstBeat - 3.0 * m.step / m.beatWidth - 1.0,
             firstBeat + ((double) getWidth() - m.originX) / m.beatWidth + 1.0 };
}

staffpaint::Frame EditorView::frameOf (const LayoutMetrics& m) const
{
    staffpaint::Frame frame;
    frame.step = m.step;
    frame.bottoms = { m.trebleBottom, m.bassBottom, m.pedalBottom };
    frame.originBeat = firstBeat;
    frame.originX = m.originX;
    frame.pixelsPerBeat = m.beatWidth;
    frame.line = m.line;
    return frame;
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
    // Stops one beat short of the right edge so that the beat shown isn't cut off. With 800 pixels
    // of music at 80 per beat the span is 9: from firstBeat 4, beat 13 moves nothing and beat 20
    // scrolls to 11.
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

void EditorView::setRange (double start, double end, const SystemStaves& staves)
{
    setPrintRange (start, end, staves);
    // Must come after setPrintRange, which clears the flag.
    active = true;
}

void EditorView::setPrintRange (double start, double end, const SystemStaves& staves)
{
    rangeMode = true;
    printedStaves = staves;
    active = false;
    firstBeat = std::max (start, 0.0);
    // A reversed range becomes an empty one at its start.
    endBeat = std::max (end, firstBeat);
    repaint();
}

// Returns whether the wheel was used up. In scrolling mode that is so even at either end, where
// nothing moves, so the parent doesn't scroll instead.
bool EditorView::scrollByWheel (float deltaX, float deltaY)
{
    if (rangeMode)
        return false;
    const float delta = std::abs (deltaX) > std::abs (deltaY) ? deltaX : deltaY;
    // The stronger axis counts, at 8 beats per unit: a delta of 0.25 goes back 2 beats.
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
    // Gives an empty rectangle for an index past the notes, as for a note that has no engraved
    // head.
    if (index >= notes.size())
        return {};
    const auto m = layoutMetrics();
    const auto located = engravingNow().locate (index);
    if (located.head == nullptr)
        return {};
    return staffpaint::headBounds (frameOf (m), beatX (m, located.chord->beat), *located.chord,
                                   *located.head);
}

std::optional<size_t> EditorView::noteAt (juce::Point<float> point) const
{
    const auto& notes = document.song.notes;
    const auto m = layoutMetrics();
    // Heads lie right of their beat's x, and displaced ones a head's width either side.
    const double from = beatAtX (m, point.x - 6.0f * m.step), to = beatAtX (m, point.x + 3.0f * m.step);

    std::optional<size_t> best;
    float bestDistance = 0.0f;
    // The binary search relies on the notes being sorted by start.
    auto it = std::lower_bound (notes.begin(), notes.end(), from,
                                [] (const SongNote& n, double b) { return n.start < b; });
    for (; it != notes.end() && it->start <= to; ++it)
    {
        const auto index = (size_t) (it - notes.begin());
        const auto head = noteBounds (index);
        // The margin makes small heads easier to hit. Where enlarged heads overlap, the nearest
        // centre wins, and on a tie the earlier note stays.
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
            // The selection stays sorted and free of duplicates, which this search needs:
            // shift-click removes an index found here or inserts it at its place.
            const auto at = std::lower_bound (selection.begin(), selection.end(), index);
            if (at != selection.end() && *at == index)
                selection.erase (at);
            else
                selection.insert (at, index);
        }
        else
            selection.assign (1, index);
        // Cursor and hand follow the clicked note even when shift has just taken it out of the
        // selection.
        const auto& note = document.song.notes[*hit];
        document.cursor = note.start;
        document.hand = note.hand;
    }
    else
    {
        if (!shift)
            selection.clear();
        const auto m = layoutMetrics();
        const double beat = beatAtX (m, point.x);
        // Snaps to quarters of a beat, never before the start: 2.6 becomes 2.5 and 2.9 becomes 3.
        double cursor = std::max (std::round (beat * 4.0) / 4.0, 0.0);
        if (rangeMode)
            cursor = juce::jlimit (firstBeat, endBeat, cursor);
        document.cursor = cursor;

        // Measured from the staff's middle line, four steps above its bottom line.
        const auto distance = [&] (float bottom) { return std::abs (point.y - (bottom - 4.0f * m.step)); };
        const float treble = distance (m.trebleBottom), bass = distance (m.bassBottom);
        // A tie between treble and bass goes to the treble; the pedal must be strictly nearer than
        // both.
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

} // namespace mv::editor
