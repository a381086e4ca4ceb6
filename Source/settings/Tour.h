#pragma once

/** The fixed table of the four guided tours: what each step says and which control it points
    at. Texts are French sources, translated when shown; built once and never changed, so any
    thread may read it. */

#include <juce_core/juce_core.h>

#include <vector>

namespace mv::tutorial
{
/** The window a tour runs in. */
enum class Host
{
    mainScreen = 0,
    libraryBrowser = 1,
    importReview = 2
};

/** How a step may end besides the bubble's Next button (or Return). */
enum class Wait
{
    next = 0,
    note = 1,
    playback = 2
};

struct Step
{
    /** Target selector (see TargetSelector.h); empty when nothing is spotlit. UTF-8. */
    const char* target = "";
    /** French source of the bubble's bold opening words. UTF-8. */
    const char* title = "";
    /** French source of the rest of the sentence, after one space. UTF-8. */
    const char* text = "";
    Wait wait = Wait::next;
};

struct Tour
{
    const char* id = "";
    /** French source of the tour's name in the help menu. */
    const char* title = "";
    /** Help page below a language folder, without extension. */
    const char* helpPage = "";
    Host host = Host::mainScreen;
    std::vector<Step> steps;
};

/** The four tours, t1 to t4, in order. */
const std::vector<Tour>& tours();

/** The first tour whose id equals the given one exactly, else null. */
const Tour* findTour (const juce::String& id);
} // namespace mv::tutorial
