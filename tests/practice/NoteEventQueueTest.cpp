/*
 * Checks that mv::NoteEventQueue leaves no key or pedal stuck when its ring is full and refuses
 * events. The usual pattern is to push a press, fill the remaining slots, have the release
 * refused, and then find the release made up by the queue behind the 1023 events that drain reads
 * from the ring. Others check that nothing is made up while a second device still holds the key or
 * pedal, and how clearDevice lets go of a device's notes. The last test does it all at once with
 * several threads pushing and one reading.
 */
#include "practice/NoteEventQueue.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace
{
// Sets the key alone and relies on the defaults of NoteEvent for the rest; `on` in particular has
// to default to true.
mv::NoteEvent noteOn (int note)
{
    mv::NoteEvent e;
    e.note = note;
    return e;
}

mv::NoteEvent noteOff (int note)
{
    auto e = noteOn (note);
    e.on = false;
    e.value = 0.0f;
    return e;
}

// For a pedal event `on` carries the position, true for down; the note number plays no part.
mv::NoteEvent sustain (bool down)
{
    mv::NoteEvent e;
    e.note = 0;
    e.value = 0.0f;
    e.sustain = true;
    e.on = down;
    return e;
}

mv::NoteEvent expression (float value)
{
    mv::NoteEvent e;
    e.note = 0;
    e.value = value;
    e.expression = true;
    return e;
}

// Pops until the queue has nothing more to give. That includes the made-up releases, so the result
// can be longer than what the ring held.
std::vector<mv::NoteEvent> drain (mv::NoteEventQueue& queue)
{
    std::vector<mv::NoteEvent> out;
    mv::NoteEvent e;
    while (queue.pop (e))
        out.push_back (e);
    return out;
}

// Takes up room in the ring without holding anything.
void fill (mv::NoteEventQueue& queue, int count)
{
    // Key 128 is one above the highest MIDI key, so the queue does not track it and no release
    // will be made up for it.
    for (int i = 0; i < count; ++i)
        queue.push (noteOn (128), 1);
}
} // namespace

TEST (NoteEventQueue, FullRingDropsAndCountsOverflows)
{
    mv::NoteEventQueue queue;
    int queued = 0;
    // The ring takes 1023 events and nothing is read meanwhile, so 1100 - 1023 = 77 are refused
    // and counted.
    for (int i = 0; i < 1100; ++i)
        queued += queue.push (noteOn (i % 128), 1) ? 1 : 0;

    EXPECT_EQ (queued, 1023);
    EXPECT_EQ (queue.overflows(), 77);
}

// `event` goes in; the other fields are what the made-up release must carry. They can differ,
// since the release is rebuilt from the bank: a pedalboard event with division -1 comes back with
// division 3.
struct BankCase
{
    const char* name;
    mv::NoteEvent event;
    int bank;
    bool fromKeys;
    bool pedalboard;
    int division;
};

// GoogleTest finds this by its name and argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo (const BankCase& c, std::ostream* os) { *os << c.name; }

class NoteEventQueueBanks : public ::testing::TestWithParam<BankCase>
{
};

// A note-off lost to a full ring comes back as a synthesised release with its bank's flags.
TEST_P (NoteEventQueueBanks, DroppedReleaseIsRepairedWithTheBanksFlags)
{
    const auto& c = GetParam();
    EXPECT_EQ (mv::NoteEventQueue::bankOf (c.event), c.bank);

    mv::NoteEventQueue queue;
    auto on = c.event;
    on.note = 70;
    ASSERT_TRUE (queue.push (on, 2));
    // 1 + 1022 = 1023 fills the ring exactly, so the release that follows is refused.
    fill (queue, 1022);
    auto off = on;
    off.on = false;
    off.value = 0.0f;
    ASSERT_FALSE (queue.push (off, 2));

    const auto events = drain (queue);
    // The 1023 events of the ring and the one made-up release, which comes last.
    ASSERT_EQ (events.size(), 1024u);
    const auto& release = events.back();
    EXPECT_EQ (release.note, 70);
    EXPECT_FALSE (release.on);
    EXPECT_EQ (release.value, 0.0f);
    EXPECT_EQ (release.fromKeys, c.fromKeys);
    EXPECT_EQ (release.pedalboard, c.pedalboard);
    EXPECT_EQ (release.division, c.division);
    // In the "microphone" case the press had fromMic set, but it shares bank 0 with MIDI, and the
    // bank does not remember the difference.
    EXPECT_FALSE (release.sustain || release.expression || release.fromMic);

    mv::NoteEvent e;
    // The repair is handed out once and then forgotten.
    EXPECT_FALSE (queue.pop (e));
}

