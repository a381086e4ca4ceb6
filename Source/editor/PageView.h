#pragma once

/** The edited score as it will be printed: A4 or US Letter pages laid out by layoutPages, one
    below the other on a dark desk inside a scrolling viewport, zoomable from 0.3 to 1.6 and
    fitted to the width until the learner sets a zoom.

    Each system of the layout is a live EditorView in fixed-range mode, a child of the pages
    component placed where the layout puts it, so clicking, selecting and writing work on the
    pages as on the continuous line. A long song has thousands of systems and relayout runs
    after every change: the views are created and placed again only when the layout's shape
    changes (number of systems, page width, system height, bars per system); otherwise only their
    ranges are handed on, and a view whose range did not move is left alone. The framework paints
    only the views inside the viewport; Pages::paint paints only the pages meeting its clip.

    Every scaled length is a whole number of screen pixels, halves rounded to even, so that pages
    and systems line up at any zoom.

    The editor screen owns one PageView for its whole life and drives its zoom, format, note
    writing and names. Message thread only. */

#include "EditorView.h"
#include "PageLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace mv::editor
{
class PageView : public juce::Component
{
public:
    static constexpr float minZoom = 0.3f, maxZoom = 1.6f;
    static constexpr int gap = 24; ///< screen pixels around and between the pages

    /** The opaque colour of the desk behind the pages. */
    static juce::Colour deskColour() { return juce::Colour (58, 63, 75); }

    /** The component inside the viewport: paints the desk, the pages' shadows, the paper and
        everything on a page that is not a system; holds the system views. */
    class Pages : public juce::Component
    {
    public:
        explicit Pages (PageView& owner);
        void paint (juce::Graphics&) override;
        /** Ctrl zooms by 1.1 per notch; anything else scrolls the viewport. */
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    private:
        PageView& pageView;
        JUCE_DECLARE_NON_COPYABLE (Pages)
    };

    explicit PageView (EditorDocument& document);
    ~PageView() override;

    //==========================================================================
    std::function<void()> onChange; ///< after a click in any system; may be empty
    EditorDocument& document;
    int32_t format = a4Paper;
    float zoom = 0.5f; ///< screen pixels per page pixel
    bool manualZoom = false;
    PageLayout layout;
    juce::Viewport viewport;
    Pages pages{ *this };
    std::vector<std::unique_ptr<EditorView>> systemViews; ///< one per system of layout, same order
    NoteWriting noteWriting = NoteWriting::simple;
    bool showNoteNames = true;
    /** One engraving for every system: a bar is engraved once whichever system shows it. */
    std::shared_ptr<notation::ScoreEngraving> engraving = std::make_shared<notation::ScoreEngraving>();
    /** What the last layout leaves to the next: an edit respaces only the systems it reaches. */
    PageLayoutMemory laidOut;

    //==========================================================================
    /** A4 (0, or any value but 1) or US Letter (1); lays out again when it changes. */
    void setLetterFormat (int newFormat);
    /** Clamps to 0.3..1.6 and marks the zoom as the learner's; keeps the top-left of what was in
        view at the same place of the score. */
    void setZoom (float factor);
    /** Fits a page to the viewport's width (less the gaps) and goes back to fitting on every
        resize. Does nothing when 48 pixels or less are available. */
    void fitWidth();
    void setNoteWriting (NoteWriting writing);
    void setShowNoteNames (bool show);

    /** Lays out again after a change of the song, the cursor or the format: covers the cursor
        plus the length about to be written, and always one system more than the music. */
    void relayout();
    /** Scrolls so that the system holding the beat is in view; the first system of a page
        brings its page's top into view when the viewport is tall enough. */
    void showBeat (double beat);
    /** Shows the listening position in the system holding the beat and scrolls to it; a
        negative beat clears every system and does not scroll. */
    void setPlayPosition (double beat);

    //==========================================================================
    /** A page length on screen at the current zoom: a whole pixel, halves to even. */
    int scaled (double pageLength) const;
    int pageWidthOnScreen() const { return scaled (layout.pageWidth); }
    int pageHeightOnScreen() const { return scaled (layout.pageHeight); }
    /** Top of page i's slot in `pages` (the gap above the page starts here). */
    int pageSlotTop (int pageIndex) const;
    /** Page i on screen, in `pages` coordinates. */
    juce::Rectangle<int> pageBounds (int pageIndex) const;
    /** Where the view of system k sits in `pages`. */
    juce::Rectangle<int> systemBounds (int systemIndex) const;

    void resized() override;

private:
    void place();
    void giveRanges();
    void scrollToSystem (int systemIndex);
    std::unique_ptr<EditorView> makeSystemView();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageView)
};
} // namespace mv::editor
