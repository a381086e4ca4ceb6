// omrtool: the program's own score-reading steps, for the pipeline that trains the reading
// model (tools/omr). Training pictures must be cut exactly as recognition cuts them, and the
// exported model must be judged through the program's own runner, so both go through qp_core
// rather than through a copy of its image code in Python.
//
//   omrtool crop [--pages DIR] OUT_DIR FILE...
//       Every page of every PDF or image FILE goes through the page source, page analysis and
//       the 384-row system picture of recognition, then the model's 192-row input; each system
//       is written to OUT_DIR as an 8-bit grey PNG of exactly that input. With --pages the
//       grey page images are written to DIR too (the photo degradation starts from them).
//       Prints "page FILE INDEX SYSTEMS" per page and "system FILE PAGE INDEX WIDTH PNG" per
//       system, tab-separated.
//   omrtool systems MODEL_DIR PNG...
//       Reads 192-row system pictures through the program's model runner; prints
//       "PNG<tab>SECONDS<tab>TOKENS" per picture.
//   omrtool notes < TOKENS
//       Converts token texts (one system per line, all one piece) as recognition converts
//       them, and prints the song's notes, "START<tab>PITCH<tab>HAND" per line, START in
//       quarter beats: the check that generated tokens say what the generator meant.
//   omrtool musicxml SONG.luam OUT.musicxml
//       Writes a Luam song as MusicXML with the program's writer (engraved by LilyPond for the
//       evaluation on real pieces).
//   omrtool read MODEL_DIR SOURCE.luam|- FILE...
//       Recognises the pages of the PDF or image FILEs, in order, with the model of MODEL_DIR
//       as an import would; prints the tokens of every system and, given the source song, the
//       notes' precision, recall and F1 (same pitch, onsets within a sixteenth).

#include "formats/MusicXmlReader.h"
#include "formats/MusicXmlWriter.h"
#include "recognition/OmrModel.h"
#include "recognition/PageNormalisation.h"
#include "recognition/PageSource.h"
#include "recognition/RecognitionDriver.h"
#include "recognition/SystemDetection.h"
#include "recognition/SystemTensor.h"
#include "recognition/TokensToMusicXml.h"
#include "song/luam/Reader.h"

#include <juce_graphics/juce_graphics.h>

#include <png.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
int usage()
{
    std::cerr << "usage: omrtool crop [--pages DIR] OUT_DIR FILE...\n"
                 "       omrtool systems MODEL_DIR PNG...\n"
                 "       omrtool notes < TOKENS\n"
                 "       omrtool musicxml SONG.luam OUT.musicxml\n"
                 "       omrtool read MODEL_DIR SOURCE.luam|- FILE...\n";
    return 2;
}

juce::File argFile (const juce::String& arg)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (arg);
}

/** An 8-bit grey PNG of `rows` × `width` bytes. */
bool writeGreyPng (const juce::File& file, const std::vector<std::uint8_t>& bytes, int width, int rows)
{
    std::FILE* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    if (out == nullptr)
        return false;
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct (png) : nullptr;
    bool ok = false;
    if (info != nullptr && setjmp (png_jmpbuf (png)) == 0)
    {
        png_init_io (png, out);
        png_set_compression_level (png, 6);
        png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) rows, 8, PNG_COLOR_TYPE_GRAY,
                      PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info (png, info);
        for (int y = 0; y < rows; ++y)
            png_write_row (png, bytes.data() + (size_t) y * (size_t) width);
        png_write_end (png, nullptr);
        ok = true;
    }
    png_destroy_write_struct (&png, info != nullptr ? &info : nullptr);
    return std::fclose (out) == 0 && ok;
}

bool writeGreyImage (const juce::File& file, const juce::Image& image)
{
    const auto map = mv::GreyMap::fromImage (image);
    return writeGreyPng (file, map.pixels, map.width, map.height);
}

/** The model's input for a system picture, as bytes (the runner's values × 255, rounded). */
std::vector<std::uint8_t> tensorBytes (const juce::Image& system, int& width)
{
    const auto values = mv::systemImageToTensor (system, width);
    std::vector<std::uint8_t> bytes (values.size());
    for (size_t i = 0; i < values.size(); ++i)
        bytes[i] = (std::uint8_t) std::clamp ((int) std::lround (values[i] * 255.0f), 0, 255);
    return bytes;
}

