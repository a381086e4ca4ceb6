// micbench: makes the MIDI side of the microphone test set, renders the program's own piano,
// and measures the microphone note detector on rendered sound (see README.md here).
//
//   micbench make-midi OUTDIR LIBRARYDIR       the MIDI files of the set
//   micbench make-training-midi OUTDIR LIBRARY the key judgement's training material
//   micbench own-piano IN.mid OUT.wav          the program's own piano, offline, 48 kHz mono
//   micbench spectra FILE.wav FILE.mid         the key spectra of the notes, as the calibration keeps them
//   micbench evaluate OPTIONS FILE.wav...      one line of figures per file, then the totals
//
// evaluate reads the truth of FILE.wav from the MIDI file of the same name in --midi DIR (a
// sound without one, like speech or hum, has no notes: everything heard is false). Options:
//   --midi DIR        where the MIDI files are
//   --mode M          lesson (the lesson's keys expected), wrong (also each true key's
//                     neighbours at 1, 2 and 12 semitones), swapped (about a third of the
//                     notes played beside or an octave off the key the lesson expects, which
//                     is not played), free (nothing expected), sounding (the program sounds
//                     the notes itself, as through its loudspeaker)
//   --learn WAV MID   measures the key spectra of the notes of MID in WAV, as the calibration
//                     window does, and gives them to the detector
//   --learn-keys LIST the keys to learn (comma separated; default: every key of MID)
//   --learn-shared WAV MID  learns the levels of the keys of MID in WAV from their partials
//                     that no other note sounding shares (the model's tuning kept)
//   --learn-panel WAV MID  the key spectra the calibration window keeps when the keys of WAV
//                     are played after a finished calibration (it names each key itself; MID
//                     gives the A keys the calibration asks for); --learn-keys filters them
//   --learn-report    with --learn-panel: prints each key kept against the key played, the keys
//                     never kept, and each spectrum against --learn's
//   --learn-only P    keeps one part of each learned spectrum and takes the rest from the
//                     default model: amplitudes (the partials' levels; the model's tuning and
//                     inharmonicity) or tuning (the measured pitch and inharmonicity; the
//                     model's levels)
//   --block N         samples per call (default 256, as an audio callback gives them)
//   --expect-few      the lesson expects three keys between G2 and G5 (where voices sing and
//                     speak), other ones every second, on top of what --mode gives
//   --measured-room   the detector starts from a calibration that measured the room, as the
//                     calibration window does, in the file's first quarter of a second (before
//                     its first note); without it, from the default calibration
//
// Thread CPU time (CLOCK_THREAD_CPUTIME_ID) is summed around the detector's calls only, so the
// figure holds on a loaded machine.

#include "practice/microphone/Calibrator.h"
#include "practice/microphone/Detector.h"
#include "practice/microphone/KeyRecorder.h"
#include "practice/microphone/KeySpectra.h"
#include "practice/microphone/Spectrum.h"
#include "song/Song.h"
#include "song/luam/Reader.h"
#include "sound/PianoSound.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr int ticksPerQuarter = 960;
constexpr double rate = 48000.0;

//==================================================================================================
// MIDI files of the set

struct Strike
{
    double time = 0.0; // seconds
    double length = 0.5;
    int key = 60;
    int velocity = 90;
};

struct Pedal
{
    double time = 0.0;
    bool down = true;
};

bool writeMidi (const juce::File& file, const std::vector<Strike>& strikes,
                const std::vector<Pedal>& pedals = {})
{
    // 120 quarter notes a minute: a tick is 1/1920 s.
    const double ticksPerSecond = ticksPerQuarter * 2.0;
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    track.addEvent (juce::MidiMessage::programChange (1, 0), 0.0);

    for (const auto& s : strikes)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, s.key, (juce::uint8) s.velocity),
                        std::round (s.time * ticksPerSecond));
        track.addEvent (juce::MidiMessage::noteOff (1, s.key),
                        std::round ((s.time + s.length) * ticksPerSecond));
    }

    for (const auto& p : pedals)
        track.addEvent (juce::MidiMessage::controllerEvent (1, 64, p.down ? 127 : 0),
                        std::round (p.time * ticksPerSecond));

    track.sort();
    track.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarter);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && midi.writeTo (out);
}

std::vector<Strike> singleNotes()
{
    std::vector<Strike> strikes;
    std::mt19937 random (11);

    for (int key = 21; key <= 108; ++key)
        strikes.push_back ({ 0.5 + (key - 21) * 0.8, 0.5, key, 60 + (int) (random() % 51) });

    return strikes;
}

/** How a chords file is played: its random seed, how many chords of each size, how hard
    (velocities from velocityFrom, velocitySpan of them), how long each is held and how soon
    the next one comes. The measuring set's files keep the first values. */
struct ChordPlaying
{
    unsigned seed = 23;
    int perSize = 24;
    int velocityFrom = 60;
    int velocitySpan = 41;
    double length = 1.0;
    double spacing = 1.5;
};

/** Chords of 2 to 5 keys in four registers: one hand within an octave, or two hands (the
    lower one takes one or two keys, the upper one the rest) a fifth to a twelfth apart. */
std::vector<Strike> chords (const ChordPlaying& play = {})
{
    std::vector<Strike> strikes;
    std::mt19937 random (play.seed);
    const int lowest[] = { 28, 40, 52, 64 };
    double time = 0.5;
    const auto pick = [&] (int from, int span) { return from + (int) (random() % (unsigned) span); };

    for (int size = 2; size <= 5; ++size)
    {
        for (int i = 0; i < play.perSize; ++i)
        {
            const int low = lowest[i % 4] + pick (0, 8);
            const bool twoHands = size >= 4 || (size == 3 && i % 2 == 1);
            const int lowerKeys = twoHands ? (size == 3 ? 1 : 2) : size;
            std::set<int> lower{ low }, upper;

            while ((int) lower.size() < lowerKeys)
                lower.insert (pick (low + 1, 12));

            if (twoHands)
            {
                const int high = *lower.rbegin() + pick (7, 8);
                upper.insert (high);

                while ((int) upper.size() < size - lowerKeys)
                    upper.insert (pick (high + 1, 11));
            }

            for (const auto* hand : { &lower, &upper })
                for (int key : *hand)
                    strikes.push_back (
                        { time, play.length, std::min (108, key),
                          play.velocityFrom + (int) (random() % (unsigned) play.velocitySpan) });

            time += play.spacing;
        }
    }

    return strikes;
}

/** Chords as pianists and learners play them, 2 to 5 keys with roots from E1 to G5: dyads
    (thirds, fifths, sixths, octaves, tenths), triads and sevenths in close position and their
    inversions, open two-hand voicings (a bass octave or root and fifth under a close chord an
    octave or more higher) and octave doublings. The chords file beside it holds the hard
    cases: random keys, clusters deep in the bass. */
