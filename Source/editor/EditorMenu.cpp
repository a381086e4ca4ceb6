/*
 * Turns menu choices and shortcuts into work on one EditorDocument. A chosen item goes through
 * run, which acts at once or, where the current song would be replaced or closed, first settles
 * unsaved changes. File dialogs answer later: a local file is passed on as it is, while another
 * address is worked on through a private temporary copy, and exchangeCopy tells the receiving
 * method which case it has. Callbacks that can arrive late hold a weak reference to alive and stop
 * once the menu is gone. Dialogs, image import and streams are reached through function members
 * filled in the constructor.
 */
#include "EditorMenu.h"

#include "NoteOrder.h"
#include "PageLayout.h"

#include "i18n/Translation.h"
#include "library/Library.h"
#include "library/SongFiles.h"
#include "look/ShortcutText.h"
#include "platform/PrivateWorkFolder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace mv::editor
{
namespace
{
using Command = EditorMenu::Command;

/** A folder created with mode 0700 and checked without following links: ours, private. */
bool makePrivateFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toStdString();
    ::mkdir (path.c_str(), 0700);
    struct stat info
    {
    };
    // The result of mkdir is not used, as the folder may exist already; this test decides. lstat
    // reports a link as a link, so S_ISDIR fails for one. The mask 0077 wants no rights for group
    // or others: 0700 passes, 0750 fails.
    return ::lstat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::geteuid()
           && (info.st_mode & 0077) == 0;
}
} // namespace

// The shortcut text is only displayed beside the item; commandForKey maps the key press itself.
juce::PopupMenu::Item menuItem (int id, const juce::String& text, bool enabled,
                                const juce::String& shortcutText, bool ticked)
{
    juce::PopupMenu::Item item (text);
    item.itemID = id;
    item.isEnabled = enabled;
    item.isTicked = ticked;
    item.shortcutKeyDescription = shortcutText;
    return item;
}

//==============================================================================
EditorMenu::EditorMenu (EditorDocument& editedDocument, juce::Component& ownerComponent)
    : libraryFolder (userScoresFolder())
    , document (editedDocument)
    , owner (ownerComponent)
{
    chooseFile = [this] (const juce::String& title, const juce::String& wildcard, bool isSave,
                         const juce::File& initial, FileDone done)
    { launchChooser (title, wildcard, isSave, initial, std::move (done)); };

    // The weak reference is made when the question is asked, so an answer that comes after the
    // menu's end is dropped.
    askToSave = [this] (std::function<void (Unsaved)> done)
    { askToSaveChanges (owner, document.song.title, alive, std::move (done)); };

    showMessage = [this] (const juce::String& text, bool isError)
    { showEditorMessage (owner, text, isError); };

    // Stays empty when score reading is unavailable; isCommandEnabled and run both test it, so the
    // item is greyed and does nothing.
    if (isScoreReadingAvailable())
        importImage = [this] (const juce::File& image, ImageDone done)
        { launchImageImport (image, std::move (done)); };

    openInput = [] (const juce::URL& address) -> std::unique_ptr<juce::InputStream>
    {
        return address.createInputStream (
            juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress));
    };
    openOutput = [] (const juce::URL& address) { return address.createOutputStream(); };
}

// Takes things down in order: the import is told to stop, then late callbacks are cut off, then
// the dialog and the temporary files go.
EditorMenu::~EditorMenu()
{
    if (importJob != nullptr)
        importJob->cancelled = true;
    // Reset before the chooser is destroyed, so a callback arriving from here on finds its token
    // expired.
    alive.reset();
    chooser.reset();
    // The root stays an empty File until a temporary copy was needed, and then there is nothing to
    // delete.
    if (exchangeRoot != juce::File())
        exchangeRoot.deleteRecursively();
}

void EditorMenu::changed() { menuItemsChanged(); }

//==============================================================================
juce::StringArray EditorMenu::getMenuBarNames()
{
    return { i18n::translate ("Fichier"), i18n::translate ("Édition"), i18n::translate ("Affichage") };
}

