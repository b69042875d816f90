// The characters and gears of the game state as field scripts read and change them: hit and ether points,
// gears' hit points, the member masks, the party slots in their gears, a character's gear and weight,
// copies of character and gear records, and a few state flags.
//
// Characters 0 to 10 have records: a word table (0 HP, 1 maximum HP, 2 EP, 3 maximum EP), the gear
// piloted (255 none) and the two bytes whose sum is the weight. The party opcodes act on the party slots
// that a flag byte's low two bits choose: 0 all three, 1 slot 0, 2 slot 1, 3 slot 2; an empty slot is
// skipped. A character code names a character: 252 none, 253 to 255 the characters of party slots 0 to 2,
// any other value the character with that number; a code that gives 255 means none.
//
// Every opcode here but IfCharacterInParty and GetOwnPartySlot needs the game state: without one it is
// fault 12 (argument 0) and the pc stays.

#include "core/base/ConsoleMath.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/state/GameState.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

constexpr std::int32_t CharacterRecordCount = 11; // characters 0 to 10
constexpr std::int32_t GearRecordCount = 20;      // gears 0 to 19
constexpr std::uint8_t NoGear = 255;
constexpr std::int32_t NoCharacterCode = 252;
constexpr std::int32_t FirstPartyCharacterCode = 253;
constexpr std::uint32_t PartySlotCount = 3;

// The character word table's words.
constexpr std::uint8_t HpWord = 0;
constexpr std::uint8_t EpWord = 2;

// FixFlags 0, "fix.recover_party_hp_heals_hp" (the option "Event HP recovery"): RecoverPartyHP heals HP
// while it is set and EP while it is clear.
constexpr std::size_t FixRecoverPartyHpHealsHp = 0;

// The oNN operands of the party's point and gear opcodes: the word at 1, the flag byte at 3 with bit 0x80
// for an immediate.
constexpr std::uint8_t ImmediateAmount = 0x80;

// The state flag word's bits: a copy over character 9 or 10, and the one SetSaveFlag4000 sets.
constexpr std::uint16_t CopiedOverNineFlag = 0x2000;
constexpr std::uint16_t CopiedOverTenFlag = 0x1000;
constexpr std::uint16_t SaveFlag = 0x4000;

// Variables 21 + 3p to 23 + 3p: party slot p's map (the layer in bits 14-15), x and z.
constexpr std::size_t SlotLocationWord = 21;
constexpr std::uint32_t MapWordNumberBits = 0xFFF;

constexpr const char* SlotPastThreeNote = "a party slot past the three read";

FGameState* RequireGameState(FFieldState& state)
{
    if (state.GameState == nullptr)
        state.Fault.Record(EFieldFault::NoGameState, 0);
    return state.GameState;
}

constexpr bool IsCharacter(std::int32_t n) noexcept
{
    return n >= 0 && n < CharacterRecordCount;
}

// A character code resolved: 252 none (255), 253 to 255 the characters of party slots 0 to 2, else the
// value itself.
std::int32_t ResolveCharacterCode(const FFieldState& state, std::int32_t code) noexcept
{
    if (code == NoCharacterCode)
        return NoPartyMember;
    if (code >= FirstPartyCharacterCode && code <= FirstPartyCharacterCode + 2)
        return state.PartyCharacters[static_cast<std::size_t>(code - FirstPartyCharacterCode)];
    return code;
}

// The party slots a flag byte's low two bits choose: [first, last].
struct FSlotRange
{
    std::uint32_t First = 0;
    std::uint32_t Last = 0;
};
FSlotRange SelectedSlots(std::uint8_t flags) noexcept
{
    const std::uint32_t selection = flags & 3u;
    if (selection == 0)
        return {0, PartySlotCount - 1};
    return {selection - 1, selection - 1};
}

// --- Hit and ether points ---------------------------------------------------------------------------------

enum class EPointChange : std::uint8_t
{
    Damage,  // max(1, points - amount), the amount signed
    Recover, // (points + amount) in 16 bits, at most the maximum, the amount unsigned
};

// The point word that RecoverPartyHP heals: HP while the fix switch is set, EP while it is clear.
std::uint8_t RecoveredWord(const FFieldState& state) noexcept
{
    return state.FixFlags[FixRecoverPartyHpHealsHp] != 0 ? HpWord : EpWord;
}

