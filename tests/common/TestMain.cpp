#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <clocale>
#include <cstdlib>

// Every test executable runs with a message manager (timers, async calls) and the program's
// character type, as the program itself does.
int main (int argc, char** argv)
{
    std::setlocale (LC_CTYPE, "C.UTF-8");
    // With no DISPLAY the framework falls back to ":0.0", which may well be the private Xvfb of
    // another test process, gone the moment that test ends (and this one with it). A name that
    // names no display keeps tests without a server of their own headless; tests that start
    // one point DISPLAY at it themselves.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == '\0')
        ::setenv ("DISPLAY", "headless", 1);
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
