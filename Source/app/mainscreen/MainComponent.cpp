/*
 * Builds the practice screen and takes it down again. The constructors fill the members and hand
 * over to build, which creates the input hub and audio output for the interactive form, fills the
 * song list, connects widgets and views to this object with lambdas, restores the stored settings,
 * then selects the first song and starts the tick. The views get the shared lesson and scoring by
 * address, or ask for values through provider functions. What the note router decides comes back
 * through RouterTargets, which forwards it to the sound engine, the hub, the lesson or the keys.
 * The destructor undoes the registrations before the members go.
 */
#include "MainComponent.h"

#include "PedalSplit.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "library/SongCollections.h"
#include "look/Theme.h"
#include "platform/ProgramFolders.h"
#include "platform/SettingsKeys.h"
#include "platform/WindowRedraws.h"
#include "platform/XEventWake.h"
#include "practice/takes/Folders.h"
#include "song/Accidentals.h"
#include "song/BuiltInSongs.h"
#include "sound/InstrumentCatalogue.h"
#include "views/KeyColours.h"

#include <algorithm>
#include <cmath>

namespace mv
{
/** The router's targets: this screen's sound engine, input hub, lesson and keyboard view. */
class MainComponent::RouterTargets final : public NoteRouter::Targets
{
public:
    explicit RouterTargets (MainComponent& owner)
        : screen (owner)
    {
    }

    void noteOn (int note, float velocity) override { screen.sound.noteOn (note, velocity); }
    void noteOff (int note) override { screen.sound.noteOff (note); }
    void divisionNoteOn (int note, float velocity, organ::Division division) override
    {
        screen.sound.divisionNoteOn (note, velocity, division);
    }
    void divisionNoteOff (int note, organ::Division division) override
    {
        screen.sound.divisionNoteOff (note, division);
    }
    void setSustain (bool down) override { screen.sound.setSustain (down); }
    void setExpression (float amount) override { screen.sound.setExpression (amount); }
    void allNotesOff() override { screen.sound.allNotesOff(); }

    // The hub exists in the interactive form only; without it the piano calls here do nothing and
    // pianoOutputOpen answers false.
    void sendToPiano (int note, float velocity, bool on) override
    {
        if (screen.noteInput != nullptr)
            screen.noteInput->sendToPiano (note, velocity, on);
    }
    void releasePianoNotes() override
    {
        if (screen.noteInput != nullptr)
            screen.noteInput->releasePianoNotes();
    }
    void setAppSounding (int note, bool on) override
    {
        if (screen.noteInput != nullptr)
            screen.noteInput->setAppSounding (note, on);
    }
    bool pianoOutputOpen() override
    {
        return screen.noteInput != nullptr && screen.noteInput->midiOutputName().isNotEmpty();
    }

    void playerNoteOn (int note, float velocity) override { screen.playerNoteOn (note, velocity); }
    void keyUp (int note) override { screen.lesson.keyUp (note); }
    void pedalKeyDown (int note, float velocity) override { screen.lesson.pedalKeyDown (note, velocity); }
    void pedalKeyUp (int note) override { screen.lesson.pedalKeyUp (note); }
    // The pedal goes to the lesson when the song has an improvisation frame, when a zone override
    // is set, or when hand 2 is among the hands practised; the first two hold whatever hands are
    // chosen.
    bool lessonTakesPedal() override
    {
        const auto& lesson = screen.lesson;
        return lesson.song.improFrame != nullptr || lesson.improZoneOverride.has_value()
               || Lesson::handMatches (lesson.hands, 2);
    }

    int manualOfKey (int note) override { return screen.manualOfHand (screen.handOfKey (note)); }

