#pragma once

/** Values kept by key in two generations of at most `capacity` entries each: when the newer
    one is full it becomes the older one and the previous older one is dropped, and a hit in
    the older one moves back to the newer. Values asked for on every frame therefore stay while
    values no longer asked for leave, with no bookkeeping per hit.

    Any thread (one lock). Values are immutable once made and shared with the callers. A value
    is made outside the lock: another thread may make the same one meanwhile, and the second
    one made simply replaces the first. */

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace mv::text
{
template <typename Key, typename Value, typename Hash>
class TwoGenerationCache
{
public:
    explicit TwoGenerationCache (size_t capacityOfEachGeneration)
        : capacity (capacityOfEachGeneration)
    {
    }

    /** The value kept for the key, made by `make()` when it is not there. */
    template <typename Make>
    std::shared_ptr<const Value> find (const Key& key, Make&& make)
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            if (const auto found = newer.find (key); found != newer.end())
                return found->second;
            if (const auto found = older.find (key); found != older.end())
            {
                auto entry = found->second;
                older.erase (found);
                newer.emplace (key, entry);
                return entry;
            }
        }

        auto entry = std::make_shared<const Value> (make());

        std::lock_guard<std::mutex> guard (lock);
        ++made;
        if (newer.size() >= capacity)
        {
            older = std::move (newer);
            newer = Map();
        }
        newer[key] = entry;
        return entry;
    }

    /** Values made so far (misses). */
    size_t valuesMade() const
    {
        std::lock_guard<std::mutex> guard (lock);
        return made;
    }

    void clear()
    {
        std::lock_guard<std::mutex> guard (lock);
        newer.clear();
        older.clear();
    }

private:
    using Map = std::unordered_map<Key, std::shared_ptr<const Value>, Hash>;

    const size_t capacity;
    mutable std::mutex lock;
    Map newer, older;
    size_t made = 0;
};
} // namespace mv::text
