// The editor menu's own dialogs on a private X server: the unsaved-changes question and the
// file chooser, each answered, and the menu bar rendered in French and English.

#include "editor/EditorMenu.h"

#include "app/PrivateXServer.h"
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

using apptest::haveScreen;

void pump (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Pumps messages until the condition holds; the limit is generous, as a loaded machine may take
    seconds to show a window, and a window that shows at once ends the wait at once. */
template <typename Condition>
bool waitFor (Condition&& condition, int limitMs = 15000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pump (10);
    }
    return true;
}

template <typename Window>
Window* shown()
{
    Window* window = nullptr;
    waitFor (
        [&window]
        {
            window =
                dynamic_cast<Window*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
            return window != nullptr;
        });
    return window;
}

/** The desktop window wider than a sliver that is showing: the pop-up menu here. */
juce::Component* showingPopup()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int c = 0; c < desktop.getNumComponents(); ++c)
        if (desktop.getComponent (c)->isShowing() && desktop.getComponent (c)->getWidth() > 50)
            return desktop.getComponent (c);
    return nullptr;
}

juce::TextButton* buttonNamed (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* found = buttonNamed (*child, text))
            return found;
    }
    return nullptr;
}

struct EditorMenuDialogs : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (i18n::setLanguage ("fr")); }
    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pump (50);
        i18n::setLanguage ("fr");
    }
};
} // namespace

TEST_F (EditorMenuDialogs, OnScreenUnsavedQuestionAnswersEachButton)
{
    ASSERT_TRUE (haveScreen());
    juce::Component owner;
    const struct
    {
        const char* button;
        EditorMenu::Unsaved answer;
    } cases[] = { { "Enregistrer", EditorMenu::Unsaved::save },
                  { "Ne pas enregistrer", EditorMenu::Unsaved::discard },
                  { "Annuler", EditorMenu::Unsaved::cancel } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        auto alive = std::make_shared<int> (0);
        std::optional<EditorMenu::Unsaved> answer;
        askToSaveChanges (owner, "Valse", alive, [&] (EditorMenu::Unsaved a) { answer = a; });
        auto* box = shown<juce::AlertWindow>();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), utf8 ("Modifications non enregistrées"));
        auto* button = buttonNamed (*box, utf8 (c.button));
        ASSERT_NE (button, nullptr);
        button->triggerClick();
        waitFor ([&answer] { return answer.has_value(); });
        EXPECT_EQ (answer, c.answer);
    }

    // Once the menu is gone, the answer goes nowhere.
    auto alive = std::make_shared<int> (0);
    bool called = false;
    askToSaveChanges (owner, "Valse", alive, [&] (EditorMenu::Unsaved) { called = true; });
    auto* box = shown<juce::AlertWindow>();
    ASSERT_NE (box, nullptr);
    alive.reset();
    buttonNamed (*box, "Enregistrer")->triggerClick();
    pump (100);
    EXPECT_FALSE (called);
}

TEST_F (EditorMenuDialogs, OnScreenFileChooserCancelledGivesNoFile)
{
    ASSERT_TRUE (haveScreen());
    EditorDocument document;
    juce::Component owner;
    EditorMenu menu (document, owner);
    int calls = 0;
    juce::File chosen ("/nowhere");
    menu.launchChooser ("Ouvrir une partition", "*.luam", false,
                        juce::File::getSpecialLocation (juce::File::tempDirectory),
                        [&] (const juce::File& f)
                        {
                            ++calls;
                            chosen = f;
                        });
    ASSERT_NE (menu.chooser, nullptr);
    auto* dialog = shown<juce::Component>();
    ASSERT_NE (dialog, nullptr);
    dialog->exitModalState (0);
    waitFor ([&calls] { return calls != 0; });
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (chosen, juce::File());
}

TEST_F (EditorMenuDialogs, OnScreenMenuBarInFrenchAndEnglish)
{
    ASSERT_TRUE (haveScreen());
    EditorDocument document;
    juce::Component owner;
    EditorMenu menu (document, owner);
    const auto outDir = juce::SystemStats::getEnvironmentVariable ("QP_MENU_SHOTS", {});

    for (const auto* language : { "fr", "en" })
    {
        SCOPED_TRACE (language);
        ASSERT_TRUE (i18n::setLanguage (language));
        juce::MenuBarComponent bar (&menu);
        bar.setSize (420, 24);
        const auto names = menu.getMenuBarNames();
        EXPECT_EQ (names[0], language == juce::String ("fr") ? "Fichier" : "File");

        // Each menu drawn as the popup draws it, below the bar.
        for (int index = 0; index < 3; ++index)
        {
            auto popup = menu.getMenuForIndex (index, names[index]);
            juce::PopupMenu::Options options;
            popup.showMenuAsync (options.withTargetScreenArea ({ 10 + 140 * index, 40, 1, 1 }));
            ASSERT_TRUE (waitFor ([] { return showingPopup() != nullptr; }));
            auto* window = showingPopup();
            const auto image = window->createComponentSnapshot (window->getLocalBounds());
            EXPECT_GT (image.getWidth(), 100);
            if (outDir.isNotEmpty())
            {
                juce::FileOutputStream out (juce::File (outDir).getChildFile (
                    juce::String (language) + "-menu" + juce::String (index) + ".png"));
                juce::PNGImageFormat().writeImageToStream (image, out);
            }
            juce::PopupMenu::dismissAllActiveMenus();
            // The next menu is looked for once this one is gone.
            ASSERT_TRUE (waitFor ([] { return showingPopup() == nullptr; }));
        }
    }
}
