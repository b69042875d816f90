/*
 * Runs a scripted Ether screen on a test main menu and checks its costs, list, description,
 * cursor, uses and handling of bad data. A bench fills the menu tables with simple numbers, and a
 * test then adjusts records or state, opens the screen, queues pad presses and steps frames.
 * EtherFlow is the coroutine those frames drive: it fills the display slots, awaits the screen,
 * then awaits its closing. Results are read back from the menu's cells, layers and windows, from
 * the drawn packets and uploads, and from the game state bytes. Tables and state have to be set
 * before the frames that read them.
 */
#include "core/menu/MainMenu.h"

#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"
#include "tests/support/menu/MainMenuHarness.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"
#include "tests/support/state/PartyFixtures.h"
#include "tests/support/state/StateFixtures.h"
#include "tests/support/text/WindowFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Varnoth::Test;
namespace At = MainTablePlaces;

// Game pad words.
constexpr std::uint16_t Circle = 0x0020;
constexpr std::uint16_t Cross = 0x0040;
constexpr std::uint16_t Up = 0x1000;
constexpr std::uint16_t Right = 0x2000;
constexpr std::uint16_t Down = 0x4000;
constexpr std::uint16_t Left = 0x8000;
constexpr std::uint16_t L1 = 0x0004;
constexpr std::uint16_t R1 = 0x0008;

// The sounds are told apart by number in the effects that Run returns. A use that changes
// something plays 55, and one refused because the target is already full plays 4.
constexpr std::uint32_t UsedSound = 55;
constexpr std::uint32_t RefusedSound = 4;

// Character record fields the screen reads.
constexpr std::size_t HpAt = 76;
// Current and maximum HP are neighbouring 16-bit words, and the Ether pool follows at 80 with its
// maximum at 82. The heal stat and bonus are single bytes, so those are set by indexing instead of
// through Put16.
constexpr std::size_t HpMaxAt = 78;
constexpr std::size_t EpAt = 80;
constexpr std::size_t HealBonusAt = 43;
constexpr std::size_t HalvingStatusAt = 50;
constexpr std::size_t HealStatAt = 91;
constexpr std::size_t StatusAt = 138;
constexpr std::size_t TargetStatusAAt = 140;
constexpr std::size_t TargetStatusBAt = 142;

// The command tables' record places.
constexpr std::size_t CharacterRecordsAt = 880;
// Gear Ether and repair records share one gear command table: the Ether records begin at 840 and
// the repair records at 1480. A table long enough for a repair record therefore holds the gear
// Ether records too, zeroed unless a test writes them.
constexpr std::size_t GearEtherRecordsAt = 840;
constexpr std::size_t RepairRecordsAt = 1480;

// Entries are 32-bit little-endian words, so entry 3 lies 12 bytes past the place. The write's
// outcome is dropped, so a wrong place shows up later as a failed expectation and not here.
void PutWord(FMenuData& data, std::size_t place, std::size_t entry, std::uint32_t value)
{
    static_cast<void>(WriteU32Le(data.MainTables.Bytes, place + 4 * entry, value));
}

void PutHalf(FMenuData& data, std::size_t place, std::size_t entry, std::uint16_t value)
{
    static_cast<void>(WriteU16Le(data.MainTables.Bytes, place + 2 * entry, value));
}

// An ASSERT inside a helper leaves only the helper. A write outside the record marks the test as
// failed, but the calling test goes on running.
void Put16(FMutableByteSpan bytes, std::size_t at, std::uint16_t value)
{
    ASSERT_TRUE(WriteU16Le(bytes, at, value));
}

// A failed read yields 0xDEAD, which no expectation here uses, so it appears as a plain mismatch
// instead of being taken for a zero.
std::uint16_t Get16(FByteSpan bytes, std::size_t at)
{
    return ReadU16Le(bytes, at).value_or(0xDEAD);
}

std::uint32_t Get32(FByteSpan bytes, std::size_t at)
{
    return ReadU32Le(bytes, at).value_or(0xDEADBEEF);
}

// The row's command record inside a command table (the table grown to hold it).
void PutRecord(FBytes& table, std::size_t start, std::size_t k, std::uint16_t flags, std::uint8_t power,
               std::uint8_t cost, std::uint16_t repairCost = 0)
{
    // Records are 40 bytes each: record 1 of the character table, which starts at 880, fills bytes
    // 920 to 959.
    const std::size_t at = start + 40 * k;
    // Growing fills with zeros, so writing record 4 first also makes records 0 to 3 exist as zero
    // records. A table that is already longer keeps its length and its other bytes.
    if (table.size() < at + 40)
        table.resize(at + 40, 0);
    // Flags are the word at 0, power the byte at 17, cost the byte at 19 and the repair cost the
    // word at 36. The Ether cost is thus limited to 255, while a repair cost may take 16 bits.
    static_cast<void>(WriteU16Le(table, at, flags));
    table[at + 17] = power;
    table[at + 19] = cost;
    static_cast<void>(WriteU16Le(table, at + 36, repairCost));
}

// The 96 messages to a table matter beyond the names: the description test reuses table 5 as a
// screen text table and reads messages 38 and 39 from it.
FWindowTableLayout NameTableLayout()
{
    FWindowTableLayout layout;
    layout.TableCount = 53;
    layout.MessagesPerTable = 96;
    return layout;
}

// What a screen run is given: the slot opened, the zoom flag, the kind, the display slots' members and the
// chosen slot; the flow leaves its result and whether it closed.
struct FEtherRun
{
    std::int32_t Slot = 0;
    std::uint8_t Zoom = 0;
    // Kind 0 is the member's own Ether, 1 the gear's Ether and 2 the gear's repair.
    std::int32_t Kind = 0;
    // A value of 255 marks an empty display slot.
    std::array<std::uint8_t, 3> Members{0, 1, 2};
    std::int32_t Chosen = 0;
    // Both pointers lead to locals of the test, which must outlive the frames that are run. Left
    // null, nothing is reported.
    std::uint8_t* Result = nullptr;
    bool* Closed = nullptr;
};

// The run is taken by value so that the coroutine keeps its own copy across suspensions. The menu
// is held by reference and has to outlive the task.
FMenuTask EtherFlow(FTestMainMenu& menu, FEtherRun run)
{
    // As the menu's preparation leaves them.
    menu.DrawingOn = true;
    menu.SoundOn = true;
    // The counts are summed up again in the loop below, so they have to start from zero.
    menu.FilledSlotCount = 0;
    menu.GearSlotCount = 0;
    for (std::size_t k = 0; k < 3; ++k)
    {
        menu.SlotMember(k) = run.Members[k];
        // The test for 255 comes first, so that an empty slot's number is not used to look up a
        // character's gear. A member counts as having a gear when the lookup gives anything but
        // MenuNoGear.
        const bool gear = run.Members[k] != 255 && menu.GetCharacterGear(run.Members[k]) != MenuNoGear;
        menu.SlotHasGear(k) = gear ? 1 : 0;
        menu.FilledSlotCount += run.Members[k] != 255 ? 1 : 0;
        menu.GearSlotCount += gear ? 1 : 0;
    }
    menu.ChosenSlot = run.Chosen;
    // Suspends over as many frames as the screen stays open. The result is stored before the
    // closing starts, which lets a test see the screen finished while its windows are still
    // closing.
    const std::uint8_t result = co_await menu.StartEtherScreen(run.Slot, run.Zoom, run.Kind);
    if (run.Result != nullptr)
        *run.Result = result;
    co_await menu.StartCloseEtherScreen();
    if (run.Closed != nullptr)
        *run.Closed = true;
    // The task must not end by itself, because Run expects it to be still running after each
    // frame, including those after the screen has closed.
    for (;;)
        co_await AwaitMenuFrame(menu);
}

