// The paged view: zoom limits and fitting, where pages and system views sit at a fixed zoom,
// how relayout keeps or rebuilds the system views, the wheel, scrolling to a system, the
// listening position, and what the pages paint (probed on a snapshot).

#include "editor/PageView.h"

#include "look/Theme.h"
#include "views/ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace mv::editor;

namespace
{
/** One quarter note per beat up to `beats`, right hand. */
/** Bars of 4/4 in sixteenths up and down a C major scale: three bars a system on A4. */
Song songOfSixteenthBars (int bars)
{
    static constexpr int scale[] = { 60, 62, 64, 65, 67, 69, 71, 72 };
    Song song = viewtest::songOf ({});
    for (int i = 0; i < bars * 16; ++i)
    {
        SongNote note;
        note.start = 0.25 * i;
        note.length = 0.25;
        note.pitch = scale[i % 8];
        song.notes.push_back (note);
    }
    return song;
}

/** A length in screen pixels at a zoom: halves go to the even neighbour. */
int onScreen (double pixels, double zoom) { return (int) std::nearbyint (pixels * zoom); }

Song songOfBeats (int beats)
{
    Song song = viewtest::songOf ({});
    for (int beat = 0; beat < beats; ++beat)
    {
        SongNote note;
        note.start = beat;
        note.length = 1.0;
        note.pitch = 60 + beat % 12;
        song.notes.push_back (note);
    }
    return song;
}

struct Fixture
{
    explicit Fixture (const Song& song, int width = 900, int height = 700)
    {
        document.loadSong (song, {});
        view = std::make_unique<PageView> (document);
        view->setBounds (0, 0, width, height);
    }
    EditorDocument document;
    std::unique_ptr<PageView> view;
};

juce::MouseEvent wheelEvent (juce::Component& component, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> position{ 40.0f, 40.0f };
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             position,
             now,
             0,
             false };
}

juce::MouseWheelDetails wheelBy (float deltaY)
{
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = deltaY;
    return wheel;
}
} // namespace

//==============================================================================
TEST (PageView, ZoomIsClampedAndFittingNeedsRoom)
{
    Fixture f (songOfBeats (4), 900, 700);
    EXPECT_FALSE (f.view->manualZoom);
    const int visible = f.view->viewport.getMaximumVisibleWidth();
    EXPECT_FLOAT_EQ (f.view->zoom, (float) (visible - 48) / 1654.0f) << "fitted to the width at first";

    f.view->setZoom (5.0f);
    EXPECT_FLOAT_EQ (f.view->zoom, 1.6f);
    EXPECT_TRUE (f.view->manualZoom);
    f.view->setZoom (0.1f);
    EXPECT_FLOAT_EQ (f.view->zoom, 0.3f);

    f.view->setSize (600, 700);
    EXPECT_FLOAT_EQ (f.view->zoom, 0.3f) << "a zoom the learner set survives a resize";

    f.view->setSize (48, 700);
    f.view->fitWidth();
    EXPECT_FLOAT_EQ (f.view->zoom, 0.3f) << "no room to fit: unchanged";
    EXPECT_TRUE (f.view->manualZoom);

    f.view->setSize (700, 700);
    f.view->fitWidth();
    EXPECT_FALSE (f.view->manualZoom);
    EXPECT_FLOAT_EQ (f.view->zoom, (float) (f.view->viewport.getMaximumVisibleWidth() - 48) / 1654.0f);
}

