#pragma once

/** The organ console's part of the main screen's status line: how many manuals and whether a
    pedalboard the learner has assigned. Message thread (it translates). */

#include "sound/organ/Console.h"

namespace mv::organ
{
struct ConsoleSummary
{
    int manuals = 0; // distinct manual divisions (great organ, swell, positive) assigned, 0 to 3
    bool pedal = false;
};

/** Counts each division once, however many keyboards or channels play it. */
ConsoleSummary consoleSummary (const Console& console);

/** "Orgue : 2 claviers + pédalier" and its shorter forms, translated; empty for no division. */
juce::String consoleLabel (ConsoleSummary summary);
} // namespace mv::organ