// DamagePartyHP, RecoverPartyHP, DrainPartyEP, RecoverPartyEP (o80 f): a damage amount is the immediate
// sign-extended or the variable with its signedness; a recovery amount the immediate's 16 bits or the
// variable's raw word. A character above 10 in a chosen slot is fault 9 with the character; the slots
// before it keep their changes and the pc stays.
template <EPointChange Change, bool ByOption, std::uint8_t FixedWord>
void ChangePartyPoints(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    const std::uint8_t flags = OperandByte(state, 3);
    std::int32_t amount = 0;
    if constexpr (Change == EPointChange::Damage)
        amount = OperandFlagged(state, 1, 3, ImmediateAmount);
    else
        amount = (flags & ImmediateAmount) != 0 ? OperandWord(state, 1)
                                                : static_cast<std::uint16_t>(OperandVariable(state, 1));
    const std::uint8_t word = ByOption ? RecoveredWord(state) : FixedWord;
    const FSlotRange slots = SelectedSlots(flags);
    for (std::uint32_t slot = slots.First; slot <= slots.Last; ++slot)
    {
        const std::uint8_t character = state.PartyCharacters[slot];
        if (character == NoPartyMember)
            continue;
        if (!IsCharacter(character))
        {
            state.Fault.Record(EFieldFault::IndexPastTable, character);
            return;
        }
        const std::uint16_t points = GetCharacterWord(*game, character, word);
        std::uint16_t next = 0;
        if constexpr (Change == EPointChange::Damage)
        {
            const std::int32_t left = std::int32_t{points} - amount;
            next = left < 1 ? std::uint16_t{1} : static_cast<std::uint16_t>(left);
        }
        else
        {
            const std::uint16_t maximum =
                GetCharacterWord(*game, character, static_cast<std::uint8_t>(word + 1));
            next = std::min(maximum, static_cast<std::uint16_t>(std::int32_t{points} + amount));
        }
        SetCharacterWord(*game, character, word, next);
    }
    Advance(state, 4);
}

// RestoreAllHP, RestoreAllEP: characters 0 to 10 take their maximum.
template <std::uint8_t Word> void RestoreAllPoints(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    for (std::int32_t character = 0; character < CharacterRecordCount; ++character)
        SetCharacterWord(*game, character, Word, GetCharacterWord(*game, character, Word + 1));
    Advance(state, 1);
}

// RestoreCharacter v (FEDB): HP and EP take their maxima; a character outside 0 to 10 is fault 9 with it.
void RestoreCharacter(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    const std::int32_t character = OperandValue(state, 1);
    if (!IsCharacter(character))
    {
        state.Fault.Record(EFieldFault::IndexPastTable, character);
        return;
    }
    for (const std::uint8_t word : {HpWord, EpWord})
        SetCharacterWord(*game, character, word, GetCharacterWord(*game, character, word + 1));
    Advance(state, 3);
}

// GetPartyHP, GetPartyEP V b (FEAD, FEB4): the points of the character in party slot b; an empty slot
// stores nothing, a character above 10 is fault 9 with it. A slot past the three is noted once in the
// field's notes and stores nothing; without notes, or when they refuse it, it is fault 9 with the slot.
template <std::uint8_t Word> void GetPartyPoints(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    const std::uint8_t slot = OperandByte(state, 3);
    if (slot >= PartySlotCount)
    {
        if (state.Notices == nullptr || !state.Notices->AddUniqueString(SlotPastThreeNote))
        {
            state.Fault.Record(EFieldFault::IndexPastTable, slot);
            return;
        }
        Advance(state, 4);
        return;
    }
    const std::uint8_t character = state.PartyCharacters[slot];
    if (character != NoPartyMember)
    {
        if (!IsCharacter(character))
        {
            state.Fault.Record(EFieldFault::IndexPastTable, character);
            return;
        }
        StoreOperandVariable(state, 1, GetCharacterWord(*game, character, Word));
    }
    Advance(state, 4);
}

// --- Gears' hit points ------------------------------------------------------------------------------------

