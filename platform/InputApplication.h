#pragma once

// The engine's application layer as the input subsystems reach it: the input pre-processor chain, the
// application's activation changes, the input-device mapper and the first player controller's key
// input. The program makes one for as long as it runs (a test makes its own); while none exists the
// input subsystems register nothing, as the engine's do when the process has no application. Game
// thread only.

#include "core/input/KeyListener.h"
#include "platform/InputDeviceMapper.h"
#include "platform/InputPreprocessors.h"
#include "platform/MulticastDelegate.h"

#include <cstdint>
#include <string_view>

namespace Varnoth
{

// The first player controller's key input: a key event as the player controller takes it.
class IPlayerKeyInput
{
  public:
    virtual ~IPlayerKeyInput() = default;
    virtual void InputKey(std::string_view key, std::int32_t device, EKeyEventKind kind, float amount) = 0;
};

class FInputApplication
{
  public:
    // Becomes the process's application until it goes; a second one while the first lives is not the
    // current one (Get keeps answering the first).
    FInputApplication();
    ~FInputApplication();
    FInputApplication(const FInputApplication&) = delete;
    FInputApplication& operator=(const FInputApplication&) = delete;

    // The process's application, or null when there is none.
    static FInputApplication* Get() noexcept;

    // Broadcasts the change (whether the application is now active) when it is one.
    void SetActive(bool active);
    bool IsActive() const noexcept { return Active; }

    FInputPreprocessorChain Preprocessors;
    FInputDeviceMapper DeviceMapper;
    Platform::TMulticastDelegate<bool> ActivationChanged;
    // Player 1's key input; null while player 1 does not exist or takes no input.
    IPlayerKeyInput* PlayerKeys = nullptr;

  private:
    bool Active = true;
};

} // namespace Varnoth
