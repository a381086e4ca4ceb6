#include "LibraryPieceTexts.h"

#include "i18n/Translation.h"
#include "i18n/Utf8.h"

#include <cmath>

namespace mv
{
namespace
{
// The shipped index names its own sources in French: these names are translated, the name of
// any other source is shown as written.
constexpr const char* shippedSourceNames[] = { MV_TRANSLATABLE ("Bibliothèque Quenbrel Piano"),
                                               MV_TRANSLATABLE ("Exercices Quenbrel Piano") };

juce::String sourceLabel (const juce::String& name)
{
    for (const auto* shipped : shippedSourceNames)
        if (name == utf8 (shipped))
            return i18n::translate (shipped);
    return name;
}

juce::String levelLabel (double level)
{
    const auto levelClass = levelFromDifficulty (level);
    return levelClass > 0 ? facetLabel (FacetKind::level, juce::String (levelClass)) : juce::String();
}
} // namespace

juce::String pieceRowSideText (const Library& library, const LibraryPiece& piece, bool withSource)
{
    juce::String source;
    if (withSource && piece.source != "pdmx")
    {
        const auto* found = library.findSource (piece.source);
        source = found != nullptr ? sourceLabel (found->name) : piece.source;
    }

    const auto level = levelLabel (piece.level);
    if (source.isNotEmpty() && level.isNotEmpty())
        return source + "   " + level;
    return source.isNotEmpty() ? source : level;
}

juce::String pieceDetailText (const LibraryPiece& piece)
{
    juce::StringArray labels;
    for (auto kind :
         { FacetKind::era, FacetKind::century, FacetKind::style, FacetKind::form, FacetKind::country })
        for (const auto& value : piece.facetValues ((int) kind))
            labels.add (facetLabel (kind, value));

    if (const auto level = levelLabel (piece.level); level.isNotEmpty())
    {
        // Exercises are graded 1 to 9: three steps within each class.
        const auto rounded = std::round (piece.level);
        if (piece.exercise && rounded >= 1.0 && rounded <= 9.0 && std::abs (piece.level - rounded) < 1e-6)
            labels.add (
                i18n::translateWithArgs ("%1 %2", { level, juce::String ((((int) rounded - 1) % 3) + 1) }));
        else
            labels.add (level);
    }

    // The catalogue writes its texts in French, like the program; the lesson card shows the
    // same texts translated, and so does this line, for pieces and exercises alike.
    const auto shown = [] (const juce::String& text) { return i18n::translate (text.toRawUTF8()); };

    juce::String text;
    if (piece.subtitle.isNotEmpty())
        text << shown (piece.subtitle) << "\n";
    if (piece.instructions.isNotEmpty())
        text << shown (piece.instructions) << "\n";
    text << labels.joinIntoString (utf8 (" · "));
    return text.trimEnd();
}
} // namespace mv