// AddGearHP, SubGearHP o80 f (FEAB, FEAC): the amount signed, the slots as the flag byte chooses. The
// gear of each chosen member: the sum in 32 bits compared unsigned with the maximum, or the difference in
// 32 bits taken signed, at least 1. A member whose gear byte lies outside the state is fault 9 with the
// member, a gear past 19 fault 9 with the gear; the slots before keep their changes and the pc stays.
template <EPointChange Change> void ChangeGearPoints(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    const std::int32_t amount = OperandFlagged(state, 1, 3, ImmediateAmount);
    const FSlotRange slots = SelectedSlots(OperandByte(state, 3));
    for (std::uint32_t slot = slots.First; slot <= slots.Last; ++slot)
    {
        const std::uint8_t character = state.PartyCharacters[slot];
        if (character == NoPartyMember)
            continue;
        const std::optional<std::uint8_t> gear = GetCharacterByte(*game, character);
        if (!gear)
        {
            state.Fault.Record(EFieldFault::IndexPastTable, character);
            return;
        }
        if (*gear == NoGear)
            continue;
        const std::optional<std::uint32_t> current = GetGearCurrent(*game, *gear);
        const std::optional<std::uint32_t> maximum = GetGearMaximum(*game, *gear);
        if (!current || !maximum)
        {
            state.Fault.Record(EFieldFault::IndexPastTable, *gear);
            return;
        }
        std::uint32_t next = 0;
        if constexpr (Change == EPointChange::Recover)
            next = std::min(*maximum, *current + static_cast<std::uint32_t>(amount));
        else
        {
            const std::int32_t left = Sub32(static_cast<std::int32_t>(*current), amount);
            next = left < 1 ? 1u : static_cast<std::uint32_t>(left);
        }
        (void)SetGearCurrent(*game, *gear, next);
    }
    Advance(state, 4);
}

// RestoreAllGears (FEA4).
void RestoreGears(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    RestoreAllGears(*game);
    Advance(state, 1);
}

// --- Member masks -----------------------------------------------------------------------------------------

// Bit (n AND 31) of a 16-bit mask: bits 16 to 31 fall outside it.
constexpr std::uint16_t MaskBit(std::uint32_t n) noexcept
{
    return static_cast<std::uint16_t>((1u << (n & 31)) & 0xFFFF);
}
constexpr std::uint16_t ChangeBit(std::uint16_t mask, std::uint16_t bit, bool set) noexcept
{
    return static_cast<std::uint16_t>(set ? mask | bit : mask & ~bit);
}

// SetCharacterAvailable, ClearCharacterAvailable b (BA, BB): member mask A's bit (b AND 31).
template <bool Set> void ChangeCharacterAvailable(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    SetMemberMaskA(*game, ChangeBit(GetMemberMaskA(*game), MaskBit(OperandByte(state, 1)), Set));
    Advance(state, 2);
}

// IfCharacterAvailable b j (B9): on with member mask A's bit (b AND 31) set, else to j.
void IfCharacterAvailable(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    if ((GetMemberMaskA(*game) & MaskBit(OperandByte(state, 1))) != 0)
        Advance(state, 4);
    else
        JumpTo(state, OperandWord(state, 2));
}

// IfCharacterInParty b j (91): on when one of the party slots holds b (255 matches an empty slot), else
// to j. It needs no game state.
void IfCharacterInParty(FFieldState& state)
{
    const std::uint8_t character = OperandByte(state, 1);
    const auto& party = state.PartyCharacters;
    if (std::find(party.begin(), party.end(), character) != party.end())
        Advance(state, 4);
    else
        JumpTo(state, OperandWord(state, 2));
}

// SetMenuCharacter, ClearMenuCharacter v (FE3A, FE3B): member mask B's bit (c AND 15) of character code
// v; none changes nothing.
template <bool Set> void ChangeMenuCharacter(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    const std::int32_t character = ResolveCharacterCode(state, OperandValue(state, 1));
    if (character != NoPartyMember)
    {
        const auto bit = static_cast<std::uint16_t>(1u << (static_cast<std::uint32_t>(character) & 15));
        SetMemberMaskB(*game, ChangeBit(GetMemberMaskB(*game), bit, Set));
    }
    Advance(state, 3);
}

// SetCharacterLocked b v (FE9F): character code v (offset 2); b = 0 sets member mask C's bit (c AND 31),
// any other b clears it; none changes nothing.
void SetCharacterLocked(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    const bool lock = OperandByte(state, 1) == 0;
    const std::int32_t character = ResolveCharacterCode(state, OperandValue(state, 2));
    if (character != NoPartyMember)
        SetMemberMaskC(
            *game, ChangeBit(GetMemberMaskC(*game), MaskBit(static_cast<std::uint32_t>(character)), lock));
    Advance(state, 4);
}

// --- Party slots in their gears ---------------------------------------------------------------------------

