#pragma once

// Helpers shared by the Luam tests: run a reading step and get its failure message as UTF-8.

#include "song/luam/Fail.h"

#include <string>

namespace luamtest
{
/** The message of the Fail that f throws, or "(no failure)". */
template <typename Function>
std::string failureOf (Function&& f)
{
    try
    {
        f();
    }
    catch (const mv::Fail& fail)
    {
        return fail.message.toStdString();
    }
    return "(no failure)";
}

/** "Ligne n : message" as the reader writes it. */
inline std::string atLine (int line, const std::string& message)
{
    return "Ligne " + std::to_string (line) + " : " + message;
}

/** The unsupported-feature message for a feature text. */
inline std::string unsupported (int line, const std::string& feature)
{
    return atLine (line, "fonctionnalité Luam non prise en charge par Quenbrel Piano : " + feature);
}
} // namespace luamtest
