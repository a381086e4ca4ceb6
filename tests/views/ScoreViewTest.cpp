#include "ViewTestSupport.h"

#include "i18n/Translation.h"
#include "look/Theme.h"
#include "views/ScoreView.h"
#include "viewshot/ViewKinds.h"
#include "viewshot/ViewScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace th = mv::theme;
using viewtest::N;
using viewtest::near;
using viewtest::over;
using viewtest::pixel;
using viewtest::songOf;

namespace
{
// At 800 x 440 a step is 10 px: treble bottom line at y 170, bass at 350 (pedal at 530 in a
// 640 px view), note area from x 150, now line at x 293, 90 px per beat.
constexpr int width = 800, height = 440;

struct Shot
{
    std::unique_ptr<mv::ViewScene> scene;
    std::unique_ptr<mv::ScoreView> view;
    mv::ScoreView::Layout layout;
    juce::Image image;

    /** Centre of the head of the note of that index. */
    juce::Point<float> head (size_t index) const
    {
        const auto& note = scene->lesson.song.notes[index];
        const int a = mv::noteAlteration (note, scene->lesson.song.keyFifths, view->writing);
        return { layout.xOf (note.start, scene->lesson.position) + 1.3f * layout.step,
                 layout.noteY (mv::scorenotation::stepNumber (note.pitch, a), note.hand) };
    }
};

Shot shoot (const mv::Song& song, mv::ViewSceneSettings settings = {}, int h = height,
            const std::function<void (mv::ScoreView&)>& configure = {}, const juce::String& suffix = {})
{
    Shot shot;
    shot.scene = std::make_unique<mv::ViewScene> (song, settings);
    shot.view = mv::buildScoreView (*shot.scene, width, h);
    if (configure)
        configure (*shot.view);
    shot.layout = shot.view->computeLayout();
    shot.image = viewtest::snapshotAndKeep (*shot.view, suffix);
    return shot;
}

mv::ViewSceneSettings realTimeAt (double beat)
{
    mv::ViewSceneSettings settings;
    settings.mode = mv::Lesson::realTimeMode;
    settings.beat = beat;
    return settings;
}

/** A colour between paper and faint ink, as staff and bar lines leave it. */
bool isPaperOrLine (juce::Colour c)
{
    for (float t = 0.0f; t <= 1.0f; t += 0.02f)
        if (near (c, th::paper.interpolatedWith (th::faintInk, t), 3))
            return true;
    return false;
}

/** A staff line centred on row y at column x: about 1.2 px of faint ink spread over the rows
    around y, and clear paper 3 px either side. */
::testing::AssertionResult lineAt (const juce::Image& image, int x, float y)
{
    const auto coverage = [&] (int row)
    {
        const auto c = image.getPixelAt (x, row);
        return (float) (th::paper.getRed() - c.getRed())
               / (float) (th::paper.getRed() - th::faintInk.getRed());
    };
    const int centre = (int) std::floor (y);
    float sum = 0.0f;
    for (int row = centre - 2; row <= centre + 2; ++row)
        sum += coverage (row);
    if (std::abs (sum - 1.2f) > 0.3f || std::abs (coverage (centre - 3)) > 0.02f
        || std::abs (coverage (centre + 3)) > 0.02f)
        return ::testing::AssertionFailure()
               << "no staff line at " << x << ", " << y << " (coverage " << sum << ")";
    return ::testing::AssertionSuccess();
}

int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 12)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += near (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
    return count;
}

int countNotPaper (const juce::Image& image, juce::Rectangle<int> area)
{
    return area.getWidth() * area.getHeight() - countNear (image, area, th::paper, 3);
}

const mv::keycolours::Palette& paletteWithCross (bool cross)
{
    for (const auto& palette : mv::keycolours::palettes())
        if (mv::keycolours::needsWrongNoteCross (palette) == cross && !palette.custom)
            return palette;
    return mv::keycolours::defaultPalette();
}
} // namespace

