#pragma once

/** Voice stealing shared by the piano engines: the index of the oldest voice (smallest `age`)
    among the first `count` that meet a condition, or -1. Allocation-free; audio thread. */
namespace mv
{
template <typename Voices, typename Condition>
int oldestVoiceWhere (const Voices& voices, int count, Condition&& condition) noexcept
{
    int best = -1;
    for (int i = 0; i < count; ++i)
    {
        const auto& v = voices[(size_t) i];
        if (condition (v) && (best < 0 || v.age < voices[(size_t) best].age))
            best = i;
    }
    return best;
}
} // namespace mv
