#pragma once

/** The translation service.

    Every visible text is written in French in the code and looked up here when it is shown:
    the French text (its UTF-8 bytes) is the key, the current language's catalogue is asked
    first, English second, and the French text itself is the last resort.

    The state is an immutable record behind one atomically swapped pointer: any thread may
    translate, and a reader sees either the old or the new language, never a mixture.
    setLanguage() and setCatalogues() are called from the message thread.
*/

#include "Languages.h"
#include "PluralRules.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mv::i18n
{
/** One translation: a plain text, or texts per plural category ("zero" ... "other"). */
struct CatalogueEntry
{
    juce::String plainText;
    std::map<juce::String, juce::String> forms;

    /** plainText, else the form of the category, else "other", else the first form by name. */
    juce::String text (const juce::String& category) const;
};

struct CatalogueKeyHash
{
    using is_transparent = void;
    size_t operator() (std::string_view key) const noexcept { return std::hash<std::string_view>() (key); }
};

/** French source text (UTF-8 bytes) -> translation; looked up without copying the key. */
using Catalogue = std::unordered_map<std::string, CatalogueEntry, CatalogueKeyHash, std::equal_to<>>;

/** What the translation functions read; never changed once published. */
struct State
{
    const Language* language = nullptr;
    Catalogue current;
    Catalogue fallback;
};

/** The process-wide slot holding the published state (French with empty catalogues at first). */
std::shared_ptr<const State> currentState();
void publishState (State state);

juce::String translate (const char* frenchText);
juce::String translateWithArgs (const char* frenchText, const std::vector<juce::String>& args);

/** Replaces "%1", "%2" ... by the arguments; a marker without its argument stays as written. */
juce::String substituteArgs (const juce::String& text, const std::vector<juce::String>& args);

/** The form for count in the current language, keyed by the plural text: "%1" is the count,
    "%2" onwards the extra arguments. */
juce::String translatePlural (int count, const char* singular, const char* plural,
                              const std::vector<juce::String>& extraArgs = {});

/** Switches the UI language. False, with nothing changed, for an unknown code or a catalogue
    that cannot be read. */
bool setLanguage (const juce::String& code);
juce::String currentLanguage();
bool isRightToLeft();

/** Builds a catalogue from a parsed "strings" object; empty translations are left out. */
Catalogue catalogueFromJson (const juce::var& strings);

/** The embedded catalogue of a language, empty when it is absent or unreadable. */
Catalogue loadCatalogue (const juce::String& code);

/** A catalogue from the text of a catalogue file ({"strings": {...}}); empty when the text is
    not such JSON. */
Catalogue catalogueFromText (std::string_view utf8Text);

/** Codes of the embedded catalogues in resource order ("ar" ... "zh-Hant"). */
juce::StringArray catalogueNames();

/** Publishes a state made of the code's table row and two "strings" objects. False for a code
    outside the table. Lets tests and tools work with catalogues of their own. */
bool setCatalogues (const juce::String& code, const juce::var& current, const juce::var& fallback);
} // namespace mv::i18n

namespace mv
{
/** Shorthand used by the song readers. */
inline juce::String tr (const char* frenchText) { return i18n::translate (frenchText); }
} // namespace mv

/** Marks a French text for the catalogues where it is stored (in a table, say) and translated
    later through a variable. Expands to the text itself. */
#define MV_TRANSLATABLE(frenchText) frenchText
