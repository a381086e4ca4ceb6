#pragma once

/** The main screen: one component that owns the widgets and views of practice and wires them
    together with function objects.
    Three zones: the header band (logo, song box, top-bar buttons), the side panel card on the
    leading side with the practice choices (it folds away), and the content area with the lesson
    views, the status row and the on-screen keyboard.
    Built in two forms: the interactive one the main window shows, and the non-interactive one
    the snapshot mode renders, which touches no device and neither reads nor writes settings.
    Operations live in files by what they do: construction (MainComponent.cpp), layout and
    painting (MainScreenLayout.cpp), song selection and loading (MainScreenSongs.cpp), the
    practice choices and view setters (MainScreenPractice.cpp), the 60 Hz loop and the road of
    every note (MainScreenLoop.cpp, with the counting in NoteRouter), the input devices
    (MainScreenDevices.cpp) and the operations the snapshot mode drives (MainScreenSnapshot.cpp).
    Message thread only. */

#include "LessonIntro.h"
#include "LoopControl.h"
#include "NoteRouter.h"
#include "StudioLookAndFeel.h"
#include "TempoControl.h"
#include "practice/Lesson.h"
#include "practice/NoteInput.h"
#include "practice/PcKeyboard.h"
#include "practice/Scoring.h"
#include "practice/TakeRecorder.h"
#include "song/ChordOptions.h"
#include "song/Song.h"
#include "sound/OrganConsole.h"
#include "sound/PianoSound.h"
#include "views/Celebration.h"
#include "views/ChordGridView.h"
#include "views/FallingNotesView.h"
#include "views/KeyboardPanel.h"
#include "views/ResultPanel.h"
#include "views/ScoreBadge.h"
#include "views/ScoreView.h"

#include <functional>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>
#include <vector>

namespace mv
{
class MainComponent : public juce::Component, public juce::Timer, public juce::MidiKeyboardState::Listener
{
public:
    /** What tests put in place of the machine's clocks and devices. Empty functions and the
        default values use the real ones. */
    struct Options
    {
        bool interactive = false;
        std::function<double()> tickClock;         ///< milliseconds, as getMillisecondCounterHiRes
        std::function<juce::uint32()> noticeClock; ///< milliseconds, as getMillisecondCounter
        /** The interactive form's input hub opens no MIDI device; tests drive it through
            NoteInput::processMessage and setDeviceInfo. */
        bool hubWithoutDevices = false;
        /** The interactive form opens no audio device; the sound engine is read offline. */
        bool withoutAudioDevice = false;
        /** The X display the computer keyboard listens to; empty for the usual one. */
        juce::String pcKeyboardDisplay;
        /** Whether the program is in front; empty asks the system. */
        std::function<bool()> isForeground;
    };

    explicit MainComponent (bool interactive);
    /** For tests: the clocks and devices replaced. */
    explicit MainComponent (const Options& options);
    ~MainComponent() override;

    struct TakeResult
    {
        int percent = -1;
        bool perfect = false;
    };

    /** One of the status line's timed notices: its text and when it leaves (notice clock). */
    struct Notice
    {
        juce::String text;
        juce::uint32 expiry = 0;
    };

    //==============================================================================
    // Song selection and loading.
    void selectSong (int index);
    void loadSong (const Song& song);
    void openSong (const Song& song, bool fromLibrary);
    void fillHandsBox();
    void fitKeyboardToSong (bool animate);
    void rebuildChordGrid();

    //==============================================================================
    // Playback and practice choices.
    void setPlaying (bool on);
    void restartLesson();
    void setPlayMode (int mode);
    void setHands (int hands);
    void setJudging (int judging);
    void setListenOrder (int order);
    void setDisplayMode (int mode);
    void setChordOptions (const ChordOptions& options);
    void setSidePanelOpen (bool open, bool animate);
    void savePracticeSettings();
    void updateLoopFlag();
    void updateModeBoxes();
    void updateLessonCard();
    void updateStatus();
    void updateCelebration();
    TakeResult takeResult();
    int improvisationScore();
    float resultCardHeight();
    /** A sound or microphone problem, shown on the status line for 20 s. */
    void showNotice (const juce::String& text);

    /** The tempo control's step: the speed for the next multiple of 5 beats per minute. */
    void stepTempo (int direction);
    /** The repetition widget's step: passes wanted, 1 to 20. */
    void stepLoopPasses (int delta);

    //==============================================================================
    // View options.
    void setKeyPalette (const juce::String& id);
    void setShowNoteNames (bool show);
    void setNoteWriting (int writing);
    void setScoreOptions (bool fromKey, bool above, bool colour);
    void setShowFingers (bool show);
    void setFunMode (bool on);
    void applyViewOptions();

