#pragma once

/** Reading the vocabulary of a score-reading model ("tokens.txt"): one token per line, the
    line's index from 0 being the token's id.

    The file is outside input: UTF-8 unless it starts with a UTF-16 byte-order mark; bytes that
    are not valid text become U+FFFD. Lines end at LF, CR or CR LF and are taken as they stand,
    without trimming (a token may be made of blanks: it is then never written out); empty lines
    at the end are dropped. Pure function; any thread. */

#include <juce_core/juce_core.h>

#include <cstddef>

namespace mv
{
juce::StringArray readOmrVocabulary (const void* bytes, std::size_t size);
} // namespace mv
