/*
 * Keeps a score's running totals of measures and notes within their limits.
 */
#include "ImportedScore.h"

#include "ParseFailure.h"
#include "i18n/Translation.h"
#include "song/SongLimits.h"

namespace mv::score
{
void countImportedMeasure (ImportedScore& score)
{
    // Tested before counting: the 20,000th measure passes, the next one raises.
    if (score.measureCount >= maxImportedMeasures)
        fail (tr ("Partition trop longue (plus de 20 000 mesures)."));
    ++score.measureCount;
}

void countImportedNote (ImportedScore& score)
{
    if (score.noteCount >= maxImportedNotes)
        fail (tooManyNotesMessage());
    ++score.noteCount;
}
} // namespace mv::score
