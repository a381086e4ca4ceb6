#include "PublicDomainLicence.h"

#include "i18n/TextCharacters.h"

namespace mv
{
bool isPublicDomainLicence (const juce::String& licence)
{
    // The locale-free case table: the same answer under any locale, "PUBLİC DOMAİN" included.
    const auto folded = text::toLowerCase (text::trim (licence));
    for (const auto* free : { "cc0", "cc0 1.0", "cc0-1.0", "domaine public", "public domain" })
        if (folded == free)
            return true;
    return false;
}
} // namespace mv
