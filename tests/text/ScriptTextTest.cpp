// Shaping, bidirectional order, face fallback, line breaking and the ellipsis of the text
// layer, checked through glyph ids and positions and through drawn pixels.

#include "text/ScriptText.h"
#include "i18n/Translation.h"
#include "text/ShapedTextCache.h"
#include "text/StyledText.h"
#include "text/TextBlockLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace mv::text;

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

TextStyle styleFor (const char* language, bool rightToLeft = false, float height = 16.0f)
{
    TextStyle s;
    s.height = height;
    s.language = language;
    s.rightToLeft = rightToLeft;
    return s;
}

// The glyph drawn for a cluster (its first glyph in visual order).
const ShapedGlyph* glyphOf (const ShapedLine& line, int cluster)
{
    for (const auto& g : line.glyphs)
        if (g.cluster == cluster)
            return &g;
    return nullptr;
}

int inkPixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() < 0.5f)
                ++count;
    return count;
}

juce::Image drawn (const TextBlock& block, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    toGlyphs (block, (float) width, juce::Justification::left).draw (g);
    return image;
}

struct LanguageGuard
{
    explicit LanguageGuard (const char* code) { EXPECT_TRUE (mv::i18n::setLanguage (code)); }
    ~LanguageGuard() { mv::i18n::setLanguage ("fr"); }
};
} // namespace

