// Every bar of every staff holds music or a rest, a bar's first notes stand clear of its bar
// line, and a hand whose notes overlap is written in two voices with opposite stems and rests
// of their own; printed lines are spaced by duration, each bar at its own density.

#include "library/SongFiles.h"
#include "notation/BarVoices.h"
#include "notation/LineSpacing.h"
#include "notation/ScoreEngraving.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mv;
using namespace mv::notation;

namespace
{
Song readSong (const juce::File& file)
{
    Song song;
    juce::String error;
    EXPECT_TRUE (loadSongFile (file, song, error)) << file.getFullPathName() << ": " << error;
    return song;
}

juce::File libraryPiece (const char* name)
{
    return juce::File (juce::String (QP_SOURCE_DIR) + "/Resources/Bibliotheque/morceaux").getChildFile (name);
}

std::vector<juce::File> shippedPieces()
{
    const juce::File library (juce::String (QP_SOURCE_DIR) + "/Resources/Bibliotheque");
    auto files = library.findChildFiles (juce::File::findFiles, true, "*.luam");
    files.add (juce::File (QP_TEST_DATA_DIR).getChildFile ("fixtures/deux-voix-la-majeur.musicxml"));
    return { files.begin(), files.end() };
}

/** The chords of one staff in a bar that start at that beat. */
std::vector<const EngravedChord*> chordsAt (const EngravedBar& bar, int staff, double beat)
{
    std::vector<const EngravedChord*> found;
    for (const auto& chord : bar.chords)
        if (chord.staff == staff && std::abs (chord.beat - beat) < 1e-6)
            found.push_back (&chord);
    return found;
}
} // namespace

TEST (StaffRests, NoBarOfAStaffIsLeftEmpty)
{
    // Each staff's notes and rests (each voice's, in a bar of two) cover every bar of the
    // music, before a hand's first note and after its last as between.
    for (const auto& file : shippedPieces())
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        const auto song = readSong (file);
        ScoreEngraving engraving;
        engraving.follow (song, 1, {});
        const auto& facts = engraving.facts();
        const auto bars = (int64_t) std::ceil (song.lengthInBeats() / facts.barLength - 1e-6);
        for (int64_t index = 0; index < bars; ++index)
        {
            const auto& bar = engraving.bar (index);
            for (int staff = 0; staff < (facts.pedal ? 3 : 2); ++staff)
                for (int voice = 0; voice <= 2; ++voice)
                {
                    // The chords and rests of one staff and voice follow one another to the
                    // bar's end without a gap.
                    std::vector<std::pair<double, double>> spans;
                    for (const auto& chord : bar.chords)
                        if (chord.staff == staff && chord.voice == voice)
                            spans.emplace_back (chord.beat, chord.beat + chord.length);
                    for (const auto& rest : bar.rests)
                        if (rest.staff == staff && rest.voice == voice)
                            spans.emplace_back (rest.beat, rest.beat + rest.length);
                    if (spans.empty())
                        continue;
                    std::sort (spans.begin(), spans.end());
                    double reach = bar.start;
                    for (const auto& [from, to] : spans)
                    {
                        EXPECT_LE (from, reach + 1e-6) << "gap in bar " << index + 1 << " staff " << staff
                                                       << " voice " << voice << " at " << reach;
                        reach = std::max (reach, to);
                    }
                    EXPECT_NEAR (reach, bar.start + bar.length, 1e-6)
                        << "bar " << index + 1 << " staff " << staff << " voice " << voice;
                }
            for (int staff = 0; staff < (facts.pedal ? 3 : 2); ++staff)
            {
                const bool anything = std::any_of (bar.chords.begin(), bar.chords.end(),
                                                   [&] (const auto& c) { return c.staff == staff; })
                                      || std::any_of (bar.rests.begin(), bar.rests.end(),
                                                      [&] (const auto& r) { return r.staff == staff; });
                EXPECT_TRUE (anything) << "bar " << index + 1 << " staff " << staff << " is empty";
            }
        }
    }

    // A right hand that starts in bar 3 and a left hand that ends in bar 1: whole-bar rests,
    // centred, fill the bars around them; nothing after the music.
    Song song;
    song.notes = { { 0.0, 4.0, 48, 1 }, { 8.0, 4.0, 72, 0 } };
    const auto rests = staffRests (song, gatherFacts (song));
    const std::vector<RestMark> expected{ { 0.0, 4.0, 0, RestMark::wholeBar },
                                          { 4.0, 4.0, 0, RestMark::wholeBar },
                                          { 4.0, 4.0, 1, RestMark::wholeBar },
                                          { 8.0, 4.0, 1, RestMark::wholeBar } };
    EXPECT_EQ (rests, expected);
    EXPECT_TRUE (staffRests (Song(), gatherFacts (Song())).empty()) << "an empty song has no rests";
}

TEST (StaffRests, FirstNotesStandClearOfTheBarLine)
{
    // A staff space between the bar line and a bar's first heads, half a space before their
    // accidentals.
    for (const auto& file : shippedPieces())
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        const auto song = readSong (file);
        ScoreEngraving engraving;
        engraving.follow (song, 1, { NoteWriting::solfege, true });
        for (const auto* bar : engraving.span (0.0, song.lengthInBeats()))
            for (const auto& chord : bar->chords)
                if (chord.beat <= bar->start + 1e-6)
                {
                    EXPECT_LE (bar->barLineX, -size::barLineToHead) << "bar " << bar->index + 1;
                    EXPECT_LE (bar->barLineX, chord.extent.left - size::barLineToSign)
                        << "bar " << bar->index + 1;
                }
    }
}

