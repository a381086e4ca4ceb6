// The main screen's layout and what it paints itself: the header band, the side panel card and
// its captions. Every horizontal position is mirrored for right-to-left languages.

#include "MainComponent.h"
#include "i18n/Translation.h"
#include "look/MirroredLayout.h"
#include "text/ScriptText.h"

#include <algorithm>
#include <cmath>

namespace mv
{
namespace
{
// The header ends at y 88. The side card and the content both begin at y 100, which leaves a
// 12-pixel band between them.
constexpr int headerHeight = 88;
// Distance the card slides between folded and open. Folded, the card's left edge is at -216 and 12
// of its 228 pixels still show; open, it is at 16.
constexpr int foldTravel = 232;
constexpr int cardWidth = 228;
// 14 pixels of margin on both sides of a control, so 200 pixels wide; rowX below adds the same 14.
constexpr int rowWidth = cardWidth - 28;
constexpr int rowHeight = 36;
constexpr int statusHeight = 32;
constexpr juce::uint32 captionArgb = 0xff9aabc0;
} // namespace

// Places the widgets from the top down and leaves headerArea and sidePanelArea behind for paint().
// While the panel folds, timerCallback() calls this on every tick with a new sidePanelFold and
// then repaints, so the painted card and captions move with the controls.
void MainComponent::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    const bool rtl = i18n::isRightToLeft();
    const auto mirrored = [W] (juce::Rectangle<int> r) { return layout::mirror (r, W); };

    headerArea = { 0, 0, W, headerHeight };

    // Smoothstep: the card slides in fast and settles softly.
    const double g = sidePanelFold;
    // f runs from 0 to 232 and shifts the card, the fold button and the content edge together. A
    // fold of 0.25 gives 0.15625 of the travel, so 36 pixels; 0.5 gives 116.
    const int f = (int) std::nearbyint (foldTravel * (3.0 - 2.0 * g) * g * g);

    sidePanelArea = mirrored ({ f - 216, 100, cardWidth, H - 116 });

    foldButton.setBounds (rtl ? W - f - 40 : f + 16, 110, 24, 44);
    // The arrow points to where the card will go: "<" when open in a left-to-right language, ">"
    // when open in a right-to-left one, and the reverse when folded.
    foldButton.setButtonText (sidePanelOpen == rtl ? ">" : "<");
    const auto foldTip = sidePanelOpen ? tr ("Replier les réglages") : tr ("Déplier les réglages");
    foldButton.setTooltip (foldTip);
    foldButton.setTitle (foldTip);

    // Visibility follows the animation and enabling follows the target state: a closing panel
    // keeps its controls in sight until the slide ends, but they already refuse input.
    const bool panelShown = sidePanelFold > 0.0f;
    for (juce::Component* widget : std::initializer_list<juce::Component*>{
             &modeBox, &handsBox, &judgingBox, &listenOrderBox, &displayBox, &speedSlider, &settingsButton })
    {
        widget->setVisible (panelShown);
        widget->setEnabled (sidePanelOpen);
    }
    // Must stay after the loop, which has just given the same visibility to judgingBox and
    // listenOrderBox although they share one place.
    updateModeBoxes();

    // Top-bar buttons: each wants its text plus 40, never below its minimum.
    struct Wanted
    {
        juce::TextButton* button;
        int minimum;
    };
    // Listed in reading order, starting beside the title. The size 7 is repeated in wanted and in
    // both loops, so a new button has to change them too.
    const Wanted order[] = { { &openButton, 72 },    { &libraryButton, 96 }, { &playButton, 96 },
                             { &restartButton, 96 }, { &takesButton, 96 },   { &editButton, 80 },
                             { &languageButton, 58 } };
    int wanted[7] = {};
    int needed = 0;
    for (int i = 0; i < 7; ++i)
    {
        auto& button = *order[i].button;
        if (!button.isVisible())
            continue;
        if (&button == &languageButton)
            wanted[i] = 58;
        else
        {
            const auto font = lookAndFeel.getTextButtonFont (button, 40);
            // A text 61.2 pixels wide asks for 62 + 40 = 102, above a minimum of 96; with its gap
            // it adds 110 to needed.
            wanted[i] = std::max (
                order[i].minimum,
                juce::roundToInt (std::ceil (font.getStringWidthFloat (button.getButtonText()))) + 40);
        }
        needed += wanted[i] + 8;
    }

