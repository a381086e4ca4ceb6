// The editor view's geometry (metrics, scrolling, note heads, hit testing and clicks) on sized
// views, and what it paints, probed on snapshots: flat colours in chosen spots, ink inside a
// shape's box, and texts compared with the same text drawn alone into the same box.

#include "editor/EditorView.h"
#include "editor/Brace.h"

#include "i18n/NoteNames.h"
#include "i18n/Translation.h"
#include "look/Theme.h"
#include "views/ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace mv::editor;

namespace
{
struct Fixture
{
    explicit Fixture (const Song& song, int width = 1000, int height = 440)
        : view (document)
    {
        document.loadSong (song, {});
        view.setBounds (0, 0, width, height);
    }
    EditorDocument document;
    EditorView view;
};

/** x of beat 0 on a line whose step is 10: after the brace's room, the clefs and the time
    signature. */
constexpr float origin = 180.0f + 10.0f * braceRoom;

Song pedalSong() { return viewtest::songOf ({ { 0, 1, 65 }, { 0, 1, 48, 1 }, { 0, 1, 36, 2 } }); }

bool dark (juce::Colour c) { return c.getPerceivedBrightness() < 0.5f; }

int darkPixels (const juce::Image& image, juce::Rectangle<int> box)
{
    int count = 0;
    box = box.getIntersection (image.getBounds());
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            count += dark (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

/** Pixels of a colour family: the accent blue or the success green. */
int pixelsLike (const juce::Image& image, juce::Colour colour)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += viewtest::near (image.getPixelAt (x, y), colour, 40) ? 1 : 0;
    return count;
}

bool sameRegion (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> box)
{
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            if (!viewtest::near (a.getPixelAt (x, y), b.getPixelAt (x, y)))
                return false;
    return true;
}

juce::Image paperWith (int width, int height, std::function<void (juce::Graphics&)> draw)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (theme::paper);
    draw (g);
    return image;
}
} // namespace

//==============================================================================
TEST (EditorViewMetrics, StepStavesAndBeatWidth)
{
    struct Case
    {
        bool pedal;
        int height;
        bool range;
        double first, end;
        float step, trebleBottom, beatWidth;
    };
    const Case cases[] = {
        { false, 440, false, 0, 0, 10.0f, 170.0f, 90.0f },   // 44 steps
        { true, 640, false, 0, 0, 10.0f, 170.0f, 90.0f },    // 64 steps with pedals
        { false, 44, false, 0, 0, 3.0f, 7.0f, 27.0f },       // clamped up to 3
        { false, 1000, false, 0, 0, 14.0f, 430.0f, 126.0f }, // clamped down to 14
        { false, 440, true, 4, 4, 10.0f, 170.0f, 90.0f },    // empty range: the line's width
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "height " << c.height << " range " << c.first << ".." << c.end);
        Fixture f (c.pedal ? pedalSong() : viewtest::songOf ({ { 0, 1, 60 } }), 1000, c.height);
        if (c.range)
            f.view.setRange (c.first, c.end);
        const auto m = f.view.layoutMetrics();
        EXPECT_EQ (m.hasPedal, c.pedal);
        EXPECT_FLOAT_EQ (m.step, c.step);
        EXPECT_FLOAT_EQ (m.trebleBottom, c.trebleBottom);
        EXPECT_FLOAT_EQ (m.bassBottom, c.trebleBottom + 18.0f * c.step);
        EXPECT_FLOAT_EQ (m.pedalBottom, c.trebleBottom + 36.0f * c.step);
        // The clefs' area after the brace's room.
        EXPECT_FLOAT_EQ (m.marginWidth, (15.0f + braceRoom) * c.step);
        EXPECT_FLOAT_EQ (m.originX, (18.0f + braceRoom) * c.step);
        EXPECT_FLOAT_EQ (m.beatWidth, c.beatWidth);
        EXPECT_FLOAT_EQ (f.view.beatX (m, c.first + 1.0), m.originX + m.beatWidth);
    }
}

