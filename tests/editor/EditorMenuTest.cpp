// The editor's menu bar and commands with every dialog injected: shortcuts, the three menus,
// unsaved changes, saves and exports, the exchange folder of non-local addresses, and
// completions that arrive after the menu is gone.

#include "editor/EditorMenu.h"

#include "editor/NoteOrder.h"
#include "editor/PageLayout.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "library/SongFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace mv;
using namespace mv::editor;
using Command = EditorMenu::Command;
using Unsaved = EditorMenu::Unsaved;

namespace
{
// The folder is made when the object is built and deleted with its whole content when it goes, so
// a test leaves nothing behind even when a fatal assertion returns early. The random Uuid in the
// name keeps two live objects, or two runs at once, out of each other's files.
struct Scratch
{
    Scratch() { folder.createDirectory(); }
    ~Scratch() { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::String& text) const
    {
        // fileNamedIn is used because JUCE's getChildFile resolves ".." and takes a name starting
        // with "~" for an absolute path, which could put the file outside the folder.
        auto file = fileNamedIn (folder, name);
        // The two false arguments ask for UTF-8 without a byte order mark. A failed write is
        // reported but does not stop the test, and the file is returned all the same.
        EXPECT_TRUE (file.replaceWithText (text, false, false, "\n"));
        return file;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("qp-editor-menu-" + juce::Uuid().toString());
};

// One bar of 3/4 holding C4, E4 and G4, hence the three notes that the import tests count after
// opening it.
const char* const valse = R"(song { format = "luam", version = "0.5", title = "Valse" }
tempo("1:1", 120)
time_signature("1:1", "3/4")
track "Piano" { staves = 2 }
notes("1:1", "Piano", "C4 E4 G4 |", { hand = "right" })
)";

// The same bar between repeat signs. Opening it succeeds, but the document then lists lost signs
// and refuses a plain save, which RefusedSaveNamesSaveAs relies on.
const char* const valseWithRepeats = R"(song { format = "luam", version = "0.5", title = "Valse" }
tempo("1:1", 120)
time_signature("1:1", "3/4")
track "Piano" { staves = 2 }
repeat_start("1:1")
notes("1:1", "Piano", "C4 E4 G4 |", { hand = "right" })
repeat_end("2:1")
)";

juce::StringArray lines (std::initializer_list<juce::String> items)
{
    juce::StringArray result;
    for (const auto& item : items)
        result.add (item);
    return result;
}

/** A menu whose dialogs are scripted and recorded. */
struct Fixture
{
    // The hooks capture this fixture by address, so it must not be copied or moved. They return at
    // once without answering, as a real asynchronous dialog does; the test answers later by
    // calling pendingFile or pendingAnswer.
    Fixture()
    {
        // The folder is only named here, not created, so a save into the library starts from a
        // folder that does not exist yet.
        menu.libraryFolder = scratch.folder.getChildFile ("Mes partitions");
        menu.chooseFile = [this] (const juce::String& title, const juce::String& wildcard, bool isSave,
                                  const juce::File& initial, EditorMenu::FileDone done)
        {
            chooser.push_back ({ title, wildcard, isSave, initial });
            // One completion is kept, the latest. Calling it does not clear it, so a test can call
            // the same one again, for instance first with a file and then with an empty one.
            pendingFile = std::move (done);
        };
        menu.askToSave = [this] (std::function<void (Unsaved)> done)
        {
            ++questions;
            pendingAnswer = std::move (done);
        };
        menu.showMessage = [this] (const juce::String& text, bool isError) {
            messages.push_back ({ text, isError });
        };
        menu.documentChanged = [this] { ++changes; };
        menu.closeRequested = [this] { ++closes; };
        menu.runViewCommand = [this] (Command c) { viewCommands.push_back (c); };
    }

    bool modified() const { return !sameSong (document.song, document.savedSong); }

    struct Chooser
    {
        juce::String title, wildcard;
        bool isSave;
        juce::File initial;
    };
    struct Message
    {
        juce::String text;
        bool isError;
    };

    // Members are destroyed in reverse order: the menu goes before the owner and the document it
    // was built on, and the scratch folder goes last, after whatever might still use its files.
    // Keep this order when adding members.
    Scratch scratch;
    EditorDocument document;
    juce::Component owner;
    EditorMenu menu{ document, owner };
    std::vector<Chooser> chooser;
    EditorMenu::FileDone pendingFile;
    std::function<void (Unsaved)> pendingAnswer;
    std::vector<Message> messages;
    std::vector<Command> viewCommands;
    int questions = 0, changes = 0, closes = 0;
};

