// A battle stage's two files: the record reader's checks in their order (one fixture per refusal, the
// 32-bit products that must not wrap, the 32-bit sums that do), the floor's edge cases, the model's bone
// section, and the loader on a fixture disc (the stage count, the files' numbers, the stage prefix).

#include "core/battledraw/BattleStageGraphics.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/battledraw/BattleStageWriter.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

// These texts are compared whole with ErrorText(), so rewording one in the reader breaks the cases
// that expect it. One text can cover several conditions: ShortRecord answers for a length below
// the fixed part and for a length beyond the file, and ArchivePast also for an archive count of 0.
// From ArchivePast on, they stand in the order in which the reader reports them when two are wrong
// at once.
const std::string ShortRecord = "a battle stage's record is shorter than its fixed part or than its length";
const std::string FloorOrder = "a battle stage's floor triangles do not follow its corners";
const std::string TrianglesPast = "a battle stage's floor triangles run past its record";
const std::string BadTriangle =
    "a battle stage's floor triangle names a corner or a neighbour it does not have";
const std::string ArchivePast = "a battle stage's archive lies past its record";
const std::string BlockPast = "a battle stage's obstacles and scrolls lie past its record";
const std::string TablePast = "a battle stage's obstacles or scrolls lie past its record";
const std::string ObstaclesPast = "a battle stage's obstacles run past its record";
const std::string SequencePast = "a battle stage's sequence lies past its record";

// Works on the spec as it is passed in, so inside a Change an assignment already made is visible
// to the next call. A case with two wrong fields therefore measures its second offset on the
// altered spec.
Support::FStageRecordPlaces Places(const Support::FStageRecordSpec& spec)
{
    return Support::StageRecordPlaces(spec);
}

// One edit to a good spec and the exact error text it must cause. A successful read has an empty
// ErrorText(), which lets one comparison serve both the refusals and the records that read.
struct FRecordCase
{
    std::string Name;
    std::function<void(Support::FStageRecordSpec&)> Change;
    std::string Fault; // empty: the record reads
};

