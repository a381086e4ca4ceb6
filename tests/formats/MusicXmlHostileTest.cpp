// Hostile and broken files for the MusicXML reader: every one ends in a song or a French
// message, quickly, without touching the caller's song or anything on disk.
#include "ExportTestSongs.h"
#include "MusicXmlTestScores.h"
#include "song/SongLimits.h"

#include <gtest/gtest.h>

#include <random>

using namespace mv;
using namespace mv::score;
using namespace xmltest;

namespace
{
juce::MemoryBlock bytesOf (const std::string& text) { return juce::MemoryBlock (text.data(), text.size()); }

std::string nested (size_t levels)
{
    std::string text;
    text.reserve (levels * 7);
    for (size_t i = 0; i < levels; ++i)
        text += "<a>";
    for (size_t i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

/** A one-measure score with divisions `div` and `content` after them. */
std::string withDivisions (const std::string& div, const std::string& content)
{
    return partwise ({ measure (divisions (div) + content) });
}

std::string oneNote (const std::string& more) { return withDivisions ("1", note ("C", 4, "1") + more); }

std::string noise (size_t size, unsigned seed)
{
    std::mt19937 random (seed);
    std::string bytes (size, '\0');
    for (auto& b : bytes)
        b = (char) (random() & 0xff);
    bytes[0] = 'X'; // not "PK"
    return bytes;
}

const std::string tooLong = "Morceau trop long : au plus 80 000 temps (environ 20 000 mesures).";
const std::string tooDeep = "XML imbriqué sur plus de 64 niveaux : fichier refusé.";
const std::string internalSubset =
    "XML illisible : les déclarations internes de DOCTYPE ne sont pas acceptées";

/** Reads the file into a song that already holds something; the answer is the new title or
    the message, and a failure must leave the song as it was. */
std::string readHostile (const juce::File& file, double& milliseconds)
{
    Song song;
    song.title = "intact";
    song.notes.push_back ({});
    juce::String error;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const bool ok = readMusicXmlFile (file, song, error);
    milliseconds = juce::Time::getMillisecondCounterHiRes() - started;
    if (ok)
    {
        EXPECT_TRUE (checkSongLimits (song).isEmpty()) << file.getFileName();
        return ("song " + song.title).toStdString();
    }
    EXPECT_EQ (song.title, "intact");
    EXPECT_EQ (song.notes.size(), 1u);
    EXPECT_TRUE (error.isNotEmpty());
    return error.toStdString();
}
} // namespace

TEST (MusicXmlHostile, EveryFileEndsInASongOrAMessage)
{
    exporttest::ScratchFolder scratch;
    const auto valid = oneNote ("");
    const auto containerFor = [] (const std::string& path) { return containerNaming (path); };
    const auto archive =
        zipOf ({ { "META-INF/container.xml", containerFor ("score.xml") }, { "score.xml", valid } });
    const auto bigEntry = [] (size_t size)
    {
        std::string text = "<score-partwise>";
        text.resize (size, ' ');
        return text;
    };

    const struct
    {
        const char* name;
        std::function<juce::MemoryBlock()> make;
        std::string result; // "song " and the title, or the message
    } rows[] = {
        { "nested65.musicxml", [] { return bytesOf (nested (65)); }, tooDeep },
        { "nested200000.musicxml", [] { return bytesOf (nested (200000)); }, tooDeep },
        { "bomb.musicxml",
          []
          {
              std::string text =
                  "<?xml version=\"1.0\"?><!DOCTYPE score-partwise [<!ENTITY a \"aaaaaaaaaa\">";
              for (char c = 'b'; c <= 'k'; ++c)
                  text += std::string ("<!ENTITY ") + c + " \"" + std::string (10, '&') + "\">";
              return bytesOf (text
                              + "]><score-partwise><movement-title>&k;</movement-title></score-partwise>");
          },
          internalSubset },
        { "quoted-bracket.musicxml",
          []
          {
              return bytesOf ("<!DOCTYPE score-partwise SYSTEM \"x]\" [<!ENTITY a \"&#60;b&#62;\">]>"
                              "<score-partwise>&a;</score-partwise>");
          },
          internalSubset },
        { "divisions-1e308.musicxml",
          [] { return bytesOf (withDivisions ("1e308", note ("C", 4, "1e300"))); }, "song divisions-1e308" },
        { "divisions-1e-300.musicxml", [] { return bytesOf (withDivisions ("1e-300", note ("C", 4, "1"))); },
          tooLong },
        { "divisions-denormal.musicxml",
          [] { return bytesOf (withDivisions ("4.9e-324", note ("C", 4, "1"))); }, tooLong },
        { "duration-1e300.musicxml", [] { return bytesOf (withDivisions ("1", note ("C", 4, "1e300"))); },
          tooLong },
        { "backup-1e300.musicxml",
          [] { return bytesOf (oneNote ("<backup><duration>1e300</duration></backup>")); }, tooLong },
        { "offset-1e30.musicxml",
          []
          {
              return bytesOf (withDivisions ("1e-300",
                                             "<harmony><root><root-step>C</root-step></root><offset>1e30"
                                             "</offset></harmony>"));
          },
          tooLong },
        { "octave.musicxml", [] { return bytesOf (withDivisions ("1", note ("C", 999999999, "1"))); },
          "Note hors de l'étendue MIDI (octave 999999999)." },
        { "alter.musicxml",
          []
          {
              return bytesOf (withDivisions ("1", "<note><pitch><step>C</step><alter>1e30</alter><octave>4</"
                                                  "octave></pitch><duration>1</duration>"
                                                  "</note>"));
          },
          "Note hors de l'étendue MIDI (octave 4)." },
        { "times.musicxml",
          [] {
              return bytesOf (
                  oneNote ("<barline><repeat direction=\"backward\" times=\"999999999\"/></barline>"));
          },
          "song times" },
        { "staves.musicxml",
          [] { return bytesOf (oneNote ("<attributes><staves>99999999</staves></attributes>")); },
          "<staves> invalide : « 99999999 »." },
        { "ending.musicxml",
          []
          {
              return bytesOf (oneNote ("<barline><ending type=\"start\" number=\"" + std::string (40, '7')
                                       + "\"/></barline>"));
          },
          "song ending" },
        { "beats.musicxml",
          []
          {
              return bytesOf (oneNote ("<attributes><time><beats>999999999+999999999</beats><beat-type>4</"
                                       "beat-type></time></attributes>"));
          },
          "Chiffrage de mesure invalide : « 999999999+999999999/4 »." },
        { "per-minute.musicxml",
          []
          {
              return bytesOf (
                  oneNote ("<direction><direction-type><metronome><beat-unit>quarter</beat-unit>"
                           "<per-minute>1e308</per-minute></metronome></direction-type></direction>"));
          },
          "song per-minute" },
        { "dotdot.mxl",
          [&] {
              return zipOf ({ { "../score.xml", titled ("Dehors") } });
          },
          "song Dehors" },
        { "absolute.mxl",
          [&] {
              return zipOf ({ { "/tmp/score.xml", titled ("Absolu") } });
          },
          "song Absolu" },
        { "container-missing.mxl",
          [&]
          {
              return zipOf ({ { "META-INF/container.xml", containerFor ("absent.xml") },
                              { "vrai.xml", titled ("Vrai") } });
          },
          "song Vrai" },
        { "container-dotdot.mxl",
          [&]
          {
              return zipOf ({ { "META-INF/container.xml", containerFor ("../score.xml") },
                              { "score.xml", titled ("Dedans") } });
          },
          "song Dedans" },
        { "container-nowhere.mxl",
          [&]
          {
              return zipOf (
                  { { "META-INF/container.xml", containerFor ("~/score.xml") }, { "lisez-moi.txt", valid } });
          },
          "Archive MXL sans fichier MusicXML." },
        { "container-absolute.mxl",
          [&] {
              return zipOf (
                  { { "META-INF/container.xml", containerFor ("/etc/hostname") }, { "mimetype", "x" } });
          },
          "Archive MXL sans fichier MusicXML." },
        { "container-nested.mxl",
          [&] {
              return zipOf ({ { "META-INF/container.xml", nested (65) }, { "score.xml", valid } });
          },
          tooDeep },
        { "inflating.mxl",
          [&] {
              return zipOf ({ { "score.xml", bigEntry (65 << 20) } });
          },
          "Fichier de l'archive MXL trop gros." },
        { "empty.musicxml", [] { return juce::MemoryBlock(); }, "XML illisible : aucun élément XML" },
        { "empty.mxl", [] { return juce::MemoryBlock(); }, "Archive MXL illisible : empty" },
        { "noise.musicxml", [] { return bytesOf (noise (4096, 1)); }, "XML illisible" },
        { "noise.mxl", [] { return bytesOf (noise (4096, 2)); }, "Archive MXL illisible : noise" },
        { "zip.musicxml", [&] { return archive; }, "song zip" },
    };

    for (const auto& row : rows)
    {
        const auto file = scratch.folder.getChildFile (row.name);
        const auto data = row.make();
        // (replaceWithData deletes the file for no bytes)
        ASSERT_TRUE (data.isEmpty() ? file.create().wasOk()
                                    : file.replaceWithData (data.getData(), data.getSize()));

        double milliseconds = 0;
        const auto result = readHostile (file, milliseconds);
        const auto expected = juce::String::fromUTF8 (row.result.c_str()).toStdString();
        if (expected == "XML illisible")
            EXPECT_TRUE (juce::String::fromUTF8 (result.c_str()).startsWith ("XML illisible : "))
                << row.name << ": " << result;
        else
            EXPECT_EQ (result, expected) << row.name;
        // Sanitizers make everything several times slower; a fault here is seconds or more.
        EXPECT_LT (milliseconds, 3000.0) << row.name;
        file.deleteFile();
    }

    // Names are only keys among the entries: nothing was written beside or above the folder.
    EXPECT_FALSE (scratch.folder.getParentDirectory().getChildFile ("score.xml").exists());
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (MusicXmlHostile, ArchivesCutBeforeTheirLastRecordOpenEmpty)
{
    const auto zip = zipOf (
        { { "META-INF/container.xml", containerNaming ("score.xml") }, { "score.xml", oneNote ("") } });
    const auto size = zip.getSize();
    for (const auto cut : { (size_t) 0, (size_t) 2, (size_t) 30, size / 3, size / 2, size - 23 })
    {
        Reading r;
        r.song.title = "intact";
        r.ok = readMxlBytes (zip.getData(), cut, "coupe", r.song, r.error);
        EXPECT_FALSE (r.ok) << cut;
        EXPECT_EQ (r.error, "Archive MXL illisible : coupe") << cut;
        EXPECT_EQ (r.song.title, "intact");
    }
    // Inside the last record (22 bytes) the framework may still find the entries.
    for (auto cut = size - 22; cut < size; ++cut)
    {
        Reading r;
        r.ok = readMxlBytes (zip.getData(), cut, "coupe", r.song, r.error);
        EXPECT_NE (r.ok, r.error.isNotEmpty()) << cut;
    }

    Reading whole;
    whole.ok = readMxlBytes (zip.getData(), size, "entier", whole.song, whole.error);
    EXPECT_TRUE (whole.ok) << whole.error;
}
