#pragma once

// Fixtures for the recognition driver and import tests: pages of drawn grand staves, a
// stand-in for the reading models, a private folder for the imports and the fixture models.

#include "recognition/RecognitionDriver.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace recognitiontest
{
/** The tokens of one 3/4 measure: B♭4 quarter and E4 half in the right hand, C3 dotted half
    in the left (the fixture model's reading). */
extern const juce::String measureTokens;

/** A grey page of `systems` grand staves. Zero systems gives a page with a single stave. */
juce::Image grandStaffPage (int systems);

/** An RGB copy of a grey page, as JUCE's writers need (they misread single-channel images). */
juce::Image rgbCopy (const juce::Image& grey);

/** A PDF of `pages` A4 pages each holding `systemsPerPage` grand staves drawn as lines. */
std::string grandStaffPdf (int pages, int systemsPerPage);

/** Puts a stand-in in place of the models for its lifetime. `read` answers for each system in
    turn (with its index among all systems read by this stand-in); `installed` lists what is
    installed. Records the sources loaded and the releases. */
struct StandInModels
{
    using Read = std::function<bool (int call, juce::String& tokens, juce::String& error,
                                     const std::function<bool()>& cancelled)>;

    explicit StandInModels (Read read, bool printed = true, bool camera = true);
    ~StandInModels();

    std::vector<mv::OmrSource> loadedSources() const;

    Read read;
    std::atomic<bool> printedInstalled, cameraInstalled;
    std::atomic<int> calls{ 0 };
    std::atomic<int> releases{ 0 };
    std::function<void()> onRelease;
    mutable std::mutex mutex;
    std::vector<mv::OmrSource> loaded;
};

/** A reader that gives every system the fixture measure. */
StandInModels::Read alwaysReads();

/** Points $XDG_RUNTIME_DIR at a fresh folder for its lifetime, so imports write there. */
struct PrivateRuntimeFolder
{
    PrivateRuntimeFolder();
    ~PrivateRuntimeFolder();
    juce::File imports() const;
    juce::File folder;
    std::string previous;
    bool hadPrevious = false;
};

/** A folder holding "omr/zeus-grandstaff" (and "omr/zeus-camera" when asked) copied from the
    fixture model `name`, set as the model root for its lifetime; empty `folder` when the
    fixture models or the runtime are missing (`missing` says why). */
struct FixtureModelRoot
{
    FixtureModelRoot (const char* name, bool camera);
    ~FixtureModelRoot();
    juce::File folder;
    juce::String missing;
};

/** Lets posted messages arrive until `until` answers true or the time runs out. */
bool pumpUntil (const std::function<bool()>& until, int milliseconds = 10000);
} // namespace recognitiontest
