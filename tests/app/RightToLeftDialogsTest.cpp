// Dialogs in Arabic: each is the mirror image of itself in French. Every widget stands where the
// French one stands, seen in a mirror (the label right of its field, the close button at the
// left), the first tab and the first menu start at the right, lists keep their scroll bar on
// the left, and laying out again changes nothing. Piano keys keep their order.

#include "ScratchHome.h"
#include "ShippedLibraryFixture.h"

#include "editor/ScoreEditor.h"
#include "editor/ScoreSettingsPanel.h"
#include "i18n/Translation.h"
#include "library/Library.h"
#include "library/LibraryBrowser.h"
#include "look/StudioLookAndFeel.h"
#include "recognition/review/ImportReview.h"
#include "settings/AboutPanel.h"
#include "settings/CreditsPanel.h"
#include "settings/SettingsPanel.h"
#include "settings/TourSnapshot.h"
#include "song/BuiltInSongs.h"

#include <gtest/gtest.h>

namespace
{
struct Placed
{
    juce::String path; // the child's place in the tree: indices of its ancestors
    juce::Rectangle<int> bounds;
    int parentWidth = 0;
    bool mirrors = true;
};

/** Every descendant whose place does not depend on the length of its text. */
void collect (juce::Component& parent, const juce::String& path, std::vector<Placed>& out)
{
    // Tab and menu names, and a browser's chips, are as wide as their words: checked apart.
    if (dynamic_cast<juce::TabbedButtonBar*> (&parent) != nullptr
        || dynamic_cast<juce::MenuBarComponent*> (&parent) != nullptr)
        return;
    for (int i = 0; i < parent.getNumChildComponents(); ++i)
    {
        auto* child = parent.getChildComponent (i);
        const auto childPath = path + "/" + juce::String (i);
        const bool keyOrder = child->getProperties().contains ("qpUnmirrored");
        // A viewport's own parts and what it scrolls, and a combo box's label, are placed by
        // JUCE, not by the layout; a widget never laid out (hidden, empty) stands nowhere.
        auto* grandparent = parent.getParentComponent();
        const bool placedByJuce = dynamic_cast<juce::Viewport*> (&parent) != nullptr
                                  || dynamic_cast<juce::Viewport*> (grandparent) != nullptr
                                  || dynamic_cast<juce::ComboBox*> (&parent) != nullptr;
        if (!placedByJuce && !child->getBounds().isEmpty())
            out.push_back ({ childPath, child->getBounds(), parent.getWidth(), !keyOrder });
        if (dynamic_cast<juce::ComboBox*> (child) == nullptr
            && dynamic_cast<juce::TextEditor*> (child) == nullptr
            && dynamic_cast<juce::Slider*> (child) == nullptr)
            collect (*child, childPath, out);
    }
}

struct Dialog
{
    const char* name;
    std::function<std::unique_ptr<juce::Component>()> make;
    /** Widgets as wide as their texts in each language (the score editor's toolbar): the rows
        are the same, each widget on the mirrored side, its width its own. */
    bool widthsFollowTexts = false;
};

using apptest::shippedLibrary;
using apptest::sized;

std::vector<Dialog> dialogs()
{
    return {
        { "settings, display page",
          [] { return std::make_unique<mv::SettingsPanel> (mv::SettingsPanel::Values{}); } },
        { "settings, piano page",
          []
          {
              mv::SettingsPanel::Values values;
              values.initialTab = 2;
              return std::make_unique<mv::SettingsPanel> (values);
          } },
        { "settings, chords page",
          []
          {
              mv::SettingsPanel::Values values;
              values.initialTab = 3;
              return std::make_unique<mv::SettingsPanel> (values);
          } },
        { "colour editor",
          []
          {
              auto panel = std::make_unique<mv::SettingsPanel> (mv::SettingsPanel::Values{});
              panel->showCustomEditor (true, "note");
              return std::unique_ptr<juce::Component> (std::move (panel));
          } },
        { "score settings",
          [] {
              return std::make_unique<mv::editor::ScoreSettingsPanel> (mv::editor::SongSettings{}, true, "");
          } },
        { "import review",
          [] {
              return std::make_unique<mv::ImportReview> (mv::tutorial::sampleImportResult(), nullptr,
                                                         nullptr);
          } },
        { "library browser", []
          { return sized (std::make_unique<mv::LibraryBrowser> (shippedLibrary(), nullptr), 1060, 660); } },
        { "library browser at its narrowest",
          [] { return sized (std::make_unique<mv::LibraryBrowser> (shippedLibrary(), nullptr), 620, 400); } },
        { "score editor",
          []
          {
              auto editor = std::make_unique<mv::editor::ScoreEditor>();
              editor->edit (mv::builtInSongs().at (0), {});
              return sized (std::move (editor), 1280, 800);
          },
          true },
        { "credits",
          [] {
              return std::make_unique<mv::CreditsPanel> (mv::CreditsPanel::standardSections ({}, {}), 700,
                                                         640);
          } },
        { "about", [] { return std::make_unique<mv::AboutPanel> ("1.0"); } },
    };
}

struct RightToLeftDialogs : ::testing::Test
{
    apptest::ScratchHome home;
    mv::StudioLookAndFeel lookAndFeel;
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        mv::i18n::setLanguage ("fr");
    }
};
} // namespace

