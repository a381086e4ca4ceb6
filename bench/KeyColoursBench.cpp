// Cost of colouring notes: every view asks colourFor for every visible note at 60 Hz.
#include "views/KeyPalette.h"

#include <benchmark/benchmark.h>

namespace
{
/** A screenful of 2,000 notes across the keyboard, both hands, every finger. */
void colourAScreenful (benchmark::State& state)
{
    const auto& palette = mv::keycolours::palettes()[(size_t) state.range (0)];
    const auto key = mv::keycolours::keyContextFor (-3, true);
    for (auto _ : state)
    {
        juce::uint32 sum = 0;
        for (int i = 0; i < 2000; ++i)
            sum += mv::keycolours::colourFor (palette, 21 + i % 88, i % 3, i % 6, key).getARGB();
        benchmark::DoNotOptimize (sum);
    }
    state.SetLabel (palette.id);
    state.SetItemsProcessed (state.iterations() * 2000);
}
// rainbow (naturals), hands, fingers, rainbow-red (twelve), degrees
BENCHMARK (colourAScreenful)->Arg (0)->Arg (3)->Arg (6)->Arg (7)->Arg (19);
} // namespace