/** An address of a document provider, read from and written to memory. */
struct MemoryProvider
{
    // Both hooks capture this provider, so it must still exist whenever the menu opens an address.
    // The address itself is ignored: whatever URL is asked for leads to the same two blocks.
    void attach (EditorMenu& menu)
    {
        menu.openInput = [this] (const juce::URL&) -> std::unique_ptr<juce::InputStream>
        {
            // A null stream is how the hook reports an address that cannot be read.
            if (!readable)
                return nullptr;
            // The stream keeps its own copy of the content, so it stays valid if the test changes
            // the block, and a new stream starts from the first byte again.
            return std::make_unique<juce::MemoryInputStream> (content, true);
        };
        // With false the stream overwrites the block instead of appending to it. JUCE gives the
        // block its exact size only when the stream is flushed or destroyed, so read it once the
        // menu has finished with the stream.
        menu.openOutput = [this] (const juce::URL&) -> std::unique_ptr<juce::OutputStream>
        { return std::make_unique<juce::MemoryOutputStream> (written, false); };
    }

    juce::MemoryBlock content, written;
    bool readable = true;
};

juce::KeyPress ctrl (int code, bool shift = false)
{
    // The text character is left at 0, which KeyPress comparison accepts against any character;
    // only the key code and the modifiers then decide the match.
    return juce::KeyPress (code,
                           juce::ModifierKeys (juce::ModifierKeys::ctrlModifier
                                               | (shift ? juce::ModifierKeys::shiftModifier : 0)),
                           0);
}

/** The items of a menu, flattened: "-" for separators, "[Sub]" then "  item" for submenus. */
juce::StringArray describe (const juce::PopupMenu& menu)
{
    // Plain items give their id, text, shortcut and states in that order, as in "14 Annuler la
    // dernière action | Ctrl+Z (off)". Items of a submenu give only id and text, so a greyed one
    // looks the same as an enabled one here and has to be checked through findItem. Only one level
    // of submenu is described.
    juce::StringArray lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            lines.add ("-");
        else if (item.subMenu != nullptr)
        {
            lines.add ("[" + item.text + "]");
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                lines.add ("  " + juce::String (sub.getItem().itemID) + " " + sub.getItem().text);
        }
        else
            lines.add (juce::String (item.itemID) + " " + item.text
                       + (item.shortcutKeyDescription.isEmpty() ? "" : " | " + item.shortcutKeyDescription)
                       + (item.isEnabled ? "" : " (off)") + (item.isTicked ? " (x)" : ""));
    }
    return lines;
}

const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, int id)
{
    // The second argument makes the iterator enter submenus, which is how an item under
    // "[Importer]" is found. The pointer returned belongs to the menu passed in: with a temporary
    // menu it may be used only within the same full expression, otherwise keep the menu in a
    // variable.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == id)
            return &it.getItem();
    return nullptr;
}
} // namespace

