// Every text of the first screens a learner meets, in Japanese, Thai, Arabic and Traditional
// Chinese with the shipped catalogues: painted through a context that checks each glyph (see
// GlyphRecorder.h), so that no text is left as empty boxes or as unjoined, unordered letters
// by JUCE's own drawing. The screens are the tour offer and tour steps over the main screen and
// the library browser, Credits, the score editor with its menu bar and every item of its menus,
// the colour editor with its "Partir de…" list, the score settings, the settings pages, the
// import review and a row of the framework's file browser.

#include "GlyphRecorder.h"
#include "ScratchHome.h"

#include "app/mainscreen/MainComponent.h"
#include "editor/ScoreEditor.h"
#include "editor/ScoreSettingsPanel.h"
#include "i18n/Translation.h"
#include "library/Library.h"
#include "library/LibraryBrowser.h"
#include "look/StudioLookAndFeel.h"
#include "recognition/review/ImportReview.h"
#include "settings/CreditsPanel.h"
#include "settings/SettingsPanel.h"
#include "settings/TourSnapshot.h"
#include "song/BuiltInSongs.h"
#include "sound/InstrumentCatalogue.h"

#include <gtest/gtest.h>

namespace
{
struct Painted
{
    juce::StringArray faults;
    int shaped = 0;
};

Painted paintThroughRecorder (const std::function<void (juce::Graphics&)>& paint, juce::Rectangle<int> size)
{
    juce::Image image (juce::Image::ARGB, std::max (size.getWidth(), 1), std::max (size.getHeight(), 1),
                       true);
    apptest::GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        paint (g);
    }
    return { recorder.faults, recorder.shapedGlyphs };
}

Painted paintComponent (juce::Component& c)
{
    return paintThroughRecorder ([&c] (juce::Graphics& g) { c.paintEntireComponent (g, false); },
                                 c.getLocalBounds());
}

/** Every item of a menu and of its submenus, drawn as the pop-up draws them. */
Painted paintMenu (const juce::PopupMenu& menu, juce::LookAndFeel& lookAndFeel)
{
    Painted all;
    std::function<void (const juce::PopupMenu&)> walk = [&] (const juce::PopupMenu& m)
    {
        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
        {
            const auto& item = it.getItem();
            const auto one = paintThroughRecorder (
                [&] (juce::Graphics& g)
                {
                    if (item.isSectionHeader)
                        lookAndFeel.drawPopupMenuSectionHeader (g, { 0, 0, 360, 24 }, item.text);
                    else
                        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 360, 24 }, item.isSeparator, item.isEnabled,
                                                       false, item.isTicked, item.subMenu != nullptr,
                                                       item.text, item.shortcutKeyDescription, nullptr,
                                                       nullptr);
                },
                { 360, 24 });
            all.faults.addArray (one.faults);
            all.shaped += one.shaped;
            if (item.subMenu != nullptr)
                walk (*item.subMenu);
        }
    };
    walk (menu);
    return all;
}

void loadLibrary (mv::Library& library)
{
    juce::String error;
    const auto folder = juce::File (QP_SOURCE_DIR).getChildFile ("Resources/Bibliotheque");
    EXPECT_TRUE (mv::Library::load (folder, library, error)) << error;
}

struct ScriptCoverage : ::testing::TestWithParam<const char*>
{
    apptest::ScratchHome home;
    mv::StudioLookAndFeel lookAndFeel;

    void SetUp() override
    {
        ASSERT_TRUE (mv::i18n::setLanguage (GetParam()));
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }
    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        mv::i18n::setLanguage ("fr");
    }

    void expectReadable (const char* screen, const Painted& painted)
    {
        EXPECT_TRUE (painted.faults.isEmpty()) << screen << ":\n" << painted.faults.joinIntoString ("\n");
        EXPECT_GT (painted.shaped, 0) << screen << ": no text went through the text layer";
    }
};
} // namespace

TEST_P (ScriptCoverage, ToursCreditsEditorAndDialogsDrawNoBoxesAndNoUnshapedLetters)
{
    {
        mv::MainComponent screen (false);
        screen.setSize (1280, 800);
        screen.tourController.offerOn (screen);
        expectReadable ("tour offer", paintComponent (screen));
        mv::tutorial::prepareTourSnapshot (screen.tourController, screen, *mv::tutorial::findTour ("t1"), 2);
        expectReadable ("tour step", paintComponent (screen));
    }
    {
        mv::Library library;
        loadLibrary (library);
        mv::MainComponent screen (false);
        mv::LibraryBrowser browser (library, {});
        browser.setSize (980, 680);
        mv::tutorial::prepareTourSnapshot (screen.tourController, browser, *mv::tutorial::findTour ("t3"), 1);
        expectReadable ("library tour", paintComponent (browser));
    }
    {
        const auto scores = mv::CreditsPanel::bulletText (
            juce::File (QP_SOURCE_DIR).getChildFile ("Resources/Bibliotheque/CREDITS.txt"));
        mv::CreditsPanel credits (
            mv::CreditsPanel::standardSections (mv::instruments::soundCredits(), scores), 700, 640);
        expectReadable ("credits", paintComponent (credits));
    }
    {
        mv::editor::ScoreEditor editor;
        editor.setSize (1280, 800);
        editor.edit (mv::builtInSongs().at (2), {});
        expectReadable ("editor", paintComponent (editor));
        const auto names = editor.menu.getMenuBarNames();
        for (int i = 0; i < names.size(); ++i)
            expectReadable ("editor menu",
                            paintMenu (editor.menu.getMenuForIndex (i, names[i]), lookAndFeel));

        mv::editor::ScoreSettingsPanel settings (mv::editor::settingsOf (editor.document.song), false,
                                                 "Quenbrel Piano");
        settings.composerField.setText ({}, false);
        expectReadable ("score settings", paintComponent (settings));
    }
    {
        mv::SettingsPanel::Values values;
        mv::SettingsPanel panel (values);
        for (int tab = 0; tab < panel.tabs().getNumTabs(); ++tab)
        {
            panel.tabs().setCurrentTabIndex (tab, false);
            expectReadable ("settings page", paintComponent (panel));
        }
        panel.showCustomEditor (true, "note");
        expectReadable ("colour editor", paintComponent (panel));
        expectReadable ("colour editor list",
                        paintMenu (*panel.customEditor().startFromList().getRootMenu(), lookAndFeel));
    }
    {
        mv::ImportReview review (mv::tutorial::sampleImportResult(), {}, {});
        expectReadable ("import review", paintComponent (review));
    }
    {
        // A file named in the language's script, in a row of the framework's own file browser
        // (the file chooser when the desktop offers none).
        juce::TimeSliceThread thread ("files");
        juce::DirectoryContentsList contents (nullptr, thread);
        juce::FileListComponent files (contents);
        const auto name = mv::i18n::translate ("Partition") + ".musicxml";
        for (const int width : { 300, 600 })
            expectReadable ("file browser row",
                            paintThroughRecorder (
                                [&] (juce::Graphics& g)
                                {
                                    lookAndFeel.drawFileBrowserRow (g, width, 22, juce::File ("/tmp/" + name),
                                                                    name, nullptr, "12 KB", "1 Dec 2026",
                                                                    false, width > 400, 0, files);
                                },
                                { width, 22 }));
    }
}

INSTANTIATE_TEST_SUITE_P (Languages, ScriptCoverage, ::testing::Values ("ja", "th", "ar", "zh-Hant"),
                          [] (const auto& info)
                          { return juce::String (info.param).removeCharacters ("-").toStdString(); });