int crop (const juce::StringArray& args)
{
    int first = 0;
    juce::File pagesFolder;
    if (args.size() >= 2 && args[0] == "--pages")
    {
        pagesFolder = argFile (args[1]);
        pagesFolder.createDirectory();
        first = 2;
    }
    if (args.size() < first + 2)
        return usage();
    const auto outFolder = argFile (args[first]);
    outFolder.createDirectory();

    int failures = 0;
    mv::PageWorkspace workspace;
    for (int i = first + 1; i < args.size(); ++i)
    {
        const auto file = argFile (args[i]);
        const auto stem = file.getFileNameWithoutExtension();
        juce::String error;
        const auto onPage = [&] (const juce::Image& page, int index, int)
        {
            const auto name = stem + "-p" + juce::String (index).paddedLeft ('0', 3);
            if (pagesFolder != juce::File()
                && !writeGreyImage (pagesFolder.getChildFile (name + ".png"), page))
                std::cerr << "cannot write page " << name << "\n";
            mv::OmrResult result;
            result.addPage (page, index, workspace);
            std::cout << "page\t" << file.getFullPathName() << "\t" << index << "\t" << result.systems.size()
                      << "\n";
            int s = 0;
            for (const auto& system : result.systems)
            {
                int width = 0;
                const auto bytes = tensorBytes (system.image, width);
                const auto png =
                    outFolder.getChildFile (name + "-s" + juce::String (s).paddedLeft ('0', 2) + ".png");
                if (!writeGreyPng (png, bytes, width, mv::systemTensorHeight))
                    std::cerr << "cannot write " << png.getFullPathName() << "\n";
                std::cout << "system\t" << file.getFullPathName() << "\t" << index << "\t" << s << "\t"
                          << width << "\t" << png.getFullPathName() << "\n";
                ++s;
            }
            return true;
        };
        if (!mv::forEachPage (file, onPage, error))
        {
            std::cerr << file.getFullPathName() << ": " << error << "\n";
            ++failures;
        }
    }
    std::cout.flush();
    return failures == 0 ? 0 : 1;
}

std::unique_ptr<mv::OmrModel> loadModel (const juce::String& folder)
{
    juce::String error;
    auto model = mv::OmrModel::load (argFile (folder), error);
    if (model == nullptr)
        std::cerr << error << "\n";
    return model;
}

int systems (const juce::StringArray& args)
{
    if (args.size() < 2)
        return usage();
    const auto model = loadModel (args[0]);
    if (model == nullptr)
        return 1;
    int failures = 0;
    for (int i = 1; i < args.size(); ++i)
    {
        const auto file = argFile (args[i]);
        const auto image = juce::ImageFileFormat::loadFrom (file);
        juce::String tokens, error;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = image.isValid() && model->readSystem (image, tokens, error, {});
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!ok)
        {
            std::cerr << file.getFullPathName() << ": "
                      << (image.isValid() ? error : juce::String ("unreadable")) << "\n";
            ++failures;
            continue;
        }
        std::cout << file.getFullPathName() << "\t" << took.count() << "\t" << tokens << "\n";
    }
    return failures == 0 ? 0 : 1;
}

int notes()
{
    juce::StringArray systems;
    std::string line;
    while (std::getline (std::cin, line))
        systems.add (juce::String::fromUTF8 (line.c_str()));
    const auto xml = mv::tokensToMusicXml (systems, {}, nullptr);
    mv::Song song;
    juce::String error;
    if (!mv::score::readMusicXmlText (xml, "tokens", song, error))
    {
        std::cerr << error << "\n";
        return 1;
    }
    for (const auto& note : song.notes)
        std::cout << note.start << "\t" << note.pitch << "\t" << note.hand << "\n";
    return 0;
}

