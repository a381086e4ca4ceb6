/*
 * Holds the palette menu's texts in two constant tables, one with a description for each palette
 * and one that sorts the palettes into groups. The tables meet only through the palette id: a
 * caller takes an id from a group's members and hands it to paletteDescription, which searches the
 * first table for it. Both tables keep French source text, and translation happens on each
 * request, so nothing translated is stored here. A new palette therefore needs a row in the
 * descriptions and a place in one group, under the same id.
 */
#include "PaletteGroups.h"

#include "i18n/Translation.h"

namespace mv::keycolours
{
namespace
{
// One row of the description table. It holds plain pointers to string literals, which live as long
// as the program, so the table can be constexpr and nothing has to be freed.
struct Description
{
    // The key shared with the members lists in paletteGroups(). The compiler does not check that
    // the two agree: a misspelt id still builds, and the palette then shows in the menu with an
    // empty description.
    const char* id;
    // The untranslated French text, passed to i18n::translate when the description is asked for.
    // Rewording it changes what is looked up, so translations that depend on the old wording need
    // the same change.
    const char* frenchText;
};

// The order of the rows has no effect on the menu, whose order comes from paletteGroups(); the
// search takes the first row with a matching id, so a second row with the same id would never be
// reached. The 21 ids here are the same 21 that the groups list, each of them once.
constexpr Description descriptions[] = {
    { "rainbow",
      MV_TRANSLATABLE ("Une couleur par note naturelle, de do rose à si violet. Un dièse prend la couleur de "
                       "la note du dessous, assombrie. Pas de rouge : le rouge dit « fausse note ».") },
    { "tubes",
      MV_TRANSLATABLE ("Une couleur par note naturelle : do bleu, ré orange, mi jaune, fa vert clair, sol "
                       "turquoise, la violet, si rose. Un dièse est la note du dessous, assombrie.") },
    { "shapes", MV_TRANSLATABLE ("Une couleur par note naturelle : do rose, ré marron, mi gris, fa bleu, sol "
                                 "noir, la jaune, si vert. Un dièse est la note du dessous, assombrie.") },
    { "hands", MV_TRANSLATABLE ("Une couleur par main : bleu pour la droite, orange pour la gauche. Ces deux "
                                "couleurs se distinguent aussi pour les daltoniens.") },
    { "plain", MV_TRANSLATABLE ("Une seule couleur, bleue, pour toutes les notes à jouer.") },
    { "colourblind",
      MV_TRANSLATABLE ("Sept couleurs choisies pour se distinguer aussi quand on confond le rouge et le vert "
                       "(palette d'Okabe et Ito). Le nom de la note reste toujours affiché.") },
    { "fingers", MV_TRANSLATABLE ("Une couleur par doigt, la même aux deux mains : pouce bleu, index orange, "
                                  "majeur vert, annulaire pourpre, auriculaire vermillon. Il faut que la "
                                  "partition indique les doigts ; sinon la note est grise.") },
    { "rainbow-red",
      MV_TRANSLATABLE ("La convention la plus répandue : les couleurs de l'arc-en-ciel sur do, ré, mi… avec "
                       "un vrai do rouge. Les dièses sont des mélanges des deux notes voisines. Quand le "
                       "rouge est une note, la fausse note porte une croix.") },
    { "degrees", MV_TRANSLATABLE ("La couleur suit le degré de la note dans la gamme du morceau, pas la note "
                                  "elle-même : le 1er degré est toujours rouge, le 2e orange, le 3e jaune, "
                                  "le 4e vert, le 5e bleu, le 6e violet, le 7e rose. Dans un morceau en sol, "
                                  "c'est sol qui est rouge. Les notes hors de la gamme sont des mélanges.") },
    { "wheel", MV_TRANSLATABLE ("Les 12 notes réparties à égale distance sur le cercle des couleurs, do en "
                                "rouge : chaque demi-ton change la teinte de la même quantité.") },
    { "fifths",
      MV_TRANSLATABLE (
          "Les 12 notes sur le cercle des couleurs, rangées par quintes (do, sol, ré, la…) : deux notes à "
          "une quinte l'une de l'autre ont des couleurs voisines, comme les notes d'un accord.") },
    { "scriabin",
      MV_TRANSLATABLE ("Alexandre Scriabine, 1911 (Prométhée) : le compositeur prévoyait un clavier à "
                       "lumières. Ses couleurs suivent le cycle des quintes : do rouge, sol orangé, ré "
                       "jaune, la vert… Teintes interprétées d'après ses descriptions.") },
    { "castel", MV_TRANSLATABLE ("Louis-Bertrand Castel, XVIIIe siècle : le clavecin oculaire, un des "
                                 "premiers instruments à associer couleurs et notes. Douze couleurs, du bleu "
                                 "au bleu indigo. Teintes interprétées d'après ses descriptions.") },
    { "newton",
      MV_TRANSLATABLE ("Isaac Newton, Opticks, 1704 : les sept couleurs du spectre sur les sept notes, comme "
                       "Newton les a posées : rouge sur ré, violet sur do. Les dièses sont des mélanges.") },
    { "field", MV_TRANSLATABLE (
                   "George Field, début du XIXe siècle : sept couleurs, du bleu au vert, posées sur les sept "
                   "notes. Les dièses sont des mélanges. Teintes interprétées d'après ses descriptions.") },
    { "jameson",
      MV_TRANSLATABLE (
          "Jameson, milieu du XIXe siècle : douze couleurs qui vont du rouge au violet en passant par "
          "l'orange, le jaune, le vert et le bleu. Teintes interprétées d'après ses descriptions.") },
    { "seemann",
      MV_TRANSLATABLE ("Seemann, XIXe siècle : douze couleurs, du carmin au noir, dont un brun et un noir "
                       "pour les dernières notes. Teintes interprétées d'après ses descriptions.") },
    { "rimington", MV_TRANSLATABLE ("Alexander Wallace Rimington, 1893 : l'orgue à couleurs, qui jouait des "
                                    "lumières en même temps que les notes. Douze couleurs, du rouge foncé au "
                                    "violet. Teintes interprétées d'après ses descriptions.") },
    { "bishop",
      MV_TRANSLATABLE ("Bishop, 1893 : douze couleurs, du rouge au rouge-violet, par l'orange, l'or, le vert "
                       "et le bleu. Teintes interprétées d'après ses descriptions.") },
    { "helmholtz",
      MV_TRANSLATABLE ("Hermann von Helmholtz, XIXe siècle : une suite qui commence par le jaune sur do et "
                       "finit en rouges et en orange. Plusieurs notes ont des rouges presque pareils. "
                       "Teintes interprétées d'après ses descriptions.") },
    { "custom", MV_TRANSLATABLE (
                    "Tes propres couleurs : une par note, une par doigt, une par main. Pour une couleur que "
                    "tu vois en entendant une note, par exemple. Appuie sur « Modifier mes couleurs… ».") },
};
} // namespace

// Translated anew at each call rather than kept in the group, because the groups are built once
// and would otherwise hold on to the language of that first use.
juce::String PaletteGroup::name() const { return i18n::translate (frenchName); }

// Returns a reference to the one shared list, which lives until the program ends, so callers may
// keep the reference or pointers to its groups without copying.
const std::vector<PaletteGroup>& paletteGroups()
{
    // Each row gives the group's id, its French name and its palette ids, in the field order of
    // PaletteGroup; swapping the first two would still compile, as both are const char*. The id
    // "custom" names both a group and the single palette inside it.
    static const std::vector<PaletteGroup> groups = {
        { "single", MV_TRANSLATABLE ("Par main, par doigt, unie"), { "hands", "fingers", "plain" } },
        { "current",
          MV_TRANSLATABLE ("Par note, conventions actuelles"),
          { "rainbow", "rainbow-red", "degrees", "colourblind", "shapes", "tubes" } },
        { "circles", MV_TRANSLATABLE ("Par note, cercles"), { "wheel", "fifths" } },
        { "historic",
          MV_TRANSLATABLE ("Par note, historiques"),
          { "scriabin", "castel", "newton", "field", "jameson", "seemann", "rimington", "bishop",
            "helmholtz" } },
        { "custom", MV_TRANSLATABLE ("Personnalisée"), { "custom" } },
    };
    return groups;
}

// A linear search is enough for a table this short. The comparison is exact and case-sensitive, so
// "Rainbow" does not find "rainbow".
juce::String paletteDescription (const juce::String& id)
{
    for (const auto& description : descriptions)
        if (id == description.id)
            return i18n::translate (description.frenchText);
    // Reached for an id without a row, including an empty one, so callers can test for an empty
    // text instead of handling an error.
    return {};
}
} // namespace mv::keycolours
