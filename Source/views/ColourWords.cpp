/*
 * Turns French colour words into colours and holds the palettes written in them. A palette's words
 * are found by its id, then each word is looked up in one table, and the results fill twelve pitch
 * classes, either directly or through a mix of seven white key colours. The converted word table
 * and the palette list are function-local statics, built on first use and only read afterwards. An
 * unknown word or id raises no error: it gives a transparent colour or an empty list, so a
 * misspelt word in a palette shows only as a missing colour.
 */
#include "ColourWords.h"

#include "i18n/Translation.h"
#include "i18n/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace mv::keycolours
{
namespace
{
struct WordRow
{
    const char* word; // UTF-8
    // The alpha byte is ff in every row, so a word that is found can't be mistaken for the
    // transparent colour that namedColour() returns for an unknown one.
    uint32_t argb;
};

// The order of the rows has no meaning, but each word must stand here once, because the search
// stops at the first match. Two words may share a colour, as "bleu-violet" and "bleu-pourpre" do.
constexpr WordRow wordTable[] = {
    { "rouge", 0xffe0301eu },         { "vert", 0xff58b947u },
    { "bleu-violet", 0xff4a3fb0u },   { "rouge foncé", 0xff8c1c2cu },
    { "vert bleuté", 0xff2aa876u },   { "bleu-pourpre", 0xff4a3fb0u },
    { "fin du rouge", 0xffc02a3au },  { "bleu-vert", 0xff1b98a8u },
    { "violet", 0xff8e44adu },        { "carmin", 0xffb0132fu },
    { "bleu verdâtre", 0xff2a9fc0u }, { "violet foncé", 0xff5a2a7au },
    { "écarlate", 0xfff0341cu },      { "aigue-marine", 0xff5fd3c8u },
    { "pourpre", 0xff9b2fa0u },       { "cramoisi", 0xffb8143cu },
    { "turquoise", 0xff0f9d8au },     { "pourpre-violet", 0xff8a3aafu },
    { "rouge-orange", 0xffea5d21u },  { "cyan-bleu", 0xff2fb4e8u },
    { "violet-rouge", 0xffb0306fu },  { "orange-cramoisi", 0xffd9472au },
    { "bleu clair", 0xff4fc3f7u },    { "rouge-violet", 0xffb0306fu },
    { "orange", 0xfff08a24u },        { "bleu blanchâtre", 0xffbfe3f5u },
    { "rose", 0xffe0409au },          { "orange rosé", 0xfff5986au },
    { "bleu pâle", 0xff9ccbe8u },     { "agate", 0xffa08a78u },
    { "jaune-orange", 0xfff8af30u },  { "bleu", 0xff2f7fd8u },
    { "acier", 0xff8a96a8u },         { "or", 0xffe8b923u },
    { "bleu vif", 0xff2f5fe8u },      { "acier bleuté", 0xff6f7f98u },
    { "jaune", 0xffffd43bu },         { "bleu indigo", 0xff34409eu },
    { "brun", 0xff8a5a2bu },          { "jaune-vert-or", 0xffc8c83au },
    { "outremer", 0xff2a3fc8u },      { "gris", 0xff8e9099u },
    { "jaune-vert", 0xffa8d23cu },    { "bleu profond", 0xff1c2c8cu },
    { "noir", 0xff141414u },          { "vert olive", 0xff808a2au },
    { "indigo", 0xff2b3a9eu },
};

struct WordPaletteRow
{
    const char* id;
    // The French text is also the translation key: it is only marked here, and name() translates
    // it.
    const char* frenchName;
    std::vector<const char*> words;
};

std::vector<ColourWordPalette> buildWordPalettes()
{
    // Each row has either seven or twelve words, and that count alone decides how
    // coloursFromWords() reads it. Every word must match an entry of wordTable letter for letter.
    const std::vector<WordPaletteRow> rows = {
        { "rainbow-red",
          MV_TRANSLATABLE ("Arc-en-ciel classique"),
          { "rouge", "orange", "jaune", "vert", "bleu", "indigo", "violet" } },
        { "scriabin",
          MV_TRANSLATABLE ("Clavier à lumières (Scriabine)"),
          { "rouge", "violet", "jaune", "acier", "bleu blanchâtre", "rouge foncé", "bleu vif", "orange rosé",
            "pourpre", "vert", "acier bleuté", "bleu pâle" } },
        { "castel",
          MV_TRANSLATABLE ("Castel"),
          { "bleu", "bleu-vert", "vert", "vert olive", "jaune", "jaune-orange", "orange", "rouge", "cramoisi",
            "violet", "agate", "indigo" } },
        { "newton",
          MV_TRANSLATABLE ("Newton"),
          { "violet", "rouge", "orange", "jaune", "vert", "bleu", "indigo" } },
        { "field",
          MV_TRANSLATABLE ("Field"),
          { "bleu", "pourpre", "rouge", "orange", "jaune", "jaune-vert", "vert" } },
        { "jameson",
          MV_TRANSLATABLE ("Jameson"),
          { "rouge", "rouge-orange", "orange", "jaune-orange", "jaune", "vert", "bleu-vert", "bleu",
            "bleu-pourpre", "pourpre", "pourpre-violet", "violet" } },
        { "seemann",
          MV_TRANSLATABLE ("Seemann"),
          { "carmin", "écarlate", "orange", "jaune-orange", "jaune", "vert", "bleu-vert", "bleu", "indigo",
            "violet", "brun", "noir" } },
        { "rimington",
          MV_TRANSLATABLE ("Rimington"),
          { "rouge foncé", "cramoisi", "orange-cramoisi", "orange", "jaune", "jaune-vert", "vert",
            "vert bleuté", "bleu-vert", "indigo", "bleu profond", "violet" } },
        { "bishop",
          MV_TRANSLATABLE ("Bishop"),
          { "rouge", "rouge-orange", "orange", "or", "jaune-vert-or", "jaune-vert", "vert", "aigue-marine",
            "bleu", "indigo", "violet", "violet-rouge" } },
        { "helmholtz",
          MV_TRANSLATABLE ("Helmholtz"),
          { "jaune", "vert", "bleu verdâtre", "cyan-bleu", "bleu indigo", "violet", "fin du rouge", "rouge",
            "rouge", "rouge", "rouge-orange", "orange" } },
    };

    std::vector<ColourWordPalette> palettes;
    palettes.reserve (rows.size());
    for (const auto& row : rows)
    {
        ColourWordPalette palette;
        // Copying the bare pointers is enough: they point to string literals, which outlive the
        // local rows.
        palette.id = row.id;
        palette.frenchName = row.frenchName;
        // The words pass through the same utf8() conversion as the table in namedColour(), so
        // accented words compare equal.
        for (const char* word : row.words)
            palette.words.push_back (utf8 (word));
        palettes.push_back (std::move (palette));
    }
    return palettes;
}

juce::Colour mixHalf (juce::Colour a, juce::Colour b) noexcept { return a.interpolatedWith (b, 0.5f); }
} // namespace

juce::Colour namedColour (const juce::String& word)
{
    // The words are kept as juce::Strings so that the comparison is the exact comparison of
    // two texts, accents included.
    static const std::vector<std::pair<juce::String, juce::Colour>> words = []
    {
        std::vector<std::pair<juce::String, juce::Colour>> list;
        for (const auto& row : wordTable)
            list.emplace_back (utf8 (row.word), juce::Colour (row.argb));
        return list;
    }();

    // A plain scan with no trimming or case folding: "Rouge" or "rouge " finds nothing and falls
    // through to the transparent colour.
    for (const auto& [text, colour] : words)
        if (text == word)
            return colour;
    return {};
}

std::array<juce::Colour, 12> twelveFromSeven (const std::array<juce::Colour, 7>& c) noexcept
{
    // There is no sharp between E and F, so c[2] and c[3] stand side by side at indices 4 and 5
    // with no mix. For "rainbow-red", C sharp is half of 0xffe0301e and half of 0xfff08a24, about
    // 0xffe85d21.
    return { c[0], mixHalf (c[0], c[1]), c[1], mixHalf (c[1], c[2]), c[2], c[3], mixHalf (c[3], c[4]),
             c[4], mixHalf (c[4], c[5]), c[5], mixHalf (c[5], c[6]), c[6] };
}

std::array<juce::Colour, 12> coloursFromWords (const std::vector<juce::String>& words)
{
    if (words.size() < 12)
    {
        // The braces make all seven slots transparent first, so a list of three words leaves F to
        // B at 0, and the mixes next to them are affected too. With nine words the last two are
        // ignored.
        std::array<juce::Colour, 7> whiteKeys{};
        for (size_t i = 0; i < std::min<size_t> (7, words.size()); ++i)
            whiteKeys[i] = namedColour (words[i]);
        return twelveFromSeven (whiteKeys);
    }

    std::array<juce::Colour, 12> colours{};
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = namedColour (words[i]);
    return colours;
}

// Translated at each call and not stored, so the list built once doesn't tie the names to the
// language of that moment.
juce::String ColourWordPalette::name() const { return i18n::translate (frenchName); }

const std::vector<ColourWordPalette>& colourWordPalettes()
{
    // The list lives until the program ends, so references into it and the id pointers may be
    // kept.
    static const std::vector<ColourWordPalette> list = buildWordPalettes();
    return list;
}

std::vector<juce::String> colourWordsOf (const juce::String& id)
{
    for (const auto& palette : colourWordPalettes())
        if (id == palette.id)
            return palette.words;
    return {};
}
} // namespace mv::keycolours
