#pragma once

// The console's two pad ports: which controller drives which port, port 2's sample from the controller
// that claimed it, the game's vibration sent back to the controllers, and the order in which one engine
// tick assembles the two ports' samples for the game screen.
//
// Port 1 is everything that reaches the player: keyboard, mouse, touch and every gamepad that does not
// hold port 2. Port 2 is the one gamepad that claimed it, by a button press, while the running program
// reads the second port; its events are taken away from port 1.

#include "core/input/ControlSettings.h"
#include "core/input/InputDevices.h"
#include "core/input/PadActions.h"
#include "core/input/PadQueue.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace Varnoth
{

// What the game screen receives for the second port each tick.
struct FSecondPortInput
{
    std::uint8_t PortOneConnected = 1;
    std::uint8_t PortOneVibration = 0;
    std::uint8_t PortTwoAssigned = 0;
    FPadSample PortTwo;

    friend bool operator==(const FSecondPortInput&, const FSecondPortInput&) = default;
};

// What one of the pad ports' event handlers did: whether the event stops here, and whether it made its
// device claim port 2 (then the key listener drops the keys it holds for that device and the player
// flushes its pressed keys).
struct FPortEventResult
{
    bool Consumed = false;
    bool Claimed = false;

    friend bool operator==(const FPortEventResult&, const FPortEventResult&) = default;
};

class FPadPorts
{
  public:
    explicit FPadPorts(IInputDeviceMapper& mapper) : Mapper(mapper) {}

    bool SecondPortInUse = false;
    std::int32_t PortOneDevice = NoInputDevice;
    std::int32_t PortTwoDevice = NoInputDevice;
    bool Remapped = false;
    std::set<std::string, std::less<>> HeldKeys;
    std::map<std::string, float, std::less<>> AxisValues;
    std::array<std::uint8_t, 2> Vibration{};
    std::int32_t LastVibratedDevice = NoInputDevice;

    // Whether the key press made the device claim port 2.
    bool UpdatePortKey(std::string_view key, std::int32_t device, bool down);
    void ReleaseInputDeviceId(bool restoreMapping);
    // A disconnected device that held port 2 frees it; its mapping is not restored (it is gone).
    void OnDeviceDisconnected(std::int32_t device);
    FPadSample ReadPort(const FControlSettings& controls) const;
    // Port 1's device is the gamepad last used (NoInputDevice when none).
    void ApplyPadVibration(IForceFeedback& forceFeedback, std::int32_t portOneDevice);
    // Stops every motor the ports started, then gives port 2's device back.
    void Shutdown(IForceFeedback& forceFeedback, std::int32_t portOneDevice);

    // The handlers that see every key and axis event before the key listener and the player do.
    FPortEventResult OnKeyDown(std::string_view key, std::int32_t device, bool repeat);
    FPortEventResult OnKeyUp(std::string_view key, std::int32_t device);
    FPortEventResult OnAnalog(std::string_view key, std::int32_t device, float value);

    // One controller's motor as the game's on-byte: the small right channel.
    void SetDeviceVibration(IForceFeedback& forceFeedback, std::int32_t device, bool on) const;

  private:
    bool IsPortTwoGamepadEvent(std::string_view key, std::int32_t device) const;
    IInputDeviceMapper& Mapper;
};

// The key listener, device use, touch and game screen as the tick's assembly of samples sees them.
class IKeyListenerState
{
  public:
    virtual ~IKeyListenerState() = default;
    // The command chords' commands (18 to 22), cleared by taking them.
    virtual std::vector<int> TakePendingCommands() = 0;
    virtual bool IsCapturing() const = 0;
    virtual bool WaitForRelease() const = 0;
    virtual void SetWaitForRelease(bool wait) = 0;
    virtual void ClearTouchChord() = 0;
};

class IDeviceUseState
{
  public:
    virtual ~IDeviceUseState() = default;
    // Set by any input or a connection, cleared when the gamepad in use disconnects.
    virtual bool IsPresent() const = 0;
    virtual bool IsGamepadInUse() const = 0;
    virtual bool IsTouchInUse() const = 0;
    // The input device id of the gamepad in use, or of the last one used.
    virtual std::int32_t GamepadDevice() const = 0;
};

class ITouchPad
{
  public:
    virtual ~ITouchPad() = default;
    // The on-screen pad's buttons, in the sample bit order.
    virtual std::uint16_t ReadPad() = 0;
    virtual std::uint16_t PadBits() const = 0;
    virtual void DropTouches() = 0;
};

class IGameScreenInput
{
  public:
    virtual ~IGameScreenInput() = default;
    virtual void RunCommand(int command) = 0;
    virtual void HandleViewInput(const FViewInput& view) = 0;
    virtual bool UsesSecondPort() const = 0;
    virtual void SetSecondPortInput(const FSecondPortInput& input) = 0;
    virtual void Tick(const FPadSample& portOne, float deltaSeconds) = 0;
    // The console's vibration on-bytes of ports 1 and 2.
    virtual std::array<std::uint8_t, 2> GetVibration() const = 0;
};

// What one engine tick works with; a missing piece (null) is skipped as the engine skips it.
struct FPadFrameInputs
{
    FPadActions* Actions = nullptr;
    const IPlayerInput* Player = nullptr;
    FPadPorts* Ports = nullptr;
    IKeyListenerState* KeyListener = nullptr;
    const IDeviceUseState* DeviceUse = nullptr;
    ITouchPad* Touch = nullptr;
    const FControlSettings* Controls = nullptr;
};

// The engine tick's assembly of the two ports' samples, in its fixed order: commands, view input, the
// second port, port 1's sample with touch, the analog byte and key capture, the game screen's tick, and
// the vibration read back. While the game is paused in the background nothing runs and the vibration is
// cleared.
void TickPadFrame(const FPadFrameInputs& inputs, IGameScreenInput& screen, float deltaSeconds, bool paused,
                  bool zoomAllowed);

} // namespace Varnoth
