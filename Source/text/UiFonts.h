#pragma once

/** The typefaces the interface draws its texts with, chosen by UI language.

    Each language gets an ordered list of font files: its own face first (DejaVu Sans for the
    Latin, Greek, Cyrillic, Arabic and Hebrew languages, Loma for Thai, Droid Sans Fallback for
    Japanese and Chinese), then the other faces as fallbacks, so that a character the first face
    lacks is drawn by the next face that has it, never as an empty box. The files are the ones
    scripts/setup.sh installs; they are looked for where JUCE looks for fonts (JUCE_FONT_PATH,
    else the system and user font folders). A face whose file is missing is left out of the
    list; the list is empty only on a machine with none of them.

    Lists are built once per language and kept until the program ends. Any thread.
*/

#include "text/GlyphFace.h"

#include <memory>
#include <vector>

namespace mv::text
{
struct FaceList
{
    std::vector<GlyphFace::Ptr> faces;

    /** For each face, its JUCE font height for a text height: every face draws its letters at
        the em size DejaVu Sans has at that height (the faces' own line heights differ widely:
        Thai faces leave room for stacked marks). 1 for DejaVu Sans itself. */
    std::vector<float> heightFactors;

    float heightOf (size_t face, float textHeight) const { return textHeight * heightFactors[face]; }

    /** True when the first face is the file JUCE itself draws its default sans-serif font
        from (DejaVu Sans): JUCE's own drawing then gives the same glyphs for plain text. */
    bool startsWithFrameworkFace = false;
};

/** The faces for a language code ("ar", "th", "ja"...) in regular or bold weight. */
std::shared_ptr<const FaceList> uiFaces (const juce::String& languageCode, bool bold);

/** The font file with this name ("Loma.ttf") in the font folders, or a non-existent file. */
juce::File findFontFile (const juce::String& fileName);
} // namespace mv::text
