#pragma once

/** The score editor's menu bar ("Fichier", "Édition", "Affichage") and the one place where its
    25 commands run, whether they come from the menu bar, a button or a shortcut.

    File commands run here against the edited document: new score, open, imports, the saves,
    the five exports and close. A command that would drop unsaved changes asks first
    (whenSettled). View commands and the score settings go to the editor screen through
    runViewCommand, which the screen sets.

    Every dialog sits behind a callback (chooseFile, askToSave, showMessage, importImage) with a
    default of its own, so the command table runs without a display in tests. A file dialog may
    hand over a non-local address (a document provider): it is copied through an exchange
    folder private to this menu ("mv-editor-echange" inside a folder of its own under the
    per-user work folder, mode 0700), which is removed when the menu goes. The opening of an
    address's streams is a seam too (openInput, openOutput).

    Asynchronous completions (dialogs, the image import) hold a weak reference to `alive` and do
    nothing once the menu is destroyed. Message thread only.
*/

#include "EditorDocument.h"

#include "recognition/ScoreRecognition.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace mv::editor
{
class EditorMenu : public juce::MenuBarModel
{
public:
    /** The answer to the unsaved-changes question. */
    enum class Unsaved
    {
        save = 0,
        discard = 1,
        cancel = 2
    };

    enum class Command
    {
        newScore = 1,
        open = 2,
        importScore = 3,
        importImage = 4,
        save = 5,
        saveToLibrary = 6,
        saveAs = 7,
        exportMusicXml = 8,
        exportMxl = 9,
        exportMidi = 10,
        exportLuam = 11,
        exportPdf = 12,
        close = 13,
        undo = 14,
        redo = 15,
        deleteSelection = 16,
        showPages = 17,
        showLine = 18,
        formatA4 = 19,
        formatLetter = 20,
        zoomIn = 21,
        zoomOut = 22,
        fitWidth = 23,
        toggleView = 24,
        scoreSettings = 25
    };

    using FileDone = std::function<void (const juce::File&)>;
    using ImageDone = std::function<void (const juce::File& saved, const juce::String& error)>;

    EditorMenu (EditorDocument& document, juce::Component& owner);
    ~EditorMenu() override;

    //==========================================================================
    /** The learner's scores folder: start of "Ouvrir…", default folder of save dialogs for a
        score without target, and the folder of "Enregistrer dans la bibliothèque". */
    juce::File libraryFolder;

    /** Shows a file dialog (title, wildcard, isSave, initial file); done gets the chosen file
        or none. Default: launchChooser. */
    std::function<void (const juce::String&, const juce::String&, bool, const juce::File&, FileDone)>
        chooseFile;
    /** Asks about unsaved changes. Default: askToSaveChanges. */
    std::function<void (std::function<void (Unsaved)>)> askToSave;
    /** Shows a result (isError false) or an error. Default: showEditorMessage. */
    std::function<void (const juce::String& text, bool isError)> showMessage;
    /** Reads a photo or PDF into a Luam file. Default: launchImageImport when score reading is
        available; empty otherwise, which disables command 4. */
    std::function<void (const juce::File&, ImageDone)> importImage;

    std::function<void()> documentChanged;             ///< after a command changed the document
    std::function<void (Command)> runViewCommand;      ///< commands 17 to 25, score settings included
    std::function<bool (Command)> isViewCommandTicked; ///< ticks of commands 17 to 20
    std::function<void()> closeRequested;              ///< "Fermer" once settled

    /** Opening an address's streams; the framework's own by default. */
    std::function<std::unique_ptr<juce::InputStream> (const juce::URL&)> openInput;
    std::function<std::unique_ptr<juce::OutputStream> (const juce::URL&)> openOutput;

    EditorDocument& document;
    juce::Component& owner;
    std::unique_ptr<juce::FileChooser> chooser;
    bool exchangeCopy = false; ///< while a done callback runs with a copy from the exchange folder
    std::shared_ptr<ScoreImportJob> importJob;
    std::shared_ptr<int> alive = std::make_shared<int> (0);

    //==========================================================================
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    /** Ids 1 to 25 run that command; any other id is ignored. */
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    bool isCommandEnabled (Command command) const;
    /** Runs the command, enabled or not (a shortcut runs it even when its item is greyed), then
        posts a change notice so the menus are rebuilt. */
    void run (Command command);

    /** The command a key press stands for, if any. Ctrl is the command modifier. */
    static std::optional<Command> commandForKey (const juce::KeyPress& key);

    /** The key a command's menu item shows (commandForKey gives the command back), if any. */
    static std::optional<juce::KeyPress> keyFor (Command command);

    /** "Enregistrer": over the target, or into the library for a score without one. */
    bool save();
    /** Runs the action at once when nothing is unsaved; otherwise after askToSave settles it. */
    void whenSettled (std::function<void()> action);
    void exportAs (const juce::String& extension, const char* title);
    /** Beside the target, or in the library folder: the title made a legal name (or
        "Partition"), with the extension. */
    juce::File defaultFileName (const juce::String& extension) const;

    void openChosenFile (const juce::File& file);
    void importChosenFile (const juce::File& file);
    void importChosenImage (const juce::File& file);
    void saveAsChosenFile (const juce::File& file);
    void exportToChosenFile (const juce::File& file);

    /** The default chooseFile: the system's file chooser, launched asynchronously. */
    void launchChooser (const juce::String& title, const juce::String& wildcard, bool isSave,
                        const juce::File& initial, FileDone done);
    /** The default importImage: a recognition job with review. */
    void launchImageImport (const juce::File& image, ImageDone done);

    /** What a dialog returned: none, a local file, or an address copied through the exchange
        folder (read before done when opening, written back after done when saving). */
    void handleChosenUrl (const juce::URL& address, bool isSave, const juce::String& suggestedName,
                          FileDone done);

    /** This menu's exchange folder, emptied and created afresh; none when no private place can
        be made. */
    juce::File freshExchangeFolder();

private:
    juce::File exchangeRoot; ///< the per-menu folder holding "mv-editor-echange"; removed at the end

    void changed();

    JUCE_DECLARE_NON_COPYABLE (EditorMenu)
};

/** A popup menu item with these properties; every item of the editor's menus is built here. The
    shortcut text is in the UI language (keys/ShortcutText.h). */
juce::PopupMenu::Item menuItem (int id, const juce::String& text, bool enabled,
                                const juce::String& shortcutText, bool ticked);

/** Copies the whole file to the address: a local file is replaced, any other address written
    through openOutput. True when both streams opened and every byte was written. */
bool copyFile (const juce::File& source, const juce::URL& address,
               const std::function<std::unique_ptr<juce::OutputStream> (const juce::URL&)>& openOutput);

/** The default askToSave: "Modifications non enregistrées" with "Enregistrer", "Ne pas
    enregistrer" and "Annuler"; done is not called once `alive` has expired. */
void askToSaveChanges (juce::Component& owner, const juce::String& title, std::weak_ptr<int> alive,
                       std::function<void (EditorMenu::Unsaved)> done);

/** The default showMessage: an asynchronous box titled "Éditeur de partition" (warning) for an
    error, "Enregistré" (information) otherwise. */
void showEditorMessage (juce::Component& owner, const juce::String& text, bool isError);
} // namespace mv::editor
