/*
 * Guides the user through calibrating a microphone to a piano: room noise, lowest key, highest
 * key, then reference keys, after which it goes on learning how single keys sound. The audio
 * callback only puts samples into a queue. The timer takes them out in portions, has the recorder
 * measure each one and feeds the reading to the calibration, whose state stepText and the drawing
 * methods then show. While no microphone is open, the timer slows down and looks for one. The
 * functions at the end put the panel into a single modal window and store the result when the user
 * saves.
 */
#include "MicCalibrationPanel.h"

#include "i18n/NoteNames.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "look/DialogPlacement.h"
#include "look/MirroredLayout.h"
#include "look/Theme.h"
#include "platform/SettingsKeys.h"
#include "practice/microphone/RecordingInput.h"
#include "text/ScriptText.h"
#include "views/KeyColours.h"

#include <algorithm>
#include <cmath>

namespace mv::mic
{
namespace
{
// The 88 keys of a full piano, 52 of them white. The drawing spans this range whatever keyboard
// size is chosen or measured, and whiteKeyCount must match the white keys in it or the keys no
// longer fill the width.
constexpr int firstKey = 21;
constexpr int lastKey = 108;
constexpr int whiteKeyCount = 52;

juce::String noMicrophoneText()
{
    return i18n::translate ("Aucun micro trouvé. Branche un micro (ou autorise l'accès au micro), puis "
                            "rouvre cette fenêtre.");
}

/** White keys from key 21 up to (not including) key. */
int whiteKeysBefore (int key)
{
    // Key 60, middle C, gives 23: the white keys 21 and 23, then seven in each of the three
    // octaves from 24 to 59.
    int count = 0;

    for (int k = firstKey; k < key; ++k)
        if (!keycolours::isBlackKey (k))
            ++count;

    return count;
}

// Rounds to the nearest whole number and a tie to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// Because it starts from floor, negative values work the same way: -2.5 has -3 below it, which is
// odd, so the result is -2.
int roundHalfToEven (float value)
{
    const double below = std::floor ((double) value);
    const double fraction = (double) value - below;

    if (fraction > 0.5)
        return (int) below + 1;

    if (fraction < 0.5)
        return (int) below;

    return std::fmod (below, 2.0) == 0.0 ? (int) below : (int) below + 1;
}

void setUpLabel (juce::Label& label, float height, juce::Justification justification)
{
    label.setFont (juce::Font (height));
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, theme::textOnDark);
}

/** Takes up to size pixels from the left (or right) of the row; never more than is left. */
juce::Rectangle<int> takeLeft (juce::Rectangle<int>& row, int size)
{
    return row.removeFromLeft (std::min (size, row.getWidth()));
}

juce::Rectangle<int> takeRight (juce::Rectangle<int>& row, int size)
{
    return row.removeFromRight (std::min (size, row.getWidth()));
}

juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int size)
{
    return area.removeFromTop (std::min (size, area.getHeight()));
}

juce::Rectangle<int> takeBottom (juce::Rectangle<int>& area, int size)
{
    return area.removeFromBottom (std::min (size, area.getHeight()));
}

/** Ink on a key, unless the key is so dark that paper reads better. */
juce::Colour captionColour (juce::Colour key)
{
    return keycolours::contrastRatio (key, theme::ink) >= keycolours::contrastRatio (key, theme::paper)
               ? theme::ink
               : theme::paper;
}

// Maps -80 dB to 0 and 0 dB to 1, so -40 dB sits at 0.5. Levels outside that span are held at the
// ends.
float clampFraction (float level) { return juce::jlimit (0.0f, 1.0f, (level + 80.0f) / 80.0f); }
} // namespace

