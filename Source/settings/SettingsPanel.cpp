#include "SettingsPanel.h"

#include "ChordsPage.h"
#include "DisplayPage.h"
#include "InstrumentPage.h"
#include "PianoPage.h"
#include "ScorePage.h"
#include "i18n/Translation.h"
#include "look/DialogPlacement.h"
#include "look/MirroredLayout.h"
#include "look/Theme.h"

#include <limits>

namespace mv
{
namespace
{
constexpr int panelWidth = 460;
constexpr int baseHeight = 640;
constexpr int tabBarDepth = 34;
constexpr int margin = 14;
constexpr int buttonStrip = 34;
constexpr int gapAboveButtons = 8;

/** A page that may need more height than the tabs give it: it scrolls instead of being cut off
    (a dialog kept within a small screen). */
class ScrollingPage final : public juce::Viewport
{
public:
    ScrollingPage (juce::Component* page, std::function<int()> wanted)
        : wantedHeight (std::move (wanted))
    {
        setViewedComponent (page, true);
        setScrollBarsShown (true, false);
    }

    /** The page takes the viewport's width and the height it wants, at least the viewport's. */
    void refit()
    {
        if (auto* page = getViewedComponent())
        {
            const int wanted = wantedHeight();
            const int bar = wanted > getHeight() ? getScrollBarThickness() : 0;
            page->setSize (juce::jmax (0, getWidth() - bar), juce::jmax (wanted, getHeight()));
        }
    }

