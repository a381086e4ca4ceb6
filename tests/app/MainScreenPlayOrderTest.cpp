/*
 * Checks which piece comes next when pieces are listened to one after another. PlayOrder is first
 * tested alone: start lays out a round from a list and the current item, and advance moves through
 * it and begins the next round. The screen tests then go through playNextPiece, which takes the
 * next item, opens it and shows it in the song box. `lastStartedSong` ties the order to that box,
 * so a song picked by the learner starts a new order. The last test reaches the same path from the
 * timer, when a listened piece ends.
 */
#include "ScratchHome.h"
#include "app/mainscreen/MainComponent.h"
#include "song/BuiltInSongs.h"
#include "song/luam/Writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <tuple>

namespace
{
using mv::MainComponent;

TEST (PlayOrder, ShuffleNeverRepeatsAPieceAcrossRounds)
{
    // Fixed seeds make a failure repeatable.
    for (const juce::int64 seed : { 1, 7, 42, 1234, 99991 })
    {
        juce::Random random (seed);
        MainComponent::PlayOrder order;
        order.start ({ 0, 1, 2 }, 1, true, false, random);
        ASSERT_EQ (order.order.size(), 3u);
        EXPECT_EQ (order.order.front(), 1) << "the current piece plays first";

        int previous = order.order[(size_t) order.position];
        // The current piece counts as the first of its round, so rounds are cut at the right
        // places: 300 steps then complete a hundred rounds of three.
        std::vector<int> round{ previous };
        for (int step = 0; step < 300; ++step)
        {
            order.advance (random);
            const int item = order.order[(size_t) order.position];
            // The delicate step is the one between rounds: a fresh shuffle must not open with the
            // piece that closed the round before.
            EXPECT_NE (item, previous) << "seed " << seed << " step " << step;
            previous = item;
            round.push_back (item);
            if (round.size() == 3)
            {
                auto sorted = round;
                std::sort (sorted.begin(), sorted.end());
                EXPECT_EQ (sorted, (std::vector<int>{ 0, 1, 2 })) << "each round plays every piece once";
                round.clear();
            }
        }
    }

    // In order: the list rotated to the current item, round after round; a current item missing
    // from the list is put in front.
    juce::Random random (3);
    MainComponent::PlayOrder order;
    order.start ({ 4, 5, 6 }, 5, false, true, random);
    EXPECT_EQ (order.order, (std::vector<int>{ 5, 6, 4 }));
    order.start ({ 4, 5 }, 9, false, true, random);
    EXPECT_EQ (order.baseOrder, (std::vector<int>{ 9, 4, 5 }));
    // Three advances over three items go through positions 1 and 2 and back to 0. Without
    // shuffling, the new round keeps the same order.
    order.advance (random);
    order.advance (random);
    order.advance (random);
    EXPECT_EQ (order.position, 0);
    EXPECT_EQ (order.order, (std::vector<int>{ 9, 4, 5 }));
}

// Members are built in order and destroyed in reverse, so `home` must stay above `screen`: the
// scratch home is then there for the screen's whole life.
struct Screen
{
    Screen() { screen.setSize (1280, 800); }
    // Ids in the song box start at 1 and song indices at 0.
    int current() { return screen.songBox.getSelectedId() - 1; }