// A party with the fixture's menu data, kernel name tables (message m of table t reads "t<t>m<m>"), the
// picture font, and the Ether screen's tables: every row's learned bit is bit i, the cost cells at
// (100 + 8 i, 40 + i), labels from x 200 (10 apart) at y 150, the pool line at x 20/60 (gear 24/64), y 170.
class FEtherBench
{
  public:
    // Harness.Services is given the address of the Tables member, so a bench has to stay where it
    // was built. HealBench therefore passes one around through a pointer.
    FEtherBench(std::vector<FTestMember> members, const std::array<std::uint8_t, 3>& slots)
        : Harness(members, slots), Tables(MakeWindowTables(NameTableLayout()))
    {
        TResult<FMenuData> loaded = FMenuDataFixture().Load();
        EXPECT_TRUE(loaded.HasValue());
        // EXPECT does not stop the constructor, so a failed load falls back to empty data instead
        // of reading a result that holds no value.
        Data = loaded.HasValue() ? std::make_unique<FMenuData>(std::move(*loaded))
                                 : std::make_unique<FMenuData>();
        for (std::size_t i = 0; i < 16; ++i)
            PutHalf(*Data, At::EtherLearnedBits, i, static_cast<std::uint16_t>(1u << i));
        // Fourteen cells: the twelve Ether rows, then row 12 for the pool and row 13 for its
        // maximum. Row 3's cost, for example, lies at (124, 43).
        for (std::size_t i = 0; i < 14; ++i)
        {
            PutWord(*Data, At::EtherCostX, i, static_cast<std::uint32_t>(100 + 8 * i));
            PutWord(*Data, At::EtherCostY, i, static_cast<std::uint32_t>(40 + i));
        }
        for (std::size_t t = 0; t < 6; ++t)
            PutWord(*Data, At::EtherLabelX, t, static_cast<std::uint32_t>(200 + 10 * t));
        PutWord(*Data, At::EtherLabelY, 0, 150);
        PutWord(*Data, At::EtherPoolX, 0, 20);
        PutWord(*Data, At::EtherPoolX, 1, 60);
        PutWord(*Data, At::EtherGearPoolX, 0, 24);
        PutWord(*Data, At::EtherGearPoolX, 1, 64);
        PutWord(*Data, At::EtherPoolY, 0, 170);
        // One entry for each kind, all different, so a window that used another kind's entry would
        // have the wrong size or place. Kind 2 gives window 6 a width of 170.
        for (std::size_t k = 0; k < 3; ++k)
        {
            PutWord(*Data, At::EtherWindowSixWidth, k, static_cast<std::uint32_t>(150 + 10 * k));
            PutWord(*Data, At::EtherWindowFourX, k, static_cast<std::uint32_t>(40 + 10 * k));
            PutWord(*Data, At::EtherWindowFourWidth, k, static_cast<std::uint32_t>(100 + 10 * k));
        }
        for (std::size_t k = 0; k < 16; ++k)
            Data->MainTables.Bytes[At::EtherTitleTexts + k] = static_cast<std::uint8_t>(k);
        // With the command tables emptied, a row has a record only where the test puts one. A row
        // without a record costs 0 and is described as if its flags were 0.
        for (FBytes& table : Data->CharacterCommands)
            table.clear();
        for (FBytes& table : Data->GearCommands)
            table.clear();
        // The pointer's frames, at their frames' origin.
        FSheetPart part;
        part.Width = 8;
        part.Height = 8;
        part.PageX = 640;
        for (std::int32_t f = 347; f <= 351; ++f)
        {
            std::vector<FSheetPart> parts{part};
            EXPECT_TRUE(Data->Sheet.SetFrame(f, parts));
        }
        // Services keeps plain pointers, and the bench owns the data and the tables behind them.
        // The bad data test sets MenuData back to null before opening to run the screen without
        // it.
        Harness.Services.MenuData = Data.get();
        Harness.Services.Font = &MenuPictureFont();
        Harness.Services.MessageTables = &Tables;
    }

    FGameState& State() { return Harness.Record.State; }
    FMutableByteSpan Character(std::int32_t n) { return CharacterRecordOf(State(), n); }
    FMutableByteSpan Gear(std::int32_t g) { return GearRecordOf(State(), g); }
    FMutableByteSpan Party(std::int32_t n) { return PartyRecordOf(State(), n); }
    // The flag constants do not start at zero, so First is subtracted to get the index in
    // FixFlags. Set a switch before Open, as the tests here do, so that the whole run sees one
    // value.
    void SetFix(std::int32_t flag, std::uint8_t on)
    {
        Harness.Services.FixFlags[static_cast<std::size_t>(flag - MenuFixFlags::First)] = on;
    }

    // The lambda captures the run by value, since the task may still read it after Open has
    // returned. Pointers inside the run are copied as pointers and still lead to the test's
    // locals.
    FTestMainMenu& Open(FEtherRun run)
    {
        FTestMainMenu& menu =
            OpenTestMainMenu(Harness, [run](FTestMainMenu& m) { return EtherFlow(m, run); });
        // Image uploads then collect in Harness.Observer, where the list and description tests
        // look up the places that were written.
        menu.VramObserver = &Harness.Observer;
        return menu;
    }

    // One press a button, two frames apart, from frame `first`.
    void Press(std::initializer_list<std::uint16_t> buttons, std::uint32_t first = 2)
    {
        // A button is held for one frame and the next frame is left empty, so the same button
        // twice makes two separate presses. Two Circles from frame 2 are held on frames 2 and 4.
        // Once frames have been run, pass Harness.FrameIndex() as the start, or the presses fall
        // on frames already gone.
        std::uint32_t frame = first;
        for (const std::uint16_t button : buttons)
        {
            Harness.Pad.Hold(frame, 1, button);
            frame += 2;
        }
    }

    // Frames until every press is read (and a few more); the effects played.
    std::vector<std::uint32_t> Run(std::uint32_t frames)
    {
        std::vector<std::uint32_t> effects;
        for (std::uint32_t k = 0; k < frames; ++k)
        {
            const FMenuFrameRecord record = Harness.StepFrame();
            // A task that stopped or failed is reported with its frame number and error, so every
            // test that runs frames also checks that the screen survives them.
            EXPECT_TRUE(record.Running) << "frame " << record.Frame << ": " << record.Error.value_or("");
            // Sound calls of other kinds are left out, so a test can count the effects exactly.
            for (const FMenuSoundCall& call : record.Sounds)
                if (call.Kind == FMenuSoundCall::EKind::Effect)
                    effects.push_back(call.Value);
        }
        return effects;
    }

    FMenuHarness Harness;
    FMessageTableSet Tables;
    std::unique_ptr<FMenuData> Data;
};

// Characters 0, 1 and 2 in slots 0-2; character 2 pilots gear 2, the others none unless given.
std::vector<FTestMember> Party(std::uint8_t gear0 = 255, std::uint8_t gear1 = 255)
{
    // The numbers leave room for the use tests: 100 of 500 HP takes a 50-point heal without
    // reaching the maximum, and a pool of 30 pays a cost of 6 several times.
    std::vector<FTestMember> members(3);
    for (std::uint8_t k = 0; k < 3; ++k)
    {
        FTestMember& m = members[k];
        m.Character = k;
        m.Hp = 100;
        m.HpMax = 500;
        m.Ep = 30;
        m.EpMax = 40;
        // Bits 0 to 11, one for each of the twelve rows. Tests that need hidden rows overwrite the
        // party record's word.
        m.LearnedEthers = 0x0FFF;
    }
    members[0].Gear = gear0;
    members[1].Gear = gear1;
    members[2].Gear = 2;
    return members;
}

// Camera vertices are measured from the middle of the screen. Adding 160 and 112 turns them into
// screen places counted from the top left corner.
std::array<std::int32_t, 2> PointerAt(const FMainMenu& menu)
{
    const auto& corner = menu.Sprites[0].Packet.CameraVertices[0];
    return {corner[0] + 160, corner[1] + 112};
}

std::array<std::int32_t, 2> PointerOfRow(std::int32_t row)
{
    return {136 * (row % 2) + 24, 16 * (row / 2) + 20};
}

// Gives x, y, width and height. Vertex 3 is the corner opposite vertex 0, so the size is the
// difference between the two, and the offset to screen places is needed for the corner alone.
std::array<std::int32_t, 4> CornersOf(const FGpuPacket& packet)
{
    return {packet.CameraVertices[0][0] + 160, packet.CameraVertices[0][1] + 112,
            packet.CameraVertices[3][0] - packet.CameraVertices[0][0],
            packet.CameraVertices[3][1] - packet.CameraVertices[0][1]};
}

std::array<std::int32_t, 2> TexelOf(const FGpuPacket& packet)
{
    return {packet.Vertices[0].U, packet.Vertices[0].V};
}

// --- Costs and records ------------------------------------------------------------------------------------

TEST(MainMenuEtherCost, TheRepairOfRowZeroCostsAFortyFifthOfTheMaximumInTens)
{
    struct FCase
    {
        std::uint32_t Maximum;
        std::int32_t Cost;
    };
    // The maximum is divided by 45 and then cut down to tens: 10000 gives 222 and costs 220, while
    // 449 gives 9 and costs nothing. The largest maximum pins the order of the steps: 95443717 cut
    // to 16 bits is 23301, hence 23300. Taking the tens before cutting to 16 bits would give
    // 23294.
    for (const FCase& c : {FCase{10000, 220}, FCase{0, 0}, FCase{449, 0}, FCase{4500, 100}, FCase{4549, 100},
                           FCase{0xFFFFFFFFu, 23300}})
    {
        SCOPED_TRACE(c.Maximum);
        FEtherBench bench(Party(), {0, 1, 2});
        // The record's own cost of 999 must not appear in any result, since row 0 is priced from
        // the gear's maximum.
        PutRecord(bench.Data->GearCommands[2], RepairRecordsAt, 0, 0, 0, 0, 999);
        ASSERT_TRUE(WriteU32Le(bench.Gear(2), 100, c.Maximum));
        FTestMainMenu& menu = bench.Open({.Slot = 2, .Kind = 2});
        bench.Run(1);
        EXPECT_EQ(menu.EtherCost(2, 0, 2), c.Cost);
        EXPECT_EQ(menu.EtherCost(2, 1, 2), c.Cost); // row 1 is record 0 too
        // RepairCost takes the record number where EtherCost takes the row, and two rows share a
        // record.
        EXPECT_EQ(menu.RepairCost(2, 0), c.Cost);
    }
}

