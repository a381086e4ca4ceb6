// Shortcut texts in the UI language, and the key and side words every catalogue must hold.

#include "look/ShortcutText.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

namespace
{
// A destructor restores the language even when a failed ASSERT returns from the test early.
struct RestoreFrench
{
    ~RestoreFrench() { mv::i18n::setLanguage ("fr"); }
};

juce::KeyPress ctrl (int code, bool shift = false)
{
    return juce::KeyPress (code,
                           juce::ModifierKeys (juce::ModifierKeys::ctrlModifier
                                               | (shift ? juce::ModifierKeys::shiftModifier : 0)),
                           0);
}
} // namespace

TEST (ShortcutText, KeysAreNamedInTheLanguageInTheDesktopsOrder)
{
    RestoreFrench restore;
    // Function key codes follow one another, so F1 plus 4 is F5. The modifiers are bits and keep
    // no order: shift, alt and ctrl given here must still read "Ctrl+Alt+Maj+F5".
    const juce::KeyPress altShiftF (juce::KeyPress::F1Key + 4,
                                    juce::ModifierKeys (juce::ModifierKeys::shiftModifier
                                                        | juce::ModifierKeys::altModifier
                                                        | juce::ModifierKeys::ctrlModifier),
                                    0);
    // A lower-case 's' must show as "S", and in "Ctrl++" the first plus is the separator and the
    // second the key.
    const struct
    {
        const char* language;
        juce::KeyPress key;
        const char* text;
    } cases[] = {
        { "fr", ctrl ('S', true), "Ctrl+Maj+S" },
        { "fr", ctrl ('s'), "Ctrl+S" },
        { "fr", juce::KeyPress (juce::KeyPress::deleteKey), "Suppr" },
        { "fr", ctrl ('+'), "Ctrl++" },
        { "fr", altShiftF, "Ctrl+Alt+Maj+F5" },
        { "en", ctrl ('S', true), "Ctrl+Shift+S" },
        { "en", juce::KeyPress (juce::KeyPress::deleteKey), "Del" },
        { "de", ctrl ('S', true), "Strg+Umschalt+S" },
        { "de", juce::KeyPress (juce::KeyPress::deleteKey), "Entf" },
        { "de", ctrl (juce::KeyPress::upKey), "Strg+Nach oben" },
        { "es", juce::KeyPress (juce::KeyPress::returnKey), "Intro" },
        { "ru", juce::KeyPress (juce::KeyPress::spaceKey), "Пробел" },
        { "ja", ctrl (juce::KeyPress::downKey), "Ctrl+↓" },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (mv::i18n::setLanguage (c.language));
        // The expected texts hold characters beyond ASCII, such as "Пробел", so they are decoded
        // as UTF-8 before the comparison.
        EXPECT_EQ (mv::keys::shortcutText (c.key), mv::utf8 (c.text)) << c.language << " " << c.text;
    }
    ASSERT_TRUE (mv::i18n::setLanguage ("de"));
    EXPECT_EQ (mv::keys::modifierText (juce::ModifierKeys::ctrlModifier), "Strg");
}

TEST (ShortcutText, EveryCatalogueNamesTheKeysAndBothSides)
{
    // Texts chosen by the layout's direction exist in both forms, and every key name is translated.
    const char* const left =
        "La grille s'affiche avec « Grille d'accords » dans la liste d'affichage, à gauche.";
    // These sentences are lookup keys, so they must match the catalogues' keys byte for byte,
    // punctuation included.
    const char* const right =
        "La grille s'affiche avec « Grille d'accords » dans la liste d'affichage, à droite.";
    std::vector<const char*> texts = mv::keys::keyNameTexts();
    for (const auto* other :
         { left, right, "← ", "→ ", "Couper", "Copier", "Coller", "Supprimer", "Tout sélectionner" })
        texts.push_back (other);

    const auto codes = mv::i18n::catalogueNames();
    // A fixed number: adding or dropping a catalogue means changing it here, and one that goes
    // missing cannot pass unnoticed.
    ASSERT_EQ (codes.size(), 45);
    for (const auto& code : codes)
    {
        // Each catalogue is loaded by its code without switching the program's language, so this
        // test has nothing to restore.
        const auto catalogue = mv::i18n::loadCatalogue (code);
        ASSERT_FALSE (catalogue.empty()) << code;
        for (const auto* text : texts)
        {
            const auto found = catalogue.find (std::string_view (text));
            // An EXPECT, so one run lists every missing or empty text in all the catalogues
            // instead of stopping at the first.
            EXPECT_TRUE (found != catalogue.end() && found->second.plainText.isNotEmpty())
                << code << ": " << text;
        }
        // Left and right are not the same words.
        const auto onTheLeft = catalogue.find (std::string_view (left));
        const auto onTheRight = catalogue.find (std::string_view (right));
        // A missing sentence has already been reported by the loop above; the test here only keeps
        // the end iterator from being read.
        if (onTheLeft != catalogue.end() && onTheRight != catalogue.end())
        {
            EXPECT_NE (onTheLeft->second.plainText, onTheRight->second.plainText) << code;
        }
    }
}
