#pragma once

/** The small words of Luam note writing: pitch names, dynamics, hands, fingers, feet and key
    names. Pure functions: any thread.
*/

#include "Syntax.h"

#include <optional>
#include <vector>

namespace mv
{
/** A pitch as written, with the accidental it was written with (0 for a MIDI number). */
struct LuamPitch
{
    int pitch = 60;
    int accidental = 0;
};

/** "C4", "Bb3", "F#-1", "Cx4", "Dbb4" or a MIDI number of 1 to 3 digits; nothing for anything
    else or a pitch outside 0 to 127. */
std::optional<LuamPitch> parseLuamPitch (std::string_view text);

/** ppp 16, pp 33, p 49, mp 64, mf 80, f 96, ff 112, fff 127; 0 for any other word. */
int dynamicVelocity (std::string_view word);

/** "right" 1, "left" 2, "pedal" 3; fails at the value's line naming the context. */
int parseHand (const LuamValue& value, const juce::String& context);

/** The notes option "fingers": words 1 to 5, or 0 / "-" for none. Fails at the statement's line. */
std::vector<int> parseFingers (const LuamValue& value, int statementLine);

/** The notes option "feet": words rt 1, rh 2, lt 3, lh 4, or 0 / "-" for none. */
std::vector<int> parseFeet (const LuamValue& value, int statementLine);

/** finger = n in exact line number lineIndex (1-based): a whole number 0 to 5. */
int parseExactFinger (const LuamValue& value, int lineIndex);

/** foot = "rightToe" 1, "rightHeel" 2, "leftToe" 3, "leftHeel" 4 in an exact line. */
int parseExactFoot (const LuamValue& value, int lineIndex);

/** A key name such as "C major", "Bb minor", "f# m", "Ebm" as fifths (-7 to 7); nothing for
    a name the format does not know (the statement is then ignored, without a message). */
std::optional<int> parseLuamKeySignature (std::string_view text);
} // namespace mv
