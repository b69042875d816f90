// Feeds arbitrary state bytes, party slots, item tables and script bytes to the game-record logic: a
// 16-bit length and that many bytes of the source record (the rest zero), then a list of operations,
// each an operation number and its operands. Party rewrites leave only the party's own members, 255 or
// the substitute in the slots; party orders hold only members of the slots they were made for and
// read back from their packed form, and rearranging the slots by them only permutes the slots; the New Game+
// copy sets its extension kind and its lists never pass the cap of 99; a parked ending is found only at its
// location; nothing reads outside the state, the item table or the script bytes (the sanitizers watch that).

#include "core/state/ClearSaveState.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/StateCategories.h"
#include "fuzz/FuzzReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

using namespace Varnoth;

namespace
{

using FSlots = FPartyOrder::FSlots;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::uint32_t CanonicalBit(std::uint8_t byte)
{
    if (byte == 9)
        return 1u << 2;
    if (byte == 10)
        return 1u << 6;
    return byte <= 8 ? 1u << byte : 0;
}

std::uint32_t MemberBits(const std::uint8_t* bytes, std::size_t count)
{
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < count; ++i)
        bits |= CanonicalBit(bytes[i]);
    return bits;
}

FSlots ReadSlots(FFuzzReader& in)
{
    return {static_cast<std::uint8_t>(in.Byte()), static_cast<std::uint8_t>(in.Byte()),
            static_cast<std::uint8_t>(in.Byte())};
}

std::vector<std::uint8_t> ReadBytes(FFuzzReader& in, std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(in.Byte());
    return bytes;
}

void CheckOrder(const FPartyOrder& order)
{
    Check(order.Count == 0 || order.Count == 2 || order.Count == 3);
    Check(FPartyOrder::Parse(order.Serialize()) == order);
}

void DropOne(FGameState state, FFuzzReader& in)
{
    SetPartySlots(state, ReadSlots(in));
    const FSlots before = GetPartySlots(state);
    const std::uint8_t substitute = ChooseSubstituteMember(state, before);
    DropCharacterOneFromParty(state);
    const FSlots after = GetPartySlots(state);
    for (std::size_t j = 0; j < 3; ++j)
    {
        const std::uint8_t slot = after[j];
        Check(slot == 255 || slot == substitute ||
              std::find(before.begin(), before.end(), slot) != before.end());
        Check(GetStateWord(state, 31 + static_cast<std::int32_t>(j)) == slot);
    }
    Check((GetMemberMaskA(state) & 2) == 0 && GetCharacterByte(state, 1) == 2);
}

void Prepare(FGameRecord record)
{
    PrepareClearSaveState(record);
    const FSlots slots = GetPartySlots(record.State);
    Check(slots[0] == 0 && slots[1] == 1 && slots[2] != 1);
    Check(record.ExtensionKind == ExtensionClearSave);
}

void CarryCategories(const FGameRecord& source, FGameRecord& destination, FFuzzReader& in)
{
    FCarriedCategories choices;
    for (std::uint8_t* choice : {&choices.Money, &choices.Equipment, &choices.Items, &choices.Deathblows,
                                 &choices.Levels, &choices.Limiter, &choices.Return})
        *choice = static_cast<std::uint8_t>(in.Byte() & 1);
    const std::vector<std::uint8_t> table = ReadBytes(in, in.Byte() * ItemRecordBytes + in.Byte() % 16);
    CopyStateCategories(source, destination, choices, table);
    Check(destination.ExtensionKind ==
          (choices.Return != 0 ? ExtensionNewGamePlusCategoryChosen : ExtensionNewGamePlus));
    if (choices.Money != 0)
        Check(GetGold(destination.State) == GetGold(source.State));
    // The destination's lists are only ever added to, so no count passes the cap.
    for (std::int32_t list = 0; list < ItemListCount; ++list)
        for (const std::uint8_t count : GetStateSpanAlt(std::as_const(destination.State), list))
            Check(count <= 99);
}

void Orders(FFuzzReader& in)
{
    const FPartyOrder::FPacked packed = {
        static_cast<std::uint8_t>(in.Byte()), static_cast<std::uint8_t>(in.Byte()),
        static_cast<std::uint8_t>(in.Byte()), static_cast<std::uint8_t>(in.Byte())};
    FPartyOrder parsed = FPartyOrder::Parse(packed);
    CheckOrder(parsed);
    const FSlots slots = ReadSlots(in);
    const std::uint32_t slotMembers = MemberBits(slots.data(), slots.size());
    const std::size_t count = static_cast<std::size_t>(parsed.Count);
    Check(parsed.HoldsSameMembers(slots) ==
          (count != 0 && MemberBits(parsed.Members.data(), count) == slotMembers));

    const std::vector<std::uint8_t> arranged = ReadBytes(in, in.Byte() % 8);
    const FPartyOrder made = MakePartyOrder(slots, arranged);
    CheckOrder(made);
    Check((MemberBits(made.Members.data(), static_cast<std::size_t>(made.Count)) & ~slotMembers) == 0);
    Check(made.IsEmpty() || made.HoldsSameMembers(slots));

    // Rearranging never loses or invents a member: the slots come back as a permutation of themselves.
    const FSlots groups = ReadSlots(in);
    for (const FSlots& rearranged : {parsed.OrderedSlots(slots), parsed.ArrangeSlots(slots, groups)})
    {
        FSlots a = rearranged;
        FSlots b = slots;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        Check(a == b);
    }
    for (std::size_t j = 0; j < 3; ++j)
        if (slots[j] == 255 || (groups[j] != 0 && groups[j] != 1))
            Check(parsed.ArrangeSlots(slots, groups)[j] == slots[j]);

    parsed.ReplaceMember(static_cast<std::uint8_t>(in.Byte()), static_cast<std::uint8_t>(in.Byte()));
    CheckOrder(parsed);
}

void Parked(FFuzzReader& in)
{
    const std::int32_t location = (in.Byte() & 1) != 0 ? ParkedEndingLocation : in.Signed();
    const std::vector<std::uint8_t> script = ReadBytes(in, in.Word() % 1024);
    std::vector<FActorScriptSlots> actors(in.Byte() % 3);
    for (FActorScriptSlots& slots : actors)
        for (FActorScriptSlot& slot : slots)
        {
            slot.Address = static_cast<std::uint16_t>(in.Word());
            slot.Status = in.Long();
        }
    Check(!IsFieldParkedAtEnd(location, script, actors) || location == ParkedEndingLocation);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    FGameRecord source;
    const std::size_t recordBytes = std::min<std::size_t>(in.Word(), StateLayout::RecordBytes);
    for (std::size_t i = 0; i < recordBytes && !in.Empty(); ++i)
        source.State.Record()[i] = static_cast<std::uint8_t>(in.Byte());
    FGameRecord destination;

    for (int steps = 0; steps < 64 && !in.Empty(); ++steps)
    {
        switch (in.Byte() % 6)
        {
        case 0:
            DropOne(source.State, in);
            break;
        case 1:
            Prepare(source);
            break;
        case 2:
            CarryCategories(source, destination, in);
            break;
        case 3:
            Orders(in);
            break;
        case 4:
            Parked(in);
            break;
        default:
            AddToStateList(destination.State, in.Signed() % 7, static_cast<std::uint8_t>(in.Byte()),
                           static_cast<std::uint8_t>(in.Byte()));
            break;
        }
    }
    return 0;
}