    void showAppNote (int key, bool on) override { screen.keyboardPanel.keys.setAppNote (key, on); }
    void clearAppNotes() override { screen.keyboardPanel.keys.soundedKeys.fill (false); }

private:
    MainComponent& screen;
};

namespace
{
// Leaves the other options at their defaults, so a screen built through the bool constructor uses
// the real clocks, devices and foreground test.
MainComponent::Options formOf (bool interactive)
{
    MainComponent::Options options;
    options.interactive = interactive;
    return options;
}
} // namespace

MainComponent::MainComponent (bool isInteractive)
    : MainComponent (formOf (isInteractive))
{
}

// Members are initialised in the header's declaration order, not in the order written here.
// lesson, keyboardState and scoring must stay declared before the views that receive them, and
// keyboardPanel before fallingNotesView. The router's targets store just a reference to a screen
// that is still being built.
MainComponent::MainComponent (const Options& options)
    : interactive (options.interactive)
    , scoreView (&lesson)
    , scoreBadge (&lesson, &scoring)
    , resultPanel (&lesson, &scoring)
    , keyboardPanel (keyboardState, lesson)
    , fallingNotesView (lesson, keyboardPanel)
    , chordGridView (&lesson)
    , paletteId (keycolours::defaultPalette().id)
    , routerTargets (std::make_unique<RouterTargets> (*this))
    , noteRouter (*routerTargets)
    , tourController (*this, options.interactive)
    , tickClock (options.tickClock)
    , noticeClock (options.noticeClock)
    , isForeground (options.isForeground)
{
    build (options);
}

void MainComponent::build (const Options& options)
{
    setLookAndFeel (&lookAndFeel);

    // Lowest in the z-order: the side panel's widgets and the views may cover it while folding.
    addAndMakeVisible (foldButton);
    foldButton.onClick = [this]
    {
        sidePanelOpen = !sidePanelOpen;
        resized();
        repaint();
    };

    songs = builtInSongs();

    if (interactive)
    {
        // Created before the settings are read, because readOrganConsole hands the stored console
        // to the hub.
        noteInput = options.hubWithoutDevices ? std::make_unique<NoteInput> (NoteInput::WithoutDevices{})
                                              : std::make_unique<NoteInput>();
        noteRouter.hasHub = true;
        // A note from a MIDI keyboard or the microphone, or a device coming or going, wakes a
        // resting tick from the hub's threads.
        noteInput->setWakeAction ([this] { wakeTick(); });
        if (!options.withoutAudioDevice)
        {
            // Without a device the screen works on, silent; the sound check tells about banks.
            deviceManager.initialiseWithDefaultDevices (0, 2);
            deviceManager.addAudioCallback (&sound);
        }
    }

    // An item's id is its index in songs plus one, as a combo box keeps 0 for no selection;
    // onChange takes the one off again, so an empty selection reaches selectSong as -1.
    songBox.addSectionHeading (tr ("Morceaux intégrés"));
    for (size_t i = 0; i < songs.size(); ++i)
        songBox.addItem (songs[i].title, (int) i + 1);

    for (auto& collection : builtInCollections())
    {
        if (collection.songs.empty())
            continue;
        songBox.addSectionHeading (collection.name);
        for (auto& song : collection.songs)
        {
            // Pushing first makes the new size the id: with 5 songs present, the next goes to
            // index 5 and gets id 6. The title is then read from songs.back(), since song has been
            // moved from.
            songs.push_back (std::move (song));
            songBox.addItem (songs.back().title, (int) songs.size());
        }
    }
    songBox.onChange = [this] { selectSong (songBox.getSelectedId() - 1); };
    addAndMakeVisible (songBox);

    openButton.setButtonText (tr ("Ouvrir…"));
    openButton.onClick = [this] { openSongFile(); };
    addAndMakeVisible (openButton);

    libraryButton.setButtonText (tr ("Bibliothèque…"));
    libraryTooltip = tr ("Partitions libres de droits : domaine public, CC0, CC BY");
    libraryButton.setTooltip (libraryTooltip);
    libraryButton.onClick = [this] { showLibraryBrowser(); };
    addAndMakeVisible (libraryButton);

    playButton.setButtonText (tr ("Démarrer"));
    playButton.setColour (juce::TextButton::buttonColourId, theme::accent);
    playButton.onClick = [this] { setPlaying (!playing); };
    addAndMakeVisible (playButton);

    restartButton.setButtonText (tr ("Recommencer"));
    restartButton.onClick = [this] { restartLesson(); };
    addAndMakeVisible (restartButton);

    takesButton.setButtonText (tr ("Mes prises"));
    takesButton.onClick = [this] { showTakesMenu(); };
    takesFolder = mv::takesFolder (folders::documentsHome());
    recordInputEvent = [this] (const NoteEvent& event) { recordTakeEvent (event); };
    finishTake = [this] { saveFinishedTake(); };
    addAndMakeVisible (takesButton);

    editButton.setButtonText (tr ("Éditer"));
    editButton.setTooltip (tr ("Corriger ou écrire la partition : notes, durées, mains, doigtés ; importer "
                               "une photo ou un PDF"));
    editButton.onClick = [this] { openEditor (false); };
    addAndMakeVisible (editButton);

    installEditorHooks();

    // Only the part before the hyphen is shown: "pt-BR" gives "PT ▾", and a code without a hyphen
    // is kept whole, "fr" giving "FR ▾".
    languageButton.setButtonText (
        i18n::currentLanguage().upToFirstOccurrenceOf ("-", false, false).toUpperCase() + utf8 (" ▾"));
    languageButton.setTooltip (tr ("Langue"));
    languageButton.onClick = [this] { showLanguageMenu(); };
    addAndMakeVisible (languageButton);

    modeBox.addItem (tr ("Avec attente"), 1);
    modeBox.addItem (tr ("Temps réel"), 2);
    modeBox.addItem (tr ("Écouter"), 3);
    modeBox.setTooltip (
        tr ("Avec attente : le jeu attend la bonne note. Temps réel : la musique suit le tempo.") + " "
        + tr ("Écouter : l'appli joue tout le morceau, pour l'entendre avant de le travailler."));
    // The selection is set silently and before onChange is assigned, so this default is not saved
    // over the stored mode.
    modeBox.setSelectedId (1, juce::dontSendNotification);
    modeBox.onChange = [this]
    {
        const int id = modeBox.getSelectedId();
        setPlayMode (id == 3 ? Lesson::listenMode : id == 2 ? Lesson::realTimeMode : Lesson::waitMode);
        savePracticeSettings();
    };
    addAndMakeVisible (modeBox);

    fillHandsBox();
    handsBox.onChange = [this]
    {
        const int id = handsBox.getSelectedId();
        // Ids 2, 3, 4 and 5 stand for hands 0, 1, 4 and 3; id 1 and an empty selection both give
        // 2, the value practiceHands starts with.
        setHands (id == 2 ? 0 : id == 3 ? 1 : id == 4 ? 4 : id == 5 ? 3 : 2);
        savePracticeSettings();
    };
    addAndMakeVisible (handsBox);

    judgingBox.addItem (tr ("Les bonnes notes"), 1);
    judgingBox.addItem (tr ("Notes et rythme"), 2);
    judgingBox.setSelectedId (1, juce::dontSendNotification);
    judgingBox.setTooltip (
        tr ("Les bonnes notes : la bonne touche suffit. Notes et rythme : au bon moment et "
            "tenue la bonne durée."));
    judgingBox.onChange = [this]
    {
        setJudging (judgingBox.getSelectedId() == 2 ? 1 : 0);
        savePracticeSettings();
    };
    addAndMakeVisible (judgingBox);

    listenOrderBox.addItem (tr ("Une fois"), 1);
    listenOrderBox.addItem (tr ("En boucle"), 2);
    listenOrderBox.addItem (tr ("À la suite"), 3);
    listenOrderBox.addItem (tr ("Au hasard"), 4);
    listenOrderBox.setTooltip (
        tr ("Une fois : le morceau puis l'arrêt. En boucle : il recommence sans fin. À la "
            "suite : les morceaux suivants de la liste. Au hasard : les morceaux de la "
            "liste dans le désordre."));
    listenOrderBox.setSelectedId (1, juce::dontSendNotification);
    listenOrderBox.onChange = [this]
    {
        const int id = listenOrderBox.getSelectedId();
        // Ids 2 to 4 become orders 1 to 3 and anything else 0, a single play. Order 1 is the one
        // loopControl.endless tests for below.
        setListenOrder (id >= 2 && id <= 4 ? id - 1 : 0);
        savePracticeSettings();
    };
    addChildComponent (listenOrderBox);

    lesson.setListener (&scoring);

    scoreBadge.scoreProvider = [this] { return takeResult().percent; };
    resultPanel.scoreProvider = [this] { return takeResult().percent; };
    resultPanel.perfectProvider = [this] { return takeResult().perfect; };
    resultPanel.improvisationProvider = [this] { return improvisationScore(); };
    scoreView.noteColourOverride = [this] (size_t note) -> std::optional<juce::Colour>
    {
        // The index is checked because verdicts need not cover every note of the song; a note
        // outside it, or with another verdict, gets no override.
        if (note < scoring.verdicts.size() && scoring.verdicts[note] == Scoring::offRhythmNote)
            return theme::warning;
        return std::nullopt;
    };
    // This copies the function, so it has to come after the assignment above; replacing
    // scoreView's override later would leave the falling notes with the old one.
    fallingNotesView.noteColourOverride = scoreView.noteColourOverride;
    fallingNotesView.rhythmTolerance = [this] { return scoring.tolerance; };
    fallingNotesView.judgesRhythm = [this] { return scoring.judgeRhythm == 1; };
    keyboardPanel.keys.hitColourProvider = [this] (int key) { return fallingNotesView.hitColour (key); };
    fallingNotesView.onEffectsChanged = [this] (bool on)
    {
        if (interactive)
            settings::write (settings::fallingEffects, on);
    };

    // Children added later lie in front: the three views come first, then the badge, the result
    // panel and the lesson card, with the celebration over all of them. Those added with
    // addChildComponent start hidden.
    viewsArea.addAndMakeVisible (scoreView);
    viewsArea.addChildComponent (fallingNotesView);
    viewsArea.addChildComponent (chordGridView);

    // The tempo shown is the song's own times the practice speed: 120 at a speed of 0.75 gives 90.
    tempoControl.tempo = [this] { return lesson.song.tempo * lesson.speed; };
    tempoControl.onStep = [this] (int direction) { stepTempo (direction); };
    addAndMakeVisible (tempoControl);
    loopControl.repeatCount = [this] { return loopPasses; };
    loopControl.currentPass = [this] { return lesson.repeats + 1; };
    loopControl.endless = [this] { return lesson.mode == Lesson::listenMode && listenOrder == 1; };
    loopControl.onStep = [this] (int delta) { stepLoopPasses (delta); };
    addAndMakeVisible (loopControl);

    viewsArea.addAndMakeVisible (scoreBadge);
    viewsArea.addAndMakeVisible (resultPanel);
    viewsArea.addChildComponent (lessonIntro);
    viewsArea.addAndMakeVisible (celebration);

    displayBox.addItem (tr ("Portée"), 1);
    displayBox.addItem (tr ("Notes qui tombent"), 2);
    displayBox.addItem (tr ("Portée + notes"), 3);
    displayBox.addItem (tr ("Grille d'accords"), 4);
    displayBox.setTooltip (
        tr ("Portée : la partition qui défile. Notes qui tombent : comme un jeu, les notes "
            "descendent vers les touches. Portée + notes : la partition en haut, les notes "
            "qui tombent juste au-dessus du clavier."));
    displayBox.setSelectedId (1, juce::dontSendNotification);
    displayBox.onChange = [this]
    {
        const int mode = juce::jlimit (1, 4, displayBox.getSelectedId());
        setDisplayMode (mode);
        if (interactive)
            settings::write (settings::display, mode);
    };
    addAndMakeVisible (displayBox);

    speedLabel.setText (tr ("Vitesse"), juce::dontSendNotification);
    speedLabel.setColour (juce::Label::textColourId, theme::textOnDark);
    addAndMakeVisible (speedLabel);

    speedSlider.setRange (25.0, 150.0, 0.0);
    speedSlider.setNumDecimalPlacesToDisplay (0);
    speedSlider.setValue (100.0, juce::dontSendNotification);
    speedSlider.setTextValueSuffix (" %");
    speedSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 24);
    speedSlider.onValueChange = [this]
    {
        const double value = speedSlider.getValue();
        // The slider works in percent and the lesson in a factor, 75 giving 0.75. The test for a
        // finite value matters because jlimit lets a NaN through, its comparisons all being false;
        // the old speed then stays.
        if (std::isfinite (value))
            lesson.speed = juce::jlimit (0.25, 2.0, value / 100.0);
    };
    addAndMakeVisible (speedSlider);

