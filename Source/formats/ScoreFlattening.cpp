#include "ScoreFlattening.h"

#include "ParseFailure.h"
#include "RepeatUnrolling.h"
#include "i18n/Translation.h"
#include "song/NotesAsWritten.h"
#include "song/SongLimits.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

namespace mv::score
{
namespace
{
constexpr double tolerance = 0.000001;
constexpr size_t maxPlacedMarks = 100000;
constexpr size_t maxPlayedNotes = 100000;

enum class HandRule
{
    byStaff, // staff 1 right, 2 left, 3 pedals when the part has a pedal staff
    byPart,  // first slot right, second slot left
    byPitch  // below middle C left, the rest right
};

struct PartChoice
{
    std::vector<size_t> slots; // one or two part indices
    HandRule rule = HandRule::byPitch;
};

PartChoice chooseParts (const ImportedScore& score, const juce::String& noNotesMessage)
{
    const auto& parts = score.parts;
    const auto firstWhere = [&parts] (auto&& test) -> std::optional<size_t>
    {
        for (size_t i = 0; i < parts.size(); ++i)
            if (test (parts[i]))
                return i;
        return std::nullopt;
    };

    if (auto keyboard =
            firstWhere ([] (const ImportedPart& p) { return p.hasNotes && p.staves >= 2 && p.keyboard; }))
        return { { *keyboard }, HandRule::byStaff };
    if (auto grand = firstWhere ([] (const ImportedPart& p) { return p.hasNotes && p.staves >= 2; }))
        return { { *grand }, HandRule::byStaff };

    PartChoice choice;
    for (size_t i = 0; i < parts.size() && choice.slots.size() < 2; ++i)
        if (parts[i].hasNotes)
            choice.slots.push_back (i);
    if (choice.slots.empty())
        fail (noNotesMessage);
    choice.rule = choice.slots.size() == 2 ? HandRule::byPart : HandRule::byPitch;
    return choice;
}

/** One merged measure per index below the longest chosen part: flags, lengths and endings of
    every part folded together (notes and marks stay in their parts). */
std::vector<ImportedMeasure> mergeMeasures (const ImportedScore& score, const PartChoice& choice)
{
    size_t count = 0;
    for (auto slot : choice.slots)
        count = std::max (count, score.parts[slot].measures.size());

    std::vector<ImportedMeasure> merged (count);
    for (const auto& part : score.parts)
    {
        const auto shared = std::min (count, part.measures.size());
        for (size_t i = 0; i < shared; ++i)
        {
            const auto& from = part.measures[i];
            auto& into = merged[i];
            into.length = std::max (into.length, from.length);
            into.repeatStart = into.repeatStart || from.repeatStart;
            into.implicit = into.implicit || from.implicit;
            if (from.repeatEnd)
            {
                into.repeatEnd = true;
                into.repeatTimes = from.repeatTimes;
            }
            into.endings.insert (from.endings.begin(), from.endings.end());
        }
    }
    return merged;
}

/** Hand 0, 1 or 2 for a note, or -1 when the rule leaves it out. */
int handFor (const ImportedNote& note, HandRule rule, size_t slot, const ImportedPart& part)
{
    switch (rule)
    {
        case HandRule::byStaff:
            if (note.staff == 1)
                return 0;
            if (note.staff == 2)
                return 1;
            if (note.staff == 3 && part.pedalStaff)
                return 2;
            return -1;
        case HandRule::byPart:
            return slot == 0 ? 0 : 1;
        case HandRule::byPitch:
            break;
    }
    return note.pitch < 60 ? 1 : 0;
}

/** A note on the time line, before ties are joined (kept small: there may be 100,000). */
struct LaidNote
{
    double start = 0.0;
    double length = 0.0;
    int32_t pitch = 0;
    int32_t writtenPitch = 0; // before any octave line: what a tie joins on
    int32_t staff = 1;
    int32_t voice = 0;
    int32_t finger = 0;
    int32_t foot = 0;
    int8_t hand = 0;
    int8_t alteration = 0;
    uint8_t slot = 0;
    bool tieStart = false;
    bool tieStop = false;
};

/** Places the marks of one pass over a measure, once per kind, text and beat (within the
    tolerance): a chord symbol written in several parts is placed once. Each lookup is
    logarithmic, so a measure holding 100,000 marks stays fast. */
class MarkPass
{
public:
    bool isNew (const SongMark& mark)
    {
        if (!std::isfinite (mark.beat))
            return true; // the song limits refuse it later
        auto& beats = placed[{ mark.kind, mark.text }];
        const auto near = beats.lower_bound (mark.beat - tolerance);
        if (near != beats.end() && *near <= mark.beat + tolerance)
            return false;
        beats.insert (mark.beat);
        return true;
    }

