// The editor's menus on a private X server: each opens from its title toward the reading
// direction and stays inside the editor's window, in French and in Arabic, submenus included.

#include "editor/ScoreEditor.h"

#include "app/PrivateXServer.h"
#include "i18n/Translation.h"
#include "look/StudioLookAndFeel.h"
#include "song/BuiltInSongs.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace mv::editor;

namespace
{
[[maybe_unused]] const bool placementScreenEnvironment = apptest::startDisplayBeforeTests();

void pumpMenus (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** The showing menu windows, in the order they opened. */
std::vector<juce::Component*> menuWindows()
{
    std::vector<juce::Component*> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isShowing())
            found.push_back (c);
    return found;
}

std::vector<juce::Component*> waitForMenus (size_t count)
{
    for (int attempt = 0; attempt < 100 && menuWindows().size() < count; ++attempt)
        pumpMenus (10);
    return menuWindows();
}

/** With QP_MENU_SHOTS set to a folder: the window with its open menus, as the screen shows
    them, for a person to look at. */
void writeShot (juce::Component& window, const std::vector<juce::Component*>& menus, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("QP_MENU_SHOTS", {});
    if (folder.isEmpty())
        return;
    auto area = window.getScreenBounds();
    for (auto* menu : menus)
        area = area.getUnion (menu->getScreenBounds());
    juce::Image shot (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics g (shot);
        const auto place = [&g, &area] (juce::Component& c)
        {
            const auto at = c.getScreenPosition() - area.getPosition();
            g.drawImageAt (c.createComponentSnapshot (c.getLocalBounds()), at.x, at.y);
        };
        place (window);
        for (auto* menu : menus)
            place (*menu);
    }
    juce::FileOutputStream out (juce::File (folder).getChildFile (name + ".png"));
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (shot, out);
}

/** Opens the submenu of the item titled `text` in a menu window, as the keyboard does. */
bool openSubmenu (juce::Component& menuWindow, const juce::String& text)
{
    for (auto* item : menuWindow.getChildren())
        if (auto* handler = item->getAccessibilityHandler();
            handler != nullptr && handler->getTitle() == text)
            return handler->getActions().invoke (juce::AccessibilityActionType::showMenu);
    return false;
}
} // namespace

TEST (EditorMenuPlacement, OnScreenMenusOpenTowardTheReadingDirectionInsideTheWindow)
{
    ASSERT_TRUE (apptest::haveScreen());
    StudioLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    for (const auto* language : { "fr", "ar", "en", "ru", "th" })
    {
        SCOPED_TRACE (language);
        ASSERT_TRUE (i18n::setLanguage (language));
        const bool rightToLeft = juce::String (language) == "ar";
        {
            // The program's smallest window, with the screen going on past its right edge.
            ScoreEditor editor;
            editor.askRecovery = nullptr;
            editor.edit (builtInSongs().at (0), {});
            editor.setBounds (20, 40, 900, 560);
            editor.addToDesktop (0);
            editor.setVisible (true);
            // A menu shown while no window of the program has the keyboard focus closes itself
            // at once; on a busy machine the focus comes late.
            editor.toFront (true);
            for (int i = 0; i < 1000 && !juce::Process::isForegroundProcess(); ++i)
                pumpMenus (10);
            ASSERT_TRUE (juce::Process::isForegroundProcess()) << "the editor's window has the focus";
            const auto window = editor.getScreenBounds();

            for (int index = 0; index < 3; ++index)
            {
                SCOPED_TRACE (index);
                editor.menuBar.showMenu (index);
                const auto menus = waitForMenus (1);
                ASSERT_EQ (menus.size(), 1u);
                const auto menu = menus[0]->getScreenBounds();
                const auto title = editor.menuBar.getChildComponent (index)->getScreenBounds();
                EXPECT_TRUE (window.contains (menu)) << menu.toString() << " in " << window.toString();
                if (rightToLeft)
                    EXPECT_EQ (menu.getRight(), title.getRight());
                else
                    EXPECT_EQ (menu.getX(), title.getX());

                if (index == 0)
                {
                    // "Importer" opens beside its item, on the reading side.
                    ASSERT_TRUE (openSubmenu (*menus[0], i18n::translate ("Importer")));
                    const auto both = waitForMenus (2);
                    ASSERT_EQ (both.size(), 2u);
                    const auto sub = both[1]->getScreenBounds();
                    EXPECT_TRUE (window.contains (sub)) << sub.toString();
                    if (rightToLeft)
                        EXPECT_LE (sub.getRight(), menu.getX() + 4);
                    else
                        EXPECT_GE (sub.getX(), menu.getRight() - 4);
                    writeShot (editor, both, juce::String (language) + "-editor-menus");
                }
                else
                {
                    writeShot (editor, menus,
                               juce::String (language) + "-editor-menu" + juce::String (index));
                }
                juce::PopupMenu::dismissAllActiveMenus();
                for (int attempt = 0; attempt < 50 && !menuWindows().empty(); ++attempt)
                    pumpMenus (10);
            }
            editor.removeFromDesktop();
        }
        pumpMenus (20);
    }
    i18n::setLanguage ("fr");
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
