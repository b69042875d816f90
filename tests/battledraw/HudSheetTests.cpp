// The battle's HUD sheet: the parser's checks in order, the parts of a frame as sprites (16-bit positions,
// the texpage and CLUT words), frames outside the table, and the sheet read from the battle data file.

#include "core/battledraw/HudSheet.h"

#include "core/battle/BattleDataFile.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// One part of a frame, which BuildSheet stores in 28 bytes. The zero defaults let a case name just
// the fields it is about. The offsets are declared unsigned but act as signed 16-bit steps: 0xFFFE
// added to a y of -50 gives -52.
struct FTestPart
{
    std::int16_t TextureX = 0;
    std::int16_t TextureY = 0;
    std::uint8_t Width = 0;
    std::uint8_t Height = 0;
    std::uint16_t OffsetX = 0;
    std::uint16_t OffsetY = 0;
    std::uint16_t Depth = 0;
    std::uint16_t ClutX = 0;
    std::uint16_t ClutY = 0;
    std::uint16_t AreaX = 0;
    // Stored at byte 25 and added to TextureY in steps of 256: 5 with a 3 here makes 0x305, whose
    // bits 8 and 9 become bits 4 and 11 of the texpage word, giving 0x830.
    std::uint8_t TextureYHigh = 0;
};

// The parts and the count are kept apart so that a frame can store a negative count, which a list
// of parts cannot express.
struct FTestFrame
{
    std::vector<FTestPart> Parts;
    std::optional<std::int16_t> Count; // written instead of the number of parts
};