TEST(BattleStageRecordReaderTest, ChecksRunInOrderWithTheirFaults)
{
    using S = Support::FStageRecordSpec;
    // Offsets are built from the real layout rather than written as numbers, so a case sits
    // exactly on its boundary: Length + 1 is the first offset past the record, and Length - 3
    // leaves 3 bytes where a 4-byte count is needed. The test record has 4 corners and 2
    // triangles, so corner 4 and neighbour 2 are the first indices refused.
    const std::vector<FRecordCase> cases = {
        {"the test record", [](S&) {}, ""},
        {"length past the file", [](S& s) { s.LengthWord = Places(s).Length + 1; }, ShortRecord},
        {"length short of the file", [](S& s) { s.TrailingBytes = 9; }, ""},
        {"triangles before corners", [](S& s) { s.TriangleTable = Places(s).CornerTable - 1; }, FloorOrder},
        {"triangles past the record", [](S& s) { s.TriangleTable = Places(s).Length + 1; }, FloorOrder},
        {"3 bytes after the triangle table", [](S& s) { s.TriangleTable = Places(s).Length - 3; },
         FloorOrder},
        // A floor fault comes before an archive fault.
        {"floor and archive both wrong",
         [](S& s)
         {
             // Each offset alone is refused, with FloorOrder and ArchivePast in turn, as
             // single-fault cases of this table show. Together they prove that the floor is
             // checked first.
             s.TriangleTable = Places(s).Length + 1;
             s.Archive = Places(s).Length + 1;
         },
         FloorOrder},
        {"triangle count past the record",
         [](S& s)
         {
             // The triangle table is a 4-byte count and then 14 bytes a triangle, so the quotient
             // is the largest count that fits and 1 more is the first that does not. With 60 bytes
             // from the table on, (60 - 4) / 14 = 4 triangles fit, and a count of 5 would need 74
             // bytes.
             const Support::FStageRecordPlaces p = Places(s);
             s.TriangleCount = (p.Length - p.TriangleTable - 4) / 14 + 1;
         },
         TrianglesPast},
        {"14n wraps to 2 in 32 bits", [](S& s) { s.TriangleCount = 0x12492493; }, TrianglesPast},
        {"triangle count 0", [](S& s) { s.TriangleCount = 0; }, ""},
        {"neighbour -1 and -2",
         [](S& s) {
             // Negative neighbours are accepted, -2 as well as -1, and 1 is below the count of 2.
             // Corners differ: a corner of -1 is refused, so the two index checks cannot be merged
             // into one.
             s.Triangles[0].Neighbours = {-1, 1, -2};
         },
         ""},
        {"neighbour equal to the count", [](S& s) { s.Triangles[1].Neighbours[2] = 2; }, BadTriangle},
        {"neighbour of the last triangle", [](S& s) { s.Triangles[0].Neighbours[0] = 1; }, ""},
        {"corner -1", [](S& s) { s.Triangles[1].Vertices[0] = -1; }, BadTriangle},
        {"corner equal to the corner count", [](S& s) { s.Triangles[0].Vertices[2] = 4; }, BadTriangle},
        {"archive past the record", [](S& s) { s.Archive = Places(s).Length + 1; }, ArchivePast},
        {"3 bytes after the archive", [](S& s) { s.Archive = Places(s).Length - 3; }, ArchivePast},
        {"archive count 0", [](S& s) { s.ArchiveCount = 0; }, ArchivePast},
        {"4m wraps to 4 in 32 bits", [](S& s) { s.ArchiveCount = 0x40000001; }, ArchivePast},
        {"entry 0 past the record", [](S& s) { s.BlockStart = Places(s).Length - Places(s).Archive + 1; },
         BlockPast},
        {"15 bytes after entry 0", [](S& s) { s.BlockStart = Places(s).Length - Places(s).Archive - 15; },
         BlockPast},
        {"entry 0 wraps to 10 bytes before the end",
         [](S& s) { s.BlockStart = 0u - Places(s).Archive + Places(s).Length - 10; }, BlockPast},
        // Only a 32-bit sum finds the block again.
        {"entry 0 wraps onto the block",
         [](S& s) { s.BlockStart = 0u - Places(s).Archive + Places(s).Block; }, ""},
        {"obstacle table past the record",
         [](S& s) { s.BlockTables[0] = Places(s).Length - Places(s).Block + 1; }, TablePast},
        {"1 byte after scroll table 3",
         [](S& s) { s.BlockTables[3] = Places(s).Length - Places(s).Block - 1; }, TablePast},
        {"scroll table 2 at 2^32 - 1", [](S& s) { s.BlockTables[2] = 0u - Places(s).Block - 1; }, TablePast},
        {"obstacles past the record", [](S& s) { s.ObstacleCount = 0xFFFF; }, ObstaclesPast},
        {"sequence past the record",
         [](S& s) {
             // Starts count from the archive, so this one lands on Length - 1 and leaves a single
             // byte. A sequence needs at least 2 bytes: the case ending 2 bytes before the end
             // reads.
             s.SequenceStarts = std::vector<std::uint32_t>{8, Places(s).Length - Places(s).Archive - 1};
         },
         SequencePast},
        // With two faults the earlier step's is reported.
        {"archive and entry 0 both wrong",
         [](S& s)
         {
             // A count of 0 is refused because entry 0, the obstacles and scrolls, has to exist.
             // The block start is wrong as well: it counts from the archive, so a value of Length
             // lands as many bytes past the end as the archive's own offset.
             s.ArchiveCount = 0;
             s.BlockStart = Places(s).Length;
         },
         ArchivePast},
        {"entry 0 and a table both wrong",
         [](S& s)
         {
             // The block opens with four 4-byte table starts, 16 bytes in all, so 15 bytes cannot
             // hold them. The reader must stop here, before it uses the bad start set for table 1.
             s.BlockStart = Places(s).Length - Places(s).Archive - 15;
             s.BlockTables[1] = Places(s).Length;
         },
         BlockPast},
        {"a table and the obstacles both wrong",
         [](S& s)
         {
             // One byte is left at scroll table 3, where 2 are needed. The obstacle count of
             // 0xFFFF would fail too, so the expected text shows that the table places are checked
             // before the obstacles are measured.
             s.BlockTables[3] = Places(s).Length - Places(s).Block - 1;
             s.ObstacleCount = 0xFFFF;
         },
         TablePast},
        {"the obstacles and a sequence both wrong",
         [](S& s)
         {
             // Both faults lie behind valid tables: too many obstacles, and a last sequence with 1
             // byte left. The obstacles' text must win, which fixes the sequences as the later
             // step.
             s.ObstacleCount = 0xFFFF;
             s.SequenceStarts = std::vector<std::uint32_t>{8, Places(s).Length - Places(s).Archive - 1};
         },
         ObstaclesPast},
        {"sequence 2 bytes before the end",
         [](S& s) {
             // The accepted neighbour of the 1-byte case: the start lands on Length - 2, and
             // exactly 2 bytes are enough.
             s.SequenceStarts = std::vector<std::uint32_t>{8, Places(s).Length - Places(s).Archive - 2};
         },
         ""},
    };
    for (const FRecordCase& c : cases)
    {
        // A new spec for each case keeps one case's edit from leaking into the next.
        S spec = Support::MakeTestStageRecordSpec(4);
        c.Change(spec);
        const TResult<FBattleStageRecord> record = ReadBattleStageRecord(Support::BuildStageRecordFile(spec));
        EXPECT_EQ(record.ErrorText(), c.Fault) << c.Name;
        if (record)
        {
            // The kept bytes end at the record's length, not at the file's end. The case with 9
            // trailing bytes depends on this: those 9 must be dropped.
            EXPECT_EQ(record->Bytes.size(), Places(spec).Length) << c.Name;
        }
    }
}

