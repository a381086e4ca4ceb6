// The editor screen's own windows on a private X server: the score settings dialog a new score
// opens, confirmed, and the export pop-up menu under its button, with an item chosen.

#include "editor/ScoreEditor.h"

#include "app/PrivateXServer.h"
#include "editor/ScoreSettingsPanel.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace mv::editor;

namespace
{
// The framework connects to the X server once, when something first asks for the desktop: the
// private server must be up before any test of this executable that needs it runs.
[[maybe_unused]] const bool screenEnvironment = apptest::startDisplayBeforeTests();

void pump (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** The editor in a window of its own, as it would be over the main screen. */
struct ShownEditor : ::testing::Test
{
    void SetUp() override
    {
        juce::String error;
        const auto display = apptest::privateDisplay (error);
        ASSERT_TRUE (display.isNotEmpty()) << error;
        ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);
        ASSERT_TRUE (i18n::setLanguage ("fr"));

        editor = std::make_unique<ScoreEditor>();
        editor->askRecovery = nullptr;
        editor->setBounds (20, 20, 1000, 640);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        // A menu shown while no window of the program has the keyboard focus closes itself at
        // once; on a busy machine the focus comes late.
        editor->toFront (true);
        for (int i = 0; i < 500 && !juce::Process::isForegroundProcess(); ++i)
            pump (20);
        ASSERT_TRUE (juce::Process::isForegroundProcess()) << "the editor's window has the focus";
    }
    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        juce::PopupMenu::dismissAllActiveMenus();
        pump (50);
        editor.reset();
        pump (20);
    }

    template <typename Found>
    Found* onDesktop (std::function<bool (Found&)> wanted = nullptr)
    {
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* found = dynamic_cast<Found*> (desktop.getComponent (i));
                    found != nullptr && found->isShowing() && (wanted == nullptr || wanted (*found)))
                    return found;
            pump (10);
        }
        return nullptr;
    }

    std::unique_ptr<ScoreEditor> editor;
};

template <typename Child>
Child* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Child*> (child))
            return found;
        if (auto* found = findChild<Child> (*child))
            return found;
    }
    return nullptr;
}
} // namespace

TEST_F (ShownEditor, OnScreenNewScoreOpensTheSettingsDialog)
{
    editor->editNew();
    auto* dialog = onDesktop<juce::DialogWindow>();
    ASSERT_NE (dialog, nullptr) << "the posted settings dialog opened";
    EXPECT_EQ (dialog->getName(), "Nouvelle partition");
    EXPECT_TRUE (dialog->isCurrentlyModal());
    auto* panel = findChild<ScoreSettingsPanel> (*dialog);
    ASSERT_NE (panel, nullptr);

    panel->titleField.setText ("Menuet", juce::dontSendNotification);
    panel->metreList.setText ("3/4", juce::dontSendNotification);
    panel->footerField.setText ("Pied de page", juce::dontSendNotification);
    panel->confirmButton.triggerClick();
    for (int i = 0; i < 100 && onDesktop<juce::DialogWindow> ([] (auto&) { return true; }) != nullptr; ++i)
        pump (10);
    pump (50);

    const auto& song = editor->document.song;
    EXPECT_EQ (song.title, "Menuet");
    EXPECT_EQ (song.beatsPerBar(), 3.0);
    EXPECT_EQ (editor->document.footer, "Pied de page");
    EXPECT_TRUE (editor->document.inputMode);
    EXPECT_EQ (editor->openedSong.title, "Menuet") << "a new score's settings are where it starts from";
    EXPECT_FALSE (editor->document.undoManager.canUndo());
    EXPECT_EQ (editor->titleLabel.getText(), "Menuet");
    EXPECT_TRUE (editor->hasKeyboardFocus (true));

    // Command 25 on a score with notes: the same dialog, as an undoable change.
    editor->enterNote (60, 0);
    editor->menu.run (EditorMenu::Command::scoreSettings);
    dialog = onDesktop<juce::DialogWindow>();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), utf8 ("Réglages de la partition"));
    panel = findChild<ScoreSettingsPanel> (*dialog);
    ASSERT_NE (panel, nullptr);
    panel->tempoField.setText ("132", juce::dontSendNotification);
    panel->confirmButton.triggerClick();
    for (int i = 0; i < 500 && editor->document.song.tempo != 132.0; ++i)
        pump (20);
    EXPECT_EQ (editor->document.song.tempo, 132.0);
    EXPECT_EQ (editor->document.song.notes.size(), 1u);
    EXPECT_TRUE (editor->document.undoManager.canUndo());
}

TEST_F (ShownEditor, OnScreenExportMenuRunsTheChosenCommand)
{
    juce::StringArray titles;
    editor->menu.chooseFile = [&] (const juce::String& title, const juce::String&, bool, const juce::File&,
                                   EditorMenu::FileDone) { titles.add (title); };

    editor->exportButton.triggerClick();
    auto* window = onDesktop<juce::Component> ([this] (juce::Component& c)
                                               { return &c != editor.get() && c.getWidth() > 50; });
    ASSERT_NE (window, nullptr) << "the pop-up menu opened";
    EXPECT_GE (window->getY(), editor->getScreenY() + editor->exportButton.getBottom() - 2)
        << "under the export button";

    // Down twice to the second item, "MusicXML compressé (.mxl)…", then Return.
    window->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    window->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    window->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    for (int i = 0; i < 100 && titles.isEmpty(); ++i)
        pump (10);
    EXPECT_EQ (titles, juce::StringArray (utf8 ("Exporter en MusicXML compressé")));

    // Dismissed: nothing runs.
    editor->exportButton.triggerClick();
    ASSERT_NE (onDesktop<juce::Component> ([this] (juce::Component& c)
                                           { return &c != editor.get() && c.getWidth() > 50; }),
               nullptr);
    juce::PopupMenu::dismissAllActiveMenus();
    pump (100);
    EXPECT_EQ (titles.size(), 1);
}
