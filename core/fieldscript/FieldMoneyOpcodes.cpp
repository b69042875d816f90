// The party's money and items in the game state: money given and tested, items counted, tested and given.
//
// Every one needs the game state and is fault 12 without it, the pc staying. Given money is held between
// 0 and 9,999,999 in a 64-bit sum, as SubMoney's is held at 0: the console's signed 32-bit sum had no
// floor, so that money near 2^31 from an edited save wrapped and a negative sum was stored as about 4.29
// billion. An item code names its list in the high byte and its item in the low byte; a code past list 4
// is fault 9 with its list. A count already past 99 (from a save) stays as it is when one more is given.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/state/GameState.h"

#include <cstddef>
#include <optional>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

constexpr std::uint32_t MoneyCeiling = 9999999;
constexpr std::uint8_t ItemCountCeiling = 99;

// The game state, or fault 12 and null.
FGameState* GameOf(FFieldState& state)
{
    if (state.GameState == nullptr)
        state.Fault.Record(EFieldFault::NoGameState, 0);
    return state.GameState;
}

// The first entry of the code's list that holds its item with a count above 0; none when no entry does.
std::optional<std::size_t> HeldEntry(const FGameState& game, const FFieldItemCode& code)
{
    const FByteSpan items = GetStateSpan(game, code.List);
    const FByteSpan counts = GetStateSpanAlt(game, code.List);
    for (std::size_t entry = 0; entry < items.size() && entry < counts.size(); ++entry)
        if (items[entry] == code.Item && counts[entry] != 0)
            return entry;
    return std::nullopt;
}

// The item opcodes' start: the value operand is read before the game state is looked at (a bad variable
// address is fault 4 then, with or without a game state), then the code is checked. The game state and
// the code, or a fault and none.
struct FItemOperand
{
    FGameState* Game = nullptr;
    FFieldItemCode Code;
};
std::optional<FItemOperand> ItemOperand(FFieldState& state)
{
    const std::int32_t value = OperandValue(state, 1);
    FGameState* game = GameOf(state);
    if (game == nullptr)
        return std::nullopt;
    const std::optional<FFieldItemCode> code = FieldItemCode(state, value);
    if (!code)
        return std::nullopt;
    return FItemOperand{game, *code};
}

// AddMoney v (8F): money + v, a negative variable lowering it.
void AddMoney(FFieldState& state)
{
    FGameState* game = GameOf(state);
    if (game == nullptr)
        return;
    AddFieldMoney(*game, OperandValue(state, 1), MoneyCeiling);
    Advance(state, 3);
}

// IfMoney l j (8E): on with money of at least l, compared unsigned; else to j.
void IfMoney(FFieldState& state)
{
    FGameState* game = GameOf(state);
    if (game == nullptr)
        return;
    if (GetGold(*game) >= OperandLong(state, 1))
        Advance(state, 7);
    else
        JumpTo(state, OperandWord(state, 5));
}

// GetItemCount v V (34): the count of the item's first entry with one, 0 when none holds it. A bad
// result address is fault 4 and the pc still advances.
void GetItemCount(FFieldState& state)
{
    const std::optional<FItemOperand> item = ItemOperand(state);
    if (!item)
        return;
    const std::optional<std::size_t> entry = HeldEntry(*item->Game, item->Code);
    StoreOperandVariable(state, 3, entry ? GetStateSpanAlt(*item->Game, item->Code.List)[*entry] : 0);
    Advance(state, 5);
}

// IfHasItem v j (8B): on while an entry holds the item; else to j.
void IfHasItem(FFieldState& state)
{
    const std::optional<FItemOperand> item = ItemOperand(state);
    if (!item)
        return;
    if (HeldEntry(*item->Game, item->Code))
        Advance(state, 5);
    else
        JumpTo(state, OperandWord(state, 3));
}

// GiveItem v (8C): one more in the item's entry, up to 99 (a larger count stays); without one, the first
// free entry (count 0 or item 0) takes one of the item; a full list stays as it is.
void GiveItem(FFieldState& state)
{
    const std::optional<FItemOperand> item = ItemOperand(state);
    if (!item)
        return;
    const FMutableByteSpan items = GetStateSpan(*item->Game, item->Code.List);
    const FMutableByteSpan counts = GetStateSpanAlt(*item->Game, item->Code.List);
    if (const std::optional<std::size_t> entry = HeldEntry(*item->Game, item->Code))
    {
        if (counts[*entry] < ItemCountCeiling)
            ++counts[*entry];
    }
    else
        for (std::size_t free = 0; free < items.size() && free < counts.size(); ++free)
            if (counts[free] == 0 || items[free] == 0)
            {
                items[free] = item->Code.Item;
                counts[free] = 1;
                break;
            }
    Advance(state, 3);
}

} // namespace

void RegisterMoneyOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x8F, &AddMoney);
    registry.Set(0x8E, &IfMoney);
    registry.Set(0x34, &GetItemCount);
    registry.Set(0x8B, &IfHasItem);
    registry.Set(0x8C, &GiveItem);
}

} // namespace Varnoth
