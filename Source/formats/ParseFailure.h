#pragma once

/** The one failure type of score import.

    Every refusal inside the score readers, the XML parse guard, the number parsers, the file
    and archive loading and the flattening is raised as a ParseFailure carrying the message the
    learner will see, already translated. It never leaves a reader: the entry points catch it
    through runImportGuarded() (ImportGuard.h) and report false plus the message. Any thread. */

#include <juce_core/juce_core.h>

#include <exception>

namespace mv::score
{
struct ParseFailure : std::exception
{
    explicit ParseFailure (juce::String text)
        : message (std::move (text))
    {
    }

    const char* what() const noexcept override { return message.toRawUTF8(); }

    juce::String message; // translated, shown as it is
};

/** Raises a ParseFailure with the (already translated) message. */
[[noreturn]] void fail (const juce::String& message);
} // namespace mv::score