    // 220 pixels are kept for the title and 16 for the far margin. With W = 1280 and needed = 650,
    // room is 1044 and the song box gets 394; below 260 it moves to the top of the content area
    // instead.
    const int room = W - 236;
    const int rest = room - needed;
    const bool songBoxInHeader = rest >= 260;
    int start = 220, left = room;
    if (songBoxInHeader)
    {
        songBox.setBounds (mirrored ({ 220, 24, rest, 40 }));
        start = 220 + rest;
        left = room - rest;
    }
    songBox.setTooltip (songBox.getText());

    for (int i = 0; i < 7; ++i)
    {
        auto& button = *order[i].button;
        if (!button.isVisible())
            continue;
        // With the song box in the header, left equals needed and the buttons get their full
        // width. Otherwise the row may run short: earlier buttons are served first, and later ones
        // shrink, down to zero width.
        const int gap = std::min (8, std::max (left, 0));
        const int width = std::max (0, std::min (wanted[i], left - gap));
        button.setBounds (mirrored ({ start + gap, 24, width, 40 }));
        start += gap + width;
        left -= gap + width;
    }

    const auto justification = rtl ? juce::Justification::centredRight : juce::Justification::centredLeft;
    for (auto* box : { &songBox, &modeBox, &handsBox, &judgingBox, &listenOrderBox, &displayBox })
        box->setJustificationType (justification);

    // Taken from the card, so the controls slide with it. Rows are 66 pixels apart, and paint()
    // writes the captions 22 pixels above them: change both together.
    const int rowX = sidePanelArea.getX() + 14;
    handsBox.setBounds (rowX, 132, rowWidth, rowHeight);
    speedSlider.setBounds (rowX, 198, rowWidth, rowHeight);
    modeBox.setBounds (rowX, 264, rowWidth, rowHeight);
    judgingBox.setBounds (rowX, 330, rowWidth, rowHeight);
    listenOrderBox.setBounds (rowX, 330, rowWidth, rowHeight);
    displayBox.setBounds (rowX, 396, rowWidth, rowHeight);
    settingsButton.setBounds (rowX, 446, rowWidth, rowHeight);
    speedLabel.setVisible (false); // its caption is painted with the others

    // Content area.
    const int cx = rtl ? 16 : f + 48;
    // Open at W = 1280, the content is 1280 - 232 - 48 - 16 = 984 wide. The clamps keep a tiny
    // window from giving negative sizes, as do the std::min calls on the strips cut off below.
    const int cw = std::max (std::max (W - f - 48, 0) - 16, 0);
    const int ch = std::max (std::max (H - 100, 0) - 16, 0);
    juce::Rectangle<int> content (cx, 100, cw, ch);

    if (!songBoxInHeader)
    {
        auto top = content.removeFromTop (std::min (36, content.getHeight()));
        const int width = std::min (cw, 520);
        songBox.setBounds (rtl ? top.removeFromRight (width) : top.removeFromLeft (width));
        content.removeFromTop (std::min (8, content.getHeight()));
    }

