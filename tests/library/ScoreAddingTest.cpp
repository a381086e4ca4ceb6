// Copying song files and folders into the learner's folder: duplicates, free names, companions,
// folder trees, limits, the report, and making chosen items local.

#include "AddingTestSupport.h"

#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "library/ScoreAdding.h"

#include <thread>

using namespace mv;
using addingtest::Home;

namespace
{
// Gives each test its own learner and source folders through home, and fixes French because the
// reports are compared word for word.
struct ScoreAdding : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (i18n::setLanguage ("fr")); }

    AddResult add (std::initializer_list<juce::File> items, int maxFiles = 20000)
    {
        AddOptions options;
        options.maxFiles = maxFiles;
        // Numbers pile up over all calls to add within one test, so a test that compares them has
        // to do so before its second call.
        options.onProgress = [this] (int n) { progress.add (n); };
        return addScoreFiles (home.learner, juce::Array<juce::File> (items), options);
    }

    Home home;
    juce::Array<int> progress;
};
} // namespace

TEST (ScoreAddingNames, NextNumberedFile)
{
    // A number is raised only when it is made of digits, closes the name before the extension and
    // has text in front of it. So "Menuet(9)a" and "(3)" each gain a fresh "(2)", and a space
    // before the bracket is kept, as in "Menuet (5)".
    const struct
    {
        const char* name;
        const char* next;
    } cases[] = {
        { "Menuet.mid", "Menuet(2).mid" },
        { "Menuet(2).mid", "Menuet(3).mid" },
        { "Menuet (4).mid", "Menuet (5).mid" },
        { "Menuet(x).mid", "Menuet(x)(2).mid" },
        { "(3).mid", "(3)(2).mid" },
        { "Menuet(9)a.mid", "Menuet(9)a(2).mid" },
        { "~Menuet.mid", "~Menuet(2).mid" },
        { "Menuet", "Menuet(2)" },
        { "a.b(12).musicxml", "a.b(13).musicxml" },
    };
    for (const auto& c : cases)
    {
        // The path is only computed: nothing exists under /x, so the result doesn't depend on
        // which names are taken.
        const auto next = nextNumberedFile (juce::File ("/x/" + juce::String (c.name)));
        EXPECT_EQ (next.getFullPathName(), "/x/" + juce::String (c.next)) << c.name;
    }
}

TEST_F (ScoreAdding, StagingNamesStayInTheirFolderAndCount)
{
    const auto folder = home.scratch.root.getChildFile ("staging");
    ASSERT_TRUE (folder.createDirectory());

    // An empty name falls back to "partition". The file has to be really written before the next
    // call, since only a name in use on disk makes the counter move on.
    const auto first = stagingFileFor (folder, "");
    EXPECT_EQ (first.getFileName(), "partition");
    ASSERT_TRUE (first.replaceWithText ("x"));
    EXPECT_EQ (stagingFileFor (folder, "").getFileName(), "partition2");

    // A name from a URL is taken literally: "~" is no home folder, separators are removed.
    EXPECT_EQ (stagingFileFor (folder, "~evil.mid").getParentDirectory(), folder);
    // Nothing usable is left of "..", so it takes the fallback name, and "partition" is still
    // occupied by the file written above.
    EXPECT_EQ (stagingFileFor (folder, "..").getFileName(), "partition2");
    EXPECT_EQ (stagingFileFor (folder, "a/b.mid").getParentDirectory(), folder);
}

TEST_F (ScoreAdding, SameFileTwiceAndADifferentFileOfTheSameName)
{
    const auto menuet = home.midi ("Menuet.mid", 60);
    auto result = add ({ menuet });
    EXPECT_EQ (result.added, 1);
    // The second pass finds the same content under the same name, so it counts as already present
    // instead of producing "Menuet(2).mid".
    result = add ({ menuet });
    EXPECT_EQ (result.added, 0);
    EXPECT_EQ (result.alreadyPresent, 1);
    EXPECT_EQ (addResultMessage (result, 12),
               utf8 ("0 partition ajoutée à Mes partitions.\n1 déjà présente."));

    // Same file name but made with 62 instead of 60, so the content differs and the copy must take
    // the next number.
    const auto other = home.midi ("autre/Menuet.mid", 62);
    result = add ({ other });
    EXPECT_EQ (result.added, 1);
    EXPECT_EQ (Home::listing (home.learner), "Menuet(2).mid|Menuet.mid");
    // Both copies are found again under their numbered names.
    result = add ({ other, menuet });
    EXPECT_EQ (result.alreadyPresent, 2);
    EXPECT_EQ (Home::listing (home.learner), "Menuet(2).mid|Menuet.mid");
}

