// The battle-event instructions 24-75 run one at a time: their advances and show commands, the outcome
// fields, the exchanges that wait on the show (the actor handshake, the slot requests, the overlay, the
// countdown and the scripted boarding), the combatant codes and the operand faults.

#include "core/base/Bytes.h"
#include "core/battle/BattleEvents.h"
#include "core/battle/BattleShow.h"
#include "core/battle/BattleRulesState.h"
#include "core/kernel/ConsoleContext.h"
#include "tests/support/battle/EventScriptAssembler.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/text/WindowFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FEventScriptAssembler;
using Test::FRecordedCall;
using Test::FRulesFixture;

using FCommands = std::vector<FBattleShowCommand>;

// Builds an expected command in the form the recording show keeps, so whole sequences can be
// compared with Show.Commands, arguments included.
FBattleShowCommand Show(std::uint8_t kind, std::initializer_list<std::uint16_t> arguments = {})
{
    return FBattleShowCommand(kind, arguments);
}

// One instruction at pc 0 of a script with four actors, the show linked.
struct FInstructionFixture
{
    FInstructionFixture() { f.LinkShow(); }

    // The instruction: its opcode, decoded operands as immediates, then raw bytes.
    void Load(std::uint8_t opcode, const std::vector<std::uint16_t>& operands = {},
              const std::vector<std::uint8_t>& raw = {})
    {
        FEventScriptAssembler script;
        for (int a = 0; a < 4; ++a)
            script.AddActor({0, 0});
        script.Op(opcode);
        for (const std::uint16_t o : operands)
            script.Immediate(o);
        for (const std::uint8_t b : raw)
            script.Byte(b);
        Load(script);
    }
    void Load(const FEventScriptAssembler& script)
    {
        // Kept as a member because Run reads the opcode back from these bytes at Events.CodeStart.
        Bytes = script.Build();
        Test::LoadEventScript(f.Rules(), Bytes);
        // Each Load starts the recorded commands and calls afresh, so an expectation covers just
        // the runs since the last Load, even where one fixture is used for several instructions.
        f.Show.Clear();
    }

    // Runs the instruction once without moving on, so calling it again repeats the same
    // instruction, as a wait needs. A positive result is the length to advance by. 0 means stay,
    // either to try again or because of a fault, and -1 means stay with InstructionStep kept.
    std::int32_t Run(std::uint8_t actor = 0)
    {
        const std::uint8_t opcode = Bytes[f->Events.CodeStart];
        return RunBattleEventInstruction(f.Rules(), actor, opcode, 0);
    }

    // HUD commands are recorded among the show's calls and not in Show.Commands, so the two lists
    // are checked separately and their order relative to each other is not.
    std::vector<std::vector<std::int64_t>> HudCommands() const
    {
        std::vector<std::vector<std::int64_t>> hud;
        for (const FRecordedCall& call : f.Show.Calls)
            if (call.Slot == "RunHudCommand")
                hud.push_back(call.Arguments);
        return hud;
    }

    FRulesFixture f;
    FBytes Bytes;
};

struct FSimpleCase
{
    std::uint8_t Opcode;
    // Each operand takes two bytes and each raw entry one, so the advance is 1 + 2 * operands +
    // raw bytes: opcode 26 with five operands gives 11, opcode 40 with five raw bytes gives 6.
    std::vector<std::uint16_t> Operands;
    std::vector<std::uint8_t> Raw;
    std::int32_t Advance;
    FCommands Commands;
};