TEST (EditorViewMetrics, AFixedRangeIsSpacedAsAPrintedLine)
{
    // Two bars: a half and two quarters, then sixteenths; the music goes on after them.
    auto song = viewtest::songOf ({ { 0, 2, 65 }, { 2, 1, 67 }, { 3, 1, 69 }, { 12, 1, 65 } });
    for (int i = 0; i < 16; ++i)
        song.notes.push_back ({ 4.0 + 0.25 * i, 0.25, 72, 0, 0, 0, 0 });
    song.sort();
    Fixture f (song, 1000, 440);
    f.view.setPrintRange (0.0, 8.0);
    const auto m = f.view.layoutMetrics();
    const float s = m.step;
    ASSERT_NE (m.line, nullptr);
    // After the clefs and the time signature; the first head a staff space after that.
    EXPECT_FLOAT_EQ (m.originX, editor::systemMusicLeft (f.document.song, true) * s);
    EXPECT_FLOAT_EQ (f.view.beatX (m, 0.0), m.originX + 2.0f * s);
    // Justified: the last bar line meets the right edge, less the final bar's room.
    EXPECT_NEAR (f.view.beatX (m, 8.0) - 2.0f * s,
                 m.originX + editor::systemMusicWidth (f.document.song, 1000.0f, s, true) * s, 0.01f);
    // Each bar at its own density: the half note's room is more than a quarter's, less than two.
    const float half = f.view.beatX (m, 2.0) - f.view.beatX (m, 0.0);
    const float quarter = f.view.beatX (m, 3.0) - f.view.beatX (m, 2.0);
    const float sixteenth = f.view.beatX (m, 4.5) - f.view.beatX (m, 4.25);
    EXPECT_GT (half, quarter * 1.2f);
    EXPECT_LT (half, quarter * 2.0f);
    EXPECT_GT (quarter, sixteenth * 1.5f);
    EXPECT_LT (quarter * 4.0f, sixteenth * 16.0f) << "a bar of sixteenths is wider than one of quarters";
    // beatAtX is its inverse.
    for (const double beat : { 0.0, 1.0, 4.25, 7.75 })
        EXPECT_NEAR (f.view.beatAtX (m, f.view.beatX (m, beat)), beat, 1e-4);
}

TEST (EditorViewScrolling, ResetShowBeatAndWheelStayWithinTheSong)
{
    Fixture f (viewtest::songOf ({ { 0, 1, 60 } }));
    auto& v = f.view;
    const double span = (1000.0 - origin) / 90.0 - 1.0;

    v.reset (-3.0);
    EXPECT_EQ (v.firstBeat, 0.0);
    v.reset (1.0e9);
    EXPECT_EQ (v.firstBeat, 80000.0);
    v.reset (12.5);
    EXPECT_EQ (v.firstBeat, 12.5);

    v.reset (0.0);
    v.showBeat (5.0); // already in view
    EXPECT_EQ (v.firstBeat, 0.0);
    v.showBeat (20.0);
    EXPECT_NEAR (v.firstBeat, 20.0 - span, 1e-9);
    v.showBeat (3.0);
    EXPECT_EQ (v.firstBeat, 3.0);
    v.showBeat (-5.0);
    EXPECT_EQ (v.firstBeat, 0.0);
    v.showBeat (1.0e6);
    EXPECT_EQ (v.firstBeat, 80000.0);

    v.reset (0.0);
    EXPECT_TRUE (v.scrollByWheel (0.0f, 1.0f));
    EXPECT_EQ (v.firstBeat, 0.0);
    EXPECT_TRUE (v.scrollByWheel (0.0f, -1.0f));
    EXPECT_EQ (v.firstBeat, 8.0);
    EXPECT_TRUE (v.scrollByWheel (-2.0f, 1.0f)); // the larger, horizontal delta counts
    EXPECT_EQ (v.firstBeat, 24.0);
    EXPECT_TRUE (v.scrollByWheel (0.0f, -1.0e6f));
    EXPECT_EQ (v.firstBeat, 80000.0);

    v.setRange (4.0, 8.0);
    EXPECT_FALSE (v.scrollByWheel (0.0f, -1.0f)); // left to the enclosing viewport
    EXPECT_EQ (v.firstBeat, 4.0);
    v.showBeat (50.0);
    EXPECT_EQ (v.firstBeat, 4.0);

    v.setPrintRange (-2.0, -5.0);
    EXPECT_EQ (v.firstBeat, 0.0);
    EXPECT_EQ (v.endBeat, 0.0);
    EXPECT_FALSE (v.active);
}

