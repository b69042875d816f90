#pragma once

// Which device the player uses (keyboard and mouse, a gamepad of some family, or touch) and the button
// glyphs that follow it: the game instance's button glyph subsystem, with its device-use pre-processor
// that reports every key, button, axis and pointer event that shows a device in use.

#include "core/input/GlyphNames.h"
#include "core/input/PadPorts.h"
#include "platform/GameInstance.h"
#include "platform/InputPreprocessors.h"
#include "platform/MulticastDelegate.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Varnoth
{

class UPlayerSettingsSubsystem;
class UButtonGlyphSubsystem;
class FInputApplication;

// The "VarnothDeviceUse" pre-processor: reports device use to its subsystem and never consumes.
class FDeviceUsePreprocessor final : public IInputPreprocessor
{
  public:
    explicit FDeviceUsePreprocessor(UButtonGlyphSubsystem* owner) : Owner(owner) {}
    bool HandleKeyDown(std::string_view key, std::int32_t device, bool repeat) override;
    bool HandleAnalog(std::string_view key, std::int32_t device, float value) override;
    bool HandleMouseButtonDown(std::string_view key, std::int32_t device, bool fromTouch) override;
    bool HandleMouseWheel(float delta, bool gesture, bool fromTouch) override;

    // Null once the subsystem let it go.
    UButtonGlyphSubsystem* Owner;
};

class UButtonGlyphSubsystem final : public Platform::UGameInstanceSubsystem,
                                    public IButtonGlyphs,
                                    public IDeviceUseState
{
  public:
    void Initialize(Platform::FSubsystemCollectionBase& collection) override;
    void Deinitialize() override;

    EGlyphStyle GetEffectiveStyle() const;
    FSettingsRowItem GetPadButtonGlyph(int padBit) const override;
    std::int32_t GetStyleSerial() const override { return StyleSerial; }

    void NoteKeyUse(std::string_view key, std::int32_t device);
    void NoteTouchUse();
    // The handler of the player settings' change event: counts the change (the style serial) and tells the
    // listeners, whatever the change was.
    void CountSettingsChange();

    // The device use as the frame's pad sample assembly reads it.
    bool IsPresent() const override { return DevicePresent; }
    bool IsGamepadInUse() const override { return GamepadInUse; }
    bool IsTouchInUse() const override { return TouchInUse; }
    std::int32_t GamepadDevice() const override { return GamepadDeviceId; }

    // Broadcast after every change of the effective style and of the settings.
    Platform::FSimpleMulticastDelegate GlyphStyleChanged;

    std::shared_ptr<FDeviceUsePreprocessor> DeviceUse;
    EGlyphStyle FamilyInUse = EGlyphStyle::Keyboard;
    EGlyphStyle LastGamepadFamily = EGlyphStyle::Xbox;
    std::int32_t StyleSerial = 0;
    bool GamepadInUse = false;
    bool TouchInUse = false;
    std::int32_t GamepadDeviceId = -1;
    bool DevicePresent = true;

  private:
    // Moves the style serial on and tells the listeners.
    void NoteStyleChange();

    UPlayerSettingsSubsystem* Settings = nullptr;
    // The application the pre-processor and the connection listener were registered with.
    FInputApplication* Application = nullptr;
    Platform::FDelegateHandle SettingsSubscription;
    Platform::FDelegateHandle ConnectionSubscription;
};

// The game instance's subsystem, or null when it has none.
UButtonGlyphSubsystem* GetButtonGlyphSubsystem(const Platform::UGameInstance& instance);
// For a subsystem's Initialize: the button glyph subsystem, initialised first.
UButtonGlyphSubsystem* DependOnButtonGlyphSubsystem(Platform::FSubsystemCollectionBase& collection);

} // namespace Varnoth
