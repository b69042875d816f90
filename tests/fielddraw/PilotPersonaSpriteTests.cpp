/*
 * Follows a pilot's sprite of map 682 from its check in a loaded map, through the load from a disc
 * that also cuts out its sheet, to the rebuild into a file of 15 animations. A specification from
 * the fixtures is written out as bytes, changed in one respect where a case calls for it, and
 * given to the code under test. The helpers read the animation tables by their raw offsets, so the
 * rebuilt file is compared with expected frame numbers and command bytes and not with the
 * builder's own view of it.
 */
#include "core/fielddraw/PilotPersonaSprite.h"

#include "core/field/FieldMap.h"
#include "core/fielddraw/FieldMapImages.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/fielddraw/PilotPersonaFixtures.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The check reports all three. Unknown is also the answer of the rebuild when an offset in the
// animation table leads outside the file.
const std::string Lacks = "map 682 lacks Yzq's field sprite";
const std::string Unknown = "map 682's fourth sprite is not Yzq's field sprite as Varnoth knows it";
const std::string Kernel = "Yzq's field sprite draws from the kernel's own textures";

FBytes PersonaBytes(const Support::FSpriteFileSpec& spec = Support::PilotPersonaSpriteSpec())
{
    return Support::WriteSpriteFile(spec).Bytes;
}

FSpriteFile ParsedPersona(const Support::FSpriteFileSpec& spec = Support::PilotPersonaSpriteSpec())
{
    TResult<FSpriteFile> file = ParseSpriteFile(PersonaBytes(spec));
    // EXPECT and not ASSERT, since the function returns a value. If parsing fails, the test is
    // marked as failed and goes on with an empty file.
    EXPECT_TRUE(file.HasValue()) << file.ErrorText();
    return file ? std::move(file).Value() : FSpriteFile{};
}

// The frame list of animation a for direction d of a file, `count` entries long.
std::vector<std::uint16_t> FrameList(const FSpriteFile& file, std::uint32_t a, std::uint32_t d,
                                     std::size_t count)
{
    // A word in the table counts from the table's start, but a direction's word counts from its
    // own position. For animation 3 and direction 2, the record offset is read at table + 8 and
    // the list offset at record + 8, which is then added to that same address.
    const std::uint64_t record = file.AnimationTable + file.U16(file.AnimationTable + 2 + 2 * a);
    const std::uint64_t field = record + 4 + 2 * d;
    const std::uint64_t list = field + file.U16(field);
    std::vector<std::uint16_t> frames;
    // The list is read without looking for an end, so the caller has to know how many 16-bit frame
    // numbers to ask for.
    for (std::size_t i = 0; i < count; ++i)
        frames.push_back(file.U16(list + 2 * i));
    return frames;
}

FBytes Commands(const FSpriteFile& file, std::uint32_t a, std::size_t count)
{
    const std::uint64_t record = file.AnimationTable + file.U16(file.AnimationTable + 2 + 2 * a);
    // The word at record + 2 leads to the commands and counts from its own position, just as the
    // direction words after it do.
    const std::uint64_t start = record + 2 + file.U16(record + 2);
    FBytes bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes.push_back(file.U8(start + i));
    return bytes;
}

// --- The check ------------------------------------------------------------------------------------------