TEST(BattleEventInstructionsTest, EachInstructionAdvancesByItsLengthWithItsShowCommands)
{
    // Codes: actor code 243 names actor 0, 246 actor 3; combatant code 16 names slot 3, 17 slot 4;
    // target code 0 is the mask 1 << 13.
    const std::vector<FSimpleCase> cases = {
        {26, {1, 2, 3, 4, 5}, {}, 11, {}},
        {27, {}, {3}, 2, {}},
        {28, {}, {}, 1, {}},
        {29, {}, {}, 1, {}},
        {30, {9}, {}, 3, {Show(0, {9, 2, 255, 255, 255})}},
        {31, {9}, {}, 3, {Show(0, {9, 2, 0, 0, 0})}},
        {32, {}, {}, 1, {}},
        {33, {}, {}, 1, {}},
        {34, {}, {}, 1, {}},
        {36, {4, 1}, {}, 5, {}},
        {37, {}, {}, 1, {}},
        {38, {1, 2, 3, 4}, {}, 9, {}},
        {39, {1, 2, 3, 4}, {}, 9, {}},
        {40, {}, {1, 2, 3, 4, 5}, 6, {Show(0, {5, 1, 2, 3, 4})}},
        {41, {1, 2, 3, 4}, {}, 9, {Show(1, {1, 2, 3, 4})}},
        {42, {243, 7}, {}, 5, {}},
        {43, {0}, {}, 3, {}},
        {44, {}, {5, 0}, 3, {}},
        {45, {6}, {}, 3, {Show(9), Show(10, {6, 127})}},
        {46, {6}, {}, 3, {Show(9), Show(10, {6, 0})}},
        {47, {0x1FF, 3}, {}, 5, {Show(13, {0x1FF, 3})}},
        {48, {0}, {}, 3, {Show(13, {0, 0})}},
        {49, {1, 2, 3, 9}, {}, 9, {Show(14, {1, 2, 3, 1})}},
        {50, {}, {}, 1, {}},
        {51, {}, {}, 1, {}},
        {52, {}, {}, 1, {}},
        {53, {243, 7}, {}, 5, {Show(5, {0, 7})}},
        {54, {243}, {}, 3, {}},
        {55, {}, {}, 1, {}},
        {56, {246, 0, 5}, {}, 7, {Show(2, {3, 0x2000, 5})}},
        {56, {255, 0, 5}, {}, 7, {}}, // actor 12 is no combatant slot
        {58, {16, 4}, {}, 5, {Show(16, {3, 4})}},
        {59, {16}, {}, 3, {Show(17, {3})}},
        {60, {16}, {}, 3, {Show(18, {3})}},
        {61, {16}, {}, 3, {Show(19, {3})}},
        {64, {243}, {}, 3, {Show(8)}},
        {65, {1, 2, 0}, {}, 7, {Show(15, {1, 2, 0})}},
        {67, {}, {}, 1, {Show(27, {0})}},
        {68, {}, {}, 1, {Show(28)}},
        {70, {16, 17, 9}, {}, 7, {Show(23, {3, 4, 9})}},
        {70, {16, 24, 9}, {}, 7, {Show(23, {3, 11, 9})}}, // a second slot past the battle is no fault here
        {71, {}, {}, 1, {Show(24)}},
        {72, {1, 2}, {}, 5, {Show(25, {1, 2})}},
        {73, {0x1AB}, {}, 3, {}},
        {74, {}, {}, 1, {}},
        {75, {16}, {}, 3, {}},
    };
    for (const FSimpleCase& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.Opcode));
        FInstructionFixture s;
        s.Load(c.Opcode, c.Operands, c.Raw);
        EXPECT_EQ(s.Run(), c.Advance);
        EXPECT_EQ(s.f->FaultCode, 0);
        EXPECT_EQ(s.f.Show.Commands, c.Commands);
        // A finished instruction must leave the step at 0, or the next one would begin in the
        // middle of its own sequence.
        EXPECT_EQ(s.f->Events.InstructionStep, 0);
    }
}

TEST(BattleEventInstructionsTest, MessagesAdvancePastTheirOperandsOnceDone)
{
    // A message missing from an empty table is skipped with its notice, so both forms are done at once.
    auto context = std::make_unique<FConsoleContext>(Varnoth::Test::WindowFont());
    context->OpenFrameTexts();
    FInstructionFixture s;
    s.f->HostBlock = context.get();
    s.Load(24, {}, {0, 0, 0});
    EXPECT_EQ(s.Run(), 4);
    s.Load(25, {}, {1, 0, 0, 0});
    EXPECT_EQ(s.Run(), 5);
    EXPECT_EQ(s.f->FaultCode, 0);
}

