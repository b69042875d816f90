#pragma once

// A gear's motion pack: file 1722 + 2N of disc directory 4 for gear model N, and the motion packs kept
// beside the other model packs. It is a section container at 0 ("motion pack") of exactly two sections:
//   0  the script table, a section container: its entry 0 is the animation bank (a section container
//      whose entries are the animation records), its entries 1 and on the gear scripts 0, 1, ...
//   1  the sound container, a section container of at least three entries; entries 1 and 2 bound the
//      gear's sound effects (equal entries: none)
// The pack keeps the file's bytes; every position it gives is absolute in them.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth
{

struct FGearMotionPack
{
    FBytes Bytes;
    std::uint32_t ScriptTablePosition = 0;
    std::vector<std::uint32_t> ScriptTable; // the script table's entries, absolute; 0 the animation bank
    std::uint32_t BankPosition = 0;
    std::vector<std::uint32_t> Bank;         // the animation bank's entries, absolute
    std::vector<std::uint32_t> SoundEntries; // the sound container's entries, absolute
    bool HasSoundEffects = false;            // entry 1 differs from entry 2
    std::uint32_t SoundStart = 0;            // sound entry 1
    std::uint32_t SoundEnd = 0;              // sound entry 2
    std::int32_t OwnerSlot = -1;             // the slot that took the pack, -1 none

    std::uint64_t ScriptTableCount() const noexcept { return ScriptTable.size(); }
    std::uint64_t BankCount() const noexcept { return Bank.size(); }

    // Animation record N: the bank's position plus its entry N, for 0 <= N below the bank's count.
    std::optional<std::uint32_t> RecordOffset(std::int64_t record) const noexcept;
    // Gear script N: the script table's entry N + 1, for N >= 0 with N + 1 below the table's count. An
    // entry of 0 gives the table's own position, which the sequences take as an empty script.
    std::optional<std::uint32_t> ScriptOffset(std::int64_t script) const noexcept;

    friend bool operator==(const FGearMotionPack&, const FGearMotionPack&) = default;
};

TResult<FGearMotionPack> ParseGearMotionPack(FBytes bytes);

} // namespace Varnoth