TEST (ScoreViewClefs, FreeSerifGivesBothClefs)
{
    ASSERT_TRUE (mv::ScoreView::clefTypefaceAvailable())
        << "The clef typeface FreeSerif did not resolve (JUCE answered with a substitute): install the "
           "package fonts-freefont-ttf (scripts/setup.sh). Without it the score draws no clefs.";

    const auto treble = mv::ScoreView::makeClefGlyph (0x1D11E);
    const auto bass = mv::ScoreView::makeClefGlyph (0x1D122);
    for (const auto* glyph : { &treble, &bass })
    {
        const auto bounds = glyph->outline.getBounds();
        EXPECT_NEAR (bounds.getY(), 0.0f, 1e-4);
        EXPECT_NEAR (bounds.getX(), 0.0f, 1e-4);
        EXPECT_NEAR (bounds.getHeight(), 1.0f, 1e-4);
    }
    // The two glyphs differ (a substitute gives the same placeholder box for both).
    EXPECT_GT (std::abs (treble.outline.getBounds().getWidth() - bass.outline.getBounds().getWidth()), 0.05f);
    // Only the bass clef's dots give an anchor: the F line between them, one spacing apart.
    EXPECT_EQ (treble.space, 0.0f);
    EXPECT_EQ (treble.anchor, 0.0f);
    EXPECT_GT (bass.space, 0.1f);
    EXPECT_GT (bass.anchor, 0.0f);
    EXPECT_LT (bass.anchor, 0.6f); // the dots sit in the clef's upper half

    // A glyph without anchor is placed by the fallback proportions.
    const auto box = mv::ScoreView::clefBounds (treble, 100.0f, mv::ScoreView::trebleAbove,
                                                mv::ScoreView::trebleBelow, 10.0f);
    EXPECT_FLOAT_EQ (box.getY(), 100.0f - 2.0f * 4.392f * 10.0f);
    EXPECT_FLOAT_EQ (box.getHeight(), 2.0f * (4.392f + 2.632f) * 10.0f);
    EXPECT_FLOAT_EQ (box.getX(), 28.0f);
    // With its anchor the bass clef's dots straddle its line one spacing (2 steps) apart.
    const auto bassBox =
        mv::ScoreView::clefBounds (bass, 100.0f, mv::ScoreView::bassAbove, mv::ScoreView::bassBelow, 10.0f);
    EXPECT_FLOAT_EQ (bassBox.getY() + bass.anchor * bassBox.getHeight(), 100.0f);
    EXPECT_FLOAT_EQ (bass.space * bassBox.getHeight(), 20.0f);
}

TEST (ScoreViewPaint, EmptySongDrawsOnlyTheFurniture)
{
    ASSERT_TRUE (mv::ScoreView::clefTypefaceAvailable()) << "FreeSerif missing (fonts-freefont-ttf)";
    const auto shot = shoot (mv::Song(), realTimeAt (0.0));
    const auto& l = shot.layout;

    // Staff lines at their rows.
    for (const float bottom : { l.trebleBottom, l.bassBottom })
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE (lineAt (shot.image, 700, bottom - 2.0f * (float) i * l.step));
    EXPECT_COLOUR_NEAR (pixel (shot.image, 700, l.trebleBottom - l.step), th::paper);

    // Right of the now band, only paper and lines.
    for (const int x : { 400, 550, 700, 790 })
        for (int y = 0; y < height; ++y)
            ASSERT_TRUE (isPaperOrLine (shot.image.getPixelAt (x, y))) << "at " << x << ", " << y;

    // The now line and band, and ink inside each clef's box.
    const float bandY = l.bassBottom + 2.5f * l.step;
    EXPECT_COLOUR_NEAR (pixel (shot.image, l.nowX - 0.5f, bandY), th::accent);
    EXPECT_COLOUR_NEAR (pixel (shot.image, l.nowX + 2.0f * l.step, bandY),
                        over (th::paper, th::accent.withAlpha (0.12f)));
    for (const auto& [glyph, lineY, above, below] :
         { std::tuple (&shot.view->trebleClefGlyph, l.trebleBottom - 2.0f * l.step,
                       mv::ScoreView::trebleAbove, mv::ScoreView::trebleBelow),
           std::tuple (&shot.view->bassClefGlyph, l.bassBottom - 6.0f * l.step, mv::ScoreView::bassAbove,
                       mv::ScoreView::bassBelow) })
    {
        const auto box =
            mv::ScoreView::clefBounds (*glyph, lineY, above, below, l.step).getSmallestIntegerContainer();
        EXPECT_GT (countNear (shot.image, box, th::ink, 8), box.getWidth() * box.getHeight() / 10);
    }
    EXPECT_TRUE (shot.view->engravingNow().facts().rests.empty());
    for (const auto* bar : shot.view->engravingNow().span (0.0, 8.0))
        EXPECT_TRUE (bar->chords.empty());
}

