// Throughput of the Luam text layer on a generated file of about 16 MiB, the largest the reader
// accepts, mixing compact lines, exact lines and comments as real files do; and the whole reader
// on a file of 100,000 notes.
#include "song/luam/Reader.h"
#include "song/luam/Syntax.h"
#include "song/luam/Writer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** Bars of eight notes (six in a compact line, two in exact lines) until the text nears
    maxBytes or the notes would pass maxNotes. */
std::string generateLuamText (size_t maxBytes, int maxNotes)
{
    std::string t = "song { format = 'luam', version = '0.5', title = 'Grand' }\n"
                    "track 'Piano' { instrument = 'piano', staves = 2 }\n";
    for (int bar = 1; t.size() < maxBytes - 200 && bar * 8 <= maxNotes; ++bar)
    {
        const auto b = std::to_string (bar);
        t += "-- Mesure " + b + "\n";
        t += "notes(\"" + b
             + ":1\", \"Piano\", 'mf C4/8 D4 E4 F4 [G4 B4]/4~ [G4 B4] | ', { hand = \"right\" })\n";
        t += "notes(\"" + b
             + ":1\", \"Piano\", { {0, \"C3\", 6720, finger = 5}, {6720, \"G3\", 13440} }, "
               "{ hand = \"left\" })\n";
    }
    return t;
}

const std::string& largeLuamText()
{
    static const std::string text = generateLuamText (mv::maxLuamFileBytes, 1 << 30);
    return text;
}

void lexLargeLuamText (benchmark::State& state)
{
    const auto& text = largeLuamText();
    for (auto _ : state)
    {
        size_t count = 0;
        for (mv::LuamLexer lexer (text); lexer.next().kind != mv::LuamToken::Kind::end;)
            ++count;
        benchmark::DoNotOptimize (count);
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
}
BENCHMARK (lexLargeLuamText)->Unit (benchmark::kMillisecond);

void parseLargeLuamText (benchmark::State& state)
{
    const auto& text = largeLuamText();
    for (auto _ : state)
        benchmark::DoNotOptimize (mv::parseLuamText (text));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
}
BENCHMARK (parseLargeLuamText)->Unit (benchmark::kMillisecond);

/** The whole reader on a text of about 100,000 notes, read again at every iteration. Each
    read starts as the first read of a program does, on memory the system has yet to hand
    over: the memory the last one freed is given back first (malloc_trim), or a read would
    reuse pages the one before already touched (it does, or not, as the allocator's heap lies:
    a few small strings kept from one read to the next are enough). */
void readAsASong (benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        malloc_trim (0);
        state.ResumeTiming();
        mv::Song song;
        juce::String error;
        if (!mv::readLuamData (text.data(), text.size(), "Grand", song, error) || song.notes.size() < 99990)
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (song);
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
}

// The whole reader on a file of 100,000 notes, the most a song may hold.
void readHundredThousandNotes (benchmark::State& state)
{
    static const std::string text = generateLuamText (mv::maxLuamFileBytes, 100000);
    readAsASong (state, text);
}
BENCHMARK (readHundredThousandNotes)->Unit (benchmark::kMillisecond);
} // namespace