TEST (Voices, OverlappingNotesOfAHandAreTwoVoicesWithOppositeStems)
{
    // The Bach prelude's left hand: the held half note under a sixteenth rest and a tied
    // double-dotted quarter. Gymnopédie's left hand: the bass note under a chord after a rest.
    struct Case
    {
        const char* file;
        double upperBeat, lowerBeat;
        RestMark::Kind upperRest;
    };
    for (const auto& c : { Case{ "bach-prelude-do-majeur.luam", 0.25, 0.0, RestMark::sixteenth },
                           Case{ "satie-gymnopedie-1.luam", 1.0, 0.0, RestMark::quarter } })
    {
        SCOPED_TRACE (c.file);
        const auto song = readSong (libraryPiece (c.file));
        ScoreEngraving engraving;
        engraving.follow (song, 1, {});
        const auto& bar = engraving.bar (1);
        const auto upper = chordsAt (bar, bassStaff, bar.start + c.upperBeat);
        const auto lower = chordsAt (bar, bassStaff, bar.start + c.lowerBeat);
        ASSERT_EQ (upper.size(), 1u);
        ASSERT_FALSE (lower.empty());
        EXPECT_EQ (upper[0]->voice, 1);
        EXPECT_TRUE (upper[0]->stemUp);
        const auto& bass = *lower.back();
        EXPECT_EQ (bass.voice, 2);
        EXPECT_FALSE (bass.stemUp);
        EXPECT_LT (bass.highest, upper[0]->lowest) << "the lower voice lies under the upper one";

        // The upper voice has its own rest at the bar's start, above the lower voice's note.
        const auto rest =
            std::find_if (bar.rests.begin(), bar.rests.end(),
                          [&] (const EngravedRest& r)
                          { return r.staff == bassStaff && r.voice == 1 && r.beat == bar.start; });
        ASSERT_NE (rest, bar.rests.end());
        EXPECT_EQ (rest->kind, c.upperRest);
        EXPECT_GE (rest->box().bottom, bass.extent.top);
    }

    // One line stays one voice, stems by position: Für Elise's left-hand arpeggios.
    const auto elise = readSong (libraryPiece ("beethoven-lettre-a-elise.luam"));
    ScoreEngraving engraving;
    engraving.follow (elise, 1, {});
    for (const auto& chord : engraving.bar (2).chords)
        EXPECT_EQ (chord.voice, 0);

    // MusicXML voices: the right hand's half notes under its moving line.
    const auto twoVoices =
        readSong (juce::File (QP_TEST_DATA_DIR).getChildFile ("fixtures/deux-voix-la-majeur.musicxml"));
    ScoreEngraving fromXml;
    fromXml.follow (twoVoices, 1, {});
    const auto& first = fromXml.bar (0);
    const auto atStart = chordsAt (first, trebleStaff, 0.0);
    ASSERT_EQ (atStart.size(), 2u);
    EXPECT_TRUE (atStart[0]->voice == 1 && atStart[0]->stemUp);
    EXPECT_TRUE (atStart[1]->voice == 2 && !atStart[1]->stemUp);
}

TEST (LineSpacing, RoomGrowsGentlyWithDurationAndEachBarKeepsItsOwn)
{
    // Doubling a duration adds the same share of the shortest's room; the shortest's own room
    // grows with its value.
    const float sixteenth = durationRoom (0.25, 0.25), eighth = durationRoom (0.5, 0.25),
                quarter = durationRoom (1.0, 0.25), whole = durationRoom (4.0, 0.25);
    EXPECT_FLOAT_EQ (eighth - sixteenth, quarter - eighth);
    EXPECT_LT (whole, 4.0f * sixteenth) << "logarithmic, not proportional to time";
    EXPECT_GT (shortestRoom (1.0), shortestRoom (0.25));
    EXPECT_GE (shortestRoom (1.0 / 64.0), size::headWidth) << "never less than a head";

    // A bar of sixteenths beside a bar of whole notes: the whole-note bar is not widened to the
    // sixteenths' rate.
    Song song;
    for (int i = 0; i < 16; ++i)
        song.notes.push_back ({ 0.25 * i, 0.25, 72, 0, 0, 0, 0 });
    song.notes.push_back ({ 4.0, 4.0, 72, 0, 0, 0, 0 });
    ScoreEngraving engraving;
    engraving.follow (song, 1, {});
    const std::vector<const BarSpacing*> bars{ &engraving.spacing (0), &engraving.spacing (1) };
    const auto line = spaceLine (bars, 1000.0f, false);
    const float dense = line.barLines[0], sparse = line.barLines[1] - line.barLines[0];
    EXPECT_LE (sparse, leastBarWidth (4.0) + 1e-3f) << "the whole note at its own bar's least width";
    EXPECT_GT (dense, 1.5f * sparse);
    EXPECT_FLOAT_EQ (line.xOf (0.0), size::barLineToHead);

    // Justified: the same proportions stretched to the width.
    const auto justified = spaceLine (bars, 2.0f * line.width, true);
    EXPECT_NEAR (justified.width, 2.0f * line.width, 1e-3f);
    const auto wholeRoom = [&] (const LineSpacing& l)
    { return l.barLines[1] - l.barLines[0] - bars[1]->lead; };
    EXPECT_NEAR ((justified.xOf (0.5) - justified.xOf (0.25)) / (line.xOf (0.5) - line.xOf (0.25)),
                 wholeRoom (justified) / wholeRoom (line), 1e-3);
}