std::vector<Strike> voicedChords (ChordPlaying play = { 37 })
{
    std::vector<Strike> strikes;
    std::mt19937 random (play.seed);
    const auto pick = [&] (int from, int span) { return from + (int) (random() % (unsigned) span); };
    const std::vector<std::vector<int>> triads = { { 0, 4, 7 }, { 0, 3, 7 }, { 0, 3, 6 }, { 0, 4, 8 } };
    const std::vector<std::vector<int>> sevenths = {
        { 0, 4, 7, 11 }, { 0, 4, 7, 10 }, { 0, 3, 7, 10 }, { 0, 3, 6, 10 }
    };
    // Close position of a chord, turned to one of its inversions.
    const auto invert = [&] (std::vector<int> chord, int inversion)
    {
        for (int i = 0; i < inversion; ++i)
        {
            chord.push_back (chord.front() + 12);
            chord.erase (chord.begin());
        }

        return chord;
    };
    double time = 0.5;

    for (int size = 2; size <= 5; ++size)
    {
        for (int i = 0; i < play.perSize; ++i)
        {
            // Roots from E1 upwards, every register in turn (five-key chords, with their bass
            // an octave or two below the right hand, up to A3).
            const int root = size < 5 ? 28 + (i % 6) * 8 + pick (0, 8) : 28 + (i % 6) * 4 + pick (0, 4);
            const auto& triad = triads[(size_t) pick (0, i % 3 == 0 ? 4 : 2)];
            const auto& seventh = sevenths[(size_t) pick (0, 4)];
            std::vector<int> keys;

            if (size == 2)
            {
                const int intervals[] = { 3, 4, 7, 9, 12, 15, 16 };
                keys = { 0, intervals[pick (0, 7)] };
            }
            else if (size == 3)
            {
                if (i % 3 == 2) // open: the root in the left hand, third and fifth above it
                    keys = { 0, 12 + triad[2], 24 + triad[1] };
                else
                    keys = invert (triad, pick (0, 3));
            }
            else if (size == 4)
            {
                const int kind = i % 3;
                keys = kind == 0   ? invert (seventh, pick (0, 4))
                       : kind == 1 ? std::vector<int>{ 0, triad[1], triad[2], 12 } // doubled root
                                   : std::vector<int>{ 0, 12, 12 + triad[1], 12 + triad[2] };
            }
            else
            {
                // A bass octave, or root and fifth, under a close chord in the right hand.
                const auto upper = i % 2 == 0 ? invert (triad, pick (0, 3)) : invert (seventh, pick (0, 4));
                const bool octave = i % 4 < 2;
                keys = { 0, octave ? 12 : 7 };

                for (size_t k = 0; k < upper.size() && keys.size() < 5; ++k)
                    keys.push_back ((octave ? 24 : 12) + upper[k]);
            }

            std::set<int> chord;

            for (int k : keys)
                chord.insert (std::min (108, root + k));

            for (int key : chord)
                strikes.push_back ({ time, play.length, key,
                                     play.velocityFrom + (int) (random() % (unsigned) play.velocitySpan) });

            time += play.spacing;
        }
    }

    return strikes;
}

std::vector<Strike> repeatedNotes (const std::vector<double>& intervals = { 0.125, 0.1 },
                                   const std::vector<int>& keys = { 33, 45, 57, 64, 69, 76, 84, 96 })
{
    std::vector<Strike> strikes;
    double time = 0.5;

    for (double interval : intervals)
    {
        for (int key : keys)
        {
            for (int i = 0; i < 8; ++i)
                strikes.push_back ({ time + i * interval, interval * 0.8, key, 70 + (i % 3) * 10 });

            time += 8 * interval + 0.6;
        }
    }

    return strikes;
}

/** Seconds of a shipped piece from its start, or from the first bar line at or after
    fromSeconds; with pedal, the damper pedal is changed at every bar. */
bool songStrikes (const juce::File& file, double seconds, std::vector<Strike>& strikes,
                  std::vector<Pedal>& pedals, double fromSeconds = 0.0)
{
    mv::Song song;
    juce::String error;

    if (!mv::readLuamFile (file, song, error))
    {
        std::cerr << file.getFileName() << ": " << error << "\n";
        return false;
    }

    const double secondsPerBeat = 60.0 / song.tempo;
    const double lead = 0.5;
    const int beatsInBar = std::max (1, song.beatsInBar);
    const double fromBeat = std::ceil (fromSeconds / secondsPerBeat / beatsInBar) * beatsInBar;
    double end = 0.0;

    for (const auto& note : song.notes)
    {
        if (note.hand == 2 || note.pitch < 21 || note.pitch > 108 || note.start < fromBeat)
            continue;

        const double start = lead + (note.start - fromBeat) * secondsPerBeat;

        if (start - lead >= seconds)
            continue;

        strikes.push_back ({ start, std::max (0.05, note.length * secondsPerBeat - 0.02), note.pitch, 80 });
        end = std::max (end, start + note.length * secondsPerBeat);
    }

    const double bar = beatsInBar * secondsPerBeat;

    for (double t = lead; t < end; t += bar)
    {
        pedals.push_back ({ t + 0.03, true });
        pedals.push_back ({ t + bar - 0.02, false });
    }

    return !strikes.empty();
}

/** The damper pedal held from each even chord until just before the chord after next, so
    that every odd chord is struck over the one before it, still sounding. */
std::vector<Pedal> pedalOverPairs (const std::vector<Strike>& strikes)
{
    std::set<double> times;

    for (const auto& s : strikes)
        times.insert (s.time);

    std::vector<Pedal> pedals;
    const std::vector<double> starts (times.begin(), times.end());

    for (size_t i = 0; i < starts.size(); i += 2)
    {
        pedals.push_back ({ starts[i] + 0.03, true });
        pedals.push_back ({ i + 2 < starts.size() ? starts[i + 2] - 0.02 : starts[i] + 3.0, false });
    }

    return pedals;
}

/** Phrases as accompaniments are played: a bass key, then the chord above it broken upwards
    and down again, a bar to each chord, the damper pedal changed at every bar. */
std::vector<Strike> brokenChordPhrases (unsigned seed, std::vector<Pedal>& pedals)
{
    std::vector<Strike> strikes;
    std::mt19937 random (seed);
    const auto pick = [&] (int from, int span) { return from + (int) (random() % (unsigned) span); };
    const std::vector<std::vector<int>> shapes = { { 0, 7, 12, 16, 19 },
                                                   { 0, 7, 12, 15, 19 },
                                                   { 0, 7, 10, 16, 19 },
                                                   { 0, 12, 16, 19, 24 },
                                                   { 0, 9, 12, 16, 21 } };
    double time = 0.5;

    for (int bar = 0; bar < 48; ++bar)
    {
        const int bass = 28 + pick (0, 32);
        const auto& shape = shapes[(size_t) pick (0, (int) shapes.size())];
        const double step = 0.12 + 0.04 * pick (0, 4);
        const int velocity = 45 + pick (0, 60);
        std::vector<int> order (shape.begin(), shape.end());

        for (size_t k = shape.size() - 1; k-- > 1;)
            order.push_back (shape[k]);

        pedals.push_back ({ time + 0.03, true });

        for (size_t k = 0; k < order.size(); ++k)
            strikes.push_back ({ time + (double) k * step, step * 0.9, std::min (108, bass + order[k]),
                                 std::clamp (velocity + pick (0, 21) - 10, 20, 127) });

        time += (double) order.size() * step;
        pedals.push_back ({ time - 0.02, false });
    }

    return strikes;
}

/** The key judgement's training material, made with other seeds than the measuring set so it
    never holds the set's own chords: random and voiced chords soft, loud and in between,
    struck over the chord before under the pedal or still held, fast repeats on other keys and
    pedalled broken-chord phrases. */
