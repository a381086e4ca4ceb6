/*
 * Decides by extension which files are songs, which reader loads them and where their companion
 * lies. loadSongFile joins the parts: it picks the reader, then adds the frame from the file that
 * improCompanionOf names. Paths are built through fileNamedIn, so names are taken literally.
 */
#include "SongFiles.h"

#include "formats/MuseScoreFile.h"
#include "formats/MusicXmlReader.h"
#include "i18n/TextCharacters.h"
#include "practice/improvisation/FrameReader.h"
#include "song/luam/Reader.h"
#include "song/midi/Import.h"

#include <memory>

namespace mv
{
const juce::StringArray& songFileExtensions()
{
    static const juce::StringArray extensions{ "mid",  "midi", "kar", "musicxml", "xml",     "mxl",
                                               "mscx", "mscz", "ktr", "luam",     "luamusic" };
    return extensions;
}

juce::String songFileWildcard()
{
    juce::StringArray patterns;
    for (const auto& extension : songFileExtensions())
        patterns.add ("*." + extension);
    return patterns.joinIntoString (";");
}

namespace
{
// The locale-free lower case: the framework's would make "MIDI" "mıdı" under a Turkish locale.
juce::String lowerExtensionOf (const juce::File& file)
{
    // Returned without its dot, as in the list: "Menuet.MID" gives "mid".
    return text::toLowerCase (file.getFileExtension().fromFirstOccurrenceOf (".", false, false));
}
} // namespace

bool isSongFile (const juce::File& file) { return songFileExtensions().contains (lowerExtensionOf (file)); }

juce::File fileNamedIn (const juce::File& folder, const juce::String& name)
{
    // Refusing separators and dot names keeps the result directly inside folder. The empty File
    // returned instead must be tested by callers.
    if (folder == juce::File() || name.isEmpty() || name.containsChar ('/') || name == "." || name == "..")
        return {};

    // An absolute path handed whole to File: nothing in it is expanded, unlike getChildFile
    // and getSiblingFile, which read a leading "~" as a home folder.
    return juce::File (folder.getFullPathName().trimCharactersAtEnd ("/") + "/" + name);
}

juce::File improCompanionOf (const juce::File& songFile)
{
    return fileNamedIn (songFile.getParentDirectory(),
                        songFile.getFileNameWithoutExtension() + ".impro.json");
}

bool loadSongFile (const juce::File& file, Song& song, juce::String& error)
{
    // Filled in place of song, so the caller's song is unchanged on failure.
    Song read;
    const auto extension = lowerExtensionOf (file);

    // Extensions not named below, unknown ones included, go to the MusicXML reader; isSongFile is
    // the filter to call first.
    bool ok = false;
    if (extension == "mid" || extension == "midi" || extension == "kar")
        ok = readMidiFile (file, read, error);
    else if (extension == "ktr" || extension == "luam" || extension == "luamusic")
        ok = readLuamFile (file, read, error);
    else if (extension == "mscx" || extension == "mscz")
        ok = score::readMuseScoreFile (file, read, error);
    else
        ok = score::readMusicXmlFile (file, read, error);

    if (!ok)
        return false;

    // A missing companion is normal, but one that cannot be read fails the whole song.
    if (const auto companion = improCompanionOf (file); companion.existsAsFile())
    {
        auto frame = std::make_shared<ImproFrame>();
        if (!readImproFrameFile (companion, *frame, error))
            return false;
        read.improFrame = std::move (frame);
    }

    song = std::move (read);
    return true;
}
} // namespace mv
