#pragma once

/** Locale-free number reading and rounding for the Luam reader and writer.

    The format's rules are those of the C library's strtod in the "C" locale (leading white
    space, a sign, "inf", "nan", hexadecimal forms, "5." and ".5"); the process locale must not
    change them, so every reading goes through an explicit "C" locale. Any thread.
*/

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mv
{
struct CNumberRead
{
    double value = 0.0;
    size_t used = 0; // characters strtod consumed; 0 when nothing was a number
};

/** strtod of the text in the "C" locale. The text need not be null-terminated. */
CNumberRead readCNumber (std::string_view text);

/** Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). */
double roundHalfEven (double value);
} // namespace mv