int makeTrainingMidi (const juce::File& folder, const juce::File& library)
{
    folder.createDirectory();
    bool ok = true;
    const auto write = [&] (const juce::String& name, const std::vector<Strike>& strikes,
                            const std::vector<Pedal>& pedals = {})
    { ok = ok && writeMidi (folder.getChildFile (name + ".mid"), strikes, pedals); };

    const ChordPlaying soft{ 0, 24, 25, 40 }, loud{ 0, 24, 75, 50 }, mixed{ 0, 24, 30, 90 };
    const ChordPlaying held{ 0, 24, 40, 70, 2.4, 1.2 };
    unsigned seed = 101;

    for (auto play : { soft, loud, mixed, mixed })
    {
        play.seed = seed++;
        write ("chords-train-" + juce::String (play.seed), chords (play));
        play.seed = seed++;
        write ("chords-voiced-train-" + juce::String (play.seed), voicedChords (play));
    }

    for (auto play : { mixed, held })
    {
        play.seed = seed++;
        const auto random = chords (play);
        write ("chords-pedal-train-" + juce::String (play.seed), random, pedalOverPairs (random));
        play.seed = seed++;
        const auto voiced = voicedChords (play);
        write ("chords-voiced-pedal-train-" + juce::String (play.seed), voiced, pedalOverPairs (voiced));
    }

    write ("repeats-train", repeatedNotes ({ 0.15, 0.11 }, { 28, 38, 41, 50, 53, 62, 72, 81, 91 }));

    for (unsigned phrases : { 301u, 302u })
    {
        std::vector<Pedal> pedals;
        const auto strikes = brokenChordPhrases (phrases, pedals);
        write ("phrases-train-" + juce::String (phrases), strikes, pedals);
    }

    // The shipped pieces after the stretch the measuring set plays of them.
    for (const auto& file : library.findChildFiles (juce::File::findFiles, false, "*.luam"))
    {
        std::vector<Strike> strikes;
        std::vector<Pedal> pedals;

        if (!songStrikes (file, 40.0, strikes, pedals, 30.0))
            continue;

        const auto name = "later-" + file.getFileNameWithoutExtension();
        write (name, strikes);
        write (name + "-pedal", strikes, pedals);
    }

    return ok ? 0 : 1;
}

/** The test suite's fixtures: a held triad, a phrase under the pedal, wrong keys beside the
    expected ones, a key struck alone after a chord (twice; its octave is never played), two
    octaves struck as dyads (one key much louder than the other), two chords deep in the bass
    (voiced as in the chords-voiced set, whose lowest keys the short frame cannot part), two
    close chords in the bass whose softer keys lie between louder ones, two open five-key voicings
    over a low key (its lower octave never played), a soft C♯3 over E2 under louder keys, twice,
    a key struck eight times in quick succession, and single keys for the calibration window. */
bool fixtureMidi (const juce::File& folder)
{
    std::vector<Strike> pedalled;
    double time = 0.3;

    for (int key : { 48, 55, 64, 60, 67, 72 })
    {
        pedalled.push_back ({ time, 0.2, key, 90 });
        time += 0.25;
    }

    // E4 struck eight times, every tenth of a second, softer after louder as in the set's
    // repeats.
    std::vector<Strike> repeated;

    for (int i = 0; i < 8; ++i)
        repeated.push_back ({ 0.3 + i * 0.1, 0.08, 64, 70 + (i % 3) * 10 });

    return writeMidi (folder.getChildFile ("fixture-triad.mid"),
                      { { 0.3, 1.2, 60, 90 }, { 0.3, 1.2, 64, 90 }, { 0.3, 1.2, 67, 90 } })
           && writeMidi (folder.getChildFile ("fixture-pedalled.mid"), pedalled,
                         { { 0.1, true }, { 1.95, false } })
           && writeMidi (folder.getChildFile ("fixture-neighbour.mid"),
                         { { 0.3, 0.6, 65, 90 }, { 1.1, 0.6, 72, 90 } })
           && writeMidi (folder.getChildFile ("fixture-octave.mid"), { { 0.3, 0.3, 50, 80 },
                                                                       { 0.3, 0.3, 69, 80 },
                                                                       { 0.6, 0.3, 62, 80 },
                                                                       { 1.2, 0.3, 50, 80 },
                                                                       { 1.2, 0.3, 69, 80 },
                                                                       { 1.5, 0.3, 62, 80 } })
           && writeMidi (
               folder.getChildFile ("fixture-octaves.mid"),
               { { 0.3, 0.6, 56, 75 }, { 0.3, 0.6, 68, 100 }, { 1.1, 0.6, 51, 89 }, { 1.1, 0.6, 63, 73 } })
           && writeMidi (folder.getChildFile ("fixture-bass.mid"), { { 0.3, 0.6, 38, 93 },
                                                                     { 0.3, 0.6, 40, 68 },
                                                                     { 0.3, 0.6, 43, 92 },
                                                                     { 0.3, 0.6, 46, 83 },
                                                                     { 1.1, 0.6, 43, 89 },
                                                                     { 1.1, 0.6, 47, 73 },
                                                                     { 1.1, 0.6, 50, 62 },
                                                                     { 1.1, 0.6, 55, 69 } })
           && writeMidi (folder.getChildFile ("fixture-cluster.mid"), { { 0.3, 0.6, 33, 88 },
                                                                        { 0.3, 0.6, 36, 67 },
                                                                        { 0.3, 0.6, 44, 86 },
                                                                        { 1.1, 0.6, 28, 97 },
                                                                        { 1.1, 0.6, 30, 75 },
                                                                        { 1.1, 0.6, 39, 69 } })
           && writeMidi (folder.getChildFile ("fixture-chords.mid"), { { 0.3, 0.6, 52, 67 },
                                                                       { 0.3, 0.6, 61, 91 },
                                                                       { 0.3, 0.6, 72, 96 },
                                                                       { 0.3, 0.6, 76, 92 },
                                                                       { 1.1, 0.6, 40, 82 },
                                                                       { 1.1, 0.6, 49, 66 },
                                                                       { 1.1, 0.6, 60, 69 },
                                                                       { 1.1, 0.6, 63, 81 } })
           && writeMidi (folder.getChildFile ("fixture-voiced.mid"), { { 0.3, 0.6, 50, 81 },
                                                                       { 0.3, 0.6, 57, 68 },
                                                                       { 0.3, 0.6, 72, 64 },
                                                                       { 0.3, 0.6, 74, 78 },
                                                                       { 0.3, 0.6, 77, 77 },
                                                                       { 1.1, 0.6, 41, 86 },
                                                                       { 1.1, 0.6, 53, 72 },
                                                                       { 1.1, 0.6, 72, 89 },
                                                                       { 1.1, 0.6, 76, 88 },
                                                                       { 1.1, 0.6, 77, 96 } })
           && writeMidi (folder.getChildFile ("fixture-tenor.mid"), { { 0.3, 0.6, 40, 82 },
                                                                      { 0.3, 0.6, 49, 66 },
                                                                      { 0.3, 0.6, 60, 69 },
                                                                      { 0.3, 0.6, 63, 81 },
                                                                      { 1.1, 0.6, 40, 97 },
                                                                      { 1.1, 0.6, 49, 61 },
                                                                      { 1.1, 0.6, 62, 89 },
                                                                      { 1.1, 0.6, 67, 82 },
                                                                      { 1.1, 0.6, 70, 100 } })
           && writeMidi (folder.getChildFile ("fixture-repeat.mid"), repeated)
           && writeMidi (
               folder.getChildFile ("fixture-calibration.mid"),
               { { 0.2, 0.4, 45, 90 }, { 0.65, 0.4, 57, 90 }, { 1.1, 0.4, 64, 90 }, { 1.55, 0.4, 76, 90 } })
           && writeMidi (folder.getChildFile ("fixture-treble.mid"),
                         { { 0.2, 0.5, 98, 78 }, { 1.0, 0.5, 99, 92 } });
}