TEST(BattleStageRecordReaderTest, ReadsEveryListOfTheRecord)
{
    // Seed 9 with 3 sequences. The second half of the test repeats the seed with 0 sequences,
    // where the archive holds entry 0 alone and the sequence list must come out empty without a
    // fault.
    const Support::FStageRecordSpec spec = Support::MakeTestStageRecordSpec(9, 3);
    const TResult<FBattleStageRecord> record = ReadBattleStageRecord(Support::BuildStageRecordFile(spec));
    ASSERT_TRUE(record) << record.ErrorText();
    EXPECT_EQ(*record, Support::ExpectedStageRecord(spec));
    // The literal counts and the lists taken straight from the spec do not pass through
    // ExpectedStageRecord, so they still catch a reader and a helper that agree on a wrong list.
    EXPECT_EQ(record->Corners.size(), 4u);
    EXPECT_EQ(record->Triangles, spec.Triangles);
    EXPECT_EQ(record->Obstacles, spec.Obstacles);
    EXPECT_EQ(record->Sequences.size(), 3u);
    EXPECT_EQ(record->GetArchiveOffset(), Support::StageRecordPlaces(spec).Archive);

    // An archive of one entry has no sequences.
    const Support::FStageRecordSpec single = Support::MakeTestStageRecordSpec(9, 0);
    const TResult<FBattleStageRecord> alone = ReadBattleStageRecord(Support::BuildStageRecordFile(single));
    ASSERT_TRUE(alone) << alone.ErrorText();
    EXPECT_TRUE(alone->Sequences.empty());
    EXPECT_EQ(*alone, Support::ExpectedStageRecord(single));
}