TEST_F (ScoreAdding, CompanionsTravelAndDecideWhetherTwoAreIdentical)
{
    // A score and its .impro.json companion are compared and numbered as a pair. Nothing is copied
    // only when both halves match what is there; a missing, extra or different companion makes it
    // another score. The copy then needs a number free for both, which is why a lone
    // Menuet.impro.json already pushes a plain Menuet.mid to "Menuet(2).mid".
    const struct
    {
        const char* name;
        bool sourceFrame;     // the chosen score has a companion (3 bars)
        const char* existing; // files already in the learner's folder: S = same score,
                              // F3/F5 = companion of 3 or 5 bars, L = lone companion
        bool copied;
        const char* listing;
    } cases[] = {
        { "carried along", true, "", true, "Menuet.impro.json|Menuet.mid" },
        { "same pair", true, "S F3", false, "Menuet.impro.json|Menuet.mid" },
        { "companion differs", true, "S F5", true,
          "Menuet(2).impro.json|Menuet(2).mid|Menuet.impro.json|Menuet.mid" },
        { "there with a companion, added without", false, "S F3", true,
          "Menuet(2).mid|Menuet.impro.json|Menuet.mid" },
        { "there without, added with", true, "S", true, "Menuet(2).impro.json|Menuet(2).mid|Menuet.mid" },
        { "a lone companion takes the name", false, "L", true, "Menuet(2).mid|Menuet.impro.json" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both folders are emptied for each case, otherwise a companion or numbered copy from the
        // previous row would change the outcome.
        home.learner.deleteRecursively();
        home.source.deleteRecursively();
        ASSERT_TRUE (home.learner.createDirectory());
        const auto score = home.midi ("Menuet.mid");
        if (c.sourceFrame)
            home.frame ("Menuet.impro.json", 3);
        // The codes are looked up as substrings, so "S F3" places both a score and its 3-bar
        // companion.
        const juce::String existing (c.existing);
        if (existing.contains ("S"))
            home.midi ("Menuet.mid", 60, home.learner);
        if (existing.contains ("F3"))
            home.frame ("Menuet.impro.json", 3, home.learner);
        if (existing.contains ("F5"))
            home.frame ("Menuet.impro.json", 5, home.learner);
        if (existing.contains ("L"))
            home.frame ("Menuet.impro.json", 4, home.learner);

        // Starts as false so that a true afterwards can only come from the call; the return value
        // and the out parameter are expected to agree.
        bool copied = false;
        EXPECT_EQ (copyIntoFolder (score, home.learner, copied), c.copied);
        EXPECT_EQ (copied, c.copied);
        EXPECT_EQ (Home::listing (home.learner), c.listing);
    }
}

TEST_F (ScoreAdding, FolderTreeLimitsAndIgnoredFiles)
{
    home.midi ("Bach/Suites/Gigue.mid", 60);
    home.midi ("Bach/Menuet.MID", 62);
    home.text ("Bach/lisez-moi.txt", "pas une partition");
    home.text ("Bach/casse.mid", "pas du MIDI");
    home.midi ("Bach/~maison.mid", 64); // stays inside its folder
    // A sparse file larger than the limit: counted, never read whole.
    const auto big = Home::pathIn (home.source, "Bach/Grand.mid");
    ASSERT_TRUE (big.replaceWithText ("x"));
    // Extends the one-byte file to 70,000,000 bytes without writing them, so the test needs hardly
    // any disk space.
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), 70 * 1000 * 1000), 0);

    auto result = add ({ home.source.getChildFile ("Bach") });
    // The five are Gigue, Menuet, casse, ~maison and Grand. Three are copied, while the unreadable
    // casse.mid and the oversized Grand.mid make up the two ignored.
    EXPECT_EQ (result.examined, 5); // the text file is not counted
    EXPECT_EQ (result.added, 3);
    EXPECT_EQ (result.ignored, 2);
    // Unreadable files met while walking a folder are only counted; an error line is kept for
    // files chosen one by one.
    EXPECT_TRUE (result.errors.isEmpty());
    // One report per examined file, carrying the running count.
    EXPECT_EQ (progress, juce::Array<int> ({ 1, 2, 3, 4, 5 }));
    // The chosen folder's own name is kept as the top level, with its subfolders below it.
    EXPECT_EQ (Home::listing (home.learner), "Bach/Menuet.MID|Bach/Suites/Gigue.mid|Bach/~maison.mid");
    EXPECT_EQ (addResultMessage (result, 12),
               utf8 ("3 partitions ajoutées à Mes partitions.\n"
                     "2 fichiers du dossier ignorés : pas des partitions lisibles."));

    // A file already inside the learner's folder is not copied again.
    result = add ({ home.learner.getChildFile ("Bach/Menuet.MID") });
    EXPECT_EQ (result.alreadyPresent, 1);
    EXPECT_EQ (result.added, 0);

    // The file limit stops at the next song file, and the report says so first.
    home.learner.deleteRecursively();
    result = add ({ home.source.getChildFile ("Bach") }, 2);
    EXPECT_TRUE (result.limitReached);
    // The folder holds five files with a song extension, but the count stays at the limit of 2 and
    // the file that exceeds it is not examined.
    EXPECT_EQ (result.examined, 2);
    EXPECT_EQ (result.limit, 2);
    EXPECT_TRUE (addResultMessage (result, 12)
                     .startsWith (utf8 ("Plus de 2 fichiers : les suivants n'ont pas été ajoutés.\n")));
}

