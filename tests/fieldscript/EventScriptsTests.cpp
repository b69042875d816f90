/*
 * Checks the event script section from both sides: parsing bytes into scripts, and writing parts
 * back into bytes. A section is a 132-byte header whose first 128 bytes are a bitmap of unsigned
 * variables and whose last four are the actor count, then 64 bytes of entry offsets per actor,
 * then the bytecode. Once parsed, the bytecode carries a zero tail that its length leaves out, and
 * several tests make sure that this tail is not taken for code. The remaining tests cover what
 * works on parsed scripts: entry lookup, appending, patching and reading entrances, with label
 * lookup at the end.
 */
#include "core/fieldscript/EventScripts.h"

#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Builds a section with no unsigned variables and every entry offset zero, followed by extra zero
// bytes. Widening the count before the multiplication keeps the table size in size_t arithmetic.
FBytes Header(std::uint32_t actors, std::size_t extra = 0)
{
    FBytes bytes(EventScriptHeaderBytes + std::size_t{actors} * 64 + extra, 0);
    StoreU32Le(bytes.data() + 128, actors);
    return bytes;
}

TEST(EventScriptsTest, ParsingChecksTheActorCountAgainstTheBytes)
{
    struct FCase
    {
        const char* Name;
        FBytes Section;
        std::string Error; // empty: parses
    };
    // Built for zero actors and given its huge count below, so 196 bytes claim 4,294,967,295
    // actors. In 32-bit arithmetic the size needed, 132 + 64 * count, would wrap to 68 and seem to
    // fit.
    FBytes huge = Header(0, 64);
    FBytes short1 = Header(1);
    // One actor needs 132 + 64 = 196 bytes; dropping one leaves the 195 that the error names.
    short1.pop_back();
    StoreU32Le(huge.data() + 128, 0xFFFFFFFFu);
    // The 257-actor section is long enough for its table, 16,580 of 20,676 bytes, so it is the
    // limit of 256 that refuses it and not the length.
    const FCase cases[] = {
        {"empty", {}, "event script section is shorter than its header"},
        {"131 bytes", FBytes(131, 0), "event script section is shorter than its header"},
        {"132 bytes, no actors", Header(0), ""},
        {"one actor short of its table", short1,
         "event script section names 1 actors its 195 bytes cannot hold"},
        {"256 actors", Header(256), ""},
        {"257 actors in a long section", Header(257, 4096),
         "event script section names 257 actors its 20676 bytes cannot hold"},
        {"a count of 2^32 - 1", huge,
         "event script section names 4294967295 actors its 196 bytes cannot hold"},
    };
    for (const FCase& c : cases)
    {
        const TResult<FEventScripts> parsed = ParseEventScripts(c.Section);
        // A successful parse has an empty error text, so one comparison covers both outcomes.
        EXPECT_EQ(parsed.ErrorText(), c.Error) << c.Name;
    }
}

TEST(EventScriptsTest, AnEmptySectionHasNoActorsAndTheZeroTail)
{
    const TResult<FEventScripts> parsed = ParseEventScripts(Header(0));
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->Entries.empty());
    // Length counts the section's own bytecode, here none, while the buffer still holds the tail.
    // Code that takes the buffer's size for the bytecode's would run on into those zeros.
    EXPECT_EQ(parsed->Length, 0u);
    EXPECT_EQ(parsed->Bytecode, FBytes(EventScriptTailBytes, 0));
}

