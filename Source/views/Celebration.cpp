/*
 * Runs a timed show of rockets, sparks, confetti and three result stars over a component. start
 * picks a level from the score and starts the timer; each tick goes through advanceBy into small
 * advance steps, which emit particles, move them and remove the spent ones, and paint draws the
 * resulting state. The elapsed time drives both the emission and the growth of the stars, so
 * advance and paint have to agree on the moments at which stars appear. Once everything has played
 * out the timer stops but the level stays, which keeps the stars on view until stop or another
 * start.
 */
#include "Celebration.h"

#include <cmath>

namespace mv
{
namespace
{
const juce::uint32 showPalette[] = { 0xffffd34d, 0xffff5fa2, 0xff4fd8ff, 0xff6cf08a,
                                     0xffb07cff, 0xffff9a3c, 0xff3c7bff };
constexpr juce::uint32 gold = 0xfff5b400;
constexpr juce::uint32 orange = 0xffff9a3c;
constexpr juce::uint32 starOutline = 0xffb37400;
constexpr juce::uint32 unearnedOutline = 0xffb8bcc6;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

double now() { return juce::Time::getMillisecondCounterHiRes(); }

juce::Path star (juce::Point<float> centre, float outer, float startAngle)
{
    juce::Path path;
    path.addStar (centre, 5, outer * 0.45f, outer, startAngle);
    return path;
}
} // namespace

// Clicks pass through to whatever lies beneath, during the show and after it.
Celebration::Celebration() { setInterceptsMouseClicks (false, false); }

Celebration::~Celebration() { stopTimer(); }

// Level 0 is the idle state that advance and paint return on. The image caches are kept for the
// next show.
void Celebration::stop()
{
    stopTimer();
    particles.clear();
    elapsed = 0.0;
    level = 0;
    rocketsLeft = 0;
    burstsShown = 0;
    repaint();
}

// Scores of 70 to 84 give level 1, 85 to 94 level 2 and above 94 level 3, which a perfect result
// also gets from 70 up. Below 70 nothing starts, yet a show already running is ended.
void Celebration::start (int score, bool isPerfect, juce::int64 seed)
{
    stop();
    if (score < 70)
        return;
    level = (isPerfect || score > 94) ? 3 : score < 85 ? 1 : 2;
    perfect = isPerfect;
    // Every random choice is drawn from this one generator, so a seed repeats its show only while
    // the draws keep their order and the size and time steps are the same.
    random.setSeed (seed);
    rocketsLeft = perfect ? 10 : level == 3 ? 7 : level == 2 ? 5 : 3;
    nextRocketAt = 0.1;
    confettiClock = 0.0;
    lastTickMs = now();
    startTimerHz (60);
}

// The time condition leaves the earned stars room to grow: at level 3 the third appears at 1.05 s,
// is full size at 1.40 s, and the show can end after 1.75 s.
bool Celebration::isFinished() const
{
    return level == 0
           || (rocketsLeft == 0 && particles.empty() && burstsShown == level && elapsed > 0.35 * level + 0.7);
}

// In pixels per second squared, proportional to the height so that flights take a similar time at
// different sizes; heights under 200 count as 200.
float Celebration::gravity() const { return std::max ((float) getHeight(), 200.0f) * 0.9f; }

juce::Colour Celebration::paletteColour() { return juce::Colour (showPalette[random.nextInt (7)]); }

// Does nothing when full() reports no room; advance counts the rocket as used all the same, so the
// show still comes to an end.
void Celebration::launchRocket()
{
    if (full())
        return;
    const float w = (float) getWidth(), h = (float) getHeight();
    const float g = gravity();
    Particle p;
    p.kind = Particle::rocket;
    p.x = (random.nextFloat() * 0.76f + 0.12f) * w;
    p.y = h + 4.0f;
    p.vx = (random.nextFloat() - 0.5f) * w * 0.12f;
    const float apex = random.nextFloat() * h * 0.3f + h * 0.12f;
    // The speed that gravity brings to zero at the apex, from v² = 2·g·distance. For a height of
    // 800, g is 720; an apex at 200 leaves 600 to climb and gives about 930 pixels per second
    // upwards.
    p.vy = -std::sqrt (2.0f * g * std::max (h - apex, 0.0f));
    p.life = p.maxLife = 3.0f;
    p.size = 3.0f;
    p.colour = paletteColour();
    p.colour2 = paletteColour();
    p.gravityScale = 1.0f;
    particles.push_back (p);
}

// The caller checks full() first. With no gravity and no drag a piece falls at a steady 0.18 to
// 0.38 of the height per second.
void Celebration::emitConfetti()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    Particle p;
    p.kind = Particle::confetti;
    p.x = random.nextFloat() * w;
    p.y = -10.0f;
    p.vx = (random.nextFloat() - 0.5f) * 40.0f;
    p.vy = (random.nextFloat() * 0.2f + 0.18f) * h;
    p.life = p.maxLife = random.nextFloat() + 2.2f;
    p.size = random.nextFloat() * 4.0f + 4.0f;
    p.colour = random.nextFloat() < 0.6f ? juce::Colour (gold) : paletteColour();
    p.angle = 0.0f;
    p.spin = (random.nextFloat() - 0.5f) * 5.0f;
    p.gravityScale = 0.0f;
    particles.push_back (p);
}