TEST(BattleStageRecordReaderTest, LengthWordBounds)
{
    // A record of exactly 1,304 bytes holds its archive inside the fixed part.
    FBytes fixed = Support::MakeStageRecordBytes(3);
    // Offsets of 0 skip the floor, which leaves the archive as the one part that has to fit in
    // these bytes.
    Support::WriteStageU32(fixed, FBattleStageRecord::CornerTableField, 0);
    Support::WriteStageU32(fixed, FBattleStageRecord::TriangleTableField, 0);
    Support::WriteStageU32(fixed, FBattleStageRecord::ArchiveField, 1200);
    // A count of 1 means entry 0 and no sequences. The entry table is then the 4 bytes at 1,204,
    // and entry 0 begins right behind it, at 1,200 + 8.
    Support::WriteStageU32(fixed, 1200, 1);
    Support::WriteStageU32(fixed, 1204, 8); // entry 0 at 1,208
    for (std::size_t k = 0; k < 4; ++k)
        Support::WriteStageU32(fixed, 1208 + 4 * k, 16); // every table at 1,224
    // An obstacle count of 0 in the 2 bytes at 1,224. The obstacle table and the three scroll
    // tables all point here, which is allowed, and the data ends at 1,226, inside the 1,304 bytes.
    Support::WriteStageI16(fixed, 1224, 0);

    const TResult<FBattleStageRecord> exact = ReadBattleStageRecord(Support::MakeStageRecordFile(fixed));
    ASSERT_TRUE(exact) << exact.ErrorText();
    EXPECT_EQ(exact->Bytes, fixed);
    EXPECT_EQ(exact->ScrollTables, (std::array<std::uint32_t, 3>{1224, 1224, 1224}));

    FBytes longer = fixed;
    longer.push_back(0);
    // 1,305 bytes are present, but the length word says 1,303, one below the fixed part. The word
    // decides, not the bytes that happen to follow.
    EXPECT_EQ(ReadBattleStageRecord(Support::MakeStageRecordFile(longer, 1303)).ErrorText(), ShortRecord);
    // The opposite bound: the word asks for 1,305 bytes and the record has 1,304. The next check
    // uses the largest 32-bit length, to which even a small addition in 32 bits would wrap:
    // 0xFFFFFFFF + 4 is 3, which would seem to fit.
    EXPECT_EQ(ReadBattleStageRecord(Support::MakeStageRecordFile(fixed, 1305)).ErrorText(), ShortRecord);
    EXPECT_EQ(ReadBattleStageRecord(Support::MakeStageRecordFile(fixed, 0xFFFFFFFF)).ErrorText(),
              ShortRecord);
    // Files of 0 and 3 bytes are too short to hold the 32-bit length itself, so the size has to be
    // checked before that word is read.
    for (const std::size_t size : {std::size_t{0}, std::size_t{3}})
        EXPECT_EQ(ReadBattleStageRecord(FBytes(size, 0xFF)).ErrorText(), ShortRecord) << size;
}

TEST(BattleStageRecordReaderTest, ACornerOrTriangleOffsetOf0SkipsTheFloor)
{
    for (const bool cornerZero : {true, false})
    {
        Support::FStageRecordSpec spec = Support::MakeTestStageRecordSpec(2);
        // 14 times this count is just over 2^32, so it is refused wherever the floor is read. A
        // record that still reads proves that the count was skipped.
        spec.TriangleCount = 0x12492493; // never looked at
        (cornerZero ? spec.CornerTable : spec.TriangleTable) = 0;
        const TResult<FBattleStageRecord> record = ReadBattleStageRecord(Support::BuildStageRecordFile(spec));
        ASSERT_TRUE(record) << cornerZero << ": " << record.ErrorText();
        EXPECT_TRUE(record->Corners.empty() && record->Triangles.empty()) << cornerZero;
        // Skipping the floor must not end the read: the later steps still run and deliver the
        // obstacles.
        EXPECT_EQ(record->Obstacles, spec.Obstacles) << cornerZero;
    }
}

