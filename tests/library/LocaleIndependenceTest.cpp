// The rules that fold letter case give the same answers whatever locale the process runs
// under: the framework's X11 key handling switches LC_ALL to the environment's locale during
// each key press, and tools and benchmarks never set one.

#include "app/mainscreen/SongFileKind.h"
#include "editor/EditorDocument.h"
#include "formats/MusicXmlTestScores.h"
#include "i18n/Languages.h"
#include "i18n/TextCharacters.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "library/PublicDomainLicence.h"
#include "library/SongCollections.h"
#include "library/SongFiles.h"
#include "song/luam/NoteWords.h"
#include "sound/OrganDivision.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <optional>
#include <string>

using namespace mv;

namespace
{
constexpr const char* turkish = "tr_TR.UTF-8";

/** Sets LC_ALL for its lifetime, then puts the former locale back. */
class ScopedLocale
{
public:
    explicit ScopedLocale (const char* name)
        : former (std::setlocale (LC_ALL, nullptr))
    {
        ok = std::setlocale (LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale (LC_ALL, former.c_str()); }

    bool ok = false;

private:
    std::string former;
};

/** LOCPATH for its lifetime, then as it was. */
class ScopedLocalePath
{
public:
    explicit ScopedLocalePath (const juce::String& path)
    {
        if (const auto* value = std::getenv ("LOCPATH"))
            former = value;
        if (path.isNotEmpty())
            ::setenv ("LOCPATH", path.toRawUTF8(), 1);
    }
    ~ScopedLocalePath()
    {
        if (former)
            ::setenv ("LOCPATH", former->c_str(), 1);
        else
            ::unsetenv ("LOCPATH");
    }

private:
    std::optional<std::string> former;
};

/** Where the Turkish locale is found: empty for the system's, else a folder beside the test
    executable where localedef compiled it (kept for later runs). Sets `why` when there is none. */
juce::String turkishLocalePath (std::string& why)
{
    if (ScopedLocale (turkish).ok)
        return {};

    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile ("locales");
    const auto compiled = folder.getChildFile (turkish);
    if (!compiled.getChildFile ("LC_CTYPE").existsAsFile())
    {
        const auto building = folder.getChildFile (juce::String (turkish) + ".part");
        building.deleteRecursively();
        folder.createDirectory();
        juce::ChildProcess localedef;
        if (!localedef.start (
                juce::StringArray{ "localedef", "-i", "tr_TR", "-f", "UTF-8", building.getFullPathName() }))
        {
            why = "localedef cannot be started";
            return {};
        }
        const auto output = localedef.readAllProcessOutput();
        // localedef may warn and still write a usable locale; what counts is the result.
        if (!building.getChildFile ("LC_CTYPE").existsAsFile())
        {
            why = "localedef could not compile tr_TR: " + output.toStdString();
            return {};
        }
        if (!building.moveFileTo (compiled) && !compiled.getChildFile ("LC_CTYPE").existsAsFile())
        {
            why = "the compiled locale cannot be put in place";
            return {};
        }
    }

    const ScopedLocalePath path (folder.getFullPathName());
    if (!ScopedLocale (turkish).ok)
        why = "the compiled tr_TR locale cannot be loaded";
    return folder.getFullPathName();
}

/** A Standard MIDI File of one quarter note, C4. */
void writeMidi (const juce::File& file)
{
    static const unsigned char bytes[] = { 'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,
                                           0,    0,    1,    0x01, 0xe0, 'M',  'T',  'r',  'k',
                                           0,    0,    0,    13,   0x00, 0x90, 0x3c, 0x5a, 0x83,
                                           0x60, 0x80, 0x3c, 0x00, 0x00, 0xff, 0x2f, 0x00 };
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes)));
}