void Celebration::emitBurst (juce::Point<float> at)
{
    const float reach = std::max ((float) getHeight(), 200.0f);
    for (int j = 0; j < 12 && !full(); ++j)
    {
        Particle p;
        p.kind = Particle::burstStar;
        p.x = at.x;
        p.y = at.y;
        // Twelve directions about 0.52 radians apart, each turned by less than 0.3, so neighbours
        // never swap places.
        const float a = random.nextFloat() * 0.3f + (float) j * twoPi / 12.0f;
        const float speed = (random.nextFloat() * 0.1f + 0.18f) * reach;
        p.vx = std::cos (a) * speed;
        p.vy = std::sin (a) * speed;
        p.life = p.maxLife = random.nextFloat() * 0.4f + 0.8f;
        p.size = random.nextFloat() * 2.0f + 4.0f;
        p.colour = juce::Colour (j % 2 == 1 ? orange : gold);
        p.angle = a;
        p.spin = (random.nextFloat() - 0.5f) * 10.0f;
        p.gravityScale = 0.25f;
        particles.push_back (p);
    }
}

void Celebration::emitSparks (const Particle& rocket)
{
    // 60 to 79 particles, or 80 to 99 for a perfect result; the loop below stops early when there
    // is no more room.
    const int count = random.nextInt (20) + (perfect ? 80 : 60);
    const float d = (random.nextFloat() * 0.12f + 0.22f) * std::max ((float) getHeight(), 200.0f);
    for (int i = 0; i < count && !full(); ++i)
    {
        Particle p;
        // Each particle strays by at most 0.6 of its own slice of the circle, which keeps the ring
        // even but not regular.
        const float a = (random.nextFloat() * 0.6f + (float) i) * twoPi / (float) count;
        const float speed = (random.nextFloat() * 0.45f + 0.55f) * d;
        p.kind = random.nextFloat() < 0.18f ? Particle::burstStar : Particle::spark;
        p.x = rocket.x;
        p.y = rocket.y;
        p.vx = std::cos (a) * speed;
        p.vy = std::sin (a) * speed;
        p.life = p.maxLife = random.nextFloat() * 0.7f + 1.1f;
        p.size = p.kind == Particle::burstStar ? random.nextFloat() * 3.0f + 5.0f
                                               : random.nextFloat() * 1.4f + 2.2f;
        p.colour = i % 3 == 0 ? rocket.colour2 : rocket.colour;
        p.angle = random.nextFloat() * twoPi;
        p.spin = (random.nextFloat() - 0.5f) * 8.0f;
        p.gravityScale = 0.32f;
        particles.push_back (p);
    }
}

