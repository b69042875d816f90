/*
 * Turns raw input events into a record of the device in use and the glyph style that follows from
 * it. The pre-processor's handlers pass each event on to its owner and return false, so the event
 * goes on to the game. NoteKeyUse and NoteTouchUse compare the effective style before and after
 * they update the shared device fields, and they move the serial and broadcast when it differs. A
 * settings change does so without comparing. Initialize makes the registrations and Deinitialize
 * undoes them.
 */
#include "Private/Input/ButtonGlyphSubsystem.h"

#include "Private/Shell/PlayerSettingsSubsystem.h"
#include "core/input/KeyListener.h"
#include "platform/InputApplication.h"

#include <cmath>
#include <string>

namespace Varnoth
{
namespace
{

// An analog value this far from rest shows that its device is in use.
constexpr float AnalogUseThreshold = 0.5f;

// The controls in effect when the instance has no settings subsystem: the defaults.
const FControlSettings& FallbackControls()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // returned reference.
    static const FControlSettings controls = MakeDefaultControls(ButtonLayoutUsa);
    return controls;
}

} // namespace

bool FDeviceUsePreprocessor::HandleKeyDown(std::string_view key, std::int32_t device, bool)
{
    // Owner is null after Deinitialize, while a shared pointer elsewhere may still keep this
    // object alive.
    if (Owner)
        Owner->NoteKeyUse(key, device);
    return false;
}

bool FDeviceUsePreprocessor::HandleAnalog(std::string_view key, std::int32_t device, float value)
{
    // The size counts and not the direction: -0.6 and exactly 0.5 report use, 0.49 does not, so a
    // slightly drifting stick cannot take over from the keyboard.
    if (Owner && std::fabs(value) >= AnalogUseThreshold)
        Owner->NoteKeyUse(key, device);
    return false;
}

bool FDeviceUsePreprocessor::HandleMouseButtonDown(std::string_view key, std::int32_t device, bool fromTouch)
{
    if (!Owner)
        return false;
    if (fromTouch)
        Owner->NoteTouchUse();
    else
        Owner->NoteKeyUse(key, device);
    return false;
}

bool FDeviceUsePreprocessor::HandleMouseWheel(float, bool gesture, bool fromTouch)
{
    // The wheel event carries no device id, so NoInputDevice is passed in its place. Gestures and
    // touch scrolling do not count as mouse use.
    if (Owner && !gesture && !fromTouch)
        Owner->NoteKeyUse("MouseWheelAxis", NoInputDevice);
    return false;
}

void UButtonGlyphSubsystem::Initialize(Platform::FSubsystemCollectionBase& collection)
{
    Settings = DependOnPlayerSettingsSubsystem(collection);
    if (Settings)
        SettingsSubscription = Settings->Changed.Add([this] { CountSettingsChange(); });

    Application = FInputApplication::Get();
    // Without an application DeviceUse stays null, and NoteKeyUse then ignores its calls. The
    // settings subscription above still works.
    if (!Application)
        return;
    DeviceUse = std::make_shared<FDeviceUsePreprocessor>(this);
    Application->Preprocessors.Register(*DeviceUse, DefaultPreprocessorType);
    // Any connection marks a device as present, but a disconnection counts only for the gamepad in
    // use. With pad 3 in use, losing device 5 changes nothing, while losing device 3 clears
    // DevicePresent until the next input or connection.
    ConnectionSubscription = Application->DeviceMapper.OnConnectionChange(
        [this](std::int32_t device, bool connected)
        {
            if (connected)
                DevicePresent = true;
            else if (GamepadInUse && device == GamepadDeviceId)
                DevicePresent = false;
        });
}

void UButtonGlyphSubsystem::Deinitialize()
{
    // Only the application the registrations were made with holds them; one that went took them along.
    FInputApplication* application = FInputApplication::Get() == Application ? Application : nullptr;
    if (DeviceUse)
    {
        // Cleared before unregistering, so an event that still reaches the pre-processor finds no
        // owner to call.
        DeviceUse->Owner = nullptr;
        if (application)
            application->Preprocessors.Unregister(*DeviceUse);
    }
    if (Settings)
        Settings->Changed.Remove(SettingsSubscription);
    if (application)
        application->DeviceMapper.RemoveConnectionListener(ConnectionSubscription);
    ConnectionSubscription.Reset();
    Application = nullptr;
}

EGlyphStyle UButtonGlyphSubsystem::GetEffectiveStyle() const
{
    // The icon setting applies to gamepads alone; for keyboard, mouse and touch the family is the
    // style.
    if (!GamepadInUse)
        return FamilyInUse;
    const FControlSettings& controls = Settings ? Settings->GetSettings().Controls : FallbackControls();
    return EffectiveGlyphStyle(controls.PadIcons, FamilyInUse);
}

FSettingsRowItem UButtonGlyphSubsystem::GetPadButtonGlyph(int padBit) const
{
    const FControlSettings& controls = Settings ? Settings->GetSettings().Controls : FallbackControls();
    return DescribePadButton(padBit, controls, GetEffectiveStyle());
}

void UButtonGlyphSubsystem::NoteKeyUse(std::string_view key, std::int32_t device)
{
    if (!DeviceUse || DeviceUse->Owner != this || IsIgnoredPhoneKey(key))
        return;
    // Must be read before the fields below change. Effective styles are compared rather than
    // families, so a new family that leaves the effective style equal sends no broadcast.
    const EGlyphStyle old = GetEffectiveStyle();
    const bool gamepad = IsGamepadKeyName(key);
    std::string name;
    if (gamepad)
        if (const FInputApplication* application = FInputApplication::Get())
            name = application->DeviceMapper.DeviceName(device);
    const EGlyphStyle family = ControllerFamilyFromName(gamepad, name);

    DevicePresent = true;
    GamepadInUse = gamepad;
    TouchInUse = false;
    if (gamepad)
    {
        // These two are set for gamepads alone and so keep the last pad's values while the player
        // uses the keyboard or touch.
        GamepadDeviceId = device;
        LastGamepadFamily = family;
    }
    FamilyInUse = family;
    if (GetEffectiveStyle() != old)
        NoteStyleChange();
}

void UButtonGlyphSubsystem::NoteTouchUse()
{
    const EGlyphStyle old = GetEffectiveStyle();
    DevicePresent = true;
    GamepadInUse = false;
    TouchInUse = true;
    FamilyInUse = EGlyphStyle::PlayStation;
    if (GetEffectiveStyle() != old)
        NoteStyleChange();
}

// Compares no styles, because the controls also feed GetPadButtonGlyph: a glyph can change while
// the style stays the same.
void UButtonGlyphSubsystem::CountSettingsChange()
{
    NoteStyleChange();
}

void UButtonGlyphSubsystem::NoteStyleChange()
{
    // The game only compares the serial with the one it saw last, so it wraps rather than overflows.
    StyleSerial = static_cast<std::int32_t>(static_cast<std::uint32_t>(StyleSerial) + 1u);
    // Sent after the serial has moved, so a listener that calls GetStyleSerial reads the new
    // number.
    GlyphStyleChanged.Broadcast();
}

UButtonGlyphSubsystem* GetButtonGlyphSubsystem(const Platform::UGameInstance& instance)
{
    return instance.GetSubsystem<UButtonGlyphSubsystem>();
}

UButtonGlyphSubsystem* DependOnButtonGlyphSubsystem(Platform::FSubsystemCollectionBase& collection)
{
    return collection.InitializeDependency<UButtonGlyphSubsystem>();
}

} // namespace Varnoth