TEST(MainMenuEtherCost, TheOtherRepairRowsReadTheirRecordsCost)
{
    FEtherBench bench(Party(), {0, 1, 2});
    FBytes& table = bench.Data->GearCommands[2];
    PutRecord(table, RepairRecordsAt, 0, 0, 0, 0, 0);
    PutRecord(table, RepairRecordsAt, 1, 0, 0, 0, 1234);
    PutRecord(table, RepairRecordsAt, 2, 0, 0, 0, 0xFFEE);
    // Record 2 starts at 1560 and would end at 1600, but the table stops at 1599. It counts as
    // absent, so the 0xFFEE just written must not come back as its cost.
    table.resize(RepairRecordsAt + 40 * 3 - 1); // record 2 one byte short
    FTestMainMenu& menu = bench.Open({.Slot = 2, .Kind = 2});
    bench.Run(1);
    EXPECT_EQ(menu.EtherCost(2, 2, 2), 1234);
    EXPECT_EQ(menu.EtherCost(2, 3, 2), 1234);
    EXPECT_EQ(menu.RepairCost(2, 1), 1234); // the use flow's row is not halved
    EXPECT_EQ(menu.EtherCost(2, 4, 2), 0);
    EXPECT_EQ(menu.RepairCost(2, 2), 0);
    // EtherRecord also counts in records for the repair: 2 here is the record that rows 4 and 5
    // belong to.
    EXPECT_TRUE(menu.EtherRecord(2, 2, 2).empty());
    EXPECT_EQ(menu.EtherRecord(2, 1, 2).size(), 40u);
}

TEST(MainMenuEtherCost, TheBattleSwitchAppliesTheCastersStatusToTheCost)
{
    struct FCase
    {
        std::uint8_t Fix;
        std::uint16_t Doubling; // the word at 138
        std::uint16_t Halving;  // the word at 50
        std::uint8_t Cost;
        std::int32_t Expected;
    };
    // With the switch on, bit 0x2000 of the word at 138 doubles the cost and bit 0x4000 of the
    // word at 50 halves it, rounding up, so 7 becomes 4. Both together give 6 again. Swapping the
    // two bits between the words does nothing. The result is kept in a byte: 200 doubled is 400,
    // which leaves 144.
    for (const FCase& c :
         {FCase{0, 0x2000, 0x4000, 6, 6}, FCase{1, 0, 0, 6, 6}, FCase{1, 0x2000, 0, 6, 12},
          FCase{1, 0, 0x4000, 6, 3}, FCase{1, 0, 0x4000, 7, 4}, FCase{1, 0x2000, 0x4000, 6, 6},
          FCase{1, 0x4000, 0x2000, 6, 6}, FCase{1, 0x2000, 0, 200, 144}})
    {
        SCOPED_TRACE(testing::Message() << int{c.Fix} << " " << c.Doubling << " " << c.Halving);
        FEtherBench bench(Party(), {0, 1, 2});
        bench.SetFix(MenuFixFlags::EtherHealsAsBattle, c.Fix);
        // Row 4 has the same cost in both tables, and both casters get the same status words, so
        // one expected value serves the character's Ether and the gear's.
        PutRecord(bench.Data->CharacterCommands[0], CharacterRecordsAt, 4, 0, 0, c.Cost);
        PutRecord(bench.Data->GearCommands[2], GearEtherRecordsAt, 4, 0, 0, c.Cost);
        Put16(bench.Character(0), StatusAt, c.Doubling);
        Put16(bench.Character(0), HalvingStatusAt, c.Halving);
        Put16(bench.Character(2), StatusAt, c.Doubling);
        Put16(bench.Character(2), HalvingStatusAt, c.Halving);
        FTestMainMenu& menu = bench.Open({});
        bench.Run(1);
        EXPECT_EQ(menu.EtherCost(0, 4, 0), c.Expected);
        EXPECT_EQ(menu.EtherCost(2, 4, 1), c.Expected); // the gear's Ether, by its pilot's status
    }
}

TEST(MainMenuEtherCost, RecordsExistOnlyWhenTheTableHoldsAllTheirBytes)
{
    FEtherBench bench(Party(), {0, 255, 2});
    FBytes& own = bench.Data->CharacterCommands[0];
    PutRecord(own, CharacterRecordsAt, 1, 0, 0, 9);
    // Record 1 needs bytes 920 to 959 and the table now holds 959 bytes, one too few. Its cost of
    // 9 is still inside the table, yet the row must cost 0.
    own.resize(CharacterRecordsAt + 79);
    // Member 0 pilots no gear in this party. The 5 and the 220 expected below can therefore come
    // only from gear 0's tables and gear 0's maximum of 10000.
    PutRecord(bench.Data->GearCommands[0], GearEtherRecordsAt, 0, 0, 0, 5);
    PutRecord(bench.Data->GearCommands[0], RepairRecordsAt, 0, 0, 0, 0);
    ASSERT_TRUE(WriteU32Le(bench.Gear(0), 100, 10000));
    FTestMainMenu& menu = bench.Open({.Members = {0, 255, 2}});
    bench.Run(1);
    EXPECT_EQ(menu.EtherRecord(0, 0, 0).size(), 40u);
    EXPECT_TRUE(menu.EtherRecord(0, 1, 0).empty());
    EXPECT_EQ(menu.EtherCost(0, 1, 0), 0);
    EXPECT_TRUE(menu.EtherRecord(0, -1, 0).empty());
    // An empty display slot and a slot number out of range have no records.
    EXPECT_TRUE(menu.EtherRecord(1, 0, 0).empty());
    EXPECT_TRUE(menu.EtherRecord(3, 0, 0).empty());
    EXPECT_TRUE(menu.EtherRecord(-1, 0, 0).empty());
    // A member without a gear reads gear 0's tables.
    EXPECT_EQ(menu.EtherCost(0, 0, 1), 5);
    EXPECT_EQ(menu.EtherCost(0, 0, 2), 220);
}

// --- The list
// -----------------------------------------------------------------------------------------------

struct FListCase
{
    // Member 0 with a pool of 5: row 0 costs 3 (usable), row 1 costs 2 but its usable bit is clear, row 3
    // costs 6 (more than the pool), row 2 is not learned.
    static void SetUp(FEtherBench& bench)
    {
        // All four rows get a record, so a row is hidden by its learned bit alone. Row 2 would be
        // cheap enough at a cost of 1, which shows that being affordable does not make a row
        // appear.
        FBytes& table = bench.Data->CharacterCommands[0];
        PutRecord(table, CharacterRecordsAt, 0, 0, 1, 3);
        PutRecord(table, CharacterRecordsAt, 1, 0, 1, 2);
        PutRecord(table, CharacterRecordsAt, 2, 0, 1, 1);
        PutRecord(table, CharacterRecordsAt, 3, 0, 1, 6);
        // Bits 0 and 3 are set, so row 3 fails on its cost alone and row 1 on this mask alone. The
        // two reasons for a dimmed row are thereby tested apart.
        PutHalf(*bench.Data, At::EtherUsableMasks, 0, 0b1001);
        Put16(bench.Party(0), 2, 0b1011);
        Put16(bench.Character(0), EpAt, 5);
    }
};

