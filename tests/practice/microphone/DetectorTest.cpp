#include "practice/microphone/Detector.h"
#include "TestSignals.h"
#include "practice/microphone/Calibrator.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <tuple>

using namespace mv;
using mic::MicNote;
using mictest::PianoNote;

namespace
{
struct TimedNote
{
    MicNote note;
    int sample = 0; // end of the hop that produced it
};

std::string describe (const std::vector<TimedNote>& events, double fs)
{
    std::ostringstream text;

    for (const auto& e : events)
        text << (e.note.on ? "on " : "off ") << e.note.pitch << " @"
             << (int) std::lround (e.sample * 1000.0 / fs) << "ms ";

    return text.str();
}

/** Feeds the signal hop by hop (or in blocks of the given size, as a device gives them) and
    notes where each event came out; beforeHop, when given, is told the time of each hop or block
    first (a lesson changing the keys it expects). */
std::vector<TimedNote> runDetector (mic::NoteDetector& detector, const std::vector<float>& signal,
                                    const std::function<void (double)>& beforeHop = {}, int block = 0)
{
    std::vector<TimedNote> events;
    std::vector<MicNote> out;
    out.reserve (256);
    const int hop = block > 0 ? block : detector.getHopSize();

    for (int i = 0; i < (int) signal.size(); i += hop)
    {
        if (beforeHop)
            beforeHop (i / detector.getSampleRate());

        const int count = std::min (hop, (int) signal.size() - i);
        out.clear();
        detector.process (signal.data() + i, count, out);

        for (const auto& note : out)
            events.push_back ({ note, i + count });
    }

    return events;
}

std::vector<float> pianoSignal (double fs, double seconds, const std::vector<PianoNote>& notes,
                                float noise = 0.0005f)
{
    std::vector<float> signal ((size_t) (fs * seconds), 0.0f);
    uint32_t seed = 1;

    for (const auto& note : notes)
        mictest::addPianoNote (signal, fs, note, seed++);

    mictest::addNoise (signal, noise);
    return signal;
}

} // namespace
namespace
{
/** The keys of the note-ons in order; fails the test when a note-off comes without its
    note-on or a note is left sounding. */
std::vector<int> noteOnsChecked (const std::vector<TimedNote>& events, double fs)
{
    std::vector<int> ons;
    std::vector<int> sounding;

    for (const auto& e : events)
    {
        const auto found = std::find (sounding.begin(), sounding.end(), e.note.pitch);

        if (e.note.on)
        {
            EXPECT_EQ (found, sounding.end()) << "on while sounding: " << describe (events, fs);
            EXPECT_GE (e.note.level, 0.15f);
            EXPECT_LE (e.note.level, 1.0f);
            ons.push_back (e.note.pitch);
            sounding.push_back (e.note.pitch);
        }
        else if (found == sounding.end())
        {
            ADD_FAILURE() << "off without on: " << describe (events, fs);
        }
        else
        {
            EXPECT_EQ (e.note.level, 0.0f);
            sounding.erase (found);
        }
    }

    EXPECT_TRUE (sounding.empty()) << "left sounding: " << describe (events, fs);
    return ons;
}

/** A rendered piano (tests/practice/microphone/fixtures, made by tools/micbench/make-fixtures.sh),
    48 kHz mono, times a gain. */
std::vector<float> fixture (const char* name, float gain = 1.0f)
{
    const auto file = juce::File (QP_TEST_DATA_DIR).getChildFile ("microphone/fixtures").getChildFile (name);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::FileInputStream (file), true));

    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return {};
    }

    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, false);
    std::vector<float> samples (buffer.getReadPointer (0),
                                buffer.getReadPointer (0) + buffer.getNumSamples());

    for (auto& sample : samples)
        sample *= gain;

    return samples;
}

struct LessonStep
{
    double time; // seconds
    std::vector<int> keys;
};

struct FixtureCase
{
    const char* name;
    const char* file;
    float gain;
    std::vector<LessonStep> lesson; // keys the lesson expects, from 0.2 s before to 0.1 s after each time
    std::vector<int> programSounds; // keys the program's own piano plays
    std::vector<int> heard;         // note-ons the detector must report, in order
};

// The keys a lesson's wrong-note judgement also lists around each key: a semitone or a tone
// either side, and the octaves.
std::vector<int> withNeighbours (std::vector<int> keys)
{
    for (int key : std::vector<int> (keys))
        for (int d : { -12, -2, -1, 1, 2, 12 })
            keys.push_back (key + d);

    return keys;
}

// The learner's own spectra of keys struck alone in fixtures, each measured over `seconds` from
// its strike as the calibration window measures a key.
struct SingleStrike
{
    const char* file;
    int key;
    double at;
};

mic::KeySpectra learnedFrom (std::initializer_list<SingleStrike> strikes, double seconds)
{
    const double fs = 48000.0;
    mic::KeySpectra learned;

    for (const auto& strike : strikes)
    {
        const auto sound = fixture (strike.file);
        mic::KeySpectrum spectrum;
        const bool measured =
            mic::measureKeySpectrum (sound.data() + (int) (strike.at * fs), (int) (seconds * fs), fs,
                                     strike.key, mic::Result(), spectrum);
        EXPECT_TRUE (measured) << strike.file << ", key " << strike.key;

        if (measured)
            mic::keepKeySpectrum (learned, spectrum);
    }

    return learned;
}

// A lesson waiting, all through the speech fixture, for the keys the voice sounds like.
std::vector<LessonStep> keysTheVoiceSoundsLike()
{
    std::vector<LessonStep> steps;

    for (double time = 0.3; time < 2.0; time += 0.3)
        steps.push_back ({ time, { 55, 56, 57, 58, 59, 70, 74, 77 } });

    return steps;
}

// The lesson's E4s of the repeat fixture, struck every tenth of a second from 0.3 s.
std::vector<LessonStep> repeatedKey()
{
    std::vector<LessonStep> steps;

    for (int i = 0; i < 8; ++i)
        steps.push_back ({ 0.3 + i * 0.1, { 64 } });

    return steps;
}

