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
    practice choices and view setters (MainScreenPractice.cpp), songs from files and the
    library (MainScreenSongFiles.cpp), the listening sequence (MainScreenPlayOrder.cpp), the
    60 Hz loop and the road of every note (MainScreenLoop.cpp, with the counting in NoteRouter),
    the input devices (MainScreenDevices.cpp), the operations the snapshot mode drives
    (MainScreenSnapshot.cpp), the guided tours' hooks (MainScreenTours.cpp), the settings
    dialog with its change callbacks (MainScreenSettings.cpp), and the library, language menu,
    About and Credits (MainScreenLibrary.cpp, MainScreenShell.cpp).
    Message thread only. */

#include "LessonIntro.h"
#include "LibraryLoader.h"
#include "LoopControl.h"
#include "NoteRouter.h"
#include "OneShotTimer.h"
#include "TempoControl.h"
#include "TickPace.h"
#include "ViewsStamp.h"
#include "core/LoopTimer.h"
#include "library/Library.h"
#include "look/StudioLookAndFeel.h"
#include "platform/WindowStateWatch.h"
#include "practice/Lesson.h"
#include "practice/NoteInput.h"
#include "practice/Scoring.h"
#include "practice/computerkeys/Keyboard.h"
#include "practice/takes/Index.h"
#include "practice/takes/Recorder.h"
#include "settings/SettingsPanel.h"
#include "settings/TourController.h"
#include "song/Song.h"
#include "song/chords/Options.h"
#include "sound/InstrumentCatalogue.h"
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
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace mv
{
class SettingsPanel;
namespace editor
{
class ScoreEditor;
}

class MainComponent : public juce::Component,
                      public LoopTimer,
                      public juce::MidiKeyboardState::Listener,
                      private juce::AsyncUpdater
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
    /** The song box's items after the fixed ones: "Fichiers ouverts", then "Bibliothèque", each
        heading over the songs of its kind in the order they were opened. */
    void fillOpenedSongs();
    void fillHandsBox();
    void fitKeyboardToSong (bool animate);
    void rebuildChordGrid();

    //==============================================================================
    // Songs from outside the song box: files, library pieces, the listening sequence.

    /** Opens a library piece as a song under "Bibliothèque", or selects the copy opened
        before. False for an index outside the library or a piece that cannot be read (with a
        warning box when showError). */
    bool openLibraryPiece (int pieceIndex, bool showError);
    /** The "Ouvrir…" button: a native file chooser whose result goes to loadChosenFile. */
    void openSongFile();
    /** Opens a chosen song file under "Fichiers ouverts", its lesson texts completed from a
        nearby "index.json". A file that does not exist (a cancelled chooser) does nothing; one
        that cannot be read shows the reader's message and changes nothing. A file of the
        shipped library opens as its piece, as the library opens it. */
    void loadChosenFile (const juce::File& file);
    /** The index of the library piece whose file this is, reading the library's index first
        when the file lies in the shipped library's folder and it has not been read; -1 for
        any other file. */
    int libraryPieceOfFile (const juce::File& file);
    /** Records songIndex as coming from file, when file lies inside the learner's folder. */
    void rememberSongFile (int songIndex, const juce::File& file);
    /** Whether the score editor may take song index (the edit button's visibility). */
    bool mayEditSong (int index);

    /** The automatic listening sequence: song indices, or library piece indices. */
    struct PlayOrder
    {
        std::vector<int> baseOrder; ///< the list given to start
        std::vector<int> order;     ///< baseOrder rotated to the current item, maybe shuffled
        int position = 0;           ///< index into order of the item playing
        bool fromLibrary = false;
        bool shuffled = false;

        /** list (with current put in front when absent) becomes the base order; restart. */
        void start (std::vector<int> list, int current, bool shuffle, bool libraryItems,
                    juce::Random& random);
        /** order = base order from current on; the items after the first shuffled when
            shuffled and at least 3. */
        void restart (int current, juce::Random& random);
        /** Moves to the next item; past the end the order starts over, reshuffled when
            shuffled and never beginning with the item that ended the round. */
        void advance (juce::Random& random);
    };

    /** At the end of a piece in listening mode with "À la suite" or "Au hasard": the next item
        of the sequence, rebuilt over the song box when the learner chose another song. */
    void playNextPiece();
    /** The library browser's play action: opens pieceIndex and, to listen, plays on through
        pieces (the list as the browser showed it). */
    void listenToLibraryList (int pieceIndex, bool listen, std::vector<int> pieces);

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
    /** After a tick: rests the tick once it has had nothing to do for a while, or brings the
        full rate back when it had; a resting tick also does what the stopped timers would. */
    void paceTick (bool busy);
    /** The tick slows to its resting beat and the timers that need not run stop. */
    void rest();
    void tickAtFullRate();
    /** Follows the window the screen shows in, for changes that come with no input. */
    void watchWindow();
    /** A window of the moment over the screen: a menu, a list, a call-out box, a tooltip. */
    bool popUpShown() const;
    void handleAsyncUpdate() override;

    //==============================================================================
    // Input devices.
    void pollMidiDevices();
    void pollPcKeyboard();
    void setPcKeyboardLayout (pckeys::Layout layout);
    void setMicListening (bool on, bool save);

    //==============================================================================
    // Takes (MainScreenTakes.cpp).

    /** Every reset of the lesson starts a new take: the recorder is emptied and the take may be
        kept again. Called before the recorder is used. */
    void followLessonResets();
    /** Records a key or sustain event of the take being played (the recordInputEvent hook). */
    void recordTakeEvent (const NoteEvent& event);
    /** At the end of a piece: saves the take among the song's three best and says whether it
        was kept (the finishTake hook). */
    void saveFinishedTake();
    /** The takes menu of the current song as showTakesMenu shows it, with what its callback
        needs; songIndex -1 (and no menu) without a song. */
    struct TakesMenuState
    {
        juce::PopupMenu menu;
        std::vector<TakeIndexEntry> takes;
        int songIndex = -1;
    };
    TakesMenuState takesMenu() const;
    /** The "Mes prises" button: the menu of the kept takes, shown under the button. */
    void showTakesMenu();
    /** What a chosen item of the takes menu does: 0 nothing, 100 back to the song, 101 opens
        the song's takes folder, 1 to n opens that take. */
    void handleTakesMenuChoice (int itemId, const std::vector<TakeIndexEntry>& takes, int songIndex);
    /** Adds the take to the song box (or selects the copy opened before) and plays it back. */
    void openTake (const TakeIndexEntry& take, int songIndex);
    /** The song the takes menu is about: the current song, or the song a current take was
        played on; -1 when there is none. */
    int takesReferenceSong() const;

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
    /** Input arrived: a resting tick runs at once, then 60 times a second again. */
    void wakeTick();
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
    /** Made while the tick runs at full rate and let go when it rests: the framework's tooltip
        window asks the display where the mouse is about 18 times a second. */
    std::optional<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<juce::FileChooser> fileChooser;
    /** How warning boxes (a song that cannot be opened) are shown; empty uses the framework's
        asynchronous box. Tests fill it. */
    std::function<void (const juce::String& title, const juce::String& message)> warningBox;
    juce::String paletteId;
    bool showNoteNames = true;
    int noteWriting = 0;
    bool accidentalsFromKey = false;
    bool namesAbove = false;
    bool colourNotes = false;
    bool showFingers = true;
    bool funMode = true;
    bool celebrating = false;

    //==============================================================================
    // The settings dialog (MainScreenSettings.cpp).
    //
    // The panel's record and callbacks carry other names than the ones this screen's design
    // uses for them; each does what its counterpart is meant to do:
    //   Values: paletteId = the key palette, editorPaged = the editor's page view,
    //   editorLetter = its letter paper, instrumentId = the instrument shown,
    //   isInstrumentAvailable = which instruments can sound, reducedBankInstrumentId = the
    //   piano played from its reduced bank, initialTab = the first page, organLesson = the
    //   lesson imposes its instrument, soundSource = the sound routing, midiOutputs = the MIDI
    //   outputs present, midiOutputId = the chosen output, micListen = the microphone listens;
    //   the other fields keep their names.
    //   Callbacks, in the order they are installed: onPaletteChanged (key palette),
    //   onPreviewNote, onCustomColoursChanged, onShowNoteNamesChanged, onScoreOptionsChanged,
    //   onNoteWritingChanged, onEditorViewChanged, onEditorPaperChanged, onPcOctaveChanged
    //   (lowest note of a computer-keyboard row), onSwapPcKeyboards (swap the rows),
    //   onPcLayoutChanged, onChordOptionsChanged, onNoteLettersChanged, onShowFingersChanged,
    //   onFunModeChanged, onInstrumentChanged, onPedalSplitChanged, onConsoleChanged,
    //   onLearnDivision, onCancelLearn, onSoundSourceChanged (sound routing),
    //   onMidiOutputChanged, onMicListenChanged, onMicCalibrated, onAbout, onClose.

    /** The current value of every setting, for the dialog opening on firstPage. Settings that
        only the dialog shows ("editorView", "editorPaper") are read in the interactive form
        only. */
    SettingsPanel::Values settingsValues (int firstPage) const;
    /** Opens the settings dialog, or brings the open one to the front. Needs a display. */
    void showSettings();
    /** Installs the 26 change callbacks; every change applies at once and, in the
        interactive form, is saved (sound routing and MIDI output last for the run). */
    void installSettingsCallbacks (SettingsPanel& panel);
    /** Sounds one key for 700 ms, bypassing the counters (the colour editor's note cells). */
    void previewNote (int note);
    /** 1 the program's sound, 2 the external piano, 3 both; clamped; not saved. */
    void setSoundRouting (int routing);
    /** The MIDI output towards the external piano (empty: automatic); not saved. */
    void setMidiOutputDevice (const juce::String& identifier);

    juce::Component::SafePointer<juce::DialogWindow> settingsWindow;
    juce::Component::SafePointer<SettingsPanel> settingsPanel;
    juce::String midiOutputId; ///< the output chosen in the dialog, as the input hub names it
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
    std::set<int> librarySongs;    ///< indices in songs of the songs opened from the library
    juce::PopupMenu fixedSongMenu; ///< the song box's built-in songs and collections
    std::map<int, int> pieceSongs; ///< library piece index -> index in songs
    juce::String statusSource;     ///< the status line's whole text, before it was made to fit
    juce::String shownStatus;      ///< what the status line shows of it
    int statusWidth = -1;          ///< the status line's width when it was made to fit
    /** A song's title as the song box shows it: a library piece's in the UI language. */
    juce::String shownSongTitle (int index) const;
    int listenOrder = 0;
    PlayOrder playOrder;
    int lastStartedSong = -1;
    juce::Random random;
    Library library;
    std::unique_ptr<LibraryLoader> libraryLoader;
    bool libraryLoaded = false;
    bool playing = false;
    double lastTickMs = 0.0;
    int playMode = 0;
    int practiceHands = 2;
    std::vector<Lesson::AppNote> appNotes;
    ViewsStamp paintedViews; ///< what the views showed when the tick last repainted them
    int viewRepaints = 0;    ///< ticks that repainted the views (tests count them)
    TickPace tickPace;
    bool tickOwed = false;                         ///< a wake asked for a tick and none has run since
    bool windowsRested = false;                    ///< this screen stopped the windows' redraw timers
    std::unique_ptr<WindowStateWatch> windowWatch; ///< wakes the resting screen when its window changes

    /** Any mouse event over the screen or its children wakes the tick. */
    struct WakeOnMouse : juce::MouseListener
    {
        explicit WakeOnMouse (MainComponent& s)
            : screen (s)
        {
        }
        void mouseMove (const juce::MouseEvent&) override { screen.wakeTick(); }
        void mouseEnter (const juce::MouseEvent&) override { screen.wakeTick(); }
        void mouseExit (const juce::MouseEvent&) override { screen.wakeTick(); }
        void mouseDown (const juce::MouseEvent&) override { screen.wakeTick(); }
        void mouseDrag (const juce::MouseEvent&) override { screen.wakeTick(); }
        void mouseUp (const juce::MouseEvent&) override { screen.wakeTick(); }
        void mouseDoubleClick (const juce::MouseEvent&) override { screen.wakeTick(); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override
        {
            screen.wakeTick();
        }
        void mouseMagnify (const juce::MouseEvent&, float) override { screen.wakeTick(); }
        MainComponent& screen;
    };
    WakeOnMouse wakeOnMouse{ *this };

    //==============================================================================
    // Instruments, sound checks and organ registration (MainScreenInstruments.cpp,
    // MainScreenRegistration.cpp); the organ console and the completion of a MIDI learn
    // (MainScreenConsole.cpp).

    /** The organ registration in force: the catalogue row of the main instrument (-1 keeps the
        engine's), the row layered on each division (Grand-Orgue, Récit, Positif, Pédale; -1
        none) and the division each hand plays (0 Grand-Orgue, that is the main instrument,
        1 Récit, 2 Positif). */
    struct Registration
    {
        int instrument = -1;
        int division[4] = { -1, -1, -1, -1 };
        int rightManual = 0;
        int leftManual = 0;

        /** instrument = row; no layers; both hands on the Grand-Orgue. */
        void reset (int row);
    };

    /** The learner's choice of instrument (settings dialog, snapshot mode). A sampled piano that
        cannot sound gives the catalogue's first entry. During an organ song the choice is only
        remembered: the song's registration sounds until another song is loaded. */
    void setInstrument (const juce::String& id);
    /** Switches the engine to a row (>= 0) it is not already playing, then checks the sound. */
    void setInstrumentIndex (int row);
    bool isInstrumentAvailable (const instruments::Entry& entry) const;
    /** The current instrument's identifier when it is the grand piano played from a reduced
        bank, else empty. */
    juce::String reducedBankInstrumentId() const;
    /** Interactive form: clears the sound notice, then checks 800 ms and 4000 ms later whether
        the instrument's bank failed to load and says so for 20 s. */
    void scheduleSoundCheck();
    /** The notice of a bank that failed to load and was replaced by the spare piano; empty when
        the instrument sounds (and always in the snapshot form). */
    juce::String checkSoundLoaded() const;

    /** The organ set-up of the lesson's song: organ mode, its instrument, the registration reset
        and the registration cursor back to the start (a step of loadSong). */
    void applySongOrgan();
    /** Hands the registration to the engine: the main instrument, then the four layers. */
    void applyRegistration();
    void resetRegistration();
    /** Every tick: applies the organ events the lesson clock has passed; when the clock went
        back, the registration is replayed from the song's start. Nothing outside organ mode. */
    void applyRegistrationEvents();
    void applyRegistrationEvent (const OrganEvent& event);
    /** The pedal split in force: organPedalSplit for an organ song with the split on and no
        console assignment playing the Pédale, else -1. */
    void updatePedalSplit();
    void setOrganPedalSplit (bool on, int note);
    /** The division (1 Récit, 2 Positif) a keyboard note goes to under manual layering; -1 for
        the main instrument. */
    int manualForNote (int note) const;

    /** The learner's console: applied to the input hub (which may adjust it), followed by the
        pedal split and the keyboard, and saved. */
    void applyConsole (const organ::Console& assignments);
    /** Interactive form: writes "organConsole", or removes it for an empty console. */
    void saveOrganConsole();

    int songOrganInstrument = -1; ///< the catalogue row an organ song is played with, -1 none
    Registration registration;
    size_t nextRegistrationEvent = 0;   ///< the song's next organ event not yet applied
    double lastRegistrationBeat = -1e9; ///< the lesson position at the last pass; -1e9 restarts
    /** The two looks of scheduleSoundCheck, 800 ms and 4000 ms after the choice. */
    OneShotTimer earlySoundCheck, lateSoundCheck;

    /** The panel of the open settings dialog, or nullptr while none is open; empty reads the
        dialog the settings button opened. A MIDI learn completes only while a panel is open. */
    std::function<SettingsPanel*()> openSettingsPanel;
    /** The names of the MIDI inputs the captions rule looks at; empty asks the input hub. Tests
        fill it, since the hub built without devices lists none. */
    std::function<juce::StringArray()> midiInputNames;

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
    std::uint64_t takeRevision = 0;          ///< the lesson's revision the recorder's take belongs to
    juce::File takesFolder;                  ///< "Mes prises" in the learner's documents folder
    std::map<int, int> takeSongs;            ///< index in songs of an opened take -> its song's index
    std::map<juce::String, int> openedTakes; ///< file of an opened take -> its index in songs
    juce::TextButton takesButton, editButton;
    std::map<int, juce::File> learnerFiles; ///< index in songs -> the learner's own file
    int wrongHandCount = 0;
    bool wrongHandHintShown = false;
    bool wrongHandHintEnabled = false;
    Notice hintNotice;
    Notice takeNotice;
    juce::TextButton helpButton;
    tutorial::Controller tourController;

    //==============================================================================
    // The shell's side of the screen: the library, the language menu, About and Credits, the
    // back button, the dialogs the screen owns and the score editor (MainScreenLibrary.cpp,
    // MainScreenShell.cpp, MainScreenEditor.cpp).

    /** The "Bibliothèque…" button: the browser once the library is loaded; otherwise starts
        one loader (none while one runs) and disables the button until it is done. */
    void showLibraryBrowser();
    /** Each tick: takes a finished load's result over, then opens the browser, or the box of
        a failed load. Nothing while no load has finished. */
    void pollLibraryLoad();
    /** The box of a failed load: "Réessayer" (1), "Ouvrir Mes partitions" (2), "Fermer" (0). */
    static juce::MessageBoxOptions libraryFailureBox (const juce::String& error);
    /** What the box's buttons do: 1 loads again, 2 opens the browser on the library as it is
        (the learner's own scores), 0 nothing. */
    void handleLibraryFailureChoice (int result);

    /** One item per UI language (id = row + 1, its own name), the current one ticked. */
    static juce::PopupMenu languageMenu();
    /** The "Langue" button: languageMenu under the button, its choice to chooseLanguage. */
    void showLanguageMenu();
    /** Switches to the language of item id and calls languageChanged; nothing for the
        current language or an id that names no language. */
    void chooseLanguage (int itemId);

    /** The About dialog, or the open one brought to the front. */
    void showAbout();
    /** The Credits dialog, or the open one brought to the front. */
    void showCredits();
    /** The Credits panel's size on a screen of this size: 60 pixels less than the screen,
        within 420 x 360 and 700 x 640. */
    static juce::Rectangle<int> creditsPanelBounds (int screenWidth, int screenHeight);

    /** The back button: ends the topmost modal component's modal state, else runs the score
        editor's "Fermer", else folds the side panel. Always true. */
    bool closeTopmostPanel();

    /** What a screen built in place of this one (a change of language) takes over, so that the
        learner goes on where they were: the song being practised (one of the fixed part by its
        index, any other as a copy, with where it came from and the learner's file that lets
        the editor take it), the library once loaded, the speed and the loop. */
    struct Handover
    {
        int songIndex = 0;
        std::optional<Song> song;
        bool fromLibrary = false;
        int pieceIndex = -1;    ///< the library piece the song was opened from; -1 for none
        juce::File learnerFile; ///< the learner's own file the song came from; none otherwise
        std::optional<Library> library;
        double speedPercent = 100.0;
        int loopPasses = 1;
    };
    Handover handover() const;
    /** Selects or opens the handed-over song, then applies the speed and the loop. */
    void takeOver (const Handover& handover);

    //==============================================================================
    // The score editor over the screen (MainScreenEditor.cpp).

    /** The "Éditer" button (false) and the library browser's hooks: opens the editor on the
        current song when the editing rule allows it, or on a new score; nothing while it is
        open. Playback stops. */
    void openEditor (bool newScore);
    /** The editor's close callback: the song comes back through the message queue, after the
        editor's own call has returned. */
    void closeEditor (const Song& song, bool saved);
    /** The return of an edited song: the editor deleted, the learner's pieces of the library
        rescanned, and a saved song with notes put back: in place of the learner's file it came
        from (keeping that entry's identifier and lesson texts), else as a new entry under
        "Fichiers ouverts". Nothing when the screen or its editor has gone. */
    static void finishEditing (juce::Component::SafePointer<MainComponent> screen, const Song& song,
                               bool saved);
    /** Whether the editor is open. */
    bool isEditing() const { return editor != nullptr; }

    struct EditorDeleter
    {
        void operator() (editor::ScoreEditor*) const;
    };
    std::unique_ptr<editor::ScoreEditor, EditorDeleter> editor;
    int editedIndex = -1; ///< index in songs of the song being edited; -1 for a new score

    /** Where the shipped library and its "CREDITS.txt" are read; empty means libraryFolder().
        Tests point it elsewhere. */
    juce::File libraryLocation;
    /** How the box of a failed load is shown; empty uses the framework's asynchronous box.
        Tests answer it. */
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)> libraryFailurePrompt;
    /** The dialog windows this screen opened; each deletes itself when dismissed, and the
        screen deletes those still open when it goes. */
    juce::Component::SafePointer<juce::DialogWindow> libraryWindow, aboutWindow, creditsWindow;

private:
    juce::File shippedLibraryFolder() const;
    void openLibraryWindow();
    /** The destructor's step for the dialogs above. */
    void deleteOwnDialogs();
    /** The browser's editor hooks, installed at construction. */
    void installEditorHooks();
    /** A played note-on, for the open editor. */
    void editorNoteOn (int note);
    /** The open editor's "Fermer"; false when no editor shows. */
    bool closeEditorMenu();
    /** The open editor over the screen down to the keyboard panel (from resized). */
    void layOutEditor();

public:
private:
    void build (const Options& options);
    void readOrganConsole();
    int handOfKey (int note) const;
    int manualOfHand (int hand) const;
    double tickNow() const;
    juce::uint32 noticeNow() const;
    bool noticeExpired (const Notice& notice) const;
    int handsBoxId (int hands) const;
    void installTourHooks();
    // Organ console and sound checks (MainScreenConsole.cpp, MainScreenInstruments.cpp).
    void completeMidiLearn();
    void followHubConsole();
    SettingsPanel* settingsPanelIfOpen() const;
    void reportSoundCheck();
    /** Step 3 of the teardown: the open panel can no longer call in, its window goes. */
    void closeSettingsDialog();

    std::function<double()> tickClock;
    std::function<juce::uint32()> noticeClock;
    std::function<bool()> isForeground;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};

/** The settings dialog's chord choice: the options replace the screen's, the chord grid is
    rebuilt, and the interactive form saves the seven chord keys. */
void saveChordOptions (MainComponent& screen, const ChordOptions& options);
} // namespace mv
