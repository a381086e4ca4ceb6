/*  viewshot: renders one view of a song, at one moment of a lesson, to a PNG file.

    A developers' tool for looking at the views as a learner would, with no display and no
    main screen. It builds a ViewScene (Source/viewshot/ViewScene.h: the song given to a lesson,
    which is driven to the beat; in waiting mode every earlier step is played), builds the view
    named by "--view" from the table in Source/viewshot/ViewKinds.h at the asked size, and writes
    its snapshot. The view tests share the same scene, builders and snapshot code.

    Adding a view to the tool: one row in viewKinds() and its builder (ViewKinds.cpp). Nothing
    here changes.

        viewshot --out FILE.png [--view keyboard] [--song FILE | --builtin N] [--beat B]
                 [--mode wait|realtime|listen] [--hands right|left|both|pedals|hands-pedals]
                 [--palette ID] [--size WxH] [--press 60,64] [--wrong 61] [--lang fr]
                 [--kbzoom 22] [--kbfit on|off]
                 [--score-accidentals each|key] [--score-names below|above] [--score-colours on|off]
                 [--celebrate SECONDS] [--library DIR] [--scores DIR]

    Exit status: 0 when the PNG was written; 1 when the song cannot be read, the view, palette,
    language or built-in song is unknown, or the PNG cannot be written; 2 for a malformed option
    or value. Every failure prints a message on the standard error.
*/

#include "editor/EditorView.h"
#include "editor/PageLayout.h"
#include "editor/PagePainting.h"
#include "editor/PdfExport.h"
#include "i18n/Translation.h"
#include "library/SongFiles.h"
#include "look/StudioLookAndFeel.h"
#include "song/BuiltInSongs.h"
#include "song/luam/Reader.h"
#include "song/midi/Import.h"
#include "views/KeyPalette.h"
#include "viewshot/ViewKinds.h"
#include "viewshot/ViewScene.h"
#include "viewshot/ViewSnapshot.h"

#include <juce_events/juce_events.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>