TEST (ScoreViewPaint, PedalSongsGetAThirdStaff)
{
    auto song = songOf ({ { 0, 1, 60 }, { 0, 1, 48, 1 }, { 0, 1, 36, 2 } });
    const auto withPedal = shoot (song, realTimeAt (0.0), 640);
    song.notes.pop_back();
    const auto without = shoot (song, realTimeAt (0.0), 640);

    ASSERT_TRUE (withPedal.layout.pedalStaff);
    ASSERT_FALSE (without.layout.pedalStaff);
    for (const auto* shot : { &withPedal, &without })
    {
        const auto& l = shot->layout;
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_TRUE (lineAt (shot->image, 700, l.trebleBottom - 2.0f * (float) i * l.step));
            EXPECT_TRUE (lineAt (shot->image, 700, l.bassBottom - 2.0f * (float) i * l.step));
        }
    }
    // The pedal staff's lines, at the rows of 64-row layout, only with pedal notes.
    const auto& l = withPedal.layout;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (lineAt (withPedal.image, 700, l.pedalBottom - 2.0f * (float) i * l.step));
    // Lines crossed going down a column free of notes: 15 with the pedal staff, 10 without.
    const auto linesCrossed = [] (const juce::Image& image)
    {
        int count = 0;
        bool inLine = false;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const bool paper = near (image.getPixelAt (700, y), th::paper, 3);
            count += !paper && !inLine ? 1 : 0;
            inLine = !paper;
        }
        return count;
    };
    EXPECT_EQ (linesCrossed (withPedal.image), 15);
    EXPECT_EQ (linesCrossed (without.image), 10);
}

TEST (ScoreViewPaint, HeadsHollowFromTwoBeats)
{
    // A left-hand note expected at beat 0; F4 whole at beat 1 and A4 quarter at beat 3, pending.
    const auto shot = shoot (songOf ({ { 0, 1, 48, 1 }, { 1, 4, 65 }, { 3, 1, 69 } }), realTimeAt (0.0));
    const auto whole = shot.head (1), quarter = shot.head (2);
    EXPECT_COLOUR_NEAR (pixel (shot.image, quarter.x, quarter.y), th::ink);
    // Hollow: the duration bar shows through the head, the rim is ink.
    EXPECT_COLOUR_NEAR (pixel (shot.image, whole.x, whole.y), over (th::paper, th::ink.withAlpha (0.16f)));
    EXPECT_PRED3 (near, pixel (shot.image, whole.x - 1.3f * shot.layout.step + 1.0f, whole.y), th::ink, 10);
}