int musicXml (const juce::StringArray& args)
{
    if (args.size() != 2)
        return usage();
    mv::Song song;
    juce::String error;
    if (!mv::readLuamFile (argFile (args[0]), song, error))
    {
        std::cerr << error << "\n";
        return 1;
    }
    const auto text = mv::editor::songToMusicXml (song, {}, nullptr, {});
    return argFile (args[1]).replaceWithText (text) ? 0 : 1;
}

/** Notes matched one to one: same pitch, onsets at most a sixteenth apart (a quarter of a
    beat), each source note taking the nearest unmatched reading. */
int matchedNotes (std::vector<mv::SongNote> source, std::vector<mv::SongNote> read)
{
    std::vector<bool> used (read.size(), false);
    int matched = 0;
    for (const auto& note : source)
    {
        int best = -1;
        double bestGap = 0.25 + 1e-9;
        for (size_t j = 0; j < read.size(); ++j)
        {
            const double gap = std::abs (read[j].start - note.start);
            if (!used[j] && read[j].pitch == note.pitch && gap <= bestGap)
            {
                best = (int) j;
                bestGap = gap;
            }
        }
        if (best >= 0)
        {
            used[(size_t) best] = true;
            ++matched;
        }
    }
    return matched;
}

int read (const juce::StringArray& args)
{
    if (args.size() < 3)
        return usage();
    auto model = loadModel (args[0]);
    if (model == nullptr)
        return 1;
    const bool haveSource = args[1] != "-";

    mv::OmrResult result;
    juce::String error;
    mv::PageWorkspace workspace;
    int pages = 0;
    const auto onPage = [&] (const juce::Image& page, int, int)
    {
        result.addPage (page, pages++, workspace);
        return true;
    };
    for (int i = 2; i < args.size(); ++i)
        if (!mv::forEachPage (argFile (args[i]), onPage, error))
        {
            std::cerr << args[i] << ": " << error << "\n";
            return 1;
        }

    double seconds = 0.0, slowest = 0.0;
    const mv::SystemReader reader = [&] (const juce::Image& image, juce::String& tokens,
                                         juce::String& message, const std::function<bool()>& cancelled)
    {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = model->readSystem (image, tokens, message, cancelled);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        seconds += took.count();
        slowest = std::max (slowest, took.count());
        return ok;
    };
    const bool ok = mv::readSystemsWithModel (reader, result, {}, error);
    for (const auto& system : result.systems)
        std::cout << "system\t" << system.page << "\t" << system.tokens << "\t" << system.error << "\n";
    std::cout << "systems\t" << result.systems.size() << "\tseconds\t" << seconds << "\tslowest\t" << slowest
              << "\n";
    if (!ok)
    {
        std::cerr << error << "\n";
        if (!haveSource)
            return 1;
    }

    if (haveSource)
    {
        mv::Song source;
        if (!mv::readLuamFile (argFile (args[1]), source, error))
        {
            std::cerr << error << "\n";
            return 1;
        }
        const auto pitched = [] (const std::vector<mv::SongNote>& notes)
        {
            std::vector<mv::SongNote> kept;
            for (const auto& note : notes)
                if (note.hand != 2)
                    kept.push_back (note);
            return kept;
        };
        const auto truth = pitched (source.notes);
        const auto found = ok ? pitched (result.song.notes) : std::vector<mv::SongNote>();
        const int matched = matchedNotes (truth, found);
        const double precision = found.empty() ? 0.0 : (double) matched / (double) found.size();
        const double recall = truth.empty() ? 0.0 : (double) matched / (double) truth.size();
        const double f1 = precision + recall > 0.0 ? 2.0 * precision * recall / (precision + recall) : 0.0;
        std::cout << "notes\tsource\t" << truth.size() << "\tread\t" << found.size() << "\tmatched\t"
                  << matched << "\tprecision\t" << precision << "\trecall\t" << recall << "\tf1\t" << f1
                  << "\n";
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    std::setlocale (LC_CTYPE, "C.UTF-8");
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc < 2)
        return usage();
    juce::StringArray args;
    for (int i = 2; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    const juce::String command (argv[1]);
    if (command == "crop")
        return crop (args);
    if (command == "systems")
        return systems (args);
    if (command == "notes")
        return notes();
    if (command == "musicxml")
        return musicXml (args);
    if (command == "read")
        return read (args);
    return usage();
}
