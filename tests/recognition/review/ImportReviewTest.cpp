// The import review and its system rows, drawn without a display through
// createComponentSnapshot: geometry, texts and a few pixel probes.

#include "recognition/review/ImportReview.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "look/StudioLookAndFeel.h"
#include "look/Theme.h"
#include "recognition/RecognitionFixtures.h"
#include "recognition/model/OmrWorkers.h"

#include <gtest/gtest.h>

using namespace recognitiontest;

namespace
{
/** A grey picture of one value. */
juce::Image greyPicture (int width, int height, juce::uint8 value)
{
    // The last argument leaves the new pixels uncleared, so the loop below has to write each of
    // them. A single-channel image takes one byte per pixel, which is why filling width bytes
    // covers a row.
    juce::Image picture (juce::Image::SingleChannel, width, height, false);
    // Rows are reached through getLinePointer because a row's stride in memory may be wider than
    // its pixels.
    juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        std::fill_n (data.getLinePointer (y), width, value);
    return picture;
}

// Notes are written in the tests as start beat, length in beats, MIDI pitch and, where it matters,
// the hand: 0 for the right, 1 for the left.
mv::Song songOf (std::vector<mv::SongNote> notes, int beatsInBar = 4)
{
    mv::Song song;
    song.notes = std::move (notes);
    song.beatsInBar = beatsInBar;
    return song;
}

// Builds a system by hand, without running a model. The default picture is black, 600 by 192,
// which reaches the height cap of 160 in a row 800 wide. Pass an empty image for a system without
// a picture.
mv::FoundSystem systemWith (mv::Song song, juce::Image image = greyPicture (600, 192, 0),
                            juce::String error = {})
{
    mv::FoundSystem s;
    s.image = image;
    s.song = std::move (song);
    s.error = std::move (error);
    if (error.isEmpty() && !s.song.notes.empty())
        s.tokens = measureTokens;
    return s;
}

// Renders at scale 1 over the local bounds, so a pixel of the image has the same coordinates as in
// the component. The probes below depend on that.
juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

/** Writes the image into the folder named by QP_SNAPSHOT_DIR, when it is set. */
void keepSnapshot (const juce::Image& image, const juce::String& name)
{
    // Without the variable nothing is written, so an ordinary run leaves no files behind.
    const auto folder = juce::SystemStats::getEnvironmentVariable ("QP_SNAPSHOT_DIR", {});
    if (folder.isEmpty())
        return;
    juce::FileOutputStream out (juce::File (folder).getChildFile (name));
    // A juce::FileOutputStream on an existing file starts at its end. Going back to 0 and
    // truncating makes a second run replace the old PNG instead of appending to it.
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** True when the pixel is within 3 levels of the colour on every channel. */
bool near (juce::Colour a, juce::Colour b)
{
    // The channels are bytes promoted to int before the subtraction, so a negative difference is
    // handled by abs. Alpha is not compared, so a transparent black pixel counts as black.
    return std::abs (a.getRed() - b.getRed()) <= 3 && std::abs (a.getGreen() - b.getGreen()) <= 3
           && std::abs (a.getBlue() - b.getBlue()) <= 3;
}

// Counts the pixels of the area that near accepts for the colour. Right and bottom edges are
// exclusive. Tests compare the count with a low threshold rather than an exact number, because
// antialiased glyphs and shapes hold many blended pixels.
int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += near (image.getPixelAt (x, y), colour) ? 1 : 0;
    return n;
}

/** The review's warning boxes, recorded. */
struct Warnings
{
    // The prompt is a replaceable function shared by all reviews, so this must be constructed
    // before the action expected to warn. The lambda captures this, so the object has to stay
    // where it is while it is installed.
    Warnings()
    {
        mv::ImportReview::warningPrompt() = [this] (const juce::String& t, const juce::String& m)
        { shown.push_back (t + " | " + m); };
    }
    // Takes the lambda out again, since it would otherwise point at a destroyed recorder when a
    // later test warns.
    ~Warnings() { mv::ImportReview::warningPrompt() = {}; }
    std::vector<juce::String> shown;
};

// The expected texts are written in French, so the language is set before each test. Some tests
// switch to other languages, and TearDown puts French back even when one of them stops at a failed
// assertion.
struct ImportReviewTest : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (mv::i18n::setLanguage ("fr")); }
    void TearDown() override { mv::i18n::setLanguage ("fr"); }
};

