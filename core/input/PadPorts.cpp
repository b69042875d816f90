/*
 * Runs the two pad ports. The event handlers let a gamepad claim port 2 and store its held keys
 * and axis values, and ReadPort later turns that store into a sample. TickPadFrame ties the parts
 * together once per tick and leaves the game's vibration in Vibration, which ApplyPadVibration
 * sends to the controllers. PortTwoDevice is the state they share: while it is NoInputDevice,
 * nothing is consumed or read for port 2.
 */
#include "core/input/PadPorts.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

constexpr int Directions[4] = {ActionNumber(EControlAction::Up), ActionNumber(EControlAction::Down),
                               ActionNumber(EControlAction::Left), ActionNumber(EControlAction::Right)};

} // namespace

// Returns true just for the press that claims the port. A claim needs a gamepad key, a free port,
// a program that uses it and a device other than PortOneDevice; after that the same call keeps
// HeldKeys up to date for the owner.
bool FPadPorts::UpdatePortKey(std::string_view key, std::int32_t device, bool down)
{
    if (!IsGamepadKeyName(key) || device < 0)
        return false;
    if (device == PortTwoDevice)
    {
        if (down)
            HeldKeys.emplace(key);
        else if (const auto found = HeldKeys.find(key); found != HeldKeys.end())
            HeldKeys.erase(found);
        return false;
    }
    if (!down || !SecondPortInUse || PortTwoDevice != NoInputDevice || device == PortOneDevice)
        return false;
    Remapped = false;
    // A gamepad of the primary user is moved to the user of local index 1. Remapped records the
    // result, so that ReleaseInputDeviceId undoes only a move made here.
    if (Mapper.PlatformUserOf(device) == Mapper.PrimaryPlatformUser())
        Remapped = Mapper.RemapDevice(device, Mapper.PlatformUserForLocalIndex(1));
    PortTwoDevice = device;
    HeldKeys.clear();
    AxisValues.clear();
    // The claiming press counts as held, so it shows in the next ReadPort.
    HeldKeys.emplace(key);
    return true;
}

void FPadPorts::ReleaseInputDeviceId(bool restoreMapping)
{
    if (PortTwoDevice == NoInputDevice)
        return;
    // Must come before PortTwoDevice is cleared, since the call needs the id.
    if (restoreMapping && Remapped)
        Mapper.RemapDevice(PortTwoDevice, Mapper.PrimaryPlatformUser());
    PortTwoDevice = NoInputDevice;
    Remapped = false;
    HeldKeys.clear();
    AxisValues.clear();
}

void FPadPorts::OnDeviceDisconnected(std::int32_t device)
{
    if (device != NoInputDevice && device == PortTwoDevice)
        ReleaseInputDeviceId(false);
}

FPadSample FPadPorts::ReadPort(const FControlSettings& controls) const
{
    FPadSample sample;
    if (PortTwoDevice == NoInputDevice)
        return sample;
    auto held = [this](std::string_view name) { return HeldKeys.contains(StripKeyNegation(name)); };
    for (int action = 0; action < ControlActionCount; ++action)
    {
        const std::optional<int> bit = PadBitOfAction(action);
        if (!bit)
            continue;
        for (const std::string& name : controls.Keys[static_cast<std::size_t>(action)])
            if (IsGamepadKeyName(name) && !SplitKeyCombination(name) && held(name))
                sample.Buttons = static_cast<std::uint16_t>(sample.Buttons | (1u << *bit));
    }
    for (const int action : Directions)
    {
        const auto mask = static_cast<std::uint16_t>(1u << *PadBitOfAction(action));
        if ((sample.Buttons & mask) == 0)
            continue;
        const auto& keys = controls.Keys[static_cast<std::size_t>(action)];
        const bool otherHeld = std::any_of(keys.begin(), keys.end(),
                                           [&](const std::string& name)
                                           { return !IsStickKeyName(StripKeyNegation(name)) && held(name); });
        if (!otherHeld)
            sample.StickOnly = static_cast<std::uint16_t>(sample.StickOnly | mask);
    }
    auto axis = [this](std::string_view key)
    {
        const auto found = AxisValues.find(key);
        return found == AxisValues.end() ? 0.0f : found->second;
    };
    // Unlike FPadActions::ReadButtons, mode 0 also reads the left stick here. An axis with no
    // event yet counts as 0, which StickBytes turns into 128.
    const bool right = FindStickMode(controls) == 2;
    StickBytes(axis(right ? "Gamepad_RightX" : "Gamepad_LeftX"),
               axis(right ? "Gamepad_RightY" : "Gamepad_LeftY"), sample);
    sample.Analog = 1;
    return sample;
}

