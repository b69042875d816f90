/*
 * Turns pad samples into game events and holds them in a ring until a program takes them. Push
 * runs both ports through MakePortEvent, which converts the button words and works out new presses
 * and auto-repeat from state carried between pushes, then stores the result if there is room. Pop,
 * PopRaw and TakeMerged empty the ring from its oldest event on, while Peek leaves it as it is.
 * Presses are found by comparison with the previous push, so samples have to arrive in time order.
 */
#include "core/input/PadQueue.h"

#include "core/base/Bytes.h"

#include <algorithm>
#include <limits>

namespace Varnoth
{
std::uint16_t ExchangeBytes(std::uint16_t word) noexcept
{
    return static_cast<std::uint16_t>((word >> 8) | (word << 8));
}

namespace
{

void StorePortEvent(std::uint8_t* out, const FPadPortEvent& event) noexcept
{
    StoreU16Le(out + 0, event.Held);
    StoreU16Le(out + 2, event.Pressed);
    StoreU16Le(out + 4, event.Repeat);
    StoreU16Le(out + 6, event.StickOnly);
    out[8] = event.StickX;
    out[9] = event.StickY;
    out[10] = event.Analog;
    out[11] = event.Reserved;
    StoreU16Le(out + 12, event.CameraButtons);
}

// The product is taken in 64 bits and capped, because 32 times a large frame length overflows 32
// bits. A frame length of 2 turns the delay of 32 into 64; 100,000,000 would give 3,200,000,000
// and yields 2,147,483,647.
std::int32_t TimesFrameLength(std::int32_t blanks, std::int32_t frameLength) noexcept
{
    const std::int64_t product = static_cast<std::int64_t>(blanks) * std::max(frameLength, 1);
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(product, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

std::array<std::uint8_t, PadSampleSize> FPadSample::ToBytes() const noexcept
{
    std::array<std::uint8_t, PadSampleSize> out{};
    StoreU16Le(out.data() + 0, Buttons);
    StoreU16Le(out.data() + 2, StickOnly);
    out[4] = StickX;
    out[5] = StickY;
    out[6] = Analog;
    out[7] = Reserved;
    StoreU16Le(out.data() + 8, CameraButtons);
    return out;
}

std::optional<FPadSample> FPadSample::FromBytes(std::span<const std::uint8_t> bytes) noexcept
{
    if (bytes.size() != PadSampleSize)
        return std::nullopt;
    FPadSample sample;
    sample.Buttons = LoadU16Le(bytes.data() + 0);
    sample.StickOnly = LoadU16Le(bytes.data() + 2);
    sample.StickX = bytes[4];
    sample.StickY = bytes[5];
    sample.Analog = bytes[6];
    sample.Reserved = bytes[7];
    sample.CameraButtons = LoadU16Le(bytes.data() + 8);
    return sample;
}

std::array<std::uint8_t, PadPortEventSize> FPadPortEvent::ToBytes() const noexcept
{
    std::array<std::uint8_t, PadPortEventSize> out{};
    StorePortEvent(out.data(), *this);
    return out;
}

std::array<std::uint8_t, PadEventSize> FPadEvent::ToBytes() const noexcept
{
    std::array<std::uint8_t, PadEventSize> out{};
    StorePortEvent(out.data(), Port1);
    StorePortEvent(out.data() + PadPortEventSize, Port2);
    return out;
}

std::uint16_t SwapFaceButtons(std::uint16_t word) noexcept
{
    auto swapPair = [](std::uint16_t w, int a, int b)
    {
        const int bitA = (w >> a) & 1;
        const int bitB = (w >> b) & 1;
        // Both bits are cleared first so that a 0 can replace a 1: with bit 4 alone set, 0x0010
        // becomes 0x0080.
        w = static_cast<std::uint16_t>(w & ~((1u << a) | (1u << b)));
        return static_cast<std::uint16_t>(w | (bitA << b) | (bitB << a));
    };
    return swapPair(swapPair(word, 5, 6), 4, 7);
}

std::uint16_t SwapFaceButtonsPacked(std::uint16_t word) noexcept
{
    // Bits 4 and 7 trade places (3 apart), as do bits 5 and 6 (1 apart).
    const unsigned w = word;
    return static_cast<std::uint16_t>((w & 0xFF0F) | ((w & 0x10) << 3) | ((w & 0x80) >> 3) |
                                      ((w & 0x20) << 1) | ((w & 0x40) >> 1));
}

std::uint16_t ToGameButtons(std::uint16_t exchangedSampleWord, bool swapFlag) noexcept
{
    // The packed swap below runs in either case, so swapping here first cancels it. Sample Cross
    // 0x4000 arrives as 0x0040; with the flag clear it leaves as 0x0020, with it set it goes to
    // 0x0020 and back to 0x0040.
    const std::uint16_t word = swapFlag ? SwapFaceButtons(exchangedSampleWord) : exchangedSampleWord;
    return SwapFaceButtonsPacked(word);
}

void FPadQueue::SetRepeatTiming(std::int32_t frameLength) noexcept
{
    InitialDelay = TimesFrameLength(DefaultInitialDelay, frameLength);
    RepeatPeriod = TimesFrameLength(DefaultRepeatPeriod, frameLength);
}

FPadPortEvent FPadQueue::MakePortEvent(FPadPortState& state, const FPadSample& sample, bool swapFlag,
                                       std::uint32_t frameNumber) const noexcept
{
    const std::uint16_t word = ToGameButtons(ExchangeBytes(sample.Buttons), swapFlag);
    FPadPortEvent event;
    event.Held = word;
    event.Pressed = static_cast<std::uint16_t>(word & ~state.PreviousHeld);
    // A new press of any button restarts the delay for all held buttons; a release does not.
    if (event.Pressed != 0)
        state.RepeatCounter = 0;
    if (state.RepeatCounter < InitialDelay)
    {
        ++state.RepeatCounter;
        event.Repeat = event.Pressed;
    }
    else
    {
        // A period below 1 (timing never set) beats on every frame rather than dividing by zero.
        const std::uint32_t period = static_cast<std::uint32_t>(std::max(RepeatPeriod, 1));
        // Beats follow the frame number, not the moment of the press. With the default timing, a
        // press at frame 101 uses up its delay in frames 101 to 132 and first repeats at 136.
        event.Repeat = frameNumber % period == 0 ? event.Held : event.Pressed;
    }
    state.PreviousHeld = word;
    // Only direction bits and L1/R1 can be set in these; the face swap leaves them where they land.
    event.StickOnly = ToGameButtons(ExchangeBytes(sample.StickOnly), false);
    event.CameraButtons = ToGameButtons(ExchangeBytes(sample.CameraButtons), false);
    event.StickX = sample.StickX;
    event.StickY = sample.StickY;
    event.Analog = sample.Analog;
    return event;
}

void FPadQueue::Push(const FPadSample& port1, std::uint32_t frameNumber, const FPadSample& port2) noexcept
{
    FPadEvent event;
    event.Port1 = MakePortEvent(Port1, port1, FaceButtonsSwapped != 0, frameNumber);
    // Port 2 ignores the swap flag.
    event.Port2 = MakePortEvent(Port2, port2, false, frameNumber);
    // The check comes after both events are built, so the port states advance even when the event
    // is dropped: a press lost here is not reported as new by the next push.
    if (CountValue >= PadQueueCapacity)
    {
        Overflow = 1;
        return;
    }
    Ring[static_cast<std::size_t>((HeadValue + CountValue) % PadQueueCapacity)] = event;
    ++CountValue;
}

std::optional<FPadEvent> FPadQueue::PopRaw() noexcept
{
    if (CountValue <= 0)
        return std::nullopt;
    const FPadEvent event = Ring[static_cast<std::size_t>(HeadValue)];
    HeadValue = (HeadValue + 1) % PadQueueCapacity;
    --CountValue;
    return event;
}

std::optional<FPadPortEvent> FPadQueue::Pop() noexcept
{
    const std::optional<FPadEvent> event = PopRaw();
    if (!event)
        return std::nullopt;
    return event->Port1;
}

std::optional<FPadEvent> FPadQueue::Peek(int position) const noexcept
{
    if (position < 0 || position >= CountValue)
        return std::nullopt;
    return Ring[static_cast<std::size_t>((HeadValue + position) % PadQueueCapacity)];
}

FPadPortEvent FPadQueue::TakeMerged() noexcept
{
    FPadPortEvent merged;
    // Going from oldest to newest leaves the newest stick bytes in place. With nothing queued the
    // result keeps its defaults, no buttons and centred sticks. Port 2's halves are discarded.
    for (int i = 0; i < CountValue; ++i)
    {
        const FPadPortEvent& event = Ring[static_cast<std::size_t>((HeadValue + i) % PadQueueCapacity)].Port1;
        merged.Held |= event.Held;
        merged.Pressed |= event.Pressed;
        merged.Repeat |= event.Repeat;
        merged.StickOnly |= event.StickOnly;
        merged.CameraButtons |= event.CameraButtons;
        merged.StickX = event.StickX;
        merged.StickY = event.StickY;
        merged.Analog = event.Analog;
    }
    HeadValue = 0;
    CountValue = 0;
    return merged;
}

// The port states are left alone, so a button held across the call does not count as newly pressed
// afterwards.
void FPadQueue::Clear() noexcept
{
    HeadValue = 0;
    CountValue = 0;
    Overflow = 0;
}

void FPadVibration::Set(int port, std::uint16_t frames) noexcept
{
    if (port == 0 || port == 1)
        Counters[static_cast<std::size_t>(port)] = frames;
}

void FPadVibration::Tick() noexcept
{
    for (std::size_t port = 0; port < 2; ++port)
    {
        // The on-byte is taken before the count drops, so a counter of 3 gives three ticks on and
        // the fourth off.
        On[port] = Counters[port] != 0 ? 1 : 0;
        if (Counters[port] != 0)
            --Counters[port];
    }
}

} // namespace Varnoth
