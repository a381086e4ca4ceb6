/*
 * Turns command-line words into a picture of a tour step or of the offer. snapshot reads the
 * words, finds the tour, and chooses the host window by the tour's host value: the main screen it
 * was given, or a browser or review built on the spot. prepareTourSnapshot then starts the tour
 * there and steps forward, and render paints the host with the overlay on top. The import review
 * gets a fixed result, whose drawing and notes are built separately and have to be kept matching
 * by hand.
 */
#include "TourSnapshot.h"

#include "i18n/Translation.h"
#include "library/Library.h"
#include "library/LibraryBrowser.h"
#include "recognition/review/ImportReview.h"

namespace mv::tutorial
{
namespace
{
/** The word after option with one pair of surrounding quotes removed; fallback when the option
    is absent or last. */
juce::String wordAfter (const juce::StringArray& words, const char* option, const juce::String& fallback)
{
    const int index = words.indexOf (option);
    if (index < 0 || index + 1 >= words.size())
        return fallback;
    auto word = words[index + 1];
    const auto first = word[0];
    // The length test keeps a lone quote mark from being taken for a pair. Both ends must be the
    // same mark: 't2' becomes t2, while 't2" stays as it is.
    if (word.length() >= 2 && (first == '"' || first == '\'') && word.getLastCharacter() == first)
        word = word.substring (1, word.length() - 1);
    return word;
}

// Paints the component and its children without needing a window, so the browser and review below
// can be drawn though they are never put on the desktop.
juce::Image render (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

juce::Image sampleSystemPicture()
{
    juce::Image picture (juce::Image::RGB, 1100, 220, false);
    juce::Graphics g (picture);
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    for (int staffTop : { 30, 130 })
        for (int line = 0; line < 5; ++line)
            g.fillRect (20, staffTop + 10 * line, 1060, 1);
    for (int i = 0; i < 8; ++i)
    {
        const float x = (float) (80 + 120 * i);
        // Lines are 10 pixels apart, so 5 pixels is one staff position. The upper heads climb (y
        // 52, 47, 42, 37, then again) as the right hand's pitches rise, and the lower heads sink
        // (162, 167, 172) as the left hand's fall.
        g.fillEllipse (x, (float) (52 - 5 * (i % 4)), 12.0f, 9.0f);
        g.fillEllipse (x, (float) (162 + 5 * (i % 3)), 12.0f, 9.0f);
    }
    return picture;
}

std::vector<SongNote> sampleSystemNotes()
{
    std::vector<SongNote> notes;
    for (int i = 0; i < 8; ++i)
    {
        SongNote right;
        right.start = i;
        right.length = 1.0;
        // Gives 60, 62, 64, 66 twice over. The left hand runs 48, 46, 44 and repeats after three,
        // so the two patterns drift apart just as the drawn heads do.
        right.pitch = 60 + 2 * (i % 4);
        right.hand = 0;
        notes.push_back (right);

        SongNote left = right;
        left.pitch = 48 - 2 * (i % 3);
        left.hand = 1;
        notes.push_back (left);
    }
    return notes;
}
} // namespace

OmrResult sampleImportResult()
{
    OmrResult result;
    result.source = OmrSource::printed;
    // The sample stands for the learner's own score: its title is a word of the UI language.
    result.song.title = i18n::translate (MV_TRANSLATABLE ("Exemple"));

    const auto picture = sampleSystemPicture();
    const auto notes = sampleSystemNotes();
    // The tops place the 220-pixel systems at y 60 to 280 and 320 to 540, so they do not overlap.
    // Both share the pixels of one picture, since copying a juce::Image does not duplicate them.
    for (const int top : { 60, 320 })
    {
        FoundSystem system;
        system.page = 0;
        system.area = { 40, top, 1100, 220 };
        system.image = picture;
        system.song.title = result.song.title;
        system.song.notes = notes;
        result.systems.push_back (std::move (system));
    }

    result.song.notes = notes;
    for (auto note : notes)
    {
        note.start += 8.0;
        result.song.notes.push_back (note);
    }
    return result;
}

bool isTourSnapshot (const juce::StringArray& words)
{
    // Whole words are compared, so "--tour-offer" does not count as "--tour", and "--tour-step"
    // alone asks for no snapshot.
    return words.contains ("--tour") || words.contains ("--tour-offer");
}

TourShot readTourWords (const juce::StringArray& words)
{
    TourShot shot;
    shot.offer = words.contains ("--tour-offer");
    shot.tourId = wordAfter (words, "--tour", "t1");
    shot.step = juce::jmax (1, wordAfter (words, "--tour-step", "1").getIntValue());
    return shot;
}

Overlay* prepareTourSnapshot (Controller& controller, juce::Component& host, const Tour& tour, int step)
{
    auto* overlay = controller.startTourOn (host, tour);
    auto& runner = overlay->getRunner();
    // The tour already stands on its first available step, so step 3 takes two calls to next. The
    // state test stops the loop once the tour has ended.
    for (int i = 1; i < step && runner.getState() == Runner::Outcome::running; ++i)
        runner.next();
    // No message loop runs to fire the overlay's timer, so the spotlight has to be placed by hand
    // before the picture is taken.
    overlay->followTarget();
    return overlay;
}

juce::Image snapshot (juce::Component& mainScreen, Controller& controller, const juce::StringArray& words)
{
    const auto shot = readTourWords (words);
    if (shot.offer)
    {
        controller.offerOn (mainScreen);
        return render (mainScreen);
    }

    const auto* tour = findTour (shot.tourId);
    if (tour == nullptr)
        return {};

    switch (tour->host)
    {
        case Host::mainScreen:
            prepareTourSnapshot (controller, mainScreen, *tour, shot.step);
            return render (mainScreen);

        case Host::libraryBrowser:
        {
            Library library;
            juce::String error;
            if (!Library::load (libraryFolder(), library, error))
            {
                // A failed load still gives a picture: whatever was partly read is dropped and the
                // browser shows an empty library on the same folder.
                library = Library();
                library.folder = libraryFolder();
            }
            LibraryBrowser browser (library, [] (int, bool, std::vector<int>) {});
            // The size comes before the tour, because the spotlight is computed from controls
            // already laid out, and the snapshot covers exactly these bounds.
            browser.setSize (980, 680);
            prepareTourSnapshot (controller, browser, *tour, shot.step);
            return render (browser);
        }

        case Host::importReview:
        {
            ImportReview review (
                sampleImportResult(), [] (Song) {}, [] {});
            review.setSize (980, 720);
            prepareTourSnapshot (controller, review, *tour, shot.step);
            return render (review);
        }
    }
    return {};
}
} // namespace mv::tutorial