void FPadPorts::SetDeviceVibration(IForceFeedback& forceFeedback, std::int32_t device, bool on) const
{
    const std::int32_t controller = Mapper.ControllerIdOf(Mapper.PlatformUserOf(device));
    if (controller < 0)
        return;
    forceFeedback.SetChannelValues(controller, {0.0f, 0.0f, 0.0f, on ? 1.0f : 0.0f});
}

void FPadPorts::ApplyPadVibration(IForceFeedback& forceFeedback, std::int32_t portOneDevice)
{
    // Stops a motor left running on a gamepad that has since lost port 2. It comes before port 1's
    // write: if device 3 gave up port 2 and is now port 1's, it is turned off and then set by
    // Vibration[0].
    if (LastVibratedDevice != NoInputDevice && LastVibratedDevice != PortTwoDevice)
        SetDeviceVibration(forceFeedback, LastVibratedDevice, false);
    LastVibratedDevice = NoInputDevice;
    if (portOneDevice >= 0 && portOneDevice != PortTwoDevice)
        SetDeviceVibration(forceFeedback, portOneDevice, Vibration[0] != 0);
    if (PortTwoDevice != NoInputDevice)
    {
        SetDeviceVibration(forceFeedback, PortTwoDevice, Vibration[1] != 0);
        if (Vibration[1] != 0)
            LastVibratedDevice = PortTwoDevice;
    }
}

void FPadPorts::Shutdown(IForceFeedback& forceFeedback, std::int32_t portOneDevice)
{
    if (Vibration[0] != 0 || Vibration[1] != 0)
    {
        // The zeros go out before the release, while PortTwoDevice still names the controller to
        // stop.
        Vibration = {0, 0};
        ApplyPadVibration(forceFeedback, portOneDevice);
    }
    ReleaseInputDeviceId(true);
}

bool FPadPorts::IsPortTwoGamepadEvent(std::string_view key, std::int32_t device) const
{
    return PortTwoDevice != NoInputDevice && device == PortTwoDevice && IsGamepadKeyName(key);
}

FPortEventResult FPadPorts::OnKeyDown(std::string_view key, std::int32_t device, bool repeat)
{
    FPortEventResult result;
    // A repeat cannot claim, so a button held since before the port came into use has to be
    // pressed again.
    if (!repeat)
        result.Claimed = UpdatePortKey(key, device, true);
    // Tested after UpdatePortKey, so the claiming press itself is consumed and does not reach port
    // 1.
    result.Consumed = IsPortTwoGamepadEvent(key, device);
    return result;
}

FPortEventResult FPadPorts::OnKeyUp(std::string_view key, std::int32_t device)
{
    FPortEventResult result;
    result.Claimed = UpdatePortKey(key, device, false);
    result.Consumed = IsPortTwoGamepadEvent(key, device);
    return result;
}

FPortEventResult FPadPorts::OnAnalog(std::string_view key, std::int32_t device, float value)
{
    if (PortTwoDevice != NoInputDevice && device == PortTwoDevice)
        AxisValues[std::string(key)] = value;
    return {IsPortTwoGamepadEvent(key, device), false};
}

