#pragma once

/** Which songs the score editor may take: the learner's own files, and library pieces whose
    licence leaves them free to change. The same rule shows or hides the main screen's edit
    button. Pure; any thread. */

#include <juce_core/juce_core.h>

#include <functional>

namespace mv
{
/** Allowed for a learner's file, for an identifier starting with "user:" (a piece of the
    learner's folder), and for a "library:" piece whose licence (licenceOf of the path after
    "library:") is a public-domain one (isPublicDomainLicence). Refused otherwise: built-in and
    collection songs, songs without identifier, and library pieces when licenceOf is empty. */
bool songIdAllowsEditing (const juce::String& id, bool learnerFile,
                          const std::function<juce::String (const juce::String&)>& licenceOf);
} // namespace mv
