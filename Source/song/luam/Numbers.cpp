#include "Numbers.h"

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
    // Most numbers of a file are whole ticks and pitches: a run of up to 15 digits is a whole
    // number a double holds exactly, which is what strtod would give.
    if (!text.empty() && text.size() <= 15 && text.find_first_not_of ("0123456789") == std::string_view::npos)
    {
        int64_t whole = 0;
        for (const char c : text)
            whole = whole * 10 + (c - '0');
        return { (double) whole, text.size() };
    }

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
