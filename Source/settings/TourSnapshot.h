#pragma once

/** Pictures of the guided tours for the help pages, made by the snapshot mode from the command
    line: any step of any tour, or the first-tour offer, drawn over its host window in the
    current UI language. The library tour is drawn over a library browser built for the
    picture. Message thread, before the message loop runs. */

#include "TourController.h"

namespace mv::tutorial
{
/** What the command-line words ask for. */
struct TourShot
{
    bool offer = false;          ///< "--tour-offer": the other two words are then ignored
    juce::String tourId{ "t1" }; ///< after "--tour"
    int step = 1;                ///< after "--tour-step", counted among the available steps from 1
};

/** True when the words hold "--tour" or "--tour-offer". */
bool isTourSnapshot (const juce::StringArray& words);

/** The words read: one pair of surrounding quotes removed; a word given last takes the
    default; a step below 2, or not a number, is 1. */
TourShot readTourWords (const juce::StringArray& words);

/** Starts the tour on the host through the controller, moves on to the step'th available step
    (or past the end, when there are fewer) and places the spotlight. */
Overlay* prepareTourSnapshot (Controller& controller, juce::Component& host, const Tour& tour, int step);

/** The picture the words ask for, at scale 1: the main screen with the offer or a tour step,
    or a library browser of 980 x 680 with a step of the library tour. An invalid image when
    the tour does not exist, or when its window cannot be built here (the import review). */
juce::Image snapshot (juce::Component& mainScreen, Controller& controller, const juce::StringArray& words);
} // namespace mv::tutorial
