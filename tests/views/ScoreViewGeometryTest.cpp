// The staff score's page on real music: every shipped piece, the built-in songs and the
// engraving fixtures, at several moments, with names below and above: nothing of a note leaves
// the view, labels (chord row, marks, the waiting hint) meet neither each other nor the notes,
// and note names cross no head.

#include "ViewTestSupport.h"

#include "i18n/Translation.h"
#include "library/SongFiles.h"
#include "notation/ScoreSpacing.h"
#include "song/BuiltInSongs.h"
#include "text/ScriptText.h"
#include "views/ScoreBadge.h"
#include "views/ScoreView.h"
#include "viewshot/ViewKinds.h"
#include "viewshot/ViewScene.h"

#include <gtest/gtest.h>

namespace
{
std::vector<std::pair<juce::String, mv::Song>> realMusic()
{
    std::vector<std::pair<juce::String, mv::Song>> songs;
    const auto add = [&] (const juce::File& file)
    {
        mv::Song song;
        juce::String error;
        if (mv::loadSongFile (file, song, error))
            songs.emplace_back (file.getFileName(), std::move (song));
        else
            ADD_FAILURE() << file.getFullPathName() << ": " << error;
    };
    const juce::File source (QP_SOURCE_DIR);
    for (const auto& file : source.getChildFile ("Resources/Bibliotheque")
                                .findChildFiles (juce::File::findFiles, true, "*.luam"))
        add (file);
    for (const auto& file :
         source.getChildFile ("tests/notation/fixtures").findChildFiles (juce::File::findFiles, false, "*"))
        add (file);
    for (auto& song : mv::builtInSongs())
        songs.emplace_back (song.title, std::move (song));
    return songs;
}

/** Boxes that may touch along an edge but not overlap: a pixel of slack for anti-aliasing. */
bool overlap (juce::Rectangle<float> a, juce::Rectangle<float> b)
{
    return a.reduced (0.5f).intersects (b.reduced (0.5f));
}
} // namespace

TEST (ScoreViewGeometry, RealMusicStaysInViewAndLabelsAvoidTheNotes)
{
    for (const auto& [name, song] : realMusic())
        for (const int namesPlace : { 0, 1 })
            for (const double fraction : { 0.0, 0.4, 0.8 })
            {
                const double length = song.lengthInBeats();
                mv::ViewSceneSettings settings;
                settings.beat = std::floor (length * fraction);
                settings.score.accidentals = 1;
                settings.score.namesPlace = namesPlace;
                SCOPED_TRACE (name.toStdString() + " at beat " + std::to_string (settings.beat)
                              + (namesPlace == 1 ? ", names above" : ", names below"));
                mv::ViewScene scene (song, settings);
                auto view = mv::buildScoreView (scene, 1280, 560);
                mv::ScoreView::Drawn drawn;
                view->record = &drawn;
                juce::Image image (juce::Image::RGB, 1280, 560, true);
                juce::Graphics g (image);
                view->paintEntireComponent (g, false);

                // What the margin does not cover.
                const float left = view->computeLayout().noteLeft;
                for (auto* boxes : { &drawn.heads, &drawn.chords, &drawn.names, &drawn.labels, &drawn.rests })
                    boxes->erase (std::remove_if (boxes->begin(), boxes->end(),
                                                  [left] (const auto& box)
                                                  { return box.getRight() <= left; }),
                                  boxes->end());
                const auto height = (float) view->getHeight();
                const auto inView = [&] (juce::Rectangle<float> box)
                { return box.getY() >= -0.5f && box.getBottom() <= height + 0.5f; };
                for (const auto& box : drawn.chords)
                    EXPECT_TRUE (inView (box)) << "a chord out of view: " << box.toString();
                for (const auto& box : drawn.names)
                    EXPECT_TRUE (inView (box)) << "a name out of view: " << box.toString();
                // Nothing under the score badge's band: neither notes nor labels and the hint
                // (the badge ends 44 px down).
                for (const auto& box : drawn.chords)
                    EXPECT_GE (box.getY(), 48.0f - 0.5f)
                        << "a chord under the score badge: " << box.toString();
                for (const auto& box : drawn.labels)
                    EXPECT_GE (box.getY(), 44.0f) << "a label under the score badge: " << box.toString();

                for (size_t i = 0; i < drawn.labels.size(); ++i)
                {
                    for (size_t j = i + 1; j < drawn.labels.size(); ++j)
                        EXPECT_FALSE (overlap (drawn.labels[i], drawn.labels[j]))
                            << "labels meet: " << drawn.labels[i].toString() << " and "
                            << drawn.labels[j].toString();
                    for (const auto& chord : drawn.chords)
                        EXPECT_FALSE (overlap (drawn.labels[i], chord))
                            << "a label over the notes: " << drawn.labels[i].toString();
                    for (const auto& box : drawn.names)
                        EXPECT_FALSE (overlap (drawn.labels[i], box)) << "a label over a name";
                }
                for (const auto& box : drawn.names)
                    for (const auto& head : drawn.heads)
                        EXPECT_FALSE (overlap (box, head)) << "a name across a head: " << box.toString();
                for (const auto& rest : drawn.rests)
                    for (const auto& head : drawn.heads)
                        EXPECT_FALSE (overlap (rest, head)) << "a rest over a head: " << rest.toString();
            }
}

