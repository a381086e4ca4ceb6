/*
 * Builds the popup menu for a song's takes and formats the dates in it; nothing is shown or stored
 * here, so the caller shows the menu and acts on the id picked.
 */
#include "TakesMenu.h"

#include "i18n/Translation.h"

namespace mv
{
// getMonth() counts from 0, so March comes back as 2 and prints as 03.
juce::String takeMenuDateText (juce::Time date)
{
    // Numbers only: month names and strftime's forms would follow the C locale.
    return juce::String::formatted ("%02d/%02d/%04d %02d:%02d", date.getDayOfMonth(), date.getMonth() + 1,
                                    date.getYear(), date.getHours(), date.getMinutes());
}

juce::PopupMenu buildTakesMenu (const juce::String& songTitle, const std::vector<TakeIndexEntry>& takes,
                                bool backToSong)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (i18n::translateWithArgs ("Mes 3 meilleures prises : %1", { songTitle }));
    if (takes.empty())
        menu.addItem (takesMenuNoTake,
                      i18n::translate ("Pas encore de prise : joue le morceau jusqu'au bout"), false);
    // The takes are listed in the order given, neither sorted nor cut here, with ids 1, 2, 3 and
    // so on; fewer than 100 of them keeps the ids clear of takesMenuBackToSong.
    for (size_t i = 0; i < takes.size(); ++i)
        menu.addItem ((int) i + 1,
                      i18n::translateWithArgs (
                          "%1 %   %2", { juce::String (takes[i].score), takeMenuDateText (takes[i].date) }));
    menu.addSeparator();
    if (backToSong)
        menu.addItem (takesMenuBackToSong, i18n::translate ("Revenir au morceau"));
    menu.addItem (takesMenuOpenFolder, i18n::translate ("Ouvrir le dossier des prises"));
    return menu;
}
} // namespace mv
