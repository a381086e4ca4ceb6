#pragma once

/** The content of the "Paramètres" dialog window: the settings pages in tabs ("Affichage"
    first), "Fermer" and "À propos", and the "Mes couleurs" editor laid over the whole dialog
    while it is open.

    The panel owns no setting. The main screen hands it a Values record with the current value
    of every setting, constructs it, then installs the change callbacks below; every control of
    every page reports through exactly one of them, and the main screen applies and saves the
    change at once. Initial control states are set without notifications, so building the panel
    reports nothing; an empty callback is skipped (the control still changes on screen).

    The main screen reaches an open panel only through a safe pointer, for setMidiInputs and
    setSoundStatus. Message thread only.
*/

#include "CustomPaletteEditor.h"
#include "look/MirroredLayout.h"
#include "practice/computerkeys/KeyLayout.h"
#include "song/Accidentals.h"
#include "song/chords/Options.h"
#include "sound/InstrumentCatalogue.h"
#include "sound/OrganConsole.h"
#include "views/CustomColours.h"
#include "views/ScoreOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace mv
{
class SettingsPanel : public juce::Component
{
public:
    /** The current value of every setting, as the main screen hands it over. */
    struct Values
    {
        juce::String paletteId; // "keyPalette"; empty or unknown shows the first palette
        bool showNoteNames = true;
        NoteWriting noteWriting = NoteWriting::simple;
        bool noteLetters = false;
        bool editorPaged = true;   // "editorView" is not "continuous"
        bool editorLetter = false; // "editorPaper" is "letter"
        ChordOptions chordOptions;
        solfege::ScoreOptions scoreOptions;
        bool showFingers = true;
        bool funMode = true;
        juce::String instrumentId;                    // "soundInstrument", or the one an organ lesson imposes
        instruments::Predicate isInstrumentAvailable; // empty: every instrument is available
        juce::String reducedBankInstrumentId;         // catalogue row 4 played from the reduced bank
        int initialTab = 0;                           // 0 Affichage ... 4 Partition
        bool organLesson = false;
        bool pedalSplitOn = true;
        int pedalSplit = 48;
        organ::Console console;
        int soundSource = 1; // 1 the computer, 2 the learner's piano through MIDI out, 3 both
        std::vector<std::pair<juce::String, juce::String>> midiOutputs; // (identifier, name)
        juce::String midiOutputId;                                      // empty: automatic choice
        bool micListen = false;
        pckeys::Layout pcLayout = pckeys::oneRow;
        int pcLowest1 = 60;
        int pcLowest2 = 48;
    };

    class DisplayPage;
    class InstrumentPage;
    class PianoPage;
    class ChordsPage;

    /** Builds every page from the values and sets its own size. Reports nothing. */
    explicit SettingsPanel (const Values& values);
    ~SettingsPanel() override;

    //==============================================================================
    // The change callbacks, installed by the main screen after construction; each may be empty.
    std::function<void (const juce::String& paletteId)> onPaletteChanged;
    std::function<void (const keycolours::CustomColours&)> onCustomColoursChanged;
    std::function<void (int midiNote)> onPreviewNote;
    std::function<void (bool)> onShowNoteNamesChanged;
    std::function<void (NoteWriting)> onNoteWritingChanged;
    std::function<void (bool)> onNoteLettersChanged;
    std::function<void (bool paged)> onEditorViewChanged;
    std::function<void (bool letter)> onEditorPaperChanged;
    std::function<void (const ChordOptions&)> onChordOptionsChanged;
    std::function<void (const solfege::ScoreOptions&)> onScoreOptionsChanged;
    std::function<void (bool)> onShowFingersChanged;
    std::function<void (bool)> onFunModeChanged;
    std::function<void (const juce::String& instrumentId)> onInstrumentChanged;
    std::function<void (bool on, int note)> onPedalSplitChanged;
    std::function<void (const organ::Console&)> onConsoleChanged;
    std::function<void (organ::Division)> onLearnDivision;
    std::function<void()> onCancelLearn;
    std::function<void (int source)> onSoundSourceChanged;
    std::function<void (const juce::String& outputId)> onMidiOutputChanged;
    std::function<void (bool)> onMicListenChanged;
    std::function<void (pckeys::Layout)> onPcLayoutChanged;
    std::function<void (int keyboard, int lowestNote)> onPcOctaveChanged;
    std::function<void()> onSwapPcKeyboards;
    std::function<void()> onMicCalibrated;
    std::function<void()> onAbout;
    std::function<void()> onClose;

    //==============================================================================
    /** A MIDI learn completed, or the console changed elsewhere: the Instrument page takes the
        assignments. Nothing without an Instrument page. */
    void setMidiInputs (const organ::Console& console);

    /** The Instrument page's warning line (hidden when empty); the dialog follows its size.
        Nothing without an Instrument page. */
    void setSoundStatus (const juce::String& status);

    /** The Instrument page's list of instruments as its popup draws it, for the snapshot mode;
        an empty image without an Instrument page. */
    juce::Image renderInstrumentList();

    /** Shows the colour editor over the whole dialog, loaded with the stored custom colours,
        or hides it. A mode "note", "finger" or "hand" is applied (and, when it changes the
        stored colours, stored and reported at once); an empty mode keeps the stored one. */
    void showCustomEditor (bool show, const juce::String& mode);

    /** Sets the panel's size from the pages' needs, within the room its screen leaves once it
        is in a window (pages then scroll); the dialog window around it follows. */
    void updateSize();

    /** The parts, for the main screen's snapshot mode and for tests. */
    juce::TabbedComponent& tabs() noexcept { return tabbed; }
    CustomPaletteEditor& customEditor() noexcept { return editor; }
    DisplayPage* displayPage() noexcept { return display; }
    InstrumentPage* instrumentPage() noexcept { return instrument; }
    juce::TextButton& closeButton() noexcept { return close; }
    juce::TextButton& aboutButton() noexcept { return about; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void addPages (const Values& values);
    /** The tallest the panel may be on its window's screen; no limit outside a window. */
    int roomOnScreen() const;

    InstrumentPage* instrument = nullptr;          // in the tabs' instrumentScroller
    DisplayPage* display = nullptr;                // in the tabs' displayScroller
    juce::Component* displayScroller = nullptr;    // owned by the tabs
    juce::Component* instrumentScroller = nullptr; // owned by the tabs
    CustomPaletteEditor editor;
    layout::MirroredTabs tabbed{ juce::TabbedButtonBar::TabsAtTop };
    juce::TextButton close, about;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
} // namespace mv
