// Renders the dialog's tabs and the colour editor in each mode, in French, English, Arabic, Russian, Thai and Japanese, to PNG
// files for looking at: only when QP_SETTINGS_SHOTS names a folder.
//   QP_SETTINGS_SHOTS=/tmp/shots build-tests/tests/qp_tests_settings --gtest_filter='SettingsShots.*'

#include "SettingsTestSupport.h"

#include "i18n/Translation.h"
#include "look/StudioLookAndFeel.h"
#include "practice/microphone/FakeAudioDevice.h"
#include "settings/InstrumentPage.h"
#include "settings/MicCalibrationPanel.h"
#include "views/KeyPalette.h"

// For each language this writes four pictures per tab, one for each palette, and six more: the
// organ page, the instrument list, three editor modes and the calibration window. A panel is built
// anew for each setting, since language, palette and opening tab are all chosen before
// construction.
TEST (SettingsShots, WritesEveryTabAndEditorMode)
{
    const auto folderName = juce::SystemStats::getEnvironmentVariable ("QP_SETTINGS_SHOTS", {});
    // The skip macro returns from the test, so an ordinary run writes no file and changes neither
    // the language nor the colours.
    if (folderName.isEmpty())
        GTEST_SKIP() << "QP_SETTINGS_SHOTS is not set";
    const juce::File folder (folderName);
    ASSERT_TRUE (folder.createDirectory());

    settingstest::FreshCustomColours fresh;
    mv::StudioLookAndFeel lookAndFeel;
    // An ASSERT inside this lambda leaves only the lambda. A picture that cannot be written marks
    // the test as failed, but the remaining ones are still produced.
    auto write = [&] (juce::Component& c, const juce::String& name)
    {
        const auto file = folder.getChildFile (name + ".png");
        // The old picture is removed first because the stream would otherwise open at its end and
        // append.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (settingstest::snapshot (c), out));
    };

    for (const char* language : { "fr", "en", "ar", "ru", "th", "ja" })
    {
        ASSERT_TRUE (mv::i18n::setLanguage (language));
        for (const char* palette : { "rainbow", "custom", "wheel", "hands" })
        {
            mv::SettingsPanel::Values values;
            values.paletteId = palette;
            mv::SettingsPanel panel (values);
            panel.setLookAndFeel (&lookAndFeel);
            for (int tab = 0; tab < panel.tabs().getNumTabs(); ++tab)
            {
                panel.tabs().setCurrentTabIndex (tab, false);
                write (panel, juce::String (language) + "-tab" + juce::String (tab) + "-" + palette);
            }
            panel.setLookAndFeel (nullptr);
        }
        {
            // The Instrument page with its organ section, a console and the warning line.
            mv::SettingsPanel::Values values;
            values.instrumentId = "fonds8";
            values.initialTab = 1;
            // Every instrument is reported as unavailable, so the pictures show the page and its
            // list in that state whatever is installed on the machine.
            values.isInstrumentAvailable = [] (const mv::instruments::Entry&) { return false; };
            values.console.bindings = { { "hw:1", "Clavier USB", 0, mv::organ::Division::great },
                                        { "hw:2", "", 10, mv::organ::Division::pedal } };
            mv::SettingsPanel panel (values);
            panel.setLookAndFeel (&lookAndFeel);
            panel.setSoundStatus (juce::String::fromUTF8 (
                "Ce piano n'a pas pu être chargé : queue. Piano de secours utilisé."));
            write (panel, juce::String (language) + "-instrument-organ");
            // The synchronous notification makes the list's handlers run before this call returns,
            // so the list rendered on the next line already reflects the chosen category. A posted
            // notification would arrive too late, as no message loop runs in between.
            panel.instrumentPage()->categoryList().setSelectedId (1, juce::sendNotificationSync);
            const auto list = panel.renderInstrumentList();
            juce::FileOutputStream out (
                folder.getChildFile (juce::String (language) + "-instrument-list.png"));
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (list, out);
            panel.setLookAndFeel (nullptr);
        }
        for (const char* mode : { "note", "finger", "hand" })
        {
            mv::SettingsPanel::Values values;
            values.paletteId = "custom";
            mv::SettingsPanel panel (values);
            panel.setLookAndFeel (&lookAndFeel);
            panel.showCustomEditor (true, mode);
            write (panel, juce::String (language) + "-editor-" + mode);
            panel.setLookAndFeel (nullptr);
        }
        {
            // The calibration window where the machine has no microphone.
            auto fake = std::make_shared<mictest::FakeMicrophone>();
            // Set before the fake is handed to the panel, so that the device is already absent at
            // the panel's first look at it.
            fake->present = false;
            mv::mic::MicCalibrationPanel panel (mv::keycolours::defaultPalette(), nullptr, true,
                                                mictest::fakeDeviceType (fake));
            panel.setLookAndFeel (&lookAndFeel);
            // The snapshot covers the component's local bounds, so the size is fixed here to give
            // each language a picture of the same dimensions.
            panel.setSize (920, 600);
            write (panel, juce::String (language) + "-calibration-no-microphone");
            panel.setLookAndFeel (nullptr);
        }
    }
    // Puts the process-wide language back for the tests that expect French texts.
    mv::i18n::setLanguage ("fr");
}
