// The main screen's choice of instrument, and the checks that tell the learner when the sample
// bank of the chosen piano failed to load and the spare piano sounds instead.

#include "MainComponent.h"
#include "i18n/Translation.h"

namespace mv
{
void MainComponent::setInstrument (const juce::String& id)
{
    const auto* entry =
        instruments::pick (id, [this] (const instruments::Entry& e) { return isInstrumentAvailable (e); });
    if (entry == nullptr)
        return;
    instrumentId = entry->identifier;
    // An organ song keeps its own registration until another song is loaded.
    if (organMode)
        return;
    sound.setInstrument (entry->index);
    scheduleSoundCheck();
}

void MainComponent::setInstrumentIndex (int row)
{
    if (row < 0 || row == sound.currentInstrument())
        return;
    sound.setInstrument (row);
    scheduleSoundCheck();
}

bool MainComponent::isInstrumentAvailable (const instruments::Entry& entry) const
{
    return sound.isAvailable (entry.index);
}

juce::String MainComponent::reducedBankInstrumentId() const
{
    constexpr int grandPianoRow = 4;
    if (sound.currentInstrument() != grandPianoRow || !sound.isReducedBank())
        return {};
    const auto* entry = instruments::at (grandPianoRow);
    return entry != nullptr ? entry->identifier : juce::String();
}

void MainComponent::scheduleSoundCheck()
{
    if (!interactive)
        return;
    showNotice ({});

    // A bank loads on its own thread and the engine falls back some time after a failure: look
    // early, and once more for a slow disk. The second look stays silent after the first spoke.
    // The timers are members: they die with the screen.
    earlySoundCheck.start (800, [this] { reportSoundCheck(); });
    lateSoundCheck.start (4000, [this] { reportSoundCheck(); });
}

void MainComponent::reportSoundCheck()
{
    const auto text = checkSoundLoaded();
    if (text.isEmpty() || (soundNotice.text.isNotEmpty() && !noticeExpired (soundNotice)))
        return;
    showNotice (text);
}

juce::String MainComponent::checkSoundLoaded() const
{
    if (!interactive)
        return {};
    const auto failure = sound.statusText();
    if (failure.isEmpty())
        return {};
    return i18n::translateWithArgs ("Ce piano n'a pas pu être chargé : %1. Piano de secours utilisé.",
                                    { failure });
}
} // namespace mv