    settingsButton.setButtonText (tr ("Paramètres"));
    settingsButton.onClick = [this] { showSettings(); };
    addAndMakeVisible (settingsButton);

    statusLabel.setColour (juce::Label::textColourId, theme::textOnDark);
    statusLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (statusLabel);

    addAndMakeVisible (viewsArea);

    keyboardState.addListener (this);

    // The computer keyboard plays through the on-screen keyboard, so its notes take that road.
    pcKeyboard = std::make_unique<PcKeyboard> (options.pcKeyboardDisplay);
    pcKeyboard->onKey = [this] { wakeTick(); };
    // A computer key reports no force, so a press gets a fixed velocity of 0.8. Both calls must
    // name the same channel, or the keyboard state would not find the note to release.
    pcKeyboard->onNote = [this] (int note, bool on)
    {
        if (on)
            keyboardState.noteOn (1, note, 0.8f);
        else
            keyboardState.noteOff (1, note, 0.0f);
    };
    // Keys count as notes only while the score editor is closed, the program is in front and no
    // text field has the focus. With nothing focused the cast gives null, which lets the keys
    // play.
    pcKeyboard->acceptKeys = [this]
    {
        const bool front = isForeground ? isForeground() : juce::Process::isForegroundProcess();
        const auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return editor == nullptr && front && dynamic_cast<const juce::TextEditor*> (focused) == nullptr;
    };
    pcKeyboard->setLayout (interactive ? (pckeys::Layout) settings::read (settings::pcKeyboard)
                                       : pckeys::Layout::off);
    if (interactive)
    {
        pcKeyboard->setLowestNote (0, settings::read (settings::pcLowest1));
        pcKeyboard->setLowestNote (1, settings::read (settings::pcLowest2));
        pcKeyboardOrder = settings::read (settings::pcKeyboardOrder);
        // The stored text holds two entries around a bar: "a|b" gives "a" as the first and "b" as
        // the second. Without a bar the whole text is the first entry and the second is empty.
        pcKeyboard->setDeviceOrder ({ pcKeyboardOrder.upToFirstOccurrenceOf ("|", false, false),
                                      pcKeyboardOrder.fromFirstOccurrenceOf ("|", false, false) });
    }

