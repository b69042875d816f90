// The set-up record the battle program hands the rules, the battle speed's rows, the speed choice by
// pad, the show command record and the recording stand-in for the show.

#include "core/battle/BattleShow.h"
#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleSetup.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battle/RecordingBattleShow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A byte pattern is written over the whole 61-byte record and each getter is compared with the
// pattern byte at its own offset, so the test pins the layout: formation 0 to 31, three single
// bytes 32 to 34, then the switch groups from 35 on. Moving a field means changing its offset here
// too.
TEST(BattleSetupTest, FieldsSitAtTheirBytes)
{
    FBattleSetup setup;
    ASSERT_EQ(setup.Record().size(), 61u);
    const FBytes pattern = Support::PatternBytes(61, 3);
    std::copy(pattern.begin(), pattern.end(), setup.Record().begin());

    EXPECT_EQ(FBytes(setup.Formation().begin(), setup.Formation().end()),
              FBytes(pattern.begin(), pattern.begin() + 32));
    EXPECT_EQ(setup.BattleKind(), pattern[32]);
    EXPECT_EQ(setup.OpeningByte(), pattern[33]);
    EXPECT_EQ(setup.FromHost(), pattern[34]);
    for (std::size_t i = 0; i < 2; ++i)
    {
        // The event and ether switches share this loop only because both groups hold two entries;
        // the sixteen battle switches, bytes 37 to 52, lie between them.
        EXPECT_EQ(setup.EventSwitch(i), pattern[35 + i]) << i;
        EXPECT_EQ(setup.EtherSwitch(i), pattern[53 + i]) << i;
    }
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(setup.BattleSwitch(i), pattern[37 + i]) << i;
    EXPECT_EQ(setup.ReleaseByte(), pattern[55]);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(setup.Balance(i), pattern[56 + i]) << i;
    EXPECT_EQ(setup.AutoAdvance(), pattern[60]);
    EXPECT_EQ(FBytes(setup.Switches().begin(), setup.Switches().end()),
              FBytes(pattern.begin() + 35, pattern.end()));

    // Past a group: 0 read, nothing written.
    EXPECT_EQ(setup.EventSwitch(2), 0);
    EXPECT_EQ(setup.BattleSwitch(16), 0);
    EXPECT_EQ(setup.EtherSwitch(2), 0);
    EXPECT_EQ(setup.Balance(4), 0);
    // The groups lie back to back, so an unchecked index would land in the next field: event
    // switch 2 would be byte 37, the first battle switch, and balance 4 would be byte 60, the
    // auto-advance byte. Comparing the whole record catches such a write wherever it falls.
    const FBattleSetup before = setup;
    setup.SetEventSwitch(2, 1);
    setup.SetBattleSwitch(16, 1);
    setup.SetEtherSwitch(2, 1);
    setup.SetBalance(4, 1);
    EXPECT_EQ(setup, before);
}

// Each setter gets its own value from 1 to 9 and the whole record is compared, so swapped offsets,
// a stray write or a new set-up that does not start as zeros would all fail.
TEST(BattleSetupTest, SettersWriteTheirBytes)
{
    FBattleSetup setup;
    setup.SetBattleKind(1);
    setup.SetOpeningByte(2);
    setup.SetFromHost(3);
    setup.SetEventSwitch(1, 4);
    setup.SetBattleSwitch(15, 5);
    setup.SetEtherSwitch(0, 6);
    setup.SetReleaseByte(7);
    setup.SetBalance(2, 8);
    setup.SetAutoAdvance(9);
    FBytes expected(61, 0);
    expected[32] = 1;
    expected[33] = 2;
    expected[34] = 3;
    // Indexed setters add the index to the group's start: 35 + 1 = 36 here, then 37 + 15 = 52, 53
    // + 0 = 53 and, for the balance, 56 + 2 = 58.
    expected[36] = 4;
    expected[52] = 5;
    expected[53] = 6;
    expected[55] = 7;
    expected[58] = 8;
    expected[60] = 9;
    EXPECT_EQ(FBytes(setup.Record().begin(), setup.Record().end()), expected);

    // The formation: 32 bytes, a shorter record zero-filled, a longer one cut.
    const FBytes record = Support::PatternBytes(40, 8);
    setup.SetFormation(record);
    EXPECT_EQ(FBytes(setup.Formation().begin(), setup.Formation().end()),
              FBytes(record.begin(), record.begin() + 32));
    // Byte 32 follows the formation directly, so the battle kind set earlier would be overwritten
    // if the 40-byte record were not cut at 32.
    EXPECT_EQ(setup.BattleKind(), 1);
    // The call before filled all 32 bytes, so this one has to clear the 27 after the first five;
    // otherwise the old formation's tail would remain.
    setup.SetFormation(FByteSpan(record).first(5));
    FBytes shortRecord(record.begin(), record.begin() + 5);
    shortRecord.resize(32, 0);
    EXPECT_EQ(FBytes(setup.Formation().begin(), setup.Formation().end()), shortRecord);
}

TEST(BattleSetupTest, TheRulesFixSwitchesAreBytes35To60)
{
    FBattleSetup setup;
    const FBytes pattern = Support::PatternBytes(61, 4);
    std::copy(pattern.begin(), pattern.end(), setup.Record().begin());
    // The switches' record starts at set-up byte 35 and is 26 bytes long, so its own offsets are
    // 35 lower: battle switch 0 is byte 2 there.
    const FBattleFixSwitches switches(setup);
    EXPECT_EQ(FBytes(switches.Record().begin(), switches.Record().end()),
              FBytes(pattern.begin() + 35, pattern.end()));
    EXPECT_EQ(switches.EventSwitch(0), pattern[35]);
    EXPECT_EQ(switches.BattleSwitch(0), pattern[37]);
    EXPECT_EQ(switches.BattleSwitch(15), pattern[52]);
    EXPECT_EQ(switches.EtherSwitch(1), pattern[54]);
    EXPECT_EQ(switches.ReleaseByte(), pattern[55]);
    EXPECT_EQ(switches.Balance(0), pattern[56]);
    EXPECT_EQ(switches.Balance(3), pattern[59]);
    EXPECT_EQ(switches.AutoAdvance(), pattern[60]);
    EXPECT_EQ(switches.BattleSwitch(16), 0);
}