TEST(MainMenuEtherList, RowsShowTheirNamesCostsAndWhetherTheyCanBeUsed)
{
    FEtherBench bench(Party(), {0, 1, 2});
    // With the switch off, the caster's status words cannot change the costs that the case is
    // built on.
    bench.SetFix(MenuFixFlags::EtherHealsAsBattle, 0);
    FListCase::SetUp(bench);
    FTestMainMenu& menu = bench.Open({});
    bench.Run(3);
    const FEtherScreen& screen = menu.EtherScreen;
    // A flag byte holds either Usable or Shown, not both, and zero means hidden. Rows 12 and 13,
    // the pool and its maximum, count as usable so that they are drawn bright.
    std::array<std::uint8_t, 16> flags{};
    flags[0] = EtherRowFlag::Usable;
    flags[1] = EtherRowFlag::Shown;
    flags[3] = EtherRowFlag::Shown;
    flags[12] = EtherRowFlag::Usable;
    flags[13] = EtherRowFlag::Usable;
    EXPECT_EQ(screen.RowFlags, flags);

    struct FRow
    {
        std::size_t Row;
        bool Bright;
        std::int32_t X, Y;
    };
    // A name starts 12 to the right of its row's pointer place and 2 above it: row 3 points at
    // (160, 36) and its name is at (172, 34).
    for (const FRow& r : {FRow{0, true, 36, 18}, FRow{1, false, 172, 18}, FRow{3, false, 172, 34}})
    {
        SCOPED_TRACE(r.Row);
        const FMenuTextCell& name = screen.NameCells[r.Row];
        const FMenuTextCell& cost = screen.CostCells[r.Row];
        EXPECT_GT(name.Width, 0);
        EXPECT_EQ(name.Plane, 0);
        EXPECT_EQ(cost.Plane, 1);
        // The two packet codes differ in bit 0x02, which makes a textured quad semi-transparent. A
        // row that cannot be used is drawn that way and also darkened from 128 to 32.
        EXPECT_EQ(name.A.Code, r.Bright ? 0x2C : 0x2E);
        EXPECT_EQ(cost.A.Code, r.Bright ? 0x2C : 0x2E);
        EXPECT_EQ(name.A.Vertices[0].Red, r.Bright ? 128 : 32);
        EXPECT_EQ(CornersOf(name.A), (std::array<std::int32_t, 4>{r.X, r.Y, name.Width, 13}));
        const auto row = static_cast<std::int32_t>(r.Row);
        // Cost cells follow the tables the bench filled, not the name's place, so the layout of
        // the costs can change without moving the names.
        EXPECT_EQ(CornersOf(cost.A), (std::array<std::int32_t, 4>{100 + 8 * row, 40 + row, cost.Width, 13}));
        // The cell reads the row's image: u 0 or 96 of page 6, v 128 + 13 a line.
        const std::array<std::int32_t, 2> texel{row % 2 == 0 ? 0 : 96, 128 + 13 * (row / 2)};
        // Name and cost are two planes of one image, so both cells read the same texels. The
        // colour table picks the plane: the drawing test finds names under 0x7440 and costs under
        // 0x7441.
        EXPECT_EQ(TexelOf(name.A), texel);
        EXPECT_EQ(TexelOf(cost.A), texel);
    }
    // The pool rows are bright cost cells only.
    for (const std::size_t row : {std::size_t{12}, std::size_t{13}})
    {
        EXPECT_EQ(screen.CostCells[row].A.Code, 0x2C);
        EXPECT_EQ(screen.NameCells[row].A.Code, 0);
    }

    // Each shown row's image went to its place; the hidden row's did not.
    std::vector<std::array<std::int32_t, 2>> places;
    // Row images are picked out by their size. Page 6 begins at x 384, and with four texels to a
    // word u 96 lies 24 words further on, at 408. Row 3 is on the second line, 13 lower, hence
    // (408, 141).
    for (const FVramImage& image : bench.Harness.Observer.Uploads)
        if (image.Width == 40 && image.Height == 13)
            places.push_back({image.X, image.Y});
    for (const std::array<std::int32_t, 2> place :
         {std::array<std::int32_t, 2>{384, 128}, {408, 128}, {408, 141}, {384, 206}, {408, 206}})
        EXPECT_NE(std::find(places.begin(), places.end(), place), places.end())
            << place[0] << "," << place[1];
    // Row 2 would have gone to (384, 141).
    EXPECT_EQ(std::find(places.begin(), places.end(), std::array<std::int32_t, 2>{384, 141}), places.end());

    // The pool line and the screen's layer.
    EXPECT_EQ(CornersOf(menu.TitleCells[6].A)[0], 20);
    EXPECT_EQ(CornersOf(menu.TitleCells[6].A)[1], 170);
    EXPECT_EQ(CornersOf(menu.TitleCells[7].A)[0], 60);
    EXPECT_TRUE(menu.IsLayerShown(62));
    EXPECT_TRUE(menu.IsLayerShown(63));
    EXPECT_TRUE(menu.IsLayerShown(74));
}

TEST(MainMenuEtherList, OnlyShownRowsAndTheNameStripAreDrawn)
{
    FEtherBench bench(Party(), {0, 1, 2});
    FListCase::SetUp(bench);
    FTestMainMenu& menu = bench.Open({});
    // Place 1 is moved to known numbers before any frame of this test is stepped, so that the
    // strip's corner can be worked out: 120 minus half of 72 is 84.
    menu.Layout.NameTableX[1] = 120;
    menu.Layout.NameTableY[1] = 150;
    bench.Run(3);
    const FMenuFrameRecord frame = bench.Harness.StepFrame();
    // Counts the packets that start at one texel with one colour table. Pages 6 and 0x26 are the
    // same texture page with different blend modes, so bright and dimmed cells are both counted.
    const auto drawnAt = [&](std::int32_t u, std::int32_t v, std::uint16_t clut)
    {
        return std::count_if(frame.Packets.begin(), frame.Packets.end(),
                             [&](const FGpuPacket& p)
                             {
                                 return (p.Texpage == 6 || p.Texpage == 0x26) && p.Clut == clut &&
                                        p.Vertices[0].U == u && p.Vertices[0].V == v;
                             });
    };
    EXPECT_EQ(drawnAt(0, 128, 0x7440), 2);  // row 0's name, and its copy over the description
    EXPECT_EQ(drawnAt(0, 128, 0x7441), 1);  // row 0's cost
    EXPECT_EQ(drawnAt(96, 141, 0x7440), 1); // row 3's name
    EXPECT_EQ(drawnAt(0, 141, 0x7440), 0);  // row 2 is not learned
    EXPECT_EQ(drawnAt(0, 206, 0x7441), 1);  // the pool
    EXPECT_EQ(drawnAt(96, 206, 0x7441), 1); // its maximum
    EXPECT_EQ(drawnAt(0, 154, 0x7440), 0);  // row 4
    const FGpuPacket& strip = menu.EtherScreen.NameStrip;
    EXPECT_EQ(strip.Code, 0x2C);
    // A 72-wide character name centred on name-table place 1.
    EXPECT_EQ(CornersOf(strip), (std::array<std::int32_t, 4>{84, 150, 72, 13}));
    // The strip must be drawn exactly once, and through the zoom camera like the windows of this
    // screen.
    EXPECT_EQ(std::count_if(frame.Packets.begin(), frame.Packets.end(),
                            [&](const FGpuPacket& p)
                            {
                                return p.Texpage == strip.Texpage && p.Clut == strip.Clut &&
                                       TexelOf(p) == TexelOf(strip) && p.Space == MenuProjection::ZoomCamera;
                            }),
              1);
}

TEST(MainMenuEtherList, NumbersAreDigitCodesWithBlankLeadingZeros)
{
    struct FCase
    {
        std::int32_t Kind;
        std::uint16_t Value; // the maximum pool (kinds 0 and 1) or the fuel (kind 2)
        std::vector<std::uint16_t> Codes;
    };
    // A digit d has code 16 + d and a blank is 195. Kinds 0 and 1 show two digits, and kind 2
    // shows five. Blanks stop at the first digit that is not zero, so 907 keeps its inner 0 as
    // code 16, and a value of 0 still shows its last digit. Two digits cannot hold 123, so 23 is
    // left, as codes 18 and 19.
    for (const FCase& c : {FCase{0, 40, {20, 16}}, FCase{0, 5, {195, 21}}, FCase{0, 0, {195, 16}},
                           FCase{1, 123, {18, 19}}, FCase{2, 907, {195, 195, 25, 16, 23}},
                           FCase{2, 0, {195, 195, 195, 195, 16}}, FCase{2, 65535, {22, 21, 21, 19, 21}}})
    {
        SCOPED_TRACE(testing::Message() << c.Kind << " " << c.Value);
        FEtherBench bench(Party(), {0, 1, 2});
        // The maximum pool and the fuel get the same value, so each case can set both and let the
        // kind decide which one is read.
        Put16(bench.Character(2), 82, c.Value);
        Put16(bench.Gear(2), 56, c.Value);
        FTestMainMenu& menu = bench.Open({.Slot = 2, .Kind = c.Kind});
        bench.Run(2);
        // The last row drawn is the maximum (kinds 0 and 1) or the pool (kind 2, whose odd rows are not
        // shown).
        menu.DrawEtherList(2, c.Kind);
        // EncodedText holds just the last text encoded, so the check depends on which row is drawn
        // last. The expected bytes are built by the menu's own encoder, which leaves the digit
        // codes as the thing under test.
        FBytes expected;
        menu.TextToGlyphs(c.Codes, expected);
        EXPECT_EQ(menu.EncodedText, expected);
    }
}

