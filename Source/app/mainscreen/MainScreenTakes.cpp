// The main screen's takes: recording what the learner plays, keeping the three best takes of
// each song, the "Mes prises" menu and playing a kept take back.

#include "MainComponent.h"
#include "TakesMenu.h"
#include "i18n/Translation.h"
#include "platform/SystemOpener.h"
#include "practice/takes/Folders.h"
#include "practice/takes/Saving.h"
#include "song/luam/Reader.h"

namespace mv
{
namespace
{
// Records the learner's keys during a lesson, saves the finished attempt with its score, and
// offers the kept takes in a menu that can play them back. Key events pass through recordTakeEvent
// into takeRecorder, and saveFinishedTake turns them into a song for saveTake. A take chosen in
// the menu is opened as one more entry of songs. takeSongs maps its index to the song it was
// played from, which keeps a playback from being recorded or saved as a new take and lets the menu
// still list the original song's takes.
void showTakesWarning (MainComponent& screen, const juce::String& message)
{
    const auto title = i18n::translate ("Mes prises");
    if (screen.warningBox)
    {
        screen.warningBox (title, message);
        return;
    }
    // Without a display no box can open (the framework would crash looking for one).
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, {},
                                            &screen);
}

constexpr juce::uint32 takeNoticeMs = 8000;
} // namespace

// A reset is noticed late, by comparing the lesson's revision with the last one seen, so recording
// and saving both call this before they touch the recorder.
void MainComponent::followLessonResets()
{
    // Whatever rewound the lesson (a new mode, other hands, another judging, a restart), the
    // attempt the recorder heard is over: its keys must not mix into the next take, and the
    // next take may be kept again.
    if (takeRevision == lesson.songRevision)
        return;
    takeRevision = lesson.songRevision;
    takeRecorder.clear();
    takeFinished = false;
}

void MainComponent::recordTakeEvent (const NoteEvent& event)
{
    followLessonResets();
    if (event.expression)
        return;
    const int current = songBox.getSelectedId() - 1;
    const bool recordable = playing && lesson.mode != Lesson::listenMode && !takeSongs.contains (current);
    const double beat = lesson.elapsedBeats;

    if (event.sustain)
    {
        // A release is always kept, so that a pedal pressed before a stop comes up again.
        if (recordable || !event.on)
            takeRecorder.pedal (event.on, beat);
        return;
    }
    // Releases pass even when recording is not allowed, so a key held while playing stops still
    // gets its end.
    if (!event.on)
    {
        takeRecorder.noteOff (event.note, beat);
        return;
    }
    if (!recordable)
        return;

    // The hand is found in order of certainty: the pedalboard, then an expected note of the same
    // pitch, then the only hand being practised. Failing these, the keyboard is divided at middle
    // C: 59 goes to the left hand (1), 60 to the right (0).
    int hand = -1;
    if (event.pedalboard)
        hand = 2;
    else
    {
        for (const auto& expected : lesson.expectedNotes())
            if (expected.pitch == event.note && expected.hand != 2)
            {
                hand = expected.hand;
                break;
            }
        if (hand < 0)
        {
            if (lesson.hands == Lesson::practiseRightHand)
                hand = 0;
            else if (lesson.hands == Lesson::practiseLeftHand)
                hand = 1;
            else
                hand = event.note < 60 ? 1 : 0;
        }
    }
    takeRecorder.noteOn (event.note, beat, hand);
}

void MainComponent::saveFinishedTake()
{
    followLessonResets();
    const int current = songBox.getSelectedId() - 1;
    if (takeFinished || !interactive || lesson.mode == Lesson::listenMode || takeSongs.contains (current)
        || takeRecorder.noteCount() == 0)
        return;
    // Set before saving, so a second call for the same attempt does nothing, even if the save
    // failed. A lesson reset or a newly loaded song clears it.
    takeFinished = true;

    const int score = juce::jlimit (0, 100, takeResult().percent);
    const auto take =
        takeRecorder.toSong (lesson.song, lesson.speed, lesson.song.beatsPerBar(), lesson.elapsedBeats);
    juce::String error;
    const int rank = saveTake (takesFolder, lesson.song, take, score, juce::Time::getCurrentTime(), error);

    juce::String text;
    // The error is tested before the rank, which counts from 0 and is negative for a take that was
    // not kept: rank 0 reads as "n° 1".
    if (error.isNotEmpty())
        text = i18n::translate ("Prise non enregistrée : ") + error;
    else if (rank < 0)
        text = i18n::translateWithArgs ("Prise non gardée : tes 3 meilleures restent devant (%1 %)",
                                        { juce::String (score) });
    else
        text = i18n::translateWithArgs ("Prise gardée : n° %1 de tes 3 meilleures (%2 %)",
                                        { juce::String (rank + 1), juce::String (score) });
    takeNotice = { text, noticeNow() + takeNoticeMs };
    updateStatus();
}

