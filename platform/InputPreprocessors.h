#pragma once

// The chain of input pre-processors that see every key and axis event before the player does, in the
// order of their registration type (lower first, then in registration order); the first that consumes
// an event stops it. The pad ports register with type 5, so that port 2's gamepad is taken away before
// the key listener and device use (type 6) see it.

#include "core/input/PadPorts.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace Varnoth
{

class IInputPreprocessor
{
  public:
    virtual ~IInputPreprocessor() = default;
    // True when the event stops here.
    virtual bool HandleKeyDown(std::string_view, std::int32_t, bool) { return false; }
    virtual bool HandleKeyUp(std::string_view, std::int32_t) { return false; }
    virtual bool HandleAnalog(std::string_view, std::int32_t, float) { return false; }
    // The pointer moved by so many pixels (right and down positive).
    virtual bool HandleMouseMove(float, float) { return false; }
    // A mouse button's key ("LeftMouseButton"...); `fromTouch` for a press that a touch stands for.
    virtual bool HandleMouseButtonDown(std::string_view, std::int32_t, bool) { return false; }
    // The wheel turned by the delta (positive up); a gesture or a touch scroll is flagged.
    virtual bool HandleMouseWheel(float, bool, bool) { return false; }
};

inline constexpr int PadPortsPreprocessorType = 5;
inline constexpr int DefaultPreprocessorType = 6;

class FInputPreprocessorChain
{
  public:
    void Register(IInputPreprocessor& processor, int type = DefaultPreprocessorType);
    void Unregister(IInputPreprocessor& processor);
    // Each returns whether a pre-processor consumed the event.
    bool KeyDown(std::string_view key, std::int32_t device, bool repeat);
    bool KeyUp(std::string_view key, std::int32_t device);
    bool Analog(std::string_view key, std::int32_t device, float value);
    bool MouseMove(float deltaX, float deltaY);
    bool MouseButtonDown(std::string_view key, std::int32_t device, bool fromTouch);
    bool MouseWheel(float delta, bool gesture, bool fromTouch);

  private:
    struct FEntry
    {
        IInputPreprocessor* Processor;
        int Type;
    };
    std::vector<FEntry> Entries;
};

// The pad ports' pre-processor: a key that makes its device claim port 2 has the claim's follow-up
// (the key listener drops the device's keys, the player flushes its pressed keys) run by the callback.
class FPadPortsPreprocessor final : public IInputPreprocessor
{
  public:
    FPadPortsPreprocessor(FPadPorts& ports, std::function<void(std::int32_t device)> onClaim)
        : Ports(ports), OnClaim(std::move(onClaim))
    {
    }
    bool HandleKeyDown(std::string_view key, std::int32_t device, bool repeat) override;
    bool HandleKeyUp(std::string_view key, std::int32_t device) override;
    bool HandleAnalog(std::string_view key, std::int32_t device, float value) override;

  private:
    bool Finish(const FPortEventResult& result, std::int32_t device);
    FPadPorts& Ports;
    std::function<void(std::int32_t)> OnClaim;
};

} // namespace Varnoth
