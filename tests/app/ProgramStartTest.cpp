// The program started as its users start it: the former folders are taken over at a normal
// start (and logged), never in the snapshot mode, which shows no window and reports through
// its exit status.

#include "ScratchHome.h"
#include "i18n/Utf8.h"
#include "platform/ProgramFolders.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#ifdef QP_PROGRAM

namespace
{
struct Run
{
    juce::String output;
    juce::uint32 status = 255;
};

Run runProgram (const juce::StringArray& arguments)
{
    juce::ChildProcess program;
    juce::StringArray command{ QP_PROGRAM };
    command.addArray (arguments);
    Run run;
    if (!program.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = program.readAllProcessOutput();
    if (program.waitForProcessToFinish (120000))
        run.status = program.getExitCode();
    return run;
}

/** A scratch home without a display, holding a former settings file. */
struct FormerHome
{
    FormerHome()
    {
        // Not merely unset: the framework then tries ":0", which a private X server started by
        // a test running alongside may hold. No server answers at this number.
        home.set ("DISPLAY", ":31999");
        former.getParentDirectory().createDirectory();
        former.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES/>\n");
    }

    apptest::ScratchHome home;
    juce::File former = home.config().getChildFile ("Morivane/Morivane.settings");
    juce::File current = mv::folders::settingsFile (home.config());
};

TEST (ProgramStart, TheSnapshotModeTakesNothingOverAndReportsThroughItsStatus)
{
    FormerHome f;
    const auto image = f.home.root.getChildFile ("about.png");
    const auto run = runProgram ({ "--snapshot", "\"" + image.getFullPathName() + "\"", "--about" });
    EXPECT_EQ (run.status, 0u) << run.output;
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (image).getWidth(), 440);
    EXPECT_TRUE (f.former.existsAsFile()) << "no migration in the snapshot mode";
    EXPECT_FALSE (f.current.exists());
    EXPECT_FALSE (run.output.contains (mv::utf8 ("Données reprises")));

    EXPECT_EQ (runProgram ({ "--snapshot", image.getFullPathName(), "--palette", "nosuch" }).status, 1u);
    EXPECT_EQ (runProgram ({ "--snapshot" }).status, 1u);
}

TEST (ProgramStart, ANormalStartTakesTheFormerSettingsOverAndLogsIt)
{
    FormerHome f;
    // No display here: the program takes the folders over, then cannot open its window.
    const auto run = runProgram ({ "--lang", "de" });
    EXPECT_EQ (run.status, 1u) << run.output;
    EXPECT_FALSE (f.former.exists());
    EXPECT_TRUE (f.current.existsAsFile());
    EXPECT_TRUE (run.output.contains (mv::utf8 ("Données reprises : ") + f.former.getFullPathName() + " -> "
                                      + f.current.getFullPathName()))
        << run.output;
}

TEST (ProgramStart, AHostileSettingsFileIsKeptAsideAndTheStartGoesOn)
{
    for (const auto* doctype :
         { "<!DOCTYPE PROPERTIES SYSTEM \"/dev/zero\">",
           "<!DOCTYPE PROPERTIES [<!ENTITY % h SYSTEM \"/etc/hostname\"> <!ENTITY host %h; >]>" })
    {
        SCOPED_TRACE (doctype);
        FormerHome f;
        f.former.deleteFile();
        f.current.getParentDirectory().createDirectory();
        const auto text = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + doctype
                          + "\n<PROPERTIES><VALUE name=\"language\" val=\"&host;&x;\"/></PROPERTIES>\n";
        ASSERT_TRUE (f.current.replaceWithText (text, false, false, "\n"));

        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto run = runProgram ({});
        EXPECT_EQ (run.status, 1u) << run.output; // no display: the window cannot open
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 60000.0);
        EXPECT_TRUE (run.output.contains (mv::utf8 ("Réglages illisibles"))) << run.output;
        const auto aside = f.current.getParentDirectory().findChildFiles (
            juce::File::findFiles, false, "Quenbrel Piano.settings.illisible-*");
        ASSERT_EQ (aside.size(), 1);
        EXPECT_EQ (aside[0].loadFileAsString(), text);
    }
}
} // namespace

#endif
