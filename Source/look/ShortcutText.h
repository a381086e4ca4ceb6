#pragma once

/** Key combinations written as the program's menus and tips show them, in the UI language.

    A combination reads as its modifiers in the order the desktop's menus give them (Ctrl, Alt,
    Shift), then the key, joined by "+": "Ctrl+Maj+S" in French, "Strg+Umschalt+S" in German,
    "Ctrl+Shift+S" in English. Named keys (Delete, Backspace, Enter, Escape, Space, Tab, the
    arrows) and modifiers are translations from the catalogues; a letter is its capital, any
    other character itself, F1 to F12 as written.

    Any thread (translation only).
*/

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace mv::keys
{
/** The combination as a menu shows it. */
juce::String shortcutText (const juce::KeyPress& key);

/** The modifiers alone, as in a combination: "Ctrl", "Ctrl+Maj". */
juce::String modifierText (juce::ModifierKeys modifiers);

/** The French names of the modifiers and named keys: the catalogue entries every language must
    translate. */
const std::vector<const char*>& keyNameTexts();
} // namespace mv::keys
