#include "practice/takes/Index.h"

#include "practice/takes/Folders.h"
#include "song/CheckedFileWriting.h"

#include "core/BoundedFileRead.h"
#include "core/CheckedJson.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace mv
{
namespace
{
constexpr size_t maxKeptTakes = 3;

/** A name the index may give: a plain file of the piece folder, never one outside it. */
bool isUsableFileName (const juce::String& name)
{
    return name.isNotEmpty() && !name.containsAnyOf ("/\\:") && !name.startsWithChar ('.');
}

/** The folder's child of that name. Joined by hand: getChildFile would read a name starting
    with "~" as a home folder. */
juce::File childOf (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name);
}

/** Read as an integer and clamped to 0..100, without converting a huge number to int first. */
int scoreOf (const juce::var& value)
{
    if (value.isDouble())
    {
        const double d = value;
        return d >= 100.0 ? 100 : (d > 0.0 ? (int) d : 0);
    }
    return (int) std::clamp ((juce::int64) value, (juce::int64) 0, (juce::int64) 100);
}

/** Integer division rounding down, for times before 1970. */
juce::int64 floorDiv (juce::int64 a, juce::int64 b)
{
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

/** Days from 1970-01-01 to a date of the proleptic Gregorian calendar. */
juce::int64 daysFromCivil (juce::int64 year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const auto era = floorDiv (year, 400);
    const auto yearOfEra = year - era * 400;
    const auto dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const auto dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int daysInMonth (int year, int month)
{
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

/** Reads exactly count digits at p. */
std::optional<int> digits (std::string_view text, size_t& p, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i, ++p)
    {
        if (p >= text.size() || text[p] < '0' || text[p] > '9')
            return std::nullopt;
        value = value * 10 + (text[p] - '0');
    }
    return value;
}

/** A JSON string: quotes, backslashes and control characters escaped, everything else
    (non-ASCII letters included) written as UTF-8. */
juce::String jsonString (const juce::String& text)
{
    juce::String out ("\"");
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
            case '"':
                out << "\\\"";
                break;
            case '\\':
                out << "\\\\";
                break;
            case '\b':
                out << "\\b";
                break;
            case '\f':
                out << "\\f";
                break;
            case '\t':
                out << "\\t";
                break;
            case '\r':
                out << "\\r";
                break;
            case '\n':
                out << "\\n";
                break;
            default:
                if (c < 32)
                    out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                else
                    out << juce::String::charToString (c);
                break;
        }
    }
    return out + "\"";
}
} // namespace

std::optional<juce::Time> readTakeDate (const juce::String& text)
{
    // The forms juce::Time::fromISO8601 reads: "2026-03-01T17:05:09.000+01:00", with or
    // without dividers, time, milliseconds and offset; but every field must be in its range.
    const auto bytes = text.toStdString();
    const std::string_view t (bytes);
    size_t p = 0;
    const auto divider = [&t, &p] (char c)
    {
        if (p < t.size() && t[p] == c)
            ++p;
    };

    const auto year = digits (t, p, 4);
    divider ('-');
    const auto month = digits (t, p, 2);
    divider ('-');
    const auto day = digits (t, p, 2);
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1
        || *day > daysInMonth (*year, *month))
        return std::nullopt;

    juce::int64 millis = 0;
    if (p < t.size() && t[p] == 'T')
    {
        ++p;
        const auto hours = digits (t, p, 2);
        divider (':');
        const auto minutes = digits (t, p, 2);
        divider (':');
        const auto seconds = digits (t, p, 2);
        if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59)
            return std::nullopt;
        millis = ((juce::int64) *hours * 3600 + *minutes * 60 + *seconds) * 1000;
        if (p < t.size() && (t[p] == '.' || t[p] == ','))
        {
            ++p;
            const auto fraction = digits (t, p, 3);
            if (!fraction)
                return std::nullopt;
            millis += *fraction;
        }
    }

    if (p < t.size() && (t[p] == '+' || t[p] == '-'))
    {
        const bool east = t[p] == '+';
        ++p;
        const auto hours = digits (t, p, 2);
        divider (':');
        const auto minutes = digits (t, p, 2);
        if (!hours || !minutes || *hours > 14 || *minutes > 59)
            return std::nullopt;
        const auto offset = ((juce::int64) *hours * 60 + *minutes) * 60 * 1000;
        millis -= east ? offset : -offset;
    }
    else if (p < t.size() && t[p] == 'Z')
        ++p;

    if (p != t.size())
        return std::nullopt;

    // A day of margin at both ends of years 1 to 9999, so the date written back in any time
    // zone still has a four-digit year.
    const auto time = daysFromCivil (*year, *month, *day) * 86400 * 1000 + millis;
    if (time < daysFromCivil (1, 1, 2) * 86400 * 1000 || time >= daysFromCivil (9999, 12, 31) * 86400 * 1000)
        return std::nullopt;
    return juce::Time (time);
}

