/*
 * Checks the walk that follows script threads through field bytecode, and the gathering of the
 * Jump rows that stand after a jump table. Each case of the main table becomes a set of scripts
 * and is walked once; the result is compared as two lists, the offsets where instructions start
 * and the texts of the defects met. Vector equality makes order and repeats count, so starts must
 * come out ascending and without duplicates. The last test calls the row collector directly on raw
 * bytes, with no scripts around it.
 */
#include "core/fieldscript/BytecodeWalk.h"

#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Needs a size of at least 0x10000, because the last 16-bit offset is written without a check.
// With that size the Nop is the final byte; with 0x10010, fifteen End bytes follow it.
FBytes LongBytecode(std::size_t size)
{
    FBytes code(size, 0x00); // End
    code[0xFFFF] = 0x0E;     // Nop0E, which falls through
    return code;
}

TEST(BytecodeWalkTest, ThreadsAreFollowedAndDefectsNamed)
{
    using FStarts = std::vector<std::uint16_t>;
    using FMessages = std::vector<std::string>;
    struct FCase
    {
        const char* Name;
        FBytes Bytecode;
        std::int32_t Actors;
        std::vector<FEventScriptEntry> Entries;
        // Empty walks the threads of every actor. A number walks that actor's alone, and one
        // outside the table gives an empty walk with no message.
        std::optional<std::int32_t> Actor;
        FStarts Starts;
        FMessages Messages;
    };
    const FBytes record = {0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E}; // an entrance record that decodes
    // The mark and its seven record bytes fill offsets 0 to 7. Behind a mark, the zero offset of
    // actor 0's entry 0 starts no thread, yet a Jump to 0 still runs mark and record as one-byte
    // instructions down to the End at 8.
    FBytes entranceTable = {0xFF};
    entranceTable.insert(entranceTable.end(), record.begin(), record.end());
    entranceTable.push_back(0x00);                                 // 8: End
    entranceTable.insert(entranceTable.end(), {0x01, 0x00, 0x00}); // 9: Jump 0

    // In the shared-fault case the Jumps at 0 and 3 both go to 0x0200, while the Jump at 6 and an
    // entry both reach the undecodable bytes at 9: four arrivals, two messages. Neither 9 nor
    // 0x0200 is listed in Starts, since no instruction decodes there.
    const FCase cases[] = {
        {"an entry past the end",
         {0x00},
         1,
         {{0, 1, 0x123}},
         {},
         {0},
         {"0123: a thread leaves the bytecode"}},
        // Wait var[0022] covers bytes 1 and 2, which read as Show and End.
        {"a jump into an instruction",
         {0x26, 0x22, 0x00, 0x01, 0x01, 0x00},
         1,
         {},
         {},
         {0, 1, 2, 3},
         {"0001: reached inside the instruction at 0000", "0002: reached inside the instruction at 0000"}},
        {"threads that meet one fault give one message",
         {0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x01, 0x09, 0x00, 0xFE, 0xE5},
         2,
         {{0, 1, 3}, {1, 0, 6}, {1, 1, 9}},
         {},
         {0, 3, 6},
         {"0009: a thread reaches what is no instruction", "0200: a thread leaves the bytecode"}},
        {"an entrance table with no entry", entranceTable, 1, {}, {}, {}, {}},
        {"an entrance table that a jump reaches",
         entranceTable,
         1,
         {{0, 1, 9}},
         {},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {}},
        {"a bytecode that begins with 0 runs from offset 0", {0x00}, 1, {}, {}, {0}, {}},
        {"no actors, nothing walked", {0x00}, 0, {}, {}, {}, {}},
        {"one actor's entries", {0x00, 0x22, 0x00}, 2, {{1, 3, 1}}, 1, {1, 2}, {}},
        {"all actors' entries", {0x00, 0x22, 0x00}, 2, {{1, 3, 1}}, {}, {0, 1, 2}, {}},
        {"an actor the section lacks", {0x00, 0x22, 0x00}, 2, {{1, 3, 1}}, 2, {}, {}},
        {"a negative actor", {0x00, 0x22, 0x00}, 2, {{1, 3, 1}}, -1, {}, {}},
        // JumpTable var[010], two Jump rows, then Hide, which ends the rows and is not reached.
        {"a jump table's rows",
         {0xA6, 0x10, 0x00, 0x01, 0x0A, 0x00, 0x01, 0x0C, 0x00, 0x23, 0x22, 0x00, 0x00},
         1,
         {},
         {},
         {0, 3, 6, 10, 11, 12},
         {}},
        {"a row needs three bytes",
         {0xA6, 0x10, 0x00, 0x01, 0x06, 0x00, 0x01},
         1,
         {},
         {},
         {0, 3},
         {"0006: a thread reaches what is no instruction"}},
        {"a prefix byte that ends the bytecode",
         {0x0E, 0xFE},
         1,
         {},
         {},
         {0},
         {"0001: a thread reaches what is no instruction"}},
        {"operands that run past the end",
         {0x0E, 0x26, 0x01},
         1,
         {},
         {},
         {0},
         {"0001: a thread reaches what is no instruction"}},
        // The instruction that ends a 65,536-byte bytecode falls through to 0x10000, not to offset 0.
        {"the end of a 65,536-byte bytecode",
         LongBytecode(0x10000),
         1,
         {{0, 1, 0xFFFF}},
         {},
         {0, 0xFFFF},
         {"10000: a thread leaves the bytecode"}},
        {"bytes past what 16-bit offsets address",
         LongBytecode(0x10010),
         1,
         {{0, 1, 0xFFFF}},
         {},
         {0, 0xFFFF},
         {"10000: a thread leaves the bytecode"}},
    };
    for (const FCase& c : cases)
    {
        const TResult<FEventScripts> scripts = Support::MakeEventScripts(c.Actors, c.Entries, c.Bytecode);
        // The scripts are dereferenced next, so a failure here has to leave the test, skipping the
        // cases after it.
        ASSERT_TRUE(scripts) << c.Name << ": " << scripts.ErrorText();
        const FBytecodeWalk walk = WalkFieldBytecodeThreads(*scripts, c.Actor);
        EXPECT_EQ(walk.Starts, c.Starts) << c.Name;
        EXPECT_EQ(walk.Messages, c.Messages) << c.Name;
    }
}

