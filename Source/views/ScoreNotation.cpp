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
constexpr int trebleBottomStep = 37, trebleMiddleStep = 41;
constexpr int bassBottomStep = 25, bassMiddleStep = 29;

// Notes whose starts differ by at most this much form one chord.
constexpr double chordTolerance = 1.0 / 32.0;

int floorDiv (int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int floorMod (int a, int b) { return a - floorDiv (a, b) * b; }

// Stems go up on notes below their staff's middle line.
bool stemGoesUp (double length, int n, int hand)
{
    return length < 3.999 && n < (hand == 0 ? trebleMiddleStep : bassMiddleStep);
}

// The lines of every staff fall on odd step numbers (37 .. 45 treble, 25 .. 33 bass and pedal).
bool isLine (int stepNumber) { return floorMod (stepNumber, 2) == 1; }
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

Layout computeLayout (float width, float height, bool pedalStaff, int keyFifths, int accidentalsMode)
{
    Layout layout;
    layout.pedalStaff = pedalStaff;
    const auto rows = (float) layout.rows();
    layout.step = juce::jlimit (3.0f, 14.0f, height / rows);
    const auto step = layout.step;
    layout.trebleBottom = (height - rows * step) / 2.0f + 17.0f * step;
    layout.bassBottom = layout.trebleBottom + 18.0f * step;
    layout.pedalBottom = layout.bassBottom + 18.0f * step;
    if (accidentalsMode == 1 && keyFifths != 0)
        layout.keyWidth = (float) std::min (std::abs (keyFifths), 7) * 1.7f * step + 0.6f * step;
    layout.noteLeft = 15.0f * step + layout.keyWidth;
    layout.nowX = layout.noteLeft + 0.22f * (width - layout.noteLeft);
    layout.pixelsPerBeat = 9.0f * step;
    return layout;
}

//==============================================================================
int stepNumber (int pitch, int alteration)
{
    static constexpr std::array<int, 12> steps{ 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };
    const int natural = pitch - alteration;
    return floorDiv (natural, 12) * 7 + steps[(size_t) floorMod (natural, 12)];
}

std::vector<int> ledgerLineSteps (int n, int hand)
{
    const int below = hand == 0 ? 35 : 23, above = hand == 0 ? 47 : 35;
    std::vector<int> lines;
    for (int line = below; n <= line; line -= 2)
        lines.push_back (line);
    for (int line = above; n >= line; line += 2)
        lines.push_back (line);
    return lines;
}

NoteShape noteShape (double length, int n, int hand)
{
    NoteShape shape;
    shape.hollow = length >= 1.999;
    shape.stem = length < 3.999;
    shape.stemUp = n < (hand == 0 ? trebleMiddleStep : bassMiddleStep);
    shape.flags = length <= 0.376 ? 2 : length <= 0.751 ? 1 : 0;
    for (const double dotted : { 3.0, 1.5, 0.75, 0.375 })
        shape.dot = shape.dot || std::abs (length - dotted) <= 0.001;
    shape.dotRaised = shape.dot && isLine (n);
    return shape;
}

int keySignatureAlteration (int fifths, int n)
{
    static constexpr std::array<int, 7> sharpOrder{ 3, 0, 4, 1, 5, 2, 6 }; // F C G D A E B
    static constexpr std::array<int, 7> flatOrder{ 6, 2, 5, 1, 4, 0, 3 };  // B E A D G C F
    const int degree = floorMod (n, 7);
    const int count = std::min (std::abs (fifths), 7);
    const auto& order = fifths > 0 ? sharpOrder : flatOrder;
    for (int i = 0; i < count; ++i)
        if (order[(size_t) i] == degree)
            return fifths > 0 ? 1 : -1;
    return 0;
}

std::vector<std::optional<int>> computeAccidentals (const Song& song, NoteWriting writing,
                                                    int accidentalsMode)
{
    std::vector<std::optional<int>> list (song.notes.size());
    const double barLength = song.beatsPerBar();

    // Alterations in force in the current bar, per staff and step, stamped with their bar so
    // that a new bar forgets them without clearing. Notes are sorted by start, but the stamp
    // keeps the list right for any order.
    constexpr int stepCount = 80; // steps of pitches 0..127 written with up to 2 alterations
    struct Entry
    {
        long long bar = -1;
        int alteration = 0;
    };
    std::array<std::array<Entry, stepCount>, 3> inForce{};

    for (size_t i = 0; i < song.notes.size(); ++i)
    {
        const auto& note = song.notes[i];
        const int a = noteAlteration (note, song.keyFifths, writing);
        if (accidentalsMode != 1)
        {
            if (a != 0)
                list[i] = a;
            continue;
        }

        const int staff = note.hand == 0 ? 0 : note.hand == 1 ? 1 : 2;
        const auto bar = barLength > 0.0 ? (long long) std::floor (note.start / barLength + 1e-6) : 0LL;
        const int d = stepNumber (note.pitch, a);
        Entry* entry = d >= 0 && d < stepCount ? &inForce[(size_t) staff][(size_t) d] : nullptr;
        const int current = entry != nullptr && entry->bar == bar
                                ? entry->alteration
                                : keySignatureAlteration (song.keyFifths, d);
        if (a != current)
        {
            list[i] = a;
            if (entry != nullptr)
                *entry = { bar, a };
        }
    }
    return list;
}

double notesFingerprint (const std::vector<SongNote>& notes, bool handWeights)
{
    if (notes.empty())
        return 0.0;
    double sum = 0.0;
    const auto count = notes.size();
    for (size_t i = 0; i < 16; ++i)
    {
        const auto& note = notes[i * (count - 1) / 15];
        sum += note.length * 3.1 + note.start * 1.7 + note.pitch * 0.37 + (double) i;
        if (handWeights)
            sum += note.hand == 1 ? 5.0 : note.hand == 2 ? 9.0 : 0.0;
        else
            sum += note.spelling * 2.3;
    }
    return sum;
}

float nameTop (const Song& song, size_t index, int namesPlace, NoteWriting writing, const Layout& layout)
{
    const auto& notes = song.notes;
    const auto& note = notes[index];
    size_t from = index, to = index + 1;
    while (from > 0 && std::abs (notes[from - 1].start - note.start) <= chordTolerance)
        --from;
    while (to < notes.size() && std::abs (notes[to].start - note.start) <= chordTolerance)
        ++to;

    const auto yOf = [&] (const SongNote& n, int& steps)
    {
        steps = stepNumber (n.pitch, noteAlteration (n, song.keyFifths, writing));
        return layout.noteY (steps, n.hand);
    };

    const float step = layout.step;
    int rank = 0;
    if (namesPlace != 1)
    {
        float base = -1.0e9f;
        for (size_t j = from; j < to; ++j)
        {
            const auto& other = notes[j];
            if (other.hand != note.hand)
                continue;
            int steps = 0;
            base = std::max (base, yOf (other, steps));
            if (j != index && (other.pitch > note.pitch || (other.pitch == note.pitch && j < index)))
                ++rank;
        }
        return base + 1.1f * step + (float) rank * 1.9f * step
               + (note.foot == 3 || note.foot == 4 ? 2.0f * step : 0.0f);
    }

    float top = 1.0e9f;
    for (size_t j = from; j < to; ++j)
    {
        const auto& other = notes[j];
        if (other.hand != note.hand)
            continue;
        int steps = 0;
        const float y = yOf (other, steps);
        top = std::min (top, stemGoesUp (other.length, steps, other.hand) ? y - 7.0f * step : y - step);
        if (j != index && (other.pitch < note.pitch || (other.pitch == note.pitch && j > index)))
            ++rank;
    }
    return top - 0.3f * step - (float) (rank + 1) * 1.9f * step
           - (note.foot == 1 || note.foot == 2 ? 2.0f * step : 0.0f);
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