TEST (PageView, PagesAndSystemsSitWhereTheLayoutPutsThem)
{
    // Eighteen bars of sixteenths: six systems of music fill the first page, the extra one
    // opens a second page of six.
    Fixture f (songOfSixteenthBars (18));
    f.view->setZoom (1.5f);
    const auto& layout = f.view->layout;
    ASSERT_EQ (layout.pageCount, 2);
    ASSERT_EQ (layout.systems.size(), 12u);
    ASSERT_EQ (f.view->systemViews.size(), 12u);

    // 2339 x 1.5 is 3508.5: halves go to the even neighbour.
    EXPECT_EQ (f.view->pageWidthOnScreen(), 2481);
    EXPECT_EQ (f.view->pageHeightOnScreen(), 3508);
    EXPECT_EQ (f.view->pages.getWidth(), 2481 + 48);
    EXPECT_EQ (f.view->pages.getHeight(), (3508 + 24) * 2 + 24);
    EXPECT_EQ (f.view->pageBounds (1), juce::Rectangle<int> (24, 24 + 3532, 2481, 3508));

    for (const int system : { 0, 5, 6, 11 })
    {
        const auto& box = layout.systems[(size_t) system];
        // The box starts 7 pixels left of the margin, where the brace hangs: 103 x 1.5 = 154.5.
        const juce::Rectangle<int> bounds (24 + 154, 24 + box.page * 3532 + onScreen (box.y, 1.5), 2162, 454);
        EXPECT_EQ (f.view->systemViews[(size_t) system]->getBounds(), bounds) << "system " << system;
        const auto& view = *f.view->systemViews[(size_t) system];
        EXPECT_TRUE (view.rangeMode && view.active);
        EXPECT_EQ (view.firstBeat, box.startBeat);
        EXPECT_EQ (view.endBeat, box.endBeat);
    }

    // US Letter: a wider, shorter page.
    f.view->setLetterFormat (letterPaper);
    EXPECT_EQ (f.view->pageWidthOnScreen(), 2550);
    EXPECT_EQ (f.view->pageHeightOnScreen(), 3300);
    EXPECT_EQ (f.view->systemViews[0]->getWidth(), (int) std::nearbyint (1487 * 1.5));
}

TEST (PageView, RelayoutKeepsViewsForNotesAndRebuildsForShape)
{
    // Five systems of music fill, with the extra one, the first page exactly.
    Fixture f (songOfSixteenthBars (15));
    f.view->setZoom (0.5f);
    ASSERT_EQ (f.view->systemViews.size(), 6u);
    const auto* first = f.view->systemViews[0].get();

    // A note inside the music (a sixteenth added to a chord): same views, same places.
    f.document.cursor = 2.0;
    f.document.duration = 0.25;
    ASSERT_TRUE (f.document.writeNote (72, 1));
    f.document.duration = 1.0;

    f.view->relayout();
    ASSERT_EQ (f.view->systemViews.size(), 6u);
    EXPECT_EQ (f.view->systemViews[0].get(), first);

    // A note about to be written past the music's last bar needs a new system (and the extra
    // one), which opens a second page.
    f.document.inputMode = true;
    f.document.cursor = 59.0;
    f.view->relayout();

    EXPECT_EQ (f.view->systemViews.size(), 6u) << "a note ending with the music needs no new system";
    f.document.cursor = 60.0;
    f.view->relayout();
    EXPECT_EQ (f.view->layout.pageCount, 2);
    EXPECT_EQ (f.view->systemViews.size(), 12u);
    EXPECT_EQ (f.view->systemViews[0].get(), first);

    // One pedal note makes every system taller: four to a page.
    f.document.inputMode = false;
    f.document.cursor = 0.0;
    f.document.hand = 2;
    ASSERT_TRUE (f.document.writeNote (36, 1));
    f.view->relayout();
    EXPECT_EQ (f.view->layout.systemHeight, 441);
    ASSERT_EQ (f.view->systemViews.size(), 8u);
    for (const auto& view : f.view->systemViews)
        EXPECT_EQ (view->getHeight(), onScreen (441, 0.5));
    EXPECT_EQ (f.view->systemViews[5]->getY(), 24 + (1170 + 24) + onScreen (110 + 441, 0.5));
}

TEST (PageView, CtrlWheelZoomsAndTheWheelScrolls)
{
    Fixture f (songOfBeats (80), 900, 500);
    f.view->setZoom (0.5f);
    auto& pages = f.view->pages;

    pages.mouseWheelMove (wheelEvent (pages, juce::ModifierKeys::ctrlModifier), wheelBy (0.2f));
    EXPECT_FLOAT_EQ (f.view->zoom, 0.55f);
    pages.mouseWheelMove (wheelEvent (pages, juce::ModifierKeys::ctrlModifier), wheelBy (-0.2f));
    EXPECT_FLOAT_EQ (f.view->zoom, 0.5f);
    EXPECT_EQ (f.view->viewport.getViewPositionY(), 0);

    // The wheel alone scrolls the pages, over the desk and over a system alike.
    pages.mouseWheelMove (wheelEvent (pages, {}), wheelBy (-0.5f));
    const int afterDesk = f.view->viewport.getViewPositionY();
    EXPECT_GT (afterDesk, 0);
    auto& system = *f.view->systemViews[1];
    system.mouseWheelMove (wheelEvent (system, {}), wheelBy (-0.5f));
    EXPECT_GT (f.view->viewport.getViewPositionY(), afterDesk);
    EXPECT_FLOAT_EQ (f.view->zoom, 0.5f);
    EXPECT_EQ (system.firstBeat, f.view->layout.systems[1].startBeat) << "the system itself does not scroll";
}

