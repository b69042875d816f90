#pragma once

// Events with any number of subscribers, as the engine's multicast delegates: a subscriber is added with
// a function and gets a handle by which it is removed again. Broadcasting calls the subscribers in the
// order they were added. A subscriber may add or remove subscribers while it is called: one removed
// meanwhile is not called any more, one added meanwhile is called from the next broadcast on.
//
// Game-thread objects: an event and its subscribers are used from one thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Varnoth::Platform
{

// Names one subscription; an empty handle names none.
class FDelegateHandle
{
  public:
    FDelegateHandle() = default;

    bool IsValid() const noexcept { return Id != 0; }
    void Reset() noexcept { Id = 0; }

    friend bool operator==(const FDelegateHandle&, const FDelegateHandle&) = default;

  private:
    template <class... TArgs> friend class TMulticastDelegate;
    explicit FDelegateHandle(std::uint64_t id) noexcept : Id(id) {}

    std::uint64_t Id = 0;
};

template <class... TArgs> class TMulticastDelegate
{
  public:
    using FHandler = std::function<void(TArgs...)>;

    FDelegateHandle Add(FHandler handler)
    {
        const std::uint64_t id = NextId++;
        Subscribers.push_back(std::make_shared<FSubscriber>(FSubscriber{id, std::move(handler), false}));
        return FDelegateHandle(id);
    }

    // True when the handle named a subscription of this event; the handle is emptied either way.
    bool Remove(FDelegateHandle& handle)
    {
        const std::uint64_t id = handle.Id;
        handle.Reset();
        for (auto at = Subscribers.begin(); at != Subscribers.end(); ++at)
            if ((*at)->Id == id)
            {
                (*at)->Removed = true;
                Subscribers.erase(at);
                return true;
            }
        return false;
    }

    void Clear()
    {
        for (const std::shared_ptr<FSubscriber>& subscriber : Subscribers)
            subscriber->Removed = true;
        Subscribers.clear();
    }

    bool IsBound() const noexcept { return !Subscribers.empty(); }

    void Broadcast(TArgs... args) const
    {
        // The subscribers of the moment; each is asked again before it is called, as an earlier one may
        // have removed it.
        const std::vector<std::shared_ptr<FSubscriber>> current = Subscribers;
        for (const std::shared_ptr<FSubscriber>& subscriber : current)
            if (!subscriber->Removed && subscriber->Handler)
                subscriber->Handler(args...);
    }

  private:
    struct FSubscriber
    {
        std::uint64_t Id;
        FHandler Handler;
        bool Removed;
    };

    std::vector<std::shared_ptr<FSubscriber>> Subscribers;
    std::uint64_t NextId = 1;
};

using FSimpleMulticastDelegate = TMulticastDelegate<>;

} // namespace Varnoth::Platform