TEST(BytecodeWalkTest, MessagesAreSortedBytewise)
{
    // Two jumps past the end and one into an instruction, reached in an order other than the text's.
    Support::FScriptAssembler code;
    code.Emit("Call", {0x0300})
        .Emit("Call", {0x0100})
        .Emit("Wait", {Support::Var(0x0E)}) // 26 0E 00: offsets 7 and 8 read as Nop0E and End
        .Emit("Jump", {7});
    const TResult<FBytes> bytecode = code.Finish();
    ASSERT_TRUE(bytecode) << bytecode.ErrorText();
    const TResult<FEventScripts> scripts = Support::MakeEventScripts(1, {}, *bytecode);
    ASSERT_TRUE(scripts);
    const FBytecodeWalk walk = WalkFieldBytecodeThreads(*scripts);
    EXPECT_EQ(walk.Messages, (std::vector<std::string>{"0007: reached inside the instruction at 0006",
                                                       "0008: reached inside the instruction at 0006",
                                                       "0100: a thread leaves the bytecode",
                                                       "0300: a thread leaves the bytecode"}));
    // The Jump at 9 leads to 7, whose Nop falls through to the End at 8, so both inner offsets
    // count as starts beside the Wait at 6 that covers them. The call targets 0x0100 and 0x0300 do
    // not.
    EXPECT_EQ(walk.Starts, (std::vector<std::uint16_t>{0, 3, 6, 7, 8, 9}));
}

TEST(BytecodeWalkTest, JumpTableRowsAreCollected)
{
    // Two whole Jump rows at 0 and 3, then two bytes at 6 that begin like a third but are too few
    // for one.
    const FBytes code = {0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00};
    struct FCase
    {
        std::uint64_t After;
        std::vector<std::uint32_t> Rows;
    };
    // Collection stops at the first place that holds no complete Jump. From 1 the byte is 0x00, so
    // nothing is found although a row stands at 3; 8 is the end of the bytes and 9 is past it, and
    // both give zero rows.
    const FCase cases[] = {{0, {0, 3}}, {3, {3}}, {6, {}}, {8, {}}, {9, {}}, {1, {}}};
    for (const FCase& c : cases)
    {
        std::vector<std::uint32_t> rows;
        EXPECT_EQ(CollectJumpTableRows(code, c.After, rows), c.Rows.size()) << c.After;
        EXPECT_EQ(rows, c.Rows) << c.After;
    }
}

} // namespace
} // namespace Varnoth
