#pragma once

/** "Vérifier la partition lue": what recognition read, shown before anything is saved.

    Every grand-staff system found is a row (its picture, a small two-staff drawing of the notes
    read, a keep toggle); fields set the title, the tempo, the beats per measure and an octave
    shift per hand; the score can be read again with the other model; and the review ends by
    adding the song to the learner's scores, by opening it in the editor, or by cancelling.

    The review lives in a modal dialog window launched asynchronously; the window owns it.
    Whatever way the window closes without a song being handed over, `onCancel` runs once, from
    the destructor. The reread runs on a recognition worker over a shared copy of the result and
    a shared stop flag: its posted calls reach the review through a safe pointer and the flag,
    so a closed review is never touched.

    Message thread only. The tours look for `rowsViewport`, the rows it shows (each row's keep
    toggle first among its toggles), the reread button and the octave boxes. */

#include "recognition/OmrResult.h"
#include "text/ScriptTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace mv
{
class ImportReview : public juce::Component
{
public:
    /** One system of the review. Reads the system it was built for and never changes it; the
        review's result, which owns the system, outlives the row. */
    class SystemRow : public juce::Component
    {
    public:
        /** `index` is the row's position from 0; `onChange` runs whenever the toggle is clicked. */
        SystemRow (const FoundSystem& system, int index, std::function<void()> onChange);

        /** The system picture as an RGB image, made on first use. */
        const juce::Image& displayImage();

        /** The notes of the system's song on two small staves inside `area`. */
        void paintNotes (juce::Graphics& g, juce::Rectangle<int> area) const;

        bool isKept() const { return keepToggle.getToggleState(); }
        const FoundSystem& foundSystem() const { return *system; }

        /** Picture height in a row of `width`: proportional, at most 160, 0 without a picture. */
        static int pictureHeight (const juce::Image& picture, int width);

        void paint (juce::Graphics& g) override;
        void resized() override;

        const FoundSystem* system;
        juce::Image cachedImage;
        juce::ToggleButton keepToggle;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemRow)
    };

    /** What the learner set. */
    struct Settings
    {
        juce::String title;
        double tempo = 90.0;
        int beatsPerBar = 4;
        int octaveRight = 0;
        int octaveLeft = 0;
    };

    ImportReview (OmrResult result, std::function<void (Song)> onAccept, std::function<void()> onCancel);
    ~ImportReview() override;

    /** "Corriger dans l'éditeur" hands the song here; its button shows only when this is set
        before the review is shown (showImportReview does it). */
    std::function<void (Song)> onEdit;

    /** Warning boxes ("Importer une partition", "Relire la partition") go here when set, else to
        an asynchronous message box. Tests read their texts through it. */
    static std::function<void (const juce::String& title, const juce::String& message)>& warningPrompt();

    void buildRows();
    void updateModelLine();
    void summaryText();
    /** The notes of `result` into `notesLabel`, shown only when there are some. */
    void updateNotes();
    void startReread();
    void finishReread (bool success, const juce::String& error, std::shared_ptr<OmrResult> fresh);
    Settings readSettings() const;
    static void applySettings (Song& song, const Settings& settings);
    void accept (bool inEditor);

    /** Shows or hides "Corriger dans l'éditeur" (after `onEdit` was set). */
    void showEditButton (bool show);

    void paint (juce::Graphics& g) override;
    void resized() override;

    OmrResult result;
    std::function<void (Song)> onAccept;
    std::function<void()> onCancel;
    bool accepted = false;
    bool rereading = false;
    std::shared_ptr<std::atomic<bool>> rereadCancel;

    juce::Label titleLabel, tempoLabel, beatsLabel, octaveLabel, modelLabel, summaryLabel;
    /** What the reading left out or mended (pages not drawn, time signatures not read); hidden
        when there is nothing to say. */
    juce::Label notesLabel;
    text::ScriptTextEditor titleEditor;
    juce::Slider tempoSlider;
    juce::ComboBox beatsBox, octaveRightBox, octaveLeftBox;
    juce::Viewport rowsViewport;
    juce::Component rowsHolder;
    std::vector<std::unique_ptr<SystemRow>> rows;
    juce::TextButton rereadButton, addButton, cancelButton, editButton;

private:
    void closeWindow (int value);
    void warn (const juce::String& title, const juce::String& message);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportReview)
};

/** Opens the review of `result` in a dialog window centred on `parent` (or the screen) and
    returns at once. `onAdd` or `onEditSong` gets the song when the learner accepts; `onCancel`
    runs when the window closes otherwise. The edit button shows only when `onEditSong` is set.
    Without a display the review cannot open: `onCancel` runs at once. Message thread. */
void showImportReview (juce::Component* parent, OmrResult result, std::function<void (Song)> onAdd,
                       std::function<void()> onCancel, std::function<void (Song)> onEditSong);
} // namespace mv
