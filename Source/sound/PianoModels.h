#pragma once

/** The fifteen piano models of the piano engine: 0 to 2 are synthesised, 3 to 14 play from the
    sample bank in the named folder. Catalogue rows 0 to 14 use models 0 to 14. Static data;
    any thread.
*/

#include <array>

namespace mv
{
struct PianoModel
{
    const char* name;
    const char* bankFolder; // nullptr for the synthesised models
    const char* kind;       // "grand", "upright" or "electric"
};

constexpr int pianoModelCount = 15;

extern const std::array<PianoModel, pianoModelCount> pianoModels;

/** The model's row, or nullptr outside 0..14. */
const PianoModel* pianoModelAt (int model) noexcept;

/** True for the models whose kind is "electric" (their voices go through the electric buses). */
bool isElectricPianoModel (int model) noexcept;
} // namespace mv
