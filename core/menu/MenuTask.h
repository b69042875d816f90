#pragma once

// Menu flows as C++20 coroutines. A menu screen is straight-line code that waits for the next frame
// (co_await AwaitMenuFrame{menu}), for a sub-screen (co_await its task) or ends the menu with an error
// (co_await menu.SetError(text)). A flow is an FMenuTask: started lazily, its frame carved out of the
// owning menu's 64 KiB arena and given back in the reverse order (last in, first out), never from the
// general heap. Awaiting a task passes control to it by symmetric transfer and it passes control back
// the same way when it ends, so chains of screens never grow the machine stack. An exception that leaves
// a flow, or a flow that does not fit the arena, ends the program.
//
// A flow may hand a value to the flow that awaits it: a TMenuTask<T> ends with `co_return value;` and
// `co_await task` gives that value. FMenuTask is the flow without a value (TMenuTask<void>).
//
// The arena is last in first out: a holder that still holds a flow is Reset before a new flow is made
// for it (`task = Ramp()` over a held flow would make the new frame above the old one and then give the
// old one back out of order, which ends the program).
//
// The owner of a flow is the coroutine's first parameter: the menu itself (a member coroutine of a menu
// kind, or a free function taking FMenuBase& first), or an object that names its menu through a member
// `FMenuBase& OwnerMenu()`.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

namespace Varnoth
{

class FMenuBase;

// Ends the program: an exception left a menu flow.
[[noreturn]] void AbortMenuCoroutine() noexcept;

// The header in front of every flow's frame in the arena: its first 8 bytes link the block to its menu.
inline constexpr std::size_t MenuTaskHeaderBytes = 16;
inline constexpr std::size_t MenuArenaBytes = 65536;
inline constexpr std::size_t MenuArenaAlignment = 32;

// The arena block of a frame of `frameSize` bytes: the frame and its header, rounded up to 16 bytes.
constexpr std::size_t MenuTaskBlockBytes(std::size_t frameSize) noexcept
{
    return (frameSize + 31) & ~std::size_t{15};
}

template <class TOwner> FMenuBase& MenuOfOwner(TOwner& owner) noexcept
{
    if constexpr (std::is_base_of_v<FMenuBase, TOwner>)
        return owner;
    else
        return owner.OwnerMenu();
}

// A flow's frame from its menu's arena (FMenuBase::AllocateTaskFrame), and its release through the
// arena link in the block's header.
void* AllocateMenuTaskFrame(FMenuBase& menu, std::size_t size);
void ReleaseMenuTaskFrame(void* frame, std::size_t size) noexcept;

namespace MenuTaskDetail
{

// What every flow's promise holds whatever its value: the allocation in the arena, the lazy start and
// the hand-over to the awaiting flow at the end.
struct FPromiseBase
{
    // The flow to resume when this one ends; the no-op coroutine when nobody awaits it.
    std::coroutine_handle<> Continuation = std::noop_coroutine();

    template <class TOwner, class... TArgs>
    static void* operator new(std::size_t size, TOwner& owner, TArgs&...)
    {
        return AllocateMenuTaskFrame(MenuOfOwner(owner), size);
    }
    static void operator delete(void* frame, std::size_t size) noexcept { ReleaseMenuTaskFrame(frame, size); }

    std::suspend_always initial_suspend() const noexcept { return {}; }
    struct FFinalAwaiter
    {
        bool await_ready() const noexcept { return false; }
        template <class TPromise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<TPromise> ending) const noexcept
        {
            return ending.promise().Continuation;
        }
        void await_resume() const noexcept {}
    };
    FFinalAwaiter final_suspend() const noexcept { return {}; }
    [[noreturn]] void unhandled_exception() const noexcept { AbortMenuCoroutine(); }
};

template <class T> struct FPromiseValue : FPromiseBase
{
    std::optional<T> Value;

    template <class U = T>
    requires std::is_constructible_v<T, U&&>
    void return_value(U&& value) noexcept(std::is_nothrow_constructible_v<T, U&&>)
    {
        Value.emplace(std::forward<U>(value));
    }
};

template <> struct FPromiseValue<void> : FPromiseBase
{
    void return_void() const noexcept {}
};

} // namespace MenuTaskDetail

template <class T = void> class TMenuTask
{
  public:
    struct promise_type;
    using FHandle = std::coroutine_handle<promise_type>;

    TMenuTask() noexcept = default;
    explicit TMenuTask(FHandle handle) noexcept : Handle(handle) {}
    TMenuTask(TMenuTask&& other) noexcept : Handle(std::exchange(other.Handle, {})) {}
    TMenuTask& operator=(TMenuTask&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            Handle = std::exchange(other.Handle, {});
        }
        return *this;
    }
    TMenuTask(const TMenuTask&) = delete;
    TMenuTask& operator=(const TMenuTask&) = delete;
    ~TMenuTask() { Reset(); }

    bool Empty() const noexcept { return !Handle; }
    // The flow has run to its end.
    bool Done() const noexcept { return Handle && Handle.done(); }
    // Runs the flow until it next waits (the host's first step of the main flow).
    void Resume() const
    {
        if (Handle && !Handle.done())
            Handle.resume();
    }
    FHandle GetHandle() const noexcept { return Handle; }
    // Destroys the frame now (its bytes go back to the arena).
    void Reset() noexcept
    {
        if (Handle)
            std::exchange(Handle, {}).destroy();
    }

    // Awaiting a task: control passes to it at once and comes back when it ends, with its value.
    struct FAwaiter
    {
        FHandle Task;
        bool await_ready() const noexcept { return !Task || Task.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> waiting) noexcept
        {
            Task.promise().Continuation = waiting;
            return Task;
        }
        T await_resume() const
        {
            if constexpr (!std::is_void_v<T>)
            {
                // An empty task has no value to give: a fault of the flow's code, not of game data.
                if (!Task || !Task.promise().Value)
                    AbortMenuCoroutine();
                return std::move(*Task.promise().Value);
            }
        }
    };
    FAwaiter operator co_await() const& noexcept { return {Handle}; }

    struct promise_type : MenuTaskDetail::FPromiseValue<T>
    {
        TMenuTask get_return_object() noexcept { return TMenuTask(FHandle::from_promise(*this)); }
    };

  private:
    FHandle Handle;
};

using FMenuTask = TMenuTask<void>;

// Waits for the next frame: the flow is stored as the menu's continuation and the menu's frame step
// runs (FMenuBase::YieldFrame).
struct AwaitMenuFrame
{
    FMenuBase* Menu = nullptr;

    explicit AwaitMenuFrame(FMenuBase& menu) noexcept : Menu(&menu) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const;
    void await_resume() const noexcept {}
};

} // namespace Varnoth
