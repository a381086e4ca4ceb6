#pragma once

// Shared by the settings dialog tests: a recorder installed on all 26 change callbacks, a
// few ways of acting as the learner would, and access to call-out boxes on the private X
// server.

#include "settings/SettingsPanel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace settingstest
{
/** Counts every callback of a panel by name and keeps the last value each one reported. */
struct Reports
{
    std::map<std::string, int> calls;
    juce::String palette, instrument, midiOutput;
    mv::keycolours::CustomColours colours;
    int note = -1;
    bool flag = false;
    mv::NoteWriting writing = mv::NoteWriting::simple;

    int total() const
    {
        int sum = 0;
        for (const auto& [name, count] : calls)
            sum += count;
        return sum;
    }

    int count (const std::string& name) const
    {
        const auto found = calls.find (name);
        return found == calls.end() ? 0 : found->second;
    }

    /** "onShowFingersChanged x1" and so on, for failure messages. */
    std::string summary() const
    {
        std::string text;
        for (const auto& [name, n] : calls)
            text += name + " x" + std::to_string (n) + " ";
        return text;
    }

    void install (mv::SettingsPanel& p)
    {
        auto hit = [this] (const char* name) { ++calls[name]; };
        p.onPaletteChanged = [=, this] (const juce::String& id) { hit ("onPaletteChanged"), palette = id; };
        p.onCustomColoursChanged = [=, this] (const mv::keycolours::CustomColours& c)
        { hit ("onCustomColoursChanged"), colours = c; };
        p.onPreviewNote = [=, this] (int n) { hit ("onPreviewNote"), note = n; };
        p.onShowNoteNamesChanged = [=, this] (bool on) { hit ("onShowNoteNamesChanged"), flag = on; };
        p.onNoteWritingChanged = [=, this] (mv::NoteWriting w) { hit ("onNoteWritingChanged"), writing = w; };
        p.onNoteLettersChanged = [=, this] (bool on) { hit ("onNoteLettersChanged"), flag = on; };
        p.onEditorViewChanged = [=, this] (bool on) { hit ("onEditorViewChanged"), flag = on; };
        p.onEditorPaperChanged = [=, this] (bool on) { hit ("onEditorPaperChanged"), flag = on; };
        p.onChordOptionsChanged = [=] (const mv::ChordOptions&) { hit ("onChordOptionsChanged"); };
        p.onScoreOptionsChanged = [=] (const mv::solfege::ScoreOptions&) { hit ("onScoreOptionsChanged"); };
        p.onShowFingersChanged = [=, this] (bool on) { hit ("onShowFingersChanged"), flag = on; };
        p.onFunModeChanged = [=, this] (bool on) { hit ("onFunModeChanged"), flag = on; };
        p.onInstrumentChanged = [=, this] (const juce::String& id)
        { hit ("onInstrumentChanged"), instrument = id; };
        p.onPedalSplitChanged = [=] (bool, int) { hit ("onPedalSplitChanged"); };
        p.onConsoleChanged = [=] (const mv::organ::Console&) { hit ("onConsoleChanged"); };
        p.onLearnDivision = [=] (mv::organ::Division) { hit ("onLearnDivision"); };
        p.onCancelLearn = [=] { hit ("onCancelLearn"); };
        p.onSoundSourceChanged = [=] (int) { hit ("onSoundSourceChanged"); };
        p.onMidiOutputChanged = [=, this] (const juce::String& id)
        { hit ("onMidiOutputChanged"), midiOutput = id; };
        p.onMicListenChanged = [=] (bool) { hit ("onMicListenChanged"); };
        p.onPcLayoutChanged = [=] (mv::pckeys::Layout) { hit ("onPcLayoutChanged"); };
        p.onPcOctaveChanged = [=] (int, int) { hit ("onPcOctaveChanged"); };
        p.onSwapPcKeyboards = [=] { hit ("onSwapPcKeyboards"); };
        p.onMicCalibrated = [=] { hit ("onMicCalibrated"); };
        p.onAbout = [=] { hit ("onAbout"); };
        p.onClose = [=] { hit ("onClose"); };
    }
};

/** Lets posted messages (asynchronous change notifications, button clicks) arrive. */
inline void pump (int milliseconds = 15)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A click as the framework delivers it: posted, then handled. */
inline void click (juce::Button& button)
{
    button.triggerClick();
    pump();
}

/** The learner picking an item of a list's popup. */
inline void choose (juce::ComboBox& list, int itemId)
{
    list.setSelectedId (itemId, juce::sendNotificationSync);
}

/** The learner releasing the mouse on a component after pressing it there, without a drag. */
inline void clickAt (juce::Component& target, juce::Point<float> where, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), where, juce::ModifierKeys(),
                              juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target,
                              &target, now, where, now, 1, dragged);
    target.mouseUp (e);
}

/** The panel as the screen would show it. */
inline juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

/** Resets the process-wide custom colours to their defaults for the length of a test. */
struct FreshCustomColours
{
    FreshCustomColours() { mv::keycolours::setCustomColours ({}); }
    ~FreshCustomColours() { mv::keycolours::setCustomColours ({}); }
};

/** Call-out boxes open on the desktop (private X server only). */
inline std::vector<juce::CallOutBox*> openCallOuts()
{
    std::vector<juce::CallOutBox*> boxes;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            boxes.push_back (box);
    return boxes;
}

/** Closes every open call-out box and lets the framework delete it. */
inline void closeCallOuts()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    for (int i = 0; i < 50 && !openCallOuts().empty(); ++i)
        pump (5);
}

/** Starts the private X server and says whether the framework can open windows on it. */
::testing::AssertionResult haveScreen();
} // namespace settingstest