TEST(PilotPersonaCheck, OnlyTheSpriteAsVarnothKnowsItPasses)
{
    struct FCase
    {
        const char* Name;
        std::function<void(Support::FSpriteFileSpec&)> Change;
        std::int16_t X = 64;
        std::int16_t Y = 256;
        bool WithPersona = true;
        std::string Error = {};
    };
    const auto keep = [](Support::FSpriteFileSpec&) {};
    // The placement may differ from the known one only by certain steps: x 128 is 64 further and y
    // -256 is 512 rows away, and both pass. Shifts of 32 in x or 128 in y are refused. One frame
    // fewer or one animation more is enough for a refusal too.
    const std::vector<FCase> cases = {
        {"the known sprite at (64, 256)", keep},
        {"a placement a whole page and half the rows further", keep, 128, -256},
        {"only three sprite files", keep, 64, 256, false, Lacks},
        {"54 frames", [](Support::FSpriteFileSpec& s) { s.Frames.pop_back(); }, 64, 256, true, Unknown},
        {"6 animations", [](Support::FSpriteFileSpec& s) { s.Animations.push_back(s.Animations[0]); }, 64,
         256, true, Unknown},
        {"frame 1 with one part", [](Support::FSpriteFileSpec& s) { s.Frames[0].Parts = {0}; }, 64, 256, true,
         Unknown},
        {"x 96", keep, 96, 256, true, Unknown},
        {"y 128", keep, 64, 128, true, Unknown},
        {"a part of its own page and palette",
         [](Support::FSpriteFileSpec& s) { s.CompactParts[1].Byte0 = 0x12; }, 64, 256, true, Kernel},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Made anew for each case, so that one case's change does not carry over into the next.
        Support::FSpriteFileSpec spec = Support::PilotPersonaSpriteSpec();
        c.Change(spec);
        const FFieldMap map = Support::LoadPilotPersonaMap(
            Support::PilotPersonaMapSpec(PersonaBytes(spec), c.X, c.Y, c.WithPersona));
        const TResult<FPilotPersonaSprite> sprite = CheckPilotFieldSprite(map);
        EXPECT_EQ(std::string(sprite.ErrorText()), c.Error);
    }
}

TEST(PilotPersonaCheck, APlainFileIsNotTheSprite)
{
    // The same animations over plain frames of one cell each.
    Support::FSpriteFileSpec spec = Support::PilotPersonaSpriteSpec();
    spec.Compact = false;
    spec.CompactParts.clear();
    spec.Cells = {Support::FSpriteCellSpec{}};
    // A plain frame needs a position for its parts, so the list is sized by the part count the
    // frame has at this point.
    for (Support::FSpriteFrameSpec& frame : spec.Frames)
        frame.Positions.assign(frame.Parts.size(), 0);
    // Frame 1 keeps two parts, because a single part is already refused by itself. The refusal
    // should come from the file being plain.
    spec.Frames[0].Parts = {0, 0};
    const FFieldMap map = Support::LoadPilotPersonaMap(Support::PilotPersonaMapSpec(PersonaBytes(spec)));
    EXPECT_EQ(std::string(CheckPilotFieldSprite(map).ErrorText()), Unknown);
}

TEST(PilotPersonaLoad, TheSheetIsCutOutOfMap682sImagesAtThePlacement)
{
    // At x 960 the sheet's right half lies in columns 0 to 63: both the upload and the cut wrap there.
    for (const std::int16_t x : {std::int16_t{64}, std::int16_t{960}})
    {
        SCOPED_TRACE(x);
        Support::FGameDiscBuilder builder;
        Support::AddPilotPersonaMap(builder, Support::PilotPersonaMapSpec(PersonaBytes(), x, 256));
        TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
        ASSERT_TRUE(disc.HasValue()) << disc.ErrorText();

        const TResult<FPilotPersonaSprite> sprite = LoadMap682PilotSprite(disc->Disc, disc->Index);
        ASSERT_TRUE(sprite.HasValue()) << sprite.ErrorText();
        const FVramImage& image = sprite->Image;
        // The cut sheet goes to (192, 512) for both placements, so its target does not depend on
        // where the map had put it.
        EXPECT_EQ(image.X, 192);
        EXPECT_EQ(image.Y, 512);
        // The sizes are asserted because the loops below build the expected texels, row by row,
        // from the image's own width and height.
        ASSERT_EQ(image.Width, Support::PilotPersonaSheetWidth);
        ASSERT_EQ(image.Height, Support::PilotPersonaSheetHeight);
        std::vector<std::uint16_t> expected;
        for (std::int32_t row = 0; row < image.Height; ++row)
            for (std::int32_t column = 0; column < image.Width; ++column)
                expected.push_back(Support::PilotPersonaSheetTexel(column, row));
        EXPECT_EQ(image.Units, expected);
        EXPECT_EQ(sprite->File.AnimationCount(), PilotPersonaAnimations);
    }
}

