// The one-pass reading of Luam files against the full reading it shortcuts: on every Luam file
// of the project and on damaged copies of them (bytes changed, lines dropped, moved or doubled),
// both must give the same song or the same message.
#include "song/BuiltInSongs.h"
#include "song/luam/Fail.h"
#include "song/luam/Reader.h"
#include "song/luam/Writer.h"

#include <gtest/gtest.h>

#include <random>

using namespace mv;

namespace
{
// What one reader made of a text. After a refusal the song holds whatever the reader had put in it
// before throwing.
struct Reading
{
    bool ok = false;
    std::string message;
    Song song;
};

// Runs one of the two readers and turns a thrown Fail into a message. Both readers get the same
// fallback title, so titles can be compared too. An exception of another type is not caught here.
template <typename Read>
Reading readWith (Read&& read, const std::string& text)
{
    Reading r;
    try
    {
        r.ok = read (std::string_view (text), juce::String ("Nom"), r.song);
    }
    catch (const Fail& fail)
    {
        r.message = fail.message.toStdString();
    }
    return r;
}

// Requires both readers to agree on success, message and song. The songs are compared after a
// shared refusal as well, so what each reader leaves behind has to match. The assertion on ok
// leaves just this function, not the test that called it.
void expectSameReading (const std::string& text, const std::string& what)
{
    const auto fast = readWith (readLuam, text);
    const auto full = readWith (readLuamInFull, text);
    ASSERT_EQ (fast.ok, full.ok) << what << ": " << fast.message << " / " << full.message;
    EXPECT_EQ (fast.message, full.message) << what;
    const auto& a = fast.song;
    const auto& b = full.song;
    EXPECT_TRUE (a.title == b.title && a.composer == b.composer && a.tempo == b.tempo
                 && a.timeNumerator == b.timeNumerator && a.timeDenominator == b.timeDenominator
                 && a.beatsInBar == b.beatsInBar && a.keyFifths == b.keyFifths && a.instrument == b.instrument
                 && a.preset == b.preset)
        << what;
    EXPECT_TRUE (a.notes == b.notes) << what;
    EXPECT_TRUE (a.marks == b.marks) << what;
    EXPECT_TRUE (a.organEvents == b.organEvents) << what;
}

// Collects the .luam files found recursively in three project folders, then the built-in songs put
// through the writer, so the writer's own layout is read as well.
std::vector<std::string> projectLuamTexts()
{
    std::vector<std::string> texts;
    for (const auto* folder : { "Resources", "tests", "fuzz/corpus" })
        for (const auto& file : juce::File (QP_SOURCE_DIR)
                                    .getChildFile (folder)
                                    .findChildFiles (juce::File::findFiles, true, "*.luam"))
            texts.push_back (file.loadFileAsString().toStdString());
    for (const auto& song : builtInSongs())
        texts.push_back (writeLuam (song, {}, {}, nullptr).toStdString());
    return texts;
}

// Splits after each newline and keeps it with its line, so joining the pieces gives back the text
// exactly: "a\nb" becomes "a\n" and "b". Empty text gives no lines, and a final newline adds no
// empty one.
std::vector<std::string> linesOf (const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        const auto end = text.find ('\n', start);
        lines.push_back (text.substr (start, end == std::string::npos ? std::string::npos : end - start + 1));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

/** The text with one random change: bytes replaced, inserted or dropped, or lines dropped,
    doubled or moved (the track and metre lines among them). */
std::string damaged (const std::string& text, std::mt19937& random)
{
    static const std::string bytes = "{}(),;='\"-\n 0123456789.:/~|[]rCx@#b\\";
    // Gives an index from 0 to n - 1, or 0 for n = 0, where the remainder would be undefined.
    const auto pick = [&] (size_t n) { return n == 0 ? size_t{ 0 } : (size_t) random() % n; };
    auto result = text;
    auto lines = linesOf (text);
    // Cases 0 to 2 alter bytes and return at once; the others alter the list of lines and go on to
    // the join at the end.
    switch (random() % 6)
    {
        case 0:
            for (int k = 0; k < 3 && !result.empty(); ++k)
                result[pick (result.size())] = bytes[pick (bytes.size())];
            return result;
        case 1:
            result.insert (pick (result.size() + 1), 1, bytes[pick (bytes.size())]);
            return result;
        case 2:
            if (!result.empty())
                result.erase (pick (result.size()), 1 + pick (20));
            return result;
        case 3:
            if (!lines.empty())
                lines.erase (lines.begin() + (std::ptrdiff_t) pick (lines.size()));
            break;
        case 4:
            if (!lines.empty())
            {
                const auto line = lines[pick (lines.size())];
                lines.insert (lines.begin() + (std::ptrdiff_t) pick (lines.size() + 1), line);
            }
            break;
        default:
            if (lines.size() > 1)
            {
                // Preferably a track or metre line, moved after the notes.
                size_t from = pick (lines.size());
                // A track or metre line takes over with a chance of one half. With two of them the
                // last is moved half the time, the first a quarter, and otherwise the random pick
                // stands.
                for (size_t i = 0; i < lines.size(); ++i)
                    if (lines[i].rfind ("track", 0) == 0 || lines[i].rfind ("time_signature", 0) == 0)
                        from = random() % 2 == 0 ? i : from;
                // Copied out first, because the erase destroys the line in the list.
                const auto line = lines[from];
                lines.erase (lines.begin() + (std::ptrdiff_t) from);
                lines.insert (lines.begin() + (std::ptrdiff_t) pick (lines.size() + 1), line);
            }
            break;
    }
    std::string joined;
    for (const auto& line : lines)
        joined += line;
    return joined;
}
} // namespace

TEST (LuamOnePass, ReadsEveryFileAsTheFullReadingDoes)
{
    const auto texts = projectLuamTexts();
    // With no texts found, the loop below would pass without comparing anything.
    ASSERT_GT (texts.size(), 20u);
    for (size_t i = 0; i < texts.size(); ++i)
        expectSameReading (texts[i], "file " + std::to_string (i));
}

TEST (LuamOnePass, ReadsDamagedFilesAsTheFullReadingDoes)
{
    const auto texts = projectLuamTexts();
    // The fixed seed gives the same texts in the same order the same changes, so a failure can be
    // repeated.
    std::mt19937 random (80);
    for (size_t i = 0; i < texts.size() && !HasFailure(); ++i)
    {
        // Long files are cut to their first lines: the faults are in reach of the changes.
        auto text = texts[i];
        if (const auto lines = linesOf (text); lines.size() > 60)
        {
            text.clear();
            for (size_t k = 0; k < 60; ++k)
                text += lines[k];
        }
        for (int round = 0; round < 60 && !HasFailure(); ++round)
        {
            auto changed = damaged (text, random);
            // Rounds 0, 3, 6 and so on, 20 of the 60, carry two changes, so faults can also meet
            // in one text.
            if (round % 3 == 0)
                changed = damaged (changed, random);
            expectSameReading (changed, "file " + std::to_string (i) + ", change " + std::to_string (round)
                                            + ":\n" + changed);
        }
    }
}