// Builds a panel at the first step; a stored calibration is only summed up in a line of text, not
// used as a starting point. With openAudio false neither a device nor the timer is started, and
// the controls still work.
MicCalibrationPanel::MicCalibrationPanel (const keycolours::Palette& keyPalette,
                                          const Result* storedCalibration, bool openAudio,
                                          MicInput::DeviceTypeFactory deviceType)
    : palette (keyPalette)
    , audioOpened (openAudio)
    , queue ((size_t) queueSize, 0.0f)
{
    calibration.reset();

    // Gives all labels one common style first; the lines below then override it for single ones,
    // so they have to come after this loop.
    for (auto* label : { &title, &instruction, &feedback, &stored, &microphoneLabel, &keyboardLabel })
    {
        setUpLabel (*label, 15.0f, juce::Justification::topLeft);
        addAndMakeVisible (*label);
    }

    title.setFont (juce::Font (20.0f, juce::Font::bold));
    title.setText (i18n::translate ("Calibrer le micro (piano sans MIDI)"), juce::dontSendNotification);
    instruction.setFont (juce::Font (17.0f));
    stored.setFont (juce::Font (13.0f));
    stored.setColour (juce::Label::textColourId, theme::mutedOnDark);
    stored.setText (storedCalibration != nullptr && storedCalibration->calibrated
                        ? i18n::translate ("Calibration enregistrée :") + " "
                              + calibrationSummary (*storedCalibration)
                        : i18n::translate ("Pas encore de calibration : l'appli suppose un piano de 88 "
                                           "touches accordé au la 440 Hz."),
                    juce::dontSendNotification);

    microphoneLabel.setText (i18n::translate ("Micro :"), juce::dontSendNotification);
    keyboardLabel.setText (i18n::translate ("Mon clavier :"), juce::dontSendNotification);
    microphoneLabel.setJustificationType (juce::Justification::centredRight);
    keyboardLabel.setJustificationType (juce::Justification::centredRight);

    // Shown while no preset is selected, when the range comes from the keys the user plays. Preset
    // ids are the index plus one, which keyboardSizeChosen undoes.
    keyboardSize.setTextWhenNothingSelected (i18n::translate ("taille mesurée"));
    const auto& presets = keyboardPresets();

    for (size_t i = 0; i < presets.size(); ++i)
        keyboardSize.addItem (i18n::translateWithArgs ("%1 touches", { juce::String (presets[i].keys) }),
                              (int) i + 1);

    keyboardSize.onChange = [this] { keyboardSizeChosen(); };
    microphones.onChange = [this] { microphoneChosen(); };
    addAndMakeVisible (microphones);
    addAndMakeVisible (keyboardSize);

    restartButton.setButtonText (i18n::translate ("Recommencer"));
    skipButton.setButtonText (i18n::translate ("Passer cette touche"));
    skipButton.setTooltip (i18n::translate ("Pour une touche muette ou cassée : on passe à la suivante."));
    saveButton.setButtonText (i18n::translate ("Enregistrer"));
    saveButton.setColour (juce::TextButton::buttonColourId, theme::accent);
    closeButton.setButtonText (i18n::translate ("Fermer"));

    restartButton.onClick = [this] { restart(); };
    skipButton.onClick = [this]
    {
        calibration.skipKey();
        // The labels follow the calibration only when stepText is called, so a handler that
        // changes it has to call it.
        stepText();
    };
    saveButton.onClick = [this]
    {
        // The panel stores nothing itself: whoever sets onSave decides what becomes of the result.
        if (onSave)
            onSave (calibration.result());
    };
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };

    for (auto* button : { &restartButton, &skipButton, &saveButton, &closeButton })
        addAndMakeVisible (*button);

    // Names a test, a tour or an accessibility tool can find the controls by.
    title.setComponentID ("title");
    instruction.setComponentID ("instruction");
    feedback.setComponentID ("feedback");
    stored.setComponentID ("stored");
    microphones.setComponentID ("microphones");
    keyboardSize.setComponentID ("keyboardSize");
    restartButton.setComponentID ("restart");
    skipButton.setComponentID ("skip");
    saveButton.setComponentID ("save");
    closeButton.setComponentID ("close");

    if (audioOpened)
        openMicrophone (std::move (deviceType));

    // After the microphone has been tried, because the texts and the enabled buttons depend on
    // whether one was found.
    stepText();
}

// The audio thread writes into fifo and queue, so the callback has to be detached while these
// members still exist. The timer goes first, so that no tick can come in between.
MicCalibrationPanel::~MicCalibrationPanel()
{
    stopTimer();

    if (audioOpened)
    {
        deviceManager.removeAudioCallback (this);
        deviceManager.closeAudioDevice();
    }
}

// Opens the default input and fills the list of microphones. A device type handed in comes first,
// then one from the environment; if both are empty, the system's own types are used.
void MicCalibrationPanel::openMicrophone (MicInput::DeviceTypeFactory deviceType)
{
    if (!deviceType)
        deviceType = recordingInputFromEnvironment();

    // A type added before the first scan replaces the system's types.
    if (deviceType)
        deviceManager.addAudioDeviceType (deviceType());

    // One input channel, no outputs and no saved state, falling back to the default device.
    const auto error = deviceManager.initialise (1, 0, nullptr, true, {}, nullptr);
    // Both tests are needed, since an empty error text does not by itself mean that a device is
    // open.
    microphoneMissing = error.isNotEmpty() || deviceManager.getCurrentAudioDevice() == nullptr;
    // Registered even when no device could be opened: the manager keeps the callback, so a
    // microphone opened later through microphoneChosen is heard without registering again.
    deviceManager.addAudioCallback (this);

    if (auto* type = deviceManager.getCurrentDeviceTypeObject())
    {
        const auto names = type->getDeviceNames (true);

        for (int i = 0; i < names.size(); ++i)
            microphones.addItem (names[i], i + 1);

        if (!microphoneMissing)
        {
            const int index = names.indexOf (deviceManager.getAudioDeviceSetup().inputDeviceName);

            // Silent, because a notification would run microphoneChosen and reopen the device that
            // has just been opened.
            if (index >= 0)
                microphones.setSelectedId (index + 1, juce::dontSendNotification);
        }
    }

    followMicrophone();
}

