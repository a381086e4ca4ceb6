#pragma once

namespace mv::organ
{
/** The pedal split note nearest to a wanted one, among C2, F2, G2, C3 and F3 (36, 41, 43, 48,
    53); a tie keeps the lower of the two, and C3 stands when nothing is nearer. */
int snapPedalSplit (int note) noexcept;
} // namespace mv::organ
