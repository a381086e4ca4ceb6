#pragma once

namespace mv
{
/** The product's title as messages and window titles show it. */
inline constexpr const char* productName = "Quenbrel Piano";
} // namespace mv
