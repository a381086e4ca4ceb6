// Fuzz target: the settings file as the store reads it at start. Any bytes are read or
// refused with a reason, quickly and without following anything they name; what is read
// writes out as a file that reads back to the same values.
#include "platform/SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    namespace settingsfile = mv::settingsfile;
    const auto contents = settingsfile::parse (std::string_view ((const char*) data, size));
    if (!contents.ok())
    {
        if (contents.values.size() != 0) // a refused file gives no value at all
            std::abort();
        return 0;
    }

    const auto written = settingsfile::format (contents.values);
    // Escaping may push a file near the cap past it; the store never holds such texts.
    if (written.getNumBytesAsUTF8() > settingsfile::maxBytes)
        return 0;
    const auto again = settingsfile::parse (written.toStdString());
    if (!again.ok() || again.values != contents.values)
        std::abort();
    return 0;
}