TEST(BattleStageRecordReaderTest, ATriangleTable12BytesOnGivesOneCorner)
{
    Support::FStageRecordSpec spec = Support::MakeTestStageRecordSpec(6);
    // With both lists empty, the floor under test comes from the bytes written by hand into the
    // fixed part below.
    spec.Corners.clear();
    spec.Triangles.clear();
    // Corner 0 at 900 (its x, y, z, then 6 bytes that are dropped), the triangles at 912.
    spec.CornerTable = 900;
    // No corner count is written anywhere here. The reader takes the number of corners from the
    // distance between the tables, and 912 - 900 = 12 bytes give one corner.
    spec.TriangleTable = 912;
    Support::WriteStageI16(spec.FixedPart, 900, 11);
    Support::WriteStageI16(spec.FixedPart, 902, -22);
    Support::WriteStageI16(spec.FixedPart, 904, 33);
    // The count takes 912 to 915, so the triangle starts at 916: three corners up to 921, three
    // neighbours up to 927, then the attribute at 928 and the spare byte at 929, 14 bytes
    // together.
    Support::WriteStageU32(spec.FixedPart, 912, 1);
    // With one corner and one triangle, 0 is the sole valid index for either. A triangle may name
    // itself as neighbour and repeat a corner; the reader checks ranges, not shapes.
    const FFloorTriangle triangle{{0, 0, 0}, {-1, 0, -1}, 7, 8};
    for (std::size_t k = 0; k < 3; ++k)
    {
        Support::WriteStageI16(spec.FixedPart, 916 + 2 * k, triangle.Vertices[k]);
        Support::WriteStageI16(spec.FixedPart, 922 + 2 * k, triangle.Neighbours[k]);
    }
    spec.FixedPart[928] = triangle.Attribute;
    spec.FixedPart[929] = triangle.Spare;

    const TResult<FBattleStageRecord> record = ReadBattleStageRecord(Support::BuildStageRecordFile(spec));
    ASSERT_TRUE(record) << record.ErrorText();
    EXPECT_EQ(record->Corners, (std::vector<FFloorVertex>{{11, -22, 33}}));
    EXPECT_EQ(record->Triangles, (std::vector<FFloorTriangle>{triangle}));

    // The same table with a corner 1 names a corner that the 12 bytes do not hold.
    Support::WriteStageI16(spec.FixedPart, 918, 1);
    EXPECT_EQ(ReadBattleStageRecord(Support::BuildStageRecordFile(spec)).ErrorText(), BadTriangle);
}

TEST(BattleStageRecordReaderTest, OffsetSumsWrapIn32Bits)
{
    // A sequence start of 2^32 - A + 100 names record offset 100.
    Support::FStageRecordSpec spec = Support::MakeTestStageRecordSpec(8, 1);
    const std::uint32_t archive = Places(spec).Archive;
    // The start is chosen so that adding the archive's offset passes 2^32 and leaves 100. For an
    // archive at 2,000 it would be 4,294,965,396, and adding 2,000 gives 2^32 + 100. A 64-bit sum
    // would place the sequence far past the record and refuse it.
    spec.SequenceStarts = std::vector<std::uint32_t>{0u - archive + 100};
    const TResult<FBattleStageRecord> record = ReadBattleStageRecord(Support::BuildStageRecordFile(spec));
    ASSERT_TRUE(record) << record.ErrorText();
    EXPECT_EQ(record->Sequences, (std::vector<std::uint32_t>{100}));

    // A scroll table start that wraps to the block's own first bytes.
    Support::FStageRecordSpec scroll = Support::MakeTestStageRecordSpec(8, 1);
    // Table 0 is the obstacles' and tables 1 to 3 are the scrolls', so these two starts appear as
    // ScrollTables[0] and ScrollTables[1] in the result, while the third keeps the builder's
    // place.
    scroll.BlockTables[1] = 0;
    scroll.BlockTables[2] = 0xFFFFFFFE; // two bytes before the block
    const TResult<FBattleStageRecord> wrapped = ReadBattleStageRecord(Support::BuildStageRecordFile(scroll));
    ASSERT_TRUE(wrapped) << wrapped.ErrorText();
    const std::uint32_t block = Places(scroll).Block;
    EXPECT_EQ(wrapped->ScrollTables,
              (std::array<std::uint32_t, 3>{block, block - 2, Places(scroll).ScrollTables[2]}));
}