/** A result of three systems read by the stand-in, the second unreadable. */
mv::OmrResult threeSystems (StandInModels& models)
{
    // Calls are numbered from 0, one per system: call 0 reads, call 1 fails, call 2 reads. The
    // modulo repeats the pattern, so call 4 would fail as well.
    models.read = [] (int call, juce::String& tokens, juce::String& error, const std::function<bool()>&)
    {
        if (call % 3 == 1)
        {
            error = "trop flou";
            return false;
        }
        tokens = measureTokens;
        return true;
    };
    // Runs the real recognition on one page holding three systems, so the result has the title,
    // source and systems a review would receive from an import. One unreadable system does not
    // make the whole call fail.
    mv::OmrResult result;
    juce::String error;
    EXPECT_TRUE (mv::recognisePages ({ grandStaffPage (3) }, "Valse", mv::OmrSource::printed, result, error))
        << error;
    // Puts back a reader that succeeds, so that a reread started later by a test can read the
    // second system too.
    models.read = alwaysReads();
    return result;
}
} // namespace

TEST_F (ImportReviewTest, RowsShowTheirSystemsState)
{
    // A row has three states. With notes it starts kept; with no notes it starts dropped but can
    // still be switched on; with an error it is dropped and its toggle is disabled.
    struct Case
    {
        const char* name;
        mv::FoundSystem system;
        bool on, enabled;
        juce::Colour messageColour; // drawn in the notes area
    };
    const mv::Song melody = songOf ({ { 0, 1, 64 }, { 1, 1, 67 } });
    const Case cases[] = {
        { "read", systemWith (melody), true, true, mv::theme::accent },
        { "no notes", systemWith ({}), false, true, mv::theme::danger },
        { "unreadable", systemWith ({}, greyPicture (600, 192, 0), "trop flou"), false, false,
          mv::theme::danger },
    };
    for (const auto& c : cases)
    {
        // The index passed is 1 and the button says 2, as both system and page numbers are shown
        // counting from one.
        mv::ImportReview::SystemRow row (c.system, 1, {});
        // 600 by 192 scaled to 800 wide would be 256 high, but is capped at 160. The row is
        // therefore 160 + 170 = 330 high.
        row.setSize (800, mv::ImportReview::SystemRow::pictureHeight (c.system.image, 800) + 170);
        EXPECT_EQ (row.keepToggle.getButtonText(), "Garder le système 2 (page 1)") << c.name;
        EXPECT_EQ (row.keepToggle.getToggleState(), c.on) << c.name;
        EXPECT_EQ (row.keepToggle.isEnabled(), c.enabled) << c.name;
        EXPECT_EQ (row.keepToggle.getBounds(), juce::Rectangle<int> (0, 2, 800, 26));
        const auto image = snapshot (row);
        // The toggle strip takes the first 30 pixels and the picture the next 160, so the notes or
        // the message are drawn from y = 190 to the bottom at 330. Looking only there keeps the
        // toggle and the picture out of the count.
        EXPECT_GT (countColour (image, { 0, 30 + 160, 800, 140 }, c.messageColour), 20) << c.name;
    }
}

TEST_F (ImportReviewTest, PicturesAreProportionalCappedAndDimmedWhenDropped)
{
    // The height follows the width: 2000 by 200 at 800 wide gives 80. 600 by 384 would give 512
    // and stops at the cap of 160. A null image takes no height at all.
    EXPECT_EQ (mv::ImportReview::SystemRow::pictureHeight (greyPicture (2000, 200, 0), 800), 80);
    EXPECT_EQ (mv::ImportReview::SystemRow::pictureHeight (greyPicture (600, 384, 0), 800), 160);
    EXPECT_EQ (mv::ImportReview::SystemRow::pictureHeight ({}, 800), 0);

    // A black picture on paper: full black when kept, 35 % of it over the paper when dropped.
    int changes = 0;
    const auto system = systemWith (songOf ({ { 0, 1, 64 } }), greyPicture (1600, 100, 0));
    mv::ImportReview::SystemRow row (system, 0, [&changes] { ++changes; });
    // 1600 by 100 at 800 wide is 50 high, so the picture covers rows 30 to 79 and the probe at y =
    // 55 falls in its middle.
    row.setSize (800, 50 + 170);
    EXPECT_TRUE (near (snapshot (row).getPixelAt (400, 55), juce::Colours::black));
    // triggerClick only posts a message; the toggle changes and the callback runs once the
    // dispatch loop has turned. Probing before that would still see the undimmed picture.
    row.keepToggle.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (near (snapshot (row).getPixelAt (400, 55),
                       mv::theme::paper.interpolatedWith (juce::Colours::black, 0.35f)));

    // Grey and colour pictures alike become RGB copies of their grey.
    auto grey = systemWith ({}, greyPicture (4, 2, 200));
    // The source has a single channel, where 200 is the stored value. The display copy must spread
    // it over red, green and blue to look grey.
    EXPECT_EQ (mv::ImportReview::SystemRow (grey, 0, {}).displayImage().getPixelAt (1, 1),
               juce::Colour (200, 200, 200));
    juce::Image rgb (juce::Image::RGB, 4, 2, false);
    rgb.clear (rgb.getBounds(), juce::Colour (90, 90, 90));
    auto colour = systemWith ({}, rgb);
    mv::ImportReview::SystemRow colourRow (colour, 0, {});
    EXPECT_EQ (colourRow.displayImage().getFormat(), juce::Image::RGB);
    EXPECT_TRUE (near (colourRow.displayImage().getPixelAt (0, 0), juce::Colour (90, 90, 90)));
}

