// A party member's command ring: the MemberCommand flow task, the ring's set-up from the member's
// blocked commands, the moves on the ring by its table, and the commands its entries start.

#include "core/battle/BattleProgram.h"
#include "core/battle/BattleShow.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameStateBytes.h"

#include <algorithm>
#include <array>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t Yield = 0;
// GoesOn and Done share the value 1 but are read at different levels. From MoveOnRing, 1 keeps the
// command task in its loop; returned by the task itself, 1 pops it. A ring result must therefore
// be compared with GoesOn before it is passed on.
constexpr std::uint8_t GoesOn = 1; // the ring's result: the task goes on
constexpr std::uint8_t Done = 1;   // the task's result: popped
constexpr std::uint8_t None = 255;

constexpr std::uint8_t RequestingCharacter = 4;
constexpr std::uint8_t GearPilotCharacter = 7; // character 7 fights only in its gear
constexpr std::uint8_t StoredPointsMax = 28;
constexpr std::uint8_t EscapedFlags = 64;

// The ring's states as the HUD animates them (FBattleFlowBlock::RingState).
constexpr std::uint8_t RingClosed = 0;
constexpr std::uint8_t RingOpen = 1;
constexpr std::uint8_t RingOpeningUp = 3;

// Effects.
constexpr std::uint16_t EffectRingOpens = 90;
constexpr std::uint16_t EffectRefused = 79;

// HUD commands of the ring.
constexpr std::uint8_t HudFootRing = 0;
constexpr std::uint8_t HudMemberActs = 1;
constexpr std::uint8_t HudFootTurn = 2;
constexpr std::uint8_t HudRingEntry = 4;
constexpr std::uint8_t HudRingCloses = 6;
constexpr std::uint8_t HudGearRing = 32;
constexpr std::uint8_t HudGearRingOpens = 33;
constexpr std::uint8_t HudGearRingShown = 34;

// Commands the ring's set-up looks at: the button attacks costing 1 and 3 points (character 4's use
// up its ammunition), the gear's specials and booster, and the attack.
constexpr std::size_t CommandAttackOne = 0;
constexpr std::size_t CommandAttackThree = 2;
constexpr std::size_t CommandGearSpecials = 4;
constexpr std::size_t CommandAttack = 9;
constexpr std::size_t CommandBooster = 13;

// Where character 4's stock rules read their item numbers in the game state (counting the header).
constexpr std::uint64_t FootFirstItemAt = 1392;
constexpr std::uint64_t FootSecondItemAt = 1395;
constexpr std::uint64_t GearNumberAt = 1441;
constexpr std::uint64_t GearFirstItemAt = 2433;
constexpr std::uint64_t GearSecondItemAt = 2436;
constexpr std::uint64_t GearRecordStride = 164;
constexpr std::uint8_t LastGearNumber = 40;

// Bits the booster toggle touches.
constexpr std::uint16_t BoosterBit = 0x8000;
constexpr std::uint16_t GearStatusClearedByBooster = 0x0020;
constexpr std::uint16_t StatusClearedByBooster = 0x1000;
constexpr std::uint16_t StatusStartsOnItems = 0x0002;

// The ring's entries.
constexpr std::uint8_t EntryFootAttack = 1;
constexpr std::uint8_t EntryFootItems = 2;
constexpr std::uint8_t EntryFootEthers = 4;
constexpr std::uint8_t EntryGearAttack = 16;
constexpr std::uint8_t EntryGearCharge = 19;
constexpr std::uint8_t EntryFootCombo = 5;
constexpr std::uint8_t EntryGearCombo = 25;
constexpr std::uint8_t EntryFootComboFresh = 100;
constexpr std::uint8_t EntryGearComboFresh = 101;

