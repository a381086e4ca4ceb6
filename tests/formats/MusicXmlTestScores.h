#pragma once

/** Small MusicXML texts and readers shared by the MusicXML reader's tests. */

#include "formats/MusicXmlReader.h"
#include "i18n/Utf8.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace xmltest
{
/** A partwise document holding the given parts (each the inside of one `part`); `header` goes
    before them (work, identification, part-list ...). */
inline std::string partwise (const std::vector<std::string>& parts, const std::string& header = {})
{
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">" + header;
    for (size_t i = 0; i < parts.size(); ++i)
        text += "<part id=\"P" + std::to_string (i + 1) + "\">" + parts[i] + "</part>";
    return text + "</score-partwise>\n";
}

/** One measure around its content. */
inline std::string measure (const std::string& content, const std::string& attributes = {})
{
    return "<measure number=\"1\"" + attributes + ">" + content + "</measure>";
}

inline std::string divisions (const std::string& value)
{
    return "<attributes><divisions>" + value + "</divisions></attributes>";
}

/** A pitched note (step, octave, duration) with further children appended. */
inline std::string note (const std::string& step, int octave, const std::string& duration,
                         const std::string& more = {})
{
    return "<note><pitch><step>" + step + "</step><octave>" + std::to_string (octave)
           + "</octave></pitch><duration>" + duration + "</duration>" + more + "</note>";
}

inline std::string rest (const std::string& duration)
{
    return "<note><rest/><duration>" + duration + "</duration></note>";
}

/** One part of one measure with divisions 1 and a C4 quarter, plus `content` after it. */
inline std::string oneMeasureWith (const std::string& content)
{
    return partwise ({ measure (divisions ("1") + note ("C", 4, "1") + content) });
}

/** A one-note score whose work title tells which file or entry was read. */
inline std::string titled (const std::string& title)
{
    return partwise ({ measure (divisions ("1") + note ("C", 4, "1")) },
                     "<work><work-title>" + title + "</work-title></work>");
}

struct Reading
{
    bool ok = false;
    mv::Song song;
    juce::String error;
};

inline Reading readText (const std::string& text, const juce::String& fileName = "fichier")
{
    Reading r;
    r.ok = mv::score::readMusicXmlText (mv::utf8 (text), fileName, r.song, r.error);
    return r;
}

/** A zip built in memory from (name, content) pairs, in that order. */
inline juce::MemoryBlock zipOf (const std::vector<std::pair<juce::String, std::string>>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& [name, content] : entries)
        builder.addEntry (new juce::MemoryInputStream (content.data(), content.size(), true), 6, name,
                          juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

inline std::string containerNaming (const std::string& path)
{
    return "<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"" + path
           + "\" media-type=\"application/vnd.recordare.musicxml+xml\"/></rootfiles></container>";
}
} // namespace xmltest
