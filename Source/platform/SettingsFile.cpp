#include "SettingsFile.h"

#include "SafeFileMoves.h"
#include "core/BoundedFileRead.h"
#include "core/CheckedUtf8.h"
#include "formats/ImportXml.h"
#include "formats/ParseFailure.h"
#include "i18n/Utf8.h"

#include <string>

namespace mv::settingsfile
{
namespace
{
constexpr const char* rootTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

Contents refused (const juce::String& why)
{
    Contents contents;
    contents.problem = why;
    return contents;
}

bool isBlank (std::string_view bytes)
{
    return bytes.find_first_not_of (" \t\r\n") == std::string_view::npos;
}

/** Any "<!" but a comment: a document type, an entity, a CDATA section. The program never
    writes one, and a document type is what makes a parser reach for other files. */
bool holdsDeclaration (std::string_view text)
{
    for (auto at = text.find ("<!"); at != std::string_view::npos; at = text.find ("<!", at + 2))
        if (text.substr (at, 4) != "<!--")
            return true;
    return false;
}

/** The bytes of a regular file, at most one past the cap, opened so that a FIFO or a device
    named as the file cannot block. Empty `problem` on success; a missing file reads as empty. */
Contents readCapped (const juce::File& file, std::string& bytes)
{
    auto read = readBoundedFile (file, maxBytes);
    if (read.fault == BoundedFileRead::Fault::missing)
        return {};
    if (!read.ok())
        return refused (read.problem);
    bytes = std::move (read.bytes);
    return {};
}
} // namespace

Contents parse (std::string_view bytes)
{
    if (bytes.size() > maxBytes)
        return refused (utf8 ("plus de ") + juce::String ((int) (maxBytes / 1024)) + utf8 (" Kio"));
    if (bytes.find ('\0') != std::string_view::npos)
        return refused (utf8 ("octet nul"));
    if (!isValidUtf8 (bytes))
        return refused (utf8 ("UTF-8 invalide"));
    if (isBlank (bytes))
        return {};
    if (holdsDeclaration (bytes))
        return refused (utf8 ("déclaration <!…> refusée"));

    score::ParsedXml parsed;
    try
    {
        parsed = score::parseXml (juce::String::fromUTF8 (bytes.data(), (int) bytes.size()));
    }
    catch (const score::ParseFailure& failure)
    {
        return refused (failure.message);
    }
    catch (const score::XmlTooLarge&)
    {
        return refused (utf8 ("trop d'éléments"));
    }
    if (parsed.root == nullptr)
        return refused (parsed.error);
    if (!parsed.root->hasTagName (rootTag))
        return refused (utf8 ("élément racine ") + parsed.root->getTagName());

    Contents contents;
    for (auto* element : parsed.root->getChildWithTagNameIterator (valueTag))
    {
        const auto name = element->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;
        // Only the attribute: the framework's writer, which would turn an element held inside
        // back into text, dereferences a null line break on text followed by nested elements.
        contents.values.set (name, element->getStringAttribute (valueAttribute));
    }
    return contents;
}

Contents read (const juce::File& file)
{
    std::string bytes;
    auto contents = readCapped (file, bytes);
    return contents.ok() ? parse (bytes) : contents;
}

namespace
{
juce::XmlElement documentOf (const juce::StringPairArray& values)
{
    juce::XmlElement document (rootTag);
    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = document.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, values.getAllKeys()[i]);
        element->setAttribute (valueAttribute, values.getAllValues()[i]);
    }
    return document;
}
} // namespace

juce::String format (const juce::StringPairArray& values) { return documentOf (values).toString(); }

bool write (const juce::File& file, const juce::StringPairArray& values)
{
    return documentOf (values).writeTo (file);
}

juce::File keepAside (const juce::File& file, juce::Time when)
{
    const auto stamp = file.getFileName() + ".illisible-" + when.formatted ("%Y%m%d-%H%M%S");
    for (int n = 1; n <= 100; ++n)
    {
        const auto target =
            file.getParentDirectory().getChildFile (n == 1 ? stamp : stamp + "-" + juce::String (n));
        if (safefiles::renameWithoutReplacing (file, target))
            return target;
        if (!safefiles::entryExists (target))
            break; // not a clash of names: the move itself failed
    }
    return {};
}
} // namespace mv::settingsfile