TEST (PageView, ShowBeatBringsTheSystemAndItsPageTopIntoView)
{
    // At zoom 0.5 a page is 827 x 1170; page 2's slot starts at 1194, its first system (the
    // seventh) at 1194 + 24 + 55 = 1273 and ends at 1425.
    struct Case
    {
        int height;
        int expectedTop;
    };
    for (const auto& c : { Case{ 500, 1194 }, Case{ 230, 1273 - 24 } })
    {
        Fixture f (songOfSixteenthBars (18), 900, c.height);
        f.view->setZoom (0.5f);
        ASSERT_EQ (f.view->systemViews[6]->getY(), 1273);
        f.view->showBeat (f.view->layout.systems[6].startBeat + 1.0);
        EXPECT_EQ (f.view->viewport.getViewPositionY(), c.expectedTop) << "height " << c.height;

        // Already in view: nothing moves.
        const int top = f.view->viewport.getViewPositionY();
        f.view->showBeat (f.view->layout.systems[6].startBeat);
        EXPECT_EQ (f.view->viewport.getViewPositionY(), top);
    }
}

TEST (PageView, PlayPositionMarksOnlyItsSystem)
{
    Fixture f (songOfBeats (80), 900, 400);
    f.view->setZoom (0.5f);
    const double beat = f.view->layout.systems[5].startBeat + 2.0;
    f.view->setPlayPosition (beat);
    for (size_t k = 0; k < f.view->systemViews.size(); ++k)
        EXPECT_EQ (f.view->systemViews[k]->playPosition, k == 5 ? beat : -1.0) << "system " << k;
    const auto shown = f.view->viewport.getViewArea();
    EXPECT_TRUE (shown.contains (f.view->systemViews[5]->getBounds())) << "scrolled to it";

    f.view->setPlayPosition (-1.0);
    for (const auto& view : f.view->systemViews)
        EXPECT_EQ (view->playPosition, -1.0);
    EXPECT_EQ (f.view->viewport.getViewArea(), shown) << "clearing does not scroll";
}

TEST (PageView, SnapshotShowsDeskShadowPaperAndTitleOnFirstPageOnly)
{
    auto song = songOfSixteenthBars (18);
    song.title = "Menuet";
    Fixture f (song, 700, 600);
    f.view->setZoom (0.3f);
    auto& pages = f.view->pages;
    const auto image = viewtest::snapshotAndKeep (pages);
    for (auto& view : f.view->systemViews)
        view->setVisible (false);
    const auto bare = mv::snapshotOf (pages);

    const auto page0 = f.view->pageBounds (0), page1 = f.view->pageBounds (1);
    EXPECT_EQ (page0, juce::Rectangle<int> (24, 24, 496, 702));

    EXPECT_COLOUR_NEAR (image.getPixelAt (10, 10), PageView::deskColour());
    EXPECT_COLOUR_NEAR (image.getPixelAt (page0.getRight() + 2, page0.getCentreY()),
                        viewtest::over (PageView::deskColour(), juce::Colours::black.withAlpha (0.35f)));
    EXPECT_COLOUR_NEAR (image.getPixelAt (page0.getX() + 10, page0.getY() + 10), theme::paper);
    EXPECT_COLOUR_NEAR (image.getPixelAt (page1.getX() + 10, page1.getY() + 10), theme::paper);

    // The title's box (110, 110, 1434, 80) on each page, at zoom 0.3.
    const auto inkIn = [] (const juce::Image& shot, juce::Rectangle<int> box)
    {
        int count = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                count += shot.getPixelAt (x, y).getPerceivedBrightness() < 0.5f ? 1 : 0;
        return count;
    };
    const auto titleBox = [] (juce::Rectangle<int> page)
    { return juce::Rectangle<int> (page.getX() + 33, page.getY() + 33, 430, 24); };
    EXPECT_GT (inkIn (bare, titleBox (page0)), 20);
    EXPECT_EQ (inkIn (bare, titleBox (page1)), 0);

    // The systems are painted over their pages.
    const auto system = f.view->systemViews[0]->getBounds();
    EXPECT_GT (inkIn (image, system), 100);
    EXPECT_EQ (inkIn (bare, system), 0);
}