TEST(MainMenuEtherList, TheRepairShowsEvenRowsOnlyAndItsFirstRowCanBeUsed)
{
    std::vector<FTestMember> members = Party();
    members[2].GearHpMax = 10000;
    members[2].Fuel = 300;
    FEtherBench bench(members, {0, 1, 2});
    FBytes& table = bench.Data->GearCommands[2];
    PutRecord(table, RepairRecordsAt, 0, 0, 0, 0);
    // Record 1 costs 50, well within the fuel of 300. Its row 2 is dimmed all the same, so the
    // cost is not the reason.
    PutRecord(table, RepairRecordsAt, 1, 0, 0, 0, 50);
    Put16(bench.Party(2), 26, 0b11);
    FTestMainMenu& menu = bench.Open({.Slot = 2, .Kind = 2});
    bench.Run(3);
    // Odd rows stay at zero because both rows of a line stand for one repair record. Row 13 is
    // zero too, since fuel is shown without a maximum.
    std::array<std::uint8_t, 16> flags{};
    flags[0] = EtherRowFlag::Usable;
    flags[2] = EtherRowFlag::Shown; // only row 0 of the repair is ever usable
    flags[12] = EtherRowFlag::Usable;
    EXPECT_EQ(menu.EtherScreen.RowFlags, flags);
    EXPECT_EQ(CornersOf(menu.TitleCells[6].A)[0], 24);
    EXPECT_EQ(CornersOf(menu.TitleCells[7].A)[0], 64);

    // A fuel below the cost dims the first row too.
    Put16(bench.Gear(2), 56, 219);
    // Redrawing works the flags out afresh from the state. The repair costs 220, so a fuel of 219
    // is the first value that falls short.
    menu.DrawEtherList(2, 2);
    EXPECT_EQ(menu.EtherScreen.RowFlags[0], EtherRowFlag::Shown);
}

TEST(MainMenuEtherList, GearEtherRowsAreNeverUsable)
{
    FEtherBench bench(Party(), {0, 1, 2});
    PutRecord(bench.Data->GearCommands[2], GearEtherRecordsAt, 0, 0, 1, 0);
    PutRecord(bench.Data->GearCommands[2], GearEtherRecordsAt, 1, 0, 1, 0);
    Put16(bench.Party(2), 6, 0b11);
    // Learned, free of cost and with all mask bits set, the rows have nothing against them but
    // their kind.
    PutHalf(*bench.Data, At::EtherUsableMasks, 2, 0xFFFF);
    // A full copy of the state, so the comparison at the end covers all of its bytes and not just
    // HP and pool.
    const FGameState before = bench.State();
    FTestMainMenu& menu = bench.Open({.Slot = 2, .Kind = 1});
    bench.Press({Circle, Right, Circle});
    const std::vector<std::uint32_t> effects = bench.Run(12);
    EXPECT_EQ(menu.EtherScreen.RowFlags[0], EtherRowFlag::Shown);
    EXPECT_EQ(menu.EtherScreen.RowFlags[1], EtherRowFlag::Shown);
    EXPECT_FALSE(menu.IsWindowShown(2));
    // Circle on such a row is ignored without a sound, which differs from a refusal on a full
    // target.
    EXPECT_EQ(std::count(effects.begin(), effects.end(), UsedSound), 0);
    EXPECT_EQ(std::count(effects.begin(), effects.end(), RefusedSound), 0);
    EXPECT_TRUE(std::equal(before.Record().begin(), before.Record().end(), bench.State().Record().begin()));
}

// --- The description ------------------------------------------------------------------------------------

TEST(MainMenuEtherDescription, TheRecordsFlagsChooseTheLabels)
{
    struct FCase
    {
        bool Record;
        std::uint16_t Flags;
        std::vector<std::size_t> Shown;
    };
    // Bit 0x4000 selects layer 58, otherwise bit 0x1000 selects 56, and with neither it is 57;
    // 0x5002 shows that 0x4000 wins. The low two bits add to 59: 1 gives 60 and 2 gives 61. A 3
    // would give 62, which belongs to the pool line, so no second label is shown.
    for (const FCase& c :
         {FCase{false, 0, {57, 59}}, FCase{true, 0x0000, {57, 59}}, FCase{true, 0x1000, {56, 59}},
          FCase{true, 0x1002, {56, 61}}, FCase{true, 0x4001, {58, 60}}, FCase{true, 0x5002, {58, 61}},
          FCase{true, 0x0003, {57}}})
    {
        SCOPED_TRACE(c.Flags);
        FEtherBench bench(Party(), {0, 1, 2});
        if (c.Record)
            PutRecord(bench.Data->CharacterCommands[0], CharacterRecordsAt, 0, c.Flags, 1, 1);
        FTestMainMenu& menu = bench.Open({});
        bench.Run(3);
        // The description appears even when the row has no record, because the row is learned.
        EXPECT_EQ(menu.EtherScreen.DescriptionShown, 1);
        for (std::size_t layer = 56; layer < 62; ++layer)
            EXPECT_EQ(menu.IsLayerShown(layer),
                      std::find(c.Shown.begin(), c.Shown.end(), layer) != c.Shown.end())
                << layer;
        EXPECT_TRUE(menu.IsLayerShown(62));
        EXPECT_TRUE(menu.IsLayerShown(63));
        for (const std::size_t layer : c.Shown)
        {
            const std::size_t t = layer - 56;
            EXPECT_EQ(CornersOf(menu.TitleCells[t].A),
                      (std::array<std::int32_t, 4>{200 + 10 * static_cast<std::int32_t>(t), 150,
                                                   menu.TitleCells[t].Width, 13}));
        }
        // A label past the sixth would be the pool line's cell: it keeps its place.
        EXPECT_EQ(CornersOf(menu.TitleCells[6].A)[1], 170);
    }
}

TEST(MainMenuEtherDescription, TheChosenRowsNameAndTheTwoLinesAreShown)
{
    FEtherBench bench(Party(), {0, 1, 2});
    // Screen texts of kind 0: message 32 m + 2 row and the next.
    const TResult<FMessageTable> screen = FMessageTable::Parse(bench.Tables.GetTable(5));
    // The ASSERT has to come before the next line, which reads the parsed table out of the result.
    ASSERT_TRUE(screen.HasValue());
    bench.Data->ScreenTexts[1] = *screen;
    // Row 3 is the one row this member has learned, so the cursor must reach it before there is
    // anything to describe. Right leads to row 1 and Down to row 3.
    Put16(bench.Party(1), 2, 0b1000);
    FTestMainMenu& menu = bench.Open({.Slot = 1});
    bench.Press({Right, Down});
    bench.Run(8);
    const FEtherScreen& ether = menu.EtherScreen;
    ASSERT_EQ(ether.DescriptionShown, 1);
    EXPECT_EQ(PointerAt(menu), PointerOfRow(3));
    // Messages 38 and 39 (member 1, row 3) of a table of 96.
    for (std::size_t j = 0; j < 2; ++j)
    {
        // The two lines lie 16 apart on the screen but share one image, a plane for each, which is
        // why both cells read from (0, 78).
        const FMenuTextCell& cell = ether.DescriptionCells[j];
        EXPECT_GT(cell.Width, 0);
        EXPECT_EQ(CornersOf(cell.A), (std::array<std::int32_t, 4>{28, j == 0 ? 158 : 174, cell.Width, 13}));
        EXPECT_EQ(TexelOf(cell.A), (std::array<std::int32_t, 2>{0, 78}));
        EXPECT_EQ(cell.A.Texpage, 5);
    }
    const FMenuTextCell& chosen = ether.ChosenCell;
    // The name above the description is not a new image: it reads the texels of the list's name
    // cell, and so takes over its width.
    EXPECT_EQ(CornersOf(chosen.A), (std::array<std::int32_t, 4>{18, 142, ether.NameCells[3].Width, 13}));
    EXPECT_EQ(TexelOf(chosen.A), TexelOf(ether.NameCells[3].A));
    EXPECT_EQ(chosen.A.Code & 0x02, 0);
    EXPECT_EQ(chosen.A.Vertices[0].Red, 128);
    // The search goes backwards to find the latest image of that width, the one belonging to the
    // row now chosen. Its place (320, 78) is u 0, v 78 of page 5, where the cells above read.
    const auto upload =
        std::find_if(bench.Harness.Observer.Uploads.rbegin(), bench.Harness.Observer.Uploads.rend(),
                     [](const FVramImage& image) { return image.Width == 60; });
    ASSERT_NE(upload, bench.Harness.Observer.Uploads.rend());
    EXPECT_EQ(upload->X, 320);
    EXPECT_EQ(upload->Y, 78);

    // A row not shown hides the description and the labels, not the pool line.
    menu.DrawEtherDescription(1, 0, 0);
    // Row 0 is not learned by this member. The check reads the screen through the reference taken
    // earlier, so it sees the redrawn state.
    EXPECT_EQ(ether.DescriptionShown, 0);
    for (std::size_t layer = 56; layer < 62; ++layer)
        EXPECT_FALSE(menu.IsLayerShown(layer)) << layer;
    EXPECT_TRUE(menu.IsLayerShown(62));
}

// --- The cursor and the screen
// ------------------------------------------------------------------------------