TEST (EditorViewHits, NoteBoundsAndNoteAt)
{
    // F4 (treble, a space) and A4 at beat 0, C3 (bass) at beat 2.
    Fixture f (viewtest::songOf ({ { 0, 1, 65 }, { 0, 1, 69 }, { 2, 1, 48, 1 } }));
    auto& v = f.view;
    EXPECT_EQ (v.noteBounds (0), juce::Rectangle<float> (origin, 150.0f, 26.0f, 20.0f));
    EXPECT_EQ (v.noteBounds (1), juce::Rectangle<float> (origin, 130.0f, 26.0f, 20.0f));
    EXPECT_EQ (v.noteBounds (2), juce::Rectangle<float> (origin + 180.0f, 310.0f, 26.0f, 20.0f));
    EXPECT_TRUE (v.noteBounds (3).isEmpty());

    struct Case
    {
        float x, y;
        std::optional<size_t> hit;
    };
    const Case cases[] = {
        { origin + 13, 160, 0 },             // F4's centre
        { origin + 13, 141, 1 },             // nearer A4
        { origin + 13, 150, 0 },             // as near to both: the first in note order
        { origin - 3, 160, 0 },              // within 0.4 step of the head
        { origin - 5, 160, std::nullopt },   // beyond it
        { origin + 193, 320, 2 },            // C3
        { origin + 193, 200, std::nullopt }, // right beat, empty staff
    };
    for (const auto& c : cases)
        EXPECT_EQ (v.noteAt ({ c.x, c.y }), c.hit) << c.x << ", " << c.y;

    v.reset (2.0); // scrolled: C3 is at the origin
    EXPECT_EQ (v.noteAt ({ origin + 13, 320 }), std::optional<size_t> (2));
}