int makeMidi (const juce::File& folder, const juce::File& library)
{
    folder.createDirectory();

    if (!fixtureMidi (folder))
        return 1;

    bool ok = writeMidi (folder.getChildFile ("singles.mid"), singleNotes())
              && writeMidi (folder.getChildFile ("chords.mid"), chords())
              && writeMidi (folder.getChildFile ("chords-voiced.mid"), voicedChords())
              && writeMidi (folder.getChildFile ("repeats.mid"), repeatedNotes());

    for (const auto& file : library.findChildFiles (juce::File::findFiles, false, "*.luam"))
    {
        std::vector<Strike> strikes;
        std::vector<Pedal> pedals;

        if (!songStrikes (file, 30.0, strikes, pedals))
            continue;

        const auto name = "song-" + file.getFileNameWithoutExtension();
        ok = ok && writeMidi (folder.getChildFile (name + ".mid"), strikes)
             && writeMidi (folder.getChildFile (name + "-pedal.mid"), strikes, pedals);
    }

    return ok ? 0 : 1;
}

//==================================================================================================
// Sound files and truth

struct TrueNote
{
    double time = 0.0;
    double end = 0.0;
    int key = 60;
};

std::vector<TrueNote> readTruth (const juce::File& file)
{
    std::vector<TrueNote> notes;
    juce::FileInputStream in (file);
    juce::MidiFile midi;

    if (!in.openedOk() || !midi.readFrom (in))
        return notes;

    midi.convertTimestampTicksToSeconds();

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        const auto* track = midi.getTrack (t);

        for (int i = 0; i < track->getNumEvents(); ++i)
        {
            const auto* event = track->getEventPointer (i);

            if (event->message.isNoteOn())
            {
                const double end = event->noteOffObject != nullptr
                                       ? event->noteOffObject->message.getTimeStamp()
                                       : event->message.getTimeStamp() + 0.5;
                notes.push_back ({ event->message.getTimeStamp(), end, event->message.getNoteNumber() });
            }
        }
    }

    std::sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.time < b.time; });
    return notes;
}

std::vector<float> readSound (const juce::File& file, double& sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::FileInputStream (file), true));

    if (reader == nullptr)
        return {};

    sampleRate = reader->sampleRate;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    std::vector<float> mono ((size_t) buffer.getNumSamples(), 0.0f);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            mono[(size_t) i] += buffer.getSample (c, i) / (float) buffer.getNumChannels();

    return mono;
}

bool writeSound (const juce::File& file, const std::vector<float>& samples, double sampleRate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 1, 16, {}, 0));

    if (writer == nullptr)
        return false;

    const float* channels[] = { samples.data() };
    return writer->writeFromFloatArrays (channels, 1, (int) samples.size());
}

//==================================================================================================
// The program's own piano

int ownPiano (const juce::File& midiFile, const juce::File& out)
{
    juce::FileInputStream in (midiFile);
    juce::MidiFile midi;

    if (!in.openedOk() || !midi.readFrom (in))
        return 1;

    midi.convertTimestampTicksToSeconds();
    juce::MidiMessageSequence all;

    for (int t = 0; t < midi.getNumTracks(); ++t)
        all.addSequence (*midi.getTrack (t), 0.0);

    all.sort();
    mv::PianoSound sound (juce::File::createTempFile ("nobanks").getFullPathName());
    sound.setClock ([] { return 0.0; });
    sound.setInstrument (0);
    const double length = all.getEndTime() + 2.0;
    std::vector<float> samples ((size_t) (length * rate), 0.0f);
    int position = 0;

    const auto renderTo = [&] (int end)
    {
        if (end <= position)
            return;

        juce::AudioBuffer<float> block (1, end - position);
        sound.renderOffline (block, rate);
        std::copy_n (block.getReadPointer (0), end - position, samples.data() + position);
        position = end;
    };

    for (int i = 0; i < all.getNumEvents(); ++i)
    {
        const auto& message = all.getEventPointer (i)->message;
        renderTo ((int) std::lround (message.getTimeStamp() * rate));

        if (message.isNoteOn())
            sound.noteOn (message.getNoteNumber(), message.getFloatVelocity());
        else if (message.isNoteOff())
            sound.noteOff (message.getNoteNumber());
        else if (message.isSustainPedalOn() || message.isSustainPedalOff())
            sound.setSustain (message.isSustainPedalOn());
    }

    renderTo ((int) samples.size());
    return writeSound (out, samples, rate) ? 0 : 1;
}

//==================================================================================================
// Evaluation

struct Options
{
    juce::File midiFolder;
    std::string mode = "lesson";
    int block = 256;
    bool verbose = false;
    bool expectFew = false;
    bool measuredRoom = false;
    mv::mic::KeySpectra learned;
};

struct Figures
{
    int truth = 0, found = 0, reported = 0;
    int chords = 0, wholeChords = 0;
    // In the mode "swapped": the notes played instead of the key the lesson expected, how many
    // of them were heard as the key played, and how often the expected key, not played, was.
    bool swappedMode = false;
    int swapped = 0, swappedFound = 0, passed = 0;
    double seconds = 0.0, cpuSeconds = 0.0;
    std::vector<double> latencies; // ms
};

double threadSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + t.tv_nsec * 1e-9;
}

/** The keys the lesson expects at a time: the notes due from 100 ms before to 200 ms after it
    (the lesson's step around the play position), with their neighbours in the mode "wrong".
    lessonKeys holds, note by note, the key the lesson asks for (in the mode "swapped" not
    always the key played). */
std::vector<int> expectedAt (const std::vector<TrueNote>& truth, const std::vector<int>& lessonKeys,
                             double time, const std::string& mode)
{
    std::set<int> keys;

    if (mode == "free")
        return {};

    for (size_t i = 0; i < truth.size(); ++i)
    {
        const auto& note = truth[i];

        if (note.time > time + 0.1)
            break;

        if (mode == "sounding" ? (note.time <= time && note.end > time) : note.time >= time - 0.2)
        {
            keys.insert (lessonKeys[i]);

            if (mode == "wrong")
                for (int d : { -12, -2, -1, 1, 2, 12 })
                    keys.insert (note.key + d);
        }
    }

    return { keys.begin(), keys.end() };
}

/** The key the lesson asks for, note by note. In the mode "swapped" about one note in three
    (drawn from a fixed seed, so every run and every soundfont swaps the same notes) is asked
    for at 1, 2 or 12 semitones from the key played, up or down. A note is swapped only where
    nothing else within 300 ms plays or is asked for at the key played or the key asked for,
    so that the key played is surely unexpected and the key asked for surely unplayed. */