    void clear() { placed.clear(); }

private:
    std::map<std::pair<int32_t, juce::String>, std::set<double>> placed;
};

struct TieKey
{
    uint8_t slot;
    int32_t staff;
    int32_t pitch;

    bool operator== (const TieKey&) const = default;
};

struct VoiceTieKey
{
    TieKey key;
    int32_t voice;

    bool operator== (const VoiceTieKey&) const = default;
};

struct TieKeyHash
{
    size_t operator() (const TieKey& k) const noexcept
    {
        auto h = std::hash<size_t>() (k.slot);
        h = h * 1000003u ^ std::hash<int32_t>() (k.staff);
        return h * 1000003u ^ std::hash<int32_t>() (k.pitch);
    }

    size_t operator() (const VoiceTieKey& k) const noexcept
    {
        return (*this) (k.key) * 1000003u ^ std::hash<int32_t>() (k.voice);
    }
};

/** The ties still open. The last tie opened on a staff and key is kept under that key alone,
    so a score whose voices never share a tied key costs one lookup per note; a tie left open
    while another voice opens one on the same key moves to a second table under its voice. */
class OpenTies
{
public:
    struct Tie
    {
        size_t index; // of the song note
        int32_t voice;
    };

    /** The tie open in this voice, if any. */
    std::optional<size_t> inVoice (const TieKey& key, int32_t voice) const
    {
        if (const auto it = last.find (key); it != last.end() && it->second.voice == voice)
            return it->second.index;
        if (!others.empty())
            if (const auto it = others.find ({ key, voice }); it != others.end())
                return it->second;
        return std::nullopt;
    }

    /** The last tie opened on the key, in whichever voice. */
    std::optional<Tie> lastOpened (const TieKey& key) const
    {
        if (const auto it = last.find (key); it != last.end())
            return it->second;
        return std::nullopt;
    }

    void open (const TieKey& key, Tie tie)
    {
        if (!others.empty())
            others.erase ({ key, tie.voice });
        const auto [it, added] = last.try_emplace (key, tie);
        if (added)
            return;
        if (it->second.voice != tie.voice)
            others[{ key, it->second.voice }] = it->second.index;
        it->second = tie;
    }

