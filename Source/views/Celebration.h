#pragma once

/** The fireworks-and-confetti overlay of a take that ends with a good score: up to three stars
    pop in above (or beside) the result card, rockets rise from the bottom and burst into
    sparks, confetti falls for good and perfect takes, and each earned star releases a small
    burst.

    The show is a particle simulation driven by advance() in steps of at most 1/60 s; its
    random source is seeded by start(), so the same seed and the same steps give the same show
    particle for particle (the snapshot mode relies on it). The timer only feeds advance() with
    the time that passed, and runs only while the show is on. At most `maxParticles` particles
    live at once: every emitter checks the cap, so the drawing cost stays bounded.

    The main screen owns it over the lesson area, sets `card` and `cardHeight` from the result
    panel, and calls start() when a piece ends and stop() when it restarts. It takes no input.

    Message thread only. */

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <unordered_map>
#include <vector>

namespace mv
{
class Celebration : public juce::Component, private juce::Timer
{
public:
    static constexpr int maxParticles = 1800;

    struct Particle
    {
        enum Kind
        {
            rocket = 0,
            spark = 1,
            burstStar = 2,
            confetti = 3
        };
        int kind = spark;
        float x = 0, y = 0, vx = 0, vy = 0;
        float life = 0, maxLife = 0, size = 0;
        juce::Colour colour, colour2;
        float angle = 0, spin = 0, gravityScale = 0;
    };

    Celebration();
    ~Celebration() override;

    std::vector<Particle> particles;
    juce::Random random;
    double elapsed = 0.0;
    double lastTickMs = 0.0;
    double nextRocketAt = 0.0;
    double confettiClock = 0.0;
    int level = 0; ///< stars earned, 0 when no show
    bool perfect = false;
    int rocketsLeft = 0;
    float cardHeight = 218.0f;   ///< the result card's height, used when `card` is empty
    juce::Rectangle<float> card; ///< the result card in this component
    int burstsShown = 0;

    /** Starts a show for a take's score: 70 or more earns one star, 85 two, 95 (or a perfect
        take) three; below 70 nothing is shown. */
    void start (int score, bool isPerfect, juce::int64 seed);
    void stop();

    /** One simulation step; callers pass at most 1/60 s. */
    void advance (double dt);

    bool isFinished() const;
    bool isRunning() const { return isTimerRunning(); }

    struct StarLayout
    {
        bool vertical = false;
        float cx = 0, cy = 0, scale = 1;
    };
    StarLayout starLayout() const;
    juce::Point<float> starCentre (int i) const;

    //==============================================================================
    // Inspection (tests, tools).

    /** Advances by that many seconds (clamped to [0, 0.5]) in steps of at most 1/60 s. */
    void advanceBy (double seconds);
    /** The box of the three fully grown stars. */
    juce::Rectangle<float> starsBounds() const;
    float starScale() const { return starLayout().scale; }
    /** The lowest confetti piece's y, none when there is no confetti. */
    std::optional<float> confettiMaxY() const;
    /** Every particle's position, speed and life are finite. */
    bool allFinite() const;
    /** The burst an earned star releases, at that point. */
    void emitBurst (juce::Point<float> at);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    bool full() const { return (int) particles.size() >= maxParticles; }
    juce::Colour paletteColour();
    void launchRocket();
    void emitConfetti();
    void emitSparks (const Particle& rocket);
    float gravity() const;

    /** Particles are drawn from small images made once per colour and size (and star angle)
        and blitted at a whole-pixel position: filling 1,800 paths a
        frame would not fit in a 60 Hz frame. */
    const juce::Image& discImage (juce::Colour colour, float diameter);
    const juce::Image& starImage (juce::Colour colour, float outerRadius, float angle);
    static void drawCentred (juce::Graphics& g, const juce::Image& image, float cx, float cy, float alpha);
    std::unordered_map<juce::uint64, juce::Image> discImages, starImages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Celebration)
};
} // namespace mv
