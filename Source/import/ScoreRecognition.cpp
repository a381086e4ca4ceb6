#include "ScoreRecognition.h"

namespace mv
{
// No reading model is installed with the program yet: the driver that loads one answers here
// once it exists.
bool isScoreReadingAvailable() { return false; }
} // namespace mv