    // Keys as tall as their proportions allow, within the display's share of the height.
    const bool fallingShown = displayMode == 2 || displayMode == 3;
    // At least 1, as it divides the width on the next line.
    const double whiteKeys = std::max (keyboardPanel.targetWindow().width, 1.0);
    const int wk = (int) std::nearbyint (cw / whiteKeys * 5.5);
    const int hk = std::max (110, (int) (H * (fallingShown ? 0.24 : 0.38)));
    // For cw = 984 and 52 white keys, wk is 104 and wins. For 14 keys it is 387, so the height
    // share decides: at H = 800, 304, or 192 with falling notes. The result never drops below 70.
    const int keysHeight = wk < 70 ? 70 : std::min (hk, wk);
    keyboardPanel.setBounds (
        content.removeFromBottom (std::min (keysHeight + KeyboardPanel::barHeight, content.getHeight())));

    juce::Rectangle<int> statusRow;
    if (fallingShown)
    {
        // Falling notes land on the keys: nothing between the views and the keyboard.
        statusRow = content.removeFromTop (std::min (statusHeight, content.getHeight()));
        content.removeFromTop (std::min (8, content.getHeight()));
    }
    else
    {
        content.removeFromBottom (std::min (12, content.getHeight()));
        statusRow = content.removeFromBottom (std::min (statusHeight, content.getHeight()));
    }

    {
        auto row = statusRow;
        // 312 is 156 for the tempo, a gap of 8 and 148 for the loop. In a narrower block the tempo
        // is served first and the loop takes what remains.
        const int b = std::min (312, cw);
        auto block = rtl ? row.removeFromLeft (std::min (b, row.getWidth()))
                         : row.removeFromRight (std::min (b, row.getWidth()));
        auto tempoArea = rtl ? block.removeFromRight (std::min (block.getWidth(), 156))
                             : block.removeFromLeft (std::min (block.getWidth(), 156));
        auto loopArea = rtl ? block.removeFromLeft (std::min (block.getWidth(), 148))
                            : block.removeFromRight (std::min (block.getWidth(), 148));
        tempoControl.setBounds (tempoArea);
        loopControl.setBounds (loopArea);
        if (rtl)
            row.removeFromLeft (std::min (8, row.getWidth()));
        else
            row.removeFromRight (std::min (8, row.getWidth()));
        statusLabel.setVisible (true);
        statusLabel.setBounds (row);
        statusLabel.setJustificationType (juce::Justification::centredLeft);
    }

    viewsArea.setBounds (content);
    {
        // Local coordinates, as the views sit inside viewsArea. Only the views of the current
        // displayMode get new bounds, so a change of mode needs another layout.
        auto v = viewsArea.getLocalBounds();
        if (displayMode == 3)
        {
            // The score gets 45% of the height, but in low areas at least the smaller of half the
            // height and 170: a height of 300 gives 150, 340 gives 170, 500 gives 225. The falling
            // notes take the rest after a 6-pixel gap.
            const int p = (int) std::nearbyint (v.getHeight() * 0.45);
            int s = std::min (v.getHeight() / 2, 170);
            if (p >= s)
                s = std::min (v.getHeight(), p);
            s = std::min (v.getHeight(), s);
            auto rest = v;
            scoreView.setBounds (rest.removeFromTop (s));
            rest.removeFromTop (std::min (6, rest.getHeight()));
            fallingNotesView.setBounds (rest);
        }
        else if (displayMode == 2)
            fallingNotesView.setBounds (v);
        else if (displayMode == 4)
            chordGridView.setBounds (v);
        else
            scoreView.setBounds (v);

        scoreBadge.setBounds (v.withHeight (std::min (54, v.getHeight())));
        // The badge lies over the top of the staff score: its notes stay below it.
        scoreView.topReserve = ScoreBadge::coveredTop;
        resultPanel.setBounds (v);
        celebration.setBounds (v);
        lessonIntro.setBounds (v);
    }

    helpButton.setVisible (panelShown);
    helpButton.setEnabled (sidePanelOpen);
    helpButton.setTooltip (i18n::translate ("Aide"));
    // A low window has no room for a separate help row, so the settings button set above is
    // narrowed and help becomes a square beside it: 166 + 6 + 28 = 200, the row's width.
    if (H >= 600)
    {
        helpButton.setButtonText (i18n::translate ("Aide"));
        helpButton.setBounds (rowX, 490, rowWidth, 32);
    }
    else
    {
        helpButton.setButtonText ("?");
        settingsButton.setBounds (rowX, 446, 166, 28);
        helpButton.setBounds (rowX + 172, 446, 28, 28);
    }

