/*
 * Checks how bytecode is turned into a list of reached instructions, each with its successors and
 * a shape id, and how an offset is looked up in that list. Most tests write a script with the
 * assembler, wrap it through ScriptsOf and hand it to Build together with a shape table and a
 * message mapper that may be empty. The caller owns the shape table, so ids can be compared
 * between maps only when both were built over the same table. Lookup gives a node's index, or -1
 * for an offset where no reached instruction begins.
 */
#include "core/fieldscript/ScriptOffsetMap.h"

#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Imm;
using Support::Var;

// With no entries given, the walk still starts at offset 0, which the tests below rely on.
FEventScripts ScriptsOf(const Support::FScriptAssembler& code, std::int32_t actors = 1,
                        const std::vector<FEventScriptEntry>& entries = {})
{
    const TResult<FBytes> bytecode = code.Finish();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return one. After a failure it goes on with empty bytes or empty scripts, so a failed result
    // is never dereferenced.
    EXPECT_TRUE(bytecode) << bytecode.ErrorText();
    TResult<FEventScripts> scripts =
        Support::MakeEventScripts(actors, entries, bytecode ? *bytecode : FBytes{});
    EXPECT_TRUE(scripts) << scripts.ErrorText();
    return scripts ? std::move(*scripts) : FEventScripts{};
}

