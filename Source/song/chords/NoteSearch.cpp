#include "NoteSearch.h"

#include <algorithm>
#include <array>

namespace mv
{
std::vector<SongNote>::const_iterator firstNoteFrom (const std::vector<SongNote>& notes, double start)
{
    struct Place
    {
        const SongNote* list = nullptr;
        size_t size = 0, at = 0;
    };
    // A place for each of the few lists searched in turn (a song's notes, those outside its key).
    thread_local std::array<Place, 4> places;
    thread_local size_t nextPlace = 0;
    const auto size = notes.size();
    auto* slot = std::find_if (places.begin(), places.end(),
                               [&] (const Place& p) { return p.list == notes.data() && p.size == size; });
    if (slot == places.end())
    {
        slot = &places[nextPlace];
        nextPlace = (nextPlace + 1) % places.size();
        *slot = { notes.data(), size, size / 2 };
    }
    auto& last = *slot;
    if (last.at > size)
        last.at = size / 2;

    // Steps doubling from the last place until the answer is bracketed, then halving.
    const auto before = [&] (size_t i) { return notes[i].start < start; };
    size_t low = 0, high = size; // the answer lies in [low, high]
    const auto at = last.at;
    if (at < size && before (at))
    {
        low = at + 1;
        for (size_t step = 1; low + step - 1 < size; step *= 2)
        {
            if (!before (low + step - 1))
            {
                high = low + step - 1;
                break;
            }
            low += step;
        }
    }
    else
    {
        high = at;
        for (size_t step = 1; high > 0; step *= 2)
        {
            const auto probe = high >= step ? high - step : 0;
            if (before (probe))
            {
                low = probe + 1;
                break;
            }
            high = probe;
        }
    }
    const auto found =
        std::lower_bound (notes.begin() + (std::ptrdiff_t) low, notes.begin() + (std::ptrdiff_t) high, start,
                          [] (const SongNote& n, double s) { return n.start < s; });
    last.at = (size_t) (found - notes.begin());
    return found;
}
} // namespace mv