TEST_F (ImportReviewTest, NotesSitOnTheirStavesWithBarLinesAndLedgerLines)
{
    // 430 is chosen so that the music gets 430 - 30 - 12 = 388 pixels, the figure used for the
    // scale below.
    const juce::Rectangle<int> area (0, 0, 430, 120);
    const auto draw = [&area] (const mv::FoundSystem& system)
    {
        // paintNotes is called directly on an image of the area's size, so the probed rows are
        // counted from the top of the notes area, without toggle strip or picture.
        juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (mv::theme::paper);
        mv::ImportReview::SystemRow (system, 0, {}).paintNotes (g, area);
        return image;
    };
    // staffLeft 30, noteLeft 36, (430 - 30 - 12) / length pixels per beat.
    const auto barLineColour = mv::theme::paper.interpolatedWith (mv::theme::faintInk, 0.6f);
    // Draws one E4 lasting the given length in bars of three beats, then looks for a line at beats
    // 3, 6, 9 and 12. With length 7 the scale is about 55.4, so beat 3 is at x = 202 and beat 6 at
    // x = 368. Beats past the end fall outside the image and do not match.
    const auto barsAt = [&] (double length, std::vector<double> beats)
    {
        // Between the staves (rows 45 to 67) only bar lines are drawn; the notes sit on E4.
        const auto image = draw (systemWith (songOf ({ { 0, length, 64 } }, 3)));
        const double scale = 388.0 / length;
        std::vector<double> found;
        for (int k = 1; k < 5; ++k)
            if (near (image.getPixelAt ((int) (k * 3 * scale + 36), 56), barLineColour))
                found.push_back (k * 3);
        EXPECT_EQ (found, beats) << length;
    };
    barsAt (7, { 3, 6 });
    // Beat 6 would be at x = 424, still inside the image, but it is the end of the music: a bar
    // line is drawn only between bars, not after the last one.
    barsAt (6, { 3 });

    // Middle C and A5 in the right hand, C4 in the left: one ledger line each, beside the head.
    const auto image = draw (systemWith (songOf ({ { 0, 1, 60, 0 }, { 1, 1, 81, 0 }, { 2, 1, 60, 1 } })));
    const double scale = 388.0 / 3;
    // Positions are rows counted from each staff's bottom line, 44 for the right hand and 100 for
    // the left. Lines are 8 pixels apart, so one step of the scale is 4 pixels.
    struct Probe
    {
        const char* name;
        double beat;
        int head, ledger, noLedger;
        juce::Colour colour;
    };
    // E4 is on row 44, so middle C, two steps lower, is on 52. A5 lies two steps above the top
    // line on row 12, at 4. On the lower staff the bottom line is G2, which puts C4 ten steps
    // higher, at 100 - 40 = 60. The hand picks the staff and the colour, so the same pitch 60
    // appears in two places.
    const Probe probes[] = {
        { "middle C", 0, 44 + 8, 44 + 8, 44 + 16, mv::theme::accent },
        { "A5", 1, 44 - 40, 44 - 40, 44 - 36, mv::theme::accent },
        { "left-hand C4", 2, 100 - 40, 100 - 40, 100 - 48, mv::theme::success },
    };
    for (const auto& p : probes)
    {
        // The scale is about 129.3 pixels per beat, which gives 36, 165 and 294 for beats 0, 1 and
        // 2. Six pixels further left the ledger line sticks out from under the head and can be
        // probed by itself.
        const int cx = (int) (p.beat * scale + 36);
        EXPECT_TRUE (near (image.getPixelAt (cx, p.head), p.colour)) << p.name;
        EXPECT_TRUE (near (image.getPixelAt (cx - 6, p.ledger), mv::theme::faintInk)) << p.name;
        EXPECT_TRUE (near (image.getPixelAt (cx - 6, p.noLedger), mv::theme::paper)) << p.name;
    }

    // Without a picture the notes start 8 pixels below the toggle strip: the upper staff's top
    // line at 30 + 8 + 12.
    auto pictureless = systemWith (songOf ({ { 0, 1, 64 } }), {});
    mv::ImportReview::SystemRow row (pictureless, 0, {});
    row.setSize (600, 170);
    const auto rowImage = snapshot (row);
    // Row 50 is the line itself and row 49 the paper just above it, so a shift of one pixel in
    // either direction fails the test.
    EXPECT_TRUE (near (rowImage.getPixelAt (300, 50), mv::theme::faintInk));
    EXPECT_TRUE (near (rowImage.getPixelAt (300, 49), mv::theme::paper));
}

