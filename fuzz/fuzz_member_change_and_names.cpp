// Runs the Member Change menu (kind 1) or the Enter Name menu (kind 3, in either form) over a game record
// and menu-data tables the input brings, as a save and a disc would. The input: a byte choosing the menu
// (0 Member Change, 1 Enter Name, 2 Enter Name in form A), the request's argument A, a byte of request
// bits (bit 0 the request flag, bit 1 the party flag, bit 2 the stored party order's use), then the name
// entry table and the Enter Name grid table, each a 16-bit length (at most 1,024) and its bytes, the 432
// bytes of the Member Change tables, the packed party order (four bytes), the whole game record, and a
// pair of bytes per frame of pad buttons (the game pad word), for at most 400 frames.
//
// Every step returns and nothing is read or written outside the record or a table (ASan and the library's
// assertions stop the run otherwise). The menus write only what they own: the Member Change nothing but
// the party slots, the Enter Name menu nothing but the name records it targets; the menu data's grid
// stays as it was (the menu edits its own copy).

#include "core/menu/EnterNameMenu.h"
#include "core/menu/MemberChangeMenu.h"
#include "core/state/StateLayout.h"
#include "fuzz/MenuFuzzing.h"
#include "tests/support/menu/CharacterCodeFixtures.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr std::size_t MostFrames = 400;
constexpr std::uint32_t LongestTable = 1024;

const FMessageTableSet& NameTables()
{
    static const FMessageTableSet tables = Test::MakeCharacterCodeTables();
    return tables;
}

// Whether the record's bytes outside [first, first + count) of every allowed range are unchanged.
bool OnlyWrote(FByteSpan before, FByteSpan after,
               const std::vector<std::pair<std::size_t, std::size_t>>& allowed)
{
    if (before.size() != after.size())
        return false;
    for (std::size_t k = 0; k < before.size(); ++k)
    {
        if (before[k] == after[k])
            continue;
        const bool inside = std::any_of(allowed.begin(), allowed.end(),
                                        [k](const auto& range)
                                        { return k >= range.first && k < range.first + range.second; });
        if (!inside)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FMenuData* menuData = EditableFuzzMenuData();
    if (menuData == nullptr)
        return 0;
    FFuzzReader reader{data, size};
    const std::uint32_t choice = reader.Byte() % 3;
    const auto argument = static_cast<std::uint8_t>(reader.Byte());
    const std::uint32_t bits = reader.Byte();
    menuData->NameEntryTable = ReadFuzzTable(reader, LongestTable);
    menuData->EnterNameTable = ReadFuzzTable(reader, LongestTable);
    const FBytes grid = menuData->EnterNameTable;
    for (std::uint8_t& byte : menuData->MemberChangeTables.Bytes)
        byte = static_cast<std::uint8_t>(reader.Byte());
    menuData->IsMenuProgramA = choice == 2;

    Test::FMenuHarness harness;
    harness.Services.MenuData = menuData;
    harness.Services.MessageTables = &NameTables();
    harness.Services.PartyOrderOption = static_cast<std::uint8_t>((bits >> 2) & 1);
    FPartyOrder::FPacked packed{};
    for (std::uint8_t& byte : packed)
        byte = static_cast<std::uint8_t>(reader.Byte());
    harness.Record.PartyOrder = FPartyOrder::Parse(packed);
    for (std::uint8_t& byte : harness.Record.State.Record())
        byte = static_cast<std::uint8_t>(reader.Byte());
    for (std::size_t frame = 0; !reader.Empty() && frame < MostFrames; ++frame)
        harness.Pad.Hold(static_cast<std::uint32_t>(frame), 1, static_cast<std::uint16_t>(reader.Word()));
    const FGameState before = harness.Record.State;

    FMenuRequest request;
    request.Kind = choice == 0 ? MenuKind::MemberChange : MenuKind::EnterName;
    request.ArgumentA = argument;
    request.RequestFlag = static_cast<std::uint8_t>(bits & 1);
    request.PartyFlag = static_cast<std::uint8_t>((bits >> 1) & 1);
    FMenuHost& host = harness.Open(request);

    RunFuzzMenuFrames(harness, MostFrames);
    // The targets are known once the menu has set itself up on its first step.
    std::vector<std::pair<std::size_t, std::size_t>> allowed;
    if (choice == 0)
        allowed.emplace_back(StateLayout::PartySlots, 3);
    else
        for (const std::uint8_t target : static_cast<const FEnterNameMenu&>(host.GetMenu()).NameTargets)
            allowed.emplace_back(StateLayout::Names + std::size_t{StateLayout::NameBytes} * target,
                                 StateLayout::NameBytes);

    CheckFuzzRun(OnlyWrote(before.Record(), harness.Record.State.Record(), allowed));
    CheckFuzzRun(menuData->EnterNameTable == grid);
    return 0;
}
