// The snapshot mode: a non-interactive main screen driven into the asked state through its own
// setters, rendered off screen and written as a PNG.

#include "MorivaneApp.h"
#include "SettingsSnapshot.h"
#include "app/mainscreen/LessonInfoFromIndex.h"
#include "app/mainscreen/MainComponent.h"
#include "library/SongFiles.h"
#include "settings/TourSnapshot.h"
#include "song/Accidentals.h"
#include "views/KeyColours.h"

#include <cstdio>

namespace mv
{
// The word after the option's first occurrence, without surrounding quotes; fallback when the
// option is absent or is the last word. The next word is taken whatever it is, so "--fingers
// --nowait" reads "--nowait" as the value of "--fingers", which still counts as on because it is
// not "off".
juce::String MorivaneApp::optionValue (const juce::StringArray& words, const char* option,
                                       const juce::String& fallback)
{
    const int index = words.indexOf (option);
    if (index < 0 || index + 1 >= words.size())
        return fallback;
    return words[index + 1].unquoted();
}

// Runs in a fixed order: load the song, apply the options, simulate the playing, lay out, render,
// write. A bad option value or a failed render returns false before the output file is touched, so
// an earlier picture stays in place.
bool MorivaneApp::takeSnapshot (const juce::StringArray& words, const juce::String& imageFile)
{
    if (imageFile.isEmpty())
        return false;

    const auto has = [&words] (const char* option) { return words.contains (option); };

    MainComponent screen (false);
    // Text that is not a number reads as 0, so the floor of 900 covers it as well as small values:
    // "--width 700" gives 900.
    const int width = std::max (900, optionValue (words, "--width", "1280").getIntValue());
    screen.setSize (width, 800);

    if (has ("--file"))
    {
        // A relative path starts from the working directory; an absolute one is taken as it is.
        const auto file =
            juce::File::getCurrentWorkingDirectory().getChildFile (optionValue (words, "--file", {}));
        Song song;
        juce::String error;
        if (!loadSongFile (file, song, error))
        {
            std::fprintf (stderr, "--file : %s\n", error.toRawUTF8());
            return false;
        }
        // A piece of the shipped library opens as the library opens it, unless the lesson's
        // texts are given here.
        const bool ownTexts =
            has ("--prompt") || has ("--subtitle") || has ("--level-text") || has ("--level");
        // Minus one sends the song to the branch below, which also takes over when the screen
        // cannot open the library piece.
        const int piece = ownTexts ? -1 : screen.libraryPieceOfFile (file);
        if (piece < 0 || !screen.openLibraryPiece (piece, false))
        {
            // The index goes first so that the texts given as options replace the ones it
            // supplies. Its result is ignored: without a matching entry the song keeps its own
            // texts.
            lessonInfoFromIndex (file, song);
            if (has ("--prompt"))
                song.instructions = optionValue (words, "--prompt", {});
            if (has ("--subtitle"))
                song.subtitle = optionValue (words, "--subtitle", {});
            if (has ("--level-text"))
                song.levelText = optionValue (words, "--level-text", {});
            if (has ("--level"))
                song.level = optionValue (words, "--level", "0").getIntValue();
            screen.openSong (song, false);
        }
    }
    else
    {
        screen.selectSong (optionValue (words, "--song", "0").getIntValue());
    }

    if (has ("--custom-from") || has ("--custom-mode"))
    {
        // Starts from the current custom colours, so "--custom-mode" alone changes the mode and
        // nothing else.
        auto colours = keycolours::currentCustomColours();
        if (has ("--custom-from"))
        {
            const auto* palette = keycolours::findPalette (optionValue (words, "--custom-from", {}));
            if (palette == nullptr)
            {
                std::fputs ("--custom-from : identifiant inconnu\n", stderr);
                return false;
            }
            colours = keycolours::customFromPalette (colours, *palette);
        }
        // Applied after the palette copy so that the mode asked for has the last word. A missing
        // value keeps the mode, and an unknown word means note.
        if (const auto mode = optionValue (words, "--custom-mode", {}); mode.isNotEmpty())
            colours.mode = mode == "finger" ? keycolours::CustomColours::finger
                           : mode == "hand" ? keycolours::CustomColours::hand
                                            : keycolours::CustomColours::note;
        keycolours::setCustomColours (colours);
    }
    if (has ("--palette"))
    {
        const auto id = optionValue (words, "--palette", {});
        // Looked up here first so that an unknown identifier ends the snapshot with a message
        // instead of giving a picture in other colours.
        if (keycolours::findPalette (id) == nullptr)
        {
            std::fputs ("--palette : identifiant inconnu\n", stderr);
            return false;
        }
        screen.setKeyPalette (id);
    }
    if (has ("--fingers"))
        screen.setShowFingers (optionValue (words, "--fingers", "on") != "off");
    if (has ("--display"))
    {
        const auto display = optionValue (words, "--display", "staff");
        // Any other word, "staff" included, gives mode 1.
        screen.setDisplayMode (display == "falling"  ? 2
                               : display == "both"   ? 3
                               : display == "chords" ? 4
                                                     : 1);
    }
    if (has ("--chords"))
    {
        // "--chord-source" and "--chord-percent" count only together with "--chords"; without it
        // the screen keeps its chord options.
        ChordOptions options;
        options.writing = chordWritingFromName (optionValue (words, "--chords", "name"));
        options.source = chordSourceFromName (optionValue (words, "--chord-source", "auto"));
        options.gridPercent = has ("--chord-percent");
        screen.setChordOptions (options);
    }
    if (has ("--pc-keys"))
        screen.setPcKeyboardLayout (pckeys::layoutFromName (optionValue (words, "--pc-keys", "oneRow")));
    if (has ("--writing"))
        screen.setNoteWriting ((int) noteWritingFromName (optionValue (words, "--writing", "simple")));
    // One call sets all three options, so giving one resets the others to their defaults:
    // "--colour-notes" alone also means accidentals on each note and names below.
    if (has ("--accidentals") || has ("--names-place") || has ("--colour-notes"))
        screen.setScoreOptions (optionValue (words, "--accidentals", "each") == "key",
                                optionValue (words, "--names-place", "below") == "above",
                                has ("--colour-notes"));
    if (has ("--instrument"))
        screen.setInstrument (optionValue (words, "--instrument", {}));
    if (has ("--nowait"))
        screen.setPlayMode (Lesson::realTimeMode);
    // Comes after "--nowait", so listening wins when both are given.
    if (has ("--listen"))
        screen.setPlayMode (Lesson::listenMode);
    if (has ("--rhythm"))
        screen.setJudging (1);

    {
        const auto hands = optionValue (words, "--hands", {});
        // Without "--hands", or with an unknown word, the choice already on the screen is set
        // again.
        const int chosen = hands == "right"   ? 0
                           : hands == "left"  ? 1
                           : hands == "both"  ? 2
                           : hands == "pedal" ? 3
                           : hands == "all"   ? 4
                                              : screen.practiceHands;
        screen.setHands (chosen);
    }
    if (has ("--sidebar-collapsed"))
        screen.setSidePanelOpen (false, false);
    if (has ("--kbzoom") || has ("--kbfit"))
    {
        // "--kbzoom 30" alone gives zoom 30 without fitting; "--kbfit" alone fits and passes 22 as
        // the zoom.
        const int zoom = optionValue (words, "--kbzoom", "22").getIntValue();
        const bool fit = has ("--kbfit") && optionValue (words, "--kbfit", "on") != "off";
        screen.keyboardPanel.setView (fit, zoom);
    }
    if (has ("--fun"))
        screen.setFunMode (optionValue (words, "--fun", "on") != "off");

    // Kept in a variable because the settings picture below takes the same text as its sound
    // status.
    const auto soundNotice = optionValue (words, "--sound-notice", {});
    if (soundNotice.isNotEmpty())
        screen.showNotice (soundNotice);
    // Playing is simulated once the modes, hands and view are set, so that it runs under them.
    // "--before-start" skips it.
    if (!has ("--before-start"))
        screen.simulatePlay (optionValue (words, "--steps", "3").getIntValue());
    // Pressed after the simulated steps, so the key lands on the state they reached.
    if (has ("--wrong"))
        screen.pressKeyBriefly (optionValue (words, "--wrong", "61").getIntValue());
    if (has ("--celebrate"))
        screen.runCelebrationFor (optionValue (words, "--celebrate", "1.2").getDoubleValue());

    // The size was set before the options were applied, so the layout is run again by hand for the
    // state they left.
    screen.resized();
    // A null image means the words ask for none of the stand-alone panels; the tour, the settings
    // dialog and then the plain screen are tried in that order.
    auto image = panelSnapshot (words);
    if (image.isNull())
    {
        if (tutorial::isTourSnapshot (words))
            image = tutorial::snapshot (screen, screen.tourController, words);
        else if (isSettingsSnapshot (words))
            image = settingsSnapshot (screen, words, soundNotice);
        else
            image = screen.createComponentSnapshot (screen.getLocalBounds(), true, 1.0f);
    }
    if (!image.isValid())
        return false;

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (imageFile);
    // The output stream opens an existing file at its end, so without the deletion the new picture
    // would be appended to the old one.
    file.deleteFile();
    juce::FileOutputStream out (file, 16384);
    if (!out.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}
} // namespace mv