// SetSlotInGear, ClearSlotInGear v (FE41, FE42): party slot p's flag byte (p of 3 or more is slot 2) and
// its location words: the map number on layer 0, x and z cleared. A negative p is fault 9 with it.
template <bool InGear> void ChangeSlotInGear(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    const std::int32_t value = OperandValue(state, 1);
    if (value < 0)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, value);
        return;
    }
    const std::int32_t slot = std::min<std::int32_t>(value, PartySlotCount - 1);
    SetStateFlagByte(*game, slot, InGear ? 1 : 0);
    const std::size_t word = SlotLocationWord + 3 * static_cast<std::size_t>(slot);
    state.Variables[word] = static_cast<std::uint16_t>(state.MapWord & MapWordNumberBits);
    state.Variables[word + 1] = 0;
    state.Variables[word + 2] = 0;
    Advance(state, 3);
}

// --- A character's gear and weight ------------------------------------------------------------------------

// GetCharacterGear v V (FEC7): the gear of character code v into the variable at offset 3; none stores
// 255 and gear 10 is stored as 2. A character whose gear byte lies outside the state is fault 9 with it
// and the pc stays. A variable address of 2,048 or more is not written, and is no fault here.
void GetCharacterGear(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    const std::int32_t character = ResolveCharacterCode(state, OperandValue(state, 1));
    std::uint8_t gear = NoGear;
    if (character != NoPartyMember)
    {
        const std::optional<std::uint8_t> byte = GetCharacterByte(*game, character);
        if (!byte)
        {
            state.Fault.Record(EFieldFault::IndexPastTable, character);
            return;
        }
        gear = *byte == 10 ? std::uint8_t{2} : *byte;
    }
    const std::uint16_t address = OperandWord(state, 3);
    if (address < FieldVariableAddressLimit)
        WriteFieldVariable(state, address, gear);
    Advance(state, 5);
}

// SetCharacterGear v v (FEA1): character number a (no code) pilots the gear in the second value's low
// byte; a character byte outside the state is fault 9 with a and the pc stays.
void SetCharacterGear(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    const std::int32_t character = OperandValue(state, 1);
    const auto gear = static_cast<std::uint8_t>(OperandValue(state, 3));
    if (!SetCharacterByte(*game, character, gear))
    {
        state.Fault.Record(EFieldFault::IndexPastTable, character);
        return;
    }
    Advance(state, 5);
}

// GetCharacterWeight V v (FE69): bytes 119 and 120 of character code v (offset 3) summed; none stores 0,
// a character outside 0 to 10 is fault 9 with it.
void GetCharacterWeight(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    const std::int32_t character = ResolveCharacterCode(state, OperandValue(state, 3));
    std::int32_t weight = 0;
    if (character != NoPartyMember)
    {
        if (!IsCharacter(character))
        {
            state.Fault.Record(EFieldFault::IndexPastTable, character);
            return;
        }
        weight = GetCharacterByte119(*game, character) + GetCharacterByte120(*game, character);
    }
    StoreOperandVariable(state, 1, weight);
    Advance(state, 5);
}

// SetCharacterWeight v v (FE6B): byte 120 of character code v (offset 3) = max(0, weight - byte 119), its
// low 8 bits; none changes nothing, a character outside 0 to 10 is fault 9 with it.
void SetCharacterWeight(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    const std::int32_t weight = OperandValue(state, 1);
    const std::int32_t character = ResolveCharacterCode(state, OperandValue(state, 3));
    if (character != NoPartyMember)
    {
        if (!IsCharacter(character))
        {
            state.Fault.Record(EFieldFault::IndexPastTable, character);
            return;
        }
        const std::int32_t rest = weight - GetCharacterByte119(*game, character);
        SetCharacterByte120(*game, character, static_cast<std::uint8_t>(std::max(0, rest)));
    }
    Advance(state, 5);
}

// --- Record copies and flags ------------------------------------------------------------------------------

// CopyCharacter a b (FED0): character and party record a over b; a copy over 9 or 10 marks the state
// flag word. An index outside the records is fault 9 with b when a is one, else with a.
void CopyCharacter(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    const std::int32_t from = OperandValue(state, 1);
    const std::int32_t to = OperandValue(state, 3);
    if (!CopyCharacterRecord(*game, from, to))
    {
        state.Fault.Record(EFieldFault::IndexPastTable, IsCharacter(from) ? to : from);
        return;
    }
    if (to == 9)
        SetFlags8891(*game, static_cast<std::uint16_t>(GetFlags8891(*game) | CopiedOverNineFlag));
    else if (to == 10)
        SetFlags8891(*game, static_cast<std::uint16_t>(GetFlags8891(*game) | CopiedOverTenFlag));
    Advance(state, 5);
}