TEST (ScoreViewPaint, StateColours)
{
    const auto& crossed = paletteWithCross (true);
    const auto& plain = paletteWithCross (false);
    ASSERT_TRUE (mv::keycolours::needsWrongNoteCross (crossed));
    ASSERT_FALSE (mv::keycolours::needsWrongNoteCross (plain));

    // In real time at beat 1: A4 has passed unplayed (missed); G4 is the next step (expected)
    // and D5 is still to come.
    const auto song = songOf ({ { 0, 1, 69 }, { 3, 1, 67, 0, 3 }, { 5, 1, 74 } });
    for (const auto* palette : { &plain, &crossed })
    {
        SCOPED_TRACE (palette->id);
        auto settings = realTimeAt (1.0);
        settings.palette = palette;
        const auto shot = shoot (song, settings, height, {}, juce::String ("-") + palette->id);
        ASSERT_EQ (shot.scene->lesson.noteState (0), mv::Lesson::missed);
        const auto missed = shot.head (0);
        ASSERT_GT (missed.x, shot.layout.noteLeft + 2.0f * shot.layout.step);
        // The cross runs through the head's centre, in ink, only for palettes that need it.
        EXPECT_COLOUR_NEAR (pixel (shot.image, missed.x, missed.y),
                            palette == &crossed ? th::ink : th::danger);
        EXPECT_PRED3 (
            near, pixel (shot.image, missed.x - 0.9f * shot.layout.step, missed.y + 0.2f * shot.layout.step),
            th::danger, 4);
        // Pending notes stay ink with colour notes off.
        ASSERT_EQ (shot.scene->lesson.noteState (2), mv::Lesson::pending);
        EXPECT_COLOUR_NEAR (pixel (shot.image, shot.head (2).x, shot.head (2).y), th::ink);
    }

    // With colour notes on, a pending note takes its palette colour.
    auto settings = realTimeAt (1.0);
    settings.palette = &crossed;
    settings.score.colourNotes = true;
    const auto shot = shoot (song, settings, height, {}, "-colours");
    const auto& note = song.notes[2];
    const auto expected = mv::keycolours::colourFor (crossed, note.pitch, note.hand, note.finger,
                                                     mv::keycolours::keyContextFor (0, false));
    EXPECT_COLOUR_NEAR (pixel (shot.image, shot.head (2).x, shot.head (2).y), expected);
    // The override recolours every note but the ones expected now.
    const auto overridden = shoot (
        song, realTimeAt (1.0), height,
        [] (mv::ScoreView& view) { view.noteColourOverride = [] (size_t) { return th::warning; }; },
        "-override");
    EXPECT_COLOUR_NEAR (pixel (overridden.image, overridden.head (2).x, overridden.head (2).y), th::warning);
}

TEST (ScoreViewPaint, NowBandDeepensWhileWaiting)
{
    mv::ViewSceneSettings waiting;
    waiting.beat = 2.0;
    const auto song = songOf ({ { 0, 1, 60 }, { 1, 1, 62 }, { 2, 1, 64 } });
    const auto shot = shoot (song, waiting);
    ASSERT_TRUE (shot.scene->lesson.waiting);
    const auto& l = shot.layout;
    const float y = l.bassBottom + 2.5f * l.step;
    EXPECT_COLOUR_NEAR (pixel (shot.image, l.nowX + 2.0f * l.step, y),
                        over (th::paper, th::accent.withAlpha (0.25f)));

    // The expected E4 is in its palette colour, under the now band; the hint reads above the
    // staff.
    const auto head = shot.head (2);
    const auto& note = song.notes[2];
    const auto colour = mv::keycolours::colourFor (*shot.view->palette, note.pitch, note.hand, note.finger,
                                                   mv::keycolours::keyContextFor (0, false));
    EXPECT_PRED3 (near, pixel (shot.image, head.x, head.y + 0.3f * l.step),
                  over (colour, th::accent.withAlpha (0.25f)), 3);
    const float t = l.trebleBottom - 8.0f * l.step;
    EXPECT_GT (
        countNear (shot.image,
                   juce::Rectangle<float> (l.nowX - 10 * l.step, t - 7 * l.step - 19.0f, 20 * l.step, 38.0f)
                       .getSmallestIntegerContainer(),
                   th::accent, 30),
        20);
}

TEST (ScoreViewPaint, CountInBeforeTheFirstBeatAndNoHint)
{
    mv::ViewSceneSettings settings;
    settings.beat = -2.5;
    const auto shot = shoot (songOf ({ { 0, 1, 60 } }), settings);
    const auto& l = shot.layout;
    const float t = l.trebleBottom - 8.0f * l.step;
    const auto countBox =
        juce::Rectangle<float> (l.nowX - 6 * l.step, t - 9 * l.step, 12 * l.step, 5 * l.step);
    // Some accent glyph pixels in the count-in box (the now band starts lower).
    EXPECT_GT (countNear (shot.image,
                          countBox.getSmallestIntegerContainer().withBottom ((int) (t - 4 * l.step) - 1),
                          th::accent, 30),
               20);
    EXPECT_EQ (mv::scorenotation::countIn (shot.scene->lesson.position), 3);
}

