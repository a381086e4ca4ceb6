#include "app/mainscreen/PedalSplit.h"

#include <cstdlib>
#include <initializer_list>

namespace mv::organ
{
int snapPedalSplit (int note) noexcept
{
    // Distances in 64 bits: a note read from a damaged settings file may be any int.
    const auto distance = [note] (int split) { return std::llabs (static_cast<long long> (note) - split); };

    int chosen = 48;
    for (const int split : { 36, 41, 43, 48, 53 })
        if (distance (split) < distance (chosen))
            chosen = split;
    return chosen;
}
} // namespace mv::organ
