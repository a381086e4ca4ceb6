#pragma once

/** Whether a piece's licence lets the learner edit it freely: the library browser's edit
    button and the main screen's editing rule share this one test. Pure; any thread. */

#include <juce_core/juce_core.h>

namespace mv
{
/** True when the licence text, trimmed at both ends and in lower case, is "cc0", "cc0 1.0",
    "cc0-1.0", "domaine public" or "public domain". */
bool isPublicDomainLicence (const juce::String& licence);
} // namespace mv