// clang-format off
const FixtureCase fixtureCases[] = {
    // A held C major triad: each note's partials lie among the others'.
    { "Triad",                   "triad.wav",     1.0f, { { 0.3, { 60, 64, 67 } } }, {}, { 60, 64, 67 } },
    { "TriadFreePlaying",        "triad.wav",     1.0f, {},                          {}, { 60, 64, 67 } },
    { "TriadQuietMicrophone",    "triad.wav",     0.1f, { { 0.3, { 60, 64, 67 } } }, {}, { 60, 64, 67 } },
    // The lesson also lists each key's neighbours and octaves: none of them may come out.
    { "TriadAmongNeighbours",    "triad.wav",     1.0f, { { 0.3, withNeighbours ({ 60, 64, 67 }) } }, {}, { 60, 64, 67 } },
    // Notes struck under the pedal while the earlier ones still ring.
    { "PedalledPhrase",          "pedalled.wav",  1.0f, { { 0.3, { 48 } }, { 0.55, { 55 } }, { 0.8, { 64 } }, { 1.05, { 60 } }, { 1.3, { 67 } }, { 1.55, { 72 } } }, {}, { 48, 55, 64, 60, 67, 72 } },
    // The lesson waits for E4 then C4; the learner plays F4 then C5.
    { "WrongNeighbourAndOctave", "neighbour.wav", 1.0f, { { 0.3, withNeighbours ({ 64 }) }, { 1.1, withNeighbours ({ 60 }) } }, {}, { 65, 72 } },
    // D3 and A4, then D4 alone, twice: a D4 whose second partial is strong is not D4 and D5,
    // though the lesson lists D5 and the sound gives it a large share.
    { "KeyAloneNotItsOctave",    "octave.wav",    1.0f, { { 0.3, withNeighbours ({ 50, 69 }) }, { 0.6, withNeighbours ({ 62 }) }, { 1.2, withNeighbours ({ 50, 69 }) }, { 1.5, withNeighbours ({ 62 }) } }, {}, { 50, 69, 62, 50, 69, 62 } },
    { "KeyAloneFreePlaying",     "octave.wav",    1.0f, {},                          {}, { 50, 69, 62, 50, 69, 62 } },
    // The same, the lesson waiting for D5 where D4 is struck: D5 lies on D4's even partials, but
    // it is D4 that was struck, and the lesson must not pass the octave it waits for.
    { "KeyAloneInPlaceOfItsOctave", "octave.wav", 1.0f, { { 0.3, { 50, 69 } }, { 0.6, { 74 } }, { 1.2, { 50, 69 } }, { 1.5, { 74 } } }, {}, { 50, 69, 62, 50, 69, 62 } },
    // G#3 with a louder G#4, then D#3 with a softer D#4: each octave is a key the lesson
    // waits for, though the other key's partials hold all of its own.
    { "OctaveDyads",             "octaves.wav",   1.0f, { { 0.3, { 56, 68 } }, { 1.1, { 51, 63 } } }, {}, { 56, 68, 51, 63 } },
    // Two chords deep in the bass, the first out of a silent room: the long frame cannot part
    // their lowest keys' partials, so no key alone explains much of the sound, but the lesson
    // waits for each of them.
    { "BassChords",              "bass.wav",      1.0f, { { 0.3, { 38, 40, 43, 46 } }, { 1.1, { 43, 47, 50, 55 } } }, {}, { 38, 40, 43, 46, 50, 43, 47, 55 } },
    // Close chords in the bass, each with a softer key a minor third or a tone above a louder
    // one: their partials lie so densely that broadband sound fits them nearly as well as the
    // keys do, but the lesson waits for the soft key too.
    { "BassClusters",            "cluster.wav",   1.0f, { { 0.3, { 33, 36, 44 } }, { 1.1, { 28, 30, 39 } } }, {}, { 33, 36, 44, 28, 30, 39 } },
    // Chords above the bass, each with a soft key a ninth or a minor ninth below a louder one:
    // the broadband bands fit the soft key's few partials about as well as it does.
    { "SoftKeyUnderAChord",      "chords.wav",    1.0f, { { 0.3, { 52, 61, 72, 76 } }, { 1.1, { 40, 49, 60, 63 } } }, {}, { 52, 61, 72, 76, 60, 63, 40, 49 } },
    // Two open voicings out of a silent room, the lesson listing every key's neighbours and
    // octaves: its reading gives the octave below the lowest key (D2 under D3) a share of that
    // key's partials, but nothing struck it.
    { "VoicedChordsAmongNeighbours", "voiced.wav", 1.0f, { { 0.3, withNeighbours ({ 50, 57, 72, 74, 77 }) }, { 1.1, withNeighbours ({ 41, 53, 72, 76, 77 }) } }, {}, { 50, 57, 72, 74, 77, 53, 72, 76, 77, 41 } },
    // A soft C#3 over E2 under louder keys, twice: in the second chord its lowest partials lie so
    // close to the other keys' that the short frame gives them to D3 and D#3; the long frame,
    // which decides C#3, parts them.
    { "SoftTenorKeyInAChord",    "tenor.wav",     1.0f, { { 0.3, { 40, 49, 60, 63 } }, { 1.1, { 40, 49, 62, 67, 70 } } }, {}, { 60, 63, 40, 49, 62, 67, 70, 40, 49 } },
    // E4 struck every tenth of a second, softer after louder, each let go just before the
    // next: the louder strike before a softer one still rings when the new one begins.
    { "FastRepeatedKey",         "repeat.wav",    1.0f, repeatedKey(), {}, { 64, 64, 64, 64, 64, 64, 64, 64 } },
    // Without the lesson waiting for E4: the softest strikes straight after the loudest (0.6 and
    // 0.9 s) add little new sound over the string's own release, which the key judgement alone
    // would drop; each strike is still heard once.
    { "FastRepeatedKeyFreePlaying", "repeat.wav", 1.0f, {},                       {}, { 64, 64, 64, 64, 64, 64, 64, 64 } },
    // F#4, G4 and B7, each struck alone in free playing: the first two lift their even partials
    // no higher than their odd neighbours, which the key judgement, fitted on another piano, took
    // for doubt; B7's two partials stand over the hammer's knock, which takes most of the sound.
    { "LoneKeysFreePlaying",     "lone-keys.wav", 1.0f, {},                          {}, { 66, 67, 107 } },
    // C#1, B0 and F1 on a real grand (fixtures/CREDITS.md), each struck alone in free playing:
    // every partial of a bass key lies on keys above it, so it explains next to nothing of the
    // sound on its own, and the rules and the key judgement dropped all three.
    { "LoneBassKeysOnARealGrand", "lone-bass.wav", 1.0f, {},                         {}, { 25, 23, 29 } },
    // A0 and A#0 on a real grand, each struck alone in free playing: over the long frame their
    // combs of partials some 27 Hz apart read as broadband sound, and the fit's broadband bands
    // took most of it, leaving either key no share.
    { "BassKeysUnderTheBands",   "bass-under-bands.wav", 1.0f, {},                   {}, { 21, 22 } },
    // A0, A#0 and B0 each struck alone in free playing (FluidR3): 50 ms after A0's onset its
    // partials have not rung up yet, and the hammer's knock lends C2 more of the sound than A0.
    { "LowestKeysRingingUp",     "lowest-keys.wav", 1.0f, {},                        {}, { 21, 22, 23 } },
    // B2 C#3 D3 E3 F#3 D3 F#3 under the pedal (FluidR3) in a loud room, pink noise 8 dB under the
    // playing: F#3 at 1.3 s rises out of the noise in too few bins for the flux averaged over the
    // spectrum to clear the threshold, though those bins rose far. (The second F#3 rises in fewer
    // bins than the room's flicker may lift, and is still lost.)
    { "PhraseInALoudRoom",       "loud-room.wav", 1.0f, { { 0.3, { 47 } }, { 0.55, { 49 } }, { 0.8, { 50 } }, { 1.05, { 52 } }, { 1.3, { 54 } }, { 1.55, { 50 } }, { 1.8, { 54 } } }, {}, { 47, 49, 50, 52, 54, 50 } },
    // Für Elise (FluidR3) in the same loud room: E3 at 1.008 s, struck alone, rises out of the
    // noise over two hops, and the first, under the bar, lifted the spread of the second's.
    { "LoneKeyInALoudRoom",      "loud-room-lone-key.wav", 1.0f, { { 0.175, { 71 } }, { 0.383, { 74 } }, { 0.592, { 72 } }, { 0.8, { 45, 69 } }, { 1.008, { 52 } }, { 1.217, { 57 } }, { 1.425, { 60 } }, { 1.633, { 64 } }, { 1.842, { 69 } } }, {}, { 71, 74, 72, 69, 45, 52, 57, 60, 64, 69 } },
    // F7 and A7 on a real grand, each struck alone in free playing: on the short frame, which
    // decides them, F7's few partials lie under the hammer's knock; the long frame hears them ring.
    { "TopOctaveFreePlaying",    "top-octave.wav", 1.0f, {},                         {}, { 101, 105 } },
    // C8 on a real grand, struck out of a silent room in free playing: over the short frame its
    // hammer's knock lends D3 a share and a sliver of its own, and no D3 was struck.
    { "TopKeyFreePlaying",       "top-key.wav",   1.0f, {},                          {}, { 108 } },
    // On a real grand (fixtures/CREDITS.md), the lesson waits for F3 twice; the learner
    // strikes E3, then F4: the fit gives each key's share to F3's template, but F3's own partials
    // hold nothing new while the struck key's stand out.
    { "WrongKeysOnARealGrand",   "wrong-keys.wav", 1.0f, { { 0.3, { 53 } }, { 1.1, { 53 } } }, {}, { 52, 65 } },
    // On a real grand, the lesson waits for F3 and the learner strikes D#3 alone, a tone below;
    // then it waits for E3, struck as asked. D#3 holds nearly all of the sound and a large part of
    // its own, and F3 sounded nothing, but the key judgement refuses a key the lesson does not
    // expect however plainly it sounds (before, D#3 was lost).
    { "KeyStruckAloneInPlaceOnARealGrand", "alone-in-place.wav", 1.0f, { { 0.3, { 53 } }, { 1.1, { 52 } } }, {}, { 51, 52 } },
    // The same inside chords: the lesson waits for C2 under B2, the learner strikes B1; then for E3
    // in A#2 F#3 E3 C#5 D5, and the learner strikes E4. The chord's other keys explain much of the
    // struck key's sound, so the rules and the trees do not hear it, while the fit lends the
    // expected key a share of it: the expected key was passed and the struck one lost.
    { "WrongKeysInChordsOnARealGrand", "wrong-chord-keys.wav", 1.0f, { { 0.3, { 36, 47 } }, { 1.1, { 46, 54, 52, 73, 74 } } }, {}, { 35, 47, 54, 64, 73, 74, 46 } },
    // On a real grand, the lesson waits for G2 and B5, and the learner strikes G2 and B4; then it
    // waits for D#2 and the learner strikes D#1 alone. The rules hear each struck key standing in
    // for the expected one, and its partials apart from that key's hold new peaks, which the
    // silent expected key cannot have raised; the key judgement, fitted mostly on a soundfont,
    // refused both (before, both were lost).
    { "StandInDyadOnARealGrand", "stand-in-dyad.wav", 1.0f, { { 0.3, { 43, 83 } } }, {}, { 71, 43 } },
    { "StandInBassKeyOnARealGrand", "stand-in-bass.wav", 1.0f, { { 0.3, { 39 } } }, {}, { 27 } },
    // The lesson waits for A4; the learner strikes A3, an octave low, which lends A4 its even
    // partials: on a real grand a key struck alone lifts them above their odd neighbours by 0.2
    // to 0.7, as if the octave were struck too, and A4 was passed. Then the lesson waits for A#2
    // and A3, and the learner strikes A2 and A3: A2 stands in for A#2, not for the A3 struck.
    { "OctaveLowOnARealGrand",   "octave-low.wav", 1.0f, { { 0.3, { 69 } }, { 1.1, { 46, 57 } } }, {}, { 57, 45, 57 } },
    // On a real grand, the lesson waits for G2 and F4, and the learner strikes G2 and F3: the
    // free fit gives F3's even partials to F4's template, and F3's unique part there is too small
    // for the pair's test, while its odd partials hold new peaks that F4 cannot have. F4 was
    // passed. Then the lesson waits for G2 and F3, struck as asked.
    { "OctaveAboveTheKeyStruckOnARealGrand", "octave-high-dyad.wav", 1.0f, { { 0.3, { 43, 65 } }, { 1.1, { 43, 53 } } }, {}, { 43, 53, 43 } },
    // On a real grand, the lesson waits for A#4 and C5, and the learner strikes B3, C4 and A#4.
    // C4's odd partials hold new peaks that C5 cannot have, but the fit hands C5's template more of
    // C4's even partials than it gives C4, while those partials stand no higher than their odd
    // neighbours: nothing sounded at C5 but C4. C5 was passed; B3 and C4 are not reported, before
    // or now (neither explains enough on its own for a key the lesson does not expect).
    { "OctaveAboveAKeyWhoseEvenPartialsLieFlat", "octave-flat.wav", 1.0f, { { 0.3, { 70, 72 } } }, {}, { 70 } },
    // A bar of a piece on a real grand: the lesson waits for F4 and A4, and the learner strikes F3
    // and A4. The short frame lends F3's partials to an F2 nothing struck (a share of 0.32 where
    // the long frame gave 0.09): read as the stronger key F3 lies on, it let F4 pass. F3 itself is
    // not reported on this word. Then A4 alone, and C3 with G4, as asked.
    { "OctaveBelowUnderABlurredBassKey", "octave-below-with-third.wav", 1.0f, { { 0.3, { 65, 69 } }, { 0.9, { 69 } }, { 1.5, { 48, 67 } } }, {}, { 69, 69, 67, 48 } },
    // Two chords of the voiced set (FluidR3), the second, D3 A3 C5 D5 F5, where the lesson waits
    // for D#3, A3, C#5, D5 and D#5: the short frame lends D3 to a D2 nothing struck and to D4,
    // D3's even partials, which seems struck faintly in D5's place. D2 stands a twelfth under A3,
    // a key heard: it is that sound read down, and D5 must still be heard.
    { "OctaveBelowOnAKeyHeardsPartials", "phantom-bass-chord.wav", 1.0f, { { 0.3, { 47, 54, 59, 62, 66 } }, { 1.8, { 51, 57, 73, 74, 75 } } }, {}, { 54, 59, 62, 66, 47, 57, 74, 77 } },
    // A bar of a piece (FluidR3): the lesson waits for C3 and A4, then for B3 and B4, and the
    // learner strikes B2 in B3's place: B2's odd partials ring where no key heard has any, and
    // its even partials, on which B3 lies, stand out as a key's struck alone do. B3 is not heard,
    // and B2 is, as the wrong key struck (before, it was dropped with B3).
    // A chord of a piece on a real grand: the lesson waits for B3, D4, F#5 and C#5, and the learner
    // strikes F#4 in F#5's place. The fit hands F#4's even partials to F#5's template and leaves
    // F#4 too small a unique part for a key the lesson does not expect, but its odd partials hold
    // new peaks F#5 cannot have, and its even partials stand out as a key's struck alone do. F#4
    // is heard (before, it was dropped with F#5). Then D5, as asked.
    { "OctaveBelowWithLittleUniquePart", "octave-below-own.wav", 1.0f, { { 0.3, { 59, 62, 73, 78 } }, { 1.208, { 74 } } }, {}, { 59, 62, 66, 73, 74 } },
    // A bar of a piece on a real grand: D#5; C2, C3 and E5; C6; then E3, G3 and C4, as asked. The
    // free fit gives G3 nothing, C3 (whose partials hold the whole chord's) and the octaves above
    // taking its partials, and the key judgement refused it, though its own partials, apart from
    // E3's and C4's, hold new peaks (before, G3 was lost).
    { "ChordKeyTheFreeFitGivesNothing", "rag-chord.wav", 1.0f, { { 0.103, { 75 } }, { 0.3, { 36, 48, 76 } }, { 0.498, { 84 } }, { 0.695, { 52, 55, 60 } } }, {}, { 75, 76, 36, 48, 84, 52, 55, 60 } },
    // The opening of a piece under the pedal on a real grand: G2 and G4, then G4 again while it
    // still rings, then D3 and A4, B4, G2 and G4, as asked. The repeated G4's fundamental hardly
    // rises, and the free fit gives G5, struck by nobody, more of its new sound than G4: G4 was
    // taken for G5's shadow, though its odd partials hold new peaks G5 cannot have (before, the
    // repeat was lost). G5 itself is still reported there, as it was before.
    { "KeyStruckAgainUnderThePedal", "restruck-under-pedal.wav", 1.0f, { { 0.5, { 43, 67 } }, { 0.8, { 67 } }, { 1.1, { 50, 69 } }, { 1.4, { 71 } }, { 1.7, { 43, 67 } } }, {}, { 67, 43, 67, 79, 50, 69, 71, 67, 43 } },
    { "OctaveBelowStruckInPlace", "octave-below.wav", 1.0f, { { 0.3, { 48, 69 } }, { 1.09, { 59, 71 } }, { 1.879, { 71 } } }, {}, { 69, 48, 71, 47, 71 } },
    // A bar of a piece (FluidR3): the lesson waits for E2, F3 and B4, and the learner strikes E3
    // in F3's place. Every partial of E3 lies on E2's, so it has no peak of its own and the key
    // judgement reads it as E2's octave; E2's even partials, standing out far above their odd
    // neighbours, tell it was struck (before, E3 was lost).
    { "OctaveAboveStruckInPlace", "octave-above.wav", 1.0f, { { 0.05, { 72 } }, { 0.3, { 40, 53, 71 } }, { 1.05, { 72 } }, { 1.3, { 74 } }, { 1.8, { 76 } } }, {}, { 72, 52, 71, 40, 72, 74, 76 } },
    // A bar of a piece (FluidR3): the lesson waits for A4, then for C3 and G4, and the learner
    // strikes D3 in C3's place; then F#4, and G2 with G4, as asked. The short frame, which decides
    // D3, cannot tell how much of the sound C3 explains, so it never asked whether D3 stood in for
    // it; the long frame, which reads both, hears D3 (before, D3 was lost).
    { "WrongKeyAboveAnExpectedLowKey", "wrong-low-neighbour.wav", 1.0f, { { 0.3, { 69 } }, { 0.568, { 48, 67 } }, { 1.104, { 66 } }, { 1.64, { 43, 67 } } }, {}, { 69, 67, 50, 66, 67, 43 } },
    // A chord of the chords file (FluidR3): the lesson waits for A1, C#2 and G2, and the learner
    // strikes A1, B1 and G2. The free fit gives B1 too little of its own for the pair's test, and
    // C#2 none at all, but C#2 raises no peak of its own where B1 raises clear ones: B1 is the key
    // struck, and C#2 is not heard (before, C#2 passed and B1 was lost). Then G2, D3 and B3, as asked.
    { "BassKeyBesideASilentExpectedOne", "bass-beside-silent.wav", 1.0f, { { 0.3, { 33, 37, 43 } }, { 1.8, { 43, 50, 59 } } }, {}, { 33, 35, 43, 50, 59, 43 } },
    // A bar of a piece (FluidR3), the wrong-note lesson listing each key's neighbours and octaves:
    // G5 struck alone out of a silent room, then F5, C2 C3 E5, C5 and E5. The lesson's reading,
    // with only the keys it lists, lends G4 what G5's template leaves of G5's sound, all of it on
    // G4's even partials; the free fit gives G4 next to nothing of its own. Only the keys struck
    // are heard (before, G4 came out with G5).
    { "OctaveBelowLentByTheLessonsReading", "octave-below-lent.wav", 1.0f, { { 0.3, withNeighbours ({ 79 }) }, { 0.55, withNeighbours ({ 77 }) }, { 0.8, withNeighbours ({ 36, 48, 76 }) }, { 1.55, withNeighbours ({ 72 }) }, { 1.8, withNeighbours ({ 76 }) } }, {}, { 79, 77, 76, 36, 48, 72, 76 } },
    // A bar of a piece (FluidR3), the wrong-note lesson listing each key's neighbours and octaves:
    // C3 with E4, E4, then G2 with D4. The free fit and the lesson's reading lend C#3, listed a
    // semitone over C3, a share of C3's sound, and the key judgement took it, though its own
    // partials apart from C3's and E4's hold nothing new. Only the keys struck are heard (before,
    // C#3 came out with C3).
    { "NeighbourWithSilentPartials", "silent-neighbour.wav", 1.0f, { { 0.3, withNeighbours ({ 48, 64 }) }, { 0.9, withNeighbours ({ 64 }) }, { 1.5, withNeighbours ({ 43, 62 }) } }, {}, { 64, 48, 64, 62, 43 } },
    // The lesson waits for E4, then for D3 and E4 again; the learner strikes D3 and F#4, while the
    // first E4 still rings. That E4 was heard for the first wait, not the second: F#4 stands in
    // for the E4 due anew, which must not pass.
    { "WrongKeyForARepeatedNote", "repeated-wrong.wav", 1.0f, { { 0.3, { 64 } }, { 1.1, { 50, 64 } } }, {}, { 64, 50, 66 } },
    // The program sounds E4 itself: only the learner's keys count.
    { "ProgramSoundsOneKey",     "triad.wav",     1.0f, { { 0.3, { 60, 64, 67 } } }, { 64 }, { 60, 67 } },
    // Someone speaks (a synthetic voice, mid-sentence): its vowels look like keys, but nothing
    // was struck, even where the lesson waits for the very keys the voice sounds like.
    { "Speech",                  "speech.wav",    1.0f, {},                          {}, {} },
    { "SpeechOverExpectedKeys",  "speech.wav",    1.0f, keysTheVoiceSoundsLike(), {}, {} },
    // A voice beginning in a quiet room, then singing "la, la, la": the room before it was as
    // still as between strikes, so only the attack and what follows it tell it from a key.
    { "VoiceStartingInAQuietRoom", "voice-start.wav", 1.0f, {},                     {}, {} },
    // A sentence spoken without a pause: a few of its syllables, one by one, look struck, but
    // they come among syllables that plainly are a voice's.
    { "SyllablesOfASentence",    "speech-run.wav", 1.0f, {},                         {}, {} },
    // A sentence's first syllable out of a silent room, beside a key the lesson waits for: a
    // harmonic of the voice, not a key struck in that key's place.
    { "VoiceBesideAnExpectedKey", "voice-first.wav", 1.0f, { { 0.1, { 49, 71, 73 } }, { 0.4, { 49, 71, 73 } } }, {}, {} },
    // A sentence over digital silence (a line input, a noise gate): the quiet sounds between its
    // words lie more than 70 dB under its loudest syllables, and they are the voice's too.
    { "SentenceOverDigitalSilence", "sentence.wav", 1.0f, {},                        {}, {} },
    // One talker stops, the room falls to digital silence, and the next talker's first syllable
    // (1.8 s) rises out of it by far more than a key rises out of a room: a voice, also where the
    // lesson waits for keys between G3 and D5.
    { "NextTalkerOutOfDigitalSilence", "next-talker.wav", 1.0f, {},                  {}, {} },
    { "NextTalkerBesideExpectedKeys", "next-talker.wav", 1.0f, { { 1.8, { 55, 67, 74 } } }, {}, {} },
};
// clang-format on