std::vector<int> lessonKeysOf (const std::vector<TrueNote>& truth, const std::string& mode)
{
    std::vector<int> keys;

    for (const auto& note : truth)
        keys.push_back (note.key);

    if (mode != "swapped")
        return keys;

    // Another draw (QP_SWAP_SEED) asks whether a change holds beyond the notes it was measured on.
    const char* seed = std::getenv ("QP_SWAP_SEED");
    std::mt19937 random (seed != nullptr ? (unsigned) std::strtoul (seed, nullptr, 10) : 90u);
    constexpr int offsets[] = { -12, -2, -1, 1, 2, 12 };

    for (size_t i = 0; i < truth.size(); ++i)
    {
        const bool swap = random() % 3 == 0;
        const int asked = truth[i].key + offsets[random() % 6];
        bool clear = swap && asked >= 21 && asked <= 108;

        for (size_t j = 0; j < truth.size() && clear; ++j)
            if (j != i && std::abs (truth[j].time - truth[i].time) < 0.3)
                clear = truth[j].key != truth[i].key && truth[j].key != asked && keys[j] != asked
                        && keys[j] != truth[i].key;

        if (clear)
            keys[i] = asked;
    }

    return keys;
}

/** Prints each missed note and each false note-on with what was played around it. */
void explain (const std::vector<TrueNote>& truth, const std::vector<std::pair<double, int>>& ons,
              const std::vector<bool>& used, const std::vector<bool>& found)
{
    const auto around = [&] (double time)
    {
        std::string keys;

        for (const auto& note : truth)
            if (std::abs (note.time - time) <= 0.1)
            {
                keys += ' ';
                keys += std::to_string (note.key);
            }

        return keys;
    };

    std::map<std::string, int> kinds;

    for (size_t o = 0; o < ons.size(); ++o)
    {
        if (used[o])
            continue;

        const auto [time, key] = ons[o];
        std::string kind = "no onset near";

        for (const auto& note : truth)
        {
            if (std::abs (note.time - time) > 0.1)
                continue;

            const int d = std::abs (note.key - key);
            const std::string k = d == 0                                     ? "again"
                                  : d == 12 || d == 19 || d == 24 || d == 28 ? "harmonic"
                                  : d <= 2                                   ? "neighbour"
                                                                             : "other";

            if (kind == "no onset near" || k == "again" || (k == "harmonic" && kind != "again")
                || (k == "neighbour" && kind == "other"))
                kind = k;
        }

        ++kinds["false " + kind];
        std::printf ("  false %3d at %7.3f (%s), played:%s\n", key, time, kind.c_str(),
                     around (time).c_str());
    }

    for (size_t t = 0; t < truth.size(); ++t)
    {
        if (found[t])
            continue;

        std::string late;

        for (const auto& [time, key] : ons)
            if (key == truth[t].key && time > truth[t].time + 0.1 && time < truth[t].time + 0.5)
                late = " (heard late at " + std::to_string (time) + ")";

        ++kinds[late.empty() ? "missed" : "missed, late"];
        std::printf ("  missed %3d at %7.3f%s, with:%s\n", truth[t].key, truth[t].time, late.c_str(),
                     around (truth[t].time).c_str());
    }

    for (const auto& [kind, count] : kinds)
        std::printf ("  %s: %d\n", kind.c_str(), count);
}

Figures evaluate (const juce::File& soundFile, const Options& options)
{
    Figures figures;
    double sampleRate = rate;
    const auto samples = readSound (soundFile, sampleRate);
    const auto midi = options.midiFolder.getChildFile (soundFile.getFileNameWithoutExtension() + ".mid");
    const auto truth = midi.existsAsFile() ? readTruth (midi) : std::vector<TrueNote>{};
    const auto lessonKeys = lessonKeysOf (truth, options.mode);
    figures.seconds = (double) samples.size() / sampleRate;
    figures.truth = (int) truth.size();
    figures.swappedMode = options.mode == "swapped";

    mv::mic::Result calibration;

    if (options.measuredRoom)
    {
        // As the calibration window measures the room: the 90th percentile of its levels.
        const auto hop = (size_t) std::lround (sampleRate * 0.0107);
        std::vector<float> levels;

        for (size_t i = 0; i + hop <= std::min (samples.size(), (size_t) (0.25 * sampleRate)); i += hop)
        {
            double squares = 1e-12 * (double) hop;

            for (size_t k = i; k < i + hop; ++k)
                squares += (double) samples[k] * samples[k];

            levels.push_back ((float) (10.0 * std::log10 (squares / (double) hop)));
        }

        if (!levels.empty())
        {
            std::sort (levels.begin(), levels.end());
            calibration.noiseFloorDb = levels[(size_t) ((float) (levels.size() - 1) * 0.9f)];
            calibration.thresholdDb = mv::mic::Calibrator::thresholdFor (calibration.noiseFloorDb);
        }
    }

    mv::mic::NoteDetector detector (sampleRate, calibration, options.learned);
    std::vector<mv::mic::MicNote> out;
    out.reserve (256);
    std::vector<std::pair<double, int>> ons;       // time, key
    std::vector<std::pair<double, int>> appEvents; // time, +key on / -(key + 1) off

    if (options.mode == "sounding")
    {
        // The loudspeaker sounds about 15 ms after the program starts a note.
        for (const auto& note : truth)
        {
            appEvents.push_back ({ note.time - 0.015, note.key });
            appEvents.push_back ({ note.end - 0.015, -(note.key + 1) });
        }

        std::sort (appEvents.begin(), appEvents.end());
    }

    size_t nextApp = 0;
    double nextTick = 0.0;

    for (size_t i = 0; i < samples.size(); i += (size_t) options.block)
    {
        const double now = (double) i / sampleRate;

        // The main screen gives the expected keys at 60 Hz.
        if (now >= nextTick)
        {
            auto keys = expectedAt (truth, lessonKeys, now, options.mode);

            if (options.expectFew)
            {
                // The same keys for the same second of every file.
                std::mt19937 random ((unsigned) now + 1u);

                for (int k = 0; k < 3; ++k)
                    keys.push_back (43 + (int) (random() % 37));
            }

            detector.setExpected (keys);
            nextTick += 1.0 / 60.0;
        }

        while (nextApp < appEvents.size() && appEvents[nextApp].first <= now)
        {
            const int value = appEvents[nextApp++].second;
            detector.changeAppSounding (value >= 0 ? value : -value - 1, value >= 0);
        }

        const int count = (int) std::min ((size_t) options.block, samples.size() - i);
        out.clear();
        const double before = threadSeconds();
        detector.process (samples.data() + i, count, out);
        figures.cpuSeconds += threadSeconds() - before;

        for (const auto& note : out)
            if (note.on)
                ons.push_back ({ (double) (i + (size_t) count) / sampleRate, note.pitch });
    }

    figures.reported = (int) ons.size();

    // Each true note takes the earliest unused note-on of its key within 100 ms.
    std::vector<bool> used (ons.size(), false);
    std::vector<bool> found (truth.size(), false);

    for (size_t t = 0; t < truth.size(); ++t)
    {
        for (size_t o = 0; o < ons.size(); ++o)
        {
            if (used[o] || ons[o].second != truth[t].key || std::abs (ons[o].first - truth[t].time) > 0.1)
                continue;

            used[o] = true;
            found[t] = true;
            ++figures.found;
            figures.latencies.push_back ((ons[o].first - truth[t].time) * 1000.0);
            break;
        }
    }

    // A swapped note's expected key, not played, heard near it passes the wrong note.
    for (size_t t = 0; t < truth.size(); ++t)
    {
        if (lessonKeys[t] == truth[t].key)
            continue;

        ++figures.swapped;
        figures.swappedFound += found[t] ? 1 : 0;
        bool passed = false;

        for (size_t o = 0; o < ons.size() && !passed; ++o)
            if (!used[o] && ons[o].second == lessonKeys[t] && std::abs (ons[o].first - truth[t].time) <= 0.1)
                used[o] = passed = true;

        figures.passed += passed ? 1 : 0;

        if (options.verbose)
        {
            int together = 0;

            for (const auto& note : truth)
                together += std::abs (note.time - truth[t].time) < 0.005 ? 1 : 0;

            std::printf ("  swapped %3d asked as %3d at %7.3f: played key %s%s (%d together)\n", truth[t].key,
                         lessonKeys[t], truth[t].time, found[t] ? "heard" : "missed",
                         passed ? ", asked key passed" : "", together);
        }
    }

    if (options.verbose)
        explain (truth, ons, used, found);

    // Chords: notes starting together (within 5 ms).
    for (size_t t = 0; t < truth.size();)
    {
        size_t end = t + 1;

        while (end < truth.size() && truth[end].time - truth[t].time < 0.005)
            ++end;

        if (end - t >= 2)
        {
            ++figures.chords;
            figures.wholeChords +=
                std::all_of (found.begin() + (long) t, found.begin() + (long) end, [] (bool f) { return f; });
        }

        t = end;
    }

    return figures;
}

