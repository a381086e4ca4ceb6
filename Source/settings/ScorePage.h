#pragma once

/** The "Partition" tab of the settings dialog: how the staff score draws notes (accidentals,
    the place of note names, note colouring).

    Reports a fresh ScoreOptions built from its three lists through the function it is given,
    after every change the learner makes; an empty function reports nothing. The initial state
    is set without reporting anything. Message thread.
*/

#include "views/ScoreOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace mv::solfege
{
class ScorePage : public juce::Component
{
public:
    ScorePage (const ScoreOptions& options, std::function<void (const ScoreOptions&)> onChange);

    /** The options the three lists show now. */
    ScoreOptions options() const;

    /** Rows 0 "Altérations", 1 "Nom des notes", 2 "Couleur des notes", for tests. */
    juce::ComboBox& list (int row) noexcept { return lists[(size_t) juce::jlimit (0, 2, row)]; }
    juce::Label& rowLabel (int row) noexcept { return labels[(size_t) juce::jlimit (0, 2, row)]; }
    juce::Label& noteLabel() noexcept { return note; }

    void resized() override;

private:
    std::function<void (const ScoreOptions&)> onChange;
    std::array<juce::Label, 3> labels;
    std::array<juce::ComboBox, 3> lists;
    juce::Label note;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScorePage)
};
} // namespace mv::solfege