// CopyGear a b (FEE1): gear record a over b; an index outside the records is fault 9 with b when a is
// one, else with a.
void CopyGear(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    const std::int32_t from = OperandValue(state, 1);
    const std::int32_t to = OperandValue(state, 3);
    if (!CopyGearRecord(*game, from, to))
    {
        state.Fault.Record(EFieldFault::IndexPastTable, from >= 0 && from < GearRecordCount ? to : from);
        return;
    }
    Advance(state, 5);
}

// GetOwnPartySlot V (FE8B): the party slot whose actor runs, else 255. It needs no game state.
void GetOwnPartySlot(FFieldState& state)
{
    std::int32_t own = NoPartyMember;
    for (std::uint32_t slot = 0; slot < PartySlotCount; ++slot)
        if (state.PartyActors[slot] == state.CurrentActor)
        {
            own = static_cast<std::int32_t>(slot);
            break;
        }
    StoreOperandVariable(state, 1, own);
    Advance(state, 3);
}

// OrCharacterFlags a m (FEDE): party record a's flag word |= m (its low 16 bits); a outside 0 to 10 is
// fault 9 with it.
void OrCharacterFlags(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    const std::int32_t character = OperandValue(state, 1);
    const std::optional<std::uint16_t> flags = GetPartyRecordFlags(*game, character);
    if (!flags)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, character);
        return;
    }
    const auto mask = static_cast<std::uint16_t>(OperandValue(state, 3));
    (void)SetPartyRecordFlags(*game, character, static_cast<std::uint16_t>(*flags | mask));
    Advance(state, 5);
}

// SetSaveFlag4000 (FED1).
void SetSaveFlag4000(FFieldState& state)
{
    FGameState* game = RequireGameState(state);
    if (game == nullptr)
        return;
    SetFlags8891(*game, static_cast<std::uint16_t>(GetFlags8891(*game) | SaveFlag));
    Advance(state, 1);
}

} // namespace

void RegisterPartyRecordOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x7B, &ChangePartyPoints<EPointChange::Damage, false, HpWord>);  // DamagePartyHP
    registry.Set(0x7C, &ChangePartyPoints<EPointChange::Recover, true, HpWord>);  // RecoverPartyHP
    registry.Set(0x7D, &ChangePartyPoints<EPointChange::Damage, false, EpWord>);  // DrainPartyEP
    registry.Set(0x7E, &ChangePartyPoints<EPointChange::Recover, false, EpWord>); // RecoverPartyEP
    registry.Set(0x79, &RestoreAllPoints<HpWord>);                                // RestoreAllHP
    registry.Set(0x7A, &RestoreAllPoints<EpWord>);                                // RestoreAllEP
    registry.Set(0xFEDB, &RestoreCharacter);
    registry.Set(0xFEAD, &GetPartyPoints<HpWord>);                  // GetPartyHP
    registry.Set(0xFEB4, &GetPartyPoints<EpWord>);                  // GetPartyEP
    registry.Set(0xFEAB, &ChangeGearPoints<EPointChange::Recover>); // AddGearHP
    registry.Set(0xFEAC, &ChangeGearPoints<EPointChange::Damage>);  // SubGearHP
    registry.Set(0xFEA4, &RestoreGears);                            // RestoreAllGears
    registry.Set(0xBA, &ChangeCharacterAvailable<true>);            // SetCharacterAvailable
    registry.Set(0xBB, &ChangeCharacterAvailable<false>);           // ClearCharacterAvailable
    registry.Set(0xB9, &IfCharacterAvailable);
    registry.Set(0x91, &IfCharacterInParty);
    registry.Set(0xFE3A, &ChangeMenuCharacter<true>);  // SetMenuCharacter
    registry.Set(0xFE3B, &ChangeMenuCharacter<false>); // ClearMenuCharacter
    registry.Set(0xFE9F, &SetCharacterLocked);
    registry.Set(0xFE41, &ChangeSlotInGear<true>);  // SetSlotInGear
    registry.Set(0xFE42, &ChangeSlotInGear<false>); // ClearSlotInGear
    registry.Set(0xFEC7, &GetCharacterGear);
    registry.Set(0xFEA1, &SetCharacterGear);
    registry.Set(0xFE69, &GetCharacterWeight);
    registry.Set(0xFE6B, &SetCharacterWeight);
    registry.Set(0xFED0, &CopyCharacter);
    registry.Set(0xFEE1, &CopyGear);
    registry.Set(0xFE8B, &GetOwnPartySlot);
    registry.Set(0xFEDE, &OrCharacterFlags);
    registry.Set(0xFED1, &SetSaveFlag4000);
}

} // namespace Varnoth
