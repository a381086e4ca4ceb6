/*
 * Turns French source texts into the current language. Embedded JSON becomes a Catalogue,
 * catalogues and a language row become a State, and publishState() swaps that in whole. Each
 * lookup takes one snapshot of the state, searches its current and then its fallback catalogue,
 * and picks a text from the entry by plural category. The variants with arguments then pass the
 * chosen text through substituteArgs().
 */
#include "Translation.h"

#include "core/CheckedJson.h"

#include "EmbeddedResources.h"
#include "Utf8.h"

#include <atomic>

namespace mv::i18n
{
namespace
{
std::shared_ptr<const State> makeInitialState()
{
    auto state = std::make_shared<State>();
    // The state keeps only the address of the row, so the language table must outlive it. The
    // accessors below dereference this pointer unchecked, so every published state needs one.
    state->language = &uiLanguages().front();
    return state;
}

std::atomic<std::shared_ptr<const State>>& stateSlot()
{
    // Created on first use, so a translation made during static initialisation already finds a
    // state.
    static std::atomic<std::shared_ptr<const State>> slot{ makeInitialState() };
    return slot;
}

const CatalogueEntry* find (const Catalogue& catalogue, std::string_view key)
{
    // Spares hashing the key when there is nothing to find, as in French, which has no catalogues.
    if (catalogue.empty())
        return nullptr;
    auto it = catalogue.find (key);
    return it == catalogue.end() ? nullptr : &it->second;
}

std::string_view keyOf (const char* text)
{
    return text == nullptr ? std::string_view() : std::string_view (text);
}

/** The category a plain lookup reads; kept as one string so that a lookup does not allocate it. */
const juce::String& otherCategory()
{
    static const juce::String other ("other");
    return other;
}

void log (const juce::String& message) { juce::Logger::writeToLog (message); }
} // namespace

juce::String CatalogueEntry::text (const juce::String& category) const
{
    // A plain text wins over the category, so an entry without plural forms also serves
    // translatePlural().
    if (plainText.isNotEmpty())
        return plainText;

    if (auto it = forms.find (category); it != forms.end())
        return it->second;

    if (auto it = forms.find (otherCategory()); it != forms.end())
        return it->second;

    // The map is sorted by name, so with only "few" and "one" present this is "few".
    return forms.empty() ? juce::String() : forms.begin()->second;
}

std::shared_ptr<const State> currentState() { return stateSlot().load(); }

void publishState (State state) { stateSlot().store (std::make_shared<const State> (std::move (state))); }

juce::String translate (const char* frenchText)
{
    // The local pointer keeps the record alive while entry points into it, even if another thread
    // publishes a new language meanwhile.
    const auto state = currentState();
    const auto key = keyOf (frenchText);

    if (auto* entry = find (state->current, key))
        return entry->text (otherCategory());
    if (auto* entry = find (state->fallback, key))
        return entry->text (otherCategory());

    return utf8 (key);
}

juce::String translateWithArgs (const char* frenchText, const std::vector<juce::String>& args)
{
    return substituteArgs (translate (frenchText), args);
}

juce::String substituteArgs (const juce::String& text, const std::vector<juce::String>& args)
{
    // '%' and digits are ASCII and never occur inside a UTF-8 sequence, so bytes will do.
    const std::string source = text.toStdString();
    // Arguments go straight into the result and are not scanned again, so an argument that
    // contains "%1" appears as written.
    std::string result;
    result.reserve (source.size());

    for (size_t pos = 0; pos < source.size();)
    {
        const char c = source[pos];
        // A '%' without a digit right after it is ordinary text, as in "100 %".
        const bool isMarker =
            c == '%' && pos + 1 < source.size() && source[pos + 1] >= '0' && source[pos + 1] <= '9';
        if (!isMarker)
        {
            result += c;
            ++pos;
            continue;
        }

        size_t end = pos + 1;
        long number = 0;
        // All digits belong to the marker: "%12" means argument 12, not argument 1 followed by a
        // 2.
        while (end < source.size() && source[end] >= '0' && source[end] <= '9')
        {
            // The cap keeps a long digit run from overflowing; a capped number still exceeds any
            // realistic argument count.
            number = std::min (number * 10 + (source[end] - '0'), 100000L);
            ++end;
        }

        // Numbering starts at 1, so "%0" is copied unchanged, like a marker beyond the last
        // argument.
        if (number >= 1 && (size_t) number <= args.size())
            result += args[(size_t) number - 1].toStdString();
        else
            result.append (source, pos, end - pos);

        pos = end;
    }

    return utf8 (std::string_view (result));
}

juce::String translatePlural (int count, const char* singular, const char* plural,
                              const std::vector<juce::String>& extraArgs)
{
    // Text and plural rule come from the same snapshot, so a language switch in between cannot
    // apply one language's rule to another's forms.
    const auto state = currentState();
    const auto key = keyOf (plural);

    // The rule follows the language of the text found. For count 0 the English fallback takes
    // "other", while the untranslated French pair takes the singular, since French counts 0 as
    // "one".
    juce::String chosen;
    if (auto* entry = find (state->current, key))
        chosen = entry->text (pluralCategory (state->language->code, count));
    else if (auto* fallbackEntry = find (state->fallback, key))
        chosen = fallbackEntry->text (pluralCategory ("en", count));
    else
        chosen = utf8 (pluralCategory ("fr", count) == "one" ? singular : plural);

    std::vector<juce::String> args;
    args.reserve (extraArgs.size() + 1);
    // The count goes first, which makes extraArgs[0] the "%2" of the text. It keeps its sign,
    // although the category ignores it.
    args.push_back (juce::String (count));
    args.insert (args.end(), extraArgs.begin(), extraArgs.end());
    return substituteArgs (chosen, args);
}

Catalogue catalogueFromJson (const juce::var& strings)
{
    Catalogue catalogue;
    auto* object = strings.getDynamicObject();
    if (object == nullptr)
        return catalogue;

    for (const auto& property : object->getProperties())
    {
        CatalogueEntry entry;
        // An object value holds plural forms; any other value is read as one plain text.
        if (auto* forms = property.value.getDynamicObject())
        {
            for (const auto& form : forms->getProperties())
            {
                auto text = form.value.toString();
                if (text.isNotEmpty())
                    entry.forms[form.name.toString()] = text;
            }
        }
        else
        {
            entry.plainText = property.value.toString();
        }

        // An entry without any text is dropped, so that a lookup goes on to the fallback instead
        // of showing nothing.
        if (entry.plainText.isNotEmpty() || !entry.forms.empty())
            catalogue.insert_or_assign (property.name.toString().toStdString(), std::move (entry));
    }
    return catalogue;
}

Catalogue loadCatalogue (const juce::String& code)
{
    const auto fileName = (code + ".json").toStdString();
    // The embedded data is addressed by resource name, not file name, hence the two steps; an
    // unknown file yields no name and an empty catalogue.
    const char* resourceName = TranslationsData::resourceNameForFile (fileName.c_str());
    if (resourceName == nullptr)
        return {};

    int size = 0;
    const char* data = TranslationsData::getNamedResource (resourceName, size);
    if (data == nullptr)
        return {};

    return catalogueFromText (std::string_view (data, (size_t) size));
}

Catalogue catalogueFromText (std::string_view utf8Text)
{
    const auto parsed = json::parse (utf8Text);
    if (!parsed.ok())
        return {};
    return catalogueFromJson (parsed.value.getProperty ("strings", {}));
}

juce::StringArray catalogueNames()
{
    juce::StringArray names;
    // Cuts the extension only: "zh-Hant.json" gives "zh-Hant".
    for (int i = 0; i < TranslationsData::namedResourceListSize; ++i)
        names.add (
            utf8 (TranslationsData::originalFilenames[i]).upToLastOccurrenceOf (".json", false, false));
    return names;
}

bool setLanguage (const juce::String& code)
{
    const auto* language = findLanguage (normaliseLanguageCode (code));
    if (language == nullptr)
        return false;

    // Filled completely before it is published, so each early return leaves the old language in
    // place.
    State state;
    state.language = language;

    // French needs no catalogue: with both maps empty, translate() returns the key itself.
    if (language->code != "fr")
    {
        state.current = loadCatalogue (language->code);
        // Absent, unreadable and textless catalogues all arrive here as empty, and the switch is
        // refused.
        if (state.current.empty())
        {
            log (utf8 ("i18n : catalogue ") + language->code
                 + utf8 (".json absent ou illisible, langue inchangée"));
            return false;
        }

        // English has no fallback of its own. For other languages a missing English catalogue is
        // only logged; untranslated texts then appear in French.
        if (language->code != "en")
        {
            state.fallback = loadCatalogue ("en");
            if (state.fallback.empty())
                log (utf8 ("i18n : catalogue en.json absent ou illisible, pas de repli anglais"));
        }
    }

    publishState (std::move (state));
    return true;
}

juce::String currentLanguage() { return currentState()->language->code; }

bool isRightToLeft() { return currentState()->language->rightToLeft; }

bool setCatalogues (const juce::String& code, const juce::var& current, const juce::var& fallback)
{
    const auto* language = findLanguage (normaliseLanguageCode (code));
    if (language == nullptr)
        return false;

    State state;
    state.language = language;
    // Unlike setLanguage(), this accepts empty catalogues; lookups then fall through to the French
    // text.
    state.current = catalogueFromJson (current);
    state.fallback = catalogueFromJson (fallback);
    publishState (std::move (state));
    return true;
}
} // namespace mv::i18n