// Index 0 to 2 follows the order of getMenuBarNames. The menu is built anew on each call, so its
// enabled, ticked and renamed items show the document's present state.
juce::PopupMenu EditorMenu::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    const auto item = [this] (Command command, const char* text)
    {
        // The range test relies on the order of the Command enumerators from showPages to
        // formatLetter. Without an isViewCommandTicked function no item is ticked.
        const bool ticked = command >= Command::showPages && command <= Command::formatLetter
                            && isViewCommandTicked && isViewCommandTicked (command);
        const auto key = keyFor (command);
        return menuItem ((int) command, i18n::translate (text), isCommandEnabled (command),
                         key ? keys::shortcutText (*key) : juce::String(), ticked);
    };

    juce::PopupMenu menu;
    if (topLevelMenuIndex == 0)
    {
        menu.addItem (item (Command::newScore, MV_TRANSLATABLE ("Nouvelle partition")));
        menu.addItem (item (Command::open, MV_TRANSLATABLE ("Ouvrir…")));
        juce::PopupMenu imports;
        imports.addItem (
            item (Command::importScore, MV_TRANSLATABLE ("Partition (MusicXML, MIDI, MuseScore, Luam)…")));
        imports.addItem (item (Command::importImage, MV_TRANSLATABLE ("Photo ou PDF…")));
        menu.addSubMenu (i18n::translate ("Importer"), imports);
        menu.addSeparator();
        menu.addItem (item (Command::save, MV_TRANSLATABLE ("Enregistrer")));
        menu.addItem (item (Command::saveToLibrary, MV_TRANSLATABLE ("Enregistrer dans la bibliothèque")));
        menu.addItem (item (Command::saveAs, MV_TRANSLATABLE ("Enregistrer sous…")));
        juce::PopupMenu exports;
        exports.addItem (item (Command::exportMusicXml, MV_TRANSLATABLE ("MusicXML…")));
        exports.addItem (item (Command::exportMxl, MV_TRANSLATABLE ("MusicXML compressé (.mxl)…")));
        exports.addItem (item (Command::exportMidi, MV_TRANSLATABLE ("MIDI…")));
        exports.addItem (item (Command::exportLuam, MV_TRANSLATABLE ("Luam…")));
        exports.addItem (item (Command::exportPdf, MV_TRANSLATABLE ("PDF…")));
        menu.addSubMenu (i18n::translate ("Exporter"), exports);
        menu.addSeparator();
        menu.addItem (item (Command::close, MV_TRANSLATABLE ("Fermer")));
    }
    else if (topLevelMenuIndex == 1)
    {
        menu.addItem (item (Command::undo, MV_TRANSLATABLE ("Annuler la dernière action")));
        menu.addItem (item (Command::redo, MV_TRANSLATABLE ("Rétablir")));
        menu.addSeparator();
        menu.addItem (item (Command::deleteSelection, MV_TRANSLATABLE ("Effacer")));
        menu.addSeparator();
        menu.addItem (item (Command::scoreSettings, MV_TRANSLATABLE ("Réglages de la partition…")));
    }
    else if (topLevelMenuIndex == 2)
    {
        // This label names the paper in use, so it changes with the document's page format.
        menu.addItem (item (Command::showPages, document.pageFormat == letterPaper
                                                    ? MV_TRANSLATABLE ("Page Lettre US")
                                                    : MV_TRANSLATABLE ("Page A4")));
        menu.addItem (item (Command::showLine, MV_TRANSLATABLE ("Ligne continue")));
        menu.addItem (item (Command::toggleView, MV_TRANSLATABLE ("Basculer la vue")));
        menu.addSeparator();
        menu.addItem (item (Command::formatA4, MV_TRANSLATABLE ("Format A4")));
        menu.addItem (item (Command::formatLetter, MV_TRANSLATABLE ("Format Lettre US")));
        menu.addSeparator();
        menu.addItem (item (Command::zoomIn, MV_TRANSLATABLE ("Zoom avant")));
        menu.addItem (item (Command::zoomOut, MV_TRANSLATABLE ("Zoom arrière")));
        menu.addItem (item (Command::fitWidth, MV_TRANSLATABLE ("Ajuster à la largeur")));
    }
    return menu;
}