TEST(ScriptOffsetMapTest, NodesListSuccessorsInOrder)
{
    Support::FScriptAssembler code;
    code.Emit("If", {Var(0x10), Imm(3), Support::Flags(1)}, "rows") // 0: next, then the target
        .Emit("CallSkip2", {Support::Label("done"), 7})             // 8: next, then the target
        .Emit("Jump", {}, "done")                                   // 13: the target alone
        .Bind("rows")
        .Emit("JumpTable", {Var(0x12)}) // 16: next, then each row
        .Emit("Jump", {}, "done")       // 19
        .Emit("Jump", {}, "rows")       // 22
        .Emit("Hide")                   // 25: not a row, and not reached
        .Bind("done")
        .Emit("End"); // 26: none
    FScriptShapeTable shapes;
    FScriptOffsetMap map;
    map.Build(ScriptsOf(code), shapes, {});

    struct FExpected
    {
        std::uint16_t Offset;
        std::uint16_t Length;
        bool IsJump;
        std::vector<std::uint32_t> Successors;
        std::uint32_t TableRows;
    };
    // The table's successors are 19, 19, 22: the next instruction is also the first row, and the
    // repeat is kept. Its rows are the Jumps that directly follow it, so Hide at 25 ends them at
    // two. Hide itself gets no node, as no path leads there.
    const FExpected expected[] = {
        {0, 8, false, {8, 16}, 0},       {8, 5, false, {13, 26}, 0}, {13, 3, true, {26}, 0},
        {16, 3, false, {19, 19, 22}, 2}, {19, 3, true, {26}, 0},     {22, 3, true, {16}, 0},
        {26, 1, false, {}, 0},
    };
    // ASSERT, since the loop indexes Nodes() by the length of the expected list.
    ASSERT_EQ(map.Nodes().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        const FScriptNode& node = map.Nodes()[i];
        const FExpected& e = expected[i];
        EXPECT_EQ(node.Offset, e.Offset) << i;
        EXPECT_EQ(node.Length, e.Length) << i;
        EXPECT_EQ(node.IsJump, e.IsJump) << i;
        EXPECT_EQ(node.Successors, e.Successors) << i;
        EXPECT_EQ(node.TableRows, e.TableRows) << i;
        EXPECT_EQ(map.Lookup(e.Offset), static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(map.Lookup(1), -1) << "inside an instruction";
    EXPECT_EQ(map.Lookup(25), -1) << "not reached";
    EXPECT_EQ(map.Lookup(27), -1) << "the end";
    // Cut to 16 bits this would be 0 and find the first node, so the offset has to be compared at
    // its full width.
    EXPECT_EQ(map.Lookup(0x10000), -1);
    EXPECT_EQ(map.Lookup(0x10000 + 7), -1) << "never a wrapped offset";
    EXPECT_EQ(map.Lookup(~std::uint64_t{0}), -1);
    // The three Jumps share a shape: five shapes, with ids in the order first seen.
    EXPECT_EQ(shapes.Size(), 5u);
    EXPECT_EQ(map.Nodes()[0].Shape, 0u);
    // These Jumps go to 26, 26 and 16, so a target that counted towards the shape would split
    // them.
    EXPECT_EQ(map.Nodes()[2].Shape, map.Nodes()[4].Shape);
    EXPECT_EQ(map.Nodes()[2].Shape, map.Nodes()[5].Shape);
}

TEST(ScriptOffsetMapTest, TheEndOfAFullBytecodeHasNoSuccessorNode)
{
    // A bytecode of the full 65,536 bytes, where the offset after the last instruction no longer
    // fits in 16 bits. The successor list keeps it as 0x10000, and callers must expect Lookup to
    // return -1 for it.
    FBytes code(0x10000, 0x00);
    code[0xFFFF] = 0x0E; // Nop0E falls through to 0x10000
    const TResult<FEventScripts> scripts = Support::MakeEventScripts(1, {{0, 1, 0xFFFF}}, code);
    ASSERT_TRUE(scripts);
    FScriptShapeTable shapes;
    FScriptOffsetMap map;
    map.Build(*scripts, shapes, {});
    // Two nodes: the End at 0, where the unset entries point, and the Nop0E at 0xFFFF from the one
    // entry given. The zero bytes between them are not reached.
    ASSERT_EQ(map.Nodes().size(), 2u);
    EXPECT_EQ(map.Nodes()[1].Successors, std::vector<std::uint32_t>{0x10000});
    EXPECT_EQ(map.Lookup(0x10000), -1);
    EXPECT_EQ(map.Lookup(0xFFFF), 1);
}

// The shape of each instruction, built in a map of its own over one shared table.
std::uint32_t ShapeOf(FScriptShapeTable& shapes, const FMessageMapper& mapper,
                      const std::function<void(Support::FScriptAssembler&)>& emit)
{
    Support::FScriptAssembler code;
    emit(code);
    FScriptOffsetMap map;
    map.Build(ScriptsOf(code), shapes, mapper);
    EXPECT_FALSE(map.Nodes().empty());
    // Only the first instruction's shape is returned, though the others are interned into the
    // table too. The ~0u merely avoids indexing an empty list; the expectation above has already
    // failed by then.
    return map.Nodes().empty() ? ~0u : map.Nodes()[0].Shape;
}

TEST(ScriptOffsetMapTest, ShapesLeaveOutTargetsAndMappedMessages)
{
    using FEmit = std::function<void(Support::FScriptAssembler&)>;
    // Messages 21 and 29 both map to 2 and must share a shape, while 31 maps to 3.
    const FMessageMapper byTens = [](std::uint16_t message) { return std::uint32_t{message} / 10u; };
    struct FCase
    {
        const char* Name;
        FEmit First;
        FEmit Second;
        bool Equal;
    };
    // Target 0x1234 lies far past this three-byte script, yet the Jump still gets its node and
    // shape.
    const auto jumpTo = [](std::uint16_t target)
    { return [=](Support::FScriptAssembler& c) { c.Emit("Jump", {target}); }; };
    const auto message = [](std::int64_t number, std::int64_t window) {
        return [=](Support::FScriptAssembler& c) { c.Emit("Message", {number, window}).Emit("End"); };
    };
    const auto table = [](int rows)
    {
        return [=](Support::FScriptAssembler& c)
        {
            // Each row jumps back to the table at 0, so the script needs no End and the row count
            // is all that varies.
            c.Emit("JumpTable", {Var(0x10)});
            for (int i = 0; i < rows; ++i)
                c.Emit("Jump", {0});
        };
    };
    const FCase cases[] = {
        {"jumps to other targets", jumpTo(0), jumpTo(0x1234), true},
        {"messages whose mapped values are equal", message(21, 1), message(29, 1), true},
        {"messages whose mapped values differ", message(21, 1), message(31, 1), false},
        {"a message's other operand", message(21, 1), message(21, 2), false},
        {"If of other targets",
         [](Support::FScriptAssembler& c) {
             c.Emit("If", {Var(2), Imm(1)}, "x").Bind("x").Emit("End");
         },
         [](Support::FScriptAssembler& c) {
             c.Emit("If", {Var(2), Imm(1)}, "x").Emit("Show").Bind("x").Emit("End");
         },
         true},
        {"If of another comparison",
         [](Support::FScriptAssembler& c) {
             c.Emit("If", {Var(2), Imm(1), Support::Flags(1)}, "x").Bind("x").Emit("End");
         },
         [](Support::FScriptAssembler& c) {
             c.Emit("If", {Var(2), Imm(1), Support::Flags(2)}, "x").Bind("x").Emit("End");
         },
         false},
        {"other immediates", [](Support::FScriptAssembler& c) { c.Emit("Wait", {Imm(1)}).Emit("End"); },
         [](Support::FScriptAssembler& c) { c.Emit("Wait", {Imm(2)}).Emit("End"); }, false},
        {"jump tables of other row counts", table(2), table(3), false},
        {"jump tables of equal row counts", table(2), table(2), true},
    };
    for (const FCase& c : cases)
    {
        // A new table for each case, shared by its two scripts: equal ids then mean equal shapes.
        FScriptShapeTable shapes;
        const std::uint32_t first = ShapeOf(shapes, byTens, c.First);
        const std::uint32_t second = ShapeOf(shapes, byTens, c.Second);
        EXPECT_EQ(first == second, c.Equal) << c.Name;
    }

    // Without a mapper the message number itself counts.
    FScriptShapeTable shapes;
    EXPECT_NE(ShapeOf(shapes, {}, message(21, 1)), ShapeOf(shapes, {}, message(29, 1)));
    EXPECT_EQ(ShapeOf(shapes, {}, message(21, 1)), ShapeOf(shapes, {}, message(21, 1)));
}

TEST(ScriptOffsetMapTest, ShapeIdsCountFromTheTable)
{
    FScriptShapeTable shapes;
    EXPECT_EQ(shapes.Intern("a"), 0u);
    // The length is passed because a string_view made from the bare literal would stop at the zero
    // byte, and both keys would become "b".
    EXPECT_EQ(shapes.Intern(std::string_view("b\0c", 3)), 1u);
    EXPECT_EQ(shapes.Intern(std::string_view("b\0d", 3)), 2u) << "bytes after a zero count";
    EXPECT_EQ(shapes.Intern("a"), 0u);
    EXPECT_EQ(shapes.Size(), 3u);
}

TEST(ScriptOffsetMapTest, BuildingAgainReplacesTheNodes)
{
    Support::FScriptAssembler first;
    first.Emit("Show").Emit("Hide").Emit("End");
    Support::FScriptAssembler second;
    second.Emit("End");
    FScriptShapeTable shapes;
    FScriptOffsetMap map;
    map.Build(ScriptsOf(first), shapes, {});
    ASSERT_EQ(map.Nodes().size(), 3u);
    // The same map and shape table are used again. ScriptsOf returns a temporary that is gone
    // after this statement, yet Scripts() is read below, so the map has to hold scripts of its
    // own.
    map.Build(ScriptsOf(second), shapes, {});
    ASSERT_EQ(map.Nodes().size(), 1u);
    // Offset 1 is past the single byte of the second script, so a hit here would come from the
    // first build.
    EXPECT_EQ(map.Lookup(1), -1);
    EXPECT_EQ(map.Scripts().Length, 1u);
}

} // namespace
} // namespace Varnoth
