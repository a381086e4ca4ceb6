/*
 * Import work runs as a callback inside runImportGuarded, which turns exceptions into false and a
 * message for the user. A failure raised with fail() keeps its own text, while the standard
 * exceptions tried here give the fixed message of the entry. The reader counters use the same
 * path, raising a failure once a score passes its limit.
 */
#include "formats/ImportGuard.h"
#include "formats/ImportedScore.h"
#include "formats/ParseFailure.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using namespace mv::score;

namespace
{
TEST (ImportGuard, EachEntryTurnsFailuresIntoFalseAndItsMessage)
{
    const std::vector<std::pair<ImportEntry, const char*>> entries{
        { ImportEntry::musicXmlText, "Fichier MusicXML invalide ou trop gros." },
        { ImportEntry::mxlArchive, "Archive MXL illisible." },
        { ImportEntry::museScoreText, "Fichier MuseScore invalide ou trop gros." },
        { ImportEntry::museScoreArchive, "Archive MuseScore illisible ou trop grosse." },
    };

    for (const auto& [entry, fixedMessage] : entries)
    {
        SCOPED_TRACE (fixedMessage);
        juce::String error = "untouched";
        EXPECT_TRUE (runImportGuarded (entry, error, [] {}));
        EXPECT_EQ (error, "untouched");

        EXPECT_FALSE (runImportGuarded (entry, error, [] { fail ("Note invalide"); }));
        EXPECT_EQ (error, "Note invalide");

        EXPECT_FALSE (runImportGuarded (entry, error, [] { throw std::bad_alloc(); }));
        EXPECT_EQ (error, fixedMessage);

        // The error already holds the fixed message from the case before, so it is emptied to show
        // that this call sets it again.
        error.clear();
        EXPECT_FALSE (runImportGuarded (entry, error, [] { throw std::length_error ("size"); }));
        EXPECT_EQ (error, fixedMessage);
    }
}

TEST (ImportGuard, ReaderCountersStopPastTheirLimits)
{
    ImportedScore score;
    score.measureCount = maxImportedMeasures - 1;
    // Called without the guard: reaching the limit exactly must not throw, and the next measure is
    // the first one refused.
    countImportedMeasure (score);
    EXPECT_EQ (score.measureCount, maxImportedMeasures);
    juce::String error;
    EXPECT_FALSE (runImportGuarded (ImportEntry::musicXmlText, error, [&] { countImportedMeasure (score); }));
    EXPECT_EQ (error, "Partition trop longue (plus de 20 000 mesures).");

    // The measure count is already at its limit here, which must not affect the counting of notes.
    score.noteCount = maxImportedNotes - 1;
    countImportedNote (score);
    EXPECT_FALSE (runImportGuarded (ImportEntry::musicXmlText, error, [&] { countImportedNote (score); }));
    EXPECT_EQ (error, "Partition trop longue (plus de 100 000 notes).");
}
} // namespace
