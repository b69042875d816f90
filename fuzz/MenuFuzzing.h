#pragma once

// What the menu fuzz targets share: an editable copy of the fixture's menu data that a target changes
// before each run, a table read from the input as a 16-bit length and its bytes, the run of a menu
// through its frames until it ends, stops with an error (which must give a text) or reaches the cap, the
// check that no inventory count passed what a list may hold, and the gear shop's input (read by
// fuzz_gear_shop.cpp, written by the seeds' writer).

#include "core/menu/GearShopMenu.h"
#include "core/menu/MenuData.h"
#include "core/menu/ShopMenuBase.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"
#include "fuzz/FuzzReader.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/menu/GearShopTestData.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/menu/MenuHarness.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace Varnoth
{

inline void CheckFuzzRun(bool condition)
{
    if (!condition)
        std::abort();
}

// None when the fixture does not load.
inline FMenuData* EditableFuzzMenuData()
{
    static std::unique_ptr<FMenuData> data = []
    {
        TResult<FMenuData> loaded = Test::FMenuDataFixture().Load();
        return loaded.HasValue() ? std::make_unique<FMenuData>(std::move(*loaded)) : nullptr;
    }();
    return data.get();
}

// At most `longest` bytes; fewer when the input ends first.
inline FBytes ReadFuzzTable(FFuzzReader& reader, std::uint32_t longest)
{
    const std::uint32_t length = std::min(reader.Word(), longest);
    FBytes table;
    table.reserve(length);
    for (std::uint32_t k = 0; k < length && !reader.Empty(); ++k)
        table.push_back(static_cast<std::uint8_t>(reader.Byte()));
    return table;
}

inline void RunFuzzMenuFrames(Test::FMenuHarness& harness, std::size_t mostFrames)
{
    for (std::size_t frame = 0; frame < mostFrames; ++frame)
    {
        const Test::FMenuFrameRecord step = harness.StepFrame();
        if (step.Error)
        {
            CheckFuzzRun(!step.Error->empty());
            break;
        }
        if (!step.Running)
            break;
    }
}

// Whether every count of the five inventory lists is at most 99, the most a menu lets a slot hold.
inline bool CountsInRange(const FGameState& state)
{
    for (std::int32_t list = 0; list < ItemListCount; ++list)
        for (const std::uint8_t count : GetStateSpanAlt(state, list))
            if (count > ShopMostHeld)
                return false;
    return true;
}

// --- The gear shop's input ----------------------------------------------------------------------------
//
// Most of it is read as changes to the bench's readable values: each value of a field list is XORed with
// the input's little-endian bytes of its size, so zero bytes (or an input that ends) keep the bench's
// value and a seed names only what it changes.

inline constexpr std::size_t GearShopFuzzFrames = 400;
inline constexpr std::uint32_t GearShopFuzzLongestTable = 4096;
// Each of the 17 gears of the shop's gear table: a model byte, two 16-bit words and a script byte.
inline constexpr std::size_t GearShopFuzzGearBytes = 6;
// The gear of the bench's gear table that has no model.
inline constexpr std::size_t GearShopFuzzNoModelGear = 16;

// Calls `leaf` on every integer of the value: itself, a pair's two words or an array's elements in order.
template <typename T, typename F> void VisitFuzzValues(T& value, F& leaf)
{
    if constexpr (std::is_integral_v<T>)
        leaf(value);
    else if constexpr (std::is_same_v<T, FMenuTablePair>)
    {
        leaf(value.X);
        leaf(value.Y);
    }
    else
        for (auto& element : value)
            VisitFuzzValues(element, leaf);
}

// XORs each integer with the next bytes of the reader.
struct FFuzzXor
{
    FFuzzReader& Reader;

    template <typename T> void operator()(T& value) const
    {
        using U = std::make_unsigned_t<T>;
        U bits = 0;
        for (std::size_t k = 0; k < sizeof(T); ++k)
            bits = static_cast<U>(bits | static_cast<U>(static_cast<U>(Reader.Byte()) << (8 * k)));
        value = static_cast<T>(static_cast<U>(static_cast<U>(value) ^ bits));
    }
};

// Appends each integer's little-endian bytes.
struct FFuzzValueBytes
{
    FBytes& Out;

    template <typename T> void operator()(T& value) const
    {
        using U = std::make_unsigned_t<T>;
        const auto bits = static_cast<U>(value);
        for (std::size_t k = 0; k < sizeof(T); ++k)
            Out.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
    }
};

// The gear shop tables' fields in their order.
template <typename F> void VisitGearShopTableFields(FGearShopTables& t, F& leaf)
{
    const auto visit = [&leaf](auto& field) { VisitFuzzValues(field, leaf); };
    visit(t.PointerX);
    visit(t.PointerY);
    visit(t.TopChoices);
    visit(t.GridRows);
    visit(t.TopTexts);
    visit(t.PartsTexts);
    visit(t.GearTexts);
    visit(t.BuyTexts);
    visit(t.TopBarX);
    visit(t.PartsBarX);
    visit(t.GearBarX);
    visit(t.AnswerPointerX);
    visit(t.AnswerPointerY);
    visit(t.StartTexts);
    visit(t.MemberBoxX);
    visit(t.BuyDecorFrames);
    visit(t.BuyDecorX);
    visit(t.BuyDecorY);
    visit(t.FitDecorFrames);
    visit(t.FitDecorX);
    visit(t.FitDecorY);
    visit(t.SellDecorFrames);
    visit(t.SellDecorX);
    visit(t.SellDecorY);
    visit(t.MoneyX);
    visit(t.MoneyY);
    visit(t.GearDepth);
    visit(t.GearHeight);
    visit(t.GearTurn);
    visit(t.ArrowX);
    visit(t.LampFrames);
    visit(t.LampPlace);
    visit(t.LampX);
    visit(t.LampY);
    visit(t.SparkX);
    visit(t.SparkY);
    visit(t.FlashX);
    visit(t.FlashY);
    visit(t.StatFrames);
    visit(t.StatFrameX);
    visit(t.StatFrameY);
    visit(t.StatNumberPlaces);
    visit(t.GearPilots);
}

// The game state's fields the gear shop reads, in their order: the member masks A and B, the party slots,
// the eleven characters' gear bytes, the money, list 3's items and counts, list 4's items and counts,
// and the twenty gear records.
template <typename F> void VisitGearShopStateFields(FGameState& state, F& leaf)
{
    std::uint16_t maskA = GetMemberMaskA(state);
    std::uint16_t maskB = GetMemberMaskB(state);
    std::array<std::uint8_t, 3> slots = GetPartySlots(state);
    leaf(maskA);
    leaf(maskB);
    VisitFuzzValues(slots, leaf);
    SetMemberMaskA(state, maskA);
    SetMemberMaskB(state, maskB);
    SetPartySlots(state, slots);
    const FMutableByteSpan record = state.Record();
    for (std::size_t c = 0; c < StateLayout::CharacterCount; ++c)
    {
        const std::size_t at = StateLayout::CharacterRecords + StateLayout::CharacterRecordBytes * c +
                               StateLayout::CharacterGear;
        if (at < record.size())
            leaf(record[at]);
    }
    std::uint32_t money = GetGold(state);
    leaf(money);
    SetGold(state, money);
    for (const std::int32_t list : {3, 4})
    {
        FMutableByteSpan items = GetStateSpan(state, list);
        FMutableByteSpan counts = GetStateSpanAlt(state, list);
        VisitFuzzValues(items, leaf);
        VisitFuzzValues(counts, leaf);
    }
    const std::size_t gearBytes = std::size_t{StateLayout::GearRecordBytes} * StateLayout::GearCount;
    for (std::size_t k = 0; k < gearBytes && StateLayout::GearRecords + k < record.size(); ++k)
        leaf(record[StateLayout::GearRecords + k]);
}

// The bench's entry of gear g of the shop's gear table: model g (none for gear 16), full scale.
inline FGearShopEntry GearShopFuzzBaseGear(std::size_t g)
{
    return {g == GearShopFuzzNoModelGear ? -1 : static_cast<std::int32_t>(g), 0, 4096, 0};
}

// Reads the input into the menu data, the harness's services, game state and pad script; the shop's
// number. The input:
//   the shop's number (the request's argument A), a byte of switches (bit 0 "fix.gear_shop_parts_as_menu",
//   bit 1 "fix.gear_shop_model_field_pace");
//   per gear of the shop's gear table a model byte (0 the bench's model, else the byte modulo 10 less 1:
//   none or models 0-8, the disc holding 0-7), the ground height and the scale (16-bit, XORed) and the
//   script byte (XORed);
//   the tables' changes (a 16-bit length and the bytes XORed over VisitGearShopTableFields);
//   the stock, the part tables A, B, C, D and game data section 43 (each a 16-bit length, at most 4,096,
//   and its bytes, as they stand);
//   the game state's changes (a 16-bit length and the bytes XORed over VisitGearShopStateFields);
//   then a pair of bytes a frame of pad buttons (the game pad word), for at most 400 frames.
// The counts are then brought to 0-99 and the money to at most 9,999,999.
inline std::uint8_t ReadGearShopFuzzInput(FFuzzReader& reader, FMenuData& data, Test::FMenuHarness& harness)
{
    const auto shop = static_cast<std::uint8_t>(reader.Byte());
    const std::uint32_t switches = reader.Byte();
    harness.Services.FixFlags[MenuFixFlags::GearShopPartsAsMenu - MenuFixFlags::First] =
        static_cast<std::uint8_t>(switches & 1);
    harness.Services.FixFlags[MenuFixFlags::GearShopFieldPace - MenuFixFlags::First] =
        static_cast<std::uint8_t>((switches >> 1) & 1);

    const FFuzzXor xorFromInput{reader};
    for (std::size_t g = 0; g < data.GearShopGears.size(); ++g)
    {
        FGearShopEntry entry = GearShopFuzzBaseGear(g);
        const std::uint32_t model = reader.Byte();
        if (model != 0)
            entry.Model = static_cast<std::int32_t>(model % 10) - 1;
        xorFromInput(entry.GroundHeight);
        xorFromInput(entry.ModelScale);
        xorFromInput(entry.Script);
        data.GearShopGears[g] = entry;
    }

    const FBytes tableChanges = ReadFuzzTable(reader, GearShopFuzzLongestTable);
    FFuzzReader tableReader{tableChanges.data(), tableChanges.size()};
    const FFuzzXor xorTables{tableReader};
    data.GearShopTables = FGearShopTables{};
    Test::SetGearShopTestTables(data.GearShopTables);
    VisitGearShopTableFields(data.GearShopTables, xorTables);

    data.GearShopStock = ReadFuzzTable(reader, GearShopFuzzLongestTable);
    data.GearParts.A = ReadFuzzTable(reader, GearShopFuzzLongestTable);
    data.GearParts.B = ReadFuzzTable(reader, GearShopFuzzLongestTable);
    data.GearParts.C = ReadFuzzTable(reader, GearShopFuzzLongestTable);
    data.GearParts.D = ReadFuzzTable(reader, GearShopFuzzLongestTable);
    data.GameDataFile43 = ReadFuzzTable(reader, GearShopFuzzLongestTable);

    FGameState& state = harness.Record.State;
    const FBytes stateChanges = ReadFuzzTable(reader, GearShopFuzzLongestTable);
    FFuzzReader stateReader{stateChanges.data(), stateChanges.size()};
    const FFuzzXor xorState{stateReader};
    VisitGearShopStateFields(state, xorState);
    for (std::int32_t list = 0; list < ItemListCount; ++list)
        for (std::uint8_t& count : GetStateSpanAlt(state, list))
            count = static_cast<std::uint8_t>(count % (ShopMostHeld + 1));
    SetGold(state, std::min(GetGold(state), ShopMostMoney));

    const Test::FOpenedGameDisc& disc = Test::GearShopTestDisc();
    harness.Services.Disc = &disc.Disc;
    harness.Services.FileIndex = &disc.Index;
    harness.Services.MenuData = &data;
    for (std::size_t frame = 0; !reader.Empty() && frame < GearShopFuzzFrames; ++frame)
        harness.Pad.Hold(static_cast<std::uint32_t>(frame), 1, static_cast<std::uint16_t>(reader.Word()));
    return shop;
}

// The bytes that VisitGearShopStateFields reads from the state.
inline FBytes GearShopFuzzStateValues(FGameState state)
{
    FBytes values;
    const FFuzzValueBytes append{values};
    VisitGearShopStateFields(state, append);
    return values;
}

// Whether the gear shop wrote nothing but the money, lists 3 and 4 and the gear records.
inline bool OnlyGearShopFieldsChanged(const FGameState& before, const FGameState& after)
{
    const FByteSpan was = before.Record();
    const FByteSpan now = after.Record();
    if (was.size() != now.size())
        return false;
    const auto inside = [](std::size_t k, std::size_t first, std::size_t count)
    { return k >= first && k < first + count; };
    const auto inList = [&](std::size_t k, FByteSpan list)
    {
        const auto first = static_cast<std::size_t>(list.data() - now.data());
        return inside(k, first, list.size());
    };
    for (std::size_t k = 0; k < was.size(); ++k)
    {
        if (was[k] == now[k] || inside(k, StateLayout::Gold, 4) ||
            inside(k, StateLayout::GearRecords,
                   std::size_t{StateLayout::GearRecordBytes} * StateLayout::GearCount))
            continue;
        bool listed = false;
        for (const std::int32_t list : {3, 4})
            listed =
                listed || inList(k, GetStateSpan(after, list)) || inList(k, GetStateSpanAlt(after, list));
        if (!listed)
            return false;
    }
    return true;
}

} // namespace Varnoth