TEST(PilotPersonaLoad, TheMapLoadersErrorPassesThrough)
{
    Support::FGameDiscBuilder builder;
    TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
    ASSERT_TRUE(disc.HasValue()) << disc.ErrorText();
    const FFieldArchiveImageReader images;
    // The disc has no maps, so the loader is called directly to obtain the error to expect. The
    // assertion after it matters: if both calls succeeded, their error texts could agree without
    // proving anything.
    const TResult<FFieldMap> map = LoadFieldMap(disc->Disc, disc->Index, PilotPersonaMap, images);
    ASSERT_TRUE(map.HasError());
    EXPECT_EQ(LoadMap682PilotSprite(disc->Disc, disc->Index).ErrorText(), map.ErrorText());
}

// --- The rebuild ----------------------------------------------------------------------------------------

TEST(PilotPersonaRebuild, FifteenAnimationsFromTheFramesOfTheFirstFour)
{
    Support::FSpriteFileSpec spec = Support::PilotPersonaSpriteSpec();
    spec.PaletteRow = 7; // the table's top two bits and its second byte are kept
    const FSpriteFile old = ParsedPersona(spec);
    const TResult<FSpriteFile> rebuilt = BuildPilotSpriteFile(old);
    ASSERT_TRUE(rebuilt.HasValue()) << rebuilt.ErrorText();
    const FSpriteFile& file = *rebuilt;
    EXPECT_EQ(file.AnimationCount(), 15);
    EXPECT_EQ(file.PaletteRow(), 7);

    // The frame codes and commands of every animation, as the party members' sprites have them.
    struct FAnimation
    {
        // These are indices into byCode further down, not frame numbers; the frame also depends on
        // the direction.
        std::vector<std::uint8_t> Codes;
        FBytes Commands;
    };
    const FBytes stand{0x13, 0x81};
    const FBytes turn{0x13, 0x17, 0x86, 0x87, 0x13, 0x80};
    const std::array<FAnimation, 15> animations{{
        {{0}, stand},
        {{1}, {0x15, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x82}},
        {{1}, {0x12, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x82}},
        {{3, 2, 3}, turn},
        {{0, 3, 3, 3, 0}, {0x15, 0x15, 0x15, 0x15, 0x15, 0x81}},
        {{0}, stand},
        {{1}, {0x16, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x82}},
        {{0}, stand},
        {{0}, stand},
        {{3, 2, 3}, turn},
        {{4}, stand},
        {{3}, stand},
        {{0, 3, 3}, {0x15, 0x15, 0x15, 0x81}},
        {{0}, stand},
        {{0}, stand},
    }};
    // Codes 0, 1, 3 and 4 stand for the fixture's frames of the old animations 0, 1, 2 and 3. Code
    // 2 is the frame four after that of animation 1, in the same direction.
    const auto frameOf = [](std::uint8_t code, std::uint32_t d) -> std::uint16_t
    {
        const std::array<std::uint16_t, 5> byCode{
            Support::PilotPersonaFrameOf(0, d), Support::PilotPersonaFrameOf(1, d),
            static_cast<std::uint16_t>(Support::PilotPersonaFrameOf(1, d) + 4),
            Support::PilotPersonaFrameOf(2, d), Support::PilotPersonaFrameOf(3, d)};
        return byCode[code];
    };
    // The header word of the old animation 1, found through the table word at offset 2 + 2 * 1 =
    // 4. All 15 new records are expected to carry this value, 6.
    const std::uint16_t header = old.U16(old.AnimationTable + old.U16(old.AnimationTable + 4));
    ASSERT_EQ(header, 2 + 4 * 1);
    for (std::uint32_t a = 0; a < animations.size(); ++a)
    {
        SCOPED_TRACE(a);
        const std::uint64_t record = file.AnimationTable + file.U16(file.AnimationTable + 2 + 2 * a);
        EXPECT_EQ(file.U16(record), header);
        for (std::uint32_t d = 0; d < 5; ++d)
        {
            std::vector<std::uint16_t> expected;
            for (const std::uint8_t code : animations[a].Codes)
                expected.push_back(frameOf(code, d));
            EXPECT_EQ(FrameList(file, a, d, expected.size()), expected) << "direction " << d;
        }
        EXPECT_EQ(Commands(file, a, animations[a].Commands.size()), animations[a].Commands);
    }
    // Spelled out: animation 3's direction-2 list.
    EXPECT_EQ(FrameList(file, 3, 2, 3), (std::vector<std::uint16_t>{Support::PilotPersonaFrameOf(2, 2),
                                                                    Support::PilotPersonaFrameOf(1, 2) + 4,
                                                                    Support::PilotPersonaFrameOf(2, 2)}));
}

