#pragma once

/** Pictures of the guided tours for the help pages, made by the snapshot mode from the command
    line: any step of any tour, or the first-tour offer, drawn over its host window in the
    current UI language. The library tour is drawn over a library browser built for the
    picture, the import tour over an import review of a fixed sample result, so that no score
    has to be recognised. Message thread, before the message loop runs. */

#include "TourController.h"
#include "recognition/OmrResult.h"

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

/** The sample the import tour is drawn over: printed source, no MusicXML, zero statistics, a
    song "Exemple" (in the UI language) and two systems on page 0 at (40, 60) and (40, 320), each 1100 x 220, with
    the same RGB drawing (two staves of five lines, eight note heads on each) and the same
    sixteen notes (for i = 0..7 at beat i, one beat long: right hand 60 + 2 (i mod 4), left
    hand 48 - 2 (i mod 3)). The result's song holds both systems' notes, the second's 8 beats
    later. Any thread. */
OmrResult sampleImportResult();

/** The picture the words ask for, at scale 1: the main screen with the offer or a tour step, a
    library browser of 980 x 680 with a step of the library tour, or an import review of
    980 x 720 on sampleImportResult with a step of the import tour. An invalid image when the
    tour does not exist. */
juce::Image snapshot (juce::Component& mainScreen, Controller& controller, const juce::StringArray& words);
} // namespace mv::tutorial