    //==============================================================================
    // The main loop and the road of every note.
    void handleInputEvent (const NoteEvent& event);
    void playerNoteOn (int note, float velocity);
    void playScheduledNote (int note, bool on, bool pedal);
    void silenceAll();
    void releaseSoundingNotes();

    //==============================================================================
    // Input devices.
    void pollMidiDevices();
    void pollPcKeyboard();
    void setPcKeyboardLayout (pckeys::Layout layout);
    void setMicListening (bool on, bool save);

    //==============================================================================
    // What the snapshot mode drives.
    void simulatePlay (int steps);
    void pressKeyBriefly (int note);
    void runCelebrationFor (double seconds);
    bool waitForSound (int ms);

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber,
                       float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber,
                        float velocity) override;

    //==============================================================================
    // Members, in the order they are built.
    std::function<void (const juce::String&)> languageChanged;
    StudioLookAndFeel lookAndFeel;
    juce::Rectangle<int> sidePanelArea;
    juce::Rectangle<int> headerArea;
    juce::TextButton foldButton;
    bool sidePanelOpen = true;
    float sidePanelFold = 1.0f;
    const bool interactive;
    std::vector<Song> songs;
    Lesson lesson;
    std::unique_ptr<NoteInput> noteInput; ///< interactive form only
    PianoSound sound;
    juce::AudioDeviceManager deviceManager;
    juce::MidiKeyboardState keyboardState;
    std::unique_ptr<PcKeyboard> pcKeyboard;
    int pcLayoutSerial = -1;
    int pcCheckTicks = 0;
    juce::String pcKeyboardOrder;
    bool captionsShown = false;
    bool noMidiKeyboard = true;
    Scoring scoring;
    ScoreView scoreView;
    ScoreBadge scoreBadge;
    ResultPanel resultPanel;
    LessonIntro lessonIntro;
    Celebration celebration;
    KeyboardPanel keyboardPanel;
    juce::Component viewsArea;
    FallingNotesView fallingNotesView;
    ChordGridView chordGridView;
    TempoControl tempoControl;
    LoopControl loopControl;
    int loopPasses = 1;
    ChordOptions chordOptions;
    juce::ComboBox displayBox;
    int displayMode = 1;
    juce::ComboBox songBox;
    juce::ComboBox modeBox, handsBox, judgingBox, listenOrderBox;
    juce::TextButton openButton, libraryButton, playButton, restartButton, languageButton, settingsButton;
    juce::Slider speedSlider;
    juce::Label speedLabel, statusLabel;
    juce::String libraryTooltip;
    juce::TooltipWindow tooltipWindow{ nullptr, 700 };
    juce::String paletteId;
    bool showNoteNames = true;
    int noteWriting = 0;
    bool accidentalsFromKey = false;
    bool namesAbove = false;
    bool colourNotes = false;
    bool showFingers = true;
    bool funMode = true;
    bool celebrating = false;
    juce::String instrumentId;
    bool organMode = false;
    bool organPedalSplitOn = true;
    int organPedalSplit = 48;
    organ::Console organConsole;
    juce::String organConsoleText;
    std::optional<organ::Division> learnDivision;
    int consoleCheckTicks = 0;
    int fixedSongCount = 0;
    bool songGroupShown[2] = { false, false };
    int listenOrder = 0;
    bool playing = false;
    double lastTickMs = 0.0;
    int playMode = 0;
    int practiceHands = 2;
    std::vector<Lesson::AppNote> appNotes;

private:
    /** The router's view of this screen; built before the router that keeps a reference. */
    class RouterTargets;
    std::unique_ptr<RouterTargets> routerTargets;

public:
    /** The counter blocks of every sounding note (`soundHeld`, `pedalHeld`, `midiOutHeld`,
        `layerHeld`), `noteDivision`, `manualPresses` and the sound routing live here. */
    NoteRouter noteRouter;
    Notice soundNotice;
    TakeRecorder takeRecorder;
    /** Where the take recorder hears every input event and the end of a take; empty until
        takes are recorded. */
    std::function<void (const NoteEvent&)> recordInputEvent;
    std::function<void()> finishTake;
    bool takeFinished = false;
    juce::TextButton takesButton, editButton;
    int wrongHandCount = 0;
    bool wrongHandHintShown = false;
    bool wrongHandHintEnabled = false;
    Notice hintNotice;
    Notice takeNotice;
    juce::TextButton helpButton;

private:
    void build (const Options& options);
    void readOrganConsole();
    void updatePedalSplitInForce();
    int handOfKey (int note) const;
    int manualOfHand (int hand) const;
    double tickNow() const;
    juce::uint32 noticeNow() const;
    bool noticeExpired (const Notice& notice) const;
    int handsBoxId (int hands) const;

    std::function<double()> tickClock;
    std::function<juce::uint32()> noticeClock;
    std::function<bool()> isForeground;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
} // namespace mv
