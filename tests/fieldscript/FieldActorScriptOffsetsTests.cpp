// Where every accessor of the actor script state reads and writes, in one table. Save states and the
// battle snapshot copy the 452 bytes whole, so these places must never move: the offsets are written here
// as numbers, independent of the library's constants.

#include "core/fieldscript/FieldActorScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

namespace Varnoth
{
namespace
{

// Read and Write carry each value as 32 unsigned bits, whatever type the accessor has, so fields
// of different widths and signs fit one table that the tests can loop over. A signed field
// therefore comes back sign-extended: a signed 16-bit 0xC3D4 reads as 0xFFFFC3D4, so a comparison
// has to mask the result to Width first.
struct FScriptFieldRow
{
    // Made from the accessor's own name by the macros; it goes only into failure messages.
    std::string_view Name;
    std::uint32_t Offset = 0;
    std::uint32_t Width = 0;  // bytes of one element
    std::int32_t Count = 1;   // elements
    std::uint32_t Stride = 0; // bytes from one element to the next; the width when 0
    std::function<std::uint32_t(const FFieldActorScript&, std::int32_t)> Read;
    std::function<void(FFieldActorScript&, std::int32_t, std::uint32_t)> Write;

    // Element i starts at Offset + Step() * i. ARRAY leaves Stride at 0, so FloorTriangles 2 lies
    // at 8 + 2 * 2 = 12; SLOT passes 8, so SlotWord 3 lies at 144 + 8 * 3 = 168.
    std::uint32_t Step() const { return Stride != 0 ? Stride : Width; }
};

// For an accessor without an index; both lambdas ignore the one they are given. The decltype cast
// brings the 32-bit value to the accessor's own type, so one test pattern serves fields of any
// width. The setter has to be called Set plus the getter's name, or the row does not compile.
#define SCALAR(Name, Offset, Width)                                                                          \
    FScriptFieldRow                                                                                          \
    {                                                                                                        \
#Name, Offset, Width, 1, 0,                                                                          \
            [](const FFieldActorScript& s, std::int32_t)                                                     \
        { return static_cast<std::uint32_t>(s.Name()); }, [](FFieldActorScript & s, std::int32_t,            \
                                                             std::uint32_t v)                                \
        { s.Set##Name(static_cast<decltype(s.Name())>(v)); }                                                 \
    }
// The index is passed on as it is, even when negative or past Count, so the bounds check that the
// tests see is the accessor's own.
#define ARRAY(Name, Offset, Width, Count)                                                                    \
    FScriptFieldRow                                                                                          \
    {                                                                                                        \
#Name, Offset, Width, Count, 0,                                                                      \
            [](const FFieldActorScript& s, std::int32_t i)                                                   \
        { return static_cast<std::uint32_t>(s.Name(i)); }, [](FFieldActorScript & s, std::int32_t i,         \
                                                              std::uint32_t v)                               \
        { s.Set##Name(i, static_cast<decltype(s.Name(i))>(v)); }                                             \
    }
// One member of the eight 8-byte slots. The same member of the next slot lies 8 bytes on, so the
// four SLOT rows interleave without sharing a byte: SlotPc 0 is at 140, SlotDelayCounter 0 at 142
// and SlotPc 1 at 148.
#define SLOT(Name, Offset, Width)                                                                            \
    FScriptFieldRow                                                                                          \
    {                                                                                                        \
#Name, Offset, Width, 8, 8,                                                                          \
            [](const FFieldActorScript& s, std::int32_t i)                                                   \
        { return static_cast<std::uint32_t>(s.Name(i)); }, [](FFieldActorScript & s, std::int32_t i,         \
                                                              std::uint32_t v)                               \
        { s.Set##Name(i, static_cast<decltype(s.Name(i))>(v)); }                                             \
    }

// Builds the table anew on each call. The tests do not depend on the order of the rows, but they
// do need full coverage: a field that takes over unnamed bytes needs a row here and its bytes
// removed from UnnamedBytes, or the ownership test counts them twice.
std::vector<FScriptFieldRow> ScriptFieldRows()
{
    return {
        SCALAR(ControlFlags, 0, 4),
        SCALAR(StatusFlags, 4, 4),
        ARRAY(FloorTriangles, 8, 2, 4),
        SCALAR(Layer, 16, 2),
        SCALAR(MiscFlags, 18, 2),
        SCALAR(FloorAttribute, 20, 4),
        ARRAY(CollisionSize, 24, 2, 4),
        ARRAY(Position, 32, 4, 3),
        SCALAR(SlideSpeed, 44, 4),
        ARRAY(MoveStep, 48, 4, 3),
        SCALAR(RideValue, 60, 4),
        ARRAY(GlideVelocity, 64, 4, 3),
        SCALAR(DrawFlags, 76, 4),
        ARRAY(FloorNormal, 80, 4, 3),
        SCALAR(WindowFlags, 92, 4),
        ARRAY(ReturnStack, 96, 2, 8),
        SCALAR(FloorHeight, 112, 2),
        SCALAR(Height, 114, 2),
        SCALAR(PlatformActor, 116, 1),
        SCALAR(RiddenActor, 117, 1),
        SCALAR(Speed, 118, 2),
        SCALAR(TurnSpeed, 120, 2),
        SCALAR(StepsTotal, 122, 2),
        SCALAR(StepCounter, 124, 2),
        SCALAR(StuckFrames, 126, 2),
        SCALAR(ChoiceResult, 128, 1),
        SCALAR(MessageFace, 129, 1),
        SCALAR(WindowWidth, 130, 1),
        SCALAR(WindowLines, 131, 1),
        SCALAR(GearJoint, 132, 4),
        ARRAY(InteractOffset, 136, 2, 2),
        SLOT(SlotPc, 140, 2),
        SLOT(SlotDelayCounter, 142, 1),
        SLOT(SlotEntry, 143, 1),
        SLOT(SlotWord, 144, 4),
        SCALAR(Pc, 204, 2),
        SCALAR(CurrentSlot, 206, 1),
        SCALAR(StartedSlot, 207, 1),
        ARRAY(WalkStart, 208, 4, 3),
        SCALAR(IdleAnimation, 220, 1),
        SCALAR(DoorCounter, 221, 1),
        SCALAR(AttachedTo, 222, 1),
        SCALAR(PartyCharacterOf, 223, 1),
        SCALAR(CharacterId, 224, 2),
        SCALAR(ActorSoundParam, 226, 1),
        SCALAR(ActorSoundMode, 227, 1),
        SCALAR(Heading, 228, 2),
        SCALAR(Facing, 230, 2),
        SCALAR(ShownFacing, 232, 2),
        SCALAR(SavedFacing, 234, 2),
        SCALAR(ExtraRotation, 236, 2),
        SCALAR(ActorSound, 238, 2),
        SCALAR(ExtAnimFile, 240, 4),
        ARRAY(Scale, 244, 2, 3),
        SCALAR(DrawValue, 250, 2),
        ARRAY(TintA, 252, 1, 3),
        ARRAY(TintB, 255, 1, 3),
        SCALAR(Animation, 258, 2),
        SCALAR(AnimOverride, 260, 2),
        SCALAR(StopAnimation, 262, 2),
        SCALAR(GlideHeight, 264, 2),
        SCALAR(WanderCounter, 266, 2),
        SCALAR(ModelSource, 268, 1),
        SCALAR(ModelFile, 269, 1),
        SCALAR(BodyValue, 270, 1),
        SCALAR(BodyFileOrSlot, 271, 1),
        SCALAR(BodyKind, 272, 1),
        SCALAR(BodyFlags, 273, 1),
        SCALAR(PushCounter, 274, 1),
        SCALAR(RideFlags, 275, 1),
        ARRAY(LastPosition, 276, 2, 3),
        SCALAR(WindowX, 284, 2),
        SCALAR(WindowY, 286, 2),
        SCALAR(TextureBits, 288, 4),
        SCALAR(TextureBits2, 292, 4),
        SCALAR(ShowMark, 300, 2),
        SCALAR(RideValue16, 302, 2),
        SCALAR(LastPlatformFacing, 304, 2),
        SCALAR(RideDistance, 306, 2),
        ARRAY(MoveBounds, 308, 2, 8),
        ARRAY(ModelPartValues, 324, 4, 32),
    };
}

#undef SCALAR
#undef ARRAY
#undef SLOT

// The bytes that no accessor names; they are kept and copied with the rest.
struct FSpan
{
    std::uint32_t Offset;
    std::uint32_t Size;
};
// The first span runs from the end of LastPosition (276 + 3 * 2 = 282) to WindowX at 284, the
// second from the end of TextureBits2 (292 + 4 = 296) to ShowMark at 300.
constexpr FSpan UnnamedBytes[] = {{282, 2}, {296, 4}};

// The element widths of the save state's form of the record, run by run (offset, bytes, width of each
// element; 0 for the eight 8-byte slots of a 16-bit value, two bytes and a 32-bit value).
constexpr std::uint32_t FileFormRuns[][3] = {
    {0, 8, 4},    {8, 12, 2},   {20, 4, 4},    {24, 8, 2},  {32, 64, 4}, {96, 8, 2},   {104, 12, 2},
    {116, 2, 1},  {118, 10, 2}, {128, 4, 1},   {132, 4, 4}, {136, 4, 2}, {140, 64, 0}, {204, 2, 2},
    {206, 2, 1},  {208, 12, 4}, {220, 4, 1},   {224, 2, 2}, {226, 2, 1}, {228, 12, 2}, {240, 4, 4},
    {244, 8, 2},  {252, 6, 1},  {258, 10, 2},  {268, 8, 1}, {276, 6, 2}, {282, 2, 1},  {284, 4, 2},
    {288, 12, 4}, {300, 24, 2}, {324, 128, 4},
};

// Gives the width of the element that starts at this offset, or 0 when none starts there, because
// the offset lies inside an element or outside the runs. No table row has width 0, so a 0 makes
// the comparison in the width test fail.
std::uint32_t FileFormWidthAt(std::uint32_t offset)
{
    for (const auto& run : FileFormRuns)
        if (offset >= run[0] && offset < run[0] + run[1])
        {
            // In the run {8, 12, 2}, offset 10 gives 2 % 2 == 0 and returns 2, while offset 9 is
            // in the middle of an element and returns 0.
            if (run[2] != 0)
                return (offset - run[0]) % run[2] == 0 ? run[2] : 0;
            // The slot pattern repeats every 8 bytes: offset 150 is 10 past 140, remainder 2, so a
            // one-byte value. Remainders 1, 5, 6 and 7 fall inside a wider value.
            switch ((offset - run[0]) % 8)
            {
            case 0:
                return 2;
            case 2:
            case 3:
                return 1;
            case 4:
                return 4;
            default:
                return 0;
            }
        }
    return 0;
}

// A new record has to be all zero. The byte-by-byte test further down builds on this, as it
// expects 0 in each byte it did not write.
TEST(FieldActorScriptOffsetsTest, TheRecordIs452Bytes)
{
    EXPECT_EQ(FFieldActorScript::Size, 452u);
    const FFieldActorScript script;
    EXPECT_EQ(script.Bytes().size(), 452u);
    for (const std::uint8_t byte : script.Bytes())
        ASSERT_EQ(byte, 0);
}

// Counts the owners of each byte. A count of 0 is a gap in the table and 2 or more is an overlap,
// so a field that is moved, widened or left out shows up with the exact byte.
TEST(FieldActorScriptOffsetsTest, EveryByteBelongsToOneFieldOrIsNamedUnused)
{
    std::vector<int> owners(FFieldActorScript::Size, 0);
    for (const FScriptFieldRow& row : ScriptFieldRows())
        for (std::int32_t i = 0; i < row.Count; ++i)
            for (std::uint32_t b = 0; b < row.Width; ++b)
            {
                const std::uint32_t at = row.Offset + row.Step() * static_cast<std::uint32_t>(i) + b;
                // An ASSERT rather than an EXPECT, because the next line would otherwise write
                // past the end of owners.
                ASSERT_LT(at, FFieldActorScript::Size) << row.Name;
                ++owners[at];
            }
    // Unnamed bytes count as an owner too, so a row placed over them gives 2.
    for (const FSpan& span : UnnamedBytes)
        for (std::uint32_t b = 0; b < span.Size; ++b)
            ++owners[span.Offset + b];
    for (std::uint32_t at = 0; at < FFieldActorScript::Size; ++at)
        EXPECT_EQ(owners[at], 1) << "byte " << at;
}

// Each element has to start where an element of the file form starts and have the same width. A
// field of the right size at a shifted place fails as well, since the lookup then gives 0 or
// another width.
TEST(FieldActorScriptOffsetsTest, EveryFieldFitsTheWidthsOfTheSaveStatesForm)
{
    for (const FScriptFieldRow& row : ScriptFieldRows())
        for (std::int32_t i = 0; i < row.Count; ++i)
        {
            const std::uint32_t at = row.Offset + row.Step() * static_cast<std::uint32_t>(i);
            EXPECT_EQ(FileFormWidthAt(at), row.Width) << row.Name << " element " << i << " at " << at;
        }
    // The eight slots at 140 and the 32 part values as the last 128 bytes.
    EXPECT_EQ(ActorScriptLayout::Slots, 140u);
    // 324 + 4 * 32 = 452: nothing may follow the part values.
    EXPECT_EQ(ActorScriptLayout::ModelPartValues + 4 * ActorScriptLayout::ModelPartValueCount, 452u);
    // The bytes counted by EntryOwnedBytes are the tail that begins at the part values, so a field
    // added behind or before them has to keep these constants in step.
    EXPECT_EQ(ActorScriptLayout::RecordBytes - ActorScriptLayout::EntryOwnedBytes,
              ActorScriptLayout::ModelPartValues);
}

TEST(FieldActorScriptOffsetsTest, EachAccessorReadsAndWritesItsOwnBytesLittleEndian)
{
    // The four bytes all differ, so a swapped order or a wrong width is seen. A 2-byte field has
    // to hold D4 and then C3, the low byte first.
    constexpr std::uint32_t Pattern = 0xA1B2C3D4;
    for (const FScriptFieldRow& row : ScriptFieldRows())
        for (std::int32_t i = 0; i < row.Count; ++i)
        {
            // A fresh, zeroed record for each element; with a shared one, bytes left by earlier
            // writes would hide a stray write.
            FFieldActorScript script;
            row.Write(script, i, Pattern);
            const std::uint32_t at = row.Offset + row.Step() * static_cast<std::uint32_t>(i);
            const FByteSpan bytes = script.Bytes();
            // Goes over the whole record, not just the field, to catch a setter that also touches
            // its neighbours.
            for (std::uint32_t b = 0; b < FFieldActorScript::Size; ++b)
            {
                const std::uint8_t expected =
                    b >= at && b < at + row.Width ? static_cast<std::uint8_t>(Pattern >> (8 * (b - at))) : 0;
                ASSERT_EQ(bytes[b], expected) << row.Name << " element " << i << " byte " << b;
            }
            // Drops the sign extension of signed fields before comparing. Width 4 is a case of its
            // own because shifting a 32-bit 1 by 32 is undefined.
            const std::uint32_t mask = row.Width == 4 ? 0xFFFFFFFFu : (1u << (8 * row.Width)) - 1;
            EXPECT_EQ(row.Read(script, i) & mask, Pattern & mask) << row.Name << " element " << i;
        }
}

// The record is filled with a non-zero byte first, so a read that gives 0 comes from the index
// check and not from empty data.
TEST(FieldActorScriptOffsetsTest, IndexesOutsideAnArrayReadZeroAndWriteNothing)
{
    FFieldActorScript script;
    for (std::uint8_t& byte : script.Bytes())
        byte = 0x5A;
    const FFieldActorScript before = script;
    for (const FScriptFieldRow& row : ScriptFieldRows())
    {
        // A scalar's lambdas ignore the index, so there is no outside to test.
        if (row.Count == 1)
            continue;
        // The three indexes are one before the start, one past the end, and one so large that its
        // byte offset wraps: 2^30 elements of 4 bytes are 2^32, which is 0 in 32 bits and would
        // lead back to the field's first element.
        for (const std::int32_t i : {-1, row.Count, 1 << 30})
        {
            EXPECT_EQ(row.Read(script, i), 0u) << row.Name << " " << i;
            row.Write(script, i, 0xFFFFFFFF);
        }
    }
    // Compared once after all writes, so a failure here does not say which row wrote.
    EXPECT_EQ(script, before);
}

// The table tests mask the sign away, so they cannot tell -1 from 65535 in a 16-bit field; here
// the values are compared in the accessors' own types.
TEST(FieldActorScriptOffsetsTest, SignedFieldsReadSigned)
{
    FFieldActorScript script;
    script.SetFloorTriangles(2, -1);
    script.SetPosition(1, -65536);
    script.SetExtAnimFile(-1);
    script.SetModelPartValues(31, -5);
    EXPECT_EQ(script.FloorTriangles(2), -1);
    EXPECT_EQ(script.Position(1), -65536);
    EXPECT_EQ(script.ExtAnimFile(), -1);
    EXPECT_EQ(script.ModelPartValues(31), -5);
    // 0xA000 >> 13 is 5, so GearSlot has to follow from the word written through SetTextureBits.
    script.SetTextureBits(0x0000A000); // gear slot 5 in bits 13-15
    EXPECT_EQ(script.GearSlot(), 5);
}

} // namespace
} // namespace Varnoth
