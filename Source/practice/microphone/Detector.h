#pragma once

/** Turns the sound of an acoustic piano, as the microphone hears it, into note-on and note-off
    events for piano keys.

    Every hop (about 10.7 ms) the newest frame of about 43 ms becomes a magnitude spectrum.
    Onsets are rises of its logarithm over the frame two hops before (spectral flux) above a
    threshold that follows the flux of the last tenth of a second and how much it varied, so a
    steady hum or noise makes none while a soft note still rises out of it; an onset closer
    than the analysis delay to the previous one joins it. The room's steady sound
    (SpectralFloor: each bin's quietest over the last few seconds) is taken out of each bin
    first, so a fan or the street neither raises that threshold with its random ups and downs
    nor hides the partials of a note rising out of it; and the logarithm counts from just
    above that sound, not from the level a calibration measured in the room, which
    lies above what is left of it.

    After an onset the sound it brought is explained as keys (OnsetAnalysis): the spectrum then
    minus the spectrum just before the onset, so notes still ringing under the pedal do not
    count again (a sounding key whose damper fell in the last hops before it, as the whole
    sound did, from the quieter frame: a soft strike after a louder one on a key played fast
    again), fitted as a non-negative sum of key templates (the learner's own key spectra
    where the calibration window measured them, a model of a piano elsewhere). Keys from D3 up
    are decided on a 43 ms frame about 40 ms after the onset; lower keys, whose partials lie
    too close together for so short a frame, on an 85 ms frame about 55 ms after it.

    The rules of thumb come first: a key is heard when its share of the new sound, and the part
    of it no other key explains, are large enough (keys the lesson expects need less than
    others), unless it is the shadow of a much stronger key a semitone or two, an octave, a
    twelfth or two octaves away (in the bass, a semitone from any stronger key), or an octave
    above a stronger key whose even partials the sound does not lift above their odd
    neighbours; whether a key of the short frame is only a low key's shadow is left to the long
    frame, which resolves the low key. When the lesson expects keys, the new sound is also
    explained by those keys alone, and when that reading leaves little more unexplained than
    the free one the expected keys keep the shares it gives them. Those rules could not tell a
    soft key an octave or a tone from a louder one from the shadow the louder key casts there,
    so the last word is the key judgement's (KeyModel): trees fitted on a sampled piano weigh
    the rules' verdict together with everything measured of the key and of the keys related to
    it, and a wrong key, which the lesson's reading cannot explain, still comes out as what was
    played. In free playing a key struck alone (the onset's strongest, every other key heard
    under half of it, explaining much of the sound on its own) keeps the rules' word: the trees,
    fitted on one piano, doubted such keys on others. Keys the program is sounding take part in
    the explanation (their sound is not heard as other keys) but are never reported.

    Voiced speech explains as keys too, so an onset's keys are reported only when the sound
    looks struck (StrikeCheck): a sudden attack that does not swell and whose partials then
    hold, after a room that only decayed between strikes, not one that kept changing as
    speech does.

    Levels are measured against the room: the gate follows the quietest hops heard lately as
    well as the calibration's threshold, and the flux and the shares do not depend on the
    level, so a quiet microphone and a loud one give the same notes. Sounding notes end when
    their template's match with the sound has fallen 30 dB below its peak or the room falls
    silent.

    Threads: process() and releaseAll() run on the microphone's reading thread only and
    allocate nothing after construction (out must have room for the events, as the reading
    thread's list does). setExpected() and changeAppSounding() are called from the message
    thread while that thread runs; they touch only atomics.
*/

