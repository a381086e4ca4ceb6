#pragma once

/** A list opened by a press still held lets that press end without choosing.

    The framework opens a combo box's list, and a menu bar's menu, as the button goes down. When
    the list opens under the pointer (a long list, or a box low on the screen) and the button
    comes up more than a quarter of a second after the list appeared, the framework takes the
    release for the end of a press, drag and release onto an item and chooses the item under the
    pointer: the one already chosen, as the list shows it over its box. A slow click, a touchpad
    tap held a moment, or any click while the machine is busy, made the list flash and close.

    guardOpeningPress makes a list that opens while the button is down look away from the
    pointer until the button comes up or the press becomes a drag (the framework's own measure of
    one): a press released where it began leaves the list open, however long it was held, and a
    press dragged onto an item and released there still chooses it. Called for every pop-up list
    as it is made (the look and feel's preparePopupMenuWindow). Message thread only. */

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv
{
void guardOpeningPress (juce::Component& list);
} // namespace mv
