#pragma once

// One combatant as the battle's rules keep it. Party members and enemies share a 368-byte source record:
// a character part (bytes 0-163, the layout of a game-state character record), a gear part (164-327, the
// layout of a game-state gear record) and 40 further bytes (328-367). The rules keep the fields below,
// each named after its place (CharN: character byte N; GearN: source byte 164 + N; ExtraN: source byte
// 328 + N) or after its role; the source positions are those that the enemy AI's properties and the
// battle objects' sequences address. Source bytes no field lists are not kept.
//
// The fields, with their source bytes (little-endian):
//   Char0 0-1  Char2 2  Char3 3  Char4 4  Char8 8-9  Char10 10  Char11 11  Char12 12  Char16 16-17
//   Char18 18  Char19 19  Char20 20  Char24 24-25  Char26 26  Char27 27  Char28 28  Char32 32-36
//   Char40 40  Char41 41  Char42 42-49  Char50..Char58 50-59 (five words)  Char60..Char72 60-75 (four
//   32-bit)  Hp 76-77  HpMax 78-79  Char80 80-81  Char82 82-83  Char84 84  Char85 85  Kind 86  Char87 87
//   Char88 88-97  Char98 98-103  Char111 111  Char114 114  Char112 112  Char113 113  CommandBits 122-123
//   Char124 124-149 (13 words)  Char150 150-157 (4 words)  Char160 160  Char161 161
//   Gear2 166  Gear3 167  Gear4 168  Gear7 171  Gear16 180-181  Gear18 182-185  Gear24 188-189
//   Gear26 190-193  Gear32 196-197  Gear34 198-201  Gear56 220-221  Gear58 222-223  Gear60 224-227
//   Gear64 228-235 (4 words)  Gear74 238  Gear76 240-248  Gear86 250  Gear87 251  Gear92 256-259
//   GearHp 260-263  GearHpMax 264-267  Gear104 268-269  Gear108 272-273  Gear110 274-279 (3 words)
//   Gear116 280  Gear117 281  Gear124 288-299 (6 words)  Gear136 300-315  Gear152 316  Gear153 317
//   Gear156 320-323  Extra0 328  Extra1 329  RewardExperience 332-335  RewardBytes 336-341
//   RewardMoney 342-343  Extra16 344-346  Extra20 348-361

#include "core/base/Bytes.h"

#include <array>
#include <cstdint>
#include <span>

namespace Varnoth
{

struct FCombatant
{
    static constexpr std::size_t SourceBytes = 368;
    static constexpr std::uint32_t BytePropertyCount = 24;
    static constexpr std::uint32_t WordPropertyCount = 24;

    std::uint16_t Char0 = 0;
    std::uint8_t Char2 = 0;
    std::uint8_t Char3 = 0;
    std::uint8_t Char4 = 0;
    std::uint16_t Char8 = 0;
    std::uint8_t Char10 = 0;
    std::uint8_t Char11 = 0;
    std::uint8_t Char12 = 0;
    std::uint16_t Char16 = 0;
    std::uint8_t Char18 = 0;
    std::uint8_t Char19 = 0;
    std::uint8_t Char20 = 0;
    std::uint16_t Char24 = 0;
    std::uint8_t Char26 = 0;
    std::uint8_t Char27 = 0;
    std::uint8_t Char28 = 0;
    std::array<std::uint8_t, 5> Char32{};
    std::uint8_t Char40 = 0;
    std::uint8_t Char41 = 0;
    std::array<std::uint8_t, 8> Char42{};
    std::uint16_t Char50 = 0;
    std::uint16_t Char52 = 0;
    std::uint16_t Char54 = 0;
    std::uint16_t Char56 = 0;
    std::uint16_t Char58 = 0;
    std::uint32_t Char60 = 0;
    std::uint32_t Char64 = 0;
    std::uint32_t Char68 = 0;
    std::uint32_t Char72 = 0;
    std::uint16_t Hp = 0;
    std::uint16_t HpMax = 0;
    std::uint16_t Char80 = 0;
    std::uint16_t Char82 = 0;
    std::uint8_t Char84 = 0;
    std::uint8_t Char85 = 0;
    std::uint8_t Kind = 0;
    std::uint8_t Char87 = 0;
    std::array<std::uint8_t, 10> Char88{};
    std::array<std::uint8_t, 6> Char98{};
    std::uint8_t Char111 = 0;
    std::uint8_t Char114 = 0;
    std::uint8_t Char112 = 0;
    std::uint8_t Char113 = 0;
    std::uint16_t CommandBits = 0;
    std::array<std::uint16_t, 13> Char124{};
    std::array<std::uint16_t, 4> Char150{};
    std::uint8_t Char160 = 0;
    std::uint8_t Char161 = 0;
    std::uint8_t Gear2 = 0;
    std::uint8_t Gear3 = 0;
    std::uint8_t Gear4 = 0;
    std::uint8_t Gear7 = 0;
    std::uint16_t Gear16 = 0;
    std::array<std::uint8_t, 4> Gear18{};
    std::uint16_t Gear24 = 0;
    std::array<std::uint8_t, 4> Gear26{};
    std::uint16_t Gear32 = 0;
    std::array<std::uint8_t, 4> Gear34{};
    std::uint16_t Gear56 = 0;
    std::uint16_t Gear58 = 0;
    std::array<std::uint8_t, 4> Gear60{};
    std::array<std::uint16_t, 4> Gear64{};
    std::uint8_t Gear74 = 0;
    std::array<std::uint8_t, 9> Gear76{};
    std::uint8_t Gear86 = 0;
    std::uint8_t Gear87 = 0;
    std::uint32_t Gear92 = 0;
    std::uint32_t GearHp = 0;
    std::uint32_t GearHpMax = 0;
    std::uint16_t Gear104 = 0;
    std::uint16_t Gear108 = 0;
    std::array<std::uint16_t, 3> Gear110{};
    std::uint8_t Gear116 = 0;
    std::uint8_t Gear117 = 0;
    std::array<std::uint16_t, 6> Gear124{};
    std::array<std::uint8_t, 16> Gear136{};
    std::uint8_t Gear152 = 0;
    std::uint8_t Gear153 = 0;
    std::array<std::uint8_t, 4> Gear156{};
    std::uint8_t Extra0 = 0;
    std::uint8_t Extra1 = 0;
    std::uint32_t RewardExperience = 0;
    std::array<std::uint8_t, 6> RewardBytes{};
    std::uint16_t RewardMoney = 0;
    std::array<std::uint8_t, 3> Extra16{};
    // Fourteen turn counters of timed statuses.
    std::array<std::uint8_t, 14> Extra20{};