#include "Calibration.h"
#include "KeyModel.h"
#include "KeySpectra.h"
#include "LessonCheck.h"
#include "OnsetAnalysis.h"
#include "ReassignedSpectrum.h"
#include "SpectralFloor.h"
#include "Spectrum.h"
#include "StrikeCheck.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace mv::mic
{
struct MicNote
{
    int pitch = 60;
    /** Loudness of a note-on, 0.15 to 1; 0 for a note-off. */
    float level = 0.0f;
    bool on = true;

    bool operator== (const MicNote&) const = default;
};

struct SoundingNote
{
    int key = 0;
    /** Highest match of the key's template with the sound since the note began. */
    float referenceEnergy = 0.0f;
    /** Whether the lesson has expected the key since it was heard, and whether it then stopped
        expecting it: a key it expects again after that is a note due anew, not this one. */
    bool expectedSinceHeard = false;
    bool expectationEnded = false;
};

class NoteDetector
{
public:
    /** The keys a learner strikes in the place of the one meant: beside it, or an octave off. */
    static constexpr int missedBy[] = { -12, -2, -1, 1, 2, 12 };

    /** What a key needs to be heard: its share of the new sound and the part only it explains.
        Expected keys; keys the lesson does not expect while it expects others; any key when
        the lesson expects none (free playing). */
    static constexpr float expectedShare = 0.04f;
    static constexpr float expectedUnique = 0.0f;
    static constexpr float unexpectedShare = 0.15f;
    static constexpr float unexpectedUnique = 0.08f;
    static constexpr float freeShare = 0.10f;
    /** On the fit's compressed scale a room's noise rising at random spreads a little more of
        itself over one key's comb of partials than on plain magnitudes, while a struck key's own
        part shrinks a little: with nothing expected a key needs a little more of its own. */
    static constexpr float freeUnique = 0.0125f;
    /** With nothing expected, a key explaining this much on its own is heard with a smaller share
        (from expectedShare) while no key holds twice its share: a key of the top octaves sounds
        two or three partials over the hammer's knock, which spreads over the low keys' dense
        combs and leaves the struck key, alone of them all, under freeShare. */
    static constexpr float freeOwnPart = 0.06f;
    /** A key this much weaker than a related key heard with it, explaining less than
        shadowUnique on its own, is that key's shadow. */
    static constexpr float shadowRatio = 0.5f;
    static constexpr float shadowUnique = 0.02f;
    /** A key a twelfth above a learned key, lifting one of that key's third, sixth and ninth
        partials by at least this part of its level over the level the key's own spectrum gives
        it (OnsetAnalysis::twelfthExcess), is no shadow of it. */
    static constexpr float twelfthOwnExcessBar = 0.55f;
    /** A key an octave above a learned key, where that key's even partials stand out of the
        levels its own spectrum gives them by at least octaveOwnExcessBar (evenExcess, read
        against the learned spectrum) and the key explains at least octaveOwnUnique on its own,
        is no shadow of it for explaining less than shadowUnique. */
    static constexpr float octaveOwnExcessBar = 0.5f;
    static constexpr float octaveOwnUnique = 0.011f;
    /** A key an octave above a learned key, explaining at least octaveFlatUnique on its own
        while that key's even partials stand less than octaveFlatExcess over the levels its own
        spectrum gives them (octaveEvenExcess), is its shadow. On the real grand A4 over repeated
        A3s and G5 over a lone G4 explained 0.08 to 0.18 on their own with the lower key's even
        partials at 0.06 or less; the octaves struck over a learned key that explained 0.07 or
        more lifted them by 0.19 or more, but for two (0.08 and 0.09) that the trees keep. */
    static constexpr float octaveFlatUnique = 0.07f;
    static constexpr float octaveFlatExcess = 0.1f;
    /** A key a tone or a semitone beside a stronger learned key heard with it, explaining less
        than shadowUnique on its own in the free fit, and in the lesson's reading at least
        besideLessonUnique and besideLessonRatio times what it explains in the free fit, is that
        key's shadow: the lesson's reading, with no bands and only the expected keys, hands the
        neighbour what the louder key's learned spectrum leaves of its sound. On the real grand the
        neighbours so lifted and not struck read 0.020 to 0.083 there, 4.2 times their free part
        or more; the struck ones lifted as far above their free part read 0.010 or less. A key an
        octave below a stronger learned key is held to the same bars: at -18 dBFS those so lifted, not
        struck, read 0.030 to 0.037 there, four to nine times their free part, while the bass keys
        struck under their octave that were lifted as far held the larger share. */
    static constexpr float besideLessonRatio = 4.0f;
    static constexpr float besideLessonUnique = 0.015f;
    /** An expected learned key the free fit gives less than this share, present only on the share
        the lesson's reading hands it beside a louder learned key, is not heard by the rules: the
        reading, with no bands and only the expected keys, lends one of them what the louder key's
        learned spectrum (one strike's) leaves of its sound. With every key learned on the real
        grand's dry rows, 13 and 12 keys so heard were reported, none of them struck. */
    static constexpr float lessonAloneShare = 0.02f;
    /** A key from lowestMiddleKey up, an octave above a stronger one heard with it and
        explaining less than octaveUnique on its own, is that key's shadow while the lower
        key's even partials stand out of their odd neighbours by less than octaveExcess
        (OnsetAnalysis::evenExcess). */
    static constexpr float octaveUnique = 0.08f;
    static constexpr float octaveExcess = 0.15f;
    /** The same bar for an expected key an octave above a key struck in its place, whose own
        partials apart from the expected key's hold new peaks (LessonCheck::struckInPlace): below
        it the expected key is not heard. A key struck alone lifts its even partials by 0.2 to
        0.7 on the real grand and the tuning soundfont, so octaveExcess left the expected key
        heard; the expected keys struck with an unplayed octave below that raised peaks of its own
        (a real grand's strings ringing under the key struck) stood at 0.73 and up. Between the
        two bars the lower key is not reported on this word alone (a sung vowel passes it too),
        and where the lesson expects the upper key and the learner plays the lower one with it,
        nothing tells the two apart. The same bar tells that a key a semitone or a tone from a
        silent expected key, an octave above a key heard, was struck (octaveAboveStruck): below
        it a lower key struck alone lent its octave above's neighbours a share (0.46 and 0.53 on
        the tuning rows' lesson runs) as often as the keys struck there stood out. */
    static constexpr float octaveInPlaceExcess = 0.6f;
    /** The octave above an expected key, struck in its place (LessonCheck::struckInPlace), is
        taken for the key struck only where the expected key's even partials stand out of its odd
        ones by at least this much: every partial of the octave lies on the expected key's, whose
        odd partials, read among a chord's keys, can hold under LessonCheck::expectedPartAtMost
        though it was struck, and a key struck alone lifts its even partials by up to 0.7 itself.
        On the tuning rows the expected keys so replaced though struck (A3 under F#2 F#3, A#3
        among G3 D4 on the real grand) stood at 0.25 to 0.66, the octaves struck in the swapped
        runs at 0.74 and up but for one of 0.59 (G6 for G5 in a chord). */
    static constexpr float octaveOverExpectedExcess = 0.7f;
    /** Below this even-partial excess the expected key above a key struck in its place is that
        key's even partials even with a larger share than it (octaveOfKeyInPlace): the fit hands
        the template above the lower key's even partials, and on a piano whose even partials are
        stronger than the model's, more than it gives the lower key. The expected keys so passed
        on the tuning rows' short frame stood at 0.000 and 0.003 (D4 alone for D5, C4 beside B3
        and A♯4 for C5); the lowest under a key struck in the lesson runs whose octave below passed
        the pair's test, 0.07 (F♯5 over an unplayed F♯4 on the real grand's long frame, which does
        not decide F♯5). */
    static constexpr float octaveInPlaceFlatExcess = 0.05f;
    /** A key heard standing in for an expected one that the trees refused is heard all the same
        where its own partials apart from that key's hold new peaks of at least this part of the
        new sound (standsInOnOwnPeaks): on the real grand's dry rooms the keys struck there and
        refused held 0.04 to 0.74, the keys the trees rightly refused in the lesson runs none. */
    static constexpr float standInOwnPeaks = 0.04f;
    /** ...and the sound rose by at least this much at the onset (dB): keys not struck that stood
        in for an expected key in the wrong-note and swapped runs, with peaks of their own from
        the chord's other keys, came with a rise of -5.2 to 2.4 dB; the keys gained, 4.1 and up. */
    static constexpr float standInAttackDb = 3.0f;
    /** ...and its first partials held less than this part of the new sound: a sung vowel's
        harmonics all lie on one key's partials (0.89 to 0.99 of the new sound), while the keys
        struck there shared it with the chord's other keys (0.33 to 0.76). */
    static constexpr float standInPartialsPart = 0.8f;
    /** The lower key struck in place of the expected key an octave above is reported where its
        even partials stand out by at least this much (octaveBelowStruck). The keys struck and lost
        there on the tuning rows lifted them by 0.15 to 0.59 (median 0.30 to 0.35); the sung
        syllables that passed the rest of the test, by 0.15 and 0.24. */
    static constexpr float octaveBelowStruckExcess = 0.25f;
    /** ...and on the short frame, where it explains less than shadowUnique on its own, its odd
        partials apart from the key above hold new peaks of at least this part of the new sound
        (octaveBelowStruck): the fit hands the lower key's even partials to the template above,
        and on the real grand, whose second partial is strong, the keys struck there and lost kept
        a unique part of 0.008 to 0.019 while their own peaks held 0.25 to 0.47 of the new sound. */
    static constexpr float octaveBelowOwnPeaks = 0.2f;
    /** A key the lesson does not expect, beside an expected bass key that the free fit gave
        less than expectedShare, with at least this much of the free fit, was struck in the
        expected key's place (playedInItsPlace). On the tuning rows the neighbours of expected bass
        keys struck took up to 0.175 (F1 beside a struck F♯1 on the real grand), the keys struck in
        an expected key's place up to 0.36. */
    static constexpr float inPlaceShare = 0.2f;
    /** ...or, where the free fit gave the expected key expectedShare or more but a unique part
        below inPlaceFaintUnique, a key that has at least freeShare, inPlaceFaintRatio times the
        expected key's share and freeUnique of its own. On the tuning rows the expected keys so
        passed had unique parts of 0.001 to 0.006 and their struck neighbours 2.2 to 4.5 times their
        share with unique parts of 0.014 to 0.019; the neighbours of keys struck in the lesson runs
        that held 1.5 to 2.9 times the key's share had unique parts of 0.010 at most. */
    static constexpr float inPlaceFaintUnique = 0.01f;
    static constexpr float inPlaceFaintRatio = 2.0f;
    /** When the keys the lesson expects explain the new sound alone with at most this much
        more of its energy left over than a free explanation, their shares in that reading
        count. The reading has no broadband bands, so whatever of a chord the free fit gave them
        it pays for too... */
    static constexpr float lessonReadingCost = 0.12f;
    /** ... more on the long frame, which cannot part a bass cluster's dense partials: one
        struck out of a quiet room costs 0.1 to 0.17. */
    static constexpr float lessonReadingCostLong = 0.2f;
    /** The reading is not taken when an expected key the free fit did not hear (or heard only
        as the shadow of a key struck in its place) would take a share from it while a key the
        lesson does not expect a semitone, a tone or an octave from it, with at least rivalShare
        of the free fit, explains the new sound in its place with rivalFitsBetter less of its
        energy left over. */
    static constexpr float rivalShare = 0.04f;
    static constexpr float rivalFitsBetter = 0.02f;
    /** The same on the long frame, for the keys below lowestShortKey: there a chord's low keys
        lie so close that a neighbour of a key struck often fits by 0.02 to 0.055 better (unless
        the short frame's reading found the same neighbour fitting better by rivalFitsBetter). */
    static constexpr float rivalFitsBetterLong = 0.06f;
    /** ... and when the expected keys explain at least this part of the new sound in it. */
    static constexpr float lessonReadingKeys = 0.5f;
    /** Keys below this are decided on the long frame: the bass, and C3 and C♯3, whose lowest
        partials lie only some 10 to 30 Hz from those of the keys a chord holds around them,
        which the short frame blurs together (a soft C3 among F♯1, A1, A♯2 and E3 got no share
        there, 0.08 on the long frame). From D3 up the long frame lets through more of the
        neighbours a lesson lists beside the keys struck than it finds keys the short frame
        missed. */
    static constexpr int lowestShortKey = 50;
    /** C3: below it lies the bass, where only the long frame tells how much of the sound a key
        explains (a higher key that only such a key seems to shadow is left to that frame), no
        voice holds its partials still for the long frame (takeBackBassStrikeScore), and a low
        octave struck under the pedal often lifts its even partials no higher than its odd ones
        (the octave rule does not judge the key above it). */
    static constexpr int lowestMiddleKey = 48;
    /** Above the voices' lowest key, the key judgement takes a key the rules did not hear only
        after an attack whose voice-check score is at least this: its trees heard only a few
        synthetic voices. A key struck in place of an expected one that may be a lower sound's
        harmonic needs it too. */
    static constexpr float takeBackStrikeScore = 2.0f;
    /** Below this key (G2), where the lowest voices barely reach, a key of the long frame that the
        lesson expects and both the rules and the trees hear is not left to the voice check. */
    static constexpr int lowestBassVoiceKey = 43;
    /** The same for a key below lowestMiddleKey, decided on the long frame. */
    static constexpr float takeBackBassStrikeScore = 0.0f;
    /** A key below StrikeCheck::lowestVoiceKey struck alone in free playing (no other key heard
        at the onset, every other key under shadowRatio of its share, at least freeShare) is heard
        after a sound that rose at least loneKeyAttackDb at the onset (StrikeCheck's attack, dB)
        and whose new magnitude lies at least loneBassPartialsPart on the key's first partials
        (OnsetAnalysis::partialsPart). All of a bass key's partials lie on keys above it, so it
        explains next to nothing on its own however plainly it was struck. */
    static constexpr float loneKeyAttackDb = 10.0f;
    static constexpr float loneBassPartialsPart = 0.2f;
    /** From this key (C6) up, a key the long frame hears by the free bars, alone in free playing
        (no other key heard at the onset, after a rise of loneKeyAttackDb), is heard there though
        the short frame decides it: on the short frame its few partials lie under the hammer's
        knock, which the fit spreads over the low keys' dense combs; the long frame reaches past
        the knock to the partials ringing. */
    static constexpr int lowestLoneTopKey = 84;
    /** Where the long frame heard nothing at an onset in free playing after a rise of
        loneKeyAttackDb, it reads the sound again a hop later: a key below
        StrikeCheck::lowestVoiceKey is heard there when it passes the lone bass key's tests and its
        share rose at least bassRingUp times over the first reading (hearBassRungUp). */
    static constexpr float bassRingUp = 1.5f;
    /** A bass key whose comb the broadband bands took (hearBassUnderBands): in free playing, on
        the long frame, with no key heard at the onset, the free fit's keys explaining at most
        bandsBassKeysPart of the new sound, and the keys alone explaining it within
        lessonReadingCostLong of the free fit, the strongest key of that reading, below
        StrikeCheck::lowestVoiceKey, is heard when it holds freeShare and bandsBassRatio times
        any other key's share, and its own partials hold new peaks of at least bandsBassPeaks
        (LessonCheck's part), after an attack that rose loneKeyAttackDb and reads as no voice
        (StrikeCheck::voiceScore). */
    static constexpr float bandsBassKeysPart = 0.4f;
    static constexpr float bandsBassRatio = 1.1f;
    static constexpr float bandsBassPeaks = 0.3f;
    /** An onset is a spectral flux above its recent median by onsetFluxRise and onsetFluxSpread
        times its recent spread (the median distance from that median). */
    static constexpr float onsetFluxRise = 0.05f;
    static constexpr float onsetFluxSpread = 3.0f;
    /** In a noisy room (its steady sound, as taken out of the bins, over the spectrum's knee in
        noisyRoomShare of the bins or more, and within noisyRoomRangeDb of the loudest sound
        heard), the fixed rise is narrowRiseScale of onsetFluxRise at a hop where narrowRiseBins
        bins or more rose by narrowRiseNepers (the spectrum's logarithm) over the frame before. */
    static constexpr float noisyRoomShare = 0.75f;
    static constexpr float noisyRoomRangeDb = 35.0f;
    static constexpr int narrowRiseBins = 12;
    static constexpr float narrowRiseNepers = 1.0f;
    static constexpr float narrowRiseScale = 0.6f;
    /** See recentFlux(). */
    static constexpr float firstRiseSpreads = 1.5f;
    static constexpr float releaseDropDb = 30.0f;

    NoteDetector (double sampleRate, const Result& calibration, const KeySpectra& learned = {});

    /** Appends to out the events these samples produce. */
    void process (const float* samples, int count, std::vector<MicNote>& out);

    /** Replaces the keys the lesson expects now; keys outside 0..127 are ignored. */
    void setExpected (const std::vector<int>& keys);

    /** The program starts (on) or stops sounding a key; a key is ignored while the program
        sounds it. Keys outside 0..127 are ignored; a count never drops below 0. */
    void changeAppSounding (int key, bool on);

    /** Appends a note-off for every sounding note, in the order they began, and drops any
        onset waiting for its analysis. */
    void releaseAll (std::vector<MicNote>& out);

    double getSampleRate() const { return sampleRate; }
    const Result& getCalibration() const { return calibration; }
    int getHopSize() const { return hop; }
    int getShortFrame() const { return shortLook.frameLength(); }
    int getLongFrame() const { return longLook.frameLength(); }
    /** Hops from an onset to its analysis on the short and on the long frame. */
    int getShortDelayHops() const { return shortDelayHops; }
    int getLongDelayHops() const { return longDelayHops; }
    int getReleaseCheckHops() const { return releaseCheckHops; }
    const KeyTemplates& getShortTemplates() const { return shortLook.templates(); }
    const std::vector<SoundingNote>& getSoundingNotes() const { return sounding; }

private:
    void onHop (std::vector<MicNote>& out);
    bool findOnset (float level);
    /** Whether the room is noisy against the playing at this hop: its steady sound, as taken
        out of the bins, stands over the spectrum's knee (kneeFloor, the room floor's magnitude
        there) in noisyRoomShare of the bins or more, and lies within noisyRoomRangeDb of the
        loudest sound heard (roomUnderLoudestDb under it). */
    bool noisyRoom (float kneeFloor, float roomUnderLoudestDb) const;
    /** The fixed part of the onset's threshold at this hop (onsetFluxRise, or less in a noisy
        room where many bins rose far). */
    float onsetRise (const float* now, const float* then, bool noisy) const;
    /** The summed rise of each of the first bins bins over the loudest of itself and its
        neighbours in the earlier frame then: a partial that wavers a little in pitch does not
        rise. */
    static double risingSum (const float* now, const float* then, int bins);
    /** The median of the flux of the fluxHistoryLength hops before this one, and the median
        distance from it (the spread); in a noisy room, when the hop just before rose
        firstRiseSpreads of that spread or more over that median, of the fluxHistoryLength hops
        before that one instead. */
    void recentFlux (bool noisy, float& median, float& spread);
    void startOnset (float level);
    /** Decides which keys were struck at the onset, on the frame that look reads (the long one
        for the low keys), and reports them: in the steps below, in their order. */
    void decide (OnsetAnalysis& look, int hopsAgo, bool lowKeys, std::vector<MicNote>& out);
    /** What one onset's decision carries from step to step (DetectorDecision.cpp). */
    struct Decision;
    /** Whether the lesson expects any key, and every key the free fit hears by the bars of the
        keys expected, unexpected or played freely. */
    void markPresent (const OnsetAnalysis& look, Decision& state) const;
    /** The keys the lesson does not expect, heard as struck in the place of an expected one. */
    void markStandIns (const OnsetAnalysis& look, bool lowKeys, Decision& state) const;
    /** The keys' shares, and the lesson's reading of the sound by its keys alone where it is
        taken. */
    void takeLessonReading (OnsetAnalysis& look, bool lowKeys, Decision& state);
    /** The lesson's own test of the keys it expects (LessonCheck), for the keys this frame decides. */
    void checkExpectedKeys (const OnsetAnalysis& look, bool lowKeys, Decision& state) const;
    /** The keys beside an expected key or an octave off that were struck in its place, and the
        expected keys they replaced. */
    void findKeysStruckInPlace (const OnsetAnalysis& look, bool lowKeys, Decision& state) const;
#ifdef QP_MIC_TRACE
    /** Prints what the tests of a key struck in place read of key, expected, and other beside it. */
    void tracePair (const OnsetAnalysis& look, bool lowKeys, int key, int other, const Decision& state) const;
#endif
    /** On the long frame, the expected bass keys that the free fit finds played in their place. */
    void findBassPlayedInPlace (const OnsetAnalysis& look, Decision& state) const;
    /** Judges one key (rules, trees, voice check) and reports it where it was struck; a key the
        long frame should judge is left to it (deferred). */
    void judgeKey (OnsetAnalysis& look, bool lowKeys, int key, Decision& state, std::vector<MicNote>& out);
    /** Whether the rules hear key, present, as the shadow of a stronger key heard; shadowOfLowKey
        is set where the short frame leaves that to the long frame (a low key's shadow). */
    bool isShadow (const OnsetAnalysis& look, bool lowKeys, int key, const Decision& state,
                   bool& shadowOfLowKey) const;
    /** Whether key, the only one the short frame hears in free playing, may be a sliver of a top
        key's hammer knock, left to the long frame. */
    bool isKnockSliver (bool lowKeys, int key, const Decision& state) const;
    /** Whether key, expected, holds less than lessonAloneShare of the free fit and is present
        only on the lesson's reading, with a louder learned key heard beside it. */
    bool heardOnLessonReadingAlone (const OnsetAnalysis& look, int key, const Decision& state) const;
    /** The key judgement's trees and the rules that take or overrule them: whether key is heard
        (heard: the rules' word so far); clearBassKey is set for a bass key both hear where the
        lesson expects it, odds to the trees' odds. */
    bool heardByTrees (OnsetAnalysis& look, bool lowKeys, int key, int verdict, bool loneTopKey,
                       const Decision& state, bool heard, bool& clearBassKey, float& odds);
    /** Whether key, from lowestLoneTopKey up, is heard on the long frame alone though the short
        frame decides it: in free playing, or in a lesson that expects it where no other key was
        heard and none at 1, 2 or 12 semitones holds half its share. */
    bool isLoneTopKey (bool lowKeys, int key, const Decision& state) const;
#ifdef QP_MIC_TRACE
    /** Prints what the tests of a key struck in an expected key's place read of key, heard so. */
    void traceStandIn (const OnsetAnalysis& look, bool lowKeys, int key, float odds,
                       const Decision& state) const;
#endif
    /** In free playing, on the long frame, at an onset where no key was heard: the bass key whose
        partials the broadband bands took, read again without them. */
    void hearBassUnderBands (OnsetAnalysis& look, float level, const std::array<float, 128>& shares,
                             std::vector<MicNote>& out);
    /** The long frame read again a hop after an onset where it heard nothing in free playing: a
        bass key struck alone whose partials rang up since (lookAgainAtBass). */
    void hearBassRungUp (const OnsetAnalysis& look, const Decision& state, std::vector<MicNote>& out);
    /** Reports key struck at this onset: marks it reported, ends its earlier note where it still
        sounds (found, in sounding), and starts a new one. */
    void reportStrike (int key, float level, std::vector<SoundingNote>::iterator found,
                       std::vector<MicNote>& out);
    void checkReleases (std::vector<MicNote>& out);
    /** What the key judgement reads of the whole onset. */
    struct ReadingFacts
    {
        bool anyExpected = false, taken = false;
        float cost = 1.0f, keys = 0.0f, strongest = 0.0f;
        int heardCount = 0;
    };
    void describeKey (const OnsetAnalysis& look, int key, bool lowKeys, int verdict,
                      const ReadingFacts& facts, const std::array<float, 128>& shares,
                      const std::array<float, 128>& uniques, const std::array<bool, 128>& present,
                      std::array<float, KeyModel::featureCount>& f) const;
    /** Whether the expected key's strongest unexpected neighbour in the free fit explains the
        sound by margin better than the key does (by rivalFitsBetter when that neighbour is agreed),
        in the lesson's reading that cost cost (keep: its keys, restored on return); rival is set
        to that neighbour (-1: none). Fits once, at onsets only. */
    bool neighbourFitsBetter (OnsetAnalysis& look, int key, float cost, std::array<bool, 128>& keep,
                              float margin, int agreed, int& rival);
    /** Whether the lesson expects a key beside key or an octave from it (not one the program
        sounds, nor one already heard and still sounding for the same expectation) that the free
        fit would not hear, or would hear only as key's shadow. */
    bool standsInFor (const OnsetAnalysis& look, int key) const;
    /** Whether key, which the short frame decides (lowestShortKey and up) and did not hear, is left
        to the long frame: the lesson does not expect it, it lies a semitone or a tone above an
        expected key below lowestShortKey, and the attack sounds struck (takeBackScoreFor). The
        short frame cannot tell how much of the sound that key explains, so it asks neither
        whether key stands in for it nor the pair's test of the two; the long frame reads both. */
    bool leftToLongFrame (int key) const;
    /** Whether key, heard standing in for an expected key, raised new peaks of its own apart from
        that key's partials after an attack that rose clearly, in a sound that is not one harmonic
        tone (standInOwnPeaks, standInAttackDb, standInPartialsPart). */
    bool standsInOnOwnPeaks (const OnsetAnalysis& look, int key, const bool* others) const;
    /** Whether the lesson's own test found a key it expects a semitone, a tone or an octave from
        key not struck. */
    static bool standsInForUnstruck (int key, const std::array<LessonCheck::Verdict, 128>& lessonVerdicts);
    /** Whether a lower key with a larger share in the free fit, which the rules did not hear
        (present), lies an octave to three octaves below key, where key would be its second to
        eighth harmonic. */
    static bool onHarmonicOfUnheardSound (const OnsetAnalysis& look, int key,
                                          const std::array<bool, 128>& present);
    /** Whether a lower key with a larger share in the free fit, which the rules did not hear
        (present), lies an octave, a twelfth or two octaves below key, where every partial of key
        lies on one of its own: read against the keys heard, key's own partials may be that one's. */
    static bool onStrongerKeysPartials (const OnsetAnalysis& look, int key,
                                        const std::array<bool, 128>& present);
    /** The same on the short frame for a key found only by octaveBelowFaintlyStruck, asking about
        the lower keys that frame judges (lowestShortKey and up) or the lesson expects, and about a
        lower key below them only where a key heard other than key and the octave above it (the
        expected key, all of whose partials are key's) lies an octave, a twelfth or two octaves
        above it. The short frame blurs a low key's partials into its neighbours': it gave an F2
        that nothing struck, under a struck F3 and A4, a share of 0.32 where the long frame gave
        it 0.09. But a low key standing under a key heard is that key's sound and a struck
        neighbour's: D3, A3, C5, D5 and F5 struck gave D2 0.119 (over A3 heard and D3, which the
        frame lent to D2) against D4's 0.114, and D4 there is D3's even partials. */
    bool onStrongerJudgedKeysPartials (const OnsetAnalysis& look, int key,
                                       const std::array<bool, 128>& present) const;
    /** Whether a key heard other than key and the octave above it lies an octave, a twelfth or two
        octaves above lower: lower's share is then that key's partials read down. */
    static bool underKeyHeard (int lower, int key, const std::array<bool, 128>& present);
    /** Whether the expected key, an octave above lower, a key struck in its place, is only that
        key's even partials: a smaller share (or any share, where lower's even partials stand out
        by less than octaveInPlaceFlatExcess) and unique part, and lower's even partials standing
        out of their odd neighbours by less than octaveInPlaceExcess (by less than octaveExcess
        where the lesson also expects a key lower may stand in for instead: the key above may
        then be a key of the chord struck with it). */
    bool octaveOfKeyInPlace (const OnsetAnalysis& look, int key, int lower,
                             const std::array<float, 128>& shares, const std::array<float, 128>& uniques,
                             const std::array<bool, 128>& present) const;
    /** Whether lower, a key the lesson does not expect an octave below the expected key, passes
        the pair's test (LessonCheck::struckInPlace) but for its unique part in the free fit: that
        fit gives lower's even partials to the expected key's template, so lower's unique part
        there is little more than its odd partials, and on a real grand often stays under the
        pair's bar (LessonCheck::neighbourUnique) while those partials hold clear new peaks.
        Only where the short frame decides lower (below lowestShortKey it blurs a low key's
        odd partials into its neighbours': an F2 that the long frame did not hear at all held
        such peaks under a struck F3) and lower is not still sounding from an earlier onset (its
        odd partials ring on under the pedal: an E3 heard before took the place of an E4 struck
        alone). The caller takes the expected key as lower's even partials by the octave's own
        bars, and does not report lower on this word. */
    bool octaveBelowFaintlyStruck (const OnsetAnalysis& look, int key, int lower, const bool* others) const;
    /** Whether lower, found struck in the place of the expected key an octave above it by the
        pair's test, is reported as that wrong key: the key above not heard at this onset's short
        frame, lower explaining shadowUnique on its own (or, on the short frame and with the key
        above not ringing from an earlier onset, its own peaks apart from that key holding
        octaveBelowOwnPeaks), its even partials standing out by
        octaveBelowStruckExcess or more, and an attack that sounds struck. */
    bool octaveBelowStruck (const OnsetAnalysis& look, int key, int lower, bool lowKeys,
                            const std::array<bool, 128>& present, const bool* others) const;
    /** Whether other, a semitone or a tone from the expected key and an octave above a key heard
        at this onset, was struck in the expected key's place: the expected key below
        expectedShare of the free fit, other at least freeShare, the lower key's even partials
        standing out by octaveInPlaceExcess or more, and an attack that sounds struck. */
    bool octaveAboveStruck (const OnsetAnalysis& look, int key, int other, bool lowKeys,
                            const std::array<bool, 128>& present) const;
    /** Whether a key the lesson does not expect, a semitone or a tone from the expected key or an
        octave below it, has at least inPlaceShare of the free fit while the expected key has
        less than expectedShare (or far more than the expected key's faint share, with a part of
        its own: inPlaceFaintUnique), and stands beside no other expected key the free fit did not
        hear: that key was struck in the expected one's place. */
    bool playedInItsPlace (const OnsetAnalysis& look, int key) const;
    /** The voice-check score from which the trees may take a key the rules did not hear. */
    static float takeBackScoreFor (int key, bool lowKeys);
    bool octaveShadow (const OnsetAnalysis& look, int key, int lower, const std::array<float, 128>& shares,
                       const std::array<float, 128>& uniques, const std::array<bool, 128>& present) const;
    /** How far the lower key's even partials stand out of their odd neighbours (evenExcess), read
        against the keys heard (present) but key, an octave above it, and the keys whose partials
        lie on the lower key's. */
    static float octaveEvenExcess (const OnsetAnalysis& look, int key, int lower,
                                   const std::array<bool, 128>& present);
    /** How far the lower key's partials under the key a twelfth above stand over the levels
        its own learned spectrum gives them (twelfthExcess), read against the same keys as
        octaveEvenExcess; -1 when the lower key is not learned. */
    static float twelfthOwnExcess (const OnsetAnalysis& look, int key, int lower,
                                   const std::array<bool, 128>& present);
    /** Whether key, a twelfth above lower, lifts the lower key's partials under it well above
        the levels the lower key's learned spectrum gives them (twelfthOwnExcess at least
        twelfthOwnExcessBar): struck, not that key's shadow, however little it explains on its own. */
    static bool twelfthOverOwnLevels (const OnsetAnalysis& look, int key, int lower,
                                      const std::array<bool, 128>& present);
    /** Whether key, an octave above lower, a learned key, lifts the lower key's even partials
        well above the levels its own spectrum gives them (octaveEvenExcess at least
        octaveOwnExcessBar) and explains at least octaveOwnUnique on its own: struck, not that
        key's shadow for explaining little. */
    static bool octaveOverOwnLevels (const OnsetAnalysis& look, int key, int lower,
                                     const std::array<float, 128>& uniques,
                                     const std::array<bool, 128>& present);
    /** Whether key, an octave above lower, a learned key, explains at least octaveFlatUnique on
        its own while lifting the lower key's even partials less than octaveFlatExcess over the
        levels its own spectrum gives them: that key's shadow, however much it explains. */
    static bool octaveOnOwnLevels (const OnsetAnalysis& look, int key, int lower,
                                   const std::array<float, 128>& uniques,
                                   const std::array<bool, 128>& present);
    /** Whether key, a tone or a semitone beside other, a stronger learned key, explains less than
        shadowUnique on its own in the free fit and, in the lesson's reading (lessonTaken), at
        least besideLessonUnique and besideLessonRatio times that: the rest of that key's sound
        lent to it, not a key struck. */
    static bool besideOnLessonMisfit (const OnsetAnalysis& look, int key, int other, bool lessonTaken,
                                      const std::array<float, 128>& shares);
    /** Whether key, an octave below other, a stronger key (learned, or any where key is from
        lowestShortKey up), explains less than shadowUnique on its own in the free fit and, in the
        lesson's reading (lessonTaken), at least besideLessonUnique and besideLessonRatio times
        that: the rest of the key above lent to its even partials, not a key struck. */
    static bool octaveBelowOnLessonMisfit (const OnsetAnalysis& look, int key, int other, bool lessonTaken,
                                           const std::array<float, 128>& shares);
    /** What the two tests above share: other holds the larger share, key explains less than
        shadowUnique on its own in the free fit and, in the lesson's reading (lessonTaken), at
        least besideLessonUnique and besideLessonRatio times that. */
    static bool lentByLessonReading (const OnsetAnalysis& look, int key, int other, bool lessonTaken,
                                     const std::array<float, 128>& shares);
    /** The keys heard (present) but key, above lower, and the keys whose partials lie on the
        lower key's own or blur into them. */
    static std::array<bool, 128> othersOverLowerKey (int key, int lower,
                                                     const std::array<bool, 128>& present);
    /** The frame of length samples that ended hopsAgo hops ago. */
    const float* frameEnding (int length, int hopsAgo) const
    {
        return ring.data() + ring.size() - (size_t) length - (size_t) (hopsAgo * hop);
    }
    bool isExpected (int key) const { return expected[(size_t) key].load (std::memory_order_relaxed); }
    bool isAppSounding (int key) const
    {
        return appSounding[(size_t) key].load (std::memory_order_relaxed) > 0;
    }
    float gateDb() const;
    /** The level the detector counts from: the room's floor, but never further below the
        loudest sound heard lately than a room's noise can lie. */
    float floor() const;
    /** A sine of amplitude a reads a x frameLength / 4 on the onsets' spectrum; noise of that
        level spreads over the bins as a x sqrt (3 frameLength / 8), which reads the room floor's
        median bin as a level. */
    float binsPerLevel() const { return 0.375f * (float) magnitude.frameLength(); }
    /** Counts a stored frame's magnitudes (rawFrames, heardRawFrames) into its logarithms from
        these knees (dB); bounded: whether the loudest sound set one of them. */
    void countFrame (int frame, float knee, float heardKnee, float binsPerLevel, bool bounded);

    static constexpr int fluxLag = 2;
    static constexpr int fluxHistoryLength = 10;

    double sampleRate;
    Result calibration;
    int hop;
    int shortDelayHops;
    int longDelayHops;
    int releaseCheckHops;
    int fluxBins;

    PitchGrid grid;
    MagnitudeSpectrum magnitude;
    OnsetAnalysis shortLook;
    OnsetAnalysis longLook;
    StrikeCheck strikes;

    std::vector<float> ring;
    int hopFill = 0;
    int64_t hopCounter = 0;

    // The logarithmic magnitudes of the last fluxLag + 1 hops, newest at newestFrame: above the
    // room's steady floor for the onsets, as heard for the voice check.
    std::vector<float> magnitudes;
    SpectralFloor roomFloor;
    std::vector<float> logFrames;
    std::vector<float> heardFrames;
    // The same frames' magnitudes, and the knees their logarithms count from.
    std::vector<float> rawFrames;
    std::vector<float> heardRawFrames;
    std::array<float, fluxLag + 1> frameKnees{}, frameHeardKnees{};
    std::array<bool, fluxLag + 1> frameBounded{};
    // The hop level of each of those frames (dB).
    std::array<float, fluxLag + 1> frameLevels{};
    int newestFrame = 0;
    // The flux of the last fluxHistoryLength + 1 hops, the newest last.
    std::array<float, fluxHistoryLength + 1> fluxHistory{};
    std::array<float, fluxHistoryLength> sortedFlux{};
    float previousThreshold = 0.0f;

    float currentLevel = -120.0f;
    float floorDb;
    // The loudest hop lately, letting go slowly (dB).
    float loudestDb = -120.0f;
    // Where the spectrum's logarithm starts to count, in dB (see findOnset).
    float kneeDb = -120.0f;

    // The onset waiting for its analyses.
    bool shortPending = false;
    bool longPending = false;
    int64_t onsetHop = 0;
    int64_t shortHop = 0;
    int64_t longHop = 0;
    // Whether this onset's long frame is read again a hop later for a bass key struck alone, and
    // the bass keys' shares on its first reading.
    bool lookAgainAtBass = false;
    std::array<float, StrikeCheck::lowestVoiceKey> firstLookShares{};
    float peakLevel = -120.0f;
    std::array<bool, 128> reported{};
    // Keys of the short frame that only a low key shadows, decided on the long frame.
    std::array<bool, 128> deferred{};
    // For the keys below lowestShortKey, the neighbour that fitted better in their place in the
    // short frame's reading of this onset (-1: none).
    std::array<int, 128> shortRival{};

    std::vector<SoundingNote> sounding;
    std::array<std::atomic<bool>, 128> expected;
    std::array<std::atomic<int>, 128> appSounding;
};
} // namespace mv::mic
