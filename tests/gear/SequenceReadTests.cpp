// Motion-pack reads and writes at the pack's ends and at positions that wrap 32 bits, freed packs, the
// animation records' headers and the three record look-ups, bone look-ups and the rest pose.

#include "core/gear/GearMotionPack.h"
#include "core/gear/Pose.h"
#include "core/gear/SequenceReads.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/TestModelModule.h"

#include <gtest/gtest.h>

#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The module puts the opening words in front of whatever text it is failed with, and the tests
// append the position in decimal.
const std::string Past = "the gears' models: a model reads past its motion pack, at ";
const std::string Freed = "the gears' models: a model reads a motion pack no longer loaded";

// A bank of six records: record r lasts 10 + r steps; record 4 holds every header field.
FGearMotionPack MakeRecordPack()
{
    // Only the records of the ready-made spec are replaced. They are pushed in order, so a
    // record's number is its index, 0 to 5.
    Support::FGearMotionPackSpec spec = Support::MakeTestGearMotionPackSpec(7);
    spec.Records.clear();
    for (std::int16_t r = 0; r < 6; ++r)
    {
        Support::FGearRecordSpec record{.Duration = static_cast<std::int16_t>(10 + r)};
        // The negative values show whether a field is read signed. 0x100 has a low byte of 0, so a
        // flag taken from that byte alone would come out false.
        if (r == 4)
            record = {.Duration = -2,
                      .Flags = 3,
                      .SinglePose = 0x100,
                      .RotationKeys = 5,
                      .TranslationKeys = -1,
                      .Length = -300,
                      .KeptValue16 = 0x7FFF,
                      .KeptValue32 = -123456789,
                      .Body = {1, 2, 3}};
        spec.Records.push_back(Support::WriteGearRecord(record));
    }
    TResult<FGearMotionPack> pack = ParseGearMotionPack(Support::WriteGearMotionPack(spec));
    // ASSERT_TRUE returns without a value, so a function that returns the pack has to use
    // EXPECT_TRUE.
    EXPECT_TRUE(pack) << pack.ErrorText();
    return std::move(pack).Value();
}

// The module knows the pack by its address inside this same object. A fixture must therefore stay
// where it was built: a copy's Owned would still name the first one's Pack.
struct FReadFixture
{
    FGearMotionPack Pack = MakeRecordPack();
    Support::FTestModelModule Module;
    FReadFixture() { Module.Owned = {&Pack}; }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(Pack.Bytes.size()); }
};

TEST(SequenceReadTest, ReadsAtThePacksEndAndAtWrappingPositions)
{
    enum class ERead
    {
        U16,
        U8,
    };
    struct FCase
    {
        ERead Read;
        std::int64_t FromEnd; // the position counts from the size when it is 0 or below
        // Counts only for the rows that fault, where a read gives 0. The other rows take their
        // value from the pack's own bytes below.
        std::int32_t Expected;
        bool Faults;
    };
    const FCase cases[] = {
        {ERead::U16, -2, -1, false}, // the last two bytes
        {ERead::U16, -1, 0, true},   // the last byte alone
        {ERead::U16, 0, 0, true},         {ERead::U8, -1, -1, false},
        {ERead::U8, 0, 0, true},          {ERead::U16, 0xFFFFFFFE, 0, true}, // + 2 wraps to 0 in 32 bits
        {ERead::U8, 0xFFFFFFFF, 0, true}, {ERead::U16, 0x80000000, 0, true},
    };
    for (const FCase& c : cases)
    {
        // A new fixture for each row, because a module keeps its first fault and would hide the
        // next one.
        FReadFixture f;
        // FromEnd is 64 bits wide so that 0xFFFFFFFE stays positive and is taken as a position,
        // while -2 is added to the size: in a pack of 100 bytes it gives 98.
        const std::uint32_t position = c.FromEnd <= 0 ? static_cast<std::uint32_t>(f.Size() + c.FromEnd)
                                                      : static_cast<std::uint32_t>(c.FromEnd);
        const FSequenceReader reader{&f.Pack, position};
        const FBytes& bytes = f.Pack.Bytes;
        std::int32_t expected = c.Expected;
        // The two reads widen differently: two bytes FF FF give 65535, while a single byte FF
        // gives -1.
        if (!c.Faults)
            expected = c.Read == ERead::U16 ? bytes[position] | (bytes[position + 1] << 8)
                                            : static_cast<std::int8_t>(bytes[position]);
        const std::int32_t value = c.Read == ERead::U16 ? std::int32_t{ReadSequenceU16(f.Module, reader)}
                                                        : std::int32_t{ReadSequenceU8(f.Module, reader)};
        EXPECT_EQ(value, expected) << position;
        // The fault names the position that was asked for, not the sum that wrapped.
        EXPECT_EQ(f.Module.Fault().value_or(""), c.Faults ? Past + std::to_string(position) : "") << position;
    }
}

