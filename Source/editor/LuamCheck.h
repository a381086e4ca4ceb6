#pragma once

/** What a Luam text says that the editor's song cannot keep.

    The editor's song holds one tempo, one time signature, one key and plain notes; a Luam file
    can say much more (repeats, velocities, slurs...). Before the editor takes over a Luam file
    it scans the text, lexically and without running anything, and lists what saving would
    throw away, as French display names (translated). The document refuses to save over a file
    with such losses and notes them in the header of a copy. The scan also keeps the file's
    leading comment lines and its rights text, which the editor writes back on saving.

    The scan is one pass over the UTF-8 bytes: strings, comments, long brackets, names and
    numbers of the Lua syntax, with no allocation per character beyond the strings it reads.
    It never fails: unclosed strings and brackets simply end where the text ends.

    Pure functions of their arguments (the key table is built once, thread-safely): any thread.
*/

#include <juce_core/juce_core.h>

#include <string_view>
#include <vector>

namespace mv::editor
{
/** The result of the scan. */
struct LuamCheck
{
    juce::StringArray lostSigns;      ///< display names, each once, in the order found
    juce::String rights;              ///< the song header's "copyright" entry; empty when none
    juce::StringArray headerComments; ///< line comments before the first statement
};

/** One top-level call the editor keeps, with the table keys of it that it keeps. */
struct KeptLuamCall
{
    std::string_view call;
    std::vector<std::string_view> keys;

    bool keeps (std::string_view key) const;
};

/** The kept calls; a call missing here is lost as a whole, a key not listed for a kept call is
    lost. Built on first use, kept until the program ends. */
const std::vector<KeptLuamCall>& keptLuamKeys();

/** The kept call of that name, or null. */
const KeptLuamCall* findKeptLuamCall (std::string_view call);

/** The display name of a lost call (key empty) or of a lost key (looked up by key alone,
    whatever the call). Names of the tables are translated; the fallbacks ("the call" or
    "call : key") are not. */
juce::String lostSignName (const juce::String& call, const juce::String& key);

/** Appends the display name of (call, key) unless an equal name is already there. */
void addLostSign (juce::StringArray& lostSigns, const juce::String& call, const juce::String& key);

/** True when a note text holds velocity marks: one of the characters @ ' > _ ^, or a dynamic
    word (ppp ... fff, sf, sfz, fp, rfz) among its words separated by spaces, tabs or "|". */
bool hasVelocityMarks (std::string_view utf8Text);
bool hasVelocityMarks (const juce::String& text);

/** Scans a Luam text (UTF-8 bytes; ill-formed sequences are tolerated). */
LuamCheck checkLuamFeatures (std::string_view utf8Text);
LuamCheck checkLuamFeatures (const juce::String& text);
} // namespace mv::editor
