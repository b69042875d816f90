/*
 * Checks sequence matching, instruction alignment and path comparison. DiffShapeSequences is held
 * against handwritten pairs, a table of common lengths and GNU diff. For the other two,
 * FTwoScripts assembles two small scripts, builds both graphs over one shape table and marks B's
 * changed bytes; Align then pairs instructions by node index, while CompareScriptPaths follows
 * both graphs from given byte offsets. In the expected results AToB gives the B index paired with
 * each A instruction, and BToA is filled just where a B instruction stands in for an A one.
 */
#include "core/fieldscript/ScriptAlignment.h"

#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Imm;
using Support::Var;
using FIds = std::vector<std::uint32_t>;
using FPairs = std::vector<FShapePair>;

// The length of a longest common subsequence, by the textbook table.
std::size_t CommonLength(const FIds& x, const FIds& y)
{
    // One row of the table is enough: row[j + 1] is the common length of the part of x read so far
    // and the first j + 1 elements of y. For x = 1 2 3 and y = 1 3 the row goes 0 1 1, 0 1 1, 0 1
    // 2, so the result is 2.
    std::vector<std::size_t> row(y.size() + 1, 0);
    for (const std::uint32_t value : x)
    {
        std::size_t diagonal = 0;
        for (std::size_t j = 0; j < y.size(); ++j)
        {
            // The old value is the diagonal of the next column, so it is saved before the row is
            // overwritten.
            const std::size_t above = row[j + 1];
            row[j + 1] = value == y[j] ? diagonal + 1 : std::max(row[j], above);
            diagonal = above;
        }
    }
    return row.back();
}

// Pairs ascend in both indices and pair equal ids.
void ExpectValidPairs(const FIds& x, const FIds& y, const FPairs& pairs, const std::string& name)
{
    // A failed ASSERT returns from this helper, not from the test that called it. The bounds come
    // first because the ids are then read at those indices.
    for (std::size_t i = 0; i < pairs.size(); ++i)
    {
        ASSERT_GE(pairs[i].X, 0) << name;
        ASSERT_LT(static_cast<std::size_t>(pairs[i].X), x.size()) << name;
        ASSERT_GE(pairs[i].Y, 0) << name;
        ASSERT_LT(static_cast<std::size_t>(pairs[i].Y), y.size()) << name;
        EXPECT_EQ(x[static_cast<std::size_t>(pairs[i].X)], y[static_cast<std::size_t>(pairs[i].Y)]) << name;
        if (i > 0)
        {
            // Strictly greater, so no element is paired twice and no two pairs cross.
            EXPECT_GT(pairs[i].X, pairs[i - 1].X) << name;
            EXPECT_GT(pairs[i].Y, pairs[i - 1].Y) << name;
        }
    }
}

FIds Range(std::uint32_t first, std::uint32_t count)
{
    FIds ids(count);
    for (std::uint32_t i = 0; i < count; ++i)
        ids[i] = first + i;
    return ids;
}

FIds Join(std::initializer_list<FIds> parts)
{
    FIds ids;
    for (const FIds& part : parts)
        ids.insert(ids.end(), part.begin(), part.end());
    return ids;
}