TEST (ScriptText, EveryScriptOfTheTableShapesWithoutMissingGlyphsAndDraws)
{
    struct Row
    {
        const char* language;
        bool rightToLeft;
        const char* text;
    };
    const Row rows[] = {
        { "ar", true, "مرحبا بالعالم، الدرس 12 من 30" },
        { "he", true, "שלום עולם, שיעור 12" },
        { "th", false, "สวัสดีครับ การตั้งค่าเสียง" },
        { "ja", false, "日本語の設定（キーボード）" },
        { "zh-Hant", false, "繁體中文設定：鍵盤顏色" },
        { "vi", false, "Tiếng Việt có dấu: Cài đặt bàn phím" },
        { "vi", false, "Tie\xcc\x82\xcc\x81ng Vie\xcc\xa3\xcc\x82t" }, // decomposed marks
        { "el", false, "Ελληνικά: Ρυθμίσεις πληκτρολογίου" },
        { "ru", false, "Русский: Настройки клавиатуры" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        const auto block = layoutText (utf8 (row.text), styleFor (row.language, row.rightToLeft), {});
        ASSERT_EQ (block.lines.size(), 1u);
        ASSERT_FALSE (block.lines[0].glyphs.empty());
        for (const auto& g : block.lines[0].glyphs)
            EXPECT_NE (g.glyph, 0u) << "missing glyph for cluster " << g.cluster;
        EXPECT_GT (inkPixels (drawn (block, 600, 30)), 40);
    }
}

TEST (ScriptText, ArabicLettersJoinAndRunRightToLeftWithDigitsLeftToRight)
{
    const auto style = styleFor ("ar", true);
    // kaf, teh, beh: initial, medial and final forms once joined.
    const auto word = layoutText (utf8 ("كتب"), style, {}).lines[0];
    ASSERT_EQ (word.glyphs.size(), 3u);
    const char* letters[] = { "ك", "ت", "ب" };
    for (int i = 0; i < 3; ++i)
    {
        const auto isolated = layoutText (utf8 (letters[i]), style, {}).lines[0];
        ASSERT_EQ (isolated.glyphs.size(), 1u);
        EXPECT_NE (glyphOf (word, i)->glyph, isolated.glyphs[0].glyph) << "letter " << i << " not joined";
    }
    // The first letter is drawn rightmost.
    EXPECT_GT (glyphOf (word, 0)->x, glyphOf (word, 1)->x);
    EXPECT_GT (glyphOf (word, 1)->x, glyphOf (word, 2)->x);

    // "the number 123 here": the digits read left to right, between the two Arabic words.
    const auto text = utf8 ("العدد 123 هنا");
    const auto line = layoutText (text, style, {}).lines[0];
    const int one = text.indexOfChar ('1');
    const float x1 = glyphOf (line, one)->x, x2 = glyphOf (line, one + 1)->x, x3 = glyphOf (line, one + 2)->x;
    EXPECT_LT (x1, x2);
    EXPECT_LT (x2, x3);
    EXPECT_GT (glyphOf (line, 0)->x, x3);                 // first word at the right
    EXPECT_LT (glyphOf (line, text.length() - 1)->x, x1); // last word at the left
}

TEST (ScriptText, MixedArabicAndLatinLabelWrapsIntoLinesInReadingOrder)
{
    const auto text = utf8 ("تعلم العزف على البيانو مع Quenbrel Piano كل يوم في المنزل");
    LayoutRequest request;
    request.width = 150.0f;
    request.maxLines = 10;
    request.wrap = true;
    const auto block = layoutText (text, styleFor ("ar", true), request);
    ASSERT_GE (block.lines.size(), 3u);
    EXPECT_FALSE (block.cut);
    int expectedStart = 0;
    for (const auto& line : block.lines)
    {
        // Lines follow each other in logical order, each beginning where the last one ended
        // (after the space it broke at), none wider than asked.
        while (expectedStart < text.length() && text[expectedStart] == ' ')
            ++expectedStart;
        EXPECT_EQ (line.start, expectedStart);
        EXPECT_LE (line.width, 150.0f);
        expectedStart = line.end;
        // Right to left: the line's first character is drawn at its right end.
        const auto* first = glyphOf (line, line.start);
        ASSERT_NE (first, nullptr);
        for (const auto& g : line.glyphs)
        {
            if (text[line.start] != 'Q' && g.cluster != line.start)
            {
                EXPECT_LE (g.x, first->x + 0.01f);
            }
        }
    }
    EXPECT_EQ (expectedStart, text.length());

    // The Latin name, wherever it landed, still reads left to right.
    for (const auto& line : block.lines)
    {
        const auto q = text.indexOf ("Quenbrel");
        if (q < line.start || q >= line.end)
            continue;
        for (int i = q; i < q + 7; ++i)
            EXPECT_LT (glyphOf (line, i)->x, glyphOf (line, i + 1)->x);
    }
}

TEST (ScriptText, LatinRunsInArabicBreakOnlyAtTheirSpacesAndNotInsideParentheses)
{
    // The Credits' sentence: model names with hyphens and a licence in parentheses. At many
    // widths, no line begins inside a hyphenated Latin name or inside "(CC BY-SA 4.0)".
    const auto text =
        utf8 ("نموذجا قراءة المدوّنات «zeus-grandstaff-lmx-1.0» و«zeus-camera-grandstaff-lmx-1.0»، "
              "بموجب رخصة المشاع الإبداعي 4.0 (CC BY-SA 4.0). يُثبَّتان بشكل منفصل.");
    const int licence = text.indexOf ("(CC"), licenceEnd = text.indexOf ("4.0)") + 4;
    const auto insideName = [&] (int i)
    {
        // A character of a hyphenated name: letters, digits, dots and hyphens around it.
        const auto part = [] (juce::juce_wchar c)
        { return juce::CharacterFunctions::isLetterOrDigit (c) || c == '-' || c == '.'; };
        return i > 0 && text[i - 1] == '-' && part (text[i]) && text[i] < 0x0600;
    };
    for (float width = 240.0f; width <= 520.0f; width += 7.0f)
    {
        SCOPED_TRACE (width);
        LayoutRequest request;
        request.width = width;
        request.maxLines = 40;
        request.wrap = true;
        const auto block = layoutText (text, styleFor ("ar", true, 14.0f), request);
        for (const auto& line : block.lines)
        {
            EXPECT_FALSE (insideName (line.start)) << "a line begins inside a name at " << line.start;
            EXPECT_FALSE (line.start > licence && line.start < licenceEnd)
                << "the licence broken at " << line.start;
        }
    }

    // In a left-to-right paragraph a long hyphenated word may still break after its hyphens.
    LayoutRequest narrow;
    narrow.width = 60.0f;
    narrow.maxLines = 10;
    narrow.wrap = true;
    const auto english = layoutText ("zeus-grandstaff-lmx", styleFor ("en", false, 14.0f), narrow);
    EXPECT_GE (english.lines.size(), 2u);
    EXPECT_EQ (juce::String ("zeus-grandstaff-lmx")[english.lines[1].start - 1], '-');
}

TEST (ScriptText, LongFrenchLabelIsCutWithAnEllipsisAtTheWidthAsked)
{
    const auto text = utf8 ("Afficher le nom des notes sur toutes les touches du clavier");
    LayoutRequest request;
    request.width = 160.0f;
    const auto block = layoutText (text, styleFor ("fr", false, 14.0f), request);
    ASSERT_EQ (block.lines.size(), 1u);
    const auto& line = block.lines[0];
    EXPECT_TRUE (line.cut);
    EXPECT_LE (line.width, 160.0f);
    EXPECT_GT (line.width, 120.0f); // cut near the width, not far before it
    const auto dots = layoutText (utf8 ("…"), styleFor ("fr", false, 14.0f), {}).lines[0].glyphs[0].glyph;
    EXPECT_EQ (line.glyphs.back().glyph, dots);
    // Everything before the dots is the beginning of the label, in order ("ffi" may be one
    // ligature glyph).
    EXPECT_EQ (line.glyphs.front().cluster, 0);
    for (size_t i = 1; i + 1 < line.glyphs.size(); ++i)
    {
        EXPECT_GT (line.glyphs[i].cluster, line.glyphs[i - 1].cluster);
    }
    EXPECT_LT (line.glyphs[line.glyphs.size() - 2].cluster, text.length() - 1);

    // Drawn by the public call in the French UI, the same label stays inside its box.
    LanguageGuard fr ("fr");
    juce::Image image (juce::Image::RGB, 240, 24, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::black);
        g.setFont (14.0f);
        drawText (g, text, juce::Rectangle<int> (0, 0, 160, 24), juce::Justification::centredLeft, true);
    }
    for (int y = 0; y < 24; ++y)
        for (int x = 161; x < 240; ++x)
            ASSERT_GT (image.getPixelAt (x, y).getBrightness(), 0.9f) << x << "," << y;
}

