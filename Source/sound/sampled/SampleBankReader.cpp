/*
 * Turns a bank folder into a playable SampleBank: the text is read whole and parsed line by line,
 * samples.bin is mapped, and the samples are then checked against the mapping, partly copied and
 * indexed by key. The number readers throw on bad text; the two line parsers catch that and return
 * false, which ends the load with a message. Sample lines have to precede the regions that use
 * them, because a region is checked against the samples read so far.
 */
#include "SampleBankReader.h"

#include "core/BoundedFileRead.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace mv
{
namespace
{
constexpr std::string_view formatTag = "ktr-piano-instrument";

// The exception passes through the nested readers up to parseSampleLine or parseRegionLine, which
// turn it into false; parseRegion itself lets it through.
[[noreturn]] void unreadable (std::string_view text)
{
    throw std::invalid_argument ("unreadable number: " + std::string (text));
}

/** A finite number at the start of text; returns where it ends. Trailing characters are left. */
template <typename Number>
const char* readNumber (const char* begin, const char* end, Number& value)
{
    // std::from_chars does not accept a leading plus sign, so "+3" is read from the 3.
    if (begin != end && *begin == '+')
        ++begin;
    const auto result = std::from_chars (begin, end, value);
    // A value too large for Number is reported as an error instead of wrapping: 4294967296 is
    // refused for a uint32_t. So is a minus sign before an unsigned number.
    if (result.ec != std::errc() || result.ptr == begin)
        unreadable (std::string_view (begin, (size_t) (end - begin)));
    // std::from_chars accepts "inf" and "nan" for floating types, so they need a test of their
    // own.
    if constexpr (std::is_floating_point_v<Number>)
        if (!std::isfinite (value))
            unreadable (std::string_view (begin, (size_t) (end - begin)));
    return result.ptr;
}

// Ignores what follows the number: "12abc" gives 12, and "2.7" read as an integer gives 2. Empty
// text throws.
template <typename Number>
Number leadingNumber (std::string_view text)
{
    Number value{};
    readNumber (text.data(), text.data() + text.size(), value);
    return value;
}

/** A decimal number cut towards zero, within the range of Integer. */
template <typename Integer>
Integer truncatedNumber (std::string_view text)
{
    // Reading through double lets exponents count: "6e1" gives 60 here, where an integer read
    // would stop after the 6.
    const double value = leadingNumber<double> (text);
    const double cut = std::trunc (value);
    // The upper bound is exclusive and a power of two, which a double holds exactly. The maximum
    // of a 64-bit type would round up to that power and let through a value whose cast is
    // undefined. For int32_t the bound is 2147483648.
    if (cut < (double) std::numeric_limits<Integer>::min()
        || cut >= std::ldexp (1.0, std::numeric_limits<Integer>::digits))
        unreadable (text);
    return (Integer) cut;
}

/** "lo,hi" or "n" as two values. */
template <typename Reader>
auto readPair (std::string_view text, Reader&& read)
{
    const auto comma = text.find (',');
    if (comma == std::string_view::npos)
    {
        const auto single = read (text);
        return std::pair (single, single);
    }
    return std::pair (read (text.substr (0, comma)), read (text.substr (comma + 1)));
}

/** Up to count numbers separated by single characters of any kind; returns how many were read. */
template <typename Number>
int readList (std::string_view text, Number* values, int count)
{
    const char* p = text.data();
    const char* end = p + text.size();
    int read = 0;
    // A short list leaves the remaining entries as the caller set them. Only one separator is
    // skipped after a number, so "1,,2" throws at the second comma.
    while (read < count && p < end)
    {
        p = readNumber (p, end, values[read++]);
        if (p < end)
            ++p; // the separator
    }
    return read;
}

// A double can be finite and still lie beyond the float range, as 1e39 does; testing the converted
// value rejects such a line instead of storing infinity. The gain opcode comes through here after
// its change from decibels: -6 gives 10^(-6/20), about 0.501.
float finiteFloat (double value, std::string_view text)
{
    if (!std::isfinite ((float) value))
        unreadable (text);
    return (float) value;
}

// The words are views into text, which must outlive them. Runs of blanks yield no empty words.
std::vector<std::string_view> splitWhiteSpace (std::string_view text)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > start)
            words.push_back (text.substr (start, i - start));
    }
    return words;
}

