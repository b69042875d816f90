// Runs one of the main Menu's member screens (the Ether screen in its three kinds, the status screen, the
// ability list, the equipment screen for a character or a gear, the gear screen) over a game state and
// menu-data tables the input brings, as a save and a disc would: the first byte chooses the screen, the
// second the display slot; then four tables, each a 16-bit length (at most 4,096) and its bytes: the
// members' command records (every character's table), the gears' command records (every gear's table),
// the gear items' records (game data section 43) and the learning table; then the whole game record; then
// a pair of bytes per frame of pad buttons (the game pad word), for at most 300 frames.
//
// Every step returns; nothing is read or written outside the record or a table (ASan and the library's
// assertions stop the run otherwise), and the item counts, brought to 0-99 before the run, stay 0-99.

#include "core/menu/MainMenu.h"
#include "core/state/StateLayout.h"
#include "fuzz/MenuFuzzing.h"
#include "tests/support/menu/MainMenuHarness.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Varnoth;

namespace
{

constexpr std::size_t MostFrames = 300;
constexpr std::uint32_t LongestTable = 4096;

FMenuTask RunScreen(Test::FTestMainMenu& menu, std::uint32_t screen, std::int32_t slot)
{
    menu.SetUpPartySlots();
    switch (screen)
    {
    case 0:
    case 1:
    case 2:
        co_await menu.StartEtherScreen(slot, screen == 0 ? 1 : 0, static_cast<std::int32_t>(screen));
        co_await menu.StartCloseEtherScreen();
        break;
    case 3:
        menu.ChosenSlot = slot;
        co_await menu.StartStatusScreen();
        break;
    case 4:
        co_await menu.StartAbilityProgress(slot);
        break;
    case 5:
    case 6:
        co_await menu.StartEquip(slot, screen == 5 ? 1 : 0, screen == 6);
        co_await menu.StartCloseEquip();
        break;
    default:
        if (menu.GearSlotCount != 0)
            co_await menu.StartGears();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FMenuData* menuData = EditableFuzzMenuData();
    if (menuData == nullptr)
        return 0;
    FFuzzReader reader{data, size};
    const std::uint32_t screen = reader.Byte() % 8;
    const auto slot = static_cast<std::int32_t>(reader.Byte() % 3);
    const FBytes characterCommands = ReadFuzzTable(reader, LongestTable);
    const FBytes gearCommands = ReadFuzzTable(reader, LongestTable);
    menuData->CharacterCommands.fill(characterCommands);
    menuData->GearCommands.fill(gearCommands);
    menuData->GameDataFile43 = ReadFuzzTable(reader, LongestTable);
    menuData->GrowthTable = ReadFuzzTable(reader, LongestTable);

    Test::FMenuHarness harness;
    harness.Services.MenuData = menuData;
    FMutableByteSpan record = harness.Record.State.Record();
    for (std::uint8_t& byte : record)
        byte = static_cast<std::uint8_t>(reader.Byte());
    for (std::int32_t list = 0; list < ItemListCount; ++list)
        for (std::uint8_t& count : GetStateSpanAlt(harness.Record.State, list))
            count = static_cast<std::uint8_t>(count % (ShopMostHeld + 1));
    for (std::size_t frame = 0; !reader.Empty() && frame < MostFrames; ++frame)
        harness.Pad.Hold(static_cast<std::uint32_t>(frame), 1, static_cast<std::uint16_t>(reader.Word()));

    Test::OpenTestMainMenu(harness, [screen, slot](Test::FTestMainMenu& menu)
                           { return RunScreen(menu, screen, slot); });
    RunFuzzMenuFrames(harness, MostFrames);
    CheckFuzzRun(CountsInRange(harness.Record.State));
    return 0;
}
