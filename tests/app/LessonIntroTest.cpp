/*
 * Checks the lesson card on two sides: the geometry and colours of mv::LessonIntro, and the texts
 * that mv::lessonIntroTexts draws from a song. The geometry cases need just a component with texts
 * and bounds, while the colour cases render it over a known background and sample pixels at
 * offsets from cardBounds(). The interface language is state shared by the whole process, so the
 * tests set it before relying on it and put French back after a switch.
 */
#include "ControlSnapshot.h"

#include "app/mainscreen/LessonIntro.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "practice/improvisation/Frame.h"
#include "song/Song.h"

#include <gtest/gtest.h>

namespace
{
// The texts go in before the bounds, so the card is complete when it is returned. The tag and
// title are decoded from UTF-8 here; the body is taken as it is, so a caller with accents in it
// must decode it first.
std::unique_ptr<mv::LessonIntro> card (const char* tag, const char* title, const juce::String& body, int w,
                                       int h)
{
    auto intro = std::make_unique<mv::LessonIntro>();
    intro->setTexts ({ mv::utf8 (tag), mv::utf8 (title), body });
    intro->setBounds (0, 0, w, h);
    return intro;
}

// The alpha is 0xf0, not 0xff, so a little of the background shows through: a pixel has to be
// compared with the blended colour, never with this one directly.
const juce::Colour cardFill (0xf01b2839);
const juce::Colour pillFill (0xff2f6fd6);
} // namespace

