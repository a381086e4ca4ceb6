#pragma once

/** Which hands a newly loaded song is practised with: the song's own "hands" text when it names
    one, else the learner's saved choice, then moved to a part the song has notes for.
    Values are the lesson's: 0 right hand, 1 left hand, 2 both hands, 3 pedal only, 4 hands and
    pedal. Pure; any thread. */

#include <juce_core/juce_core.h>

namespace mv
{
/** Which hands a song's notes use. */
struct SongHands
{
    bool right = false;
    bool left = false;
    bool pedal = false;
};

/** "right" 0, "left" 1, "both" 2, "pedal" 3, "hands+pedal" 4; any other text gives `saved`. */
int preferredHands (const juce::String& handsText, int saved);

/** The hands to practise a song with, from the preference and the song's notes. A song with an
    improvisation frame keeps the preference, only matched to whether it has pedal notes. */
int chooseHands (int preferred, const SongHands& notes, bool improvisation);
} // namespace mv