TEST(BattleEventInstructionsTest, OutcomeInstructionsLeaveTheirFieldsForTheBattleEnd)
{
    FInstructionFixture s;
    const FBattleEventMachine& e = s.f->Events;
    s.Load(32);
    s.Run();
    EXPECT_EQ(e.EndPassWanted, 1);
    EXPECT_EQ(e.EventsStopped, 1);
    s.Load(33);
    s.Run();
    EXPECT_EQ(e.NoResultScreen, 1);
    s.Load(34);
    s.Run();
    EXPECT_EQ(e.PassesLeft, 2);
    // Both operands are cut to their low byte, but only the first gets 1 added: 0xFF + 1 wraps to
    // 0, while 0x102 becomes 2.
    s.Load(36, {0x1FF, 0x102});
    s.Run();
    EXPECT_EQ(e.ChainedBattle, (std::array<std::uint8_t, 2>{0, 2})); // the low byte plus 1 wraps
    EXPECT_EQ(e.ChainedBattleSet, 1);
    s.Load(37);
    s.Run();
    EXPECT_EQ(e.DefeatScripted, 1);
    // The first operand's low byte 1 is stored with 0x80 added, the next two as plain low bytes.
    // The fourth keeps all its 16 bits and goes to the separate word, leaving the fourth byte at
    // 0.
    s.Load(39, {0x101, 0x102, 0x103, 0x7ABC});
    s.Run();
    EXPECT_EQ(e.ExitRequestBytes, (std::array<std::uint8_t, 4>{0x81, 2, 3, 0}));
    EXPECT_EQ(e.ExitRequestWord, 0x7ABC);
    EXPECT_EQ(e.ExitRequestSet, 1);
    s.Load(55);
    s.Run();
    EXPECT_EQ(e.EventEndsBattle, 1);
    EXPECT_EQ(e.EventsStopped, 1);
    // Instruction 55 ends the battle as a won one by setting EndFlags itself, besides stopping the
    // events.
    EXPECT_EQ(s.f->EndFlags, 1);
    s.Load(73, {0x1AB});
    s.Run();
    EXPECT_EQ(e.AfterBattleValue, 0xAB);
    EXPECT_EQ(e.AfterBattleValueSet, 1);
    s.Load(67);
    // 2 is the value that the scripted boarding, instruction 57, leaves in SlotInGear; 67 is the
    // instruction that completes it to 1.
    s.f->SlotRecords[0].SlotInGear = 2;
    s.Run();
    EXPECT_EQ(s.f->SlotRecords[0].SlotInGear, 1); // the boarding member is seated
    s.Load(28);
    s.Run();
    EXPECT_EQ(s.f->Flow.InputMode, 2);
    s.Load(29);
    s.Run();
    EXPECT_EQ(s.f->Flow.InputMode, 1);
    EXPECT_EQ(s.f->FaultCode, 0);
}

TEST(BattleEventInstructionsTest, WindowPlacementTakesItsDefaultsForZeros)
{
    FInstructionFixture s;
    const FBattleEventMachine& e = s.f->Events;
    // A zero stands for a default and not for the value zero, so a script cannot place a window at
    // 0. The flags are the exception: 0 stays 0.
    s.Load(26, {0, 0, 0, 0, 0});
    s.Run();
    EXPECT_EQ(e.WindowX, 0x7FFF);
    EXPECT_EQ(e.WindowY, 0x7FFF);
    EXPECT_EQ(e.WindowWidth, 16);
    EXPECT_EQ(e.WindowLines, 8);
    EXPECT_EQ(e.WindowFlags, 0);
    s.Load(26, {10, 20, 30, 4, 0x10});
    s.Run();
    EXPECT_EQ(e.WindowX, 10);
    EXPECT_EQ(e.WindowY, 20);
    EXPECT_EQ(e.WindowWidth, 30);
    EXPECT_EQ(e.WindowLines, 4);
    EXPECT_EQ(e.WindowFlags, 0x10);
}

TEST(BattleEventInstructionsTest, SpeakerCodesNameThePartyOrFaultAbove245)
{
    struct FCase
    {
        std::uint8_t Code;
        std::uint8_t Speaker;
        std::uint8_t Fault;
    };
    // Codes 243 to 245 are looked up in PartyMembers, so 243 gives character 4 and 245 gives 6,
    // while a small code such as 9 is taken as it stands. 246, an actor code elsewhere, is refused
    // here and leaves the speaker at 0xFF.
    for (const FCase c : {FCase{243, 4, 0}, FCase{245, 6, 0}, FCase{9, 9, 0}, FCase{246, 0xFF, 17}})
    {
        SCOPED_TRACE(static_cast<int>(c.Code));
        FInstructionFixture s;
        s.f->PartyMembers = {4, 5, 6};
        s.Load(27, {}, {c.Code});
        // Run by actor 1, whose own Speaker is the field that changes.
        EXPECT_EQ(s.Run(1), c.Fault == 0 ? 2 : 0);
        EXPECT_EQ(s.f->FaultCode, c.Fault);
        EXPECT_EQ(s.f->Events.Actors[1].Speaker, c.Speaker);
    }
}

