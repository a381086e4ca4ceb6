/*
 * Checks the size rounding for huge pages, and that touching memory ahead of use leaves its
 * contents alone.
 */
#include "core/Prefault.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

TEST (Prefault, LargeBlocksAreRoundedToWholeHugePagesSmallOnesKeptAsAsked)
{
    constexpr size_t huge = size_t{ 2 } << 20;
    for (const size_t asked : { size_t{ 0 }, size_t{ 4096 }, huge / 4 - 1 })
        EXPECT_EQ (mv::roomForHugePages (asked), asked);

    for (const size_t asked :
         { huge / 4, size_t{ 800000 }, huge - 32, huge - 31, huge, size_t{ 4000000 }, 5 * huge })
    {
        // With 32 bytes added, the room must fill whole 2 MiB pages. Asking for huge - 32 fits one
        // page exactly; one byte more moves on to 2 * huge - 32, which is huge - 1 extra and still
        // under the bound.
        const auto room = mv::roomForHugePages (asked);
        EXPECT_GE (room, asked) << asked;
        EXPECT_EQ ((room + 32) % huge, 0u) << asked;
        EXPECT_LT (room - asked, huge) << asked;
    }
}

TEST (Prefault, ReservingAndPrefaultingChangeNoByte)
{
    // Prefaulting takes whole pages, those it shares with other data at its ends too: the
    // neighbours' bytes and the list's own must stay as they were.
    std::vector<uint8_t> block (3 << 20);
    std::iota (block.begin(), block.end(), uint8_t{ 7 });
    const auto copy = block;
    // The odd offset and length keep both ends inside the block, with neighbouring bytes on either
    // side to compare.
    mv::prefaultForWriting (block.data() + 4097, block.size() - 9000);
    EXPECT_EQ (block, copy);

    std::vector<int> list (1000);
    std::iota (list.begin(), list.end(), 0);
    const auto before = list;
    mv::reservePrefaulted (list, 300000);
    EXPECT_GE (list.capacity(), 300000u);
    EXPECT_EQ (list, before);
    mv::reservePrefaulted (list, 10);
    EXPECT_GE (list.capacity(), 300000u) << "a smaller count never shrinks the room";
}
