/*
 * Keeps the pointer to the process's current application and announces changes of its active flag.
 */
#include "platform/InputApplication.h"

namespace Varnoth
{
namespace
{
FInputApplication* Current = nullptr;
}

FInputApplication::FInputApplication()
{
    if (!Current)
        Current = this;
}

FInputApplication::~FInputApplication()
{
    // A second application was never current, so its end must leave the pointer alone.
    if (Current == this)
        Current = nullptr;
}

FInputApplication* FInputApplication::Get() noexcept
{
    return Current;
}

void FInputApplication::SetActive(bool active)
{
    if (Active == active)
        return;
    Active = active;
    ActivationChanged.Broadcast(active);
}

} // namespace Varnoth