TEST(EventScriptsTest, TheSectionIsWrittenAndParsedBackByteForByte)
{
    Support::FScriptAssembler code;
    // One mark byte and two seven-byte records take offsets 0 to 14, so the code bound to "init"
    // begins at 15.
    code.EntranceTable({{-100, 200, 1, 2, 3}, {5, -6, 0, 255, 255}})
        .Bind("init")
        .Emit("SetVar", {Support::Var(0x40), Support::Imm(-5)})
        .Emit("End")
        .Bind("main")
        .Emit("Wait", {Support::Imm(30)})
        .Emit("Jump", {}, "main");
    const TResult<FBytes> bytecode = code.Finish();
    ASSERT_TRUE(bytecode) << bytecode.ErrorText();
    const std::uint16_t init = *code.LabelOffset("init");
    const std::uint16_t main = *code.LabelOffset("main");

    FEventScriptParts parts;
    parts.ActorCount = 3;
    // These are byte addresses, and the two bytes of a word share one bit. 0x40, 0x41 and 64
    // therefore set the same bit, which also shows that repeats do no harm.
    parts.UnsignedVariables = {0x40, 0x41, 2, 2046, 64};
    // An entry is actor, entry number and bytecode offset. Its place in the section is 132 + 64 *
    // actor + 2 * entry, so entry 31 of actor 2 lands at 132 + 128 + 62.
    parts.Entries = {{0, 0, init}, {0, 1, main}, {2, 31, main}, {1, 5, 7}, {1, 5, init}};
    parts.Bytecode = *bytecode;
    const TResult<FBytes> section = WriteEventScriptSection(parts);
    ASSERT_TRUE(section) << section.ErrorText();

    FBytes expected = Header(3);
    // Addresses 0x40 and 0x41 are word 0x20: bit 0 of the word at byte 4; 2 is bit 1 of word 0; 2,046 is
    // bit 31 of the word at byte 124; 64 is word 32, bit 0 of the word at byte 4 as well.
    StoreU32Le(expected.data() + 0, 1u << 1);
    StoreU32Le(expected.data() + 4, 1u << 0);
    StoreU32Le(expected.data() + 124, 1u << 31);
    StoreU16Le(expected.data() + 132 + 0, init);
    StoreU16Le(expected.data() + 132 + 2, main);
    StoreU16Le(expected.data() + 132 + 64 + 10, init); // the later entry for the same place wins
    StoreU16Le(expected.data() + 132 + 128 + 62, main);
    // The bytecode follows the entry table directly and ends the section; the zero tail belongs to
    // the parsed form and is not written.
    expected.insert(expected.end(), bytecode->begin(), bytecode->end());
    EXPECT_EQ(*section, expected);

    const TResult<FEventScripts> parsed = ParseEventScripts(*section);
    ASSERT_TRUE(parsed) << parsed.ErrorText();
    EXPECT_EQ(parsed->Length, bytecode->size());
    EXPECT_EQ(FBytes(parsed->Code().begin(), parsed->Code().end()), *bytecode);
    // The query takes a word index, not the byte address given to the writer: address 0x40 is word
    // 0x20, 2 is word 1 and 2046 is word 1023. Word 1024 is past the bitmap and answers false.
    EXPECT_TRUE(parsed->IsUnsignedVariable(0x20));
    EXPECT_TRUE(parsed->IsUnsignedVariable(1));
    EXPECT_TRUE(parsed->IsUnsignedVariable(1023));
    EXPECT_FALSE(parsed->IsUnsignedVariable(0));
    EXPECT_FALSE(parsed->IsUnsignedVariable(1024));

    // The parsed form written back gives the same bytes.
    FEventScriptParts again;
    again.ActorCount = static_cast<std::int32_t>(parsed->Entries.size());
    // Doubling the word index gives the even address of the word, which is enough to set the bit
    // again whichever of its two bytes was named at first.
    for (std::uint32_t word = 0; word < 1024; ++word)
        if (parsed->IsUnsignedVariable(word))
            again.UnsignedVariables.push_back(static_cast<std::uint16_t>(2 * word));
    // Every place is written, unused ones too. Their offset is zero, which is what the writer
    // leaves in a place that no entry names, so the bytes still match.
    for (std::size_t a = 0; a < parsed->Entries.size(); ++a)
        for (std::size_t e = 0; e < EventScriptEntryCount; ++e)
            again.Entries.push_back(
                {static_cast<std::int32_t>(a), static_cast<std::int32_t>(e), parsed->Entries[a][e]});
    again.Bytecode.assign(parsed->Code().begin(), parsed->Code().end());
    const TResult<FBytes> rewritten = WriteEventScriptSection(again);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(*rewritten, *section);

    // Entrances count from 0, so 1 is the second record, at bytes 8 to 14.
    const auto entrance = ReadFieldEntrance(*parsed, 1);
    ASSERT_TRUE(entrance);
    EXPECT_EQ(*entrance, (FFieldEntrance{5, -6, 0, 255, 255}));
}