class MicDetectorFixtures : public ::testing::TestWithParam<FixtureCase>
{
};

TEST_P (MicDetectorFixtures, ReportsThePlayedKeysOnlyAndInTime)
{
    const auto& c = GetParam();
    const double fs = 48000.0;
    mic::NoteDetector detector (fs, mic::Result());

    for (auto key : c.programSounds)
        detector.changeAppSounding (key, true);

    const auto lessonAt = [&] (double time)
    {
        std::vector<int> keys;

        for (const auto& step : c.lesson)
            if (step.time >= time - 0.2 && step.time <= time + 0.1)
                keys.insert (keys.end(), step.keys.begin(), step.keys.end());

        detector.setExpected (keys);
    };

    auto events = runDetector (detector, fixture (c.file, c.gain), lessonAt);
    std::vector<MicNote> endings;
    detector.releaseAll (endings);

    for (const auto& note : endings)
        events.push_back ({ note, 2 * 48000 });

    EXPECT_EQ (noteOnsChecked (events, fs), c.heard) << describe (events, fs);

    // Every note-on within 90 ms of a strike (the fixtures strike at 0.3 s, then every 0.1, 0.25,
    // 0.3 or 0.8 s; the cut of Für Elise from 0.175 s, every 0.208 s).
    const double period =
        c.file == std::string ("neighbour.wav") || c.file == std::string ("octaves.wav")
                || c.file == std::string ("bass.wav") || c.file == std::string ("cluster.wav")
                || c.file == std::string ("chords.wav") || c.file == std::string ("voiced.wav")
                || c.file == std::string ("tenor.wav") || c.file == std::string ("wrong-keys.wav")
                || c.file == std::string ("wrong-chord-keys.wav") || c.file == std::string ("octave-low.wav")
                || c.file == std::string ("top-octave.wav") || c.file == std::string ("repeated-wrong.wav")
                || c.file == std::string ("bass-under-bands.wav") || c.file == std::string ("lowest-keys.wav")
                || c.file == std::string ("octave-below.wav")
                || c.file == std::string ("octave-high-dyad.wav")
                || c.file == std::string ("alone-in-place.wav")
            ? 0.8
        : c.file == std::string ("octave-below-with-third.wav")
                || c.file == std::string ("silent-neighbour.wav")
            ? 0.6
        : c.file == std::string ("lone-keys.wav") || c.file == std::string ("lone-bass.wav")         ? 0.6
        : c.file == std::string ("octave.wav") || c.file == std::string ("restruck-under-pedal.wav") ? 0.3
        : c.file == std::string ("repeat.wav")                                                       ? 0.1
        : c.file == std::string ("wrong-low-neighbour.wav")                                          ? 0.268
        : c.file == std::string ("octave-below-own.wav")                                             ? 0.908
        : c.file == std::string ("rag-chord.wav")                                                    ? 0.1975
        : c.file == std::string ("loud-room-lone-key.wav") ? 0.625 / 3
                                                           : 0.25;
    const double first = c.file == std::string ("loud-room-lone-key.wav")     ? 0.175
                         : c.file == std::string ("restruck-under-pedal.wav") ? 0.5
                                                                              : 0.3;

    for (const auto& e : events)
    {
        if (!e.note.on)
            continue;

        EXPECT_LE (std::fmod (e.sample / fs - first, period), 0.09)
            << e.note.pitch << " " << describe (events, fs);
    }
}

