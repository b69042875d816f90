#pragma once

// The key listener as a game-instance subsystem: its "VarnothKeyListener" pre-processor feeds the
// listener's state (command chords, key capture, the forwarding of other users' gamepads to player 1),
// the Controls page reaches it as IKeyListener and the game screen as IKeyListenerState.

#include "core/input/KeyListener.h"
#include "core/input/PadPorts.h"
#include "platform/GameInstance.h"
#include "platform/InputPreprocessors.h"
#include "platform/MulticastDelegate.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Varnoth
{

class FInputApplication;
class UPlayerSettingsSubsystem;
class UButtonGlyphSubsystem;
class UKeyListenerSubsystem;

class FKeyListenerPreprocessor final : public IInputPreprocessor
{
  public:
    static constexpr std::string_view DebugName = "VarnothKeyListener";

    explicit FKeyListenerPreprocessor(UKeyListenerSubsystem& owner) : Owner(owner) {}
    bool HandleKeyDown(std::string_view key, std::int32_t device, bool repeat) override;
    bool HandleKeyUp(std::string_view key, std::int32_t device) override;
    bool HandleAnalog(std::string_view key, std::int32_t device, float value) override;
    bool HandleMouseMove(float deltaX, float deltaY) override;
    bool HandleMouseButtonDown(std::string_view key, std::int32_t device, bool fromTouch) override;
    bool HandleMouseWheel(float delta, bool gesture, bool fromTouch) override;

  private:
    UKeyListenerSubsystem& Owner;
};

class UKeyListenerSubsystem final : public Platform::UGameInstanceSubsystem,
                                    public IKeyListener,
                                    public IKeyListenerState
{
  public:
    void Initialize(Platform::FSubsystemCollectionBase& collection) override;
    void Deinitialize() override;

    // The Controls page's listener.
    void SetListening(bool listen, bool allowCombinations) override;
    bool PopEvent(FListenedKey& key) override;
    bool UsingController() const override;
    std::uint8_t GlyphFamily() const override;

    // The game screen's view of it.
    std::vector<int> TakePendingCommands() override;
    bool IsCapturing() const override { return State.Listening; }
    bool WaitForRelease() const override { return State.WaitForRelease; }
    void SetWaitForRelease(bool wait) override { State.WaitForRelease = wait; }
    void ClearTouchChord() override { State.TouchChord = 0; }

    // The device's keys dropped (it disconnected, or claimed port 2).
    void ReleaseHeldKey(std::int32_t device) { State.ReleaseHeldKey(device); }

    FKeyListenerState State;
    std::unique_ptr<FKeyListenerPreprocessor> Preprocessor;

  private:
    friend class FKeyListenerPreprocessor;
    UPlayerSettingsSubsystem* Settings = nullptr;
    UButtonGlyphSubsystem* Glyphs = nullptr;
    // The application the pre-processor and the subscriptions were given to (null: there was none).
    FInputApplication* Application = nullptr;
    Platform::FDelegateHandle ActivationSubscription;
    Platform::FDelegateHandle BackgroundSubscription;
    Platform::FDelegateHandle ConnectionSubscription;
};

UKeyListenerSubsystem* GetKeyListenerSubsystem(const Platform::UGameInstance& instance);

} // namespace Varnoth
