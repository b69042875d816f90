/*
 * Builds Field programs with chosen movie cue sets in them and checks that reading gives back
 * exactly those sets, or a single error text in their place. A test lists sets as slots, SetSlots
 * puts the ends around them, CueProgram writes them at the cue position, CueDisc puts the program
 * on a disc, and ReadFrom opens that disc and reads it. Tests of the word format and of the
 * catalogue row skip the disc and hand the program's bytes to BuildFieldMovieCues. The loader is
 * run on the same discs, so both ways in are held to the same texts and cues.
 */
#include "core/fielddraw/FieldMovieCues.h"

#include "tests/support/field/FieldProgramWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The USA discs' cue position; the drawing row names the same Field program (file 14).
constexpr std::uint64_t CueAt = 0x3E570;

// The dereference relies on the drawing catalogue having a row for this release. The programs for
// disc 2 and the undubbed discs are built from this row too.
const FFieldDrawingRow& DrawingRow()
{
    return *BuiltInFieldDrawingCatalogue().Find(EDiscIdentity::UsaDisc1);
}

// One 4-byte slot of the cue data: a frame word and a cue word.
struct FSlot
{
    // Wider than the 16-bit word it is written as, so that a case can give an end as -1 and a cue
    // as 0xFFFE. Only -1, which is 0xFFFF in the program, ends a set.
    std::int32_t Frame = 0;
    std::int32_t Word = 0;
};

// A set's end; its second word is never read.
constexpr FSlot End{-1, 0x1234};

// The slots written from the cue position on; the program ends right after them, or at `size` when given
// (shorter cuts the slots, longer keeps the pattern after them).
Support::FFieldProgramWriter CueProgram(const std::vector<FSlot>& slots,
                                        std::optional<std::uint64_t> size = std::nullopt)
{
    const std::uint64_t written = CueAt + 4 * slots.size();
    // Sized for all the slots even when `size` is smaller, because the slots are written before
    // the cut. One end with a size of CueAt + 2 gets CueAt + 4 bytes, then loses the last two and
    // keeps just the frame word.
    Support::FFieldProgramWriter program(DrawingRow(), std::max(written, size.value_or(written)));
    for (std::size_t k = 0; k < slots.size(); ++k)
    {
        program.Put16(CueAt + 4 * k, slots[k].Frame);
        program.Put16(CueAt + 4 * k + 2, slots[k].Word);
    }
    // This has to follow the writes: cutting first would leave Put16 writing slots past the
    // program's end.
    if (size)
        program.Bytes().resize(*size);
    return program;
}

// The slots of the leading end and then each set's cues and end.
std::vector<FSlot> SetSlots(const std::vector<std::vector<FSlot>>& sets)
{
    std::vector<FSlot> slots = {End};
    for (const std::vector<FSlot>& set : sets)
    {
        // An empty set adds nothing here and only its end below, so two ends in a row stand for a
        // set without cues. Ten sets of one cue make 1 + 10 x 2 = 21 slots.
        slots.insert(slots.end(), set.begin(), set.end());
        slots.push_back(End);
    }
    return slots;
}

// Ten sets of one cue each: set s holds frame 100 + s, word s.
std::vector<std::vector<FSlot>> TenSingleSets()
{
    // A set's number can be read off its cue's frame, which shows a shifted or skipped set at
    // once. Words 0 to 9 lie in the low byte, so each of these cues has channel 0.
    std::vector<std::vector<FSlot>> sets;
    for (std::int32_t s = 0; s < 10; ++s)
        sets.push_back({{100 + s, s}});
    return sets;
}

Support::FGameDiscBuilder CueDisc(const Support::FFieldProgramWriter& program)
{
    return Support::MakeFieldDrawingDisc(program, Support::FFieldKernelTables{});
}

// A disc that does not open comes back as its own error, so it fails the caller's text comparison.
// The opened disc is gone when this returns, so the cues handed back must not refer to it.
TResult<FFieldMovieCues>
ReadFrom(const Support::FGameDiscBuilder& builder, EDiscIdentity identity = EDiscIdentity::UsaDisc1,
         const FFieldMovieCuesCatalogue& catalogue = BuiltInFieldMovieCuesCatalogue())
{
    TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
    if (!disc)
        return disc.Error();
    return ReadFieldMovieCues(disc->Disc, disc->Index, identity, catalogue);
}

