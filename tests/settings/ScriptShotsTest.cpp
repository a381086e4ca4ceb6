// The settings dialog in Arabic, Thai, Japanese and Traditional Chinese, with a few of its texts
// translated by a catalogue of the test's own (the shipped catalogues of these languages are
// still nearly empty): the texts reach the shaping layer and come out as ink, and with
// QP_SETTINGS_SHOTS naming a folder every tab is written as PNG for looking at.
//   QP_SETTINGS_SHOTS=/tmp/shots build-tests/tests/qp_tests_settings --gtest_filter='ScriptShots.*'

#include "SettingsTestSupport.h"

#include "i18n/Translation.h"
#include "look/StudioLookAndFeel.h"
#include "text/ScriptText.h"

namespace
{
// Builds one translation table keyed by the French source text. Both columns go through fromUTF8
// because a plain char pointer given to juce::String is not decoded as UTF-8, and the Arabic, Thai
// and CJK literals would arrive garbled.
juce::var catalogue (std::initializer_list<std::pair<const char*, const char*>> rows)
{
    // The object is reference-counted, and the var returned below takes the reference that keeps
    // it alive, so nothing here deletes it. A key given twice would keep the later row, since
    // setProperty overwrites.
    auto* strings = new juce::DynamicObject();
    for (const auto& [french, translated] : rows)
        strings->setProperty (juce::String::fromUTF8 (french), juce::String::fromUTF8 (translated));
    return juce::var (strings);
}

struct Language
{
    // Serves as the language passed to setCatalogues, as the trace label of a failure and as the
    // prefix of the PNG names, such as "zh-Hant-tab0.png".
    const char* code;
    juce::var strings;
};

// The French keys have to match the dialog's source texts character for character, including
// accents and the single "…" character. A key that matches nothing is never looked up, and the
// dialog then shows the English text instead of the translation.
std::vector<Language> languages()
{
    return {
        { "ar", catalogue ({ { "Fermer", "إغلاق" },
                             { "À propos", "حول" },
                             { "Affichage", "العرض" },
                             { "Instrument", "الآلة" },
                             { "Mon piano", "البيانو الخاص بي" },
                             { "Accords", "التآلفات" },
                             { "Partition", "النوتة" },
                             { "Code couleur des touches", "ألوان المفاتيح" },
                             { "Noms des notes", "أسماء النوتات" },
                             { "Numéros de doigts", "أرقام الأصابع" },
                             { "Mode fête : étoiles et feux d'artifice", "وضع الاحتفال: نجوم وألعاب نارية" },
                             { "Écriture des notes", "كتابة النوتات" },
                             { "Notation", "التدوين" },
                             { "Modifier mes couleurs…", "تعديل ألواني…" } }) },
        { "th", catalogue ({ { "Fermer", "ปิด" },
                             { "À propos", "เกี่ยวกับ" },
                             { "Affichage", "การแสดงผล" },
                             { "Instrument", "เครื่องดนตรี" },
                             { "Mon piano", "เปียโนของฉัน" },
                             { "Accords", "คอร์ด" },
                             { "Partition", "โน้ตเพลง" },
                             { "Code couleur des touches", "สีของคีย์" },
                             { "Noms des notes", "ชื่อโน้ต" },
                             { "Numéros de doigts", "หมายเลขนิ้ว" },
                             { "Mode fête : étoiles et feux d'artifice", "โหมดฉลอง: ดาวและดอกไม้ไฟ" },
                             { "Écriture des notes", "การเขียนโน้ต" },
                             { "Notation", "ระบบโน้ต" },
                             { "Modifier mes couleurs…", "แก้ไขสีของฉัน…" } }) },
        { "ja", catalogue ({ { "Fermer", "閉じる" },
                             { "À propos", "このアプリについて" },
                             { "Affichage", "表示" },
                             { "Instrument", "楽器" },
                             { "Mon piano", "マイピアノ" },
                             { "Accords", "コード" },
                             { "Partition", "楽譜" },
                             { "Code couleur des touches", "鍵盤の色分け" },
                             { "Noms des notes", "音名" },
                             { "Numéros de doigts", "指番号" },
                             { "Mode fête : étoiles et feux d'artifice", "お祝いモード：星と花火" },
                             { "Écriture des notes", "音名の表記" },
                             { "Notation", "表記法" },
                             { "Modifier mes couleurs…", "色を編集…" } }) },
        { "zh-Hant", catalogue ({ { "Fermer", "關閉" },
                                  { "À propos", "關於" },
                                  { "Affichage", "顯示" },
                                  { "Instrument", "樂器" },
                                  { "Mon piano", "我的鋼琴" },
                                  { "Accords", "和弦" },
                                  { "Partition", "樂譜" },
                                  { "Code couleur des touches", "琴鍵顏色" },
                                  { "Noms des notes", "音名" },
                                  { "Numéros de doigts", "指法編號" },
                                  { "Mode fête : étoiles et feux d'artifice", "慶祝模式：星星與煙火" },
                                  { "Écriture des notes", "音名寫法" },
                                  { "Notation", "記譜法" },
                                  { "Modifier mes couleurs…", "編輯我的顏色…" } }) },
    };
}

// English stands in for every text the test catalogue leaves out, as at run time.
juce::var englishCatalogue()
{
    // The path starts from the source tree given at build time, so the result does not depend on
    // the folder the test is run from.
    const auto file = juce::File (QP_SOURCE_DIR).getChildFile ("Resources/i18n/en.json");
    // A missing or unreadable file does not stop here: the text is then empty, parsing gives a
    // void var, and getProperty falls back to its void default.
    return juce::JSON::parse (file.loadFileAsString()).getProperty ("strings", {});
}

// Pixels of the area that differ clearly from its top-left pixel: ink on a flat background.
int inkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    // Clipping keeps the scan inside the image. An area wholly outside it becomes empty, the loops
    // do not run and the count is 0, which a caller expecting ink sees as a failure.
    area = area.getIntersection (image.getBounds());
    // The corner pixel stands for the whole background, so callers must pass an area whose
    // top-left pixel carries no glyph. Otherwise the count would measure the background instead of
    // the ink.
    const auto background = image.getPixelAt (area.getX(), area.getY());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Brightness runs from 0 to 1, so on a background of 0.2 a pixel of 0.9 counts and a
            // faint antialiased edge of 0.4 does not. A change of hue at equal brightness is not
            // counted either.
            if (std::abs (c.getBrightness() - background.getBrightness()) > 0.3f)
                ++count;
        }
    return count;
}
} // namespace