    addAndMakeVisible (keyboardPanel);
    // The keys are played with the mouse and take no typing: a click on them leaves the
    // keyboard focus where the learner types (the score editor above them).
    keyboardPanel.keys.setWantsKeyboardFocus (false);
    keyboardPanel.keys.setMouseClickGrabsKeyboardFocus (false);
    keyboardPanel.onViewChanged = [this]
    {
        // While the screen is being built it has no width, and a layout would be wasted on empty
        // bounds; the first real resize does it.
        if (getWidth() > 0)
            resized();
    };

    if (interactive)
    {
        keyboardPanel.setView (settings::read (settings::keyboardFit),
                               settings::read (settings::keyboardZoom));
        // Installed after setView, so restoring the stored view is not taken for a change and
        // written back.
        keyboardPanel.onZoomChanged = [this]
        {
            settings::write (settings::keyboardFit, keyboardPanel.fitsToSong());
            settings::write (settings::keyboardZoom, keyboardPanel.zoom());
        };
        paletteId = keycolours::paletteOrDefault (settings::read (settings::keyPalette)).id;
        showNoteNames = settings::read (settings::showNoteNames);
        noteWriting = settings::read (settings::noteWriting);
        accidentalsFromKey = settings::read (settings::scoreAccidentals) == 1;
        namesAbove = settings::read (settings::scoreNamesPlace) == 1;
        colourNotes = settings::read (settings::scoreColourNotes);
        showFingers = settings::read (settings::showFingers);
        funMode = settings::read (settings::funMode);
        organPedalSplitOn = settings::read (settings::organPedalSplitOn);
        organPedalSplit = organ::snapPedalSplit (settings::read (settings::organPedalSplit));
        // The console has to be known before updatePedalSplit runs, since an assignment that plays
        // the pedal division switches the split off.
        readOrganConsole();
        updatePedalSplit();
        practiceHands = settings::read (settings::practiceHands);
        setPlayMode (settings::read (settings::playMode));
        setJudging (settings::read (settings::judging));
        setListenOrder (settings::read (settings::listenOrder));
        setDisplayMode (settings::read (settings::display));
        chordOptions = settings::chordOptions();
        fallingNotesView.setEffects (settings::read (settings::fallingEffects));
    }

