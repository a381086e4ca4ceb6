/*
 * Keeps a column of painted pages and, on top of them, one live child view per system in step with
 * the document. A change goes through relayout, which compares the new layout with the old and
 * then either places the views again or just hands them their beat ranges; a zoom goes straight to
 * placing. Positions on screen are computed from the layout and the zoom when asked for, so both
 * must be current before views are placed or scrolled to.
 */
#include "PageView.h"

#include "PagePainting.h"

#include "look/MirroredLayout.h"
#include "look/Theme.h"

#include <algorithm>
#include <cmath>

namespace mv::editor
{
PageView::Pages::Pages (PageView& owner)
    : pageView (owner)
{
    setOpaque (true);
}

void PageView::Pages::paint (juce::Graphics& g)
{
    g.fillAll (deskColour());

    const auto& view = pageView;
    const int pageH = view.pageHeightOnScreen();
    const int slot = pageH + gap;
    const auto clip = g.getClipBounds();

    // Only the pages meeting the clip (grown by the shadow's reach) are painted: a long song
    // has hundreds of pages and the viewport shows one or two.
    const int first = std::max (0, (clip.getY() - gap - 8) / std::max (slot, 1));
    // When first is above 0, the page before it ends at first * slot, at least 32 pixels above the
    // clip. At zoom 0.5 on A4 a slot is 1170 + 24 = 1194, so a clip starting at 2500 gives (2500 -
    // 32) / 1194 = 2, and page 1 ends at 2388.
    for (int page = first; page < view.layout.pageCount; ++page)
    {
        const auto bounds = view.pageBounds (page);
        if (bounds.getY() - 8 > clip.getBottom())
            break;
        if (!g.clipRegionIntersects (bounds.expanded (8)))
            continue;

        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRect (bounds.translated (4, 5));
        g.setColour (theme::paper);
        g.fillRect (bounds);

        // Restored at the end of each pass; otherwise the next page's bounds would be moved and
        // scaled by this page's transform.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (bounds.getTopLeft());
        g.addTransform (juce::AffineTransform::scale (view.zoom));
        paintPage (g, view.layout, view.document.song, page, view.document.footerText());
    }
}

void PageView::Pages::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (event.mods.isCtrlDown())
    {
        pageView.setZoom (wheel.deltaY > 0.0f ? pageView.zoom * 1.1f : pageView.zoom / 1.1f);
        return;
    }
    juce::Component::mouseWheelMove (event, wheel); // on to the viewport, which scrolls
}

//==============================================================================
PageView::PageView (EditorDocument& edited)
    : document (edited)
{
    viewport.setViewedComponent (&pages, false);
    viewport.setScrollBarsShown (true, true);
    addAndMakeVisible (viewport);
    relayout();
}

PageView::~PageView()
{
    // Members are destroyed in reverse order, pages before viewport, so the viewport lets go of it
    // first.
    viewport.setViewedComponent (nullptr, false);
    systemViews.clear();
}

// At zoom 0.5 a length of 303 is 151.5 and becomes 152, while 305 is 152.5 and also becomes 152.
int PageView::scaled (double pageLength) const
{
    // Halves to even, in the default rounding mode, as the layout's figures expect.
    return (int) std::nearbyint (pageLength * (double) zoom);
}

int PageView::pageSlotTop (int pageIndex) const { return pageIndex * (pageHeightOnScreen() + gap); }

juce::Rectangle<int> PageView::pageBounds (int pageIndex) const
{
    return { gap, gap + pageSlotTop (pageIndex), pageWidthOnScreen(), pageHeightOnScreen() };
}

juce::Rectangle<int> PageView::systemBounds (int systemIndex) const
{
    if (systemIndex < 0 || systemIndex >= (int) layout.systems.size())
        return {};
    const auto& box = layout.systems[(size_t) systemIndex];
    return { gap + scaled (box.x), gap + pageSlotTop (box.page) + scaled (box.y), scaled (box.width),
             scaled (box.height) };
}

//==============================================================================
void PageView::setLetterFormat (int newFormat)
{
    const int chosen = newFormat == letterPaper ? letterPaper : a4Paper;
    if (chosen == format)
        return;
    format = chosen;
    relayout();
}

void PageView::setZoom (float factor)
{
    const float chosen = juce::jlimit (minZoom, maxZoom, factor);
    // Set before the early return: asking for the zoom already in force still ends the fitting to
    // the width.
    manualZoom = true;
    if (std::abs (chosen - zoom) < 1e-4f)
        return;

    const auto position = viewport.getViewPosition();
    const double ratio = (double) chosen / (double) zoom;
    zoom = chosen;
    // The pages must have their new size before the scroll position is set, because the viewport
    // keeps that position within its content. Going from 0.5 to 1.0, a top of 1000 becomes 2000.
    place();
    viewport.setViewPosition ((int) std::nearbyint (position.x * ratio),
                              (int) std::nearbyint (position.y * ratio));
}

void PageView::fitWidth()
{
    int available = viewport.getMaximumVisibleWidth();
    if (available <= 0)
        available = getWidth();
    if (available <= 2 * gap)
        return;
    setZoom ((float) (available - 2 * gap) / (float) layout.pageWidth);
    // setZoom has just marked the zoom as manual; this undoes it. With 875 pixels available the
    // zoom is (875 - 48) / 1654 = 0.5 on A4.
    manualZoom = false;
}

void PageView::setNoteWriting (NoteWriting writing)
{
    noteWriting = writing;
    for (auto& view : systemViews)
        if (view->noteWriting != writing)
        {
            view->noteWriting = writing;
            view->repaint();
        }
}

