/*
 * Holds the fixed instrument table and answers lookups by index, identifier or family, with a
 * fallback when a sample bank may not be used. Two layers share the row order: the constant
 * catalogue and a list of entries with translated names, built on first use. Lookups that return
 * entries go through all(), which refreshes the names after a language change, so they belong to
 * one thread; rowAt() and indexOf() read only the constant rows. soundCredits() starts from the
 * rows and reads the text files of credited banks found on disk.
 */
#include "InstrumentCatalogue.h"

#include "core/BoundedFileRead.h"
#include "core/CheckedUtf8.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "sound/sampled/SampleBankFolders.h"
#include "sound/sampled/SampleBankReader.h"

#include <sstream>

namespace mv::instruments
{
namespace
{
// The recorded sample sets name their authors and web page in their own "instrument.txt"
// ("credit" and "url" lines): the credits read them there, for the banks that are installed.
// Here, the licence each set is used under.
constexpr const char* creditConcert = "Creative Commons Attribution 4.0";
constexpr const char* creditGrand = "Creative Commons Attribution 3.0";
constexpr const char* creditStudio = "Creative Commons Attribution 4.0";
constexpr const char* creditStage = "Creative Commons Attribution 3.0";
constexpr const char* creditReed = "Creative Commons Attribution 3.0";
constexpr const char* creditTongue = "Creative Commons Attribution 3.0";

constexpr const char* licence40 = "https://creativecommons.org/licenses/by/4.0/";
constexpr const char* licence30 = "https://creativecommons.org/licenses/by/3.0/";

// Indexed by the Family value, so the order must follow that enum: 2 is the organ's name. The
// texts stay French here and are translated when shown.
constexpr std::array<const char*, 4> familyNames{ MV_TRANSLATABLE ("Piano"),
                                                  MV_TRANSLATABLE ("Piano électrique"),
                                                  MV_TRANSLATABLE ("Orgue"), MV_TRANSLATABLE ("Synthé") };

// The entries together with the language their names are in, which all() compares with the current
// one to know when the names are stale.
struct EntryList
{
    std::vector<Entry> entries;
    juce::String language;
};

// Entry i gets index i, which at() and the retranslation in all() rely on. Identifiers are plain
// ASCII and need no UTF-8 conversion; a null bank folder is what marks a row as synthesised.
std::vector<Entry> buildEntries()
{
    std::vector<Entry> entries;
    entries.reserve (catalogue.size());
    for (size_t i = 0; i < catalogue.size(); ++i)
    {
        const auto& row = catalogue[i];
        entries.push_back ({ (int) i, juce::String (row.identifier), row.family, row.bankFolder == nullptr,
                             i18n::translate (row.frenchName) });
    }
    return entries;
}

// Built on the first call and kept until exit. The list is never resized afterwards, so pointers
// from find() or at() stay valid; only the names are rewritten.
EntryList& entryList()
{
    static EntryList list{ buildEntries(), i18n::currentLanguage() };
    return list;
}

// Synthesised rows skip the test because they have no bank. An empty Predicate must be ruled out
// before the call, since calling an empty std::function throws.
bool usable (const Entry& entry, const Predicate& allowed)
{
    return entry.synthesised || !allowed || allowed (entry);
}
} // namespace

// A row's position is its index: pick() relies on row 0 having no bank and on row 4 as the
// default. The fifth column is the engine's own number and need not follow position: the last
// organ sits at index 32 with number 7. The first row of each family has no bank, which gives
// pickInFamily() a choice that needs no permission.
const std::array<Row, rowCount> catalogue{ {
    { MV_TRANSLATABLE ("Piano à queue (synthèse)"), "piano-synthese", 0, 0, 0, nullptr, nullptr },
    { MV_TRANSLATABLE ("Piano droit (synthèse)"), "droit-synthese", 0, 0, 1, nullptr, nullptr },
    { MV_TRANSLATABLE ("Piano électrique (synthèse)"), "electrique-synthese", 1, 0, 2, nullptr, nullptr },
    { MV_TRANSLATABLE ("Piano de concert"), "concert", 0, 0, 3, "bitklavier", creditConcert },
    { MV_TRANSLATABLE ("Piano à queue"), "queue", 0, 0, 4, "salamander", creditGrand },
    { MV_TRANSLATABLE ("Piano à queue studio"), "queue-studio", 0, 0, 5, "headroom", creditStudio },
    { MV_TRANSLATABLE ("Piano feutré"), "feutre", 0, 0, 6, "osiris", nullptr },
    { MV_TRANSLATABLE ("Piano à queue classique"), "queue-classique", 0, 0, 7, "vcsl-steinway-b", nullptr },
    { MV_TRANSLATABLE ("Piano à queue doux"), "queue-doux", 0, 0, 8, "vcsl-kawai", nullptr },
    { MV_TRANSLATABLE ("Piano à queue doux (ancien)"), "queue-doux-ancien", 0, 0, 9, "vcsl-kawai-legacy",
      nullptr },
    { MV_TRANSLATABLE ("Piano droit"), "droit", 0, 0, 10, "vcsl-upright-yamaha", nullptr },
    { MV_TRANSLATABLE ("Piano droit ancien"), "droit-ancien", 0, 0, 11, "vcsl-upright-knight", nullptr },
    { MV_TRANSLATABLE ("Piano électrique de scène"), "electrique-scene", 1, 0, 12, "cp80", creditStage },
    { MV_TRANSLATABLE ("Piano électrique à lames"), "electrique-lames", 1, 0, 13, "wurlitzer", creditReed },
    { MV_TRANSLATABLE ("Piano électrique à languettes"), "electrique-languettes", 1, 0, 14, "pianet",
      creditTongue },
    { MV_TRANSLATABLE ("Orgue d'église"), "fonds8", 2, 1, 0, nullptr, nullptr },
    { MV_TRANSLATABLE ("Orgue flûtes douces"), "flutes", 2, 1, 1, nullptr, nullptr },
    { MV_TRANSLATABLE ("Orgue plein jeu"), "plein-jeu", 2, 1, 2, nullptr, nullptr },
    { MV_TRANSLATABLE ("Orgue grand jeu"), "grand-jeu", 2, 1, 3, nullptr, nullptr },
    { MV_TRANSLATABLE ("Orgue cornet"), "cornet", 2, 1, 4, nullptr, nullptr },
    { MV_TRANSLATABLE ("Orgue cromorne"), "cromorne", 2, 1, 5, nullptr, nullptr },
    { MV_TRANSLATABLE ("Orgue céleste"), "celeste", 2, 1, 6, nullptr, nullptr },
    { MV_TRANSLATABLE ("Orgue de Barbarie"), "barbarie", 2, 1, 8, nullptr, nullptr },
    { MV_TRANSLATABLE ("Orgue de cathédrale"), "cathedrale", 2, 1, 10, nullptr, nullptr },
    { MV_TRANSLATABLE ("Synthé cristal"), "synthe-cristal", 3, 2, 3, nullptr, nullptr },
    { MV_TRANSLATABLE ("Nappe de voix"), "nappe-voix", 3, 2, 4, nullptr, nullptr },
    { MV_TRANSLATABLE ("Synthé à tirettes"), "synthe-tirettes", 3, 2, 5, nullptr, nullptr },
    { MV_TRANSLATABLE ("Synthé large"), "synthe-large", 3, 2, 9, nullptr, nullptr },
    { MV_TRANSLATABLE ("Synthé solo"), "synthe-solo", 3, 2, 1, nullptr, nullptr },
    { MV_TRANSLATABLE ("Synthé solo synchro"), "synthe-solo-synchro", 3, 2, 7, nullptr, nullptr },
    { MV_TRANSLATABLE ("Basse vibrante"), "basse-vibrante", 3, 2, 2, nullptr, nullptr },
    { MV_TRANSLATABLE ("Basse profonde"), "basse-profonde", 3, 2, 11, nullptr, nullptr },
    { MV_TRANSLATABLE ("Orgue pédale 16'"), "pedale16", 2, 1, 7, nullptr, nullptr },
} };

const Row* rowAt (int index) noexcept
{
    return index >= 0 && index < rowCount ? &catalogue[(size_t) index] : nullptr;
}

const std::vector<Entry>& all()
{
    auto& list = entryList();
    const auto language = i18n::currentLanguage();
    if (language != list.language)
    {
        // Names are replaced in place, so Entry pointers held by callers stay valid and see the
        // new text.
        for (auto& entry : list.entries)
            entry.name = i18n::translate (catalogue[(size_t) entry.index].frenchName);
        list.language = language;
    }
    return list.entries;
}

std::vector<std::pair<juce::String, juce::String>> localisedNames()
{
    std::vector<std::pair<juce::String, juce::String>> names;
    names.reserve (catalogue.size());
    for (const auto& row : catalogue)
        names.emplace_back (utf8 (row.frenchName), i18n::translate (row.frenchName));
    return names;
}

// Filled once, since the French names do not depend on the UI language.
const std::vector<juce::String>& frenchNames()
{
    static const std::vector<juce::String> names = []
    {
        std::vector<juce::String> list;
        for (const auto& row : catalogue)
            list.push_back (utf8 (row.frenchName));
        return list;
    }();
    return names;
}

std::vector<int> families() { return { 0, 1, 2, 3 }; }

juce::String familyName (int family)
{
    return family >= 0 && family < (int) familyNames.size() ? i18n::translate (familyNames[(size_t) family])
                                                            : juce::String();
}

// An unknown family gives an empty literal, not nullptr, so the result can be read as a string
// without a test.
const char* familySourceName (int family)
{
    return family >= 0 && family < (int) familyNames.size() ? familyNames[(size_t) family] : "";
}

std::vector<const Entry*> inFamily (int family)
{
    std::vector<const Entry*> entries;
    for (const auto& entry : all())
        if (entry.family == family)
            entries.push_back (&entry);
    return entries;
}

bool hasFamily (int family)
{
    for (const auto& entry : all())
        if (entry.family == family)
            return true;
    return false;
}

const Entry* find (const juce::String& identifier)
{
    for (const auto& entry : all())
        if (entry.identifier == identifier)
            return &entry;
    return nullptr;
}

const Entry* at (int index)
{
    const auto& entries = all();
    return index >= 0 && index < (int) entries.size() ? &entries[(size_t) index] : nullptr;
}

int indexOf (std::string_view identifier)
{
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (identifier == catalogue[i].identifier)
            return (int) i;
    return -1;
}

// Falls back in steps. An empty identifier tries row 4, an unknown one leaves the candidate null,
// and a row with a bank must pass the test; whatever fails ends at row 0, which has no bank. An
// empty identifier therefore gives row 0 when row 4 is refused.
const Entry* pick (const juce::String& identifier, const Predicate& allowed)
{
    const auto& entries = all();
    const Entry* candidate = nullptr;
    if (identifier.isNotEmpty())
        candidate = find (identifier);
    else if (entries.size() >= 5)
        candidate = &entries[4];

    if (candidate != nullptr && usable (*candidate, allowed))
        return candidate;
    return entries.empty() ? nullptr : &entries.front();
}

// Keeps the current entry where possible, so choosing its family again does not change the sound.
// With every bank refused, family 1 otherwise gives row 2, the synthesised electric piano.
const Entry* pickInFamily (int family, const Entry* current, const Predicate& allowed)
{
    if (current != nullptr && current->family == family && usable (*current, allowed))
        return current;
    for (const auto* entry : inFamily (family))
        if (usable (*entry, allowed))
            return entry;
    return nullptr;
}

juce::String soundCredits() { return soundCredits (bankFolders()); }

// Walks the credited rows in table order and adds at most one line for each, from the first folder
// whose text can be read.
juce::String soundCredits (const juce::Array<juce::File>& searchFolders)
{
    juce::StringArray lines;
    for (const auto& row : catalogue)
    {
        if (row.credit == nullptr || row.bankFolder == nullptr)
            continue;
        for (const auto& folder : searchFolders)
        {
            const auto bankFolder = folder.getChildFile (row.bankFolder);
            if (!bankFolder.getChildFile ("instrument.txt").existsAsFile())
                continue;
            // What the bank's authors ask to be named, as the bank states it.
            const auto read =
                readBoundedFileOrWarn (bankFolder.getChildFile ("instrument.txt"), maxInstrumentTextBytes);
            // An unreadable file does not end the search: a later folder may hold the same bank.
            if (!read.ok())
                continue;
            std::istringstream stream (read.bytes);
            SampleBank bank;
            std::string error;
            readInstrumentText (stream, bank, {}, error);
            juce::StringArray parts;
            parts.add (i18n::translate (row.frenchName));
            // The bank's own licence takes the place of the row's when it has one. Empty fields
            // are skipped, and those left blank by trim() are removed below, so that no separator
            // stands alone.
            for (const auto& part :
                 { bank.name, bank.credit, bank.licence.empty() ? std::string (row.credit) : bank.licence,
                   bank.url })
                if (!part.empty())
                    parts.add (stringFromUtf8 (part).trim());
            parts.removeEmptyStrings();
            lines.add (utf8 ("• ") + parts.joinIntoString (utf8 (" — ")));
            // One line per bank, even when a later folder has it too.
            break;
        }
    }
    // Checked before the heading and the closing note are added, so that without credits the
    // result is empty rather than a bare heading.
    if (lines.isEmpty())
        return {};
    lines.insert (0,
                  i18n::translateWithArgs ("Sons de piano enregistrés, utilisés sous licence %1 (%2, %3) :",
                                           { "Creative Commons Attribution", licence40, licence30 }));
    lines.add (i18n::translate ("Modifié."));
    return lines.joinIntoString ("\n");
}
} // namespace mv::instruments