// Overwrites two bytes, low byte first, and does not grow the vector: at + 1 must already lie
// inside it, so callers size the buffer beforehand.
void PutU16(FBytes& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The words given, little-endian.
FBytes Words(std::initializer_list<std::uint16_t> words)
{
    FBytes bytes(2 * words.size());
    std::size_t at = 0;
    for (const std::uint16_t word : words)
    {
        PutU16(bytes, at, word);
        at += 2;
    }
    return bytes;
}

// Works on its own copy, so it can be used inside a case table. The zeros fill up part bytes where
// just their number matters to the parser's length checks.
FBytes WithZeros(FBytes bytes, std::size_t count)
{
    bytes.resize(bytes.size() + count);
    return bytes;
}

// The table, then each frame back to back; the bytes the sheet does not read hold 0xA5. The length is
// rounded up to whole groups of eight so that the sheet packs as a section of the battle data file.
FBytes BuildSheet(const std::vector<FTestFrame>& frames)
{
    // A head of four bytes comes before the offsets, and only its first two, the count, are
    // written. With 16 frames the first frame starts at 4 + 2 * 16 = 36.
    FBytes bytes(4 + 2 * frames.size(), 0xA5);
    PutU16(bytes, 0, static_cast<std::uint16_t>(frames.size()));
    for (std::size_t k = 0; k < frames.size(); ++k)
    {
        // The offset is the length so far, so it must be taken before the frame is appended. It is
        // stored in 16 bits, so no frame may start past 65535; the largest sheet built here is 944
        // bytes.
        PutU16(bytes, 4 + 2 * k, static_cast<std::uint16_t>(bytes.size()));
        const FTestFrame& frame = frames[k];
        const std::size_t head = bytes.size();
        bytes.resize(head + 4 + 28 * frame.Parts.size(), 0xA5);
        PutU16(
            bytes, head,
            static_cast<std::uint16_t>(frame.Count.value_or(static_cast<std::int16_t>(frame.Parts.size()))));
        for (std::size_t i = 0; i < frame.Parts.size(); ++i)
        {
            // Bytes 5, 7, 12-15, 24, 26 and 27 of the part keep their 0xA5, so a parser that mixed
            // one of them into a position or a word would miss the expected sprite.
            const FTestPart& part = frame.Parts[i];
            const std::size_t at = head + 4 + 28 * i;
            PutU16(bytes, at + 0, static_cast<std::uint16_t>(part.TextureX));
            PutU16(bytes, at + 2, static_cast<std::uint16_t>(part.TextureY));
            bytes[at + 4] = part.Width;
            bytes[at + 6] = part.Height;
            PutU16(bytes, at + 8, part.OffsetX);
            PutU16(bytes, at + 10, part.OffsetY);
            PutU16(bytes, at + 16, part.Depth);
            PutU16(bytes, at + 18, part.ClutX);
            PutU16(bytes, at + 20, part.ClutY);
            PutU16(bytes, at + 22, part.AreaX);
            bytes[at + 25] = part.TextureYHigh;
        }
    }
    // A sheet of 940 bytes becomes (940 + 7) / 8 * 8 = 944, and one of 72 stays at 72. The padding
    // follows the last frame, where no offset points.
    bytes.resize((bytes.size() + 7) / 8 * 8, 0xA5);
    return bytes;
}

// EXPECT is needed here, since gtest's ASSERT returns without a value. After a failure the caller
// goes on with an empty sheet, so a test that walks the frames has to assert FrameCount first.
FBattleHudSheet ParseOrFail(FBytes bytes)
{
    TResult<FBattleHudSheet> sheet = ParseHudSheet(std::move(bytes));
    EXPECT_TRUE(sheet) << sheet.ErrorText();
    return sheet ? std::move(*sheet) : FBattleHudSheet{};
}

// Put into the output before a call, it shows that sprites are appended behind what is there and
// that a frame without sprites leaves the output untouched.
const FSheetSprite Marker{1, 2, 3, 4, 5, 6, 7, 8};

TEST(HudSheetTest, ASheetWithoutFramesAnswersNothing)
{
    // Four bytes are the shortest sheet the parser takes. The two 0xEE bytes belong to no field,
    // yet they have to come back unchanged in Bytes.
    const FBattleHudSheet sheet = ParseOrFail({0, 0, 0xEE, 0xEE});
    EXPECT_EQ(sheet.FrameCount, 0);
    EXPECT_EQ(sheet.Bytes, (FBytes{0, 0, 0xEE, 0xEE}));
    // The extreme values catch an index that is multiplied or narrowed before it is compared with
    // the count. A missing frame answers nullopt, which keeps it apart from a frame whose stored
    // count is 0.
    for (const std::int32_t frame :
         {0, 1, -1, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()})
    {
        std::vector<FSheetSprite> sprites = {Marker};
        EXPECT_EQ(sheet.AppendFrameSprites(frame, 10, 20, sprites), std::nullopt) << frame;
        EXPECT_EQ(sprites, std::vector<FSheetSprite>{Marker}) << frame;
    }
}

TEST(HudSheetTest, EachPartBecomesASprite)
{
    struct FCase
    {
        const char* Name;
        FTestPart Part;
        std::int16_t X;
        std::int16_t Y;
        FSheetSprite Expected;
    };
    // Expected lists x, y, texture x and y within the page, width, height, texpage word and CLUT
    // word. Worked examples: a depth of 0x13 keeps 3, so the texpage word is 3 << 7 | 0x20 =
    // 0x1A0; 0x7FF0 + 0x20 = 0x8010 reads as -32752; a CLUT at (304, 480) gives 304 / 16 | 480 <<
    // 6 = 0x7813.
    const std::vector<FCase> cases = {
        {"4-bit: the texture x counts four texels a halfword, the area's low bits dropped",
         {.TextureX = 320,
          .TextureY = 0x10,
          .Width = 16,
          .Height = 24,
          .OffsetX = 8,
          .OffsetY = 0xFFFE,
          .AreaX = 0x1A5},
         100,
         -50,
         {108, -52, 0x40, 0x10, 16, 24, 0x26, 0}},
        {"8-bit: two texels a halfword and the depth in bits 7-8",
         {.TextureX = 256, .Width = 255, .Height = 1, .Depth = 1, .AreaX = 0x200},
         0,
         0,
         {0, 0, 0x00, 0, 255, 1, 0xA9, 0}},
        {"16-bit: a negative texture x shifts arithmetically",
         {.TextureX = -64, .Depth = 2, .AreaX = 0x400},
         0,
         0,
         {0, 0, 0xC0, 0, 0, 0, 0x12F, 0}},
        {"4-bit: -16 texels is one halfword left of the area",
         {.TextureX = -16},
         0,
         0,
         {0, 0, 0xF0, 0, 0, 0, 0x2F, 0}},
        {"a depth field past 3 keeps its low two bits; page x 16 wraps to 0",
         {.Depth = 0x13, .AreaX = 0x400},
         0,
         0,
         {0, 0, 0, 0, 0, 0, 0x1A0, 0}},
        {"offsets wrap in 16 bits",
         {.OffsetX = 0x20, .OffsetY = 0xFFFF},
         0x7FF0,
         -32768,
         {-32752, 32767, 0, 0, 0, 0, 0x20, 0}},
        {"a texture y of 255 is page 0", {.TextureY = 255}, 0, 0, {0, 0, 0, 0xFF, 0, 0, 0x20, 0}},
        {"a texture y of 256 sets bit 4", {.TextureY = 256}, 0, 0, {0, 0, 0, 0, 0, 0, 0x30, 0}},
        {"a texture y of 511 sets bit 4", {.TextureY = 511}, 0, 0, {0, 0, 0, 0xFF, 0, 0, 0x30, 0}},
        {"a texture y of 512 sets bit 11", {.TextureY = 512}, 0, 0, {0, 0, 0, 0, 0, 0, 0x820, 0}},
        {"byte 25 of 2 sets bit 11", {.TextureY = 5, .TextureYHigh = 2}, 0, 0, {0, 0, 0, 5, 0, 0, 0x820, 0}},
        {"byte 25 of 3 sets bits 4 and 11",
         {.TextureY = 5, .TextureYHigh = 3},
         0,
         0,
         {0, 0, 0, 5, 0, 0, 0x830, 0}},
        {"byte 25 is added in 16 bits",
         {.TextureY = -1, .TextureYHigh = 1},
         0,
         0,
         {0, 0, 0, 0xFF, 0, 0, 0x20, 0}},
        {"the CLUT word", {.ClutX = 304, .ClutY = 480}, 0, 0, {0, 0, 0, 0, 0, 0, 0x20, 0x7813}},
        {"the CLUT word keeps six bits of x and wraps y in 16 bits",
         {.ClutX = 0xFFFF, .ClutY = 0x7FF},
         0,
         0,
         {0, 0, 0, 0, 0, 0, 0x20, 0xFFFF}},
    };

    // Frame k holds part k alone; the last frame holds every part in order.
    std::vector<FTestFrame> frames;
    FTestFrame all;
    for (const FCase& c : cases)
    {
        frames.push_back({{c.Part}, std::nullopt});
        all.Parts.push_back(c.Part);
    }
    frames.push_back(all);
    const FBattleHudSheet sheet = ParseOrFail(BuildSheet(frames));
    // This has to be an assertion: the loops below take frame k to be case k, and the frame after
    // the last case to hold them all.
    ASSERT_EQ(sheet.FrameCount, static_cast<std::int32_t>(frames.size()));

    for (std::size_t k = 0; k < cases.size(); ++k)
    {
        const FCase& c = cases[k];
        std::vector<FSheetSprite> sprites = {Marker};
        EXPECT_EQ(sheet.AppendFrameSprites(static_cast<std::int32_t>(k), c.X, c.Y, sprites), 1) << c.Name;
        EXPECT_EQ(sprites, (std::vector<FSheetSprite>{Marker, c.Expected})) << c.Name;
    }

    std::vector<FSheetSprite> sprites;
    EXPECT_EQ(sheet.AppendFrameSprites(static_cast<std::int32_t>(cases.size()), 0, 0, sprites),
              static_cast<std::int32_t>(cases.size()));
    ASSERT_EQ(sprites.size(), cases.size());
    // At the origin every part's sprite is the one its case expects at the origin.
    for (std::size_t k = 0; k < cases.size(); ++k)
    {
        // The whole frame is drawn at (0, 0), so the two cases with a position of their own are
        // left out; their expected x and y include that position.
        if (cases[k].X == 0 && cases[k].Y == 0)
        {
            EXPECT_EQ(sprites[k], cases[k].Expected) << cases[k].Name;
        }
    }

    std::vector<FSheetSprite> none;
    // The first index past the table and the one below it both answer nothing, though frames
    // exist, and the output stays empty.
    EXPECT_EQ(sheet.AppendFrameSprites(sheet.FrameCount, 0, 0, none), std::nullopt);
    EXPECT_EQ(sheet.AppendFrameSprites(-1, 0, 0, none), std::nullopt);
    EXPECT_TRUE(none.empty());
}

TEST(HudSheetTest, AFrameWithoutPartsGivesItsCountAsStored)
{
    // A count of zero or less asks for no part bytes, so four bytes are enough for such a frame.
    // The count is signed: -3 is stored as 0xFFFD and has to come back as -3, not as 65533.
    const std::vector<FTestFrame> frames = {
        {{}, -3}, {{}, 0}, {{}, std::numeric_limits<std::int16_t>::min()}};
    const FBattleHudSheet sheet = ParseOrFail(BuildSheet(frames));
    const std::vector<std::int32_t> counts = {-3, 0, -32768};
    for (std::size_t k = 0; k < counts.size(); ++k)
    {
        std::vector<FSheetSprite> sprites = {Marker};
        EXPECT_EQ(sheet.AppendFrameSprites(static_cast<std::int32_t>(k), 5, 5, sprites), counts[k]) << k;
        EXPECT_EQ(sprites, std::vector<FSheetSprite>{Marker}) << k;
    }
}

TEST(HudSheetTest, TheParserChecksTheTableThenEachFrame)
{
    const std::string shorter = "the battle's HUD sheet is shorter than its table";
    const std::string table = "the battle's HUD sheet's table runs past it";
    const std::string frame = "a frame of the battle's HUD sheet runs past it";
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        std::string Error; // empty: the sheet is taken
    };
    // The table needs 4 + 2 * count bytes and a frame 4 + 28 * count from its offset. A count of
    // 0xFFFF needs 131074 bytes and gets 131072. One part at offset 6 needs 38 bytes: 37 fail and
    // 38 pass. With three frames in six bytes the table's error comes before that of the bad
    // offset. An offset of 0 is taken too: the table's own count of 1 then serves as the frame's,
    // and 32 bytes hold its one part.
    const std::vector<FCase> cases = {
        {"no bytes", {}, shorter},
        {"three bytes", {0, 0, 0}, shorter},
        {"one frame without its offset", Words({1, 0}), table},
        {"two frames, one and a half offsets", {2, 0, 0, 0, 8, 0, 0}, table},
        {"the largest count", WithZeros(Words({0xFFFF, 0}), 2 * 0xFFFE), table},
        {"the table before the frames", Words({3, 0, 0xFFFF}), table},
        {"a frame past the end", Words({1, 0, 7}), frame},
        {"a frame at the end", Words({1, 0, 6}), frame},
        {"a frame with three bytes", WithZeros(Words({1, 0, 6}), 3), frame},
        {"a frame of four bytes and no parts", Words({1, 0, 6, 0, 0}), ""},
        {"a negative count at the end", Words({1, 0, 6, 0xFFFF, 0}), ""},
        {"one part one byte short", WithZeros(Words({1, 0, 6, 1, 0}), 27), frame},
        {"one whole part", WithZeros(Words({1, 0, 6, 1, 0}), 28), ""},
        {"the largest count without its parts", WithZeros(Words({1, 0, 6, 0x7FFF, 0}), 28), frame},
        {"the second frame past the end", Words({2, 0, 8, 0xFF00, 0, 0}), frame},
        {"a frame over the table", WithZeros(Words({1, 0, 0}), 26), ""},
    };
    for (const FCase& c : cases)
    {
        const TResult<FBattleHudSheet> sheet = ParseHudSheet(c.Bytes);
        EXPECT_EQ(sheet.ErrorText(), c.Error) << c.Name;
        if (sheet)
        {
            EXPECT_EQ(sheet->Bytes, c.Bytes) << c.Name;
            // The count is read unsigned from the first two bytes, unlike the signed count of a
            // frame.
            EXPECT_EQ(sheet->FrameCount, c.Bytes[0] | (c.Bytes[1] << 8)) << c.Name;
        }
    }
}

