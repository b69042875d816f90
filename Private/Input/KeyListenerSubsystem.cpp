/*
 * Routes input events from the application's pre-processor chain into one FKeyListenerState, which
 * the Controls page and the game screen then query through the subsystem. Key and analog events
 * also carry a forwarder that can pass a gamepad key on to player 1, and their result comes from
 * the state; mouse events are only recorded. Initialize ties the subsystem to the application by
 * registration and callbacks that hold its address, so Deinitialize has to undo them before the
 * object goes away.
 */
#include "Private/Input/KeyListenerSubsystem.h"

#include "Private/Input/ButtonGlyphSubsystem.h"
#include "Private/Input/TouchControlsSubsystem.h"
#include "Private/Shell/PlayerSettingsSubsystem.h"
#include "platform/ApplicationEvents.h"
#include "platform/InputApplication.h"

namespace Varnoth
{
namespace
{

// Hands the gamepad keys of devices that the engine gave to another platform user to player 1, so that
// every gamepad not holding port 2 drives port 1.
class FApplicationKeyForwarder final : public IKeyForwarder
{
  public:
    // Returns true only when the key was passed on. Negative device ids, negated key names and
    // keys that are not gamepad keys are refused, as is everything while there is no application
    // or no PlayerKeys.
    bool Forward(std::string_view key, std::int32_t device, EKeyEventKind kind, float amount) override
    {
        FInputApplication* application = FInputApplication::Get();
        if (!application || !application->PlayerKeys || device < 0 || IsNegatedKeyName(key) ||
            !IsGamepadKeyName(key))
            return false;
        const FInputDeviceMapper& mapper = application->DeviceMapper;
        // A device already mapped to the primary user is not forwarded, so its keys are not given
        // to player 1 a second time.
        if (mapper.PlatformUserOf(device) == mapper.PrimaryPlatformUser())
            return false;
        application->PlayerKeys->InputKey(key, device, kind, amount);
        return true;
    }
};

} // namespace

bool FKeyListenerPreprocessor::HandleKeyDown(std::string_view key, std::int32_t device, bool repeat)
{
    // Without the player's settings no binding is known, so no chord completes.
    static const FControlSettings noBindings;
    const FControlSettings& controls = Owner.Settings ? Owner.Settings->GetSettings().Controls : noBindings;
    // The forwarder holds no data and looks the application up on each use, so a temporary one per
    // event is enough.
    FApplicationKeyForwarder forwarder;
    return Owner.State.KeyDown(key, device, repeat, controls, forwarder);
}

bool FKeyListenerPreprocessor::HandleKeyUp(std::string_view key, std::int32_t device)
{
    FApplicationKeyForwarder forwarder;
    return Owner.State.KeyUp(key, device, forwarder);
}

bool FKeyListenerPreprocessor::HandleAnalog(std::string_view key, std::int32_t device, float value)
{
    FApplicationKeyForwarder forwarder;
    return Owner.State.Analog(key, device, value, forwarder);
}

bool FKeyListenerPreprocessor::HandleMouseMove(float deltaX, float deltaY)
{
    // The state takes note of the movement, and the handler answers false whatever the state made
    // of it; the button and wheel handlers do the same.
    Owner.State.MouseMove(deltaX, deltaY);
    return false;
}

bool FKeyListenerPreprocessor::HandleMouseButtonDown(std::string_view key, std::int32_t, bool fromTouch)
{
    Owner.State.MouseButtonDown(key, fromTouch);
    return false;
}

bool FKeyListenerPreprocessor::HandleMouseWheel(float delta, bool, bool)
{
    Owner.State.MouseWheel(delta);
    return false;
}

void UKeyListenerSubsystem::Initialize(Platform::FSubsystemCollectionBase& collection)
{
    // Either pointer may be null; the methods that use them test for it and fall back to no
    // bindings, the keyboard or the Xbox family.
    Settings = DependOnPlayerSettingsSubsystem(collection);
    Glyphs = DependOnButtonGlyphSubsystem(collection);

    Application = FInputApplication::Get();
    if (Application)
    {
        // The chain is given a reference to this object, so it has to exist before Register and
        // stay alive until Unregister.
        Preprocessor = std::make_unique<FKeyListenerPreprocessor>(*this);
        Application->Preprocessors.Register(*Preprocessor, DefaultPreprocessorType);
        ActivationSubscription = Application->ActivationChanged.Add(
            [this](bool active)
            {
                if (const Platform::UGameInstance* instance = GetGameInstance())
                    ResetInputOnDeactivation(*instance, active);
            });
        ConnectionSubscription = Application->DeviceMapper.OnConnectionChange(
            [this](std::int32_t device, bool connected)
            {
                // A device that disconnects with a key down may never send the key-up, so its held
                // keys are released here.
                if (!connected)
                    ReleaseHeldKey(device);
            });
    }
    // A phone may end the program in the background without further notice; the keys and fingers that
    // were down then are not down when it comes back.
    BackgroundSubscription = Platform::ApplicationWillEnterBackground().Add(
        [this]
        {
            if (const Platform::UGameInstance* instance = GetGameInstance())
                ResetTouchControls(*instance);
        });
}

void UKeyListenerSubsystem::Deinitialize()
{
    Platform::ApplicationWillEnterBackground().Remove(BackgroundSubscription);
    // An application that went first took its chain and its events with it.
    if (Application && Application == FInputApplication::Get())
    {
        Application->ActivationChanged.Remove(ActivationSubscription);
        Application->DeviceMapper.RemoveConnectionListener(ConnectionSubscription);
        if (Preprocessor)
            Application->Preprocessors.Unregister(*Preprocessor);
    }
    ActivationSubscription.Reset();
    ConnectionSubscription.Reset();
    // Destroyed only after the chain has let go of it above.
    Preprocessor.reset();
    Application = nullptr;
}

void UKeyListenerSubsystem::SetListening(bool listen, bool allowCombinations)
{
    State.SetListening(listen, allowCombinations);
}

bool UKeyListenerSubsystem::PopEvent(FListenedKey& key)
{
    return State.PopEvent(key);
}

bool UKeyListenerSubsystem::UsingController() const
{
    // Any style other than Keyboard counts as a controller; without the glyph subsystem the answer
    // is false.
    return Glyphs && Glyphs->GetEffectiveStyle() != EGlyphStyle::Keyboard;
}

std::uint8_t UKeyListenerSubsystem::GlyphFamily() const
{
    if (!Glyphs)
        return static_cast<std::uint8_t>(EGlyphStyle::Xbox);
    // Touch is tested before the gamepad, so while touch is in use the PlayStation family is given
    // whichever pad was used last.
    if (Glyphs->TouchInUse)
        return static_cast<std::uint8_t>(EGlyphStyle::PlayStation);
    return static_cast<std::uint8_t>(Glyphs->LastGamepadFamily);
}

// Turns the pending bits into action numbers in ascending order and clears them, so a command is
// handed out once. With bits 0 and 2 set, the result is FirstCommandAction and FirstCommandAction
// + 2, and a second call returns an empty list.
std::vector<int> UKeyListenerSubsystem::TakePendingCommands()
{
    std::vector<int> commands;
    // The number of command actions must not exceed the bits of an unsigned int, or the shift
    // below is undefined.
    for (int bit = 0; bit < ControlActionCount - FirstCommandAction; ++bit)
        if ((State.PendingCommands & (1u << bit)) != 0)
            commands.push_back(FirstCommandAction + bit);
    State.PendingCommands = 0;
    return commands;
}

UKeyListenerSubsystem* GetKeyListenerSubsystem(const Platform::UGameInstance& instance)
{
    return instance.GetSubsystem<UKeyListenerSubsystem>();
}

} // namespace Varnoth
