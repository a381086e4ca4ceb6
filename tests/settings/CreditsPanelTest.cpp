// The Credits panel: the bullet lines of a credits file, the standard sections with and without
// score and sound credits, the text built from the sections, and the layout down to sizes that
// leave nothing any room.

#include "settings/CreditsPanel.h"

#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "views/ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace mv;

namespace
{
// The expected titles and texts are French, so the language is set before each test, also after
// one that switched to English. A fresh fixture object per test gives each its own temporary file,
// which JUCE deletes with the object.
struct Credits : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (i18n::setLanguage ("fr")); }
    juce::TemporaryFile file{ ".txt" };
};

// Joins the titles into one string, so that a single comparison checks the number of sections,
// their names and their order.
juce::String titles (const std::vector<CreditsPanel::Section>& sections)
{
    juce::StringArray names;
    for (const auto& section : sections)
        names.add (section.title);
    return names.joinIntoString ("|");
}
} // namespace

TEST_F (Credits, BulletText)
{
    struct Case
    {
        const char* what;
        const char* content;
        const char* bullets;
    };
    // A bullet line begins with a dash and a space in its first column. "-Menuet" lacks the space
    // and "  - indenté" is indented, so both are dropped. Trailing blanks go, and the lines are
    // joined without a final newline.
    const Case cases[] = {
        { "heading and dash-word lines ignored", "Partitions de la bibliothèque\n-Menuet\n- Menuet   \n",
          "• Menuet" },
        { "several bullets, CRLF", "- Un\r\n- Deux, Bach (CC BY 4.0)\r\n\r\n  - indenté\n",
          "• Un\n• Deux, Bach (CC BY 4.0)" },
        { "nothing that is a bullet", "Titre\n\n", "" },
        { "a bare dash and space", "- \n- x", "• \n• x" },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.getFile().replaceWithText (utf8 (c.content)));
        EXPECT_EQ (CreditsPanel::bulletText (file.getFile()), utf8 (c.bullets)) << c.what;
    }
    // A file that does not exist gives the same empty text as one without bullets.
    EXPECT_EQ (CreditsPanel::bulletText (file.getFile().getSiblingFile ("absent-credits.txt")), "");
}

TEST_F (Credits, StandardSections)
{
    // The first argument is the sound credits, the second the score bullets. Bullets made only of
    // white space count as none, so the Creative Commons heading must stay away.
    const auto plain = CreditsPanel::standardSections ({}, "  \n ");
    EXPECT_EQ (titles (plain), "Partitions|Zeus|Application") << "no sound credits: no \"Sons\"";
    const auto fixedScores = plain[0].text;
    EXPECT_EQ (juce::StringArray::fromTokens (fixedScores, "\n", "").size(), 3)
        << "two credits, one empty line";
    EXPECT_FALSE (fixedScores.contains ("Creative Commons Attribution :"));
    EXPECT_TRUE (plain[1].text.contains ("zeus-grandstaff-lmx-1.0-2024-02-12"));
    EXPECT_TRUE (plain[1].text.contains ("zeus-camera-grandstaff-lmx-1.0-2024-02-12"));
    EXPECT_TRUE (plain[1].text.contains ("CC BY-SA 4.0"));
    EXPECT_TRUE (
        plain[2].text.startsWith (utf8 ("ONNX Runtime 1.30.0 — © Microsoft Corporation — licence MIT\n\n")));
    EXPECT_TRUE (plain[2].text.contains ("JUCE 7.0.5"));
    EXPECT_TRUE (plain[2].text.contains ("Independent JPEG Group"));

    // Both texts are trimmed and each line break becomes an empty line, so "• Menuet\n• Gigue\n"
    // ends as two paragraphs. The sound section goes in before the application section, which
    // moves from index 2 to 3.
    const auto full =
        CreditsPanel::standardSections (utf8 (" Sons :\n• Piano A "), utf8 ("• Menuet\n• Gigue\n"));
    EXPECT_EQ (titles (full), "Partitions|Zeus|Sons|Application");
    EXPECT_EQ (full[0].text, fixedScores + "\n\n" + "Partitions sous licence Creative Commons Attribution :"
                                 + "\n\n" + utf8 ("• Menuet\n\n• Gigue"));
    EXPECT_EQ (full[2].text, utf8 ("Sons :\n\n• Piano A"));

    // The titles are looked up when the sections are built, so a language switch shows in the next
    // call.
    ASSERT_TRUE (i18n::setLanguage ("en"));
    const auto english = CreditsPanel::standardSections ("x", {});
    EXPECT_EQ (titles (english), "Scores|Zeus|Sounds|Application");
}

