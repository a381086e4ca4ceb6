#pragma once

/** A song shown at one moment of a lesson, without the main screen: the set-up shared by the
    view tests, the view benchmarks and the view-rendering tool (tools/viewshot).

    The scene owns the lesson and the on-screen keyboard's state that views are built on. It
    gives the lesson the song, the practice mode and the hands, then drives it to the asked beat
    as a learner would: in waiting mode every step before the beat is played (so earlier notes
    show as hit and the lesson waits at the step of the beat), in real time and in listening
    the clock simply runs (notes passed unplayed are missed). The notes the program starts and
    stops on the way are followed, so that views can show the keys it is sounding at the beat.
    Keys asked as pressed are then held on the keyboard state and played into the lesson, which
    judges them, and a wrong key is shown as pressed just now.

    Views built on a scene must not outlive it. Message thread only.
*/

#include "practice/Lesson.h"
#include "views/KeyPalette.h"
#include "views/ScoreOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace mv
{
struct ViewSceneSettings
{
    double beat = 0.0; ///< play position to reach; before 0 the lesson stays in its lead-in bar
    int mode = Lesson::waitMode;
    int hands = Lesson::practiseBothHands;
    const keycolours::Palette* palette = nullptr; ///< null: the default palette
    std::vector<int> pressed;                     ///< keys the learner holds at the beat
    int wrongKey = -1;                            ///< a key flashing as a wrong note, or -1
    int keyboardZoom = 22;                        ///< white keys the keyboard panel shows unfitted
    bool keyboardFit = true;                      ///< the keyboard panel frames the song's range
    solfege::ScoreOptions score;                  ///< the staff score's options
    juce::File libraryFolder; ///< the library browser's index folder; none: beside the program
    juce::File scoresFolder;  ///< the browser's learner's folder; none: the learner's own
};

class ViewScene
{
public:
    explicit ViewScene (const Song& song, const ViewSceneSettings& settings = {});

    /** Moves the lesson on to the beat (never back), as described above. */
    void driveTo (double beat);

    /** Holds the key on the keyboard state and plays it into the lesson. */
    void press (int key);

    /** Shows the key as the lesson's last wrong key, pressed just now (nothing is judged). */
    void flashWrong (int key);

    Lesson lesson;
    juce::MidiKeyboardState keyboardState;
    ViewSceneSettings settings;
    const keycolours::Palette* palette;
    std::array<bool, 128> soundedKeys{}; ///< keys the program is sounding

private:
    void advanceBeats (double beats);

    std::vector<Lesson::AppNote> appNotes;

    JUCE_DECLARE_NON_COPYABLE (ViewScene)
};
} // namespace mv
