/*
 * Chooses the alteration a note is shown with, from its pitch, its spelling in the score, the key
 * and the writing setting. noteAlteration draws the flat preference from the key and hands over to
 * pitchAlteration, which tries the score's spelling first in solfège writing and otherwise falls
 * back on the key's colour.
 */
#include "Accidentals.h"

#include "i18n/NoteNames.h"

namespace mv
{
int letterPitchClass (int letter)
{
    switch (letter)
    {
        case 'C':
            return 0;
        case 'D':
            return 2;
        case 'E':
            return 4;
        case 'F':
            return 5;
        case 'G':
            return 7;
        case 'A':
            return 9;
        case 'B':
            return 11;
        default:
            return -1;
    }
}

bool isBlackKey (int pitch)
{
    // The % operator keeps the sign in C++, so -1 gives -1 first, and adding 12 makes it 11.
    const auto pitchClass = ((pitch % 12) + 12) % 12;
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

int pitchAlteration (int pitch, int spelling, bool preferFlats, NoteWriting writing)
{
    const bool altered = spelling >= -2 && spelling <= 2 && spelling != 0;
    if (writing == NoteWriting::solfege && altered)
    {
        // Only when the written letter is a natural key of the MIDI range.
        const auto natural = (long long) pitch - spelling;
        // Pitch 60 spelled +1 has natural 59, a B, so it stays a B sharp. Pitch 62 spelled +1
        // would need 61, a black key, so the spelling is dropped and the result is 0.
        if (natural >= 0 && natural <= 127 && !isBlackKey ((int) natural))
            return spelling;
    }

    if (isBlackKey (pitch))
    {
        if (spelling == -1 || spelling == 1)
            return spelling;
        return preferFlats ? -1 : 1;
    }
    return 0;
}

int noteAlteration (const SongNote& note, int keyFifths, NoteWriting writing)
{
    return pitchAlteration (note.pitch, note.spelling, keyFifths < 0, writing);
}

juce::String pitchName (int pitch) { return i18n::noteName (pitch); }

juce::String pitchNameWithFlats (int pitch, bool flats) { return i18n::noteNameWithFlats (pitch, flats); }

NoteWriting noteWritingFromName (const juce::String& name)
{
    return name == "solfege" ? NoteWriting::solfege : NoteWriting::simple;
}

juce::String noteWritingName (NoteWriting writing)
{
    return writing == NoteWriting::solfege ? "solfege" : "simple";
}
} // namespace mv