TEST(MainMenuEtherScreen, TheCursorStaysOnTheTwelveRows)
{
    struct FCase
    {
        std::int32_t Kind;
        std::vector<std::uint16_t> Presses;
        std::int32_t Row;
    };
    // Up and Down move by 2, Left and Right by 1, and a move that would leave rows 0 to 11 is
    // dropped, not wrapped. Down, Left, Up goes from 0 to 2 to 1, and the Up is dropped. Right may
    // cross to the next line, as from 1 to 2. For the repair, Left and Right do nothing, so the
    // cursor stays on even rows.
    const std::vector<FCase> cases{
        {0, {}, 0},
        {0, {Up}, 0},
        {0, {Left}, 0},
        {0, {Right, Up}, 1},
        {0, {Right, Right}, 2},
        {0, {Down, Down, Down, Down, Down}, 10},
        {0, {Down, Down, Down, Down, Down, Down}, 10},
        {0, {Down, Down, Down, Down, Down, Right, Down}, 11},
        {0, {Down, Down, Down, Down, Down, Right, Right}, 11},
        {0, {Down, Left, Up}, 1},
        {2, {Right}, 0},
        {2, {Down, Left}, 2},
        {2, {Down, Down, Down, Down, Down, Down, Up}, 8},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.Kind << ", " << c.Presses.size() << " presses, row " << c.Row);
        FEtherBench bench(Party(), {0, 1, 2});
        FTestMainMenu& menu = bench.Open({.Slot = 2, .Kind = c.Kind});
        // Press takes an initializer list, which cannot be made from a vector, so its loop is
        // repeated here. The frame left at the end also sets how long to run.
        std::uint32_t frame = 2;
        for (const std::uint16_t button : c.Presses)
        {
            bench.Harness.Pad.Hold(frame, 1, button);
            frame += 2;
        }
        bench.Run(frame + 2);
        EXPECT_EQ(PointerAt(menu), PointerOfRow(c.Row));
        EXPECT_TRUE(menu.IsLayerShown(80));
    }
}

TEST(MainMenuEtherScreen, TheFirstFrameOpensTheWindowsAndCrossCloses)
{
    for (const std::int32_t kind : {0, 1, 2})
    {
        SCOPED_TRACE(kind);
        FEtherBench bench(Party(), {0, 1, 2});
        // Starts at a value that leaving by Cross does not give, so the 0 expected later proves
        // that the flow stored a result.
        std::uint8_t result = 9;
        bool closed = false;
        FTestMainMenu& menu = bench.Open({.Slot = 2, .Kind = kind, .Result = &result, .Closed = &closed});
        bench.Run(3);
        const auto window = [&](std::size_t n) { return CornersOf(menu.Windows[n].Background); };
        // Window 6's width and window 4's place and width come from the entries for the kind. The
        // other two windows are the same for all three kinds.
        EXPECT_EQ(window(6), (std::array<std::int32_t, 4>{16, 10, 150 + 10 * kind, 112}));
        EXPECT_EQ(window(5), (std::array<std::int32_t, 4>{12, 134, 172, 56}));
        EXPECT_EQ(window(4), (std::array<std::int32_t, 4>{40 + 10 * kind, 166, 100 + 10 * kind, 24}));
        EXPECT_EQ(window(3), (std::array<std::int32_t, 4>{200, 134, 80, 24}));
        for (const std::int32_t n : {3, 4, 5, 6})
        {
            EXPECT_TRUE(menu.IsWindowShown(n)) << n;
            EXPECT_TRUE(menu.Windows[static_cast<std::size_t>(n)].UseZoomCamera) << n;
        }
        // These two layers are hidden while the screen is open and have to come back when it
        // closes, as the end of the test checks.
        EXPECT_FALSE(menu.IsLayerShown(6));
        EXPECT_FALSE(menu.IsLayerShown(33));
        EXPECT_TRUE(menu.IsLayerShown(74));

        bench.Press({Cross}, bench.Harness.FrameIndex());
        bench.Run(2);
        // After two frames the screen has ended and its own layers are gone, but the flow is still
        // waiting for the windows to close. That is why closed is still false here and turns true
        // two frames later.
        EXPECT_EQ(result, 0);
        for (std::size_t layer = 56; layer < 64; ++layer)
            EXPECT_FALSE(menu.IsLayerShown(layer)) << layer;
        EXPECT_FALSE(menu.IsLayerShown(80));
        EXPECT_FALSE(closed);
        bench.Run(2);
        EXPECT_TRUE(closed);
        for (const std::int32_t n : {3, 4, 5, 6})
            EXPECT_FALSE(menu.IsWindowShown(n)) << n;
        EXPECT_FALSE(menu.IsLayerShown(47));
        EXPECT_FALSE(menu.IsLayerShown(74));
        EXPECT_TRUE(menu.IsLayerShown(6));
        EXPECT_TRUE(menu.IsLayerShown(33));
    }
}

TEST(MainMenuEtherScreen, TheFirstMenuProgramsNameWindowIsWider)
{
    FEtherBench bench(Party(), {0, 1, 2});
    // Widens window 3 from 80 to 96 and leaves its corner where it was.
    bench.Data->IsMenuProgramA = true;
    FTestMainMenu& menu = bench.Open({});
    bench.Run(3);
    EXPECT_EQ(CornersOf(menu.Windows[3].Background), (std::array<std::int32_t, 4>{200, 134, 96, 24}));
}

TEST(MainMenuEtherScreen, TheZoomOpeningSlidesThePanelsOut)
{
    FEtherBench bench(Party(), {0, 1, 2});
    FTestMainMenu& menu = bench.Open({.Zoom = 1});
    // Enough frames for the slide to finish. Presses queued earlier would fall while the panels
    // are still moving, so Down is queued afterwards, from the current frame.
    bench.Run(40);
    EXPECT_TRUE(menu.IsWindowShown(6));
    EXPECT_FALSE(menu.IsLayerShown(6));
    for (const FPanelSlide& slide : menu.PanelSlides)
        EXPECT_GE(slide.TargetX, 256);
    // The screen takes input once the slide is over.
    bench.Press({Down}, bench.Harness.FrameIndex());
    bench.Run(3);
    EXPECT_EQ(PointerAt(menu), PointerOfRow(2));
}

TEST(MainMenuEtherScreen, TheShoulderButtonsSwitchMembers)
{
    struct FCase
    {
        std::int32_t Kind;
        std::array<std::uint8_t, 3> Members;
        std::int32_t Slot;
        std::uint16_t Button;
        std::uint8_t Expected; // the member whose rows show
    };
    // Gears: member 0 pilots gear 0, member 1 none, member 2 gear 2.
    for (const FCase& c :
         {FCase{0, {0, 1, 2}, 0, R1, 1}, FCase{0, {0, 1, 2}, 0, L1, 2}, FCase{0, {0, 255, 2}, 0, R1, 2},
          FCase{1, {0, 1, 2}, 0, R1, 2}, FCase{2, {0, 1, 2}, 2, L1, 0}, FCase{2, {0, 1, 2}, 2, R1, 0},
          FCase{2, {255, 1, 2}, 2, R1, 2}})
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.Kind << " button " << c.Button);
        FEtherBench bench(Party(0), {c.Members[0], c.Members[1], c.Members[2]});
        // Each member learned only row 2 m (kinds 0 and 1) or repair row m (kind 2).
        for (std::uint8_t m = 0; m < 3; ++m)
        {
            // Repair record m is shown on row 2 m, so for all kinds the single row with a flag
            // names the member: row 4 means member 2.
            const FMutableByteSpan party = bench.Party(m);
            Put16(party, 2, static_cast<std::uint16_t>(1u << (2 * m)));
            Put16(party, 6, static_cast<std::uint16_t>(1u << (2 * m)));
            Put16(party, 26, static_cast<std::uint16_t>(1u << m));
        }
        FTestMainMenu& menu = bench.Open({.Slot = c.Slot, .Kind = c.Kind, .Members = c.Members});
        bench.Press({c.Button});
        bench.Run(6);
        for (std::size_t row = 0; row < 12; ++row)
            EXPECT_EQ(menu.EtherScreen.RowFlags[row] != 0, row == 2u * c.Expected) << row;
    }
}

// --- Using an Ether
// -----------------------------------------------------------------------------------------

// Member 0 (slot 0) casts row 0 (cost 6, power 10) with a heal byte of 5: 50 points.
FEtherBench& HealBench(std::unique_ptr<FEtherBench>& holder, std::uint16_t flags = 0)
{
    // The holder owns the bench, and the returned reference is valid as long as the holder keeps
    // it. The caller must not reset the holder while the menu is in use.
    holder = std::make_unique<FEtherBench>(Party(), std::array<std::uint8_t, 3>{0, 1, 2});
    FEtherBench& bench = *holder;
    // Off, so the heal is simply the heal byte times the power, 5 x 10. The battle test turns the
    // switch on again after this call.
    bench.SetFix(MenuFixFlags::EtherHealsAsBattle, 0);
    PutRecord(bench.Data->CharacterCommands[0], CharacterRecordsAt, 0, flags, 10, 6);
    PutHalf(*bench.Data, At::EtherUsableMasks, 0, 0x0001);
    bench.Character(0)[HealStatAt] = 5;
    return bench;
}