TEST(BattleEventInstructionsTest, ActorHandshakeWaitsForTheMarkThenForTheShow)
{
    // Actor 2 (code 245) is asked to act on target code 1 (mask 1 << 14) with value 7.
    FInstructionFixture s;
    s.Load(35, {245, 1, 7});
    FBattleEventActor& a = s.f->Events.Actors[2];

    // The first run puts the handshake at 2 and sends the request: 245 - 243 = 2 is the actor, 1
    // << 14 = 0x4000 the target. The 0 makes the runner come back to this instruction.
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(a.Handshake, 2);
    EXPECT_EQ(s.f.Show.Commands, (FCommands{Show(3, {2, 0x4000, 7})}));
    s.f->Events.InstructionStep = 0; // as the runner leaves it after an advance of 0

    // With the step back at 0, the handshake value alone tells this run that the request is
    // already out. Without that check the request would be sent on every run.
    EXPECT_EQ(s.Run(), 0); // no answer yet
    EXPECT_EQ(s.f.Show.Commands.size(), 1u);

    a.Handshake = 1; // the show's MarkSlot
    s.f.Show.Performing = true;
    // The mark has arrived, so command 4 goes out and the wait changes to -1, which keeps the
    // step. From here the instruction waits for the show to fall idle and then advances by 1 + 3 *
    // 2 = 7.
    EXPECT_EQ(s.Run(), -1);
    EXPECT_EQ(s.f.Show.Commands.back(), Show(4));
    EXPECT_EQ(s.Run(), -1);
    s.f.Show.Performing = false;
    EXPECT_EQ(s.Run(), 7);
    EXPECT_EQ(a.Handshake, 0);
    EXPECT_EQ(s.f->Events.InstructionStep, 0);
    EXPECT_EQ(s.f.Show.Commands.size(), 2u);
}

TEST(BattleEventInstructionsTest, ActorCodesOutsideTheirRangeFault)
{
    struct FCase
    {
        std::uint8_t Opcode;
        std::vector<std::uint16_t> Operands;
        std::uint8_t Fault;
    };
    // The subtraction of 243 is not the same everywhere. For opcodes 42 and 53 the code 3 wraps
    // within a byte, 3 + 256 - 243 = 16, one past the last actor. For opcode 35 the code 242 gives
    // a huge number instead of wrapping.
    const std::vector<FCase> cases = {
        {35, {242, 0, 0}, 23}, // below 243: a huge actor number
        {35, {243 + 16, 0, 0}, 23}, {56, {100, 0, 0}, 23},
        {56, {243, 40, 0}, 17}, // target code 40 gives no mask
        {42, {3, 0}, 23},       // actor 16
        {53, {3, 0}, 23},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.Opcode));
        FInstructionFixture s;
        s.Load(c.Opcode, c.Operands);
        EXPECT_EQ(s.Run(), 0);
        EXPECT_EQ(s.f->FaultCode, c.Fault);
        // The codes have to be checked before the request is sent; a command that went out ahead
        // of the fault would leave the show acting for an actor that does not exist.
        EXPECT_TRUE(s.f.Show.Commands.empty());
    }
}

TEST(BattleEventInstructionsTest, ShownActorsGetOnlyTheCommandsThatFitTheirState)
{
    FInstructionFixture s;
    s.Load(53, {244, 3});
    EXPECT_EQ(s.Run(), 5);
    EXPECT_EQ(s.f->Events.Actors[1].Shown, 1);
    // The second run still advances by its full length but sends nothing, so a script may repeat
    // the instruction without harm.
    EXPECT_EQ(s.Run(), 5); // already shown
    EXPECT_EQ(s.f.Show.Commands, (FCommands{Show(5, {1, 3})}));

    s.Load(64, {244});
    s.f->Events.Actors[1].Shown = 1;
    EXPECT_EQ(s.Run(), 3);
    EXPECT_EQ(s.f->Events.Actors[1].Shown, 0);
    // Command 7 goes out because the actor was shown. In the table of simple cases the same opcode
    // runs on an actor that is not shown and sends command 8 alone.
    EXPECT_EQ(s.f.Show.Commands, (FCommands{Show(7, {1}), Show(8)}));
}

