// Fuzz entry for the reading model's vocabulary file ("tokens.txt"): any bytes, in any of its
// encodings, must give lines without line ends and without a trailing empty line, never a
// crash, a sanitizer report or a text read past its bytes.
#include "recognition/model/OmrVocabulary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto words = mv::readOmrVocabulary (data, size);
    for (const auto& word : words)
        if (word.containsChar ('\n') || word.containsChar ('\r'))
            std::abort();
    if (!words.isEmpty() && words[words.size() - 1].isEmpty())
        std::abort();
    return 0;
}