TEST_F (ImportReviewTest, LayoutAndTheRereadButton)
{
    for (const bool camera : { false, true })
    {
        // The last argument says whether the camera model is there. The reread button is offered
        // only when it is, since the pages were first read with the printed model.
        StandInModels models (alwaysReads(), true, camera);
        auto result = threeSystems (models);
        mv::ImportReview review (std::move (result), {}, {});
        // The layout keeps a margin of 12: fields and buttons on the right end at 888, and the
        // bottom row of buttons ends at 668 of 680.
        EXPECT_EQ (review.getBounds(), juce::Rectangle<int> (0, 0, 900, 680));
        EXPECT_EQ (review.titleLabel.getBounds(), juce::Rectangle<int> (12, 12, 60, 28));
        EXPECT_EQ (review.titleEditor.getBounds(), juce::Rectangle<int> (72, 12, 816, 28));
        EXPECT_EQ (review.titleEditor.getText(), "Valse");
        EXPECT_EQ (review.tempoSlider.getBounds(), juce::Rectangle<int> (72, 46, 240, 28));
        EXPECT_EQ (review.octaveLeftBox.getBounds(),
                   juce::Rectangle<int> (72 + 240 + 12 + 150 + 60 + 12 + 160 + 64 + 6, 46, 64, 28));
        EXPECT_EQ (review.rereadButton.getBounds(), juce::Rectangle<int> (608, 80, 280, 28));
        EXPECT_EQ (review.cancelButton.getBounds(), juce::Rectangle<int> (778, 632, 110, 36));
        EXPECT_EQ (review.addButton.getBounds(), juce::Rectangle<int> (550, 632, 220, 36));
        EXPECT_EQ (review.summaryLabel.getBounds(), juce::Rectangle<int> (12, 632, 530, 36));
        EXPECT_EQ (review.rowsViewport.getBounds(), juce::Rectangle<int> (12, 116, 876, 508));
        EXPECT_FALSE (review.editButton.isVisible());
        EXPECT_EQ (review.rereadButton.isVisible(), camera);
        EXPECT_EQ (review.rereadButton.getButtonText(), mv::utf8 ("Relire avec le modèle « photo »"));
        EXPECT_EQ (review.modelLabel.getText(), mv::utf8 ("Lu par le modèle « imprimé »."));

        // Rows: the children of the viewed component, proportional pictures, 180 apart plus
        // their picture.
        ASSERT_EQ (review.rowsViewport.getViewedComponent()->getNumChildComponents(), 3);
        // The rows leave room for the vertical scroll bar and 4 more pixels, so their width has to
        // be derived from the viewport and cannot be a constant.
        const int w = 876 - review.rowsViewport.getScrollBarThickness() - 4;
        const auto& first = *review.rows[0];
        const int h = mv::ImportReview::SystemRow::pictureHeight (first.foundSystem().image, w);
        EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, w, h + 170));
        // A row is its picture's height plus 170, followed by a gap of 10, which makes the step h
        // + 180.
        EXPECT_EQ (review.rows[1]->getY(), h + 180);
        // The holder is at least as high as the viewport, even when the rows would need less.
        EXPECT_EQ (review.rowsHolder.getHeight(), std::max (508, 3 * (h + 180)));

        // The edit button takes its place from the summary: 200 pixels plus a gap of 8 leave 530 -
        // 208 = 322 for the text.
        review.showEditButton (true);
        EXPECT_EQ (review.editButton.getBounds(), juce::Rectangle<int> (342, 632, 200, 36));
        EXPECT_EQ (review.summaryLabel.getBounds(), juce::Rectangle<int> (12, 632, 322, 36));

        const auto image = snapshot (review);
        EXPECT_TRUE (near (image.getPixelAt (4, 4), mv::theme::panelBackground));
    }
}

