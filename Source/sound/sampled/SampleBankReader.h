#pragma once

/** Reading a sample bank folder ("instrument.txt" and "samples.bin") into a SampleBank.

    Bank files come from outside the program, so every number is checked: unreadable or
    non-finite values reject their line, sizes are compared without overflow, and a failure
    leaves nothing behind. Runs on the bank loader's thread; touches no shared state.
*/

#include "SampleBank.h"

#include <filesystem>
#include <istream>
#include <memory>
#include <string>

namespace mv
{
/** The bank in folder, or nullptr with error set to the (French) message of the first failure.
    A std::exception of the standard library (a failed allocation) may escape. */
std::unique_ptr<SampleBank> readInstrumentFile (const std::filesystem::path& folder, std::string& error);

/** The most memory the copies of the samples' first half seconds may take (512 MiB). */
constexpr uint64_t maxPreloadBytes = 512ull * 1024 * 1024;
/** Far above the text of a bank of every key at many loudnesses (a few hundred kilobytes). */
constexpr size_t maxInstrumentTextBytes = 16u * 1024 * 1024;

/** The lines of "instrument.txt" after its format line into bank (samples, regions, names);
    false with error set at the first failure. `where` names the bank in messages. */
bool readInstrumentText (std::istream& stream, SampleBank& bank, const std::string& where,
                         std::string& error);

/** Checks that every sample lies inside the size bytes of samples.bin, copies their first
    half seconds (parts shared by several samples once, within maxPreloadBytes) and files the
    regions by key. The bytes are copied, not kept. */
bool placeSamples (SampleBank& bank, const uint8_t* data, uint64_t size, const std::string& where,
                   std::string& error);

/** Reads the opcodes of a region line's value into region (which holds the defaults), then
    clamps its ranges; false when a number cannot be read or is not finite. */
bool parseRegionLine (const std::string& value, SampleBank::Region& region);

/** The opcodes alone; throws std::invalid_argument on an unreadable number. */
void parseRegion (const std::string& value, SampleBank::Region& region);
} // namespace mv