void EditorMenu::menuItemSelected (int menuItemID, int)
{
    // Id 0 is what JUCE gives for no choice. The upper bound must match the last Command value,
    // since an item with a higher id would be shown but not run.
    if (menuItemID >= 1 && menuItemID <= 25)
        run ((Command) menuItemID);
}

bool EditorMenu::isCommandEnabled (Command command) const
{
    switch (command)
    {
        case Command::importImage:
            return importImage != nullptr;
        case Command::save:
            // Available without changes too when there is no target, because saving then gives the
            // score its first file.
            return !sameSong (document.song, document.savedSong) || document.targetFile() == juce::File();
        case Command::undo:
            return document.undoManager.canUndo();
        case Command::redo:
            return document.undoManager.canRedo();
        case Command::deleteSelection:
            return !document.selection.empty();
        default:
            return true;
    }
}

// Only translates the key; the caller runs the command. nullopt means the key is not a menu
// shortcut.
std::optional<Command> EditorMenu::commandForKey (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    const auto code = key.getKeyCode();

    // The one shortcut without Ctrl, so it is tested before keys without Ctrl are turned away.
    if (code == juce::KeyPress::deleteKey && !modifiers.isShiftDown() && !modifiers.isCtrlDown()
        && !modifiers.isAltDown())
        return Command::deleteSelection;
    if (!modifiers.isCtrlDown())
        return std::nullopt;

    // Folds a small letter code to its capital, so one case label serves both.
    const auto c = (code >= 'a' && code <= 'z') ? code - 'a' + 'A' : code;
    const bool shift = modifiers.isShiftDown();
    switch (c)
    {
        case 'L':
            return Command::toggleView;
        case 'O':
            // std::nullopt and a Command have no common type, hence the spelled-out optional.
            // Ctrl+Shift+O is left unused.
            return shift ? std::nullopt : std::optional<Command> (Command::open);
        case 'S':
            return shift ? Command::saveAs : Command::save;
        case 'Y':
            return Command::redo;
        case 'Z':
            // A second way to redo; the menu itself shows Ctrl+Y, the key that keyFor returns.
            return shift ? Command::redo : Command::undo;
        case '+':
        case '=':
            return Command::zoomIn;
        case '-':
            return Command::zoomOut;
        case '0':
            return Command::fitWidth;
        default:
            break;
    }
    // JUCE's key codes are not compile-time constants, so they cannot stand as case labels in the
    // switch.
    if (code == juce::KeyPress::numberPadAdd)
        return Command::zoomIn;
    if (code == juce::KeyPress::numberPadSubtract)
        return Command::zoomOut;
    if (code == juce::KeyPress::numberPad0)
        return Command::fitWidth;
    return std::nullopt;
}

// Gives the one key shown in the menu for a command, while commandForKey may accept several:
// zoomIn shows Ctrl+'+' but also answers to '=' and the pad's plus. The two functions must be kept
// in step by hand.
std::optional<juce::KeyPress> EditorMenu::keyFor (Command command)
{
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto ctrlKey = [ctrl] (int code, int more = 0)
    { return std::optional<juce::KeyPress> (juce::KeyPress (code, juce::ModifierKeys (ctrl | more), 0)); };
    switch (command)
    {
        case Command::open:
            return ctrlKey ('O');
        case Command::save:
            return ctrlKey ('S');
        case Command::saveAs:
            return ctrlKey ('S', juce::ModifierKeys::shiftModifier);
        case Command::undo:
            return ctrlKey ('Z');
        case Command::redo:
            return ctrlKey ('Y');
        case Command::deleteSelection:
            return juce::KeyPress (juce::KeyPress::deleteKey);
        case Command::toggleView:
            return ctrlKey ('L');
        case Command::zoomIn:
            return ctrlKey ('+');
        case Command::zoomOut:
            return ctrlKey ('-');
        case Command::fitWidth:
            return ctrlKey ('0');
        default:
            return std::nullopt;
    }
}

