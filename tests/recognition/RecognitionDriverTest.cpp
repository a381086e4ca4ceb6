#include "recognition/RecognitionDriver.h"
#include "PageFixtures.h"
#include "RecognitionFixtures.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace recognitiontest;

namespace
{
const juce::String noGrandStaff =
    mv::utf8 ("Aucune portée de piano trouvée. Il faut une partition imprimée, à deux portées "
              "(clé de sol et clé de fa), bien éclairée et prise de face.");

/** Reads with `read` one page of `systems` grand staves. */
struct Reading
{
    Reading (int systems, StandInModels::Read read, mv::OmrSource source = mv::OmrSource::printed,
             bool cameraInstalled = true)
        : models (std::move (read), true, cameraInstalled)
    {
        // recognisePages is given no models, so `models` has to be constructed before this call;
        // the member initialiser sees to that.
        ok = mv::recognisePages ({ grandStaffPage (systems) }, "Titre", source, result, error,
                                 [this] (double p) { progress.push_back (p); });
    }

    // Lives as long as the Reading, so a test can swap `read` or `cameraInstalled` and then reread
    // the same result.
    StandInModels models;
    mv::OmrResult result;
    juce::String error;
    std::vector<double> progress;
    bool ok = false;
};

/** The note starts, in order. */
std::vector<double> starts (mv::Song song)
{
    // The song is passed by value, so sorting does not reorder the caller's notes.
    song.sort();
    std::vector<double> s;
    for (const auto& note : song.notes)
        s.push_back (note.start);
    return s;
}

/** Two fixture measures, one after the other. */
const std::vector<double> twoMeasures{ 0, 0, 1, 3, 3, 4 };
} // namespace