TEST (ScriptText, CharactersTheFirstFaceLacksFallBackRunByRun)
{
    // In French the first face is DejaVu Sans, which has no ideographs nor Thai.
    const auto line = layoutText (utf8 ("Piano 日本 ไทย"), styleFor ("fr"), {}).lines[0];
    std::vector<int> faces;
    for (const auto& g : line.glyphs)
    {
        EXPECT_NE (g.glyph, 0u);
        faces.push_back (g.face);
    }
    std::sort (faces.begin(), faces.end());
    faces.erase (std::unique (faces.begin(), faces.end()), faces.end());
    EXPECT_GE (faces.size(), 3u);
    EXPECT_EQ (glyphOf (line, 0)->face, 0);
}

TEST (ScriptText, ThaiMarksStackOnTheirBaseLetter)
{
    // "น้ำ": the tone mark sits above the consonant, inside the same cluster.
    const auto text = utf8 ("น้ำ");
    const auto line = layoutText (text, styleFor ("th"), {}).lines[0];
    ASSERT_GE (line.glyphs.size(), 2u);
    bool raisedMark = false;
    for (const auto& g : line.glyphs)
        raisedMark = raisedMark || (g.advance == 0.0f && g.cluster == 0);
    EXPECT_TRUE (raisedMark);
}

TEST (ScriptText, RepaintsDrawFromTheCacheAndPlainTextStaysWithTheFramework)
{
    LanguageGuard ar ("ar");
    juce::Image image (juce::Image::ARGB, 300, 40, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::black);
    g.setFont (15.0f);
    const auto label = utf8 ("الإعدادات العامة");
    drawText (g, label, juce::Rectangle<int> (0, 0, 300, 40), juce::Justification::centred);
    const auto made = ShapedTextCache::shared().layoutsMade();
    for (int i = 0; i < 5; ++i)
        drawText (g, label, juce::Rectangle<int> (0, 0, 300, 40), juce::Justification::centred);
    EXPECT_EQ (ShapedTextCache::shared().layoutsMade(), made);
    EXPECT_GT (lineWidth (juce::Font (15.0f), label), 40.0f);

    // Latin text in a language drawn with DejaVu Sans is JUCE's own drawing, pixel for pixel.
    EXPECT_FALSE (drawnByFramework (juce::Font (15.0f), label));
    EXPECT_TRUE (drawnByFramework (juce::Font (15.0f), utf8 ("Réglages 1–2")));
    auto render = [] (bool throughLayer)
    {
        juce::Image out (juce::Image::RGB, 200, 30, true);
        juce::Graphics gg (out);
        gg.fillAll (juce::Colours::white);
        gg.setColour (juce::Colours::black);
        gg.setFont (15.0f);
        const auto text = utf8 ("Réglages généraux");
        if (throughLayer)
            drawText (gg, text, juce::Rectangle<int> (0, 0, 200, 30), juce::Justification::centred);
        else
            gg.drawText (text, juce::Rectangle<int> (0, 0, 200, 30), juce::Justification::centred);
        return out;
    };
    const auto a = render (true), b = render (false);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ (a.getPixelAt (x, y).getARGB(), b.getPixelAt (x, y).getARGB());
}

