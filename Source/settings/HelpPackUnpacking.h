#pragma once

/** Unpacking an offline-help package: a zip archive that came over the network, so nothing in
    it is trusted. Before anything is written, every entry's name must keep it inside the
    target folder, and the sizes the entries declare must fit the help: a handful of HTML
    pages and pictures, never more than the limits below. While unpacking, the bytes each
    entry actually gives are counted, so an entry that declares less than it holds (or entries
    that share one compressed stream) cannot write more than was checked. Any thread. */

#include <juce_core/juce_core.h>

namespace mv::tutorial
{
/** A language's help is a few megabytes of pages and pictures; these leave ample room. */
inline constexpr juce::int64 maxHelpPackBytes = 64 * 1024 * 1024;  ///< the downloaded package
inline constexpr juce::int64 maxHelpTotalBytes = 64 * 1024 * 1024; ///< all entries unpacked
inline constexpr juce::int64 maxHelpEntryBytes = 16 * 1024 * 1024; ///< one entry unpacked
inline constexpr int maxHelpEntries = 10000;
/** HTML compresses about tenfold and pictures hardly at all; a package whose entries declare
    more than a hundred times its own size is a compression bomb. */
inline constexpr juce::int64 maxHelpCompressionRatio = 100;

enum class HelpUnpacking
{
    unpacked,
    damaged,  ///< unreadable, an unsafe name, no "index.html", or an entry longer than it said
    tooLarge, ///< over the limits above
};

/** True when no entry of the archive may be unpacked outside its folder: at least one entry,
    no symbolic link, and no name (with "\" read as "/") that begins with "/" or "~", holds
    ":", is "..", begins with "../" or holds "/../". */
bool isSafeHelpArchive (juce::ZipFile& archive);

/** Checks the archive and unpacks it into target (created), which must then hold "index.html"
    directly. On any failure target is deleted with whatever was written into it. */
HelpUnpacking unpackHelpPack (const juce::File& zipFile, const juce::File& target);
} // namespace mv::tutorial
