/*
 * Builds the songs that come with the program from note tables written in code. Single-line parts
 * go through addHand, which turns a list of pitches and lengths into notes with start beats, while
 * the chord exercise sets its starts directly. builtInSongs makes and sorts each song anew at
 * every call, with the title translated at that moment. Nothing checks that two hands last equally
 * long, so a changed length must be balanced by hand.
 */
#include "BuiltInSongs.h"

#include "i18n/Translation.h"

namespace mv
{
namespace
{
/** One entry of a hand in playing order; a rest takes time but makes no note. */
struct Entry
{
    int pitch;
    double beats;
};

// Lies outside the MIDI range 0..127, so it cannot be mistaken for a playable pitch.
constexpr int rest = -1;

using HandTable = std::vector<Entry>;

// Start beats are not stored in the table but summed from the lengths before them, so changing one
// length shifts all later notes of that hand. Each call begins at beat 0, which is what lines up
// two hands added one after the other.
void addHand (Song& song, int hand, const HandTable& entries)
{
    double start = 0.0;
    for (const auto& entry : entries)
    {
        if (entry.pitch != rest)
        {
            SongNote note;
            note.start = start;
            note.length = entry.beats;
            note.pitch = entry.pitch;
            note.hand = hand;
            song.notes.push_back (note);
        }
        start += entry.beats;
    }
}

Song makeSong (const char* id, const char* frenchTitle, double tempo)
{
    Song song;
    song.id = id;
    song.title = i18n::translate (frenchTitle);
    song.tempo = tempo;
    return song;
}

Song exercise1()
{
    auto song = makeSong ("builtin:exercice-1", MV_TRANSLATABLE ("Exercice 1 : Do Ré Mi Fa Sol"), 80.0);
    // Five notes up and five back, 8 beats each way with the rests. The closing rest leaves no
    // trace in the song: the last note starts at beat 12 and ends at 14.
    addHand (song, 0,
             { { 60, 1 },
               { 62, 1 },
               { 64, 1 },
               { 65, 1 },
               { 67, 2 },
               { rest, 2 },
               { 67, 1 },
               { 65, 1 },
               { 64, 1 },
               { 62, 1 },
               { 60, 2 },
               { rest, 2 } });
    return song;
}

Song auClairDeLaLune()
{
    auto song = makeSong ("builtin:au-clair-de-la-lune", MV_TRANSLATABLE ("Au clair de la lune"), 90.0);
    // Both phrases last 16 beats, so the order a, a, b, a below makes 64 beats, with b starting at
    // beat 32.
    const HandTable a{ { 60, 1 }, { 60, 1 }, { 60, 1 }, { 62, 1 }, { 64, 2 }, { 62, 2 },
                       { 60, 1 }, { 64, 1 }, { 62, 1 }, { 62, 1 }, { 60, 4 } };
    const HandTable b{ { 62, 1 }, { 62, 1 }, { 62, 1 }, { 62, 1 }, { 57, 2 }, { 57, 2 },
                       { 62, 1 }, { 60, 1 }, { 59, 1 }, { 57, 1 }, { 55, 4 } };

    HandTable melody;
    for (const auto* phrase : { &a, &a, &b, &a })
        melody.insert (melody.end(), phrase->begin(), phrase->end());
    addHand (song, 0, melody);
    return song;
}

Song odeToJoy()
{
    auto song = makeSong ("builtin:ode-a-la-joie", MV_TRANSLATABLE ("Ode à la joie (deux mains)"), 84.0);
    // Adds up to 32 beats, the same as the eight 4-beat notes of the left hand. The rows of the
    // table are not bars: the second holds 9 beats and the last 7.
    addHand (song, 0,
             { { 64, 1 }, { 64, 1 }, { 65, 1 }, { 67, 1 },   { 67, 1 },   { 65, 1 },   { 64, 1 }, { 62, 1 },
               { 60, 1 }, { 60, 1 }, { 62, 1 }, { 64, 1 },   { 64, 1.5 }, { 62, 0.5 }, { 62, 2 }, { 64, 1 },
               { 64, 1 }, { 65, 1 }, { 67, 1 }, { 67, 1 },   { 65, 1 },   { 64, 1 },   { 62, 1 }, { 60, 1 },
               { 60, 1 }, { 62, 1 }, { 64, 1 }, { 62, 1.5 }, { 60, 0.5 }, { 60, 2 } });
    addHand (song, 1,
             { { 48, 4 }, { 55, 4 }, { 48, 4 }, { 55, 4 }, { 48, 4 }, { 55, 4 }, { 48, 4 }, { 48, 4 } });
    return song;
}

Song jingleBells()
{
    auto song = makeSong ("builtin:vive-le-vent", MV_TRANSLATABLE ("Vive le vent (deux mains)"), 100.0);
    // Lasts 64 beats against sixteen left-hand notes of 4. The tune starts over at beat 32, where
    // the ninth left-hand note falls, and the 65 at beat 16 meets the left hand's 53.
    addHand (song, 0,
             { { 64, 1 },   { 64, 1 },   { 64, 2 },   { 64, 1 },   { 64, 1 },   { 64, 2 },   { 64, 1 },
               { 67, 1 },   { 60, 1.5 }, { 62, 0.5 }, { 64, 4 },   { 65, 1 },   { 65, 1 },   { 65, 1.5 },
               { 65, 0.5 }, { 65, 1 },   { 64, 1 },   { 64, 1 },   { 64, 0.5 }, { 64, 0.5 }, { 64, 1 },
               { 62, 1 },   { 62, 1 },   { 64, 1 },   { 62, 2 },   { 67, 2 },   { 64, 1 },   { 64, 1 },
               { 64, 2 },   { 64, 1 },   { 64, 1 },   { 64, 2 },   { 64, 1 },   { 67, 1 },   { 60, 1.5 },
               { 62, 0.5 }, { 64, 4 },   { 65, 1 },   { 65, 1 },   { 65, 1 },   { 65, 1 },   { 65, 1 },
               { 64, 1 },   { 64, 1 },   { 64, 0.5 }, { 64, 0.5 }, { 67, 1 },   { 67, 1 },   { 65, 1 },
               { 62, 1 },   { 60, 4 } });
    addHand (song, 1,
             { { 48, 4 },
               { 48, 4 },
               { 48, 4 },
               { 48, 4 },
               { 53, 4 },
               { 48, 4 },
               { 55, 4 },
               { 55, 4 },
               { 48, 4 },
               { 48, 4 },
               { 48, 4 },
               { 48, 4 },
               { 53, 4 },
               { 48, 4 },
               { 55, 4 },
               { 48, 4 } });
    return song;
}

Song exercise2()
{
    auto song = makeSong ("builtin:exercice-2", MV_TRANSLATABLE ("Exercice 2 : accords main gauche"), 70.0);
    // The three notes of a chord share one start, which addHand cannot express because it moves on
    // after each entry. Chords fall on beats 0, 4, 8 and 12 and last 2, leaving 2 beats to prepare
    // the next.
    const int chords[4][3] = { { 48, 52, 55 }, { 48, 53, 57 }, { 47, 50, 55 }, { 48, 52, 55 } };
    for (int i = 0; i < 4; ++i)
    {
        for (auto pitch : chords[i])
        {
            SongNote note;
            note.start = 4.0 * i;
            note.length = 2.0;
            note.pitch = pitch;
            note.hand = 1;
            song.notes.push_back (note);
        }
    }
    return song;
}
} // namespace

std::vector<Song> builtInSongs()
{
    std::vector<Song> songs;
    // The order here is the order of the returned list.
    for (auto* make : { exercise1, auClairDeLaLune, odeToJoy, jingleBells, exercise2 })
    {
        auto song = make();
        // In the two-hand songs the left hand is appended after the whole right hand, so its note
        // at beat 0 comes behind the tune's last one; sorting therefore waits until both hands are
        // in.
        song.sort();
        songs.push_back (std::move (song));
    }
    return songs;
}
} // namespace mv
