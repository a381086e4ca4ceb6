#pragma once

/** One paragraph analysed for layout: bidirectional levels, script and face runs, and the
    advance of every character, from which lines are chosen and then shaped.

    Analysis, in logical order: FriBidi resolves the embedding level of every character with the
    paragraph direction of the UI language; HarfBuzz's Unicode tables give each character its
    script (common and inherited characters take the script around them); each character gets
    the first face of the list that has it (marks and spaces stay with the face before them,
    so a cluster is never split between fonts). Runs are maximal stretches of equal level,
    script and face; each is shaped once to learn the characters' advances and which of them
    start a cluster.

    `shape (a, b)` shapes the characters a to b again as one line: the runs cut to the line,
    each shaped with its direction, script and language, then put in visual order by the
    line's levels (the reversal rule of the bidirectional algorithm).

    A paragraph may mix styles (a bold title flowing into plain text): each character has the
    index of its style, whose faces, size and weight shape it; runs also end where the style
    changes. The paragraph direction is the first style's.

    Built and used by one thread at a time.
*/

#include "text/ShapedLine.h"

namespace mv::text
{
/** A style and the faces of its language and weight. */
struct StyledFaces
{
    TextStyle style;
    std::shared_ptr<const FaceList> faces;
};

class ShapedParagraph
{
public:
    ShapedParagraph (std::u32string text, const TextStyle&, std::shared_ptr<const FaceList>);
    /** styleOf holds one index into styles per character. */
    ShapedParagraph (std::u32string text, std::vector<StyledFaces> styles,
                     std::vector<unsigned char> styleOf);

    const std::u32string& text() const noexcept { return chars; }
    int size() const noexcept { return (int) chars.size(); }

    /** Width of the characters a to b on one line, trailing spaces left out. */
    float width (int a, int b) const;
    /** Characters a to b without the spaces that end them: where a line's text really ends. */
    int trimmedEnd (int a, int b) const;

    bool isClusterStart (int i) const { return i >= size() || clusterStart[(size_t) i]; }
    /** A line may begin at character i (after a space, around ideographs), i inside the text.
        In right-to-left text a Latin or number run does not break at its hyphens, nor a short
        parenthesised Latin group at all: their pieces would trade places across the lines. */
    bool canBreakBefore (int i) const;

    ShapedLine shape (int a, int b) const;

    /** The characters a to b followed by "…" in the style of the last of them (of a when the
        range is empty): the end of a line cut short. */
    ShapedParagraph withEllipsis (int a, int b) const;

    const std::vector<StyledFaces>& styleList() const noexcept { return styles; }

    /** The paragraph's direction as resolved: the first style's, or with `directionFromText` the
        other one for a text holding no letter of the first style's direction. */
    bool readsRightToLeft() const noexcept { return rightToLeft; }

private:
    struct Run
    {
        int start = 0, end = 0;
        int level = 0;
        unsigned int script = 0; // hb_script_t
        int face = 0;
        int style = 0;
    };

    void analyse();
    /** types: the bidirectional type of every character (FriBidiCharType). */
    void keepLeftToRightGroups (const std::vector<unsigned int>& types);
    void shapeRun (const Run&, int from, int to, ShapedLine& into, float& x) const;

    std::u32string chars;
    std::vector<StyledFaces> styles;
    std::vector<unsigned char> styleOf;
    std::vector<unsigned char> levels;
    bool rightToLeft = false;
    std::vector<Run> runs;
    std::vector<float> prefixWidth; // width of the first i characters
    std::vector<bool> clusterStart;
    std::vector<bool> unbroken; // no line begins at these characters; empty when none
};

bool isLineSpace (char32_t c);
} // namespace mv::text