TEST (EditorViewClicks, SelectionCursorAndHand)
{
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto none = juce::ModifierKeys();
    struct Case
    {
        const char* what;
        bool pedal;
        std::vector<uint64_t> before;
        float x, y;
        juce::ModifierKeys mods;
        std::vector<uint64_t> after;
        double cursor;
        int hand;
    };
    // 1000 x 440 (or 640 with pedals), step 10: beat b at x = origin + 90 b; staff middles at
    // y 130 (treble), 310 (bass) and 490 (pedal).
    const Case cases[] = {
        { "note alone", false, { 1 }, origin + 13, 160, none, { 0 }, 0.0, 0 },
        { "shift adds", false, { 1 }, origin + 13, 160, shift, { 0, 1 }, 0.0, 0 },
        { "shift removes, cursor moves", false, { 0, 1 }, origin + 193, 320, shift, { 0 }, 2.0, 1 },
        { "empty staff clears", false, { 0, 1 }, origin + 99, 200, none, {}, 1.0, 0 },
        { "shift on empty staff keeps", false, { 0 }, origin + 99, 200, shift, { 0 }, 1.0, 0 },
        { "nearest quarter", false, {}, origin + 90 * 1.13f, 100, none, {}, 1.25, 0 },
        { "never before 0", false, {}, 100, 100, none, {}, 0.0, 0 },
        { "equal distances: treble", false, {}, origin + 420, 220, none, {}, 4.75, 0 },
        { "bass strictly nearer", false, {}, origin + 420, 221, none, {}, 4.75, 1 },
        { "bass and pedal equal: bass", true, {}, origin + 420, 400, none, {}, 4.75, 1 },
        { "pedal strictly nearer", true, {}, origin + 420, 401, none, {}, 4.75, 2 },
        { "no pedal staff, far below", false, {}, origin + 420, 430, none, {}, 4.75, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Fixture f (c.pedal ? pedalSong() : viewtest::songOf ({ { 0, 1, 65 }, { 2, 1, 48, 1 } }), 1000,
                   c.pedal ? 640 : 440);
        f.document.selection = c.before;
        int changes = 0;
        f.view.onChange = [&] { ++changes; };
        f.view.clickAt ({ c.x, c.y }, c.mods);
        EXPECT_EQ (f.document.selection, c.after);
        EXPECT_DOUBLE_EQ (f.document.cursor, c.cursor);
        EXPECT_EQ (f.document.hand, c.hand);
        EXPECT_EQ (changes, 1);
    }
}

TEST (EditorViewClicks, CursorStaysInsideAFixedRange)
{
    Fixture f (viewtest::songOf ({ { 0, 1, 65 } }));
    f.view.setRange (4.0, 8.0);
    const auto m = f.view.layoutMetrics();
    f.view.clickAt ({ f.view.beatX (m, 9.0), 100.0f }, {});
    EXPECT_EQ (f.document.cursor, 8.0);
    f.view.clickAt ({ 50.0f, 100.0f }, {});
    EXPECT_EQ (f.document.cursor, 4.0);
    f.view.clickAt ({ f.view.beatX (m, 5.5), 100.0f }, {});
    EXPECT_EQ (f.document.cursor, 5.5);
}

//==============================================================================
TEST (EditorViewPaint, PrintedRangeHasNoCursorSelectionOrListeningPosition)
{
    Fixture f (viewtest::songOf ({ { 0, 1, 65 }, { 1, 1, 67 }, { 2, 1, 48, 1 } }));
    f.document.selection = { 0, 1 };
    f.document.cursor = 1.0;
    f.document.inputMode = true;
    f.view.playPosition = 2.0;

    f.view.setRange (0.0, 4.0);
    const auto interactive = viewtest::snapshotAndKeep (f.view, "-active");
    EXPECT_GT (pixelsLike (interactive, theme::accent), 50);
    EXPECT_GT (pixelsLike (interactive, theme::success), 50);

    f.view.setPrintRange (0.0, 4.0);
    const auto printed = viewtest::snapshotAndKeep (f.view, "-printed");
    EXPECT_EQ (pixelsLike (printed, theme::accent), 0);
    EXPECT_EQ (pixelsLike (printed, theme::success), 0);
    // The selected notes are still drawn, in ink.
    const auto head = f.view.noteBounds (0).getCentre().roundToInt();
    EXPECT_TRUE (dark (viewtest::pixel (printed, head.x, head.y)));

    // Right of the range's end (the music's final bar line, thin and thick) only paper.
    const auto m = f.view.layoutMetrics();
    const int end = (int) std::ceil (f.view.beatX (m, 4.0) - 2.0f * m.step + 1.8f * m.step);
    EXPECT_EQ (darkPixels (printed, { end + 1, 0, 1000 - end - 1, 440 }), 0);
    EXPECT_EQ (pixelsLike (printed.getClippedImage ({ end + 1, 0, 1000 - end - 1, 440 }), theme::faintInk),
               0);
}

TEST (EditorViewPaint, TimeSignatureOnlyInTheRangeStartingAtZero)
{
    Fixture f (viewtest::songOf ({ { 0, 4, 65 }, { 4, 4, 65 }, { 8, 4, 65 } }));
    // x 9 s .. 13.2 s after the brace's room, the treble's upper half.
    const juce::Rectangle<int> numbers (100 + (int) (braceRoom * 10.0f), 90, 32, 45);
    // Printed staff lines are in ink: the second system shows only them there.
    f.view.setPrintRange (0.0, 4.0);
    const int first = darkPixels (viewtest::snapshotAndKeep (f.view, "-first"), numbers);
    f.view.setPrintRange (4.0, 8.0);
    const int second = darkPixels (viewtest::snapshotAndKeep (f.view, "-second"), numbers);
    EXPECT_GT (first, second + 40);
    EXPECT_LE (second, 6 * numbers.getWidth()) << "three staff lines at most";
    f.view.rangeMode = false; // the continuous line always shows it
    f.view.reset (4.0);
    EXPECT_GT (darkPixels (viewtest::snapshotAndKeep (f.view, "-line"), numbers), 40);
}

TEST (EditorViewPaint, HeadsStemsFlagsAndDots)
{
    // One F4 (a space of the treble staff, stem up) at beat 0 of a printed bar: x from its
    // head's left, centre y 160, step 10, stem on x + 24.5..26.1 up to y 90, its flag curving
    // right.
    struct Case
    {
        double length;
        bool open, stem, dot, flag;
    };
    const Case cases[] = {
        { 2.0, true, true, false, false },  // half
        { 4.0, true, false, false, false }, // whole
        { 1.5, false, true, true, false },  // dotted quarter
        { 0.75, false, true, true, true },  // dotted eighth
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.length);
        Fixture f (viewtest::songOf ({ { 0, c.length, 65 } }));
        f.view.showNoteNames = false;
        f.view.setPrintRange (0.0, 4.0);
        const auto image = viewtest::snapshotAndKeep (f.view, "-" + juce::String (c.length));
        const int x = (int) std::lround (f.view.noteBounds (0).getX());
        EXPECT_EQ (dark (viewtest::pixel (image, x + 13, 160)), !c.open) << "head centre";
        EXPECT_TRUE (dark (viewtest::pixel (image, x + 1, 160))) << "head edge";
        EXPECT_EQ (darkPixels (image, { x + 24, 110, 3, 30 }) > 20, c.stem) << "stem";
        EXPECT_EQ (darkPixels (image, { x + 31, 158, 4, 4 }) > 4, c.dot) << "dot";
        EXPECT_EQ (darkPixels (image, { x + 34, 111, 6, 8 }) > 3, c.flag) << "flag"; // between two lines
    }
}

