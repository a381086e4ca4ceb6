/*
 * Builds the user's message for a fault and throws it as Fail. The functions form a chain: a Lua
 * keyword is turned into a feature text, that into an "unsupported" message, and failAt adds the
 * line prefix and throws.
 */
#include "Fail.h"

#include "i18n/ProductName.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"

namespace mv
{
void failAt (int line, const juce::String& message)
{
    if (line <= 0)
        throw Fail{ message };

    throw Fail{ i18n::translateWithArgs ("Ligne %1 : %2", { juce::String (line), message }) };
}

void unsupportedLuamFeature (int line, const juce::String& feature)
{
    // The arguments are numbered, not taken in reading order: the text shows %2, the product,
    // before %1, the feature.
    failAt (line, i18n::translateWithArgs ("fonctionnalité Luam non prise en charge par %2 : %1",
                                           { feature, juce::String (productName) }));
}

void unsupportedLuaConstruct (int line, std::string_view keyword)
{
    const auto word = utf8 (keyword);

    // Each branch throws, so no else or return is needed; the last call gets the keywords that no
    // test matched.
    if (keyword == "local")
        unsupportedLuamFeature (line, i18n::translate ("variable locale (local)"));

    if (keyword == "for" || keyword == "while" || keyword == "repeat" || keyword == "until"
        || keyword == "in")
        unsupportedLuamFeature (line, i18n::translateWithArgs ("boucle (%1)", { word }));

    if (keyword == "if" || keyword == "then" || keyword == "else" || keyword == "elseif")
        unsupportedLuamFeature (line, i18n::translateWithArgs ("condition (%1)", { word }));

    if (keyword == "function")
        unsupportedLuamFeature (line, i18n::translate ("fonction (function)"));

    if (keyword == "return")
        unsupportedLuamFeature (line, i18n::translate ("return"));

    unsupportedLuamFeature (line, i18n::translateWithArgs ("instruction Lua (%1)", { word }));
}
} // namespace mv