// Fields go by position: index, offset, length, rate, gain. Those left out keep the defaults of
// Sample, and those after the fifth are ignored. On false, sample and index may be partly written,
// so the caller has to drop them.
bool parseSampleLine (std::string_view value, SampleBank::Sample& sample, uint64_t& index)
{
    try
    {
        const auto fields = splitWhiteSpace (value);
        if (fields.empty())
            return false;
        index = leadingNumber<uint64_t> (fields[0]);
        if (fields.size() > 1)
            sample.offset = leadingNumber<uint64_t> (fields[1]);
        if (fields.size() > 2)
            sample.length = leadingNumber<uint64_t> (fields[2]);
        if (fields.size() > 3)
            sample.rate = leadingNumber<uint32_t> (fields[3]);
        if (fields.size() > 4)
            sample.gain = leadingNumber<float> (fields[4]);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

std::string pathText (const std::filesystem::path& path) { return path.string(); }
} // namespace

// Applies the opcodes from left to right, so a later one overrides an earlier one of the same
// name. Words without "=" and unknown opcodes are skipped, and an unknown trigger name counts as
// attack. When a number throws, the opcodes before it have already been written to region.
void parseRegion (const std::string& value, SampleBank::Region& region)
{
    for (const auto token : splitWhiteSpace (value))
    {
        const auto equals = token.find ('=');
        if (equals == std::string_view::npos)
            continue;
        const auto opcode = token.substr (0, equals);
        const auto text = token.substr (equals + 1);

        if (opcode == "s")
            region.sample = leadingNumber<int32_t> (text);
        else if (opcode == "key")
            std::tie (region.lowKey, region.highKey) = readPair (text, truncatedNumber<int32_t>);
        else if (opcode == "kc")
            region.keyCentre = leadingNumber<int32_t> (text);
        else if (opcode == "kt")
            region.keyTracking = leadingNumber<float> (text);
        else if (opcode == "tune")
            region.tune = leadingNumber<float> (text);
        else if (opcode == "vel")
            std::tie (region.lowVelocity, region.highVelocity) = readPair (text, truncatedNumber<int32_t>);
        else if (opcode == "xf")
        {
            // Starting from the current values lets a short list change only its first entries:
            // "xf=1,20" sets the fade-in and leaves the fade-out alone.
            float values[4] = { region.fadeInLow, region.fadeInHigh, region.fadeOutLow, region.fadeOutHigh };
            readList (text, values, 4);
            region.fadeInLow = values[0];
            region.fadeInHigh = values[1];
            region.fadeOutLow = values[2];
            region.fadeOutHigh = values[3];
        }
        else if (opcode == "trig")
            region.trigger = text == "release"     ? SampleBank::releaseTrigger
                             : text == "pedaldown" ? SampleBank::pedalDownTrigger
                             : text == "pedalup"   ? SampleBank::pedalUpTrigger
                                                   : SampleBank::attackTrigger;
        else if (opcode == "pedal")
            region.pedalCondition = leadingNumber<int32_t> (text);
        else if (opcode == "gain")
            region.gain = finiteFloat (std::pow (10.0, leadingNumber<double> (text) / 20.0), text);
        else if (opcode == "pan")
            region.pan = leadingNumber<float> (text);
        else if (opcode == "vt")
            region.velocityTracking = leadingNumber<float> (text);
        else if (opcode == "env")
        {
            // The text gives sustain in percent, the region holds a fraction. It is scaled up
            // before the read and down after it, so an omitted sustain comes back unchanged;
            // "env=0,0,2,40" sets it to 0.4 and keeps the release.
            float values[5] = { region.attack, region.hold, region.decay, region.sustain * 100.0f,
                                region.release };
            readList (text, values, 5);
            region.attack = values[0];
            region.hold = values[1];
            region.decay = values[2];
            region.sustain = values[3] / 100.0f;
            region.release = values[4];
        }
        else if (opcode == "rt")
            region.releaseDecay = leadingNumber<float> (text);
        else if (opcode == "off")
        {
            // Fractions are cut and negative offsets become 0: "10.9" gives 10, "-5" gives 0. From
            // 2^64 up the cast to uint64_t would be undefined, so such values are refused.
            const double offset = std::trunc (leadingNumber<double> (text));
            if (offset >= std::ldexp (1.0, 64))
                unreadable (text);
            region.startOffset = offset <= 0.0 ? 0 : (uint64_t) offset;
        }
        else if (opcode == "end")
            region.end = truncatedNumber<int64_t> (text);
        else if (opcode == "seq")
            std::tie (region.roundRobinLength, region.roundRobinPosition) =
                readPair (text, truncatedNumber<int32_t>);
        else if (opcode == "rand")
            std::tie (region.randomLow, region.randomHigh) = readPair (text, leadingNumber<float>);
        else if (opcode == "vc")
        {
            // A repeated opcode replaces the curve instead of extending it. "1:0.1;127:1" becomes
            // the pairs (1, 0.1) and (127, 1), kept in the order of the text.
            region.velocityCurve.clear();
            size_t start = 0;
            // start may equal the size of the text, after a trailing semicolon or with empty text.
            // That gives one empty item, which is skipped, and start then passes the end.
            while (start <= text.size())
            {
                const auto stop = std::min (text.find (';', start), text.size());
                const auto item = text.substr (start, stop - start);
                if (!item.empty())
                {
                    const auto colon = item.find (':');
                    if (colon == std::string_view::npos)
                        unreadable (item);
                    region.velocityCurve.emplace_back (leadingNumber<int32_t> (item.substr (0, colon)),
                                                       leadingNumber<float> (item.substr (colon + 1)));
                }
                start = stop + 1;
            }
        }
        else if (opcode == "loop")
        {
            // on, start and end: all three or no loop at all.
            const char* p = text.data();
            const char* end = p + text.size();
            int64_t on = 0;
            uint64_t loopStart = 0, loopEnd = 0;
            p = readNumber (p, end, on);
            bool complete = false;
            // The increment steps over the separator and the second comparison makes sure text
            // follows it. Both "1,100" and "1,100," therefore leave complete false, and the loop
            // is cleared.
            if (p < end && ++p < end)
            {
                p = readNumber (p, end, loopStart);
                if (p < end && ++p < end)
                {
                    readNumber (p, end, loopEnd);
                    complete = true;
                }
            }
            region.loop = complete && on != 0;
            region.loopStart = complete ? loopStart : 0;
            region.loopEnd = complete ? loopEnd : 0;
        }
    }
}

bool parseRegionLine (const std::string& value, SampleBank::Region& region)
{
    try
    {
        parseRegion (value, region);
    }
    catch (const std::exception&)
    {
        return false;
    }

    // Keys index arrays of 128 entries here and in the player, so "key=60,200" is cut to 60..127.
    // A reversed range such as 72,60 stays as it is and is filed under no key.
    region.lowKey = std::clamp (region.lowKey, 0, 127);
    region.highKey = std::clamp (region.highKey, 0, 127);
    region.keyCentre = std::clamp (region.keyCentre, 0, 127);
    region.lowVelocity = std::clamp (region.lowVelocity, 0, 127);
    region.highVelocity = std::clamp (region.highVelocity, 0, 127);
    // Zero, negative lengths and 1 all mean no rotation; the player looks at the position only
    // from a length of 2 up.
    if (region.roundRobinLength < 2)
        region.roundRobinLength = 1;
    // A negative decay per second held would make long-held release samples ever louder.
    region.releaseDecay = std::max (region.releaseDecay, 0.0f);
    region.release = std::max (region.release, 0.0f);
    return std::isfinite (region.tune) && std::isfinite (region.gain) && std::isfinite (region.pan);
}

bool readInstrumentText (std::istream& stream, SampleBank& bankToFill, const std::string& where,
                         std::string& error)
{
    auto* bank = &bankToFill;
    // Only the start of the first line has to match, so text after the tag is accepted. An empty
    // stream fails in getline.
    std::string line;
    if (!std::getline (stream, line) || line.size() < formatTag.size()
        || line.compare (0, formatTag.size(), formatTag) != 0)
    {
        error = "format inconnu : " + where;
        return false;
    }

    while (std::getline (stream, line))
    {
        // With Windows line endings the carriage return would stay in the names, and
        // "trig=release" at the end of a line would no longer match.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line without a space becomes a key with an empty value. Blank lines and keys not
        // listed below, "reduced" among them, pass without effect.
        const auto space = line.find (' ');
        const std::string key = line.substr (0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr (space + 1);

        if (key == "id")
            bank->id = value;
        else if (key == "name")
            bank->name = value;
        else if (key == "credit")
            bank->credit = value;
        else if (key == "license")
            bank->licence = value;
        else if (key == "url")
            bank->url = value;
        else if (key == "category")
            bank->category = value;
        else if (key == "sample")
        {
            SampleBank::Sample sample;
            uint64_t index = 0;
            if (!parseSampleLine (value, sample, index) || !std::isfinite (sample.gain))
            {
                error = "échantillon illisible : " + line;
                return false;
            }
            // Indices must run 0, 1, 2 and so on without gap or repeat, so that a region's sample
            // number is also its position in the vector.
            if (index != bank->samples.size())
            {
                error = "échantillons non ordonnés";
                return false;
            }
            bank->samples.push_back (sample);
        }
        else if (key == "region")
        {
            SampleBank::Region region;
            if (!parseRegionLine (value, region))
            {
                error = "région illisible : " + line;
                return false;
            }
            if (region.sample < 0 || (size_t) region.sample >= bank->samples.size())
            {
                error = "région vers un échantillon absent";
                return false;
            }
            const auto& sample = bank->samples[(size_t) region.sample];
            // This also refuses each region on an empty sample, since an offset of 0 already
            // reaches a length of 0.
            if (region.startOffset >= sample.length)
            {
                error = "région illisible (début hors de l'échantillon) : " + line;
                return false;
            }
            // An end beyond the sample is cut to it. Zero or a negative end stays and makes
            // startVoice play to the end of the sample.
            if (region.end > 0 && (uint64_t) region.end > sample.length)
                region.end = (int64_t) sample.length;
            // An empty, reversed or overlong loop is dropped, not refused, and the region plays
            // straight through. The player subtracts loopStart from loopEnd as unsigned numbers,
            // so their order matters.
            if (!(region.loop && region.loopStart < region.loopEnd && region.loopEnd <= sample.length))
                region.loop = false;
            bank->regions.push_back (std::move (region));
        }
    }
    return true;
}

// Reads data only after each sample has been found inside size, and allocates the copy only once
// its total is within the budget. Meant for a freshly parsed bank: the region lists are appended
// to, so a second call would enter the regions twice.
bool placeSamples (SampleBank& bank, const uint8_t* data, uint64_t size, const std::string& where,
                   std::string& error)
{
    // Every sample must lie inside the file; compared in frames so that no sum can wrap.
    const uint64_t frames = size / 4;
    for (const auto& sample : bank.samples)
    {
        // The subtraction runs only when offset is at most frames, so it cannot wrap. In a file of
        // 10 frames, offset 8 with length 3 compares 3 > 2 and is refused.
        if (sample.offset > frames || sample.length > frames - sample.offset)
        {
            error = "samples.bin tronqué : " + where;
            return false;
        }
    }

    // The first half second of every sample is copied into memory. Samples may share frames
    // (many lines can name one part of the file): overlapping parts are copied once, so the
    // copy never exceeds the file, and a budget bounds it for a huge file.
    for (auto& sample : bank.samples)
        sample.preloadFrames = std::min ((uint64_t) (sample.rate * 0.5), sample.length);

    // Positions are sorted instead of the samples themselves, because regions refer to samples by
    // position. With ascending offsets a sample can only join the latest span.
    std::vector<size_t> order (bank.samples.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort (order.begin(), order.end(),
               [&bank] (size_t a, size_t b) { return bank.samples[a].offset < bank.samples[b].offset; });

    // Half-open: end is the first frame not copied. The list comes out ascending, with a gap
    // between neighbours.
    struct Span
    {
        uint64_t first, end; // frames of the file
    };
    std::vector<Span> spans;
    uint64_t preloadFrames = 0;
    for (const auto s : order)
    {
        const auto& sample = bank.samples[s];
        const auto end = sample.offset + sample.preloadFrames;
        // Touching parts are joined too. With 100 preload frames each, samples at offsets 0, 50
        // and 200 give the spans 0..150 and 200..300, so 250 frames are counted instead of 300.
        if (!spans.empty() && sample.offset <= spans.back().end)
        {
            if (end > spans.back().end)
            {
                preloadFrames += end - spans.back().end;
                spans.back().end = end;
            }
        }
        else
        {
            spans.push_back ({ sample.offset, end });
            preloadFrames += end - sample.offset;
        }
    }

    // A frame takes 4 bytes, so the budget is 134217728 frames.
    if (preloadFrames > maxPreloadBytes / 4)
    {
        error = "préchargement trop gros (" + std::to_string (maxPreloadBytes / (1024 * 1024))
                + " Mo au plus) : " + where;
        return false;
    }

    bank.preload.assign ((size_t) (2 * preloadFrames), 0);
    bank.preloadStarts.assign (bank.samples.size(), 0);
    uint64_t next = 0; // values into preload
    size_t span = 0;
    // Where each span begins in preload, counted in 16-bit values at two per frame: 0 and 300 for
    // the spans 0..150 and 200..300.
    std::vector<uint64_t> spanStarts (spans.size());
    for (size_t i = 0; i < spans.size(); ++i)
    {
        spanStarts[i] = next;
        const uint8_t* p = data + 4 * spans[i].first;
        // Joining the bytes low byte first makes the result independent of the machine's byte
        // order and of the alignment of data; the bytes FF FF give -1.
        for (uint64_t value = 0; value < 2 * (spans[i].end - spans[i].first); ++value, p += 2)
            bank.preload[(size_t) (next + value)] = (int16_t) (uint16_t) (p[0] | (p[1] << 8));
        next += 2 * (spans[i].end - spans[i].first);
    }
    for (const auto s : order)
    {
        const auto& sample = bank.samples[s];
        // Samples and spans both ascend by offset, so span only moves forward. In the example
        // above, the sample at offset 50 starts at value 100 and the one at 200 at value 300.
        while (span + 1 < spans.size() && spans[span + 1].first <= sample.offset)
            ++span;
        bank.preloadStarts[s] = spanStarts[span] + 2 * (sample.offset - spans[span].first);
    }

    // A key region is entered under each key it covers, so "key=60,62" appears in three lists and
    // a note need not search all regions. The lists hold positions in bank.regions, whose order
    // must not change afterwards.
    for (size_t i = 0; i < bank.regions.size(); ++i)
    {
        const auto& region = bank.regions[i];
        const auto index = (int32_t) i;
        if (region.trigger == SampleBank::pedalDownTrigger)
            bank.pedalDownRegions.push_back (index);
        else if (region.trigger == SampleBank::pedalUpTrigger)
            bank.pedalUpRegions.push_back (index);
        else
            for (int key = std::max (region.lowKey, 0); key <= std::min (region.highKey, 127); ++key)
                (region.trigger == SampleBank::releaseTrigger ? bank.releaseRegions
                                                              : bank.attackRegions)[(size_t) key]
                    .push_back (index);
    }

    // Brings banks to a common loudness: a reference level of 0.06 gives a gain of 1, and 0.12
    // gives 0.5. The floor prevents a division by zero for a silent bank.
    bank.levelGain = (float) (0.06 / std::max (bank.referenceLevel(), 1e-6));
    return true;
}

std::unique_ptr<SampleBank> readInstrumentFile (const std::filesystem::path& folder, std::string& error)
{
    auto bank = std::make_unique<SampleBank>();
    const auto instrumentPath = folder / "instrument.txt";

    // Looked for at start: a FIFO or a device named instrument.txt must not stall it.
    const auto read = readBoundedFile (juce::File (juce::String::fromUTF8 (instrumentPath.string().c_str())),
                                       maxInstrumentTextBytes);
    if (read.fault == BoundedFileRead::Fault::missing)
    {
        error = "banque absente : " + pathText (instrumentPath);
        return nullptr;
    }
    if (!read.ok())
    {
        error = "banque illisible : " + pathText (instrumentPath) + " (" + read.problem.toStdString() + ")";
        return nullptr;
    }
    std::istringstream stream (read.bytes);

    // On this and the other early returns the unique_ptr destroys the half-filled bank.
    if (!readInstrumentText (stream, *bank, pathText (folder), error))
        return nullptr;

    if (!mapFile (bank->mapping, folder / "samples.bin"))
    {
        error = "samples.bin illisible : " + pathText (folder);
        return nullptr;
    }

    if (!placeSamples (*bank, bank->mapping.data, (uint64_t) bank->mapping.size, pathText (folder), error))
        return nullptr;

    // Comes last so that the prefetch starts only for a bank that has passed every check.
    bank->startPrefetch();
    return bank;
}
} // namespace mv