TEST (EditorViewPaint, ClefsFromFreeSerifAndRetriedWhenMissing)
{
    ASSERT_TRUE (ScoreView::clefTypefaceAvailable()) << "FreeSerif missing (fonts-freefont-ttf)";
    Fixture f (viewtest::songOf ({ { 0, 1, 65 }, { 0, 1, 48, 1 } }));
    int attempts = 0;
    f.view.makeClef = [&] (juce::juce_wchar) -> ScoreView::ClefGlyph
    {
        ++attempts;
        return {};
    };
    const auto m = f.view.layoutMetrics();
    // The clefs stand after the brace's room.
    const float shift = braceRoom * m.step;
    const auto trebleBox = [&]
    {
        return ScoreView::clefBounds (f.view.trebleClef, m.trebleBottom - 2.0f * m.step,
                                      ScoreView::trebleAbove, ScoreView::trebleBelow, m.step)
            .translated (shift, 0.0f)
            .getSmallestIntegerContainer();
    };
    // Where a clef would be: right of the margin's ink line, across both staves.
    const juce::Rectangle<int> clefArea (30 + (int) shift, 80, 50, 300);

    const auto without = viewtest::snapshotAndKeep (f.view, "-missing");
    EXPECT_EQ (attempts, 2);
    EXPECT_EQ (darkPixels (without, clefArea), 0);
    viewtest::snapshotAndKeep (f.view, "-missing-again");
    EXPECT_EQ (attempts, 4); // tried again at the next paint

    f.view.makeClef = &ScoreView::makeClefGlyph;
    const auto with = viewtest::snapshotAndKeep (f.view, "-found");
    ASSERT_FALSE (f.view.trebleClef.outline.isEmpty());
    ASSERT_FALSE (f.view.bassClef.outline.isEmpty());
    EXPECT_GT (darkPixels (with, trebleBox()), 200);
    const auto bassBox = ScoreView::clefBounds (f.view.bassClef, m.bassBottom - 6.0f * m.step,
                                                ScoreView::bassAbove, ScoreView::bassBelow, m.step)
                             .translated (shift, 0.0f)
                             .getSmallestIntegerContainer();
    EXPECT_GT (darkPixels (with, bassBox), 100);
    // The bass clef's dots straddle its F line, one line spacing apart.
    EXPECT_TRUE (
        dark (viewtest::pixel (with, (float) bassBox.getRight() - 3.0f, m.bassBottom - 7.0f * m.step)))
        << "upper dot";
    EXPECT_TRUE (
        dark (viewtest::pixel (with, (float) bassBox.getRight() - 3.0f, m.bassBottom - 5.0f * m.step)))
        << "lower dot";
}

TEST (EditorViewPaint, ChordNamesStackUnderTheLowestNote)
{
    // C4 E4 G4 at beat 0: C4's head reaches y 200; the names' row starts 0.6 step below it,
    // the highest note's name first.
    Fixture f (viewtest::songOf ({ { 0, 1, 60 }, { 0, 1, 64 }, { 0, 1, 67 } }));
    f.view.setPrintRange (0.0, 4.0);
    const auto image = viewtest::snapshotAndKeep (f.view);
    const float x = f.view.noteBounds (0).getX();
    const auto reference = paperWith (
        1000, 440,
        [x] (juce::Graphics& g)
        {
            g.setColour (theme::ink);
            g.setFont (juce::Font (15.0f));
            int row = 0;
            for (const int pitch : { 67, 64, 60 })
                g.drawText (i18n::spelledNoteName (pitch, 0),
                            juce::Rectangle<float> (x - 20.0f, 206.0f + 19.0f * (float) row++, 66.0f, 19.0f),
                            juce::Justification::centred, false);
        });
    // Right of the system's start.
    const juce::Rectangle<int> names ((int) x - 4, 206, 50, 57);
    EXPECT_TRUE (sameRegion (image, reference, names));
    EXPECT_GT (darkPixels (image, names), 30);
}

