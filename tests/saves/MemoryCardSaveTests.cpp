/*
 * Checks the 7,936-byte save block: how a game record is laid out in it, what loading gives back,
 * and how one block serves two readers. The first 7,004 bytes hold the game, and an optional
 * extension follows with text settings, party order and patches. Some saves hold a changed game
 * for the console, and the patches turn it back into the real one when ResolveSaveBytes applies
 * them. Build and Load wrap the code under test with a fixed glyph map and defaults. Blocks edited
 * by hand are sealed again so that their checksum holds.
 */
#include "core/state/ClearSaveState.h"
#include "core/state/GameState.h"
#include "core/saves/MemoryCardSave.h"
#include "core/text/MessageTable.h"
#include "tests/support/state/PartyFixtures.h"
#include "tests/support/saves/SaveBlockFixtures.h"
#include "tests/support/state/StateFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
namespace L = StateLayout;

// Takes the record by reference because saving changes it, as SavingBringsTheRecordUpToDate shows;
// a test that needs the earlier state must copy it first.
FMemoryCardSave Build(FGameRecord& record, std::uint8_t slot = 4, std::optional<FSaveStartPoint> start = {})
{
    return BuildMemoryCardSave(record, slot, 0x0001, Support::MakeTestGlyphMap(), Support::TestLeadThreshold,
                               start);
}

// The options stand in another order than in LoadMemoryCardSave: include comes first here and last
// there. Two trailing true values therefore mean include and first.
TResult<FGameRecord> Load(const FMemoryCardSave& save, const FGameRecord& current,
                          const IGearRefresher& gears, bool include = true, bool first = false,
                          bool second = false)
{
    return LoadMemoryCardSave(save, current, gears, Support::MakeTestGlyphMap(), first, second, include);
}

// A view into the state, not a copy: it changes with the record and must not outlive it.
FByteSpan NameField(const FGameState& state, std::uint32_t field)
{
    return state.Record().subspan(L::Names + L::NameBytes * field, L::NameBytes);
}

FBytes Padded(const FBytes& text)
{
    FBytes out = text;
    out.resize(L::NameBytes, 0);
    return out;
}