TEST(SequenceReadTest, WritesGoWhereTwoBytesCanBeRead)
{
    FReadFixture f;
    const FBytes before = f.Pack.Bytes;
    WriteSequenceU16(f.Module, {&f.Pack, f.Size() - 2}, 0xA1B2);
    // The low byte goes first: 0xA1B2 is stored as B2, A1.
    EXPECT_EQ(f.Pack.Bytes[f.Size() - 2], 0xB2);
    EXPECT_EQ(f.Pack.Bytes[f.Size() - 1], 0xA1);
    EXPECT_EQ(ReadSequenceU16(f.Module, {&f.Pack, f.Size() - 2}), 0xA1B2);
    EXPECT_FALSE(f.Module.HasFault());

    // At the last byte one of the two would still fit, but nothing is written. The other two
    // positions wrap when 2 is added, to 0 and to 1, which a plain comparison with the size would
    // let through.
    for (const std::uint32_t position : {f.Size() - 1, 0xFFFFFFFEu, 0xFFFFFFFFu})
    {
        FReadFixture g;
        WriteSequenceU16(g.Module, {&g.Pack, position}, 0xFFFF);
        // Both fixtures build their pack from the same spec, so the bytes saved from the first
        // serve for this one too.
        EXPECT_EQ(g.Pack.Bytes, before) << position;
        EXPECT_EQ(g.Module.Fault().value_or(""), Past + std::to_string(position));
    }
}

TEST(SequenceReadTest, APackNoLongerOwnedIsNotRead)
{
    FReadFixture f;
    FGearMotionPack other = f.Pack;
    // An emptied slot, no pack at all, and a copy with equal bytes: ownership goes by the pack's
    // address, not by its contents.
    const FSequenceReader cases[] = {{&f.Pack, 0}, {nullptr, 0}, {&other, 0}};
    for (std::size_t n = 0; n < std::size(cases); ++n)
    {
        FReadFixture g;
        FSequenceReader reader = cases[n];
        // The first row stands for the fixture's own pack, which is a new object in each round, so
        // its pointer is moved over to that one.
        if (reader.Pack == &f.Pack)
        {
            reader.Pack = &g.Pack;
            g.Module.Owned.clear(); // the slot was emptied
        }
        EXPECT_EQ(ReadSequenceU16(g.Module, reader), 0) << n;
        EXPECT_EQ(g.Module.Fault().value_or(""), Freed) << n;
        const FBytes before = g.Pack.Bytes;
        WriteSequenceU16(g.Module, reader, 0x1234);
        EXPECT_EQ(g.Pack.Bytes, before) << n;
        EXPECT_FALSE(ReadModelRecordHeader(g.Module, reader).Present) << n;
    }
}