TEST (RecognitionDriver, SystemsAreJoinedInPageOrderLeavingOutUnreadableOnes)
{
    // The second of three systems is unreadable: the score holds the first and third, numbered on.
    Reading reading (3,
                     [] (int call, juce::String& tokens, juce::String& error, const std::function<bool()>&)
                     {
                         // Calls are counted from 0, so 1 is the second system down the page.
                         if (call == 1)
                         {
                             error = "illisible";
                             return false;
                         }
                         tokens = measureTokens;
                         return true;
                     });
    ASSERT_TRUE (reading.ok) << reading.error;
    const auto& r = reading.result;
    // The failed system keeps its place in the list, with its error and no tokens; only the joined
    // score leaves it out.
    ASSERT_EQ (r.systems.size(), 3u);
    EXPECT_EQ (r.systems[1].error, "illisible");
    EXPECT_TRUE (r.systems[1].tokens.isEmpty());
    for (size_t i : { 0u, 2u })
    {
        EXPECT_TRUE (r.systems[i].error.isEmpty());
        EXPECT_EQ (r.systems[i].song.notes.size(), 3u) << "each system has a song of its own";
        EXPECT_EQ (r.systems[i].page, 0);
        EXPECT_LE (r.systems[i].image.getHeight(), 384);
    }
    EXPECT_LT (r.systems[0].area.getY(), r.systems[1].area.getY());
    EXPECT_EQ (r.stats.measures, 2);
    EXPECT_TRUE (r.musicXml.contains ("<measure number=\"1\"")
                 && r.musicXml.contains ("<measure number=\"2\""));
    EXPECT_EQ (r.song.title, "Titre");
    // One measure has notes at 0, 0 and 1. The third system's notes come 3 later, at 3, 3 and 4,
    // so the unreadable system leaves no gap in time.
    EXPECT_EQ (starts (r.song), twoMeasures) << "the third system follows the first";
    EXPECT_EQ (r.source, mv::OmrSource::printed);

    // Progress: 0.05 once the systems are found, then after each system read (none for the
    // failed one).
    const std::vector<double> expected{ 0.05, 0.05 + 0.95 / 3, 1.0 };
    // Each system is worth 0.95 / 3, so the steps are 0.05, about 0.367 and 1.0; the failed
    // system's 0.683 is the one not reported. Sizes are asserted first because the loop indexes
    // both lists.
    ASSERT_EQ (reading.progress.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (reading.progress[i], expected[i], 1e-9) << i;
}

TEST (RecognitionDriver, FailuresAndLeftOutSystems)
{
    // Every system failing keeps each one's own error and answers the joined message.
    {
        Reading all (2,
                     [] (int call, juce::String&, juce::String& error, const std::function<bool()>&)
                     {
                         // The call number in the text shows that each system keeps its own error,
                         // in order.
                         error = "faute " + juce::String (call);
                         return false;
                     });
        EXPECT_FALSE (all.ok);
        EXPECT_EQ (all.error, mv::utf8 ("Aucun système n'a pu être lu."));
        ASSERT_EQ (all.result.systems.size(), 2u);
        EXPECT_EQ (all.result.systems[0].error, "faute 0");
        EXPECT_EQ (all.result.systems[1].error, "faute 1");
    }
    // A system read as nothing is left out without an error of its own.
    {
        // Answering true with no tokens differs from failing: the system has neither an error nor
        // notes, and adds nothing to the measure count.
        Reading empty (2,
                       [] (int call, juce::String& tokens, juce::String&, const std::function<bool()>&)
                       {
                           if (call == 0)
                               tokens = measureTokens;
                           return true;
                       });
        ASSERT_TRUE (empty.ok) << empty.error;
        EXPECT_TRUE (empty.result.systems[1].error.isEmpty());
        EXPECT_TRUE (empty.result.systems[1].song.notes.empty());
        EXPECT_EQ (empty.result.stats.measures, 1);
    }
    // A cancel inside the model's reading stops at once with the model's message.
    {
        // The cancel message alone does not cancel. Without a cancel function it is an ordinary
        // failure, and the other systems are still read.
        Reading cancelled (
            3,
            [] (int call, juce::String& tokens, juce::String& error, const std::function<bool()>&)
            {
                if (call == 1)
                {
                    error = mv::utf8 ("Import annulé.");
                    return false;
                }
                tokens = measureTokens;
                return true;
            });
        EXPECT_TRUE (cancelled.ok) << "not cancelled: the failed system is skipped";

        StandInModels models (
            [] (int, juce::String&, juce::String& error, const std::function<bool()>&)
            {
                error = mv::utf8 ("Import annulé.");
                return false;
            });
        mv::OmrResult result;
        juce::String error;
        int asked = 0;
        // The first question is answered no and later ones yes, so one reading gets under way
        // before the cancel is seen.
        EXPECT_FALSE (mv::recognisePages ({ grandStaffPage (3) }, "t", mv::OmrSource::printed, result, error,
                                          {}, [&asked] { return ++asked > 1; }));
        EXPECT_EQ (error, mv::utf8 ("Import annulé."));
        EXPECT_EQ (models.calls.load(), 1) << "no system is read after a cancel";
    }
    // Pages: none, none with a grand staff, and a cancel before the first.
    {
        // The three calls share these models, so the count checked at the end shows that none of
        // them got as far as reading a system.
        StandInModels models (alwaysReads());
        mv::OmrResult result;
        juce::String error;
        EXPECT_FALSE (mv::recognisePages ({}, "t", mv::OmrSource::printed, result, error));
        EXPECT_EQ (error, mv::utf8 ("Aucune page à reconnaître."));
        EXPECT_FALSE (
            mv::recognisePages ({ grandStaffPage (0) }, "t", mv::OmrSource::printed, result, error));
        EXPECT_EQ (error, noGrandStaff);
        EXPECT_TRUE (result.systems.empty());
        // This page does have a grand staff, so it is the cancel, true from the first question,
        // that stops it.
        EXPECT_FALSE (mv::recognisePages ({ grandStaffPage (1) }, "t", mv::OmrSource::printed, result, error,
                                          {}, [] { return true; }));
        EXPECT_EQ (error, mv::utf8 ("Import annulé."));
        EXPECT_EQ (models.calls.load(), 0);
    }
}

// A camera request falls back to the printed model when the camera one is not installed, while a
// printed request stays printed even when it is.
TEST (RecognitionDriver, TheCameraModelReadsOnlyWhenInstalled)
{
    struct Case
    {
        mv::OmrSource asked;
        bool cameraInstalled;
        mv::OmrSource used;
    };
    const Case cases[] = {
        { mv::OmrSource::camera, true, mv::OmrSource::camera },
        { mv::OmrSource::camera, false, mv::OmrSource::printed },
        { mv::OmrSource::printed, true, mv::OmrSource::printed },
    };
    for (const auto& c : cases)
    {
        Reading reading (1, alwaysReads(), c.asked, c.cameraInstalled);
        ASSERT_TRUE (reading.ok) << reading.error;
        EXPECT_EQ (reading.result.source, c.used);
        // Exactly one entry: the model that was not chosen is not loaded either.
        EXPECT_EQ (reading.models.loadedSources(), std::vector<mv::OmrSource>{ c.used });
    }
}

TEST (RecognitionDriver, AFailedRereadLeavesTheResultUntouched)
{
    Reading reading (2, alwaysReads());
    ASSERT_TRUE (reading.ok);
    auto& result = reading.result;
    // The reading succeeded, so this planted text can only survive if a failed reread writes
    // nothing back to the systems.
    result.systems[1].error = "vu avant";
    const auto before = result.musicXml;

    // Every system failing, then the camera model missing: nothing changes.
    reading.models.read = [] (int, juce::String&, juce::String& error, const std::function<bool()>&)
    {
        error = "non";
        return false;
    };
    juce::String error;
    EXPECT_FALSE (mv::rereadOmrResult (result, mv::OmrSource::camera, "t", error));
    EXPECT_EQ (error, mv::utf8 ("Aucun système n'a pu être lu."));
    // Unlike a first recognition, a reread with the camera model missing fails and does not fall
    // back to the printed one.
    reading.models.cameraInstalled = false;
    EXPECT_FALSE (mv::rereadOmrResult (result, mv::OmrSource::camera, "t", error));
    EXPECT_EQ (error, mv::utf8 ("Le modèle « photo » n'est pas installé."));
    EXPECT_EQ (result.source, mv::OmrSource::printed);
    EXPECT_EQ (result.systems[1].error, "vu avant");
    EXPECT_EQ (result.systems[0].tokens, measureTokens);
    EXPECT_EQ (result.musicXml, before);

    // A reread that works replaces everything, keeping the pictures.
    reading.models.cameraInstalled = true;
    // The camera model is installed again and reading works, so the same result can now be
    // replaced; the planted error must go with the old reading.
    reading.models.read = alwaysReads();
    const auto picture = result.systems[1].image;
    std::vector<double> progress;
    EXPECT_TRUE (mv::rereadOmrResult (result, mv::OmrSource::camera, "t", error,
                                      [&] (double p) { progress.push_back (p); }));
    EXPECT_EQ (result.source, mv::OmrSource::camera);
    EXPECT_TRUE (result.systems[1].error.isEmpty());
    // Images compare equal only when they share the same pixel data, so this shows the picture was
    // kept, not copied or cut out anew.
    EXPECT_EQ (result.systems[1].image, picture);
    // Two systems give 1/2 and 2/2, without the 0.05 that finding the systems takes in a first
    // recognition.
    EXPECT_EQ (progress, (std::vector<double>{ 0.5, 1.0 })) << "no page share in a reread";
}

TEST (RecognitionDriver, SongFromKeptSystems)
{
    Reading reading (3, alwaysReads());
    ASSERT_TRUE (reading.ok);
    auto& systems = reading.result.systems;
    // The system still holds the notes it was read with, so it is the error alone that must keep
    // it out of the song.
    systems[1].error = "illisible";

    mv::Song song;
    juce::String error;
    // Null entries are allowed and skipped. The pointers lead into `reading.result.systems`, which
    // must not be resized meanwhile.
    ASSERT_TRUE (mv::songFromKeptSystems ({ &systems[0], nullptr, &systems[1], &systems[2] },
                                          mv::utf8 ("Gardé"), song, error))
        << error;
    EXPECT_EQ (song.title, mv::utf8 ("Gardé"));
    // Systems 0 and 2 remain, giving the same starts as two measures in a row.
    EXPECT_EQ (starts (song), twoMeasures);

    // With only a failed system and a null there is nothing to join. The 6 notes checked below are
    // the 2 × 3 from the call before.
    EXPECT_FALSE (mv::songFromKeptSystems ({ &systems[1], nullptr }, "t", song, error));
    EXPECT_EQ (error, mv::utf8 ("Aucun système lu."));
    EXPECT_EQ (song.notes.size(), 6u) << "the song is left as it was";
}