TEST (ScoreViewPaint, SongChordMarksGiveWayToTheGridRow)
{
    auto song = songOf ({ { 0, 4, 60 }, { 4, 4, 64 } });
    song.marks.push_back ({ 1.0, "C", mv::SongMark::chordSymbol });
    song.marks.push_back ({ 3.0, "dolce", mv::SongMark::textMarker });

    struct Case
    {
        bool fromGrid;
        mv::ChordWriting writing;
        bool chordShown;
    };
    for (const auto& c :
         { Case{ false, mv::ChordWriting::name, true }, Case{ true, mv::ChordWriting::name, false },
           Case{ true, mv::ChordWriting::off, false } })
    {
        SCOPED_TRACE (testing::Message() << "from grid " << c.fromGrid << " writing " << (int) c.writing);
        const auto shot = shoot (song, realTimeAt (0.0), height,
                                 [&] (mv::ScoreView& view)
                                 {
                                     view.chordRow.clear(); // only the song's own marks
                                     view.chordRowFromGrid = c.fromGrid;
                                     view.chordWriting = c.writing;
                                 });
        const auto& l = shot.layout;
        const auto rowAt = [&] (double beat)
        {
            const int x = (int) l.xOf (beat, 0.0);
            return juce::Rectangle<int> (x, (int) (l.trebleBottom - 12 * l.step), 20, (int) (2.4f * l.step));
        };
        EXPECT_EQ (countNotPaper (shot.image, rowAt (1.0)) > 20, c.chordShown);
        EXPECT_GT (countNotPaper (shot.image, rowAt (3.0)), 20); // the text marker stays
    }
}

TEST (ScoreViewCaches, AnEditedSongOfTheSameShapeIsNotServedAStaleEngraving)
{
    // The same note buffer, count and title: only the lesson's revision tells the songs apart.
    mv::Song song;
    song.title = "Gamme";
    for (int i = 0; i < 40; ++i)
        song.notes.push_back ({ (double) i, 1.0, 65, 0 });
    mv::Lesson lesson;
    lesson.setSong (song);
    mv::ScoreView view (&lesson);
    view.scoreOptions.accidentals = 1;
    const auto accidentalsOf = [&] (size_t note)
    {
        const auto located = view.engravingNow().locate (note);
        return located.chord != nullptr ? located.chord->accidentalCount : 99u;
    };
    // The right hand's rests: the left hand's empty staff has a whole-bar rest in every bar.
    const auto rightHandRests = [&]
    {
        std::vector<mv::RestMark> rests;
        for (const auto& rest : view.engravingNow().facts().rests)
            if (rest.hand == 0)
                rests.push_back (rest);
        return rests;
    };
    ASSERT_EQ (accidentalsOf (1), 0u);
    ASSERT_TRUE (rightHandRests().empty());

    const auto* buffer = lesson.song.notes.data();
    auto edited = song;
    edited.notes[1].pitch = 66;   // F sharp
    edited.notes[1].length = 0.5; // and an eighth rest after it
    lesson.setSong (edited);
    ASSERT_EQ (lesson.song.notes.data(), buffer);
    EXPECT_EQ (accidentalsOf (1), 1u);
    ASSERT_EQ (rightHandRests().size(), 1u);
    EXPECT_EQ (rightHandRests()[0].beat, 1.5);
}

