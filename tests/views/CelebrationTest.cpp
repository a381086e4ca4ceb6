/*
 * Plays the celebration by hand in fixed steps of 1/60 s and checks its state and its pictures on
 * the way. A show is sized first, then started with a score, a perfect flag and a seed, and then
 * advanced; the tests read the particles, the rockets left and the star layout straight from the
 * object. The fixed step and the seed make a run repeatable, which the exact comparisons of
 * particles and images rely on.
 */
#include "ViewTestSupport.h"

#include "views/Celebration.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace viewtest;

namespace
{
using Particle = Celebration::Particle;

const juce::Colour gold (0xfff5b400);

// Compares floats exactly and in order, because two runs from one seed must agree to the last bit.
// A NaN in a compared float makes the lists differ, even from a copy of themselves.
bool sameParticles (const std::vector<Particle>& a, const std::vector<Particle>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto &p = a[i], &q = b[i];
        if (p.kind != q.kind || p.x != q.x || p.y != q.y || p.vx != q.vx || p.vy != q.vy || p.life != q.life
            || p.maxLife != q.maxLife || p.size != q.size || p.colour != q.colour || p.colour2 != q.colour2
            || p.angle != q.angle || p.spin != q.spin || p.gravityScale != q.gravityScale)
            return false;
    }
    return true;
}