namespace
{
// Turns one command line into either a PNG of a view or a PDF of a song's printed pages. main
// prepares the process (locale, display, framework, look) and hands the arguments to run, which
// fills an Options, then settles language, view, palette and song in that order, so a cheap
// mistake stops it before a song is read. The two outputs part after the song is loaded: the PDF
// branch returns early, while the other builds a scene, a view from it and a snapshot. Helpers
// report trouble through an empty optional, or false plus a message, and run alone turns that into
// an exit status.
constexpr int okStatus = 0;
constexpr int failedStatus = 1;
constexpr int usageStatus = 2;

// The stream is the caller's choice: run sends the text to standard output when help was asked
// for, and to standard error after a malformed command.
void printUsage (std::ostream& out)
{
    out << "usage: viewshot --out FILE.png [options]\n"
           "       viewshot --pdf FILE.pdf [--paper a4|letter] [--song FILE | --builtin N] [--lang CODE]\n"
           "                    the song's printed pages, as the score editor exports them\n"
           "  --view NAME       the view to render (default keyboard):\n";
    // Listed from the same table that run searches for "--view", so a new row shows up here with
    // its own default size.
    for (const auto& kind : mv::viewKinds())
        out << "                      " << kind.name << ": " << kind.description << ", " << kind.defaultWidth
            << "x" << kind.defaultHeight << " by default\n";
    out << "  --song FILE       a Luam (.luam), MIDI (.mid, .midi, .kar), MusicXML (.musicxml, .xml, .mxl) "
           "or\n"
           "                    MuseScore (.mscz, .mscx) file\n"
           "  --builtin N       the Nth built-in song, from 1 (default 1)\n"
           "  --beat B          play position in beats (default 0)\n"
           "  --mode M          wait, realtime or listen (default wait)\n"
           "  --hands H         right, left, both, pedals or hands-pedals (default both)\n"
           "  --palette ID      key colour palette (default rainbow)\n"
           "  --size WxH        size of the image (default: the view's)\n"
           "  --press K,K...    MIDI keys the learner holds at the beat\n"
           "  --wrong K         a MIDI key just played wrong\n"
           "  --lang CODE       user interface language (default fr)\n"
           "  --kbzoom N        white keys the keyboard panel shows when not fitted, 11 to 52 (default 22)\n"
           "  --kbfit on|off    the keyboard panel frames the song's range (default on)\n"
           "  --score-accidentals each|key  staff: an accidental before each altered note, or a key\n"
           "                    signature (default each)\n"
           "  --score-names below|above     staff: where note names go (default below)\n"
           "  --score-colours on|off        staff: notes to play in the key colours (default off)\n"
           "  --celebrate S     lay the celebration over the view, seed 7, S seconds in\n"
           "  --library DIR     the library browser's index folder (default: Bibliotheque beside\n"
           "                    the program)\n"
           "  --scores DIR      the library browser's learner's folder (default: the learner's own)\n";
}

// Accepts a whole number that fills the entire text, apart from blanks around it. "12" gives 12;
// "12a", "1.5", "+5" and an empty text give nothing, and so does a number too large for an int.
std::optional<int> parseInt (const juce::String& text)
{
    const auto s = text.trim().toStdString();
    int value = 0;
    // from_chars stops at the first character it can't use and still reports success, so "12a"
    // yields 12 with end on the "a". Comparing end with the end of the text is what refuses it.
    const auto [end, error] = std::from_chars (s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return value;
}

// Same contract as parseInt. The decimal sign is a point whatever the locale, since from_chars
// ignores locales. It also reads "inf" and "nan" as valid numbers, which is why the callers test
// std::isfinite themselves.
std::optional<double> parseDouble (const juce::String& text)
{
    const auto s = text.trim().toStdString();
    double value = 0.0;
    const auto [end, error] = std::from_chars (s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return value;
}

// A MIDI key number, 0 to 127 inclusive; anything else, including text that isn't a number, gives
// nothing.
std::optional<int> parseKey (const juce::String& text)
{
    const auto key = parseInt (text);
    if (!key || *key < 0 || *key > 127)
        return std::nullopt;
    return key;
}

// Exact, case-sensitive lookup: "wait" is found, "Wait" is not. The result is the lesson's own
// constant, carried as an int in the scene settings.
std::optional<int> parseMode (const juce::String& text)
{
    static const std::map<juce::String, int> names{ { "wait", mv::Lesson::waitMode },
                                                    { "realtime", mv::Lesson::realTimeMode },
                                                    { "listen", mv::Lesson::listenMode } };
    const auto found = names.find (text);
    return found == names.end() ? std::nullopt : std::optional<int> (found->second);
}

// Works as parseMode does, for the parts the learner practises. An unknown word gives an empty
// optional, which parseOptions turns into a "bad value" message.
std::optional<int> parseHands (const juce::String& text)
{
    static const std::map<juce::String, int> names{ { "right", mv::Lesson::practiseRightHand },
                                                    { "left", mv::Lesson::practiseLeftHand },
                                                    { "both", mv::Lesson::practiseBothHands },
                                                    { "pedals", mv::Lesson::practisePedalsOnly },
                                                    { "hands-pedals", mv::Lesson::practiseHandsAndPedals } };
    const auto found = names.find (text);
    return found == names.end() ? std::nullopt : std::optional<int> (found->second);
}

/** Reads a song file by its extension. */
bool loadSong (const juce::File& file, mv::Song& song, juce::String& error)
{
    // Checked before the extension so that a mistyped path is reported as missing. A folder fails
    // here too, because existsAsFile is false for one.
    if (!file.existsAsFile())
    {
        error = "no such file: " + file.getFullPathName();
        return false;
    }
    // Lower-cased once, so "SONG.MID" takes the same path as "song.mid".
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".luam")
        return mv::readLuamFile (file, song, error);
    if (extension == ".mid" || extension == ".midi" || extension == ".kar")
        return mv::readMidiFile (file, song, error);
    // Scores imported as a learner imports them: MusicXML and MuseScore through the library's
    // file opener.
    if (extension == ".musicxml" || extension == ".xml" || extension == ".mxl" || extension == ".mscz"
        || extension == ".mscx")
        return mv::loadSongFile (file, song, error);
    // The readers above fill error themselves when they fail; this message covers the files that
    // none of them was asked to read.
    error = "not a Luam, MIDI, MusicXML or MuseScore file: " + file.getFullPathName();
    return false;
}

// What the command line asked for, with the defaults that apply when an option is absent. Numbers
// and choices are checked while parsing; view, palette, language and song stay as text until run
// looks them up, so an unknown name there ends with status 1, not 2.
struct Options
{
    juce::String view = "keyboard";
    juce::String songFile;
    int builtin = 1;
    juce::String paletteId;
    // Empty means the chosen view's default size, which isn't known until run has found the view.
    std::optional<std::pair<int, int>> size;
    juce::String language = "fr";
    juce::String out;
    juce::String pdf;
    // 0 is A4 and 1 is letter; the number is passed as it stands to the page layout and the PDF
    // export.
    int pageFormat = 0;
    // Read only in the PDF branch of run, where the figures are printed ahead of the export.
    bool figures = false;
    mv::ViewSceneSettings scene;
    // Optional because 0 is a meaningful moment, the very start of the celebration, and must
    // differ from no celebration at all.
    std::optional<double> celebrate;
};

/** Fills the options; false with a message for anything malformed. */
bool parseOptions (const juce::StringArray& args, Options& options, juce::String& error)
{
    // Arguments go in pairs, a name and its value, and the index moves a second time when the
    // value is taken. A repeated option replaces its earlier value. On failure the options may be
    // partly filled, so the caller must not use them.
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& name = args[i];
        if (!name.startsWith ("--"))
        {
            error = "unexpected argument: " + name;
            return false;
        }
        // Only the presence of a value is tested, not its look: in "--out --view", the text
        // "--view" becomes the value of "--out".
        if (i + 1 >= args.size())
        {
            error = name + " needs a value";
            return false;
        }
        const auto value = args[++i];
        // Captures by reference, so it must be used within this turn of the loop. It returns false
        // so that a branch can write "return bad();" and leave with the message set.
        const auto bad = [&]
        {
            error = "bad value for " + name + ": " + value;
            return false;
        };

        if (name == "--view")
            options.view = value;
        else if (name == "--song")
            options.songFile = value;
        else if (name == "--builtin")
        {
            const auto n = parseInt (value);
            if (!n)
                return bad();
            // No range check here: the limit is the number of built-in songs, which run learns
            // once it has built the list.
            options.builtin = *n;
        }
        else if (name == "--beat")
        {
            const auto beat = parseDouble (value);
            if (!beat || !std::isfinite (*beat))
                return bad();
            options.scene.beat = *beat;
        }
        else if (name == "--mode")
        {
            const auto mode = parseMode (value);
            if (!mode)
                return bad();
            options.scene.mode = *mode;
        }
        else if (name == "--hands")
        {
            const auto hands = parseHands (value);
            if (!hands)
                return bad();
            options.scene.hands = *hands;
        }
        else if (name == "--palette")
            options.paletteId = value;
        else if (name == "--size")
        {
            // "800x600" splits at the first "x" into 800 and 600. In "800x600x2" the second part
            // is "600x2", which parseInt refuses. Each side must lie between 1 and 16384.
            const auto w = parseInt (value.upToFirstOccurrenceOf ("x", false, false));
            const auto h = parseInt (value.fromFirstOccurrenceOf ("x", false, false));
            if (!value.contains ("x") || !w || !h || *w < 1 || *h < 1 || *w > 16384 || *h > 16384)
                return bad();
            options.size = std::make_pair (*w, *h);
        }
        else if (name == "--press")
        {
            // Emptied first so that a second "--press" replaces the keys of the first instead of
            // adding to them.
            options.scene.pressed.clear();
            for (const auto& item : juce::StringArray::fromTokens (value, ",", ""))
            {
                // An empty item is refused like any other bad key: "60,,64" fails on its middle
                // item.
                const auto key = parseKey (item);
                if (!key)
                    return bad();
                options.scene.pressed.push_back (*key);
            }
        }
        else if (name == "--wrong")
        {
            const auto key = parseKey (value);
            if (!key)
                return bad();
            options.scene.wrongKey = *key;
        }
        else if (name == "--celebrate")
        {
            const auto seconds = parseDouble (value);
            // The finite test is needed beside the bounds: a NaN compares false with both 0 and 60
            // and would otherwise pass.
            if (!seconds || !std::isfinite (*seconds) || *seconds < 0.0 || *seconds > 60.0)
                return bad();
            options.celebrate = *seconds;
        }
        else if (name == "--lang")
            options.language = value;
        else if (name == "--kbzoom")
        {
            const auto zoom = parseInt (value);
            if (!zoom || *zoom < 11 || *zoom > 52)
                return bad();
            options.scene.keyboardZoom = *zoom;
        }
        else if (name == "--kbfit")
        {
            if (value != "on" && value != "off")
                return bad();
            options.scene.keyboardFit = value == "on";
        }
        else if (name == "--score-accidentals" || name == "--score-names" || name == "--score-colours")
        {
            // Each pair holds the word for the setting's 0 or false first and the word for 1 or
            // true second. The order matters: with "--score-names above", the value equals the
            // second word, so chosen is true and namesPlace becomes 1.
            static const std::map<juce::String, std::pair<juce::String, juce::String>> choices{
                { "--score-accidentals", { "each", "key" } },
                { "--score-names", { "below", "above" } },
                { "--score-colours", { "off", "on" } }
            };
            // at() can't throw here, since the branch admits just the three names that the map
            // holds.
            const auto& [zero, one] = choices.at (name);
            if (value != zero && value != one)
                return bad();
            auto& score = options.scene.score;
            const bool chosen = value == one;
            if (name == "--score-accidentals")
                score.accidentals = chosen ? 1 : 0;
            else if (name == "--score-names")
                score.namesPlace = chosen ? 1 : 0;
            else
                score.colourNotes = chosen;
        }
        else if (name == "--library")
            options.scene.libraryFolder = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (name == "--scores")
            options.scene.scoresFolder = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (name == "--out")
            options.out = value;
        else if (name == "--pdf")
            options.pdf = value;
        else if (name == "--figures")
            options.figures = value == "on";
        else if (name == "--paper")
        {
            if (value != "a4" && value != "letter")
                return bad();
            options.pageFormat = value == "letter" ? 1 : 0;
        }
        else
        {
            error = "unknown option: " + name;
            return false;
        }
    }

    // One target is enough. When both are given, run writes the PDF and returns before it reaches
    // the PNG.
    if (options.out.isEmpty() && options.pdf.isEmpty())
    {
        error = "--out FILE.png is required";
        return false;
    }
    return true;
}

/** The printed pages' figures: pages, systems of music on each page, bars of music in each
    system, and the least room between two onsets, in staff spaces. */
void printFigures (const mv::Song& song, int pageFormat)
{
    // The page layout decides where systems break; the editor view below, sized and ranged to one
    // system at a time, then tells where its beats fall horizontally.
    const auto layout = mv::editor::layoutPages (song, pageFormat, 0.0, false);
    mv::editor::EditorDocument document;
    document.loadSong (song, {});
    mv::editor::EditorView view (document);
    view.showNoteNames = false;
    view.noteWriting = mv::NoteWriting::solfege;
    view.setSize (layout.pageWidth - 2 * layout.margin, layout.systemHeight);
    const double bar = song.beatsPerBar();
    // The end of the last bar that holds music, rounded up to a whole bar. With 4 beats a bar, a
    // length of 14.5 gives 3.625, then 4 bars, so 16 beats. The small subtraction keeps a length a
    // hair over 16 from counting as a fifth bar.
    const double musicEnd = std::ceil (song.lengthInBeats() / bar - 1e-6) * bar;
    juce::StringArray bars;
    std::vector<int> perPage;
    // Starts far above any real distance and is printed unchanged when no system holds two
    // separate onsets.
    float least = 1.0e9f;
    int pages = 0;
    for (const auto& system : layout.systems)
    {
        // Systems that begin at or after the end of the music are left out of all the figures.
        if (system.startBeat >= musicEnd - 1e-9)
            break;
        pages = system.page + 1;
        // Growing keeps the earlier counts and adds a zero for a new page, so back() is the
        // current page's count. This relies on systems coming in page order.
        perPage.resize ((size_t) pages);
        ++perPage.back();
        // A system may run past the music, so its end is cut at musicEnd. From beat 12 to 28 with
        // music ending at 20 and 4 beats a bar, it counts (20 - 12) / 4 = 2 bars.
        bars.add (
            juce::String (std::lround ((std::min (system.endBeat, musicEnd) - system.startBeat) / bar)));
        view.setSize (system.width, system.height);
        view.setPrintRange (system.startBeat, system.endBeat, system.staves);
        // Taken after the size and range are set, so that the metrics and the positions from beatX
        // belong to this system.
        const auto m = view.layoutMetrics();
        std::vector<double> onsets;
        // Gathers the distinct onsets of this system, end excluded. A start within 1/64 beat of
        // the last one kept is skipped, so a chord counts once and gives no zero distance. Each
        // start is compared with the last kept alone, which relies on the notes being ordered by
        // start.
        for (const auto& note : song.notes)
            if (note.start >= system.startBeat - 1e-9 && note.start < system.endBeat - 1e-9
                && (onsets.empty() || note.start > onsets.back() + 1.0 / 64.0))
                onsets.push_back (note.start);
        // Neighbours are compared within one system only, as positions in different systems share
        // no line. A staff space is two steps: onsets 30 apart with a step of 5 are 3 spaces
        // apart. Writing i + 1 on the left avoids wrapping below zero when there are no onsets.
        for (size_t i = 0; i + 1 < onsets.size(); ++i)
            least = std::min (least,
                              (view.beatX (m, onsets[i + 1]) - view.beatX (m, onsets[i])) / (2.0f * m.step));
    }
    juce::StringArray systems;
    for (const int count : perPage)
        systems.add (juce::String (count));
    std::cout << "pages " << pages << " | systems a page " << systems.joinIntoString ("+")
              << " | bars per system " << bars.joinIntoString (" ") << " | least room "
              << juce::String (least, 2) << " spaces\n";
}

// Does the whole job and returns the exit status. The views and the scene are local to it, so they
// are gone before main takes down the look and the framework.
int run (const juce::StringArray& args)
{
    // Tested before parsing, because "--help" takes no value and the parser would demand one.
    if (args.contains ("--help") || args.contains ("-h"))
    {
        printUsage (std::cout);
        return okStatus;
    }

    Options options;
    juce::String error;
    if (!parseOptions (args, options, error))
    {
        std::cerr << "viewshot: " << error << "\n";
        printUsage (std::cerr);
        return usageStatus;
    }

    // For requests that are well formed but can't be met: status 1 and no usage text, unlike the
    // malformed command above.
    const auto fail = [] (const juce::String& message)
    {
        std::cerr << "viewshot: " << message << "\n";
        return failedStatus;
    };

    if (!mv::i18n::setLanguage (options.language))
        return fail ("unknown language: " + options.language);

    // Points to the table's row, which later supplies both the default size and the builder.
    const auto* kind = mv::findViewKind (options.view);
    if (kind == nullptr)
        return fail ("unknown view: " + options.view);

    if (options.paletteId.isNotEmpty())
    {
        options.scene.palette = mv::keycolours::findPalette (options.paletteId);
        if (options.scene.palette == nullptr)
        {
            juce::StringArray ids;
            for (const auto& palette : mv::keycolours::palettes())
                ids.add (palette.id);
            return fail ("unknown palette: " + options.paletteId + " (one of " + ids.joinIntoString (", ")
                         + ")");
        }
    }

    mv::Song song;
    if (options.songFile.isNotEmpty())
    {
        // A relative path starts from the working directory; getChildFile leaves an absolute path
        // as it is.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (options.songFile);
        if (!loadSong (file, song, error))
            return fail (error);
    }
    else
    {
        // Built after the language is set: the titles are translated.
        auto songs = mv::builtInSongs();
        // Numbers start at 1 for the user, so 1 picks index 0. Zero and negative numbers pass
        // parseInt and are stopped here.
        if (options.builtin < 1 || options.builtin > (int) songs.size())
            return fail ("--builtin takes 1 to " + juce::String ((int) songs.size()));
        song = std::move (songs[(size_t) options.builtin - 1]);
    }

    if (options.pdf.isNotEmpty())
    {
        // The song's printed pages, as the editor exports them.
        const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (options.pdf);
        if (options.figures)
            printFigures (song, options.pageFormat);
        int pages = 0;
        if (!mv::editor::exportPdf (song, target, error, &pages, options.pageFormat,
                                    mv::editor::footerCredit()))
            return fail (error);
        std::cout << target.getFullPathName() << " (" << pages << " pages)\n";
        return okStatus;
    }

    // Both dimensions come from "--size" or both from the view's row; the two are never mixed.
    const int width = options.size ? options.size->first : kind->defaultWidth;
    const int height = options.size ? options.size->second : kind->defaultHeight;

    // Declared before the view so that it is destroyed after it, the view having been built from
    // this scene.
    mv::ViewScene scene (song, options.scene);
    auto view = kind->build (scene, width, height);
    // Ownership of the view passes into the wrapper, which takes its place, so the snapshot below
    // shows the two together.
    if (options.celebrate)
        view = mv::withCelebration (std::move (view), *options.celebrate);
    const auto image = mv::snapshotOf (*view);

    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (options.out);
    if (!mv::writePng (image, target, error))
        return fail (error);

    std::cout << target.getFullPathName() << " (" << width << "x" << height << ")\n";
    return okStatus;
}
} // namespace

int main (int argc, char** argv)
{
    // Changes character handling alone; number formatting keeps the "C" locale, with a point for
    // decimals.
    std::setlocale (LC_CTYPE, "C.UTF-8");
    // With no DISPLAY the framework connects to ":0.0" as soon as a widget asks for the desktop
    // (a text editor does), which may be another program's server, gone the next moment. A name
    // that names no display keeps the rendering headless.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == '\0')
        ::setenv ("DISPLAY", "headless", 1);
    // Must follow the DISPLAY setting above, and must outlive the look and the views, which is why
    // it is declared ahead of them.
    juce::ScopedJuceInitialiser_GUI juce; // the keyboard's timer needs a message manager
    // The program's look for every view: the main screen's, which its dialogs take too.
    mv::StudioLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    // Locals are destroyed in reverse order, so declaring this after look clears the default while
    // look still exists. It also runs if an exception unwinds through main, which a plain call
    // after run would miss.
    struct Restore
    {
        ~Restore() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    } restore;

    juce::StringArray args;
    // Starts at 1 to skip the program's name. Arguments are decoded as UTF-8 so that accented file
    // names survive.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
