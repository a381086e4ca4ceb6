// Runs a fuzz target over saved inputs without libFuzzer, so the ordinary (g++) test build
// replays every corpus file under its sanitizers: `qp_replay NAME PATH...` runs the target of
// fuzz/<NAME>Fuzz.cpp. Paths are files or folders (read whole, sorted by name); an empty
// folder fails, as a misplaced corpus would otherwise pass unseen.

#include "ReplayTargets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
using Target = int (*) (const uint8_t*, size_t);

bool replay (Target target, const std::filesystem::path& file)
{
    std::ifstream stream (file, std::ios::binary);
    if (!stream)
    {
        std::fprintf (stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (stream)),
                                   std::istreambuf_iterator<char>());
    // A copy of exactly the input's size, so that reading one byte past it is caught.
    std::vector<uint8_t> input (bytes.begin(), bytes.end());
    std::fprintf (stderr, "%s (%zu bytes)\n", file.c_str(), input.size());
    static uint8_t none = 0;
    target (input.empty() ? &none : input.data(), input.size());
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    Target target = nullptr;
    for (size_t i = 0; argc > 1 && i < replayTargetCount; ++i)
        if (std::strcmp (replayTargets[i].name, argv[1]) == 0)
            target = replayTargets[i].run;
    if (target == nullptr)
    {
        std::fprintf (stderr, "usage: %s TARGET PATH...  (TARGET: the name of a fuzz/<TARGET>Fuzz.cpp)\n",
                      argv[0]);
        return 2;
    }

    size_t count = 0;
    bool ok = true;
    for (int i = 2; i < argc; ++i)
    {
        const std::filesystem::path path (argv[i]);
        if (std::filesystem::is_directory (path))
        {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator (path))
                if (entry.is_regular_file())
                    files.push_back (entry.path());
            std::sort (files.begin(), files.end());
            for (const auto& file : files)
                ok = replay (target, file) && ok;
            count += files.size();
        }
        else
        {
            ok = replay (target, path) && ok;
            ++count;
        }
    }

    if (count == 0)
    {
        std::fprintf (stderr, "no input to replay\n");
        return 1;
    }
    std::fprintf (stderr, "%zu inputs replayed\n", count);
    return ok ? 0 : 1;
}
