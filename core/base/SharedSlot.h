#pragma once

// A shared pointer that one thread may replace while other threads read it: every read gets the pointer
// held before the replacement or the one after it, and keeps what it got alive for as long as it holds
// it. Attachments of long-lived objects (a disc's external assets, mod files and movie patch) live in such
// slots, since the settings may change them while the game, an export job or the movie player reads.
//
// A mutex guards the pointer copy; it is held for a few instructions only, never while the pointee is
// used or released. (std::atomic<std::shared_ptr> would do the same, but the standard library this
// project builds with unlocks its load with relaxed ordering, which ThreadSanitizer rightly reports.)

#include <memory>
#include <mutex>
#include <utility>

namespace Varnoth
{

template <class T> class TSharedSlot
{
  public:
    TSharedSlot() = default;
    explicit TSharedSlot(std::shared_ptr<T> value) noexcept : Value(std::move(value)) {}

    // A copy holds the same pointer as the original had at the moment of copying.
    TSharedSlot(const TSharedSlot& other) : Value(other.Load()) {}
    TSharedSlot& operator=(const TSharedSlot& other)
    {
        if (this != &other)
            Store(other.Load());
        return *this;
    }

    std::shared_ptr<T> Load() const
    {
        std::lock_guard<std::mutex> lock(Mutex);
        return Value;
    }

    // Replaces the pointer; the one held before is released after the lock, so a pointee whose release
    // takes time (waits for a task, closes a file) never holds up the readers.
    void Store(std::shared_ptr<T> value)
    {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Value.swap(value);
        }
    }

  private:
    mutable std::mutex Mutex;
    std::shared_ptr<T> Value;
};

} // namespace Varnoth
