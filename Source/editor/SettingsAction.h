#pragma once

/** One undoable change of a song's header settings (title, composer, tempo, metre, key): the
    settings before and after, swapped by undo and redo.

    Message thread only, like the document that owns the song and the undo history. */

#include "SongSettings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace mv::editor
{
class SettingsAction : public juce::UndoableAction
{
public:
    SettingsAction (Song& editedSong, const SongSettings& settingsBefore, const SongSettings& settingsAfter);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }

    std::function<void()> callback; ///< told after every change; may be empty
    Song* song = nullptr;           ///< not owned; outlives the action
    SongSettings before;
    SongSettings after;
};

/** The action giving the song these settings, or none when they are its current ones or when
    the tempo or the beats per bar are not above 0. */
std::unique_ptr<SettingsAction> makeSettingsAction (Song& song, const SongSettings& settings);
} // namespace mv::editor