// Copies the view into a vector because std::span has no equality operator for EXPECT_EQ to use.
std::vector<FFieldMovieCue> Cues(const IFieldMovieCues& cues, std::int32_t set)
{
    const std::span<const FFieldMovieCue> view = cues.CueSet(set);
    return {view.begin(), view.end()};
}

TEST(FieldMovieCuesTest, TheBuiltInRowsAreTheUsaDiscs)
{
    const FFieldMovieCuesCatalogue& catalogue = BuiltInFieldMovieCuesCatalogue();
    ASSERT_EQ(catalogue.Rows.size(), 2u);
    // The final 10 is the number of the last set when the leading end counts as set 0, so callers
    // see ten sets, numbered 0 to 9.
    EXPECT_EQ(catalogue.Rows[0], (FFieldMovieCuesRow{EDiscIdentity::UsaDisc1, 14, 0x3E570, 10}));
    EXPECT_EQ(catalogue.Rows[1], (FFieldMovieCuesRow{EDiscIdentity::UsaDisc2, 14, 0x3E570, 10}));

    // Rows are compared by address: Find must hand out the catalogue's own row. An undubbed disc
    // shares the row of the USA disc with the same number, and a release without a row gives null.
    struct FFindCase
    {
        EDiscIdentity Identity;
        const FFieldMovieCuesRow* Row;
    };
    const std::vector<FFindCase> cases = {
        {EDiscIdentity::UsaDisc1, &catalogue.Rows[0]},
        {EDiscIdentity::UsaDisc2, &catalogue.Rows[1]},
        {EDiscIdentity::UsaUndubDisc1, &catalogue.Rows[0]},
        {EDiscIdentity::UsaUndubDisc2, &catalogue.Rows[1]},
        {EDiscIdentity::JpnDisc1, nullptr},
        {EDiscIdentity::JpnDisc2, nullptr},
        {static_cast<EDiscIdentity>(200), nullptr},
    };
    for (const FFindCase& test : cases)
        EXPECT_EQ(catalogue.Find(test.Identity), test.Row) << static_cast<int>(test.Identity);
}