void MicCalibrationPanel::followMicrophone()
{
    // Only sound from a microphone moves anything here: with none open, the window left alone
    // wakes only to look for one, as the sound system tells nothing when one is plugged in.
    const int interval = microphoneMissing ? 2000 : readingInterval;
    // A stopped timer reports an interval of 0, so the first call starts it. Later calls with the
    // same interval leave it running, where starting it again would put off the next tick.
    if (getTimerInterval() != interval)
        startTimer (interval);
}

bool MicCalibrationPanel::isListening() const
{
    return audioOpened && deviceManager.getCurrentAudioDevice() != nullptr;
}

// Changes only the input in the current setup and opens it. The steps already done are kept. If
// opening fails, microphoneMissing slows the timer down again and stepText shows the message for a
// missing microphone.
void MicCalibrationPanel::microphoneChosen()
{
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.inputDeviceName = microphones.getText();
    setup.useDefaultInputChannels = true;
    const auto error = deviceManager.setAudioDeviceSetup (setup, true);
    microphoneMissing = error.isNotEmpty() || deviceManager.getCurrentAudioDevice() == nullptr;
    followMicrophone();
    stepText();
}

void MicCalibrationPanel::keyboardSizeChosen()
{
    const int id = keyboardSize.getSelectedId();
    const auto& presets = keyboardPresets();

    // Id 0 means that no preset is selected; the measured range then stays as it is.
    if (id < 1 || id > (int) presets.size())
        return;

    const auto& preset = presets[(size_t) id - 1];
    calibration.setKeyboardRange (preset.lowestKey, preset.highestKey);
    stepText();
}

void MicCalibrationPanel::restart()
{
    calibration.reset();
    recorder.clear();
    // Back to "taille mesurée", since the reset calibration has no chosen range any more. The
    // microphone stays open and time goes on counting.
    keyboardSize.setSelectedId (0, juce::dontSendNotification);
    stepText();
}

juce::String MicCalibrationPanel::centsText (float cents)
{
    // The sign is taken from the rounded value, so 0.3 reads "0 cents" and not "+0 cents", while
    // 3.4 reads "+3 cents" and -2.6 reads "-3 cents".
    const int rounded = roundHalfToEven (cents);
    return (rounded > 0 ? "+" : "") + juce::String (rounded) + " cents";
}

