// The text field of the text layer: its caret follows the shaped line in either direction,
// the arrows move the way the line reads, its text and its hint are drawn through the
// shaping layer.

#include "text/ScriptTextEditor.h"
#include "i18n/Translation.h"
#include "text/ShapedTextCache.h"

#include <gtest/gtest.h>

namespace
{
using namespace mv::text;

struct LanguageGuard
{
    explicit LanguageGuard (const char* code) { EXPECT_TRUE (mv::i18n::setLanguage (code)); }
    ~LanguageGuard() { mv::i18n::setLanguage ("fr"); }
};

// Where the caret stands follows the shaped line: left to right for a Latin title, from the
// right for an Arabic one (in any interface language), and a click lands back on the position
// it was taken from.
TEST (ScriptTextEditor, CaretPositionsFollowTheLineAsDrawn)
{
    const struct
    {
        const char* language;
        const char* text;
        bool rightToLeft;
    } rows[] = {
        { "fr", "Bach", false },
        { "ar", "Bach", false },                    // a Latin title keeps its direction in Arabic
        { "ar", "\xd9\x83\xd8\xaa\xd8\xa8", true }, // "kataba"
        { "fr", "\xd9\x83\xd8\xaa\xd8\xa8", true },
        { "ja", "\xe6\xa5\xbd\xe8\xad\x9c", false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.language);
        LanguageGuard guard (row.language);
        ScriptTextEditor field;
        field.setBounds (0, 0, 300, 28);
        field.setText (juce::String::fromUTF8 (row.text), false);
        EXPECT_EQ (field.readsRightToLeft(), row.rightToLeft);
        const int n = field.getTotalNumChars();
        for (int i = 0; i < n; ++i)
        {
            if (row.rightToLeft)
                EXPECT_GT (field.caretXForIndex (i), field.caretXForIndex (i + 1)) << i;
            else
                EXPECT_LT (field.caretXForIndex (i), field.caretXForIndex (i + 1)) << i;
        }
        for (int i = 0; i <= n; ++i)
            EXPECT_EQ (field.indexAtPoint ({ field.caretXForIndex (i), 14.0f }), i);
    }
}

TEST (ScriptTextEditor, ArrowsMoveTheWayTheLineReads)
{
    LanguageGuard guard ("ar");
    ScriptTextEditor field;
    field.setBounds (0, 0, 300, 28);
    field.setText (juce::String::fromUTF8 ("\xd9\x83\xd8\xaa\xd8\xa8"), false);
    field.setCaretPosition (1);
    // In a line read from the right, the left arrow goes on to the next letter.
    field.keyPressed (juce::KeyPress (juce::KeyPress::leftKey));
    EXPECT_EQ (field.getCaretPosition(), 2);
    field.keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    field.keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (field.getCaretPosition(), 0);

    field.setText ("Bach", false);
    field.setCaretPosition (1);
    field.keyPressed (juce::KeyPress (juce::KeyPress::leftKey));
    EXPECT_EQ (field.getCaretPosition(), 0);
}

// The field draws its own text, in faces that hold the language's letters, over JUCE's: a
// Japanese title leaves ink where it stands, and only there.
TEST (ScriptTextEditor, DrawsItsTextThroughTheTextLayer)
{
    LanguageGuard guard ("ja");
    ScriptTextEditor field;
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentWhite);
    field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentWhite);
    field.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    field.setBounds (0, 0, 300, 28);
    field.setText (juce::String::fromUTF8 ("\xe6\xa5\xbd\xe8\xad\x9c"), false);
    const auto image = field.createComponentSnapshot (field.getLocalBounds(), true, 1.0f);
    const float end = field.caretXForIndex (2);
    int inside = 0, outside = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() < 0.5f)
                ++((float) x < end + 1.0f ? inside : outside);
    EXPECT_GT (inside, 40);
    EXPECT_EQ (outside, 0);
}

TEST (ScriptTextEditor, HintIsDrawnWhileTheFieldIsEmptyOnly)
{
    LanguageGuard guard ("ar");
    ScriptTextEditor field;
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentWhite);
    field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentWhite);
    field.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    const auto hint = juce::String::fromUTF8 ("بحث في المكتبة");
    field.setHint (hint, juce::Colours::red);
    field.setBounds (0, 0, 200, 28);
    EXPECT_EQ (field.getTextToShowWhenEmpty(), hint);

    const auto redPixels = [&field]
    {
        const auto image = field.createComponentSnapshot (field.getLocalBounds(), true, 1.0f);
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count += c.getRed() > 150 && c.getGreen() < 100 && c.getBlue() < 100 ? 1 : 0;
            }
        return count;
    };
    const auto made = ShapedTextCache::shared().layoutsMade();
    EXPECT_GT (redPixels(), 20);
    EXPECT_GT (ShapedTextCache::shared().layoutsMade(), made); // shaped, not JUCE's own drawing
    field.setText ("x", false);
    EXPECT_EQ (redPixels(), 0);
}
TEST (ScriptTextEditor, ContextMenuSpeaksTheUiLanguage)
{
    // The framework chooses the items; their texts are the catalogue's, never its English.
    const struct
    {
        const char* language;
        std::vector<const char*> texts;
    } rows[] = {
        { "de",
          { "Ausschneiden", "Kopieren", "Einfügen", "Löschen", "Alles auswählen",
            "Letzte Aktion rückgängig machen", "Wiederherstellen" } },
        { "ar", { "قص", "نسخ", "لصق", "حذف", "تحديد الكل", "التراجع عن آخر إجراء", "إعادة الإجراء" } },
        { "fr",
          { "Couper", "Copier", "Coller", "Supprimer", "Tout sélectionner", "Annuler la dernière action",
            "Rétablir" } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.language);
        LanguageGuard guard (row.language);
        ScriptTextEditor field;
        field.setBounds (0, 0, 300, 28);
        field.setText ("Bach", false);
        field.selectAll();
        juce::PopupMenu menu;
        field.addPopupMenuItems (menu, nullptr);
        juce::StringArray shown;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (!it.getItem().isSeparator)
                shown.add (it.getItem().text);
        juce::StringArray expected;
        for (const auto* text : row.texts)
            expected.add (juce::String::fromUTF8 (text));
        EXPECT_EQ (shown.joinIntoString (" | "), expected.joinIntoString (" | "));
    }
}

} // namespace