//==============================================================================
void EditorMenu::run (Command command)
{
    // Reports a change to the owner. It is copied into callbacks that run later, which is why it
    // holds this and tests documentChanged at the time of the call.
    const auto notify = [this]
    {
        if (documentChanged)
            documentChanged();
    };

    switch (command)
    {
        case Command::newScore:
            // The new score replaces the song, so it waits for whenSettled; after a cancel nothing
            // is created and notify does not run.
            whenSettled (
                [this, notify]
                {
                    document.newScore (i18n::translate ("Nouvelle partition"), 4, 4, 90.0, 0, {});
                    notify();
                });
            break;
        case Command::open:
            // Two waits follow each other: first the answer about unsaved changes, then the file
            // dialog. The dialog's callback has its own token because the menu may be destroyed
            // while it is open.
            whenSettled (
                [this]
                {
                    chooseFile (i18n::translate ("Ouvrir une partition"), "*.luam;*.ktr;*.luamusic", false,
                                libraryFolder,
                                [this, token = std::weak_ptr<int> (alive)] (const juce::File& f)
                                {
                                    if (!token.expired())
                                        openChosenFile (f);
                                });
                });
            break;
        case Command::importScore:
            whenSettled (
                [this]
                {
                    chooseFile (i18n::translate ("Importer une partition"), songFileWildcard(), false, {},
                                [this, token = std::weak_ptr<int> (alive)] (const juce::File& f)
                                {
                                    if (!token.expired())
                                        importChosenFile (f);
                                });
                });
            break;
        case Command::importImage:
            // Tested before whenSettled, so nobody is asked to save for an import that cannot
            // start.
            if (importImage)
                whenSettled (
                    [this]
                    {
                        chooseFile (i18n::translate ("Importer une photo ou un PDF"), scoreImageWildcard(),
                                    false, {},
                                    [this, token = std::weak_ptr<int> (alive)] (const juce::File& f)
                                    {
                                        if (!token.expired())
                                            importChosenImage (f);
                                    });
                    });
            break;
        case Command::save:
            save();
            break;
        case Command::saveToLibrary:
        {
            juce::String error;
            juce::StringArray warnings;
            if (document.saveToLibrary (libraryFolder, error, &warnings))
            {
                // Read after the save, so it shows the name really used, for example
                // "Valse(2).luam" when "Valse.luam" was taken.
                auto text = i18n::translateWithArgs ("Enregistré dans la bibliothèque : %1",
                                                     { document.targetFile().getFileName() });
                if (!warnings.isEmpty())
                    text << "\n" << warnings.joinIntoString ("\n");
                showMessage (text, false);
                notify();
            }
            else
            {
                showMessage (error, true);
            }
            break;
        }
        // Needs no whenSettled: the song stays open and nothing is discarded.
        case Command::saveAs:
            chooseFile (i18n::translate ("Enregistrer sous"), "*.luam", true, defaultFileName (".luam"),
                        [this, token = std::weak_ptr<int> (alive)] (const juce::File& f)
                        {
                            if (!token.expired())
                                saveAsChosenFile (f);
                        });
            break;
        case Command::exportMusicXml:
            exportAs (".musicxml", MV_TRANSLATABLE ("Exporter en MusicXML"));
            break;
        case Command::exportMxl:
            exportAs (".mxl", MV_TRANSLATABLE ("Exporter en MusicXML compressé"));
            break;
        case Command::exportMidi:
            exportAs (".mid", MV_TRANSLATABLE ("Exporter en MIDI"));
            break;
        case Command::exportLuam:
            exportAs (".luam", MV_TRANSLATABLE ("Exporter en Luam"));
            break;
        case Command::exportPdf:
            exportAs (".pdf", MV_TRANSLATABLE ("Exporter en PDF"));
            break;
        case Command::close:
            whenSettled (
                [this]
                {
                    if (closeRequested)
                        closeRequested();
                });
            break;
        case Command::undo:
            // The owner is told only when there was something to undo; redo and deletion below
            // follow the same rule.
            if (document.undo())
                notify();
            break;
        case Command::redo:
            if (document.redo())
                notify();
            break;
        case Command::deleteSelection:
            if (document.deleteSelection())
                notify();
            break;
        default:
            // Commands not handled above, such as zoom and the score settings, belong to the view
            // and are dropped while no handler is set.
            if (runViewCommand)
                runViewCommand (command);
            break;
    }
    // Refreshes the menu after each command. For a command still waiting on a question this comes
    // too early, so whenSettled refreshes again after the answer.
    changed();
}