// Rewrites the labels and enables the controls from the calibration's state and microphoneMissing.
// It keeps no state of its own, so it can be called at any time, and must be called after either
// of them changes.
void MicCalibrationPanel::stepText()
{
    const int step = calibration.getStep();
    juce::String text;

    switch (step)
    {
        case Calibrator::roomNoise:
            text =
                i18n::translate ("Étape 1 sur 4 : silence. Ne joue rien pendant quelques secondes, j'écoute "
                                 "le bruit de la pièce.");
            break;
        case Calibrator::lowestKey:
            text =
                i18n::translate ("Étape 2 sur 4 : joue la touche la plus grave de ton piano (tout à gauche). "
                                 "En couleur : la plus grave des claviers courants.");
            break;
        case Calibrator::highestKey:
            text = i18n::translate (
                "Étape 3 sur 4 : joue la touche la plus aiguë de ton piano (tout à droite).");
            break;
        case Calibrator::referenceKeys:
            // The index counts from 0, so the first of five reference keys is shown as 1 out of 5.
            text = i18n::translateWithArgs (
                "Étape 4 sur 4 : joue la touche en couleur, une fois, puis lâche-la (la %1 sur %2).",
                { juce::String (calibration.getReferenceIndex() + 1),
                  juce::String ((int) calibration.getReferenceKeys().size()) });
            break;
        default:
            text =
                i18n::translate ("Calibration terminée.") + " " + calibrationSummary (calibration.result());
            break;
    }

    // With no microphone, no step can be done: the window says only that, and how to get one.
    const bool missing = audioOpened && microphoneMissing;
    instruction.setText (missing ? juce::String() : text, juce::dontSendNotification);

    // A negative last key means that none has been heard yet; the name is then left empty.
    const auto heardName =
        calibration.getLastKey() >= 0 ? noteNameWithOctave (calibration.getLastKey()) : juce::String();
    juce::String message;

    switch (calibration.getStatus())
    {
        case Calibrator::noisyRoom:
            message =
                i18n::translate ("La pièce est bruyante : approche le micro du piano ou baisse le bruit, "
                                 "puis recommence si les notes ne sont pas reconnues.");
            break;
        case Calibrator::keyAccepted:
            message = i18n::translateWithArgs ("Entendu : %1 (%2).",
                                               { heardName, centsText (calibration.getLastCents()) });
            break;
        case Calibrator::notHeardWell:
            message = i18n::translate ("Je n'ai pas bien entendu. Rejoue la touche un peu plus fort.");
            break;
        case Calibrator::notTheColouredKey:
            message = i18n::translateWithArgs ("J'ai entendu %1 : ce n'est pas la touche en couleur.",
                                               { heardName });
            break;
        case Calibrator::notAnEndKey:
            message =
                i18n::translateWithArgs ("J'ai entendu %1 : ce n'est pas une touche du bout du clavier. "
                                         "Rejoue-la, ou choisis la taille de ton clavier dans la liste.",
                                         { heardName });
            break;
        default:
            break;
    }

    // Once done, the panel still learns what the learner's keys sound like, and the detector
    // knows the piano best with every key learnt: ask for all of them, one after another.
    if (step == Calibrator::done)
        message = i18n::translate ("Joue chaque touche, une à une, de la plus grave à la plus aiguë : plus "
                                   "j'en entends, mieux je connais ton piano.");

    // With no microphone nothing will ever be heard: say so rather than show an empty line.
    if (missing)
        message = noMicrophoneText();

    // A status with no text of its own leaves the previous message standing; only noStatus empties
    // the line.
    if (message.isNotEmpty() || calibration.getStatus() == Calibrator::noStatus)
        feedback.setText (message, juce::dontSendNotification);

    // Saving waits for the last step, and skipping ends there. The keyboard size can be chosen
    // only once the room noise has been measured.
    saveButton.setEnabled (!missing && step == Calibrator::done);
    skipButton.setEnabled (!missing && step != Calibrator::done);
    restartButton.setEnabled (!missing);
    keyboardSize.setEnabled (!missing && step != Calibrator::roomNoise);
    // An empty list would open onto nothing to choose.
    microphones.setVisible (microphones.getNumItems() > 0);
    microphoneLabel.setVisible (microphones.isVisible());
}

void MicCalibrationPanel::analyseReading (const Calibrator::Reading& reading)
{
    lastLevel = reading.levelDb;
    // The state before the reading is kept so that it can be compared after feed, which may move
    // the calibration to another step, status or key.
    const int step = calibration.getStep();
    const int status = calibration.getStatus();
    const int referenceIndex = calibration.getReferenceIndex();
    const int lastKeyHeard = calibration.getLastKey();

    calibration.feed (reading);

    // Cleared for each reading, so the outline on the keyboard and the name in the meter vanish as
    // soon as the sound is too weak or unclear. heardCents is read only while heard is 0 or more.
    heard = -1;

    if (reading.levelDb > calibration.result().thresholdDb && reading.clarity >= Calibrator::minimumClarity)
    {
        // Any key of any piano: the learner sees what was heard even outside the range.
        auto anyKey = calibration.result();
        // Only the copy is widened; the range held by the calibration stays as measured or chosen.
        anyKey.lowestKey = 0;
        anyKey.highestKey = 127;
        heard = nearestKey (anyKey, reading.pitchHz, 50.0f, &heardCents);
    }

    // Spares rewriting every label at each reading when nothing they show has moved on. During the
    // room noise step they are rewritten each time. The repaint below is needed regardless,
    // because the level changes with every reading.
    if (calibration.getStep() != step || calibration.getStatus() != status
        || calibration.getReferenceIndex() != referenceIndex || calibration.getLastKey() != lastKeyHeard
        || calibration.getStep() == Calibrator::roomNoise)
        stepText();

    repaint();
}

void MicCalibrationPanel::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // The rate passes between threads through an atomic; timerCallback compares it with the
    // recorder's and prepares the recorder again when it differs.
    if (device != nullptr)
        sampleRate.store (device->getCurrentSampleRate());
}