// One step of dt seconds: emit what is due, move everything, remove the spent, then let the
// rockets that burst release their sparks.
void Celebration::advance (double dt)
{
    if (level == 0)
        return;
    if (getWidth() < 1 || getHeight() < 1)
    {
        stopTimer(); // resized() restarts it once the component has a size again
        return;
    }

    elapsed += dt;
    const float g = gravity();

    // A loop, so that a step catches up on each rocket that has fallen due. About three in ten
    // launches bring a second rocket at once, provided one is left.
    while (rocketsLeft > 0 && elapsed >= nextRocketAt)
    {
        launchRocket();
        --rocketsLeft;
        nextRocketAt += random.nextFloat() * 0.2 + 0.3;
        if (rocketsLeft > 0 && random.nextFloat() < 0.3f)
        {
            launchRocket();
            --rocketsLeft;
        }
    }

    if (level >= 2 && elapsed < 2.6)
    {
        const double rate = perfect ? 28.0 : level == 3 ? 18.0 : 10.0;
        // confettiClock is the time at which the next piece is due. It stands still while there is
        // no room, so the pieces owed follow once there is, if the 2.6 seconds are not over.
        while (elapsed >= confettiClock && !full())
        {
            emitConfetti();
            confettiClock += 1.0 / rate;
        }
    }

    // The times 0.35, 0.70 and 1.05 s are those at which paint lets the stars appear; change both
    // together.
    while (burstsShown < level && elapsed >= burstsShown * 0.35 + 0.35)
    {
        emitBurst (starCentre (burstsShown));
        ++burstsShown;
    }

    const auto fdt = (float) dt;
    // Exponential, so the slowing does not depend on the step: after one second about a quarter of
    // the speed is left.
    const float drag = std::exp (-1.4f * fdt);
    // Copies, because emitSparks appends to particles, which must not happen while the loop walks
    // over them. Sparks are emitted after the removal, when spent particles have made room.
    std::vector<Particle> exploded;
    for (auto& p : particles)
    {
        p.life -= fdt;
        p.vy += g * p.gravityScale * fdt;
        if (p.kind == Particle::spark || p.kind == Particle::burstStar)
        {
            p.vx *= drag;
            p.vy *= drag;
        }
        p.x += p.vx * fdt;
        p.y += p.vy * fdt;
        p.angle += p.spin * fdt;
        // The rocket bursts just before its apex, once its climb is slower than 6 % of g: 43
        // pixels per second for a height of 800.
        if (p.kind == Particle::rocket && (p.vy >= -0.06f * g || p.life <= 0.0f))
        {
            p.life = 0.0f;
            exploded.push_back (p);
        }
    }

    // The margin of 40 pixels must stay larger than the 4 pixels below the edge at which rockets
    // start, or they would be removed at launch.
    const float floor = (float) getHeight() + 40.0f;
    particles.erase (std::remove_if (particles.begin(), particles.end(),
                                     [floor] (const Particle& p) { return p.life <= 0.0f || p.y > floor; }),
                     particles.end());

    for (const auto& rocket : exploded)
        emitSparks (rocket);

    if (isFinished())
        stopTimer();
    repaint();
}

void Celebration::advanceBy (double seconds)
{
    // After a stall the show goes on at most half a second later instead of jumping ahead. The
    // rest is cut into steps of 1/60 s or less: 0.04 s becomes two full steps and one of about
    // 0.007 s.
    double left = juce::jlimit (0.0, 0.5, seconds);
    while (left > 1e-9 && level > 0)
    {
        const double step = std::min (1.0 / 60.0, left);
        advance (step);
        left -= step;
    }
}

void Celebration::timerCallback()
{
    const double t = now();
    advanceBy ((t - lastTickMs) / 1000.0);
    lastTickMs = t;
}

// Takes up a show that advance paused for want of a size. The clock is reset first, so the pause
// does not count as elapsed time.
void Celebration::resized()
{
    if (level > 0 && !isFinished() && !isTimerRunning() && getWidth() >= 1 && getHeight() >= 1)
    {
        lastTickMs = now();
        startTimerHz (60);
    }
}

// The stars normally form a row in the middle of the space above the card. If that would shrink
// them below 0.6 and a side margin allows a larger scale, they stand in a column there, on the
// left when both margins are equal.
Celebration::StarLayout Celebration::starLayout() const
{
    const float width = (float) getWidth(), height = (float) getHeight();
    const bool hasCard = card.getWidth() > 0.0f && card.getHeight() > 0.0f;
    float left = 0.0f, areaWidth = width, space = (height - cardHeight) / 2.0f;
    if (hasCard)
    {
        left = card.getX();
        areaWidth = card.getWidth();
        space = card.getY();
    }

    StarLayout layout;
    layout.cy = std::max (space, 0.0f) / 2.0f;
    layout.scale = juce::jlimit (0.2f, 1.0f, (layout.cy - 1.0f) / 51.5359f);
    layout.cx = left + areaWidth / 2.0f;

    if (layout.scale < 0.6f && hasCard)
    {
        const float leftMargin = card.getX(), rightMargin = width - card.getRight();
        // A component of 1000 by 600 with a card from x 300 to 700 and its top at 60 gives the row
        // a scale of 29 / 51.5359, about 0.56. The margins of 300 allow the full 1.0, so the
        // column is used, centred at x 150.
        const float s2 = std::min (
            { (std::max (leftMargin, rightMargin) - 8.0f) / 103.0718f, (height - 4.0f) / 234.26291f, 1.0f });
        if (s2 > layout.scale)
        {
            layout.vertical = true;
            layout.cx = leftMargin >= rightMargin ? leftMargin / 2.0f : (card.getRight() + width) / 2.0f;
            const float half = s2 * 234.26291f / 2.0f;
            // The inner max keeps the upper limit from falling below the lower one when the
            // component is too short for the column.
            layout.cy =
                juce::jlimit (half + 2.0f, std::max (height - half - 2.0f, half + 2.0f), card.getCentreY());
            layout.scale = s2;
        }
    }
    return layout;
}

