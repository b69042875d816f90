/*
 * Routes a menu coroutine's frame storage and its per-frame waits to the menu that owns it.
 */
#include "core/menu/MenuTask.h"

#include "core/menu/MenuBase.h"

#include <cstdlib>
#include <cstring>

namespace Varnoth
{

void AbortMenuCoroutine() noexcept
{
    std::abort();
}

void* AllocateMenuTaskFrame(FMenuBase& menu, std::size_t size)
{
    return menu.AllocateTaskFrame(size);
}

void ReleaseMenuTaskFrame(void* frame, std::size_t size) noexcept
{
    // The block's first 8 bytes name the menu whose arena holds it.
    FMenuBase* menu = nullptr;
    // Copying the bytes with memcpy reads the pointer without relying on the header's type or
    // alignment.
    std::memcpy(&menu, static_cast<std::byte*>(frame) - MenuTaskHeaderBytes, sizeof(menu));
    if (menu == nullptr)
        AbortMenuCoroutine();
    menu->ReleaseTaskFrame(frame, size);
}

void AwaitMenuFrame::await_suspend(std::coroutine_handle<> waiting) const
{
    // Stored before YieldFrame, so the menu already holds the flow to resume.
    Menu->Continuation = waiting;
    Menu->YieldFrame();
}

} // namespace Varnoth