// Runs on the audio thread, so it does no more than hand the samples over; measuring and drawing
// are left to timerCallback.
void MicCalibrationPanel::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                            int numInputChannels,
                                                            float* const* outputChannelData,
                                                            int numOutputChannels, int numSamples,
                                                            const juce::AudioIODeviceCallbackContext&)
{
    // Each tick reads what came since the last one; what does not fit is dropped.
    queueFirstInputChannel (fifo, queue, inputChannelData, numInputChannels, outputChannelData,
                            numOutputChannels, numSamples);
}

void MicCalibrationPanel::lookForMicrophone()
{
    auto* type = deviceManager.getCurrentDeviceTypeObject();
    if (type == nullptr)
        return;

    // The device type answers getDeviceNames from its last scan, so without a new one a microphone
    // just plugged in would not appear.
    type->scanForDevices();
    const auto names = type->getDeviceNames (true);
    juce::StringArray listed;
    for (int i = 0; i < microphones.getNumItems(); ++i)
        listed.add (microphones.getItemText (i));
    // An unchanged list ends the search here, so a listed microphone that would not open is not
    // tried again at every tick. The user can still choose it.
    if (names == listed)
        return;

    microphones.clear (juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        microphones.addItem (names[i], i + 1);
    if (!names.isEmpty())
    {
        // The first microphone that appears is the one to calibrate; the list can change it.
        microphones.setSelectedId (1, juce::dontSendNotification);
        // The selection above is silent, so the device is opened by this direct call, which also
        // brings the timer back to its faster interval on success.
        microphoneChosen();
    }
    // Also needed when the last microphone has gone: the list is then empty and has to be hidden.
    stepText();
    repaint();
}

void MicCalibrationPanel::timerCallback()
{
    // The sound system tells nothing when a microphone is plugged in: while there is none, each
    // tick (every two seconds) looks.
    if (audioOpened && microphoneMissing)
        lookForMicrophone();

    const double rate = sampleRate.load();

    // No device has started yet, so there is no rate to turn samples into time.
    if (rate <= 0.0)
        return;

    // Another microphone may run at another rate; the recorder has to know it before it gets
    // samples measured in it.
    if (recorder.sampleRate() != rate)
        recorder.prepare (rate);

    // One reading for each tick's worth of sound that came: on a busy machine a tick comes late,
    // and a single reading of the newest sound then would skip the readings of what came before
    // it. A short key's attack gives only a few clear pitches, and without them its key goes
    // unnamed and unkept. A few readings a tick at most, the last over all that is left: a
    // machine too slow for them all never falls behind, and the window still answers.
    const int tick = std::max (1, (int) std::lround (rate * readingInterval / 1000.0));
    int readings = 0;

    // The number of waiting samples is read once, so sound that arrives during the loop is left
    // for the next tick and the loop is sure to end.
    for (int waiting = fifo.getNumReady(); waiting > 0; ++readings)
    {
        // A portion is split off only if at least a whole one remains after it. With a tick of
        // 2400 and 6000 samples waiting, the first reading takes 2400 and the second the other
        // 3600, rather than leaving a short rest of 1200.
        const int count = waiting >= 2 * tick && readings + 1 < mostReadingsATick ? tick : waiting;
        keepSamples (count);
        // Time advances with the samples read, not with the clock, so readings made late in one
        // tick still lie as far apart as their sound did.
        time += count / rate;
        waiting -= count;

        const auto reading = recorder.measure (time);
        analyseReading (reading);

        // Comes after analyseReading, so the calibration passed in has already taken this reading
        // into account. The repaint shows the mark of a newly learnt key.
        if (recorder.record (reading, count, calibration) >= 0)
            repaint();
    }
}

void MicCalibrationPanel::keepSamples (int count)
{
    // A read that passes the end of the ring comes as two blocks, in order; otherwise the second
    // is empty. The scope marks the samples as read when it is destroyed, so it has to outlive
    // both appends.
    const auto scope = fifo.read (count);
    recorder.append (queue.data() + scope.startIndex1, scope.blockSize1);
    recorder.append (queue.data() + scope.startIndex2, scope.blockSize2);
}

//==================================================================================================
void MicCalibrationPanel::resized()
{
    const layout::MirrorWhenDone mirrored (*this);
    // At the window's 920 by 600 this leaves 880 by 568. The lines above the keyboard take 198 and
    // the button row with its gap 50, so the keyboard area gets 320.
    auto area = getLocalBounds().reduced (20, 16);

    auto top = takeTop (area, 30);
    title.setBounds (takeLeft (top, 440));
    microphones.setBounds (takeRight (top, 260));
    microphoneLabel.setBounds (takeRight (top, 80));
    takeTop (area, 4);
    stored.setBounds (takeTop (area, 20));
    takeTop (area, 10);
    instruction.setBounds (takeTop (area, 50));
    feedback.setBounds (takeTop (area, 44));
    takeTop (area, 6);
    meterArea = takeTop (area, 18);
    takeTop (area, 16);

    auto bottom = takeBottom (area, 34);
    takeBottom (area, 16);
    keyboardArea = area;

    // The left group takes its widths first, then the right one from the outside in, so in a
    // narrow panel the save button is the first to shrink. At 880 px the row uses 834.
    restartButton.setBounds (takeLeft (bottom, 130));
    takeLeft (bottom, 8);
    skipButton.setBounds (takeLeft (bottom, 180));
    takeLeft (bottom, 8);
    keyboardLabel.setBounds (takeLeft (bottom, 110));
    keyboardSize.setBounds (takeLeft (bottom, 150));
    closeButton.setBounds (takeRight (bottom, 110));
    takeRight (bottom, 8);
    saveButton.setBounds (takeRight (bottom, 130));
}

void MicCalibrationPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme::darkBackground);
    // Without a microphone there is no level to show and no key to ask for.
    if (audioOpened && microphoneMissing)
        return;
    drawLevelMeter (g, meterArea);
    drawKeyboard (g, keyboardArea);
}