TEST(BattleEventInstructionsTest, WaitRunsAgainUntilItsFramesAreCounted)
{
    FInstructionFixture s;
    s.Load(43, {3});
    FBattleEventActor& a = s.f->Events.Actors[0];
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(a.Waiting, 1);
    // The operand counts in steps of two frames, so 3 becomes 6.
    EXPECT_EQ(a.WaitFrames, 6);
    a.WaitFrames = 1;
    // The Waiting mark keeps a second run from loading the 6 frames again, which would make the
    // wait endless. The test lowers WaitFrames by hand, since running the instruction does not
    // count it down.
    EXPECT_EQ(s.Run(), 0); // the timer is not started again
    EXPECT_EQ(a.WaitFrames, 1);
    a.WaitFrames = 0;
    EXPECT_EQ(s.Run(), 3);
    EXPECT_EQ(a.Waiting, 0);
}

TEST(BattleEventInstructionsTest, OrderMark254PutsTheRunningActorFirst)
{
    FInstructionFixture s;
    s.Load(44, {}, {254, 0});
    // Actor 2 moves to the front and the others close up in their old order: 0, 1, 2, 3 becomes 2,
    // 0, 1, 3, and the 0xFF entries stay behind them. A mark of 253 is stored in the same way but
    // leaves the order alone.
    EXPECT_EQ(s.Run(2), 3);
    EXPECT_EQ(s.f->Events.Actors[2].OrderMark, 254);
    EXPECT_EQ(s.f->Events.ActorOrder,
              (std::array<std::uint8_t, 16>{2, 0, 1, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF}));

    s.Load(44, {}, {253, 0});
    const auto order = s.f->Events.ActorOrder;
    EXPECT_EQ(s.Run(2), 3);
    EXPECT_EQ(s.f->Events.Actors[2].OrderMark, 253);
    EXPECT_EQ(s.f->Events.ActorOrder, order);

    // A full order without the actor leaves no room for it.
    s.Load(44, {}, {254, 0});
    for (std::uint8_t i = 0; i < 16; ++i)
        s.f->Events.ActorOrder[i] = static_cast<std::uint8_t>(i == 5 ? 15 : i);
    EXPECT_EQ(s.Run(5), 0);
    EXPECT_EQ(s.f->FaultCode, 23);
}

TEST(BattleEventInstructionsTest, OverlayAlreadyOpenIsClosedOneCallBeforeItReopens)
{
    FInstructionFixture s;
    s.Load(45, {6});
    s.f->Events.OverlayOpen = 1;
    // The close and the reopening fall into two calls, and the kept step carries the instruction
    // from one to the other. The value and level are checked after the second call, when command
    // 10 has gone out.
    EXPECT_EQ(s.Run(), -1);
    EXPECT_EQ(s.f.Show.Commands, (FCommands{Show(9), Show(12)}));
    EXPECT_EQ(s.Run(), 3);
    EXPECT_EQ(s.f.Show.Commands, (FCommands{Show(9), Show(12), Show(10, {6, 127})}));
    EXPECT_EQ(s.f->Events.OverlayValue, 6);
    EXPECT_EQ(s.f->Events.OverlayLevel, 127);
    EXPECT_EQ(s.f->Events.InstructionStep, 0);

    // An open overlay closes in two calls.
    s.Load(51);
    s.f->Events.OverlayOpen = 1;
    EXPECT_EQ(s.Run(), -1);
    EXPECT_EQ(s.Run(), 1);
    // Command 11 comes with the first call and 12 with the second. With no overlay open the same
    // opcode finishes at once and sends nothing, as its row among the simple cases shows.
    EXPECT_EQ(s.f.Show.Commands, (FCommands{Show(11), Show(12)}));
    EXPECT_EQ(s.f->Events.OverlayOpen, 0);
}