TEST_F (RightToLeftDialogs, EveryDialogIsTheMirrorOfItsFrenchLayout)
{
    for (const auto& dialog : dialogs())
    {
        SCOPED_TRACE (dialog.name);
        ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
        std::vector<Placed> french, arabic, again;
        {
            auto c = dialog.make();
            collect (*c, {}, french);
        }
        ASSERT_TRUE (mv::i18n::setLanguage ("ar"));
        auto c = dialog.make();
        collect (*c, {}, arabic);
        ASSERT_EQ (arabic.size(), french.size());
        for (size_t i = 0; i < french.size(); ++i)
        {
            const auto& f = french[i];
            const auto expected = f.mirrors ? f.bounds.withX (f.parentWidth - f.bounds.getRight()) : f.bounds;
            if (!dialog.widthsFollowTexts)
            {
                EXPECT_EQ (arabic[i].bounds.toString(), expected.toString()) << f.path;
                continue;
            }
            const auto& a = arabic[i].bounds;
            EXPECT_EQ (a.getY(), expected.getY()) << f.path;
            EXPECT_EQ (a.getHeight(), expected.getHeight()) << f.path;
            EXPECT_EQ (2 * a.getCentreX() < f.parentWidth, 2 * expected.getCentreX() < f.parentWidth)
                << f.path;
        }

        // Laying out again leaves every widget where it is.
        c->resized();
        collect (*c, {}, again);
        for (size_t i = 0; i < arabic.size() && i < again.size(); ++i)
            EXPECT_EQ (again[i].bounds.toString(), arabic[i].bounds.toString()) << arabic[i].path;
    }
}

TEST_F (RightToLeftDialogs, TabsMenusLabelsAndListsStartAtTheRight)
{
    ASSERT_TRUE (mv::i18n::setLanguage ("ar"));

    mv::SettingsPanel panel (mv::SettingsPanel::Values{});
    auto& bar = panel.tabs().getTabbedButtonBar();
    ASSERT_GE (bar.getNumTabs(), 2);
    EXPECT_EQ (bar.getTabButton (0)->getRight(), bar.getWidth());
    for (int i = 1; i < bar.getNumTabs(); ++i)
        EXPECT_LE (bar.getTabButton (i)->getRight(), bar.getTabButton (i - 1)->getX() + 1) << "tab " << i;
    // Choosing another tab lays the bar out again, mirrored.
    panel.tabs().setCurrentTabIndex (3, false);
    EXPECT_EQ (bar.getTabButton (0)->getRight(), bar.getWidth());
    EXPECT_LT (panel.closeButton().getX(), panel.aboutButton().getX());

    mv::editor::ScoreSettingsPanel form (mv::editor::SongSettings{}, false, "");
    EXPECT_GE (form.titleLabel.getX(), form.titleField.getRight());
    EXPECT_GE (form.keyLabel.getX(), form.keyList.getRight());
    EXPECT_TRUE (form.titleLabel.getJustificationType().testFlags (juce::Justification::right));
    EXPECT_LT (form.cancelButton.getX(), form.confirmButton.getX());

    mv::editor::ScoreEditor editor;
    editor.setSize (1280, 800);
    editor.edit (mv::builtInSongs().at (0), {});
    const auto& items = editor.menuBar.getChildren();
    ASSERT_EQ (items.size(), 3);
    EXPECT_EQ (items[0]->getRight(), editor.menuBar.getWidth()); // "Fichier"
    EXPECT_LE (items[1]->getRight(), items[0]->getX());
    EXPECT_LE (items[2]->getRight(), items[1]->getX());

    mv::LibraryBrowser browser (shippedLibrary(), nullptr);
    browser.setSize (1060, 660);
    int lists = 0;
    for (auto* child : browser.getChildren())
        if (auto* found = dynamic_cast<juce::ListBox*> (child))
        {
            ++lists;
            ASSERT_NE (found->getViewport(), nullptr);
            EXPECT_FALSE (found->getViewport()->isVerticalScrollbarOnTheRight());
        }
    EXPECT_EQ (lists, 1);

    // The colour editor's octave keeps C at the left.
    panel.showCustomEditor (true, "note");
    EXPECT_LT (panel.customEditor().noteCell (0).getX(), panel.customEditor().noteCell (11).getX());
}
