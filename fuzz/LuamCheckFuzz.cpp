// The editor's lexical Luam feature check over any text: it must end, never read past the
// text, and give each lost sign once.

#include "editor/LuamCheck.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto check = mv::editor::checkLuamFeatures (std::string_view ((const char*) data, size));

    for (int i = 0; i < check.lostSigns.size(); ++i)
        if (check.lostSigns.indexOf (check.lostSigns[i]) != i)
            __builtin_trap();
    return 0;
}