TEST(DiffShapeSequencesTest, SmallSequencesPairTheirCommonElements)
{
    struct FCase
    {
        const char* Name;
        FIds X;
        FIds Y;
        FPairs Pairs;
    };
    // Where several pairings are equally long a row still fixes one: of three 1s against two, the
    // first two are paired.
    const FCase cases[] = {
        {"both empty", {}, {}, {}},
        {"the second empty", {1, 2, 3}, {}, {}},
        {"the first empty", {}, {1, 2}, {}},
        {"equal", {1, 2, 3}, {1, 2, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {"an insertion", {1, 2, 3}, {1, 9, 2, 3}, {{0, 0}, {1, 2}, {2, 3}}},
        {"a deletion", {1, 2, 3}, {1, 3}, {{0, 0}, {2, 1}}},
        {"a replacement inside", {1, 2, 3, 4}, {1, 7, 8, 4}, {{0, 0}, {3, 3}}},
        {"nothing in common", {1, 2, 3, 4}, {5, 6}, {}},
        {"a common run between changes", {5, 1, 2, 3, 6}, {7, 1, 2, 3, 8}, {{1, 1}, {2, 2}, {3, 3}}},
        {"repeats", {1, 1, 1}, {1, 1}, {{0, 0}, {1, 1}}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(DiffShapeSequences(c.X, c.Y), c.Pairs) << c.Name;
}

TEST(DiffShapeSequencesTest, RandomSequencesPairALongestCommonSubsequence)
{
    // The fixed seed gives the same sequences on each run. Lengths stay below 70, so the distance
    // is at most 138, far under the cap on the search.
    std::mt19937 random(2000);
    for (int round = 0; round < 300; ++round)
    {
        const std::uint32_t alphabet = 1 + random() % 6;
        FIds x(random() % 70);
        FIds y(random() % 70);
        for (auto& id : x)
            id = random() % alphabet;
        for (auto& id : y)
            id = random() % alphabet;
        const FPairs pairs = DiffShapeSequences(x, y);
        const std::string name = "round " + std::to_string(round);
        ExpectValidPairs(x, y, pairs, name);
        // Several longest subsequences may exist, so the count is compared and not the pairs.
        EXPECT_EQ(pairs.size(), CommonLength(x, y)) << name;
        EXPECT_EQ(DiffShapeSequences(x, y), pairs) << "the same sequences give the same pairs";
    }
}

// A middle of n + 1 differing elements on each side around one common element: a distance of 2n + 2.
FIds CappedSide(std::uint32_t n, std::uint32_t base)
{
    // With n = 999 a side has 1,005 ids: 1 2, then 999 of its own, the 3 at index 1,001, one more
    // of its own, and 4 5. Each side has 1,000 ids to drop, which makes 2,000. The bases must lie
    // more than n apart, or the two middles would share ids.
    return Join({{1, 2}, Range(base, n), {3}, {base + n}, {4, 5}});
}

TEST(DiffShapeSequencesTest, TheSearchStopsAfterTwoThousandRounds)
{
    {
        // A distance of 2,000: the common element in the middle is paired.
        const FIds x = CappedSide(999, 100);
        const FIds y = CappedSide(999, 5000);
        const FPairs pairs = DiffShapeSequences(x, y);
        ExpectValidPairs(x, y, pairs, "2000");
        EXPECT_EQ(pairs.size(), 5u);
        EXPECT_NE(std::find(pairs.begin(), pairs.end(), FShapePair{1001, 1001}), pairs.end());
    }
    {
        // A distance of 2,002: only the common prefix and suffix.
        const FIds x = CappedSide(1000, 100);
        const FIds y = CappedSide(1000, 5000);
        const auto size = static_cast<std::int32_t>(x.size());
        // One more differing id on each side and the 3, now at index 1,002, is given up, while
        // both ends still pair.
        EXPECT_EQ(DiffShapeSequences(x, y),
                  (FPairs{{0, 0}, {1, 1}, {size - 2, size - 2}, {size - 1, size - 1}}));
    }
    {
        // Lengths that differ by more than the cap.
        const FIds x = Join({{1}, Range(100, 2500), {2}});
        const FIds y = {1, 2};
        // The 2,500 extra ids lie between a common first and last element, and these must pair all
        // the same.
        EXPECT_EQ(DiffShapeSequences(x, y), (FPairs{{0, 0}, {2501, 1}}));
    }
}

// GNU diff finds a minimal edit script by the same search: on sequences within the cap it keeps as many
// lines in common as there are pairs.
TEST(DiffShapeSequencesTest, PairsAsManyAsGnuDiffKeepsInCommon)
{
    const auto diff = Support::FindTool("diff");
    if (!diff)
        GTEST_SKIP() << "GNU diff (diffutils) is not installed";
    const Support::FTempFolder folder;
    std::mt19937 random(17);
    struct FShape
    {
        std::uint32_t Length;
        std::uint32_t Alphabet;
        std::uint32_t Edits;
    };
    // An edit adds at most 2 to the distance, a replacement being one deletion and one insertion,
    // so even 450 edits give no more than 900.
    const FShape shapes[] = {{60, 3, 10}, {400, 20, 60}, {1500, 40, 300}, {900, 4, 200}, {2000, 500, 450}};
    for (const FShape& shape : shapes)
    {
        FIds x(shape.Length);
        for (auto& id : x)
            id = random() % shape.Alphabet;
        FIds y = x;
        // Erasing could empty y, and the remainder by its size would then divide by zero.
        for (std::uint32_t e = 0; e < shape.Edits && !y.empty(); ++e)
        {
            const std::size_t at = random() % y.size();
            switch (random() % 3)
            {
            case 0:
                y.erase(y.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            case 1:
                y.insert(y.begin() + static_cast<std::ptrdiff_t>(at), random() % shape.Alphabet);
                break;
            default:
                y[at] = random() % shape.Alphabet;
                break;
            }
        }
        const FPairs pairs = DiffShapeSequences(x, y);
        const std::string name = "length " + std::to_string(shape.Length);
        ExpectValidPairs(x, y, pairs, name);
        // This is the number of ids left unpaired on both sides. Past the cap the search may keep
        // fewer pairs than diff does, and the counts could not be compared.
        ASSERT_LT(x.size() + y.size() - 2 * pairs.size(), 2000u) << name << ": within the cap";

        const auto lines = [](const FIds& ids)
        {
            std::string text;
            for (const std::uint32_t id : ids)
                text += std::to_string(id) + "\n";
            return text;
        };
        const auto first = folder.WriteText("x.txt", lines(x));
        const auto second = folder.WriteText("y.txt", lines(y));
        // The three formats print just the lines that both files share, so the newlines in the
        // output count them.
        const Support::FToolRun run = Support::RunTool(
            *diff, {"--minimal", "--old-line-format=", "--new-line-format=", "--unchanged-line-format=%L",
                    first.string(), second.string()});
        // diff exits with 0 for equal files and 1 for different ones; a higher code means trouble.
        ASSERT_TRUE(run.ExitCode == 0 || run.ExitCode == 1) << name << ": " << run.Errors;
        EXPECT_EQ(static_cast<std::size_t>(std::count(run.Output.begin(), run.Output.end(), '\n')),
                  pairs.size())
            << name;
    }
}

// Two bytecodes from the test assembler, their graphs over one shape table, and the mask of B's bytes
// that differ from A's byte at the same offset (bytes past A's end are B's own and stay unmarked unless
// asked).
struct FTwoScripts
{
    // Shared by both graphs, so that a shape has the same id in A and in B.
    FScriptShapeTable Shapes;
    FScriptOffsetMap A;
    FScriptOffsetMap B;
    FBytes Mask;

    FTwoScripts(const Support::FScriptAssembler& a, const Support::FScriptAssembler& b,
                const std::vector<FEventScriptEntry>& entries = {}, const FMessageMapper& mapper = {},
                bool markAppended = false)
    {
        const TResult<FBytes> codeA = a.Finish();
        const TResult<FBytes> codeB = b.Finish();
        // ASSERT can't be used in a constructor, so failures are recorded with EXPECT, and the
        // return below skips the graphs and the mask.
        EXPECT_TRUE(codeA && codeB);
        const TResult<FEventScripts> scriptsA =
            Support::MakeEventScripts(1, entries, codeA ? *codeA : FBytes{});
        const TResult<FEventScripts> scriptsB =
            Support::MakeEventScripts(1, entries, codeB ? *codeB : FBytes{});
        EXPECT_TRUE(scriptsA && scriptsB);
        if (!scriptsA || !scriptsB)
            return;
        A.Build(*scriptsA, Shapes, mapper);
        B.Build(*scriptsB, Shapes, mapper);
        Mask.assign(codeB->size(), 0);
        for (std::size_t i = 0; i < codeB->size(); ++i)
            Mask[i] = i < codeA->size() ? (*codeA)[i] != (*codeB)[i] : markAppended;
    }

    FScriptAlignment Align() const { return AlignScriptInstructions(A, B, Mask); }
};

using FIndices = std::vector<std::int32_t>;
constexpr std::int32_t None = -1;

// Six instructions, or seven with Show, which shifts the loop and both jump targets.
Support::FScriptAssembler CountingLoop(bool withShow)
{
    Support::FScriptAssembler code;
    code.Emit("SetVar", {Var(0x10), Imm(1)});
    if (withShow)
        code.Emit("Show");
    code.Bind("loop")
        .Emit("Wait", {Imm(5)})
        .Emit("IncVar", {Var(0x10)})
        .Emit("If", {Var(0x10), Imm(9), Support::Flags(3)}, "end")
        .Emit("Jump", {}, "loop")
        .Bind("end")
        .Emit("End");
    return code;
}

TEST(AlignScriptInstructionsTest, AScriptAlignsWithItself)
{
    const FTwoScripts scripts(CountingLoop(false), CountingLoop(false));
    const FScriptAlignment alignment = scripts.Align();
    EXPECT_EQ(alignment.AToB, (FIndices{0, 1, 2, 3, 4, 5}));
    // BToA is not the reverse of AToB: ordinary pairs leave it at None.
    EXPECT_EQ(alignment.BToA, FIndices(6, None));
}

TEST(AlignScriptInstructionsTest, AnInsertedInstructionUnpairsOnlyItsPredecessor)
{
    // The predecessor's next instruction is now the inserted one, which is too short to stand in.
    const FTwoScripts scripts(CountingLoop(false), CountingLoop(true));
    const FScriptAlignment alignment = scripts.Align();
    // If and Jump keep their partners although their targets have moved, because the instructions
    // they lead to are paired.
    EXPECT_EQ(alignment.AToB, (FIndices{None, 2, 3, 4, 5, 6}));
    EXPECT_EQ(alignment.BToA, FIndices(7, None));
}

TEST(AlignScriptInstructionsTest, AChangedJumpTargetUnpairsTheJump)
{
    // The two versions differ in the If's target alone, so their offsets agree. In B both ways out
    // of the If reach Show, which leaves Hide and its End without a node.
    const auto branch = [](bool toShow)
    {
        Support::FScriptAssembler code;
        code.Emit("If", {Var(0x10), Imm(1)}, toShow ? "show" : "hide")
            .Bind("show")
            .Emit("Show")
            .Emit("End")
            .Bind("hide")
            .Emit("Hide")
            .Emit("End");
        return code;
    };
    const FTwoScripts scripts(branch(false), branch(true));
    ASSERT_EQ(scripts.B.Nodes().size(), 3u) << "B's Hide is reached no more";
    const FScriptAlignment alignment = scripts.Align();
    EXPECT_EQ(alignment.AToB, (FIndices{None, 1, 2, None, None}));
    EXPECT_EQ(alignment.BToA, FIndices(3, None));
    EXPECT_EQ(CompareScriptPaths(scripts.A, 0, scripts.B, 0), 10u) << "A's Hide, where B goes to Show";
}

TEST(AlignScriptInstructionsTest, AChangedMessagePairsThroughTheMapper)
{
    const auto talk = [](std::int64_t message)
    {
        Support::FScriptAssembler code;
        code.Emit("SetVar", {Var(0x10), Imm(1)}).Emit("Message", {message, 1}).Emit("End");
        return code;
    };
    {
        // The message's bytes differ, so it cannot stand in either: its predecessor goes too.
        const FTwoScripts scripts(talk(5), talk(6));
        EXPECT_EQ(scripts.Align().AToB, (FIndices{None, None, 2}));
    }
    {
        // Mapping both messages to 0 gives the two Message instructions one shape, though their
        // bytes still differ.
        const FTwoScripts scripts(talk(5), talk(6), {}, [](std::uint16_t) { return 0u; });
        EXPECT_EQ(scripts.Align().AToB, (FIndices{0, 1, 2}));
        EXPECT_EQ(CompareScriptPaths(scripts.A, 0, scripts.B, 0), std::nullopt);
    }
}

// The disc's script, and a patch that puts a Jump over its first Wait to code appended at the end,
// which does something new, the two Waits, and jumps back to the End.
Support::FScriptAssembler DiscScript()
{
    Support::FScriptAssembler code;
    code.Emit("SetVar", {Var(0x10), Imm(1)}) // 0
        .Emit("Wait", {Imm(5)})              // 6
        .Emit("Wait", {Imm(6)})              // 9
        .Emit("End");                        // 12
    return code;
}

Support::FScriptAssembler PatchedScript()
{
    // The Jump takes the same three bytes as the Wait it covers, so the code up to End keeps its
    // offsets.
    Support::FScriptAssembler code;
    code.Emit("SetVar", {Var(0x10), Imm(1)}) // 0
        .Emit("Jump", {}, "detour")          // 6, over the first Wait
        .Emit("Wait", {Imm(6)})              // 9, reached no more
        .Bind("end")
        .Emit("End") // 12
        .Bind("detour")
        .Emit("PlaySound", {Imm(3)}) // 13
        .Emit("Wait", {Imm(5)})      // 16
        .Emit("Wait", {Imm(6)})      // 19
        .Emit("Jump", {}, "end");    // 22
    return code;
}

TEST(AlignScriptInstructionsTest, AJumpBackStandsInForTheInstructionItLeadsTo)
{
    const FTwoScripts scripts(DiscScript(), PatchedScript());
    // By offset the nodes are SetVar 0, Jump 6, End 12, PlaySound 13, Wait 16, Wait 19 and Jump
    // 22. Pairs must ascend, so once the disc's Waits are paired with nodes 4 and 5, its End can't
    // go back to node 2; the last Jump, node 6, takes that place.
    ASSERT_EQ(scripts.B.Nodes().size(), 7u);
    const FScriptAlignment alignment = scripts.Align();
    // The Waits pair with their copies; the appended Jump back stands in for the disc's End. SetVar,
    // whose next instruction is the patched Jump, is unpaired.
    EXPECT_EQ(alignment.AToB, (FIndices{None, 4, 5, None}));
    EXPECT_EQ(alignment.BToA, (FIndices{None, None, None, None, None, None, 3}));

    // Where the appended bytes count as changed too, nothing can stand in, and the unpairing runs back.
    const FTwoScripts marked(DiscScript(), PatchedScript(), {}, {}, true);
    // With bytes 13 to 24 marked, the last Jump can't stand in for End. The second Wait then loses
    // its next instruction, and through it the first Wait goes as well.
    const FScriptAlignment none = marked.Align();
    EXPECT_EQ(none.AToB, FIndices(4, None));
    EXPECT_EQ(none.BToA, FIndices(7, None));
}

// A prefix, n differing Waits, a Jump to the common suffix, one more differing Wait that entry 1 starts,
// and the suffix: the middles are 2n + 2 apart.
Support::FScriptAssembler CappedScript(int n, int base)
{
    Support::FScriptAssembler code;
    code.Emit("SetVar", {Var(0x10), Imm(1)});
    for (int i = 0; i < n; ++i)
        code.Emit("Wait", {Imm(base + i)});
    // The Jump skips the last Wait, so without an entry of its own that Wait would not become a
    // node.
    code.Emit("Jump", {}, "end").Emit("Wait", {Imm(base + n)}).Bind("end").Emit("Show").Emit("End");
    return code;
}

TEST(AlignScriptInstructionsTest, MoreThanTwoThousandDifferencesKeepTheJumpUnpaired)
{
    for (const int n : {999, 1000})
    {
        // SetVar takes 6 bytes, each Wait and the Jump 3, so for n = 999 the last Wait starts at 6
        // + 2,997 + 3 = 3,006.
        const std::uint16_t second = static_cast<std::uint16_t>(6 + 3 * n + 3);
        const FTwoScripts scripts(CappedScript(n, 100), CappedScript(n, 5000), {{0, 1, second}});
        const auto count = static_cast<std::int32_t>(scripts.A.Nodes().size());
        ASSERT_EQ(count, n + 5);
        const FScriptAlignment alignment = scripts.Align();
        // SetVar is the same in both scripts but stays unpaired, as its next instruction is a
        // differing Wait. The Jump at index n + 1 leads to the paired Show, so it pairs as long as
        // the search gets to it: the distance is 2,000 for n = 999 and 2,002 for n = 1,000.
        FIndices expected(static_cast<std::size_t>(count), None);
        if (n == 999)
            expected[static_cast<std::size_t>(n + 1)] = n + 1; // the Jump, within the cap
        expected[static_cast<std::size_t>(count - 2)] = count - 2;
        expected[static_cast<std::size_t>(count - 1)] = count - 1;
        EXPECT_EQ(alignment.AToB, expected) << n;
        EXPECT_EQ(alignment.BToA, FIndices(static_cast<std::size_t>(count), None)) << n;
    }
}

TEST(CompareScriptPathsTest, PathsAreComparedInStep)
{
    Support::FScriptAssembler changed;
    changed.Emit("SetVar", {Var(0x10), Imm(1)})
        .Bind("loop")
        .Emit("Wait", {Imm(7)})
        .Emit("IncVar", {Var(0x10)})
        .Emit("If", {Var(0x10), Imm(9), Support::Flags(3)}, "end")
        .Emit("Jump", {}, "loop")
        .Bind("end")
        .Emit("End");
    // The three pairs need names of their own, as the rows below hold references to them.
    const FTwoScripts same(CountingLoop(false), CountingLoop(false));
    const FTwoScripts other(CountingLoop(false), changed);
    const FTwoScripts inserted(CountingLoop(false), CountingLoop(true));
    struct FCase
    {
        const char* Name;
        const FTwoScripts& Scripts;
        std::uint32_t A0;
        std::uint32_t B0;
        // The offset in A where the paths part, or nothing where they agree.
        std::optional<std::uint32_t> Expected;
    };
    // Two starts without a node count as equal; with a node on one side only, A's start is
    // returned. 0x10000 doesn't fit in 16 bits: cut down it would be 0, where B has its SetVar,
    // and that row would fail.
    const FCase cases[] = {
        {"a loop with itself", same, 0, 0, std::nullopt},
        {"from the loop's head", same, 6, 6, std::nullopt},
        {"from other instructions of one shape", same, 6, 9, 6},
        {"a changed immediate", other, 0, 0, 6},
        {"an inserted instruction", inserted, 0, 0, 6},
        {"past the ends on both sides", same, 0x4000, 0x10000, std::nullopt},
        {"inside an instruction on both sides", same, 1, 2, std::nullopt},
        {"a node on one side only", same, 0, 1, 0},
        {"no node on A's side", same, 1, 0, 1},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(CompareScriptPaths(c.Scripts.A, c.A0, c.Scripts.B, c.B0), c.Expected) << c.Name;
}

} // namespace
} // namespace Varnoth
