/*
 * Swaps a song between two complete sets of header settings, writing after on perform and redo and
 * before on undo, then telling the optional callback.
 */
#include "SettingsAction.h"

namespace mv::editor
{
SettingsAction::SettingsAction (Song& editedSong, const SongSettings& settingsBefore,
                                const SongSettings& settingsAfter)
    : song (&editedSong)
    , before (settingsBefore)
    , after (settingsAfter)
{
}

bool SettingsAction::perform()
{
    after.applyTo (*song);
    if (callback)
        callback();
    // The undo manager takes false for a failed action; writing the fields cannot fail.
    return true;
}

bool SettingsAction::undo()
{
    before.applyTo (*song);
    if (callback)
        callback();
    return true;
}

std::unique_ptr<SettingsAction> makeSettingsAction (Song& song, const SongSettings& settings)
{
    const auto current = settingsOf (song);
    // "Not above 0" also refuses a tempo that is not a number.
    if (settings == current || !(settings.tempo > 0.0) || settings.beatsPerBar <= 0)
        return {};

    // The song stays as it is until the action is performed.
    return std::make_unique<SettingsAction> (song, current, settings);
}
} // namespace mv::editor
