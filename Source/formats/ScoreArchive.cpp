#include "ScoreArchive.h"

#include "ParseFailure.h"
#include "ScoreFile.h"
#include "i18n/Translation.h"

#include <cstring>

namespace mv::score
{
namespace
{
struct EntryMessages
{
    const char* missing;
    const char* tooLarge;
    const char* noStream; // takes the entry's name as %1
};

juce::String readEntryText (juce::ZipFile& archive, int index, const EntryMessages& messages)
{
    const auto* entry = archive.getEntry (index);
    if (entry == nullptr)
        fail (tr (messages.missing));

    // The framework reads the 32-bit size field as signed: a huge declared size is negative.
    if (entry->uncompressedSize < 0 || entry->uncompressedSize > maxScoreBytes)
        fail (tr (messages.tooLarge));

    std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (index));
    if (in == nullptr)
        fail (i18n::translateWithArgs (messages.noStream, { archiveEntryName (*entry) }));

    // The declared size may lie: never take more than the limit from the stream.
    juce::MemoryOutputStream out;
    out.writeFromInputStream (*in, maxScoreBytes);
    return decodeScoreText (out.getData(), out.getDataSize());
}
} // namespace

juce::String archiveEntryName (const juce::ZipFile::ZipEntry& entry)
{
    // Only the bytes up to the terminator are looked at, never decoded by the framework.
    const auto* raw = entry.filename.toRawUTF8();
    return decodeScoreText (raw, std::strlen (raw)).replaceCharacter ('\\', '/');
}

juce::String readZipEntryText (juce::ZipFile& archive, int index)
{
    static const EntryMessages messages{ MV_TRANSLATABLE ("Archive MXL illisible."),
                                         MV_TRANSLATABLE ("Fichier de l'archive MXL trop gros."),
                                         MV_TRANSLATABLE ("Archive MXL illisible : %1") };
    return readEntryText (archive, index, messages);
}

juce::String readMuseScoreEntryText (juce::ZipFile& archive, int index)
{
    static const EntryMessages messages{ MV_TRANSLATABLE ("Archive MuseScore illisible ou trop grosse."),
                                         MV_TRANSLATABLE ("Archive MuseScore illisible ou trop grosse."),
                                         MV_TRANSLATABLE ("Archive MuseScore illisible : %1") };
    return readEntryText (archive, index, messages);
}
} // namespace mv::score