TEST (ScriptText, PlainTextDrawsAsTheFrameworkWhereverItsBoxIs)
{
    // The layouts of plain texts are kept by the size of their box: the same text in boxes of
    // one size at other places, whole or fractional, must still be the framework's pixels, for
    // one line, a line cut with "…" and fitted text squeezed into its box.
    LanguageGuard fr ("fr");
    struct Box
    {
        float x, y;
    };
    const Box boxes[] = { { 0.0f, 0.0f }, { 13.0f, 7.0f }, { 40.25f, 3.5f }, { 71.6f, 11.3f } };
    auto render = [&] (bool throughLayer)
    {
        juce::Image out (juce::Image::ARGB, 260, 120, true);
        juce::Graphics g (out);
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::black);
        for (const auto& box : boxes)
        {
            g.setFont (juce::Font (13.0f, juce::Font::bold));
            const juce::Rectangle<float> line (box.x, box.y, 60.0f, 16.0f);
            const auto cut = line.translated (0.0f, 30.0f).withWidth (34.0f);
            const auto fitted = juce::Rectangle<int> ((int) box.x, (int) box.y + 60, 28, 18);
            if (throughLayer)
            {
                drawText (g, utf8 ("Ré# 5"), line, juce::Justification::centred, false);
                drawText (g, utf8 ("Réglages"), cut, juce::Justification::centredLeft, true);
                drawFittedText (g, utf8 ("Solb"), fitted, juce::Justification::centred, 1, 0.6f);
            }
            else
            {
                g.drawText (utf8 ("Ré# 5"), line, juce::Justification::centred, false);
                g.drawText (utf8 ("Réglages"), cut, juce::Justification::centredLeft, true);
                g.drawFittedText (utf8 ("Solb"), fitted, juce::Justification::centred, 1, 0.6f);
            }
        }
        return out;
    };
    const auto a = render (true), b = render (false);
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB() ? 1 : 0;
    EXPECT_EQ (differing, 0);
    EXPECT_GT (inkPixels (a), 100);
}

// A bold title and plain text flow as one paragraph: the first line holds both, in reading
// order (the title first: at the left in French, at the right in Arabic), and the lines are as
// high as the larger font; the title's colour and the text's are drawn apart.
TEST (ScriptText, StyledSpansFlowInOneParagraph)
{
    for (const bool arabic : { false, true })
    {
        SCOPED_TRACE (arabic ? "ar" : "fr");
        auto title = styleFor (arabic ? "ar" : "fr", arabic, 17.0f);
        title.bold = true;
        const auto body = styleFor (arabic ? "ar" : "fr", arabic, 16.0f);
        const auto titleText = arabic ? utf8 ("الأغنية.") : utf8 ("La chanson.");
        const auto bodyText = arabic ? utf8 (" اختر هنا ما تريد عزفه. نبدأ بالتمرين الأول ثم نتابع معًا")
                                     : utf8 (" Choisis ici ce que tu veux jouer, puis continue avec nous");
        LayoutRequest request;
        request.width = 260.0f;
        request.maxLines = 20;
        request.wrap = true;
        request.ellipsis = false;
        const auto block = layoutSpans ({ { titleText, title }, { bodyText, body } }, request);
        ASSERT_GE (block.lines.size(), 2u);
        EXPECT_FLOAT_EQ (block.lineHeight, 17.0f);
        float titleX = 0.0f, bodyX = 0.0f;
        int titleGlyphs = 0, bodyGlyphs = 0;
        for (const auto& g : block.lines[0].glyphs)
        {
            EXPECT_NE (g.glyph, 0u);
            (g.style == 0 ? titleX : bodyX) += g.x;
            ++(g.style == 0 ? titleGlyphs : bodyGlyphs);
        }
        ASSERT_GT (titleGlyphs, 0);
        ASSERT_GT (bodyGlyphs, 0);
        if (arabic)
            EXPECT_GT (titleX / (float) titleGlyphs, bodyX / (float) bodyGlyphs);
        else
            EXPECT_LT (titleX / (float) titleGlyphs, bodyX / (float) bodyGlyphs);
    }

    LanguageGuard guard ("fr");
    const StyledText text ({ { utf8 ("Titre"), juce::Font (17.0f, juce::Font::bold), juce::Colours::red },
                             { utf8 (" suite du texte"), juce::Font (16.0f), juce::Colours::blue } },
                           400.0f, juce::Justification::topLeft);
    EXPECT_EQ (text.getNumLines(), 1);
    EXPECT_FLOAT_EQ (text.getHeight(), 17.0f);
    juce::Image image (juce::Image::RGB, 400, 20, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        text.draw (g, { 0.0f, 0.0f });
    }
    int reds = 0, blues = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 400; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            reds += c.getRed() > 200 && c.getGreen() < 80 ? 1 : 0;
            blues += c.getBlue() > 200 && c.getRed() < 80 ? 1 : 0;
        }
    EXPECT_GT (reds, 20);
    EXPECT_GT (blues, 20);
}

