#pragma once

/** Shaped text as plain records: glyph ids of a font file placed on a line, in visual order.

    `ShapedLine` is one line of a text, shaped and ordered left to right as it is drawn;
    `TextStyle` says how a text is shaped (size, weight, language). Made by `shapeLine` and
    `layoutText`, drawn by `ScriptText`. Plain values: any thread.
*/

#include "text/UiFonts.h"

#include <string>
#include <vector>

namespace mv::text
{
struct TextStyle
{
    float height = 14.0f; // a JUCE font height: ascent plus descent, in pixels
    bool bold = false;
    juce::String language;    // the UI language: face choice, paragraph direction, shaping rules
    bool rightToLeft = false; // the paragraph direction of that language
    // Read a paragraph that holds no letter of the language's direction the other way: a
    // Latin title or an English credit line in an Arabic interface reads left to right, an
    // Arabic title in a French one right to left; any other paragraph keeps the language's
    // direction. For what the learner types or names, not for the interface's own sentences.
    bool directionFromText = false;
};

struct ShapedGlyph
{
    int face = 0;           // index into the line's face list
    unsigned int glyph = 0; // glyph id in that face's file (0 is ".notdef")
    float x = 0.0f;         // pen position from the line's left edge, offsets applied
    float y = 0.0f;         // offset from the baseline, down positive
    float advance = 0.0f;
    int cluster = 0; // index of the first character of its cluster in the line's text
    bool whitespace = false;
    bool rightToLeft = false; // its run is read right to left: the cluster starts at its right edge
    int style = 0;            // index of the style (span) its characters were shaped in
};

struct ShapedLine
{
    std::vector<ShapedGlyph> glyphs; // left to right as drawn
    float width = 0.0f;
    int start = 0, end = 0; // the characters of the paragraph text this line shows
    bool cut = false;       // ends in an ellipsis
};
} // namespace mv::text