    takesButton.setTooltip (i18n::translate ("Rejouer tes 3 meilleures prises de ce morceau"));
    // The top-bar buttons may have been squeezed narrower than their text, so the tooltip repeats
    // it. It is copied here, so a changed caption reaches it at the next layout.
    openButton.setTooltip (openButton.getButtonText());
    restartButton.setTooltip (restartButton.getButtonText());
    settingsButton.setTooltip (settingsButton.getButtonText());
    libraryButton.setTooltip (libraryTooltip);
    // Last, because the editor's height is read from the keyboard panel's new top edge.
    layOutEditor();
}

// Draws only what lies behind the child widgets, using the areas resized() stored. The title
// positions are mirrored by hand: x 38 with width 170 becomes W - 208.
void MainComponent::paint (juce::Graphics& g)
{
    const int W = getWidth();
    const bool rtl = i18n::isRightToLeft();

    g.fillAll (juce::Colour (0xff111b29));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff24364e), 0.0f, 0.0f, juce::Colour (0xff172333),
                                             (float) W, 100.0f, false));
    g.fillRect (headerArea);

    g.setColour (juce::Colour (0xff1b2839));
    g.fillRoundedRectangle (sidePanelArea.toFloat(), 14.0f);

    g.setColour (juce::Colour (0xff75adff));
    g.fillRoundedRectangle (rtl ? juce::Rectangle<float> ((float) W - 28.0f, 22.0f, 4.0f, 32.0f)
                                : juce::Rectangle<float> (24.0f, 22.0f, 4.0f, 32.0f),
                            2.0f);

    const auto justification = rtl ? juce::Justification::centredRight : juce::Justification::centredLeft;
    g.setColour (juce::Colour (0xfff0f4fa));
    g.setFont (juce::Font (21.0f, juce::Font::bold));
    mv::text::drawText (g, "Quenbrel",
                        rtl ? juce::Rectangle<int> (W - 208, 17, 170, 28)
                            : juce::Rectangle<int> (38, 17, 170, 28),
                        justification, true);
    g.setColour (juce::Colour (captionArgb));
    g.setFont (juce::Font (12.0f));
    mv::text::drawText (g, "PIANO",
                        rtl ? juce::Rectangle<int> (W - 199, 44, 160, 18)
                            : juce::Rectangle<int> (39, 44, 160, 18),
                        justification, true);

    // In a short window the card ends above the lower captions; the clip cuts them off at its
    // edge.
    g.saveState();
    g.reduceClipRegion (sidePanelArea);
    const bool listening = lesson.mode == Lesson::listenMode;
    // The fourth row is shared by two boxes, so its caption follows the lesson's mode. The texts
    // stay untranslated here and are looked up as they are drawn.
    const std::pair<int, const char*> captions[] = { { 110, MV_TRANSLATABLE ("Mains") },
                                                     { 176, MV_TRANSLATABLE ("Vitesse") },
                                                     { 242, MV_TRANSLATABLE ("Mode") },
                                                     { 308, listening ? MV_TRANSLATABLE ("Enchaînement")
                                                                      : MV_TRANSLATABLE ("Ce qui compte") },
                                                     { 374, MV_TRANSLATABLE ("Affichage") } };
    const int x = sidePanelArea.getX() + 16;
    const int width = std::max (0, sidePanelArea.getRight() - 16 - x);
    for (const auto& [y, text] : captions)
        mv::text::drawText (g, i18n::translate (text), juce::Rectangle<int> (x, y, width, 18), justification,
                            true);
    g.restoreState();
}
} // namespace mv