TEST(EventScriptsTest, WritingRefusesPartsThatLandOutsideTheTables)
{
    struct FCase
    {
        const char* Name;
        // Empty means that no count was given, which is refused; a count of 0 is a value of its
        // own, and the entry case with it fails on the actor instead.
        std::optional<std::int32_t> Actors;
        std::vector<std::uint16_t> Unsigned;
        std::vector<FEventScriptEntry> Entries;
        bool NotAtZero;
        std::string Error;
    };
    const FCase cases[] = {
        {"no actor count",
         std::nullopt,
         {},
         {},
         false,
         "a script section needs its actor count and bytecode from offset 0"},
        {"bytecode not at 0",
         1,
         {},
         {},
         true,
         "a script section needs its actor count and bytecode from offset 0"},
        {"actor 3 among 3", 3, {}, {{3, 0, 1}}, false, "a script of actor 3 among 3 actors"},
        {"a negative actor", 3, {}, {{-1, 0, 1}}, false, "a script of actor -1 among 3 actors"},
        {"no actors at all", 0, {}, {{0, 0, 1}}, false, "a script of actor 0 among 0 actors"},
        {"entry 32", 3, {}, {{2, 32, 1}}, false, "entry 32 of actor 2 is past the 32 entries of an actor"},
        {"entry -1", 3, {}, {{1, -1, 1}}, false, "entry -1 of actor 1 is past the 32 entries of an actor"},
        {"variable 2048",
         1,
         {2048},
         {},
         false,
         "unsigned variable address 2048 is past the 2048 bytes of variables"},
        {"variable 65535",
         1,
         {65535},
         {},
         false,
         "unsigned variable address 65535 is past the 2048 bytes of variables"},
        {"257 actors",
         257,
         {},
         {},
         false,
         "a script section of 257 actors is past the 0 to 256 its format holds"},
        {"-1 actors",
         -1,
         {},
         {},
         false,
         "a script section of -1 actors is past the 0 to 256 its format holds"},
        {"the last places", 256, {2047}, {{255, 31, 0xFFFF}}, false, ""},
    };
    for (const FCase& c : cases)
    {
        FEventScriptParts parts;
        parts.ActorCount = c.Actors;
        parts.UnsignedVariables = c.Unsigned;
        parts.Entries = c.Entries;
        parts.BytecodeNotAtZero = c.NotAtZero;
        parts.Bytecode = {0x00};
        const TResult<FBytes> section = WriteEventScriptSection(parts);
        EXPECT_EQ(section.ErrorText(), c.Error) << c.Name;
        if (section)
        {
            // Only the last case is written, so the sizes for 256 actors can stand here as
            // constants. Address 2047 is in word 1023, the top bit of the last bitmap word, and
            // entry 31 of actor 255 is the table's last two bytes, at 16,514, just before the
            // single byte of code.
            EXPECT_EQ(section->size(), EventScriptHeaderBytes + 256 * 64 + 1);
            EXPECT_EQ(LoadU32Le(section->data() + 124), 1u << 31);
            EXPECT_EQ(LoadU16Le(section->data() + 132 + 2 * (32 * 255 + 31)), 0xFFFF);
        }
    }
}

FEventScripts ScriptsOf(FBytes bytecode, std::uint32_t actors = 1)
{
    FBytes section = Header(actors);
    section.insert(section.end(), bytecode.begin(), bytecode.end());
    TResult<FEventScripts> parsed = ParseEventScripts(section);
    // The function returns a value, which rules out the fatal ASSERT form, so a failed parse is
    // reported here and does not stop the helper.
    EXPECT_TRUE(parsed);
    return std::move(parsed).Value();
}

