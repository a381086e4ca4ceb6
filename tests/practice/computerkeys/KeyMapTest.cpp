/*
 * Presses and releases scan codes on a KeyMap and checks which notes start and stop. A key event
 * goes from the keyboard's handle to a row, and from the row's lowest note and the layout to a
 * pitch. Notes are shared between keys and keyboards, so one sounds from its first key down to its
 * last key up. Layout, octave shifts and lowest notes are the state behind this, and a change
 * counter tells when the mapping has changed.
 */
#include "practice/computerkeys/KeyMap.h"

#include <gtest/gtest.h>

using namespace mv::pckeys;

namespace
{
// Scan codes by their US caption.
constexpr int A = 30, W = 17, Z = 44, X = 45, Q = 16, comma = 51, rightBracket = 27, equals = 13, two = 3;

// Taps the keys one after another and collects the notes that start. Keys that shift the octave
// add nothing to the list but affect the keys after them.
std::vector<int> notesOn (KeyMap& map, std::initializer_list<int> keys, KeyMap::DeviceHandle device = 1)
{
    std::vector<int> notes;
    for (const int key : keys)
    {
        if (const auto change = map.keyEvent (device, key, true); change && change->on)
            notes.push_back (change->note);
        map.keyEvent (device, key, false);
    }
    return notes;
}
} // namespace

TEST (PcKeyLayout, Names)
{
    // Names are matched exactly, case included; an unknown or empty one falls back to oneRow, as
    // does an unknown value in layoutName.
    const std::pair<const char*, Layout> cases[] = {
        { "off", off }, { "oneRow", oneRow }, { "twoRows", twoRows }, { "", oneRow }, { "TwoRows", oneRow }
    };
    for (const auto& [name, layout] : cases)
        EXPECT_EQ (layoutFromName (name), layout) << name;
    EXPECT_EQ (layoutName (twoRows), "twoRows");
    EXPECT_EQ (layoutName (off), "off");
    EXPECT_EQ (layoutName (static_cast<Layout> (7)), "oneRow");

    // One row covers 60 to 78, which is 19 notes. Two rows cover 48 to 64 and 60 to 79, 17 + 20 =
    // 37 keys, with the notes 60 to 64 on both halves.
    EXPECT_EQ (noteScanCodes (oneRow).size(), 19u);
    EXPECT_EQ (noteScanCodes (twoRows).size(), 37u);
    EXPECT_TRUE (noteScanCodes (off).empty());
    EXPECT_EQ (firstScanCode (twoRows), Z);
    EXPECT_EQ (firstScanCode (oneRow), A);

    const std::pair<int, const char*> names[] = { { 2, "1" },  { 11, "0" }, { 13, "=" }, { 16, "Q" },
                                                  { 27, "]" }, { 30, "A" }, { 40, "'" }, { 44, "Z" },
                                                  { 53, "/" }, { 1, "" },   { 14, "" },  { 28, "" },
                                                  { 41, "" },  { 54, "" },  { 103, "" } };
    for (const auto& [code, name] : names)
        EXPECT_EQ (scanCodeName (code), name) << code;
}

struct KeyCase
{
    Layout layout;
    int scanCode;
    int note; // with the default lowest note of the first keyboard; -1 plays nothing
};

class PcKeyMapNotes : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P (PcKeyMapNotes, KeyPlaysItsNote)
{
    const auto& c = GetParam();
    KeyMap map;
    map.setLayout (c.layout);
    const auto change = map.keyEvent (1, c.scanCode, true);
    if (c.note < 0)
    {
        EXPECT_FALSE (change.has_value());
        return;
    }
    ASSERT_TRUE (change.has_value());
    EXPECT_EQ (*change, (KeyMap::NoteChange{ c.note, true }));
    // The release has to name the same note as the press, or the note would go on sounding.
    EXPECT_EQ (map.keyEvent (1, c.scanCode, false), (KeyMap::NoteChange{ c.note, false }));
}

INSTANTIATE_TEST_SUITE_P (Table, PcKeyMapNotes,
                          ::testing::Values (KeyCase{ oneRow, A, 60 }, KeyCase{ oneRow, W, 61 },
                                             KeyCase{ oneRow, rightBracket, 78 }, KeyCase{ oneRow, 40, 77 },
                                             KeyCase{ oneRow, Z, -1 }, KeyCase{ oneRow, X, -1 },
                                             KeyCase{ oneRow, Q, -1 }, KeyCase{ twoRows, Z, 48 },
                                             KeyCase{ twoRows, comma, 60 }, KeyCase{ twoRows, Q, 60 },
                                             KeyCase{ twoRows, 53, 64 }, KeyCase{ twoRows, two, 61 },
                                             KeyCase{ twoRows, equals, 78 },
                                             KeyCase{ twoRows, rightBracket, 79 }, KeyCase{ twoRows, A, -1 },
                                             KeyCase{ off, A, -1 }));