// Writes the table and a wrapped Arabic label to one PNG for looking at: only when
// QP_TEXT_SHOTS names a folder.
//   QP_TEXT_SHOTS=/tmp/shots build-tests/tests/qp_tests_text --gtest_filter='ScriptText.WritesShots'
TEST (ScriptText, WritesShots)
{
    const auto folderName = juce::SystemStats::getEnvironmentVariable ("QP_TEXT_SHOTS", {});
    if (folderName.isEmpty())
        GTEST_SKIP() << "QP_TEXT_SHOTS is not set";
    const juce::File folder (folderName);
    ASSERT_TRUE (folder.createDirectory());

    const std::pair<const char*, const char*> rows[] = {
        { "ar", "مرحبا بالعالم، الدرس 12 من 30" },
        { "ar", "تعلم العزف على البيانو مع Quenbrel Piano كل يوم في المنزل" },
        { "th", "สวัสดีครับ การตั้งค่าเสียง น้ำ" },
        { "ja", "日本語の設定（キーボード）" },
        { "zh-Hant", "繁體中文設定：鍵盤顏色" },
        { "vi", "Tiếng Việt có dấu: Cài đặt bàn phím" },
        { "el", "Ελληνικά: Ρυθμίσεις" },
        { "ru", "Русский: Настройки клавиатуры" },
        { "fr", "Afficher le nom des notes sur toutes les touches du clavier" },
    };
    juce::Image image (juce::Image::RGB, 420, 60 * (int) std::size (rows), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        int y = 0;
        for (const auto& [language, text] : rows)
        {
            LanguageGuard guard (language);
            g.setColour (juce::Colours::lightgrey);
            g.drawRect (10, y + 4, 200, 52);
            g.setColour (juce::Colours::black);
            g.setFont (16.0f);
            drawFittedText (g, utf8 (text), { 10, y + 4, 200, 52 }, juce::Justification::centred, 3);
            drawText (g, utf8 (text), juce::Rectangle<int> (220, y + 4, 190, 52),
                      juce::Justification::centredLeft, true);
            y += 60;
        }
    }
    juce::FileOutputStream out (folder.getChildFile ("scripts.png"));
    out.setPosition (0);
    out.truncate();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

TEST (ScriptText, ALineThatFitsOnceSqueezedIsDrawnWholeAtEveryWidth)
{
    // Squeezed to exactly its box, a line must not lose its last letters to the ellipsis.
    const auto inkMass = [] (const juce::Image& image)
    {
        double mass = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                mass += 1.0 - image.getPixelAt (x, y).getBrightness();
        return mass;
    };
    for (const auto& [language, text] : { std::pair{ "ar", "دوبل كروش" }, std::pair{ "th", "โน้ตตัวเขบ็ต" } })
    {
        LanguageGuard guard (language);
        const juce::Font font (14.0f);
        const float natural = lineWidth (font, utf8 (text));
        const auto mass = [&] (int width)
        {
            juce::Image image (juce::Image::RGB, width + 20, 24, true);
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            g.setColour (juce::Colours::black);
            g.setFont (font);
            drawFittedText (g, utf8 (text), { 10, 0, width, 24 }, juce::Justification::centred, 1);
            return inkMass (image);
        };
        const auto whole = mass ((int) std::ceil (natural) + 2);
        for (int width = (int) std::ceil (natural * 0.72f); width < natural; ++width)
        {
            SCOPED_TRACE (juce::String (language) + " at " + juce::String (width) + " px");
            ASSERT_TRUE (fitsUncut (font, utf8 (text), { 0, 0, width, 24 }, 1));
            // Squeezing keeps the ink in proportion; a cut line has lost a letter's worth.
            EXPECT_NEAR (mass (width) / whole, width / natural, 0.04);
        }
    }
}
