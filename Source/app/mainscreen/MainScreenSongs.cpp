// The main screen's song list: selecting a song and loading it into the lesson and the views.

#include "HandsChoice.h"
#include "MainComponent.h"
#include "i18n/Translation.h"
#include "song/chords/Grid.h"

#include <algorithm>

namespace mv
{
// Moves the screen to another song. An opened song is appended to songs, listed in the box and
// then selected; selecting it loads it into the lesson, and the score, chord grid, keyboard and
// hands box are refreshed from there. The index in songs identifies a song: the box shows it as
// index + 1, and librarySongs and pieceSongs refer to it by index, so reordering songs would break
// them. The box is updated without notification, so these changes do not come back as choices of
// the learner.
void MainComponent::selectSong (int index)
{
    if (index < 0 || index >= (int) songs.size())
        return;
    songBox.setSelectedId (index + 1, juce::dontSendNotification);
    loadSong (songs[(size_t) index]);

    const bool editable = mayEditSong (index);
    if (editButton.isVisible() != editable)
    {
        editButton.setVisible (editable);
        resized();
    }
}

// The new index is songs.size() before the push, so the library mark must be set first; with 12
// songs it is 12, shown as id 13. The menu is refilled before selecting, because the box can only
// select an id it holds.
void MainComponent::openSong (const Song& song, bool fromLibrary)
{
    songGroupShown[fromLibrary ? 1 : 0] = true;
    if (fromLibrary)
        librarySongs.insert ((int) songs.size());
    songs.push_back (song);
    fillOpenedSongs();
    selectSong ((int) songs.size() - 1);
}

void MainComponent::fillOpenedSongs()
{
    // Items keep their ids (index + 1) but not their order: each song stands under the heading
    // of where it came from, whatever was opened in between.
    auto& menu = *songBox.getRootMenu();
    // Starting again from the fixed menu drops the rows added last time, so repeated calls list no
    // song twice.
    menu = fixedSongMenu;
    for (const bool fromLibrary : { false, true })
    {
        if (!songGroupShown[fromLibrary ? 1 : 0])
            continue;
        menu.addSectionHeader (fromLibrary ? tr ("Bibliothèque") : tr ("Fichiers ouverts"));
        for (int i = fixedSongCount; i < (int) songs.size(); ++i)
            if ((librarySongs.count (i) > 0) == fromLibrary)
                menu.addItem (i + 1, shownSongTitle (i));
    }
}

juce::String MainComponent::shownSongTitle (int index) const
{
    if (index < 0 || index >= (int) songs.size())
        return {};
    const auto& title = songs[(size_t) index].title;
    // A library piece keeps the index's original title; it is shown in the UI language until
    // the learner renames it.
    for (const auto& [pieceIndex, songIndex] : pieceSongs)
        if (songIndex == index && pieceIndex >= 0 && pieceIndex < (int) library.pieces.size())
            if (const auto& piece = library.pieces[(size_t) pieceIndex]; piece.originalTitle() == title)
                return piece.displayTitle();
    return title;
}

// Playback stops and the recorder is emptied before the lesson changes song, so keys of the old
// song stay out of the next take. The steps that read lesson.song must follow setSong.
void MainComponent::loadSong (const Song& song)
{
    wakeTick();
    setPlaying (false);
    takeRecorder.clear();
    takeFinished = false;

    scoring.setLevel (song.level);
    lesson.setSong (song);

    wrongHandCount = 0;
    wrongHandHintShown = false;
    hintNotice = {};
    const auto uses = [&song] (int hand)
    {
        return std::any_of (song.notes.begin(), song.notes.end(),
                            [hand] (const SongNote& n) { return n.hand == hand; });
    };
    const SongHands notes{ uses (0), uses (1), uses (2) };
    // Both hands must have notes: a piece for one hand and pedals leaves the hint off.
    wrongHandHintEnabled = notes.right && notes.left;

    rebuildChordGrid();

    lessonIntro.setTexts (lessonIntroTexts (lesson.song));
    lessonIntro.repaint();
    updateLessonCard();

    const bool flats = lesson.song.keyFifths < 0;
    if (keyboardPanel.keys.preferFlats != flats)
    {
        keyboardPanel.keys.preferFlats = flats;
        keyboardPanel.keys.repaint();
    }

    // Free playing follows the music: an improvisation is practised in real time.
    const bool improvisation = lesson.song.improFrame != nullptr;
    if (improvisation && lesson.mode != Lesson::listenMode)
    {
        lesson.setMode (Lesson::realTimeMode);
        modeBox.setSelectedId (2, juce::dontSendNotification);
    }

    applySongOrgan();

    const int hands = chooseHands (preferredHands (lesson.song.hands, practiceHands), notes, improvisation);
    if (hands != lesson.hands)
        lesson.setHands (hands);

    // These follow the choice of hands, since the box and the keyboard range both read
    // lesson.hands.
    fillHandsBox();
    applyRegistrationEvents();
    fitKeyboardToSong (false);
    resized();
    updateStatus();
    repaint();
}

// The ids must match the rows of fillHandsBox, where 4 and 5 exist only when the song has pedal
// notes.
int MainComponent::handsBoxId (int hands) const
{
    switch (hands)
    {
        case Lesson::practiseRightHand:
            return 2;
        case Lesson::practiseLeftHand:
            return 3;
        case Lesson::practiseHandsAndPedals:
            return 4;
        case Lesson::practisePedalsOnly:
            return 5;
        default:
            return 1;
    }
}

void MainComponent::fillHandsBox()
{
    handsBox.clear (juce::dontSendNotification);
    handsBox.addItem (i18n::translate ("Deux mains"), 1);
    handsBox.addItem (i18n::translate ("Main droite"), 2);
    handsBox.addItem (i18n::translate ("Main gauche"), 3);
    if (lesson.hasPedalNotes)
    {
        handsBox.addItem (i18n::translate ("Mains et pédalier"), 4);
        handsBox.addItem (i18n::translate ("Pédalier seul"), 5);
    }
    handsBox.setSelectedId (handsBoxId (lesson.hands), juce::dontSendNotification);
}

void MainComponent::fitKeyboardToSong (bool animate)
{
    const auto& song = lesson.song;
    const int split = lesson.pedalSplit;
    // An impossible range, low above high, stands for "no matching note yet".
    int low = 128, high = -1;
    for (const auto& note : song.notes)
    {
        if (!Lesson::handMatches (lesson.hands, note.hand))
            continue;
        // C++ keeps the sign in a remainder, hence the second + 12 and % 12. With a split at 48,
        // pitch 31 gives -5, then 7, and so 43: the same note name within 36 to 47.
        int pitch = note.pitch;
        // Under a pedal split the pedal notes sound in the octave below it.
        if (split >= 0 && note.hand == 2)
            pitch = split - 12 + ((pitch - split + 12) % 12 + 12) % 12;
        low = std::min (low, pitch);
        high = std::max (high, pitch);
    }
    if (low > high)
    {
        low = song.lowestPitch();
        high = song.highestPitch();
    }
    if (song.improFrame != nullptr)
    {
        const int frameLow = juce::jlimit (0, 127, song.improFrame->lowest);
        const int frameHigh = juce::jlimit (0, 127, song.improFrame->highest);
        // If low is still above high there is no range to widen, so the frame's low is taken as it
        // is. Otherwise notes 60 to 64 with a frame of 48 to 72 give 48 to 72.
        if (low > high || frameLow < low)
            low = frameLow;
        high = std::max (high, frameHigh);
    }
    keyboardPanel.setSongRange (low, high, animate);
}

// One grid feeds both the row over the score and the grid view, so the two show the same chords.
void MainComponent::rebuildChordGrid()
{
    const auto grid = buildChordGrid (lesson.song, chordOptions);
    scoreView.chordRow.clear();
    for (const auto& cell : grid.chordChanges())
        scoreView.chordRow.emplace_back (cell.beat, cell.symbol);
    scoreView.chordRowFromGrid = true;
    scoreView.chordWriting = chordOptions.writing;
    chordGridView.grid = grid;
    chordGridView.options = chordOptions;
    scoreView.repaint();
    chordGridView.repaint();
}
} // namespace mv