TEST_F (ImportReviewTest, TheSummaryCountsKeptNotesAndUnreadableSystems)
{
    StandInModels models (alwaysReads());
    for (const char* language : { "fr", "en" })
    {
        // The language is chosen before the review is built, so that its texts are made in it.
        ASSERT_TRUE (mv::i18n::setLanguage (language));
        mv::ImportReview review (threeSystems (models), {}, {});
        review.showEditButton (true);
        EXPECT_TRUE (review.addButton.isEnabled());
        EXPECT_FALSE (review.rows[1]->keepToggle.isEnabled());
        // The clicks are only queued here, so isKept still gives the starting state throughout the
        // loop. The two readable systems are clicked and the second, already dropped, is left
        // alone.
        for (const auto& row : review.rows)
            if (row->isKept())
                row->keepToggle.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_FALSE (review.addButton.isEnabled());
        EXPECT_FALSE (review.editButton.isEnabled());
        // Zero takes the singular in French and the plural in English, so the pair checks that
        // each language applies its own plural rule. The unreadable system is counted whether or
        // not others are kept.
        const auto expected = juce::String (language) == "fr"
                                  ? mv::utf8 ("0 système gardé sur 3, 0 note, 1 illisible. Vérifiez les "
                                              "notes : la lecture automatique peut se tromper.")
                                  : mv::utf8 ("0 systems kept out of 3, 0 notes, 1 unreadable. Check the "
                                              "notes: automatic reading can make mistakes.");
        EXPECT_EQ (review.summaryLabel.getText(), expected) << language;

        // Keeping a single system is enough to enable adding again. The count of 3 notes covers
        // the kept system only.
        review.rows[2]->keepToggle.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_TRUE (review.addButton.isEnabled());
        EXPECT_TRUE (review.summaryLabel.getText().startsWith (
            juce::String (language) == "fr" ? mv::utf8 ("1 système gardé sur 3, 3 notes, 1 illisible")
                                            : "1 system kept out of 3, 3 notes, 1 unreadable"))
            << review.summaryLabel.getText();
    }
}

TEST_F (ImportReviewTest, SettingsApplyToTheSong)
{
    // The settings are given in the order title, tempo, beats, right-hand octaves, left-hand
    // octaves. The expected pitches are listed in the order of the song's notes.
    struct Case
    {
        const char* name;
        mv::ImportReview::Settings settings;
        juce::String title;
        double tempo;
        int beats;
        std::vector<int> pitches; // right 60, right 120, left 48, left 5
    };
    // Shifts move by 12 per octave and are clamped to 0 to 127: 120 + 24 stops at 127 and 5 - 12
    // at 0. The tempo is held between 10 and 400, so 5 becomes 10 and 500 becomes 400. Beats are
    // at least 1, and an empty title leaves the song's own in place.
    const Case cases[] = {
        { "shifts", { "Nouveau", 220, 3, 2, -1 }, "Nouveau", 220, 3, { 84, 127, 36, 0 } },
        { "empty title", { "", 30, 1, 0, 0 }, "Ancien", 30, 1, { 60, 120, 48, 5 } },
        { "limits", { "t", 500, 0, -2, 2 }, "t", 400, 1, { 36, 96, 72, 29 } },
        { "slow", { "t", 5, 12, 0, 0 }, "t", 10, 12, { 60, 120, 48, 5 } },
    };
    for (const auto& c : cases)
    {
        auto song = songOf ({ { 0, 1, 60, 0 }, { 1, 1, 120, 0 }, { 2, 1, 48, 1 }, { 3, 1, 5, 1 } });
        song.title = "Ancien";
        mv::ImportReview::applySettings (song, c.settings);
        EXPECT_EQ (song.title, c.title) << c.name;
        EXPECT_EQ (song.tempo, c.tempo) << c.name;
        EXPECT_EQ (song.beatsInBar, c.beats) << c.name;
        std::vector<int> pitches;
        for (const auto& note : song.notes)
            pitches.push_back (note.pitch);
        EXPECT_EQ (pitches, c.pitches) << c.name;
    }

    // What the fields give: the title trimmed, the octave boxes −2 to +2.
    StandInModels models (alwaysReads());
    mv::ImportReview review (threeSystems (models), {}, {});
    EXPECT_EQ (review.octaveRightBox.getItemText (4), "+2");
    EXPECT_EQ (
        review.octaveRightBox.getTooltip(),
        mv::utf8 ("Décaler d'une octave les notes de cette main (si le modèle s'est trompé d'octave)"));
    EXPECT_EQ (review.beatsBox.getSelectedId(), 3);
    review.titleEditor.setText ("  Menuet ");
    review.tempoSlider.setValue (220);
    // Item ids run from 1 to 5 because JUCE keeps id 0 for no selection. The shift is the id minus
    // 3: id 5 gives +2 and id 2 gives -1.
    review.octaveRightBox.setSelectedId (5);
    review.octaveLeftBox.setSelectedId (2);
    const auto s = review.readSettings();
    EXPECT_EQ (s.title, "Menuet");
    EXPECT_EQ (s.tempo, 220);
    EXPECT_EQ (s.beatsPerBar, 3);
    EXPECT_EQ (s.octaveRight, 2);
    EXPECT_EQ (s.octaveLeft, -1);
}

