/*
 * Turns a key press into text: shortcutText joins what modifierText makes of the modifiers and
 * what keyName makes of the key code. Names are kept as French source texts and translated at each
 * use, so the result follows the language in force at that moment. The same constants feed
 * keyNameTexts, so a key added to the table also joins the texts to translate.
 */
#include "ShortcutText.h"

#include "i18n/Translation.h"

namespace mv::keys
{
namespace
{
struct NamedKey
{
    int code;
    const char* name;
};

// The French names keyboards and menus in French give these keys; each catalogue has its own.
const NamedKey namedKeys[] = {
    { juce::KeyPress::deleteKey, MV_TRANSLATABLE ("Suppr") },
    { juce::KeyPress::backspaceKey, MV_TRANSLATABLE ("Retour arrière") },
    { juce::KeyPress::returnKey, MV_TRANSLATABLE ("Entrée") },
    { juce::KeyPress::escapeKey, MV_TRANSLATABLE ("Échap") },
    { juce::KeyPress::spaceKey, MV_TRANSLATABLE ("Espace") },
    { juce::KeyPress::tabKey, MV_TRANSLATABLE ("Tab") },
    { juce::KeyPress::upKey, MV_TRANSLATABLE ("Haut") },
    { juce::KeyPress::downKey, MV_TRANSLATABLE ("Bas") },
    { juce::KeyPress::leftKey, MV_TRANSLATABLE ("Gauche") },
    { juce::KeyPress::rightKey, MV_TRANSLATABLE ("Droite") },
};

const char* const ctrlName = MV_TRANSLATABLE ("Ctrl");
const char* const altName = MV_TRANSLATABLE ("Alt");
const char* const shiftName = MV_TRANSLATABLE ("Maj");

juce::String keyName (int code)
{
    // Looked up before the character cases below, so that a named key whose code falls in their
    // range does not come out as a bare character.
    for (const auto& named : namedKeys)
        if (named.code == code)
            return i18n::translate (named.name);
    // Counts on consecutive codes: F1Key + 4 matches at n = 5 and gives "F5".
    for (int n = 1; n <= 12; ++n)
        if (code == juce::KeyPress::F1Key + n - 1)
            return "F" + juce::String (n);
    if (code == juce::KeyPress::numberPadAdd)
        return "+";
    if (code == juce::KeyPress::numberPadSubtract)
        return "-";
    if (code >= juce::KeyPress::numberPad0 && code <= juce::KeyPress::numberPad9)
        return juce::String (code - juce::KeyPress::numberPad0);
    if (code >= 'a' && code <= 'z')
        return juce::String::charToString ((juce::juce_wchar) (code - 'a' + 'A'));
    if (code > ' ' && code < 0x10000)
        return juce::String::charToString ((juce::juce_wchar) code);
    return {};
}
} // namespace

juce::String modifierText (juce::ModifierKeys modifiers)
{
    juce::StringArray parts;
    if (modifiers.isCtrlDown())
        parts.add (i18n::translate (ctrlName));
    if (modifiers.isAltDown())
        parts.add (i18n::translate (altName));
    if (modifiers.isShiftDown())
        parts.add (i18n::translate (shiftName));
    return parts.joinIntoString ("+");
}

juce::String shortcutText (const juce::KeyPress& key)
{
    const auto modifiers = modifierText (key.getModifiers());
    const auto name = keyName (key.getKeyCode());
    // Without modifiers the joining "+" is left out too, so F5 alone reads "F5".
    return modifiers.isEmpty() ? name : modifiers + "+" + name;
}

const std::vector<const char*>& keyNameTexts()
{
    // Built once, on the first call, from untranslated texts; C++ makes this initialisation safe
    // when several threads call at once.
    static const std::vector<const char*> texts = []
    {
        std::vector<const char*> all{ ctrlName, altName, shiftName };
        for (const auto& named : namedKeys)
            all.push_back (named.name);
        return all;
    }();
    return texts;
}
} // namespace mv::keys