// PNG is lossless, so equal bytes from the same encoder mean equal pixels.
juce::MemoryBlock pngBytes (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

struct CelebrationTest : ::testing::Test
{
    Celebration show;
    void SetUp() override { show.setSize (1280, 800); }

    // Rounds to whole steps, so 0.5 s is 30 calls even if the product lands just below a whole
    // number.
    void run (double seconds)
    {
        for (int i = 0; i < (int) std::lround (seconds * 60.0); ++i)
            show.advance (1.0 / 60.0);
    }
};

TEST_F (CelebrationTest, LevelsAndRocketsByScore)
{
    struct Case
    {
        int score;
        bool perfect;
        int level, rockets;
    };
    // The scores sit on both sides of the thresholds 70, 85 and 95. The last case has a score
    // worth level 1 by itself: the perfect flag lifts it to level 3, with ten rockets instead of
    // seven.
    const Case cases[] = { { 69, false, 0, 0 }, { 70, false, 1, 3 }, { 84, false, 1, 3 }, { 85, false, 2, 5 },
                           { 94, false, 2, 5 }, { 95, false, 3, 7 }, { 80, true, 3, 10 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.score);
        show.start (c.score, c.perfect, 7);
        EXPECT_EQ (show.level, c.level);
        EXPECT_EQ (show.rocketsLeft, c.rockets);
        EXPECT_EQ (show.isRunning(), c.level > 0);
        EXPECT_EQ (show.isFinished(), c.level == 0);

        // Every rocket is launched, once each.
        int launched = 0;
        // The differences add up to the count at the start minus the count at the end, so the
        // total matches only if the last rocket leaves within these six seconds.
        for (int i = 0; i < 6 * 60; ++i)
        {
            const int before = show.rocketsLeft;
            show.advance (1.0 / 60.0);
            launched += before - show.rocketsLeft;
        }
        EXPECT_EQ (launched, c.rockets);
    }
    show.stop();
    EXPECT_FALSE (show.isRunning());
    EXPECT_TRUE (show.particles.empty());
}

TEST_F (CelebrationTest, LevelOneHasOneGoldStarAndNoConfetti)
{
    show.start (75, false, 7);
    for (int i = 0; i < 90; ++i)
    {
        // Checked after each step, since confetti that appeared and vanished within the 1.5 s
        // would escape a single check at the end.
        show.advance (1.0 / 60.0);
        ASSERT_FALSE (show.confettiMaxY().has_value());
    }
    EXPECT_EQ (show.burstsShown, 1);
    show.particles.clear(); // the stars alone
    const auto image = snapshotAndKeep (show);
    EXPECT_COLOUR_NEAR (pixel (image, show.starCentre (0).x, show.starCentre (0).y), gold);
    for (int i : { 1, 2 })
    {
        const auto c = show.starCentre (i);
        // The expected colour is itself translucent, so this also relies on the view leaving its
        // background transparent around the unlit stars.
        EXPECT_COLOUR_NEAR (pixel (image, c.x, c.y), juce::Colours::black.withAlpha (0.08f));
    }

    // Good takes have confetti.
    show.start (90, false, 7);
    run (1.0);
    EXPECT_TRUE (show.confettiMaxY().has_value());
}

TEST_F (CelebrationTest, SameSeedSameShow)
{
    Celebration other;
    other.setSize (1280, 800);
    show.start (100, true, 7);
    other.start (100, true, 7);
    for (int i = 0; i < 100; ++i)
    {
        show.advance (1.0 / 60.0);
        other.advance (1.0 / 60.0);
    }
    // Guards the comparison below, which two empty lists would pass.
    ASSERT_GT (show.particles.size(), 100u);
    EXPECT_TRUE (sameParticles (show.particles, other.particles));
    EXPECT_EQ (pngBytes (snapshotAndKeep (show)), pngBytes (snapshotOf (other)));

    // Same score and same number of steps, so the seed is the one thing that differs.
    other.start (100, true, 8);
    for (int i = 0; i < 100; ++i)
        other.advance (1.0 / 60.0);
    EXPECT_FALSE (sameParticles (show.particles, other.particles));
}

TEST_F (CelebrationTest, CapHoldsWhenRocketsBurstTogetherAndValuesStayFinite)
{
    show.start (100, true, 7);
    for (int i = 0; i < 30; ++i) // thirty rockets at their apex: about 2,700 sparks wanted
    {
        Particle rocket;
        rocket.kind = Particle::rocket;
        rocket.x = 40.0f * (float) i;
        rocket.y = 300.0f;
        // Barely rising, so gravity turns it within the next step and all thirty burst in the same
        // call. The life of 3 s keeps it from expiring first.
        rocket.vy = -1.0f;
        rocket.life = rocket.maxLife = 3.0f;
        rocket.gravityScale = 1.0f;
        show.particles.push_back (rocket);
    }
    show.advance (1.0 / 60.0);
    EXPECT_EQ ((int) show.particles.size(), Celebration::maxParticles);

    // Leaves early once the show has finished; a show still going after eight seconds fails the
    // check below the loop.
    for (int i = 0; i < 8 * 60 && !show.isFinished(); ++i)
    {
        show.advance (1.0 / 60.0);
        ASSERT_LE ((int) show.particles.size(), Celebration::maxParticles);
        ASSERT_TRUE (show.allFinite());
    }
    EXPECT_TRUE (show.isFinished());
    EXPECT_FALSE (show.isRunning());
}

TEST_F (CelebrationTest, ZeroSizeStopsTheTimerAndAResizeRestartsIt)
{
    show.start (90, false, 7);
    run (0.5);
    // A copy, to prove that the step taken at zero width leaves the particles frozen.
    const auto particles = show.particles;
    show.setSize (0, 800);
    show.advance (1.0 / 60.0);
    EXPECT_FALSE (show.isRunning());
    EXPECT_TRUE (sameParticles (show.particles, particles));
    show.setSize (1280, 800);
    EXPECT_TRUE (show.isRunning());
}

TEST_F (CelebrationTest, StarsStandAboveTheCardOrBesideIt)
{
    show.start (100, true, 7);

    show.card = { 400.0f, 300.0f, 480.0f, 200.0f }; // 300 px above: a row at full size
    auto layout = show.starLayout();
    EXPECT_FALSE (layout.vertical);
    EXPECT_FLOAT_EQ (layout.scale, 1.0f);
    EXPECT_LE (show.starsBounds().getBottom(), show.card.getY());
    EXPECT_FLOAT_EQ (show.starsBounds().getCentreX(), show.card.getCentreX());

    show.setSize (1280, 400);
    show.card = { 400.0f, 20.0f, 480.0f, 360.0f }; // no room above, 400 px on each side
    layout = show.starLayout();
    EXPECT_TRUE (layout.vertical);
    // The middle of the 400 px to the left of the card.
    EXPECT_FLOAT_EQ (layout.cx, 200.0f);
    EXPECT_FALSE (show.starsBounds().intersects (show.card));
    EXPECT_TRUE (show.getLocalBounds().toFloat().contains (show.starsBounds()));

    show.card = {}; // no card: the card height decides the room above the middle
    show.cardHeight = 218.0f;
    layout = show.starLayout();
    EXPECT_FALSE (layout.vertical);
    // A card of 218 px centred in 400 px leaves 91 px above it, and the row stands in the middle
    // of that, at 45.5.
    EXPECT_FLOAT_EQ (layout.cy, (400.0f - 218.0f) / 4.0f);
}
} // namespace
