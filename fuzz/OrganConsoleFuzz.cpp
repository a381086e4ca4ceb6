// The organ console setting, which may be damaged on disk. A console that reads must write
// back the same.

#include "sound/organ/Console.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto console = mv::organ::consoleFromJsonBytes (std::string_view ((const char*) data, size));
    if (mv::organ::consoleFromJson (mv::organ::consoleToJson (console)) != console)
        std::abort();

    for (const auto& binding : console.bindings)
        console.divisionFor (binding.device, binding.channel == 0 ? 1 : binding.channel);
    return 0;
}
