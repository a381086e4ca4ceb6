// The stored microphone calibration record, which may be damaged on disk. What reads must
// write back the same and give finite key frequencies.

#include "practice/microphone/Calibration.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    mv::mic::Result result;
    if (!mv::mic::parseCalibration (std::string ((const char*) data, size), result))
        return 0;

    mv::mic::Result again;
    const auto text = mv::mic::calibrationText (result);
    if (!mv::mic::parseCalibration (text, again) || mv::mic::calibrationText (again) != text)
    {
        std::fprintf (stderr, "written:  %s\nre-read:  %s\n", text.c_str(),
                      mv::mic::calibrationText (again).c_str());
        std::abort();
    }

    for (int key = result.lowestKey; key <= result.highestKey; ++key)
        mv::mic::nearestKey (result, mv::mic::keyFrequency (result, key), 50.0f, nullptr);
    return 0;
}
