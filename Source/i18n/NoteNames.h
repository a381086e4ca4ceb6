#pragma once

/** Names of notes and chord roots in the UI language: fixed-do syllables or letters (with H
    for B where the language says so), or letters everywhere while the letter-names switch is
    on. Read the current language through the published translation state; any thread. */

#include <juce_core/juce_core.h>

namespace mv::i18n
{
/** Forces letter names C D E F G A B (never H) whatever the language. Atomic; off at start. */
void setNoteLetters (bool useLetters);
bool noteLetters();

/** Name of the pitch class; black keys are the lower name plus "#". noteName (61) is "Do#" in
    French, noteName (71) "H" in German. Negative pitches wrap (-1 names B). */
juce::String noteName (int pitch);

/** For a black key with flats, spelledNoteName (pitch, -1); otherwise noteName (pitch). */
juce::String noteNameWithFlats (int pitch, bool flats);

/** The pitch written as the natural (pitch - alteration) with that accidental ("bb", "b", "",
    "#", "##"). noteName (pitch) when the alteration is outside -2..2 or that natural would be
    a black key. German writes B flat as "B". */
juce::String spelledNoteName (int pitch, int alteration);

/** The two naming choices as the settings page offers them: "Comme la langue : Do Ré Mi ..."
    (the current language's seven names) or "Lettres : C D E F G A B". */
juce::String noteNamingChoice (bool letters);

/** A chord symbol with its root and bass in the current language: "Cm7/Bb" becomes
    "Do\u202Fm7/Sib" in French, "Bb7" becomes "B7" in German. Anything that does not start
    with A to G is returned unchanged. */
juce::String localiseChordSymbol (const juce::String& symbol);
} // namespace mv::i18n