// --- The model ------------------------------------------------------------------------------------------

struct FModelCase
{
    std::string Name;
    std::function<void(Support::FStageModelSpec&)> Change;
    // The whole error text, empty where the model must read. Faults from the pack's parser carry
    // the prefix "a battle stage's model: "; those about the bone places have no such prefix.
    std::string Fault;
};

TEST(BattleStageModelTest, TheFifthSectionPlacesEveryBone)
{
    using S = Support::FStageModelSpec;
    // The size of the unchanged file sets the two boundary starts. A start equal to the size
    // passes the pack's own check and fails because no place fits behind it; one byte more is
    // already refused by the pack.
    const std::size_t fileSize = Support::BuildStageModelFile(Support::MakeTestStageModelSpec(3)).size();
    const auto size32 = static_cast<std::uint32_t>(fileSize);
    const std::vector<FModelCase> cases = {
        {"the test model", [](S&) {}, ""},
        {"three sections", [](S& s) { s.SectionCount = 3; },
         "a battle stage's model: a gear's model pack lacks its textures, parts, skeleton or header"},
        {"an empty skeleton", [](S& s) { s.Pack.Skeleton.clear(); },
         "a battle stage's model: the gear has no bones"},
        {"a count word of 4", [](S& s) { s.SectionCount = 4; },
         "a battle stage's model has no section placing its bones"},
        {"one place fewer than the bones", [](S& s) { s.BonePlaces.pop_back(); },
         "a battle stage's bone places run past its model"},
        // The pack's own section table keeps section 4's start inside the file.
        {"places past the model", [size32](S& s) { s.BonePlacesStart = size32 + 1; },
         "a battle stage's model: the gear's model pack points past its file"},
        {"places at the model's end", [size32](S& s) { s.BonePlacesStart = size32; },
         "a battle stage's bone places run past its model"},
        {"more places than bones",
         [](S& s) {
             // A fifth section longer than the skeleton is accepted, and the surplus place is left
             // out of the result.
             s.BonePlaces.push_back({1, 2, 3, 4});
         },
         ""},
    };
    for (const FModelCase& c : cases)
    {
        S spec = Support::MakeTestStageModelSpec(3);
        c.Change(spec);
        const FBytes file = Support::BuildStageModelFile(spec);
        const TResult<FBattleStageModel> model = ReadBattleStageModel(file);
        EXPECT_EQ(model.ErrorText(), c.Fault) << c.Name;
        // A refused model has nothing to compare, and the lines below dereference it.
        if (!model)
            continue;
        // std::equal takes its length from the model's list alone, so the size is asserted first;
        // otherwise a short list would match as a prefix.
        ASSERT_EQ(model->BonePlaces.size(), spec.Pack.Skeleton.size()) << c.Name;
        EXPECT_TRUE(std::equal(model->BonePlaces.begin(), model->BonePlaces.end(), spec.BonePlaces.begin()))
            << c.Name;
        EXPECT_EQ(model->Pack, *ParseGearModelPack(file)) << c.Name;
    }

    // A pack of only four sections parses but places no bones.
    const FBytes four = Support::WriteGearModelPack(Support::MakeTestGearModelPackSpec(3));
    // The pack has to parse for the next check to mean anything: it shows that the refusal comes
    // from the stage's demand for a fifth section and not from a broken pack.
    ASSERT_TRUE(ParseGearModelPack(four));
    EXPECT_EQ(ReadBattleStageModel(four).ErrorText(),
              "a battle stage's model has no section placing its bones");
}

