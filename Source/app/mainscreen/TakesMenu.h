#pragma once

/** The "Mes prises" menu of a song's kept takes, built apart from showing it so that its items
    can be checked without a display. Message thread. */

#include "practice/takes/Index.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv
{
/** Item ids of the menu besides the takes (numbered from 1, best first). */
inline constexpr int takesMenuNoTake = -1;
inline constexpr int takesMenuBackToSong = 100;
inline constexpr int takesMenuOpenFolder = 101;

/** A take's date in the menu: day, month, year, hours and minutes on a 24-hour clock, in local
    time, the same whatever the C locale ("01/03/2026 17:05"). */
juce::String takeMenuDateText (juce::Time date);

/** The header with the song's title, one item per take ("92 %   01/03/2026 17:05"), or a
    disabled item when there is none; a separator; "Revenir au morceau" when backToSong; and
    "Ouvrir le dossier des prises". */
juce::PopupMenu buildTakesMenu (const juce::String& songTitle, const std::vector<TakeIndexEntry>& takes,
                                bool backToSong);
} // namespace mv