// Also serves whenSettled, which goes on with its action only when this returns true.
bool EditorMenu::save()
{
    juce::String error;
    juce::StringArray warnings;
    // A score without a target gets a free name in the library folder instead of failing in
    // EditorDocument::save.
    const bool saved = document.targetFile() == juce::File()
                           ? document.saveToLibrary (libraryFolder, error, &warnings)
                           : document.save (error, &warnings);
    if (saved)
    {
        // Warnings don't undo the save: the file is written, and they are shown as information.
        if (!warnings.isEmpty())
            showMessage (warnings.joinIntoString ("\n"), false);
        if (documentChanged)
            documentChanged();
        return true;
    }

    // While signs would be lost, save refuses to write over the target, so the message points to
    // the command that accepts a simplified copy.
    if (!document.lostSigns.isEmpty())
        error << "\n" << i18n::translate ("« Enregistrer sous… » en écrit une copie simplifiée.");
    showMessage (error, true);
    return false;
}

// Runs the action at once when the song equals its last saved state, which includes changes that
// were undone. Otherwise it asks first, and the action may run long after this returns, so it must
// own what it captures.
void EditorMenu::whenSettled (std::function<void()> action)
{
    if (sameSong (document.song, document.savedSong))
    {
        action();
        return;
    }

    askToSave (
        [this, token = std::weak_ptr<int> (alive), action = std::move (action)] (Unsaved answer)
        {
            // Must come first: this may no longer exist when the answer arrives.
            if (token.expired())
                return;
            if (answer == Unsaved::save)
            {
                // save has already shown its error. Stopping here keeps the unsaved song from
                // being replaced.
                if (!save())
                    return;
                action();
            }
            else if (answer == Unsaved::discard)
            {
                action();
            }
            // Reached after a cancel as well; a failed save returns above.
            changed();
        });
}

// Suggests the title in the target's folder, or in the library when there is no target: "Valse"
// with ".mid" gives "Valse.mid".
juce::File EditorMenu::defaultFileName (const juce::String& extension) const
{
    const auto folder =
        document.targetFile() != juce::File() ? document.targetFile().getParentDirectory() : libraryFolder;
    // Trimmed again because removing illegal characters can leave spaces at the ends; an empty
    // title takes the default name.
    auto name = juce::File::createLegalFileName (document.song.title.trim()).trim();
    if (name.isEmpty())
        name = i18n::translate ("Partition");
    // fileNamedIn takes "~..." literally; "." and ".." still make no name of their own.
    if (const auto file = fileNamedIn (folder, name + extension); file != juce::File())
        return file;
    return fileNamedIn (folder, i18n::translate ("Partition") + extension);
}

// The extension includes its dot: ".pdf" makes the filter "*.pdf" and the suggested name, from
// whose ending exportTo later picks the format. The title arrives untranslated.
void EditorMenu::exportAs (const juce::String& extension, const char* title)
{
    chooseFile (i18n::translate (title), "*" + extension, true, defaultFileName (extension),
                [this, token = std::weak_ptr<int> (alive)] (const juce::File& f)
                {
                    if (!token.expired())
                        exportToChosenFile (f);
                });
}