// Runs each case through ReadFieldMovieCues and through a loader made with the same catalogue, and
// expects the same text from both. An end needs all four of its bytes in the program, although its
// second word is not read.
TEST(FieldMovieCuesTest, AFaultReplacesTheWholeRead)
{
    // 21 slots make 84 bytes from the cue position. Counting back from here, 3 leaves one byte of
    // the last end and 2 leaves its frame word; 8 stops after the ninth set's end, and 6 leaves
    // the tenth set's cue with its frame word only.
    const std::uint64_t whole = CueAt + 4 * SetSlots(TenSingleSets()).size();
    // The inner function captures by copy, since it runs in the loop below, long after this call's
    // parameters are gone.
    const auto withProgram = [](std::vector<FSlot> slots, std::optional<std::uint64_t> size = std::nullopt)
    { return [slots, size] { return CueDisc(CueProgram(slots, size)); }; };
    // Puts a cue where the leading end belongs. The sets behind it are whole, so only the check of
    // the first slot can fail.
    std::vector<FSlot> cueFirst = SetSlots(TenSingleSets());
    cueFirst.insert(cueFirst.begin(), FSlot{5, 0x0780});
    FFieldMovieCuesRow otherFile = BuiltInFieldMovieCuesCatalogue().Rows[0];
    otherFile.FieldProgramFile = 15;
    // Needs a name of its own, as the case below keeps a pointer to it until the loop has run.
    const FFieldMovieCuesCatalogue otherFileCatalogue{{otherFile}};

    struct FReadCase
    {
        const char* Name;
        std::function<Support::FGameDiscBuilder()> Disc;
        EDiscIdentity Identity;
        std::string Error;
        const FFieldMovieCuesCatalogue* Catalogue = &BuiltInFieldMovieCuesCatalogue();
    };
    const std::string endsInside = "the Field program ends inside its movie cues";
    const std::string noLeadingEnd = "the Field program's movie cues do not start with the end of a set";
    const std::vector<FReadCase> cases = {
        {"ten sets ending with the program", withProgram(SetSlots(TenSingleSets())), EDiscIdentity::UsaDisc1,
         ""},
        {"an undubbed disc", withProgram(SetSlots(TenSingleSets())), EDiscIdentity::UsaUndubDisc1, ""},
        {"a Japanese disc", withProgram(SetSlots(TenSingleSets())), EDiscIdentity::JpnDisc1,
         "no movie cues are known for this release"},
        {"an unknown release", withProgram(SetSlots(TenSingleSets())), static_cast<EDiscIdentity>(9),
         "no movie cues are known for this release"},
        {"no Field program", [] { return Support::FGameDiscBuilder(); }, EDiscIdentity::UsaDisc1,
         "the disc lacks the Field program"},
        {"an empty Field program record",
         []
         {
             // The index has a record for the file, but an empty one, which must read the same as
             // no file at all.
             Support::FGameDiscBuilder disc;
             disc.SetIndexRecord(1, 14, FDiscFileRecord{40, 0});
             return disc;
         },
         EDiscIdentity::UsaDisc1, "the disc lacks the Field program"},
        {"a row naming a file the disc lacks", withProgram(SetSlots(TenSingleSets())),
         EDiscIdentity::UsaDisc1, "the disc lacks the Field program", &otherFileCatalogue},
        // The packed size 0x7FFFFFFF: the unpacker's own fault.
        {"a Field program that is no LZSS stream",
         []
         {
             Support::FGameDiscBuilder disc;
             disc.AddIndexedFile(1, 14, FBytes{0xFF, 0xFF, 0xFF, 0x7F});
             return disc;
         },
         EDiscIdentity::UsaDisc1, "LZSS stream claims 2147483647 bytes, more than the console's RAM"},
        {"a program ending at the cue position", withProgram({}, CueAt), EDiscIdentity::UsaDisc1, endsInside},
        {"a program ending before the cue position", withProgram({}, CueAt - 100), EDiscIdentity::UsaDisc1,
         endsInside},
        {"a program holding the leading end's frame word only", withProgram({End}, CueAt + 2),
         EDiscIdentity::UsaDisc1, endsInside},
        {"a program ending one byte into the last end", withProgram(SetSlots(TenSingleSets()), whole - 3),
         EDiscIdentity::UsaDisc1, endsInside},
        {"a program ending after the last end's frame word",
         withProgram(SetSlots(TenSingleSets()), whole - 2), EDiscIdentity::UsaDisc1, endsInside},
        {"a program ending after nine sets", withProgram(SetSlots(TenSingleSets()), whole - 8),
         EDiscIdentity::UsaDisc1, endsInside},
        {"a program ending inside a cue", withProgram(SetSlots(TenSingleSets()), whole - 6),
         EDiscIdentity::UsaDisc1, endsInside},
        {"a cue before the first end", withProgram(cueFirst), EDiscIdentity::UsaDisc1, noLeadingEnd},
        // The pattern's word at the cue position, 0x3E570 / 2 + 1 = 0x1F2B9, is 0xF2B9 in 16 bits.
        {"no end at the cue position", withProgram({}, CueAt + 64), EDiscIdentity::UsaDisc1, noLeadingEnd},
    };
    for (const FReadCase& test : cases)
    {
        const Support::FGameDiscBuilder builder = test.Disc();
        EXPECT_EQ(ReadFrom(builder, test.Identity, *test.Catalogue).ErrorText(), test.Error) << test.Name;
        // The disc itself must open in each case, including those that expect an error: the fault
        // belongs to the read, not to the opening. An assertion is used because the disc is
        // dereferenced below.
        TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
        ASSERT_TRUE(disc) << test.Name << ": " << disc.ErrorText();
        const auto load = MakeFieldMovieCuesLoader(*test.Catalogue);
        const TResult<std::unique_ptr<IFieldMovieCues>> loaded = load(disc->Disc, disc->Index, test.Identity);
        EXPECT_EQ(loaded.ErrorText(), test.Error) << test.Name << " (loader)";
        // A failed load has no pointer to look at; a successful one must not hold null.
        if (loaded)
        {
            EXPECT_NE(loaded->get(), nullptr) << test.Name;
        }
    }
}

