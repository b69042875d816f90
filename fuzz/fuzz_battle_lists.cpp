// A member's lists, target selection, automatic actions, technique chains and boarding over random
// states: a rules state from the rules tests' fixture with a random Battle program record or none, fix
// switches, game-state bytes, an arctangent table or none, eleven combatants with their slots, slot
// records and targets, runs of ability records, the 48 item records and the five item lists, and the
// list, target, chain and turn bytes. Then up to 64 operations: one of the nine flow bodies started for a
// slot (past the party too), frames run with random choices and random show answers, or an automatic
// action driven to its end. No operation may read outside the lists, the records or the state block,
// leave a fault code but one of the rules' own, or take the flow stack past its four entries; and an
// automatic action, with the show idle and the member announced, ends within a bounded count of frames.

#include "BattleRulesInput.h"
#include "FuzzReader.h"
#include "core/battle/BattleDataFile.h"
#include "core/battle/BattleProgram.h"
#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleSetup.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <array>
#include <cstdlib>
#include <memory>

using namespace Varnoth;
using Varnoth::Fuzz::U16;
using Varnoth::Fuzz::U8;

namespace
{

constexpr std::uint8_t LastFault = static_cast<std::uint8_t>(EBattleFault::ShowStopped);
constexpr std::array<EBattleFlowTask, 9> FlowBodies{
    EBattleFlowTask::AutoAction,      EBattleFlowTask::ItemList,   EBattleFlowTask::EtherList,
    EBattleFlowTask::GearSpecialList, EBattleFlowTask::ComboChain, EBattleFlowTask::ChooseTarget,
    EBattleFlowTask::UseEther,        EBattleFlowTask::UseItem,    EBattleFlowTask::BoardGear,
};
// The frames an automatic action may take with the show idle: its own five steps, a pushed ether use
// (three steps) and the waits between them, with room to spare.
constexpr int AutoActionFrames = 64;

void ReadTurnBytes(FFuzzReader& in, FBattleRulesState& s)
{
    s.TargetFlags = U16(in);
    s.TargetActor = U8(in);
    s.TargetAllEnemies = U8(in) & 1;
    s.TargetCursor = U8(in);
    s.TargetCandidatesMask = U16(in);
    s.TargetChosenMask = U16(in);
    s.TargetResult = U8(in);
    s.TargetLastInput = U8(in);
    s.DefaultTargetCount = U8(in);
    for (std::uint8_t& t : s.DefaultTargets)
        t = U8(in);
    s.ListPos = U8(in);
    s.ListRow = U8(in);
    s.ListResult = U8(in);
    s.ListScroll = U16(in);
    s.ListScrollMode = U8(in);
    s.ListRefresh = U8(in);
    s.ListRefreshArg = U8(in);
    s.ListRefreshMode = U8(in);
    s.ChosenEntry = U8(in);
    s.ChosenItemRow = U8(in);
    s.ChosenItemColumn = U8(in);
    s.ChosenTargets = U16(in);
    s.ChainCursor = U8(in);
    s.ChainCount = U8(in);
    s.ChainPoints = U8(in);
    for (std::uint8_t& b : s.ChainCandidates)
        b = U8(in);
    for (std::uint8_t& b : s.ChainCosts)
        b = U8(in);
    for (std::uint8_t& b : s.Chain)
        b = U8(in);
    for (std::uint8_t& b : s.ChainRows)
        b = U8(in);
    s.ChainResult = U8(in);
    s.RingOpening = U8(in);
    s.RingShown = U8(in);
    s.RingEntry = U8(in);
    s.SoundAllowed = U8(in) & 1;
    s.ComboTechnique = U8(in);
    s.ComboFinished = U8(in) & 1;
    s.CommandDone = U8(in) & 1;
    s.CountedTurn = U8(in) & 1;
    s.TurnAnnounced = U8(in) & 1;
    s.EndFlags = U8(in);
    s.OpeningByte = U8(in);
    s.AutoActionKind = U8(in);
    s.AutoActionIndex = U8(in);
    s.ActionPoints = U8(in);
    s.ActionPointsAtStart = U8(in);
    s.SavedGearLevel = U8(in);
    s.RestartClockMask = U16(in);
    s.TargetMask = U16(in);
    s.MessageBlockMask = U16(in);
    s.AbleMask = U16(in);
    for (std::uint16_t& bits : s.SavedCommandBits)
        bits = U16(in);
    for (FPositionCell& cell : s.PositionCells)
    {
        cell.Count = U8(in);
        cell.Occupied = U8(in);
    }
    s.Flow.HudPanel = U8(in);
    s.Flow.HudCommandPending = U8(in) & 1;
    s.Flow.QuietTurnStart = U8(in) & 1;
    s.PerformanceCount = static_cast<std::uint8_t>(U8(in) % (PerformanceRecordCount + 1));
}

// The show's answers for the next frames.
void Answer(Test::FRecordingBattleShow& show, std::uint32_t bits)
{
    show.Performing = (bits & 1) != 0;
    show.Ready = (bits & 2) != 0;
    show.ScreenEffectRunning = (bits & 4) != 0;
    show.FrameEnded = (bits & 8) != 0;
    show.PlaybackResult = static_cast<std::int32_t>((bits >> 4) & 3);
}

void Check(const FBattleRulesState& s)
{
    if (s.FaultCode > LastFault || s.Flow.FlowDepth > FBattleFlowBlock::TaskCount)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    auto fixture = std::make_unique<Test::FRulesFixture>(in.Long());
    Test::FRulesFixture& f = *fixture;
    FBattleRulesState& s = f.Rules();

    auto program = std::make_unique<FBattleProgram>();
    const FArctangentTable arctangent = Test::MakeTestArctangentTable();
    const std::uint32_t links = in.Byte();
    s.Program = (links & 1) != 0 ? program.get() : nullptr;
    s.ArctangentTable = (links & 2) != 0 ? &arctangent : nullptr;
    s.GameState = (links & 4) != 0 ? &f.Game : nullptr;
    s.Show = (links & 8) != 0 ? &f.Show : nullptr;

    FBattleSetup setup;
    for (std::size_t i = 0; i < FBattleSetup::SwitchBytes; ++i)
        setup.Record()[FBattleSetup::SwitchesAt + i] = U8(in);
    s.FixSwitches = FBattleFixSwitches(setup);

    // Runs of the program record's bytes and of the game state's, at offsets the input gives.
    const std::uint32_t programRuns = in.Byte() % 5;
    for (std::uint32_t r = 0; r < programRuns; ++r)
    {
        const std::uint32_t at = in.Word() % FBattleProgram::Bytes;
        const std::uint32_t length = in.Byte();
        for (std::uint32_t i = 0; i < length && at + i < FBattleProgram::Bytes; ++i)
            program->Record()[at + i] = U8(in);
    }
    Fuzz::ReadStateRuns(in, f.Game);

    Fuzz::ReadCombatantSlots(in, s);

    // Up to sixteen ability records at the indices the input gives, the items and their lists.
    const std::uint32_t abilities = in.Byte() % 17;
    for (std::uint32_t a = 0; a < abilities; ++a)
    {
        const std::uint32_t index = in.Word() % BattleAbilityCount;
        std::array<std::uint8_t, FAbilityRecord::DiscBytes> bytes{};
        for (std::uint8_t& b : bytes)
            b = U8(in);
        s.Abilities[index] = ParseAbilityRecord(bytes);
    }
    for (FItemRecord& item : s.Items)
    {
        std::array<std::uint8_t, FItemRecord::DiscBytes> bytes{};
        for (std::size_t i = 4; i < bytes.size(); ++i)
            bytes[i] = U8(in);
        item = ParseItemRecord(bytes);
    }
    for (auto& list : s.ItemLists)
        for (std::uint8_t& b : list)
            b = U8(in);
    ReadTurnBytes(in, s);

    for (int op = 0; op < 64 && !in.Empty(); ++op)
    {
        const std::uint32_t kind = in.Byte();
        Answer(f.Show, in.Byte());
        switch (kind % 4)
        {
        case 0:
        {
            const auto slot = static_cast<std::uint8_t>(in.Byte() % 5); // past the party too
            s.StartMemberFlow(slot, static_cast<std::uint8_t>(FlowBodies[(kind >> 2) % FlowBodies.size()]));
            break;
        }
        case 1:
        {
            // An automatic action with the show idle and the member announced ends, or faults, within
            // the bound.
            const auto slot = static_cast<std::uint8_t>(in.Byte() % 3);
            f.Show.Performing = false;
            s.TurnAnnounced = 1;
            s.StartMemberFlow(slot, static_cast<std::uint8_t>(EBattleFlowTask::AutoAction));
            bool running = s.Flow.FlowDepth != 0 && !s.HasFault();
            for (int frame = 0; frame < AutoActionFrames && running; ++frame)
            {
                running = s.RunFlowTasksWithChoice(U8(in));
                Check(s);
                f.Show.Clear();
            }
            if (running)
                std::abort();
            break;
        }
        case 2:
            // A turn byte the show or another rule changes between frames.
            s.TurnAnnounced = (kind & 0x10) != 0 ? 1 : 0;
            s.ListScroll = static_cast<std::uint16_t>(s.ListScroll + (kind >> 5));
            s.StepListScroll();
            break;
        default:
        {
            const std::uint32_t frames = 1 + in.Byte() % 8;
            for (std::uint32_t frame = 0; frame < frames; ++frame)
            {
                s.RunFlowTasksWithChoice(U8(in));
                Check(s);
                f.Show.Clear();
            }
            break;
        }
        }
        Check(s);
        f.Show.Clear();
        if (s.HasFault())
        {
            s.FaultCode = 0;
            s.Flow.FlowDepth = 0;
        }
    }
    return 0;
}