void EditorMenu::openChosenFile (const juce::File& file)
{
    // An empty File means the dialog was cancelled, here and in the other methods that receive a
    // chosen file.
    if (file == juce::File())
        return;
    juce::String error;
    // A temporary copy is deleted as soon as handleChosenUrl is done with it, so it is imported
    // and not opened as the document's own file.
    const bool opened = exchangeCopy ? document.importFile (file, error, {}) : document.open (file, error);
    if (!opened)
        showMessage (error, true);
    // The owner is told after a failure too.
    if (documentChanged)
        documentChanged();
}

void EditorMenu::importChosenFile (const juce::File& file)
{
    if (file == juce::File())
        return;
    juce::String error;
    if (!document.importFile (file, error, {}))
        showMessage (error, true);
    if (documentChanged)
        documentChanged();
}

// Recognition runs in the background and yields a score file, which is then imported. The
// picture's own name is captured here because that score file may be called something else.
void EditorMenu::importChosenImage (const juce::File& file)
{
    if (file == juce::File() || !importImage)
        return;
    importImage (file,
                 [this, token = std::weak_ptr<int> (alive),
                  name = file.getFileName()] (const juce::File& saved, const juce::String& error)
                 {
                     if (token.expired())
                         return;
                     if (saved == juce::File())
                     {
                         // No file and no error text means the import was cancelled, which needs
                         // no message.
                         if (error.isNotEmpty())
                             showMessage (error, true);
                         return;
                     }
                     juce::String openError;
                     if (!document.importFile (saved, openError, name))
                         showMessage (openError, true);
                     if (documentChanged)
                         documentChanged();
                     // The refresh at the end of run happened long before this result arrived.
                     changed();
                 });
}

// Through exportTo, the temporary case leaves target and savedSong as they were, so a changed song
// still counts as unsaved afterwards; saveAs adopts the chosen file.
void EditorMenu::saveAsChosenFile (const juce::File& file)
{
    if (file == juce::File())
        return;
    juce::String error;
    // A temporary copy of an address never becomes the document's target.
    const bool saved = exchangeCopy ? document.exportTo (file, error) : document.saveAs (file, error);
    if (!saved)
        showMessage (error, true);
    if (documentChanged)
        documentChanged();
}

void EditorMenu::exportToChosenFile (const juce::File& file)
{
    if (file == juce::File())
        return;
    juce::String error;
    juce::StringArray warnings;
    if (document.exportTo (file, error, &warnings))
    {
        // The full path of an exchange copy would show a temporary folder that means nothing to
        // the user, so only the file name is given.
        auto text = i18n::translateWithArgs ("Exporté : %1",
                                             { exchangeCopy ? file.getFileName() : file.getFullPathName() });
        if (!warnings.isEmpty())
            text << "\n" << warnings.joinIntoString ("\n");
        showMessage (text, false);
    }
    else
    {
        showMessage (error, true);
    }
}

//==============================================================================
void EditorMenu::launchChooser (const juce::String& title, const juce::String& wildcard, bool isSave,
                                const juce::File& initial, FileDone done)
{
    // Held in a member because launchAsync returns at once and the chooser must live until its
    // callback has run.
    chooser = std::make_unique<juce::FileChooser> (title, initial, wildcard, true, false, nullptr);
    const int flags = isSave
                          ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                | juce::FileBrowserComponent::warnAboutOverwriting
                          : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    // The suggested name travels with the callback, since an address chosen for saving may carry
    // no usable name. A cancelled dialog gives an empty address, which handleChosenUrl passes on
    // as an empty File.
    chooser->launchAsync (flags,
                          [this, token = std::weak_ptr<int> (alive), isSave, name = initial.getFileName(),
                           done = std::move (done)] (const juce::FileChooser& finished)
                          {
                              if (!token.expired())
                                  handleChosenUrl (finished.getURLResult(), isSave, name, done);
                          });
}

