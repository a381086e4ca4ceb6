/*
 * Throws the message wrapped in a ParseFailure; control never returns.
 */
#include "ParseFailure.h"

namespace mv::score
{
void fail (const juce::String& message) { throw ParseFailure (message); }
} // namespace mv::score
