/*
 * Decides from the identifier's prefix first, so a licence is looked up only for library pieces.
 */
#include "SongEditingRule.h"

#include "library/PublicDomainLicence.h"

namespace mv
{
bool songIdAllowsEditing (const juce::String& id, bool learnerFile,
                          const std::function<juce::String (const juce::String&)>& licenceOf)
{
    if (learnerFile || id.startsWith ("user:"))
        return true;
    // Calling an empty std::function would throw, so it is refused here.
    if (!id.startsWith ("library:") || !licenceOf)
        return false;
    return isPublicDomainLicence (licenceOf (id.fromFirstOccurrenceOf ("library:", false, false)));
}
} // namespace mv
