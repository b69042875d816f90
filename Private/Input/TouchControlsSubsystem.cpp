/*
 * Keeps one touch layout in step with the viewport and the player's settings, feeds it touch
 * events, and offers the result as pad bits and as overlay items. Both drawing and touch events go
 * through SyncWithSettings first, so whichever comes first after a resize rebuilds the layout.
 * Touches also reach the key listener's state, and the reset functions clear both subsystems
 * together so that neither keeps a key or finger the other has dropped.
 */
#include "Private/Input/TouchControlsSubsystem.h"

#include "Private/Input/ButtonGlyphSubsystem.h"
#include "Private/Input/KeyListenerSubsystem.h"
#include "Private/Shell/PlayerSettingsSubsystem.h"

namespace Varnoth
{
namespace
{

const FControlSettings& DefaultControls()
{
    // Built on the first call and kept for the rest of the program, so GetControls can return a
    // reference to it.
    static const FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
    return controls;
}

UKeyListenerSubsystem* KeyListenerOf(const Platform::UGameInstanceSubsystem& subsystem)
{
    const Platform::UGameInstance* instance = subsystem.GetGameInstance();
    return instance ? GetKeyListenerSubsystem(*instance) : nullptr;
}

} // namespace

void UTouchControlsSubsystem::Initialize(Platform::FSubsystemCollectionBase& collection)
{
    Settings = DependOnPlayerSettingsSubsystem(collection);
    Glyphs = DependOnButtonGlyphSubsystem(collection);
}

const FControlSettings& UTouchControlsSubsystem::GetControls() const
{
    return Settings ? Settings->GetSettings().Controls : DefaultControls();
}

bool UTouchControlsSubsystem::IsTouchInUse() const
{
    return Glyphs && Glyphs->IsTouchInUse();
}

void UTouchControlsSubsystem::SyncWithSettings(std::int32_t width, std::int32_t height)
{
    const std::uint8_t mode = GetControls().TouchMovement;
    // An unchanged size and mode leave the layout alone, which keeps the fingers now down; a
    // rebuild would lose them.
    if (width == Width && height == Height && mode == MovementMode)
        return;
    // An empty viewport keeps the previous layout and also avoids a division by zero below.
    if (width <= 0 || height <= 0)
        return;
    // The new layout knows nothing of the fingers on the old one, so a chord begun there is
    // dropped with them.
    if (UKeyListenerSubsystem* listener = KeyListenerOf(*this))
        listener->ClearTouchChord();
    // Only the viewport's shape goes in: 1920 by 1080 gives about 1.78. Any mode other than the
    // stick is laid out as the D-pad.
    Touch = FTouchControls(static_cast<float>(width) / static_cast<float>(height),
                           mode == TouchMovementStick ? TouchMovementStick : TouchMovementDPad);
    Width = width;
    Height = height;
    // The mode is stored as the settings give it, not as the D-pad it may have been mapped to;
    // otherwise an unknown value would differ on every call and rebuild the layout each time.
    MovementMode = mode;
}

void UTouchControlsSubsystem::BuildTouchOverlay(std::int32_t width, std::int32_t height,
                                                FTouchOverlay& overlay)
{
    // Cleared before the test, so an overlay reused from an earlier frame shows nothing once touch
    // is no longer in use.
    overlay.Items.clear();
    if (!IsTouchInUse())
        return;
    SyncWithSettings(width, height);
    // The setting counts in tenths: 7 gives an opacity of 0.7.
    overlay.Opacity = static_cast<float>(GetControls().TouchOpacity) * 0.1f;
    AddTouchOverlayItems(Touch, static_cast<float>(Height), overlay);
}

std::uint16_t UTouchControlsSubsystem::ReadPad()
{
    return Touch.ReadPad(GetControls()).Buttons;
}

std::uint16_t UTouchControlsSubsystem::PadBits() const
{
    return Touch.GetPadBits();
}

void UTouchControlsSubsystem::DropTouches()
{
    Touch.DropTouches();
}

UTouchControlsSubsystem* GetTouchControlsSubsystem(const Platform::UGameInstance& instance)
{
    return instance.GetSubsystem<UTouchControlsSubsystem>();
}

void ResetTouchControls(const Platform::UGameInstance& instance)
{
    if (UKeyListenerSubsystem* listener = GetKeyListenerSubsystem(instance))
        listener->State.ResetHeldKeys();
    if (UTouchControlsSubsystem* touch = GetTouchControlsSubsystem(instance))
        touch->DropTouches();
}

void ResetInputOnDeactivation(const Platform::UGameInstance& instance, bool active)
{
    if (!active)
        ResetTouchControls(instance);
}

bool InputTouch(const Platform::UGameInstance& instance, ETouchEventKind kind, std::uint64_t id, float x,
                float y, std::int32_t width, std::int32_t height)
{
    UTouchControlsSubsystem* touch = GetTouchControlsSubsystem(instance);
    if (!touch)
        return false;
    touch->SyncWithSettings(width, height);
    // Until a viewport with a positive size has been seen there is no layout: the event changes nothing.
    if (touch->Height < 1)
        return true;
    // Both axes are divided by the layout's height, so y runs from 0 to 1 and x from 0 to the
    // aspect ratio. In a 1920 by 1080 viewport, the point (960, 540) becomes about (0.89, 0.5).
    // The stored height is used because an event with an empty viewport keeps the old layout.
    const auto scale = static_cast<float>(touch->Height);
    const float tx = x / scale;
    const float ty = y / scale;
    // Has to be read before the event changes the touches: ApplyTouchInput is given the earlier
    // bits along with the updated controls.
    const std::uint16_t before = touch->Touch.GetPadBits();
    switch (kind)
    {
    case ETouchEventKind::Began:
        touch->Touch.OnTouchStarted(id, tx, ty);
        break;
    case ETouchEventKind::Ended:
        touch->Touch.OnTouchEnded(id);
        break;
    case ETouchEventKind::Moved:
    case ETouchEventKind::Stationary:
    case ETouchEventKind::ForceChanged:
    case ETouchEventKind::FirstMove:
    default:
        touch->Touch.OnTouchMoved(id, tx, ty);
        break;
    }
    // The touches above are tracked in any case, but the key listener hears of them only while
    // touch is the input in use.
    if (UKeyListenerSubsystem* listener = GetKeyListenerSubsystem(instance);
        listener && touch->IsTouchInUse())
        ApplyTouchInput(listener->State, touch->Touch, before, touch->GetControls());
    return true;
}

void DrawTouchOverlay(const Platform::UGameInstance& instance, std::int32_t width, std::int32_t height,
                      FTouchOverlay& overlay)
{
    // This value stays when touch is not in use, since BuildTouchOverlay then returns before it
    // sets the opacity.
    overlay.Opacity = 1.0f;
    if (UTouchControlsSubsystem* touch = GetTouchControlsSubsystem(instance))
        touch->BuildTouchOverlay(width, height, overlay);
    else
        overlay.Items.clear();
}

} // namespace Varnoth
