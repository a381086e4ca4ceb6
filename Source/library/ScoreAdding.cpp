/*
 * Brings songs from chosen items into one folder in two stages. collectChosenItems turns URLs into
 * local files, staged where needed; addScoreFiles then walks these files and folders with an
 * Adder, which keeps the counts, the limit and the cancel state in one AddResult. A song that
 * passes its tests goes to copyIntoFolder, which looks for an identical copy, finds a free
 * numbered name and writes through copyThroughPart. addResultMessage puts the finished counts into
 * words, and addToUserScores follows the adding with a rescan of the library.
 */
#include "ScoreAdding.h"

#include "SongFiles.h"
#include "i18n/TextCharacters.h"
#include "i18n/Translation.h"

#include <cstdio>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace mv
{
namespace
{
// Bounds the search for a free name in copyIntoFolder: past it the song is reported as not copied.
constexpr int maxRenamings = 100000;
constexpr int copyBufferSize = 16384;

bool isCancelled (const std::atomic<bool>* flag) { return flag != nullptr && flag->load(); }

/** True for a regular file, after following links: a device or a pipe named "x.mid" would keep
    a reader or a copy waiting for ever. */
bool isRegularFile (const juce::File& file)
{
    // The word struct is required, since the function stat hides the type of the same name.
    struct stat info
    {
    };
    // A missing file or a dangling link makes stat fail, which counts as not regular.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

/** Copies at most maxBytes bytes of in to target (created or emptied), checking every write,
    the flush and the stream's status. False, with target deleted, on any failure. */
bool writeStreamTo (juce::InputStream& in, const juce::File& target, juce::int64 maxBytes)
{
    // Declared outside the inner block so that the stream is closed before target is deleted here
    // or renamed by the caller.
    bool ok = false;
    {
        // A link or a stale file of that name is replaced, never written through.
        target.deleteFile();
        juce::FileOutputStream out (target, copyBufferSize);
        // FileOutputStream opens an existing file at its end, so going back to 0 and truncating
        // guarantees an empty start even if the deletion above failed.
        if (out.openedOk() && out.setPosition (0) && out.truncate().wasOk())
        {
            ok = true;
            juce::HeapBlock<char> buffer (copyBufferSize);
            juce::int64 left = maxBytes;
            while (ok && left > 0 && !in.isExhausted())
            {
                // The minimum is taken in 64 bits and never exceeds the buffer, so the cast to int
                // loses nothing. With 20000 bytes left the reads ask for 16384, then 3616 if the
                // first came back full.
                const auto read = in.read (buffer, (int) juce::jmin ((juce::int64) copyBufferSize, left));
                // A negative count is an error. Zero only ends the loop with ok still true, so a
                // caller that needs the whole source must test isExhausted itself, as
                // copyThroughPart does.
                if (read < 0)
                    ok = false;
                else if (read == 0)
                    break;
                else
                {
                    ok = out.write (buffer, (size_t) read);
                    left -= read;
                }
            }
            // The last bytes may still sit in the stream's buffer, so a full disk can show only at
            // this flush; the status must be read after it.
            out.flush();
            ok = ok && out.getStatus().wasOk();
        }
    }
    if (!ok)
        target.deleteFile();
    return ok;
}

/** Copies source to target through "<target name>.part" and a rename, so target either does
    not change or holds the whole copy. */
bool copyThroughPart (const juce::File& source, const juce::File& target)
{
    // The part file lies beside the target, because rename works only within one file system.
    const auto part = fileNamedIn (target.getParentDirectory(), target.getFileName() + ".part");
    if (part == juce::File())
        return false;

    bool ok = false;
    {
        juce::FileInputStream in (source);
        // The limit is the largest int64, in effect none, and isExhausted then confirms that the
        // source was read to its end.
        ok = in.openedOk() && writeStreamTo (in, part, std::numeric_limits<juce::int64>::max())
             && in.isExhausted();
    }
    // rename replaces an existing target in one step and is reached only after a complete copy.
    ok = ok && std::rename (part.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    if (!ok)
        part.deleteFile();
    return ok;
}

/** Whether candidate is a copy of source as the learner's folder keeps it: same content, and
    the same companion or, for a source without one, no companion at all. */
bool isIdenticalCopy (const juce::File& candidate, const juce::File& source,
                      const juce::File& sourceCompanion, bool sourceHasCompanion)
{
    if (!candidate.existsAsFile() || !candidate.hasIdenticalContentTo (source))
        return false;
    const auto companion = improCompanionOf (candidate);
    // The same notes with a different companion make a different score, which copyIntoFolder then
    // stores under a number of its own.
    if (sourceHasCompanion)
        return companion.existsAsFile() && companion.hasIdenticalContentTo (sourceCompanion);
    return !companion.exists();
}

/** "", "(", "(12)": what may follow the source's stem in a name that counts as the same score. */
bool isNumberSuffix (const juce::String& rest)
{
    if (rest.isEmpty())
        return true;
    // Both brackets are required: "(12)" passes, and so does "()", since containsOnly holds for an
    // empty text, but "(" and "(a)" do not.
    return rest.startsWithChar ('(') && rest.endsWithChar (')')
           && rest.substring (1, rest.length() - 1).containsOnly ("0123456789");
}

/** A local folder copied whole into folder without following links, so a link to an ancestor
    cannot make the copy endless. */
bool copyFolderInto (const juce::File& source, const juce::File& target)
{
    if (!target.createDirectory())
        return false;
    bool ok = true;
    for (const auto& entry :
         juce::RangedDirectoryIterator (source, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        // A skipped link is not a failure: ok keeps its value.
        if (file.isSymbolicLink())
            continue;
        const auto copy = fileNamedIn (target, file.getFileName());
        // Each copying call stands before "&& ok", so it still runs after an earlier failure: the
        // remaining entries are copied, yet the result stays false.
        if (copy == juce::File())
            ok = false;
        else if (entry.isDirectory())
            ok = copyFolderInto (file, copy) && ok;
        else
            ok = copyThroughPart (file, copy) && ok;
    }
    return ok;
}

/** The framework's rule for a free name, numbers without brackets ("partition2"), but with the
    name taken literally inside folder. */
juce::File freeChildOf (const juce::File& folder, const juce::String& name)
{
    // An empty File means that the name cannot be used in folder; callers must test for it.
    const auto first = fileNamedIn (folder, name);
    if (first == juce::File() || !first.exists())
        return first;

    const auto stem = first.getFileNameWithoutExtension();
    const auto extension = first.getFileExtension();
    // Each try starts again from the original stem: a taken "partition.mid" gives
    // "partition2.mid", then "partition3.mid". A stem ending in a digit gets an underscore first,
    // "etude5.mid" becoming "etude5_2.mid", so that the numbers do not run together.
    for (int number = 2;; ++number)
    {
        auto candidate = stem;
        if (juce::CharacterFunctions::isDigit (stem.getLastCharacter()))
            candidate << '_';
        candidate << number;
        const auto file = fileNamedIn (folder, candidate + extension);
        if (!file.exists())
            return file;
    }
}

/** Adds song files and folders under the shared limits; returns false once adding must end. */
class Adder
{
public:
    // The options and the result are held by reference and must outlive the Adder; the folder is
    // copied.
    Adder (const juce::File& folder, const AddOptions& opts, AddResult& res)
        : userFolder (folder)
        , options (opts)
        , result (res)
    {
    }

    // Handles one level and calls itself for subfolders, rebuilding the same tree under
    // destination. False ends the whole adding, through every level; a folder that cannot be
    // examined or was already walked gives true, so its neighbours are still added.
    bool addFolder (const juce::File& folder, const juce::File& destination)
    {
        struct stat info
        {
        };
        // stat follows links, so two paths to one folder give the same key and the second is
        // skipped. This ends loops through links and walks a folder chosen twice only once.
        if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0
            || !visited.insert ({ info.st_dev, info.st_ino }).second)
            return true;

        for (const auto& entry :
             juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            if (stopped())
                return false;
            const auto file = entry.getFile();
            if (entry.isDirectory())
            {
                if (!addFolder (file, fileNamedIn (destination, file.getFileName())))
                    return false;
                continue;
            }
            // Other files are passed over without being counted or reported.
            if (!isSongFile (file))
                continue;
            // Counting comes before the tests below, so songs already present or ignored use up
            // the limit too.
            if (!countOne())
                return false;

            // The order matters: songs under the user folder are left alone, so choosing that
            // folder or one above it does not copy it into itself. isReadable parses the whole
            // song, so it comes last, once the type and size are known to be acceptable.
            if (isInsideUserFolder (file))
                ++result.alreadyPresent;
            else if (!isRegularFile (file) || file.getSize() > options.maxBytes || !isReadable (file))
                ++result.ignored;
            else
                copy (file, destination);
            progress();
        }
        return true;
    }

    // A file chosen by itself gets a reason in the errors when refused, where addFolder only
    // raises the ignored count.
    bool addFile (const juce::File& file)
    {
        if (stopped() || !countOne())
            return false;

        if (isInsideUserFolder (file))
            ++result.alreadyPresent;
        else if (const auto reason = refusal (file); reason.isNotEmpty())
            result.errors.add (file.getFileName() + " : " + reason);
        else
            copy (file, userFolder);
        progress();
        return true;
    }

    bool stopped()
    {
        // Once set, cancelled stays set, even if the flag is cleared later.
        if (isCancelled (options.cancelFlag))
            result.cancelled = true;
        return result.cancelled;
    }

private:
    bool countOne()
    {
        // The limit counts as reached only when one more file turns up: with maxFiles 2, two files
        // leave limitReached false and the third sets it.
        if (result.examined >= options.maxFiles)
        {
            result.limitReached = true;
            return false;
        }
        ++result.examined;
        return true;
    }

    void progress()
    {
        // Calling an empty std::function would throw. The callback runs on the adding thread,
        // between two files.
        if (options.onProgress)
            options.onProgress (result.examined);
    }

    bool isInsideUserFolder (const juce::File& file) const { return file.isAChildOf (userFolder); }

    static bool isReadable (const juce::File& file)
    {
        Song song;
        juce::String error;
        // The song is parsed and thrown away. A companion that cannot be read also makes this
        // false, as loadSongFile then fails.
        return loadSongFile (file, song, error);
    }

    // An empty text means accepted. The type and size are tested before the costly load.
    juce::String refusal (const juce::File& file) const
    {
        if (!isSongFile (file) || !isRegularFile (file))
            return i18n::translate ("format non reconnu");
        if (file.getSize() > options.maxBytes)
            return i18n::translate ("fichier trop gros");
        Song song;
        juce::String error;
        if (!loadSongFile (file, song, error))
            return error.isNotEmpty() ? error : i18n::translate ("format non reconnu");
        return {};
    }

    void copy (const juce::File& file, const juce::File& destination)
    {
        bool copied = false;
        // Three outcomes come from two values: false means an identical copy exists, true with
        // copied means added, and true without copied means failed. An empty destination skips the
        // call and ends as a failure.
        if (destination != juce::File() && !copyIntoFolder (file, destination, copied))
        {
            ++result.alreadyPresent;
            return;
        }
        if (copied)
            ++result.added;
        else
            result.errors.add (i18n::translateWithArgs (
                "%1 : copie impossible dans %2", { file.getFileName(), destination.getFullPathName() }));
    }

    const juce::File userFolder;
    const AddOptions& options;
    AddResult& result;
    // Folders already walked, across all chosen items. An inode number is unique only within its
    // device, hence the pair.
    std::set<std::pair<dev_t, ino_t>> visited;
};
} // namespace

CollectedItems collectChosenItems (const juce::Array<juce::URL>& items, const juce::File& stagingFolder,
                                   const std::atomic<bool>* cancelFlag, bool copyLocal, juce::int64 maxBytes)
{
    CollectedItems collected;
    for (const auto& item : items)
    {
        // What was collected before the cancel is still returned.
        if (isCancelled (cancelFlag))
            break;

        if (item.isLocalFile() && !copyLocal)
        {
            collected.files.add (item.getLocalFile());
            continue;
        }

        // Reached only by items that need a copy, so purely local choices create no staging
        // folder. Without one, each such item becomes an error.
        const bool haveStaging = stagingFolder != juce::File() && stagingFolder.createDirectory();

        if (item.isLocalFile())
        {
            const auto local = item.getLocalFile();
            juce::File copy;
            bool ok = false;
            if (haveStaging && local.isDirectory())
            {
                // A folder is one item: a single entry that fails to copy turns it into one error.
                copy = freeChildOf (stagingFolder, local.getFileName());
                ok = copy != juce::File() && copyFolderInto (local, copy);
            }
            else if (haveStaging && isRegularFile (local) && local.getSize() <= maxBytes)
            {
                copy = stagingFileFor (stagingFolder, local.getFileName());
                ok = copy != juce::File() && copyThroughPart (local, copy);
            }
            else if (haveStaging && isRegularFile (local))
            {
                // Too big to read whole: the first bytes past the limit keep it too big for the
                // adding that follows, which then reports it.
                copy = stagingFileFor (stagingFolder, local.getFileName());
                // With a limit of 67108864 bytes the staged file has 67108865, just enough for the
                // later size test to refuse it.
                juce::FileInputStream in (local);
                ok = copy != juce::File() && in.openedOk() && writeStreamTo (in, copy, maxBytes + 1);
            }

            if (ok)
                collected.files.add (copy);
            else
                collected.errors.add (
                    i18n::translateWithArgs ("Impossible de lire %1", { local.getFileName() }));
            continue;
        }

        // Unescaping comes first, so that escaped separators count as well: a last part
        // "raw%3AMenuet.mid" becomes "raw:Menuet.mid" and then "Menuet.mid". An address ending in
        // "/" leaves an empty name, which stagingFileFor replaces.
        const auto text = juce::URL::removeEscapeChars (item.toString (false));
        const auto name =
            text.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf (":", false, false);
        const auto target = haveStaging ? stagingFileFor (stagingFolder, name) : juce::File();
        bool ok = false;
        if (target != juce::File())
        {
            // The stream is null when the item cannot be opened, which leaves ok false.
            if (auto in = item.createInputStream (
                    juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)))
                ok = writeStreamTo (*in, target, maxBytes + 1);
        }
        if (ok)
            collected.files.add (target);
        else
        {
            if (target != juce::File())
                target.deleteFile();
            collected.errors.add (i18n::translateWithArgs (
                "Impossible de lire %1", { name.isNotEmpty() ? name : item.toString (true) }));
        }
    }
    return collected;
}

AddResult addScoreFiles (const juce::File& userFolder, const juce::Array<juce::File>& items,
                         const AddOptions& options)
{
    AddResult result;
    result.limit = options.maxFiles;
    Adder adder (userFolder, options, result);

    for (const auto& item : items)
    {
        if (adder.stopped())
            break;
        if (item.isDirectory())
        {
            // A folder "Bach" is rebuilt as "Bach" in the user folder. The root of the file system
            // has no name, so its songs go straight into the user folder.
            auto root = fileNamedIn (userFolder, item.getFileName());
            if (root == juce::File())
                root = userFolder;
            if (!adder.addFolder (item, root))
                break;
        }
        else if (item.existsAsFile())
        {
            if (!adder.addFile (item))
                break;
        }
    }
    return result;
}

bool copyIntoFolder (const juce::File& source, const juce::File& folder, bool& copied)
{
    copied = false;
    const auto sourceCompanion = improCompanionOf (source);
    const bool hasCompanion = sourceCompanion.existsAsFile();

    const auto stem = source.getFileNameWithoutExtension();
    const auto extension = source.getFileExtension();

    // Looks through all numbered names first, since gaps are possible: an identical
    // "Menuet(3).mid" is found even when "Menuet.mid" is gone. The name tests come before
    // isIdenticalCopy, which has to read the contents.
    if (folder.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            const auto name = file.getFileNameWithoutExtension();
            if (name.startsWith (stem)
                && text::toLowerCase (file.getFileExtension()) == text::toLowerCase (extension)
                && isNumberSuffix (name.substring (stem.length()))
                && isIdenticalCopy (file, source, sourceCompanion, hasCompanion))
                return false;
        }

    auto destination = fileNamedIn (folder, source.getFileName());
    if (destination == juce::File())
        return true;
    for (int renamings = 0;; ++renamings)
    {
        // A leftover companion also makes a name taken, otherwise it would attach itself to the
        // new score.
        if (!destination.exists() && !improCompanionOf (destination).exists())
            break;
        // Catches copies the scan could not match: for a source "Menuet(2).mid" the scan wants
        // names starting with "Menuet(2)", while this loop moves on to "Menuet(3).mid".
        if (isIdenticalCopy (destination, source, sourceCompanion, hasCompanion))
            return false;
        if (renamings >= maxRenamings)
            return true;
        destination = nextNumberedFile (destination);
    }

    // The folder is created only now, so a duplicate leaves no empty folder behind. True with
    // copied still false tells the caller that the copy failed.
    if (!folder.createDirectory() || !copyThroughPart (source, destination))
        return true;
    copied = true;

    // The companion takes its name from the final destination, so "Menuet(2).mid" gets
    // "Menuet(2).impro.json".
    if (hasCompanion && !copyThroughPart (sourceCompanion, improCompanionOf (destination)))
    {
        // Never half a pair: a score without the frame it was added with would play differently.
        destination.deleteFile();
        improCompanionOf (destination).deleteFile();
        copied = false;
    }
    return true;
}

juce::File nextNumberedFile (const juce::File& file)
{
    auto stem = file.getFileNameWithoutExtension();
    juce::int64 n = 1;
    const auto trimmed = stem.trimEnd();
    if (trimmed.endsWithChar (')'))
    {
        const auto open = trimmed.lastIndexOfChar ('(');
        const auto close = trimmed.lastIndexOfChar (')');
        const auto digits = trimmed.substring (open + 1, close);
        // At most 15 digits fit an int64 with room for the increment; a longer number is kept as
        // text and "(2)" is appended. A bracket at the very start is not a number either, as no
        // stem would remain: "(2).mid" gives "(2)(2).mid".
        if (open > 0 && open < close && digits.isNotEmpty() && digits.length() <= 15
            && digits.containsOnly ("0123456789"))
        {
            n = digits.getLargeIntValue();
            stem = trimmed.substring (0, open);
        }
    }
    return fileNamedIn (file.getParentDirectory(),
                        stem + "(" + juce::String (n + 1) + ")" + file.getFileExtension());
}

juce::File stagingFileFor (const juce::File& folder, const juce::String& name)
{
    auto legal = juce::File::createLegalFileName (name.isEmpty() ? juce::String ("partition") : name);
    // Making a name legal can leave nothing, and fileNamedIn refuses "." and "..", so these cases
    // take the default name.
    if (legal.isEmpty() || legal == "." || legal == "..")
        legal = "partition";
    return freeChildOf (folder, legal);
}

juce::String addResultMessage (const AddResult& result, int maxErrorLines)
{
    juce::String text;
    if (result.cancelled)
        text << i18n::translatePlural (result.examined,
                                       "Ajout annulé après %1 fichier examiné : les partitions déjà copiées "
                                       "restent dans Mes partitions.",
                                       "Ajout annulé après %1 fichiers examinés : les partitions déjà "
                                       "copiées restent dans Mes partitions.")
             << "\n";
    if (result.limitReached)
        text << i18n::translateWithArgs ("Plus de %1 fichiers : les suivants n'ont pas été ajoutés.",
                                         { juce::String (result.limit) })
             << "\n";
    // Written even when nothing was added, so the report is never empty.
    text << i18n::translatePlural (result.added, "%1 partition ajoutée à Mes partitions.",
                                   "%1 partitions ajoutées à Mes partitions.");
    if (result.alreadyPresent > 0)
        text << "\n"
             << i18n::translatePlural (result.alreadyPresent, "%1 déjà présente.", "%1 déjà présentes.");
    if (result.ignored > 0)
        text << "\n"
             << i18n::translatePlural (result.ignored,
                                       "%1 fichier du dossier ignoré : pas une partition lisible.",
                                       "%1 fichiers du dossier ignorés : pas des partitions lisibles.");
    if (!result.errors.isEmpty())
    {
        text << "\n\n" << i18n::translate ("Non ajoutés :");
        // Clamped to the errors there are, and to 0 for a negative maximum. With 12 errors and a
        // maximum of 10, ten are listed and the last line counts 2 more.
        const auto shown = juce::jlimit (0, result.errors.size(), maxErrorLines);
        for (int i = 0; i < shown; ++i)
            text << "\n- " << result.errors[i];
        if (const auto more = result.errors.size() - shown; more > 0)
            text << "\n" << i18n::translatePlural (more, "… et %1 autre.", "… et %1 autres.");
    }
    return text;
}

AddResult addToUserScores (Library& library, const juce::Array<juce::File>& items, const AddOptions& options)
{
    if (library.userFolder == juce::File())
        library.userFolder = userScoresFolder();
    auto result = addScoreFiles (library.userFolder, items, options);
    // Runs after a cancel or a reached limit too, because the songs copied until then stay in the
    // folder.
    library.rescanUserScores (library.userFolder);
    return result;
}
} // namespace mv