juce::String takeDateText (juce::Time date)
{
    // Whole seconds rounded down, so a time before 1970 keeps its second.
    const auto millis = date.toMilliseconds();
    const auto seconds = floorDiv (millis, 1000);
    const auto time = (std::time_t) seconds;
    std::tm local{};
    if (localtime_r (&time, &local) == nullptr)
        return {};

    char text[64];
    const int offsetMinutes = (int) std::clamp<long> (local.tm_gmtoff / 60, -24 * 60, 24 * 60);
    char zone[16] = "Z";
    if (offsetMinutes != 0)
        std::snprintf (zone, sizeof (zone), "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+',
                       std::abs (offsetMinutes) / 60, std::abs (offsetMinutes) % 60);
    std::snprintf (text, sizeof (text), "%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", local.tm_year + 1900,
                   local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                   (int) (millis - seconds * 1000), zone);
    return text;
}

std::vector<TakeIndexEntry> readTakeIndexText (std::string_view utf8, const juce::File& pieceFolder)
{
    std::vector<TakeIndexEntry> entries;

    // Damaged letters in a name are replaced: the name then matches no file and is skipped.
    json::Limits limits;
    limits.repairUtf8 = true;
    const auto json = json::parse (utf8, limits).value;
    const auto* takes = json.getProperty ("takes", {}).getArray();
    if (takes == nullptr)
        return entries;

    for (const auto& element : *takes)
    {
        const auto name = element.getProperty ("file", {}).toString();
        if (!isUsableFileName (name))
            continue;

        const auto file = childOf (pieceFolder, name);
        if (!file.existsAsFile())
            continue;

        TakeIndexEntry entry;
        entry.file = file;
        entry.score = scoreOf (element.getProperty ("score", 0));
        entry.date = readTakeDate (element.getProperty ("date", {}).toString()).value_or (juce::Time());
        entries.push_back (entry);
    }

    std::stable_sort (entries.begin(), entries.end(),
                      [] (const TakeIndexEntry& a, const TakeIndexEntry& b) { return a.score > b.score; });
    if (entries.size() > maxKeptTakes)
        entries.resize (maxKeptTakes);

    return entries;
}

std::vector<TakeIndexEntry> readTakeIndex (const juce::File& pieceFolder)
{
    // An index of three takes is a few hundred bytes; a huge file is not one.
    const auto read = readBoundedFileOrWarn (pieceFolder.getChildFile (takeIndexFileName), 1024 * 1024);
    if (!read.ok())
        return {};
    return readTakeIndexText (read.bytes, pieceFolder);
}

std::vector<TakeIndexEntry> readSongTakes (const juce::File& folder, const Song& song)
{
    return readTakeIndex (songTakesFolder (folder, song));
}

juce::String takeIndexText (const Song& song, const std::vector<TakeIndexEntry>& entries)
{
    juce::String text;
    text << "{\n"
         << "  \"song\": " << jsonString (song.title) << ",\n"
         << "  \"contentId\": " << jsonString (song.id) << ",\n"
         << "  \"takes\": [";

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        text << (i == 0 ? "\n" : ",\n") << "    {\n"
             << "      \"file\": " << jsonString (entry.file.getFileName()) << ",\n"
             << "      \"score\": " << juce::String (entry.score) << ",\n"
             << "      \"date\": " << jsonString (takeDateText (entry.date)) << "\n"
             << "    }";
    }

    if (!entries.empty())
        text << "\n  ";

    text << "]\n}";
    return text;
}

bool writeTakeIndex (const juce::File& pieceFolder, const Song& song,
                     const std::vector<TakeIndexEntry>& entries)
{
    return replaceFileThroughTemporary (pieceFolder.getChildFile (takeIndexFileName),
                                        takeIndexText (song, entries));
}

int takeRank (const std::vector<int>& keptScores, int newScore)
{
    int place = 0;
    while (place < (int) keptScores.size() && keptScores[(size_t) place] >= newScore)
        ++place;

    return place < (int) maxKeptTakes ? place : -1;
}
} // namespace mv
