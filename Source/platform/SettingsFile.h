#pragma once

/** The settings file on disk: its XML form, read without trusting it, and written whole.

    The form is the one the program has always written: a root "PROPERTIES" holding one
    "VALUE" per key with the attributes "name" and "val" (a later VALUE of the same name wins).
    Only "val" is read: the framework stored a value that looked like XML as an element inside
    its VALUE, but no value of this program does, and turning such an element back into text
    crashes the framework's writer on some shapes of it.

    The framework's own reading of such a file would follow a document type's SYSTEM
    identifier and read the file it names: "/dev/zero" reads for ever, any other file lands in
    a setting. Here nothing the file says is followed. The file is opened without blocking and
    must be a regular file (a link to one counts) of at most maxBytes of UTF-8 without NUL
    bytes; it may hold no declaration at all ("<!DOCTYPE", "<!ENTITY", anything "<!" but a
    comment), and it is parsed from memory by the guarded parse of score import (nesting
    depth, endless instructions). Anything else is refused with the reason, which the store
    logs as it keeps the file aside. A missing, empty or blank file reads as no values.

    Writing goes through a temporary file beside the target that then takes its name, so a
    failed write leaves the former file whole. Values are always written as attributes, which
    older versions read as well.

    No state; any thread. */

#include <juce_core/juce_core.h>

#include <string_view>

namespace mv::settingsfile
{
/** Far above what the program stores (a few kilobytes); anything larger was not written here. */
inline constexpr size_t maxBytes = 1024 * 1024;

struct Contents
{
    juce::StringPairArray values{ false }; // key names are case-sensitive
    juce::String problem;                  // why the file was refused; empty when it was read

    bool ok() const { return problem.isEmpty(); }
};

/** Reads the file at that path (see above). */
Contents read (const juce::File& file);

/** Reads the bytes of a settings file. */
Contents parse (std::string_view bytes);

/** The text of a settings file holding these values, in their order. */
juce::String format (const juce::StringPairArray& values);

/** Writes the values as the whole file; false when it could not be written. */
bool write (const juce::File& file, const juce::StringPairArray& values);

/** Moves a refused file out of the way under its own name followed by ".illisible-" and the
    date and time (YYYYMMDD-HHMMSS; "-2", "-3"... when that name is taken), never replacing
    anything. The file moved, or File() when it could not be moved. */
juce::File keepAside (const juce::File& file, juce::Time when);
} // namespace mv::settingsfile
