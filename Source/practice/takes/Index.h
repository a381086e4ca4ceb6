#pragma once

/** The index of a piece's kept takes, "prises.json" in its folder, and the ranking of a new
    take against them.

    The index is a small JSON object written by us, byte for byte in the layout of JUCE's
    multi-line JSON printer but with "\n" line ends and UTF-8 text (JUCE's printer writes
    CRLF and escapes every non-ASCII letter):

        {
          "song": "Für Elise",
          "contentId": "library:fur-elise",
          "takes": [
            {
              "file": "prise-20260301-170509.luam",
              "score": 92,
              "date": "2026-03-01T17:05:09.000+01:00"
            }
          ]
        }

    Reading forgives a hand-edited or damaged index: what cannot be used is skipped.

    Message thread.
*/

#include "song/Song.h"

#include <optional>
#include <string_view>
#include <vector>

namespace mv
{
struct TakeIndexEntry
{
    juce::File file; // the take file, in the piece folder
    int score = 0;   // per cent, 0 to 100
    juce::Time date; // when the take was saved
};

/** The kept takes listed in a piece folder's index, best first, at most 3. Entries whose
    file name is empty, holds "/", "\" or ":", starts with ".", or names no existing file are
    skipped; scores are clamped to 0..100; equal scores keep their order in the file. A
    missing or unreadable index gives none. */
std::vector<TakeIndexEntry> readTakeIndex (const juce::File& pieceFolder);

/** The same from the text of an index, for the entries of pieceFolder. */
std::vector<TakeIndexEntry> readTakeIndexText (std::string_view utf8, const juce::File& pieceFolder);

/** A date as the index writes it: ISO 8601 local time with dividers, milliseconds and the
    offset from UTC ("2026-03-01T17:05:09.000+01:00", "Z" at offset 0), times before 1970
    included. */
juce::String takeDateText (juce::Time date);

/** A date of the index, in the forms juce::Time::fromISO8601 reads (dividers, time,
    milliseconds and offset optional); none when a field is missing or out of its range (month
    13, 30 February, hour 24, offset past 14 hours), anything follows, or the time is not
    within years 1 to 9999 by a day. */
std::optional<juce::Time> readTakeDate (const juce::String& text);

/** readTakeIndex of the piece's folder in the takes folder. */
std::vector<TakeIndexEntry> readSongTakes (const juce::File& takesFolder, const Song& song);

/** The text of the index for a piece and its entries, in their order. */
juce::String takeIndexText (const Song& song, const std::vector<TakeIndexEntry>& entries);

/** Replaces "prises.json" in the piece folder through "prises.json.tmp"; true only when the
    whole text was written and moved into place. */
bool writeTakeIndex (const juce::File& pieceFolder, const Song& song,
                     const std::vector<TakeIndexEntry>& entries);

/** The place (0, 1 or 2) that a new score takes among the kept scores, best first: after
    every score greater than or equal to it, so a tie goes after the older take; -1 when
    that place is beyond the third. */
int takeRank (const std::vector<int>& keptScores, int newScore);

/** The index's file name. */
inline constexpr const char* takeIndexFileName = "prises.json";
} // namespace mv