    applyViewOptions();

    // A bank instrument whose samples are not installed falls back to one that can sound.
    setInstrument (interactive ? settings::read (settings::soundInstrument) : juce::String());

    // After the instrument: its sound check starts by clearing the notice line, which would
    // otherwise wipe out the reason a stored microphone could not start.
    if (interactive && noteInput != nullptr && settings::read (settings::micListen))
        setMicListening (true, false);

    // Taken before any song is opened from outside: indices below fixedSongCount are the built-in
    // songs and collections, and the menu copy keeps their headings for when the list is filled
    // again.
    fixedSongCount = (int) songs.size();
    fixedSongMenu = *songBox.getRootMenu();
    selectSong (0);

    tickAtFullRate();
    // The second argument makes the listener hear events over nested children as well, not just
    // over the screen's own surface.
    addMouseListener (&wakeOnMouse, true);
    // Whatever the server brings to any window of the program wakes the resting tick: a
    // dialog's keys and pointer as much as this screen's.
    if (interactive)
        xEventWake::setListener ([] (void* screen) { static_cast<MainComponent*> (screen)->wakeTick(); },
                                 this);

    songBox.setComponentID ("songBox");
    statusLabel.setComponentID ("status");
    keyboardPanel.setComponentID ("keyboard");
    playButton.setComponentID ("playButton");
    scoreBadge.setComponentID ("scoreBadge");
    handsBox.setComponentID ("handsBox");
    modeBox.setComponentID ("modeBox");
    speedSlider.setComponentID ("speedSlider");
    judgingBox.setComponentID ("judgingBox");