TEST (LessonIntro, CardBounds)
{
    const juce::String word ("Joue");
    const auto longBody =
        juce::String::repeatedString ("la main droite seule ", 200); // far wider than 4 lines

    struct Case
    {
        const char* what;
        const char *tag, *title;
        juce::String body;
        int w, h;
        juce::Rectangle<float> expected;
    };
    // At 800 wide the card is 620 wide and centred: (800 - 620) / 2 = 90. At 300 it is 300 - 2 *
    // 12 = 276. One body line gives a height of 24 + 20 = 44 and a top of 400 - 44 - 12 = 344. In
    // a window 60 high, four lines would need 104, so the height is cut to 60 - 16 = 44 and the
    // top is 4. At 20 wide the width comes out as 20 - 24 = -4, which is the sign that no card
    // fits.
    const Case cases[] = {
        { "nothing", "", "", "", 800, 400, {} },
        { "one word, no header", "", "", word, 800, 400, { 90, 400 - 44 - 12, 620, 24 + 20 } },
        { "four lines at most", "", "", longBody, 800, 400, { 90, 400 - 104 - 12, 620, 24 + 4 * 20 } },
        { "header only", "Niveau 1", "", "", 800, 400, { 90, 400 - 50 - 12, 620, 26 + 24 } },
        { "header and body", "", "Titre", word, 800, 400, { 90, 400 - 78 - 12, 620, 26 + 24 + 8 + 20 } },
        { "narrow", "", "", word, 300, 400, { 12, 400 - 44 - 12, 276, 44 } },
        { "low", "", "", longBody, 800, 60, { 90, 60 - 44 - 12, 620, 60 - 16 } },
        { "below 24 wide", "", "", word, 20, 400, { 12, 400 - 104 - 12, -4, 104 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (card (c.tag, c.title, c.body, c.w, c.h)->cardBounds(), c.expected) << c.what;

    // Lines follow the body's one-line width over the card's inner width (620 - 32).
    const juce::Font font (15.0f);
    // Aims at two and a half lines, so that a small difference in measured width cannot push the
    // rounded-up count over a line boundary.
    const auto threeLines =
        juce::String::repeatedString ("a", static_cast<int> (2.5f * 588.0f / font.getStringWidthFloat ("a")));
    const auto oneLine = font.getStringWidthFloat (threeLines);
    const int lines = static_cast<int> (std::ceil (oneLine / 588.0f));
    // Between 2 and 4 lines the height really depends on the measured width; outside that range
    // the four-line limit or a single line would hide an error.
    ASSERT_GT (lines, 1);
    ASSERT_LT (lines, 5);
    EXPECT_EQ (card ("", "", threeLines, 800, 400)->cardBounds().getHeight(), 24.0f + 20.0f * lines);
}

TEST (LessonIntro, SnapshotColours)
{
    using apptest::near;
    const auto fill = apptest::snapshotBackground.overlaidWith (cardFill);

    ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
    {
        auto intro = card ("Niveau 1", "Au clair de la lune", "Joue la main droite seule.", 800, 300);
        const auto image = apptest::snapshotOver (*intro, 800, 300);
        const auto box = intro->cardBounds().toNearestInt();
        EXPECT_TRUE (near (image.getPixelAt (box.getCentreX(), box.getBottom() - 5), fill)); // bottom margin
        // 3 px inside the 16 px side margin: close enough to the edge to hit the pill before its
        // text.
        EXPECT_TRUE (near (image.getPixelAt (box.getX() + 16 + 3, box.getY() + 12 + 13), pillFill));
        // The mirrored point shows the bare card, so the pill sits at one end and does not span
        // the row.
        EXPECT_TRUE (near (image.getPixelAt (box.getRight() - 16 - 3, box.getY() + 12 + 13), fill));
    }

    // Arabic reads from right to left: the same two points must swap their colours, although the
    // texts stay the same.
    ASSERT_TRUE (mv::i18n::setLanguage ("ar"));
    {
        auto intro = card ("Niveau 1", "Au clair de la lune", "Joue la main droite seule.", 800, 300);
        const auto image = apptest::snapshotOver (*intro, 800, 300);
        const auto box = intro->cardBounds().toNearestInt();
        EXPECT_TRUE (near (image.getPixelAt (box.getRight() - 16 - 3, box.getY() + 12 + 13), pillFill));
        EXPECT_TRUE (near (image.getPixelAt (box.getX() + 16 + 3, box.getY() + 12 + 13), fill));
    }
    ASSERT_TRUE (mv::i18n::setLanguage ("fr"));

    // Too narrow for a card: nothing drawn, and clicks always go through.
    auto narrow = card ("Niveau 1", "", "Joue", 20, 300);
    const auto image = apptest::snapshotOver (*narrow, 20, 300);
    // Each column is read on every seventh row, 43 rows in all, and the first pixel that differs
    // ends the test.
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), apptest::snapshotBackground) << x << "," << y;
    // Both start as true, so the false expected below can come from nothing but the call.
    bool self = true, children = true;
    narrow->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
}

TEST (LessonIntro, TextsOfASong)
{
    ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
    mv::Song song;
    EXPECT_EQ (mv::lessonIntroTexts (song).body, "");

    auto frame = std::make_shared<mv::ImproFrame>();
    frame->prompt = mv::utf8 ("Improvise sur la gamme de do.");
    song.improFrame = frame;
    song.levelText = "Niveau 2";
    auto texts = mv::lessonIntroTexts (song);
    EXPECT_EQ (texts.tag, "Niveau 2");
    // Without a subtitle the title stays empty; nothing else in the song takes its place.
    EXPECT_EQ (texts.title, "");
    EXPECT_EQ (texts.body, frame->prompt);

    song.subtitle = "Valse";
    song.instructions = mv::utf8 ("Main gauche d'abord.");
    texts = mv::lessonIntroTexts (song);
    EXPECT_EQ (texts.title, "Valse");
    EXPECT_EQ (texts.body, song.instructions); // the instructions win over the prompt

    // Each text goes through the translation.
    auto strings = std::make_unique<juce::DynamicObject>();
    strings->setProperty ("Niveau 2", "Level 2");
    strings->setProperty ("Valse", "Waltz");
    // The var takes over the reference-counted object, hence release(): the unique_ptr must not
    // delete it as well. The English texts below come without a call to setLanguage.
    ASSERT_TRUE (mv::i18n::setCatalogues ("en", juce::var (strings.release()), juce::var()));
    texts = mv::lessonIntroTexts (song);
    EXPECT_EQ (texts.tag, "Level 2");
    EXPECT_EQ (texts.title, "Waltz");
    ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
}
