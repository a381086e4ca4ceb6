/*
 * Copies the header fields between a Song and a plain SongSettings value, in both directions, and
 * derives bar and metre from a time signature.
 */
#include "SongSettings.h"

namespace mv::editor
{
SongSettings settingsOf (const Song& song)
{
    // The values are matched by position with the fields of SongSettings, so both orders must
    // change together.
    return {
        song.title,           song.composer,           song.tempo,    song.beatsInBar, song.timeNumerator,
        song.timeDenominator, song.timeSignatureBeats, song.keyFifths
    };
}

void SongSettings::applyTo (Song& song) const
{
    song.title = title;
    song.composer = composer;
    song.tempo = tempo;
    song.beatsInBar = beatsPerBar;
    song.timeNumerator = metreNumerator;
    song.timeDenominator = metreDenominator;
    song.timeSignatureBeats = metreBeats;
    song.keyFifths = keyFifths;
}

SongSettings SongSettings::withTimeSignature (int numerator, int denominator) const
{
    // The song's own rule, so that the panel and a new song never disagree.
    Song fresh;
    // By this rule 6/8 gives 6 x 4 / 8 = 3 beats.
    fresh.setTimeSignature (numerator, denominator);

    // Title, composer, tempo and key come from this object; only the four bar and metre fields are
    // replaced.
    auto result = *this;
    result.beatsPerBar = fresh.beatsInBar;
    result.metreNumerator = fresh.timeNumerator;
    result.metreDenominator = fresh.timeDenominator;
    result.metreBeats = fresh.timeSignatureBeats;
    return result;
}
} // namespace mv::editor