TEST (EditorViewPaint, PedalStaffLabelled)
{
    for (const auto* language : { "fr", "en" })
    {
        ASSERT_TRUE (i18n::setLanguage (language));
        Fixture f (pedalSong(), 1000, 640);
        const auto image = viewtest::snapshotAndKeep (f.view, juce::String ("-") + language);
        const auto m = f.view.layoutMetrics();
        ASSERT_TRUE (m.hasPedal);
        const juce::Rectangle<float> box (24.0f + braceRoom * 10.0f, m.pedalBottom - 120.0f, 60.0f, 24.0f);
        const auto reference =
            paperWith (1000, 640,
                       [&] (juce::Graphics& g)
                       {
                           g.setColour (theme::ink);
                           g.setFont (juce::Font (15.0f, juce::Font::bold));
                           g.drawText (i18n::translate ("Pédale"), box, juce::Justification::centred, false);
                       });
        const auto area = box.getSmallestIntegerContainer();
        EXPECT_TRUE (sameRegion (image, reference, area)) << language;
        EXPECT_GT (darkPixels (image, area), 20);
    }
    ASSERT_TRUE (i18n::setLanguage ("fr"));
}

TEST (EditorViewPaint, EverySystemStatesTheKeyAndSpellsAgainstIt)
{
    // G major: the sharp of the key on F5, after the clef, on a system that does not start the
    // piece too; F sharp in the music then carries no sign of its own, F natural does.
    auto song = viewtest::songOf ({ { 0, 1, 66 }, { 1, 1, 65 }, { 4, 1, 78 } }, 1);
    Fixture f (song);
    const auto m = f.view.layoutMetrics();
    EXPECT_FLOAT_EQ (m.keyWidth, 1.7f * 10.0f + 0.6f * 10.0f);
    EXPECT_FLOAT_EQ (m.originX, 180.0f + braceRoom * 10.0f + m.keyWidth);
    const juce::Rectangle<int> sharp (90 + (int) (braceRoom * 10.0f),
                                      (int) (m.trebleBottom - 8.0f * m.step) - 12, 24, 24);
    for (const double start : { 0.0, 4.0 })
    {
        f.view.setPrintRange (start, start + 4.0);
        EXPECT_GT (darkPixels (viewtest::snapshotAndKeep (f.view, "-" + juce::String (start)), sharp), 20)
            << start;
    }
    std::vector<int> shown;
    for (const auto* bar : f.view.engravingNow().span (0.0, 5.0))
        for (const auto& chord : bar->chords)
            shown.push_back (chord.accidentalCount == 0 ? 9 : bar->accidentals[chord.firstAccidental].value);
    EXPECT_EQ (shown, (std::vector<int>{ 9, 0, 9 }));
}

TEST (EditorViewPaint, ASystemDrawsOnlyItsOwnNotes)
{
    // C5, the last sixteenth of the first system, and the F sharp 5 that opens the second:
    // neither shows on the other system, not even the sharp.
    auto song = viewtest::songOf ({ { 15.75, 0.25, 72 }, { 16, 1, 78 } });
    Fixture f (song, 1434, 360);

    f.view.setPrintRange (0.0, 16.0);
    const auto first = viewtest::snapshotAndKeep (f.view, "-first");
    auto m = f.view.layoutMetrics();
    const float s = m.step, top = m.trebleBottom - 8.0f * s; // F5, the top line
    const float end = f.view.beatX (m, 16.0);
    // Right of the system's last bar line (a lead before the next bar's first head).
    EXPECT_EQ (
        darkPixels (first, juce::Rectangle<float> (end - 2.0f * s + 2.0f, top - 1.6f * s, 2.4f * s, 2.5f * s)
                               .toNearestInt()),
        0)
        << "no sharp of the next system";
    const float own = f.view.beatX (m, 15.75);
    EXPECT_GT (
        darkPixels (first, juce::Rectangle<float> (own, top + 2.0f * s, 2.6f * s, 2.0f * s).toNearestInt()),
        20)
        << "its own last note";

    f.view.setPrintRange (16.0, 32.0);
    const auto second = viewtest::snapshotAndKeep (f.view, "-second");
    m = f.view.layoutMetrics();
    ASSERT_GT (f.view.beatX (m, 15.75), m.marginWidth) << "the note before would show";
    EXPECT_EQ (darkPixels (second, juce::Rectangle<float> (m.marginWidth + 1.0f, top + 1.0f * s,
                                                           m.originX - m.marginWidth - 1.5f * s, 4.0f * s)
                                       .toNearestInt()),
               0)
        << "no note of the system before";
}