TEST (ScoreViewGeometry, ShortNotesWidenTheBeatAndQuarterExercisesKeepIt)
{
    // Sixteenths in view: 7 steps each, 28 a beat. Quarters: the usual 9 steps.
    for (const auto& [length, steps] :
         { std::pair (1.0, 9.0f), std::pair (0.5, 14.0f), std::pair (0.25, 28.0f) })
    {
        mv::Song song;
        for (int i = 0; i < 64; ++i)
            song.notes.push_back ({ i * length, length, 60 + i % 8, 0 });
        mv::ViewScene scene (song, {});
        auto view = mv::buildScoreView (scene, 1280, 560);
        const auto layout = view->computeLayout();
        EXPECT_FLOAT_EQ (layout.pixelsPerBeat, steps * layout.step) << length;
    }
}

TEST (ScoreViewGeometry, NotesFarFromTheStavesShrinkTheStaffRatherThanLeaveTheView)
{
    // C7 and A0 in view: the staff gets smaller than its usual size, and both stay inside.
    mv::Song song;
    song.notes.push_back ({ 0.0, 1.0, 96, 0 });
    song.notes.push_back ({ 1.0, 1.0, 21, 1 });
    mv::ViewScene scene (song, {});
    auto view = mv::buildScoreView (scene, 1280, 560);
    mv::ScoreView::Drawn drawn;
    view->record = &drawn;
    const auto plain = mv::scorenotation::computeLayout (1280.0f, 560.0f, false, 0, 0);
    EXPECT_LT (view->computeLayout().step, plain.step);
    viewtest::snapshotAndKeep (*view);
    ASSERT_EQ (drawn.chords.size(), 2u);
    for (const auto& box : drawn.chords)
        EXPECT_TRUE (box.getY() >= 0.0f && box.getBottom() <= 560.0f) << box.toString();
}

TEST (ScoreViewGeometry, AShortViewKeepsTheWaitingHintAndEveryNameWholeInside)
{
    // The staff score above the falling notes on the main screen ("both"): 184 px high under the
    // score badge, the smallest step and the names' smallest font. In every language whose names
    // or hint are long or wide, each text lies inside the view and reads whole.
    const juce::File source (QP_SOURCE_DIR);
    const juce::File pieces = source.getChildFile ("Resources/Bibliotheque/morceaux");
    for (const char* piece : { "mozart-marche-turque.luam", "joplin-the-entertainer.luam" })
    {
        mv::Song song;
        juce::String error;
        ASSERT_TRUE (mv::loadSongFile (pieces.getChildFile (piece), song, error)) << error;
        for (const char* language : { "fr", "en", "ru", "ja", "ar" })
            for (const double beat : { 5.0, 24.0 })
            {
                ASSERT_TRUE (mv::i18n::setLanguage (language));
                SCOPED_TRACE (juce::String (piece) + ", " + language + ", beat " + juce::String (beat));
                mv::ViewSceneSettings settings;
                settings.beat = beat;
                settings.score.accidentals = 1;
                mv::ViewScene scene (song, settings);
                ASSERT_TRUE (scene.lesson.waiting);
                auto view = mv::buildScoreView (scene, 984, 184);
                mv::ScoreView::Drawn drawn;
                view->record = &drawn;
                juce::Image image (juce::Image::RGB, 984, 184, true);
                juce::Graphics g (image);
                view->paintEntireComponent (g, false);

                const float left = view->computeLayout().noteLeft;
                bool hint = false;
                for (const auto& text : drawn.texts)
                {
                    hint = hint || text.text.startsWith (mv::i18n::translate ("Joue : ").trim());
                    // Behind the margin, or coming in at the right with its note.
                    if (text.box.getRight() <= left || text.box.getRight() > 984.0f)
                        continue;
                    EXPECT_GE (text.box.getY(), -0.5f) << text.text << " above the view";
                    EXPECT_LE (text.box.getBottom(), 184.5f) << text.text << " below the view";
                    EXPECT_GE (text.box.getHeight(), text.font.getHeight() - 0.01f) << text.text;
                    EXPECT_TRUE (mv::text::fitsUncut (text.font, text.text,
                                                      text.box.getSmallestIntegerContainer(), 1, 1.0f))
                        << text.text << " cut in " << text.box.toString();
                }
                EXPECT_TRUE (hint) << "no waiting hint";
            }
    }
    mv::i18n::setLanguage ("fr");
}