    helpButton.setButtonText (tr ("Aide"));
    addAndMakeVisible (helpButton);
    installTourHooks();
}

MainComponent::~MainComponent()
{
    // The computer keyboard and the server's events go first, so that no key arrives while the
    // rest is taken down.
    xEventWake::removeListener (this);
    pcKeyboard.reset();
    // A look-and-feel must not be destroyed while a component still uses it, and this one is a
    // member, gone before the Component base.
    setLookAndFeel (nullptr);
    closeSettingsDialog();
    deleteOwnDialogs();
    stopTimer();
    cancelPendingUpdate();
    windowWatch.reset();
    // The flag is cleared as it is read, and the redraws are resumed only if this screen was the
    // one that rested them.
    if (std::exchange (windowsRested, false))
        windowRedraws::rest (false);
    removeMouseListener (&wakeOnMouse);
    // The hub calls this action from its own threads and outlives the members declared after it;
    // an empty action keeps it from reaching a screen that is half destroyed.
    if (noteInput != nullptr)
        noteInput->setWakeAction ({});
    keyboardState.removeListener (this);
    silenceAll();
    // Tests interactive alone, although withoutAudioDevice may have skipped the adding: removing a
    // callback that was never added does nothing.
    if (interactive)
        deviceManager.removeAudioCallback (&sound);
    // scoring is declared after lesson and so destroyed first; the lesson must not keep its
    // address.
    lesson.setListener (nullptr);
}

void MainComponent::readOrganConsole()
{
    const auto stored = settings::read (settings::organConsole);
    const auto pedalInput = settings::read (settings::organPedalInput);
    if (stored.isNotEmpty())
    {
        organConsole = organ::consoleFromJson (stored);
    }
    else
    {
        // The former single pedal-input setting becomes a console of its own, once.
        juce::String pedalName;
        // The former setting holds just an identifier, so the name is looked up among the inputs
        // present now; for a device that is unplugged it stays empty.
        if (noteInput != nullptr && pedalInput.isNotEmpty())
            for (const auto& device : juce::MidiInput::getAvailableDevices())
                if (device.identifier == pedalInput)
                    pedalName = device.name;
        organConsole = organ::legacyConsole (pedalInput, pedalName);
    }
    organConsoleText = stored;
    // The new key is written before the old one is removed, so a stop between the two loses
    // nothing, and the next start finds the JSON and takes the first branch. With both settings
    // empty nothing is written.
    if (stored.isEmpty() && pedalInput.isNotEmpty())
    {
        organConsoleText = organ::consoleToJson (organConsole);
        settings::write (settings::organConsole, organConsoleText);
        settings::remove (settings::organPedalInput);
    }
    // The hub may alter what it is given, so the screen keeps the hub's version; organConsoleText
    // and the stored setting keep the text from before that.
    if (noteInput != nullptr)
    {
        noteInput->setConsole (organConsole);
        organConsole = noteInput->getConsole();
    }
}

double MainComponent::tickNow() const
{
    return tickClock ? tickClock() : juce::Time::getMillisecondCounterHiRes();
}

// A 32-bit count of milliseconds starts over after about 49.7 days, so an expiry computed from it
// can be smaller than the present value.
juce::uint32 MainComponent::noticeNow() const
{
    return noticeClock ? noticeClock() : juce::Time::getMillisecondCounter();
}
} // namespace mv
