#pragma once

/** The four divisions of the organ: which keyboard (or the pedalboard) a pipe rank belongs to.

    The numbers are stored in the organ console settings and index the engine's divisions, so
    they must not change.
*/

namespace mv::organ
{
enum class Division
{
    great = 0,
    swell = 1,
    positive = 2,
    pedal = 3
};

constexpr int divisionCount = 4;

} // namespace mv::organ
