// The known gear sprites: the built-in rows, the key of a sprite section, the look-up of a sprite's row
// through the map's sections (kept per map entry, keyed lazily, at most 32), and the sprite animation
// readers over the sprite's binding, whose reads past the file give 0 and never wrap back into it.

#include "core/base/Checksums.h"
#include "core/fielddraw/GearPerformers.h"
#include "core/graphics/Sprite.h"
#include "tests/support/fielddraw/GearPerformerFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

TEST(KnownGearSpritesTest, TheBuiltInRowsHaveNoKeys)
{
    const std::span<const FKnownGearSprite> rows = BuiltInKnownGearSprites();
    ASSERT_EQ(rows.size(), KnownGearSpriteCount);
    for (const FKnownGearSprite& row : rows)
        EXPECT_FALSE(row.Key.has_value());
    EXPECT_EQ(FindKnownGearSprite(rows, 0), nullptr);

    // Rows 19 to 33: one party gear row per gear of the list, all of motion kind 1.
    const std::vector<std::int16_t> partyGears{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (std::size_t i = 0; i < partyGears.size(); ++i)
    {
        const FKnownGearSprite& row = rows[19 + i];
        EXPECT_EQ(row.Gear, partyGears[i]) << i;
        EXPECT_EQ(row.PartyGear, 1) << i;
        EXPECT_EQ(row.PoseKind, -1) << i;
        EXPECT_EQ(row.MotionKinds, (std::array<std::uint8_t, 11>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})) << i;
    }
    EXPECT_EQ(rows[17].MotionKinds, (std::array<std::uint8_t, 11>{1, 2, 2, 2, 6, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(rows[17].ExtraPose, 17);
    EXPECT_EQ(rows[2].MotionKinds[9], 4);
    EXPECT_EQ(rows[36].BendJoints, (std::array<std::int16_t, 2>{6, 15}));
    EXPECT_EQ(rows[36].SpanHigh, 62);
    EXPECT_EQ(rows[36].SpanLow, -7);
    EXPECT_EQ(rows[39].BendAngle, 90);
    EXPECT_EQ(rows[39].PartyGear, 0);
}

TEST(KnownGearSpritesTest, TheKeyHashesTheSectionUpToItsLengthWord)
{
    FBytes section(64);
    for (std::size_t i = 0; i < section.size(); ++i)
        section[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const auto withLength = [&section](std::uint32_t length)
    {
        FBytes bytes = section;
        StoreU32Le(bytes.data() + 16, length);
        return bytes;
    };
    struct FCase
    {
        FBytes Bytes;
        std::size_t Hashed; // bytes of the prefix hashed, none for a key of 0
        bool Keyed;
    };
    const std::vector<FCase> cases{
        {FBytes(section.begin(), section.begin() + 19), 0, false}, // shorter than the length word's end
        {withLength(40), 40, true},
        {withLength(20), 20, true},
        {withLength(0x10000), 64, true}, // a length past the section: the whole section
        {withLength(0), 0, true},
    };
    for (const FCase& c : cases)
    {
        const std::uint64_t expected = c.Keyed ? HashKey64(FByteSpan(c.Bytes).first(c.Hashed)) : 0;
        EXPECT_EQ(KnownGearSpriteKey(c.Bytes), expected) << c.Bytes.size() << " " << c.Hashed;
    }
    EXPECT_NE(KnownGearSpriteKey(withLength(40)), KnownGearSpriteKey(withLength(41)));
}

TEST(KnownGearSpritesTest, TheFirstKeyedRowWithTheKeyMatches)
{
    std::vector<FKnownGearSprite> rows(4);
    rows[1].Key = 7;
    rows[1].Gear = 1;
    rows[2].Key = 7;
    rows[2].Gear = 2;
    rows[3].Key = 0;
    EXPECT_EQ(FindKnownGearSprite(rows, 7), &rows[1]);
    EXPECT_EQ(FindKnownGearSprite(rows, 0), &rows[3]); // an unkeyed row matches nothing, not even key 0
    EXPECT_EQ(FindKnownGearSprite(rows, 8), nullptr);
}

// A sprite file whose sequence 0 has the direction mode and one list per direction starting at the frames.
FSpriteFile ReaderFile(std::uint8_t mode, std::vector<std::uint16_t> firstFrames)
{
    Support::FSpriteFileSpec spec = Support::MakeGearSpriteSpec(1, 2);
    spec.Animations[0].DirectionMode = mode;
    spec.Animations[0].Lists.clear();
    for (const std::uint16_t frame : firstFrames)
        spec.Animations[0].Lists.push_back({frame, 1});
    TResult<FSpriteFile> file = Support::ParseWrittenSpriteFile(spec);
    EXPECT_TRUE(file) << file.ErrorText();
    return std::move(file).Value();
}

FSpriteAnimationBytes BytesOf(const FSpriteFile& file)
{
    return {&file, file.AnimationTable, file.FrameTable};
}

TEST(KnownGearSpritesTest, TheReadersAverageTheDirectionsFirstFrames)
{
    using Support::GearSpriteFrameDuration;
    struct FCase
    {
        std::uint8_t Mode;
        std::vector<std::uint16_t> Frames;
        std::int32_t Average;
        std::int32_t Smallest;
    };
    const std::vector<FCase> cases{
        {0, {3}, GearSpriteFrameDuration(3), GearSpriteFrameDuration(3)},
        {1,
         {5, 2, 4},
         (GearSpriteFrameDuration(5) + GearSpriteFrameDuration(2) + GearSpriteFrameDuration(4)) / 3,
         GearSpriteFrameDuration(2)},
        {2, {1, 2, 3, 4, 5}, 20, GearSpriteFrameDuration(1)},
        {3, {4}, GearSpriteFrameDuration(4), GearSpriteFrameDuration(4)},
        // Only bit 0 of a list entry's high byte counts: 0xFE02 is frame 2.
        {0, {0xFE02}, GearSpriteFrameDuration(2), GearSpriteFrameDuration(2)},
    };
    for (const FCase& c : cases)
    {
        const FSpriteFile file = ReaderFile(c.Mode, c.Frames);
        EXPECT_EQ(AverageFrameDuration(BytesOf(file), 0), c.Average) << int{c.Mode};
        EXPECT_EQ(MinFrameDuration(BytesOf(file)), c.Smallest) << int{c.Mode};
        EXPECT_EQ(SequenceFirstFrame(BytesOf(file), 0, 0), c.Frames[0] & 0x1FF) << int{c.Mode};
    }
}

TEST(KnownGearSpritesTest, TheReadersFollowTheTablesOffsets)
{
    const Support::FWrittenSpriteFile written =
        Support::WriteSpriteFile(Support::MakeGearSpriteSpec(1, 3, {2, 0x105, 4}));
    TResult<FSpriteFile> parsed =
        Support::ParseWrittenSpriteFile(Support::MakeGearSpriteSpec(1, 3, {2, 0x105, 4}));
    ASSERT_TRUE(parsed) << parsed.ErrorText();
    const FSpriteAnimationBytes bytes = BytesOf(*parsed);
    for (std::int32_t n = 0; n < 3; ++n)
        EXPECT_EQ(SequenceDataStart(bytes, n), written.Programs[static_cast<std::size_t>(n)]) << n;
    EXPECT_EQ(SequenceFirstFrame(bytes, 0, 0), 2);
    EXPECT_EQ(SequenceFirstFrame(bytes, 1, 0), 0x105);
    EXPECT_EQ(SequenceFirstFrame(bytes, 2, 0), 4);
}

TEST(KnownGearSpritesTest, ReadsPastTheFileGiveZeroAndNeverWrap)
{
    // Tables near the end of the 32-bit range: in 32-bit arithmetic their reads would come back to the
    // file's first bytes.
    FSpriteFile file;
    file.Bytes = FBytes(64, 0x11);
    for (const std::uint32_t table : {0xFFFFFFFEu, 0xFFFFFFFCu})
    {
        const FSpriteAnimationBytes bytes{&file, table, table};
        EXPECT_EQ(SequenceFirstFrame(bytes, 0, 0), 0) << table;
        EXPECT_EQ(AverageFrameDuration(bytes, 0), 0) << table;
        EXPECT_EQ(MinFrameDuration(bytes), 0) << table;
    }
    const FSpriteFile empty;
    const FSpriteAnimationBytes none{&empty, 0, 0};
    EXPECT_EQ(SequenceDataStart(none, 5), 2u);
    EXPECT_EQ(MinFrameDuration(none), 0);
}

TEST(KnownGearSpritesTest, TheAnimationBytesAreTheBindingsInUse)
{
    FSprite sprite;
    EXPECT_FALSE(SpriteAnimationOf(sprite));
    FSequenceBinding binding;
    sprite.Binding.Target = &binding;
    EXPECT_FALSE(SpriteAnimationOf(sprite)); // a binding without a file
    const FSpriteFile file;
    binding = {.File = &file, .AnimationTable = 40, .FrameTable = 90};
    const std::optional<FSpriteAnimationBytes> bytes = SpriteAnimationOf(sprite);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->File, &file);
    EXPECT_EQ(bytes->SequenceTable, 40u);
    EXPECT_EQ(bytes->FrameTable, 90u);
}

// Sprite files 0 to n - 1, each of its own variant.
std::vector<Support::FSpriteFileSpec> SpriteFiles(std::size_t n)
{
    std::vector<Support::FSpriteFileSpec> files;
    for (std::size_t k = 0; k < n; ++k)
        files.push_back(Support::MakeGearSpriteSpec(static_cast<std::uint16_t>(k + 1)));
    return files;
}

TEST(KnownGearSpritesTest, TheRowIsThatOfTheSpritesSectionKeptPerMapEntry)
{
    Support::FGearPerformerField field({.SpriteFiles = SpriteFiles(3),
                                        .Rows = {{.File = 2, .Row = Support::GearPerformerRow(0, 3)},
                                                 {.File = 1, .Row = Support::GearPerformerRow(0, 4)}}});
    FGearPerformers& performers = *field.Performers;
    FFieldSession& session = field.Session();
    EXPECT_EQ(performers.KnownSpriteOf(session, field.BindActor(1, 1)), &field.Rows[1]);
    EXPECT_EQ(performers.KnownSpriteOf(session, field.BindActor(2, 2)), &field.Rows[0]);
    EXPECT_EQ(performers.KnownSpriteOf(session, field.BindActor(3, 0)), nullptr);
    // Only the sections asked for were keyed.
    ASSERT_EQ(performers.KnownSprites.size(), 3u);
    EXPECT_TRUE(performers.KnownSprites[0] && performers.KnownSprites[1] && performers.KnownSprites[2]);

    // The same map keeps its answers; a new map entry keys its sections again.
    const FBytes held = session.Map->SpriteSection;
    session.Map->SpriteSection.assign(held.size(), 0);
    EXPECT_EQ(performers.KnownSpriteOf(session, field.Sprite(1)), &field.Rows[1]);
    ++session.EntryCount;
    EXPECT_EQ(performers.KnownSpriteOf(session, field.Sprite(1)), nullptr);
    EXPECT_EQ(performers.KnownSprites.size(), 0u); // a count of 0 names no section
    session.Map->SpriteSection = held;
    ++session.EntryCount;
    EXPECT_EQ(performers.KnownSpriteOf(session, field.Sprite(2)), &field.Rows[0]);
    EXPECT_FALSE(performers.KnownSprites[1]);
}

TEST(KnownGearSpritesTest, OnlyTheFirst32SectionsAreKeyed)
{
    Support::FGearPerformerField field({.SpriteFiles = SpriteFiles(34),
                                        .Rows = {{.File = 32, .Row = Support::GearPerformerRow(0, 3)},
                                                 {.File = 31, .Row = Support::GearPerformerRow(0, 4)}}});
    FGearPerformers& performers = *field.Performers;
    EXPECT_EQ(performers.KnownSpriteOf(field.Session(), field.BindActor(1, 32)), nullptr);
    EXPECT_EQ(performers.KnownSpriteOf(field.Session(), field.BindActor(2, 31)), &field.Rows[1]);
    EXPECT_EQ(performers.KnownSprites.size(), KnownGearSpriteSections);
    EXPECT_EQ(std::count_if(performers.KnownSprites.begin(), performers.KnownSprites.end(),
                            [](const auto& cached) { return cached.has_value(); }),
              1);
}

TEST(KnownGearSpritesTest, TheContainerAndTheFileRecordBoundTheLookUp)
{
    Support::FGearPerformerField field(
        {.SpriteFiles = SpriteFiles(3), .Rows = {{.File = 0, .Row = Support::GearPerformerRow(0, 3)}}});
    FGearPerformers& performers = *field.Performers;
    FFieldSession& session = field.Session();
    FSprite& sprite = field.BindActor(1, 0);

    // A file record outside the session's array, or none, has no row.
    const FSpriteFile loose = session.SpriteFiles[0];
    sprite.OwnFile = &loose;
    EXPECT_EQ(performers.KnownSpriteOf(session, sprite), nullptr);
    sprite.OwnFile = nullptr;
    EXPECT_EQ(performers.KnownSpriteOf(session, sprite), nullptr);
    sprite.OwnFile = &session.SpriteFiles[0];
    EXPECT_EQ(performers.KnownSpriteOf(session, sprite), &field.Rows[0]);

    // A count past the offsets the container holds names only those; an offset past the container's end
    // has no row.
    FBytes& section = session.Map->SpriteSection;
    StoreU32Le(section.data(), 0xFFFFFFFF);
    ++session.EntryCount;
    EXPECT_EQ(performers.KnownSpriteOf(session, sprite), &field.Rows[0]);
    EXPECT_EQ(performers.KnownSprites.size(), std::min<std::size_t>((section.size() - 4) / 4, 32));
    StoreU32Le(section.data() + 4, static_cast<std::uint32_t>(section.size()));
    ++session.EntryCount;
    EXPECT_EQ(performers.KnownSpriteOf(session, sprite), nullptr);
    section.resize(6);
    ++session.EntryCount;
    EXPECT_EQ(performers.KnownSpriteOf(session, sprite), nullptr);
    EXPECT_EQ(performers.KnownSprites.size(), 0u);
}

} // namespace
} // namespace Varnoth
