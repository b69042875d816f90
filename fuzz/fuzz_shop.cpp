// Runs the Shop (menu kind 4) over a game record and shop tables the input brings, as a save and a disc
// would. The input: the shop's number, a byte of switches (bit 0 "fix.shop_pointer_beside_words", bit 1
// "fix.shop_sale_recomputes_equipment"), then the stock, the weapon, the accessory and the item tables,
// each a 16-bit length (at most 4,096) and its bytes, the whole game record, and a pair of bytes per frame
// of pad buttons (the game pad word), for at most 400 frames.
//
// Every step returns and nothing is read or written outside the record or a table (ASan and the library's
// assertions stop the run otherwise). The counts and the money, brought to 0-99 and 9,999,999 before the
// run, stay there; the Shop writes nothing but the money, the item lists and the character records (a
// sale of fitted equipment recomputes the member's values).

#include "core/menu/ShopMenu.h"
#include "core/state/StateLayout.h"
#include "fuzz/MenuFuzzing.h"

#include <algorithm>
#include <cstdint>

using namespace Varnoth;

namespace
{

constexpr std::size_t MostFrames = 400;
constexpr std::uint32_t LongestTable = 4096;

bool Inside(std::size_t k, std::size_t first, std::size_t count)
{
    return k >= first && k < first + count;
}

// Whether every byte the Shop may not write is as it was.
bool OnlyShopFieldsChanged(FByteSpan before, FByteSpan after)
{
    namespace Layout = StateLayout;
    for (std::size_t k = 0; k < before.size() && k < after.size(); ++k)
        if (before[k] != after[k] && !Inside(k, Layout::Gold, 4) &&
            !Inside(k, Layout::ItemLists, Layout::ItemListBytes) &&
            !Inside(k, Layout::CharacterRecords,
                    std::size_t{Layout::CharacterRecordBytes} * Layout::CharacterCount))
            return false;
    return before.size() == after.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FMenuData* menuData = EditableFuzzMenuData();
    if (menuData == nullptr)
        return 0;
    FFuzzReader reader{data, size};
    const auto shop = static_cast<std::uint8_t>(reader.Byte());
    const std::uint32_t switches = reader.Byte();
    menuData->ShopStock = ReadFuzzTable(reader, LongestTable);
    menuData->Weapons = ReadFuzzTable(reader, LongestTable);
    menuData->Accessories = ReadFuzzTable(reader, LongestTable);
    menuData->GameDataFile1 = ReadFuzzTable(reader, LongestTable);

    Test::FMenuHarness harness;
    harness.Services.MenuData = menuData;
    harness.Services.FixFlags[MenuFixFlags::ShopPointerBeside - MenuFixFlags::First] =
        static_cast<std::uint8_t>(switches & 1);
    harness.Services.FixFlags[MenuFixFlags::ShopSaleRecomputes - MenuFixFlags::First] =
        static_cast<std::uint8_t>((switches >> 1) & 1);
    for (std::uint8_t& byte : harness.Record.State.Record())
        byte = static_cast<std::uint8_t>(reader.Byte());
    for (std::int32_t list = 0; list < ItemListCount; ++list)
        for (std::uint8_t& count : GetStateSpanAlt(harness.Record.State, list))
            count = static_cast<std::uint8_t>(count % (ShopMostHeld + 1));
    SetGold(harness.Record.State, std::min(GetGold(harness.Record.State), ShopMostMoney));
    for (std::size_t frame = 0; !reader.Empty() && frame < MostFrames; ++frame)
        harness.Pad.Hold(static_cast<std::uint32_t>(frame), 1, static_cast<std::uint16_t>(reader.Word()));
    const FGameState before = harness.Record.State;

    FMenuRequest request;
    request.Kind = MenuKind::Shop;
    request.ArgumentA = shop;
    harness.Open(request);
    RunFuzzMenuFrames(harness, MostFrames);

    CheckFuzzRun(CountsInRange(harness.Record.State));
    CheckFuzzRun(GetGold(harness.Record.State) <= ShopMostMoney);
    CheckFuzzRun(OnlyShopFieldsChanged(before.Record(), harness.Record.State.Record()));
    return 0;
}