void MicCalibrationPanel::drawLevelMeter (juce::Graphics& g, juce::Rectangle<int> area) const
{
    if (area.isEmpty())
        return;

    const auto box = area.toFloat();
    g.setColour (theme::ink);
    g.fillRoundedRectangle (box, 4.0f);

    const float threshold = calibration.result().thresholdDb;
    const float fraction = clampFraction (lastLevel);

    if (fraction > 0.0f)
    {
        // The bar changes colour at the same threshold that analyseReading uses before it names a
        // key, so the user can see when a note is loud enough.
        g.setColour (lastLevel > threshold ? theme::success : theme::mutedOnDark);
        g.fillRoundedRectangle (box.withWidth (fraction * box.getWidth()), 4.0f);
    }

    // Relies on the steps being numbered in order. Once the room has been measured, a mark 2 px
    // wide stands at the threshold: -50 dB lies at 0.375 of the width. Before that, a thin line
    // under the meter shows how far the measurement has got.
    if (calibration.getStep() >= Calibrator::lowestKey)
    {
        g.setColour (theme::warning);
        g.fillRect (juce::Rectangle<float> (box.getX() + clampFraction (threshold) * box.getWidth() - 1.0f,
                                            box.getY() - 3.0f, 2.0f, box.getHeight() + 6.0f));
    }
    else
    {
        g.setColour (theme::accent.withAlpha (0.6f));
        g.fillRect (juce::Rectangle<float> (box.getX(), box.getBottom() + 2.0f,
                                            calibration.progress() * box.getWidth(), 3.0f));
    }

    if (heard >= 0)
    {
        g.setColour (theme::textOnDark);
        g.setFont (juce::Font (13.0f));
        mv::text::drawText (g, noteNameWithOctave (heard) + "  " + centsText (heardCents),
                            area.reduced (8, 0), juce::Justification::centredRight, false);
    }
}

juce::Rectangle<float> MicCalibrationPanel::keyBounds (juce::Rectangle<float> area, int key)
{
    const float whiteWidth = area.getWidth() / (float) whiteKeyCount;
    // White keys are 6.5 times as long as wide, unless the area is lower, and stand on its bottom
    // edge. In an area of 880 by 320 they are about 17 by 110, which leaves about 210 px above
    // them for the arrows and names.
    const float whiteHeight = std::min (6.5f * whiteWidth, area.getHeight());
    const float top = area.getBottom() - whiteHeight;

    if (!keycolours::isBlackKey (key))
        return { area.getX() + (float) whiteKeysBefore (key) * whiteWidth, top, whiteWidth, whiteHeight };

    // A black key is centred on the line between its two white neighbours. Key 22 has one white
    // key before it, so it reaches from 0.7 to 1.3 white widths.
    const float boundary = area.getX() + (float) whiteKeysBefore (key + 1) * whiteWidth;
    return { boundary - 0.3f * whiteWidth, top, 0.6f * whiteWidth, 0.62f * whiteHeight };
}