double percentile (std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    return values[(size_t) std::min ((double) values.size() - 1,
                                     std::floor (p * (double) (values.size() - 1) + 0.5))];
}

void printFigures (const std::string& name, const Figures& f)
{
    const double precision = f.reported > 0 ? (double) f.found / f.reported : (f.truth > 0 ? 0.0 : 1.0);
    const double recall = f.truth > 0 ? (double) f.found / f.truth : 1.0;
    const double f1 = precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0.0;
    std::printf ("%s\tnotes %d\treported %d\tfound %d\tP %.3f\tR %.3f\tF1 %.3f\tchords %d/%d\tlatency "
                 "median %.0f p95 %.0f ms\tfalse/min %.2f\tcpu %.3f%%\n",
                 name.c_str(), f.truth, f.reported, f.found, precision, recall, f1, f.wholeChords, f.chords,
                 percentile (f.latencies, 0.5), percentile (f.latencies, 0.95),
                 f.seconds > 0 ? (f.reported - f.found) * 60.0 / f.seconds : 0.0,
                 f.seconds > 0 ? 100.0 * f.cpuSeconds / f.seconds : 0.0);

    if (f.swappedMode)
    {
        // The wrong keys played heard as played, the expected ones not played heard (a wrong
        // note passed), the other notes heard, and false notes besides those passed.
        const int others = f.truth - f.swapped;
        std::printf ("%s\tswapped %d\tplayed heard %d (%.3f)\texpected passed %d (%.3f)\tothers heard "
                     "%d/%d (%.3f)\tother false %d\n",
                     name.c_str(), f.swapped, f.swappedFound,
                     f.swapped > 0 ? (double) f.swappedFound / f.swapped : 0.0, f.passed,
                     f.swapped > 0 ? (double) f.passed / f.swapped : 0.0, f.found - f.swappedFound, others,
                     others > 0 ? (double) (f.found - f.swappedFound) / others : 0.0,
                     f.reported - f.found - f.passed);
    }
}

/** Keeps only one part of each measured spectrum (see --learn-only); the rest is the model's. */
void keepOnly (mv::mic::KeySpectra& spectra, const std::string& part)
{
    for (auto& own : spectra)
    {
        if (part == "amplitudes")
        {
            own.cents = 0.0f;
            own.inharmonicity = mv::mic::KeyTemplates::defaultInharmonicity (own.key);
            continue;
        }

        const double f0 = 440.0 * std::pow (2.0, (own.key - 69 + own.cents / 100.0) / 12.0);
        float strongest = 0.0f;

        for (int n = 1; n <= mv::mic::KeySpectrum::partialCount; ++n)
        {
            const double f = n * f0 * std::sqrt (1.0 + own.inharmonicity * n * n);
            own.partials[(size_t) n - 1] = mv::mic::KeyTemplates::defaultPartial (n, f);
            strongest = std::max (strongest, own.partials[(size_t) n - 1]);
        }

        for (auto& amplitude : own.partials)
            amplitude = strongest > 0.0f ? amplitude / strongest : 0.0f;
    }
}

mv::mic::KeySpectra learn (const juce::File& soundFile, const juce::File& midiFile, const std::set<int>& keys)
{
    double sampleRate = rate;
    const auto samples = readSound (soundFile, sampleRate);
    mv::mic::KeySpectra spectra;

    for (const auto& note : readTruth (midiFile))
    {
        if (!keys.empty() && keys.count (note.key) == 0)
            continue;

        const auto start = (size_t) std::max (0.0, note.time * sampleRate);

        if (start >= samples.size())
            continue;

        const auto count = std::min (samples.size() - start, (size_t) (0.6 * sampleRate));
        mv::mic::KeySpectrum spectrum;

        if (mv::mic::measureKeySpectrum (samples.data() + start, (int) count, sampleRate, note.key,
                                         mv::mic::Result(), spectrum))
            mv::mic::keepKeySpectrum (spectra, spectrum);
    }

    return spectra;
}

/** Key spectra as the calibration window keeps them (KeyRecorder: it names each key itself, from
    the pitch of its attack), from WAV played after a finished calibration: the room (WAV's first
    0.4 s, before its first note, over and over), the 88-key preset chosen, every A of MID played
    as the window asks for it, then the whole of WAV. With report, prints (lines starting "#")
    each key kept against the key MID says was played, the keys of MID never kept, and how far
    each spectrum kept lies from the one --learn measures knowing the key. Only keys in keys are
    kept (every key when empty). */