void EditorMenu::launchImageImport (const juce::File& image, ImageDone done)
{
    // Kept so that the destructor can mark the job as cancelled. The callback folds three outcomes
    // into two values: a file alone for success, both empty for a cancel, and an error alone for a
    // failure.
    importJob = importScoreImageAsync (
        image,
        [token = std::weak_ptr<int> (alive), done = std::move (done)] (const ScoreImportResult& result)
        {
            if (token.expired())
                return;
            if (result.success)
                done (result.scoreFile, {});
            else if (result.cancelled)
                done ({}, {});
            else
                done ({}, result.error);
        },
        nullptr, &owner, true);
}

// Returns an empty private folder for one temporary copy, or an empty File on failure. The root,
// with a random name, is made once for this menu; the folder inside it is cleared on each call.
juce::File EditorMenu::freshExchangeFolder()
{
    if (exchangeRoot == juce::File())
    {
        const auto base = privateWorkFolder (" edition");
        if (base == juce::File())
            return {};
        const auto root = fileNamedIn (base, juce::Uuid().toString());
        if (!makePrivateFolder (root))
            return {};
        // Stored only after the folder passed its check, so the destructor does not delete one
        // that was refused.
        exchangeRoot = root;
    }
    // Repeated on each call: it makes the root again if it has vanished and refuses it if its
    // owner or rights have changed.
    if (!makePrivateFolder (exchangeRoot))
        return {};

    const auto exchange = fileNamedIn (exchangeRoot, "mv-editor-echange");
    // Removes what an earlier exchange may have left, so an old file cannot be taken for a new
    // one.
    exchange.deleteRecursively();
    return makePrivateFolder (exchange) ? exchange : juce::File();
}

// Hands the chosen place to done as a local file. A cancel passes an empty File and a local
// address its own file. For other addresses the content is copied in before done when opening, and
// copied out after it when saving. If no temporary copy can be made, a message is shown and done
// is not called.
void EditorMenu::handleChosenUrl (const juce::URL& address, bool isSave, const juce::String& suggestedName,
                                  FileDone done)
{
    if (address.isEmpty())
    {
        done ({});
        return;
    }
    if (address.isLocalFile())
    {
        done (address.getLocalFile());
        return;
    }

    // An opened address keeps its own name, with escapes resolved: "Ma%20valse.luam" becomes "Ma
    // valse.luam". A save uses the name proposed in the dialog.
    auto name = isSave ? suggestedName : juce::URL::removeEscapeChars (address.getFileName());
    if (name.isEmpty())
        name = suggestedName;

    const auto exchange = freshExchangeFolder();
    // createLegalFileName takes out path separators, so the name cannot lead out of the folder; a
    // name that fileNamedIn refuses falls back to the default one.
    auto local = fileNamedIn (exchange, juce::File::createLegalFileName (name));
    if (local == juce::File())
        local = fileNamedIn (exchange, i18n::translate ("Partition"));
    if (local == juce::File())
    {
        showMessage (isSave ? i18n::translateWithArgs ("Impossible d'écrire %1", { name })
                            : i18n::translateWithArgs ("Impossible de lire %1", { name }),
                     true);
        return;
    }

    if (!isSave)
    {
        auto in = openInput (address);
        bool copied = false;
        if (in != nullptr)
        {
            juce::FileOutputStream out (local, 16384);
            // The source must have been read to its end, so a transfer that breaks off is not
            // taken for a whole score.
            copied = out.openedOk() && out.writeFromInputStream (*in, -1) >= 0 && in->isExhausted();
            // Buffered bytes reach the disk here, so a full disk may show in the status only after
            // this.
            out.flush();
            copied = copied && out.getStatus().wasOk();
        }
        if (!copied)
        {
            // A partial copy is removed and done is not called, so the open document stays as it
            // is.
            local.deleteFile();
            showMessage (i18n::translateWithArgs ("Impossible de lire %1", { name }), true);
            return;
        }
    }

    // done may lead to the menu's destruction; after that no member may be touched, not even to
    // reset the flag.
    const std::weak_ptr<int> token (alive);
    // True only while done runs. The receiving method must therefore finish with the file before
    // it returns, as the copy is deleted below.
    exchangeCopy = true;
    done (local);
    if (token.expired())
        return;
    exchangeCopy = false;

    // If the writing failed, the receiver has already shown the error; with no local file there is
    // nothing to send.
    if (isSave && local.existsAsFile())
    {
        if (!copyFile (local, address, openOutput))
            showMessage (i18n::translateWithArgs ("Impossible d'écrire %1", { name }), true);
    }
    local.deleteFile();
}

