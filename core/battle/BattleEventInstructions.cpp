// The battle-event instructions 24-75: the show's commands and exchanges, the outcome fields the battle
// end reads, the overlay, the scripted boarding and the game-state writes.
//
// Instructions that take several calls keep their progress in InstructionStep (0: not begun) while they
// return -1; the runner clears it after any other advance, so the waits that return 0 keep theirs in the
// actor's or the slot's own fields (Handshake, Waiting, SlotRequested).

#include "core/battle/BattleEvents.h"
#include "core/battle/BattleShow.h"
#include "core/battle/BattleRulesState.h"

#include <array>

namespace Varnoth
{

namespace
{

using namespace BattleEventLayout;

constexpr std::int32_t Again = 0;
constexpr std::int32_t Wait = -1;
constexpr std::uint8_t Begun = 1;

// The decoded operands each opcode from 24 reads (0 for raw bytes or none).
constexpr std::array<std::uint8_t, LastOpcode + 1 - FirstInstructionOpcode> OperandCounts = {
    0, 0, 5, 0, 0, 0, 1, 1, 0, 0, // 24-33
    0, 3, 2, 0, 4, 4, 0, 4, 2, 1, // 34-43
    0, 1, 1, 2, 1, 4, 0, 0, 0, 2, // 44-53
    1, 0, 3, 0, 2, 1, 1, 1, 4, 4, // 54-63
    1, 3, 0, 0, 0, 4, 3, 0, 2, 1, // 64-73
    0, 1,                         // 74-75
};

// Actor codes of opcodes 35 and 56 count from 243.
constexpr std::uint32_t FirstActorCode = 243;
// Speaker codes 243-245 name the party's members.
constexpr std::uint8_t FirstMemberSpeaker = 243;
constexpr std::uint8_t LastMemberSpeaker = 245;
constexpr std::uint8_t MovesToFront = 254;

constexpr std::uint8_t HandshakeIdle = 0;
constexpr std::uint8_t HandshakeMarked = 1;
constexpr std::uint8_t HandshakeAsked = 2;

constexpr std::uint8_t OverlayFull = 127;
constexpr std::uint16_t DefaultWindowWidth = 16;
constexpr std::uint16_t DefaultWindowLines = 8;

constexpr std::uint64_t GameStateWordsAt = 8991;
constexpr std::uint64_t MemberGearByteAt = 785;  // character 0's gear byte
constexpr std::uint64_t PartyFlagsByteAt = 5856; // byte 27 of character 0's party record
constexpr std::uint8_t RaisedGearLevelFlag = 0x40;
constexpr std::uint8_t RaisedGearLevel = 4;
constexpr std::uint8_t RaisedGearLevelTurns = 3;

constexpr std::uint8_t InGearBit = 0x80;
constexpr std::uint8_t SlotBoarding = 2;
constexpr std::uint8_t SlotSeated = 1; // in its gear
constexpr std::uint8_t HudMemberBoarded = 38;
constexpr std::uint8_t HudCountdownLast = 33;
constexpr std::uint8_t HudCountdownOver = 34;
// With this character in party slot 0 the gear-turn instruction sends no countdown.
constexpr std::uint8_t NoCountdownCharacter = 7;

constexpr std::uint16_t Low(std::uint16_t value) noexcept
{
    return static_cast<std::uint16_t>(value & 0xFF);
}

constexpr std::uint16_t Flag(std::uint16_t value) noexcept
{
    return value != 0 ? 1 : 0;
}

// Opcodes 24 and 25: the message's answer as the advance.
std::int32_t MessageAdvance(FBattleRulesState& state, std::int32_t answer, std::int32_t length)
{
    if (state.HasFault())
        return Again;
    return answer == 1 ? length : answer;
}

// Opcodes 35 and 56: the actor code counted from 243; 16 or more is fault 23.
bool ActorFromCode(FBattleRulesState& state, std::uint16_t code, std::uint32_t& actor)
{
    actor = static_cast<std::uint32_t>(code) - FirstActorCode;
    if (actor >= MostActors)
    {
        state.SetFault(EBattleFault::EventActorNumber);
        return false;
    }
    return true;
}

// The slot a combatant code names, fault 11 past the battle's slots.
bool SlotFromCode(FBattleRulesState& state, std::uint16_t code, std::uint32_t& slot)
{
    slot = EventSlotOfCode(state, code);
    return IsEventSlotValid(state, slot);
}

// Opcodes 62, 63 and 69: the slot is asked once, then the instruction waits until the show has cleared
// its busy flag.
std::int32_t RequestSlot(FBattleRulesState& state, std::uint32_t slot, std::uint8_t kind,
                         std::initializer_list<std::uint16_t> arguments, std::int32_t length)
{
    FBattleEventMachine& events = state.Events;
    if (events.SlotRequested[slot] == 0)
    {
        events.SlotBusy[slot] = 1;
        events.SlotRequested[slot] = 1;
        SendShowCommand(state, kind, arguments);
        return Again;
    }
    if (events.SlotBusy[slot] != 0)
        return Again;
    events.SlotRequested[slot] = 0;
    return length;
}

// The end of an instruction that waits for the show: -1 while it is busy, else the length.
std::int32_t WaitForShow(FBattleRulesState& state, std::int32_t length)
{
    if (IsShowBusy(state))
        return Wait;
    state.Events.InstructionStep = 0;
    return length;
}

// Opcode 44 with 254: the actor first, the other entries behind it in their order.
void MoveActorToFront(FBattleRulesState& state, std::uint8_t actor)
{
    std::array<std::uint8_t, BattleEventActorCount> order{};
    order.fill(0xFF);
    order[0] = actor;
    std::size_t count = 1;
    for (const std::uint8_t entry : state.Events.ActorOrder)
    {
        if (entry == actor || entry == 0xFF)
            continue;
        if (count >= order.size())
        {
            state.SetFault(EBattleFault::EventActorNumber);
            return;
        }
        order[count++] = entry;
    }
    state.Events.ActorOrder = order;
}

// Opcode 57: party slot 0 boards its gear by script. The first call takes the gear place and starts the
// show's boarding; once the show is free the boarding ends as FinishBoarding ends it, without the game
// state's boarding flags.
std::int32_t ScriptedBoarding(FBattleRulesState& state)
{
    FBattleEventMachine& events = state.Events;
    FCombatant& member = state.Combatants[0];
    if (events.InstructionStep == 0)
    {
        member.GearNumber() = 0;
        state.WriteGameStateByte(MemberGearByteAt, 0);
        if (state.HasFault())
            return Again;
        state.AllocGearPlace(0);
        if (state.HasFault())
            return Again;
        if (state.Show != nullptr)
            state.Show->CallMemberGear(0);
        events.InstructionStep = Begun;
    }
    if (IsShowBusy(state))
        return Wait;
    events.InstructionStep = 0;

    state.MemberChanged[0] = 1;
    member.GearState() = static_cast<std::uint8_t>(member.GearState() | InGearBit);
    // The member leaves the foot position it stood at before its gear place took over Cell and CellPlace.
    FBattleSlot& s = state.Slots[0];
    const std::uint8_t gearCell = s.Cell;
    const std::uint8_t gearPlace = s.CellPlace;
    s.Cell = state.BoardingFootCell;
    s.CellPlace = state.BoardingFootPlace;
    state.LeavePosition(0);
    s.Cell = gearCell;
    s.CellPlace = gearPlace;
    if (state.HasFault())
        return Again;
    state.SlotRecords[0].SlotInGear = SlotBoarding;
    s.GearFlag = 1;
    state.SendHudCommand(HudMemberBoarded, 0, 0);
    return 1;
}

// Opcode 66: the gear turn's values, then a two-call countdown with the HUD's last-call and over marks.
std::int32_t GearTurnCountdown(FBattleRulesState& state)
{
    FBattleEventMachine& events = state.Events;
    if (events.InstructionStep == 0)
    {
        state.ComputeGearTurnValues(0);
        if (state.HasFault())
            return Again;
        SendShowCommand(state, 26, {0});
        if (state.PartyMembers[0] == NoCountdownCharacter)
            return 1;
        events.Countdown = 2;
        events.InstructionStep = Begun;
    }
    if (events.Countdown != 0)
    {
        if (events.Countdown == 1)
            state.SendHudCommand(HudCountdownLast);
        --events.Countdown;
        return Wait;
    }
    state.SendHudCommand(HudCountdownOver);
    events.InstructionStep = 0;
    return 1;
}

// Opcode 35: the show is asked to act for actor A and answers through MarkSlot; then the instruction
// waits until the show is free.
std::int32_t ActorExchange(FBattleRulesState& state, const std::array<std::uint16_t, 8>& o)
{
    FBattleEventMachine& events = state.Events;
    std::uint32_t a = 0;
    if (!ActorFromCode(state, o[0], a))
        return Again;
    FBattleEventActor& target = events.Actors[a];
    if (events.InstructionStep == 0)
    {
        if (target.Handshake == HandshakeIdle)
        {
            if (a < BattleSlotCount)
            {
                const std::uint16_t mask = EventTargetMask(state, o[1]);
                if (state.HasFault())
                    return Again;
                SendShowCommand(state, 3, {static_cast<std::uint16_t>(a), mask, o[2]});
            }
            target.Handshake = HandshakeAsked;
            return Again;
        }
        if (target.Handshake != HandshakeMarked)
            return Again; // the show has not answered yet
        SendShowCommand(state, 4, {});
        events.InstructionStep = Begun;
    }
    if (IsShowBusy(state))
        return Wait;
    target.Handshake = HandshakeIdle;
    events.InstructionStep = 0;
    return 7;
}

// Opcodes 45 and 46: the overlay (re)opened at full or no level; an open one is closed first, one call
// before.
std::int32_t OpenOverlay(FBattleRulesState& state, std::uint16_t value, std::uint8_t level)
{
    FBattleEventMachine& events = state.Events;
    if (events.InstructionStep == 0)
    {
        SendShowCommand(state, 9, {});
        if (events.OverlayOpen != 0)
        {
            SendShowCommand(state, 12, {});
            events.InstructionStep = Begun;
            return Wait;
        }
    }
    events.InstructionStep = 0;
    events.OverlayValue = value;
    events.OverlayOpen = 1;
    events.OverlayLevel = level;
    SendShowCommand(state, 10, {value, level});
    return 3;
}

// Opcode 51: an open overlay fades (one call), then closes.
std::int32_t CloseOverlay(FBattleRulesState& state)
{
    FBattleEventMachine& events = state.Events;
    if (events.InstructionStep == 0)
    {
        if (events.OverlayOpen == 0)
            return 1;
        SendShowCommand(state, 11, {});
        events.InstructionStep = Begun;
        return Wait;
    }
    events.InstructionStep = 0;
    SendShowCommand(state, 12, {});
    events.OverlayOpen = 0;
    return 1;
}

// Opcode 43: waits o1 x 2 frames of the page timers.
std::int32_t WaitFrames(FBattleEventActor& self, std::uint16_t frames)
{
    if (self.Waiting == 0)
    {
        self.Waiting = 1;
        self.WaitFrames = static_cast<std::int16_t>(static_cast<std::uint16_t>(frames * 2u));
    }
    if (self.WaitFrames != 0)
        return Again;
    self.Waiting = 0;
    return 3;
}

} // namespace

std::int32_t RunBattleEventInstruction(FBattleRulesState& state, std::uint8_t actor, std::uint8_t opcode,
                                       std::uint64_t pc)
{
    if (opcode < FirstInstructionOpcode || opcode > LastOpcode)
    {
        state.SetFault(EBattleFault::EventOpcode);
        return Again;
    }
    if (actor >= MostActors)
    {
        state.SetFault(EBattleFault::EventActorNumber);
        return Again;
    }
    if (!ReadEventOperands(state, pc, OperandCounts[opcode - FirstInstructionOpcode]))
        return Again;

    FBattleEventMachine& events = state.Events;
    FBattleEventActor& self = events.Actors[actor];
    const std::array<std::uint16_t, 8>& o = events.Operands;
    std::uint32_t slot = 0;
    switch (opcode)
    {
    case 24:
    {
        const std::uint16_t message = EventCodeWord(state, pc + 1);
        const std::uint8_t flags = EventCodeByte(state, pc + 3);
        if (state.HasFault())
            return Again;
        return MessageAdvance(state, ShowBattleEventMessage(state, message, self.Speaker, flags), 4);
    }
    case 25:
    {
        const std::uint8_t speaker = EventCodeByte(state, pc + 1);
        const std::uint16_t message = EventCodeWord(state, pc + 2);
        const std::uint8_t flags = EventCodeByte(state, pc + 4);
        if (state.HasFault())
            return Again;
        return MessageAdvance(state, ShowBattleEventMessage(state, message, speaker, flags), 5);
    }
    case 26:
        events.WindowX = o[0] != 0 ? static_cast<std::int16_t>(o[0]) : FBattleEventMachine::AutomaticPlace;
        events.WindowY = o[1] != 0 ? static_cast<std::int16_t>(o[1]) : FBattleEventMachine::AutomaticPlace;
        events.WindowWidth = o[2] != 0 ? o[2] : DefaultWindowWidth;
        events.WindowLines = o[3] != 0 ? o[3] : DefaultWindowLines;
        events.WindowFlags = o[4];
        return 11;
    case 27:
    {
        const std::uint8_t c = EventCodeByte(state, pc + 1);
        if (state.HasFault())
            return Again;
        if (c > LastMemberSpeaker)
        {
            state.SetFault(EBattleFault::StackOrRange);
            return Again;
        }
        self.Speaker = c >= FirstMemberSpeaker ? state.PartyMembers[c - FirstMemberSpeaker] : c;
        return 2;
    }
    case 28:
    case 29:
        state.Flow.InputMode = opcode == 28 ? 2 : 1;
        return 1;
    case 30:
    case 31:
    {
        const std::uint16_t v = opcode == 30 ? 255 : 0;
        SendShowCommand(state, 0, {o[0], 2, v, v, v});
        return 3;
    }
    case 32:
        events.EndPassWanted = 1;
        events.EventsStopped = 1;
        return 1;
    case 33:
        events.NoResultScreen = 1;
        return 1;
    case 34:
        events.PassesLeft = 2;
        return 1;
    case 35:
        return ActorExchange(state, o);
    case 36:
        events.ChainedBattle = {static_cast<std::uint8_t>(Low(o[0]) + 1),
                                static_cast<std::uint8_t>(Low(o[1]))};
        events.ChainedBattleSet = 1;
        return 5;
    case 37:
        events.DefeatScripted = 1;
        return 1;
    case 38:
        for (std::uint64_t i = 0; i < 4; ++i)
            state.WriteGameStateWord(GameStateWordsAt + 2 * i, o[i]);
        if (state.HasFault())
            return Again;
        events.GameStateWordsSet = 1;
        return 9;
    case 39:
        // The fourth byte has no value of its own in the battle result: it is left 0.
        events.ExitRequestBytes = {static_cast<std::uint8_t>(Low(o[0]) | 0x80),
                                   static_cast<std::uint8_t>(Low(o[1])), static_cast<std::uint8_t>(Low(o[2])),
                                   0};
        events.ExitRequestWord = o[3];
        events.ExitRequestSet = 1;
        return 9;
    case 40:
    {
        std::array<std::uint16_t, 5> b{};
        for (std::uint64_t i = 0; i < b.size(); ++i)
            b[i] = EventCodeByte(state, pc + 1 + i);
        if (state.HasFault())
            return Again;
        SendShowCommand(state, 0, {b[4], b[0], b[1], b[2], b[3]});
        return 6;
    }
    case 41:
        SendShowCommand(state, 1, {o[0], o[1], o[2], o[3]});
        return 9;
    case 42:
    case 53:
    case 54:
    case 64:
    {
        const std::uint32_t a = EventActorOfCode(state, o[0]);
        if (state.HasFault())
            return Again;
        FBattleEventActor& other = events.Actors[a];
        const auto number = static_cast<std::uint16_t>(a);
        if (opcode == 42)
        {
            if (other.Shown != 0)
                SendShowCommand(state, 6, {number, o[1]});
            return 5;
        }
        if (opcode == 53)
        {
            if (other.Shown == 0)
            {
                SendShowCommand(state, 5, {number, o[1]});
                other.Shown = 1;
            }
            return 5;
        }
        if (other.Shown != 0)
        {
            SendShowCommand(state, 7, {number});
            other.Shown = 0;
        }
        if (opcode == 64)
            SendShowCommand(state, 8, {});
        return 3;
    }
    case 43:
        return WaitFrames(self, o[0]);
    case 44:
    {
        const std::uint8_t m = EventCodeByte(state, pc + 1);
        if (state.HasFault())
            return Again;
        self.OrderMark = m;
        if (m == MovesToFront)
            MoveActorToFront(state, actor);
        return state.HasFault() ? Again : 3;
    }
    case 45:
    case 46:
        return OpenOverlay(state, o[0], opcode == 45 ? OverlayFull : 0);
    case 47:
        events.OverlayLevel = static_cast<std::uint8_t>(Low(o[0]));
        SendShowCommand(state, 13, {o[0], o[1]});
        return 5;
    case 48:
        SendShowCommand(state, 13, {o[0] == 0 ? std::uint16_t{events.OverlayLevel} : std::uint16_t{0}, 0});
        return 3;
    case 49:
        SendShowCommand(state, 14, {o[0], o[1], o[2], Flag(o[3])});
        return 9;
    case 50:
    case 52:
        return 1;
    case 51:
        return CloseOverlay(state);
    case 55:
        events.EventEndsBattle = 1;
        events.EventsStopped = 1;
        state.EndFlags = 1;
        return 1;
    case 56:
    {
        std::uint32_t a = 0;
        if (!ActorFromCode(state, o[0], a))
            return Again;
        if (a < BattleSlotCount)
        {
            const std::uint16_t mask = EventTargetMask(state, o[1]);
            if (state.HasFault())
                return Again;
            SendShowCommand(state, 2, {static_cast<std::uint16_t>(a), mask, o[2]});
        }
        return 7;
    }
    case 57:
        return ScriptedBoarding(state);
    case 58:
        if (!SlotFromCode(state, o[0], slot))
            return Again;
        SendShowCommand(state, 16, {static_cast<std::uint16_t>(slot), o[1]});
        return 5;
    case 59:
    case 60:
    case 61:
        if (!SlotFromCode(state, o[0], slot))
            return Again;
        SendShowCommand(state, static_cast<std::uint8_t>(17 + (opcode - 59)),
                        {static_cast<std::uint16_t>(slot)});
        return 3;
    case 62:
    case 63:
        if (!SlotFromCode(state, o[0], slot))
            return Again;
        return RequestSlot(state, slot, opcode == 62 ? 20 : 21,
                           {static_cast<std::uint16_t>(slot), o[1], o[2], o[3]}, 9);
    case 65:
        SendShowCommand(state, 15, {o[0], o[1], Flag(o[2])});
        return 7;
    case 66:
        return GearTurnCountdown(state);
    case 67:
        SendShowCommand(state, 27, {0});
        if (state.SlotRecords[0].SlotInGear == SlotBoarding)
            state.SlotRecords[0].SlotInGear = SlotSeated;
        return 1;
    case 68:
        SendShowCommand(state, 28, {});
        return 1;
    case 69:
    case 70:
    {
        if (opcode == 70 && events.InstructionStep != 0)
            return WaitForShow(state, 7);
        const std::uint32_t x = EventSlotOfCode(state, o[0]);
        const std::uint32_t y = EventSlotOfCode(state, o[1]);
        ClearEventActionRecord(state);
        // Only opcode 69 indexes the record by the second slot; opcode 70 merely passes it to the show.
        if (opcode == 69 && y >= BattleSlotCount)
        {
            state.SetFault(EBattleFault::PerformanceOverflow);
            return Again;
        }
        if (opcode == 69)
            state.Performances[0].ResultKind[y] = static_cast<std::uint8_t>(Low(o[3]));
        if (!IsEventSlotValid(state, x))
            return Again;
        const std::initializer_list<std::uint16_t> arguments = {static_cast<std::uint16_t>(x),
                                                                static_cast<std::uint16_t>(y), o[2]};
        if (opcode == 69)
            return RequestSlot(state, x, 22, arguments, 9);
        SendShowCommand(state, 23, arguments);
        events.InstructionStep = Begun;
        return WaitForShow(state, 7);
    }
    case 71:
    case 72:
        if (events.InstructionStep == 0)
        {
            if (opcode == 71)
                SendShowCommand(state, 24, {});
            else
                SendShowCommand(state, 25, {o[0], o[1]});
            events.InstructionStep = Begun;
        }
        return WaitForShow(state, opcode == 71 ? 1 : 5);
    case 73:
        events.AfterBattleValue = static_cast<std::uint8_t>(Low(o[0]));
        events.AfterBattleValueSet = 1;
        return 3;
    case 74:
    {
        FCombatant& member = state.Combatants[0];
        member.GearLevel() = RaisedGearLevel;
        member.GearLevelTurns() = RaisedGearLevelTurns;
        const std::uint8_t flags = state.ReadGameStateByte(PartyFlagsByteAt);
        if (state.HasFault())
            return Again;
        state.WriteGameStateByte(PartyFlagsByteAt, static_cast<std::uint8_t>(flags | RaisedGearLevelFlag));
        return state.HasFault() ? Again : 1;
    }
    case 75:
        if (!SlotFromCode(state, o[0], slot))
            return Again;
        state.Combatants[slot].Char54 = static_cast<std::uint16_t>(state.Combatants[slot].Char54 | 1u);
        return 3;
    default:
        state.SetFault(EBattleFault::EventOpcode);
        return Again;
    }
}

} // namespace Varnoth