TEST_F (Credits, OneReadOnlyTextFromTheStart)
{
    const std::vector<CreditsPanel::Section> sections{ { "Un", "a\n\nb" }, { "Deux", "c" } };
    CreditsPanel panel (sections, 600, 500);
    EXPECT_EQ (panel.getWidth(), 600);
    EXPECT_EQ (panel.getHeight(), 500);
    // A title is followed directly by its text, and an empty line separates one section from the
    // next.
    EXPECT_EQ (panel.text.getText(), "Un\na\n\nb\n\nDeux\nc");
    EXPECT_FALSE (panel.text.getWantsKeyboardFocus());
    EXPECT_EQ (panel.text.getViewport().getViewPositionY(), 0);
    EXPECT_EQ (panel.text.getLeftIndent(), 14);
    EXPECT_EQ (panel.text.getTopIndent(), 12);
    EXPECT_EQ (panel.closeButton.getButtonText(), "Fermer");

    // With margins of 16 the width is 600 - 32 = 568. The text ends at 136 + 304 = 440, the button
    // starts 10 lower, and 450 + 34 leaves 16 below it.
    EXPECT_EQ (panel.text.getBounds(), juce::Rectangle<int> (16, 136, 568, 304));
    EXPECT_EQ (panel.closeButton.getBounds(), juce::Rectangle<int> (474, 450, 110, 34));

    int closed = 0;
    panel.onClose = [&] { ++closed; };
    // Calls the handler directly, so the result is there at once without running the message
    // queue.
    panel.closeButton.onClick();
    EXPECT_EQ (closed, 1);

    const auto image = viewtest::snapshotAndKeep (panel);
    EXPECT_COLOUR_NEAR (image.getPixelAt (5, 5), juce::Colour (0xff1d2230));
    EXPECT_COLOUR_NEAR (image.getPixelAt (300, 20), juce::Colour (0xfffaf7ef));
    EXPECT_COLOUR_NEAR (image.getPixelAt (560, 400), juce::Colour (0xff1d2230).brighter (0.06f));

    // The first line keeps its top indent of 12 below the frame, and its ink starts there.
    const auto frame = panel.text.getBounds();
    // Counts the bright pixels in a band of rows measured from the top of the text box. Light text
    // passes the 0.6 brightness limit and the dark background does not. Two columns at each side
    // are left out to keep the frame from counting.
    const auto inkInRows = [&] (int from, int to)
    {
        int count = 0;
        for (int y = frame.getY() + from; y < frame.getY() + to; ++y)
            for (int x = frame.getX() + 2; x < frame.getRight() - 2; ++x)
                count += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
        return count;
    };
    EXPECT_EQ (inkInRows (1, 12), 0);
    EXPECT_GT (inkInRows (12, 12 + 17), 20);
}

TEST_F (Credits, TinyPanelsLayOutWithoutFailing)
{
    const auto sections = CreditsPanel::standardSections ("Sons", "- x");
    // 31 is one less than the two 16 pixel margins together, so nothing remains for the text in
    // that direction and its size must stop at 0.
    for (const auto& size :
         { juce::Point<int> (31, 400), juce::Point<int> (400, 31), juce::Point<int> (0, 0) })
    {
        CreditsPanel panel (sections, size.x, size.y);
        if (size.x < 32)
        {
            EXPECT_EQ (panel.text.getWidth(), 0);
        }
        if (size.y < 32)
        {
            EXPECT_EQ (panel.text.getHeight(), 0);
        }
        EXPECT_GE (panel.closeButton.getWidth(), 0);
        // An empty panel has no pixels to draw, so the 0 by 0 case checks the layout alone.
        if (size.x > 0 && size.y > 0)
            viewtest::snapshotAndKeep (panel, "-" + juce::String (size.x) + "x" + juce::String (size.y));
    }
}
