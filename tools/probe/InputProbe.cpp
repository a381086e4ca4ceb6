/*  inputprobe: one outside input through the program's own entry point, and what it gave.

    A developers' tool for measuring what hostile or unusual files cost (run it under
    /usr/bin/time -v): the same functions the program calls, nothing around them.

        inputprobe song FILE                   the song file opener (MIDI, MusicXML, MuseScore, Luam)
        inputprobe pages FILE                  the page source of score reading (PDF or image)
        inputprobe help BASE LANGUAGE FOLDER   the offline help installation (BASE may be file://)

    Prints one line per result on the standard output; exit status 0 when the input was
    accepted, 1 when it was refused (the message is printed), 2 for a malformed command.
*/

#include "i18n/Translation.h"
#include "library/SongFiles.h"
#include "recognition/pages/PageSource.h"
#include "settings/OfflineHelp.h"

#include <juce_events/juce_events.h>

#include <clocale>
#include <iostream>

namespace
{
int usage()
{
    std::cerr << "usage: inputprobe song FILE | pages FILE | help BASE LANGUAGE FOLDER\n";
    return 2;
}

juce::File fileArgument (const char* path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path));
}

int refused (const juce::String& message)
{
    std::cout << "refused: " << message.toStdString() << "\n";
    return 1;
}

int probeSong (const juce::File& file)
{
    mv::Song song;
    juce::String error;
    if (!mv::loadSongFile (file, song, error))
        return refused (error);
    std::cout << "song: " << song.notes.size() << " notes, " << song.title.toStdString() << "\n";
    return 0;
}

int probePages (const juce::File& file)
{
    juce::String error;
    const bool all = mv::forEachPage (
        file,
        [] (const juce::Image& page, int index, int count)
        {
            std::cout << "page " << index + 1 << "/" << count << ": " << page.getWidth() << "x"
                      << page.getHeight() << "\n";
            return true;
        },
        error);
    if (error.isNotEmpty())
        return refused (error);
    return all ? 0 : 1;
}

int probeHelp (const juce::String& base, const juce::String& language, const juce::File& folder)
{
    const auto error = mv::tutorial::installHelpPack (base, language, folder);
    if (error.isNotEmpty())
        return refused (error);
    std::cout << "installed: " << folder.getChildFile (language).getFullPathName().toStdString() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    std::setlocale (LC_CTYPE, "C.UTF-8");
    mv::i18n::setLanguage ("fr");
    const juce::ScopedJuceInitialiser_GUI juce;

    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "song" && argc == 3)
        return probeSong (fileArgument (argv[2]));
    if (command == "pages" && argc == 3)
        return probePages (fileArgument (argv[2]));
    if (command == "help" && argc == 5)
        return probeHelp (juce::String::fromUTF8 (argv[2]), juce::String::fromUTF8 (argv[3]),
                          fileArgument (argv[4]));
    return usage();
}
