#pragma once

/** What the Luam document reader collects while it reads the statements of one file, in ticks
    of the written piece, before repeats are unrolled and the song is filled. */

#include "core/HugePageAllocator.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace mv
{
/** 24 bytes: a file holds up to 100,000 of them, and the memory they first touch costs as
    much as reading them. */
struct LuamPlacedNote
{
    int64_t tick = 0;
    int64_t length = 0;
    int16_t pitch = 60; // 0 to 127
    int8_t hand = 0;    // 0 not given, 1 right, 2 left, 3 pedal
    int8_t finger = 0;
    int8_t foot = 0;
    int8_t accidental = 0;
};

/** The reader's list of placed notes, on pages of its own (HugePageAllocator.h). */
using LuamPlacedNoteList = std::vector<LuamPlacedNote, HugePageAllocator<LuamPlacedNote>>;

struct LuamPlacedMark
{
    int64_t tick = 0;
    juce::String text; // trimmed
    int kind = 0;      // 0 chord symbol, 1 text, 2 rehearsal
};

struct LuamPlacedOrganEvent
{
    int64_t tick = 0;
    int kind = 0; // 0 preset, 1 manuals, 2 expression
    juce::String preset;
    juce::String manual;
    float expression = 1.0f;
    juce::String right;
    juce::String left;
    juce::String pedal;
};
} // namespace mv