TEST_F (ScoreAdding, RefusedSingleFilesAndCancel)
{
    const auto text = home.text ("notes.txt", "x");
    const auto broken = home.text ("casse.mid", "pas du MIDI");
    const auto big = home.text ("gros.mid", "x");
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), 70 * 1000 * 1000), 0);

    const auto result = add ({ text, broken, big, home.source.getChildFile ("absent.mid") });
    // The absent file isn't counted and gets no error line. The text file is counted here, unlike
    // in a folder, because it was chosen by name.
    EXPECT_EQ (result.examined, 3);
    ASSERT_EQ (result.errors.size(), 3);
    EXPECT_EQ (result.errors[0], "notes.txt : format non reconnu");
    EXPECT_TRUE (result.errors[1].startsWith ("casse.mid : ")) << result.errors[1];
    // The reason after the colon comes from reading the file, so the test asks only that there is
    // one, not for its wording.
    EXPECT_NE (result.errors[1], "casse.mid : ");
    EXPECT_EQ (result.errors[2], "gros.mid : fichier trop gros");
    EXPECT_EQ (Home::listing (home.learner), "");

    // The flag is already raised when the call begins, so even the first file must not be copied.
    std::atomic<bool> cancel{ true };
    AddOptions options;
    options.cancelFlag = &cancel;
    const auto cancelled = addScoreFiles (home.learner, { home.midi ("a.mid") }, options);
    EXPECT_TRUE (cancelled.cancelled);
    EXPECT_EQ (cancelled.added, 0);
}

TEST (ScoreAddingReport, PluralFormsAndErrorLines)
{
    ASSERT_TRUE (i18n::setLanguage ("fr"));
    // Filled in by hand, so the wording is checked without touching the disk. The cancel sentence
    // comes first, then the lines for added, already present and ignored, the last two being left
    // out when their count is zero.
    AddResult result;
    result.added = 1;
    result.cancelled = true;
    result.examined = 1;
    EXPECT_EQ (addResultMessage (result, 12),
               utf8 ("Ajout annulé après 1 fichier examiné : les partitions déjà copiées restent dans "
                     "Mes partitions.\n1 partition ajoutée à Mes partitions."));
    // The second round raises the counts for examined and added files to plurals and keeps 1 for
    // the others, so each line picks its form from its own number.
    result.examined = 4;
    result.added = 2;
    result.alreadyPresent = 1;
    result.ignored = 1;
    EXPECT_EQ (addResultMessage (result, 12),
               utf8 ("Ajout annulé après 4 fichiers examinés : les partitions déjà copiées restent dans "
                     "Mes partitions.\n2 partitions ajoutées à Mes partitions.\n1 déjà présente.\n"
                     "1 fichier du dossier ignoré : pas une partition lisible."));

    // Fifteen errors with room for 12: the heading is at index 2, the errors fill 3 to 14, and
    // index 15 sums up the remaining 3, which makes 16 lines.
    AddResult errors;
    for (int i = 1; i <= 15; ++i)
        errors.errors.add ("f" + juce::String (i) + ".mid : format non reconnu");
    const auto lines = juce::StringArray::fromLines (addResultMessage (errors, 12));
    ASSERT_EQ (lines.size(), 16);
    EXPECT_EQ (lines[2], utf8 ("Non ajoutés :"));
    EXPECT_EQ (lines[3], "- f1.mid : format non reconnu");
    EXPECT_EQ (lines[14], "- f12.mid : format non reconnu");
    EXPECT_EQ (lines[15], utf8 ("… et 3 autres."));

    // Leaves 13 errors, one more than fits, which calls for the singular form.
    errors.errors.removeRange (13, 2);
    EXPECT_TRUE (addResultMessage (errors, 12).endsWith (utf8 ("\n… et 1 autre.")));
    // Exactly 12 errors fit, so the closing line disappears.
    errors.errors.removeRange (12, 1);
    EXPECT_FALSE (addResultMessage (errors, 12).contains (utf8 ("…")));
}