TEST (EditorMenu, CommandForKey)
{
    // The modifiers count exactly: Ctrl+S saves, Ctrl+Shift+S saves under another name and a bare
    // S does nothing, while Ctrl+Shift+O has no command although Ctrl+O has one. Delete is the
    // reverse case, a command without Ctrl and none with it.
    const struct
    {
        juce::KeyPress key;
        std::optional<Command> command;
    } cases[] = {
        { ctrl ('S'), Command::save },
        { ctrl ('s'), Command::save },
        { ctrl ('S', true), Command::saveAs },
        { ctrl ('Z'), Command::undo },
        { ctrl ('Z', true), Command::redo },
        { ctrl ('Y'), Command::redo },
        { ctrl ('O'), Command::open },
        { ctrl ('O', true), std::nullopt },
        { ctrl ('L'), Command::toggleView },
        { ctrl ('+'), Command::zoomIn },
        { ctrl ('='), Command::zoomIn },
        { ctrl (juce::KeyPress::numberPadAdd), Command::zoomIn },
        { ctrl ('-'), Command::zoomOut },
        { ctrl (juce::KeyPress::numberPadSubtract), Command::zoomOut },
        { ctrl ('0'), Command::fitWidth },
        { ctrl (juce::KeyPress::numberPad0), Command::fitWidth },
        { juce::KeyPress (juce::KeyPress::deleteKey), Command::deleteSelection },
        { ctrl (juce::KeyPress::deleteKey), std::nullopt },
        { juce::KeyPress ('S'), std::nullopt },
        { ctrl ('Q'), std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (EditorMenu::commandForKey (c.key), c.command) << c.key.getTextDescription();
}

TEST (EditorMenu, ShortcutsShownAreTheKeysOfTheirCommandsInTheLanguage)
{
    // Each shortcut a menu shows runs its own command.
    for (int id = 1; id <= 25; ++id)
    {
        // Commands without a shortcut are skipped. Where two keys run one command, as Ctrl+Y and
        // Ctrl+Shift+Z both do for redo, only the key the menu shows is checked here.
        if (const auto key = EditorMenu::keyFor ((Command) id))
        {
            EXPECT_EQ (EditorMenu::commandForKey (*key), (Command) id) << id;
        }
    }

    Fixture f;
    ASSERT_TRUE (i18n::setLanguage ("de"));
    EXPECT_EQ (findItem (f.menu.getMenuForIndex (0, {}), (int) Command::saveAs)->shortcutKeyDescription,
               "Strg+Umschalt+S");
    EXPECT_EQ (
        findItem (f.menu.getMenuForIndex (1, {}), (int) Command::deleteSelection)->shortcutKeyDescription,
        "Entf");
    // The language is shared by the whole process, and later tests compare French texts such as
    // "Fichier", so it has to be put back.
    ASSERT_TRUE (i18n::setLanguage ("fr"));
}

TEST (EditorMenu, MenusInOrderWithStates)
{
    Fixture f;
    // Stands in for the screen, which knows the current view and paper: these two answers produce
    // the "(x)" on items 17 and 19 below.
    f.menu.isViewCommandTicked = [] (Command c) { return c == Command::showPages || c == Command::formatA4; };

    EXPECT_EQ (f.menu.getMenuBarNames(), lines ({ "Fichier", utf8 ("Édition"), "Affichage" }));
    // The leading numbers are the Command values, not positions: 24 stands between 18 and 19, and
    // 25 is in the edit menu. Renumbering the enum breaks these lists as well as the loops over
    // ids in other tests.
    EXPECT_EQ (describe (f.menu.getMenuForIndex (0, {})),
               lines ({ "1 Nouvelle partition", utf8 ("2 Ouvrir… | Ctrl+O"), "[Importer]",
                        utf8 ("  3 Partition (MusicXML, MIDI, MuseScore, Luam)…"), utf8 ("  4 Photo ou PDF…"),
                        "-", "5 Enregistrer | Ctrl+S", utf8 ("6 Enregistrer dans la bibliothèque"),
                        utf8 ("7 Enregistrer sous… | Ctrl+Maj+S"), "[Exporter]", utf8 ("  8 MusicXML…"),
                        utf8 ("  9 MusicXML compressé (.mxl)…"), utf8 ("  10 MIDI…"), utf8 ("  11 Luam…"),
                        utf8 ("  12 PDF…"), "-", "13 Fermer" }));
    EXPECT_EQ (
        describe (f.menu.getMenuForIndex (1, {})),
        lines ({ utf8 ("14 Annuler la dernière action | Ctrl+Z (off)"), utf8 ("15 Rétablir | Ctrl+Y (off)"),
                 "-", "16 Effacer | Suppr (off)", "-", utf8 ("25 Réglages de la partition…") }));
    EXPECT_EQ (describe (f.menu.getMenuForIndex (2, {})),
               lines ({ "17 Page A4 (x)", "18 Ligne continue", "24 Basculer la vue | Ctrl+L", "-",
                        "19 Format A4 (x)", "20 Format Lettre US", "-", "21 Zoom avant | Ctrl++",
                        utf8 ("22 Zoom arrière | Ctrl+-"), utf8 ("23 Ajuster à la largeur | Ctrl+0") }));

    // States follow the document: a new score has no target, so it can be saved.
    EXPECT_TRUE (findItem (f.menu.getMenuForIndex (0, {}), 5)->isEnabled);
    // Loading with a file gives the score a target and counts as saved, so there is nothing to
    // write and the save item turns grey. The file itself does not have to exist.
    f.document.loadSong (f.document.song, f.scratch.folder.getChildFile ("a.luam"));
    EXPECT_FALSE (findItem (f.menu.getMenuForIndex (0, {}), 5)->isEnabled);
    ASSERT_TRUE (f.document.writeNote (60, 0));
    // Fetched after the edit because a menu already built does not follow the document. It is kept
    // in a variable so that the items found in it stay valid.
    const auto edit = f.menu.getMenuForIndex (1, {});
    EXPECT_TRUE (findItem (edit, 14)->isEnabled);
    EXPECT_TRUE (findItem (edit, 16)->isEnabled);
    EXPECT_TRUE (findItem (f.menu.getMenuForIndex (0, {}), 5)->isEnabled);

    f.document.pageFormat = letterPaper;
    EXPECT_EQ (findItem (f.menu.getMenuForIndex (2, {}), 17)->text, "Page Lettre US");

    // Command 4 needs an image import; without one it is greyed.
    f.menu.importImage = nullptr;
    EXPECT_FALSE (findItem (f.menu.getMenuForIndex (0, {}), 4)->isEnabled);
    f.menu.importImage = [] (const juce::File&, EditorMenu::ImageDone) {};
    EXPECT_TRUE (findItem (f.menu.getMenuForIndex (0, {}), 4)->isEnabled);
}

TEST (EditorMenu, ViewCommandsGoToTheScreen)
{
    Fixture f;
    // The top-level index is 2 throughout, although command 25 sits in the menu of index 1: the id
    // alone selects the command. The ids 0 and 26 lie just outside the commands and must be
    // ignored, which leaves the nine from 17 to 25.
    for (int id = 17; id <= 25; ++id)
        f.menu.menuItemSelected (id, 2);
    f.menu.menuItemSelected (0, 0);
    f.menu.menuItemSelected (26, 0);
    EXPECT_EQ (f.viewCommands.size(), 9u);
    EXPECT_EQ (f.viewCommands.back(), Command::scoreSettings);
}

TEST (EditorMenu, ShortcutSavesAnUnmodifiedScoreAgain)
{
    Fixture f;
    const auto file = f.scratch.write ("Valse.luam", utf8 (valse));
    juce::String error;
    ASSERT_TRUE (f.document.open (file, error)) << error;
    ASSERT_FALSE (f.menu.isCommandEnabled (Command::save));

    // Running a command does not depend on its menu item being enabled: the save item is grey
    // here, yet the shortcut still saves.
    f.menu.run (*EditorMenu::commandForKey (ctrl ('S')));
    EXPECT_TRUE (f.messages.empty());
    EXPECT_EQ (f.changes, 1);
    // The scratch folder held only Valse.luam at first, so this second file is the sign that a
    // save really took place and set the earlier content aside.
    EXPECT_TRUE (fileNamedIn (f.scratch.folder, "Valse.luam.orig").existsAsFile());
}

TEST (EditorMenu, CloseAsksAboutUnsavedChanges)
{
    // The counter tells the outcomes apart: closing a clean score makes it 1, cancelling and a
    // failed save leave it at 1, discarding makes it 2 and a successful save makes it 3.
    Fixture f;
    f.menu.run (Command::close);
    EXPECT_EQ (f.questions, 0) << "nothing to lose";
    EXPECT_EQ (f.closes, 1);

    ASSERT_TRUE (f.document.writeNote (60, 0));
    f.menu.run (Command::close);
    ASSERT_EQ (f.questions, 1);
    f.pendingAnswer (Unsaved::cancel);
    EXPECT_EQ (f.closes, 1) << "Annuler keeps the editor";

    // A save that fails keeps the editor open and shows why.
    f.document.loadSong (f.document.song,
                         f.scratch.folder.getChildFile ("dossier-fichier").getChildFile ("x.luam"));
    // The target's parent is made an ordinary file, so no folder can be created there and the
    // write fails whatever rights the test runs with.
    ASSERT_TRUE (f.scratch.folder.getChildFile ("dossier-fichier").replaceWithText ("pas un dossier"));
    // Loading has just marked the score as saved; without a new edit, closing would not ask
    // anything.
    ASSERT_TRUE (f.document.writeNote (62, 0));
    f.menu.run (Command::close);
    f.pendingAnswer (Unsaved::save);
    EXPECT_EQ (f.closes, 1);
    ASSERT_EQ (f.messages.size(), 1u);
    EXPECT_TRUE (f.messages[0].isError);

    f.menu.run (Command::close);
    f.pendingAnswer (Unsaved::discard);
    EXPECT_EQ (f.closes, 2);

    // A save that works closes after writing.
    f.document.loadSong (f.document.song, f.scratch.folder.getChildFile ("ok.luam"));
    ASSERT_TRUE (f.document.writeNote (64, 0));
    f.menu.run (Command::close);
    f.pendingAnswer (Unsaved::save);
    EXPECT_EQ (f.closes, 3);
    EXPECT_TRUE (f.scratch.folder.getChildFile ("ok.luam").existsAsFile());
}

TEST (EditorMenu, RefusedSaveNamesSaveAs)
{
    Fixture f;
    const auto file = f.scratch.write ("Valse.luam", utf8 (valseWithRepeats));
    juce::String error;
    ASSERT_TRUE (f.document.open (file, error)) << error;
    EXPECT_FALSE (f.menu.save());
    ASSERT_EQ (f.messages.size(), 1u);
    EXPECT_TRUE (f.messages[0].isError);
    // Only the start and the end of the message are fixed: it opens with the first lost sign and
    // closes with the advice on its own line. Both expectations go through the translation, so
    // they hold in the current language.
    EXPECT_TRUE (f.messages[0].text.endsWith (
        "\n" + i18n::translate ("« Enregistrer sous… » en écrit une copie simplifiée.")));
    EXPECT_TRUE (f.messages[0].text.startsWith (
        i18n::translateWithArgs ("Cette partition contient des signes que l'éditeur ne garde pas encore : %1",
                                 { f.document.lostSigns[0] })));
}

TEST (EditorMenu, UntargetedScoreSavesIntoTheLibraryQuietlyUnlessAsked)
{
    Fixture f;
    f.document.newScore ("Menuet", 4, 4, 90, 0, {});
    f.menu.run (Command::save);
    EXPECT_TRUE (f.messages.empty());
    EXPECT_EQ (f.document.targetFile(), f.menu.libraryFolder.getChildFile ("Menuet.luam"));
    EXPECT_TRUE (f.document.targetFile().existsAsFile());

    // A second fixture has its own library, so the first Menuet.luam cannot clash with this one
    // and the plain name is expected in the message.
    Fixture g;
    g.document.newScore ("Menuet", 4, 4, 90, 0, {});
    g.menu.run (Command::saveToLibrary);
    ASSERT_EQ (g.messages.size(), 1u);
    EXPECT_EQ (g.messages[0].text,
               i18n::translateWithArgs ("Enregistré dans la bibliothèque : %1", { "Menuet.luam" }));
    EXPECT_FALSE (g.messages[0].isError);
}

TEST (EditorMenu, FileDialogsAndTheirResults)
{
    Fixture f;
    // An untitled score exports by default into the learner's folder as "Partition".
    f.menu.run (Command::exportMidi);
    ASSERT_EQ (f.chooser.size(), 1u);
    EXPECT_EQ (f.chooser[0].title, "Exporter en MIDI");
    EXPECT_EQ (f.chooser[0].wildcard, "*.mid");
    EXPECT_TRUE (f.chooser[0].isSave);
    EXPECT_EQ (f.chooser[0].initial,
               f.menu.libraryFolder.getChildFile (i18n::translate ("Partition") + ".mid"));

    const auto dest = f.scratch.folder.getChildFile ("sortie.mid");
    f.pendingFile (dest);
    EXPECT_TRUE (dest.existsAsFile());
    ASSERT_EQ (f.messages.size(), 1u);
    EXPECT_EQ (f.messages[0].text, i18n::translateWithArgs ("Exporté : %1", { dest.getFullPathName() }));
    f.pendingFile ({}); // a cancelled dialog does nothing
    EXPECT_EQ (f.messages.size(), 1u);

    // "Ouvrir…" starts in the library; a titled score is offered beside its target.
    f.menu.run (Command::open);
    EXPECT_EQ (f.chooser.back().wildcard, "*.luam;*.ktr;*.luamusic");
    EXPECT_EQ (f.chooser.back().initial, f.menu.libraryFolder);
    const auto file = f.scratch.write ("Valse.luam", utf8 (valse));
    f.pendingFile (file);
    EXPECT_EQ (f.document.targetFile(), file);
    f.menu.run (Command::saveAs);
    EXPECT_EQ (f.chooser.back().initial, f.scratch.folder.getChildFile ("Valse.luam"));
    // Save as writes the editor's own format whatever extension is chosen: Copie.xml becomes
    // Copie.luam, and that file is the new target.
    f.pendingFile (f.scratch.folder.getChildFile ("Copie.xml"));
    EXPECT_EQ (f.document.targetFile(), f.scratch.folder.getChildFile ("Copie.luam"));

    f.menu.run (Command::importScore);
    EXPECT_EQ (f.chooser.back().wildcard, songFileWildcard());
    f.pendingFile (f.scratch.folder.getChildFile ("absent.mid"));
    EXPECT_TRUE (f.messages.back().isError);

    // A title such as "~x" or ".." still gives a name inside the folder.
    f.document.song.title = "..";
    EXPECT_EQ (f.menu.defaultFileName (".pdf").getParentDirectory(), f.scratch.folder);
    f.document.song.title = "~x";
    // The expected path is built with fileNamedIn too, since getChildFile would read "~x.pdf" as a
    // path of its own.
    EXPECT_EQ (f.menu.defaultFileName (".pdf"), fileNamedIn (f.scratch.folder, "~x.pdf"));
}

TEST (EditorMenu, ImageImportOpensTheResultAsAnUntitledScore)
{
    Fixture f;
    EditorMenu::ImageDone finish;
    // The completion is kept instead of called, so the test plays the image reader: it hands over
    // a score file, then nothing, then an error text.
    f.menu.importImage = [&] (const juce::File&, EditorMenu::ImageDone done) { finish = std::move (done); };
    f.menu.run (Command::importImage);
    f.pendingFile (f.scratch.folder.getChildFile ("photo.jpg"));
    ASSERT_TRUE (finish != nullptr);
    const auto saved = f.scratch.write ("lu.luam", utf8 (valse));
    finish (saved, {});
    EXPECT_EQ (f.document.targetFile(), juce::File());
    EXPECT_EQ (f.document.song.notes.size(), 3u);
    // The score gets no target, so a later save cannot overwrite the reader's output; the name of
    // the source picture survives in the header comments.
    EXPECT_TRUE (f.document.headerComments.joinIntoString ("\n").contains ("photo.jpg"));

    finish ({}, {}); // cancelled: nothing
    EXPECT_TRUE (f.messages.empty());
    finish ({}, "Illisible");
    EXPECT_EQ (f.messages.back().text, "Illisible");
}

TEST (EditorMenu, DocumentProviderAddressesGoThroughAPrivateExchangeFolder)
{
    Fixture f;
    MemoryProvider provider;
    provider.attach (f.menu);
    // strlen leaves out the terminating zero, which is not part of the file's text.
    provider.content.append (valse, strlen (valse));
    const juce::URL address ("content://fournisseur/documents/Valse%20lente.luam");

    // Opening: copied in, opened as an untitled import, then removed.
    juce::File seen;
    bool copySeen = false;
    // The suggested name serves only for writing. When reading, the local name comes from the
    // address, with "%20" decoded to a space: "Valse lente.luam".
    f.menu.handleChosenUrl (address, false, "ignored.luam",
                            [&] (const juce::File& local)
                            {
                                seen = local;
                                // The flag is read inside the callback because it is set only
                                // while the callback runs. It lets openChosenFile treat the file
                                // as an import rather than make a temporary copy the target.
                                copySeen = f.menu.exchangeCopy;
                                f.menu.openChosenFile (local);
                            });
    EXPECT_TRUE (copySeen);
    EXPECT_FALSE (f.menu.exchangeCopy);
    EXPECT_EQ (seen.getFileName(), "Valse lente.luam");
    EXPECT_EQ (seen.getParentDirectory().getFileName(), "mv-editor-echange");
    EXPECT_EQ (f.document.targetFile(), juce::File());
    EXPECT_EQ (f.document.song.notes.size(), 3u);

    struct stat info
    {
    };
    ASSERT_EQ (::stat (seen.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits and keeps the permissions: 0700 lets only the owner in.
    // The folder above is held to the same rule.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    ASSERT_EQ (::stat (seen.getParentDirectory().getParentDirectory().getFullPathName().toRawUTF8(), &info),
               0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    // Exporting: written in the exchange folder, copied to the address, removed.
    f.menu.handleChosenUrl (address, true, "Valse.pdf",
                            [&] (const juce::File& local)
                            {
                                seen = local;
                                f.menu.exportToChosenFile (local);
                            });
    EXPECT_TRUE (
        juce::String::createStringFromData (provider.written.getData(), (int) provider.written.getSize())
            .startsWith ("%PDF-1.4"));
    EXPECT_FALSE (seen.exists());
    // The message gives the bare name, not the full path shown for a local export, because the
    // exchange copy is already gone.
    EXPECT_EQ (f.messages.back().text, i18n::translateWithArgs ("Exporté : %1", { "Valse.pdf" }));

    // Saving as: the copy is exported, never made the target.
    provider.written.reset();
    f.menu.handleChosenUrl (address, true, "Valse.luam",
                            [&] (const juce::File& local) { f.menu.saveAsChosenFile (local); });
    EXPECT_TRUE (
        juce::String::createStringFromData (provider.written.getData(), (int) provider.written.getSize())
            .contains ("Valse"));
    EXPECT_EQ (f.document.targetFile(), juce::File());

    // An address that cannot be read.
    provider.readable = false;
    bool called = false;
    f.menu.handleChosenUrl (address, false, {}, [&] (const juce::File&) { called = true; });
    EXPECT_FALSE (called);
    EXPECT_EQ (f.messages.back().text,
               i18n::translateWithArgs ("Impossible de lire %1", { "Valse lente.luam" }));

    // A local address and a cancelled dialog.
    f.menu.handleChosenUrl (juce::URL (f.scratch.folder), false, {},
                            [&] (const juce::File& local) { seen = local; });
    EXPECT_EQ (seen, f.scratch.folder);
    // A cancelled dialog still calls back, with an empty file, whereas an unreadable address does
    // not call back at all. The variable held the scratch folder just before, so the change proves
    // the call.
    f.menu.handleChosenUrl ({}, false, {}, [&] (const juce::File& local) { seen = local; });
    EXPECT_EQ (seen, juce::File());

    // Each menu has its own folder, removed with it.
    const auto mine = f.menu.freshExchangeFolder();
    // Declared outside the block so that the path can still be checked once the second menu is
    // destroyed.
    juce::File other;
    {
        Fixture g;
        other = g.menu.freshExchangeFolder();
        EXPECT_NE (other, mine);
        EXPECT_TRUE (other.isDirectory());
    }
    EXPECT_FALSE (other.getParentDirectory().exists());
    EXPECT_TRUE (mine.isDirectory());
}

TEST (EditorMenu, CompletionsAfterTheMenuIsGoneDoNothing)
{
    Scratch scratch;
    EditorDocument document;
    juce::Component owner;
    // The completions are declared outside the inner block, as are the document and the owner, so
    // they outlive the menu and can be called after it is destroyed.
    EditorMenu::FileDone pendingFile;
    std::function<void (Unsaved)> pendingAnswer;
    EditorMenu::ImageDone pendingImage;
    int closes = 0;
    {
        EditorMenu menu (document, owner);
        menu.libraryFolder = scratch.folder;
        menu.chooseFile = [&] (const juce::String&, const juce::String&, bool, const juce::File&,
                               EditorMenu::FileDone done) { pendingFile = std::move (done); };
        menu.askToSave = [&] (std::function<void (Unsaved)> done) { pendingAnswer = std::move (done); };
        menu.showMessage = [] (const juce::String&, bool) { FAIL() << "no message after the menu is gone"; };
        menu.importImage = [&] (const juce::File&, EditorMenu::ImageDone done)
        { pendingImage = std::move (done); };
        menu.closeRequested = [&] { ++closes; };

        menu.run (Command::exportPdf);
        // Without an unsaved note, closing would call closeRequested at once and no question would
        // be pending.
        ASSERT_TRUE (document.writeNote (60, 0));
        menu.run (Command::close);
        menu.run (Command::importImage);
    }
    // With a living menu this answer would close the editor, so the count staying at 0 shows that
    // the completion noticed the menu was gone.
    pendingAnswer (Unsaved::discard);
    pendingFile (scratch.folder.getChildFile ("a.pdf"));
    EXPECT_EQ (closes, 0);
    EXPECT_FALSE (scratch.folder.getChildFile ("a.pdf").exists());
}