TEST(EventScriptsTest, HasEntry)
{
    struct FCase
    {
        const char* Name;
        FBytes Bytecode;
        std::int32_t Actor;
        std::int32_t Entry;
        std::uint16_t Offset; // stored at that place
        bool Used;
    };
    // A zero offset normally marks an unused place. The exception is entry 0 of actor 0, which is
    // used at offset 0 as long as the bytecode is not empty and does not begin with the entrance
    // table mark 0xFF. Actor and entry numbers outside the table answer false.
    const FCase cases[] = {
        {"actor 0 entry 0 at offset 0", {0x00}, 0, 0, 0, true},
        {"actor 0 entry 0 behind an entrance table", {0xFF, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, false},
        {"actor 0 entry 0 of an empty bytecode", {}, 0, 0, 0, false},
        {"actor 1 entry 0 at offset 0", {0x00}, 1, 0, 0, false},
        {"actor 0 entry 1 at offset 0", {0x00}, 0, 1, 0, false},
        {"an entry behind a table", {0xFF, 0x00}, 0, 0, 1, true},
        {"entry 31", {0x00, 0x00}, 1, 31, 1, true},
        {"an actor past the table", {0x00}, 2, 0, 0, false},
        {"a negative actor", {0x00}, -1, 0, 0, false},
        {"entry 32", {0x00}, 0, 32, 0, false},
    };
    for (const FCase& c : cases)
    {
        FEventScripts scripts = ScriptsOf(c.Bytecode, 2);
        // The cases with an actor or entry outside the table keep Offset at 0, so they skip this
        // indexing, which would reach past the arrays. The other zero cases need no write, as the
        // helper's table is all zeros.
        if (c.Offset != 0)
            scripts.Entries[static_cast<std::size_t>(c.Actor)][static_cast<std::size_t>(c.Entry)] = c.Offset;
        EXPECT_EQ(scripts.HasEntry(c.Actor, c.Entry), c.Used) << c.Name;
    }
}

TEST(EventScriptsTest, AppendingCodeStopsAtSixteenBitOffsets)
{
    // Sixteen bytes short of the 65,536 that 16-bit offsets can address. Seventeen more would end
    // at 65,537 and are refused, with length and buffer left as they were.
    FEventScripts scripts = ScriptsOf(FBytes(65520, 0x0E));
    const FBytes seventeen(17, 0x0F);
    EXPECT_FALSE(scripts.AppendCode(seventeen));
    EXPECT_EQ(scripts.Length, 65520u);
    EXPECT_EQ(scripts.Bytecode.size(), 65520u + EventScriptTailBytes);

    const FBytes sixteen(16, 0x0F);
    // The result is the offset where the appended code starts, which is the old length. The new
    // bytes go in before the zero tail, not after it.
    EXPECT_EQ(scripts.AppendCode(sixteen), std::optional<std::uint16_t>(65520));
    EXPECT_EQ(scripts.Length, 65536u);
    ASSERT_EQ(scripts.Bytecode.size(), 65536u + EventScriptTailBytes);
    EXPECT_EQ(scripts.Bytecode[65519], 0x0E);
    EXPECT_EQ(scripts.Bytecode[65520], 0x0F);
    EXPECT_EQ(scripts.Bytecode[65535], 0x0F);
    EXPECT_EQ(scripts.Bytecode.back(), 0);
    EXPECT_FALSE(scripts.AppendCode(FBytes(1, 0)));
    // Even nothing: its start, 65,536, has no 16-bit offset.
    EXPECT_FALSE(scripts.AppendCode({}));
}

TEST(EventScriptsTest, PatchesLandOnlyWhereTheExpectedBytesStand)
{
    struct FCase
    {
        const char* Name;
        std::uint64_t Offset;
        FBytes Expected;
        FBytes Replacement;
        bool Patched;
    };
    // The expected bytes must lie wholly within the bytecode, whose length here is 5. An empty run
    // at 5 passes and one at 6 does not. For the largest 64-bit offset, adding the run's length of
    // 1 wraps to 0, so a bounds check on that sum alone would let it through.
    const FCase cases[] = {
        {"a match", 1, {2, 3}, {8, 9}, true},
        {"one byte differs", 1, {2, 4}, {8, 9}, false},
        {"lengths differ", 1, {2, 3}, {8}, false},
        {"the run reaches the end", 3, {4, 5}, {8, 9}, true},
        {"one past the end", 4, {5, 0}, {8, 9}, false}, // the zero tail is not bytecode
        {"offset past the end", 6, {}, {}, false},
        {"empty runs at the end", 5, {}, {}, true},
        {"an offset that wraps", ~std::uint64_t{0}, {1}, {8}, false},
    };
    for (const FCase& c : cases)
    {
        FEventScripts scripts = ScriptsOf({1, 2, 3, 4, 5});
        const FBytes before = scripts.Bytecode;
        EXPECT_EQ(PatchExpectedBytes(scripts, c.Offset, c.Expected, c.Replacement), c.Patched) << c.Name;
        FBytes after = before;
        // The offset is used for iterator arithmetic only when a patch is expected, since the
        // refused cases include offsets far outside the buffer.
        if (c.Patched)
            std::copy(c.Replacement.begin(), c.Replacement.end(),
                      after.begin() + static_cast<std::ptrdiff_t>(c.Offset));
        // Comparing the whole buffer shows that a refused patch writes nothing, and that an
        // accepted one leaves its neighbours and the tail alone.
        EXPECT_EQ(scripts.Bytecode, after) << c.Name;
    }
}

TEST(EventScriptsTest, ReadingEntrances)
{
    struct FCase
    {
        const char* Name;
        FBytes Bytecode;
        std::int64_t Entrance;
        std::optional<FFieldEntrance> Record;
    };
    // Record n starts at 1 + 7 * n and holds two signed 16-bit little-endian numbers and three
    // single bytes: F0 FF reads as -16 and 00 80 as -32768. The second record ends at byte 14, so
    // record 2 would start at 15, the length.
    const FBytes two = {0xFF, 0x10, 0x00, 0xF0, 0xFF, 1, 2, 3, 0x00, 0x80, 0xFF, 0x7F, 3, 255, 255};
    // For entrance 2^62 the product with 7 is past the signed 64-bit range, so the index has to be
    // refused without trusting that product. With seven bytes the record lacks its last one, and
    // the zero tail behind it must not fill the gap.
    const FCase cases[] = {
        {"entrance 0", two, 0, FFieldEntrance{16, -16, 1, 2, 3}},
        {"entrance 1", two, 1, FFieldEntrance{-32768, 32767, 3, 255, 255}},
        {"entrance 2 is past the bytecode", two, 2, std::nullopt},
        {"a negative entrance", two, -1, std::nullopt},
        {"a huge entrance", two, std::int64_t{1} << 62, std::nullopt},
        {"eight bytes hold entrance 0", {0xFF, 1, 0, 2, 0, 3, 4, 5}, 0, FFieldEntrance{1, 2, 3, 4, 5}},
        {"seven bytes do not", {0xFF, 1, 0, 2, 0, 3, 4}, 0, std::nullopt},
        {"no table mark", {0x00, 1, 0, 2, 0, 3, 4, 5}, 0, std::nullopt},
        {"an empty bytecode", {}, 0, std::nullopt},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ReadFieldEntrance(ScriptsOf(c.Bytecode), c.Entrance), c.Record) << c.Name;
}

TEST(EventScriptsTest, LabelsAreFoundByTheirWholeName)
{
    // "door" stands twice and the first one, 0x10, is found. Neither a prefix nor a different case
    // matches, and an empty name finds the label whose name is empty, not the first in the list.
    const std::vector<FMapSourceLabel> labels = {{"door", 0x10}, {"door2", 0x20}, {"door", 0x30}, {"", 0x40}};
    EXPECT_EQ(FindLabelOffset(labels, "door"), std::optional<std::uint16_t>(0x10));
    EXPECT_EQ(FindLabelOffset(labels, "door2"), std::optional<std::uint16_t>(0x20));
    EXPECT_EQ(FindLabelOffset(labels, ""), std::optional<std::uint16_t>(0x40));
    EXPECT_EQ(FindLabelOffset(labels, "doo"), std::nullopt);
    EXPECT_EQ(FindLabelOffset(labels, "Door"), std::nullopt);
    EXPECT_EQ(FindLabelOffset({}, "door"), std::nullopt);
}

} // namespace
} // namespace Varnoth
