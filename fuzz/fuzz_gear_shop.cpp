// Runs the gear shop (menu kind 5) over a game state, menu-data tables and a shop number the input brings,
// as a save and a disc would, on the test disc of gear models 0 to 7: the shop's gear table, its tables of
// places, its stock, the part tables and the members, their gears and the two inventory lists it trades
// in (ReadGearShopFuzzInput in fuzz/MenuFuzzing.h gives the layout), then pads for at most 400 frames.
//
// Every step returns; a refusal (a gear model the disc does not hold) ends the run with a text; nothing is
// read or written outside the record or a table (ASan and the library's assertions stop the run
// otherwise). The counts and the money, brought to 0-99 and 9,999,999 before the run, stay there, and the
// shop writes nothing but the money, lists 3 and 4 and the gear records.

#include "core/menu/MenuHost.h"
#include "fuzz/MenuFuzzing.h"

#include <cstdint>

using namespace Varnoth;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FMenuData* menuData = EditableFuzzMenuData();
    if (menuData == nullptr)
        return 0;
    FFuzzReader reader{data, size};
    Test::FMenuHarness harness;
    FMenuRequest request;
    request.Kind = MenuKind::GearShop;
    request.ArgumentA = ReadGearShopFuzzInput(reader, *menuData, harness);
    const FGameState before = harness.Record.State;

    harness.Open(request);
    RunFuzzMenuFrames(harness, GearShopFuzzFrames);

    CheckFuzzRun(CountsInRange(harness.Record.State));
    CheckFuzzRun(GetGold(harness.Record.State) <= ShopMostMoney);
    CheckFuzzRun(OnlyGearShopFieldsChanged(before, harness.Record.State));
    return 0;
}