TEST(BattleEventInstructionsTest, OverlayLevelIsSetFromTheLowByteAndRepeatedOnlyForAZeroOperand)
{
    {
        FInstructionFixture s;
        s.Load(47, {0x135, 2});
        s.Run();
        // The level keeps just 0x35 of 0x135, although the command to the show carries the operand
        // uncut, as the row with 0x1FF shows.
        EXPECT_EQ(s.f->Events.OverlayLevel, 0x35);
    }
    for (const std::uint16_t o1 : {0, 1})
    {
        FInstructionFixture s;
        s.Load(48, {o1});
        s.f->Events.OverlayLevel = 40;
        EXPECT_EQ(s.Run(), 3);
        EXPECT_EQ(s.f.Show.Commands,
                  (FCommands{Show(13, {o1 == 0 ? std::uint16_t{40} : std::uint16_t{0}, 0})}));
    }
}

TEST(BattleEventInstructionsTest, SlotRequestWaitsUntilTheShowClearsTheSlot)
{
    FInstructionFixture s;
    s.Load(62, {17, 1, 2, 3});
    // Two marks carry the wait. SlotRequested remembers that command 20 is out, so it is not sent
    // twice, and SlotBusy is the one the show clears. Both belong to slot 4, which code 17 names.
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.f->Events.SlotBusy[4], 1);
    EXPECT_EQ(s.f->Events.SlotRequested[4], 1);
    EXPECT_EQ(s.f.Show.Commands, (FCommands{Show(20, {4, 1, 2, 3})}));
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.f.Show.Commands.size(), 1u); // asked once
    s.f->Events.SlotBusy[4] = 0;             // the show's ClearSlotFlag
    EXPECT_EQ(s.Run(), 9);
    EXPECT_EQ(s.f->Events.SlotRequested[4], 0);
}

TEST(BattleEventInstructionsTest, SlotActionRequestSetsTheResultKindAndFaultsForASecondSlotPastTheBattle)
{
    FInstructionFixture s;
    s.Load(69, {16, 17, 5, 0x1EE});
    // Leftovers of an earlier performance, put there to show that the request clears the records
    // before it writes the new result kind. The kind is the low byte 0xEE of 0x1EE, stored for the
    // second slot, while the first slot's entry reads 0xFF.
    s.f->PerformanceCount = 3;
    s.f->Performances[0].Amount16[2] = 9;
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.f->PerformanceCount, 0);
    EXPECT_EQ(s.f->Performances[0].Amount16[2], 0);
    EXPECT_EQ(s.f->Performances[0].ResultKind[4], 0xEE);
    EXPECT_EQ(s.f->Performances[0].ResultKind[3], 0xFF);
    EXPECT_EQ(s.f.Show.Commands, (FCommands{Show(22, {3, 4, 5})}));
    // The wait hangs on the first slot, 3, and not on the second, whose result kind was set.
    s.f->Events.SlotBusy[3] = 0;
    EXPECT_EQ(s.Run(), 9);

    // Code 24 gives slot 11, past the battle. Opcode 70 passes such a second slot on to the show,
    // but here it would index the result kinds, so it has to fault before any command goes out.
    s.Load(69, {16, 24, 5, 0});
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.f->FaultCode, 16);
    EXPECT_TRUE(s.f.Show.Commands.empty());
}

TEST(BattleEventInstructionsTest, GearTurnCountsDownTwoCallsWithTheHudMarks)
{
    FInstructionFixture s;
    s.f.Place(0);
    s.f->PartyMembers = {2, NoCharacter, NoCharacter};
    s.Load(66);
    // Three runs in all: the first sends command 26 and sets the countdown to 1, the second sends
    // HUD command 33, and the third sends 34 and finishes. The show's command is not repeated on
    // the later runs.
    EXPECT_EQ(s.Run(), -1);
    EXPECT_EQ(s.f.Show.Commands, (FCommands{Show(26, {0})}));
    EXPECT_EQ(s.f->Events.Countdown, 1);
    EXPECT_TRUE(s.HudCommands().empty());
    EXPECT_EQ(s.Run(), -1);
    EXPECT_EQ(s.HudCommands(), (std::vector<std::vector<std::int64_t>>{{33, 0, 0}}));
    EXPECT_EQ(s.Run(), 1);
    EXPECT_EQ(s.HudCommands(), (std::vector<std::vector<std::int64_t>>{{33, 0, 0}, {34, 0, 0}}));
    EXPECT_EQ(s.f->Events.InstructionStep, 0);
    EXPECT_EQ(s.f.Show.Commands.size(), 1u);

    // With character 7 in the first place instead of 2 the instruction finishes on its first run
    // and sends no HUD command, so the sequence depends on who is in the party.
    s.f->PartyMembers[0] = 7;
    s.Load(66);
    EXPECT_EQ(s.Run(), 1);
    EXPECT_TRUE(s.HudCommands().empty());
}

