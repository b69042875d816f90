/*
 * Keeps the pre-processors sorted by type and offers each event to them from the front until one
 * returns true. The chain holds plain pointers, so a pre-processor must unregister before it is
 * destroyed. The pad ports' pre-processor passes its events on to FPadPorts and turns the results
 * into the chain's yes or no.
 */
#include "platform/InputPreprocessors.h"

#include <algorithm>

namespace Varnoth
{

void FInputPreprocessorChain::Register(IInputPreprocessor& processor, int type)
{
    // upper_bound finds the place after the entries of equal type: with types 5, 6, 6 present, a
    // new 6 goes last and a new 5 goes second.
    const auto at = std::upper_bound(Entries.begin(), Entries.end(), type,
                                     [](int t, const FEntry& entry) { return t < entry.Type; });
    Entries.insert(at, {&processor, type});
}

void FInputPreprocessorChain::Unregister(IInputPreprocessor& processor)
{
    std::erase_if(Entries, [&](const FEntry& entry) { return entry.Processor == &processor; });
}

bool FInputPreprocessorChain::KeyDown(std::string_view key, std::int32_t device, bool repeat)
{
    // A handler must not register or unregister from here, as both change the vector being walked.
    for (const FEntry& entry : Entries)
        if (entry.Processor->HandleKeyDown(key, device, repeat))
            return true;
    return false;
}

bool FInputPreprocessorChain::KeyUp(std::string_view key, std::int32_t device)
{
    for (const FEntry& entry : Entries)
        if (entry.Processor->HandleKeyUp(key, device))
            return true;
    return false;
}

bool FInputPreprocessorChain::Analog(std::string_view key, std::int32_t device, float value)
{
    for (const FEntry& entry : Entries)
        if (entry.Processor->HandleAnalog(key, device, value))
            return true;
    return false;
}

bool FInputPreprocessorChain::MouseMove(float deltaX, float deltaY)
{
    for (const FEntry& entry : Entries)
        if (entry.Processor->HandleMouseMove(deltaX, deltaY))
            return true;
    return false;
}

bool FInputPreprocessorChain::MouseButtonDown(std::string_view key, std::int32_t device, bool fromTouch)
{
    for (const FEntry& entry : Entries)
        if (entry.Processor->HandleMouseButtonDown(key, device, fromTouch))
            return true;
    return false;
}

bool FInputPreprocessorChain::MouseWheel(float delta, bool gesture, bool fromTouch)
{
    for (const FEntry& entry : Entries)
        if (entry.Processor->HandleMouseWheel(delta, gesture, fromTouch))
            return true;
    return false;
}

bool FPadPortsPreprocessor::Finish(const FPortEventResult& result, std::int32_t device)
{
    // The claim's callback runs before the chain learns whether the event was consumed, and an
    // empty callback is skipped.
    if (result.Claimed && OnClaim)
        OnClaim(device);
    return result.Consumed;
}

bool FPadPortsPreprocessor::HandleKeyDown(std::string_view key, std::int32_t device, bool repeat)
{
    return Finish(Ports.OnKeyDown(key, device, repeat), device);
}

bool FPadPortsPreprocessor::HandleKeyUp(std::string_view key, std::int32_t device)
{
    return Finish(Ports.OnKeyUp(key, device), device);
}

bool FPadPortsPreprocessor::HandleAnalog(std::string_view key, std::int32_t device, float value)
{
    // Only Consumed is read here, so an axis event does not run the claim callback.
    return Ports.OnAnalog(key, device, value).Consumed;
}

} // namespace Varnoth
