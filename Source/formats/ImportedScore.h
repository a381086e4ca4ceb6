#pragma once

/** The measure-based record both score readers (MusicXML, MuseScore) fill before the shared
    flattening turns it into a song (ScoreFlattening.h).

    A reader builds one empty, fills it while walking its document and hands it to
    flattenImportedScore(); nothing survives the call. Times are quarter beats (a quarter note
    is 1.0) as doubles; note starts and mark beats count from the start of their measure.

    The reader-side limits live here so both readers apply the same ones with the same words:
    countImportedMeasure() and countImportedNote() raise ParseFailure once a document holds more
    than 20,000 measure elements or 100,000 stored notes (all parts and staves together).

    Plain values, no locking: one record belongs to one reading on one thread. */

#include "song/Song.h"

#include <cstdint>
#include <set>
#include <vector>

namespace mv::score
{
struct ImportedNote
{
    double start = 0.0;      // beats from the start of its measure
    double length = 0.0;     // beats
    int32_t pitch = 60;      // MIDI 0..127
    int32_t staff = 1;       // staff within the part, from 1
    bool tieStart = false;   // tied to the following note of the same pitch
    bool tieStop = false;    // continues a tie from the preceding note
    int32_t finger = 0;      // 0 none, 1 thumb .. 5
    int32_t foot = 0;        // 0 none, 1 right toe, 2 right heel, 3 left toe, 4 left heel
    int8_t alteration = 0;   // written alteration -2..2, 0 when none or not given
    int32_t voice = 0;       // voice within the staff, as the reader numbers it: ties follow it
    int32_t octaveShift = 0; // semitones an octave line moved it: ties follow the written pitch

    bool operator== (const ImportedNote&) const = default;
};

struct ImportedMeasure
{
    std::vector<ImportedNote> notes; // in reading order
    std::vector<SongMark> marks;     // beats from the start of this measure; kind 0 or 2
    double length = 0.0;             // measured length; 0 = the score's measureLength applies
    bool repeatStart = false;        // a forward repeat opens this measure
    bool repeatEnd = false;          // a backward repeat closes this measure
    bool implicit = false;           // pickup or otherwise incomplete measure
    int32_t repeatTimes = 2;         // times the section ending here is played
    std::set<int32_t> endings;       // volta numbers this measure belongs to
};

struct ImportedPart
{
    std::vector<ImportedMeasure> measures; // index 0 = first measure of the part
    int32_t staves = 1;
    bool hasNotes = false;   // at least one pitched note was read
    bool keyboard = false;   // keyboard instrument (MuseScore only)
    bool pedalStaff = false; // exactly three staves, the third for the pedals (MusicXML only)
};

struct ImportedScore
{
    bool tempoSet = false; // the first tempo wins
    bool metreSet = false; // the first time signature wins
    bool hasJumps = false; // segno, coda, da capo ...: repeats are then not played out
    double tempo = 90.0;   // quarter notes per minute
    uint32_t beatsPerBar = 4;
    int32_t metreNumerator = 0;   // 0 = none
    int32_t metreDenominator = 0; // 0 = none
    int32_t keyFifths = 0;        // -7..7
    bool keySet = false;
    double measureLength = 4.0; // nominal bar of the first time signature, in beats
    uint64_t noteCount = 0;     // notes stored so far, all parts
    int32_t measureCount = 0;   // measure elements read so far, all parts and staves
    std::vector<ImportedPart> parts;
};

inline constexpr int32_t maxImportedMeasures = 20000;
inline constexpr uint64_t maxImportedNotes = 100000;

/** Adds one measure element to the count; past 20,000 raises "Partition trop longue (plus de
    20 000 mesures)." */
void countImportedMeasure (ImportedScore& score);

/** Adds one stored note to the count; past 100,000 raises "Partition trop longue (plus de
    100 000 notes)." */
void countImportedNote (ImportedScore& score);
} // namespace mv::score