// A move from a ring entry in one direction. Kind 1 always moves to Next; kind 2 moves unless command
// Test is blocked (then it is refused); kind 3 also has an alternative: a blocked move arms the second
// press, and the second press moves to Next2 unless command Test2 is blocked too. 255: no command.
struct FRingMove
{
    // A default move of kind 0 changes nothing and still counts as accepted, so it plays no
    // refusal sound.
    std::uint8_t Kind = 0;
    std::uint8_t Next = 0;
    std::uint8_t Test = None;
    std::uint8_t Next2 = 0;
    std::uint8_t Test2 = None;
};

struct FRingRow
{
    // The key FindRingRow searches for; a row's position in the table has no meaning. The combo
    // entries 5, 25, 100 and 101 have no row, because MoveOnRing handles them before the search.
    std::uint8_t Entry = 0;
    std::array<FRingMove, 4> Moves{}; // by direction 0-3
};

// The ring: entries 1-10 on foot, 16-24 in a gear; per direction {kind, next, test, next2, test2}.
constexpr std::array<FRingRow, 16> RingTable{{
    {1, {{{2, 7, 5, 0, None}, {2, 2, 11, 0, None}, {1, 3, None, 0, None}, {3, 4, 10, 10, 7}}}},
    {2, {{{3, 1, 9, 7, 5}, {2, 8, 11, 0, None}, {1, 3, None, 0, None}, {3, 4, 10, 10, 7}}}},
    {3, {{{3, 1, 9, 7, 5}, {2, 2, 11, 0, None}, {2, 9, 8, 0, None}, {3, 4, 10, 10, 7}}}},
    {4, {{{3, 1, 9, 7, 5}, {2, 2, 11, 0, None}, {1, 3, None, 0, None}, {2, 10, 7, 0, None}}}},
    {7, {{{2, 1, 9, 0, None}, {2, 8, 11, 0, None}, {3, 9, 8, 3, None}, {3, 10, 7, 4, 10}}}},
    {8, {{{3, 7, 5, 1, 9}, {2, 2, 11, 0, None}, {3, 9, 8, 3, None}, {3, 10, 7, 4, 10}}}},
    {9, {{{3, 7, 5, 1, 9}, {2, 8, 11, 0, None}, {1, 3, None, 0, None}, {3, 10, 7, 4, 10}}}},
    {10, {{{3, 7, 5, 1, 9}, {2, 8, 11, 0, None}, {3, 9, 8, 3, None}, {2, 4, 10, 0, None}}}},
    {16, {{{2, 21, 13, 0, None}, {2, 17, 12, 0, None}, {1, 18, None, 0, None}, {3, 19, 6, 24, 4}}}},
    {17, {{{2, 16, 9, 0, None}, {2, 22, 12, 0, None}, {1, 18, None, 0, None}, {3, 19, 6, 24, 4}}}},
    {18, {{{2, 16, 9, 0, None}, {2, 17, 12, 0, None}, {2, 23, 8, 0, None}, {3, 19, 6, 24, 4}}}},
    {19, {{{2, 16, 9, 0, None}, {2, 17, 12, 0, None}, {1, 18, None, 0, None}, {2, 24, 4, 0, None}}}},
    {21, {{{2, 16, 9, 0, None}, {2, 22, 12, 0, None}, {3, 23, 8, 18, None}, {3, 24, 4, 19, 6}}}},
    {22, {{{3, 21, 13, 16, 9}, {2, 17, 12, 0, None}, {3, 23, 8, 18, None}, {3, 24, 4, 19, 6}}}},
    {23, {{{3, 21, 13, 16, 9}, {2, 22, 12, 0, None}, {1, 18, None, 0, None}, {3, 24, 4, 19, 6}}}},
    {24, {{{3, 21, 13, 16, 9}, {2, 22, 12, 0, None}, {3, 23, 8, 18, None}, {2, 19, 6, 0, None}}}},
}};

void SendHud(FBattleRulesState& state, std::uint8_t command, std::uint8_t slot)
{
    state.SendHudCommand(command, slot, 0);
}

std::uint8_t Push(FBattleRulesState& state, EBattleFlowTask kind)
{
    return state.PushFlowTask(static_cast<std::uint8_t>(kind));
}

