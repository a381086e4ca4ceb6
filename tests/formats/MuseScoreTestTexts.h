#pragma once

// Small MuseScore documents written by hand for the reader's tests.

#include "formats/MuseScoreFile.h"
#include "i18n/Utf8.h"

#include <juce_core/juce_core.h>

namespace museScoreTest
{
/** A document of the given version around the Score's inner text. */
inline juce::String document (const juce::String& version, const juce::String& scoreBody)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<museScore version=\"" + version + "\">\n<Score>\n"
           + scoreBody + "</Score>\n</museScore>\n";
}

/** A Part declaring `staves` staves numbered from `firstId`. */
inline juce::String part (const juce::String& trackName, int staves = 1, int firstId = 1,
                          const juce::String& instrument = {})
{
    juce::String text = "<Part>\n";
    for (int i = 0; i < staves; ++i)
        text << "<Staff id=\"" << (firstId + i) << "\"><StaffType group=\"pitched\"/></Staff>\n";
    text << "<trackName>" << trackName << "</trackName>\n" << instrument << "</Part>\n";
    return text;
}

inline juce::String staff (int id, const juce::String& measures)
{
    return "<Staff id=\"" + juce::String (id) + "\">\n" + measures + "</Staff>\n";
}

/** A version 3+ measure with one voice per argument. */
inline juce::String measure (const juce::String& voice, const juce::String& attributes = {},
                             const juce::String& secondVoice = {})
{
    juce::String text = "<Measure" + attributes + "><voice>" + voice + "</voice>";
    if (secondVoice.isNotEmpty())
        text << "<voice>" << secondVoice << "</voice>";
    return text + "</Measure>\n";
}

inline juce::String chord (int pitch, const juce::String& type = "quarter",
                           const juce::String& noteExtra = {}, const juce::String& chordExtra = {})
{
    return "<Chord>" + chordExtra + "<durationType>" + type + "</durationType><Note><pitch>"
           + juce::String (pitch) + "</pitch>" + noteExtra + "</Note></Chord>";
}

inline juce::String rest (const juce::String& type = "quarter")
{
    return "<Rest><durationType>" + type + "</durationType></Rest>";
}

inline juce::String timeSig (int n, int d, const juce::String& stretch = {})
{
    return "<TimeSig><sigN>" + juce::String (n) + "</sigN><sigD>" + juce::String (d) + "</sigD>" + stretch
           + "</TimeSig>";
}

/** One piano part of one staff holding the given version 3+ measures. */
inline juce::String onePiano (const juce::String& measures, const juce::String& version = "4.20",
                              const juce::String& extra = {})
{
    return document (version, "<Division>480</Division>\n" + extra + part ("Piano") + staff (1, measures));
}

struct Reading
{
    bool ok = false;
    mv::Song song;
    juce::String error;
};

/** Reads the text into a song that starts with the title "avant", so a failed reading can be
    seen to leave it alone. */
inline Reading readText (const juce::String& text, const juce::String& fileName = "Morceau")
{
    Reading reading;
    reading.song.title = "avant";
    reading.ok = mv::score::readMuseScoreText (text, fileName, reading.song, reading.error);
    return reading;
}
} // namespace museScoreTest