// Set 0 is the one after the leading end. The sets left as TenSingleSets made them check that the
// unusual ones around them do not move the numbering.
TEST(FieldMovieCuesTest, TheSetsAfterTheLeadingEndAreTheMovies)
{
    std::vector<std::vector<FSlot>> sets = TenSingleSets();
    sets[0] = {{5, 0x0780}, {0xFFFE, 0x0100}}; // a frame word of 0xFFFE is a cue's
    // Leaves two ends in a row. The empty set must keep its number, or set 2 would be found at 1.
    sets[1] = {};
    sets[2] = {{7, 0xFFFF}}; // a cue word of -1 does not end the set
    sets[9] = {{0, 0x0E00}, {1, 0x00FF}};
    std::vector<FSlot> slots = SetSlots(sets);
    // Past the tenth set's end the read stops: a cue with no end after it is left alone.
    slots.push_back({1, 1});

    const TResult<FFieldMovieCues> cues = ReadFrom(CueDisc(CueProgram(slots)));
    ASSERT_TRUE(cues) << cues.ErrorText();
    ASSERT_EQ(cues->SetCount(), 10u);

    // Value is w's low byte, Channel (w >> 7) AND 0x0E.
    const std::vector<std::vector<FFieldMovieCue>> expected = {
        {{5, 0x80, 0, 14}, {0xFFFE, 0x00, 0, 2}},
        {},
        {{7, 0xFF, 0, 14}},
        {{103, 3, 0, 0}},
        {{104, 4, 0, 0}},
        {{105, 5, 0, 0}},
        {{106, 6, 0, 0}},
        {{107, 7, 0, 0}},
        {{108, 8, 0, 0}},
        {{0, 0x00, 0, 12}, {1, 0xFF, 0, 0}},
    };
    for (std::int32_t s = 0; s < 10; ++s)
        EXPECT_EQ(Cues(*cues, s), expected[static_cast<std::size_t>(s)]) << "set " << s;
    // A number outside the sets gives an empty view and no fault, so a caller cannot tell it from
    // a set without cues, such as set 1, by the view alone.
    for (const std::int32_t outside :
         {10, 11, -1, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()})
        EXPECT_TRUE(cues->CueSet(outside).empty()) << outside;
}

// Each word becomes one cue of set 0, with its place in the list as the frame, so a dropped or
// swapped cue shows up as a wrong frame.
TEST(FieldMovieCuesTest, TheCueWordGivesTheEffectAndTheChannel)
{
    struct FWordCase
    {
        std::uint16_t Word;
        std::uint8_t Value;
        // Masking with 0x0E after the shift drops bit 7 and everything from bit 11 up: 0x0E00
        // gives 0x1C, then 0x0C, which is 12, and 0xF8FF gives 0x1F1, then 0.
        std::int32_t Channel;
    };
    // Channel: bits 8 to 10 of w as 2, 4 and 8; bit 7 and bits 11 on are not the channel's.
    const std::vector<FWordCase> cases = {
        {0x0000, 0x00, 0},  {0x0780, 0x80, 14}, // 0x0780 >> 7 = 0x0F
        {0x0080, 0x80, 0},  {0x0100, 0x00, 2},  {0x0200, 0x00, 4},
        {0x0400, 0x00, 8},  {0x0800, 0x00, 0},  {0x0E00, 0x00, 12}, // 0x0E00 >> 7 = 0x1C
        {0xF8FF, 0xFF, 0},                                          // 0xF8FF >> 7 = 0x1F1
        {0xFFFF, 0xFF, 14},
    };
    std::vector<FSlot> set;
    for (std::size_t k = 0; k < cases.size(); ++k)
        set.push_back({static_cast<std::int32_t>(k), cases[k].Word});
    // The built-in row reads ten sets, so the nine unused ones must still be there with their
    // ends, or the read would run off the program.
    std::vector<std::vector<FSlot>> sets(10);
    sets[0] = set;
    const Support::FFieldProgramWriter program = CueProgram(SetSlots(sets));

    // Takes the program's bytes directly, and by the row of disc 2, which has the same position
    // and last set as disc 1's.
    const TResult<FFieldMovieCues> cues = BuildFieldMovieCues(program.Bytes(), EDiscIdentity::UsaDisc2);
    ASSERT_TRUE(cues) << cues.ErrorText();
    const std::span<const FFieldMovieCue> read = cues->CueSet(0);
    ASSERT_EQ(read.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k)
        EXPECT_EQ(read[k],
                  (FFieldMovieCue{static_cast<std::uint16_t>(k), cases[k].Value, 0, cases[k].Channel}))
            << std::hex << cases[k].Word;
}

