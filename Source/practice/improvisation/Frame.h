#pragma once

/** An improvisation frame: a song turned into an exercise of free playing.

    For a number of bars in a metre of n/4 the frame names the keys the learner plays freely,
    the notes that fit (pitch classes, a scale, or the tones of the backing chords), accents,
    a target rhythm and the rules a take should respect. It is read from a ".impro.json" file
    (FrameReader.h), attached to a song, copied by the lesson, which records the free notes
    into the copy's take, and the take is then judged by assessTake().

    Beats are quarter notes from the first beat of bar 1 (beat 0); pitch classes are 0 (C) to 11.

    Message thread only, like the lesson that owns the copy.
*/

#include <juce_core/juce_core.h>

#include <vector>

namespace mv
{
struct ImproFrame
{
    /** Values of `hand`: which keys play freely. Not the lesson's hands choice, whose numbers
        differ (there 2 is both hands and 3 the pedals alone). */
    static constexpr int freeRightHand = 0;
    static constexpr int freeLeftHand = 1;
    static constexpr int freePedals = 2;
    static constexpr int freeBothHands = 3;

    /** Values of TakeNote::category. */
    static constexpr int fits = 0;
    static constexpr int fitsOffGrid = 1;
    static constexpr int passingNote = 2;
    static constexpr int outsideNote = 3;

    /** The longest frame accepted, in beats: the same bound as a song's length. */
    static constexpr double maxLengthInBeats = 80000.0;

    struct Chord
    {
        double beat = 0.0;
        std::vector<int> notes; ///< unique pitch classes in the order written; empty for "N.C."
        juce::String symbol;
    };

    struct TakeNote
    {
        int pitch = 60;
        float velocity = 0.8f;
        double start = 0.0;
        double length = -1.0; ///< -1 while the key is held
        int category = outsideNote;
    };

    struct RuleResult
    {
        juce::String name;
        bool passed = false;
    };

    struct Assessment
    {
        int noteCount = 0;
        int fitting = 0;
        int offGrid = 0;
        int passingNotes = 0;
        int outside = 0;
        bool endOnTested = false;
        bool endOnMet = false;
        bool maxRestTested = false;
        bool maxRestMet = false;
        double longestRest = 0.0;
        int mostOnsetsPerBeat = 0;
        double contrastValue = 0.0;
        int rhythmExpected = 0;
        int rhythmMatched = 0;
        int rhythmExtra = 0;
        std::vector<RuleResult> rules;
        int percent = -1;
    };

    juce::String code, title, prompt;
    int beatsPerBar = 4;
    int bars = 8;
    int hand = freeRightHand;
    int lowest = 0, highest = 127;
    std::vector<int> notes;
    int scaleTonic = -1;
    bool followChords = false;
    std::vector<Chord> chords;
    std::vector<int> accents;

    // Rules (their meaning is in assessTake)
    bool passing = false;
    int endOn = -1;
    double maxRest = 0.0;
    int maxNotes = 0;
    std::vector<int> chordOnBeat;
    double grid = 0.0;
    int motifFirst = 0, motifLast = 0, repeatFirst = 0, repeatLast = 0;
    int contrast = 0;

    juce::StringArray warnings;

    std::vector<double> rhythm;
    double rhythmLength = 0.0;

    std::vector<TakeNote> take;

    //==============================================================================
    /** bars x beatsPerBar, in beats. */
    double lengthInBeats() const { return (double) bars * (double) beatsPerBar; }

    /** The chord in force at a beat, or null (before the first chord, on "N.C.", and after the
        bar of the last chord). The pointer lives as long as `chords` is unchanged. */
    const Chord* chordAt (double beat) const;

    bool allowsNote (int pitch, double beat) const;

    /** Every pitch from lowest to highest that allowsNote accepts, ascending. */
    std::vector<int> allowedNotes (double beat) const;

    bool isOnGrid (double beat) const;

    int barOf (double beat) const;

    /** Records a free key into the take (ignored outside the frame). */
    void takeNoteOn (int pitch, float velocity, double beat);
    void takeNoteOff (int pitch, double beat);

    /** Judges the take up to a beat (a negative value: the whole frame), rewriting each take
        note's category. */
    Assessment assessTake (double upTo);
};
} // namespace mv
