#include "Templates.h"

namespace mv
{
const std::vector<ChordTemplate>& basicChordTemplates()
{
    static const std::vector<ChordTemplate> templates{
        { "", { 0, 4, 7 } },     { "m", { 0, 3, 7 } },    { "dim", { 0, 3, 6 } }, { "aug", { 0, 4, 8 } },
        { "sus4", { 0, 5, 7 } }, { "sus2", { 0, 2, 7 } }, { "5", { 0, 7 } },
    };
    return templates;
}

const std::vector<ChordTemplate>& chordTemplates()
{
    static const std::vector<ChordTemplate> templates = []
    {
        auto all = basicChordTemplates();
        const std::vector<ChordTemplate> extended{
            { "7", { 0, 4, 7, 10 } },     { "maj7", { 0, 4, 7, 11 } },    { "m7", { 0, 3, 7, 10 } },
            { "m7b5", { 0, 3, 6, 10 } },  { "dim7", { 0, 3, 6, 9 } },     { "6", { 0, 4, 7, 9 } },
            { "m6", { 0, 3, 7, 9 } },     { "add9", { 0, 2, 4, 7 } },     { "madd9", { 0, 2, 3, 7 } },
            { "9", { 0, 2, 4, 7, 10 } },  { "maj9", { 0, 2, 4, 7, 11 } }, { "m9", { 0, 2, 3, 7, 10 } },
            { "7sus4", { 0, 5, 7, 10 } },
        };
        all.insert (all.end(), extended.begin(), extended.end());
        return all;
    }();
    return templates;
}
} // namespace mv
