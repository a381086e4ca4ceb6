#include "LuamNumbers.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace mv
{
namespace
{
locale_t cLocale()
{
    static const locale_t locale = newlocale (LC_ALL_MASK, "C", (locale_t) 0);
    return locale;
}
} // namespace

CNumberRead readCNumber (std::string_view text)
{
    // strtod needs a terminator; numbers are short, so the copy stays in the small buffer.
    const std::string copy (text);
    char* end = nullptr;
    const double value = strtod_l (copy.c_str(), &end, cLocale());
    return { value, (size_t) (end - copy.c_str()) };
}

double roundHalfEven (double value)
{
    if (!std::isfinite (value))
        return value;

    const double floor = std::floor (value);
    const double diff = value - floor;

    if (diff < 0.5)
        return floor;
    if (diff > 0.5)
        return floor + 1.0;

    return std::fmod (floor, 2.0) == 0.0 ? floor : floor + 1.0;
}
} // namespace mv