TEST (ScriptShots, SettingsDialogShowsItsTextsInEveryScript)
{
    const auto folderName = juce::SystemStats::getEnvironmentVariable ("QP_SETTINGS_SHOTS", {});
    const juce::File folder (folderName);
    if (folderName.isNotEmpty())
    {
        // Creating a folder that already exists also succeeds, so the same folder can be used for
        // run after run.
        ASSERT_TRUE (folder.createDirectory());
    }

    settingstest::FreshCustomColours fresh;
    // Declared outside the loop so that it outlives each panel that borrows it by pointer.
    mv::StudioLookAndFeel lookAndFeel;
    const auto english = englishCatalogue();
    for (const auto& language : languages())
    {
        SCOPED_TRACE (language.code);
        // The catalogues are installed before the panel is built, so that texts looked up during
        // construction already come out in this language.
        ASSERT_TRUE (mv::i18n::setCatalogues (language.code, language.strings, english));
        mv::SettingsPanel::Values values;
        mv::SettingsPanel panel (values);
        panel.setLookAndFeel (&lookAndFeel);

        // The tab titles are shaped, not left to the framework, and the first one is drawn.
        auto& bar = panel.tabs().getTabbedButtonBar();
        auto* first = bar.getTabButton (0);
        ASSERT_NE (first, nullptr);
        // The first tab is "Affichage", so the text tested here is for example "表示" in Japanese.
        // If the framework drew it, the shaping layer would be bypassed and the ink count below
        // would prove nothing about it.
        EXPECT_FALSE (mv::text::drawnByFramework (juce::Font (14.0f), first->getButtonText()));
        for (int tab = 0; tab < panel.tabs().getNumTabs(); ++tab)
        {
            panel.tabs().setCurrentTabIndex (tab, false);
            const auto image = settingstest::snapshot (panel);
            if (tab == 0)
            {
                // The button's bounds are relative to the bar, so the positions of the bar and of
                // the tab component are added to reach panel coordinates, which are also image
                // coordinates at scale 1. The 4 pixels taken off each side keep the button's edge
                // out of the count.
                EXPECT_GT (inkIn (image, first->getBoundsInParent().reduced (4) + bar.getPosition()
                                             + panel.tabs().getPosition()),
                           10);
            }
            if (folderName.isNotEmpty())
            {
                juce::FileOutputStream out (folder.getChildFile (juce::String (language.code) + "-tab"
                                                                 + juce::String (tab) + ".png"));
                // A FileOutputStream opens an existing file at its end. Rewinding comes first
                // because truncate cuts at the current position; without the pair, a second run
                // would append its image after the old one.
                out.setPosition (0);
                out.truncate();
                ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
            }
        }
        panel.setLookAndFeel (nullptr);
    }
    // The language is shared by the whole process, and other tests compare French texts literally.
    mv::i18n::setLanguage ("fr");
}