juce::Colour MicCalibrationPanel::keyColour (int key, const std::vector<int>& targets) const
{
    // Tested first, so a key that is asked for keeps its palette colour even outside the range.
    if (std::find (targets.begin(), targets.end(), key) != targets.end())
        return keycolours::colourForNote (palette, key, 0, 0);

    const auto normal = keycolours::isBlackKey (key) ? theme::ink : theme::paper;
    const auto& range = calibration.result();

    // Keys outside the range are dimmed only from the reference step on, because before that the
    // two ends are still being found.
    if (calibration.getStep() >= Calibrator::referenceKeys
        && (key < range.lowestKey || key > range.highestKey))
        return normal.interpolatedWith (theme::mutedInk, 0.6f);

    return normal;
}

void MicCalibrationPanel::drawKeyboard (juce::Graphics& g, juce::Rectangle<int> bounds) const
{
    if (bounds.isEmpty())
        return;

    const auto area = bounds.toFloat();
    const auto targets = calibration.targetKeys();
    const auto& measured = calibration.result().keyCents;
    const float whiteWidth = area.getWidth() / (float) whiteKeyCount;
    const float keyboardTop = keyBounds (area, firstKey).getY();

    auto hasCents = [&] (int key)
    {
        return std::any_of (measured.begin(), measured.end(),
                            [key] (const KeyCents& k) { return k.key == key; });
    };
    auto dotDiameter = [] (const juce::Rectangle<float>& key)
    { return std::min (10.0f, 0.55f * key.getWidth()); };

    // White keys first, then black ones: the boxes overlap, and in a single pass a white key would
    // cover part of the black key before it.
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool black = pass == 1;

        for (int key = firstKey; key <= lastKey; ++key)
        {
            if (keycolours::isBlackKey (key) != black)
                continue;

            const auto box = keyBounds (area, key);
            g.setColour (keyColour (key, targets));

            if (black)
            {
                g.fillRect (box);
            }
            else
            {
                g.fillRect (box.reduced (0.5f, 0.0f));
                g.setColour (theme::faintInk);
                g.drawRect (box, 1.0f);
            }

            // A filled dot marks a key that counts in the measured tuning, a ring one whose sound
            // was learnt without that. The dot wins when both hold.
            if (hasCents (key))
            {
                const float d = dotDiameter (box);
                g.setColour (theme::success);
                // The top of the dot lies 1.7 diameters above the key's lower edge, which leaves
                // 0.7 of a diameter free beneath it.
                g.fillEllipse (box.getCentreX() - d / 2.0f, box.getBottom() - 1.7f * d, d, d);
            }
            else if (findKeySpectrum (recorder.spectra(), key) != nullptr)
            {
                // Heard and learnt, though not part of the tuning: a ring where the dot would be.
                const float d = dotDiameter (box);
                g.setColour (theme::success);
                // Drawn inwards by half of the 1.5 px stroke, so the ring's outer edge matches
                // that of a dot.
                g.drawEllipse (box.getCentreX() - d / 2.0f + 0.75f, box.getBottom() - 1.7f * d + 0.75f,
                               d - 1.5f, d - 1.5f, 1.5f);
            }

            // Drawn after the fill and the marks, so that the key being heard stays outlined over
            // them.
            if (key == heard)
            {
                g.setColour (black ? theme::textOnDark : theme::ink);
                g.drawRect (box.reduced (1.0f), 2.0f);
            }

            const bool target = std::find (targets.begin(), targets.end(), key) != targets.end();

            // Black keys are too narrow for a name and have only the one above their arrow. On
            // white keys the name ends where a dot would begin, so the two do not overlap.
            if (target && !black)
            {
                const float d = dotDiameter (box);
                const float nameBottom = box.getBottom() - 1.7f * d;
                const float nameHeight = std::min (16.0f, nameBottom - box.getY());
                g.setColour (captionColour (keyColour (key, targets)));
                g.setFont (juce::Font (std::min (12.0f, 0.55f * whiteWidth), juce::Font::bold));
                mv::text::drawText (g, i18n::noteName (key),
                                    box.withTop (nameBottom - nameHeight).withHeight (nameHeight),
                                    juce::Justification::centred, false);
            }
        }
    }

    // Middle C as a landmark.
    const auto middleC = keyBounds (area, 60);
    g.setColour (theme::textOnDark.withAlpha (0.7f));
    g.setFont (juce::Font (12.0f));
    mv::text::drawText (
        g, i18n::noteName (60) + "4",
        juce::Rectangle<float> (middleC.getX(), keyboardTop - 18.0f, 2.0f * whiteWidth, 16.0f),
        juce::Justification::centredLeft, false);

    for (int key : targets)
    {
        // keyBounds counts from key 21, so keys outside the drawn range have no place to point at.
        if (key < firstKey || key > lastKey)
            continue;

        const auto box = keyBounds (area, key);
        const float tipY = keyboardTop - 24.0f;
        const float centreX = box.getCentreX();
        juce::Path arrow;
        arrow.addTriangle (centreX - 9.0f, tipY - 16.0f, centreX + 9.0f, tipY - 16.0f, centreX, tipY);

        // Dark palette colours are lifted just enough to stand out from the background.
        g.setColour (keycolours::ensureContrast (theme::darkBackground,
                                                 keycolours::colourForNote (palette, key, 0, 0), 3.0));
        g.fillPath (arrow);
        g.setFont (juce::Font (16.0f, juce::Font::bold));
        mv::text::drawText (g, noteNameWithOctave (key),
                            juce::Rectangle<float> (centreX - 40.0f, tipY - 36.0f, 80.0f, 20.0f),
                            juce::Justification::centred, false);
    }
}

