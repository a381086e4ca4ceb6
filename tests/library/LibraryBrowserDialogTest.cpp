// The library browser in its dialog window, on a private X server: title, size limits, Escape,
// and opening a piece closing the window.

#include "BrowserTestSupport.h"

#include "app/PrivateXServer.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"

using namespace mv;
using namespace browsertest;

namespace
{
// The framework connects to the X server once, when something first asks for the desktop: the
// private server must be up before any test of this executable runs, but only when a test that
// needs it ("OnScreen...") is going to run.
[[maybe_unused]] const bool screenEnvironment = apptest::startDisplayBeforeTests();

using apptest::haveScreen;

juce::DialogWindow* openDialog()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            return dialog;
    return nullptr;
}

/** Waits until the dialog window has gone (it is deleted after its modal state ends). */
bool dialogGone()
{
    for (int i = 0; i < 100 && openDialog() != nullptr; ++i)
        pump (10);
    return openDialog() == nullptr;
}

struct LibraryBrowserDialog : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (i18n::setLanguage ("fr")); }
    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        dialogGone();
    }

    Library library = libraryOf ({ { "Menuet", "Bach", 2.0, true }, { "Sonate", "Mozart", 5.0 } });
};
} // namespace

TEST_F (LibraryBrowserDialog, OnScreenTitleSizeAndEscape)
{
    ASSERT_TRUE (haveScreen());
    LibraryBrowser::showDialog (nullptr, library, {});
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);

    EXPECT_EQ (dialog->getName(), utf8 ("Bibliothèque de partitions"));
    EXPECT_TRUE (dialog->isUsingNativeTitleBar());
    EXPECT_TRUE (dialog->isResizable());
    EXPECT_TRUE (dialog->isCurrentlyModal());
    auto* browser = dynamic_cast<LibraryBrowser*> (dialog->getContentComponent());
    ASSERT_NE (browser, nullptr);
    // The browser's own size, unless the screen (1024 wide here) is smaller: the window is then
    // kept 12 pixels inside it.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    EXPECT_EQ (browser->getWidth(), juce::jmin (1060, screen.getWidth() - 24));
    EXPECT_EQ (browser->getHeight(), juce::jmin (660, screen.getHeight() - 24));

    auto* limits = dialog->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 620);
    EXPECT_EQ (limits->getMinimumHeight(), 400);
    EXPECT_EQ (limits->getMaximumWidth(), 4000);
    EXPECT_EQ (limits->getMaximumHeight(), 4000);
    dialog->setBoundsConstrained ({ 0, 0, 300, 200 });
    EXPECT_EQ (dialog->getWidth(), 620);
    EXPECT_EQ (dialog->getHeight(), 400);
    EXPECT_EQ (browser->getWidth(), 620) << "the content follows the window";

    // Escape closes the dialog even while the search field holds the focus.
    const juce::Component::SafePointer<LibraryBrowser> watch (browser);
    auto& search = LibraryBrowserProbe{ *browser }.search();
    for (int i = 0; i < 100 && !search.hasKeyboardFocus (true); ++i)
    {
        search.grabKeyboardFocus();
        pump (10);
    }
    ASSERT_TRUE (search.hasKeyboardFocus (true));
    ASSERT_NE (dialog->getPeer(), nullptr);
    dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (dialogGone());
    EXPECT_EQ (watch.getComponent(), nullptr) << "the dialog deletes the browser";
}

TEST_F (LibraryBrowserDialog, OnScreenOpeningAPieceClosesTheDialog)
{
    ASSERT_TRUE (haveScreen());
    std::vector<int> opened;
    LibraryBrowser::showDialog (nullptr, library,
                                [&opened] (int index, bool listen, std::vector<int> order)
                                {
                                    opened = order;
                                    opened.push_back (index);
                                    opened.push_back (listen ? 1 : 0);
                                });
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    auto* browser = dynamic_cast<LibraryBrowser*> (dialog->getContentComponent());
    ASSERT_NE (browser, nullptr);

    LibraryBrowserProbe{ *browser }.listen().triggerClick();
    EXPECT_TRUE (dialogGone());
    EXPECT_EQ (opened, std::vector<int> ({ 0, 0, 1 })) << "order {0}, piece 0, listening";
}

// A choice box's dialog must never outlive the box that it calls back.
TEST_F (LibraryBrowserDialog, OnScreenChoiceBoxClosesItsDialog)
{
    ASSERT_TRUE (haveScreen());
    auto box = std::make_unique<TouchChoiceBox>();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "choices";
    auto* content = new juce::Component();
    content->setSize (200, 100);
    options.content.setOwned (content);
    box->popupDialog = options.launchAsync();
    ASSERT_NE (openDialog(), nullptr);

    box.reset();
    EXPECT_TRUE (dialogGone());
}