TEST(BattleSpeedTest, FactorsAndLabels)
{
    struct FCase
    {
        std::uint8_t Index;
        std::uint32_t Factor;
        std::string Label;
    };
    // An index past the three rows, such as 3 or 255, gives the same factor 1 and empty label as
    // index 0.
    const FCase cases[] = {{0, 1, ""}, {1, 2, "2x"}, {2, 4, "4x"}, {3, 1, ""}, {255, 1, ""}};
    for (const FCase& c : cases)
    {
        EXPECT_EQ(BattleSpeedFactor(c.Index), c.Factor) << int(c.Index);
        EXPECT_EQ(BattleSpeedLabel(c.Index), c.Label) << int(c.Index);
    }
}

TEST(BattleSpeedTest, BitElevenRaisesAndBitTenLowersWithinThree)
{
    struct FCase
    {
        std::uint8_t Current;
        std::uint16_t Pressed;
        std::uint8_t Result;
    };
    // The step comes before the limit: 200 lowered is 199, then held at 2, where limiting first
    // would give 1. At the ends the choice stays put, so 0 lowered is 0 and does not wrap. 0xF3FF
    // is every bit except 10 and 11.
    const FCase cases[] = {
        {0, 0x0800, 1}, {1, 0x0800, 2},   {2, 0x0800, 2},
        {0, 0x0400, 0}, {2, 0x0400, 1},   {1, 0x0C00, 1}, // both: no change
        {1, 0x0000, 1}, {1, 0xF3FF, 1},                   // other buttons
        {5, 0x0000, 2}, {200, 0x0400, 2}, {3, 0x0400, 2}, // a setting past 2 comes back into range
    };
    for (const FCase& c : cases)
        EXPECT_EQ(StepChoiceIndex(c.Current, c.Pressed), c.Result) << int(c.Current) << " " << c.Pressed;
}

TEST(BattleShowCommandTest, KindSpareAndFiveLittleEndianArguments)
{
    // Six arguments are given but the 12-byte record has room for five after the kind and spare
    // bytes, so 0xFFFF is dropped and reading index 5 gives 0.
    const FBattleShowCommand command(29, {0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0xFFFF});
    const FBytes expected = {29, 0, 0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07, 0x0A, 0x09};
    EXPECT_EQ(FBytes(command.Record().begin(), command.Record().end()), expected);
    EXPECT_EQ(command.Kind(), 29);
    EXPECT_EQ(command.Argument(4), 0x090A);
    EXPECT_EQ(command.Argument(5), 0);

    FBattleShowCommand partial(31, {7});
    EXPECT_EQ(partial.Argument(0), 7);
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_EQ(partial.Argument(i), 0) << i;
    partial.SetSpare(3);
    partial.SetArgument(5, 1); // there is no sixth
    // Argument i starts at byte 2 + 2i, so argument 2 fills bytes 6 and 7, low byte first.
    partial.SetArgument(2, 0xABCD);
    EXPECT_EQ(partial.Spare(), 3);
    EXPECT_EQ(partial.Record()[6], 0xCD);
    EXPECT_EQ(partial.Record()[7], 0xAB);
    EXPECT_EQ(FBattleShowCommand().Record().size(), 12u);
}

TEST(RecordingBattleShowTest, RecordsCallsAndGivesItsAnswers)
{
    Support::FRecordingBattleShow listener;
    // Calls go through the interface, while the answers are set and the recordings read on the
    // listener itself.
    IBattleShow& show = listener;
    FBattleRulesState state;
    show.SetRulesState(&state);
    show.Prepare(2, 1, 0);
    show.RunHudCommand(23, 1, 0);
    show.ShowNumbers(4, {100, -2, 70000});
    show.DispatchCommand(FBattleShowCommand(30, {1, 2, 3, 4, 5}), 0);
    listener.Performing = true;
    listener.ExtraTickCount = 3;
    EXPECT_TRUE(show.IsPerforming());
    EXPECT_EQ(show.ExtraTicks(), 3);
    EXPECT_TRUE(show.EndFrameSlot());
    EXPECT_FALSE(show.HasStopped());

    EXPECT_EQ(listener.LinkedState, &state);
    // The order of calls matters, and queries are recorded like commands, so the four checks above
    // add the last four entries. Not every argument is kept: Prepare and DispatchCommand are
    // listed without their final 0, RunHudCommand with all three, and the state pointer is found
    // only in LinkedState.
    const std::vector<Support::FRecordedCall> expected = {
        {"SetRulesState", {}},
        {"Prepare", {2, 1}},
        {"RunHudCommand", {23, 1, 0}},
        {"ShowNumbers", {4, 100, -2, 70000}},
        {"DispatchCommand", {30, 1, 2, 3, 4, 5}},
        {"IsPerforming", {}},
        {"ExtraTicks", {}},
        {"EndFrameSlot", {}},
        {"HasStopped", {}},
    };
    EXPECT_EQ(listener.Calls, expected);
    ASSERT_EQ(listener.Commands.size(), 1u);
    EXPECT_EQ(listener.Commands[0].Kind(), 30);
    listener.Clear();
    EXPECT_TRUE(listener.SlotsCalled().empty());
}

} // namespace
} // namespace Varnoth
