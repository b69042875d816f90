#pragma once

// The console's pad device: the 10-byte record of one pad port for one vertical blank, the events the
// game's programs read with held, newly pressed and auto-repeated buttons, and the vibration counters.
//
// Two button words with different bit orders meet here. A sample's word is in the order a console pad
// sends its two button bytes (Start 0x0008, Cross 0x4000; `PadBitOfAction`). The game's pad word, which
// every event holds and the game tests (Start 0x0800, the reset chord 0x090C), has the two bytes
// exchanged and the face buttons swapped. The one conversion is `ToGameButtons`, called only when an
// event is built.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace Varnoth
{

// Bits of a sample's button word (the pad's own order).
namespace SampleButtons
{
inline constexpr std::uint16_t Select = 0x0001;
inline constexpr std::uint16_t L3 = 0x0002;
inline constexpr std::uint16_t R3 = 0x0004;
inline constexpr std::uint16_t Start = 0x0008;
inline constexpr std::uint16_t Up = 0x0010;
inline constexpr std::uint16_t Right = 0x0020;
inline constexpr std::uint16_t Down = 0x0040;
inline constexpr std::uint16_t Left = 0x0080;
inline constexpr std::uint16_t L2 = 0x0100;
inline constexpr std::uint16_t R2 = 0x0200;
inline constexpr std::uint16_t L1 = 0x0400;
inline constexpr std::uint16_t R1 = 0x0800;
inline constexpr std::uint16_t Triangle = 0x1000;
inline constexpr std::uint16_t Circle = 0x2000;
inline constexpr std::uint16_t Cross = 0x4000;
inline constexpr std::uint16_t Square = 0x8000;
inline constexpr std::uint16_t Directions = Up | Right | Down | Left;
inline constexpr std::uint16_t CameraZoom = L1 | R1;
} // namespace SampleButtons

// Bits of the game's pad word (with the face buttons as they come out when the release's swap flag is
// clear, which it is for every known release).
namespace GameButtons
{
inline constexpr std::uint16_t L2 = 0x0001;
inline constexpr std::uint16_t R2 = 0x0002;
inline constexpr std::uint16_t L1 = 0x0004;
inline constexpr std::uint16_t R1 = 0x0008;
inline constexpr std::uint16_t Square = 0x0010;
inline constexpr std::uint16_t Cross = 0x0020;
inline constexpr std::uint16_t Circle = 0x0040;
inline constexpr std::uint16_t Triangle = 0x0080;
inline constexpr std::uint16_t Select = 0x0100;
inline constexpr std::uint16_t L3 = 0x0200;
inline constexpr std::uint16_t R3 = 0x0400;
inline constexpr std::uint16_t Start = 0x0800;
inline constexpr std::uint16_t Up = 0x1000;
inline constexpr std::uint16_t Right = 0x2000;
inline constexpr std::uint16_t Down = 0x4000;
inline constexpr std::uint16_t Left = 0x8000;
// Select, Start, L1 and R1 held together: the console's reset chord.
inline constexpr std::uint16_t ResetChord = 0x090C;
} // namespace GameButtons

inline constexpr std::size_t PadSampleSize = 10;
inline constexpr std::size_t PadPortEventSize = 14;
inline constexpr std::size_t PadEventSize = 28;
inline constexpr int PadQueueCapacity = 16;

// One pad port's record for one vertical blank. Stored as named fields; `ToBytes` and `FromBytes` give
// its 10-byte little-endian form.
struct FPadSample
{
    // Buttons held, in the sample bit order (SampleButtons).
    std::uint16_t Buttons = 0;
    // The direction bits of Buttons that are held only through an analog stick.
    std::uint16_t StickOnly = 0;
    // 0 full left or up, 0x80 centre, 255 full right or down.
    std::uint8_t StickX = 0x80;
    std::uint8_t StickY = 0x80;
    // 1 when the port's device is a gamepad whose stick bytes mean something.
    std::uint8_t Analog = 0;
    std::uint8_t Reserved = 0;
    // L1 and R1 of Buttons when the player gave them to the camera zoom.
    std::uint16_t CameraButtons = 0;

    std::array<std::uint8_t, PadSampleSize> ToBytes() const noexcept;
    // None unless exactly 10 bytes are given.
    static std::optional<FPadSample> FromBytes(std::span<const std::uint8_t> bytes) noexcept;

    friend bool operator==(const FPadSample&, const FPadSample&) = default;
};

// One port's half of an event; every word is a game pad word.
struct FPadPortEvent
{
    std::uint16_t Held = 0;
    // Bits of Held that were not held at the port's previous event.
    std::uint16_t Pressed = 0;
    // Pressed, or every held bit on an auto-repeat beat.
    std::uint16_t Repeat = 0;
    std::uint16_t StickOnly = 0;
    std::uint8_t StickX = 0x80;
    std::uint8_t StickY = 0x80;
    std::uint8_t Analog = 0;
    std::uint8_t Reserved = 0;
    std::uint16_t CameraButtons = 0;

    // The 14-byte little-endian form.
    std::array<std::uint8_t, PadPortEventSize> ToBytes() const noexcept;

    friend bool operator==(const FPadPortEvent&, const FPadPortEvent&) = default;
};

struct FPadEvent
{
    FPadPortEvent Port1;
    FPadPortEvent Port2;

    // The 28-byte form: port 1's half, then port 2's.
    std::array<std::uint8_t, PadEventSize> ToBytes() const noexcept;

    friend bool operator==(const FPadEvent&, const FPadEvent&) = default;
};

// The word with its two bytes exchanged: a sample's word in the game's byte order, before the face swap.
std::uint16_t ExchangeBytes(std::uint16_t word) noexcept;
// Exchanges bit 5 with bit 6 and bit 4 with bit 7 of a game pad word; the rest stays.
std::uint16_t SwapFaceButtons(std::uint16_t word) noexcept;
// The same mapping, all four bits moved in one pass.
std::uint16_t SwapFaceButtonsPacked(std::uint16_t word) noexcept;
// A sample's button word whose two bytes are already exchanged, as the game's pad word: with the swap
// flag set the face buttons come out in place, with it clear they come out swapped.
std::uint16_t ToGameButtons(std::uint16_t exchangedSampleWord, bool swapFlag) noexcept;

struct FPadPortState
{
    std::uint16_t PreviousHeld = 0;
    std::int32_t RepeatCounter = 0;
    std::uint8_t Connected = 0;
    std::uint8_t VibrationPresent = 0;

    friend bool operator==(const FPadPortState&, const FPadPortState&) = default;
};

class FPadQueue
{
  public:
    // The repeat timing of a program that runs every vertical blank, until the context learns the
    // running program's frame length.
    static constexpr std::int32_t DefaultInitialDelay = 32;
    static constexpr std::int32_t DefaultRepeatPeriod = 4;

    FPadPortState Port1;
    FPadPortState Port2;
    // When set, port 1's face buttons are not swapped.
    std::uint8_t FaceButtonsSwapped = 0;
    // Both counted in Push calls.
    std::int32_t InitialDelay = DefaultInitialDelay;
    std::int32_t RepeatPeriod = DefaultRepeatPeriod;

    // Initial delay 32 x frame length, period 4 x frame length; a frame length below 1 counts as 1.
    void SetRepeatTiming(std::int32_t frameLength) noexcept;

    // Builds one event from both ports' samples and appends it; with 16 events queued the event is
    // dropped and the overflow flag set. The frame number advances by one per push.
    void Push(const FPadSample& port1, std::uint32_t frameNumber, const FPadSample& port2) noexcept;

    // The oldest event's port 1 half, removed; none on an empty queue (which stays as it was).
    std::optional<FPadPortEvent> Pop() noexcept;
    std::optional<FPadEvent> PopRaw() noexcept;
    // Port 1's merge of every queued event (words ORed, the newest stick bytes); empties the queue but
    // leaves the overflow flag.
    FPadPortEvent TakeMerged() noexcept;
    void Clear() noexcept;

    int Count() const noexcept { return CountValue; }
    int Head() const noexcept { return HeadValue; }
    bool Overflowed() const noexcept { return Overflow != 0; }
    // The queued event at a position from the oldest (0 to Count() - 1); none past the end.
    std::optional<FPadEvent> Peek(int position) const noexcept;

    // One port's event from its state, its sample and the frame number; the only place where a sample's
    // word becomes a game pad word.
    FPadPortEvent MakePortEvent(FPadPortState& state, const FPadSample& sample, bool swapFlag,
                                std::uint32_t frameNumber) const noexcept;

  private:
    std::array<FPadEvent, PadQueueCapacity> Ring{};
    std::int32_t HeadValue = 0;
    std::int32_t CountValue = 0;
    std::uint8_t Overflow = 0;
};

// The two ports' vibration counters, in game frames, and the on-bytes handed back to the pads.
struct FPadVibration
{
    std::array<std::uint16_t, 2> Counters{};
    std::array<std::uint8_t, 2> On{};

    // Sets a port's counter (port 0 or 1; others are ignored).
    void Set(int port, std::uint16_t frames) noexcept;
    // Once per game frame: on-byte = counter not 0, then the counter counts down.
    void Tick() noexcept;
};

} // namespace Varnoth
