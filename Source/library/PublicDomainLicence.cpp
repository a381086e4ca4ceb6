#include "PublicDomainLicence.h"

namespace mv
{
bool isPublicDomainLicence (const juce::String& licence)
{
    const auto folded = licence.trim().toLowerCase();
    for (const auto* free : { "cc0", "cc0 1.0", "cc0-1.0", "domaine public", "public domain" })
        if (folded == free)
            return true;
    return false;
}
} // namespace mv