bool InGear(const FBattleRulesState& state, std::uint8_t slot)
{
    // This reads the slot record, not bit 7 of the combatant's gear state that FCombatant::InGear
    // tests. Any nonzero value counts, including the 2 that the command task later turns into 1.
    return state.SlotRecords[slot].SlotInGear != 0;
}

std::uint16_t CommandMask(const FBattleRulesState& state, std::size_t k)
{
    // Without a program every mask is 0, so no command gets blocked, not even by the stock rules,
    // which store the mask as the block.
    return state.Program != nullptr ? state.Program->Words16(k) : std::uint16_t{0};
}

// The end of states 2 and 5: the closing states once the command is done, the battle ends or the turn is
// announced; else the ring.
std::uint8_t RingOrClosing(const FBattleRulesState& state)
{
    return state.CommandDone != 0 || state.EndFlags != 0 || state.TurnAnnounced != 0 ? 6 : 3;
}

// Character 4's stock rules: command k is blocked (its word is its mask) when the item's stock is empty;
// an item past the stock is fault 12 and blocks.
void BlockOnEmptyStock(FBattleRulesState& state, std::uint8_t slot, std::size_t k, std::uint8_t item,
                       bool gear)
{
    const std::uint8_t stock = gear ? state.ReadGearAmmunitionStock(item) : state.ReadItemStock(item);
    // Writes only when the stock is empty, so a block already set from the command bits stays when
    // there is stock.
    if (stock == 0)
        state.CommandBlocked[slot][k] = CommandMask(state, k);
}

// The item numbers come from fixed places that belong to character 4, so this must not run for
// another member.
void SetUpStockRules(FBattleRulesState& state, std::uint8_t slot)
{
    if (!InGear(state, slot))
    {
        BlockOnEmptyStock(state, slot, CommandAttackOne, ReadStateByte(state.GameState, FootFirstItemAt),
                          false);
        BlockOnEmptyStock(state, slot, CommandAttackThree, ReadStateByte(state.GameState, FootSecondItemAt),
                          false);
        return;
    }
    const std::uint8_t n = ReadStateByte(state.GameState, GearNumberAt);
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    // The number is checked before it is multiplied into an offset: gear 40 reads its first item
    // at 2433 + 164 x 40 = 8993. After a fault both item numbers stay 0 and the stock lookups
    // still run.
    if (n > LastGearNumber)
        state.SetFault(EBattleFault::OutsideTable);
    else
    {
        first = ReadStateByte(state.GameState, GearFirstItemAt + GearRecordStride * n);
        second = ReadStateByte(state.GameState, GearSecondItemAt + GearRecordStride * n);
    }
    BlockOnEmptyStock(state, slot, CommandAttackOne, first, true);
    BlockOnEmptyStock(state, slot, CommandAttackThree, second, true);
}

const FRingRow* FindRingRow(std::uint8_t entry)
{
    // The result points into the constant table, so it stays valid; null means that the entry has
    // no moves.
    const auto row = std::find_if(RingTable.begin(), RingTable.end(),
                                  [entry](const FRingRow& r) { return r.Entry == entry; });
    return row != RingTable.end() ? &*row : nullptr;
}

// True when the command is named (not 255) and blocked for the slot.
bool Blocks(const FBattleRulesState& state, std::uint8_t slot, std::uint8_t command)
{
    // The 255 test must come first, because IsCommandBlocked reports command numbers outside its
    // range as blocked.
    return command != None && state.IsCommandBlocked(slot, command);
}

