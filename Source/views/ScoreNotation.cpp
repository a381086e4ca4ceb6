#include "ScoreNotation.h"

#include "i18n/NoteNames.h"
#include "i18n/Translation.h"
#include "practice/Lesson.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mv::scorenotation
{
namespace
{
constexpr int trebleBottomStep = 37;
constexpr int bassBottomStep = 25;
// Air between a zone of notes and the row next to it, in steps.
constexpr float pad = 0.6f;
} // namespace

//==============================================================================
float Layout::staffBottom (int hand) const
{
    return hand == 0 ? trebleBottom : hand == 1 ? bassBottom : pedalBottom;
}

float Layout::noteY (int stepNumber, int hand) const
{
    const int bottomStep = hand == 0 ? trebleBottomStep : bassBottomStep;
    return staffBottom (hand) - (float) (stepNumber - bottomStep) * step;
}

float Layout::xOf (double beat, double position) const
{
    return (float) (beat - position) * pixelsPerBeat + nowX;
}

double Layout::firstBeat (double position) const
{
    return position - (double) (nowX - noteLeft) / pixelsPerBeat - 1.0;
}

double Layout::lastBeat (double position, float width) const
{
    return position + (double) (width - nowX) / pixelsPerBeat + 1.0;
}

namespace
{
/** The layout with rows of names `rowSteps` steps tall. */
Layout layoutWithNameRows (float width, float height, bool pedalStaff, int keyFifths, int accidentalsMode,
                           const Room& room, float rowSteps)
{
    Layout layout;
    layout.pedalStaff = pedalStaff;
    const int last = pedalStaff ? 2 : 1;
    const auto namesRow = [&] (int staff) { return (float) room.nameRows[(size_t) staff] * rowSteps; };

    // Zones in steps: above the treble staff (hint, labels, names above, notes), between the
    // staves (notes below one, its names, notes above the next) and below the lowest; each at
    // least as tall as the usual 9, 10 and 9 steps (11 below a pedal staff).
    const float trebleNotes = std::max (room.above[0] + pad, 1.6f);
    const float namesAbove = room.namesAbove && room.nameRows[0] > 0 ? namesRow (0) + 0.4f : 0.0f;
    // At least one label row, as the layout below keeps one for the hint to stand on.
    const float labels = (float) std::max (room.labelRows, 1) * labelRowSteps;
    const float aboveContent = hintRowSteps + labels + namesAbove + trebleNotes;
    const float above = std::max (9.0f, aboveContent);
    std::array<float, 2> between{};
    for (int staff = 0; staff < last; ++staff)
    {
        const float names = staff == 0 && room.namesAbove ? 0.0f : namesRow (staff);
        between[(size_t) staff] = std::max (10.0f, room.below[(size_t) staff] + pad + names + pad
                                                       + room.above[(size_t) staff + 1] + pad);
    }
    const float below =
        std::max (pedalStaff ? 11.0f : 9.0f, room.below[(size_t) last] + pad + namesRow (last) + pad);
    float rest = 8.0f + between[0] + 8.0f + below;
    if (pedalStaff)
        rest += between[1] + 8.0f;

    // The step that fits every zone; then, if the hint, the labels or the notes above the treble
    // staff would reach into the reserved top (under the score badge), a smaller one that keeps
    // them below it.
    const float fits = height / (above + rest);
    float step = fits;
    if (room.topReserve > 0.0f)
        step = std::min (step, (height - room.topReserve) / (aboveContent + rest));
    const float base = height / (float) layout.rows();
    // Never below 3 px, unless the music would then leave a short view: a little smaller staff
    // (down to 2.5 px) still reads, notes and names cut at the edge do not.
    const float smallest = fits < 3.0f ? std::max (fits, 2.5f) : 3.0f;
    layout.step = juce::jlimit (smallest, 14.0f, std::min (step, base));
    const float s = layout.step;
    // At the smallest step a short view cannot keep its top free as well: the reserve gives
    // way before the music leaves the view (a badge covers only a corner of that band).
    const float reserve = std::min (room.topReserve, std::max (0.0f, height - (aboveContent + rest) * s));
    const float abovePx = std::max (above * s, reserve + aboveContent * s);
    const float total = abovePx + rest * s;

    const float top = (height - total) / 2.0f;
    const float t = top + abovePx; // the treble staff's top line
    layout.trebleBottom = t + 8.0f * s;
    layout.bassBottom = layout.trebleBottom + (between[0] + 8.0f) * s;
    layout.pedalBottom = layout.bassBottom + (between[1] + 8.0f) * s;
    if (!pedalStaff)
        layout.pedalBottom = layout.bassBottom + 18.0f * s;

    const float notesTop = t - trebleNotes * s;
    if (room.namesAbove)
        layout.namesTop[0] = notesTop - namesRow (0) * s;
    else
        layout.namesTop[0] = layout.trebleBottom + (room.below[0] + pad) * s;
    layout.namesTop[1] = layout.bassBottom + (room.below[1] + pad) * s;
    layout.namesTop[2] = layout.pedalBottom + (room.below[2] + pad) * s;
    layout.nameRow = rowSteps * s;

    layout.labelRows = std::max (room.labelRows, 1);
    layout.labelBottom = std::min (t - 1.6f * s, notesTop - namesAbove * s);
    const float labelTop = layout.labelBottom - (float) layout.labelRows * labelRowSteps * s + 0.4f * s;
    layout.hintHeight = hintRowSteps * s;
    layout.hintTop = std::max (labelTop - 0.2f * s - layout.hintHeight, top);

    if (accidentalsMode == 1 && keyFifths != 0)
        layout.keyWidth = (float) std::min (std::abs (keyFifths), 7) * 1.7f * s + 0.6f * s;
    layout.noteLeft = 15.0f * s + layout.keyWidth;
    layout.nowX = layout.noteLeft + 0.22f * (width - layout.noteLeft);
    layout.pixelsPerBeat = std::max (9.0f, room.stepsPerBeat) * s;
    return layout;
}
} // namespace

Layout computeLayout (float width, float height, bool pedalStaff, int keyFifths, int accidentalsMode,
                      const Room& room)
{
    // A row's steps grow as the step shrinks, and the step shrinks as the rows grow: a few
    // rounds settle it, each row never shorter than the last round asked.
    float rowSteps = nameRowSteps;
    auto layout = layoutWithNameRows (width, height, pedalStaff, keyFifths, accidentalsMode, room, rowSteps);
    for (int round = 0; round < 6; ++round)
    {
        const float needed = room.nameRowLeast / layout.step;
        if (needed <= rowSteps + 0.01f)
            break;
        rowSteps = needed + 0.01f;
        layout = layoutWithNameRows (width, height, pedalStaff, keyFifths, accidentalsMode, room, rowSteps);
    }
    return layout;
}

HintBox hintBox (const Layout& layout, float viewWidth, float textWidth, float fontHeight)
{
    const float air = layout.step;
    const float left = layout.noteLeft, right = std::max (left, viewWidth - air);
    const float room = right - left;
    HintBox box;
    box.fontHeight = fontHeight;
    float width = textWidth + 2.0f * air;
    if (width > room && textWidth > 0.0f)
    {
        // Letters shrink with the font's height; the air stays.
        const float smallest = std::min (fontHeight, 9.0f);
        box.fontHeight = std::max (smallest, fontHeight * (room - 2.0f * air) / textWidth);
        width = std::min (room, textWidth * box.fontHeight / fontHeight + 2.0f * air);
    }
    const float x = juce::jlimit (left, std::max (left, right - width), layout.nowX - width / 2.0f);
    box.area = { x, layout.hintTop, width, layout.hintHeight };
    return box;
}

std::optional<int> countIn (double position)
{
    if (position >= 0.0)
        return std::nullopt;
    return (int) std::ceil (-position);
}

juce::String waitingHint (const Lesson& lesson, NoteWriting writing)
{
    const auto& song = lesson.song;
    const auto& notes = song.notes;
    const double p = lesson.position;
    const auto firstCandidate = std::lower_bound (
        notes.begin(), notes.end(), p - 1.0, [] (const SongNote& n, double beat) { return n.start < beat; });

    juce::StringArray names;
    for (const int pitch : lesson.expectedPitches())
    {
        int alteration = pitchAlteration (pitch, 0, song.keyFifths < 0, writing);
        for (auto it = firstCandidate; it != notes.end() && it->start <= p + 1.0; ++it)
        {
            const auto index = (unsigned) (it - notes.begin());
            if (it->pitch == pitch && lesson.noteState (index) == Lesson::expected)
            {
                alteration = noteAlteration (*it, song.keyFifths, writing);
                break;
            }
        }
        names.add (i18n::spelledNoteName (pitch, alteration));
    }
    return i18n::translate ("Joue : ") + names.joinIntoString (" + ");
}
} // namespace mv::scorenotation