// While a take is selected this gives the song it came from: if song 14 is a take of song 3, the
// result is 3. With nothing selected the id is 0, the index -1, and so is the result.
int MainComponent::takesReferenceSong() const
{
    const int current = songBox.getSelectedId() - 1;
    const auto take = takeSongs.find (current);
    const int reference = take != takeSongs.end() ? take->second : current;
    return reference >= 0 && reference < (int) songs.size() ? reference : -1;
}

MainComponent::TakesMenuState MainComponent::takesMenu() const
{
    TakesMenuState state;
    state.songIndex = takesReferenceSong();
    if (state.songIndex < 0)
        return state;
    const auto& song = songs[(size_t) state.songIndex];
    state.takes = readSongTakes (takesFolder, song);
    state.menu = buildTakesMenu (shownSongTitle (state.songIndex), state.takes,
                                 songBox.getSelectedId() - 1 != state.songIndex);
    return state;
}

void MainComponent::showTakesMenu()
{
    auto state = takesMenu();
    if (state.songIndex < 0)
        return;
    // The menu answers later, when the screen may be gone or the takes on disk may have changed.
    // The callback therefore holds a safe pointer and its own copy of the list, so that an item id
    // still means the row the learner saw. A result of 0 is a dismissed menu.
    state.menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&takesButton),
                              [safe = juce::Component::SafePointer<MainComponent> (this), takes = state.takes,
                               reference = state.songIndex] (int result)
                              {
                                  if (safe != nullptr && result != 0)
                                      safe->handleTakesMenuChoice (result, takes, reference);
                              });
}

void MainComponent::handleTakesMenuChoice (int itemId, const std::vector<TakeIndexEntry>& takes,
                                           int songIndex)
{
    if (songIndex < 0 || songIndex >= (int) songs.size())
        return;
    if (itemId == takesMenuBackToSong)
    {
        // openTake left the lesson in listening mode, so the remembered practice mode is put back
        // once the song is loaded.
        selectSong (songIndex);
        setPlayMode (playMode);
    }
    else if (itemId == takesMenuOpenFolder)
    {
        // Without a folder for this song the common takes folder is opened instead, and created if
        // needed.
        auto folder = songTakesFolder (takesFolder, songs[(size_t) songIndex]);
        if (!folder.isDirectory())
            folder = takesFolder;
        if (!folder.isDirectory() && !folder.createDirectory())
        {
            showTakesWarning (*this,
                              i18n::translateWithArgs ("Impossible de créer le dossier des prises : %1",
                                                       { folder.getFullPathName() }));
            return;
        }
        if (!openWithSystem (folder.getFullPathName()))
            showTakesWarning (*this, i18n::translateWithArgs (
                                         "Impossible d'ouvrir le gestionnaire de fichiers (xdg-open est "
                                         "introuvable). Tes prises sont dans : %1",
                                         { folder.getFullPathName() }));
    }
    else if (itemId >= 1 && itemId <= (int) takes.size())
        openTake (takes[(size_t) itemId - 1], songIndex);
}

void MainComponent::openTake (const TakeIndexEntry& take, int songIndex)
{
    if (songIndex < 0 || songIndex >= (int) songs.size())
        return;
    const auto path = take.file.getFullPathName();
    // A take already opened on this screen is selected again rather than read and listed a second
    // time.
    if (const auto opened = openedTakes.find (path); opened != openedTakes.end())
        selectSong (opened->second);
    else
    {
        Song song;
        juce::String error;
        if (!readLuamFile (take.file, song, error))
        {
            showTakesWarning (*this, error);
            return;
        }
        // This refers into songs, which openSong may reallocate when it appends, so it must not be
        // used after that call.
        const auto& reference = songs[(size_t) songIndex];
        song.title =
            i18n::translateWithArgs ("Ma prise : %1 (%2 %)", { reference.title, juce::String (take.score) });
        song.id = reference.id;
        // The index openSong is about to fill; both maps are set first, so the song is known as a
        // take by the time it is selected.
        const int index = (int) songs.size();
        takeSongs[index] = songIndex;
        openedTakes[path] = index;
        openSong (song, false);
    }

    // Played back in listening mode; the practice mode the learner chose stays remembered.
    setPlaying (false);
    modeBox.setSelectedId (Lesson::listenMode + 1, juce::dontSendNotification);
    lesson.setMode (Lesson::listenMode);
    updateLoopFlag();
    updateModeBoxes();
    updateStatus();
    // Playing starts last, once the lesson is in listening mode, after the selection above has
    // loaded the take and stopped playback.
    setPlaying (true);
}
} // namespace mv