// A move of the ring in direction d; false when it is refused.
bool MoveInDirection(FBattleRulesState& state, std::uint8_t slot, const FRingMove& move, std::uint8_t d)
{
    switch (move.Kind)
    {
    case 1:
        state.RingEntry = move.Next;
        return true;
    case 2:
        if (Blocks(state, slot, move.Test))
            return false;
        state.RingEntry = move.Next;
        return true;
    case 3:
        // From entry 1, direction 3 is {3, 4, 10, 10, 7}. With command 10 free the ring goes to
        // entry 4. With it blocked, the first press is refused and arms; a second press in that
        // direction reaches entry 10 if command 7 is free.
        if (!Blocks(state, slot, move.Test))
        {
            state.RingEntry = move.Next;
            return true;
        }
        if (state.RingSecondPress != 0 && d == state.LastDirection)
        {
            // Disarmed before the second test, so a second press that is refused has to be armed
            // anew.
            state.RingSecondPress = 0;
            if (Blocks(state, slot, move.Test2))
                return false;
            state.RingEntry = move.Next2;
            return true;
        }
        // Also reached when the ring was armed by a different direction: the flag stays up and
        // this press is refused.
        state.RingSecondPress = 1;
        return false;
    default:
        return true;
    }
}

// Done: the member's command is complete.
std::uint8_t CommandComplete(FBattleRulesState& state)
{
    // The value returned is still GoesOn. The flag is what makes state 5 choose the closing states
    // instead of the ring.
    state.CommandDone = 1;
    return GoesOn;
}

// Called only when the booster is switched on; switching it off brings none of these bits back.
void ClearForBooster(FCombatant& c)
{
    c.Gear124[0] = static_cast<std::uint16_t>(c.Gear124[0] & ~GearStatusClearedByBooster);
    c.Status() = static_cast<std::uint16_t>(c.Status() & ~StatusClearedByBooster);
}

void ToggleBooster(FBattleRulesState& state, std::uint8_t slot)
{
    FCombatant& c = state.Combatants[slot];
    // The switch decides where the booster lives. When nonzero it is bit 15 of Gear124[3] alone;
    // when zero it is bit 15 of both Gear124[2] and Char124[4], which have to change together.
    if (state.FixSwitches.ReleaseByte() != 0)
    {
        c.Gear124[3] = static_cast<std::uint16_t>(c.Gear124[3] ^ BoosterBit);
        if ((c.Gear124[3] & BoosterBit) != 0)
            ClearForBooster(c);
        return;
    }
    if ((c.Gear124[2] & BoosterBit) != 0)
    {
        c.Gear124[2] = static_cast<std::uint16_t>(c.Gear124[2] & ~BoosterBit);
        c.Char124[4] = static_cast<std::uint16_t>(c.Char124[4] & ~BoosterBit);
        return;
    }
    c.Gear124[2] = static_cast<std::uint16_t>(c.Gear124[2] | BoosterBit);
    c.Char124[4] = static_cast<std::uint16_t>(c.Char124[4] | BoosterBit);
    ClearForBooster(c);
}

void ChargeFuel(FBattleRulesState& state, std::uint8_t slot)
{
    FCombatant& c = state.Combatants[slot];
    // Added in 32 bits so that the sum cannot wrap at 65535 before it is limited. A value already
    // above Gear58 is brought down to it.
    const std::uint32_t sum = std::uint32_t{c.Gear56} + state.GearTurnValues.ChargeAmount;
    c.Gear56 = static_cast<std::uint16_t>(std::min<std::uint32_t>(sum, c.Gear58));
}

} // namespace

bool FBattleRulesState::IsCommandBlocked(std::uint32_t slot, std::uint32_t command) const noexcept
{
    // A slot or command outside the table counts as blocked, so a bad number leads to a refused
    // move and not to a read past the array.
    if (slot >= CommandBlocked.size() || command >= FBattleFlowBlock::CommandCount)
        return true;
    return CommandBlocked[slot][command] != 0;
}

