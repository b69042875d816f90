// The acting combatant's flow: a stack of at most four resumable tasks, each keeping its own step in its
// entry, so that the flow can stop at any frame and go on at the next. The task bodies come as a table
// by kind; the run loop keeps the waits itself.

#include "core/battle/BattleShow.h"
#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

namespace
{

constexpr std::uint8_t Yield = 0;
constexpr std::uint8_t Done = 1;
constexpr std::uint8_t FirstEnemy = static_cast<std::uint8_t>(FirstEnemySlot);

// HUD commands of the flow.
constexpr std::uint8_t HudAnnounceMember = 1;
constexpr std::uint8_t HudPendingCommand = 23;
constexpr std::uint8_t HudFollowUp = 24;
constexpr std::uint8_t HudSpecialRequest = 30;
constexpr std::uint8_t SpecialRequestPanel = 5;
constexpr std::uint8_t RequestingCharacter = 4;

void SendHud(FBattleRulesState& state, std::uint8_t command, std::uint8_t slot)
{
    state.SendHudCommand(command, slot, 0);
}

// Character 4's special request: the HUD opens it, and the next frame leaves its command pending.
std::uint8_t SpecialRequest(FBattleRulesState& state, FBattleFlowTask& task)
{
    if (task.State == 0)
    {
        SendHud(state, HudSpecialRequest, state.Flow.FlowActor);
        task.State = 1;
        return Yield;
    }
    state.Flow.HudPanel = SpecialRequestPanel;
    state.Flow.HudCommandPending = 1;
    return Done;
}

// Character 4's follow-up, over three frames; the pending command goes out on the last.
std::uint8_t SpecialFollowUp(FBattleRulesState& state, FBattleFlowTask& task)
{
    if (task.State == 0)
        SendHud(state, HudFollowUp, state.Flow.FlowActor);
    if (task.State <= 1)
    {
        ++task.State;
        return Yield;
    }
    state.FlushPendingShowCommand();
    return Done;
}

FFlowTaskTable MakeStandardFlowTasks() noexcept
{
    FFlowTaskTable table{};
    table[static_cast<std::size_t>(EBattleFlowTask::MemberCommand)] = &MemberCommandTask;
    table[static_cast<std::size_t>(EBattleFlowTask::FootCombo)] = &FootComboTask;
    table[static_cast<std::size_t>(EBattleFlowTask::GearCombo)] = &GearComboTask;
    table[static_cast<std::size_t>(EBattleFlowTask::AutoAction)] = &AutoActionTask;
    table[static_cast<std::size_t>(EBattleFlowTask::ItemList)] = &ItemListTask;
    table[static_cast<std::size_t>(EBattleFlowTask::EtherList)] = &EtherListTask;
    table[static_cast<std::size_t>(EBattleFlowTask::GearSpecialList)] = &GearSpecialListTask;
    table[static_cast<std::size_t>(EBattleFlowTask::ComboChain)] = &ComboChainTask;
    table[static_cast<std::size_t>(EBattleFlowTask::ChooseTarget)] = &ChooseTargetTask;
    table[static_cast<std::size_t>(EBattleFlowTask::UseEther)] = &UseEtherTask;
    table[static_cast<std::size_t>(EBattleFlowTask::UseItem)] = &UseItemTask;
    table[static_cast<std::size_t>(EBattleFlowTask::ApproachTarget)] = &ApproachTargetTask;
    table[static_cast<std::size_t>(EBattleFlowTask::BoardGear)] = &BoardGearTask;
    table[static_cast<std::size_t>(EBattleFlowTask::SpecialRequest)] = &SpecialRequest;
    table[static_cast<std::size_t>(EBattleFlowTask::SpecialFollowUp)] = &SpecialFollowUp;
    return table;
}

} // namespace

const FFlowTaskTable& StandardFlowTasks() noexcept
{
    static const FFlowTaskTable table = MakeStandardFlowTasks();
    return table;
}

std::uint8_t FBattleRulesState::RunFlowTasks(const FFlowTaskTable& bodies)
{
    FBattleFlowBlock& flow = Flow;
    while (flow.FlowDepth != 0 && !HasFault())
    {
        // The depth is a byte other rules can write: never take an entry past the four.
        if (flow.FlowDepth > FBattleFlowBlock::TaskCount)
        {
            SetFault(EBattleFault::StackOrRange);
            break;
        }
        FBattleFlowTask& top = flow.FlowTasks[flow.FlowDepth - 1];
        std::uint8_t result = Yield;
        if (top.Kind == static_cast<std::uint8_t>(EBattleFlowTask::Wait))
        {
            if (top.Arg != 0)
                --top.Arg;
            else
                result = Done;
        }
        else if (top.Kind != 0 && top.Kind < bodies.size() && bodies[top.Kind] != nullptr)
            result = bodies[top.Kind](*this, top);
        else
        {
            // An unknown kind is dropped without effect.
            --flow.FlowDepth;
            continue;
        }
        if (result == Yield)
            break; // a failed push also yields: the fault then gives the entries left
        if (result == Done)
            --flow.FlowDepth;
    }
    return HasFault() ? flow.FlowDepth : 0;
}

bool FBattleRulesState::RunFlowTasksWithChoice(std::uint8_t choice, const FFlowTaskTable& bodies)
{
    Flow.FlowChoice = choice;
    RunFlowTasks(bodies);
    return Flow.FlowDepth != 0 && !HasFault();
}

void FBattleRulesState::StartMemberFlow(std::uint8_t slot, std::uint8_t kind, const FFlowTaskTable& bodies)
{
    Flow.FlowActor = slot;
    Flow.FlowTasks[0] = {kind, 0, 0};
    Flow.FlowDepth = 1;
    RunFlowTasks(bodies);
}

std::uint8_t FBattleRulesState::PushFlowTask(std::uint8_t kind)
{
    if (Flow.FlowDepth >= FBattleFlowBlock::TaskCount)
    {
        SetFault(EBattleFault::StackOrRange);
        return 0;
    }
    Flow.FlowTasks[Flow.FlowDepth] = {kind, 0, 0};
    ++Flow.FlowDepth;
    return 2;
}

std::uint8_t FBattleRulesState::PushFlowWait(std::uint8_t frames)
{
    const std::uint8_t pushed = PushFlowTask(static_cast<std::uint8_t>(EBattleFlowTask::Wait));
    if (pushed != 0)
        Flow.FlowTasks[Flow.FlowDepth - 1].Arg = frames;
    return pushed;
}

bool FBattleRulesState::SetFlowResult(std::uint8_t value) noexcept
{
    Flow.FlowResult = value;
    return true;
}

void FBattleRulesState::FlushPendingShowCommand()
{
    if (Flow.HudCommandPending != 0)
        SendHud(*this, HudPendingCommand, Flow.FlowActor);
    Flow.HudCommandPending = 0;
}

bool FBattleRulesState::AnnounceActiveMember()
{
    TurnAnnounced = 1;
    const std::uint8_t slot = ActingSlot;
    if (slot >= FirstEnemy || Flow.QuietTurnStart != 0)
        return false;
    SendHud(*this, HudAnnounceMember, slot);
    if (SlotRecords[slot].SlotInGear == 2)
        SlotRecords[slot].SlotInGear = 1;
    if (PartyMembers[slot] == RequestingCharacter && Flow.HudCommandPending != 0)
    {
        SendHud(*this, HudFollowUp, slot);
        return true;
    }
    return false;
}

} // namespace Varnoth
