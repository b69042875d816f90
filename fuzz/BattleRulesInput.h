#pragma once

// What the battle rules' fuzz targets read alike: bytes and words of the input, and a combatant's fields
// that the member's turn reads (its kind, command locks, status and gear words, fuel, the 32-bit gear HP,
// points, HP, flags, the kind word and the words after it, its levels and Extra16), in that order.

#include "FuzzReader.h"
#include "core/battle/BattleRulesState.h"
#include "core/battle/Combatant.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"

#include <cstdint>

namespace Varnoth::Fuzz
{

inline std::uint8_t U8(FFuzzReader& in)
{
    return static_cast<std::uint8_t>(in.Byte());
}

inline std::uint16_t U16(FFuzzReader& in)
{
    return static_cast<std::uint16_t>(in.Word());
}

inline void ReadCombatant(FFuzzReader& in, FCombatant& c)
{
    c.Kind = U8(in);
    c.CommandBits = U16(in);
    for (std::uint16_t& w : c.Char124)
        w = U16(in);
    for (std::uint16_t& w : c.Char150)
        w = U16(in);
    for (std::uint16_t& w : c.Gear124)
        w = U16(in);
    c.Gear56 = U16(in);
    c.Gear58 = U16(in);
    c.Gear153 = U8(in);
    c.GearHp = in.Long();
    c.GearHpMax = in.Long();
    c.Char80 = U16(in);
    c.Char82 = U16(in);
    c.Hp = U16(in);
    c.HpMax = U16(in);
    c.Char52 = U16(in);
    c.Char54 = U16(in);
    c.Char56 = U16(in);
    c.Char58 = U16(in);
    c.Char160 = U8(in);
    for (std::uint8_t& b : c.Char98)
        b = U8(in);
    for (std::uint8_t& b : c.Extra16)
        b = U8(in);
}

// Up to eight runs of game-state bytes at offsets the input gives, each cut at the record's end.
inline void ReadStateRuns(FFuzzReader& in, FGameState& game)
{
    const std::uint32_t runs = in.Byte() % 9;
    for (std::uint32_t r = 0; r < runs; ++r)
    {
        const std::uint32_t at = in.Word() % StateLayout::RecordBytes;
        const std::uint32_t length = in.Byte();
        for (std::uint32_t i = 0; i < length && at + i < StateLayout::RecordBytes; ++i)
            game.Record()[at + i] = U8(in);
    }
}

// Eleven combatants: presence and in-gear flags (bits 0 and 1 of a byte), the combatant's fields, the
// slot's character, cell, place, hidden byte, 32-bit HP flag and position, its slot record, target,
// countdown, its start and its turn-order byte; then the three party members' characters.
inline void ReadCombatantSlots(FFuzzReader& in, FBattleRulesState& s)
{
    for (std::size_t k = 0; k < BattleSlotCount; ++k)
    {
        const std::uint32_t flags = in.Byte();
        s.SlotPresent[k] = flags & 1;
        FCombatant& c = s.Combatants[k];
        ReadCombatant(in, c);
        c.GearState() = static_cast<std::uint8_t>((c.GearState() & 0x7F) | ((flags & 2) != 0 ? 0x80 : 0));
        FBattleSlot& slot = s.Slots[k];
        slot.Character = U8(in);
        slot.Cell = U8(in);
        slot.CellPlace = U8(in);
        slot.Hidden = U8(in);
        slot.GearFlag = U8(in);
        slot.PlaceX = static_cast<std::int16_t>(in.Word());
        slot.PlaceZ = static_cast<std::int16_t>(in.Word());
        FBattleSlotRecord& record = s.SlotRecords[k];
        record.StoredPoints = U8(in);
        record.SlotInGear = U8(in);
        record.PointsPerTurn = U8(in);
        s.Target[k] = U8(in);
        s.Countdown[k] = static_cast<std::int16_t>(in.Word());
        s.CountdownStart[k] = static_cast<std::int16_t>(in.Word());
        s.TurnOrder[k] = U8(in);
    }
    for (std::uint8_t& member : s.PartyMembers)
        member = U8(in);
}

} // namespace Varnoth::Fuzz
