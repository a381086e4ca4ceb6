/*
 * Checks two rules through tables of cases: which song ids may be edited, given a licence lookup,
 * and which French title a file name gets. The lookup is a stub, and the file names are only built
 * into paths, so nothing is read from disk.
 */
#include "app/mainscreen/SongEditingRule.h"
#include "app/mainscreen/SongFileKind.h"

#include <gtest/gtest.h>

namespace
{
TEST (SongEditingRule, WhoMayEdit)
{
    // Stands in for the library's licence lookup; it is keyed by the path left once "library:" is
    // taken off the id.
    const auto licences = [] (const juce::String& path) -> juce::String
    {
        if (path == "cc0.luam")
            return "  CC0 ";
        if (path == "domaine.luam")
            return "Domaine public";
        if (path == "by.luam")
            return "CC BY 4.0";
        // Reached from "library:library:twice.luam" after one prefix is removed; removing both
        // would ask for "twice.luam", get an empty licence and refuse the edit.
        if (path == "library:twice.luam")
            return "CC0";
        return {};
    };

    struct Case
    {
        const char* id;
        bool learnerFile;
        bool expected;
    };
    for (const auto& c : {
             Case{ "", true, true }, // a learner's file, whatever its id
             Case{ "builtin:gamme", true, true },
             Case{ "user:Bach/menuet.luam", false, true },
             Case{ "library:cc0.luam", false, true }, // CC0 in capitals with spaces around
             Case{ "library:domaine.luam", false, true },
             Case{ "library:by.luam", false, false },
             Case{ "library:none.luam", false, false },         // empty licence
             Case{ "library:library:twice.luam", false, true }, // only the first prefix goes
             Case{ "builtin:gamme", false, false },
             Case{ "", false, false },
             Case{ "cc0.luam", false, false },
         })
        EXPECT_EQ (mv::songIdAllowsEditing (c.id, c.learnerFile, licences), c.expected)
            << c.id << " " << c.learnerFile;

    // The same id is editable with the lookup above, so a null lookup must refuse it rather than
    // be called.
    EXPECT_FALSE (mv::songIdAllowsEditing ("library:cc0.luam", false, nullptr));
}

TEST (SongFileKind, TitleByExtension)
{
    struct Case
    {
        const char* name;
        const char* title;
    };
    // Mixed-case extensions count too, and "a.pdf" and the extensionless "sans" expect the
    // MusicXML title.
    for (const auto& c : { Case{ "a.kar", "Fichier MIDI" }, Case{ "a.MID", "Fichier MIDI" },
                           Case{ "a.midi", "Fichier MIDI" }, Case{ "a.xml", "Fichier MusicXML" },
                           Case{ "a.mxl", "Fichier MusicXML" }, Case{ "a.pdf", "Fichier MusicXML" },
                           Case{ "sans", "Fichier MusicXML" }, Case{ "a.Luam", "Fichier Luam" },
                           Case{ "a.ktr", "Fichier Luam" }, Case{ "a.mscz", "Fichier MuseScore" } })
        EXPECT_EQ (mv::songFileKindTitle (juce::File ("/tmp").getChildFile (c.name)), c.title) << c.name;
}
} // namespace