TEST(PilotPersonaRebuild, TheNewTableStartsAtTheOldLengthMadeEven)
{
    // The two trailers differ by one byte, so one of the old files has an odd length and gets a
    // pad byte, while the other gets none.
    for (const FBytes& trailer : {FBytes{0xAB}, FBytes{0xAB, 0xCD}})
    {
        SCOPED_TRACE(trailer.size());
        Support::FSpriteFileSpec spec = Support::PilotPersonaSpriteSpec();
        spec.Trailer = trailer;
        const FSpriteFile old = ParsedPersona(spec);
        const TResult<FSpriteFile> rebuilt = BuildPilotSpriteFile(old);
        ASSERT_TRUE(rebuilt.HasValue()) << rebuilt.ErrorText();
        // An odd length such as 1001 gives 1002, and an even one such as 1000 stays 1000.
        const std::size_t even = old.Bytes.size() + old.Bytes.size() % 2;
        EXPECT_EQ(rebuilt->AnimationTable, even);
        EXPECT_EQ(LoadU32Le(rebuilt->Bytes.data() + 4), even);
        // The old bytes stay as they were (but the header's table word), the pad is zero.
        FBytes prefix(rebuilt->Bytes.begin(), rebuilt->Bytes.begin() + static_cast<std::ptrdiff_t>(even));
        // The header's table word is the one old word the rebuild changes, so the old value is put
        // back before the prefix is compared with the old bytes.
        StoreU32Le(prefix.data() + 4, old.AnimationTable);
        FBytes expected = old.Bytes;
        expected.resize(even, 0);
        EXPECT_EQ(prefix, expected);
    }
}

TEST(PilotPersonaRebuild, ARecordOrListPastTheFileIsRefused)
{
    const FSpriteFile persona = ParsedPersona();
    struct FCase
    {
        const char* Name;
        std::uint64_t At; // the 16-bit word patched to point past the file
    };
    const std::uint64_t table = persona.AnimationTable;
    // The list case needs animation 2's record, whose direction-4 word lies at record + 12. Both
    // patched words belong to the first four animations, the ones the rebuild takes its frames
    // from.
    const std::uint64_t record2 = table + persona.U16(table + 2 + 2 * 2);
    for (const FCase& c : {FCase{"animation 3's record", table + 2 + 2 * 3},
                           FCase{"animation 2's direction-4 list", record2 + 4 + 2 * 4}})
    {
        SCOPED_TRACE(c.Name);
        // A copy of the parsed file is patched, so the parser never sees the bad offset and the
        // rebuild has to catch it by its own checks.
        FSpriteFile broken = persona;
        StoreU16Le(broken.Bytes.data() + c.At, 0xFFF0);
        EXPECT_EQ(std::string(BuildPilotSpriteFile(broken).ErrorText()), Unknown);
    }
}

} // namespace
} // namespace Varnoth
