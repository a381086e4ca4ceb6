#pragma once

/** Shared by the adding tests: a scratch home (so the learner's folder and the private work
    folders land in it) with small song files written on demand. */

#include "app/ScratchHome.h"
#include "library/Library.h"
#include "library/SongFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace addingtest
{
struct Home
{
    Home()
    {
        scratch.set ("XDG_RUNTIME_DIR", scratch.root.getChildFile ("run").getFullPathName().toStdString());
        scratch.root.getChildFile ("run").createDirectory();
        source.createDirectory();
    }

    /** A file below base, written one path component at a time ("a/b/c.mid"). */
    static juce::File pathIn (const juce::File& base, const juce::String& relativePath)
    {
        auto file = base;
        for (const auto& part : juce::StringArray::fromTokens (relativePath, "/", ""))
            file = mv::fileNamedIn (file, part);
        return file;
    }

    /** A readable MIDI file: one note of this pitch (different pitches, different content). */
    juce::File midi (const juce::String& relativePath, int pitch = 60, const juce::File& base = {}) const
    {
        const auto file = pathIn (base == juce::File() ? source : base, relativePath);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (1, pitch, (juce::uint8) 90), 0.0);
        track.addEvent (juce::MidiMessage::noteOff (1, pitch), 480.0);
        track.updateMatchedPairs();
        juce::MidiFile song;
        song.setTicksPerQuarterNote (480);
        song.addTrack (track);
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk() && song.writeTo (out));
        return file;
    }

    juce::File text (const juce::String& relativePath, const juce::String& content,
                     const juce::File& base = {}) const
    {
        const auto file = pathIn (base == juce::File() ? source : base, relativePath);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithText (content));
        return file;
    }

    /** An improvisation frame the reader accepts. */
    juce::File frame (const juce::String& relativePath, int bars = 3, const juce::File& base = {}) const
    {
        return text (relativePath,
                     R"({ "format": "ktr-impro", "version": 1, "bars": )" + juce::String (bars)
                         + R"(, "free": { "hand": "right" } })",
                     base);
    }

    /** The file names below folder, relative and sorted, joined by "|". */
    static juce::String listing (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            names.add (entry.getFile().getRelativePathFrom (folder));
        names.sort (false);
        return names.joinIntoString ("|");
    }

    apptest::ScratchHome scratch;
    juce::File source = scratch.root.getChildFile ("chosen");
    juce::File learner = mv::userScoresFolder();
};
} // namespace addingtest