TEST (PcKeyMap, OctaveKeys)
{
    KeyMap map;
    EXPECT_EQ (notesOn (map, { Z, A }), std::vector<int>{ 48 });

    map.setLayout (oneRow); // unchanged layout still clears the shifts
    // Two shifts up from 60: 60 + 24 = 84. Without the cleared shift from the Z before, it would
    // be 72.
    EXPECT_EQ (notesOn (map, { X, X, A }), std::vector<int>{ 84 });

    map.setLayout (twoRows);
    map.setLayout (oneRow);
    const int before = map.changeCounter();
    // Four octaves down take the lowest note from 60 to 12, and each accepted shift raises the
    // counter by one. The refused fifth leaves both unchanged.
    notesOn (map, { Z, Z, Z, Z });
    EXPECT_EQ (map.lowestNote (0), 12);
    EXPECT_EQ (map.changeCounter(), before + 4);
    notesOn (map, { Z });
    EXPECT_EQ (map.lowestNote (0), 12); // 0 would leave the MIDI range
    EXPECT_EQ (map.changeCounter(), before + 4);

    // Seven shifts lead from 12 to 96; the eighth is refused.
    for (int i = 0; i < 8; ++i)
        notesOn (map, { X });
    EXPECT_EQ (map.lowestNote (0), 96); // 108 is refused

    map.setLayout (twoRows);
    EXPECT_EQ (notesOn (map, { Z, X }), (std::vector<int>{ 48, 50 })); // plain keys there
}

TEST (PcKeyMap, RepeatsAndSharedNotesSoundOnce)
{
    KeyMap map;
    ASSERT_TRUE (map.keyEvent (1, A, true).has_value());
    EXPECT_FALSE (map.keyEvent (1, A, true).has_value()); // auto-repeat
    EXPECT_EQ (map.keyEvent (1, A, false), (KeyMap::NoteChange{ 60, false }));
    EXPECT_FALSE (map.keyEvent (1, A, false).has_value());

    map.setLayout (twoRows);
    // Comma and Q both play 60. The second key down starts nothing, and the first key up stops
    // nothing while the other is held.
    EXPECT_EQ (map.keyEvent (1, comma, true), (KeyMap::NoteChange{ 60, true }));
    EXPECT_FALSE (map.keyEvent (1, Q, true).has_value());
    EXPECT_FALSE (map.keyEvent (1, comma, false).has_value());
    EXPECT_EQ (map.keyEvent (1, Q, false), (KeyMap::NoteChange{ 60, false }));
}

TEST (PcKeyMap, LayoutChangeReleasesHeldNotes)
{
    KeyMap map;
    map.keyEvent (1, X, true);
    map.keyEvent (1, W, true);
    map.keyEvent (1, A, true);
    map.keyEvent (2, A, true);
    const int before = map.changeCounter();

    // The first keyboard was shifted up by X, so W and A hold 73 and 72; the second keyboard's A
    // holds 48, untouched by that shift. W comes before A because its scan code is lower, 17
    // against 30.
    EXPECT_EQ (map.setLayout (twoRows), (std::vector<int>{ 73, 72, 48 })); // key order
    EXPECT_EQ (map.changeCounter(), before + 1);
    EXPECT_EQ (map.lowestNote (0), 48);
    // The layout change has already released this note, so the late key up must not stop it a
    // second time.
    EXPECT_FALSE (map.keyEvent (1, A, false).has_value());
    EXPECT_TRUE (map.releaseAll().empty());
}

TEST (PcKeyMap, LowestNoteChoices)
{
    // The choice goes to the nearest C from 24 to 96: 65 is 5 above 60 and 7 below 72, so it
    // becomes 60, while 66 lies halfway and goes up. -1 restores the default of 60.
    const std::pair<int, int> cases[] = { { 65, 60 }, { 66, 72 }, { 5, 24 }, { 200, 96 },
                                          { 29, 24 }, { 30, 36 }, { -1, 60 } };
    for (const auto& [asked, chosen] : cases)
    {
        KeyMap map;
        notesOn (map, { X }); // a shift that a new choice clears
        map.setLowestNote (0, asked);
        EXPECT_EQ (map.lowestNote (0), chosen) << asked;
    }

    KeyMap map;
    const int before = map.changeCounter();
    // Setting rows other than 0 and 1 is ignored, while reading clamps the row.
    map.setLowestNote (2, 72);
    map.setLowestNote (-1, 72);
    EXPECT_EQ (map.changeCounter(), before);
    EXPECT_EQ (map.lowestNote (5), 48); // clamped to row 1
    EXPECT_EQ (map.noteForKey (2, A), -1);
}