INSTANTIATE_TEST_SUITE_P (Renders, MicDetectorFixtures, ::testing::ValuesIn (fixtureCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// The opening of a piece played on a real grand (recordings, see fixtures/CREDITS.md) into
// a line input: peaks at -3 dBFS, digital silence before the first key. The lesson hears every
// key, and free playing all but one, the same at any input level from -23 dBFS up to a peak just
// short of clipping (the keys damped before the next one's strike once read as a voice's
// moving sound at the louder levels, and free playing lost three more there).
TEST (MicDetector, ALoudCleanPhraseIsHeardWholeAtAnyLevel)
{
    struct Strike
    {
        double time;
        int key;
    };
    const Strike strikes[] = { { 0.133, 76 }, { 0.342, 75 }, { 0.550, 76 }, { 0.758, 75 }, { 0.967, 76 },
                               { 1.175, 71 }, { 1.383, 74 }, { 1.592, 72 }, { 1.800, 45 }, { 1.800, 69 },
                               { 2.008, 52 }, { 2.217, 57 }, { 2.425, 60 } };
    const double fs = 48000.0;

    for (const float gain : { 1.4f, 1.0f, 0.5f, 0.1f })
        for (const bool lesson : { true, false })
        {
            mic::NoteDetector detector (fs, mic::Result());
            const auto lessonAt = [&] (double time)
            {
                std::vector<int> keys;

                for (const auto& s : strikes)
                    if (lesson && s.time >= time - 0.2 && s.time <= time + 0.1)
                        keys.push_back (s.key);

                detector.setExpected (keys);
            };

            const auto events = runDetector (detector, fixture ("loud-phrase.wav", gain), lessonAt);
            std::vector<bool> found (std::size (strikes), false);

            for (const auto& e : events)
                for (size_t i = 0; i < std::size (strikes) && e.note.on; ++i)
                    if (!found[i] && strikes[i].key == e.note.pitch && e.sample / fs >= strikes[i].time
                        && e.sample / fs <= strikes[i].time + 0.1)
                    {
                        found[i] = true;
                        break;
                    }

            EXPECT_GE (std::count (found.begin(), found.end(), true),
                       (long) std::size (strikes) - (lesson ? 0 : 1))
                << (lesson ? "lesson" : "free") << ", gain " << gain << ": " << describe (events, fs);
        }
}

// The same phrase in a room with a fan or traffic (pink noise 20 dB below the phrase, from four
// seconds before it), where no calibration measured the room: its noise lies 20 to 50 dB above
// the default floor the detector starts from. The lesson hears every key, and free playing all
// but at most one, at any input level, the loudest included, whose room lies furthest above that
// floor. And in a louder room (14 dB below the phrase) struck a third of a second after the
// microphone opened, before the detector has heard the room for long: all but at most one key
// either way (the room read from the silence the detector starts with: two or three lost).
TEST (MicDetector, ALoudPhraseOverAnUnmeasuredRoomIsHeardWholeAtAnyLevel)
{
    const double strikes[][2] = { { 0.133, 76 }, { 0.342, 75 }, { 0.550, 76 }, { 0.758, 75 }, { 0.967, 76 },
                                  { 1.175, 71 }, { 1.383, 74 }, { 1.592, 72 }, { 1.800, 45 }, { 1.800, 69 },
                                  { 2.008, 52 }, { 2.217, 57 }, { 2.425, 60 } };
    const double fs = 48000.0;
    struct Room
    {
        double lead;
        float belowPhrase;
        long lessonMisses, freeMisses;
    };

    for (const auto [lead, belowPhrase, lessonMisses, freeMisses] :
         { Room{ 4.0, 0.1f, 0, 1 }, Room{ 0.3, 0.2f, 1, 1 } })
        for (const float gain : { 1.4f, 1.0f, 0.5f, 0.1f })
        {
            const auto phrase = fixture ("loud-phrase.wav", gain);
            double squares = 0.0;

            for (auto sample : phrase)
                squares += (double) sample * sample;

            std::vector<float> signal ((size_t) (lead * fs), 0.0f);
            signal.insert (signal.end(), phrase.begin(), phrase.end());
            mictest::addPinkNoise (signal,
                                   belowPhrase * (float) std::sqrt (squares / (double) phrase.size()));

            for (const bool lesson : { true, false })
            {
                mic::NoteDetector detector (fs, mic::Result());
                const auto lessonAt = [&] (double time)
                {
                    std::vector<int> keys;

                    for (const auto& s : strikes)
                        if (lesson && lead + s[0] >= time - 0.2 && lead + s[0] <= time + 0.1)
                            keys.push_back ((int) s[1]);

                    detector.setExpected (keys);
                };

                const auto events = runDetector (detector, signal, lessonAt);
                std::vector<bool> found (std::size (strikes), false);

                for (const auto& e : events)
                    for (size_t i = 0; i < std::size (strikes) && e.note.on; ++i)
                        if (!found[i] && (int) strikes[i][1] == e.note.pitch
                            && e.sample / fs >= lead + strikes[i][0]
                            && e.sample / fs <= lead + strikes[i][0] + 0.1)
                        {
                            found[i] = true;
                            break;
                        }

                // Counted from the default floor, two or three were dropped in free playing.
                EXPECT_GE (std::count (found.begin(), found.end(), true),
                           (long) std::size (strikes) - (lesson ? lessonMisses : freeMisses))
                    << (lesson ? "lesson" : "free") << ", " << lead << " s of the room, gain " << gain << ": "
                    << describe (events, fs);
            }
        }
}

// A phrase under the pedal on a real grand (fixtures/CREDITS.md) into a line input turned down:
// peaks at -3, -18 and -40 dBFS over digital silence. The lesson hears every key at each level,
// and free playing the same keys at -40 dBFS as at -3. The floor held at -100 dB under the
// quietest input lay some 55 dB under its loudest hop, not 70, and the spectrum's knee 15 dB too
// high for its level: G#4, struck alone over the ring of the keys before, gave no onset.
TEST (MicDetector, APedalledPhraseIsHeardTheSameAtAQuietInput)
{
    const double strikes[][2] = { { 0.142, 69 }, { 0.350, 40 }, { 0.350, 71 }, { 0.558, 52 },
                                  { 0.767, 56 }, { 0.975, 64 }, { 1.183, 68 }, { 1.392, 71 },
                                  { 1.600, 45 }, { 1.600, 72 }, { 1.808, 52 } };
    const double fs = 48000.0;
    std::vector<bool> freeAtFullLevel;

    for (const float gain : { 1.0f, 0.178f, 0.0141f })
        for (const bool lesson : { true, false })
        {
            mic::NoteDetector detector (fs, mic::Result());
            const auto lessonAt = [&] (double time)
            {
                std::vector<int> keys;

                for (const auto& s : strikes)
                    if (lesson && s[0] >= time - 0.2 && s[0] <= time + 0.1)
                        keys.push_back ((int) s[1]);

                detector.setExpected (keys);
            };

            const auto events = runDetector (detector, fixture ("grand-pedalled.wav", gain), lessonAt);
            std::vector<bool> found (std::size (strikes), false);

            for (const auto& e : events)
                for (size_t i = 0; i < std::size (strikes) && e.note.on; ++i)
                    if (!found[i] && (int) strikes[i][1] == e.note.pitch && e.sample / fs >= strikes[i][0]
                        && e.sample / fs <= strikes[i][0] + 0.1)
                    {
                        found[i] = true;
                        break;
                    }

            if (lesson)
                EXPECT_EQ (std::count (found.begin(), found.end(), true), (long) std::size (strikes))
                    << "gain " << gain << ": " << describe (events, fs);
            else if (freeAtFullLevel.empty())
                freeAtFullLevel = found;
            else
                EXPECT_EQ (found, freeAtFullLevel) << "free, gain " << gain << ": " << describe (events, fs);
        }
}

// Two seconds of a ragtime under the pedal on a real grand (fixtures/CREDITS.md), turned down to
// a -40 dBFS peak and dithered to 16 bits after two seconds of the dither alone, as a quiet line
// input with a converter's own floor. D#5 at 0.797 s and E5 at 1.586 s, each struck alone over
// the ring of the chord before, are heard at -3 dBFS; at -40 dBFS whether each is heard turns on
// the dither's draw, so the test counts over eight draws. With the spectrum counted from 10 dB
// over the dither, half of them were lost (its rise flattened); counted from just above the
// dither, as from any room's steady sound, three in four at the least are heard.
TEST (MicDetector, KeysStruckAloneUnderThePedalAreHeardOverDitherAtAQuietInput)
{
    const double strikes[][2] = { { 0.205, 31 }, { 0.205, 43 }, { 0.600, 74 }, { 0.600, 52 }, { 0.600, 55 },
                                  { 0.600, 60 }, { 0.797, 75 }, { 0.995, 76 }, { 0.995, 36 }, { 0.995, 48 },
                                  { 1.192, 84 }, { 1.390, 52 }, { 1.390, 55 }, { 1.390, 60 }, { 1.586, 76 },
                                  { 1.784, 31 }, { 1.784, 43 }, { 1.784, 84 } };
    const size_t alone[] = { 6, 14 };
    const double fs = 48000.0;
    int heardQuiet = 0;

    for (const unsigned draw : { 0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u })
    {
        // Draw 0: the fixture as it is, at -3 dBFS.
        const double lead = draw == 0 ? 0.0 : 2.0;
        auto samples = fixture ("grand-rag.wav", draw == 0 ? 1.0f : 0.0141f);

        if (draw > 0)
        {
            // Digital silence before the phrase, then triangular dither of one step either way
            // and 16-bit steps over all of it.
            samples.insert (samples.begin(), (size_t) (lead * fs), 0.0f);
            std::mt19937 random (draw);
            std::uniform_real_distribution<float> uniform (0.0f, 1.0f);

            for (auto& s : samples)
                s = std::round (s * 32767.0f + uniform (random) - uniform (random)) / 32767.0f;
        }

        mic::NoteDetector detector (fs, mic::Result());
        const auto lessonAt = [&] (double time)
        {
            std::vector<int> keys;

            for (const auto& s : strikes)
                if (s[0] + lead >= time - 0.2 && s[0] + lead <= time + 0.1)
                    keys.push_back ((int) s[1]);

            detector.setExpected (keys);
        };

        const auto events = runDetector (detector, samples, lessonAt);

        for (const size_t i : alone)
        {
            const bool heard = std::any_of (events.begin(), events.end(),
                                            [&] (const TimedNote& e)
                                            {
                                                return e.note.on && e.note.pitch == (int) strikes[i][1]
                                                       && e.sample / fs >= strikes[i][0] + lead
                                                       && e.sample / fs <= strikes[i][0] + lead + 0.1;
                                            });

            if (draw == 0)
                EXPECT_TRUE (heard) << strikes[i][1] << ": " << describe (events, fs);
            else
                heardQuiet += heard ? 1 : 0;
        }
    }

    // Of sixteen chances at -40 dBFS (two keys, eight draws): 6 before, 12 now.
    EXPECT_GE (heardQuiet, 12) << heardQuiet;
}

// F7 at 0.3 s and A7 at 1.1 s on a real grand (fixtures/CREDITS.md), whose top octave is
// tuned 27 and 38 cents sharp: the lesson waiting for each hears it.
TEST (MicDetector, TopOctaveKeysOfAStretchedPianoAreHeard)
{
    const double fs = 48000.0;
    mic::NoteDetector detector (fs, mic::Result());
    const auto lessonAt = [&] (double time)
    { detector.setExpected (time < 0.7 ? std::vector<int>{ 101 } : std::vector<int>{ 105 }); };
    const auto events = runDetector (detector, fixture ("top-octave.wav"), lessonAt);

    for (const auto& [key, time] : { std::pair{ 101, 0.3 }, std::pair{ 105, 1.1 } })
        EXPECT_TRUE (std::any_of (events.begin(), events.end(),
                                  [&] (const TimedNote& e) {
                                      return e.note.on && e.note.pitch == key && e.sample / fs >= time
                                             && e.sample / fs <= time + 0.1;
                                  }))
            << key << ": " << describe (events, fs);
}

// Chords on a real grand (fixtures/CREDITS.md), each struck at 0.3 and 1.1 s while the lesson
// waits for its keys: the keys that must be heard within 100 ms of each strike, and no key outside
// the chords may come out. A key an octave or a twelfth above another key of the chord lies on
// that key's partials; a bass key's partials lie densely among its neighbours'.
struct RealChordCase
{
    const char* name;
    const char* file;
    std::vector<int> first, second; // the chords struck
    std::vector<int> heardFirst, heardSecond;
};

class MicDetectorRealChords : public ::testing::TestWithParam<RealChordCase>
{
};

TEST_P (MicDetectorRealChords, KeysSharingPartialsWithLowerKeysAreHeard)
{
    const auto& c = GetParam();
    const double fs = 48000.0;
    mic::NoteDetector detector (fs, mic::Result());
    const auto lessonAt = [&] (double time)
    {
        detector.setExpected (time >= 0.1 && time <= 0.4   ? c.first
                              : time >= 0.9 && time <= 1.2 ? c.second
                                                           : std::vector<int>{});
    };
    const auto events = runDetector (detector, fixture (c.file), lessonAt);
    const auto heardAt = [&] (int key, double time)
    {
        return std::any_of (events.begin(), events.end(),
                            [&] (const TimedNote& e) {
                                return e.note.on && e.note.pitch == key && e.sample / fs >= time
                                       && e.sample / fs <= time + 0.1;
                            });
    };

    for (int key : c.heardFirst)
        EXPECT_TRUE (heardAt (key, 0.3)) << key << ": " << describe (events, fs);

    for (int key : c.heardSecond)
        EXPECT_TRUE (heardAt (key, 1.1)) << key << ": " << describe (events, fs);

    for (const auto& e : events)
        if (e.note.on)
        {
            EXPECT_TRUE (std::count (c.first.begin(), c.first.end(), e.note.pitch) > 0
                         || std::count (c.second.begin(), c.second.end(), e.note.pitch) > 0)
                << e.note.pitch << ": " << describe (events, fs);
        }
}

// clang-format off
const RealChordCase realChordCases[] = {
    // D#2 A#2 D#3 G3 A#3: D#3 and A#3 an octave above D#2 and A#2; then G1 G2 A#3 D4 G4, with G2
    // an octave above G1 and D4 a twelfth above G2.
    { "OctavesInAChord", "octave-chord.wav", { 39, 46, 51, 55, 58 }, { 31, 43, 58, 62, 67 },
      { 39, 46, 51, 58 }, { 31, 43, 58, 62, 67 } },
    // F#1 A#1 C#2 F2, then A#1 D2 F2 A#2 D3 (its A#1 still missed) with F3 an octave above F2.
    { "BassKeysInAChord", "bass-chord.wav", { 30, 34, 37, 41 }, { 34, 41, 46, 50, 53 },
      { 30, 34, 37, 41 }, { 41, 46, 50, 53 } },
    // G3 A#3 D4 alone: A#3, struck, holds little new on its odd partials beside G3 and D4, while
    // A#4, never struck, takes a share of its even ones, which a key struck alone lifts as much.
    // The lesson's test took A#4 for the key struck in A#3's place and reported it.
    { "OctaveAboveAStruckChordKey", "octave-in-chord.wav", { 55, 58, 62 }, {}, { 55, 62 }, {} },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P (RealGrand, MicDetectorRealChords, ::testing::ValuesIn (realChordCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// The first bass chord of bass-chord.wav (F#1 A#1 C#2 F2 on a real grand), while the lesson waits
// for E1 in F#1's place: E1's partials lie among F#1's and the chord's closer than the long frame
// parts them, so the lesson's reading of its keys alone gave E1 the struck key's sound and passed
// it, though the free fit gave E1 nothing and F#1 far more. The chord's other keys, and the next
// chord struck as the lesson asks, are heard.
TEST (MicDetector, ABassKeyStruckBesideTheExpectedOneDoesNotPassIt)
{
    const double fs = 48000.0;
    mic::NoteDetector detector (fs, mic::Result());
    const auto lessonAt = [&] (double time)
    {
        detector.setExpected (time >= 0.1 && time <= 0.4   ? std::vector<int>{ 28, 34, 37, 41 }
                              : time >= 0.9 && time <= 1.2 ? std::vector<int>{ 34, 41, 46, 50, 53 }
                                                           : std::vector<int>{});
    };
    const auto events = runDetector (detector, fixture ("bass-chord.wav"), lessonAt);
    const auto heard = noteOnsChecked (events, fs);

    EXPECT_EQ (std::count (heard.begin(), heard.end(), 28), 0) << describe (events, fs);

    for (int key : { 34, 37, 41, 46, 50, 53 })
        EXPECT_GE (std::count (heard.begin(), heard.end(), key), 1) << key << " " << describe (events, fs);
}

// A bar of a piece (FluidR3): the lesson waits for C2 and C#3, and the learner strikes C2 and C3.
// The free fit gives C#3 a sliver of C3's sound, with next to nothing of its own, and C3 over
// twice as much with a part of its own: C3 was struck in C#3's place, which must not pass. The
// bar's other keys, struck as the lesson asks, are heard.
TEST (MicDetector, AFaintBassKeyBesideTheKeyStruckInItsPlaceDoesNotPass)
{
    const double fs = 48000.0;
    mic::NoteDetector detector (fs, mic::Result());
    const std::vector<std::pair<double, std::vector<int>>> lesson = {
        { 0.102, { 84 } },         { 0.3, { 36, 49 } },           { 0.695, { 52, 55, 60 } },
        { 1.09, { 31, 43 } },      { 1.484, { 52, 55, 60, 84 } }, { 1.681, { 86 } },
        { 1.879, { 31, 43, 87 } },
    };
    const auto lessonAt = [&] (double time)
    {
        std::vector<int> keys;

        for (const auto& [at, due] : lesson)
            if (at >= time - 0.2 && at <= time + 0.1)
                keys.insert (keys.end(), due.begin(), due.end());

        detector.setExpected (keys);
    };
    auto events = runDetector (detector, fixture ("semitone-bass-dyad.wav"), lessonAt);
    std::vector<MicNote> endings;
    detector.releaseAll (endings);

    for (const auto& note : endings)
        events.push_back ({ note, 2 * 48000 });

    const auto heard = noteOnsChecked (events, fs);

    EXPECT_EQ (std::count (heard.begin(), heard.end(), 49), 0) << describe (events, fs);

    for (int key : { 36, 52, 55, 60, 31, 43, 84, 86, 87 })
        EXPECT_GE (std::count (heard.begin(), heard.end(), key), 1) << key << " " << describe (events, fs);
}

// C8 at 0.3 s on a real grand (fixtures/CREDITS.md), which sounds 90 cents sharp: the lesson
// waiting for the keyboard's top key hears it.
TEST (MicDetector, TheTopKeyOfAStretchedPianoIsHeard)
{
    const double fs = 48000.0;
    mic::NoteDetector detector (fs, mic::Result());
    const auto events =
        runDetector (detector, fixture ("top-key.wav"), [&] (double) { detector.setExpected ({ 108 }); });

    EXPECT_TRUE (std::any_of (events.begin(), events.end(),
                              [&] (const TimedNote& e) {
                                  return e.note.on && e.note.pitch == 108 && e.sample / fs >= 0.3
                                         && e.sample / fs <= 0.4;
                              }))
        << describe (events, fs);
}

// The lesson waits for a triad with one key a semitone or a tone off the one the learner plays:
// the lesson's three keys explain the sound fairly well, but the key it waits for and the
// learner missed must not be taken as played, or the lesson would pass a wrong note; and the
// key the learner struck instead must be heard, on time, so the lesson can say which it was.
TEST (MicDetector, AKeyBesideTheOnePlayedIsNotTakenForIt)
{
    const double fs = 48000.0;
    const auto sound = fixture ("triad.wav", 1.0f);

    for (const auto& [expected, unplayed, played] :
         std::vector<std::tuple<std::vector<int>, int, int>>{ { { 60, 63, 67 }, 63, 64 },
                                                              { { 60, 64, 68 }, 68, 67 },
                                                              { { 59, 64, 67 }, 59, 60 },
                                                              { { 60, 65, 67 }, 65, 64 } })
    {
        mic::NoteDetector detector (fs, mic::Result());
        const auto events = runDetector (detector, sound, [&] (double) { detector.setExpected (expected); });
        const auto heard = noteOnsChecked (events, fs);

        EXPECT_EQ (std::count (heard.begin(), heard.end(), unplayed), 0)
            << unplayed << " " << describe (events, fs);

        for (int key : expected)
            if (key != unplayed)
            {
                EXPECT_EQ (std::count (heard.begin(), heard.end(), key), 1)
                    << key << " " << describe (events, fs);
            }

        EXPECT_EQ (std::count (heard.begin(), heard.end(), played), 1)
            << played << " " << describe (events, fs);

        // The triad is struck at 0.3 s.
        for (const auto& e : events)
            if (e.note.on)
            {
                EXPECT_NEAR (e.sample / fs, 0.3 + 0.05, 0.05) << e.note.pitch << " " << describe (events, fs);
            }
    }
}

// On a real grand (fixtures/CREDITS.md), A#1 F2 A#2 D3 F3 struck where the lesson waits for D#2
// in F2's place: the chord's other keys lie on most of F2's partials and leave it next to nothing
// of its own, while their partials raise small peaks at a few of D#2's. F2 must be heard, on
// time, and D#2 not; the keys the lesson waits for and the learner struck stay heard. (A#1, under
// the chord, is left out: the chord's keys above it hide a bass key whatever is expected.)
TEST (MicDetector, AKeyStruckBesideAnExpectedOneAmongChordKeysIsHeard)
{
    const double fs = 48000.0;
    mic::NoteDetector detector (fs, mic::Result());
    const std::vector<int> expected{ 34, 39, 46, 50, 53 };
    const auto events = runDetector (detector, fixture ("wrong-crowded.wav", 1.0f),
                                     [&] (double) { detector.setExpected (expected); });
    const auto heard = noteOnsChecked (events, fs);

    EXPECT_EQ (std::count (heard.begin(), heard.end(), 39), 0) << describe (events, fs);

    for (int key : { 41, 46, 50, 53 })
        EXPECT_EQ (std::count (heard.begin(), heard.end(), key), 1) << key << " " << describe (events, fs);

    // The chord is struck at 0.3 s.
    for (const auto& e : events)
        if (e.note.on)
        {
            EXPECT_NEAR (e.sample / fs, 0.3 + 0.05, 0.05) << e.note.pitch << " " << describe (events, fs);
        }
}

// On a real grand (fixtures/CREDITS.md), E2 C#3 C4 D#4 at 0.3 s, then E2 C#3 D4 G4 A#4 at 1.1 s,
// where the lesson waits for F#4 in G4's place. The free fit gives G4 little of the chord: F#4's
// template beside it and the chord's other keys take its partials. Its own partials apart from
// theirs still hold clear new peaks, where F#4's hold next to none: G4 must be heard, on time,
// and F#4 not, and no key the learner did not strike.
TEST (MicDetector, AKeyStruckBesideAnExpectedOneWithLittleShareInAChordIsHeard)
{
    const double fs = 48000.0;
    const std::vector<int> first{ 40, 49, 60, 63 }, second{ 40, 49, 62, 67, 70 }, asked{ 40, 49, 62, 66, 70 };
    mic::NoteDetector detector (fs, mic::Result());
    const auto events = runDetector (detector, fixture ("wrong-tenor.wav"),
                                     [&] (double time)
                                     {
                                         if (time >= 0.1 && time <= 0.4)
                                             detector.setExpected (first);
                                         else if (time >= 0.9 && time <= 1.2)
                                             detector.setExpected (asked);
                                         else
                                             detector.setExpected ({});
                                     });
    const auto heard = noteOnsChecked (events, fs);

    EXPECT_EQ (std::count (heard.begin(), heard.end(), 66), 0) << describe (events, fs);

    for (const auto& e : events)
        if (e.note.on && e.note.pitch == 67)
        {
            EXPECT_NEAR (e.sample / fs, 1.1 + 0.05, 0.05) << describe (events, fs);
        }

    EXPECT_EQ (std::count (heard.begin(), heard.end(), 67), 1) << describe (events, fs);

    for (int key : heard)
        EXPECT_TRUE (
            std::count (first.begin(), first.end(), key) + std::count (second.begin(), second.end(), key) > 0)
            << key << " " << describe (events, fs);
}

// The reading thread hands the detector whatever the device gives, not hops: the same strikes
// must come out, in the hop that ends within the block, whatever the block size.
TEST (MicDetector, TheDeviceBlockSizeChangesNothingHeard)
{
    const double fs = 48000.0;

    for (const char* file : { "repeat.wav", "chords.wav" })
    {
        const auto sound = fixture (file);
        mic::NoteDetector byHops (fs, mic::Result());
        const auto expected = runDetector (byHops, sound);
        ASSERT_FALSE (expected.empty()) << file;

        for (int block : { 256, 480, 512, 1024 })
        {
            mic::NoteDetector detector (fs, mic::Result());
            const auto events = runDetector (detector, sound, {}, block);
            ASSERT_EQ (events.size(), expected.size())
                << file << " in blocks of " << block << ": " << describe (events, fs);

            for (size_t i = 0; i < events.size(); ++i)
            {
                EXPECT_EQ (events[i].note, expected[i].note) << file << " in blocks of " << block;
                EXPECT_GE (events[i].sample, expected[i].sample) << file << " in blocks of " << block;
                EXPECT_LT (events[i].sample, expected[i].sample + block) << file << " in blocks of " << block;
            }
        }
    }
}

TEST (MicDetector, SteadyNoiseAndHumMakeNoNotes)
{
    const double fs = 48000.0;
    const int count = (int) (2.5 * fs);

    // A mains hum and a noisy room that go on and on.
    const auto hum = mictest::sine (fs, 50.0, count, 0.2f);

    std::vector<float> room ((size_t) count, 0.0f);
    mictest::addNoise (room, 0.05f);

    // A hand clap (20 ms of noise) over the room while the lesson expects a chord.
    auto clap = room;
    mictest::Noise burst{ 99 };
    for (int i = 0; i < (int) (0.02 * fs); ++i)
        clap[(size_t) (fs + i)] += 0.6f * burst.next();

    for (const auto* signal : std::vector<const std::vector<float>*>{ &hum, &room, &clap })
    {
        mic::NoteDetector detector (fs, mic::Result());
        detector.setExpected ({ 40, 60, 64, 67 });
        auto events = runDetector (detector, *signal);
        // The first second lets the detector hear the sound begin (a start from nothing is an onset).
        std::erase_if (events, [fs] (const TimedNote& e) { return e.sample < (int) fs; });
        EXPECT_TRUE (events.empty()) << describe (events, fs);
    }
}

TEST (MicDetector, LevelGrowsWithLoudnessUpToOne)
{
    const double fs = 44100.0;
    mic::Result calibration;
    calibration.thresholdDb = -60.0f;
    std::vector<float> levels;

    for (float amplitude : { 0.003f, 0.03f, 0.5f })
    {
        mic::NoteDetector detector (fs, calibration);
        detector.setExpected ({ 60 });
        const auto events =
            runDetector (detector, pianoSignal (fs, 0.6, { { 60, 0.2, 1.0, amplitude } }, 0.0f));
        ASSERT_FALSE (events.empty());
        levels.push_back (events.front().note.level);
    }

    EXPECT_LT (levels[0], levels[1]);
    EXPECT_LT (levels[1], levels[2]);
    EXPECT_EQ (levels[2], 1.0f); // peak more than 45 dB above the threshold
}

TEST (MicDetector, ReleaseAllEndsEverySoundingNoteOnce)
{
    const double fs = 44100.0;
    mic::NoteDetector detector (fs, mic::Result());
    detector.setExpected ({ 60, 64, 67 });
    const auto events = runDetector (
        detector, pianoSignal (fs, 0.6, { { 60, 0.2, 2.0 }, { 64, 0.2, 2.0 }, { 67, 0.2, 2.0 } }));
    ASSERT_EQ (events.size(), 3u) << describe (events, fs);

    std::vector<MicNote> out;
    detector.releaseAll (out);
    EXPECT_EQ (out, (std::vector<MicNote>{ { 60, 0.0f, false }, { 64, 0.0f, false }, { 67, 0.0f, false } }));

    out.clear();
    detector.releaseAll (out);
    EXPECT_TRUE (out.empty());
}

TEST (MicDetector, ProgramSoundedCountsNeverGoNegativeAndIgnoreStrayKeys)
{
    const double fs = 44100.0;
    const auto signal = pianoSignal (fs, 0.6, { { 64, 0.2, 1.0 } });
    const auto heard = [&] (const std::function<void (mic::NoteDetector&)>& prepare)
    {
        mic::NoteDetector detector (fs, mic::Result());
        detector.setExpected ({ 64, -1, 128, 1000 });
        prepare (detector);
        return !runDetector (detector, signal).empty();
    };

    EXPECT_TRUE (heard (
        [] (auto& d)
        {
            d.changeAppSounding (64, false);
            d.changeAppSounding (-3, true);
        }));
    EXPECT_FALSE (heard (
        [] (auto& d)
        {
            d.changeAppSounding (64, true);
            d.changeAppSounding (64, true);
            d.changeAppSounding (64, false);
        }));
    EXPECT_TRUE (heard (
        [] (auto& d)
        {
            d.changeAppSounding (64, false);
            d.changeAppSounding (64, true);
            d.changeAppSounding (64, false);
        }));
}
} // namespace

namespace
{
TEST (MicDetector, KeyStruckAgainWhileSoundingEndsAndRestartsAtOnce)
{
    const double fs = 48000.0;
    mic::NoteDetector detector (fs, mic::Result());
    detector.setExpected ({ 64 });
    const auto events =
        runDetector (detector, pianoSignal (fs, 1.5, { { 64, 0.2, 0.3, 0.15f }, { 64, 0.5, 1.0, 0.3f } }));

    ASSERT_EQ (events.size(), 3u) << describe (events, fs); // the second note still sounds at the end
    EXPECT_TRUE (events[0].note.on);
    EXPECT_FALSE (events[1].note.on);
    EXPECT_TRUE (events[2].note.on);
    EXPECT_EQ (events[1].sample, events[2].sample);
    EXPECT_GT (events[2].note.level, events[0].note.level);
}
} // namespace

namespace
{
TEST (MicDetector, PedalledPhraseIsHeardOverSteadyRoomNoise)
{
    // A room with a fan or traffic: pink noise from four seconds before the pedalled phrase on,
    // 20, 17 and 15 dB below the phrase's level. The noise's random ups and downs must neither
    // hide the notes struck under the pedal nor make notes of their own, whether or not a
    // calibration has measured the room (its noise floor then starts where the room is, not
    // below it). The noise lifts the spectral flux all the time but hardly makes it waver: a
    // soft note rising a little out of it is still an onset.
    const double fs = 48000.0;
    const auto phrase = fixture ("pedalled.wav"); // C3 G3 E4 C4 G4 C5 from 0.3 s, every 0.25 s
    const double lead = 4.0;
    const std::vector<int> keys{ 48, 55, 64, 60, 67, 72 };
    double squares = 0.0;

    for (auto sample : phrase)
        squares += (double) sample * sample;

    const auto phraseRms = (float) std::sqrt (squares / (double) phrase.size());

    for (const float noiseBelowDb : { 20.0f, 17.0f, 15.0f })
    {
        std::vector<float> signal ((size_t) (lead * fs), 0.0f);
        signal.insert (signal.end(), phrase.begin(), phrase.end());
        mictest::addPinkNoise (signal, std::pow (10.0f, -noiseBelowDb / 20.0f) * phraseRms);
        double noiseSquares = 0.0;

        for (size_t i = 0; i < (size_t) (lead * fs); ++i)
            noiseSquares += (double) signal[i] * signal[i];

        mic::Result measured;
        measured.noiseFloorDb = (float) (10.0 * std::log10 (noiseSquares / (lead * fs)));
        measured.thresholdDb = mic::Calibrator::thresholdFor (measured.noiseFloorDb);

        for (const auto& run : { std::pair{ false, mic::Result() }, std::pair{ true, mic::Result() },
                                 std::pair{ false, measured }, std::pair{ true, measured } })
        {
            const bool lesson = run.first;
            mic::NoteDetector detector (fs, run.second);
            // The lesson expects each key from 0.1 s before it is due to 0.2 s after.
            auto events = runDetector (detector, signal,
                                       [&] (double time)
                                       {
                                           std::vector<int> due;

                                           for (size_t i = 0; lesson && i < keys.size(); ++i)
                                           {
                                               const double at = lead + 0.3 + 0.25 * (double) i;

                                               if (time >= at - 0.1 && time <= at + 0.2)
                                                   due.push_back (keys[i]);
                                           }

                                           detector.setExpected (due);
                                       });
            std::vector<MicNote> endings;
            detector.releaseAll (endings);

            for (const auto& note : endings)
                events.push_back ({ note, (int) signal.size() });

            EXPECT_EQ (noteOnsChecked (events, fs), keys)
                << (lesson ? "lesson" : "free") << ", noise " << noiseBelowDb << " dB below, room floor "
                << run.second.noiseFloorDb << " dB: " << describe (events, fs);
        }
    }
}

TEST (MicDetector, ChordStruckAsTheVoiceFallsSilentIsHeard)
{
    // The voice check looks at how busy the room was before an onset: speech fading out over
    // 150 ms, then a triad struck half a second later, must give the triad and nothing of the
    // speech. (Struck sooner than 0.4 s after the voice, a chord may be taken for it.)
    const double fs = 48000.0;
    auto signal = fixture ("speech.wav");
    const int fade = (int) (0.15 * fs);

    for (int i = 0; i < fade; ++i)
        signal[signal.size() - (size_t) fade + (size_t) i] *= 1.0f - (float) i / (float) fade;

    signal.resize (signal.size() + (size_t) (0.2 * fs), 0.0f);
    const auto triad = fixture ("triad.wav"); // struck at 0.3 s
    signal.insert (signal.end(), triad.begin(), triad.end());
    mic::NoteDetector detector (fs, mic::Result());
    const auto events = runDetector (detector, signal);
    std::vector<int> ons;

    for (const auto& e : events)
        if (e.note.on)
            ons.push_back (e.note.pitch);

    EXPECT_EQ (ons, (std::vector<int>{ 60, 64, 67 })) << describe (events, fs);
}

TEST (MicDetector, TriadTheLessonWaitsForIsHeardUnderASentence)
{
    // Someone talks on, about 12 dB below the piano, and the learner strikes the triad the
    // lesson waits for between two of the syllables: the voice has put the detector on its
    // guard, yet the triad's attack is a piano's.
    const double fs = 48000.0;
    const auto voice = fixture ("speech-run.wav", 0.1f);
    const auto triad = fixture ("triad.wav"); // struck at 0.3 s

    for (double at : { 0.6, 1.0 })
    {
        auto signal = voice;
        const auto start = (size_t) (at * fs);

        for (size_t i = 0; i < triad.size() && start + i < signal.size(); ++i)
            signal[start + i] += triad[i];

        mic::NoteDetector detector (fs, mic::Result());
        const double struck = at + 0.3;
        const auto events =
            runDetector (detector, signal,
                         [&] (double time)
                         {
                             detector.setExpected (time >= struck - 0.2 && time <= struck + 0.1
                                                       ? std::vector<int>{ 60, 64, 67 }
                                                       : std::vector<int>{});
                         });
        int heard = 0;

        for (const auto& e : events)
            if (e.note.on && (e.note.pitch == 60 || e.note.pitch == 64 || e.note.pitch == 67))
            {
                EXPECT_NEAR (e.sample / fs, struck + 0.05, 0.05) << at << " s: " << describe (events, fs);
                ++heard;
            }

        // The voice hides a key of it now and then, but not the chord.
        EXPECT_GE (heard, 2) << at << " s: " << describe (events, fs);
    }
}
} // namespace

TEST (MicDetector, ABassKeyStruckInPlaceOfTheExpectedOneDoesNotPassIt)
{
    // The long frame reads a bass chord's dense partials: the neighbour struck in place of the
    // expected key fits only a little better there, as phantom neighbours of struck keys do, but
    // the short frame's reading finds the same neighbour.
    const double fs = 48000.0;
    struct Swap
    {
        const char* file;
        std::vector<int> first, second;
        int struck, asked;
    };

    for (const auto& s :
         std::vector<Swap>{ { "bass.wav", { 38, 40, 43, 46 }, { 43, 47, 50, 55 }, 43, 41 },
                            { "bass.wav", { 38, 40, 43, 46 }, { 43, 47, 50, 55 }, 43, 42 },
                            { "chords.wav", { 52, 61, 72, 76 }, { 40, 49, 60, 63 }, 40, 42 } })
    {
        mic::NoteDetector detector (fs, mic::Result());
        auto second = s.second;
        std::replace (second.begin(), second.end(), s.struck, s.asked);

        // The fixtures strike at 0.3 s and 1.1 s.
        const auto events = runDetector (detector, fixture (s.file),
                                         [&] (double time)
                                         {
                                             if (time >= 0.1 && time <= 0.4)
                                                 detector.setExpected (s.first);
                                             else if (time >= 0.9 && time <= 1.2)
                                                 detector.setExpected (second);
                                             else
                                                 detector.setExpected ({});
                                         });
        const auto heard = noteOnsChecked (events, fs);
        EXPECT_EQ (std::count (heard.begin(), heard.end(), s.asked), 0)
            << s.asked << " " << describe (events, fs);

        for (int key : heard)
        {
            const bool struck = std::count (s.first.begin(), s.first.end(), key)
                                    + std::count (s.second.begin(), s.second.end(), key)
                                > 0;
            EXPECT_TRUE (struck) << key << " " << describe (events, fs);
        }
    }
}

// A real grand's A3 (fixtures/CREDITS.md) at 0.1 s, A4 at 0.6 s, A3 again at 1.2 s, with the
// learner's own spectra of both, measured from those strikes as the calibration window measures a
// key. The wrong-note lesson lists A4 beside A3: A3's fourth partial stands at twice its fifth and
// five times its third, as no key of the model's has it, and read against the model that looked like
// A4 struck too (A4 was heard at the first A3). Read against A3's own spectrum, it is A3 alone.
TEST (MicDetector, ALearnedKeysOwnEvenPartialsAreNotItsOctaveStruck)
{
    const double fs = 48000.0;
    const auto sound = fixture ("learned-octave.wav");
    ASSERT_EQ (sound.size(), (size_t) (2 * fs));
    const auto learned =
        learnedFrom ({ { "learned-octave.wav", 57, 0.1 }, { "learned-octave.wav", 69, 0.6 } }, 0.45);

    mic::NoteDetector detector (fs, mic::Result(), learned);
    const auto events = runDetector (detector, sound,
                                     [&] (double time)
                                     {
                                         if (time < 0.4 || time >= 1.0)
                                             detector.setExpected (withNeighbours ({ 57 }));
                                         else
                                             detector.setExpected (withNeighbours ({ 69 }));
                                     });
    EXPECT_EQ (noteOnsChecked (events, fs), (std::vector<int>{ 57, 69, 57 })) << describe (events, fs);
}

// Fast repeated A3s on a real grand (fixtures/CREDITS.md), eight of them from 0.5 s an eighth of a
// second apart (velocities 70, 80 and 90 in turn), with the learner's own spectra of A3 and A4
// measured from the single strikes of learned-octave.wav. The wrong-note lesson lists A4 beside A3:
// A4 explained much of the sound on its own, so no rule took it for A3's shadow, though A3's even
// partials stood no higher than A3's own spectrum gives them, and A4 was heard at the second strike.
TEST (MicDetector, AnOctaveThatLiftsNoneOfALearnedKeysEvenPartialsIsItsShadow)
{
    const double fs = 48000.0;
    const auto sound = fixture ("learned-octave-repeats.wav");
    ASSERT_EQ (sound.size(), (size_t) (1.975 * fs));
    const auto learned =
        learnedFrom ({ { "learned-octave.wav", 57, 0.1 }, { "learned-octave.wav", 69, 0.6 } }, 0.45);

    mic::NoteDetector detector (fs, mic::Result(), learned);
    const auto events = runDetector (detector, sound,
                                     [&] (double time)
                                     {
                                         if (time >= 0.3)
                                             detector.setExpected (withNeighbours ({ 57 }));
                                     });
    EXPECT_EQ (noteOnsChecked (events, fs), std::vector<int> (8, 57)) << describe (events, fs);
}

// Two seconds of a pedalled piece on a real grand (fixtures/CREDITS.md): E3 and D4 at 0.1 s, E4 at
// 0.475 s, A2 and A3 at 0.85 s, D3 and F#4 at 1.6 s, with the learner's own spectra of A2, A3 and
// A4 measured from single strikes of the same grand as the calibration window measures a key. In
// the octave the fit gives A2's template most of A3's sound, and A3 explains little on its own: it
// was taken for A2's shadow, though A2's even partials stand far above the levels A2's own
// spectrum gives them there.
TEST (MicDetector, AnOctaveOverALearnedKeyIsHeardWhereItLiftsThatKeysOwnEvenPartials)
{
    const double fs = 48000.0;
    const auto sound = fixture ("learned-octave-pedal.wav");
    ASSERT_EQ (sound.size(), (size_t) (2 * fs));
    const auto learned = learnedFrom ({ { "grand-a2.wav", 45, 0.3 },
                                        { "learned-twelfth.wav", 57, 0.6 },
                                        { "learned-twelfth.wav", 69, 1.1 } },
                                      0.4);

    mic::NoteDetector detector (fs, mic::Result(), learned);
    const auto events =
        runDetector (detector, sound,
                     [&] (double time)
                     {
                         detector.setExpected (withNeighbours (time < 0.375  ? std::vector<int>{ 52, 62 }
                                                               : time < 0.75 ? std::vector<int>{ 64 }
                                                               : time < 1.5  ? std::vector<int>{ 45, 57 }
                                                                             : std::vector<int>{ 50, 66 }));
                     });
    std::vector<int> chord;

    for (const auto& e : events)
        if (e.note.on && e.sample >= 0.85 * fs && e.sample < 0.95 * fs)
            chord.push_back (e.note.pitch);

    std::sort (chord.begin(), chord.end());
    EXPECT_EQ (chord, (std::vector<int>{ 45, 57 })) << describe (events, fs);
}

// A real grand's D3, A3, A4 and A5 (fixtures/CREDITS.md) struck alone, then D3 with A4 at 2.1 s, with
// the learner's own spectra of the four keys measured from the single strikes as the calibration
// window measures a key. A4 is nearly its first partial alone, on D3's third, which the real grand's
// D3 sounds stronger than its second: the fit gives D3 the chord's sound, A4 explains next to
// nothing on its own, and was taken for D3's shadow. Its second partial lifts D3's sixth far above
// the level D3's own spectrum gives it there: it was struck.
TEST (MicDetector, AKeyATwelfthOverALearnedKeyIsHeardWhereItLiftsThatKeysOwnLevels)
{
    const double fs = 48000.0;
    const auto sound = fixture ("learned-twelfth.wav");
    ASSERT_EQ (sound.size(), (size_t) (2.9 * fs));
    const auto learned = learnedFrom ({ { "learned-twelfth.wav", 50, 0.1 },
                                        { "learned-twelfth.wav", 57, 0.6 },
                                        { "learned-twelfth.wav", 69, 1.1 },
                                        { "learned-twelfth.wav", 81, 1.6 } },
                                      0.4);

    mic::NoteDetector detector (fs, mic::Result(), learned);
    const auto events =
        runDetector (detector, sound,
                     [&] (double time)
                     {
                         detector.setExpected (withNeighbours (time < 0.4   ? std::vector<int>{ 50 }
                                                               : time < 0.9 ? std::vector<int>{ 57 }
                                                               : time < 1.4 ? std::vector<int>{ 69 }
                                                               : time < 1.9 ? std::vector<int>{ 81 }
                                                                            : std::vector<int>{ 50, 69 }));
                     });
    auto ons = noteOnsChecked (events, fs);
    ASSERT_EQ (ons.size(), 6u) << describe (events, fs);
    std::sort (ons.begin() + 4, ons.end());
    EXPECT_EQ (ons, (std::vector<int>{ 50, 57, 69, 81, 50, 69 })) << describe (events, fs);
}

// Two bars of a piece on a real grand (fixtures/CREDITS.md): B4 at 0.2 s, D3 and B4 at 0.7 s, G2 and
// B4 at 1.7 s, with the learner's own spectra of G1, C#2, D2, G2, D3 and B3 measured from single
// strikes of the same grand. The wrong-note lesson lists G1 an octave below G2: the free fit gives
// G1 next to nothing of its own, but the lesson's reading, with no broadband bands and only the
// expected keys, handed it what G2's learned spectrum left of G2's sound on G1's even partials,
// and G1 was heard with G2.
TEST (MicDetector, AnOctaveBelowALearnedKeyIsNotHeardOnWhatTheLessonsReadingLendsIt)
{
    const double fs = 48000.0;
    const auto sound = fixture ("learned-below-bars.wav");
    ASSERT_EQ (sound.size(), (size_t) (2.0 * fs));
    const auto learned = learnedFrom ({ { "learned-below.wav", 31, 0.1 },
                                        { "learned-below.wav", 37, 0.55 },
                                        { "learned-below.wav", 38, 1.0 },
                                        { "learned-below.wav", 43, 1.45 },
                                        { "learned-below.wav", 50, 1.9 },
                                        { "learned-below.wav", 59, 2.35 } },
                                      0.4);

    // As the wrong-note lesson asks: each bar's keys and their neighbours, from 0.2 s before a
    // strike to 0.1 s after it.
    const std::vector<LessonStep> bars{ { 0.2, { 71 } }, { 0.7, { 50, 71 } }, { 1.7, { 43, 71 } } };
    mic::NoteDetector detector (fs, mic::Result(), learned);
    auto events = runDetector (detector, sound,
                               [&] (double time)
                               {
                                   std::vector<int> keys;

                                   for (const auto& bar : bars)
                                       if (bar.time >= time - 0.2 && bar.time <= time + 0.1)
                                           keys.insert (keys.end(), bar.keys.begin(), bar.keys.end());

                                   detector.setExpected (withNeighbours (keys));
                               });
    std::vector<MicNote> endings;
    detector.releaseAll (endings);

    for (const auto& note : endings)
        events.push_back ({ note, (int) sound.size() });

    auto ons = noteOnsChecked (events, fs);
    std::sort (ons.begin(), ons.end());
    EXPECT_EQ (ons, (std::vector<int>{ 43, 50, 71, 71, 71 })) << describe (events, fs);
}

// Two chords deep in the bass on a real grand (fixtures/CREDITS.md): D2 E2 G2 A#2 at 0.3 s out of a
// silent room, then G2 B2 D3 G3 at 1.1 s, with the learner's own spectra of D2, E2, G2, A#2, E3 and
// G3 measured from single strikes of the same grand. The wrong-note lesson lists E3 and G3 an
// octave over E2 and G2: the free fit gives them next to nothing of the first chord (E3 none, G3
// 0.009), but the lesson's reading, with no broadband bands and only the expected keys, handed
// each a share of what the chord's learned keys left of its sound, and both were heard with it.
TEST (MicDetector, AKeyTheFreeFitGivesNothingIsNotHeardOnTheLessonsReadingAlone)
{
    const double fs = 48000.0;
    const auto sound = fixture ("learned-lent-chord.wav");
    ASSERT_EQ (sound.size(), (size_t) (2.0 * fs));
    const auto learned = learnedFrom ({ { "learned-lent.wav", 38, 0.1 },
                                        { "learned-lent.wav", 40, 0.55 },
                                        { "learned-lent.wav", 43, 1.0 },
                                        { "learned-lent.wav", 46, 1.45 },
                                        { "learned-lent.wav", 52, 1.9 },
                                        { "learned-lent.wav", 55, 2.35 } },
                                      0.4);

    const std::vector<LessonStep> chords{ { 0.3, { 38, 40, 43, 46 } }, { 1.1, { 43, 47, 50, 55 } } };
    mic::NoteDetector detector (fs, mic::Result(), learned);
    const auto events =
        runDetector (detector, sound,
                     [&] (double time)
                     {
                         std::vector<int> keys;

                         for (const auto& chord : chords)
                             if (chord.time >= time - 0.2 && chord.time <= time + 0.1)
                                 keys.insert (keys.end(), chord.keys.begin(), chord.keys.end());

                         detector.setExpected (withNeighbours (keys));
                     });
    std::vector<int> first, second;

    for (const auto& e : events)
        if (e.note.on)
            (e.sample < 1.0 * fs ? first : second).push_back (e.note.pitch);

    // E2, under D2 and G2 a tone and a third away, is lost to the rules' bars with or without it.
    std::sort (first.begin(), first.end());
    EXPECT_EQ (first, (std::vector<int>{ 38, 43, 46 })) << describe (events, fs);
    std::sort (second.begin(), second.end());
    EXPECT_EQ (second, (std::vector<int>{ 43, 47, 50, 55 })) << describe (events, fs);
    noteOnsChecked (events, fs);
}

// Fast repeated A1s on a real grand (fixtures/CREDITS.md), eight of them from 0.5 s an eighth of a
// second apart (velocities 70, 80 and 90 in turn), with the learner's own spectra of A1 and B1
// measured from single strikes of the same grand. The wrong-note lesson lists B1 beside A1: the
// free fit gives B1 next to nothing of its own, but the lesson's reading, with no broadband bands
// and only the expected keys, handed it what A1's learned spectrum left of A1's sound, and B1 was
// heard at three of the strikes. Taken for A1's shadow, it is still the key judgement's to judge
// after a bass attack, which keeps one of them (its odds a hair over the expected keys' bar).
TEST (MicDetector, AKeyBesideALearnedKeyIsNotHeardOnWhatTheLessonsReadingLendsIt)
{
    const double fs = 48000.0;
    const auto sound = fixture ("learned-beside-repeats.wav");
    ASSERT_EQ (sound.size(), (size_t) (1.975 * fs));
    const auto learned =
        learnedFrom ({ { "learned-beside.wav", 33, 0.1 }, { "learned-beside.wav", 35, 1.0 } }, 0.45);

    mic::NoteDetector detector (fs, mic::Result(), learned);
    const auto events = runDetector (detector, sound,
                                     [&] (double time)
                                     {
                                         if (time >= 0.3)
                                             detector.setExpected (withNeighbours ({ 33 }));
                                     });
    const auto ons = noteOnsChecked (events, fs);
    EXPECT_EQ (std::count (ons.begin(), ons.end(), 33), 8) << describe (events, fs);
    EXPECT_LE (std::count (ons.begin(), ons.end(), 35), 1) << describe (events, fs);
    EXPECT_EQ (std::count (ons.begin(), ons.end(), 33) + std::count (ons.begin(), ons.end(), 35),
               (long) ons.size())
        << describe (events, fs);
}