/** Every rule of the table, checked in the process's current locale. */
void checkTheRules (const juce::File& folder)
{
    for (const auto* name : { "a.MID", "Upper.MIDI", "b.Kar", "c.MUSICXML", "d.XML", "e.MXL", "f.MSCX",
                              "g.MSCZ", "h.KTR", "i.LUAM", "j.LUAMUSIC" })
        EXPECT_TRUE (isSongFile (juce::File ("/x").getChildFile (name))) << name;
    EXPECT_FALSE (isSongFile (juce::File ("/x/k.TXT")));

    const struct
    {
        const char* file;
        const char* title;
    } kinds[] = { { "a.MIDI", "Fichier MIDI" },      { "b.KAR", "Fichier MIDI" },
                  { "c.LUAMUSIC", "Fichier Luam" },  { "d.KTR", "Fichier Luam" },
                  { "e.MSCZ", "Fichier MuseScore" }, { "f.MXL", "Fichier MusicXML" },
                  { "g.TXT", "Fichier MusicXML" } };
    for (const auto& kind : kinds)
        EXPECT_EQ (songFileKindTitle (juce::File ("/x").getChildFile (kind.file)),
                   i18n::translate (kind.title))
            << kind.file;

    for (const auto* free : { "PUBLIC DOMAIN", "PUBLİC DOMAİN", " CC0 1.0 ", "Domaine Public", "CC0-1.0" })
        EXPECT_TRUE (isPublicDomainLicence (utf8 (free))) << free;
    for (const auto* other : { "CC BY 4.0", "public domains", "" })
        EXPECT_FALSE (isPublicDomainLicence (utf8 (other))) << other;

    const struct
    {
        const char* name;
        std::optional<organ::Division> division;
    } divisions[] = { { "PÉDALE", organ::Division::pedal },     { " Pédale ", organ::Division::pedal },
                      { "RÉCIT", organ::Division::swell },      { "RECIT", organ::Division::swell },
                      { "POSITIF", organ::Division::positive }, { "GRAND-ORGUE", organ::Division::great },
                      { "GO", organ::Division::great },         { "PEDALS", std::nullopt } };
    for (const auto& d : divisions)
        EXPECT_EQ (organ::divisionFromName (utf8 (d.name)), d.division) << d.name;

    EXPECT_EQ (titleFromResourceName (utf8 ("ÉcoleÉté.luam")), utf8 ("École Été"));
    EXPECT_EQ (titleFromResourceName (utf8 ("12-ÀLaClaireFontaine.luam")), utf8 ("12. À La Claire Fontaine"));
    EXPECT_EQ (titleFromResourceName (utf8 ("03-ÎLEIsland.luam")), utf8 ("03. ÎLE Island"));

    EXPECT_TRUE (editor::isLuamFile (juce::File ("/x/a.LUAMUSIC")));
    for (const auto& [code, normalised] : { std::pair{ "FI", "fi" }, { "fi_FI", "fi" }, { "IT-it", "it" } })
        EXPECT_EQ (i18n::normaliseLanguageCode (code), normalised) << code;

    EXPECT_EQ (parseLuamKeySignature ("A MINOR"), 0);
    EXPECT_EQ (parseLuamKeySignature ("F MIN"), -4);

    // "Menuet.MID" is read as MIDI, not handed to the MusicXML reader.
    Song song;
    juce::String error;
    EXPECT_TRUE (loadSongFile (folder.getChildFile ("Menuet.MID"), song, error)) << error;
    EXPECT_EQ (song.notes.size(), 1u);

    // A compressed MusicXML file finds its "META-INF/container.xml" and the root file it names.
    EXPECT_TRUE (loadSongFile (folder.getChildFile ("Archive.mxl"), song, error)) << error;
    EXPECT_EQ (song.title, "named");
}
} // namespace

TEST (LocaleIndependence, CaseRulesGiveTheSameAnswersUnderTurkishAndC)
{
    const auto folder = juce::File::createTempFile ("qp-locale");
    ASSERT_TRUE (folder.createDirectory());
    writeMidi (folder.getChildFile ("Menuet.MID"));
    const auto archive =
        xmltest::zipOf ({ { "META-INF/container.xml", xmltest::containerNaming ("SCORE.XML") },
                          { "a.xml", xmltest::titled ("first") },
                          { "Score.xml", xmltest::titled ("named") } });
    ASSERT_TRUE (folder.getChildFile ("Archive.mxl").replaceWithData (archive.getData(), archive.getSize()));

    // The program's own character table is made before LOCPATH can hide the system's locales.
    (void) text::toLower (0xc9);
    std::string why;
    const ScopedLocalePath path (turkishLocalePath (why));
    for (const auto* locale : { "C", turkish })
    {
        SCOPED_TRACE (locale);
        if (locale == turkish && !why.empty())
        {
            folder.deleteRecursively();
            GTEST_SKIP() << "checked under C only, not under " << turkish << ": " << why;
        }
        const ScopedLocale scoped (locale);
        ASSERT_TRUE (scoped.ok);
        // The locale really took hold: the C library's own lower case follows it.
        if (locale == turkish)
            ASSERT_EQ (std::towlower (L'I'), (wint_t) 0x131);
        else
            ASSERT_EQ (std::towlower ((wint_t) 0xc9), (wint_t) 0xc9);
        checkTheRules (folder);
    }
    folder.deleteRecursively();
}