    void close (const TieKey& key, int32_t voice)
    {
        if (const auto it = last.find (key); it != last.end() && it->second.voice == voice)
            last.erase (it);
        else if (!others.empty())
            others.erase ({ key, voice });
    }

private:
    std::unordered_map<TieKey, Tie, TieKeyHash> last;
    std::unordered_map<VoiceTieKey, size_t, TieKeyHash> others;
};

/** Joins tied notes. A tie is matched in its own voice first, so that another voice striking
    the same key while a tied note is held neither breaks the tie nor is swallowed by it; a tie
    that no note of its voice continues may still be taken up by another voice (a tie drawn
    from one voice into the next), as the last tie opened on that staff and key. */
std::vector<SongNote> joinTies (const std::vector<LaidNote>& laid)
{
    std::vector<SongNote> notes;
    notes.reserve (laid.size());
    OpenTies open;

    const auto endsAt = [&notes] (size_t index, double start)
    {
        const auto& first = notes[index];
        return std::abs (first.start + first.length - start) <= tolerance;
    };

    for (const auto& n : laid)
    {
        // A tie joins notes written on one key, whatever octave line lies over either: the
        // continuation sounds at the pitch of the note the tie starts from.
        const TieKey key{ n.slot, n.staff, n.writtenPitch };

        if (n.tieStop)
        {
            std::optional<size_t> joined;
            if (const auto own = open.inVoice (key, n.voice); own && endsAt (*own, n.start))
                joined = own;
            else if (const auto other = open.lastOpened (key);
                     other && other->voice != n.voice && endsAt (other->index, n.start))
            {
                joined = other->index;
                open.close (key, other->voice);
            }

            if (joined)
            {
                notes[*joined].length += n.length;
                if (n.tieStart)
                    open.open (key, { *joined, n.voice });
                else
                    open.close (key, n.voice);
                continue;
            }
        }
        open.close (key, n.voice);

        SongNote note;
        note.start = n.start;
        note.length = n.length;
        note.pitch = n.pitch;
        note.hand = n.hand;
        note.finger = n.finger;
        note.foot = n.foot;
        note.spelling = n.alteration;
        notes.push_back (note);
        if (n.tieStart)
            open.open (key, { notes.size() - 1, n.voice });
    }
    return notes;
}
} // namespace

Song flattenImportedScore (const ImportedScore& score, const juce::String& title,
                           const juce::String& noNotesMessage)
{
    const auto choice = chooseParts (score, noNotesMessage);
    const auto merged = mergeMeasures (score, choice);
    const auto order = unrollRepeats (merged, score.hasJumps);

    // The measures that carry marks, per index, so a long playing order never walks every part.
    std::vector<std::vector<const ImportedMeasure*>> markedMeasures (merged.size());
    for (const auto& part : score.parts)
        for (size_t i = 0; i < std::min (merged.size(), part.measures.size()); ++i)
            if (!part.measures[i].marks.empty())
                markedMeasures[i].push_back (&part.measures[i]);

    // Every played note is written once here: size it for the repeats at the start.
    size_t played = 0;
    for (const auto index : order)
        for (const auto slot : choice.slots)
            if (index < score.parts[slot].measures.size())
                played += score.parts[slot].measures[index].notes.size();

    std::vector<LaidNote> laid;
    laid.reserve (std::min (played, maxPlayedNotes + 1));
    std::vector<SongMark> marks;
    MarkPass pass;
    double position = 0.0;

    for (const auto index : order)
    {
        const auto& measure = merged[index];
        const auto length = measure.length > 0.0 ? measure.length : score.measureLength;

        if (!markedMeasures[index].empty())
        {
            pass.clear();
            for (const auto* written : markedMeasures[index])
            {
                for (const auto& mark : written->marks)
                {
                    if (marks.size() >= maxPlacedMarks)
                        break;
                    if (!pass.isNew (mark))
                        continue;
                    auto placed = mark;
                    placed.beat = position + mark.beat;
                    marks.push_back (std::move (placed));
                }
            }
        }

        for (size_t slot = 0; slot < choice.slots.size(); ++slot)
        {
            const auto& part = score.parts[choice.slots[slot]];
            if (index >= part.measures.size())
                continue;
            for (const auto& note : part.measures[index].notes)
            {
                const auto start = position + note.start;
                if (!(start + note.length <= maxSongBeats))
                    fail (songTooLongMessage());

                const auto hand = handFor (note, choice.rule, slot, part);
                if (hand < 0)
                    continue;

                if (laid.size() >= maxPlayedNotes)
                    fail (tr ("Partition trop longue (plus de 100 000 notes, reprises comprises)."));

                LaidNote placed;
                placed.start = start;
                placed.length = note.length;
                placed.pitch = note.pitch;
                placed.writtenPitch = note.pitch - note.octaveShift;
                placed.staff = note.staff;
                placed.voice = note.voice;
                placed.finger = note.finger;
                placed.foot = note.foot;
                placed.hand = (int8_t) hand;
                placed.alteration = note.alteration;
                placed.slot = (uint8_t) slot;
                placed.tieStart = note.tieStart;
                placed.tieStop = note.tieStop;
                laid.push_back (placed);
            }
        }

        position += length;
        if (!(position <= maxSongBeats))
            fail (songTooLongMessage());
    }

    if (laid.empty())
        fail (noNotesMessage);

    std::stable_sort (laid.begin(), laid.end(),
                      [] (const LaidNote& a, const LaidNote& b) { return a.start < b.start; });

    Song song;
    song.title = title;
    song.tempo = score.tempo;
    song.beatsInBar =
        (int32_t) std::min<uint32_t> (score.beatsPerBar, (uint32_t) std::numeric_limits<int32_t>::max());
    song.keyFifths = score.keyFifths;
    if (score.metreNumerator > 0 && score.metreDenominator > 0)
        song.setTimeSignature (score.metreNumerator, score.metreDenominator);

    song.notes = joinTies (laid);
    // One key: a note held while the other hand strikes it sounds until the strike.
    cutKeysStruckByTheOtherHand (song.notes);

    // A pickup: the first full bar starts on a bar line.
    if (!merged.empty() && order.size() >= 2 && order.front() == 0)
    {
        const auto first = merged.front().length;
        const auto bar = score.measureLength;
        if (first > 0.0 && first < bar && (merged.front().implicit || first < bar - tolerance))
        {
            const auto shift = bar - first;
            for (auto& note : song.notes)
                note.start += shift;
            for (auto& mark : marks)
                mark.beat += shift;
        }
    }

    song.marks = std::move (marks);
    if (const auto problem = checkSongLimits (song); problem.isNotEmpty())
        fail (problem);

    song.normalise();
    song.sort();
    return song;
}
} // namespace mv::score