mv::mic::KeySpectra learnPanel (const juce::File& soundFile, const juce::File& midiFile,
                                const std::set<int>& keys, bool report)
{
    using mv::mic::Calibrator;
    double sampleRate = rate;
    const auto samples = readSound (soundFile, sampleRate);
    const auto truth = readTruth (midiFile);
    mv::mic::KeyRecorder recorder;
    recorder.prepare (sampleRate);
    Calibrator calibrator;
    calibrator.reset();
    const int tick = (int) std::lround (0.02 * sampleRate); // the window's timer: 20 ms
    double time = 0.0;
    // The sweep's attacks as they ended; its first sample among those the recorder was given.
    std::vector<mv::mic::KeyRecorder::Attack> attacks;
    int64_t given = 0, sweepStart = -1;

    const auto listen = [&] (const float* sound, size_t count)
    {
        for (size_t i = 0; i < count; i += (size_t) tick)
        {
            const int n = (int) std::min ((size_t) tick, count - i);
            recorder.append (sound + i, n);
            given += n;
            time += n / sampleRate;
            const auto reading = recorder.measure (time);
            calibrator.feed (reading);
            const int ended = recorder.lastAttack().count;
            recorder.record (reading, n, calibrator);

            if (sweepStart >= 0 && recorder.lastAttack().count != ended)
                attacks.push_back (recorder.lastAttack());
        }
    };

    const auto firstNote = truth.empty() ? 0.5 : truth.front().time;
    const auto roomLength =
        std::min (samples.size(), (size_t) (std::min (0.4, firstNote - 0.05) * sampleRate));
    std::vector<float> room;

    while (roomLength > 0 && room.size() < (size_t) (2.6 * sampleRate))
        room.insert (room.end(), samples.begin(), samples.begin() + (long) roomLength);

    if (room.empty())
        room.assign ((size_t) (2.6 * sampleRate), 0.0f);

    const auto silence = [&] (double seconds)
    {
        for (double left = seconds; left > 0.0; left -= (double) room.size() / sampleRate)
            listen (room.data(), std::min (room.size(), (size_t) (left * sampleRate)));
    };

    silence (2.6);
    calibrator.setKeyboardRange (21, 108);

    for (const auto& note : truth)
    {
        if (calibrator.getStep() != Calibrator::referenceKeys || calibrator.targetKeys().empty())
            break;

        if (note.key != calibrator.targetKeys().front())
            continue;

        const auto from = (size_t) std::max (0.0, (note.time - 0.1) * sampleRate);
        const auto to = std::min (samples.size(), (size_t) ((note.end + 0.2) * sampleRate));
        const int index = calibrator.getReferenceIndex();

        // As a learner would: once more when the window did not take the key, then skip it.
        for (int attempt = 0; attempt < 2 && calibrator.getReferenceIndex() == index
                              && calibrator.getStep() == Calibrator::referenceKeys;
             ++attempt)
        {
            if (from < to)
                listen (samples.data() + from, to - from);

            silence (0.5);
        }

        if (calibrator.getReferenceIndex() == index && calibrator.getStep() == Calibrator::referenceKeys)
        {
            if (report)
                std::printf ("# calibration: A key %d not taken (heard %d), skipped\n", note.key,
                             calibrator.getLastKey());

            calibrator.skipKey();
        }
    }

    if (report)
        std::printf ("# calibration %s, A4 %.2f Hz, threshold %.1f dB\n",
                     calibrator.getStep() == Calibrator::done ? "done" : "NOT DONE",
                     calibrator.result().referenceA4, calibrator.result().thresholdDb);

    // A learner's strikes fall anywhere in the window's 20 ms ticks, not on their starts.
    silence (0.013);
    sweepStart = given;
    listen (samples.data(), samples.size());
    silence (1.0);

    auto spectra = recorder.spectra();

    if (!keys.empty())
        std::erase_if (spectra, [&] (const mv::mic::KeySpectrum& s) { return keys.count (s.key) == 0; });

    if (!report)
        return spectra;

    // What was kept against what was played: the note struck nearest the attack, within 0.1 s,
    // else the last one struck before it.
    std::set<int> played, right;
    int wrong = 0;

    for (const auto& note : truth)
        played.insert (note.key);

    for (const auto& attack : attacks)
    {
        const double second = (double) (attack.start - sweepStart) / sampleRate;
        int truthKey = -1;
        double nearest = 0.1;

        for (const auto& note : truth)
            if (std::abs (note.time - second) < nearest)
            {
                nearest = std::abs (note.time - second);
                truthKey = note.key;
            }

        for (const auto& note : truth)
            if (nearest >= 0.1 && note.time < second)
                truthKey = note.key;

        if (attack.kept && attack.key == truthKey)
        {
            right.insert (attack.key);
            continue;
        }

        if (attack.kept)
            ++wrong;

        std::printf ("# attack at %.2f s (%d struck): named %d from %d clear readings, %s\n", second,
                     truthKey, attack.key, attack.clearReadings,
                     attack.kept ? "KEPT UNDER ANOTHER KEY" : "not kept");
    }

    std::string missing;

    for (int key : played)
        if (right.count (key) == 0)
            missing += " " + std::to_string (key);

    std::printf ("# panel: %d keys kept (%d of %d under the key played, %d under another), never kept "
                 "under the key played:%s\n",
                 (int) recorder.spectra().size(), (int) right.size(), (int) played.size(), wrong,
                 missing.c_str());

    // Against --learn's spectra, measured knowing the key: tuning, stiffness and levels.
    const auto oracle = learn (soundFile, midiFile, {});

    for (const auto& own : recorder.spectra())
    {
        const auto* known = mv::mic::findKeySpectrum (oracle, own.key);

        if (known == nullptr || right.count (own.key) == 0)
            continue;

        double sum = 0.0;
        int count = 0;

        for (size_t n = 0; n < own.partials.size(); ++n)
            if (std::max (own.partials[n], known->partials[n]) >= 0.03f)
            {
                const double db =
                    20.0
                    * std::log10 (std::max (1e-3f, own.partials[n]) / std::max (1e-3f, known->partials[n]));
                sum += db * db;
                ++count;
            }

        std::printf (
            "# key %d: cents %+.1f (oracle %+.1f), B %.2e (oracle %.2e), partials rms %.1f dB over %d\n",
            own.key, own.cents, known->cents, own.inharmonicity, known->inharmonicity,
            count > 0 ? std::sqrt (sum / count) : 0.0, count);
    }

    return spectra;
}

/** Key spectra as a lesson could learn them from what the learner plays, knowing which keys
    were struck: from every note of MID in WAV, the levels of the partials that no other note
    sounding then shares (the new sound of a frame from the attack, less the frame before it),
    each against the default model's; per key, the median over its notes, each note's overall
    level taken out. Partials never found alone keep the model's level. The model's tuning and
    inharmonicity are kept (see --learn-only). */