TEST (ScoreViewCaches, ChordLabelsFollowAChangeOfWriting)
{
    // Chord labels are kept from paint to paint: once the learner writes chords another way,
    // the row shows the new writing, as a view made afresh does.
    ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
    mv::ViewScene scene (songOf ({ { 0, 4, 60 }, { 4, 4, 64 } }), realTimeAt (0.0));
    const auto labelWidths = [] (mv::ScoreView& view)
    {
        mv::ScoreView::Drawn drawn;
        view.record = &drawn;
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
        view.record = nullptr;
        std::vector<float> widths;
        for (const auto& box : drawn.labels)
            widths.push_back (box.getWidth());
        return widths;
    };
    const auto viewWriting = [&] (mv::ChordWriting writing)
    {
        auto view = mv::buildScoreView (scene, width, height);
        view->chordRow = { { 0.0, "C" }, { 4.0, "Em" } };
        view->chordWriting = writing;
        return view;
    };
    auto kept = viewWriting (mv::ChordWriting::name);
    const auto named = labelWidths (*kept);
    kept->chordWriting = mv::ChordWriting::code;
    const auto coded = labelWidths (*kept);
    ASSERT_EQ (named.size(), 2u);
    ASSERT_EQ (coded.size(), 2u);
    EXPECT_NE (named[0], coded[0]); // "Do", "C"
    EXPECT_EQ (coded, labelWidths (*viewWriting (mv::ChordWriting::code)));
}

TEST (ScoreViewRender, FrenchAndEnglishAtTheMainScreenSize)
{
    // A look at the whole view on a longer song, kept as PNG beside the tests.
    auto song = songOf ({ { 0, 1, 60 },
                          { 0, 1, 64 },
                          { 0, 1, 67 },
                          { 0, 2, 48, 1 },
                          { 1, 0.5, 66 },
                          { 1.5, 0.5, 66 },
                          { 2, 1, 65 },
                          { 3, 0.375, 78 },
                          { 3.375, 0.625, 76 },
                          { 4, 3, 71 },
                          { 4, 4, 43, 1 } },
                        0);
    song.marks.push_back ({ 4.0, "A", mv::SongMark::rehearsalMark });
    for (const auto* language : { "fr", "en" })
    {
        ASSERT_TRUE (mv::i18n::setLanguage (language));
        mv::ViewSceneSettings settings;
        settings.beat = 1.0;
        settings.score.accidentals = 1;
        const auto shot = shoot (song, settings, 800, {}, juce::String ("-") + language);
        EXPECT_EQ (shot.layout.step, 14.0f);
    }
    ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
}

TEST (ScoreViewSigns, SharpsAreDrawnSignsInTheProportionsOfTheFlat)
{
    // Each sign alone at step 10, its ink's bounding box: the sharp as tall as the flat (a
    // text "#" was half as tall), about as wide as the flat's bowl; the double sharp a staff
    // space across; the double flat two flats wide.
    const auto inkBox = [] (int alteration)
    {
        juce::Image image (juce::Image::RGB, 120, 120, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::black);
        mv::ScoreView::drawAccidental (g, alteration, 80.0f, 60.0f, 10.0f);
        juce::Rectangle<int> box;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.5f)
                    box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                        : box.getUnion (juce::Rectangle<int> (x, y, 1, 1));
        return box;
    };
    const auto flat = inkBox (-1), sharp = inkBox (1), natural = inkBox (0);
    const auto doubleSharp = inkBox (2), doubleFlat = inkBox (-2);
    ASSERT_FALSE (flat.isEmpty() || sharp.isEmpty() || doubleSharp.isEmpty());
    EXPECT_GE (sharp.getHeight(), flat.getHeight());
    EXPECT_LE (sharp.getHeight(), flat.getHeight() * 13 / 10);
    EXPECT_GE (sharp.getHeight(), natural.getHeight());
    EXPECT_GE (sharp.getWidth(), flat.getWidth());
    EXPECT_LE (sharp.getWidth(), flat.getWidth() * 16 / 10);
    EXPECT_NEAR (sharp.getCentreY(), 60, 2) << "centred on the note's line or space";
    EXPECT_LE (sharp.getRight(), 80) << "left of the head";
    EXPECT_NEAR (doubleSharp.getWidth(), 20, 4);
    EXPECT_NEAR (doubleSharp.getHeight(), 20, 4);
    EXPECT_GE (doubleFlat.getWidth(), flat.getWidth() * 17 / 10);
    EXPECT_EQ (doubleFlat.getHeight(), flat.getHeight());
}
