/*
 * Checks that a text field's caret runs its blink timer only while the field has the keyboard
 * focus, and that a script field holds no caret component at all. The display is started before
 * the tests, since real focus needs a window on a screen. Focus changes and blinking arrive
 * through the message loop, so the on-screen test pumps that loop until a condition holds and then
 * looks at the caret it found among the field's children.
 */
#include "app/PrivateXServer.h"

#include "look/RestingCaret.h"
#include "look/StudioLookAndFeel.h"
#include "text/ScriptTextEditor.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

// The condition is tested before each 10 ms step, so the wait ends early, and once more at the
// end, so a change during the last step still counts.
bool pumpUntil (const std::function<bool()>& done, int ms = 10000)
{
    for (int waited = 0; waited < ms && !done(); waited += 10)
        pump (10);
    return done();
}

/** The caret JUCE's field made through the look and feel, wherever it keeps it. */
mv::RestingCaret* caretOf (juce::Component& field)
{
    // Depth first through all descendants, because the caret need not be a direct child of the
    // field; null means that there is none.
    for (auto* child : field.getChildren())
    {
        if (auto* caret = dynamic_cast<mv::RestingCaret*> (child))
            return caret;
        if (auto* inner = caretOf (*child))
            return inner;
    }
    return nullptr;
}

/** A window holding a text field and a button to take the focus from it. */
struct FieldWindow
{
    FieldWindow()
    {
        // Set before the text, so that the caret being placed is the one this look and feel makes.
        field.setLookAndFeel (&look);
        content.addAndMakeVisible (field);
        content.addAndMakeVisible (other);
        content.setSize (300, 80);
        field.setBounds (10, 10, 200, 28);
        other.setBounds (10, 44, 100, 28);
        other.setWantsKeyboardFocus (true);
        field.setText (juce::String::fromUTF8 ("Gymnopédie"), juce::dontSendNotification); // places the caret
    }
    // JUCE wants no component to refer to a look and feel that is being destroyed. `look` is also
    // declared first, so it goes last.
    ~FieldWindow() { field.setLookAndFeel (nullptr); }

    mv::StudioLookAndFeel look;
    juce::Component content;
    juce::TextEditor field;
    juce::TextButton other{ "other" };
};

// Initialising this constant makes the call at program start, before a test can open JUCE's
// display connection. Nothing reads the value.
[[maybe_unused]] const bool caretScreen = apptest::startDisplayBeforeTests();
} // namespace

TEST (RestingCaret, AFieldWithoutTheFocusKeepsNoTimer)
{
    FieldWindow window;
    auto* caret = caretOf (window.field);
    ASSERT_NE (caret, nullptr) << "the look and feel makes the field's caret";
    EXPECT_FALSE (caret->isBlinking()) << "a text set in a field without the focus starts no blink";
    EXPECT_FALSE (caret->isVisible());
    // This places the caret again and the resize lays the field out anew; neither may start the
    // blink.
    window.field.moveCaretToEnd();
    window.field.setSize (220, 28);
    EXPECT_FALSE (caret->isBlinking());
}

TEST (RestingCaret, OnScreenBlinksWhileItsFieldHasTheFocusAndStopsWhenItGoes)
{
    ASSERT_TRUE (apptest::haveScreen());
    FieldWindow window;
    window.content.addToDesktop (0);
    window.content.setVisible (true);
    window.content.toFront (true);
    ASSERT_TRUE (pumpUntil ([] { return juce::Process::isForegroundProcess(); }))
        << "the window has the focus";

    window.field.grabKeyboardFocus();
    // The window system grants the focus by messages, so it has to be waited for.
    ASSERT_TRUE (pumpUntil ([&] { return window.field.hasKeyboardFocus (false); }));
    auto* caret = caretOf (window.field);
    ASSERT_NE (caret, nullptr);
    EXPECT_TRUE (caret->isBlinking());
    // It blinks: seen lit and dark.
    EXPECT_TRUE (pumpUntil ([&] { return !caret->isVisible(); }, 3000));
    EXPECT_TRUE (pumpUntil ([&] { return caret->isVisible(); }, 3000));

    window.other.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return window.other.hasKeyboardFocus (false); }));
    EXPECT_FALSE (caret->isBlinking()) << "the focus gone, the caret rests";
    EXPECT_FALSE (caret->isVisible());

    // The same caret pointer serves through the loss and the return of the focus, so the field
    // must not replace its caret. It must also be lit as soon as it is back, without a wait.
    window.field.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return window.field.hasKeyboardFocus (false); }));
    EXPECT_TRUE (caret->isBlinking()) << "the focus back, it blinks again";
    EXPECT_TRUE (caret->isVisible());
}

TEST (RestingCaret, AScriptFieldDrawsItsOwnCaretAndMakesNoOther)
{
    mv::StudioLookAndFeel look;
    mv::text::ScriptTextEditor field;
    field.setLookAndFeel (&look);
    field.setSize (200, 28);
    field.setText (juce::String::fromUTF8 ("ピアノ"), juce::dontSendNotification);
    // A std::function, since the search has to call itself by name. It looks for JUCE's base caret
    // class, so a standard caret would be found as well.
    std::function<bool (juce::Component&)> holdsCaret = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
            if (dynamic_cast<juce::CaretComponent*> (child) != nullptr || holdsCaret (*child))
                return true;
        return false;
    };
    EXPECT_FALSE (holdsCaret (field)) << "a hidden caret's timer would wake the program for nothing";
    field.setLookAndFeel (nullptr);
}