TEST_F (ScoreAdding, CollectingLocalItems)
{
    const auto score = home.midi ("Menuet.mid");
    home.midi ("dossier/Gigue.mid");
    const auto staging = home.scratch.root.getChildFile ("run/staging");
    const juce::Array<juce::URL> items{ juce::URL (score), juce::URL (home.source.getChildFile ("dossier")) };

    // With the fourth argument false, local items are handed back as they are and the staging
    // folder isn't even created.
    auto collected = collectChosenItems (items, staging, nullptr, false, 1000);
    EXPECT_EQ (collected.files, juce::Array<juce::File> ({ score, home.source.getChildFile ("dossier") }));
    EXPECT_FALSE (staging.exists());

    // With true, files and whole folders are copied into staging, and the returned paths point to
    // the copies.
    collected = collectChosenItems (items, staging, nullptr, true, 1000000);
    ASSERT_EQ (collected.files.size(), 2);
    EXPECT_TRUE (collected.files[0].isAChildOf (staging));
    EXPECT_TRUE (collected.files[0].hasIdenticalContentTo (score));
    EXPECT_EQ (Home::listing (staging), "Menuet.mid|dossier/Gigue.mid");

    // A local file larger than the limit is staged just past it, so adding still refuses it.
    collected = collectChosenItems ({ juce::URL (score) }, staging, nullptr, true, 4);
    ASSERT_EQ (collected.files.size(), 1);
    EXPECT_EQ (collected.files[0].getSize(), 5);

    // A flag raised beforehand yields no files at all, even for local items that need no copying.
    std::atomic<bool> cancel{ true };
    EXPECT_TRUE (collectChosenItems (items, staging, &cancel, false, 1000).files.isEmpty());
}

namespace
{
/** Answers every HTTP request on the loopback interface with the same body. */
class LoopbackServer : juce::Thread
{
public:
    explicit LoopbackServer (juce::String bodyToSend)
        : juce::Thread ("loopback")
        , body (std::move (bodyToSend))
    {
        // Takes the first free port from 28300 to 28399. If none can be opened, port ends at
        // 28400, which the test checks before using it.
        for (port = 28300; port < 28400 && !socket.createListener (port, "127.0.0.1"); ++port)
        {
        }
        // Started last, once the socket listens and the body is set, because run uses both.
        startThread();
    }
    ~LoopbackServer() override
    {
        signalThreadShouldExit();
        // Closing the socket wakes the thread from its wait for a connection, which the exit
        // signal alone would not do. The thread has to end here, before socket and body are
        // destroyed.
        socket.close();
        stopThread (5000);
    }

    int port = 0;

private:
    void run() override
    {
        while (!threadShouldExit())
        {
            // Owned per round, so the connection closes at the end of each one, as the reply
            // announces.
            std::unique_ptr<juce::StreamingSocket> client (socket.waitForNextConnection());
            if (client == nullptr)
                return;
            char buffer[4096];
            // Takes what has arrived of the request and ignores it, since the reply is the same
            // for any path.
            client->read (buffer, sizeof (buffer), false);
            // The length counts characters, which equals the bytes sent as long as the body is
            // plain ASCII, like the ten digits used below.
            const auto head = "HTTP/1.0 200 OK\r\nContent-Length: " + juce::String (body.length())
                              + "\r\nConnection: close\r\n\r\n" + body;
            client->write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());
        }
    }

    juce::StreamingSocket socket;
    juce::String body;
};
} // namespace

TEST_F (ScoreAdding, UrlItemsAreStagedUnderTheirNameOrPartition)
{
    LoopbackServer server ("0123456789");
    // Without this, the requests would go to a port this server doesn't hold.
    ASSERT_LT (server.port, 28400);
    const auto base = "http://127.0.0.1:" + juce::String (server.port);
    const auto staging = home.scratch.root.getChildFile ("run/staging");

    // Two addresses without a file name must not overwrite each other. In the third, %20 becomes a
    // space and the folder part is dropped.
    const juce::Array<juce::URL> items{ juce::URL (base + "/"), juce::URL (base + "/"),
                                        juce::URL (base + "/dossier/Menuet%20bis.mid") };
    const auto collected = collectChosenItems (items, staging, nullptr, false, 4);
    EXPECT_TRUE (collected.errors.isEmpty()) << collected.errors.joinIntoString ("\n");
    EXPECT_EQ (Home::listing (staging), "Menuet bis.mid|partition|partition2");
    // At most maxBytes + 1 bytes are read.
    EXPECT_EQ (staging.getChildFile ("partition").loadFileAsString(), "01234");

    // Nothing is expected to listen on port 1, so the connection fails. The item becomes an error
    // line with only its file name, and no empty file stays in staging.
    const auto failed =
        collectChosenItems ({ juce::URL ("http://127.0.0.1:1/perdu.mid") }, staging, nullptr, false, 100);
    EXPECT_EQ (failed.errors, juce::StringArray ("Impossible de lire perdu.mid"));
    EXPECT_FALSE (staging.getChildFile ("perdu.mid").exists());
}