TEST_F (ImportReviewTest, AcceptingHandsOverOneSongOrWarns)
{
    StandInModels models (alwaysReads());
    Warnings warnings;
    std::vector<mv::Song> added, edited;
    int cancels = 0;
    {
        // The block ends the review's life inside the test, as closing without a song handed over
        // is noticed only when it is destroyed.
        mv::ImportReview review (
            threeSystems (models), [&] (mv::Song s) { added.push_back (std::move (s)); }, [&] { ++cancels; });
        review.onEdit = [&] (mv::Song s) { edited.push_back (std::move (s)); };
        review.showEditButton (true);

        // The toggles are changed without notification, so the buttons are not refreshed and
        // accept is reached with nothing kept. It must do its own check, warn, and hand over no
        // song.
        for (const auto& row : review.rows)
            if (row->isKept())
                row->keepToggle.setToggleState (false, juce::dontSendNotification);
        review.accept (false);
        EXPECT_EQ (warnings.shown,
                   std::vector<juce::String>{ mv::utf8 ("Importer une partition | Aucun système lu.") });
        EXPECT_TRUE (added.empty());

        review.rows[2]->keepToggle.setToggleState (true, juce::dontSendNotification);
        // An empty title field falls back on the title from the recognition, which is why the
        // edited song is still called Valse.
        review.titleEditor.setText ("");
        // Id 4 is one octave up for the left hand: the first note, C3 or 48, arrives as 60.
        review.octaveLeftBox.setSelectedId (4);
        review.editButton.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    EXPECT_EQ (cancels, 0) << "a song was handed over";
    ASSERT_EQ (edited.size(), 1u);
    EXPECT_TRUE (added.empty());
    EXPECT_EQ (edited[0].title, "Valse");
    EXPECT_EQ (edited[0].notes.size(), 3u);
    EXPECT_EQ (edited[0].notes.front().pitch, 60) << "C3 an octave up";

    {
        // Destroying a review that handed over nothing counts as a cancel, so the callback runs
        // without the cancel button being pressed.
        mv::ImportReview closed (threeSystems (models), {}, [&] { ++cancels; });
    }
    EXPECT_EQ (cancels, 1);
}

TEST_F (ImportReviewTest, RereadReplacesTheRowsOrWarns)
{
    StandInModels models (alwaysReads());
    Warnings warnings;
    mv::ImportReview review (threeSystems (models), {}, {});
    // The first system is dropped and the tempo changed so that the two can be told apart
    // afterwards: rows are rebuilt from the new result, while the settings fields keep what the
    // user entered.
    review.rows[0]->keepToggle.setToggleState (false, juce::dontSendNotification);
    review.tempoSlider.setValue (120);

    review.rereadButton.triggerClick();
    // One short turn of the loop delivers the click. The reread runs on a worker, so the review
    // stays alive meanwhile, with its buttons disabled until the result comes in.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    EXPECT_TRUE (review.rereading);
    EXPECT_FALSE (review.addButton.isEnabled());
    EXPECT_FALSE (review.rereadButton.isEnabled());
    ASSERT_TRUE (pumpUntil ([&] { return !review.rereading; }));
    EXPECT_TRUE (warnings.shown.empty());
    // The source switches to the other model, and with it the button's text: it now offers the
    // printed model, so the user can go back.
    EXPECT_EQ (review.result.source, mv::OmrSource::camera);
    EXPECT_EQ (review.result.song.title, "Valse");
    EXPECT_EQ (review.modelLabel.getText(),
               mv::utf8 ("Lu par le modèle « photo » (expérimental : vérifiez chaque système)."));
    EXPECT_EQ (review.rereadButton.getButtonText(), mv::utf8 ("Relire avec le modèle « imprimé »"));
    ASSERT_EQ (review.rows.size(), 3u);
    for (const auto& row : review.rows)
        EXPECT_TRUE (row->isKept() && row->keepToggle.isEnabled())
            << "dropped and unreadable systems come back";
    EXPECT_EQ (review.tempoSlider.getValue(), 120);
    EXPECT_TRUE (review.addButton.isEnabled());

    // A failing reread warns and leaves everything as it was.
    models.read = [] (int, juce::String&, juce::String& error, const std::function<bool()>&)
    {
        error = "non";
        return false;
    };
    // This attempt would use the printed model. The source still being camera afterwards shows
    // that the result was not replaced.
    review.startReread();
    ASSERT_TRUE (pumpUntil ([&] { return !review.rereading; }));
    EXPECT_EQ (warnings.shown,
               std::vector<juce::String>{ mv::utf8 ("Relire la partition | Aucun système n'a pu être lu.") });
    EXPECT_EQ (review.result.source, mv::OmrSource::camera);
    EXPECT_EQ (review.rows.size(), 3u);
}

TEST_F (ImportReviewTest, ClosingDuringARereadStopsIt)
{
    // Written by the worker thread and read by the test's thread, hence atomic. They are declared
    // before the models, whose reader refers to them, and so outlive it.
    std::atomic<bool> entered{ false }, release{ false }, left{ false };
    StandInModels models (alwaysReads());
    auto result = threeSystems (models);
    // Installed after threeSystems, which sets a reader of its own. It holds the worker inside a
    // read and polls cancelled every millisecond, so the review can be closed at a known moment.
    models.read = [&] (int, juce::String& tokens, juce::String& error, const std::function<bool()>& cancelled)
    {
        entered = true;
        while (!release.load())
        {
            if (cancelled())
            {
                error = mv::utf8 ("Import annulé.");
                left = true;
                return false;
            }
            juce::Thread::sleep (1);
        }
        tokens = measureTokens;
        left = true;
        return true;
    };

    int cancels = 0;
    auto review = std::make_unique<mv::ImportReview> (std::move (result), nullptr, [&] { ++cancels; });
    review->startReread();
    // Closing earlier could cancel the reread before its first read began, and the test would then
    // not cover a worker in the middle of one.
    ASSERT_TRUE (pumpUntil ([&] { return entered.load(); }));
    // The destructor reports the cancel at once and does not need the worker to have finished.
    review.reset();
    EXPECT_EQ (cancels, 1);
    ASSERT_TRUE (pumpUntil ([&] { return left.load(); }));
    // Wait until no worker is left, since the reader refers to local variables that disappear when
    // the test returns.
    EXPECT_TRUE (pumpUntil ([] { return mv::activeOmrWorkerCount() == 0; }));
    // The condition is never true, so the loop simply runs for its limit of 50. A message still
    // queued by the reread gets its chance to arrive, and must neither reach the destroyed review
    // nor cancel a second time.
    pumpUntil ([] { return false; }, 50);
    EXPECT_EQ (cancels, 1);
}

TEST_F (ImportReviewTest, RendersInEveryLanguageWithRealSystemPictures)
{
    // Set QP_SNAPSHOT_DIR to look at the review: one PNG per language.
    StandInModels models (alwaysReads());
    // As the program draws it: its texts through the shaping layer, mirrored where they read
    // from the right.
    struct ProgramLook
    {
        mv::StudioLookAndFeel lookAndFeel;
        ProgramLook() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
        ~ProgramLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    } programLook;
    // The reading direction and the scripts are looked at in the written pictures.
    const bool writingPictures =
        juce::SystemStats::getEnvironmentVariable ("QP_SNAPSHOT_DIR", {}).isNotEmpty();
    const auto languages = !writingPictures ? std::vector<const char*>{ "fr", "en" }
                                            : std::vector<const char*>{ "fr", "en", "ar", "ru", "th", "ja" };
    for (const char* language : languages)
    {
        ASSERT_TRUE (mv::i18n::setLanguage (language));
        mv::ImportReview review (threeSystems (models), {}, {});
        review.showEditButton (true);
        // The synchronous notification brings the row and the review up to date before the
        // snapshot, with no dispatch loop needed.
        review.rows[0]->keepToggle.setToggleState (false, juce::sendNotificationSync);
        const auto image = snapshot (review);
        EXPECT_TRUE (near (image.getPixelAt (4, 400), mv::theme::panelBackground));
        int dark = 0; // the title's letters, in ink on paper
        // Two pixels are cut off on each side so that the field's outline is not counted as
        // letters.
        const auto title = review.titleEditor.getBounds().reduced (2);
        for (int y = title.getY(); y < title.getBottom(); ++y)
            for (int x = title.getX(); x < title.getRight(); ++x)
                dark += image.getPixelAt (x, y).getBrightness() < 0.4f ? 1 : 0;
        EXPECT_GT (dark, 20) << language;
        // The first row's picture, dropped, is drawn dimmed over the paper.
        const auto rowOrigin =
            review.getLocalArea (review.rows[0].get(), review.rows[0]->getLocalBounds()).getPosition();
        EXPECT_TRUE (near (image.getPixelAt (rowOrigin.x + 2, rowOrigin.y + 20), mv::theme::paper));
        keepSnapshot (image, juce::String ("import-review-") + language + ".png");
    }
}

TEST_F (ImportReviewTest, NotesNameThePagesLeftOutAndTheTimeSignaturesKept)
{
    // Set QP_SNAPSHOT_DIR to look at the notes: one PNG per language.
    StandInModels models (alwaysReads());
    mv::StudioLookAndFeel lookAndFeel;
    {
        // With no notes to show, the label is hidden and the rows start at 116. This is the
        // reference for the shifted layout below.
        mv::ImportReview plain (threeSystems (models), {}, {});
        EXPECT_FALSE (plain.notesLabel.isVisible());
        EXPECT_EQ (plain.rowsViewport.getBounds(), juce::Rectangle<int> (12, 116, 876, 508));
    }

    for (const char* language : { "fr", "ar", "ja" })
    {
        ASSERT_TRUE (mv::i18n::setLanguage (language));
        auto result = threeSystems (models);
        // Translated at this point and stored as finished text, so the language must already be
        // set.
        result.pageNotes.add (mv::i18n::translateWithArgs (
            "Page %1 du PDF trop lourde à dessiner : laissée de côté.", { "2" }));
        // Nine measures, one more than the message lists: the first eight are named and the
        // ellipsis stands for measure 12.
        result.stats.invalidTimeMeasures = { 3, 5, 6, 7, 8, 9, 10, 11, 12 };
        mv::ImportReview review (std::move (result), {}, {});
        EXPECT_TRUE (review.notesLabel.isVisible());
        EXPECT_EQ (review.notesLabel.getBounds(), juce::Rectangle<int> (12, 112, 876, 40));
        // The notes take rows 112 to 151 and push the rows down to 160. The bottom stays at 624,
        // so the viewport shrinks from 508 to 464.
        EXPECT_EQ (review.rowsViewport.getBounds(), juce::Rectangle<int> (12, 160, 876, 464));
        if (juce::String (language) == "fr")
        {
            EXPECT_EQ (
                review.notesLabel.getText(),
                mv::utf8 ("Page 2 du PDF trop lourde à dessiner : laissée de côté.\nChiffrage de mesure "
                          "illisible, le précédent est gardé (mesures : 3, 5, 6, 7, 8, 9, 10, 11, …)."));
        }

        // A component keeps only a reference to its look, so lookAndFeel is declared outside the
        // loop and is detached again once the picture is taken.
        review.setLookAndFeel (&lookAndFeel);
        const auto image = snapshot (review);
        review.setLookAndFeel (nullptr);
        const auto notes = review.notesLabel.getBounds();
        EXPECT_GT (countColour (image, notes, mv::theme::danger), 30) << language;
        keepSnapshot (image, juce::String ("import-review-notes-") + language + ".png");
    }
}
