// The main screen's organ: the set-up of an organ song when it is loaded, the registration
// events that change stops, manuals and expression as the lesson clock passes them, and the
// pedal split.

#include "MainComponent.h"
#include "PedalSplit.h"
#include "SongOrganRow.h"

#include <algorithm>

namespace mv
{
// Row -1 as the instrument means that no organ song is loaded, and -1 for a division means that it
// has no stop of its own. Both hands go back to manual 0.
void MainComponent::Registration::reset (int row)
{
    instrument = row;
    std::fill (std::begin (division), std::end (division), -1);
    rightManual = 0;
    leftManual = 0;
}

void MainComponent::applySongOrgan()
{
    const auto* learnerEntry = instruments::find (instrumentId);
    // Row 4 stands in when the learner's instrument id is not in the catalogue.
    const int learnerRow = learnerEntry != nullptr ? learnerEntry->index : 4;
    const auto& song = lesson.song;
    const auto organRow = organ::songOrganRow (song, organ::pianoSoundCatalog());

    organMode = organRow.has_value();
    const int row = organMode ? *organRow : learnerRow;
    // Keys are layered by manual only if the song itself moves the hands between manuals.
    noteRouter.organLayering =
        organMode
        && std::any_of (song.organEvents.begin(), song.organEvents.end(),
                        [] (const OrganEvent& e) { return e.kind == OrganEvent::manualsChange; });

    songOrganInstrument = organMode ? row : -1;
    registration.reset (songOrganInstrument);
    // Set here for both cases, since applyRegistration leaves the instrument alone when the
    // registration holds -1.
    setInstrumentIndex (row);

    applyRegistration();
    sound.setPedalIgnored (organMode);
    nextRegistrationEvent = 0;
    // A value this far back makes the next applyRegistrationEvents count as a restart, whatever
    // the position.
    lastRegistrationBeat = -1e9;
    updatePedalSplit();
}

// Sends the whole registration to the sound, divisions at -1 included, so that a division which
// lost its own stop is told so too.
void MainComponent::applyRegistration()
{
    if (registration.instrument >= 0)
        setInstrumentIndex (registration.instrument);
    for (int division = 0; division < organ::divisionCount; ++division)
        sound.setDivisionInstrument (division, registration.division[division]);
}

void MainComponent::resetRegistration()
{
    registration.reset (songOrganInstrument);
    applyRegistration();
    const auto& events = lesson.song.organEvents;
    // Expression returns to full only in songs that change it; in others the present level is left
    // untouched.
    if (std::any_of (events.begin(), events.end(),
                     [] (const OrganEvent& e) { return e.kind == OrganEvent::expressionChange; }))
        sound.setExpression (1.0f);
}

// Applies the events passed since the last call, each once. With events at beats 0, 4 and 8, a
// jump from 8 back to 2 resets the registration and replays only the event at 0. The events must
// be sorted by beat, as the scan stops at the first one not yet reached.
void MainComponent::applyRegistrationEvents()
{
    if (!organMode)
        return;
    const auto& events = lesson.song.organEvents;
    const double position = lesson.position;

    // Going back in time (a restart, a loop to the top) replays the registration from the start.
    const bool restart = position < lastRegistrationBeat - 1e-9 || lastRegistrationBeat < -1e8
                         || nextRegistrationEvent > events.size();
    if (restart)
        nextRegistrationEvent = 0;
    lastRegistrationBeat = position;

    // Positions before the start count as 0, so the events of beat 0 are already in place during
    // the count-in. The small margin absorbs rounding in the beat.
    const double reached = std::max (position, 0.0) + 1e-9;
    const size_t first = nextRegistrationEvent;
    while (nextRegistrationEvent < events.size() && events[nextRegistrationEvent].beat <= reached)
        ++nextRegistrationEvent;

    // The reset must come before the replay, or it would wipe out the events just applied.
    if (restart)
        resetRegistration();
    for (size_t i = first; i < nextRegistrationEvent; ++i)
        applyRegistrationEvent (events[i]);
}

void MainComponent::applyRegistrationEvent (const OrganEvent& event)
{
    switch (event.kind)
    {
        case OrganEvent::expressionChange:
            sound.setExpression (event.expression);
            return;

        case OrganEvent::manualsChange:
        {
            // The pedal is no manual: a hand never moves to it.
            const auto manualOf = [] (const juce::String& name, int current)
            {
                const auto division = organ::divisionFromName (name);
                return division.has_value() && *division != organ::Division::pedal
                           ? organ::divisionIndex (*division)
                           : current;
            };
            // An empty or unknown name leaves that hand on its current manual.
            registration.rightManual = manualOf (event.right, registration.rightManual);
            registration.leftManual = manualOf (event.left, registration.leftManual);
            applyRegistration();
            return;
        }

        case OrganEvent::presetChange:
        {
            const int row = organ::pianoSoundCatalog() (event.preset);
            // A preset without a row in the catalogue changes nothing, and neither does an unknown
            // manual name below.
            if (row < 0)
                return;
            if (event.manual.isNotEmpty())
            {
                const auto division = organ::divisionFromName (event.manual);
                if (!division.has_value())
                    return;
                registration.division[organ::divisionIndex (*division)] = row;
            }
            else
            {
                // A preset for the whole organ: the manuals follow it, the pedal keeps its own.
                registration.instrument = row;
                for (const auto manual :
                     { organ::Division::great, organ::Division::swell, organ::Division::positive })
                    registration.division[organ::divisionIndex (manual)] = -1;
            }
            applyRegistration();
            return;
        }

        default:
            return;
    }
}

void MainComponent::updatePedalSplit()
{
    const bool pedalPlayed =
        std::any_of (organConsole.bindings.begin(), organConsole.bindings.end(),
                     [] (const organ::Console::Binding& b) { return b.division == organ::Division::pedal; });
    // The split holds only in an organ song, when switched on, and when no bound keyboard plays
    // the pedal; -1 means no split. The sound, the lesson and the router must all get the same
    // value, or a low key would be pedal for one and manual for another.
    const int split = organMode && organPedalSplitOn && !pedalPlayed ? organPedalSplit : -1;
    sound.setPedalSplit (split);
    lesson.pedalSplit = split;
    noteRouter.pedalSplit = split;
}

void MainComponent::setOrganPedalSplit (bool on, int note)
{
    // Sounding notes are silenced under the old split, before a key can change sides.
    silenceAll();
    organPedalSplitOn = on;
    organPedalSplit = organ::snapPedalSplit (note);
    updatePedalSplit();
    fitKeyboardToSong (true);
}

int MainComponent::manualOfHand (int hand) const
{
    // Hand 1 is the left; any other value counts as the right.
    return hand == 1 ? registration.leftManual : registration.rightManual;
}

// Gives the manual a key should sound on, or -1 when it needs no separate one: without layering,
// below the split, or on manual 0. With a split at 50 and the left hand on manual 1, key 49 gives
// -1, and key 50 gives 1 if it belongs to the left hand.
int MainComponent::manualForNote (int note) const
{
    const int split = lesson.pedalSplit;
    if (!noteRouter.organLayering || (split >= 0 && note < split))
        return -1;
    const int manual = manualOfHand (handOfKey (note));
    return manual >= 1 && manual <= 2 ? manual : -1;
}
} // namespace mv
