/*
 * Holds the fixed table of UI languages and maps outside language codes onto it. The constexpr
 * rows are turned once into Language objects by buildTable, and uiLanguages hands out that single
 * vector. findLanguage searches it for a whole code; normaliseLanguageCode adds aliases and the
 * cut to the primary subtag, and languageOrEnglish and systemLanguage build on that with their
 * fallbacks.
 */
#include "Languages.h"

#include "SystemLocale.h"
#include "TextCharacters.h"
#include "Utf8.h"

namespace mv::i18n
{
namespace
{
// Plain pointers let the table be constexpr; buildTable converts them to juce::String.
struct Row
{
    const char* code;
    const char* nativeName;
    const char* frenchName;
    const char* noteNames; // seven names separated by spaces
    bool rightToLeft;
};

constexpr const char* letters = "C D E F G A B";
// The seventh name is more than text here: NoteNames.cpp compares it with "H" to choose the German
// way of writing B and B flat.
constexpr const char* lettersH = "C D E F G A H";
constexpr const char* italianSyllables = "Do Re Mi Fa Sol La Si";

// A note name must not contain a space itself, as buildTable splits the seven at spaces. The order
// of the rows is the order uiLanguages gives.
constexpr Row rows[] = {
    { "fr", "Français", "français", "Do Ré Mi Fa Sol La Si", false },
    { "en", "English", "anglais", letters, false },
    { "de", "Deutsch", "allemand", lettersH, false },
    { "nl", "Nederlands", "néerlandais", letters, false },
    { "it", "Italiano", "italien", italianSyllables, false },
    { "es", "Español", "espagnol", italianSyllables, false },
    { "pt", "Português", "portugais", "Dó Ré Mi Fá Sol Lá Si", false },
    { "ca", "Català", "catalan", italianSyllables, false },
    { "gl", "Galego", "galicien", italianSyllables, false },
    { "eu", "Euskara", "basque", italianSyllables, false },
    { "ga", "Gaeilge", "irlandais", letters, false },
    { "cy", "Cymraeg", "gallois", letters, false },
    { "lb", "Lëtzebuergesch", "luxembourgeois", lettersH, false },
    { "da", "Dansk", "danois", lettersH, false },
    { "sv", "Svenska", "suédois", lettersH, false },
    { "nb", "Norsk bokmål", "norvégien", lettersH, false },
    { "is", "Íslenska", "islandais", lettersH, false },
    { "fi", "Suomi", "finnois", lettersH, false },
    { "et", "Eesti", "estonien", lettersH, false },
    { "lv", "Latviešu", "letton", lettersH, false },
    { "lt", "Lietuvių", "lituanien", lettersH, false },
    { "pl", "Polski", "polonais", lettersH, false },
    { "cs", "Čeština", "tchèque", lettersH, false },
    { "sk", "Slovenčina", "slovaque", lettersH, false },
    { "sl", "Slovenščina", "slovène", lettersH, false },
    { "hr", "Hrvatski", "croate", lettersH, false },
    { "bs", "Bosanski", "bosnien", lettersH, false },
    { "sr", "Српски", "serbe", lettersH, false },
    { "mk", "Македонски", "macédonien", lettersH, false },
    { "sq", "Shqip", "albanais", italianSyllables, false },
    { "hu", "Magyar", "hongrois", lettersH, false },
    { "ro", "Română", "roumain", italianSyllables, false },
    { "bg", "Български", "bulgare", "До Ре Ми Фа Сол Ла Си", false },
    { "el", "Ελληνικά", "grec", "Ντο Ρε Μι Φα Σολ Λα Σι", false },
    { "mt", "Malti", "maltais", italianSyllables, false },
    { "tr", "Türkçe", "turc", italianSyllables, false },
    { "ar", "العربية", "arabe", "دو ري مي فا صول لا سي", true },
    { "uk", "Українська", "ukrainien", "До Ре Мі Фа Соль Ля Сі", false },
    { "be", "Беларуская", "biélorusse", "До Рэ Мі Фа Соль Ля Сі", false },
    { "ru", "Русский", "russe", "До Ре Ми Фа Соль Ля Си", false },
    { "ja", "日本語", "japonais", "ド レ ミ ファ ソ ラ シ", false },
    { "zh-Hant", "繁體中文", "chinois traditionnel", italianSyllables, false },
    { "id", "Bahasa Indonesia", "indonésien", italianSyllables, false },
    { "tl", "Tagalog", "tagalog (filipino)", letters, false },
    { "th", "ไทย", "thaï", "โด เร มี ฟา ซอล ลา ที", false },
    { "vi", "Tiếng Việt", "vietnamien", "Đô Rê Mi Fa Son La Si", false },
};

std::vector<Language> buildTable()
{
    std::vector<Language> table;
    table.reserve (std::size (rows));

    for (const auto& row : rows)
    {
        Language language;
        language.code = utf8 (row.code);
        language.nativeName = utf8 (row.nativeName);
        language.frenchName = utf8 (row.frenchName);
        language.rightToLeft = row.rightToLeft;

        auto names = juce::StringArray::fromTokens (utf8 (row.noteNames), " ", "");
        // Checked in debug builds only. In a release build a missing name becomes an empty string
        // and an eighth is dropped.
        jassert (names.size() == 7);
        for (int i = 0; i < 7; ++i)
            language.noteNames[(size_t) i] = names[i];

        table.push_back (std::move (language));
    }
    return table;
}
} // namespace

const std::vector<Language>& uiLanguages()
{
    // Initialised on the first call, which C++ makes thread-safe, and const afterwards, so
    // pointers to its elements stay valid while the program runs.
    static const std::vector<Language> table = buildTable();
    return table;
}

const Language* findLanguage (const juce::String& code)
{
    // Both sides are lowered, so "ZH-HANT" finds the row "zh-Hant".
    for (const auto& language : uiLanguages())
        if (text::toLowerCase (language.code) == text::toLowerCase (code))
            return &language;
    return nullptr;
}

// Tries the whole code, then the aliases, then the primary subtag as a row of its own. "zh_TW"
// matches no row, is cut to "zh" and leaves through the alias as "zh-Hant". A match returns the
// table's spelling, not the caller's.
juce::String normaliseLanguageCode (const juce::String& code)
{
    const auto trimmed = code.trim();
    if (trimmed.isEmpty())
        return {};

    if (auto* language = findLanguage (trimmed))
        return language->code;

    // Underscores become dashes first, so that "EN_us" is cut at the same place as "en-US". A code
    // without a dash stays whole.
    const auto primary =
        text::toLowerCase (trimmed.replaceCharacter ('_', '-')).upToFirstOccurrenceOf ("-", false, false);

    // The left side is compared with a lowered subtag and must be lower case. The right side is
    // returned without a lookup, so it must be spelled exactly as a row's code.
    static const std::pair<const char*, const char*> aliases[] = {
        { "zh", "zh-Hant" }, { "fil", "tl" }, { "no", "nb" }, { "nn", "nb" }, { "in", "id" }, { "sh", "sr" },
    };
    for (const auto& [alias, target] : aliases)
        if (primary == alias)
            return target;

    if (auto* language = findLanguage (primary))
        return language->code;

    return {};
}

juce::String languageOrEnglish (const juce::String& code)
{
    auto normalised = normaliseLanguageCode (code);
    return normalised.isEmpty() ? juce::String ("en") : normalised;
}

juce::String systemLanguage()
{
    // The second query runs only when the first is empty. A display language that is known but not
    // in the table gives "en" without asking for the user language.
    auto preferred = systemLocale::displayLanguage();
    if (preferred.isEmpty())
        preferred = systemLocale::userLanguage();
    return languageOrEnglish (preferred);
}
} // namespace mv::i18n