namespace
{
mv::NoteEvent withFlags (bool fromKeys, bool pedalboard, int division, bool fromMic = false)
{
    mv::NoteEvent e;
    e.fromKeys = fromKeys;
    e.pedalboard = pedalboard;
    e.division = static_cast<std::int8_t> (division);
    e.fromMic = fromMic;
    return e;
}
} // namespace

// A pedalboard flag or division 3 means bank 2, even with fromKeys set; divisions 0, 1 and 2 mean
// banks 3, 4 and 5; screen keys have bank 1, and what is left goes to bank 0.
INSTANTIATE_TEST_SUITE_P (
    Banks, NoteEventQueueBanks,
    ::testing::Values (BankCase{ "midi", withFlags (false, false, -1), 0, false, false, -1 },
                       BankCase{ "microphone", withFlags (false, false, -1, true), 0, false, false, -1 },
                       BankCase{ "screenKeys", withFlags (true, false, -1), 1, true, false, -1 },
                       BankCase{ "pedalboard", withFlags (false, true, -1), 2, false, true, 3 },
                       BankCase{ "pedalDivision", withFlags (false, false, 3), 2, false, true, 3 },
                       BankCase{ "pedalboardBeatsKeys", withFlags (true, true, -1), 2, false, true, 3 },
                       BankCase{ "great", withFlags (false, false, 0), 3, false, false, 0 },
                       BankCase{ "swell", withFlags (false, false, 1), 4, false, false, 1 },
                       BankCase{ "positive", withFlags (false, false, 2), 5, false, false, 2 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (NoteEventQueue, DroppedSustainReleaseIsRepaired)
{
    mv::NoteEventQueue queue;
    // The pedal belongs to device 3 while the filling comes from device 1, so the repair has to
    // follow the device that was refused.
    ASSERT_TRUE (queue.push (sustain (true), 3));
    fill (queue, 1022);
    ASSERT_FALSE (queue.push (sustain (false), 3));

    const auto events = drain (queue);
    ASSERT_EQ (events.size(), 1024u);
    EXPECT_TRUE (events.back().sustain);
    EXPECT_FALSE (events.back().on);
}

TEST (NoteEventQueue, SustainStaysDownWhileAnyDeviceHoldsIt)
{
    mv::NoteEventQueue queue;
    queue.push (sustain (true), 1);
    queue.push (sustain (true), 2);
    // Two presses are in already, so 1021 more make the 1023.
    fill (queue, 1021);
    ASSERT_FALSE (queue.push (sustain (false), 1));

    const auto events = drain (queue);
    EXPECT_EQ (events.size(), 1023u); // nothing synthesised: device 2 still holds the pedal
}

TEST (NoteEventQueue, DroppedExpressionIsRepairedWithTheLastValue)
{
    mv::NoteEventQueue queue;
    ASSERT_TRUE (queue.push (expression (0.2f), 1));
    fill (queue, 1022);
    ASSERT_FALSE (queue.push (expression (0.5f), 1));

    const auto events = drain (queue);
    ASSERT_EQ (events.size(), 1024u);
    EXPECT_TRUE (events.back().expression);
    EXPECT_TRUE (events.back().on);
    // 0.5 * 127 = 63.5 is rounded to 64, so the repaired value is 64 / 127, about 0.504, and not
    // exactly the 0.5 that was pushed.
    EXPECT_FLOAT_EQ (events.back().value, 64.0f / 127.0f);
}

TEST (NoteEventQueue, ExpressionValues)
{
    // Values are clamped to 0 to 1 before scaling to 127, and NaN has to give 0, as converting it
    // to an int is undefined.
    const std::pair<float, int> cases[] = { { 0.5f, 64 }, { 1.2f, 127 }, { -0.3f, 0 },
                                            { 0.0f, 0 },  { 1.0f, 127 }, { std::nanf (""), 0 } };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ (mv::NoteEventQueue::expressionValue (value), expected) << value;
}

TEST (NoteEventQueue, NoteHeldOnAnotherDeviceIsNotReleased)
{
    mv::NoteEventQueue queue;
    queue.push (noteOn (60), 1);
    queue.push (noteOn (60), 2);
    fill (queue, 1021);
    ASSERT_FALSE (queue.push (noteOff (60), 1));

    // Just the ring's own events: device 2 still holds key 60, so a made-up release would cut off
    // its note.
    EXPECT_EQ (drain (queue).size(), 1023u);
}

TEST (NoteEventQueue, ClearDeviceReleasesItsNotesLowestFirst)
{
    mv::NoteEventQueue queue;
    queue.push (noteOn (64), 4);
    queue.push (noteOn (60), 4);
    queue.push (noteOn (67), 5);
    queue.push (sustain (true), 4);
    // Read empty first, so that what comes next stems from clearDevice alone.
    ASSERT_EQ (drain (queue).size(), 4u);

    queue.clearDevice (4);
    const auto events = drain (queue);
    // Keys 60 and 64 in ascending order, though 64 was pressed first, then the pedal. Key 67
    // belongs to device 5 and stays down.
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[0].note, 60);
    EXPECT_FALSE (events[0].on);
    EXPECT_EQ (events[1].note, 64);
    EXPECT_FALSE (events[1].on);
    EXPECT_TRUE (events[2].sustain);
    EXPECT_FALSE (events[2].on);
}

TEST (NoteEventQueue, NotesOutsideTheRangePassButHoldNothing)
{
    mv::NoteEventQueue queue;
    ASSERT_TRUE (queue.push (noteOn (200), 1));
    ASSERT_TRUE (queue.push (noteOn (-1), 99)); // device clamped to 7
    queue.clearDevice (1);
    queue.clearDevice (7);
    const auto events = drain (queue);
    // Only the two pushed events: neither clearDevice call finds a key to release.
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].note, 200);
}