//==================================================================================================
namespace
{
juce::Component::SafePointer<juce::DialogWindow>& openWindow()
{
    // The pointer empties itself when the window is deleted, so nobody has to reset it and the
    // next call can open a new window.
    static juce::Component::SafePointer<juce::DialogWindow> window;
    return window;
}
} // namespace

void closeCalibrationWindow (juce::Component& panel)
{
    // The window was made modal with deletion on dismissal, so this also destroys it and the
    // panel. That happens later from the message loop, so the button handler that led here can
    // still return. A panel outside a dialog window is left alone.
    if (auto* dialog = panel.findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);
}

// Opens the window, or brings the open one to the front, in which case the new arguments are not
// used. onClosed is called after a save; closing without saving does not call it.
void openCalibrationWindow (juce::Component* parent, std::function<void()> onClosed,
                            MicInput::DeviceTypeFactory deviceType)
{
    if (auto* window = openWindow().getComponent())
    {
        window->toFront (true);
        window->grabKeyboardFocus();
        return;
    }

    // Opening a window without a screen ends the process inside the framework.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        juce::Logger::writeToLog ("Calibration window: no display");
        return;
    }

    const auto& keyPalette = keycolours::paletteOrDefault (settings::read (settings::keyPalette));
    Result storedCalibration;
    const bool readable =
        parseCalibration (settings::read (settings::micCalibration).toStdString(), storedCalibration);

    // The constructor only reads the stored calibration to write its text, so a pointer to this
    // local is enough. An unreadable setting is passed on as null, as if nothing had been stored.
    auto panel = std::make_unique<MicCalibrationPanel> (keyPalette, readable ? &storedCalibration : nullptr,
                                                        true, std::move (deviceType));
    panel->setSize (920, 600);

    juce::Component::SafePointer<MicCalibrationPanel> safePanel (panel.get());
    panel->onClose = [safePanel]
    {
        if (auto* p = safePanel.getComponent())
            closeCalibrationWindow (*p);
    };
    // The calibration and the key spectra are both written before onClosed, so a listener that
    // reloads them there gets the new ones. A failed spectra file is only logged, and the window
    // still closes.
    panel->onSave = [safePanel, onClosed] (const Result& result)
    {
        settings::write (settings::micCalibration, juce::String (calibrationText (result)));

        // The key spectra belong to this calibration: a new one replaces the old file, even
        // when it learnt none.
        if (auto* p = safePanel.getComponent())
            if (!writeKeySpectraFile (keySpectraFile(), p->keySpectra()))
                juce::Logger::writeToLog (utf8 ("Calibration du micro : impossible d'écrire ")
                                          + keySpectraFile().getFullPathName());

        if (onClosed)
            onClosed();

        // Looked up again rather than kept from above, because onClosed may have closed the window
        // and with it the panel.
        if (auto* p = safePanel.getComponent())
            closeCalibrationWindow (*p);
    };

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = i18n::translate ("Calibrer le micro");
    options.dialogBackgroundColour = theme::darkBackground;
    // The window owns the panel from here on and the unique_ptr is empty, which is why the size
    // and the callbacks are set beforehand.
    options.content.setOwned (panel.release());
    options.componentToCentreAround = parent;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;

    // The framework sizes the dialog for its own title bar before switching to the native one,
    // which would leave the content taller than asked: size it again, then show it.
    auto* dialog = options.create();
    dialog->setContentComponentSize (920, 600);
    dialog->centreAroundComponent (parent, dialog->getWidth(), dialog->getHeight());
    // The last argument has the window delete itself when it is dismissed, so nothing here needs
    // to free it.
    dialog->enterModalState (true, nullptr, true);
    keepOnScreen (*dialog);
    openWindow() = dialog;
}
} // namespace mv::mic
