#pragma once

/** The program's help as HTML pages per UI language, readable without a network: pages placed
    in "Aide" beside the executable, or a language's package downloaded from the help server,
    checked, unpacked and swapped into "Aide" in the program's data folder.

    A help folder holds one folder per language code; a page is its path with ".html" appended
    below that folder ("fr/index.html", "en/tutorials/04-library.html").

    The catalogue and the packages come from outside: every name in them is checked before it
    becomes part of a path, and a package is unpacked only after its size and digest match the
    catalogue, none of its entries could land outside its folder and their sizes fit the help
    (HelpPackUnpacking.h).

    The folder and page look-ups may run on any thread. loadHelpCatalogue and installHelpPack
    block on the network and the disk: worker thread only. */

#include "HelpPackUnpacking.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace mv::tutorial
{
/** One package listed in the catalogue. All empty stands for no package. */
struct HelpPack
{
    juce::String lang;
    juce::String file;
    juce::String sha256; ///< lower case hexadecimal
    juce::String title;
    juce::int64 bytes = 0;
    int pages = 0;

    bool isEmpty() const { return lang.isEmpty(); }
};

/** An installed page: the tour it belongs to (empty for the contents page) and its file. */
struct OfflinePage
{
    juce::String id;
    juce::File file;
};

/** Lets another thread stop a download at once, even while the worker is blocked in a read or
    a connection: the open web stream is cancelled under a lock, so it never outlives the call. */
class DownloadStop
{
public:
    /** Any thread; later reads and connections fail at once. */
    void stop();
    bool isStopped() const noexcept { return stopped.load(); }

    /** The downloading side: false when already stopped (then nothing is attached). */
    bool attach (juce::WebInputStream* stream);
    void detach();

private:
    std::atomic<bool> stopped{ false };
    std::mutex lock;
    juce::WebInputStream* active = nullptr;
};

/** $MORIVANE_HELP_URL when set and not empty, else the help server's address. */
juce::String helpBaseUrl();

/** "Aide" beside the executable: read only. */
juce::File programHelpFolder();
/** "Aide" in the program's data folder: where packages are installed. */
juce::File offlineHelpFolder();
/** Both, beside the executable first: pages are looked for in this order. */
juce::Array<juce::File> offlineHelpFolders();

/** The first existing page file for the language and then "en", folder by folder; an empty
    file when none. page is a path without extension ("index", "tutorials/04-library"). */
juce::File findHelpPage (const juce::Array<juce::File>& folders, const juce::String& language,
                         const juce::String& page);

/** The contents page, then each tour's page found beside it, in tour order; empty when there
    is no contents page. */
std::vector<OfflinePage> listOfflinePages (const juce::Array<juce::File>& folders,
                                           const juce::String& language);

/** 0 the contents page is installed; 1 it is not but a download is possible (base not empty);
    2 neither. */
int offlineHelpState (const juce::Array<juce::File>& folders, const juce::String& language,
                      const juce::String& baseUrl);

/** The kept packages of a catalogue text, in catalogue order; empty for anything that is not a
    help catalogue. */
std::vector<HelpPack> readHelpCatalogue (const juce::String& text);

/** The language itself when listed, else "en" when listed, else the first listed, else "". */
juce::String pickPackLanguage (const juce::String& language, const juce::StringArray& listed);

/** Fetches "catalogue.json" below the base and returns the first package of the chosen
    language; the empty package when none. Blocks: worker thread. */
HelpPack loadHelpCatalogue (const juce::String& baseUrl, const juce::String& language,
                            DownloadStop* stop = nullptr);

/** Downloads, checks, unpacks and swaps in the package of the language (the last one listed
    for it) below installFolder. Returns the translated error text, empty on success ("Aide
    hors ligne : paquet trop volumineux." for a package over the limits of
    HelpPackUnpacking.h, refused before it is downloaded when the catalogue announces it, and
    before anything is unpacked otherwise); the previous installation stays in place after any
    failure. progress gets 0..1; cancelled is
    polled before every chunk of 16384 bytes; stop also interrupts a blocked read. Blocks:
    worker thread. */
juce::String installHelpPack (const juce::String& baseUrl, const juce::String& language,
                              const juce::File& installFolder, std::function<void (double)> progress = {},
                              std::function<bool()> cancelled = {}, DownloadStop* stop = nullptr);
} // namespace mv::tutorial