mv::mic::KeySpectra learnShared (const juce::File& soundFile, const juce::File& midiFile)
{
    using mv::mic::KeySpectrum;
    using mv::mic::KeyTemplates;
    double sampleRate = rate;
    const auto samples = readSound (soundFile, sampleRate);
    const auto truth = readTruth (midiFile);
    int frame = 64;

    while (frame * 2 <= sampleRate * 0.2)
        frame *= 2;

    mv::mic::MagnitudeSpectrum analyser (frame);
    std::vector<float> before ((size_t) analyser.binCount()), after ((size_t) analyser.binCount());
    const double binHz = sampleRate / frame;
    const int top = std::min (analyser.binCount() - 2, (int) (0.45 * sampleRate / binHz));
    const auto partialHz = [] (int key, int n)
    {
        const double f0 = 440.0 * std::pow (2.0, (key - 69) / 12.0);
        return n * f0 * std::sqrt (1.0 + KeyTemplates::defaultInharmonicity (key) * n * n);
    };
    // By key: each note's log-ratios to the model, by partial (NaN where not measured).
    std::map<int, std::vector<std::array<double, KeySpectrum::partialCount>>> notes;

    for (size_t i = 0; i < truth.size(); ++i)
    {
        const auto& note = truth[i];
        const auto start = (size_t) std::max (0.0, (note.time + 0.01) * sampleRate);

        if (start < (size_t) frame || start + (size_t) frame > samples.size())
            continue;

        analyser.compute (samples.data() + start, after.data());
        analyser.compute (samples.data() + start - (size_t) frame - (size_t) (0.02 * sampleRate),
                          before.data());

        for (size_t b = 0; b < after.size(); ++b)
            after[b] = std::sqrt (std::max (0.0f, after[b] * after[b] - before[b] * before[b]));

        std::vector<float> sorted (after.begin() + 1, after.begin() + top);
        std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
        const float floor = std::max (1e-9f, sorted[sorted.size() / 2]);
        std::array<double, KeySpectrum::partialCount> ratios;
        ratios.fill (std::nan (""));
        int measured = 0;

        for (int n = 1; n <= KeySpectrum::partialCount; ++n)
        {
            const double f = partialHz (note.key, n);

            if (f >= 0.45 * sampleRate || f / binHz >= top - 1)
                break;

            bool shared = false;

            for (size_t j = 0; j < truth.size() && !shared; ++j)
            {
                const auto& other = truth[j];

                if (j == i || other.time > note.time + 0.05 || other.end < note.time - 0.3)
                    continue;

                const int m = (int) std::lround (f / partialHz (other.key, 1));

                for (int k = std::max (1, m - 1); k <= m + 1 && !shared; ++k)
                    shared = std::abs (1200.0 * std::log2 (f / partialHz (other.key, k))) < 40.0;
            }

            if (shared)
                continue;

            const double halfWidth =
                std::max (1.5 * binHz, std::min (0.33 * partialHz (note.key, 1), f * 0.035));
            const int from = std::max (1, (int) std::floor ((f - halfWidth) / binHz));
            const int to = std::min (top, (int) std::ceil ((f + halfWidth) / binHz));
            int peak = from;

            for (int bin = from; bin <= to; ++bin)
                if (after[(size_t) bin] > after[(size_t) peak])
                    peak = bin;

            if (after[(size_t) peak] < 4.0f * floor)
                continue;

            ratios[(size_t) n - 1] =
                std::log (after[(size_t) peak]) - std::log (KeyTemplates::defaultPartial (n, f));
            ++measured;
        }

        if (measured >= 2)
            notes[note.key].push_back (ratios);
    }

    const auto median = [] (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    mv::mic::KeySpectra spectra;

    for (const auto& [key, list] : notes)
    {
        // The key's profile and each note's level, a few rounds each from the other.
        std::array<double, KeySpectrum::partialCount> profile{};
        std::vector<double> offsets (list.size(), 0.0);

        for (int round = 0; round < 5; ++round)
        {
            for (size_t i = 0; i < list.size(); ++i)
            {
                std::vector<double> values;

                for (int n = 0; n < KeySpectrum::partialCount; ++n)
                    if (!std::isnan (list[i][(size_t) n]))
                        values.push_back (list[i][(size_t) n] - profile[(size_t) n]);

                offsets[i] = median (values);
            }

            for (int n = 0; n < KeySpectrum::partialCount; ++n)
            {
                std::vector<double> values;

                for (size_t i = 0; i < list.size(); ++i)
                    if (!std::isnan (list[i][(size_t) n]))
                        values.push_back (list[i][(size_t) n] - offsets[i]);

                profile[(size_t) n] = median (values);
            }
        }

        KeySpectrum spectrum;
        spectrum.key = key;
        spectrum.inharmonicity = KeyTemplates::defaultInharmonicity (key);
        float strongest = 0.0f;

        for (int n = 1; n <= KeySpectrum::partialCount; ++n)
        {
            const double f = partialHz (key, n);
            spectrum.partials[(size_t) n - 1] =
                (float) (KeyTemplates::defaultPartial (n, f) * std::exp (profile[(size_t) n - 1]));
            strongest = std::max (strongest, spectrum.partials[(size_t) n - 1]);
        }

        for (auto& amplitude : spectrum.partials)
            amplitude = strongest > 0.0f ? amplitude / strongest : 0.0f;

        mv::mic::keepKeySpectrum (spectra, spectrum);
    }

    return spectra;
}

int evaluateFiles (int argc, char** argv)
{
    Options options;
    std::vector<juce::File> files;
    juce::File learnSound, learnMidi;
    std::set<int> learnKeys;
    std::string learnOnly;
    juce::File sharedSound, sharedMidi;
    juce::File panelSound, panelMidi;
    bool panelReport = false;

    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];

        if (arg == "--midi" && i + 1 < argc)
            options.midiFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--mode" && i + 1 < argc)
            options.mode = argv[++i];
        else if (arg == "--verbose")
            options.verbose = true;
        else if (arg == "--expect-few")
            options.expectFew = true;
        else if (arg == "--measured-room")
            options.measuredRoom = true;
        else if (arg == "--block" && i + 1 < argc)
            options.block = std::max (1, std::atoi (argv[++i]));
        else if (arg == "--learn" && i + 2 < argc)
        {
            learnSound = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
            learnMidi = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        }
        else if (arg == "--learn-panel" && i + 2 < argc)
        {
            panelSound = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
            panelMidi = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        }
        else if (arg == "--learn-report")
            panelReport = true;
        else if (arg == "--learn-only" && i + 1 < argc
                 && (std::string (argv[i + 1]) == "amplitudes" || std::string (argv[i + 1]) == "tuning"))
            learnOnly = argv[++i];
        else if (arg == "--learn-shared" && i + 2 < argc)
        {
            sharedSound = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
            sharedMidi = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        }
        else if (arg == "--learn-keys" && i + 1 < argc)
        {
            for (const auto& word : juce::StringArray::fromTokens (argv[++i], ",", ""))
                learnKeys.insert (word.getIntValue());
        }
        else
            files.push_back (juce::File::getCurrentWorkingDirectory().getChildFile (arg));
    }

    if (sharedSound != juce::File())
    {
        options.learned = learnShared (sharedSound, sharedMidi);
        std::printf ("# learned %d keys from their unshared partials\n", (int) options.learned.size());
    }

    if (learnSound != juce::File())
    {
        options.learned = learn (learnSound, learnMidi, learnKeys);

        if (!learnOnly.empty())
            keepOnly (options.learned, learnOnly);

        std::printf ("# learned %d keys\n", (int) options.learned.size());
    }

    if (panelSound != juce::File())
    {
        options.learned = learnPanel (panelSound, panelMidi, learnKeys, panelReport);
        std::printf ("# learned %d keys as the calibration window keeps them\n",
                     (int) options.learned.size());
    }

    Figures total;

    for (const auto& file : files)
    {
        const auto figures = evaluate (file, options);
        printFigures (file.getFileNameWithoutExtension().toStdString(), figures);
        total.truth += figures.truth;
        total.found += figures.found;
        total.reported += figures.reported;
        total.chords += figures.chords;
        total.swappedMode = figures.swappedMode;
        total.swapped += figures.swapped;
        total.swappedFound += figures.swappedFound;
        total.passed += figures.passed;
        total.wholeChords += figures.wholeChords;
        total.seconds += figures.seconds;
        total.cpuSeconds += figures.cpuSeconds;
        total.latencies.insert (total.latencies.end(), figures.latencies.begin(), figures.latencies.end());
    }

    printFigures ("TOTAL", total);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce; // the sound engine's timer needs a message manager
    const std::string command = argc > 1 ? argv[1] : "";
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    if (command == "make-midi" && argc == 4)
        return makeMidi (cwd.getChildFile (argv[2]), cwd.getChildFile (argv[3]));

    if (command == "make-training-midi" && argc == 4)
        return makeTrainingMidi (cwd.getChildFile (argv[2]), cwd.getChildFile (argv[3]));

    if (command == "own-piano" && argc == 4)
        return ownPiano (cwd.getChildFile (argv[2]), cwd.getChildFile (argv[3]));

    if (command == "spectra" && argc == 4)
    {
        std::cout << mv::mic::keySpectraText (
            learn (cwd.getChildFile (argv[2]), cwd.getChildFile (argv[3]), {}));
        return 0;
    }

    if (command == "evaluate")
        return evaluateFiles (argc, argv);

    std::cerr << "usage: micbench make-midi OUTDIR LIBRARYDIR | make-training-midi OUTDIR LIBRARYDIR | "
                 "own-piano IN.mid "
                 "OUT.wav | evaluate [options] "
                 "FILE.wav...\n";
    return 2;
}