juce::Point<float> Celebration::starCentre (int i) const
{
    const auto layout = starLayout();
    const float offset = (float) (i - 1) * 76.0f * layout.scale;
    return layout.vertical ? juce::Point<float> (layout.cx, layout.cy + offset)
                           : juce::Point<float> (layout.cx + offset, layout.cy);
}

// Covers the stars at their full radii; the glow in paint, 1.35 times as large, reaches beyond
// this box.
juce::Rectangle<float> Celebration::starsBounds() const
{
    const float scale = starLayout().scale;
    juce::Rectangle<float> box;
    for (int i = 0; i < 3; ++i)
    {
        const float r = scale * (i == 1 ? 34.0f : 27.0f);
        const auto c = starCentre (i);
        const auto one = juce::Rectangle<float> (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
        box = i == 0 ? one : box.getUnion (one);
    }
    return box;
}

// The largest y, hence the piece furthest down; empty when there is no confetti.
std::optional<float> Celebration::confettiMaxY() const
{
    std::optional<float> lowest;
    for (const auto& p : particles)
        if (p.kind == Particle::confetti)
            lowest = std::max (lowest.value_or (p.y), p.y);
    return lowest;
}

bool Celebration::allFinite() const
{
    for (const auto& p : particles)
        for (float v : { p.x, p.y, p.vx, p.vy, p.life })
            if (!std::isfinite (v))
                return false;
    return true;
}

const juce::Image& Celebration::discImage (juce::Colour colour, float diameter)
{
    // A diameter of 7.3 gives key 15 and is drawn as 7.5. Keys end at 400, so they stay within the
    // 16 bits below the colour.
    const int key = juce::jlimit (1, 400, juce::roundToInt (diameter * 2.0f)); // half-pixel steps
    auto& image = discImages[((juce::uint64) colour.getARGB() << 16) | (juce::uint64) key];
    if (image.isNull())
    {
        const float d = (float) key / 2.0f;
        const int side = (int) std::ceil (d) + 2;
        image = juce::Image (juce::Image::ARGB, side, side, true);
        juce::Graphics ig (image);
        ig.setColour (colour);
        ig.fillEllipse (((float) side - d) / 2.0f, ((float) side - d) / 2.0f, d, d);
    }
    return image;
}

const juce::Image& Celebration::starImage (juce::Colour colour, float outerRadius, float angle)
{
    // A five-pointed star looks the same every fifth of a turn: 24 angle steps per fifth.
    constexpr int angleSteps = 24;
    const float fifth = twoPi / 5.0f;
    // fmod keeps the sign of the angle, so a negative turn is moved up by a fifth: -0.1 becomes
    // about 1.157 and step 22.
    float turn = std::fmod (angle, fifth);
    if (turn < 0.0f)
        turn += fifth;
    // A turn just under a fifth rounds to 24, which the remainder makes step 0, the same picture.
    const int angleKey = juce::roundToInt (turn / fifth * (float) angleSteps) % angleSteps;
    const int sizeKey = juce::jlimit (1, 200, juce::roundToInt (outerRadius * 2.0f));
    // The largest value is 200 · 24 + 23 = 4823, so size and angle together also fit below the
    // colour.
    auto& image = starImages[((juce::uint64) colour.getARGB() << 16)
                             | (juce::uint64) (sizeKey * angleSteps + angleKey)];
    if (image.isNull())
    {
        const float r = (float) sizeKey / 2.0f;
        const int side = (int) std::ceil (2.0f * r) + 2;
        image = juce::Image (juce::Image::ARGB, side, side, true);
        juce::Graphics ig (image);
        ig.setColour (colour);
        ig.fillPath (star ({ (float) side / 2.0f, (float) side / 2.0f }, r,
                           (float) angleKey * fifth / (float) angleSteps));
    }
    return image;
}

// Whole-pixel positions let the image be copied without resampling. The opacity stays set on the
// context, so a caller must set its colour again before drawing anything else.
void Celebration::drawCentred (juce::Graphics& g, const juce::Image& image, float cx, float cy, float alpha)
{
    g.setOpacity (alpha);
    g.drawImageAt (image, juce::roundToInt (cx - (float) image.getWidth() / 2.0f),
                   juce::roundToInt (cy - (float) image.getHeight() / 2.0f));
}

void Celebration::paint (juce::Graphics& g)
{
    if (level == 0)
        return;

    for (const auto& p : particles)
    {
        // The share of life left, from 1 at birth down to 0.
        const float d = juce::jlimit (0.0f, 1.0f, p.maxLife > 0.0f ? p.life / p.maxLife : 0.0f);
        switch (p.kind)
        {
            case Particle::rocket:
                g.setColour (p.colour.withAlpha (0.35f));
                g.drawLine (p.x - p.vx * 0.06f, p.y - p.vy * 0.06f, p.x, p.y, 3.0f);
                drawCentred (g, discImage (juce::Colours::white, 2.0f * p.size), p.x, p.y, 1.0f);
                break;
            case Particle::spark:
            {
                const float l = (0.4f * d + 0.6f) * p.size;
                // Below half a step of an 8-bit alpha nothing would be visible, so the three
                // drawing calls are saved.
                if (d * d < 0.5f / 255.0f)
                    break; // faded out
                drawCentred (g, discImage (p.colour, 5.0f * l), p.x, p.y, 0.25f * d * d);
                g.setColour (p.colour.withAlpha (d * d));
                g.drawLine (p.x - p.vx * 0.035f, p.y - p.vy * 0.035f, p.x, p.y, l);
                drawCentred (g, discImage (p.colour.brighter (0.15f), 2.0f * l), p.x, p.y, d * d);
                break;
            }
            default:
            {
                // The sine makes the star twinkle between half and full strength as it moves and
                // turns; the second factor starts to fade it once less than 0.625 of its life is
                // left.
                const float alpha =
                    (0.25f * std::sin (0.05f * p.x + 3.0f * p.angle) + 0.75f) * std::min (1.6f * d, 1.0f);
                drawCentred (g, starImage (p.colour, p.size, p.angle), p.x, p.y, alpha);
                break;
            }
        }
    }

    const float scale = starLayout().scale;
    const juce::PathStrokeType outlineStroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    for (int i = 0; i < 3; ++i)
    {
        const double bornAt = 0.35 * i + 0.35;
        if (elapsed < bornAt)
            continue;
        const double t = (elapsed - bornAt) / 0.35;
        // Growth with an overshoot: 0 at the start, about 1.09 halfway, a peak near 1.10, then
        // back to exactly 1.
        const double e = t <= 0.0 ? 0.0
                         : t >= 1.0
                             ? 1.0
                             : 1.0 + 2.70158 * std::pow (t - 1.0, 3.0) + 1.70158 * std::pow (t - 1.0, 2.0);
        const float radius = (float) e * scale * (i == 1 ? 34.0f : 27.0f);
        const auto rotation = (float) (0.06 * std::sin (2.4 * elapsed + i));
        const auto centre = starCentre (i);
        const auto shape = star (centre, radius, rotation);
        // Stars below the level are gold with a glow behind them, the others a faint grey shape;
        // all three keep their place whatever the level.
        if (i < level)
        {
            g.setColour (juce::Colour (gold).withAlpha (0.28f));
            g.fillPath (star (centre, 1.35f * radius, rotation));
            g.setColour (juce::Colour (gold));
            g.fillPath (shape);
            g.setColour (juce::Colour (starOutline));
        }
        else
        {
            g.setColour (juce::Colours::black.withAlpha (0.08f));
            g.fillPath (shape);
            g.setColour (juce::Colour (unearnedOutline));
        }
        g.strokePath (shape, outlineStroke);
    }
}
} // namespace mv
