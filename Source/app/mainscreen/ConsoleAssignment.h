#pragma once

/** One assignment added to the organ console, as a MIDI learn adds it. Any thread (plain data). */

#include "sound/organ/Console.h"

namespace mv::organ
{
/** The console with the assignment appended last, after every assignment of the same division
    and every one of the same device and channel has given way to it: a division keeps one
    source and a device's channel feeds one division. Devices are told apart by identifier,
    never by name, because two keyboards of the same model share one name. */
Console withAssignment (Console console, const Console::Binding& assignment);
} // namespace mv::organ
