// The organ console setting as a damaged or hand-edited settings file may hold it: any bytes,
// read as the program reads them, must never crash, and what is read must be written so that
// it reads back the same.

#include "i18n/Utf8Check.h"
#include "sound/OrganConsole.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = mv::checkedUtf8 (reinterpret_cast<const char*> (data), size);
    if (!text)
        return 0;

    const auto console = mv::organ::consoleFromJson (*text);
    if (mv::organ::consoleFromJson (mv::organ::consoleToJson (console)) != console)
        std::abort();
    return 0;
}