TEST(BattleEventInstructionsTest, ScriptedBoardingWaitsForTheShowAndSkipsTheGameStateFlags)
{
    FInstructionFixture s;
    FCombatant& m = s.f.Place(0);
    m.GearNumber() = 5;
    // Character 0 in party slot 0 of both the battle and the game state: a boarding outside the opening
    // would mark the game state's boarding flags.
    s.f->PartyMembers = {0, NoCharacter, NoCharacter};
    s.f->OpeningByte = 0;
    s.f->Slots[0].Cell = 2;
    s.f->Slots[0].CellPlace = 1;
    // One occupant, at place 1, whose bit is 0b0010. It matches the Cell and CellPlace set above,
    // and the boarding has to take exactly this occupant out again.
    s.f->PositionCells[2] = {1, 0b0010};
    s.f->WriteGameStateByte(785, 5);
    // A copy of the whole state record before the boarding. Byte 785 is the one place allowed to
    // change, from 5 to 0, so the comparison at the end catches a flag written anywhere else.
    FBytes expected(s.f.Game.Record().begin(), s.f.Game.Record().end());
    expected[785] = 0;
    s.Load(57);
    s.f.Show.Performing = true;

    EXPECT_EQ(s.Run(), -1);
    EXPECT_EQ(m.GearNumber(), 0);
    EXPECT_EQ(s.f->ReadGameStateByte(785), 0);
    // The gear cells lie 16 after the cells on foot, so a member from cell 2 takes entry 18. One
    // occupant in the first place gives {1, 1}.
    EXPECT_EQ(s.f->PositionCells[16 + 2], (FPositionCell{1, 1}));
    EXPECT_EQ(s.f.Show.SlotsCalled().front(), "CallMemberGear");
    // The gear number and the new cell are settled on the first run, but MemberChanged and the
    // release of the old cell wait until the show has finished.
    EXPECT_EQ(s.f->MemberChanged[0], 0);

    EXPECT_EQ(s.Run(), -1);
    s.f.Show.Performing = false;
    EXPECT_EQ(s.Run(), 1);
    EXPECT_EQ(s.f->FaultCode, 0);
    EXPECT_EQ(s.f->MemberChanged[0], 1);
    EXPECT_EQ(m.GearState() & 0x80, 0x80);
    EXPECT_EQ(s.f->PositionCells[2], (FPositionCell{0, 0}));
    EXPECT_EQ(s.f->SlotRecords[0].SlotInGear, 2);
    EXPECT_EQ(s.f->Slots[0].GearFlag, 1);
    EXPECT_EQ(s.f->Slots[0].Cell, 2);
    EXPECT_EQ(s.HudCommands(), (std::vector<std::vector<std::int64_t>>{{38, 0, 0}}));
    EXPECT_EQ(FBytes(s.f.Game.Record().begin(), s.f.Game.Record().end()), expected);
    int boardings = 0;
    for (const std::string& slot : s.f.Show.SlotsCalled())
        boardings += slot == "CallMemberGear" ? 1 : 0;
    // Three runs, one boarding: the kept step stops the show from being asked again while it
    // performs.
    EXPECT_EQ(boardings, 1);
}

TEST(BattleEventInstructionsTest, ScriptedBoardingWithoutAGearPlaceEndsAtItsFault)
{
    FInstructionFixture s;
    s.f.Place(0);
    // All eight gear cells are taken, so the member has nowhere to go. The instruction faults on
    // its first run and never reaches the part that marks the member as changed.
    for (std::size_t p = 0; p < 8; ++p)
        s.f->PositionCells[16 + p] = {1, 1};
    s.Load(57);
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.f->FaultCode, 19);
    EXPECT_EQ(s.f->MemberChanged[0], 0);
}