    void resized() override
    {
        juce::Viewport::resized();
        refit();
    }

private:
    std::function<int()> wantedHeight;
};

/** "note", "finger" and "hand"; -1 for any other text. */
int modeFromName (const juce::String& name)
{
    if (name == "note")
        return keycolours::CustomColours::note;
    if (name == "finger")
        return keycolours::CustomColours::finger;
    if (name == "hand")
        return keycolours::CustomColours::hand;
    return -1;
}
} // namespace

SettingsPanel::SettingsPanel (const Values& values)
{
    addChildComponent (editor);

    tabbed.setTabBarDepth (tabBarDepth);
    tabbed.setOutline (0);
    addAndMakeVisible (tabbed);

    close.setButtonText (i18n::translate ("Fermer"));
    close.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    about.setButtonText (i18n::translate ("À propos"));
    about.onClick = [this]
    {
        if (onAbout)
            onAbout();
    };
    addAndMakeVisible (close);
    addAndMakeVisible (about);

    addPages (values);
    tabbed.setCurrentTabIndex (juce::jlimit (0, tabbed.getNumTabs() - 1, values.initialTab), false);

    editor.onColoursChanged = [this] (const keycolours::CustomColours& colours)
    {
        if (onCustomColoursChanged)
            onCustomColoursChanged (colours);
    };
    editor.onPreviewNote = [this] (int note)
    {
        if (onPreviewNote)
            onPreviewNote (note);
    };
    editor.onBack = [this] { showCustomEditor (false, {}); };

    updateSize();
}

SettingsPanel::~SettingsPanel()
{
    // Closing the dialog is one way out of a pending MIDI learn: disarm it before the pages go.
    if (instrument != nullptr && onCancelLearn)
        instrument->cancelLearn();
}

void SettingsPanel::addPages (const Values& values)
{
    // Pages in tab order; the tabs own them. "Instrument", "Mon piano", "Accords" and
    // "Partition" follow "Affichage" here. The two pages whose height changes are shown
    // through a scroller of their own, which the tabs own: they scroll when the dialog must
    // stay smaller than they want (a small screen).
    auto page = std::make_unique<DisplayPage> (*this, values);
    display = page.get();
    displayScroller = new ScrollingPage (page.release(), [this] { return display->preferredHeight(); });
    tabbed.addTab (i18n::translate ("Affichage"), theme::darkBackground, displayScroller, true);

    auto instrumentPage = std::make_unique<InstrumentPage> (*this, values);
    instrument = instrumentPage.get();
    instrumentScroller =
        new ScrollingPage (instrumentPage.release(), [this] { return instrument->preferredHeight(); });
    tabbed.addTab (i18n::translate ("Instrument"), theme::darkBackground, instrumentScroller, true);
    tabbed.addTab (i18n::translate ("Mon piano"), theme::darkBackground, new PianoPage (*this, values), true);
    tabbed.addTab (i18n::translate ("Accords"), theme::darkBackground, new ChordsPage (*this, values), true);
    auto forwardScore = [this] (const solfege::ScoreOptions& options)
    {
        if (onScoreOptionsChanged)
            onScoreOptionsChanged (options);
    };
    tabbed.addTab (i18n::translate ("Partition"), theme::darkBackground,
                   new solfege::ScorePage (values.scoreOptions, forwardScore), true);
}

void SettingsPanel::setMidiInputs (const organ::Console& console)
{
    if (instrument != nullptr)
        instrument->setConsole (console);
}

void SettingsPanel::setSoundStatus (const juce::String& status)
{
    if (instrument == nullptr)
        return;
    instrument->setSoundStatus (status);
    updateSize();
}

juce::Image SettingsPanel::renderInstrumentList()
{
    if (instrument == nullptr)
        return {};

    constexpr int width = 360, itemHeight = 24, padding = 4;
    auto& list = instrument->instrumentList();
    auto& lf = getLookAndFeel();
    const int n = list.getNumItems();
    juce::Image image (juce::Image::ARGB, width, juce::jmax (1, n) * itemHeight + 2 * padding, true);
    juce::Graphics g (image);
    g.fillAll (lf.findColour (juce::PopupMenu::backgroundColourId));

    int k = 0;
    for (juce::PopupMenu::MenuItemIterator it (*list.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        const juce::Rectangle<int> area (0, padding + itemHeight * k++, width, itemHeight);
        const auto colour = item.colour;
        lf.drawPopupMenuItem (g, area, false, item.isEnabled, item.itemID == list.getSelectedId(), false,
                              false, item.text, {}, nullptr, colour != juce::Colour() ? &colour : nullptr);
    }
    return image;
}

void SettingsPanel::showCustomEditor (bool show, const juce::String& mode)
{
    if (!show)
    {
        editor.setVisible (false);
        if (display != nullptr)
            display->refreshPalette();
        return;
    }

    editor.setBounds (getLocalBounds());
    editor.loadStoredColours();
    if (const int m = modeFromName (mode); m >= 0)
        editor.setMode ((keycolours::CustomColours::Mode) m);
    // Freshly loaded, the colours can differ from the stored ones only by the mode asked for.
    if (mode.isNotEmpty() && !(editor.getColours() == keycolours::currentCustomColours()))
        editor.applyColours();
    editor.refreshCells();
    editor.setVisible (true);
    editor.toFront (false);
}

void SettingsPanel::updateSize()
{
    // The tabs show a page below their bar; the dialog grows as much as its tallest page needs
    // (the Instrument page with its organ section and warning line, the Display page with
    // "Modifier mes couleurs…"), but never beyond its screen: pages then scroll.
    constexpr int around = tabBarDepth + 2 * margin + buttonStrip + gapAboveButtons;
    int height = baseHeight;
    if (instrument != nullptr)
        height = juce::jmax (height, instrument->preferredHeight() + around);
    if (display != nullptr)
        height = juce::jmax (height, display->preferredHeight() + around);
    height = juce::jmin (height, roomOnScreen());

    setSize (panelWidth, height);
    for (auto* scroller : { displayScroller, instrumentScroller })
        if (scroller != nullptr)
            static_cast<ScrollingPage*> (scroller)->refit();
}

int SettingsPanel::roomOnScreen() const
{
    auto* window = getTopLevelComponent();
    if (window == this || !window->isOnDesktop())
        return std::numeric_limits<int>::max();
    const auto* screen =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds());
    if (screen == nullptr)
        return std::numeric_limits<int>::max();
    const int frame = window->getHeight() - getHeight() + nativeFrameHeight (*window);
    return juce::jmax (baseHeight / 2, screen->userArea.getHeight() - frame);
}

void SettingsPanel::paint (juce::Graphics& g) { g.fillAll (theme::darkBackground); }

void SettingsPanel::resized()
{
    const layout::MirrorWhenDone mirrored (*this);
    auto inner = getLocalBounds().reduced (20, margin);
    auto buttons = inner.removeFromBottom (buttonStrip);
    close.setBounds (buttons.removeFromRight (110));
    about.setBounds (buttons.removeFromLeft (110));

    tabbed.setBounds (0, margin, getWidth(), getHeight() - 2 * margin - buttonStrip - gapAboveButtons);
    editor.setBounds (getLocalBounds());
}
} // namespace mv
