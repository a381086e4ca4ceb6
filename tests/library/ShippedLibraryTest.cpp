// The song library that ships beside the program: its index, its score files and its credits,
// read from the source tree. The index is checked here against the form the library loader
// reads; every score must open cleanly and play to its end.

#include "i18n/Utf8.h"
#include "library/LevelFromDifficulty.h"
#include "practice/Lesson.h"
#include "song/LuamReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace mv;

namespace
{
const juce::File libraryFolder{ juce::String (QP_SOURCE_DIR) + "/Resources/Bibliotheque" };

using Words = std::set<juce::String>;

// The facet vocabularies the browser labels; a value outside them would show as a raw id.
const Words eras{ "renaissance", "baroque", "classique", "romantique", "moderne", "contemporain" };
const Words styles{ "classique", "traditionnel", "religieux", "chant",   "jazz", "exercice",
                    "populaire", "tango",        "pop",       "electro", "rock", "soul",
                    "couleurs",  "legato",       "pedalier",  "claviers" };
const Words forms{ "sonatine", "sonate",     "prelude",   "fugue",         "invention", "etude",
                   "valse",    "menuet",     "marche",    "nocturne",      "mazurka",   "polonaise",
                   "gavotte",  "gigue",      "sarabande", "bourree",       "allemande", "courante",
                   "rondo",    "variations", "berceuse",  "canon",         "fantaisie", "impromptu",
                   "scherzo",  "ballade",    "romance",   "suite",         "partita",   "toccata",
                   "ragtime",  "tango",      "polka",     "ecossaise",     "danse",     "choral",
                   "hymne",    "chanson",    "grille",    "accords",       "gamme",     "arpege",
                   "cadence",  "hanon",      "position",  "improvisation", "orgue" };
const Words countries{ "DE", "AT", "FR", "IT", "GB", "IE", "US", "RU", "PL", "CZ", "SK", "HU", "NO",
                       "SE", "DK", "FI", "ES", "PT", "NL", "BE", "CH", "HR", "SI", "RS", "RO", "UA",
                       "GR", "CA", "AU", "NZ", "BR", "AR", "MX", "CU", "EE", "LV", "LT", "IS", "AM" };
const Words publicDomainLicences{ "cc0", "cc0 1.0", "cc0-1.0", "domaine public", "public domain" };

// The keys the loader reads; anything else would be silently ignored, so it is a typo here.
const Words textKeys{ "title",       "composer",     "source",    "path",    "license",
                      "attribution", "era",          "style",     "country", "key",
                      "subtitle",    "instructions", "levelText", "hands",   "kind" };
const Words pieceKeys{ "title",    "composer",     "source",    "path",  "license", "attribution",
                       "level",    "era",          "century",   "style", "country", "key",
                       "subtitle", "instructions", "levelText", "hands", "starter", "fingering",
                       "kind",     "types",        "regions" };
const Words sourceKeys{ "id", "name", "url", "license", "credit" };

juce::String textOf (const juce::var& object, const char* key) { return object[key].toString().trim(); }

/** The loader's path rule: only files inside the library folder. */
bool pathIsSafe (const juce::String& path)
{
    if (path.isEmpty() || path.startsWith ("/") || path.startsWith ("\\") || path.contains (":"))
        return false;
    return !juce::StringArray::fromTokens (path.replace ("\\", "/"), "/", "").contains ("..");
}

/** "Sol majeur", "Si bémol mineur" ... as fifths; nothing for a text that names no key. */
std::optional<int> fifthsOfKey (const juce::String& text)
{
    static const std::pair<const char*, int> majorFifths[] = {
        { "do", 0 },        { "sol", 1 },       { "ré", 2 },        { "la", 3 },         { "mi", 4 },
        { "si", 5 },        { "fa dièse", 6 },  { "do dièse", 7 },  { "fa", -1 },        { "si bémol", -2 },
        { "mi bémol", -3 }, { "la bémol", -4 }, { "ré bémol", -5 }, { "sol bémol", -6 }, { "do bémol", -7 }
    };

    const auto lower = text.toLowerCase().trim();
    const bool minor = lower.endsWith (" mineur");
    if (!minor && !lower.endsWith (" majeur"))
        return std::nullopt;

    const auto tonic = lower.upToLastOccurrenceOf (" ", false, false);
    for (const auto& [name, fifths] : majorFifths)
        if (utf8 (name) == tonic)
        {
            // A minor key shares the signature of the major key a minor third above.
            const int f = minor ? fifths - 3 : fifths;
            if (f >= -7 && f <= 7)
                return f;
        }
    return std::nullopt;
}

struct Index
{
    juce::var root;
    juce::Array<juce::var> sources, pieces;
};

const Index& shippedIndex()
{
    static const Index index = []
    {
        Index result;
        result.root = juce::JSON::parse (libraryFolder.getChildFile ("library.json").loadFileAsString());
        if (auto* s = result.root["sources"].getArray())
            result.sources = *s;
        if (auto* p = result.root["pieces"].getArray())
            result.pieces = *p;
        return result;
    }();
    return index;
}

juce::String describe (const juce::var& piece) { return textOf (piece, "path"); }

//==============================================================================
TEST (ShippedLibrary, IndexHasTheFormTheLoaderReads)
{
    const auto& index = shippedIndex();
    ASSERT_TRUE (index.root.isObject()) << "library.json must be one JSON object";
    ASSERT_TRUE (index.root["pieces"].isArray());
    ASSERT_TRUE (index.root["sources"].isArray());
    ASSERT_FALSE (index.pieces.isEmpty());

    std::set<juce::String> ids;
    for (const auto& source : index.sources)
    {
        ASSERT_TRUE (source.isObject());
        for (const auto& property : source.getDynamicObject()->getProperties())
        {
            EXPECT_TRUE (sourceKeys.count (property.name.toString()) == 1) << property.name.toString();
            EXPECT_TRUE (property.value.isString()) << property.name.toString();
        }
        for (auto key : { "id", "name", "license", "credit" })
            EXPECT_TRUE (textOf (source, key).isNotEmpty()) << key;
        EXPECT_TRUE (ids.insert (textOf (source, "id")).second) << "duplicate source id";
    }

    std::set<juce::String> paths;
    for (const auto& piece : index.pieces)
    {
        ASSERT_TRUE (piece.isObject());
        for (const auto& property : piece.getDynamicObject()->getProperties())
        {
            const auto name = property.name.toString();
            const auto& value = property.value;
            EXPECT_TRUE (pieceKeys.count (name) == 1) << describe (piece) << ": unknown key " << name;

            if (textKeys.count (name) == 1)
            {
                EXPECT_TRUE (value.isString()) << describe (piece) << ": " << name;
            }
            else if (name == "level")
            {
                EXPECT_TRUE (value.isDouble() || value.isInt()) << describe (piece);
            }
            else if (name == "century")
            {
                EXPECT_TRUE (value.isInt()) << describe (piece);
            }
            else if (name == "starter" || name == "fingering")
            {
                EXPECT_TRUE (value.isBool()) << describe (piece) << ": " << name;
            }
            else if (name == "types" || name == "regions")
            {
                ASSERT_TRUE (value.isArray()) << describe (piece) << ": " << name;
                for (const auto& item : *value.getArray())
                    EXPECT_TRUE (item.isString() && item.toString().isNotEmpty()) << describe (piece);
            }

            // Texts are trimmed on reading; white space around one is a slip.
            if (value.isString())
            {
                EXPECT_EQ (value.toString(), value.toString().trim()) << describe (piece) << ": " << name;
            }
        }
        EXPECT_TRUE (paths.insert (textOf (piece, "path")).second) << "listed twice: " << describe (piece);
    }
}

TEST (ShippedLibrary, EveryPieceIsListedWithSoundMetadata)
{
    const auto& index = shippedIndex();
    std::set<juce::String> sourceIds;
    for (const auto& source : index.sources)
        sourceIds.insert (textOf (source, "id"));

    for (const auto& piece : index.pieces)
    {
        SCOPED_TRACE (describe (piece));
        const auto path = textOf (piece, "path");

        EXPECT_TRUE (textOf (piece, "title").isNotEmpty());
        ASSERT_TRUE (pathIsSafe (path));
        const auto file = libraryFolder.getChildFile (path);
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_TRUE (file.isAChildOf (libraryFolder));
        EXPECT_TRUE (file.hasFileExtension ("luam"));

        EXPECT_TRUE (sourceIds.count (textOf (piece, "source")) == 1);
        EXPECT_TRUE (publicDomainLicences.count (textOf (piece, "license").toLowerCase()) == 1);
        EXPECT_TRUE (textOf (piece, "attribution").isNotEmpty());

        // Exercises written for the program belong to no period or country; every work does.
        const bool exercise = textOf (piece, "source") == "exercices";
        const bool dated = !exercise || piece.hasProperty ("era");
        EXPECT_TRUE (styles.count (textOf (piece, "style")) == 1) << textOf (piece, "style");
        if (dated)
        {
            EXPECT_TRUE (eras.count (textOf (piece, "era")) == 1) << textOf (piece, "era");
            EXPECT_TRUE (countries.count (textOf (piece, "country")) == 1) << textOf (piece, "country");
            const int century = piece["century"];
            EXPECT_TRUE (century >= 15 && century <= 20) << century;
        }
        else
        {
            for (auto key : { "era", "century", "country" })
                EXPECT_FALSE (piece.hasProperty (key)) << key;
        }
        ASSERT_TRUE (piece["types"].isArray());
        EXPECT_FALSE (piece["types"].getArray()->isEmpty());
        for (const auto& form : *piece["types"].getArray())
            EXPECT_TRUE (forms.count (form.toString()) == 1) << form.toString();

        const double level = piece["level"];
        EXPECT_GT (levelFromDifficulty (level), 0) << "every shipped piece has a known level";
        EXPECT_TRUE (fifthsOfKey (textOf (piece, "key")).has_value()) << textOf (piece, "key");

        // Exercises are made so by their source alone; their titles are translation keys.
        EXPECT_FALSE (piece.hasProperty ("kind"));
        EXPECT_EQ (textOf (piece, "style") == "exercice", exercise);
        if (exercise)
        {
            EXPECT_TRUE (textOf (piece, "instructions").isNotEmpty());
        }

        const auto hands = textOf (piece, "hands");
        EXPECT_TRUE (hands == "right" || hands == "left" || hands == "both") << hands;
    }
}

TEST (ShippedLibrary, EveryScoreOpensCleanlyAndMatchesItsEntry)
{
    for (const auto& piece : shippedIndex().pieces)
    {
        SCOPED_TRACE (describe (piece));
        Song song;
        juce::String error;
        ASSERT_TRUE (readLuamFile (libraryFolder.getChildFile (textOf (piece, "path")), song, error))
            << error;

        // What the library's song check looks for: notes, a playable tempo, sane notes, a
        // length below an hour.
        ASSERT_FALSE (song.notes.empty());
        EXPECT_TRUE (song.tempo >= 10.0 && song.tempo <= 400.0) << song.tempo;
        bool right = false, left = false, fingered = false;
        for (const auto& note : song.notes)
        {
            EXPECT_TRUE (note.pitch >= 21 && note.pitch <= 108) << "outside the piano: " << note.pitch;
            EXPECT_TRUE (std::isfinite (note.start) && note.start >= 0.0);
            EXPECT_TRUE (std::isfinite (note.length) && note.length > 0.0);
            right = right || note.hand == 0;
            left = left || note.hand == 1;
            fingered = fingered || note.finger > 0;
            EXPECT_NE (note.hand, 2) << "no pedal-board notes in piano pieces";
        }
        EXPECT_LT (song.lengthInBeats() * 60.0 / song.tempo, 3600.0);

        EXPECT_EQ (song.composer, textOf (piece, "composer"));
        EXPECT_EQ (song.instrument, "piano");
        EXPECT_EQ (fifthsOfKey (textOf (piece, "key")), std::optional<int> (song.keyFifths));
        EXPECT_EQ (fingered, (bool) piece["fingering"]);

        const auto hands = textOf (piece, "hands");
        EXPECT_EQ (right, hands != "left");
        EXPECT_EQ (left, hands != "right");
    }
}

TEST (ShippedLibrary, CoversEveryLevelClassSeveralErasAndFirstPieces)
{
    std::set<int> classes;
    std::set<juce::String> erasFound;
    int starters = 0, exercises = 0;
    for (const auto& piece : shippedIndex().pieces)
    {
        classes.insert (levelFromDifficulty (piece["level"]));
        if (piece.hasProperty ("era"))
            erasFound.insert (textOf (piece, "era"));
        starters += (bool) piece["starter"] ? 1 : 0;
        exercises += textOf (piece, "source") == "exercices" ? 1 : 0;
    }

    EXPECT_EQ (classes, (std::set<int>{ 1, 2, 3 }));
    EXPECT_GE (erasFound.size(), 4u);
    EXPECT_GE (starters, 1);
    EXPECT_GE (exercises, 1);
}

TEST (ShippedLibrary, OnePieceOfEachEraPlaysToItsEndWhenListenedTo)
{
    std::set<juce::String> erasPlayed;
    for (const auto& piece : shippedIndex().pieces)
    {
        if (!piece.hasProperty ("era") || !erasPlayed.insert (textOf (piece, "era")).second)
            continue;

        SCOPED_TRACE (describe (piece));
        Song song;
        juce::String error;
        ASSERT_TRUE (readLuamFile (libraryFolder.getChildFile (textOf (piece, "path")), song, error))
            << error;

        Lesson lesson;
        lesson.setSong (song);
        lesson.setMode (Lesson::listenMode);

        size_t started = 0, stopped = 0;
        const double tick = 1.0 / 60.0;
        const double limit = 60.0 * (song.lengthInBeats() + 2.0 * song.beatsPerBar()) / song.tempo + 5.0;
        std::vector<Lesson::AppNote> appNotes;
        for (double t = 0.0; !lesson.finished && t < limit; t += tick)
        {
            appNotes.clear();
            lesson.advance (tick, appNotes);
            for (const auto& note : appNotes)
                (note.on ? started : stopped) += 1;
        }

        EXPECT_TRUE (lesson.finished);
        EXPECT_EQ (started, song.notes.size()) << "the program sounds every note once";
        EXPECT_EQ (stopped, started);
        EXPECT_EQ (lesson.wrongCount + lesson.missedCount, 0);
    }
    EXPECT_GE (erasPlayed.size(), 4u);
}

TEST (ShippedLibrary, CreditsListEveryScoreUnderAnAttributionLicence)
{
    const auto credits = libraryFolder.getChildFile ("CREDITS.txt");
    ASSERT_TRUE (credits.existsAsFile());

    juce::StringArray lines;
    credits.readLines (lines);
    lines.removeEmptyStrings();
    ASSERT_FALSE (lines.isEmpty());
    EXPECT_FALSE (lines[0].startsWith ("- ")) << "the file opens with a heading";

    int bulletLines = 0;
    for (const auto& line : lines)
        bulletLines += line.startsWith ("- ") ? 1 : 0;

    // One line per score or source whose licence asks for attribution: none while every
    // encoding is the project's own public-domain work.
    int attributed = 0;
    const auto& index = shippedIndex();
    for (const auto* list : { &index.sources, &index.pieces })
        for (const auto& entry : *list)
            attributed += publicDomainLicences.count (textOf (entry, "license").toLowerCase()) == 1 ? 0 : 1;
    EXPECT_EQ (bulletLines, attributed);
}
} // namespace