void FBattleRulesState::SetUpCommandRing(std::uint8_t slot)
{
    if (slot >= PartySlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    // Sound is let through for the opening effect alone. It stays off afterwards until state 4 of
    // the command task allows it again.
    SoundAllowed = 1;
    PlayInputSound(EffectRingOpens);
    SoundAllowed = 0;

    const FCombatant& c = Combatants[slot];
    std::array<std::uint16_t, FBattleFlowBlock::CommandCount>& blocked = CommandBlocked[slot];
    // Overwrites every block of the slot, so the special rules for characters 7 and 4 have to come
    // after this loop. A command is blocked when its mask shares at least one bit with the
    // member's command bits.
    for (std::size_t k = 0; k < blocked.size(); ++k)
        blocked[k] = static_cast<std::uint16_t>(c.CommandBits & CommandMask(*this, k));

    const std::uint8_t character = PartyMembers[slot];
    const bool inGear = InGear(*this, slot);
    if (character == GearPilotCharacter && inGear)
    {
        // For character 7 in its gear the booster and the specials are blocked whatever the
        // command bits say, and the function returns before the general set-up.
        blocked[CommandBooster] = CommandMask(*this, CommandBooster);
        blocked[CommandGearSpecials] = CommandMask(*this, CommandGearSpecials);
        const bool attackLocked = (c.CommandBits & CommandMask(*this, CommandAttack)) != 0;
        PreviousDirection = attackLocked ? 3 : 0;
        RingEntry = attackLocked ? EntryGearCharge : EntryGearAttack;
        ComputeGearTurnValues(slot);
        SendHud(*this, HudGearRing, slot);
        return;
    }
    if (character == RequestingCharacter)
        SetUpStockRules(*this, slot);

    const bool attackBlocked = blocked[CommandAttack] != 0;
    // Direction and entry are chosen as a pair that matches the ring's table: direction 0 leads to
    // the attack entries 1 and 16, direction 3 to entries 4 and 19, and direction 1 to entry 2.
    PreviousDirection = attackBlocked ? 3 : 0;
    if (!inGear)
    {
        RingEntry = attackBlocked ? EntryFootEthers : EntryFootAttack;
        // Replaces the choice just made, so with this status bit the ring starts on entry 2
        // whether or not the attack is blocked.
        if ((c.Status() & StatusStartsOnItems) != 0)
        {
            RingEntry = EntryFootItems;
            PreviousDirection = 1;
        }
        SendHud(*this, HudFootRing, slot);
        return;
    }
    RingEntry = attackBlocked ? EntryGearCharge : EntryGearAttack;
    ComputeGearTurnValues(slot);
    SendHud(*this, HudGearRing, slot);
}

std::uint8_t FBattleRulesState::MoveOnRing(std::uint8_t slot)
{
    if (slot >= PartySlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return GoesOn;
    }
    switch (RingEntry)
    {
    case EntryFootComboFresh:
        // Forgetting the shown entry makes state 3 send the entry to the HUD again, even if it has
        // not changed.
        RingShown = None;
        [[fallthrough]];
    case EntryFootCombo:
        return Push(*this, EBattleFlowTask::FootCombo);
    case EntryGearComboFresh:
        RingShown = None;
        [[fallthrough]];
    case EntryGearCombo:
        return Push(*this, EBattleFlowTask::GearCombo);
    default:
        break;
    }

    const FRingRow* const row = FindRingRow(RingEntry);
    // An entry without a row does nothing: the ring goes on and no sound is played.
    if (row == nullptr)
        return GoesOn;
    const std::uint8_t choice = Flow.FlowChoice;
    // Choices 0-3 are directions and index the row's moves; 4, 6 and 7 select the current entry.
    // Other values are ignored.
    if (choice < row->Moves.size())
    {
        // A refused move still returns GoesOn, so the player stays on the ring and may choose
        // again.
        if (!MoveInDirection(*this, slot, row->Moves[choice], choice))
            PlayInputSound(EffectRefused);
        return GoesOn;
    }
    if (choice == 4 || choice == 6 || choice == 7)
        return SelectRingEntry(slot, RingEntry);
    return GoesOn;
}

// Entries that open a list or start an attack push another task, and that task's outcome decides
// whether the command is done. Guard, booster and escape finish the command here.
std::uint8_t FBattleRulesState::SelectRingEntry(std::uint8_t slot, std::uint8_t entry)
{
    if (slot >= PartySlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return GoesOn;
    }
    switch (entry)
    {
    case 1:
    case 16:
        // Without a target the attack is refused and the command stays open, so no turn is spent.
        if (Target[slot] != None)
            return Push(*this, EBattleFlowTask::ApproachTarget);
        PlayInputSound(EffectRefused);
        return GoesOn;
    case 2:
    case 8:
    case 17:
    case 22:
        return Push(*this, EBattleFlowTask::ItemList);
    case 4:
    case 19:
        return Push(*this, EBattleFlowTask::EtherList);
    case 7:
        if (Target[slot] != None)
            return Push(*this, EBattleFlowTask::ComboChain);
        PlayInputSound(EffectRefused);
        return GoesOn;
    case 10:
        return Push(*this, EBattleFlowTask::BoardGear);
    case 24:
        return Push(*this, EBattleFlowTask::GearSpecialList);
    case 3:
        // The flag is used up in state 6, where the unspent action points go into the member's
        // stored points.
        if (FixSwitches.ReleaseByte() != 0)
            StoreLeftoverPoints = 1;
        BeginGuard(slot);
        CountedTurn = 0;
        return CommandComplete(*this);
    case 18:
        // The gear's guard also charges fuel and marks the member as changed, but does not store
        // points as entry 3 can.
        BeginGuard(slot);
        ChargeFuel(*this, slot);
        MemberChanged[slot] = 1;
        CountedTurn = 0;
        return CommandComplete(*this);
    case 21:
        ToggleBooster(*this, slot);
        return CommandComplete(*this);
    case 9:
    case 23:
        // The command completes whether or not the escape works, so a failed try costs the turn.
        // On success TryEscape has already written the party back.
        if (TryEscape())
            EndFlags = EscapedFlags;
        return CommandComplete(*this);
    default:
        return GoesOn;
    }
}

// States 0 and 1 reset the turn and wait for the ring, 2 sets the focus, 3 to 5 loop over the
// player's choices, and 6 and 7 close. States 8 and 9 are a detour from 1 to 2 for gears. Each
// state stores the next one before it returns, because the task resumes there after a wait or a
// pushed task.
std::uint8_t MemberCommandTask(FBattleRulesState& state, FBattleFlowTask& task)
{
    const std::uint8_t m = state.Flow.FlowActor;
    if (m >= PartySlotCount)
    {
        state.SetFault(EBattleFault::BadSlot);
        return Done;
    }
    FBattleSlotRecord& record = state.SlotRecords[m];
    std::uint8_t& ringState = state.Flow.RingState[m];
    // Each state either yields, pushes, ends the task or goes on to the next state in the same run.
    while (!state.HasFault())
    {
        switch (task.State)
        {
        case 0:
            state.CountedTurn = 1;
            state.CommandDone = 0;
            state.ComboFinished = 0;
            state.StoreLeftoverPoints = 0;
            state.ComboArmed = 0;
            state.AttackStarted = 0;
            state.GearAttacksDone = 0;
            state.GearPressed = 0;
            state.RingInputSeen = 0;
            state.ComboTechnique = 0;
            // No entry counts as shown yet, so the first pass through state 3 always sends one.
            state.RingShown = None;
            state.ComboOpenButton = 8;
            state.ActionPoints = record.PointsPerTurn;
            state.ActionPointsAtStart = record.PointsPerTurn;
            ringState = RingOpeningUp;
            state.LastDirection = None;
            task.State = 1;
            return Yield;
        case 1:
            // The reset left the ring in its opening state, so the task yields here on each run
            // until RingState reads open.
            if (ringState != RingOpen)
                return Yield;
            state.SetUpCommandRing(m);
            task.State = 2;
            // Members in a gear, except character 7, go through states 8 and 9, with one wait
            // before each, and only then reach state 2. All others go there directly.
            if (record.SlotInGear != 0 && state.PartyMembers[m] != GearPilotCharacter)
            {
                task.State = 8;
                return state.PushFlowWait(1);
            }
            break;
        case 2:
        {
            state.ComboInput.fill(None);
            state.ComboLength = 0;
            // A guard taken on an earlier turn lasts until this point, where the member's next
            // ring is ready.
            state.EndGuard(m);
            const std::uint8_t target = state.Target[m];
            state.SetFocusMask(static_cast<std::uint16_t>(state.SlotBit(m) | state.SlotBit(target)));
            // With no target chosen, the marker falls back to slot 0.
            state.SetTargetMarker(state.SlotBit(target != None ? target : 0));
            task.State = RingOrClosing(state);
            break;
        }
        case 3:
            if (record.SlotInGear == 0)
                SendHud(state, HudFootTurn, m);
            // The entry is sent only when it differs from the one shown. Disarming the second
            // press here keeps a press armed on one entry from counting on the next.
            if (state.RingEntry != state.RingShown)
            {
                state.RingSecondPress = 0;
                state.RingOpening = 0;
                state.RingShown = state.RingEntry;
                SendHud(state, HudRingEntry, m);
                state.RingOpening = 1;
            }
            // A choice of 255 closes the ring without a command. Any other choice yields once, and
            // state 4 reads it in a later run.
            if (state.Flow.FlowChoice == None)
            {
                task.State = 6;
                break;
            }
            task.State = 4;
            return Yield;
        case 4:
        {
            // An announced turn wins over a waiting choice: the ring closes and the choice is
            // dropped.
            if (state.TurnAnnounced != 0)
            {
                task.State = 6;
                break;
            }
            if (state.RingInputSeen == 0)
                state.SoundAllowed = 1;
            // Must be set before the move, since a task pushed by MoveOnRing returns to whatever
            // state is stored.
            task.State = 5;
            const std::uint8_t moved = state.MoveOnRing(m);
            if (moved != GoesOn)
                return moved; // 2: the pushed task runs at once; 0: a push failed (fault 17)
            break;
        }
        case 5:
            task.State = RingOrClosing(state);
            break;
        case 6:
            state.RingOpening = 0;
            SendHud(state, HudRingCloses, m);
            ringState = RingClosed;
            if (state.StoreLeftoverPoints != 0)
            {
                // Summed in 32 bits and limited before it is narrowed to a byte: 25 stored points
                // and 6 left over make 31, stored as 28.
                const std::uint32_t pool = std::uint32_t{record.StoredPoints} + state.ActionPoints;
                record.StoredPoints =
                    static_cast<std::uint8_t>(std::min<std::uint32_t>(pool, StoredPointsMax));
            }
            state.SoundAllowed = 0;
            // Stored before the possible push below, so that the follow-up task comes back to
            // state 7 and not to a second closing.
            task.State = 7;
            // Skipped when the ring closes only because the turn was announced or the choice was
            // 255; then no acting command is sent and SlotInGear keeps its value.
            if (state.CommandDone != 0 || state.EndFlags != 0)
            {
                SendHud(state, HudMemberActs, m);
                if (record.SlotInGear == 2)
                    record.SlotInGear = 1;
                if (state.PartyMembers[m] == RequestingCharacter && state.Flow.HudCommandPending != 0)
                    return Push(state, EBattleFlowTask::SpecialFollowUp);
            }
            break;
        case 7:
            // Every way of closing the ring ends here, so the countdown starts afresh even when no
            // command was given.
            state.Countdown[m] = state.CountdownStart[m];
            state.MemberChangedShown[m] = 1;
            state.MemberActing = 0;
            return Done;
        case 8:
            SendHud(state, HudGearRingOpens, m);
            task.State = 9;
            return state.PushFlowWait(1);
        case 9:
            SendHud(state, HudGearRingShown, m);
            // Joins the common path; from here on, gear and foot rings run the same states.
            task.State = 2;
            break;
        default:
            // A state no step gives: the task is dropped.
            return Done;
        }
    }
    // Reached only after a fault. Yielding instead of finishing leaves the task unpopped, with the
    // state it had.
    return Yield;
}

} // namespace Varnoth