    // --- The rules' names of fields and parts of fields -------------------------------------------------

    std::uint16_t& AddedStatusBits() noexcept { return Char0; }
    std::uint16_t AddedStatusBits() const noexcept { return Char0; }
    std::uint8_t& AddedStatusChance() noexcept { return Char2; }
    std::uint8_t AddedStatusChance() const noexcept { return Char2; }
    std::uint8_t& AddedStatusGroup() noexcept { return Char3; }
    std::uint8_t AddedStatusGroup() const noexcept { return Char3; }
    std::uint8_t& PowerA() noexcept { return Char4; }
    std::uint8_t PowerA() const noexcept { return Char4; }
    std::uint8_t& PowerB() noexcept { return Char12; }
    std::uint8_t PowerB() const noexcept { return Char12; }
    std::uint8_t& PowerC() noexcept { return Char20; }
    std::uint8_t PowerC() const noexcept { return Char20; }
    std::uint8_t& PowerD() noexcept { return Char28; }
    std::uint8_t PowerD() const noexcept { return Char28; }
    std::uint16_t& HitFlags() noexcept { return Char50; }
    std::uint16_t HitFlags() const noexcept { return Char50; }
    std::uint16_t& FelledCount() noexcept { return Char58; }
    std::uint16_t FelledCount() const noexcept { return Char58; }
    std::uint16_t& Ep() noexcept { return Char80; }
    std::uint16_t Ep() const noexcept { return Char80; }
    std::uint16_t& EpMax() noexcept { return Char82; }
    std::uint16_t EpMax() const noexcept { return Char82; }
    std::uint8_t& GearGauge() noexcept { return Char84; }
    std::uint8_t GearGauge() const noexcept { return Char84; }
    std::uint8_t& UsageStepB() noexcept { return Char85; }
    std::uint8_t UsageStepB() const noexcept { return Char85; }
    std::uint8_t& AmmoPrimary() noexcept { return Char111; }
    std::uint8_t AmmoPrimary() const noexcept { return Char111; }
    std::uint8_t& AmmoSecondary() noexcept { return Char114; }
    std::uint8_t AmmoSecondary() const noexcept { return Char114; }
    // The item loaded for action 4 (Char112) or 5 (Char113); null for any other action.
    std::uint8_t* AmmoOfAction(std::uint32_t action) noexcept;
    const std::uint8_t* AmmoOfAction(std::uint32_t action) const noexcept;
    std::uint16_t& Status() noexcept { return Char124[0]; }
    std::uint16_t Status() const noexcept { return Char124[0]; }
    std::uint16_t& StatusB() noexcept { return Char124[2]; }
    std::uint16_t StatusB() const noexcept { return Char124[2]; }
    static constexpr std::uint32_t UsageCounterCount = 7;
    // Counter k: Char124 words 10-12, then the four words of Char150; null from 7 on.
    std::uint16_t* UsageCounter(std::uint32_t k) noexcept;
    const std::uint16_t* UsageCounter(std::uint32_t k) const noexcept;
    std::uint8_t& GearNumber() noexcept { return Char160; }
    std::uint8_t GearNumber() const noexcept { return Char160; }
    std::uint8_t& UsageStepA() noexcept { return Char161; }
    std::uint8_t UsageStepA() const noexcept { return Char161; }
    std::uint8_t& GearAmmoPrimary() noexcept { return Gear4; }
    std::uint8_t GearAmmoPrimary() const noexcept { return Gear4; }
    std::uint8_t& GearAmmoSecondary() noexcept { return Gear7; }
    std::uint8_t GearAmmoSecondary() const noexcept { return Gear7; }
    std::uint16_t& GearStatusBits() noexcept { return Gear16; }
    std::uint16_t GearStatusBits() const noexcept { return Gear16; }
    std::uint8_t& GearStatusChance() noexcept { return Gear18[1]; }
    std::uint8_t GearStatusChance() const noexcept { return Gear18[1]; }
    std::uint8_t& GearStatusGroup() noexcept { return Gear18[2]; }
    std::uint8_t GearStatusGroup() const noexcept { return Gear18[2]; }
    std::uint8_t& GearPowerB() noexcept { return Gear26[0]; }
    std::uint8_t GearPowerB() const noexcept { return Gear26[0]; }
    std::uint8_t& GearPowerC() noexcept { return Gear34[0]; }
    std::uint8_t GearPowerC() const noexcept { return Gear34[0]; }
    std::uint16_t& GearFuel() noexcept { return Gear56; }
    std::uint16_t GearFuel() const noexcept { return Gear56; }
    std::uint16_t& GearFuelMax() noexcept { return Gear58; }
    std::uint16_t GearFuelMax() const noexcept { return Gear58; }
    std::uint8_t& GearRepairTenths() noexcept { return Gear76[3]; }
    std::uint8_t GearRepairTenths() const noexcept { return Gear76[3]; }
    std::uint8_t& GearChargeRate() noexcept { return Gear87; }
    std::uint8_t GearChargeRate() const noexcept { return Gear87; }
    // One byte per ability type bit (0 to 15).
    std::array<std::uint8_t, 16>& GearResist() noexcept { return Gear136; }
    const std::array<std::uint8_t, 16>& GearResist() const noexcept { return Gear136; }
    std::uint8_t& GearDefenceLoss() noexcept { return Gear153; }
    std::uint8_t GearDefenceLoss() const noexcept { return Gear153; }
    std::int8_t GearAccuracy() const noexcept { return static_cast<std::int8_t>(Gear156[3]); }
    void SetGearAccuracy(std::int8_t value) noexcept { Gear156[3] = static_cast<std::uint8_t>(value); }
    std::uint8_t& GearLevel() noexcept { return Extra0; }
    std::uint8_t GearLevel() const noexcept { return Extra0; }
    std::uint8_t& GearLevelMax() noexcept { return Extra1; }
    std::uint8_t GearLevelMax() const noexcept { return Extra1; }
    // Bit 7: the combatant is in its gear.
    std::uint8_t& GearState() noexcept { return Extra16[2]; }
    std::uint8_t GearState() const noexcept { return Extra16[2]; }
    bool InGear() const noexcept { return (Extra16[2] & 0x80) != 0; }
    std::uint8_t& GearLevelTurns() noexcept { return Extra20[6]; }
    std::uint8_t GearLevelTurns() const noexcept { return Extra20[6]; }
    static constexpr std::uint32_t GearStatusTurnCount = 8;
    // The gear statuses' turn counters: Extra20 bytes 0-5, 11 and 12; null from 8 on.
    std::uint8_t* GearStatusTurns(std::uint32_t k) noexcept;
    const std::uint8_t* GearStatusTurns(std::uint32_t k) const noexcept;

