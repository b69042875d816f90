#pragma once

// The on-screen pad as a game-instance subsystem: the touch controls laid out for the viewport's shape
// and "controls.touch_movement", the overlay the screen renderer draws, the viewport client's touch
// events, and the resets of the touch and key-listener state when the application goes inactive or to
// the background.

#include "core/input/PadPorts.h"
#include "core/input/TouchControls.h"
#include "platform/GameInstance.h"

#include <cstdint>

namespace Varnoth
{

class UPlayerSettingsSubsystem;
class UButtonGlyphSubsystem;
class UKeyListenerSubsystem;

class UTouchControlsSubsystem final : public Platform::UGameInstanceSubsystem, public ITouchPad
{
  public:
    void Initialize(Platform::FSubsystemCollectionBase& collection) override;

    // Lays the controls out again when the viewport's size or the movement mode changed.
    void SyncWithSettings(std::int32_t width, std::int32_t height);
    void BuildTouchOverlay(std::int32_t width, std::int32_t height, FTouchOverlay& overlay);

    // The frame loop's view of it.
    std::uint16_t ReadPad() override;
    std::uint16_t PadBits() const override;
    void DropTouches() override;

    // The player's control settings (the defaults while there is no settings subsystem).
    const FControlSettings& GetControls() const;
    // Touch is the input in use (false without the button glyph subsystem).
    bool IsTouchInUse() const;

    FTouchControls Touch;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint8_t MovementMode = 0;

  private:
    UPlayerSettingsSubsystem* Settings = nullptr;
    UButtonGlyphSubsystem* Glyphs = nullptr;
};

UTouchControlsSubsystem* GetTouchControlsSubsystem(const Platform::UGameInstance& instance);

// The key listener's held keys, pending commands and touch chord, and the touch state, dropped.
void ResetTouchControls(const Platform::UGameInstance& instance);
// The same when the application became inactive; nothing when it became active.
void ResetInputOnDeactivation(const Platform::UGameInstance& instance, bool active);

// The viewport client's touch events and overlay.
enum class ETouchEventKind : std::uint8_t
{
    Began,
    Moved,
    Stationary,
    ForceChanged,
    FirstMove,
    Ended,
};

// One engine touch event at (x, y) pixels of a viewport `width` by `height`; true when handled (the
// touch-controls subsystem exists), false when the engine's own handling should run.
bool InputTouch(const Platform::UGameInstance& instance, ETouchEventKind kind, std::uint64_t id, float x, float y,
                std::int32_t width, std::int32_t height);
// The frame's overlay: opacity 1.0, then built when the subsystem exists.
void DrawTouchOverlay(const Platform::UGameInstance& instance, std::int32_t width, std::int32_t height,
                      FTouchOverlay& overlay);

} // namespace Varnoth
