// Throughput of the Luam text layer on a generated file of about 16 MiB, the largest the reader
// accepts, mixing compact lines, exact lines and comments as real files do; and the whole reader
// on a file of 100,000 notes.
#include "song/LuamReader.h"
#include "song/LuamSyntax.h"
#include "song/LuamWriter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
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

/** The whole reader on a text of about 100,000 notes, read again at every iteration. */
void readAsASong (benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
    {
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
// exact line), the compact form one line of note words per hand and bar.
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

const std::string& formText (int form) { return form == 0 ? statementFormText() : compactFormText(); }

void readLuamForm (benchmark::State& state)
{
    readAsASong (state, formText ((int) state.range (0)));
    state.SetLabel (state.range (0) == 0 ? "statement form" : "compact form");
}
BENCHMARK (readLuamForm)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

/** CPU seconds (user and system) that `luac5.4 -p file` takes, or -1 when it cannot run. */
double luacSeconds (const std::string& path)
{
    const pid_t child = fork();
    if (child == 0)
    {
        const int devNull = open ("/dev/null", O_WRONLY);
        dup2 (devNull, 2);
        execlp ("luac5.4", "luac5.4", "-p", path.c_str(), (char*) nullptr);
        _exit (127);
    }
    if (child < 0)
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
    state.SetLabel (state.range (0) == 0 ? "statement form" : "compact form");
    file.deleteFile();
    empty.deleteFile();
}
BENCHMARK (luacParseOfTheSameText)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
