// Cost of drawing the interface's texts through the shaping layer with its cache warm, in
// French (JUCE's own drawing: the fast path), Arabic and Japanese: the texts of the settings
// dialog's first tab drawn as labels, and the whole dialog painted. Shaped languages should
// stay within 1.5 times the French figures.
#include "i18n/Translation.h"
#include "look/StudioLookAndFeel.h"
#include "settings/SettingsPanel.h"
#include "text/ScriptText.h"

#include <benchmark/benchmark.h>

namespace
{
struct Row
{
    const char* french;
    const char* arabic;
    const char* japanese;
};

// The dialog's first tab and buttons, as a translator would give them.
const Row rows[] = {
    { "Fermer", "إغلاق", "閉じる" },
    { "À propos", "حول", "このアプリについて" },
    { "Affichage", "العرض", "表示" },
    { "Instrument", "الآلة", "楽器" },
    { "Mon piano", "البيانو الخاص بي", "マイピアノ" },
    { "Accords", "التآلفات", "コード" },
    { "Partition", "النوتة", "楽譜" },
    { "Code couleur des touches", "ألوان المفاتيح", "鍵盤の色分け" },
    { "Noms des notes", "أسماء النوتات", "音名" },
    { "Numéros de doigts", "أرقام الأصابع", "指番号" },
    { "Mode fête : étoiles et feux d'artifice", "وضع الاحتفال: نجوم وألعاب نارية", "お祝いモード：星と花火" },
    { "Écriture des notes", "كتابة النوتات", "音名の表記" },
    { "Notation", "التدوين", "表記法" },
    { "Modifier mes couleurs…", "تعديل ألواني…", "色を編集…" },
    { "Simple : le nom de la touche", "بسيط: اسم المفتاح", "シンプル：鍵盤の名前" },
    { "Page A4", "صفحة A4", "A4 ページ" },
};

const char* codeOf (int language) { return language == 0 ? "fr" : language == 1 ? "ar" : "ja"; }

const char* textOf (const Row& row, int language)
{
    return language == 0 ? row.french : language == 1 ? row.arabic : row.japanese;
}

void useLanguage (int language)
{
    auto* strings = new juce::DynamicObject();
    for (const auto& row : rows)
        strings->setProperty (juce::String::fromUTF8 (row.french),
                              juce::String::fromUTF8 (textOf (row, language)));
    mv::i18n::setCatalogues (codeOf (language), juce::var (strings), juce::var());
}

void drawTheDialogTexts (benchmark::State& state)
{
    const int language = (int) state.range (0);
    useLanguage (language);
    juce::StringArray texts;
    for (const auto& row : rows)
        texts.add (juce::String::fromUTF8 (textOf (row, language)));

    juce::Image image (juce::Image::ARGB, 460, 640, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    auto drawAll = [&]
    {
        int y = 0;
        for (const auto& text : texts)
        {
            g.setFont (y % 80 == 0 ? juce::Font (15.0f, juce::Font::bold) : juce::Font (14.0f));
            mv::text::drawFittedText (g, text, { 20, y, 200, 30 }, juce::Justification::centredLeft, 1, 0.9f);
            mv::text::drawText (g, text, juce::Rectangle<int> (240, y, 200, 30),
                                juce::Justification::centred);
            y += 40;
        }
    };
    drawAll(); // the cache warm
    for (auto _ : state)
        drawAll();
    mv::i18n::setLanguage ("fr");
}
BENCHMARK (drawTheDialogTexts)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);

void paintTheSettingsDialog (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    const int language = (int) state.range (0);
    useLanguage (language);
    mv::StudioLookAndFeel lookAndFeel;
    mv::SettingsPanel::Values values;
    mv::SettingsPanel panel (values);
    panel.setLookAndFeel (&lookAndFeel);
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Graphics g (image);
    panel.paintEntireComponent (g, false); // the cache warm
    for (auto _ : state)
        panel.paintEntireComponent (g, false);
    panel.setLookAndFeel (nullptr);
    mv::i18n::setLanguage ("fr");
}
BENCHMARK (paintTheSettingsDialog)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);
} // namespace
