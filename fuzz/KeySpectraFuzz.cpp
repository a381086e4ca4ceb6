// The learner's key spectra, kept in a companion file beside the settings that may be damaged
// on disk. What reads must write back the same, and the note detector's templates made from it
// must be finite.

#include "practice/microphone/KeySpectra.h"
#include "practice/microphone/KeyTemplates.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    mv::mic::KeySpectra spectra;
    if (!mv::mic::parseKeySpectra (std::string ((const char*) data, size), spectra))
        return 0;

    mv::mic::KeySpectra again;
    const auto text = mv::mic::keySpectraText (spectra);
    if (!mv::mic::parseKeySpectra (text, again) || mv::mic::keySpectraText (again) != text)
    {
        std::fprintf (stderr, "written:  %s\nre-read:  %s\n", text.c_str(),
                      mv::mic::keySpectraText (again).c_str());
        std::abort();
    }

    const mv::mic::PitchGrid grid (48000.0);
    const mv::mic::KeyTemplates templates (48000.0, 2048, grid, mv::mic::Result(), spectra);
    for (int column = 0; column < templates.columnCount(); ++column)
        if (!std::isfinite (templates.sum (column)))
            std::abort();
    return 0;
}
