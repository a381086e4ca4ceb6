#pragma once

#include <cstdint>

namespace mv
{
/** Which of the two recognition models reads a file: `printed` ("zeus-grandstaff") for PDF
    files and whenever the camera model is missing, `camera` ("zeus-camera") for image files.
    The values index the model cache, so they stay 0 and 1. */
enum class OmrSource : std::uint8_t
{
    printed = 0,
    camera = 1,
};
} // namespace mv
