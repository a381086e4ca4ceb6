#pragma once

// A main screen on clocks the test moves by hand, with no device of the machine: the input hub
// opens no MIDI device, no audio device plays the sound engine (its command ring keeps every
// message it was sent), and the computer keyboard listens to a display that does not exist.

#include "app/mainscreen/MainComponent.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace apptest
{
struct ClockedScreen
{
    double tickMs = 1000.0;
    juce::uint32 noticeMs = 5000;
    std::unique_ptr<mv::MainComponent> screen;

    explicit ClockedScreen (bool interactive)
    {
        mv::MainComponent::Options options;
        options.interactive = interactive;
        options.tickClock = [this] { return tickMs; };
        options.noticeClock = [this] { return noticeMs; };
        options.hubWithoutDevices = true;
        options.withoutAudioDevice = true;
        options.pcKeyboardDisplay = ":97";
        options.isForeground = [] { return true; };
        screen = std::make_unique<mv::MainComponent> (options);
        screen->setSize (1280, 800);
    }

    /** One tick, `ms` after the last one. */
    void tick (double ms = 1000.0 / 60.0)
    {
        tickMs += ms;
        screen->timerCallback();
    }

    /** Runs the message loop (timers, one-shot checks) for a while. */
    static void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }
};
} // namespace apptest
