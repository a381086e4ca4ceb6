/*
 * Finds the first note at or after a moment by searching outward from where the cursor's last
 * search ended. Doubling steps bracket the answer, std::lower_bound settles it inside the bracket,
 * and the result becomes the cursor's next starting place.
 */
#include "NoteSearch.h"

#include <algorithm>

namespace mv
{
std::vector<SongNote>::const_iterator firstNoteFrom (const std::vector<SongNote>& notes, double start,
                                                     NoteCursor& last)
{
    const auto size = notes.size();
    // The place may equal size, since a search can end past the last note. A stale place costs
    // only steps, as the bracket is tested against the notes themselves.
    if (last.list != notes.data() || last.size != size || last.at > size)
        last = { notes.data(), size, size / 2 };

    // Steps doubling from the last place until the answer is bracketed, then halving.
    const auto before = [&] (size_t i) { return notes[i].start < start; };
    size_t low = 0, high = size; // the answer lies in [low, high]
    const auto at = last.at;
    if (at < size && before (at))
    {
        low = at + 1;
        // From place 10 with the answer at 17, the probes are 11, 13 and 17, leaving [14, 17) to
        // halve.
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