TEST(MainMenuEtherUse, AHealRaisesTheTargetAndPaysTheCost)
{
    struct FCase
    {
        std::uint16_t Hp, HpMax;
        std::uint16_t Expected;
        std::uint16_t Ep;
        std::uint32_t Sound;
    };
    // The heal of 50 stops at the maximum, so 480 becomes 500, and the full cost of 6 is still
    // paid. A target already at its maximum is refused and the pool stays at 30. With 0 of 0 the
    // target counts as full too.
    for (const FCase& c : {FCase{100, 500, 150, 24, UsedSound}, FCase{480, 500, 500, 24, UsedSound},
                           FCase{500, 500, 500, 30, RefusedSound}, FCase{0, 0, 0, 30, RefusedSound}})
    {
        SCOPED_TRACE(c.Hp);
        std::unique_ptr<FEtherBench> holder;
        FEtherBench& bench = HealBench(holder);
        Put16(bench.Character(1), HpAt, c.Hp);
        Put16(bench.Character(1), HpMaxAt, c.HpMax);
        FTestMainMenu& menu = bench.Open({.Chosen = 1});
        // The first Circle opens the use window with the slot in Chosen as target, and the second
        // one casts.
        bench.Press({Circle, Circle});
        const std::vector<std::uint32_t> effects = bench.Run(8);
        EXPECT_TRUE(menu.IsWindowShown(2));
        // Markers go by display slot, not by character number. Here the two agree, since member 1
        // stands in slot 1.
        EXPECT_EQ(menu.MarkerShown, (std::array<std::uint8_t, 4>{0, 1, 0, 0}));
        EXPECT_TRUE(menu.IsLayerShown(47));
        EXPECT_TRUE(menu.IsLayerShown(70));
        EXPECT_EQ(Get16(bench.Character(1), HpAt), c.Expected);
        EXPECT_EQ(Get16(bench.Character(0), EpAt), c.Ep);
        EXPECT_EQ(Get16(bench.Character(0), HpAt), 100); // only the target
        EXPECT_EQ(std::count(effects.begin(), effects.end(), c.Sound), 1);

        // Cross leaves the use: the window closes and the marks go.
        bench.Press({Cross}, bench.Harness.FrameIndex());
        bench.Run(4);
        EXPECT_FALSE(menu.IsWindowShown(2));
        EXPECT_EQ(menu.MarkerShown, (std::array<std::uint8_t, 4>{}));
        EXPECT_FALSE(menu.IsLayerShown(70));
    }
}

TEST(MainMenuEtherUse, UpAndDownChooseTheTargetAndAllTargetsHealEveryMember)
{
    {
        std::unique_ptr<FEtherBench> holder;
        FEtherBench& bench = HealBench(holder);
        FTestMainMenu& menu = bench.Open({.Chosen = 0});
        // After the first Circle, Up and Down move the target and no longer the list cursor. Two
        // Downs reach slot 2, and one Up goes back to slot 1. Two casts at 6 each bring the pool
        // from 30 to 18.
        bench.Press({Circle, Down, Down, Circle, Up, Circle});
        bench.Run(16);
        EXPECT_EQ(Get16(bench.Character(2), HpAt), 150);
        EXPECT_EQ(Get16(bench.Character(1), HpAt), 150);
        EXPECT_EQ(Get16(bench.Character(0), HpAt), 100);
        EXPECT_EQ(Get16(bench.Character(0), EpAt), 18);
        EXPECT_EQ(menu.MarkerShown, (std::array<std::uint8_t, 4>{0, 1, 0, 0}));
    }
    {
        std::unique_ptr<FEtherBench> holder;
        // Bit 0x0001 of the record's flags makes the Ether reach all filled display slots.
        FEtherBench& bench = HealBench(holder, 0x0001);
        // One target is already full, but the cast is accepted because another can still be
        // healed.
        Put16(bench.Character(2), HpAt, 500);
        FTestMainMenu& menu = bench.Open({.Members = {0, 255, 2}});
        bench.Press({Circle, Circle});
        bench.Run(8);
        EXPECT_EQ(menu.MarkerShown, (std::array<std::uint8_t, 4>{1, 0, 1, 0}));
        EXPECT_EQ(Get16(bench.Character(0), HpAt), 150);
        EXPECT_EQ(Get16(bench.Character(1), HpAt), 100); // not in a display slot
        EXPECT_EQ(Get16(bench.Character(2), HpAt), 500);
        EXPECT_EQ(Get16(bench.Character(0), EpAt), 24); // paid once
    }
}

TEST(MainMenuEtherUse, APoolBelowTheCostEndsTheUse)
{
    std::unique_ptr<FEtherBench> holder;
    FEtherBench& bench = HealBench(holder);
    Put16(bench.Character(0), EpAt, 8);
    FTestMainMenu& menu = bench.Open({.Chosen = 1});
    // The first Circle opens the use and the second casts, leaving 2 of 8 in the pool. The other
    // two find the row dimmed and must neither cast nor open the window again.
    bench.Press({Circle, Circle, Circle, Circle});
    const std::vector<std::uint32_t> effects = bench.Run(14);
    // One use, then the use flow ended by itself and the row is dimmed.
    EXPECT_EQ(Get16(bench.Character(1), HpAt), 150);
    EXPECT_EQ(Get16(bench.Character(0), EpAt), 2);
    EXPECT_EQ(std::count(effects.begin(), effects.end(), UsedSound), 1);
    EXPECT_FALSE(menu.IsWindowShown(2));
    EXPECT_EQ(menu.EtherScreen.RowFlags[0], EtherRowFlag::Shown);
    EXPECT_EQ(menu.EtherScreen.NameCells[0].A.Code, 0x2E);

    // A pool of 5 against a cost of 6 shows the row dimmed from the start, and Circle does nothing.
    std::unique_ptr<FEtherBench> holder2;
    FEtherBench& second = HealBench(holder2);
    // This pool is short before the screen opens, so the row is dimmed by the first drawing and
    // not by the end of a use.
    Put16(second.Character(0), EpAt, 5);
    FTestMainMenu& menu2 = second.Open({.Chosen = 1});
    second.Press({Circle});
    second.Run(6);
    EXPECT_EQ(menu2.EtherScreen.RowFlags[0], EtherRowFlag::Shown);
    EXPECT_FALSE(menu2.IsWindowShown(2));
    EXPECT_EQ(Get16(second.Character(1), HpAt), 100);
}

TEST(MainMenuEtherUse, ALearnedRowWithoutItsUsableBitCannotBeChosen)
{
    std::unique_ptr<FEtherBench> holder;
    FEtherBench& bench = HealBench(holder);
    // The mask allows row 1 instead of row 0. The pool of 30 covers the cost, so the missing bit
    // alone stops the cast.
    PutHalf(*bench.Data, At::EtherUsableMasks, 0, 0x0002);
    FTestMainMenu& menu = bench.Open({.Chosen = 1});
    bench.Press({Circle, Circle});
    bench.Run(8);
    EXPECT_EQ(menu.EtherScreen.RowFlags[0], EtherRowFlag::Shown);
    EXPECT_EQ(menu.EtherScreen.NameCells[0].A.Vertices[0].Red, 32);
    EXPECT_FALSE(menu.IsWindowShown(2));
    EXPECT_EQ(Get16(bench.Character(1), HpAt), 100);
    EXPECT_EQ(Get16(bench.Character(0), EpAt), 30);
}

TEST(MainMenuEtherUse, TheBattleSwitchHealsAsInBattle)
{
    struct FCase
    {
        std::uint8_t Fix;
        std::uint16_t CasterStatus;
        std::uint16_t TargetA, TargetB;
        std::uint16_t Expected;
    };
    // Heal byte 5, bonus byte 3, power 10: 50 without the switch, (5 + 3) x 10 = 80 with it.
    for (const FCase& c :
         {FCase{0, 0x2000, 0x100, 0, 150}, FCase{1, 0, 0, 0, 180}, FCase{1, 0x2000, 0, 0, 260},
          FCase{1, 0, 0x100, 0, 156}, FCase{1, 0, 0, 0x100, 156}, FCase{1, 0, 0, 0x200, 204},
          FCase{1, 0x2000, 0x100, 0x200, 245}})
    {
        SCOPED_TRACE(testing::Message()
                     << int{c.Fix} << " " << c.CasterStatus << " " << c.TargetA << " " << c.TargetB);
        std::unique_ptr<FEtherBench> holder;
        FEtherBench& bench = HealBench(holder);
        bench.SetFix(MenuFixFlags::EtherHealsAsBattle, c.Fix);
        bench.Character(0)[HealBonusAt] = 3;
        Put16(bench.Character(0), StatusAt, c.CasterStatus);
        Put16(bench.Character(1), TargetStatusAAt, c.TargetA);
        Put16(bench.Character(1), TargetStatusBAt, c.TargetB);
        bench.Open({.Chosen = 1});
        bench.Press({Circle, Circle});
        bench.Run(8);
        EXPECT_EQ(Get16(bench.Character(1), HpAt), c.Expected);
    }
}

