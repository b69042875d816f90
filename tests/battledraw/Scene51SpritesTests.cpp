// Scene 51's special sprites: the patched animation table, the crouch and fall appended byte for byte,
// where the sprite ends, the images laid out at y = 512, every refusal, and the default animations of the
// performance codes.

#include "core/battledraw/Scene51Sprites.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/battledraw/BattleSpriteFileWriter.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// As a 16-bit word -6 is 0xFFFA, so the program holds the bytes 0xFA, 0xFF. The jump is relative,
// so a moved copy needs a new value to reach the same target.
constexpr std::int16_t FallJump = -6; // the fall's jump, counted from its 0xE2

// The defaults make a sprite the extraction accepts. Each test changes one member by name, so a
// refusal can only come from that member.
struct FYzqSprite
{
    // Slots 0 to 32. One fewer is refused as lacking the animations of the fight.
    std::size_t Animations = 33;
    bool Compact = true;
    // The extraction checks the first byte, 0xBE, and the last, 0x80. The two between are carried
    // over as they are, so they can hold arbitrary values.
    FBytes Crouch = {0xBE, 0x12, 0x34, 0x80};
    FBytes Fall = {0xE2, static_cast<std::uint8_t>(FallJump & 0xFF), static_cast<std::uint8_t>(FallJump >> 8),
                   0x80};
    // Whether the written file has an odd length. An odd one needs a padding byte before anything
    // is appended.
    bool Odd = false;
    // Mode 2 gives the crouch a record of five direction lists, which reads in place but not after
    // it is copied.
    std::uint8_t CrouchDirectionMode = 0;
};

// Animation k has flags k, gravity step k - 16 and one frame list {0x100 + k, 0x200 + k, 0x300 + k}.
Support::FWrittenSpriteFile WriteYzqSprite(const FYzqSprite& yzq)
{
    Support::FSpriteFileSpec spec;
    spec.Compact = yzq.Compact;
    // Start from an empty list so that animation k lands in slot k, whatever a fresh spec holds.
    spec.Animations.clear();
    for (std::size_t k = 0; k < yzq.Animations; ++k)
    {
        Support::FSpriteAnimationSpec animation;
        // The subtraction is done in int because k is unsigned and would wrap below 16. Slot 0
        // gets -16 and slot 32 gets 16, so the steps differ from slot to slot.
        animation.GravityStep = static_cast<std::int8_t>(static_cast<int>(k) - 16);
        animation.Flags = static_cast<std::uint8_t>(k);
        animation.Lists = {{static_cast<std::uint16_t>(0x100 + k), static_cast<std::uint16_t>(0x200 + k),
                            static_cast<std::uint16_t>(0x300 + k)}};
        animation.Program = {static_cast<std::uint8_t>(0xA0 + k), 0x80};
        // Slot 6 is where the extraction takes the crouch from, and slot 14 is where it takes the
        // fall from.
        if (k == 6)
        {
            animation.Program = yzq.Crouch;
            animation.DirectionMode = yzq.CrouchDirectionMode;
            if (yzq.CrouchDirectionMode == 2)
                animation.Lists = {{0xFFFF, 1}};
        }
        if (k == 14)
            animation.Program = yzq.Fall;
        spec.Animations.push_back(animation);
    }
    // The length is only known once the file is written, so it is written once to learn its
    // parity. One trailing byte flips the parity when it is not the one asked for.
    if ((Support::WriteSpriteFile(spec).Bytes.size() % 2 != 0) != yzq.Odd)
        spec.Trailer = {0x77};
    // Written again because the trailer may have been added. The offsets handed back must belong
    // to the final bytes.
    return Support::WriteSpriteFile(spec);
}

// A set of images of the given widths and heights, each texel its image's number times 0x100 plus its own.
FBytes ImageSet(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& sizes)
{
    std::vector<Support::FImageSize> images;
    for (const auto& [width, height] : sizes)
        images.push_back({width, height});
    return Support::WriteImageSet(images, [](std::size_t image, std::size_t k)
                                  { return static_cast<std::uint16_t>(0x100 * image + k); });
}