// --- The loader -----------------------------------------------------------------------------------------

struct FStageFiles
{
    Support::FStageModelSpec Model;
    Support::FStageRecordSpec Record;
};

// Must give the same files for the same number, since the tests call it once to fill the disc and
// again for the expected values. Stages 0, 1 and 2 take seeds 0, 1, 2 and second arguments 2, 3,
// 4, so their contents are built from different values.
FStageFiles TestStage(std::int32_t stage)
{
    const auto seed = static_cast<std::uint32_t>(stage);
    return {Support::MakeTestStageModelSpec(seed, 2 + seed % 3), Support::MakeTestStageRecordSpec(seed)};
}

// Places the two files but leaves the stage count alone. A caller that wants the stage to load has
// to set the count record too.
void PlaceTestStage(Support::FGameDiscBuilder& builder, std::int32_t stage)
{
    const FStageFiles files = TestStage(stage);
    Support::PlaceBattleStageGraphics(builder, stage, Support::BuildStageModelFile(files.Model),
                                      Support::BuildStageRecordFile(files.Record));
}

TEST(BattleStageLoaderTest, LoadsAStageRoundTrip)
{
    Support::FGameDiscBuilder builder;
    // The count is the negated field halved, so -4 announces two stages, 0 and 1.
    Support::SetBattleStageCountRecord(builder, -4);
    PlaceTestStage(builder, 0);
    PlaceTestStage(builder, 1);
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
    ASSERT_TRUE(disc) << disc.ErrorText();

    for (const std::int32_t stage : {0, 1})
    {
        const TResult<FBattleStageGraphics> graphics =
            LoadBattleStageGraphics(disc->Disc, disc->Index, stage);
        ASSERT_TRUE(graphics) << stage << ": " << graphics.ErrorText();
        const FStageFiles files = TestStage(stage);
        EXPECT_EQ(graphics->Model.BonePlaces, files.Model.BonePlaces) << stage;
        EXPECT_EQ(graphics->Model.Pack, *ParseGearModelPack(Support::BuildStageModelFile(files.Model)))
            << stage;
        EXPECT_EQ(graphics->Record, Support::ExpectedStageRecord(files.Record)) << stage;
    }
}

TEST(BattleStageLoaderTest, OnlyCountedStagesLoad)
{
    // SizeField is the raw field of the count record, or nullopt for a disc on which the test sets
    // no such record.
    struct FCase
    {
        std::optional<std::int32_t> SizeField;
        std::int32_t Stage;
        bool Loads;
    };
    // A negative field gives its magnitude halved, rounded down: -3 gives 3 / 2 = 1 stage, so
    // stage 0 loads and stage 1 does not, and -1 gives none. A field of 0, a missing record and a
    // negative stage number are refused as well.
    const FCase cases[] = {
        {-2, 0, true},
        {-2, 1, false},
        {-3, 0, true},
        {-3, 1, false},
        {-1, 0, false},
        {0, 0, false},
        {std::nullopt, 0, false},
        {-4, -1, false},
        {-4, 1, true},
        {-4, std::numeric_limits<std::int32_t>::min(), false},
    };
    for (const FCase& c : cases)
    {
        Support::FGameDiscBuilder builder;
        if (c.SizeField)
            Support::SetBattleStageCountRecord(builder, *c.SizeField);
        // Both stages are on the disc in each case, so a refusal can come from the count and not
        // from a missing file.
        PlaceTestStage(builder, 0);
        PlaceTestStage(builder, 1);
        const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
        ASSERT_TRUE(disc) << disc.ErrorText();
        const TResult<FBattleStageGraphics> graphics =
            LoadBattleStageGraphics(disc->Disc, disc->Index, c.Stage);
        // The expected text repeats the number asked for, minus sign included. In the failure
        // message, 1 stands for the missing record, as no case uses 1 for its field.
        EXPECT_EQ(graphics.ErrorText(),
                  c.Loads ? "" : "the disc has no battle stage " + std::to_string(c.Stage))
            << c.SizeField.value_or(1) << " " << c.Stage;
    }
}

