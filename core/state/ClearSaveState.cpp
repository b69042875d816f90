/*
 * Recognises the idle ending from the bytes around a script slot's address, and edits the game
 * state for a clear save. Both party edits fill a place through ChooseSubstituteMember and store
 * the result through WriteParty, which keeps the slots, their flag bytes and the mirrored state
 * words in step.
 */
#include "core/state/ClearSaveState.h"

#include "core/state/GameState.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t EmptySlot = 255;
constexpr std::uint8_t CharacterOne = 1;
// Party slot j's code is mirrored in state word 31 + j.
constexpr std::int32_t PartyWords = 31;

// The instruction the ending idles on, and the jump opcode that loops back to it.
constexpr std::array<std::uint8_t, 3> IdleInstruction = {0x26, 0x00, 0x80};
constexpr std::uint8_t JumpOpcode = 0x01;

// Does no bounds check: the caller must have made sure that three bytes from `at` lie inside the
// script.
bool HoldsIdleInstruction(FByteSpan script, std::uint64_t at) noexcept
{
    return std::equal(IdleInstruction.begin(), IdleInstruction.end(),
                      script.begin() + static_cast<std::ptrdiff_t>(at));
}

// With the instruction at 100, the jump stands at 103 and its target bytes at 104 and 105 hold
// 100; both p = 100 and p = 103 count as parked. The size tests come first in each condition
// because they guard the reads, and p >= 3 keeps p - 3 from wrapping.
bool IsParkedAt(FByteSpan script, std::uint64_t p) noexcept
{
    const std::uint64_t size = script.size();
    // On the instruction, with the jump right behind it.
    if (p + 6 <= size && HoldsIdleInstruction(script, p) && script[p + 3] == JumpOpcode &&
        LoadU16Le(script.data() + p + 4) == p)
        return true;
    // On the jump, right behind the instruction.
    return p >= 3 && p + 3 <= size && HoldsIdleInstruction(script, p - 3) && script[p] == JumpOpcode &&
           LoadU16Le(script.data() + p + 1) == p - 3;
}

void WriteParty(FGameState& state, const std::array<std::uint8_t, 3>& slots,
                const std::array<std::uint8_t, 3>& flags) noexcept
{
    SetPartySlots(state, slots);
    for (std::int32_t j = 0; j < 3; ++j)
    {
        SetStateFlagByte(state, j, flags[static_cast<std::size_t>(j)]);
        SetStateWord(state, PartyWords + j, slots[static_cast<std::size_t>(j)]);
    }
}

} // namespace

bool IsFieldParkedAtEnd(std::int32_t location, FByteSpan script,
                        std::span<const FActorScriptSlots> actors) noexcept
{
    // The empty test also guards the front() below; actors after the first are not looked at.
    if (location != ParkedEndingLocation || actors.empty())
        return false;
    for (const FActorScriptSlot& slot : actors.front())
        if (IsScriptSlotInUse(slot) && IsParkedAt(script, slot.Address))
            return true;
    return false;
}

std::uint8_t ChooseSubstituteMember(const FGameState& state, const std::array<std::uint8_t, 3>& list) noexcept
{
    // With masks 0x0D and 0x0F the shared bits are 0, 2 and 3, so a list of 0, 1 and 255 gives 2.
    // An empty slot's 255 in the list excludes nobody, as codes end at 10.
    const std::uint32_t both = std::uint32_t{GetMemberMaskA(state)} & GetMemberMaskB(state);
    for (std::uint8_t code = 0; code <= 10; ++code)
        if (code != CharacterOne && (both >> code & 1) != 0 &&
            std::find(list.begin(), list.end(), code) == list.end())
            return code;
    return EmptySlot;
}

void PrepareClearSaveState(FGameRecord& record) noexcept
{
    FGameState& state = record.State;
    SetStartPoint(state, 290, 3, 340);

    SetStateWord(state, 30, 290);
    SetLocationExtra(state, 59);
    SetStateWord(state, 42, 4);
    for (const std::int32_t word : {100, 102, 116})
        SetStateWord(state, word, 0);
    // Keeps bits 0, 1, 8 to 12 and 15 of the word and clears the others.
    SetStateWord(state, 115, static_cast<std::uint16_t>(GetStateWord(state, 115) & 0x9F03));

    (void)TakeOneFromStateList(state, 0, 98);

    std::fill(record.ScriptWords.begin() + 5, record.ScriptWords.begin() + 9, std::uint16_t{0});

    // Mask C is replaced outright, while masks B and A only gain character 1's bit and keep their
    // other members.
    SetMemberMaskC(state, 1);
    SetMemberMaskB(state, static_cast<std::uint16_t>(GetMemberMaskB(state) | 2));
    SetMemberMaskA(state, static_cast<std::uint16_t>(GetMemberMaskA(state) | 2));
    (void)SetCharacterByte(state, CharacterOne, 10);

    // Members 0 and 1 are in the list, so the third is a code from 2 to 10, or 255, which leaves
    // the place empty.
    const std::array<std::uint8_t, 3> party = {0, CharacterOne,
                                               ChooseSubstituteMember(state, {0, CharacterOne, EmptySlot})};
    WriteParty(state, party, {0, 0, 0});

    RestoreAllGears(state);
    SetStateWord(state, 228, static_cast<std::uint16_t>(GetStateWord(state, 228) | 0x4000));
    record.ExtensionKind = ExtensionClearSave;
}

void DropCharacterOneFromParty(FGameState& state) noexcept
{
    const std::array<std::uint8_t, 3> slots = GetPartySlots(state);
    // Read before WriteParty overwrites them, so each flag byte can follow its member when the
    // slots close up.
    const std::array<std::uint8_t, 3> flags = {GetStateFlagByte(state, 0), GetStateFlagByte(state, 1),
                                               GetStateFlagByte(state, 2)};
    const auto one = std::find(slots.begin(), slots.end(), CharacterOne);
    const std::uint8_t substitute = ChooseSubstituteMember(state, slots);

    // The other branch also handles a party without character 1: all three slots are then copied
    // to their own places and nothing shifts.
    if (one != slots.end() && substitute != EmptySlot)
    {
        std::array<std::uint8_t, 3> party = slots;
        party[static_cast<std::size_t>(one - slots.begin())] = substitute;
        WriteParty(state, party, flags);
    }
    else
    {
        std::array<std::uint8_t, 3> party = {EmptySlot, EmptySlot, EmptySlot};
        std::array<std::uint8_t, 3> partyFlags = {0, 0, 0};
        std::size_t kept = 0;
        // Slots 0, 1, 2 become 0, 2, 255, and the flag byte of the third slot moves to the second.
        for (std::size_t j = 0; j < slots.size(); ++j)
            if (slots[j] != CharacterOne)
            {
                party[kept] = slots[j];
                partyFlags[kept] = flags[j];
                ++kept;
            }
        WriteParty(state, party, partyFlags);
    }

    // Done whether or not character 1 held a slot. Mask B keeps its bit.
    SetMemberMaskA(state, static_cast<std::uint16_t>(GetMemberMaskA(state) & 0xFFFD));
    (void)SetCharacterByte(state, CharacterOne, 2);
}

} // namespace Varnoth