// One image of 2 x 1 texels, 0 and 1, for the tests that need a set but do not look closely at it.
// It stands before SceneOf, which uses it as a default argument.
const FBytes SmallSet = ImageSet({{2, 1}});

// Entry 0 holds the sprite and the images; entry 1's data follows the sprite.
FBattleSceneGraphics SceneOf(const FBytes& sprite, const FBytes& images = SmallSet)
{
    Support::FSceneGraphicsSpec spec;
    spec.Entries.push_back({.Data = sprite, .Images = images});
    // These 12 bytes give the sprite an end: without later data it would run on to the end of the
    // file and take the image set with it.
    spec.Entries.push_back({.Data = Support::PatternBytes(12, 3)});
    TResult<FBattleSceneGraphics> graphics = ParseBattleSceneGraphics(Support::BuildSceneGraphics(spec));
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
    // used in a function that returns one. A scene that fails to parse comes back empty, and the
    // caller's own checks then fail.
    EXPECT_TRUE(graphics) << graphics.ErrorText();
    return graphics ? std::move(*graphics) : FBattleSceneGraphics{};
}

// Reads a little-endian word: 0x34, 0x12 gives 0x1234. A position past the end throws through at()
// and does not read stray memory.
std::uint16_t U16Of(const FBytes& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

// The 14 bytes each sequence must be: the record's two bytes, 8, 2, the frame list's first four bytes and
// the program.
FBytes Sequence(const Support::FWrittenSpriteFile& sprite, std::size_t animation, const FBytes& program)
{
    const std::uint32_t record = sprite.Records[animation];
    const std::uint32_t list = sprite.Lists[animation][0];
    // The numbers fit offsets counted from their own place: 8 at byte 2 reaches byte 10, where the
    // program starts, and 2 at byte 4 reaches byte 6, where the copied list starts.
    FBytes sequence{sprite.Bytes[record], sprite.Bytes[record + 1], 8, 0, 2, 0};
    sequence.insert(sequence.end(), sprite.Bytes.begin() + list, sprite.Bytes.begin() + list + 4);
    // The program must be four bytes long for the total to be 14: 2 + 4 + 4 + 4.
    sequence.insert(sequence.end(), program.begin(), program.end());
    return sequence;
}

// Works out the expected bytes from the unpatched file and the offsets its writer reported, then
// compares every region of the result: padding, both sequences, each table slot, and the bytes on
// either side of the table.
TEST(Scene51SpritesTest, PatchesTheTableAndAppendsTheCrouchAndTheFall)
{
    for (const bool odd : {false, true})
    {
        SCOPED_TRACE(odd ? "odd length" : "even length");
        const Support::FWrittenSpriteFile sprite = WriteYzqSprite({.Odd = odd});
        ASSERT_EQ(sprite.Bytes.size() % 2, odd ? 1u : 0u);
        const TResult<FScene51Sprites> result = ExtractScene51Sprites(SceneOf(sprite.Bytes));
        ASSERT_TRUE(result) << result.ErrorText();
        const FBytes& patched = result->Sprite.Sprite.Bytes;

        // The crouch starts at an even offset. A file of 101 bytes gets one byte of padding and
        // the crouch starts at 102; one of 100 bytes gets none.
        const std::size_t crouch = sprite.Bytes.size() + (odd ? 1 : 0);
        const std::size_t fall = crouch + 14;
        // Fatal, because the iterator ranges below are only valid when the size is right.
        ASSERT_EQ(patched.size(), fall + 14);
        if (odd)
        {
            EXPECT_EQ(patched[sprite.Bytes.size()], 0);
        }
        // Only the program's last byte differs from the source: 0x80 becomes 0x81.
        EXPECT_EQ(FBytes(patched.begin() + static_cast<std::ptrdiff_t>(crouch),
                         patched.begin() + static_cast<std::ptrdiff_t>(fall)),
                  Sequence(sprite, 6, {0xBE, 0x12, 0x34, 0x81}));
        // The place the fall jumped to in the unpatched file. Adding the cast -6 wraps around in
        // 32 bits, which is the same as subtracting 6.
        const std::uint32_t target = sprite.Programs[14] + static_cast<std::uint32_t>(FallJump);
        // The copied program starts at fall + 10, so the jump is measured from there. With a
        // target of 194 and the fall at 1000 it is 194 - 1010 = -816, or 0xFCD0, stored as 0xD0,
        // 0xFC.
        const std::uint16_t jump = static_cast<std::uint16_t>(target - (fall + 10));
        EXPECT_EQ(FBytes(patched.begin() + static_cast<std::ptrdiff_t>(fall), patched.end()),
                  Sequence(sprite, 14,
                           {0xE2, static_cast<std::uint8_t>(jump & 0xFF),
                            static_cast<std::uint8_t>(jump >> 8), 0x81}));

        // Each slot takes the start its source has in the unpatched table; the others keep theirs.
        const std::uint32_t table = sprite.AnimationTable;
        // Slot 2 takes animation 3, for example, and slot 10 takes animation 8. The zeros at 20
        // and 21 are never compared, because those slots point at the appended crouch and fall.
        const std::array<std::uint32_t, 33> expected{0,  1,  3,  3,  4,  4,  6,  7,  8,  9,  8,
                                                     11, 12, 13, 14, 15, 16, 17, 17, 17, 0,  0,
                                                     3,  3,  17, 25, 26, 12, 17, 29, 30, 31, 32};
        for (std::uint32_t slot = 0; slot < expected.size(); ++slot)
        {
            const std::uint32_t start = ReadTableOffsetU16(patched, table, slot);
            if (slot == 20)
                EXPECT_EQ(start, crouch);
            else if (slot == 21)
                EXPECT_EQ(start, fall);
            else
                EXPECT_EQ(start, sprite.Records[expected[slot]]) << "slot " << slot;
        }
        // Outside the table nothing changed.
        const std::size_t tableEnd = table + 2 + 2 * 33;
        EXPECT_EQ(FBytes(patched.begin(), patched.begin() + table),
                  FBytes(sprite.Bytes.begin(), sprite.Bytes.begin() + table));
        // Stops at the old length, since what lies behind it was checked above.
        EXPECT_EQ(FBytes(patched.begin() + static_cast<std::ptrdiff_t>(tableEnd),
                         patched.begin() + static_cast<std::ptrdiff_t>(sprite.Bytes.size())),
                  FBytes(sprite.Bytes.begin() + static_cast<std::ptrdiff_t>(tableEnd), sprite.Bytes.end()));
        EXPECT_TRUE(result->Sprite.Sections.empty());
        EXPECT_FALSE(result->Sprite.Attacks);
    }
}

TEST(Scene51SpritesTest, TheHighestSpriteRunsToTheFileEnd)
{
    // Entry 1's data lies before entry 0's and entry 2 shares entry 0's: none ends the sprite, which takes
    // the image sets behind it too.
    const Support::FWrittenSpriteFile sprite = WriteYzqSprite({});
    const FBytes padding = Support::PatternBytes(16, 9);
    // 8 bytes of header, three records of 12 and 16 bytes of padding put the sprite at 60. Entry 0
    // names this offset directly, so it must match where the builder places entry 2's data.
    const std::uint32_t at = 8 + 3 * 12 + static_cast<std::uint32_t>(padding.size());
    Support::FSceneGraphicsSpec spec;
    spec.Entries.push_back({.Images = SmallSet, .DataOffset = at});
    spec.Entries.push_back({.Data = padding});
    spec.Entries.push_back({.Data = sprite.Bytes, .Images = ImageSet({{1, 1}})});
    const FBytes file = Support::BuildSceneGraphics(spec);
    const TResult<FBattleSceneGraphics> graphics = ParseBattleSceneGraphics(file);
    ASSERT_TRUE(graphics) << graphics.ErrorText();
    // Confirms the offset worked out by hand: the word 4 bytes into the sprite holds its table's
    // offset.
    ASSERT_EQ(U16Of(file, at + 4), sprite.AnimationTable);

    const TResult<FScene51Sprites> result = ExtractScene51Sprites(*graphics);
    ASSERT_TRUE(result) << result.ErrorText();
    const FBytes& patched = result->Sprite.Sprite.Bytes;
    const std::size_t length = file.size() - at;
    // The 28 bytes are the two sequences of 14, behind a padding byte if the length is odd.
    ASSERT_EQ(patched.size(), length + length % 2 + 28);
    EXPECT_EQ(FBytes(patched.begin() + static_cast<std::ptrdiff_t>(sprite.Bytes.size()),
                     patched.begin() + static_cast<std::ptrdiff_t>(length)),
              FBytes(file.begin() + at + static_cast<std::ptrdiff_t>(sprite.Bytes.size()), file.end()));
    EXPECT_EQ(ReadTableOffsetU16(patched, sprite.AnimationTable, 20), length + length % 2);
}

TEST(Scene51SpritesTest, ImagesLieAlongRow512AndTheSeventeenthIsNotKept)
{
    std::vector<std::pair<std::uint16_t, std::uint16_t>> sizes;
    // Widths repeat every three images and heights every two, so swapped or shifted sizes show up:
    // 1 x 2, 2 x 3, 3 x 2, 1 x 3 and so on.
    for (std::uint16_t i = 0; i < 17; ++i)
        sizes.emplace_back(static_cast<std::uint16_t>(1 + i % 3), static_cast<std::uint16_t>(2 + i % 2));
    const TResult<FScene51Sprites> result =
        ExtractScene51Sprites(SceneOf(WriteYzqSprite({}).Bytes, ImageSet(sizes)));
    ASSERT_TRUE(result) << result.ErrorText();
    // The sixteenth image starts at 64 x 15 = 960; a seventeenth would start at 1024.
    ASSERT_EQ(result->Images.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i)
    {
        const FVramImage& image = result->Images[i];
        EXPECT_EQ(image.X, 64 * i) << i;
        EXPECT_EQ(image.Y, 512) << i;
        EXPECT_EQ(image.Width, sizes[i].first) << i;
        EXPECT_EQ(image.Height, sizes[i].second) << i;
        std::vector<std::uint16_t> units;
        // The largest image is 3 x 3, so k stays below 0x100 and no two images share a texel
        // value.
        for (std::uint32_t k = 0; k < std::uint32_t{sizes[i].first} * sizes[i].second; ++k)
            units.push_back(static_cast<std::uint16_t>(0x100 * i + k));
        EXPECT_EQ(image.Units, units) << i;
    }
}

TEST(Scene51SpritesTest, AnImageLargerThanVideoMemoryIsNotKept)
{
    // The second image is one column too wide and the third one row too high. The extraction
    // succeeds all the same and leaves out just these two.
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> sizes = {{1, 1}, {1025, 1}, {1, 513}, {2, 1}};
    const TResult<FScene51Sprites> result =
        ExtractScene51Sprites(SceneOf(WriteYzqSprite({}).Bytes, ImageSet(sizes)));
    ASSERT_TRUE(result) << result.ErrorText();
    ASSERT_EQ(result->Images.size(), 2u);
    EXPECT_EQ(result->Images[0].X, 0);
    EXPECT_EQ(result->Images[1].X, 64 * 3); // the kept images keep their places
    EXPECT_EQ(result->Images[1].Width, 2);
}

TEST(Scene51SpritesTest, RefusesScenesAndSpritesItDoesNotKnow)
{
    const std::string notASprite = "scene 51's first entry is not a sprite with images of its own";
    const std::string runsPast = "scene 51's first sprite runs past its graphics";
    const std::string lacks = "Yzq's battle sprite lacks the animations of his fight";
    const std::string unknown = "Yzq's battle sprite's crouch and fall are not the ones Varnoth knows";
    const FBytes good = WriteYzqSprite({}).Bytes;
    // Makes a scene of one entry with the given sprite as its data. The entry's other members
    // bring in the single thing that is wrong.
    const auto withEntry = [](const FBytes& sprite, Support::FSceneGraphicsEntrySpec entry)
    {
        entry.Data = sprite;
        Support::FSceneGraphicsSpec spec;
        spec.Entries.push_back(std::move(entry));
        TResult<FBattleSceneGraphics> graphics = ParseBattleSceneGraphics(Support::BuildSceneGraphics(spec));
        EXPECT_TRUE(graphics) << graphics.ErrorText();
        return graphics ? std::move(*graphics) : FBattleSceneGraphics{};
    };
    // Entry `entry`'s data offset rewritten past what the parser allows.
    const auto withDataOffset = [&good](std::size_t entry, std::uint32_t offset)
    {
        // The scene is parsed while still valid and its record changed afterwards, so the fault
        // reaches the extraction and is not caught by the parser. The data offset is the record's
        // first four bytes.
        FBattleSceneGraphics graphics = SceneOf(good);
        FBytes record;
        AppendU32Le(record, offset);
        std::copy(record.begin(), record.end(), graphics.Entries[entry].Record.begin());
        return graphics;
    };
    const FBattleSceneGraphics plain = SceneOf(good);
    const auto fileLength = static_cast<std::uint32_t>(plain.Bytes.size());

    struct FCase
    {
        const char* Name;
        FBattleSceneGraphics Graphics;
        std::string Fault;
    };
    // An entry 1 offset of one past the length puts the sprite's end outside the file, while an
    // entry 0 offset equal to the length leaves the sprite no bytes. The last case shows a fault
    // of the image set reader, here for a count of 65, passed on in its own words.
    const std::vector<FCase> cases = {
        {"no entries", FBattleSceneGraphics{}, notASprite},
        {"a model entry", withEntry(good, {.Images = SmallSet, .ModelFlag = 1}), notASprite},
        {"no sprite data", withEntry(good, {.Images = SmallSet, .DataOffset = 7}), notASprite},
        {"no images", withEntry(good, {.Images = SmallSet, .ImageSetOffset = 7}), notASprite},
        {"the next data past the file", withDataOffset(1, fileLength + 1), runsPast},
        {"the sprite at the file's end", withDataOffset(0, fileLength), runsPast},
        {"32 animations", SceneOf(WriteYzqSprite({.Animations = 32}).Bytes), lacks},
        {"plain frames", SceneOf(WriteYzqSprite({.Compact = false}).Bytes), lacks},
        {"crouch not 0xBE", SceneOf(WriteYzqSprite({.Crouch = {0xBF, 0x12, 0x34, 0x80}}).Bytes), unknown},
        {"crouch not ended", SceneOf(WriteYzqSprite({.Crouch = {0xBE, 0x12, 0x34, 0x81}}).Bytes), unknown},
        {"fall not 0xE2", SceneOf(WriteYzqSprite({.Fall = {0xE3, 0xFA, 0xFF, 0x80}}).Bytes), unknown},
        {"fall not ended", SceneOf(WriteYzqSprite({.Fall = {0xE2, 0xFA, 0xFF, 0x81}}).Bytes), unknown},
        {"image set too long", SceneOf(good, FBytes{65, 0, 0, 0}), "an image set's table runs past its file"},
    };
    for (const FCase& test : cases)
        EXPECT_EQ(ExtractScene51Sprites(test.Graphics).ErrorText(), test.Fault) << test.Name;
}

TEST(Scene51SpritesTest, FaultsOfTheSpriteReaderComeBackUnchanged)
{
    // Not a battle sprite file at all; and a crouch whose copied record, of five direction lists, no longer
    // reads once appended.
    const FBytes broken = Support::PatternBytes(40, 2);
    // The reader is asked directly first, so the test follows its wording and does not repeat it.
    const TResult<FBattleSpriteFile> brokenRead = ReadBattleSpriteFile(broken);
    ASSERT_FALSE(brokenRead);
    EXPECT_EQ(ExtractScene51Sprites(SceneOf(broken)).ErrorText(), brokenRead.ErrorText());

    const Support::FWrittenSpriteFile fiveLists = WriteYzqSprite({.CrouchDirectionMode = 2});
    // The sprite must read before the extraction, or the fault below could come from the source
    // file and not from the appended copy.
    ASSERT_TRUE(ReadBattleSpriteFile(fiveLists.Bytes)) << ReadBattleSpriteFile(fiveLists.Bytes).ErrorText();
    const std::string fault{ExtractScene51Sprites(SceneOf(fiveLists.Bytes)).ErrorText()};
    // Slot 20 is the one pointed at the appended crouch.
    EXPECT_NE(fault.find("animation 20"), std::string::npos) << fault;
}

TEST(Scene51SpritesTest, ReadsScene51FromTheDisc)
{
    const FBattleSceneGraphics scene = SceneOf(WriteYzqSprite({}).Bytes);
    Support::FGameDiscBuilder builder;
    Support::PlaceBattleSceneGraphics(builder, 51, scene.Bytes);
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
    ASSERT_TRUE(disc) << disc.ErrorText();
    // Reading through the disc must give the same sprite as extracting from the parsed scene
    // directly.
    const TResult<FScene51Sprites> read = ReadScene51Sprites(disc->Disc, disc->Index);
    const TResult<FScene51Sprites> extracted = ExtractScene51Sprites(scene);
    ASSERT_TRUE(read) << read.ErrorText();
    ASSERT_TRUE(extracted) << extracted.ErrorText();
    EXPECT_EQ(read->Sprite.Sprite.Bytes, extracted->Sprite.Sprite.Bytes);
    EXPECT_EQ(read->Images.size(), 1u);

    Support::FGameDiscBuilder empty;
    // Scene 50 is there and 51 is not, so the fault is about the missing scene and not about an
    // unusable disc.
    Support::PlaceBattleSceneGraphics(empty, 50, scene.Bytes);
    const TResult<Support::FOpenedGameDisc> other = Support::OpenGameDisc(empty);
    ASSERT_TRUE(other) << other.ErrorText();
    EXPECT_EQ(ReadScene51Sprites(other->Disc, other->Index).ErrorText(),
              "the disc lacks scene 51's graphics");
}

TEST(Scene51SpritesTest, JumpTargetsReadPastTheEndAsZero)
{
    // The target is X + 2 plus the word found there. From 0 that is 2 + 0x10 = 0x12. From 4 the
    // word 0xFFFE counts as unsigned: 6 + 0xFFFE = 0x10004. From 7 the word would lie at 9, past
    // the end, so it adds 0.
    const FBytes bytes{0, 0, 0x10, 0x00, 0, 0, 0xFE, 0xFF};
    struct FCase
    {
        std::uint32_t X;
        std::uint32_t Target;
    };
    // For the last X the sum wraps to 1, yet the word still counts as past the end. Reading at the
    // wrapped position 1 would find 0x1000 and give 0x1001.
    for (const FCase& test : {FCase{0, 0x12}, FCase{4, 0x10004}, FCase{7, 9}, FCase{0xFFFFFFFFu, 1}})
        EXPECT_EQ(ReadJumpTarget(bytes, test.X), test.Target) << test.X;
}

TEST(Scene51SpritesTest, DefaultPerformanceAnimations)
{
    // Both ends of each run are tried: 7 to 9 give 29, 10 to 12 give 30, and 13 alone gives 31.
    // Codes on either side fall back to 32.
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> cases = {
        {0, 32},  {6, 32},  {7, 29},  {9, 29},  {10, 30},  {12, 30},
        {13, 31}, {14, 32}, {15, 32}, {16, 32}, {255, 32},
    };
    // The code is widened to int for the message, since a uint8_t would print as a character.
    for (const auto& [code, animation] : cases)
        EXPECT_EQ(DefaultPerformanceAnimation(code), animation) << int{code};
}

} // namespace
} // namespace Varnoth