TEST(SequenceReadTest, ARecordsHeaderReadsSignedLittleEndian)
{
    FReadFixture f;
    const FSequenceReader at{&f.Pack, *f.Pack.RecordOffset(4)};
    const FModelRecord record = ReadModelRecordHeader(f.Module, at);
    // The reader kept in the record still points at the header's start, not past it.
    const FModelRecord expected{.Reader = at,
                                .Duration = -2,
                                .Flags = 3,
                                .SinglePose = true,
                                .RotationKeys = 5,
                                .TranslationKeys = -1,
                                .Length = -300,
                                .KeptValue16 = 0x7FFF,
                                .KeptValue32 = -123456789,
                                .Present = true};
    EXPECT_EQ(record, expected);
    EXPECT_FALSE(f.Module.HasFault());

    // Record 5 ends the pack's bank but not its bytes (the sound container follows): a header that starts
    // 23 bytes before the end does not read.
    const FSequenceReader late{&f.Pack, f.Size() - 23};
    EXPECT_EQ(ReadModelRecordHeader(f.Module, late), FModelRecord{});
    // The header takes 24 bytes. With 23 left no field is kept, and the fault names the header's
    // start rather than the field that ran over.
    EXPECT_EQ(f.Module.Fault().value_or(""), Past + std::to_string(f.Size() - 23));
    FReadFixture g;
    EXPECT_TRUE(ReadModelRecordHeader(g.Module, {&g.Pack, g.Size() - 24}).Present);
}

// Records 254 and 255 ask for the model's default byte: its low seven bits are the record and its
// top bit the repeat flag, so 0x85 is record 5, repeating. A record asked for by its own number
// does not repeat, whatever the default says.
TEST(SequenceReadTest, RecordLookUpsByNumber)
{
    struct FCase
    {
        std::int32_t Record;
        std::uint8_t Default;
        std::int32_t Opens; // -1 absent
        bool Repeat;
        bool GearFaults;
    };
    const FCase cases[] = {
        {255, 0x85, 5, true, false}, {254, 0x85, 5, true, false}, {255, 0x03, 3, false, false},
        {3, 0x85, 3, false, false},  {0, 0x00, 0, false, false},  {70, 0x05, -1, false, true},
        {64, 0x05, -1, false, true}, {6, 0x05, -1, false, true},  {-1, 0x05, -1, false, true},
        {255, 0xC0, -1, true, true}, // the default record 64
        {255, 0x86, -1, true, true}, // record 6 is past the bank of six
    };
    for (const FCase& c : cases)
    {
        FReadFixture f;
        // Starts as the opposite of what is expected, so a look-up that leaves it unwritten fails,
        // also in the rows where no record is found.
        bool repeat = !c.Repeat;
        const FModelRecord model = FindModelRecord(f.Module, &f.Pack, c.Default, c.Record, repeat);
        EXPECT_EQ(repeat, c.Repeat) << c.Record;
        EXPECT_EQ(model.Present, c.Opens >= 0) << c.Record;
        if (c.Opens >= 0)
        {
            EXPECT_EQ(model.Reader.Position, *f.Pack.RecordOffset(c.Opens)) << c.Record;
            EXPECT_EQ(model.Duration, c.Opens == 4 ? -2 : 10 + c.Opens) << c.Record;
        }
        // A model's look-up reports a missing record only as absent. The gear's look-up below
        // finds the same records but also raises a fault.
        EXPECT_FALSE(f.Module.HasFault()) << c.Record;

        FReadFixture g;
        const FModelRecord gear = FindGearRecord(g.Module, &g.Pack, c.Default, c.Record, repeat);
        // A record holds the address of the pack it came from, which differs between the fixtures,
        // so it is evened out before the whole records are compared.
        FModelRecord seen = gear;
        if (seen.Present)
            seen.Reader.Pack = model.Reader.Pack; // the two fixtures' packs
        EXPECT_EQ(seen, model) << c.Record;
        // The number in the message is the one asked for: with default 0xC0 it says 255, not 64.
        EXPECT_EQ(g.Module.Fault().value_or(""),
                  c.GearFaults ? "the gears' models: a gear plays record " + std::to_string(c.Record) +
                                     ", which is past its bank (or in a second bank no model has)"
                               : "")
            << c.Record;
    }
}

