#pragma once

// Tiny sample banks written by the tests into a temporary folder.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace mv::test
{
/** A temporary folder removed with everything in it when the object dies. The name is random:
    test processes run side by side and must never share a folder. */
class TemporaryFolder
{
public:
    TemporaryFolder()
        : folder (juce::File::createTempFile ("qp-banks"))
    {
        folder.createDirectory();
    }
    ~TemporaryFolder() { folder.deleteRecursively(); }

    std::filesystem::path path() const { return folder.getFullPathName().toStdString(); }
    juce::File file() const { return folder; }

private:
    juce::File folder;
};

/** Replaces a file whole (written beside it, then renamed over it), as an installer would: a
    bank being read keeps its mapped samples, whereas truncating a mapped file in place would
    make the reader fault. */
inline void writeBytes (const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories (path.parent_path());
    auto partial = path;
    partial += ".part";
    {
        std::ofstream out (partial, std::ios::binary | std::ios::trunc);
        out.write (bytes.data(), (std::streamsize) bytes.size());
    }
    std::filesystem::rename (partial, path);
}

/** samples.bin made of frames given by a function of the frame number. */
inline std::string framesBytes (size_t frames,
                                const std::function<std::pair<int16_t, int16_t> (size_t)>& frame)
{
    std::string bytes;
    bytes.reserve (frames * 4);
    for (size_t i = 0; i < frames; ++i)
    {
        const auto [l, r] = frame (i);
        for (int16_t v : { l, r })
        {
            bytes.push_back ((char) (v & 0xff));
            bytes.push_back ((char) ((v >> 8) & 0xff));
        }
    }
    return bytes;
}

/** A bank folder: "instrument.txt" with the text as given and "samples.bin" of the given bytes
    (none when the bytes are absent). */
inline std::filesystem::path writeBank (const std::filesystem::path& folder,
                                        const std::string& instrumentText, const std::string* samplesBytes)
{
    writeBytes (folder / "instrument.txt", instrumentText);
    if (samplesBytes != nullptr)
        writeBytes (folder / "samples.bin", *samplesBytes);
    return folder;
}

inline std::filesystem::path writeBank (const std::filesystem::path& folder,
                                        const std::string& instrumentText, size_t samplesBytes)
{
    const std::string bytes (samplesBytes, '\x01');
    return writeBank (folder, instrumentText, &bytes);
}
} // namespace mv::test

#include "sound/sampled/SampleBankReader.h"

#include <memory>
#include <stdexcept>

namespace mv::test
{
/** Writes a bank into folder / name and reads it; throws when it cannot be read. */
inline std::unique_ptr<SampleBank> makeBank (const std::filesystem::path& folder,
                                             const std::string& instrumentText,
                                             const std::string& samplesBytes)
{
    writeBank (folder, instrumentText, &samplesBytes);
    std::string error;
    auto bank = readInstrumentFile (folder, error);
    if (bank == nullptr)
        throw std::runtime_error (error);
    return bank;
}

/** n frames of a constant value on both channels. */
inline std::string constantFrames (size_t n, int16_t value)
{
    return framesBytes (n, [value] (size_t) { return std::pair (value, value); });
}
} // namespace mv::test
