// The automatic listening sequences "À la suite" and "Au hasard": which piece plays next when
// one ends, over the song box or over a list the library browser gave.

#include "MainComponent.h"

#include <algorithm>

namespace mv
{
namespace
{
// Fisher-Yates from the back over items [first, end).
void shuffleFrom (std::vector<int>& items, size_t first, juce::Random& random)
{
    if (items.size() <= first)
        return;
    for (size_t k = items.size() - first; k >= 2; --k)
        std::swap (items[first + k - 1], items[first + (size_t) random.nextInt ((int) k)]);
}

// A sequence of library pieces gives up after this many pieces in a row failed to open.
constexpr int maxFailedPieces = 10;
} // namespace

void MainComponent::PlayOrder::start (std::vector<int> list, int current, bool shuffle, bool libraryItems,
                                      juce::Random& random)
{
    if (std::find (list.begin(), list.end(), current) == list.end())
        list.insert (list.begin(), current);
    baseOrder = std::move (list);
    fromLibrary = libraryItems;
    shuffled = shuffle;
    restart (current, random);
}

void MainComponent::PlayOrder::restart (int current, juce::Random& random)
{
    order = baseOrder;
    if (const auto at = std::find (order.begin(), order.end(), current); at != order.end())
        std::rotate (order.begin(), at, order.end());
    if (shuffled && order.size() >= 3)
        shuffleFrom (order, 1, random);
    position = 0;
}

void MainComponent::PlayOrder::advance (juce::Random& random)
{
    if (order.empty())
        return;
    if (++position < (int) order.size())
        return;

    // A new round: reshuffled, but the piece that just ended never plays again straight away.
    const int last = order.back();
    if (shuffled)
    {
        shuffleFrom (order, 0, random);
        if (order.size() >= 2 && order.front() == last)
            std::swap (order.front(), order.back());
    }
    position = 0;
}

void MainComponent::playNextPiece()
{
    if (playOrder.order.empty() || songBox.getSelectedId() != lastStartedSong + 1)
    {
        std::vector<int> all ((size_t) songs.size());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = (int) i;
        playOrder.start (std::move (all), songBox.getSelectedId() - 1, listenOrder == 3, false, random);
    }

    for (int failures = 0; failures < maxFailedPieces;)
    {
        if (playOrder.order.empty())
            return;
        playOrder.advance (random);
        const int item = playOrder.order[(size_t) playOrder.position];

        if (playOrder.fromLibrary)
        {
            if (!openLibraryPiece (item, false))
            {
                ++failures;
                continue;
            }
        }
        else
        {
            selectSong (item);
        }
        lastStartedSong = songBox.getSelectedId() - 1;
        setPlaying (true);
        return;
    }
}

void MainComponent::listenToLibraryList (int pieceIndex, bool listen, std::vector<int> pieces)
{
    setPlayMode (listen ? Lesson::listenMode : playMode);
    if (!openLibraryPiece (pieceIndex, true) || !listen)
        return;

    playOrder.start (std::move (pieces), pieceIndex, listenOrder == 3, true, random);
    lastStartedSong = songBox.getSelectedId() - 1;
    setPlaying (true);
}
} // namespace mv
