// The battle's input and a member's command flow over random states: a rules host from the input tests'
// fixture with a random Battle program record, fix switches, game-state bytes, an arctangent table or
// none, eleven combatants with their slots, slot records and targets, and the ring, combo, points and
// target bytes of the turn. Then up to 96 operations: the input wait begun, stepped or resumed over pad
// events built from random samples, with a random mode, pad presence and show answers; a member's flow
// started with one of the four command bodies; or the flow run with a random choice. No operation may
// read outside the tables, the records or the state block, leave a fault code but one of the rules' own,
// or take the flow stack past its four entries.

#include "BattleRulesInput.h"
#include "FuzzReader.h"
#include "core/battle/BattleProgram.h"
#include "core/battle/BattleRules.h"
#include "core/battle/BattleSetup.h"
#include "tests/support/battle/BattleInputFixture.h"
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
constexpr std::array<EBattleFlowTask, 4> FlowBodies{EBattleFlowTask::MemberCommand,
                                                    EBattleFlowTask::FootCombo, EBattleFlowTask::GearCombo,
                                                    EBattleFlowTask::ApproachTarget};

void ReadTurnBytes(FFuzzReader& in, FBattleRulesState& s)
{
    s.RingEntry = U8(in);
    s.RingShown = U8(in);
    s.RingSecondPress = U8(in);
    s.RingOpening = U8(in);
    s.RingInputSeen = U8(in);
    s.LastDirection = U8(in);
    s.PreviousDirection = U8(in);
    s.CommandDone = U8(in) & 1;
    s.StoreLeftoverPoints = U8(in) & 1;
    s.ActionPoints = U8(in);
    s.ActionPointsAtStart = U8(in);
    s.AttackTarget = U8(in);
    s.AttackStarted = U8(in) & 1;
    s.AttackMoved = U8(in) & 1;
    for (std::uint8_t& b : s.ComboInput)
        b = U8(in);
    s.ComboLength = U8(in);
    s.ComboCost = U8(in);
    s.ComboFinished = U8(in) & 1;
    s.ComboOpenButton = U8(in);
    s.ComboArmed = U8(in);
    s.GearAttacksDone = U8(in);
    s.GearPressed = U8(in);
    s.ComboTechnique = U8(in);
    s.SavedGearLevel = U8(in);
    s.GearTurnValues.ChargeAmount = U16(in);
    for (std::uint16_t& cost : s.GearTurnValues.FuelCost)
        cost = U16(in);
    for (std::uint8_t& ring : s.Flow.RingState)
        ring = U8(in);
    s.Flow.HudPanel = U8(in);
    s.Flow.InputMode = U8(in);
    s.EndFlags = U8(in);
    s.TurnAnnounced = U8(in) & 1;
    s.MemberActing = U8(in);
    s.ResultWaitsForInput = U8(in) & 1;
    s.SoundAllowed = U8(in) & 1;
    s.ClockRunning = U8(in) & 1;
    s.ActingSlot = U8(in);
    s.DefaultTargetCount = U8(in);
    for (std::uint8_t& t : s.DefaultTargets)
        t = U8(in);
    s.PerformanceCount = static_cast<std::uint8_t>(U8(in) % (PerformanceRecordCount + 1));
    s.MessageBlockMask = U16(in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    auto fixture = std::make_unique<Test::FBattleInputFixture>();
    FBattleRules& rules = fixture->Rules();
    FBattleRulesState& s = rules.State;
    std::uint32_t seed = in.Long();
    s.Random = &seed;

    auto program = std::make_unique<FBattleProgram>();
    const FArctangentTable arctangent = Test::MakeTestArctangentTable();
    const std::uint32_t links = in.Byte();
    s.Program = (links & 1) != 0 ? program.get() : nullptr;
    s.ArctangentTable = (links & 2) != 0 ? &arctangent : nullptr;
    s.GameState = (links & 4) != 0 ? &fixture->Game : nullptr;
    if ((links & 8) == 0)
        s.Show = nullptr;
    if ((links & 16) == 0)
        rules.Links.PadQueue = nullptr;
    if ((links & 32) == 0)
        rules.Links.PlayTime = nullptr;
    if ((links & 64) == 0)
        rules.Links.PortOnePresent = nullptr;

    FBattleSetup setup;
    for (std::size_t i = 0; i < FBattleSetup::SwitchBytes; ++i)
        setup.Record()[FBattleSetup::SwitchesAt + i] = U8(in);
    s.FixSwitches = FBattleFixSwitches(setup);

    // The program record, the slow part of the input.
    for (std::uint8_t& b : program->Record())
        b = U8(in);
    // Up to eight runs of game-state bytes at offsets the input gives.
    Fuzz::ReadStateRuns(in, fixture->Game);

    Fuzz::ReadCombatantSlots(in, s);
    ReadTurnBytes(in, s);

    FBattleInputWait& wait = rules.InputWait;
    wait.State = U8(in);
    wait.Mode = U8(in);
    wait.Paused = U8(in) & 1;
    wait.PadLostPause = U8(in) & 1;

    for (int op = 0; op < 96 && !in.Empty(); ++op)
    {
        const std::uint32_t kind = in.Byte();
        switch (kind % 4)
        {
        case 0:
        case 1:
        {
            // The input wait: the mode, the pad's presence, the show's answers, then pad events.
            s.Flow.InputMode = static_cast<std::uint8_t>(in.Byte() % 5);
            fixture->PortOnePresent = static_cast<std::uint8_t>(in.Byte() % 4 != 0 ? 1 : 0);
            fixture->Show.Ready = (kind & 0x10) != 0;
            fixture->Show.Performing = (kind & 0x20) != 0;
            fixture->Pads.InitialDelay = static_cast<std::int32_t>(in.Byte() % 8);
            fixture->Pads.RepeatPeriod = static_cast<std::int32_t>(in.Byte() % 4);
            const std::uint32_t events = in.Byte() % 24; // past 16 the queue overflows
            for (std::uint32_t e = 0; e < events; ++e)
            {
                FPadSample sample;
                sample.Buttons = U16(in);
                fixture->Pads.Push(sample, in.Byte(), {});
            }
            AdvancePlayTime(fixture->Clock);
            switch ((kind >> 2) % 3)
            {
            case 0:
                wait.Begin(rules);
                break;
            case 1:
                wait.StepFrame(rules);
                break;
            default:
                wait.Resume(rules);
                break;
            }
            if (wait.Paused > 1 || wait.PadLostPause > 1)
                std::abort();
            break;
        }
        case 2:
        {
            const auto slot = static_cast<std::uint8_t>(in.Byte() % 5); // past the party too
            s.StartMemberFlow(slot, static_cast<std::uint8_t>(FlowBodies[(kind >> 2) % FlowBodies.size()]));
            break;
        }
        default:
            s.RunFlowTasksWithChoice(U8(in));
            break;
        }
        if (s.FaultCode > LastFault || s.Flow.FlowDepth > FBattleFlowBlock::TaskCount)
            std::abort();
        if (s.HasFault())
        {
            s.FaultCode = 0;
            s.Flow.FlowDepth = 0;
        }
    }
    return 0;
}
