// The battle HUD driven by the input over HUD data built in code: the party, the shared-portrait byte, the
// character options, the HUD mode and the scene file come first, then frames of up to four calls each
// (HUD commands with any number and arguments, message lines and their flags, the show's window and
// portrait records, a new Begin, and the rules' and the game state's fields that the menus, the event
// window and the result screen read: the menu kind, cursor, row and scroll, the entry and eight-row
// lists, the ability records, the event window with its text, the result screen's pages, values and
// rewards, the party panels' stats, waits and maxima, the gauge kinds, the step points, the combination
// input and block words, the layout bytes, the gear's turn values, the random source and the Battle
// program's combination and command bytes, the learned words, character bytes and stocks, and the HUD
// tables' placements, layouts and remap rows), with or without a message log, every frame ending with
// ToggleFlag,
// AnimateCursor and BuildDrawList in the input's HUD mode. Every call must return, inside its arrays,
// with every list's count within its list, a fault number the HUD knows and the draw list's button count
// as the host reads it.

#include "FuzzReader.h"
#include "core/battle/BattleProgram.h"
#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleShow.h"
#include "core/battledraw/BattleEventProgram.h"
#include "core/battlehud/BattleHud.h"
#include "core/kernel/ConsoleContext.h"
#include "core/state/GameRecord.h"
#include "core/state/GameStateBytes.h"
#include "core/text/MessageLog.h"
#include "tests/support/battledraw/EventProgramWriter.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/text/FontFixtures.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

using namespace Varnoth;

namespace
{

constexpr int MostFrames = 256;
constexpr std::uint8_t LastFault = HudFault::RewardKind;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// What every run shares: the fixture's data, font and rules, a notice list, and an event program whose
// portraits are TIMs with a CLUT (entries' first bytes below 4), a TIM without one and bytes of no TIM.
struct FWorld
{
    Test::FHudFixture Fixture{{0, 1, 2}, {}, false};
    std::unique_ptr<Test::FOpenedGameDisc> Disc;
    FBattleEventProgram Portraits;
    std::unique_ptr<FConsoleContext> Notices;
    FTextCodeOptions CharacterOptions;
    // The rules and game state as every run starts them (runs write their fields).
    std::unique_ptr<FBattleRulesState> InitialRules;
    FGameState InitialGame;
    // The HUD tables as every run starts them (runs write their placements), and the message log the
    // event window may capture into.
    FBattleHudTables InitialTables;
    FMessageLog Log;
    // The Battle program the rules may name (its combination table and command block) and the random
    // generator state the info panel's drift may draw from.
    FBattleProgram Program;
    std::uint32_t Seed = 0;

