/*
 * Builds an in-memory translation catalogue and hands it to the i18n layer, so that a benchmark
 * can draw the screen in a chosen language. An index into `languages` drives everything: it picks
 * the language code, the column of `rows` and the plural forms from `scoreCount`. `useLanguage`
 * joins these into one object keyed by the French text, while French itself goes through
 * `setLanguage`. The index is not checked, so callers keep it from 0 to `languageCount` - 1. The
 * repaint benchmark calls `useLanguage` before it builds its screen and sets French again once
 * that screen is gone.
 */
#pragma once

// The texts the main screen and the library browser show at first, as translators would give
// them in the languages whose scripts need shaping, installed as the current catalogue so that a
// benchmark draws the screen as a learner in that language sees it (the shipped catalogues of
// these languages are still mostly empty).

#include "i18n/Translation.h"

#include <juce_core/juce_core.h>

namespace mv::benchtexts
{
/** The languages measured: French first (the reference), then one per script. */
inline const char* const languages[] = { "fr", "ar", "th", "ja", "zh-Hant" };
// Kept by hand equal to the number of entries in `languages`. It also sizes `Row::translations`
// and bounds the benchmark's range, so a new language needs a column in each row and an entry in
// `scoreCount` as well. A row left one text short still compiles, with a null pointer in the last
// place.
constexpr int languageCount = 5;

// One text of the interface: its French wording, which is the lookup key, and its translations by
// position.
struct Row
{
    // Becomes the property name as it stands, so accents, the ellipsis character and outer spaces
    // (as in "Justes ") are part of the key.
    const char* french;
    // French has no column here, hence the shift by one: language 3 (ja) is at index 2.
    const char* translations[languageCount - 1]; ///< ar, th, ja, zh-Hant
};

// clang-format off
inline const Row rows[] = {
    { "Exercice 1 : Do Ré Mi Fa Sol", { "التمرين 1: دو ري مي فا صول", "แบบฝึกหัด 1: โด เร มี ฟา ซอล", "練習 1：ド レ ミ ファ ソ", "練習 1：Do Re Mi Fa Sol" } },
    { "Ode à la joie (deux mains)", { "نشيد الفرح (باليدين)", "เพลงแห่งความปีติ (สองมือ)", "歓喜の歌（両手）", "快樂頌（雙手）" } },
    { "Ouvrir…", { "فتح…", "เปิด…", "開く…", "開啟…" } },
    { "Bibliothèque…", { "المكتبة…", "คลังเพลง…", "ライブラリ…", "樂譜庫…" } },
    { "Démarrer", { "ابدأ", "เริ่ม", "スタート", "開始" } },
    { "Recommencer", { "إعادة البدء", "เริ่มใหม่", "やり直す", "重新開始" } },
    { "Mes prises", { "تسجيلاتي", "การเล่นของฉัน", "自分の演奏", "我的演奏" } },
    { "Éditer", { "تحرير", "แก้ไข", "編集", "編輯" } },
    { "Mains", { "اليدان", "มือ", "手", "手" } },
    { "Deux mains", { "كلتا اليدين", "สองมือ", "両手", "雙手" } },
    { "Vitesse", { "السرعة", "ความเร็ว", "速度", "速度" } },
    { "Mode", { "الوضع", "โหมด", "モード", "模式" } },
    { "Avec attente", { "مع الانتظار", "รอผู้เล่น", "待機あり", "等待模式" } },
    { "Ce qui compte", { "ما يُحتسب", "สิ่งที่นับคะแนน", "判定", "計分方式" } },
    { "Les bonnes notes", { "النوتات الصحيحة", "โน้ตที่ถูกต้อง", "正しい音", "正確的音" } },
    { "Affichage", { "العرض", "การแสดงผล", "表示", "顯示" } },
    { "Portée + notes", { "المدرج + النوتات", "บรรทัดห้าเส้น + โน้ต", "楽譜＋ノート", "五線譜 + 音符" } },
    { "Portée", { "المدرج", "บรรทัดห้าเส้น", "楽譜", "五線譜" } },
    { "Notes qui tombent", { "النوتات المتساقطة", "โน้ตที่ตกลงมา", "落ちてくるノート", "落下的音符" } },
    { "Grille d'accords", { "شبكة التآلفات", "ตารางคอร์ด", "コード表", "和弦表" } },
    { "Paramètres", { "الإعدادات", "การตั้งค่า", "設定", "設定" } },
    { "Aide", { "مساعدة", "ช่วยเหลือ", "ヘルプ", "說明" } },
    { "Justes ", { "صحيحة ", "ถูก ", "正解 ", "正確 " } },
    { "   Fausses ", { "   خاطئة ", "   ผิด ", "   ミス ", "   錯誤 " } },
    { "88 touches", { "88 مفتاحًا", "88 คีย์", "88 鍵", "88 鍵" } },
    { "Ajuster au morceau", { "ملاءمة للمقطوعة", "พอดีกับเพลง", "曲に合わせる", "配合樂曲" } },
    { "Effets", { "المؤثرات", "เอฟเฟกต์", "エフェクト", "特效" } },
    { "MD", { "يمنى", "ขวา", "右", "右" } },
    { "MG", { "يسرى", "ซ้าย", "左", "左" } },
    // The library browser.
    { "Rechercher : titre, auteur, époque, style, type…", { "بحث: العنوان، المؤلف، الحقبة، الأسلوب، النوع…", "ค้นหา: ชื่อเพลง ผู้แต่ง ยุค สไตล์ ประเภท…", "検索：曲名、作曲者、時代、スタイル、形式…", "搜尋：曲名、作曲家、時期、風格、曲式…" } },
    { "Pour commencer", { "للبدء", "เริ่มต้น", "はじめの一歩", "入門" } },
    { "Tri : compositeur", { "الترتيب: المؤلف", "เรียงตาม: ผู้แต่ง", "並べ替え：作曲者", "排序：作曲家" } },
    { "Fermer", { "إغلاق", "ปิด", "閉じる", "關閉" } },
    { "Tous les auteurs", { "كل المؤلفين", "ผู้แต่งทั้งหมด", "すべての作曲者", "所有作曲家" } },
    { "Toutes les époques", { "كل الحقب", "ทุกยุค", "すべての時代", "所有時期" } },
    { "Tous les siècles", { "كل القرون", "ทุกศตวรรษ", "すべての世紀", "所有世紀" } },
    { "Tous les styles", { "كل الأساليب", "ทุกสไตล์", "すべてのスタイル", "所有風格" } },
    { "Tous les niveaux", { "كل المستويات", "ทุกระดับ", "すべてのレベル", "所有程度" } },
    { "Tous les types", { "كل الأنواع", "ทุกประเภท", "すべての形式", "所有曲式" } },
    { "Tous les pays", { "كل البلدان", "ทุกประเทศ", "すべての国", "所有國家" } },
    { "Ajouter des fichiers…", { "إضافة ملفات…", "เพิ่มไฟล์…", "ファイルを追加…", "加入檔案…" } },
    { "Ajouter un dossier…", { "إضافة مجلد…", "เพิ่มโฟลเดอร์…", "フォルダーを追加…", "加入資料夾…" } },
    { "Retirer", { "إزالة", "นำออก", "削除", "移除" } },
    { "Écouter", { "استماع", "ฟัง", "聴く", "聆聽" } },
    { "Jouer ce morceau", { "اعزف هذه المقطوعة", "เล่นเพลงนี้", "この曲を弾く", "彈奏這首曲子" } },
    { "Débutant", { "مبتدئ", "ระดับเริ่มต้น", "初級", "初級" } },
    { "Classique (1750-1820)", { "كلاسيكي (1750-1820)", "คลาสสิก (1750-1820)", "古典派（1750-1820）", "古典時期（1750-1820）" } },
    { "XVIIIe siècle", { "القرن الثامن عشر", "ศตวรรษที่ 18", "18世紀", "18世紀" } },
    { "Musique traditionnelle", { "موسيقى تقليدية", "ดนตรีพื้นบ้าน", "伝統音楽", "傳統音樂" } },
    { "France", { "فرنسا", "ฝรั่งเศส", "フランス", "法國" } },
};
// clang-format on

/** The count of scores in the browser, a plural text. */
inline juce::var scoreCount (int language)
{
    // Reference counted: the `var` returned at the end takes ownership, so nothing deletes it
    // here.
    auto* forms = new juce::DynamicObject();
    if (language == 1)
    {
        // Arabic distinguishes six plural categories. Zero, one and two are worded without a
        // figure; the other three carry %1 for the count.
        forms->setProperty ("zero", juce::String::fromUTF8 ("لا مقطوعات"));
        forms->setProperty ("one", juce::String::fromUTF8 ("مقطوعة واحدة"));
        forms->setProperty ("two", juce::String::fromUTF8 ("مقطوعتان"));
        forms->setProperty ("few", juce::String::fromUTF8 ("%1 مقطوعات"));
        forms->setProperty ("many", juce::String::fromUTF8 ("%1 مقطوعة"));
        forms->setProperty ("other", juce::String::fromUTF8 ("%1 مقطوعة"));
    }
    else
    {
        // Thai, Japanese and Chinese do not vary the noun with the count, so "other" is enough.
        // The first two entries only keep the array aligned with the language index: 3 picks "%1
        // 曲".
        const char* other[] = { "", "", "%1 เพลง", "%1 曲", "%1 首樂譜" };
        forms->setProperty ("other", juce::String::fromUTF8 (other[language]));
    }
    return juce::var (forms);
}

/** Makes `languages[language]` the UI language with the texts above as its catalogue (French:
    the shipped one). */
inline void useLanguage (int language)
{
    // Must come before the loop below, where index 0 would read `translations[-1]`.
    if (language == 0)
    {
        i18n::setLanguage ("fr");
        return;
    }
    auto* strings = new juce::DynamicObject();
    // With language 4, "Ouvrir…" is stored with `translations[3]`, "開啟…". The literals hold UTF-8
    // bytes beyond ASCII, which `juce::String` must be told to decode, for keys as well as values.
    for (const auto& row : rows)
        strings->setProperty (juce::String::fromUTF8 (row.french),
                              juce::String::fromUTF8 (row.translations[language - 1]));
    // Added apart from the rows because its value is an object of plural forms, not a single
    // string.
    strings->setProperty ("%1 partitions", scoreCount (language));
    i18n::setCatalogues (languages[language], juce::var (strings), juce::var());
}
} // namespace mv::benchtexts
