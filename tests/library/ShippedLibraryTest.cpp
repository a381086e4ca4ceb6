// The song library that ships beside the program: its index, its score files and its credits,
// read from the source tree. The raw index is checked against the form the library loader
// reads; then the library is loaded as the program loads it, and every piece must open
// cleanly through the library and play to its end.

#include "i18n/Languages.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "library/Library.h"
#include "library/LibraryPaths.h"
#include "library/LibraryPieceTexts.h"
#include "library/PublicDomainLicence.h"
#include "library/SongProblems.h"
#include "practice/Lesson.h"
#include "song/LevelFromDifficulty.h"
#include "song/luam/Reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace mv;

namespace
{
// The path is fixed when the tests are compiled, through the QP_SOURCE_DIR macro, so the tests do
// not depend on the working folder but do need the source tree in place. The raw index, the loaded
// library, the playing test and the credits test all start from this one folder.
const juce::File libraryFolder{ juce::String (QP_SOURCE_DIR) + "/Resources/Bibliotheque" };

using Words = std::set<juce::String>;

// The keys the loader reads; anything else would be silently ignored, so it is a typo here.
const Words textKeys{ "title",       "composer",     "source",    "path",    "license",
                      "attribution", "era",          "style",     "country", "key",
                      "subtitle",    "instructions", "levelText", "hands",   "kind" };
// Holds every entry of textKeys plus eight keys that are not plain text: level, century, starter,
// fingering, types, regions, titles and composers. Each of those eight has its own type check in
// the first test. A new key must be added here, and also to textKeys or to one of those branches,
// or its type goes unchecked.
const Words pieceKeys{ "title",    "composer",     "source",    "path",   "license",  "attribution",
                       "level",    "era",          "century",   "style",  "country",  "key",
                       "subtitle", "instructions", "levelText", "hands",  "starter",  "fingering",
                       "kind",     "types",        "regions",   "titles", "composers" };
// Only "url" may be left out or blank; the first test requires text for the other four.
const Words sourceKeys{ "id", "name", "url", "license", "credit" };

// A missing property reads as an empty string, so absent, blank and all-space values look the same
// to the callers. Where absence itself matters, the tests use hasProperty instead.
juce::String textOf (const juce::var& object, const char* key) { return object[key].toString().trim(); }

/** "Sol majeur", "Si bémol mineur" ... as fifths; nothing for a text that names no key. */
std::optional<int> fifthsOfKey (const juce::String& text)
{
    // Positive numbers count sharps and negative ones flats. The names must stay in lower case,
    // because the text is lowered before it is compared, and they go through utf8() so that the
    // accents match.
    static const std::pair<const char*, int> majorFifths[] = {
        { "do", 0 },        { "sol", 1 },       { "ré", 2 },        { "la", 3 },         { "mi", 4 },
        { "si", 5 },        { "fa dièse", 6 },  { "do dièse", 7 },  { "fa", -1 },        { "si bémol", -2 },
        { "mi bémol", -3 }, { "la bémol", -4 }, { "ré bémol", -5 }, { "sol bémol", -6 }, { "do bémol", -7 }
    };

    const auto lower = text.toLowerCase().trim();
    const bool minor = lower.endsWith (" mineur");
    // The space in front of the suffix means that a mode without a tonic, such as "majeur" alone,
    // is refused.
    if (!minor && !lower.endsWith (" majeur"))
        return std::nullopt;

    // Cutting at the last space keeps tonics of two words whole: "si bémol mineur" leaves "si
    // bémol", which gives -2 - 3 = -5, five flats.
    const auto tonic = lower.upToLastOccurrenceOf (" ", false, false);
    for (const auto& [name, fifths] : majorFifths)
        if (utf8 (name) == tonic)
        {
            // A minor key shares the signature of the major key a minor third above.
            const int f = minor ? fifths - 3 : fifths;
            // Only minor keys can leave the range: "sol bémol mineur" would give -6 - 3 = -9,
            // which no key signature can show, so the text counts as naming no key.
            if (f >= -7 && f <= 7)
                return f;
        }
    return std::nullopt;
}

struct Index
{
    // Kept beside the two arrays so that a test can tell a list that is missing or of the wrong
    // type from one that is merely empty.
    juce::var root;
    juce::Array<juce::var> sources, pieces;
};

const Index& shippedIndex()
{
    // Parsed on the first call and then shared, so each test sees the same entries and the file is
    // read once per run.
    static const Index index = []
    {
        Index result;
        result.root = juce::JSON::parse (libraryFolder.getChildFile ("library.json").loadFileAsString());
        // getArray() gives null when the property is absent or not an array, and the list then
        // stays empty. A file that is not valid JSON ends the same way, with nothing thrown; the
        // assertions on root in the first test are what report it.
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
    // With an empty list the loop over the pieces would check nothing and the test would pass.
    ASSERT_FALSE (index.pieces.isEmpty());

    std::set<juce::String> ids;
    for (const auto& source : index.sources)
    {
        // This must stop the test rather than just record a failure, since the next line
        // dereferences the dynamic object.
        ASSERT_TRUE (source.isObject());
        for (const auto& property : source.getDynamicObject()->getProperties())
        {
            EXPECT_TRUE (sourceKeys.count (property.name.toString()) == 1) << property.name.toString();
            EXPECT_TRUE (property.value.isString()) << property.name.toString();
        }
        for (auto key : { "id", "name", "license", "credit" })
            EXPECT_TRUE (textOf (source, key).isNotEmpty()) << key;
        // insert() reports false when the id is already in the set. Ids must be unique because
        // pieces name their source by id.
        EXPECT_TRUE (ids.insert (textOf (source, "id")).second) << "duplicate source id";
    }

    const auto languages = i18n::catalogueNames();
    std::set<juce::String> paths;
    for (const auto& piece : index.pieces)
    {
        ASSERT_TRUE (piece.isObject());
        for (const auto& property : piece.getDynamicObject()->getProperties())
        {
            const auto name = property.name.toString();
            const auto& value = property.value;
            EXPECT_TRUE (pieceKeys.count (name) == 1) << describe (piece) << ": unknown key " << name;

            // The branches split the known keys by the type they must have. An unknown key has
            // already failed above and falls through them all.
            if (textKeys.count (name) == 1)
            {
                EXPECT_TRUE (value.isString()) << describe (piece) << ": " << name;
            }
            else if (name == "level")
            {
                // The parser yields an integer for 2 and a double for 2.5, and both are valid
                // levels. A century must be an integer, so 18.0 would fail there.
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
            else if (name == "titles" || name == "composers")
            {
                // Language code -> the name as usually written in that language.
                ASSERT_TRUE (value.isObject()) << describe (piece) << ": " << name;
                for (const auto& [code, text] : value.getDynamicObject()->getProperties())
                {
                    EXPECT_TRUE (languages.contains (code.toString()))
                        << describe (piece) << ": " << code.toString();
                    EXPECT_TRUE (text.isString() && text.toString().isNotEmpty()
                                 && text.toString() == text.toString().trim())
                        << describe (piece) << ": " << name << " " << code.toString();
                }
            }
            else if (name == "types" || name == "regions")
            {
                // As with the objects above, the assertion protects the dereference in the loop.
                // An empty array passes here; for "types" it is refused later, on the loaded
                // pieces.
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
        // A missing path reads as empty text, so two pieces without one are also reported as
        // duplicates.
        EXPECT_TRUE (paths.insert (textOf (piece, "path")).second) << "listed twice: " << describe (piece);
    }
}

/** The shipped library as the program loads it, every piece of every region. */
struct Loaded
{
    Library library;
    // These point at elements of the library's own lists, so those lists must not be changed once
    // this is filled. loadedLibrary() hands out only a const reference.
    std::vector<const LibraryPiece*> pieces;
};

const Loaded& loadedLibrary()
{
    static const Loaded loaded = []
    {
        Loaded result;
        juce::String error;
        // The load happens once, inside the first test that asks for it, so a failure here is
        // charged to that test alone. The others then work on whatever was loaded.
        EXPECT_TRUE (Library::load (libraryFolder, result.library, error)) << error;
        // Pieces outside the current region are kept in a separate list; taking both makes the
        // checks independent of the region of the machine.
        for (const auto* list : { &result.library.pieces, &result.library.otherRegionPieces })
            for (const auto& piece : *list)
                result.pieces.push_back (&piece);
        return result;
    }();
    return loaded;
}

TEST (ShippedLibrary, EveryPieceLoadsWithSoundMetadata)
{
    const auto& loaded = loadedLibrary();
    // Comparing with the raw index reveals an entry that the loader skipped without an error,
    // which the loop below could not notice.
    EXPECT_EQ ((int) loaded.pieces.size(), shippedIndex().pieces.size()) << "the loader drops no piece";

    for (const auto* piece : loaded.pieces)
    {
        SCOPED_TRACE (piece->path);

        EXPECT_TRUE (piece->title.isNotEmpty());
        EXPECT_TRUE (isAcceptedIndexPath (piece->path));
        const auto file = loaded.library.fileOf (*piece);
        EXPECT_TRUE (file.existsAsFile());
        // Guards against an index path that leads out of the library folder, even if a file exists
        // there.
        EXPECT_TRUE (file.isAChildOf (libraryFolder));
        EXPECT_TRUE (file.hasFileExtension ("luam"));

        EXPECT_NE (loaded.library.findSource (piece->source), nullptr) << piece->source;
        EXPECT_TRUE (isPublicDomainLicence (piece->license)) << piece->license;
        EXPECT_TRUE (piece->attribution.isNotEmpty());

        // Every identifier has a label in the browser's vocabularies; a raw id would show
        // as it is.
        for (auto kind :
             { FacetKind::era, FacetKind::century, FacetKind::style, FacetKind::form, FacetKind::country })
            for (const auto& value : piece->facetValues ((int) kind))
                EXPECT_NE (facetLabel (kind, value), value) << "no label for " << value;

        // Exercises written for the program belong to no period or country; every work does.
        const bool dated = !piece->exercise || piece->era.isNotEmpty();
        EXPECT_TRUE (piece->style.isNotEmpty());
        // An exercise that names an era is held to the rules for works. One without an era must
        // also leave its country empty and its century at 0.
        if (dated)
        {
            EXPECT_TRUE (piece->era.isNotEmpty());
            EXPECT_TRUE (piece->country.isNotEmpty());
            EXPECT_TRUE (piece->century >= 15 && piece->century <= 20) << piece->century;
        }
        else
        {
            EXPECT_TRUE (piece->country.isEmpty());
            EXPECT_EQ (piece->century, 0);
        }
        EXPECT_FALSE (piece->types.isEmpty());

        EXPECT_GT (levelFromDifficulty (piece->level), 0) << "every shipped piece has a known level";
        EXPECT_TRUE (fifthsOfKey (piece->key).has_value()) << piece->key;

        // Exercises are made so by their source alone; their titles are translation keys.
        EXPECT_EQ (piece->style == "exercice", piece->exercise);
        // Together with the line above, this ties three things both ways: the style "exercice",
        // the source "exercices" and the exercise flag. None may be set without the other two.
        EXPECT_EQ (piece->source == "exercices", piece->exercise);
        if (piece->exercise)
        {
            EXPECT_TRUE (piece->instructions.isNotEmpty());
        }

        EXPECT_TRUE (piece->hands == "right" || piece->hands == "left" || piece->hands == "both")
            << piece->hands;
    }

    // The first test accepts "kind" as a known key, but no shipped piece may carry it. The raw
    // index is used because the question is whether the key is present at all.
    for (const auto& piece : shippedIndex().pieces)
        EXPECT_FALSE (piece.hasProperty ("kind")) << describe (piece);
}

TEST (ShippedLibrary, EveryPieceOpensCleanlyAndMatchesItsEntry)
{
    const auto& loaded = loadedLibrary();
    for (const auto* piece : loaded.pieces)
    {
        SCOPED_TRACE (piece->path);
        Song song;
        juce::String error;
        // A piece that does not open ends the whole test, so the pieces after it are not examined
        // in that run.
        ASSERT_TRUE (loaded.library.loadSong (*piece, song, error)) << error;
        EXPECT_TRUE (songProblems (song).isEmpty()) << songProblems (song).joinIntoString ("; ");
        EXPECT_EQ (song.title, piece->displayTitle());

        bool right = false, left = false, fingered = false;
        for (const auto& note : song.notes)
        {
            // MIDI pitches 21 to 108 are A0 to C8, the 108 - 21 + 1 = 88 keys of a full piano.
            EXPECT_TRUE (note.pitch >= 21 && note.pitch <= 108) << "outside the piano: " << note.pitch;
            right = right || note.hand == 0;
            left = left || note.hand == 1;
            fingered = fingered || note.finger > 0;
            EXPECT_NE (note.hand, 2) << "no pedal-board notes in piano pieces";
        }

        EXPECT_EQ (song.composer, piece->composer);
        EXPECT_EQ (song.instrument, "piano");
        // The key text of the entry must agree with the signature in the score: "La mineur" gives
        // 3 - 3 = 0, so the score must have neither sharps nor flats. A text that names no key
        // never matches, because an empty optional differs from any number.
        EXPECT_EQ (fifthsOfKey (piece->key), std::optional<int> (song.keyFifths));
        // One fingered note is enough to require the flag, and a flag without any fingered note
        // fails too.
        EXPECT_EQ (fingered, piece->fingering);
        // For "right", the score must have right-hand notes and no left-hand ones; for "left", the
        // reverse; for "both", each hand must have at least one. This relies on hands being one of
        // those three words, which the metadata test checks.
        EXPECT_EQ (right, piece->hands != "left");
        EXPECT_EQ (left, piece->hands != "right");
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

    // Equality works in both directions: each of the three classes must occur, and a piece whose
    // level maps to anything else adds a fourth value and fails.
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
        // The first piece listed for each era is the one played. The order of the two conditions
        // matters: a piece without an era must not put an empty name in the set.
        if (!piece.hasProperty ("era") || !erasPlayed.insert (textOf (piece, "era")).second)
            continue;

        SCOPED_TRACE (describe (piece));
        Song song;
        juce::String error;
        // Read straight from the score file, without the library, so this test does not depend on
        // loadedLibrary().
        ASSERT_TRUE (readLuamFile (libraryFolder.getChildFile (textOf (piece, "path")), song, error))
            << error;

        Lesson lesson;
        lesson.setSong (song);
        lesson.setMode (Lesson::listenMode);

        size_t started = 0, stopped = 0;
        const double tick = 1.0 / 60.0;
        // Seconds allowed: the song and two more bars at its tempo, plus five. For 32 beats in 4/4
        // at 120, that is 60 * (32 + 8) / 120 + 5 = 25. The limit ends the loop if the lesson
        // never finishes, and the check on finished then fails.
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
        // A note that was started but not stopped would be left sounding after the end.
        EXPECT_EQ (stopped, started);
        // Nobody plays in this test, so listening must not charge any note to the learner as wrong
        // or missed.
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
    // Blank lines go first, so that lines[0] is the first line with text, whatever spacing stands
    // above the heading.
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
            attributed += isPublicDomainLicence (textOf (entry, "license")) ? 0 : 1;
    // Only the numbers are compared: adding a source or piece under another licence calls for one
    // more bullet, and removing it for one less.
    EXPECT_EQ (bulletLines, attributed);
}
} // namespace

TEST (ShippedLibrary, ItsOwnSourcesAndAnonymousAuthorsReadInEveryLanguage)
{
    const auto& loaded = loadedLibrary();
    const LibraryPiece* anonymous = nullptr;
    const LibraryPiece* exercise = nullptr;
    for (const auto* piece : loaded.pieces)
    {
        // The index stores the French word, so the composer field is compared with "Anonyme"
        // whatever the interface language; only the displayed texts are translated.
        if (anonymous == nullptr && piece->composer == "Anonyme" && piece->source == "quenbrel")
            anonymous = piece;
        if (exercise == nullptr && piece->source == "exercices")
            exercise = piece;
    }
    ASSERT_NE (anonymous, nullptr);
    ASSERT_NE (exercise, nullptr);

    for (const auto& language : i18n::uiLanguages())
    {
        // French is left out because the French words that must be absent below are the correct
        // ones there; it is checked after the loop.
        if (language.code == "fr")
            continue;
        ASSERT_TRUE (i18n::setLanguage (language.code));
        const auto row = pieceRowSideText (loaded.library, *anonymous);
        EXPECT_FALSE (row.contains (utf8 ("Bibliothèque"))) << language.code << ": " << row;
        // The proper name must survive translation, while the French word for library around it
        // must not.
        EXPECT_TRUE (row.contains ("Quenbrel")) << language.code << ": " << row;
        EXPECT_FALSE (pieceRowSideText (loaded.library, *exercise).contains ("Exercices")) << language.code;
        EXPECT_FALSE (anonymous->displayTitle().startsWith ("Anonyme")) << language.code;
    }
    // The language is a global setting, so it is put back to French for the last two checks, and
    // the test does not leave another language behind.
    ASSERT_TRUE (i18n::setLanguage ("fr"));
    EXPECT_TRUE (anonymous->displayTitle().startsWith (utf8 ("Anonyme — ")));
    EXPECT_TRUE (
        pieceRowSideText (loaded.library, *anonymous).startsWith (utf8 ("Bibliothèque Quenbrel Piano")));
}
