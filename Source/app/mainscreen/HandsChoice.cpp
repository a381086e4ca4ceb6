#include "HandsChoice.h"

namespace mv
{
int preferredHands (const juce::String& handsText, int saved)
{
    if (handsText == "right")
        return 0;
    if (handsText == "left")
        return 1;
    if (handsText == "both")
        return 2;
    if (handsText == "pedal")
        return 3;
    if (handsText == "hands+pedal")
        return 4;
    return saved;
}

namespace
{
bool hasNotesFor (int hands, const SongHands& notes)
{
    switch (hands)
    {
        case 0:
            return notes.right;
        case 1:
            return notes.left;
        case 2:
            return notes.right || notes.left;
        case 3:
            return notes.pedal;
        case 4:
            return notes.right || notes.left || notes.pedal;
        default:
            return false;
    }
}
} // namespace

int chooseHands (int preferred, const SongHands& notes, bool improvisation)
{
    // Both hands on a song with a pedal part means the whole song; pedal choices on a song
    // without one mean both hands.
    int hands = preferred;
    if (notes.pedal && hands == 2)
        hands = 4;
    else if (!notes.pedal && (hands == 3 || hands == 4))
        hands = 2;

    // Free playing keeps what was asked: the frame decides which keys play.
    if (improvisation || hasNotesFor (hands, notes))
        return hands;

    for (int candidate : { 2, 0, 1, 3 })
        if (hasNotesFor (candidate, notes))
            return candidate == 2 && notes.pedal ? 4 : candidate;

    return hands; // an empty song
}
} // namespace mv