void PageView::setShowNoteNames (bool show)
{
    showNoteNames = show;
    for (auto& view : systemViews)
    {
        view->showNoteNames = show;
        view->repaint();
    }
}

//==============================================================================
void PageView::relayout()
{
    // In beats: with the cursor at 16 and a dotted duration of 1 about to be written, 17.5.
    double cover = document.cursor;
    if (document.inputMode)
        cover += document.dotted ? document.duration * 1.5 : document.duration;

    auto next = layoutPages (document.song, format, cover, true,
                             EditorView::follow (*engraving, document, noteWriting), &laidOut);
    // A difference in beats or staves alone does not count, since giveRanges passes those on
    // without moving a view.
    const auto placedAlike = [] (const SystemBox& a, const SystemBox& b)
    { return a.page == b.page && a.y == b.y && a.width == b.width && a.height == b.height; };
    const bool reshaped = next.systems.size() != layout.systems.size() || next.pageWidth != layout.pageWidth
                          || next.systemHeight != layout.systemHeight
                          || next.barsPerSystem != layout.barsPerSystem
                          || systemViews.size() != next.systems.size()
                          || !std::equal (next.systems.begin(), next.systems.end(), layout.systems.begin(),
                                          layout.systems.end(), placedAlike);
    layout = std::move (next);
    if (reshaped)
        place();
    else
        giveRanges();
    pages.repaint();
}

std::unique_ptr<EditorView> PageView::makeSystemView()
{
    auto view = std::make_unique<EditorView> (document);
    view->engraving = engraving;
    view->noteWriting = noteWriting;
    view->showNoteNames = showNoteNames;
    // The outer onChange is looked up when the call comes, so a callback set or replaced later
    // also serves views that already exist.
    view->onChange = [this]
    {
        // The cursor and the selection may have left one system for another.
        pages.repaint();
        if (onChange)
            onChange();
    };
    // A system is music: it runs left to right on its page in every language.
    layout::keepUnmirrored (*view);
    pages.addAndMakeVisible (*view);
    return view;
}

void PageView::place()
{
    const auto count = layout.systems.size();
    // Views are reused by position and dropped or added at the end, so a view may come to show
    // another system; giveRanges then hands it the new beats.
    while (systemViews.size() > count)
        systemViews.pop_back();
    while (systemViews.size() < count)
        systemViews.push_back (makeSystemView());

    pages.setSize (pageWidthOnScreen() + 2 * gap, (pageHeightOnScreen() + gap) * layout.pageCount + gap);
    for (size_t k = 0; k < count; ++k)
        systemViews[k]->setBounds (systemBounds ((int) k));
    giveRanges();
}

void PageView::giveRanges()
{
    for (size_t k = 0; k < systemViews.size() && k < layout.systems.size(); ++k)
    {
        auto& view = *systemViews[k];
        const auto& box = layout.systems[k];
        const double start = std::max (box.startBeat, 0.0);
        const double end = std::max (box.endBeat, start);
        // An unchanged range is left alone: relayout runs after every edit, over thousands of
        // systems, and the pages repaint anyway.
        if (view.rangeMode && view.active && view.firstBeat == start && view.endBeat == end
            && view.printedStaves == box.staves)
            continue;
        // The staves are compared too because an edit can change how far a system's notes reach
        // while its beats stay the same.
        view.setRange (box.startBeat, box.endBeat, box.staves);
    }
}

//==============================================================================
void PageView::scrollToSystem (int systemIndex)
{
    // Also catches the -1 that systemIndexAt gives for a layout without systems.
    if (systemIndex < 0 || systemIndex >= (int) layout.systems.size())
        return;
    const auto bounds = systemBounds (systemIndex);
    const auto area = viewport.getViewArea();
    // Nothing moves while the system is fully shown from top to bottom, so playback does not
    // scroll at each new position.
    if (bounds.getY() >= area.getY() && bounds.getBottom() <= area.getBottom())
        return;

    int target = bounds.getY() - gap;
    const auto page = layout.systems[(size_t) systemIndex].page;
    const bool firstOfPage = systemIndex == 0 || layout.systems[(size_t) systemIndex - 1].page != page;
    const int slotTop = pageSlotTop (page);
    // With a slot at 1194 and its first system from 1273 to 1425, a viewport 231 pixels high or
    // more shows both and scrolls to 1194; a lower one gets 1273 - 24 = 1249.
    if (firstOfPage && area.getHeight() >= bounds.getBottom() - slotTop)
        target = slotTop;
    viewport.setViewPosition (area.getX(), std::max (target, 0));
}

void PageView::showBeat (double beat) { scrollToSystem (systemIndexAt (layout, beat)); }

void PageView::setPlayPosition (double beat)
{
    // A holder of -1 matches no view, so a negative beat resets them all to -1.0; a beat past the
    // end belongs to the last system.
    const int holder = beat < 0.0 ? -1 : systemIndexAt (layout, beat);
    for (size_t k = 0; k < systemViews.size(); ++k)
    {
        const double position = (int) k == holder ? beat : -1.0;
        if (systemViews[k]->playPosition != position)
        {
            systemViews[k]->playPosition = position;
            systemViews[k]->repaint();
        }
    }
    if (holder >= 0)
        scrollToSystem (holder);
}

void PageView::resized()
{
    // Comes first because fitWidth measures the viewport.
    viewport.setBounds (getLocalBounds());
    if (!manualZoom)
    {
        fitWidth();
        place();
    }
}
} // namespace mv::editor