TEST(SequenceReadTest, AGearsRecordFaultKeepsAnEarlierFault)
{
    FReadFixture f;
    f.Module.Fail("first");
    bool repeat = true;
    EXPECT_FALSE(FindGearRecord(f.Module, &f.Pack, 0, 70, repeat).Present);
    // The flag is written even though the record is missing and the module had already failed.
    EXPECT_FALSE(repeat);
    EXPECT_EQ(f.Module.Fault().value_or(""), "the gears' models: first");

    // A model without a motion pack has no records.
    FReadFixture g;
    // Absent without a fault, whereas a read through a reader with no pack does raise one.
    EXPECT_FALSE(FindModelRecord(g.Module, nullptr, 0, 1, repeat).Present);
    EXPECT_FALSE(g.Module.HasFault());
}

TEST(SequenceReadTest, APacksRecordByNumber)
{
    // Here 255 has no special meaning: the number is taken as it stands, and 6 is the first past
    // the bank.
    for (const std::int32_t record : {6, 64, 255, -1})
    {
        FReadFixture f;
        FPoseTrackModule module(&f.Pack);
        EXPECT_FALSE(FindPackRecord(module, f.Pack, record).Present) << record;
        EXPECT_EQ(module.Fault().value_or(""),
                  "a gear's pose track: record " + std::to_string(record) + " is past the pack's bank");
    }
    FReadFixture f;
    FPoseTrackModule module(&f.Pack);
    const FModelRecord record = FindPackRecord(module, f.Pack, 5);
    EXPECT_TRUE(record.Present);
    EXPECT_EQ(record.Duration, 15);
    EXPECT_FALSE(module.HasFault());
    // The pose-track module answers for its own pack only.
    FGearMotionPack other = f.Pack;
    // Record 5 exists in the copy as well, so it is the ownership check that refuses it, not the
    // bank's size.
    EXPECT_FALSE(FindPackRecord(module, other, 5).Present);
    EXPECT_EQ(module.Fault().value_or(""),
              "a gear's pose track: a model reads a motion pack no longer loaded");
}

TEST(SequenceReadTest, BonesByNumber)
{
    FSequencedModel model;
    model.Skeleton.resize(3);
    for (const std::int32_t bone : {0, 2})
    {
        Support::FTestModelModule module;
        // The result points at the model's own bone, not at a copy. Bone 0 counts as a valid
        // number.
        EXPECT_EQ(FindModelBone(module, model, bone), &model.Skeleton[static_cast<std::size_t>(bone)]);
        EXPECT_FALSE(module.HasFault());
    }
    // With three bones, -1 and 3 lie just outside the range on either side.
    for (const std::int32_t bone : {-1, 3, -32768, 70000})
    {
        Support::FTestModelModule module;
        EXPECT_EQ(FindModelBone(module, model, bone), nullptr);
        EXPECT_EQ(module.Fault().value_or(""), "the gears' models: a model's script names bone " +
                                                   std::to_string(bone) +
                                                   ", which its skeleton does not have");
    }
}

TEST(SequenceReadTest, ARestPoseHasUnitQuaternionsAndNoTranslation)
{
    const FPose pose = MakeRestPose(3);
    ASSERT_EQ(pose.size(), 3u);
    for (const FPoseBone& bone : pose)
    {
        // The rotation that turns nothing has W at 1; four zeros would not be a rotation.
        EXPECT_EQ(bone.Rotation, (FQuaternion{0.0f, 0.0f, 0.0f, 1.0f}));
        EXPECT_EQ(bone.Translation, (FFloatVector{0.0f, 0.0f, 0.0f}));
    }
    EXPECT_TRUE(MakeRestPose(0).empty());
}

} // namespace
} // namespace Varnoth