TEST(SaveBlockCheckTest, RefusesOtherSizesAndABrokenChecksum)
{
    const FMemoryCardSave good = Support::MakeTestSaveBlock();
    FBytes off(good.Bytes().begin(), good.Bytes().end());
    off[SaveBlock::Checksum] = static_cast<std::uint8_t>(off[SaveBlock::Checksum] + 1);
    const FBytes longer = [&]
    {
        FBytes b(good.Bytes().begin(), good.Bytes().end());
        b.resize(8192);
        return b;
    }();

    struct FCase
    {
        std::string_view Name;
        FByteSpan Bytes;
        std::string_view Error;
    };
    const FCase cases[] = {
        {"one byte short", good.Bytes().first(7935), "a save's data is 7936 bytes, not 7935"},
        {"a whole card block", longer, "a save's data is 7936 bytes, not 8192"},
        {"nothing", {}, "a save's data is 7936 bytes, not 0"},
        {"the checksum off by one", off, "its checksum does not hold"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(CheckSaveBlock(c.Bytes).ErrorText(), c.Error) << c.Name;

    const TResult<FMemoryCardSave> checked = CheckSaveBlock(good.Bytes());
    ASSERT_TRUE(checked) << checked.ErrorText();
    EXPECT_EQ(*checked, good);
    // The zero block's sum is zero: it checks.
    EXPECT_TRUE(CheckSaveBlock(FMemoryCardSave().Bytes()));
}

TEST(SaveBlockBuildTest, LaysTheRecordOutAtItsPlaces)
{
    FGameRecord record = Support::MakeSaveRecord();
    const FMemoryCardSave save = Build(record, 9);
    const FByteSpan block = save.Bytes();
    const FByteSpan state = record.State.Record();

    EXPECT_EQ(GetSaveTickCount(save), 123456u);
    EXPECT_EQ(GetSaveSlotByte(save), 9);
    // The character, party and plain ranges, byte for byte.
    EXPECT_TRUE(std::equal(block.begin() + 656, block.begin() + 2460, state.begin() + 625));
    // The gears lie in the gap before this range: 20 rows of 60 bytes take the block from 2,460 to
    // 3,660, and 20 of 164 take the state from 2,429 to 5,709.
    EXPECT_TRUE(std::equal(block.begin() + 3660, block.begin() + 3780, state.begin() + 5709));
    EXPECT_TRUE(std::equal(block.begin() + 3780, block.begin() + 4132, state.begin() + 5829));
    // In this last range a state offset is 2,049 more than its block offset (6,181 - 4,132); later
    // tests use the same shift.
    EXPECT_TRUE(std::equal(block.begin() + 4132, block.begin() + 7004, state.begin() + 6181));
    // The seven rows of gear 3.
    const FByteSpan gear = block.subspan(2460 + 60 * 3, 60);
    const FByteSpan stateGear = state.subspan(2429 + 164 * 3, 164);
    EXPECT_TRUE(std::equal(gear.begin(), gear.begin() + 40, stateGear.begin()));
    EXPECT_TRUE(std::equal(gear.begin() + 40, gear.begin() + 48, stateGear.begin() + 92));
    EXPECT_TRUE(std::equal(gear.begin() + 52, gear.begin() + 54, stateGear.begin() + 56));
    EXPECT_EQ(gear[56], stateGear[153]);
    EXPECT_EQ(gear[57], stateGear[116]);
    EXPECT_EQ(gear[58], stateGear[117]);
    // The 53 bytes copied above leave seven of the 60, which must be zero.
    for (const std::size_t zero : {48, 49, 50, 51, 54, 55, 59})
        EXPECT_EQ(gear[zero], 0) << zero;
    // Names as glyph codes ending in code 0.
    const std::vector<std::uint16_t> boris = Support::TestGlyphsOf("BORIS 2");
    EXPECT_TRUE(
        std::equal(block.begin() + 56, block.begin() + 76, Support::GlyphNameField(boris, 0).begin()));
    // Nothing to record: no extension, and the checksum holds.
    EXPECT_TRUE(
        std::all_of(block.begin() + 7004, block.begin() + 7935, [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(CheckSaveBlock(block));
}

TEST(SaveBlockBuildTest, TheSummaryFollowsThePartyOrderAndTheMasks)
{
    struct FCase
    {
        std::string_view Name;
        std::array<std::uint8_t, 3> Slots;
        std::array<std::uint8_t, 4> Order; // packed
        std::uint16_t MaskB;
        FTextCodeOptions Options;
        std::array<std::uint8_t, 3> Codes;
    };
    // In Slots 255 is an empty place, and the first Order byte is a count: {3, 4, 0, 2} lists
    // members 4, 0 and 2. Bit n of a mask stands for member n, so 0x0015 admits 0, 2 and 4, 0x0005
    // drops 4 and 0x0215 adds 9. An order naming members outside the party falls back to slot
    // order.
    const FCase cases[] = {
        {"no order", {0, 2, 4}, {}, 0x0015, {}, {0, 2, 4}},
        {"the player's order", {0, 2, 4}, {3, 4, 0, 2}, 0x0015, {}, {4, 0, 2}},
        {"a member another mask lacks is left out", {0, 2, 4}, {}, 0x0005, {}, {0, 2, 255}},
        {"an empty slot", {0, 255, 4}, {}, 0x0015, {}, {0, 255, 4}},
        {"an order over other members is not used", {0, 2, 4}, {2, 4, 1, 0}, 0x0015, {}, {0, 2, 4}},
        {"member 9 with the first switch shows as 2", {0, 9, 4}, {}, 0x0215, {.A = 1}, {0, 2, 4}},
        {"member 9 without it", {0, 9, 4}, {}, 0x0215, {}, {0, 9, 4}},
    };
    for (const FCase& c : cases)
    {
        FGameRecord record = Support::MakeSaveRecord();
        SetPartySlots(record.State, c.Slots);
        // Mask A admits each member placed in the slots here, so mask B alone decides who is left
        // out.
        SetMemberMaskA(record.State, 0x0215);
        SetMemberMaskB(record.State, c.MaskB);
        record.PartyOrder = FPartyOrder::Parse(c.Order);
        record.TextCodeOptions = c.Options;
        const FMemoryCardSave save = Build(record);
        const FByteSpan block = save.Bytes();
        for (std::size_t k = 0; k < 3; ++k)
        {
            EXPECT_EQ(block[28 + k], c.Codes[k]) << c.Name << " position " << k;
            // Just the code is replaced: a 2 shown for member 9 still carries member 9's numbers,
            // so the comparison goes back to 9.
            const std::uint8_t member = c.Codes[k] == 2 && c.Slots[1] == 9 ? 9 : c.Codes[k];
            if (member == 255)
            {
                EXPECT_EQ(LoadU16Le(block.data() + 4 + 2 * k), 0) << c.Name;
                EXPECT_EQ(block[22 + k], 0) << c.Name;
                continue;
            }
            const FByteSpan character = Support::CharacterRecordOf(record.State, member);
            // Each value is stored for all three positions before the next begins: position 2 has
            // its first word at 8, its second at 14 and its first single byte at 18.
            EXPECT_EQ(LoadU16Le(block.data() + 4 + 2 * k), LoadU16Le(character.data() + 76)) << c.Name;
            EXPECT_EQ(LoadU16Le(block.data() + 10 + 2 * k), LoadU16Le(character.data() + 78)) << c.Name;
            EXPECT_EQ(block[16 + k], character[80]) << c.Name;
            EXPECT_EQ(block[19 + k], character[82]) << c.Name;
            EXPECT_EQ(block[22 + k], character[98]) << c.Name;
            EXPECT_EQ(block[25 + k], character[99]) << c.Name;
        }
        EXPECT_TRUE(
            std::all_of(block.begin() + 31, block.begin() + 35, [](std::uint8_t b) { return b == 0; }));
    }
}

TEST(SaveBlockBuildTest, SavingBringsTheRecordUpToDate)
{
    FGameRecord record = Support::MakeSaveRecord();
    // Twelve one-byte digits: the block holds ten. A name with a character the map lacks (the '*').
    const FBytes digits = Support::TestNameTextOf("012345678901");
    std::copy(digits.begin(), digits.begin() + 12, record.State.Record().begin() + L::Names + 20 * 3);
    FBytes starred = Support::TestNameTextOf("BO");
    starred.push_back('*');
    starred.resize(20, 0);
    std::copy(starred.begin(), starred.end(), record.State.Record().begin() + L::Names + 20 * 4);

    const FMemoryCardSave save = Build(record);
    // These words reach the block only if they are written to the state before it is copied: state
    // offset 9,001 is block offset 6,952, inside the copied range.
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(LoadU16Le(record.State.Record().data() + 9001 + 2 * i), 0x1100 + i);
    EXPECT_EQ(LoadU16Le(record.State.Record().data() + 6617), 0x0001);
    // The cut name goes back into the record too, so the record equals what a load gives.
    EXPECT_EQ(FBytes(NameField(record.State, 3).begin(), NameField(record.State, 3).end()),
              Padded(Support::TestNameTextOf("0123456789")));
    // The name that cannot come back keeps its text; its block field ends at the missing glyph.
    EXPECT_EQ(FBytes(NameField(record.State, 4).begin(), NameField(record.State, 4).end()), starred);
    std::vector<std::uint16_t> codes = Support::TestGlyphsOf("BO");
    // 0x8000 stands in the field for the character without a glyph and ends the name. It is the
    // 32768 of the error below: such a block can be built but not loaded.
    codes.push_back(0x8000);
    const FBytes field = Support::GlyphNameField(codes, 0);
    EXPECT_TRUE(std::equal(field.begin(), field.end(), save.Bytes().begin() + 36 + 20 * 4));

    Support::FRecordingGearRefresher gears;
    EXPECT_EQ(Load(save, record, gears).ErrorText(), "a name uses glyph 32768, which the glyph map lacks");
}

TEST(SaveBlockLoadTest, BuildThenLoadGivesTheRecordBack)
{
    FGameRecord record = Support::MakeSaveRecord();
    record.TextMode = TextModeExpansion;
    record.TextName = "Far Shore";
    record.PartyOrder = FPartyOrder::Parse({3, 4, 2, 0});
    record.TextCodeOptions = {.A = 1, .D = 1};
    record.ExtensionKind = ExtensionNewGamePlus;
    const FMemoryCardSave save = Build(record, 14);
    EXPECT_TRUE(HasSaveExtension(save));
    // The options are packed as bits: .A gives 1 and .D gives 8, together 9. The next byte is the
    // party order's count, 3.
    EXPECT_EQ(save.Bytes()[7929], 9);
    EXPECT_EQ(save.Bytes()[7930], 3);

    Support::FRecordingGearRefresher gears;
    const TResult<FGameRecord> loaded = Load(save, record, gears);
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    // Whole equality works because Build has already put the record into the form a load gives,
    // and because the record itself supplies what the block does not carry.
    EXPECT_EQ(*loaded, record);

    // Over a fresh record the saved parts come back too.
    FGameRecord fresh;
    // A fresh record has nothing to add, so the test compares parts the block does carry; a gear,
    // for one, keeps 60 of its 164 bytes there.
    const TResult<FGameRecord> again = Load(save, fresh, gears);
    ASSERT_TRUE(again) << again.ErrorText();
    EXPECT_EQ(again->ScriptWords, record.ScriptWords);
    EXPECT_EQ(again->TickCounter, 123456);
    EXPECT_EQ(again->PartyOrder, record.PartyOrder);
    EXPECT_EQ(FBytes(NameField(again->State, 1).begin(), NameField(again->State, 1).end()),
              Padded(Support::TestNameTextOf("BORIS 2")));
    EXPECT_TRUE(std::equal(again->State.Record().begin() + 6181, again->State.Record().end(),
                           record.State.Record().begin() + 6181));
}

TEST(SaveBlockLoadTest, TheExtensionsFieldsAndTheirEmptyValues)
{
    Support::FRecordingGearRefresher gears;
    struct FCase
    {
        std::string_view Name;
        Support::FTestSaveExtension Extension;
        bool Include;
        std::uint8_t TextMode;
        std::string TextName;
        std::uint8_t Kind;
    };
    // Without the magic the other fields are ignored. A text mode of 2 takes the name, cut at 64
    // bytes, or a fallback when it is empty; left out, the expansion loads as mode 1 with no name.
    // Other values are mapped to known ones: mode 3 and kind 5 give 0, kind 2 gives 1.
    const FCase cases[] = {
        {"no extension", {.Magic = false, .TextMode = 2, .Kind = 3}, true, 0, "", 0},
        {"an expansion without a name", {.TextMode = 2}, true, 2, "Disc 2 examples", 0},
        {"the same without the expansion", {.TextMode = 2}, false, 1, "", 0},
        {"a named expansion", {.TextMode = 2, .Name = "Far Shore"}, true, 2, "Far Shore", 0},
        {"a name of 64 bytes",
         {.TextMode = 2, .Name = std::string(70, 'x')},
         true,
         2,
         std::string(64, 'x'),
         0},
        {"the unchanged story", {.TextMode = 1, .Name = "ignored"}, true, 1, "", 0},
        {"text mode 3 reads as none", {.TextMode = 3}, true, 0, "", 0},
        {"kind 2 reads as 1", {.Kind = 2}, true, 0, "", 1},
        {"kind 4", {.Kind = 4}, true, 0, "", 4},
        {"kind 5 reads as 0", {.Kind = 5}, true, 0, "", 0},
    };
    for (const FCase& c : cases)
    {
        const FMemoryCardSave save = Support::WithExtension(SealSaveBlock(FMemoryCardSave()), c.Extension);
        // GetSaveExpansionName has no include option, so it still names the expansion when the
        // load leaves it out.
        const bool excluded = !c.Include && c.Extension.Magic && c.Extension.TextMode == 2;
        EXPECT_EQ(GetSaveExpansionName(save), excluded ? std::string("Disc 2 examples") : c.TextName)
            << c.Name;
        const TResult<FGameRecord> loaded = Load(save, FGameRecord(), gears, c.Include);
        ASSERT_TRUE(loaded) << c.Name << ": " << loaded.ErrorText();
        EXPECT_EQ(loaded->TextMode, c.TextMode) << c.Name;
        EXPECT_EQ(loaded->TextName, c.TextName) << c.Name;
        EXPECT_EQ(loaded->ExtensionKind, c.Kind) << c.Name;
        EXPECT_TRUE(loaded->PartyOrder.IsEmpty()) << c.Name;
        EXPECT_EQ(loaded->TextCodeOptions, FTextCodeOptions{}) << c.Name;
    }
    // Order {2, 4, 1, 7} counts two members, so its last byte has no meaning. Of 0xF5 the low bits
    // 1 and 4 give .A and .C; the upper four are dropped.
    const FMemoryCardSave ordered =
        Support::MakeTestSaveBlock({.PartyOrder = {2, 4, 1, 7}, .TextCodeOptions = 0xF5});
    EXPECT_EQ(GetSavePartyOrder(ordered), FPartyOrder::Parse({2, 4, 1, 0}));
    EXPECT_EQ(GetSaveTextCodeOptions(ordered), (FTextCodeOptions{.A = 1, .C = 1}));
}

TEST(SaveBlockLoadTest, GearsAreRefreshedInOrderAndAMissingPartFailsTheLoad)
{
    FGameRecord record = Support::MakeSaveRecord();
    // Byte 117 tells the two sources apart: 7 in the saved gear, 200 in the current one.
    Support::GearRecordOf(record.State, 3)[117] = 7;
    const FMemoryCardSave save = Build(record);
    FGameRecord current = record;
    for (std::int32_t g = 0; g < 20; ++g)
        Support::GearRecordOf(current.State, g)[117] = 200;

    Support::FRecordingGearRefresher gears;
    ASSERT_TRUE(Load(save, current, gears));
    // Twenty gears with four tables each make 80 calls, so gear 3 has calls 12 to 15, in the order
    // A, B, C, E.
    ASSERT_EQ(gears.Calls.size(), 80u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(gears.Calls[4 * 3 + i].Table, "ABCE"[i]);
    // Without the first option the refresh sees the current record's byte; with it the saved one.
    EXPECT_EQ(gears.Calls[4 * 3].Byte117, 200);
    gears.Calls.clear();
    TResult<FGameRecord> early = Load(save, current, gears, true, true);
    ASSERT_TRUE(early);
    EXPECT_EQ(gears.Calls[4 * 3].Byte117, 7);
    // Either way the loaded gear holds the saved row.
    EXPECT_EQ(Support::GearRecordOf(early.Value().State, 3)[117], 7);

    for (const char table : {'A', 'B', 'C', 'E'})
    {
        Support::FRecordingGearRefresher missing;
        missing.Missing = {{table, 7}};
        EXPECT_EQ(Load(save, current, missing).ErrorText(),
                  "the save's gear 7 is built of a part the game lacks")
            << table;
    }
}

TEST(SaveBlockLoadTest, TheSecondOptionRefreshesTheGearsTheirPilotsSitIn)
{
    FGameRecord record = Support::MakeSaveRecord(); // character 0 in gear 0, character 2 in gear 3
    const FMemoryCardSave save = Build(record);
    Support::FRecordingGearRefresher gears;
    // Indexed by gear: an extra refresh is due where the pilot listed for a gear is the character
    // sitting in it.
    gears.Pilots[0] = 0; // character 0 pilots gear 0
    gears.Pilots[3] = 5; // gear 3's pilot is not the character in it
    ASSERT_TRUE(Load(save, record, gears, true, false, true));
    // The usual 80 calls and one more: gear 0 matches, while gear 3 has character 2 in it but
    // pilot 5.
    ASSERT_EQ(gears.Calls.size(), 81u);
    // Byte 117 is copied from the call itself, so this compares just the table and the gear.
    EXPECT_EQ(gears.Calls.back(),
              (Support::FRecordingGearRefresher::FCall{'E', 0, gears.Calls.back().Byte117}));

    gears.Calls.clear();
    gears.Missing = {{'E', 0}}; // the extra refresh's answer is not looked at, but the first one is
    EXPECT_FALSE(Load(save, record, gears, true, false, true));
}

TEST(SavePatchesTest, RunsEndAfterThreeEqualBytesOrAt255)
{
    struct FCase
    {
        std::string_view Name;
        std::vector<std::uint32_t> Differ;
        std::vector<std::pair<std::uint16_t, std::uint8_t>> Records; // offset, length
    };
    std::vector<std::uint32_t> run300;
    for (std::uint32_t i = 0; i < 300; ++i)
        run300.push_back(100 + i);
    // A run goes on over a single equal byte and stops after three: 10, 12 and 14 share one record
    // of 5 bytes, while 10 and 14 alone, with 11 to 13 equal, make two. The length is one byte, so
    // 300 bytes split into 255 and 45, the second from 100 + 255 = 355.
    const FCase cases[] = {
        {"10, 12 and 14 make one run", {10, 12, 14}, {{10, 5}}},
        {"10 and 14 make two", {10, 14}, {{10, 1}, {14, 1}}},
        {"300 bytes split at 255", run300, {{100, 255}, {355, 45}}},
        {"the last byte before the extension", {7003}, {{7003, 1}}},
        {"no difference", {}, {}},
    };
    for (const FCase& c : cases)
    {
        FMemoryCardSave real = Support::MakeTestSaveBlock();
        FMemoryCardSave console = real;
        for (const std::uint32_t at : c.Differ)
            console.Bytes()[at] = static_cast<std::uint8_t>(~real.Bytes()[at]);
        ASSERT_TRUE(RecordSavePatches(console.Bytes(), real.Bytes())) << c.Name;
        ASSERT_EQ(console.Bytes()[7009], c.Records.size()) << c.Name;
        // The count is at 7,009 and records follow from 7,010: a two-byte offset, a length byte,
        // then the real block's bytes, so each takes 3 + length.
        std::size_t at = 7010;
        for (const auto& [offset, length] : c.Records)
        {
            EXPECT_EQ(LoadU16Le(console.Bytes().data() + at), offset) << c.Name;
            EXPECT_EQ(console.Bytes()[at + 2], length) << c.Name;
            EXPECT_TRUE(std::equal(real.Bytes().begin() + offset, real.Bytes().begin() + offset + length,
                                   console.Bytes().begin() + at + 3))
                << c.Name;
            at += 3 + length;
        }
        // Applied, the records give the real block back.
        FMemoryCardSave patched = Support::WithExtension(console, {.Kind = 1});
        for (std::size_t i = 7009; i < at; ++i)
            patched.Bytes()[i] = console.Bytes()[i];
        // Include is false, so it is kind 1 that makes the patches apply.
        const FBytes resolved = ResolveSaveBytes(SealSaveBlock(patched), false);
        EXPECT_TRUE(std::equal(resolved.begin(), resolved.begin() + 7004, real.Bytes().begin())) << c.Name;
    }
}

TEST(SavePatchesTest, PatchesThatDoNotFitLeaveTheConsoleBlockAlone)
{
    const FMemoryCardSave real = Support::MakeTestSaveBlock();
    // Room for records is 7,861 - 7,010 = 851 bytes. 256 records of four bytes need 1,024, and
    // pass the 255 a count byte can hold; alternating bytes up to 7,004 join into runs of about
    // 7,000 bytes.
    for (const auto& [spacing, end] : {std::pair{4u, 1024u}, std::pair{2u, 7004u}})
    {
        // Every fourth byte: 256 records of one byte. Every second byte: runs whose bytes pass 7,861.
        FMemoryCardSave console = real;
        for (std::uint32_t i = 0; i < end; i += spacing)
            console.Bytes()[i] = static_cast<std::uint8_t>(~real.Bytes()[i]);
        const FMemoryCardSave before = console;
        EXPECT_FALSE(RecordSavePatches(console.Bytes(), real.Bytes())) << spacing;
        // A refusal must leave the block untouched, with no half-written records.
        EXPECT_EQ(console, before) << spacing;
    }
}

TEST(SavePatchesTest, ResolvingAppliesPatchesOnlyWhenTheyApplyAndAreWhole)
{
    const Support::FTestPatch patch{100, {1, 2, 3}};
    struct FCase
    {
        std::string_view Name;
        Support::FTestSaveExtension Extension;
        bool Include;
        bool Applied;
    };
    // Kinds 1, 2 and 4 apply their patches even without include, kind 3 not even with it, and text
    // mode 2 just when included. One bad patch cancels the good one at 100 as well: 7,002 + 3 =
    // 7,005 passes the game's 7,004 bytes. The long list needs 6 + 3 * 258 + 103 = 883 of 851
    // bytes. With a count of 255, the 254 records not written read as empty, three bytes each:
    // 7,010 + 6 + 762 = 7,778 still fits.
    const FCase cases[] = {
        {"kind 3 keeps the console form", {.Kind = 3, .Patches = {patch}}, true, false},
        {"kind 4 applies", {.Kind = 4, .Patches = {patch}}, false, true},
        {"kind 1 applies", {.Kind = 1, .Patches = {patch}}, false, true},
        {"kind 2 applies", {.Kind = 2, .Patches = {patch}}, false, true},
        {"an expansion included applies", {.TextMode = 2, .Patches = {patch}}, true, true},
        {"an expansion left out does not", {.TextMode = 2, .Patches = {patch}}, false, false},
        {"no magic, no patches", {.Magic = false, .Kind = 1, .Patches = {patch}}, true, false},
        {"a patch ending at 7,005 spoils them all",
         {.Kind = 1, .Patches = {patch, {7002, {9, 9, 9}}}},
         true,
         false},
        {"a patch ending at 7,004 is whole", {.Kind = 1, .Patches = {patch, {7001, {9, 9, 9}}}}, true, true},
        {"a record whose bytes pass 7,861",
         {.Kind = 1,
          .Patches = {patch, {0, FBytes(255)}, {0, FBytes(255)}, {0, FBytes(255)}, {0, FBytes(100)}}},
         true,
         false},
        {"more records counted than written, all empty",
         {.Kind = 1, .Patches = {patch}, .PatchCount = 255},
         true,
         true},
    };
    for (const FCase& c : cases)
    {
        const FMemoryCardSave save = Support::MakeTestSaveBlock(c.Extension);
        const FBytes resolved = ResolveSaveBytes(save, c.Include);
        ASSERT_EQ(resolved.size(), 7936u) << c.Name;
        const bool applied = resolved[100] == 1 && resolved[101] == 2 && resolved[102] == 3;
        EXPECT_EQ(applied, c.Applied) << c.Name;
        if (!c.Applied)
        {
            EXPECT_TRUE(std::equal(resolved.begin(), resolved.end(), save.Bytes().begin())) << c.Name;
        }
    }

    // Four records that end at 7,861 exactly are whole; one byte further spoils them all.
    for (const std::uint8_t last : {std::uint8_t{206}, std::uint8_t{207}})
    {
        FMemoryCardSave save = Support::MakeTestSaveBlock({.Kind = 1});
        save.Bytes()[7009] = 4;
        std::size_t at = 7010;
        for (std::uint16_t r = 0; r < 4; ++r)
        {
            // Three records of 3 + 211 bytes end at 7,652; a fourth of 3 + 206 ends at 7,861, and
            // 207 passes it by one.
            const std::uint8_t length = r < 3 ? 211 : last;
            StoreU16Le(save.Bytes().data() + at, static_cast<std::uint16_t>(1000 + 300 * r));
            save.Bytes()[at + 2] = length;
            at += 3u + length;
        }
        save = SealSaveBlock(save);
        const FBytes resolved = ResolveSaveBytes(save, false);
        EXPECT_EQ(std::equal(resolved.begin(), resolved.end(), save.Bytes().begin()), last == 207)
            << int{last};
    }
}

TEST(SaveConsoleFormTest, AClearSaveHoldsTheConsolesPartyAndPatchesBackTheReal)
{
    struct FCase
    {
        std::string_view Name;
        std::uint8_t Kind;
        std::uint16_t Progress;
        bool ConsoleForm;
    };
    // A clear save takes the console form already at progress 10, while the category kind switches
    // at 298, hence the pair 297 and 298.
    const FCase cases[] = {
        {"an ordinary game", ExtensionOrdinary, 400, false},
        {"a clear save", ExtensionClearSave, 10, true},
        {"a New Game+ game", ExtensionNewGamePlus, 400, false},
        {"the seventh category before 298", ExtensionNewGamePlusCategoryChosen, 297, false},
        {"the seventh category from 298", ExtensionNewGamePlusCategoryChosen, 298, true},
    };
    for (const FCase& c : cases)
    {
        FGameRecord record = Support::MakeSaveRecord();
        SetPartySlots(record.State, {0, 1, 2});
        SetMemberMaskA(record.State, 0x001F);
        SetMemberMaskB(record.State, 0x001F);
        SetStateWord(record.State, 0, c.Progress);
        record.ExtensionKind = c.Kind;
        const FGameRecord before = record;
        const FMemoryCardSave save = Build(record);

        // The same game as an ordinary one gives the real block (the kind is only in the extension).
        FGameRecord expected = before;
        expected.ExtensionKind = ExtensionOrdinary;
        const FMemoryCardSave real = Build(expected);
        // The console's party is worked out on a copy, since the game being played must keep all
        // three members.
        FGameState console = record.State;
        DropCharacterOneFromParty(console);
        const FByteSpan block = save.Bytes();
        if (c.ConsoleForm)
        {
            // The console form needs at least one patch, or the real game could not be recovered
            // from the block.
            EXPECT_EQ(block[7009] > 0, true) << c.Name;
            EXPECT_TRUE(
                std::equal(block.begin() + 4388, block.begin() + 7004, console.Record().begin() + 6437))
                << c.Name;
        }
        else
            EXPECT_TRUE(std::equal(block.begin(), block.begin() + 7004, real.Bytes().begin())) << c.Name;
        // The system reads its own state back, whatever the console reads.
        const FBytes resolved = ResolveSaveBytes(save, false);
        EXPECT_TRUE(std::equal(resolved.begin(), resolved.begin() + 7004, real.Bytes().begin())) << c.Name;
        EXPECT_EQ(GetPartySlots(record.State), (std::array<std::uint8_t, 3>{0, 1, 2})) << c.Name;
    }
}

TEST(SaveConsoleFormTest, AnExpansionsSaveStartsTheConsoleAtItsStartPoint)
{
    FGameRecord record = Support::MakeSaveRecord();
    record.TextMode = TextModeExpansion;
    record.TextName = "Far Shore";
    // The start point replaces map and progress in the console form alone; the record keeps its
    // own.
    const FSaveStartPoint start{.Map = 290, .Param = 3, .Progress = 340};
    const FMemoryCardSave save = Build(record, 0, start);

    FGameState console = record.State;
    SetStartPoint(console, 290, 3, 340);
    const FBytes plain = ResolveSaveBytes(save, false);
    const FBytes real = ResolveSaveBytes(save, true);
    // Record offsets from 6,437 on are kept from block offset 4,388 on.
    EXPECT_EQ(LoadU16Le(plain.data() + 4388 + 8991 - 6437), 290);
    // State word 0, the progress, is at state offset 6,453, which is 4,388 + 16 = 4,404 in the
    // block.
    EXPECT_EQ(LoadU16Le(plain.data() + 4388 + 6453 - 6437), 340);
    EXPECT_TRUE(std::equal(real.begin() + 4388, real.begin() + 7004, record.State.Record().begin() + 6437));

    Support::FRecordingGearRefresher gears;
    const TResult<FGameRecord> without = Load(save, record, gears, false);
    ASSERT_TRUE(without);
    EXPECT_EQ(GetStateWord(without->State, 0), 340);
    EXPECT_EQ(without->TextMode, TextModeUnchangedStory);
    EXPECT_EQ(without->TextName, "");
    const TResult<FGameRecord> with = Load(save, record, gears, true);
    // Included, the same block gives the unchanged record, so the start point leaves no trace.
    ASSERT_TRUE(with);
    EXPECT_EQ(*with, record);
}

} // namespace
} // namespace Varnoth