TEST (PcKeyMap, NotesOutsideThePianoPlayNothing)
{
    KeyMap map;
    map.setLayout (twoRows);
    map.setLowestNote (0, 96);
    // With 96 as the lowest note, Z plays 96 and Q plays 108, the top key of a piano. Scan code 53
    // would be 112 and the right bracket 127, so both stay silent.
    EXPECT_EQ (notesOn (map, { Z, 53, Q, rightBracket }), (std::vector<int>{ 96, 108 }));
    EXPECT_FALSE (map.keyEvent (1, rightBracket, true).has_value()); // 127: not recorded either
    EXPECT_FALSE (map.keyEvent (1, rightBracket, false).has_value());
}

TEST (PcKeyMap, KeyboardsTakeRows)
{
    KeyMap map;
    std::map<KeyMap::DeviceHandle, int> known{ { 30, 1 } };
    // Returns the row remembered for a keyboard, or -1 for an unknown one. Here handle 30 belongs
    // to row 1.
    map.deviceIndex = [&] (KeyMap::DeviceHandle d) { return known.count (d) ? known[d] : -1; };

    EXPECT_EQ (notesOn (map, { A }, 10), std::vector<int>{ 60 }); // first unknown keyboard: row 0
    EXPECT_EQ (notesOn (map, { A }, 30), std::vector<int>{ 48 }); // known by name: row 1
    EXPECT_EQ (notesOn (map, { A }, 40), std::vector<int>{ 48 }); // a third plays row 1 ...
    EXPECT_EQ (map.deviceCount(), 2);                             // ... without a slot
    EXPECT_EQ (map.device (0).handle, 10u);
    EXPECT_EQ (map.device (1).handle, 30u);
    EXPECT_FALSE (map.device (2).present);

    // Held on one keyboard, the same note from the other does not sound twice.
    EXPECT_EQ (map.keyEvent (10, A, true), (KeyMap::NoteChange{ 60, true }));
    EXPECT_FALSE (map.keyEvent (30, 37, true).has_value()); // K on row 1: 60 too
    EXPECT_FALSE (map.keyEvent (10, A, false).has_value());
    EXPECT_EQ (map.keyEvent (30, 37, false), (KeyMap::NoteChange{ 60, false }));

    const int before = map.changeCounter();
    map.swapRows();
    EXPECT_EQ (map.changeCounter(), before + 1);
    EXPECT_EQ (notesOn (map, { A }, 10), std::vector<int>{ 48 });

    // A known keyboard whose row is taken falls back to the first free row.
    KeyMap other;
    // Both keyboards claim row 0; the first call takes it and leaves row 1 for the second.
    other.deviceIndex = [] (KeyMap::DeviceHandle) { return 0; };
    other.rowOfDevice (1);
    EXPECT_EQ (other.rowOfDevice (2), 1);
}

TEST (PcKeyMap, Labels)
{
    KeyMap map;
    auto labels = map.labels (scanCodeName);
    EXPECT_EQ (labels[60], "A");
    EXPECT_EQ (labels[61], "W");
    EXPECT_EQ (labels[78], "]");
    EXPECT_EQ (labels[48], ""); // no second keyboard yet
    EXPECT_EQ (labels[79], "");

    // Asking for a keyboard's row also assigns one, which is what makes the second row's labels
    // appear.
    map.rowOfDevice (1);
    map.rowOfDevice (2);
    labels = map.labels (scanCodeName);
    EXPECT_EQ (labels[48], "A");
    EXPECT_EQ (labels[59], "J");
    EXPECT_EQ (labels[60], "A"); // row 0 wins over row 1's K
    EXPECT_EQ (labels[66], "T");

    map.setLayout (twoRows);
    // W and the full stop key both play 62 in this layout. W would win as part of the upper half,
    // but its empty caption must not wipe out the other key's.
    labels = map.labels ([] (int code) { return code == W ? juce::String() : scanCodeName (code); });
    EXPECT_EQ (labels[48], "Z");
    EXPECT_EQ (labels[60], "Q"); // the upper half wins for the shared octave
    EXPECT_EQ (labels[62], "."); // an empty caption leaves the other key's
    // With two rows the second keyboard starts at 24, so its full stop key, 14 semitones up,
    // labels 38.
    EXPECT_EQ (labels[24], "Z"); // the second keyboard
    EXPECT_EQ (labels[38], ".");

    map.setLayout (off);
    labels = map.labels (scanCodeName);
    for (const auto& text : labels)
        EXPECT_TRUE (text.isEmpty());
}
