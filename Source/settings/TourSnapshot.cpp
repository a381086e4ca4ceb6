#include "TourSnapshot.h"

#include "library/Library.h"
#include "library/LibraryBrowser.h"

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
    if (word.length() >= 2 && (first == '"' || first == '\'') && word.getLastCharacter() == first)
        word = word.substring (1, word.length() - 1);
    return word;
}

juce::Image render (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }
} // namespace

bool isTourSnapshot (const juce::StringArray& words)
{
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
    for (int i = 1; i < step && runner.getState() == Runner::Outcome::running; ++i)
        runner.next();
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
                library = Library();
                library.folder = libraryFolder();
            }
            LibraryBrowser browser (library, [] (int, bool, std::vector<int>) {});
            browser.setSize (980, 680);
            prepareTourSnapshot (controller, browser, *tour, shot.step);
            return render (browser);
        }

        case Host::importReview:
            // The import review is built elsewhere; until then there is nothing to draw on.
            return {};
    }
    return {};
}
} // namespace mv::tutorial
