/*
 * Translates the identifiers stored with a piece into the labels of the library browser's filters.
 * facetLabel() sends composers straight to the i18n module; other kinds go through a process-wide
 * cache and, on a miss, a linear search of the constant table that vocabularyOf() picks, whose
 * French label is then translated. The cache holds one language at a time and is emptied when the
 * current language differs from the one it was filled in. facetAllLabel() stands apart, with a
 * table of its own and no lock.
 */
#include "FacetVocabulary.h"

#include "i18n/ComposerNames.h"
#include "i18n/Translation.h"

#include <map>
#include <mutex>
#include <span>
#include <string_view>

namespace mv
{
namespace
{
// Both members point at string literals, so the tables need no construction at run time and may be
// read from any thread.
struct VocabularyEntry
{
    // Compared byte for byte with the UTF-8 text of the stored identifier, so changing one here
    // cuts off the pieces that already carry it.
    std::string_view value;
    // The French source text, which is also what i18n::translate() is given to look up.
    const char* label;
};

constexpr VocabularyEntry eras[] = {
    { "renaissance", MV_TRANSLATABLE ("Renaissance") },
    { "baroque", MV_TRANSLATABLE ("Baroque") },
    { "classique", MV_TRANSLATABLE ("Classique (1750-1820)") },
    { "romantique", MV_TRANSLATABLE ("Romantique") },
    { "moderne", MV_TRANSLATABLE ("Moderne") },
    { "contemporain", MV_TRANSLATABLE ("Contemporain") },
};

// Keys are plain decimal numbers because LibraryPiece::facetValues() makes them with juce::String
// (century): 18 becomes "18" and shows as "XVIIIe siècle". A number past 21 is shown as the bare
// number.
constexpr VocabularyEntry centuries[] = {
    { "1", MV_TRANSLATABLE ("Ier siècle") },    { "2", MV_TRANSLATABLE ("IIe siècle") },
    { "3", MV_TRANSLATABLE ("IIIe siècle") },   { "4", MV_TRANSLATABLE ("IVe siècle") },
    { "5", MV_TRANSLATABLE ("Ve siècle") },     { "6", MV_TRANSLATABLE ("VIe siècle") },
    { "7", MV_TRANSLATABLE ("VIIe siècle") },   { "8", MV_TRANSLATABLE ("VIIIe siècle") },
    { "9", MV_TRANSLATABLE ("IXe siècle") },    { "10", MV_TRANSLATABLE ("Xe siècle") },
    { "11", MV_TRANSLATABLE ("XIe siècle") },   { "12", MV_TRANSLATABLE ("XIIe siècle") },
    { "13", MV_TRANSLATABLE ("XIIIe siècle") }, { "14", MV_TRANSLATABLE ("XIVe siècle") },
    { "15", MV_TRANSLATABLE ("XVe siècle") },   { "16", MV_TRANSLATABLE ("XVIe siècle") },
    { "17", MV_TRANSLATABLE ("XVIIe siècle") }, { "18", MV_TRANSLATABLE ("XVIIIe siècle") },
    { "19", MV_TRANSLATABLE ("XIXe siècle") },  { "20", MV_TRANSLATABLE ("XXe siècle") },
    { "21", MV_TRANSLATABLE ("XXIe siècle") },
};

// Keys are the classes given by levelFromDifficulty(), written as text. "0" has a label for the
// filter, but Library::searchTextOf() leaves that class out of the search text.
constexpr VocabularyEntry levels[] = {
    { "0", MV_TRANSLATABLE ("Niveau inconnu") },
    { "1", MV_TRANSLATABLE ("Débutant") },
    { "2", MV_TRANSLATABLE ("Intermédiaire") },
    { "3", MV_TRANSLATABLE ("Avancé") },
};

// Identifiers are unique only within their own table: "classique" is also an era, with another
// label, and "tango" is also a form. That is why the cache key includes the kind.
constexpr VocabularyEntry styles[] = {
    { "classique", MV_TRANSLATABLE ("Musique classique") },
    { "traditionnel", MV_TRANSLATABLE ("Musique traditionnelle") },
    { "religieux", MV_TRANSLATABLE ("Musique religieuse") },
    { "chant", MV_TRANSLATABLE ("Chant et piano") },
    { "jazz", MV_TRANSLATABLE ("Jazz et ragtime") },
    { "exercice", MV_TRANSLATABLE ("Exercices") },
    { "populaire", MV_TRANSLATABLE ("Musique populaire") },
    { "tango", MV_TRANSLATABLE ("Tango et choro") },
    { "pop", MV_TRANSLATABLE ("Pop") },
    { "electro", MV_TRANSLATABLE ("Électro") },
    { "rock", MV_TRANSLATABLE ("Rock") },
    { "soul", MV_TRANSLATABLE ("Soul et lo-fi") },
    { "couleurs", MV_TRANSLATABLE ("Couleurs d'accords") },
    { "legato", MV_TRANSLATABLE ("Legato") },
    { "pedalier", MV_TRANSLATABLE ("Pédalier") },
    { "claviers", MV_TRANSLATABLE ("Deux claviers") },
};

// Identifiers are written without accents and labels with them: "etude" finds "Étude", while a
// piece tagged "étude" would match nothing and show its tag as written.
constexpr VocabularyEntry forms[] = {
    { "sonatine", MV_TRANSLATABLE ("Sonatine") },
    { "sonate", MV_TRANSLATABLE ("Sonate") },
    { "prelude", MV_TRANSLATABLE ("Prélude") },
    { "fugue", MV_TRANSLATABLE ("Fugue") },
    { "invention", MV_TRANSLATABLE ("Invention") },
    { "etude", MV_TRANSLATABLE ("Étude") },
    { "valse", MV_TRANSLATABLE ("Valse") },
    { "menuet", MV_TRANSLATABLE ("Menuet") },
    { "marche", MV_TRANSLATABLE ("Marche") },
    { "nocturne", MV_TRANSLATABLE ("Nocturne") },
    { "mazurka", MV_TRANSLATABLE ("Mazurka") },
    { "polonaise", MV_TRANSLATABLE ("Polonaise") },
    { "gavotte", MV_TRANSLATABLE ("Gavotte") },
    { "gigue", MV_TRANSLATABLE ("Gigue") },
    { "sarabande", MV_TRANSLATABLE ("Sarabande") },
    { "bourree", MV_TRANSLATABLE ("Bourrée") },
    { "allemande", MV_TRANSLATABLE ("Allemande") },
    { "courante", MV_TRANSLATABLE ("Courante") },
    { "rondo", MV_TRANSLATABLE ("Rondo") },
    { "variations", MV_TRANSLATABLE ("Variations") },
    { "berceuse", MV_TRANSLATABLE ("Berceuse") },
    { "canon", MV_TRANSLATABLE ("Canon") },
    { "fantaisie", MV_TRANSLATABLE ("Fantaisie") },
    { "impromptu", MV_TRANSLATABLE ("Impromptu") },
    { "scherzo", MV_TRANSLATABLE ("Scherzo") },
    { "ballade", MV_TRANSLATABLE ("Ballade") },
    { "romance", MV_TRANSLATABLE ("Romance") },
    { "suite", MV_TRANSLATABLE ("Suite") },
    { "partita", MV_TRANSLATABLE ("Partita") },
    { "toccata", MV_TRANSLATABLE ("Toccata") },
    { "ragtime", MV_TRANSLATABLE ("Ragtime") },
    { "tango", MV_TRANSLATABLE ("Tango") },
    { "polka", MV_TRANSLATABLE ("Polka") },
    { "ecossaise", MV_TRANSLATABLE ("Écossaise") },
    { "danse", MV_TRANSLATABLE ("Danse") },
    { "choral", MV_TRANSLATABLE ("Choral") },
    { "hymne", MV_TRANSLATABLE ("Hymne, cantique") },
    { "chanson", MV_TRANSLATABLE ("Chanson, mélodie") },
    { "grille", MV_TRANSLATABLE ("Grille d'accords") },
    { "accords", MV_TRANSLATABLE ("Accords") },
    { "gamme", MV_TRANSLATABLE ("Gamme") },
    { "arpege", MV_TRANSLATABLE ("Arpège") },
    { "cadence", MV_TRANSLATABLE ("Cadence") },
    { "hanon", MV_TRANSLATABLE ("Hanon (technique)") },
    { "position", MV_TRANSLATABLE ("Position de la main") },
    { "improvisation", MV_TRANSLATABLE ("Improvisation") },
    { "orgue", MV_TRANSLATABLE ("Orgue") },
};

// Two-letter codes in capitals. A code that is absent here, or written in small letters such as
// "fr", is shown unchanged.
constexpr VocabularyEntry countries[] = {
    { "DE", MV_TRANSLATABLE ("Allemagne") },   { "AT", MV_TRANSLATABLE ("Autriche") },
    { "FR", MV_TRANSLATABLE ("France") },      { "IT", MV_TRANSLATABLE ("Italie") },
    { "GB", MV_TRANSLATABLE ("Royaume-Uni") }, { "IE", MV_TRANSLATABLE ("Irlande") },
    { "US", MV_TRANSLATABLE ("États-Unis") },  { "RU", MV_TRANSLATABLE ("Russie") },
    { "PL", MV_TRANSLATABLE ("Pologne") },     { "CZ", MV_TRANSLATABLE ("Tchéquie") },
    { "SK", MV_TRANSLATABLE ("Slovaquie") },   { "HU", MV_TRANSLATABLE ("Hongrie") },
    { "NO", MV_TRANSLATABLE ("Norvège") },     { "SE", MV_TRANSLATABLE ("Suède") },
    { "DK", MV_TRANSLATABLE ("Danemark") },    { "FI", MV_TRANSLATABLE ("Finlande") },
    { "ES", MV_TRANSLATABLE ("Espagne") },     { "PT", MV_TRANSLATABLE ("Portugal") },
    { "NL", MV_TRANSLATABLE ("Pays-Bas") },    { "BE", MV_TRANSLATABLE ("Belgique") },
    { "CH", MV_TRANSLATABLE ("Suisse") },      { "HR", MV_TRANSLATABLE ("Croatie") },
    { "SI", MV_TRANSLATABLE ("Slovénie") },    { "RS", MV_TRANSLATABLE ("Serbie") },
    { "RO", MV_TRANSLATABLE ("Roumanie") },    { "UA", MV_TRANSLATABLE ("Ukraine") },
    { "GR", MV_TRANSLATABLE ("Grèce") },       { "CA", MV_TRANSLATABLE ("Canada") },
    { "AU", MV_TRANSLATABLE ("Australie") },   { "NZ", MV_TRANSLATABLE ("Nouvelle-Zélande") },
    { "BR", MV_TRANSLATABLE ("Brésil") },      { "AR", MV_TRANSLATABLE ("Argentine") },
    { "MX", MV_TRANSLATABLE ("Mexique") },     { "CU", MV_TRANSLATABLE ("Cuba") },
    { "EE", MV_TRANSLATABLE ("Estonie") },     { "LV", MV_TRANSLATABLE ("Lettonie") },
    { "LT", MV_TRANSLATABLE ("Lituanie") },    { "IS", MV_TRANSLATABLE ("Islande") },
    { "AM", MV_TRANSLATABLE ("Arménie") },
};

// The spans refer to constant arrays that live as long as the program, so callers may keep them.
// Composers and values outside the enumeration get an empty span, over which the search in
// facetLabel() simply does not run.
std::span<const VocabularyEntry> vocabularyOf (FacetKind kind)
{
    switch (kind)
    {
        case FacetKind::era:
            return eras;
        case FacetKind::century:
            return centuries;
        case FacetKind::style:
            return styles;
        case FacetKind::level:
            return levels;
        case FacetKind::form:
            return forms;
        case FacetKind::country:
            return countries;
        case FacetKind::composer:
        default:
            return {};
    }
}

/** Labels already looked up, for the language they were looked up in. */
struct LabelCache
{
    // Held for every access to the three members below, which have to change together.
    std::mutex mutex;
    juce::String languageCode;
    // False until the first look-up, so that languageCode is set then whatever the current code
    // is, even if it equals the initial empty string.
    bool filled = false;
    // Keyed by the kind as an int and the identifier.
    std::map<std::pair<int, juce::String>, juce::String> labels;
};

LabelCache& labelCache()
{
    // Built on the first call; the language guarantees that this happens once even when two
    // threads arrive together.
    static LabelCache cache;
    return cache;
}
} // namespace

juce::String facetLabel (FacetKind kind, const juce::String& value)
{
    // Handled before the lock: composer names are neither cached here nor made to wait for another
    // thread's look-up.
    if (kind == FacetKind::composer)
        return i18n::shownComposer (value);
    if (value.isEmpty())
        return value;

    auto& cache = labelCache();
    // Held through the translation as well. The mutex is not recursive, so nothing called below
    // may come back into facetLabel() for a non-composer kind, or the thread would block itself.
    const std::scoped_lock lock (cache.mutex);

    // Read once, so the same code decides whether to empty the cache, labels its content and is
    // compared again at the end.
    const auto language = i18n::currentLanguage();
    if (!cache.filled || language != cache.languageCode)
    {
        cache.labels.clear();
        cache.languageCode = language;
        cache.filled = true;
    }

    const auto key = std::make_pair ((int) kind, value);
    if (auto it = cache.labels.find (key); it != cache.labels.end())
        return it->second;

    // Starts as the identifier, which stays the answer when the search finds nothing. That
    // fallback is cached too, so an unknown value is searched for only once per language.
    auto label = value;
    // A view into value's own storage: no copy is made, and it must not outlive value.
    const std::string_view identifier (value.toRawUTF8(), value.getNumBytesAsUTF8());
    for (const auto& entry : vocabularyOf (kind))
    {
        if (entry.value == identifier)
        {
            label = i18n::translate (entry.label);
            break;
        }
    }

    // A language switched while translating would leave a label of the other language under
    // this code: keep it out of the cache.
    if (i18n::currentLanguage() == language)
        cache.labels.emplace (key, label);
    // Returned even when it was kept out of the cache; the next call then looks it up again.
    return label;
}

juce::String facetAllLabel (FacetKind kind)
{
    // Indexed by the FacetKind value, so the order must follow the enumeration: 0 is composer,
    // "Tous les auteurs", and 6 is country. Raising facetKindCount without adding a text here
    // would leave a null pointer at the end.
    static constexpr const char* allLabels[facetKindCount] = {
        MV_TRANSLATABLE ("Tous les auteurs"), MV_TRANSLATABLE ("Toutes les époques"),
        MV_TRANSLATABLE ("Tous les siècles"), MV_TRANSLATABLE ("Tous les styles"),
        MV_TRANSLATABLE ("Tous les niveaux"), MV_TRANSLATABLE ("Tous les types"),
        MV_TRANSLATABLE ("Tous les pays"),
    };

    const auto index = (int) kind;
    // Both bounds are tested because an enumeration with an int base can hold any int through a
    // cast.
    return index >= 0 && index < facetKindCount ? i18n::translate (allLabels[index]) : juce::String();
}
} // namespace mv