TEST(HudSheetTest, TheSheetIsSectionOneOfTheBattleData)
{
    const FTestPart part{.TextureX = 0x21,
                         .TextureY = 0x133,
                         .Width = 8,
                         .Height = 9,
                         .OffsetX = 4,
                         .OffsetY = 6,
                         .Depth = 1,
                         .ClutX = 0x40,
                         .ClutY = 2,
                         .AreaX = 0x140};
    // Frame 0 has no parts and a count of -1, frame 1 has the same part twice. The sheet is 8 + 4
    // + 60 = 72 bytes, already a multiple of eight.
    const FBytes sheetBytes = BuildSheet({{{}, -1}, {{part, part}, std::nullopt}});
    Support::FBattleDataWriter data(4);
    data.Section(1) = sheetBytes;
    Support::FBattleDataWriter brokenSheet(4);
    brokenSheet.Section(1) = Words({1, 0, 0, 0}); // frame 0 at 0 claims a part
    Support::FBattleDataWriter noSections(4);
    noSections.SetSectionCount(0);

    struct FCase
    {
        const char* Name;
        std::optional<FBytes> File;
        // A size of -8 has to give the same error as a disc without the record.
        std::optional<std::int32_t> RecordOnly; // a record of this size and no file
        std::string Error;
    };
    const std::vector<FCase> cases = {
        {"the sheet", data.Build(), std::nullopt, ""},
        {"no data file", std::nullopt, std::nullopt, "the disc lacks the battle's data file"},
        {"a record without a file", std::nullopt, -8, "the disc lacks the battle's data file"},
        {"no sections", noSections.Build(), std::nullopt, "the file lacks section 1"},
        {"a broken sheet", brokenSheet.Build(), std::nullopt,
         "a frame of the battle's HUD sheet runs past it"},
    };
    for (const FCase& c : cases)
    {
        Support::FGameDiscBuilder builder;
        if (c.File)
            Support::PlaceBattleDataFile(builder, *c.File);
        if (c.RecordOnly)
            builder.SetIndexRecord(BattleDataDirectory, BattleDataFileNumber,
                                   FDiscFileRecord{0, *c.RecordOnly});
        const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
        ASSERT_TRUE(disc) << c.Name << ": " << disc.ErrorText();
        const TResult<FBattleHudSheet> sheet = ReadHudSheet(disc->Disc, disc->Index);
        EXPECT_EQ(sheet.ErrorText(), c.Error) << c.Name;
        // The failing cases end here; the checks below need a parsed sheet.
        if (!sheet)
            continue;
        EXPECT_EQ(sheet->Bytes, sheetBytes) << c.Name;
        EXPECT_EQ(sheet->FrameCount, 2) << c.Name;
        std::vector<FSheetSprite> sprites;
        // Frame 0 adds nothing to the vector, so the two sprites compared below come from frame 1
        // alone, each at (10 + 4, 20 + 6).
        EXPECT_EQ(sheet->AppendFrameSprites(0, 0, 0, sprites), -1);
        EXPECT_EQ(sheet->AppendFrameSprites(1, 10, 20, sprites), 2);
        // Page x (0x140 + 0x21 / 4) / 64 = 5, y 0x133 on page 256, 8-bit; CLUT 0x40 / 16 | 2 << 6.
        const FSheetSprite expected{14, 26, 0x21, 0x33, 8, 9, 0xB5, 0x84};
        EXPECT_EQ(sprites, (std::vector<FSheetSprite>{expected, expected})) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
