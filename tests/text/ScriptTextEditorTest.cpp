// The text field of the text layer: which face it types in per language, and that its hint is
// drawn through the shaping layer only while the field is empty.

#include "text/ScriptTextEditor.h"
#include "i18n/Translation.h"
#include "text/GlyphFace.h"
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

TEST (ScriptTextEditor, TypesInAFaceThatHoldsTheLanguagesCharacters)
{
    const struct
    {
        const char* language;
        const char* sample; // a letter of the language's script
        bool frameworkFont; // French and Arabic keep JUCE's default typeface
    } rows[] = {
        { "fr", "é", true },
        { "ar", "\xd8\xb9", true },
        { "ja", "\xe6\xa4\x9c", false },
        { "zh-Hant", "\xe7\xb9\x81", false },
        { "th", "\xe0\xb8\x81", false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.language);
        LanguageGuard guard (row.language);
        const auto font = typingFont (15.0f);
        auto* face = dynamic_cast<GlyphFace*> (font.getTypefacePtr().get());
        EXPECT_EQ (face == nullptr, row.frameworkFont);
        if (face != nullptr)
        {
            EXPECT_TRUE (face->hasCharacter (juce::String::fromUTF8 (row.sample)[0]));
        }
    }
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
} // namespace
