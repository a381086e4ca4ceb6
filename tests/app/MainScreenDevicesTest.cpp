// The main screen's note sources: completing a MIDI learn, the computer keyboard's captions and
// row order, and the microphone.

#include "ClockedScreen.h"
#include "ScratchHome.h"
#include "app/MorivaneApp.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "platform/AppSettings.h"
#include "platform/SettingsFile.h"
#include "platform/SettingsKeys.h"
#include "practice/microphone/FakeAudioDevice.h"
#include "settings/InstrumentPage.h"
#include "settings/SettingsPanel.h"

#include <gtest/gtest.h>

namespace
{
using apptest::ClockedScreen;
using mv::organ::Console;
using mv::organ::Division;

// Looks at the settings file on disk, not at settings::read. A plain read giving false can't tell
// a stored false from a key that was never written; this can.
bool storedKey (const char* key)
{
    return mv::settingsfile::read (mv::appSettings().getFile()).values.containsKey (key);
}

// One non-empty caption is enough; an empty list counts as no captions.
bool anyCaption (const mv::MainComponent& s)
{
    const auto& captions = s.keyboardPanel.keys.keyCaptions;
    return std::any_of (captions.begin(), captions.end(),
                        [] (const juce::String& c) { return c.isNotEmpty(); });
}

/** An interactive screen whose hub knows two keyboards of one model and a third one. */
struct ConsoleScreen
{
    // Members are built in this order and destroyed in reverse, so the home stands before the
    // screen is built and until after it has gone.
    apptest::ScratchHome home;
    ClockedScreen c{ true };
    mv::MainComponent& s = *c.screen;
    mv::SettingsPanel panel{ mv::SettingsPanel::Values{} };

    ConsoleScreen()
    {
        // Devices 1 and 2 share a name and differ only by identifier, which shows whether a
        // binding is matched by identifier or by name.
        s.noteInput->setDeviceInfo (1, "usb-1", "Orgue USB");
        s.noteInput->setDeviceInfo (2, "usb-2", "Orgue USB");
        s.noteInput->setDeviceInfo (3, "usb-3", "Autre clavier");
    }

    /** The settings dialog opened (or closed), a learn started for a division. */
    void learn (Division division, bool dialogOpen)
    {
        // A null panel stands for a closed dialog. The lambda keeps this, so the screen may call
        // it only while the fixture lives.
        s.openSettingsPanel = [this, dialogOpen] { return dialogOpen ? &panel : nullptr; };
        s.learnDivision = division;
        // A learn has two halves: the screen holds the division to fill and the hub waits for a
        // note. play() supplies the note and a later tick lets the screen collect it.
        s.noteInput->armLearn();
    }

