#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <clocale>

// Every test executable runs with a message manager (timers, async calls) and the program's
// character type, as the program itself does.
int main (int argc, char** argv)
{
    std::setlocale (LC_CTYPE, "C.UTF-8");
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