TEST(BattleStageLoaderTest, MissingFilesAndReaderFaultsAreNamed)
{
    const FStageFiles good = TestStage(2);
    Support::FStageModelSpec fourCount = good.Model;
    // A model whose count word admits four sections, so nothing places its bones. It is paired
    // with a broken record below, to show which of the two files is reported.
    fourCount.SectionCount = 4;
    Support::FStageRecordSpec shortCount = good.Record;
    shortCount.TriangleCount = 0x12492493;

    Support::FGameDiscBuilder builder;
    Support::SetBattleStageCountRecord(builder, std::numeric_limits<std::int32_t>::min()); // 2^30 stages
    // Stage 0 has no model; stage 1 a model only; stage 2 a bad model and a bad record; stage 3 a bad record;
    // stage 4's model record holds no file.
    Support::PlaceBattleStage(builder, 0, Support::BuildStageRecordFile(good.Record));
    // Stage N has its model in file 2N + 6 and its record in file 2N + 7, so file 8 is stage 1's
    // model and file 9, its record, stays missing.
    builder.AddIndexedFile(BattleStageDirectory, 8, Support::BuildStageModelFile(good.Model));
    Support::PlaceBattleStageGraphics(builder, 2, Support::BuildStageModelFile(fourCount),
                                      Support::BuildStageRecordFile(shortCount));
    Support::PlaceBattleStageGraphics(builder, 3, Support::BuildStageModelFile(good.Model),
                                      Support::BuildStageRecordFile(shortCount));
    // The index does have a record for file 14, but an empty one, and the loader must treat that
    // like a file that is absent.
    builder.SetIndexRecord(BattleStageDirectory, 14, FDiscFileRecord{0, 0});
    Support::PlaceBattleStage(builder, 4, Support::BuildStageRecordFile(good.Record));
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
    ASSERT_TRUE(disc) << disc.ErrorText();

    struct FCase
    {
        std::int32_t Stage;
        std::string Fault;
    };
    // Stage 2 has two bad files and reports its model's fault, so the model is read first. Reader
    // faults get a "stage N: " prefix; a missing file is named by its number in the directory
    // instead. For the last stage, 2 x (2^30 - 1) + 6 is 2,147,483,652, beyond a signed 32-bit
    // number, so the sum needs a wider type.
    const FCase cases[] = {
        {0, "the disc lacks file 6 of the stages' directory"},
        {1, "the disc lacks file 9 of the stages' directory"},
        {2, "stage 2: a battle stage's model has no section placing its bones"},
        {3, "stage 3: " + TrianglesPast},
        {4, "the disc lacks file 14 of the stages' directory"},
        // 2N + 6 passes what the index can name.
        {(1 << 30) - 1, "the disc lacks file 2147483652 of the stages' directory"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(LoadBattleStageGraphics(disc->Disc, disc->Index, c.Stage).ErrorText(), c.Fault) << c.Stage;

    // This call takes a file number in the directory, not a stage number. File 8 can be read on
    // its own although stage 1, to which it belongs, does not load.
    EXPECT_EQ(ReadStageDirectoryFile(disc->Disc, disc->Index, 0).ErrorText(),
              "the disc lacks file 0 of the stages' directory");
    const TResult<FBytes> model = ReadStageDirectoryFile(disc->Disc, disc->Index, 8);
    ASSERT_TRUE(model) << model.ErrorText();
    EXPECT_EQ(*model, Support::BuildStageModelFile(good.Model));
}

} // namespace
} // namespace Varnoth
