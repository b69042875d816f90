#pragma once

// What the battle program hands the battle's rules when a battle starts, and the small helpers of the
// battle speed that the game runner, the arena and the battle program share.
//
// The set-up record is 61 bytes, in this order:
//   0-31   the kernel's 32-byte formation record of the battle
//   32     the battle kind (next-program request byte 44)
//   33     the opening byte (request byte 585)
//   34     1: the battle comes from the battle program
//   35-36  the two battle-event switches (settings bytes 55-56)
//   37-52  the sixteen battle switches (settings bytes 37-52)
//   53-54  the ether-ammunition switch and the one stored after it (settings bytes 53-54)
//   55     the running disc's release byte
//   56-59  the four balance bytes (settings bytes 204-207)
//   60     the auto-advance setting
// Bytes 35-60 are what the rules keep as their fix switches.

#include "core/base/Bytes.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Varnoth
{

class FBattleSetup
{
  public:
    static constexpr std::size_t Bytes = 61;
    static constexpr std::size_t FormationBytes = 32;
    static constexpr std::size_t EventSwitchCount = 2;
    static constexpr std::size_t BattleSwitchCount = 16;
    static constexpr std::size_t EtherSwitchCount = 2;
    static constexpr std::size_t BalanceCount = 4;
    // Where the switches the rules copy begin, and how many bytes they take.
    static constexpr std::size_t SwitchesAt = 35;
    static constexpr std::size_t SwitchBytes = Bytes - SwitchesAt;

    // All zero.
    FBattleSetup() = default;

    FByteSpan Record() const noexcept { return Data; }
    FMutableByteSpan Record() noexcept { return Data; }

    FByteSpan Formation() const noexcept { return FByteSpan(Data).first(FormationBytes); }
    void SetFormation(FByteSpan record) noexcept;

    std::uint8_t BattleKind() const noexcept { return Data[32]; }
    void SetBattleKind(std::uint8_t value) noexcept { Data[32] = value; }
    std::uint8_t OpeningByte() const noexcept { return Data[33]; }
    void SetOpeningByte(std::uint8_t value) noexcept { Data[33] = value; }
    std::uint8_t FromHost() const noexcept { return Data[34]; }
    void SetFromHost(std::uint8_t value) noexcept { Data[34] = value; }

    // Switch i of its group; 0 (and nothing written) for an index past the group.
    std::uint8_t EventSwitch(std::size_t i) const noexcept { return Get(35, EventSwitchCount, i); }
    void SetEventSwitch(std::size_t i, std::uint8_t value) noexcept { Set(35, EventSwitchCount, i, value); }
    std::uint8_t BattleSwitch(std::size_t i) const noexcept { return Get(37, BattleSwitchCount, i); }
    void SetBattleSwitch(std::size_t i, std::uint8_t value) noexcept { Set(37, BattleSwitchCount, i, value); }
    std::uint8_t EtherSwitch(std::size_t i) const noexcept { return Get(53, EtherSwitchCount, i); }
    void SetEtherSwitch(std::size_t i, std::uint8_t value) noexcept { Set(53, EtherSwitchCount, i, value); }
    std::uint8_t ReleaseByte() const noexcept { return Data[55]; }
    void SetReleaseByte(std::uint8_t value) noexcept { Data[55] = value; }
    std::uint8_t Balance(std::size_t i) const noexcept { return Get(56, BalanceCount, i); }
    void SetBalance(std::size_t i, std::uint8_t value) noexcept { Set(56, BalanceCount, i, value); }
    std::uint8_t AutoAdvance() const noexcept { return Data[60]; }
    void SetAutoAdvance(std::uint8_t value) noexcept { Data[60] = value; }

    // Bytes 35-60.
    FByteSpan Switches() const noexcept { return FByteSpan(Data).subspan(SwitchesAt); }

    friend bool operator==(const FBattleSetup&, const FBattleSetup&) = default;

  private:
    std::uint8_t Get(std::size_t at, std::size_t count, std::size_t i) const noexcept
    {
        return i < count ? Data[at + i] : std::uint8_t{0};
    }
    void Set(std::size_t at, std::size_t count, std::size_t i, std::uint8_t value) noexcept
    {
        if (i < count)
            Data[at + i] = value;
    }

    std::array<std::uint8_t, Bytes> Data{};
};

// The battle speed setting (0 normal, 1 double, 2 fourfold): the number of logic steps a frame makes, and
// the label the arena shows ("", "2x", "4x"). A setting past 2 (a settings file edited by hand) plays at
// normal speed.
std::uint32_t BattleSpeedFactor(std::uint8_t index) noexcept;
std::string_view BattleSpeedLabel(std::uint8_t index) noexcept;

// A choice among three (the battle speed) moved by the newly pressed buttons: up by bit 11, down by
// bit 10, held within 0 to 2.
std::uint8_t StepChoiceIndex(std::uint8_t current, std::uint16_t pressed) noexcept;

} // namespace Varnoth
