// Reads the bullet lines of a library credits file ("CREDITS.txt") from arbitrary bytes and
// checks that every line of the result is a bullet and that reading it again as a file of
// "- " lines gives the same text.

#include "settings/CreditsPanel.h"

#include "i18n/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string_view bytes (reinterpret_cast<const char*> (data), size);
    const auto bullets = mv::CreditsPanel::bulletsOf (bytes);

    juce::StringArray lines;
    lines.addLines (bullets);
    const auto bullet = mv::utf8 ("• ");
    juce::String again;
    for (const auto& line : lines)
    {
        if (bullets.isNotEmpty() && !line.startsWith (bullet))
            std::abort();
        again << "- " << line.substring (bullet.length()) << "\n";
    }
    if (bullets.isNotEmpty())
    {
        const auto text = again.toStdString();
        if (mv::CreditsPanel::bulletsOf (text) != bullets)
            std::abort();
    }
    return 0;
}