    apptest::ScratchHome home;
    MainComponent screen{ false };
};

TEST (MainScreenPlayOrder, SequenceFollowsTheSongBoxAndRestartsFromTheLearnersChoice)
{
    Screen s;
    auto& screen = s.screen;
    screen.setListenOrder (2); // "À la suite"
    screen.selectSong (1);

    screen.playNextPiece();
    EXPECT_EQ (s.current(), 2);
    EXPECT_EQ (screen.lastStartedSong, 2);
    EXPECT_TRUE (screen.playing);
    screen.playNextPiece();
    EXPECT_EQ (s.current(), 3);

    // The learner picks another song: the next end of piece goes on from there.
    screen.selectSong (0);
    // The new order begins with the picked song 0, which counts as already played, so the next
    // piece is 1.
    screen.playNextPiece();
    EXPECT_EQ (s.current(), 1);
    EXPECT_EQ (screen.playOrder.order.front(), 0);
    EXPECT_FALSE (screen.playOrder.fromLibrary);

    // The end of the list starts again at its beginning.
    const int last = (int) screen.songs.size() - 1;
    screen.selectSong (last);
    screen.playNextPiece();
    EXPECT_EQ (s.current(), 0);

    // "Au hasard" shuffles with the screen's generator: the same seed gives the same sequence.
    const auto sequence = [&screen, &s] (juce::int64 seed)
    {
        screen.setListenOrder (3);
        screen.random.setSeed (seed);
        // Emptying the order after seeding forces a new shuffle from the seeded generator. An
        // order left by the previous run would be continued, and the two sequences would differ.
        screen.playOrder = {};
        screen.selectSong (0);
        std::vector<int> played;
        for (int i = 0; i < 6; ++i)
        {
            screen.playNextPiece();
            played.push_back (s.current());
        }
        return played;
    };
    const auto first = sequence (11);
    EXPECT_EQ (first, sequence (11));
    EXPECT_TRUE (screen.playOrder.shuffled);
    // adjacent_find returns the end when no two neighbours are equal, so no piece was played twice
    // running.
    EXPECT_EQ (std::adjacent_find (first.begin(), first.end()), first.end());
}

/** A library of pieces whose files are missing, but for `good`, a readable piece. */
void fillLibrary (MainComponent& screen, const juce::File& folder, int count, int good)
{
    screen.library.folder = folder;
    for (int i = 0; i < count; ++i)
    {
        mv::LibraryPiece piece;
        piece.title = "Morceau " + juce::String (i);
        piece.path = "piece" + juce::String (i) + ".luam";
        screen.library.pieces.push_back (piece);
        // Only this piece gets a file. The others are listed with a path where nothing was
        // written, so opening them fails; with `good` at -1 that holds for all of them.
        if (i == good)
        {
            juce::String error;
            ASSERT_TRUE (mv::saveLuamFile (mv::builtInSongs()[1], folder.getChildFile (piece.path), error));
        }
    }
}

TEST (MainScreenPlayOrder, FailingLibraryPiecesStopTheSequence)
{
    struct Case
    {
        int good;     // the one readable piece of twelve, -1 for none
        bool started; // the sequence reached it
    };
    // The order stands on piece 0, so ten attempts cover pieces 1 to 10. Piece 5 is reached, piece
    // 10 on the very last attempt, and piece 11 would need an eleventh.
    for (const auto& c : { Case{ -1, false }, Case{ 5, true }, Case{ 10, true }, Case{ 11, false } })
    {
        Screen s;
        auto& screen = s.screen;
        std::vector<juce::String> warnings;
        // Records the warnings instead of opening boxes, so the test can check that there were
        // none.
        screen.warningBox = [&warnings] (const juce::String&, const juce::String& m)
        { warnings.push_back (m); };
        fillLibrary (screen, s.home.root.getChildFile ("lib"), 12, c.good);

        std::vector<int> pieces (12);
        std::iota (pieces.begin(), pieces.end(), 0);
        screen.playOrder.start (pieces, 0, false, true, screen.random);
        // Marks the song on show as the one the sequence started; otherwise playNextPiece would
        // take it for a learner's choice and replace the order prepared above.
        screen.lastStartedSong = s.current();
        const size_t before = screen.songs.size();

        screen.playNextPiece();
        EXPECT_EQ (screen.playing, c.started) << c.good;
        // A piece that opens is added to the song list, while failed attempts must leave nothing
        // behind in it.
        EXPECT_EQ (screen.songs.size(), before + (c.started ? 1u : 0u)) << c.good;
        EXPECT_TRUE (warnings.empty()) << "a sequence never shows boxes";
        if (c.started)
            EXPECT_EQ (screen.lesson.song.id, "library:piece" + juce::String (c.good) + ".luam");
        else
            EXPECT_EQ (screen.playOrder.position, 10) << "ten attempts, then it stops";
    }
}

TEST (MainScreenPlayOrder, LibraryListStartsAListenedSequence)
{
    Screen s;
    auto& screen = s.screen;
    fillLibrary (screen, s.home.root.getChildFile ("lib"), 4, 2);
    // Sets the practice mode that must come back below, after listening has replaced it.
    screen.setPlayMode (mv::Lesson::realTimeMode);

    // The list is given as shown, {3, 2, 0}, and kept so in `baseOrder`. The order played is
    // rotated to the chosen piece 2, giving {2, 0, 3}.
    screen.listenToLibraryList (2, true, { 3, 2, 0 });
    EXPECT_EQ (screen.lesson.mode, mv::Lesson::listenMode);
    EXPECT_TRUE (screen.playing);
    EXPECT_EQ (screen.lesson.song.id, "library:piece2.luam");
    EXPECT_EQ (screen.lastStartedSong, s.current());
    EXPECT_TRUE (screen.playOrder.fromLibrary);
    EXPECT_EQ (screen.playOrder.baseOrder, (std::vector<int>{ 3, 2, 0 }));
    EXPECT_EQ (screen.playOrder.order, (std::vector<int>{ 2, 0, 3 }));

    // To practise: the last practice mode comes back and no sequence starts.
    screen.playOrder = {};
    screen.setPlaying (false);
    screen.listenToLibraryList (2, false, { 3, 2, 0 });
    EXPECT_EQ (screen.lesson.mode, mv::Lesson::realTimeMode);
    EXPECT_FALSE (screen.playing);
    EXPECT_TRUE (screen.playOrder.order.empty());
}
} // namespace

TEST (MainScreenPlayOrder, TheTickGoesOnWhenAListenedPieceEnds)
{
    apptest::ScratchHome home;
    // Captured by reference in the tick clock, so it must be declared before the screen and
    // outlive it.
    double now = 1000.0;
    MainComponent::Options options;
    options.tickClock = [&now] { return now; };
    MainComponent screen (options);
    screen.setSize (1280, 800);
    screen.setPlayMode (mv::Lesson::listenMode);

    // listen order: 0 "Une fois" stops, 2 "À la suite" starts the next song.
    for (const auto& [order, next, playing] : { std::tuple{ 0, 1, false }, std::tuple{ 2, 2, true } })
    {
        screen.setListenOrder (order);
        screen.selectSong (1);
        screen.setPlaying (true);
        screen.timerCallback();
        // The end of the piece is set by hand between two ticks, which spares playing it through.
        // The next tick finds the flag and either stops on song 1 or starts song 2, depending on
        // the listen order.
        screen.lesson.finished = true;
        now += 16.0;
        screen.timerCallback();
        EXPECT_EQ (screen.songBox.getSelectedId() - 1, next) << order;
        EXPECT_EQ (screen.playing, playing) << order;
        // Stops the sequence, so that the next case starts from rest.
        screen.setPlaying (false);
    }
}