    void play (int device, int channel)
    {
        // The pitch is fixed because only the device and the channel matter to a learn.
        s.noteInput->processMessage (device, false, juce::MidiMessage::noteOn (channel, 60, 0.8f));
    }
};

TEST (MainScreenDevices, LearningReplacesTheDivisionAndTheSameDeviceChannelOnly)
{
    ConsoleScreen f;
    auto& s = f.s;
    Console console;
    // One binding for each case: same channel on another device, same division elsewhere, same
    // device and channel, same device on another channel. The second and third must go, so four
    // less two plus the learned one leaves three.
    console.bindings = { { "usb-1", "Orgue USB", 2, Division::great },
                         { "usb-3", "Autre clavier", 1, Division::swell },
                         { "usb-2", "Orgue USB", 2, Division::positive },
                         { "usb-2", "Orgue USB", 3, Division::pedal } };
    s.applyConsole (console);

    f.learn (Division::swell, true);
    // This tick comes before any note, so the screen finds nothing to collect and must leave the
    // learn pending.
    f.c.tick();
    EXPECT_TRUE (s.learnDivision.has_value()) << "a learn that caught nothing keeps running";
    // Device number 2 was announced as "usb-2", and that identifier and name are what the new
    // binding must carry.
    f.play (2, 2);
    f.c.tick();

    // The former Récit and usb-2's channel 2 give way; the twin keyboard usb-1 of the same name
    // on the same channel and usb-2's other channel stay.
    Console expected;
    expected.bindings = { { "usb-1", "Orgue USB", 2, Division::great },
                          { "usb-2", "Orgue USB", 3, Division::pedal },
                          { "usb-2", "Orgue USB", 2, Division::swell } };
    EXPECT_FALSE (s.learnDivision.has_value());
    // One learn has to reach the screen, the hub, the open dialog's page, the saved JSON and the
    // hub's role lookup; a copy left behind would disagree with the others.
    EXPECT_EQ (s.organConsole, expected);
    EXPECT_EQ (s.noteInput->getConsole(), expected);
    ASSERT_NE (f.panel.instrumentPage(), nullptr);
    EXPECT_EQ (f.panel.instrumentPage()->console(), expected);
    EXPECT_EQ (mv::settings::read (mv::settings::organConsole), mv::organ::consoleToJson (expected));
    EXPECT_EQ (s.noteInput->roleOf (2, 2), (int) Division::swell);
}

TEST (MainScreenDevices, LearnEndsUnchangedOnceTheDialogIsClosed)
{
    ConsoleScreen f;
    auto& s = f.s;
    Console console;
    console.bindings = { { "usb-3", "Autre clavier", 0, Division::swell } };
    s.applyConsole (console);

    f.learn (Division::swell, false);
    // The tick finds no panel and must cancel both halves. With only the screen's half cleared,
    // the hub would still catch the next note.
    f.c.tick();
    EXPECT_FALSE (s.learnDivision.has_value());
    EXPECT_FALSE (s.noteInput->isLearnArmed()) << "the next note is played, not learned";
    // Device 1 on channel 1 has no binding yet, so a learn still running would add one; the tick
    // after it gives the screen the chance to collect.
    f.play (1, 1);
    f.c.tick();
    EXPECT_EQ (s.organConsole, console);
    // Nothing may wait in the hub either, or a later learn would begin with this old note.
    EXPECT_FALSE (s.noteInput->takeLearned().has_value());
}

TEST (MainScreenDevices, ScreenFollowsTheHubsConsoleOnceASecond)
{
    ConsoleScreen f;
    auto& s = f.s;
    s.openSettingsPanel = [&f] { return &f.panel; };
    Console relinked;
    relinked.bindings = { { "usb-9", "Orgue USB", 1, Division::great } };
    // Set on the hub directly, not through applyConsole, so the screen can find the change only by
    // looking at the hub during its ticks.
    s.noteInput->setConsole (relinked);
    // The screen compares consoles at intervals, so a single tick would not be enough to rely on.
    for (int i = 0; i < 60; ++i)
        f.c.tick();
    EXPECT_EQ (s.organConsole, relinked);
    EXPECT_EQ (mv::settings::read (mv::settings::organConsole), mv::organ::consoleToJson (relinked));
    EXPECT_EQ (f.panel.instrumentPage()->console(), relinked);
}

TEST (MainScreenDevices, CaptionsFollowTheKeyboardsAndTheRowOrderIsSavedWhenKnown)
{
    apptest::ScratchHome home;
    ClockedScreen c (true);
    auto& s = *c.screen;
    // The captions are checked only after a tick, which lets the screen look at its keyboards
    // first.
    c.tick();
    EXPECT_TRUE (s.captionsShown) << "no MIDI keyboard: the computer keyboard is the piano";
    EXPECT_TRUE (anyCaption (s));

    // Replacing the function that lists the inputs stands for plugging in a MIDI keyboard; the
    // ticks give the screen time to ask again.
    s.midiInputNames = [] { return juce::StringArray{ "Clavier MIDI" }; };
    for (int i = 0; i < 30; ++i)
        c.tick();
    EXPECT_FALSE (s.captionsShown);
    EXPECT_FALSE (anyCaption (s));

    // A key of a computer keyboard makes it known as a piano: its captions come back.
    s.pcKeyboard->handleKey (1, 30, true);
    s.pcKeyboard->handleKey (1, 30, false);
    c.tick();
    // The press and the release come from the same device, which counts once.
    EXPECT_EQ (s.pcKeyboard->deviceCount(), 1);
    EXPECT_TRUE (s.captionsShown);
    EXPECT_TRUE (anyCaption (s));
    EXPECT_FALSE (storedKey ("pcKeyboardOrder")) << "a keyboard without a name gives \"|\", never saved";

    // Two places are joined by a bar: two empty names give "|", while "Clavier USB" and an empty
    // one give "Clavier USB|". One known name is enough for the order to be saved.
    s.pcKeyboard->setDeviceOrder ({ "Clavier USB", "" });
    s.setPcKeyboardLayout (mv::pckeys::twoRows);
    EXPECT_EQ (mv::settings::read (mv::settings::pcKeyboardOrder), "Clavier USB|");

    // Off wins even though a computer keyboard is still known as a piano, and the captions go at
    // once, without a tick.
    s.setPcKeyboardLayout (mv::pckeys::off);
    EXPECT_FALSE (s.captionsShown);
    EXPECT_FALSE (anyCaption (s));
}

TEST (MainScreenDevices, MicrophoneOnAndOffAndAMicrophoneThatCannotStart)
{
    // The notices are compared as French text, so the language is fixed first.
    mv::i18n::setLanguage ("fr");
    apptest::ScratchHome home;
    ClockedScreen c (true);
    auto& s = *c.screen;
    auto fake = std::make_shared<mv::mictest::FakeMicrophone>();
    fake->present = false;
    // The fake has to be in place before listening is first switched on, as that is when the hub
    // tries to start a microphone.
    s.noteInput->setMicrophoneDeviceType (mv::mictest::fakeDeviceType (fake));

    // Stored as true beforehand, so the false read below can only come from the failed start.
    mv::settings::write (mv::settings::micListen, true);
    s.setMicListening (true, true);
    EXPECT_FALSE (s.noteInput->isMicrophoneOn());
    EXPECT_TRUE (s.soundNotice.text.startsWith ("Micro indisponible : ")) << s.soundNotice.text;
    EXPECT_GT (s.soundNotice.text.length(), juce::String ("Micro indisponible : ").length())
        << "with its reason";
    // The expiry is counted from the test's own clock, which allows an exact comparison: 20000
    // after noticeMs.
    EXPECT_EQ (s.soundNotice.expiry, c.noticeMs + 20000u);
    EXPECT_TRUE (storedKey ("micListen"));
    EXPECT_FALSE (mv::settings::read (mv::settings::micListen));

    // The test kept its pointer to the fake, so the same microphone can turn up between two calls.
    fake->present = true;
    s.setMicListening (true, true);
    EXPECT_TRUE (s.noteInput->isMicrophoneOn());
    EXPECT_TRUE (mv::settings::read (mv::settings::micListen));
    s.setMicListening (false, true);
    EXPECT_FALSE (s.noteInput->isMicrophoneOn());
    EXPECT_FALSE (mv::settings::read (mv::settings::micListen));
}

TEST (MainScreenDevices, StoredMicrophoneThatCannotStartIsReportedAtStart)
{
    mv::i18n::setLanguage ("fr");
    apptest::ScratchHome home;
    // Written before the screen is built, because the stored choice is acted on at start.
    mv::settings::write (mv::settings::micListen, true);
    ClockedScreen c (true); // the machine's own audio devices
    auto& s = *c.screen;
    // No fake is installed here, so the failing case exists only where no microphone can be
    // started.
    if (s.noteInput->isMicrophoneOn())
        GTEST_SKIP() << "this machine has a microphone";
    // The instrument's sound check, scheduled at start too, leaves the reason on the line.
    EXPECT_TRUE (s.soundNotice.text.startsWith ("Micro indisponible : ")) << s.soundNotice.text;
    EXPECT_TRUE (s.statusLabel.getText().contains ("Micro indisponible"));
    // Unlike the failed setMicListening in the test above, which stored false, a failure at start
    // leaves the stored true alone.
    EXPECT_TRUE (mv::settings::read (mv::settings::micListen)) << "only the learner's own choice is saved";
}

TEST (MainScreenDevices, SnapshotWithTwoRowsShowsTheCaptionsOnTheKeys)
{
    const auto render = [] (const char* options)
    {
        // The temporary file is deleted when the lambda ends, so the image is loaded into memory
        // before returning.
        const juce::TemporaryFile target (".png");
        const auto words = juce::StringArray::fromTokens (options, false);
        EXPECT_TRUE (mv::MorivaneApp::takeSnapshot (words, target.getFile().getFullPathName())) << options;
        return juce::ImageFileFormat::loadFrom (target.getFile());
    };
    // The two option lines differ only by --pc-keys, so a differing pixel comes from the captions.
    const auto plain = render ("--snapshot x --instrument fonds8");
    const auto captioned = render ("--snapshot x --instrument fonds8 --pc-keys twoRows");
    ASSERT_TRUE (plain.isValid() && captioned.isValid());

    // This screen is not rendered; it supplies the keyboard panel's bounds, which fit the images
    // only if its size matches theirs.
    mv::MainComponent screen (false);
    screen.setSize (1280, 800);
    screen.setPcKeyboardLayout (mv::pckeys::twoRows);
    EXPECT_TRUE (anyCaption (screen));
    screen.setInstrument ("fonds8");
    EXPECT_EQ (screen.sound.currentInstrument(), mv::instruments::indexOf ("fonds8"));

    const auto keys = screen.keyboardPanel.getBounds();
    int insideKeys = 0, elsewhere = 0;
    for (int y = 0; y < plain.getHeight(); ++y)
        for (int x = 0; x < plain.getWidth(); ++x)
            if (plain.getPixelAt (x, y) != captioned.getPixelAt (x, y))
                ++(keys.contains (x, y) ? insideKeys : elsewhere);
    EXPECT_GT (insideKeys, 200) << "the captions are drawn on the keys";
    EXPECT_EQ (elsewhere, 0);
}
} // namespace
