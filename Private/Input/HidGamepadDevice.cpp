/*
 * Turns the state of opened HID pads into engine button and axis events and carries force feedback
 * back to their motors. Tick collects the pads of a finished background search, gives each one a
 * slot, and starts another search when one is due. SendControllerEvents polls the slots, compares
 * each new state with what the slot last sent, and drops pads that are gone. The force-feedback
 * setters just store motor bytes in the slots; the bytes reach the pads in the next
 * SendControllerEvents.
 */
#include "Private/Input/HidGamepadDevice.h"

#include "core/base/ConsoleMath.h"
#include "core/base/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace Varnoth
{
namespace
{

// Ties an engine axis key to the state field it reads, through a member pointer, and to the size
// above which the value is sent on every poll.
struct FAnalogKey
{
    std::string_view Key;
    float FHidPadState::*Field;
    float Threshold;
};

// The position here is also the index into a slot's LastAnalog, so both must keep the same length
// and order.
constexpr FAnalogKey AnalogKeys[6] = {
    {"Gamepad_LeftX", &FHidPadState::LeftX, HidLeftStickThreshold},
    {"Gamepad_LeftY", &FHidPadState::LeftY, HidLeftStickThreshold},
    {"Gamepad_RightX", &FHidPadState::RightX, HidRightStickThreshold},
    {"Gamepad_RightY", &FHidPadState::RightY, HidRightStickThreshold},
    {"Gamepad_LeftTriggerAxis", &FHidPadState::LeftTrigger, HidTriggerThreshold},
    {"Gamepad_RightTriggerAxis", &FHidPadState::RightTrigger, HidTriggerThreshold},
};

// A pad opened for reading only has an output length of 0 and is left out, whatever its kind.
bool CanVibrate(const FHidPad& pad)
{
    return pad.OutputReportLength != 0 &&
           (pad.Kind == EHidPadKind::DualShock4 || pad.Kind == EHidPadKind::DualSense ||
            pad.Kind == EHidPadKind::SwitchPro);
}

// The stronger of two channels drives the motor: 0.2 and 0.6 give 0.6 * 255 = 153. The clamp keeps
// the result within a byte.
std::uint8_t MotorByte(float a, float b)
{
    const double v = Clamp(static_cast<double>(std::max(a, b)), 0.0, 1.0);
    return static_cast<std::uint8_t>(RoundToInt32(v * 255.0));
}

std::string PadLabel(const FHidPad& pad)
{
    char ids[32];
    std::snprintf(ids, sizeof ids, " (%04X:%04X)", static_cast<unsigned>(pad.VendorId),
                  static_cast<unsigned>(pad.ProductId));
    return pad.Name + ids;
}

} // namespace

FHidGamepadDevice::FHidGamepadDevice(IHidSystem& system, IInputDeviceMapper& mapper,
                                     IInputMessageHandler* handler, FInputRepeatSettings repeat,
                                     FSecondsClock clock)
    : System(system), Mapper(mapper), Handler(handler), Repeat(repeat), Clock(std::move(clock))
{
}

FHidGamepadDevice::~FHidGamepadDevice()
{
    // The task uses this object's System and Clock, so it must finish before the members go.
    WaitForEnumeration();
    if (Enumeration.valid())
        Enumeration.get(); // its pads close with it
    for (FSlot& slot : Slots)
        slot.Pad->Close();
}

void FHidGamepadDevice::WaitForEnumeration()
{
    if (Enumeration.valid())
        Enumeration.wait();
}

void FHidGamepadDevice::Tick(double)
{
    if (Enumeration.valid())
    {
        // A zero wait only asks for the status, so the game thread does not block. The get() below
        // empties the future, which is what lets a later Tick start a new search.
        if (Enumeration.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        for (std::unique_ptr<FHidPad>& pad : Enumeration.get())
            AddPad(std::move(pad));
    }
    // Reached only when no search is running, so System is not asked here while the task uses it.
    if (System.DevicesChanged())
        Reenumerate = true;
    if (!Reenumerate)
        return;
    // Cleared before the search starts: a request that arrives during the search sets it again and
    // leads to another one afterwards.
    Reenumerate = false;
    std::set<std::string> skip;
    // Pads that already have a slot are skipped, or the search would open them a second time.
    for (const FSlot& slot : Slots)
        skip.insert(slot.Pad->Path);
    // The task works on its own copy of the skip set and pads nobody else sees until it has finished.
    Enumeration = std::async(std::launch::async, [this, skip = std::move(skip)]
                             { return EnumerateHidPads(System, skip, Clock); });
}

void FHidGamepadDevice::AddPad(std::unique_ptr<FHidPad> pad)
{
    // The pad may have been unplugged between the search and this Tick. It is then dropped before
    // it takes a device id or is announced.
    if (!pad->StartRead())
    {
        pad->Close();
        return;
    }
    std::int32_t device = NoInputDevice;
    if (const auto known = DeviceIds.find(pad->Path); known != DeviceIds.end() && known->second >= 0)
        device = known->second;
    else
    {
        device = Mapper.AllocateDeviceId();
        DeviceIds[pad->Path] = device;
    }
    // A pad that is new or comes back drives the primary player unless the pad ports move it.
    std::int32_t user = Mapper.PlatformUserOf(device);
    if (user == NoPlatformUser)
        user = Mapper.PrimaryPlatformUser();
    Mapper.MapDevice(device, user, true);
    LogInfo("Gamepad connected: " + PadLabel(*pad));
    FSlot slot;
    slot.Pad = std::move(pad);
    slot.Device = device;
    slot.InitialRepeatDelay = Repeat.InitialButtonRepeatDelay;
    slot.RepeatDelay = Repeat.ButtonRepeatDelay;
    Slots.push_back(std::move(slot));
}

// Sends the difference between the slot's last sent values and the given state, then stores that
// state as sent. An empty state therefore releases whatever is held.
void FHidGamepadDevice::SendEvents(FSlot& slot, const FHidPadState& state, double now, std::int32_t user)
{
    for (std::size_t i = 0; i < 6; ++i)
    {
        const float value = state.*(AnalogKeys[i].Field);
        // A value beyond its threshold is repeated on every poll, so a stick held still keeps
        // acting; a smaller one is sent only when it changes.
        if ((value != slot.LastAnalog[i] || std::fabs(value) > AnalogKeys[i].Threshold) && Handler)
            Handler->OnControllerAnalog(AnalogKeys[i].Key, user, slot.Device, value);
        slot.LastAnalog[i] = value;
    }
    const std::uint32_t word = ButtonWordOf(state);
    for (int bit = 0; bit < HidButtons::Count; ++bit)
    {
        const std::uint32_t mask = 1u << bit;
        const bool now_held = (word & mask) != 0;
        const bool was_held = (slot.LastButtons & mask) != 0;
        double& deadline = slot.RepeatDeadlines[static_cast<std::size_t>(bit)];
        if (now_held && was_held)
        {
            // With delays of 0.2 and 0.1, a button pressed at 10.0 repeats on the first poll from
            // 10.2 on. The next deadline counts from that poll, so a long frame gives one repeat
            // and not a burst.
            if (now >= deadline)
            {
                if (Handler)
                    Handler->OnControllerButtonPressed(HidButtonKeyName(bit), user, slot.Device, true);
                deadline = now + slot.RepeatDelay;
            }
        }
        else if (now_held)
        {
            if (Handler)
                Handler->OnControllerButtonPressed(HidButtonKeyName(bit), user, slot.Device, false);
            deadline = now + slot.InitialRepeatDelay;
        }
        else if (was_held && Handler)
            Handler->OnControllerButtonReleased(HidButtonKeyName(bit), user, slot.Device);
    }
    slot.LastButtons = word;
}

void FHidGamepadDevice::SendControllerEvents()
{
    const double now = Clock();
    for (std::size_t i = 0; i < Slots.size();)
    {
        FSlot& slot = Slots[i];
        const std::int32_t user = Mapper.PlatformUserOf(slot.Device);
        if (slot.Pad->Poll(slot.State, now))
        {
            SendEvents(slot, slot.State, now, user);
            // Marks the pad as the one being played on; SetChannelValues picks the pad to vibrate
            // by this time.
            if (ButtonWordOf(slot.State) != 0)
                slot.LastActiveTime = now;
            FHidPad& pad = *slot.Pad;
            if (CanVibrate(pad) && !pad.IsWriting())
            {
                // Small motor in the low byte, large in the high byte, as in LastVibration: small
                // 0x40 and large 0x80 give 0x8040.
                const auto value = static_cast<std::uint16_t>(slot.SmallMotor | (slot.LargeMotor << 8));
                const double ms = now * 1000.0;
                // The Switch pad's writes are decided by its pacing record and the time; the other
                // kinds are written when the value differs from the last one.
                const bool send =
                    pad.Kind == EHidPadKind::SwitchPro
                        ? ShouldSendRumble(pad.Pacing, ms > 0 ? static_cast<std::uint64_t>(ms) : 0, value)
                        : value != pad.LastVibration;
                if (send)
                    pad.SendVibration(slot.SmallMotor, slot.LargeMotor, now);
            }
            ++i;
            continue;
        }
        // Gone: every held button is released before the pad is dropped.
        SendEvents(slot, FHidPadState{}, now, user);
        // Comes after the release events, so those go out while the device is still mapped to its
        // user.
        Mapper.MapDevice(slot.Device, user, false);
        LogInfo("Gamepad disconnected: " + slot.Pad->Name);
        slot.Pad->Close();
        // The next slot moves into index i, so i is not advanced. DeviceIds keeps the path, and a
        // returning pad gets its old id back.
        Slots.erase(Slots.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void FHidGamepadDevice::SetChannelValues(std::int32_t controllerId, const FForceFeedbackValues& values)
{
    ForceFeedback[controllerId] = values;
    FSlot* chosen = nullptr;
    for (FSlot& slot : Slots)
    {
        if (Mapper.ControllerIdOf(Mapper.PlatformUserOf(slot.Device)) != controllerId ||
            !CanVibrate(*slot.Pad))
            continue;
        // One pad per controller id vibrates, the one used last; on equal times the earlier slot
        // wins.
        if (chosen == nullptr || slot.LastActiveTime > chosen->LastActiveTime)
            chosen = &slot;
    }
    for (FSlot& slot : Slots)
    {
        if (Mapper.ControllerIdOf(Mapper.PlatformUserOf(slot.Device)) != controllerId)
            continue;
        if (&slot == chosen)
        {
            slot.LargeMotor = MotorByte(values[0], values[2]);
            slot.SmallMotor = MotorByte(values[1], values[3]);
        }
        else
        {
            // Silences the user's other pads, so a motor does not run on after the player has
            // picked up another pad.
            slot.LargeMotor = 0;
            slot.SmallMotor = 0;
        }
    }
}

void FHidGamepadDevice::SetChannelValue(std::int32_t controllerId, int channel, float value)
{
    if (channel < 0 || channel > 3)
        return;
    // Starts from the controller's stored values, so setting one channel leaves the other three as
    // they were; a controller not seen before starts from zeros.
    FForceFeedbackValues values{};
    if (const auto stored = ForceFeedback.find(controllerId); stored != ForceFeedback.end())
        values = stored->second;
    values[static_cast<std::size_t>(channel)] = value;
    SetChannelValues(controllerId, values);
}

void FHidGamepadDevice::SetDeviceProperty(std::int32_t, std::string_view property)
{
    if (property == "Request_Device_Update")
        Reenumerate = true;
}

} // namespace Varnoth