    friend bool operator==(const FCombatant&, const FCombatant&) = default;
};

// Calls visit(first source byte, field) for every field of the combatant, in order.
template <class TCombatant, class TVisit> void VisitCombatantFields(TCombatant& c, TVisit&& visit)
{
    visit(0, c.Char0);
    visit(2, c.Char2);
    visit(3, c.Char3);
    visit(4, c.Char4);
    visit(8, c.Char8);
    visit(10, c.Char10);
    visit(11, c.Char11);
    visit(12, c.Char12);
    visit(16, c.Char16);
    visit(18, c.Char18);
    visit(19, c.Char19);
    visit(20, c.Char20);
    visit(24, c.Char24);
    visit(26, c.Char26);
    visit(27, c.Char27);
    visit(28, c.Char28);
    visit(32, c.Char32);
    visit(40, c.Char40);
    visit(41, c.Char41);
    visit(42, c.Char42);
    visit(50, c.Char50);
    visit(52, c.Char52);
    visit(54, c.Char54);
    visit(56, c.Char56);
    visit(58, c.Char58);
    visit(60, c.Char60);
    visit(64, c.Char64);
    visit(68, c.Char68);
    visit(72, c.Char72);
    visit(76, c.Hp);
    visit(78, c.HpMax);
    visit(80, c.Char80);
    visit(82, c.Char82);
    visit(84, c.Char84);
    visit(85, c.Char85);
    visit(86, c.Kind);
    visit(87, c.Char87);
    visit(88, c.Char88);
    visit(98, c.Char98);
    visit(111, c.Char111);
    visit(114, c.Char114);
    visit(112, c.Char112);
    visit(113, c.Char113);
    visit(122, c.CommandBits);
    visit(124, c.Char124);
    visit(150, c.Char150);
    visit(160, c.Char160);
    visit(161, c.Char161);
    visit(166, c.Gear2);
    visit(167, c.Gear3);
    visit(168, c.Gear4);
    visit(171, c.Gear7);
    visit(180, c.Gear16);
    visit(182, c.Gear18);
    visit(188, c.Gear24);
    visit(190, c.Gear26);
    visit(196, c.Gear32);
    visit(198, c.Gear34);
    visit(220, c.Gear56);
    visit(222, c.Gear58);
    visit(224, c.Gear60);
    visit(228, c.Gear64);
    visit(238, c.Gear74);
    visit(240, c.Gear76);
    visit(250, c.Gear86);
    visit(251, c.Gear87);
    visit(256, c.Gear92);
    visit(260, c.GearHp);
    visit(264, c.GearHpMax);
    visit(268, c.Gear104);
    visit(272, c.Gear108);
    visit(274, c.Gear110);
    visit(280, c.Gear116);
    visit(281, c.Gear117);
    visit(288, c.Gear124);
    visit(300, c.Gear136);
    visit(316, c.Gear152);
    visit(317, c.Gear153);
    visit(320, c.Gear156);
    visit(328, c.Extra0);
    visit(329, c.Extra1);
    visit(332, c.RewardExperience);
    visit(336, c.RewardBytes);
    visit(342, c.RewardMoney);
    visit(344, c.Extra16);
    visit(348, c.Extra20);
}

using FCombatantSource = std::span<const std::uint8_t, FCombatant::SourceBytes>;

// A zeroed combatant filled from the source record.
FCombatant ParseCombatantRecord(FCombatantSource source) noexcept;

// The enemy AI's and the formulas' properties: 24 byte properties (unsigned bytes) and 24 word properties
// (unsigned 16-bit), each a field or a part of one. Null for a number past 23; the caller raises its
// fault.
//   byte 0 Char4, 1 Kind, 2 Gear60[0], 3 Gear60[3], 4-6 Char88[0-2], 7 Char42[3], 8 Char88[5],
//        9-10 Char88[3-4], 11-14 Char88[6-9], 15-18 Char98[2-5], 19 Gear152, 20 Gear18[0],
//        21-23 Gear156[0-2]
//   word 0 HpMax, 1 Hp, 2-11 Char124[0-9], 12 Gear108, 13-14 Gear110[1-2], 15-20 Gear124[0-5],
//        21 Char52, 22 Char54, 23 Char56
std::uint8_t* CombatantByteProperty(FCombatant& combatant, std::uint32_t property) noexcept;
const std::uint8_t* CombatantByteProperty(const FCombatant& combatant, std::uint32_t property) noexcept;
std::uint16_t* CombatantWordProperty(FCombatant& combatant, std::uint32_t property) noexcept;
const std::uint16_t* CombatantWordProperty(const FCombatant& combatant, std::uint32_t property) noexcept;
// The value of byte or word property n; 0 for a number past 23.
std::uint8_t CombatantByteValue(const FCombatant& combatant, std::uint32_t property) noexcept;
std::uint16_t CombatantWordValue(const FCombatant& combatant, std::uint32_t property) noexcept;

// The status word that character bytes S and S + 1 hold, for S = 122, 124, ..., 140 (CommandBits, then
// Char124 words 0-8); any other selector gives Char124 word 9 (bytes 142-143).
std::uint16_t& CombatantStatusWord(FCombatant& combatant, std::uint32_t selector) noexcept;
std::uint16_t CombatantStatusWord(const FCombatant& combatant, std::uint32_t selector) noexcept;

} // namespace Varnoth