TEST(MainMenuEtherUse, AHealTooLargeForSixteenBitsFillsTheTarget)
{
    std::unique_ptr<FEtherBench> holder;
    FEtherBench& bench = HealBench(holder);
    // 255 x 255 is 65025, which still fits in 16 bits, but added to the 1000 HP it makes 66025.
    // Cut to 16 bits that sum would be 489, below the starting value, so the limit has to be
    // applied to the full sum.
    PutRecord(bench.Data->CharacterCommands[0], CharacterRecordsAt, 0, 0, 255, 6);
    bench.Character(0)[HealStatAt] = 255;
    Put16(bench.Character(1), HpAt, 1000);
    Put16(bench.Character(1), HpMaxAt, 9999);
    FTestMainMenu& menu = bench.Open({.Chosen = 1});
    bench.Run(2);
    // The use is applied directly, without presses. The frames before it have let EtherFlow fill
    // the display slots.
    menu.ApplyEther(0, 1, 0, 0);
    EXPECT_EQ(Get16(bench.Character(1), HpAt), 9999);
}

// Member 2 pilots gear 2 (10,000 at most, fuel 500); the repair's row 0 costs 220.
TEST(MainMenuEtherUse, TheRepairRaisesTheGearByATenthAndPaysFuel)
{
    struct FCase
    {
        std::uint32_t Current;
        std::uint32_t Expected;
        std::uint16_t Fuel;
        std::uint32_t Sound;
    };
    // A tenth of 10000 is 1000, so 1000 rises to 2000, and 9500 stops at 10000 for the same 220 of
    // fuel. A gear at its maximum is refused and its fuel stays at 500.
    for (const FCase& c : {FCase{1000, 2000, 280, UsedSound}, FCase{9500, 10000, 280, UsedSound},
                           FCase{10000, 10000, 500, RefusedSound}})
    {
        SCOPED_TRACE(c.Current);
        std::vector<FTestMember> members = Party();
        members[2].GearHp = c.Current;
        members[2].GearHpMax = 10000;
        members[2].Fuel = 500;
        FEtherBench bench(members, {0, 1, 2});
        PutRecord(bench.Data->GearCommands[2], RepairRecordsAt, 0, 0, 0, 0);
        Put16(bench.Party(2), 26, 1);
        FTestMainMenu& menu = bench.Open({.Slot = 2, .Kind = 2});
        bench.Press({Circle, Circle});
        const std::vector<std::uint32_t> effects = bench.Run(8);
        EXPECT_EQ(menu.MarkerShown, (std::array<std::uint8_t, 4>{0, 0, 1, 0}));
        // In the gear record the current HP is the 32-bit word at 96 and the maximum the one at
        // 100, while the fuel at 56 has 16 bits.
        EXPECT_EQ(Get32(bench.Gear(2), 96), c.Expected);
        EXPECT_EQ(Get16(bench.Gear(2), 56), c.Fuel);
        EXPECT_EQ(std::count(effects.begin(), effects.end(), c.Sound), 1);
        EXPECT_EQ(CornersOf(menu.Windows[2].Background), (std::array<std::int32_t, 4>{16, 14, 168, 176}));
        // The use window does not go through the zoom camera, unlike the screen's other four
        // windows.
        EXPECT_FALSE(menu.Windows[2].UseZoomCamera);
    }
}

TEST(MainMenuEtherUse, WithoutTheOwnGearSwitchTheRepairMeasuresSlotZerosGear)
{
    struct FCase
    {
        std::uint8_t Fix;
        std::uint8_t SlotZero; // the member of display slot 0
        std::uint32_t Expected;
    };
    // The caster (member 2, slot 1) has gear 2 at 5,000 of 10,000; member 0 pilots gear 0 of at most 5,000.
    for (const FCase& c : {FCase{1, 0, 6000}, FCase{0, 0, 5000}, FCase{0, 255, 6000}})
    {
        SCOPED_TRACE(testing::Message() << int{c.Fix} << " " << int{c.SlotZero});
        std::vector<FTestMember> members = Party(0);
        members[0].GearHpMax = 5000;
        members[0].GearHp = 100;
        members[2].GearHp = 5000;
        members[2].GearHpMax = 10000;
        members[2].Fuel = 500;
        FEtherBench bench(members, {c.SlotZero, 2, 1});
        bench.SetFix(MenuFixFlags::GearRepairOwnGear, c.Fix);
        PutRecord(bench.Data->GearCommands[2], RepairRecordsAt, 0, 0, 0, 0);
        Put16(bench.Party(2), 26, 1);
        bench.Open({.Slot = 1, .Kind = 2, .Members = {c.SlotZero, 2, 1}});
        bench.Press({Circle, Circle});
        bench.Run(8);
        EXPECT_EQ(Get32(bench.Gear(2), 96), c.Expected);
        // A refused repair costs nothing, so the fuel follows from whether the gear changed.
        EXPECT_EQ(Get16(bench.Gear(2), 56), c.Expected == 5000 ? 500 : 280);
        // Gear 0 lends its maximum to the comparison at most. The repair itself must not reach it.
        EXPECT_EQ(Get32(bench.Gear(0), 96), 100u);
    }
}

// --- Bad data ----------------------------------------------------------------------------------------------

TEST(MainMenuEtherBadData, NothingIsWrittenForMembersTheTablesDoNotKnow)
{
    struct FCase
    {
        const char* What;
        std::int32_t Kind;
        std::uint8_t GearByte; // of member 0
        bool NoTables;
        bool NoData;
        bool NoState;
    };
    for (const FCase& c : {FCase{"no gear, repair", 2, 255, false, false, false},
                           FCase{"no gear, gear Ether", 1, 255, false, false, false},
                           FCase{"gear byte 25", 2, 25, false, false, false},
                           FCase{"gear byte 25, own Ether", 0, 25, false, false, false},
                           FCase{"short tables", 0, 255, true, false, false},
                           FCase{"short gear tables", 2, 0, true, false, false},
                           FCase{"no menu data", 0, 255, false, true, false},
                           FCase{"no game state", 0, 255, false, false, true},
                           FCase{"no game state, repair", 2, 255, false, false, true}})
    {
        SCOPED_TRACE(c.What);
        FEtherBench bench(Party(), {0, 1, 2});
        // Written straight into the character record after the bench is built, so the byte is what
        // the menu will find, even when no gear has that number.
        bench.Character(0)[160] = c.GearByte;
        if (!c.NoTables)
        {
            // Where tables are present their records cost nothing and reach all targets, so
            // neither the pool nor the choice of target keeps a use from writing.
            for (FBytes& table : bench.Data->CharacterCommands)
                PutRecord(table, CharacterRecordsAt, 0, 1, 10, 0);
            for (FBytes& table : bench.Data->GearCommands)
                PutRecord(table, RepairRecordsAt, 0, 1, 0, 0);
        }
        else
        {
            // The character table ends 20 bytes into record 0, and the gear table one byte before
            // the end of its repair record. Filling them with 0xFF gives the bytes that are there
            // nonzero values, so reading a cut-off record would have an effect.
            bench.Data->CharacterCommands[0].assign(CharacterRecordsAt + 20, 0xFF);
            bench.Data->GearCommands[0].assign(RepairRecordsAt + 39, 0xFF);
        }
        PutHalf(*bench.Data, At::EtherUsableMasks, 0, 0xFFFF);
        for (std::int32_t m = 0; m < 3; ++m)
            Put16(bench.Party(m), 26, 0xFFFF);
        if (c.NoData)
            bench.Harness.Services.MenuData = nullptr;
        if (c.NoState)
            bench.Harness.Services.GameState = nullptr;
        // The state lives in the bench's record, so it can be compared even when the menu was
        // given no game state.
        const FGameState before = bench.State();
        FTestMainMenu& menu = bench.Open({.Kind = c.Kind});
        // Tries a use, moves the cursor, switches members both ways, tries again and leaves.
        // Twelve presses end at frame 24, and the 40 frames also show that the task keeps running
        // on such data.
        bench.Press({Circle, Circle, Down, Circle, R1, Circle, Circle, L1, Right, Circle, Circle, Cross});
        bench.Run(40);
        static_cast<void>(menu);
        const FByteSpan after = bench.State().Record();
        const std::size_t gearByte = StateLayout::CharacterRecords + 160;
        for (std::size_t k = 0; k < after.size(); ++k)
        {
            if (k == gearByte)
                continue;
            // Only a heal of a character's own word 0 may change (kind 0, with data and state).
            const bool hp = k >= StateLayout::CharacterRecords &&
                            k < StateLayout::CharacterRecords + 3 * 164 &&
                            (k - StateLayout::CharacterRecords) % 164 >= 76 &&
                            (k - StateLayout::CharacterRecords) % 164 < 82;
            // The exemption covers bytes 76 to 81 of the three characters, which are HP, its
            // maximum and the pool. It holds for kind 0 with data and state present; in the other
            // cases these bytes have to stay as they were, too.
            if (hp && c.Kind == 0 && !c.NoData && !c.NoState)
                continue;
            // Stops at the first differing byte, so one stray write does not bury the output under
            // a message for each byte.
            ASSERT_EQ(after[k], before.Record()[k]) << "byte " << k;
        }
    }
}

} // namespace
} // namespace Varnoth