void TickPadFrame(const FPadFrameInputs& in, IGameScreenInput& screen, float dt, bool paused,
                  bool zoomAllowed)
{
    if (paused)
    {
        if (in.Ports)
            in.Ports->Vibration = {0, 0};
        return;
    }
    const bool capturing = in.KeyListener && in.KeyListener->IsCapturing();
    const bool gamepadInUse = in.DeviceUse && in.DeviceUse->IsGamepadInUse();
    const std::int32_t gamepadDevice = in.DeviceUse ? in.DeviceUse->GamepadDevice() : NoInputDevice;

    // 1. Commands of the chords and of the bindings, once each.
    std::vector<int> commands;
    if (in.KeyListener)
        commands = in.KeyListener->TakePendingCommands();
    if (in.Actions && in.Player)
        for (const int command : in.Actions->ReadCommands(*in.Player))
            if (std::find(commands.begin(), commands.end(), command) == commands.end())
                commands.push_back(command);
    // While capturing, commands are still taken and read but dropped. A command key held through
    // the capture is thus already remembered as active and does not fire when the capture ends.
    if (!capturing)
        for (const int command : commands)
            screen.RunCommand(command);

    // 2. The camera.
    if (in.Actions && in.Player)
        screen.HandleViewInput(in.Actions->ReadAxis(*in.Player, dt, zoomAllowed));

    // 3. The second port.
    FSecondPortInput second;
    if (in.DeviceUse)
        second.PortOneConnected = in.DeviceUse->IsPresent() ? 1 : 0;
    if (in.Ports)
    {
        FPadPorts& ports = *in.Ports;
        const bool uses = screen.UsesSecondPort();
        // Acts on the change only. When use begins, the gamepad then in use becomes PortOneDevice
        // and cannot claim port 2; with no gamepad in use, none is barred. When use ends, port 2's
        // device is given back.
        if (ports.SecondPortInUse != uses)
        {
            ports.SecondPortInUse = uses;
            if (uses)
                ports.PortOneDevice = gamepadInUse ? gamepadDevice : NoInputDevice;
            else
                ports.ReleaseInputDeviceId(true);
        }
        second.PortOneVibration = gamepadInUse && gamepadDevice >= 0 ? 1 : 0;
        second.PortTwoAssigned = ports.PortTwoDevice != NoInputDevice ? 1 : 0;
        if (in.Controls)
            second.PortTwo = ports.ReadPort(*in.Controls);
        screen.SetSecondPortInput(second);
    }

    // 4. Port 1.
    FPadSample sample;
    if (in.Actions && in.Player)
        sample = in.Actions->ReadButtons(*in.Player);

    // 5. Touch.
    std::uint16_t touch = 0;
    if (in.Touch)
    {
        if (in.DeviceUse && in.DeviceUse->IsTouchInUse())
            touch = in.Touch->ReadPad();
        else
        {
            // Leftover touches are dropped when touch is not in use, along with a touch bit
            // waiting to start a key combination.
            if (in.Touch->PadBits() != 0 && in.KeyListener)
                in.KeyListener->ClearTouchChord();
            in.Touch->DropTouches();
        }
    }
    sample.Buttons = static_cast<std::uint16_t>(sample.Buttons | touch);
    sample.CameraButtons = static_cast<std::uint16_t>(sample.CameraButtons & ~touch);

    // 6. The analog byte.
    sample.Analog = gamepadInUse && gamepadDevice >= 0 ? 1 : 0;

    // 7. Key capture: nothing reaches the game while a key is captured, nor until every button is up.
    if (in.KeyListener)
    {
        // Blanks port 1's sample but keeps Reserved. Setting the wait on each capturing tick keeps
        // the captured button hidden from the game until it is released. Port 2's input was
        // already handed over in step 3.
        if (capturing)
        {
            const std::uint8_t reserved = sample.Reserved;
            sample = FPadSample{};
            sample.Reserved = reserved;
            in.KeyListener->SetWaitForRelease(true);
        }
        else if (in.KeyListener->WaitForRelease())
        {
            // Buttons already includes touch, so a finger on the on-screen pad prolongs the wait
            // too. The wait ends in the first tick without buttons, whose sample goes through.
            if (sample.Buttons != 0)
            {
                const std::uint8_t reserved = sample.Reserved;
                sample = FPadSample{};
                sample.Reserved = reserved;
            }
            else
                in.KeyListener->SetWaitForRelease(false);
        }
    }

    // 8. The game screen queues the sample per due vertical blank.
    screen.Tick(sample, dt);

    // 9. The console's vibration, for the next application.
    if (in.Ports)
        in.Ports->Vibration = screen.GetVibration();
}

} // namespace Varnoth