// The two ways of writing notes on their own, 100,000 notes each, and the same texts parsed by
// the Lua compiler's syntax check (`luac5.4 -p`, when installed) for comparison: the statement
// form is what the program's writer saves (one notes statement per hand and bar, every note an
// exact line), the compact form one line of note words per hand and bar. Each comes simple
// (one pattern of plain notes and chords) and varied (what pieces hold: see variedCompactText).
namespace
{
const std::string& statementFormText()
{
    static const std::string text = []
    {
        mv::Song song;
        song.title = "Grand";
        song.tempo = 120.0;
        song.setTimeSignature (4, 4);
        for (int i = 0; (int) song.notes.size() < 100000; ++i)
        {
            const double beat = i * 0.5;
            const int right = 60 + (i * 2) % 12, left = 41 + (i * 5) % 12;
            song.notes.push_back ({ beat, 0.5, right, 0, 1 + i % 5 });
            song.notes.push_back ({ beat, 0.5, right + 4, 0, 0 });
            song.notes.push_back ({ beat, 1.0, left, 1, 0 });
            song.notes.push_back ({ beat, 1.0, left + 7, 1, 0 });
        }
        return std::string (mv::writeLuam (song, {}, {}, nullptr).toRawUTF8());
    }();
    return text;
}

const std::string& compactFormText()
{
    static const std::string text = []
    {
        std::string t = "song { format = 'luam', version = '0.5', title = 'Grand' }\n"
                        "track 'Piano' { instrument = 'piano', staves = 2 }\n";
        for (int bar = 1; bar * 10 <= 100000; ++bar)
        {
            const auto b = std::to_string (bar);
            t += "notes(\"" + b
                 + ":1\", \"Piano\", 'C4/8 D4 E4 F4 [G4 B4]/4~ [G4 B4] | ', { hand = \"right\" })\n";
            t += "notes(\"" + b + ":1\", \"Piano\", 'C3/4 G3 [C3 E3]/2 |', { hand = \"left\" })\n";
        }
        return t;
    }();
    return text;
}

/** A pitch as a note word, sharps or flats by choice: "C#4", "Eb3". */
std::string pitchWord (int pitch, bool flat)
{
    static const char* const sharps[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    static const char* const flats[] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    return std::string ((flat ? flats : sharps)[pitch % 12]) + std::to_string (pitch / 12 - 1);
}

/** Music as pieces are written: a dynamic word opening each line, accidentals, articulations,
    a velocity, a triplet in each hand, chords, a tied chord, a rest and fingerings, with chord
    symbols, rehearsal marks and tempo changes between the bars. 19 notes a bar, bars until
    the next would pass 100,000 notes. */
const std::string& variedCompactText()
{
    static const std::string text = []
    {
        std::string t = "song { format = 'luam', version = '0.5', title = 'Grand' }\n"
                        "track 'Piano' { instrument = 'piano', staves = 2 }\n"
                        "tempo(\"1:1\", 96)\n";
        static const char* const dynamics[] = { "p", "mp", "mf", "f", "ff" };
        static const char* const chords[] = { "Cmaj7", "Am7", "Dm7", "G7", "F#m7b5", "Bbsus4" };
        const auto w = [] (int pitch, int bar) { return pitchWord (pitch, bar % 3 == 0); };
        for (int bar = 1, notes = 0; notes + 19 <= 100000; ++bar, notes += 19)
        {
            const auto b = std::to_string (bar);
            const auto at = "\"" + b + ":1\"";
            if (bar % 2 == 1)
                t += "marker(" + at + ", \"" + chords[bar % 6] + "\")\n";
            if (bar % 8 == 1)
                t += "rehearsal(" + at + ", \"" + std::string (1, (char) ('A' + bar / 8 % 26)) + "\")\n";
            if (bar % 16 == 0)
                t += "tempo(" + at + ", " + std::to_string (80 + bar % 40) + ")\n";

            const int r = 60 + bar * 5 % 12, l = 36 + bar * 7 % 12;
            // Double quotes: the staccato mark is an apostrophe.
            t += "notes(" + at + ", \"Piano\", \"" + dynamics[bar % 5] + " " + w (r, bar) + "/8 "
                 + w (r + 2, bar) + "' " + w (r + 4, bar) + " " + w (r + 5, bar) + "> (3:2 " + w (r + 7, bar)
                 + " " + w (r + 9, bar) + " " + w (r + 11, bar) + "@96) [" + w (r + 12, bar) + " "
                 + w (r + 16, bar) + " " + w (r + 19, bar) + "]~ [" + w (r + 12, bar) + " " + w (r + 16, bar)
                 + " " + w (r + 19, bar) + "] |\", { hand = \"right\", fingers = \"1 2 3 4 1 2 3\" })\n";
            t += "notes(" + at + ", \"Piano\", \"[" + w (l, bar) + " " + w (l + 7, bar) + "]/4_ r/8 "
                 + w (l + 12, bar) + " [" + w (l, bar) + " " + w (l + 4, bar) + " " + w (l + 7, bar)
                 + "]/4^ (3:2 " + w (l + 12, bar) + "/8 " + w (l + 16, bar) + " " + w (l + 19, bar)
                 + ") |\", { hand = \"left\", velocity = " + std::to_string (60 + bar % 30) + " })\n";
        }
        return t;
    }();
    return text;
}

/** The same music as the program saves it: one notes statement per hand and bar, every note
    an exact line. */
const std::string& variedStatementText()
{
    static const std::string text = []
    {
        mv::Song song;
        juce::String error;
        const auto& compact = variedCompactText();
        if (!mv::readLuamData (compact.data(), compact.size(), "Grand", song, error))
            return std::string();
        return std::string (mv::writeLuam (song, {}, {}, nullptr).toRawUTF8());
    }();
    return text;
}

/** Forms 0 and 1: the simple texts, statement and compact; 2 and 3: the varied ones. */
const std::string& formText (int form)
{
    switch (form)
    {
        case 0:
            return statementFormText();
        case 1:
            return compactFormText();
        case 2:
            return variedStatementText();
        default:
            return variedCompactText();
    }
}

const char* formLabel (int form)
{
    static const char* const labels[] = { "statement form", "compact form", "varied, statement form",
                                          "varied, compact form" };
    return labels[std::clamp (form, 0, 3)];
}

void readLuamForm (benchmark::State& state)
{
    readAsASong (state, formText ((int) state.range (0)));
    state.SetLabel (formLabel ((int) state.range (0)));
}
BENCHMARK (readLuamForm)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);

/** CPU seconds (user and system) that `luac5.4 -p file` takes, or -1 when it cannot run.
    Spawned, not forked: a child forked from this process (its texts and lists take tens of
    megabytes) would first copy, then at its exec tear down, the whole of its memory map,
    which its CPU time would count as luac's (an empty file then took 25 ms instead of 14). */
double luacSeconds (const std::string& path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "luac5.4", check = "-p", file = path;
    char* const arguments[] = { program.data(), check.data(), file.data(), nullptr };
    pid_t child = -1;
    const auto failed = posix_spawnp (&child, "luac5.4", &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy (&actions);
    if (failed != 0)
        return -1.0;
    int status = 0;
    rusage usage{};
    if (wait4 (child, &status, 0, &usage) != child || !WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return -1.0;
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

/** The Lua compiler checking the same text; its CPU time counts, the process start included
    (`luac5.4 -p` of an empty file is given as the counter "empty file"). */
void luacParseOfTheSameText (benchmark::State& state)
{
    const auto file = juce::File::createTempFile (".lua");
    const auto empty = juce::File::createTempFile (".lua");
    const auto& text = formText ((int) state.range (0));
    file.replaceWithData (text.data(), text.size());
    empty.create();
    if (luacSeconds (empty.getFullPathName().toStdString()) < 0.0)
    {
        state.SkipWithError ("luac5.4 is not installed (Debian package lua5.4)");
        return;
    }
    double emptySeconds = 0.0;
    for (auto _ : state)
    {
        const auto seconds = luacSeconds (file.getFullPathName().toStdString());
        if (seconds < 0.0)
            state.SkipWithError ("luac5.4 refused the text");
        state.SetIterationTime (seconds);
        emptySeconds += luacSeconds (empty.getFullPathName().toStdString());
    }
    state.counters["empty file"] =
        benchmark::Counter (emptySeconds * 1000.0 / (double) std::max<int64_t> (1, state.iterations()));
    state.SetLabel (formLabel ((int) state.range (0)));
    file.deleteFile();
    empty.deleteFile();
}
BENCHMARK (luacParseOfTheSameText)->DenseRange (0, 3)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