    FWorld()
    {
        Test::FEventProgramDisc files = Test::MakeEventProgramDisc();
        files.Portraits.clear();
        for (std::int32_t p = 0; p < 16; ++p)
            files.Portraits[p] = p < 4 ? Test::MakeHudPortraitPicture(static_cast<std::uint8_t>(p))
                                       : Test::EventPortraitFile(p);
        Test::FGameDiscBuilder builder;
        Test::PlaceEventProgramDisc(builder, files);
        TResult<Test::FOpenedGameDisc> opened = Test::OpenGameDisc(builder);
        if (!opened)
            throw std::logic_error(std::string(opened.ErrorText()));
        Disc = std::make_unique<Test::FOpenedGameDisc>(std::move(*opened));
        Portraits.PortraitDisc = &Disc->Disc;
        Portraits.PortraitIndex = &Disc->Index;
        Portraits.PortraitTable = Test::MakeEventPortraitTable();
        TResult<FMesFont> font = Test::MakeTestFont({});
        if (!font)
            throw std::logic_error("the test font does not load");
        Notices = std::make_unique<FConsoleContext>(std::move(*font));
        Notices->OpenFrameTexts();
        Fixture.RulesState().CharacterOptionBytes = &CharacterOptions;
        InitialRules = std::make_unique<FBattleRulesState>(Fixture.RulesState());
        InitialGame = Fixture.Rules.Game;
        InitialTables = Fixture.Data.Tables;
    }
};

FWorld& World()
{
    static FWorld world;
    return world;
}

std::uint8_t Byte(FFuzzReader& in)
{
    return static_cast<std::uint8_t>(in.Byte());
}

void ReadRules(FFuzzReader& in, FWorld& world, FBytes& scene)
{
    FBattleRulesState& rules = world.Fixture.RulesState();
    rules = *world.InitialRules;
    world.Fixture.Rules.Game = world.InitialGame;
    world.Fixture.Data.Tables = world.InitialTables;
    world.Log = FMessageLog{};
    world.Program = FBattleProgram{};
    for (std::uint8_t& member : rules.PartyMembers)
    {
        const std::uint8_t c = Byte(in);
        member = (c & 0x80) != 0 ? NoCharacter : static_cast<std::uint8_t>(c % 16);
    }
    rules.FixedCompanions = Byte(in) & 1;
    world.CharacterOptions = {Byte(in), Byte(in), Byte(in), Byte(in)};
    rules.Flow.HudMode = Byte(in) % 4;
    rules.Flow.WindowOpened = 0;
    // The scene file: the fixture's, or input bytes with the table's offset among them.
    const std::uint32_t sceneBytes = Byte(in);
    if (sceneBytes == 0)
        scene = world.Fixture.SceneBytes;
    else
    {
        scene.clear();
        for (std::uint32_t i = 0; i < sceneBytes && !in.Empty(); ++i)
            scene.push_back(Byte(in));
    }
    rules.SceneBytes = scene;
}

// The game state's bytes the menus and the result screen read: the learned words of the party records,
// the character records' bytes, the two-row window's bytes and the stocks, each at an offset the input
// picks near its base.
void WriteStateField(FFuzzReader& in, FGameState& game)
{
    static constexpr std::array<std::uint64_t, 8> Bases = {
        5829, // party records (32 bytes a character): the learned words
        625,  // character records (164 bytes a character)
        1392, // the two-row window's names on foot, its gear record number
        2433, // its names in a gear (164 bytes a record)
        8843, // the item stocks
        8891, // the gear ammunition stocks
        6441, // the money
        785,  // the characters' gear bytes
    };
    const std::uint64_t base = Bases[Byte(in) % Bases.size()];
    const std::uint64_t offset = base + in.Word() % 1800;
    WriteStateByte(&game, offset, Byte(in));
}

// The rules' fields of the menus, the event window, the result screen, the party panels, the
// combinations and layouts, the gear's command lists and its info panel.
void WriteRulesField(FFuzzReader& in, FWorld& world)
{
    FBattleRulesState& rules = world.Fixture.RulesState();
    switch (Byte(in) % 16)
    {
    case 0:
        rules.Flow.HudPanel = Byte(in) % 7;
        rules.Flow.HudMode = Byte(in) % 4;
        break;
    case 1:
        rules.ListPos = Byte(in);
        rules.ListRow = Byte(in);
        rules.ListScroll = static_cast<std::uint16_t>(in.Word());
        break;
    case 2:
    {
        const std::size_t k = Byte(in) % BattleItemCount;
        rules.ItemLists[0][k] = Byte(in);
        rules.ItemLists[1][k] = Byte(in);
        rules.Items[Byte(in) % BattleItemCount].Word4 = static_cast<std::uint16_t>(in.Word());
        break;
    }
    case 3:
    {
        const std::size_t i = Byte(in) % 7;
        rules.ChainCandidates[i] = Byte(in);
        rules.ChainCosts[i] = Byte(in);
        rules.Chain[i] = Byte(in);
        rules.ChainRows[i] = Byte(in);
        rules.ChainCursor = Byte(in);
        rules.ChainPoints = Byte(in);
        rules.ChainCount = Byte(in);
        break;
    }
    case 4:
    {
        FAbilityRecord& record = rules.Abilities[in.Word() % BattleAbilityCount];
        record.Word0 = static_cast<std::uint16_t>(in.Word());
        record.Bytes19[0] = Byte(in);
        record.Bytes19[1] = Byte(in);
        record.Word36 = static_cast<std::uint16_t>(in.Word());
        break;
    }
    case 5:
    {
        const std::uint8_t slot = Byte(in) % 3;
        FCombatant& c = rules.Combatants[slot];
        c.Char80 = static_cast<std::uint16_t>(in.Word());
        c.Char82 = static_cast<std::uint16_t>(in.Word());
        c.Char160 = Byte(in);
        c.CommandBits = static_cast<std::uint16_t>(in.Word());
        rules.SlotRecords[slot].SlotInGear = Byte(in) % 3;
        rules.SlotRecords[slot].MemberBytes = {Byte(in), Byte(in)};
        break;
    }
    case 6:
    {
        // The event window: made or made again with the input's width and lines, a page of input bytes.
        FBattleEventMachine& events = rules.Events;
        const std::int32_t width = static_cast<std::int32_t>(in.Word() % 400);
        const std::int32_t lines = Byte(in) % 9;
        if (!events.Window)
            events.Window.emplace(width, lines);
        else
            events.Window->Reinitialize(width, lines);
        FBytes page;
        for (std::uint32_t n = Byte(in); n > 0 && !in.Empty(); --n)
            page.push_back(Byte(in));
        page.push_back(0);
        events.Window->QueueText(page);
        events.TextQueued = Byte(in) & 1;
        break;
    }
    case 7:
    {
        FBattleEventMachine& events = rules.Events;
        events.PortraitShown = Byte(in) & 1;
        events.TextX = static_cast<std::int16_t>(in.Word());
        events.TextY = static_cast<std::int16_t>(in.Word());
        events.CursorBlink = Byte(in) % 6;
        events.CursorX = static_cast<std::int16_t>(in.Word());
        events.CursorY = static_cast<std::int16_t>(in.Word());
        events.TextVariant = Byte(in) % 4;
        break;
    }
    case 8:
    {
        const std::uint8_t pages = Byte(in);
        rules.ResultHeaderShown = pages & 1;
        rules.LevelUpShown = (pages >> 1) & 1;
        rules.LearnedShown = (pages >> 2) & 1;
        rules.DropsShown = (pages >> 3) & 1;
        rules.ShowSecondCounters = (pages >> 4) & 1;
        rules.MoneyGained = in.Long();
        break;
    }
    case 9:
    {
        const std::uint8_t slot = Byte(in) % 3;
        FMemberDisplayBlock& block = rules.DisplayBlocks[slot];
        block.Experience = in.Long();
        block.SecondExperience = in.Long();
        block.HpMax = static_cast<std::uint16_t>(in.Word());
        block.PointsMax = static_cast<std::uint16_t>(in.Word());
        const std::size_t i = Byte(in) % 7;
        block.Stats[i] = Byte(in);
        rules.ResultValues[slot][i] = static_cast<std::uint16_t>(in.Word());
        rules.GainedExperience[slot] = in.Long();
        rules.GainedSecondExperience[slot] = in.Long();
        break;
    }
    case 10:
    {
        FBattleRulesState::FDropEntry& drop = rules.DropSummary[Byte(in) % rules.DropSummary.size()];
        drop.Kind = Byte(in) % 8;
        drop.Item = Byte(in);
        drop.Count = Byte(in);
        break;
    }
    case 11:
    {
        // A party panel's values, maxima of 0 among them, and the slot's gauge kind.
        const std::uint8_t slot = Byte(in) % 3;
        FCombatant& c = rules.Combatants[slot];
        c.Hp = static_cast<std::uint16_t>(in.Word());
        c.HpMax = static_cast<std::uint16_t>(in.Word());
        c.GearHp = in.Long();
        c.GearHpMax = in.Long();
        c.GearFuel() = static_cast<std::uint16_t>(in.Word());
        c.GearFuelMax() = static_cast<std::uint16_t>(in.Word());
        rules.Countdown[slot] = static_cast<std::int16_t>(in.Word());
        rules.CountdownStart[slot] = static_cast<std::int16_t>(in.Word());
        rules.SlotRecords[slot].StoredPoints = Byte(in);
        c.Char124[4] = static_cast<std::uint16_t>(in.Word());
        c.Char124[5] = static_cast<std::uint16_t>(in.Word());
        c.Gear124[3] = static_cast<std::uint16_t>(in.Word());
        rules.MemberChangedShown[slot] = Byte(in);
        rules.Flow.RingState[slot] = Byte(in) % 5;
        break;
    }
    case 12:
    {
        // The step points, the combination input and a block word.
        rules.ActionPoints = Byte(in) % 9;
        rules.ActionPointsAtStart = Byte(in) % 9;
        rules.ComboLength = Byte(in) % 9;
        for (std::uint8_t& input : rules.ComboInput)
            input = Byte(in);
        rules.ComboArmed = Byte(in) & 1;
        const std::uint8_t slot = Byte(in) % 3;
        rules.CommandBlocked[slot][Byte(in) % 16] = static_cast<std::uint16_t>(in.Word());
        rules.SavedGearLevel = Byte(in) % 6;
        break;
    }
    case 13:
    {
        // The layout bytes, the gear's turn values and the random source.
        rules.RingShown = Byte(in) % 28;
        rules.RingOpening = Byte(in) & 1;
        rules.RingInputSeen = Byte(in) & 1;
        FGearTurnValues& values = rules.GearTurnValues;
        values.FuelCost[Byte(in) % values.FuelCost.size()] = static_cast<std::uint16_t>(in.Word());
        values.AttackValue = static_cast<std::uint16_t>(in.Word());
        values.GearByte19 = Byte(in);
        values.DefenceLoss = Byte(in);
        values.LevelFourChance = Byte(in);
        values.WarningBits = static_cast<std::uint16_t>(in.Word());
        values.Word17High = Byte(in);
        world.Seed = in.Long();
        rules.Random = (Byte(in) & 1) != 0 ? &world.Seed : nullptr;
        break;
    }
    case 14:
    {
        // A byte of the Battle program (the combinations and the command ids among them), or none.
        const FMutableByteSpan record = world.Program.Record();
        record[in.Word() % record.size()] = Byte(in);
        rules.Program = (Byte(in) & 1) != 0 ? &world.Program : nullptr;
        break;
    }
    default:
        rules.Combatants[Byte(in) % 3].Hp = static_cast<std::uint16_t>(in.Word());
        break;
    }
}

// The placements the eight-row list, the result screen and the button layouts read from the HUD
// tables, the layouts' half bytes and list numbers, and the frame remap and info panel bytes.
void WriteTableField(FFuzzReader& in, FBattleHudTables& tables)
{
    const std::uint8_t frame = Byte(in);
    const auto x = static_cast<std::int16_t>(in.Word());
    const auto y = static_cast<std::int16_t>(in.Word());
    switch (Byte(in) % 8)
    {
    case 4:
    {
        std::vector<FHudRingRecord>& list = tables.RingLists[Byte(in) % tables.RingLists.size()];
        const std::size_t i = Byte(in) % 12;
        if (list.size() <= i)
            list.resize(i + 1);
        list[i].Words = {static_cast<std::uint16_t>(in.Word()), static_cast<std::uint16_t>(x),
                         static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(in.Word())};
        break;
    }
    case 5:
        tables.RingWords[Byte(in) % tables.RingWords.size()][Byte(in) & 1] =
            static_cast<std::uint16_t>(in.Word());
        break;
    case 6:
        tables.RingRecords[Byte(in) % tables.RingRecords.size()][Byte(in) % 8] = frame;
        tables.RingValues[Byte(in) % tables.RingValues.size()] = in.Long();
        break;
    case 7:
        tables.FrameBytes[Byte(in) % tables.FrameBytes.size()] = frame;
        break;
    case 0:
        tables.RingSlots[Byte(in) % tables.RingSlots.size()] = {frame, 0, x, y};
        break;
    case 1:
        tables.ResultGroup1[Byte(in) % tables.ResultGroup1.size()] = {frame, 0, x, y};
        break;
    case 2:
    {
        const std::uint8_t flag = Byte(in);
        tables.ResultGroup2[Byte(in) % tables.ResultGroup2.size()] = {frame, flag, Byte(in), 0, x, y};
        break;
    }
    default:
        tables.ResultGroup3[Byte(in) % tables.ResultGroup3.size()] = {frame, 0, x, y};
        break;
    }
}

// Every list's used count within its list.
template <std::size_t N> void CheckList(const FHudSpriteList<N>& list)
{
    Check(list.Count >= 0 && static_cast<std::size_t>(list.Count) <= N);
}

void CheckLists(const FBattleHudState& state)
{
    CheckList(state.Menu.Marks);
    CheckList(state.Menu.Frame);
    CheckList(state.Menu.Cursor);
    CheckList(state.Menu.Extra);
    Check(state.Menu.HighlightDigits <= 3);
    const FHudResultScreen& r = state.Result;
    ForEachResultList(r, [](const auto& list) { CheckList(list); });
    Check(r.RewardCount >= 0 && static_cast<std::size_t>(r.RewardCount) <= r.Rewards.size());
    for (const FHudPartyPanel& panel : state.Panels)
    {
        CheckList(panel.GaugeShadow);
        CheckList(panel.FootLabel);
        CheckList(panel.GearLabel);
        CheckList(panel.Gauge);
        CheckList(panel.Digits);
        CheckList(panel.Number);
    }
    CheckList(state.Steps.Ticks);
    CheckList(state.Steps.Numbers);
    for (const std::int32_t count : state.Steps.LayoutCounts)
        Check(count >= 0 && static_cast<std::size_t>(count) <= state.Steps.Layout.Size);
    CheckList(state.Flight.List);
    CheckList(state.Combo.Names);
    CheckList(state.Combo.Buttons);
    CheckList(state.Combo.Counts);
    for (std::size_t g = 0; g < FHudPictureDisplay::GroupCount; ++g)
        Check(state.Picture.Counts[g] >= 0 &&
              state.Picture.Counts[g] <= HudPictureGroupStart[g + 1] - HudPictureGroupStart[g]);
}

FBattleShowCommand ReadShowCommand(FFuzzReader& in)
{
    static constexpr std::array<std::uint8_t, 6> Kinds = {26, 27, 29, 30, 31, 0};
    FBattleShowCommand command(Kinds[Byte(in) % Kinds.size()], {});
    for (std::size_t i = 0; i < FBattleShowCommand::ArgumentCount; ++i)
        command.SetArgument(i, static_cast<std::uint16_t>(in.Word()));
    // Portrait numbers mostly within the table.
    if (command.Kind() == 30 && (command.Argument(0) & 0x8000) == 0)
        command.SetArgument(0, static_cast<std::uint16_t>(command.Argument(0) % 96));
    return command;
}

void Call(FFuzzReader& in, FBattleHud& hud, FWorld& world, FVram& vram)
{
    switch (Byte(in) % 14)
    {
    case 0:
    case 1:
    case 2:
    {
        const std::uint8_t command = Byte(in);
        const std::uint8_t a = Byte(in);
        hud.RunCommand((command & 0x80) != 0 ? command : static_cast<std::uint8_t>(command % 56), a,
                       Byte(in));
        break;
    }
    case 3:
    {
        const std::uint8_t line = Byte(in);
        hud.ShowMessage(line, Byte(in));
        break;
    }
    case 4:
        hud.ShowMessageKind7(Byte(in));
        break;
    case 5:
        hud.ShowBattleMessage(Byte(in));
        break;
    case 6:
    {
        const std::uint8_t line = Byte(in);
        hud.SetSlotFlag(line, Byte(in));
        break;
    }
    case 7:
        hud.ShowPortrait(ReadShowCommand(in));
        break;
    case 8:
        if ((Byte(in) & 1) != 0)
            hud.ClearEntries();
        else
            hud.ResetWindows();
        break;
    case 9:
        if (Byte(in) == 0xA5)
            hud.Begin(&world.Fixture.RulesState(), vram);
        break;
    case 10:
        WriteStateField(in, world.Fixture.Rules.Game);
        break;
    case 11:
        WriteTableField(in, world.Fixture.Data.Tables);
        break;
    default:
        WriteRulesField(in, world);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    FWorld& world = World();
    FBytes scene;
    ReadRules(in, world, scene);
    const std::uint8_t links = Byte(in);
    const FHudTextLinks text{&*world.Fixture.Font, &world.Fixture.Font->NameTables(),
                             (links & 4) != 0 ? &world.Log : nullptr};
    FBattleHud hud(world.Fixture.Data, text, world.Fixture.Options,
                   (links & 1) != 0 ? &world.Portraits : nullptr,
                   (links & 2) != 0 ? world.Notices.get() : nullptr);
    auto vram = std::make_unique<FVram>();
    hud.Begin(&world.Fixture.RulesState(), *vram);
    FBattleHudQuads list;

    for (int frame = 0; frame < MostFrames && !in.Empty(); ++frame)
    {
        const std::uint32_t calls = Byte(in) % 4 + 1;
        for (std::uint32_t k = 0; k < calls; ++k)
            Call(in, hud, world, *vram);
        hud.ToggleFlag();
        hud.AnimateCursor(Byte(in) % 4);
        hud.BuildDrawList(list, Byte(in) & 1);
        Check(hud.FaultCode() <= LastFault);
        Check(hud.HasStopped() == (hud.FaultCode() != 0));
        Check(hud.DrawList().Count == list.Buttons.size());
        Check(hud.IsLoaded() || hud.SheetRegions().empty());
        if (const FBattleHudState* state = hud.GetState())
            CheckLists(*state);
    }
    return 0;
}
