#pragma once

/** The lesson card: a translucent card at the bottom of the lesson views that introduces a
    piece before the learner starts, with a tag pill (its level), a title line (its subtitle)
    and up to four lines of instructions.

    It only paints the texts it is given and lets every click through to the views below; its
    owner shows it while the lesson waits to begin. Message thread.
*/

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv
{
struct Song;

class LessonIntro : public juce::Component
{
public:
    struct Texts
    {
        juce::String tag, title, body;
    };

    juce::String tag;   ///< a short label such as the level
    juce::String title; ///< one line
    juce::String body;  ///< the instructions, up to four lines

    LessonIntro();

    /** Replaces the three texts and repaints. */
    void setTexts (const Texts& texts);

    /** True when there is something to show. */
    bool hasText() const noexcept;

    /** The card inside the component: 620 wide at most, 12 from the sides and the bottom, as
        high as its header and body lines need. Empty when all three texts are. */
    juce::Rectangle<float> cardBounds() const;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LessonIntro)
};

/** The card's texts for a song, translated: its level text as the tag, its subtitle as the
    title, its instructions (else its improvisation frame's prompt) as the body. */
LessonIntro::Texts lessonIntroTexts (const Song& song);
} // namespace mv
