#pragma once

#include "practice/Lesson.h"

#include <string>
#include <vector>

namespace lessontest
{
struct N
{
    double start, length;
    int pitch, hand = 0;
};

/** A song in 4/4 at 60 beats per minute, so that a second is a beat. */
inline mv::Song songOf (std::initializer_list<N> notes, double tempo = 60.0)
{
    mv::Song song;
    song.tempo = tempo;
    for (const auto& n : notes)
    {
        mv::SongNote note;
        note.start = n.start;
        note.length = n.length;
        note.pitch = n.pitch;
        note.hand = n.hand;
        song.notes.push_back (note);
    }
    return song;
}

/** Writes every call down as a short text, and may hold the finish. */
struct Recorder : mv::Lesson::Listener
{
    std::vector<std::string> calls;
    bool holding = false;

    void reset (const mv::Lesson&) override { calls.push_back ("reset"); }
    void noteHit (const mv::Lesson&, unsigned index, double error) override
    {
        calls.push_back ("hit " + std::to_string (index));
        errors.push_back (error);
    }
    void noteMissed (const mv::Lesson&, unsigned index) override
    {
        calls.push_back ("missed " + std::to_string (index));
    }
    void wrongNote (const mv::Lesson&, int pitch) override
    {
        calls.push_back ("wrong " + std::to_string (pitch));
    }
    void keyReleased (const mv::Lesson&, int pitch) override
    {
        calls.push_back ("released " + std::to_string (pitch));
    }
    void tick (const mv::Lesson&) override { ++ticks; }
    bool holdsFinish (const mv::Lesson&) override { return holding; }
    void repeated (const mv::Lesson&) override { calls.push_back ("repeated"); }

    std::vector<double> errors;
    int ticks = 0;

    /** The calls since the last look, then forgets them. */
    std::vector<std::string> take()
    {
        auto result = std::move (calls);
        calls.clear();
        return result;
    }
};

inline std::vector<mv::Lesson::AppNote> advance (mv::Lesson& lesson, double seconds)
{
    std::vector<mv::Lesson::AppNote> notes;
    lesson.advance (seconds, notes);
    return notes;
}
} // namespace lessontest