// The twelve bytes are three slots, at 0, 4 and 8. The row alone decides which slot must be the
// leading end and how many more ends are needed after it.
TEST(FieldMovieCuesTest, TheRowPlacesAndCountsTheSets)
{
    // Two ends, then a cue at 8 with no end after it.
    const FBytes program = {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0x03, 0x00, 0x80, 0x07};
    struct FRowCase
    {
        const char* Name;
        // Near the top of the range the bounds check must not wrap: the largest value less 1, plus
        // a slot's 4 bytes, comes to 2 in 64 bits, which would seem to lie inside the 12-byte
        // program.
        std::uint64_t Position;
        // 0 asks for the leading end alone. With 2 the first set ends at slot 4, but the cue at 8
        // has no end after it, so the whole read fails, the good set included.
        std::uint64_t LastSet;
        std::string Error;
        std::size_t Sets = 0;
    };
    const std::vector<FRowCase> cases = {
        {"the leading end only", 0, 0, "", 0},
        {"one empty set after it", 0, 1, "", 1},
        {"a set the program does not end", 0, 2, "the Field program ends inside its movie cues"},
        {"the second end as the leading one", 4, 0, "", 0},
        {"a cue at the position", 8, 0, "the Field program's movie cues do not start with the end of a set"},
        {"a position at the program's end", 12, 0, "the Field program ends inside its movie cues"},
        {"a position past it", 13, 0, "the Field program ends inside its movie cues"},
        {"a position at the top of the range", std::numeric_limits<std::uint64_t>::max() - 1, 0,
         "the Field program ends inside its movie cues"},
        {"a last set past any program", 0, std::numeric_limits<std::uint64_t>::max(),
         "the Field program ends inside its movie cues"},
    };
    for (const FRowCase& test : cases)
    {
        const FFieldMovieCuesCatalogue catalogue{
            {{EDiscIdentity::UsaDisc1, 14, test.Position, test.LastSet}}};
        const TResult<FFieldMovieCues> cues =
            BuildFieldMovieCues(program, EDiscIdentity::UsaDisc1, catalogue);
        EXPECT_EQ(cues.ErrorText(), test.Error) << test.Name;
        // The count exists only after a successful read, so the failing cases leave Sets at its
        // default.
        if (cues)
        {
            EXPECT_EQ(cues->SetCount(), test.Sets) << test.Name;
        }
    }
}

// Covers the loader's two forms, with the built-in catalogue and with one passed in. The first
// load is for an undubbed disc 2, which finds its row through USA disc 2.
TEST(FieldMovieCuesTest, TheConsoleLoaderHandsOverTheCues)
{
    TResult<Support::FOpenedGameDisc> disc =
        Support::OpenGameDisc(CueDisc(CueProgram(SetSlots(TenSingleSets()))));
    ASSERT_TRUE(disc) << disc.ErrorText();

    const auto load = MakeFieldMovieCuesLoader();
    TResult<std::unique_ptr<IFieldMovieCues>> loaded =
        load(disc->Disc, disc->Index, EDiscIdentity::UsaUndubDisc2);
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    ASSERT_NE(loaded->get(), nullptr);
    EXPECT_EQ(Cues(**loaded, 0), (std::vector<FFieldMovieCue>{{100, 0, 0, 0}}));
    EXPECT_EQ(Cues(**loaded, 9), (std::vector<FFieldMovieCue>{{109, 9, 0, 0}}));
    EXPECT_TRUE((*loaded)->CueSet(10).empty());

    // The loader reads through the catalogue it was made with: a row whose last set is 3.
    const FFieldMovieCuesCatalogue threeSets{{{EDiscIdentity::UsaDisc1, 14, CueAt, 3}}};
    TResult<std::unique_ptr<IFieldMovieCues>> three =
        MakeFieldMovieCuesLoader(threeSets)(disc->Disc, disc->Index, EDiscIdentity::UsaDisc1);
    ASSERT_TRUE(three) << three.ErrorText();
    // Sets 0 to 2 are read, so the last has frame 102. The program does hold a fourth set, with
    // frame 103, but the row stops before it and set 3 comes back empty.
    EXPECT_EQ(Cues(**three, 2), (std::vector<FFieldMovieCue>{{102, 2, 0, 0}}));
    EXPECT_TRUE((*three)->CueSet(3).empty());
}

} // namespace
} // namespace Varnoth