//==============================================================================
bool copyFile (const juce::File& source, const juce::URL& address,
               const std::function<std::unique_ptr<juce::OutputStream> (const juce::URL&)>& openOutput)
{
    // Opened before the destination is touched, so an unreadable source does not cost the old file
    // there.
    juce::FileInputStream in (source);
    if (!in.openedOk())
        return false;

    std::unique_ptr<juce::OutputStream> out;
    if (address.isLocalFile())
    {
        const auto file = address.getLocalFile();
        // JUCE's FileOutputStream continues at the end of an existing file, so the old content
        // must go first or the new bytes would follow it.
        file.deleteFile();
        auto fileOut = std::make_unique<juce::FileOutputStream> (file, 16384);
        if (!fileOut->openedOk())
            return false;
        out = std::move (fileOut);
    }
    else if (openOutput)
    {
        // Without an openOutput function, out stays null and the copy is reported as failed.
        out = openOutput (address);
    }
    if (out == nullptr)
        return false;

    // Compared with the count written, so a short copy fails: 4096 of 5000 bytes gives false.
    const auto size = source.getSize();
    const auto written = out->writeFromInputStream (in, -1);
    out->flush();
    // A file stream can also report an error from the flush; for other streams the byte count is
    // the only evidence.
    if (auto* fileOut = dynamic_cast<juce::FileOutputStream*> (out.get()); fileOut != nullptr)
        return written == size && fileOut->getStatus().wasOk();
    return written == size;
}

// Returns at once and answers through done later. The callback owns both done and the weak
// reference, so nothing of the caller's needs to stay alive except the owner component while the
// box is set up.
void askToSaveChanges (juce::Component& owner, const juce::String& title, std::weak_ptr<int> alive,
                       std::function<void (EditorMenu::Unsaved)> done)
{
    const auto options =
        juce::MessageBoxOptions()
            .withIconType (juce::MessageBoxIconType::QuestionIcon)
            .withTitle (i18n::translate ("Modifications non enregistrées"))
            .withMessage (i18n::translateWithArgs ("Enregistrer les modifications de « %1 » ?", { title }))
            .withButton (i18n::translate ("Enregistrer"))
            .withButton (i18n::translate ("Ne pas enregistrer"))
            .withButton (i18n::translate ("Annuler"))
            .withAssociatedComponent (&owner);

    // The look and feel's boxes answer 1, 2 and 0 for the three buttons; closing answers 0.
    juce::AlertWindow::showAsync (options,
                                  [alive = std::move (alive), done = std::move (done)] (int result)
                                  {
                                      if (alive.expired())
                                          return;
                                      // Any result other than 1 or 2 becomes cancel, so closing
                                      // the box neither saves nor discards.
                                      done (result == 1   ? EditorMenu::Unsaved::save
                                            : result == 2 ? EditorMenu::Unsaved::discard
                                                          : EditorMenu::Unsaved::cancel);
                                  });
}

void showEditorMessage (juce::Component& owner, const juce::String& text, bool isError)
{
    // Shows the box without waiting for it. The cast chooses between showAsync's overloads, since
    // a bare nullptr would fit the std::function one as well.
    juce::AlertWindow::showAsync (
        juce::MessageBoxOptions()
            .withIconType (isError ? juce::MessageBoxIconType::WarningIcon
                                   : juce::MessageBoxIconType::InfoIcon)
            .withTitle (isError ? i18n::translate ("Éditeur de partition") : i18n::translate ("Enregistré"))
            .withMessage (text)
            .withButton (i18n::translate ("OK"))
            .withAssociatedComponent (&owner),
        static_cast<juce::ModalComponentManager::Callback*> (nullptr));
}
} // namespace mv::editor