// Several producers hammer a small ring while the reader drains: whatever was dropped, once
// every producer has let go of its keys and pedal, a full drain leaves the reader holding nothing.
TEST (NoteEventQueue, ConcurrentProducersLeaveNoNoteHeld)
{
    mv::NoteEventQueue queue;
    constexpr int producers = 4;
    constexpr int eventsPerProducer = 20000;

    std::atomic<int> running{ producers };
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
    {
        threads.emplace_back (
            [&queue, &running, p]
            {
                // A fixed seed per producer repeats its own events in each run; how the threads
                // interleave still varies.
                std::mt19937 random (static_cast<unsigned> (1234 + p));
                // What the player has down, updated whether or not the queue accepted the event,
                // as a real keyboard would go on regardless.
                std::bitset<128> held;
                const int device = p; // device 0 plays screen keys, the others MIDI with divisions
                for (int i = 0; i < eventsPerProducer; ++i)
                {
                    const auto note = static_cast<int> (random() % 128);
                    mv::NoteEvent e = held.test (static_cast<size_t> (note)) ? noteOff (note) : noteOn (note);
                    e.fromKeys = device == 0;
                    // Device 0 gets fromKeys and division -1, so bank 1; devices 1 to 3 get
                    // divisions 0 to 2, so banks 3 to 5. No two producers share a bank, so one bit
                    // per key is enough for the reader.
                    e.division = static_cast<std::int8_t> (device - 1);
                    if (random() % 16 == 0)
                        e = sustain (random() % 2 == 0);
                    else
                        held.set (static_cast<size_t> (note), e.on);
                    queue.push (e, device);
                }
                // Lets go of every key still down. Some of these releases may be refused too, and
                // the queue then has to make up for them.
                for (int note = 0; note < 128; ++note)
                {
                    if (!held.test (static_cast<size_t> (note)))
                        continue;
                    auto e = noteOff (note);
                    e.fromKeys = device == 0;
                    e.division = static_cast<std::int8_t> (device - 1);
                    queue.push (e, device);
                }
                queue.push (sustain (false), device);
                // Counted down after the last push, so a reader that sees zero knows that no more
                // events will come.
                running.fetch_sub (1);
            });
    }

    mv::NoteEventQueue::Banks seen{};
    bool sustainDown = false;
    // Plays the part of the synthesiser: it knows only the events it reads, so a lost release that
    // was not repaired stays visible in `seen`.
    auto apply = [&] (const mv::NoteEvent& e)
    {
        if (e.sustain)
            sustainDown = e.on;
        else if (!e.expression)
            seen[static_cast<size_t> (mv::NoteEventQueue::bankOf (e))].set (static_cast<size_t> (e.note),
                                                                            e.on);
    };

    // Let the ring overflow before reading, so that the repairs are exercised.
    while (queue.overflows() == 0 && running.load() > 0)
        std::this_thread::yield();

    mv::NoteEvent e;
    while (running.load() > 0)
        if (queue.pop (e))
            apply (e);
        else
            std::this_thread::yield();

    for (auto& t : threads)
        t.join();

    // With all threads joined nothing can be added any more, so this reads the rest of the ring
    // and the outstanding repairs.
    while (queue.pop (e))
        apply (e);

    // Without a refused event the checks below would say nothing about repairs.
    EXPECT_GT (queue.overflows(), 0);

    for (int bank = 0; bank < mv::NoteEventQueue::bankCount; ++bank)
        EXPECT_TRUE (seen[static_cast<size_t> (bank)].none()) << "bank " << bank;
    EXPECT_FALSE (sustainDown);
}