TEST(BattleEventInstructionsTest, GameStateInstructionsWriteTheirWordsAndFlag)
{
    FInstructionFixture s;
    s.Load(38, {0x1234, 2, 3, 0x7FFF});
    EXPECT_EQ(s.Run(), 9);
    EXPECT_EQ(s.f->ReadGameStateWord(8991), 0x1234);
    EXPECT_EQ(s.f->ReadGameStateWord(8993), 2);
    EXPECT_EQ(s.f->ReadGameStateWord(8995), 3);
    EXPECT_EQ(s.f->ReadGameStateWord(8997), 0x7FFF);
    EXPECT_EQ(s.f->Events.GameStateWordsSet, 1);

    FCombatant& m = s.f.Place(0);
    // Instruction 74 adds bit 0x40 and has to keep the others, so 0x81 becomes 0xC1. Starting from
    // 0 would not show whether the byte is overwritten.
    s.f->WriteGameStateByte(5856, 0x81);
    s.Load(74);
    EXPECT_EQ(s.Run(), 1);
    EXPECT_EQ(m.GearLevel(), 4);
    EXPECT_EQ(m.GearLevelTurns(), 3);
    EXPECT_EQ(s.f->ReadGameStateByte(5856), 0xC1);
    EXPECT_EQ(s.f->FaultCode, 0);
}

TEST(BattleEventInstructionsTest, CombatantCodesNameThePartySlotOfACharacterOrSlotZero)
{
    struct FCase
    {
        std::uint16_t Code;
        std::uint16_t Slot;
        std::uint8_t Fault;
    };
    // Code 5 is a character and is found in party slot 1. Character 9 is not in the party and
    // falls back to slot 0 without a fault. The higher codes are slots: 23 - 13 = 10 is the last
    // one, and 24 would be slot 11.
    for (const FCase c : {FCase{5, 1, 0}, FCase{9, 0, 0}, FCase{23, 10, 0}, FCase{24, 0, 11}})
    {
        SCOPED_TRACE(c.Code);
        FInstructionFixture s;
        s.f->PartyMembers = {4, 5, 6};
        // Instruction 75 is used because it sets bit 0 of Char54 on the combatant it finds, which
        // shows directly which slot the code led to.
        s.Load(75, {c.Code});
        EXPECT_EQ(s.Run(), c.Fault == 0 ? 3 : 0);
        EXPECT_EQ(s.f->FaultCode, c.Fault);
        if (c.Fault == 0)
        {
            EXPECT_EQ(s.f->Combatants[c.Slot].Char54 & 1, 1);
        }
    }
}

TEST(BattleEventInstructionsTest, OperandWithReservedBitsAndOpcodesPast75Fault)
{
    FInstructionFixture s;
    FEventScriptAssembler script;
    script.AddActor({0, 0});
    // The first operand is written as a raw word, since Immediate would encode a well-formed one.
    // The fault must come before command 1 is sent, even though the other three operands are good.
    script.Op(41).Word(0x0400).Immediate(0).Immediate(0).Immediate(0);
    s.Load(script);
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.f->FaultCode, 22);
    EXPECT_TRUE(s.f.Show.Commands.empty());

    FInstructionFixture t;
    t.Load(76);
    EXPECT_EQ(t.Run(), 0);
    EXPECT_EQ(t.f->FaultCode, 24);

    // Operands past the script's end.
    FInstructionFixture u;
    // Two of the four operands are there, so the third read runs past the end of the script. The
    // result is a fault with no advance, not a command filled up with stray values.
    u.Load(41, {1, 2});
    EXPECT_EQ(u.Run(), 0);
    EXPECT_EQ(u.f->FaultCode, 21);
}

TEST(BattleEventInstructionsTest, VariableOperandsAreReadFromTheEventVariables)
{
    FInstructionFixture s;
    FEventScriptAssembler script;
    script.AddActor({0, 0});
    script.Op(41).Variable(7).Immediate(2).Variable(511).Immediate(4);
    s.Load(script);
    // Variables hand over all 16 bits, so 0xFFFF and 0x8001 must reach the show unchanged, neither
    // cut nor taken as negative. The operand has the same length as an immediate, and the advance
    // stays at 9.
    s.f->EventVariables[7] = 0xFFFF;
    s.f->EventVariables[511] = 0x8001;
    EXPECT_EQ(s.Run(), 9);
    EXPECT_EQ(s.f.Show.Commands, (FCommands{Show(1, {0xFFFF, 2, 0x8001, 4})}));
}

} // namespace
} // namespace Varnoth
