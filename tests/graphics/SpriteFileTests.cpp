// Sprite files built by the writer: the header checks of plain and extended files, every check of the
// sections with its text, cells that end exactly at the file's end, palette sets and palette uploads.

#include "core/graphics/SpriteFile.h"
#include "tests/graphics/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using SpriteTest::FourFrames;

// Drops the writer's table offsets, for cases that change the spec itself or patch nothing beyond
// the file's first word.
FBytes Written(const Support::FSpriteFileSpec& spec)
{
    return Support::WriteSpriteFile(spec).Bytes;
}

// Each offset the parser reports is compared with the one the writer noted while laying out the
// same bytes, so the two have to agree on where every table starts.
TEST(SpriteFileTest, WrittenFilesParseWithTheirOffsets)
{
    const Support::FSpriteFileSpec spec = FourFrames();
    const Support::FWrittenSpriteFile written = Support::WriteSpriteFile(spec);
    const TResult<FSpriteFile> file = ParseSpriteFile(written.Bytes);
    // An ASSERT, because the lines after it dereference the result and must not run on an error.
    ASSERT_TRUE(file.HasValue()) << file.ErrorText();
    EXPECT_EQ(file->Bytes, written.Bytes);
    EXPECT_EQ(file->AnimationTable, written.AnimationTable);
    EXPECT_EQ(file->FrameTable, written.FrameTable);
    EXPECT_EQ(file->Palettes, written.Palettes);
    EXPECT_EQ(file->AnimationCount(), 1);
    EXPECT_EQ(file->FrameCount(), 4);
    EXPECT_EQ(file->PartLimit(), 4);
    EXPECT_FALSE(file->IsCompact());

    // The same four frames in the compact form. The row 37 is set here so that reading it back
    // shows it was carried through the file.
    Support::FSpriteFileSpec compact = FourFrames();
    compact.Compact = true;
    compact.PaletteRow = 37;
    compact.CompactParts = {Support::FSpriteCompactPartSpec{0x11, 0x22, 1, 2, 3, 4}};
    const TResult<FSpriteFile> parsedCompact = Support::ParseWrittenSpriteFile(compact);
    ASSERT_TRUE(parsedCompact.HasValue()) << parsedCompact.ErrorText();
    EXPECT_TRUE(parsedCompact->IsCompact());
    EXPECT_EQ(parsedCompact->PaletteRow(), 37);
}

TEST(SpriteFileTest, ReadsPastTheEndGiveZero)
{
    // Filled by hand instead of parsed: three bytes would fail the header check, and the accessors
    // need nothing but the bytes.
    FSpriteFile file;
    file.Bytes = {0x11, 0x22, 0x33};
    // Low byte first: 0x22 at offset 1 and 0x33 at offset 2 give 0x3322.
    EXPECT_EQ(file.U16(1), 0x3322);
    EXPECT_EQ(file.U16(2), 0x0033); // the byte past the end reads 0
    EXPECT_EQ(file.U32(0), 0x00332211u);
    EXPECT_EQ(file.U8(3), 0);
    // The largest offset, where adding 1 for the second byte wraps to 0. A bounds check made on
    // the wrapped sum would read the file's first byte, 0x11; the result must still be 0.
    EXPECT_EQ(file.U16(~std::uint64_t{0}), 0);
    EXPECT_EQ(file.I8(2), 0x33);
}

// The first word counts the sections. The plain parser takes exactly three; the extended one takes
// three or more, so a plain file passes both.
TEST(SpriteFileTest, HeaderDecidesPlainAndExtendedFiles)
{
    const FBytes plain = Written(FourFrames());
    FBytes four = plain;
    StoreU32Le(four.data(), 4);
    FBytes two = plain;
    StoreU32Le(two.data(), 2);
    // One byte short of the 20-byte header, which ends with the palettes' end word at 16. The
    // section count is still right, so only the length can make this copy fail.
    const FBytes short19(plain.begin(), plain.begin() + 19);
    const std::string notPlain = "not a sprite file: it does not start with its three sections";
    const std::string notExtended = "not a sprite file: it does not start with at least three sections";

    EXPECT_EQ(ParseSpriteFile(short19).ErrorText(), notPlain);
    EXPECT_EQ(ParseSpriteFile(two).ErrorText(), notPlain);
    EXPECT_EQ(ParseSpriteFile(four).ErrorText(), notPlain);
    EXPECT_TRUE(ParseSpriteFile(plain).HasValue());
    EXPECT_EQ(ParseExtendedSpriteFile(short19).ErrorText(), notExtended);
    EXPECT_EQ(ParseExtendedSpriteFile(two).ErrorText(), notExtended);
    EXPECT_TRUE(ParseExtendedSpriteFile(four).HasValue());
    EXPECT_TRUE(ParseExtendedSpriteFile(plain).HasValue());
    // Read as a signed number this count would be -1, less than three, and the extended parser
    // would refuse it.
    FBytes huge = plain;
    StoreU32Le(huge.data(), 0xFFFFFFFFu); // compared unsigned
    EXPECT_TRUE(ParseExtendedSpriteFile(huge).HasValue());

    // Five sections are the three that every file has and two further offsets, so SectionCount and
    // the length of FurtherSections have to change together.
    Support::FSpriteFileSpec extended = FourFrames();
    extended.SectionCount = 5;
    extended.FurtherSections = {0x1000, 0x2000};
    EXPECT_TRUE(Support::ParseWrittenSpriteFile(extended).HasValue());
}

// One damaged file and the exact text its parse must give. Name appears only in the failure
// message.
struct FBrokenFile
{
    const char* Name;
    // Builds fresh bytes on each call, so no case sees what another one patched.
    std::function<FBytes()> Make;
    std::string Error;
};

// A file of FourFrames with frame 1 moved to a record at the very end of the file.
FBytes WithFrameAtEnd(const FBytes& record, bool compact = false)
{
    Support::FSpriteFileSpec spec = FourFrames();
    spec.Compact = compact;
    if (compact)
        spec.CompactParts = {Support::FSpriteCompactPartSpec{}};
    const Support::FWrittenSpriteFile written = Support::WriteSpriteFile(spec);
    FBytes bytes = written.Bytes;
    // Taken before the insert: the old size is where the new record will start.
    const std::size_t at = bytes.size();
    bytes.insert(bytes.end(), record.begin(), record.end());
    // Frame table entries are 16-bit offsets from the table's own start. The first word holds the
    // count, so frame 1's entry stands at +2. The old record stays in the file with nothing
    // pointing at it. The distance must fit 16 bits, or the cast would cut it.
    StoreU16Le(&bytes[written.FrameTable + 2], static_cast<std::uint16_t>(at - written.FrameTable));
    return bytes;
}

// FourFrames with frame 1's one cell moved to the end of the file, `cut` bytes of it missing.
FBytes WithCellAtEnd(std::size_t cut)
{
    const Support::FWrittenSpriteFile written = Support::WriteSpriteFile(FourFrames());
    FBytes bytes = written.Bytes;
    // Cells are numbered in steps of 4 bytes from the frame table, so a cell can only start at a
    // multiple of 4 from there. A file that ends 6 bytes after the table's start gets two zeros,
    // and the cell becomes number 2.
    while ((bytes.size() - written.FrameTable) % 4 != 0)
        bytes.push_back(0);
    const std::size_t number = (bytes.size() - written.FrameTable) / 4;
    // Four head bytes, then 2 rows x 2 units x 2 bytes = 8 bytes of texels: 12 in all.
    const FBytes cell = {8, 2, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}; // 8 x 2 texels of 4 bits: two units a row
    // With `cut` 0 the cell's last byte is the file's last byte; with 1 the head still promises 12
    // bytes and 11 are there.
    bytes.insert(bytes.end(), cell.begin(), cell.end() - static_cast<std::ptrdiff_t>(cut));
    // Frame 1's first cell number follows the six head bytes of its record.
    StoreU16Le(&bytes[written.FrameRecords[0] + 6], static_cast<std::uint16_t>(number));
    return bytes;
}

// Every case breaks one thing in a sound file and leaves what is checked earlier intact, because a
// parse reports just the first check that fails. A new case has to keep to this or it will meet
// another check's text.
std::vector<FBrokenFile> BrokenFiles()
{
    const Support::FWrittenSpriteFile base = Support::WriteSpriteFile(FourFrames());
    // Gives a function that patches its own copy of the bytes. `base` is captured by value, since
    // the functions are called after BrokenFiles has returned and its locals are gone.
    const auto patched16 = [base](std::size_t at, std::uint16_t value)
    {
        return [base, at, value]
        {
            FBytes bytes = base.Bytes;
            StoreU16Le(&bytes[at], value);
            return bytes;
        };
    };
    // The 32-bit twin, for the section offsets in the header; the offsets inside the tables are
    // 16-bit.
    const auto patched32 = [base](std::size_t at, std::uint32_t value)
    {
        return [base, at, value]
        {
            FBytes bytes = base.Bytes;
            StoreU32Le(&bytes[at], value);
            return bytes;
        };
    };
    // Used as an offset, the file's size lands at or past the end from whichever table it is
    // counted. The file has to stay below 64 KiB for the cast to keep the value.
    const std::uint16_t size = static_cast<std::uint16_t>(base.Bytes.size());
    // The texts count animations from 0 but frames from 1, so Records[0] is animation 0 while
    // FrameRecords[0] is frame 1.
    const std::uint32_t record = base.Records[0];
    // A plain frame record opens with six bytes, followed by the cell numbers. Patching at +6
    // therefore changes cell 0, and a record that starts 5 bytes before the file's end is one byte
    // short of its head.
    const std::uint32_t frame = base.FrameRecords[0];
    // The first three cases miss by a single byte. A table needs its two-byte first word and size
    // - 1 leaves one byte; the palettes need their four-byte head and size - 3 leaves three.
    std::vector<FBrokenFile> cases = {
        {"animation table past the end", patched32(4, size - 1),
         "sprite file: a section lies outside the file"},
        {"frame table past the end", patched32(8, size - 1), "sprite file: a section lies outside the file"},
        {"palettes past the end", patched32(12, size - 3), "sprite file: a section lies outside the file"},
        {"no animations",
         []
         {
             Support::FSpriteFileSpec spec = FourFrames();
             // A table with no animations is refused with the same text as one that runs out of
             // the file.
             spec.AnimationCountBits = 0;
             return Written(spec);
         },
         "sprite file: the animation table lies outside the file"},
        {"more animations than the file holds",
         []
         {
             Support::FSpriteFileSpec spec = FourFrames();
             // The table still starts inside the file here; it is the number of entries that
             // carries it over the end.
             spec.AnimationCountBits = 63;
             return Written(spec);
         },
         "sprite file: the animation table lies outside the file"},
        {"a program past the end", patched16(record + 2, size),
         "sprite file: animation 0 lies outside the file"},
        {"a record past the end", patched16(base.AnimationTable + 2, size),
         "sprite file: animation 0 lies outside the file"},
        {"a frame list past the end", patched16(record + 4, size),
         "sprite file: animation 0's frame list lies outside the file"},
        {"more frames than the file holds", patched16(base.FrameTable, 0x0800 | 0x1FF),
         "sprite file: the frame table lies outside the file"},
        {"a frame past the end",
         patched16(base.FrameTable + 2, static_cast<std::uint16_t>(size - 5 - base.FrameTable)),
         "sprite file: frame 1 lies outside the file"},
        {"more parts than frames may have",
         []
         {
             Support::FSpriteFileSpec spec = FourFrames();
             // Frame 1 has one part, which is already more than a limit of 0.
             spec.PartLimit = 0;
             return Written(spec);
         },
         "sprite file: frame 1 has more parts than the file's frames may have"},
        {"parts past the end",
         [=] {
             // The record claims two parts. Their two 16-bit cell numbers alone need four bytes,
             // and only three follow the six-byte head.
             return WithFrameAtEnd({2, 0, 0, 0, 1, 1, 0, 0, 0});
         },
         "sprite file: frame 1's parts lies outside the file"},
        {"a cell past the end", patched16(frame + 6, 0xFFFF),
         "sprite file: frame 1's cell 0 lies outside the file"},
        {"a cell cut short", [] { return WithCellAtEnd(1); },
         "sprite file: frame 1's cell 0 lies outside the file"},
        {"a compact part past the end",
         []
         {
             Support::FSpriteFileSpec spec = FourFrames();
             spec.Compact = true;
             spec.CompactParts = {Support::FSpriteCompactPartSpec{}};
             const Support::FWrittenSpriteFile written = Support::WriteSpriteFile(spec);
             FBytes bytes = written.Bytes;
             // A compact record holds its part's place at +4, as a byte offset from the frame
             // table. Four bytes remain from there to the end, too few for a part with or without
             // a page byte.
             StoreU16Le(&bytes[written.FrameRecords[0] + 4],
                        static_cast<std::uint16_t>(bytes.size() - 4 - written.FrameTable));
             return bytes;
         },
         "sprite file: frame 1's cell 0 lies outside the file"},
        {"a compact part that names its page one byte short",
         []
         {
             Support::FSpriteFileSpec spec = FourFrames();
             spec.Compact = true;
             spec.CompactParts = {Support::FSpriteCompactPartSpec{}};
             const Support::FWrittenSpriteFile written = Support::WriteSpriteFile(spec);
             FBytes bytes = written.Bytes;
             // With bit 4 off these five bytes would be a whole part; the bit adds the second byte
             // that names the page, and the part then lacks its last one.
             const FBytes part = {0x10, 0, 1, 2, 3}; // bit 4: six bytes, five written
             const std::size_t at = bytes.size();
             bytes.insert(bytes.end(), part.begin(), part.end());
             StoreU16Le(&bytes[written.FrameRecords[0] + 4],
                        static_cast<std::uint16_t>(at - written.FrameTable));
             return bytes;
         },
         "sprite file: frame 1's cell 0 lies outside the file"},
        {"placements past the end",
         [=] {
             // The cell number is a real one, so the cell check passes and the placements are
             // reached. Written as one byte, it has to stay below 256. Only 0 and 5 are left for a
             // placement, which needs a flag byte, x and y.
             return WithFrameAtEnd(
                 {1, 0, 0, 0, 1, 1, static_cast<std::uint8_t>(base.CellNumbers[0]), 0, 0, 0, 0, 5});
         },
         "sprite file: frame 1's placements lies outside the file"},
        {"prefix bytes run past the end",
         [=]
         {
             // 0xF0 opens a prefix, and the file ends with the three bytes behind it, so the
             // placement itself never comes.
             return WithFrameAtEnd(
                 {1, 0, 0, 0, 1, 1, static_cast<std::uint8_t>(base.CellNumbers[0]), 0, 0, 0, 0xF0, 1, 2, 3});
         },
         "sprite file: frame 1's placements lies outside the file"},
    };
    return cases;
}

// The damaged files keep a section count of three, so both parsers get past the header and must
// then report the same section check.
TEST(SpriteFileTest, EachBrokenSectionHasItsText)
{
    for (const FBrokenFile& broken : BrokenFiles())
    {
        const FBytes bytes = broken.Make();
        EXPECT_EQ(ParseSpriteFile(bytes).ErrorText(), broken.Error) << broken.Name;
        EXPECT_EQ(ParseExtendedSpriteFile(bytes).ErrorText(), broken.Error) << broken.Name;
    }
}

// The counterpart of the cell with one byte cut: together they fix the limit to the byte, an end
// equal to the file's size being allowed.
TEST(SpriteFileTest, ACellEndingExactlyAtTheEndIsInside)
{
    const FBytes bytes = WithCellAtEnd(0);
    const TResult<FSpriteFile> file = ParseSpriteFile(bytes);
    EXPECT_TRUE(file.HasValue()) << file.ErrorText();
}

// Seven prefix bytes stand before the flag byte 0x35, and the parser has to step over them to find
// the placement's end. The positions -300 and 400 do not fit a signed byte, hence Wide.
TEST(SpriteFileTest, PlacementsWithPrefixesParse)
{
    Support::FSpriteFileSpec spec = FourFrames();
    spec.Frames[0].Wide = true;
    spec.Frames[0].Placements = {Support::FSpritePlacementSpec{{0xF1, 5, 6, 7, 0x83, 1, 2}, 0x35, -300, 400}};
    const TResult<FSpriteFile> file = Support::ParseWrittenSpriteFile(spec);
    EXPECT_TRUE(file.HasValue()) << file.ErrorText();
}

// The count is the section's length after its four-byte head, divided by 32 bytes for each palette
// of a set, rounded down and never below 1.
TEST(SpriteFileTest, PaletteSetsCountTheSectionAfterItsHead)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t PerSet;
        std::size_t Sets;
        // Left empty, the end word stays as the writer stored it.
        std::optional<std::uint32_t> EndShift; // added to the written end word
        std::size_t Trailer;
        std::int32_t Expected;
    };
    // Three sets of two: 192 / 64 = 3. The trailer case: (32 + 64) / 32 = 3, so bytes up to the
    // end word count whatever they hold. Half a set more: (128 + 32) / 64 = 2.5, giving 2. With no
    // palettes in a set there is nothing to divide by, and the answer is 1.
    const FCase cases[] = {
        {"one set", 1, 1, std::nullopt, 0, 1},
        {"three sets of two", 2, 3, std::nullopt, 0, 3},
        {"no palettes a set", 0, 0, std::nullopt, 0, 1},
        {"a section without colours", 1, 0, std::nullopt, 0, 1},
        {"an end before the head", 2, 3, 0xFFFFFF00u, 0, 1}, // wraps below the section
        {"an end past the file", 1, 2, 0x10000, 0, 2},       // limited to the file's size
        {"a trailer counted in", 1, 1, 64, 64, 3},
        {"half a set more", 2, 2, 32, 32, 2},
    };
    for (const FCase& c : cases)
    {
        Support::FSpriteFileSpec spec = FourFrames();
        spec.PalettesPerSet = c.PerSet;
        spec.PaletteSets.assign(c.Sets, std::vector<std::uint16_t>(16u * c.PerSet, 0x1111));
        spec.Trailer.assign(c.Trailer, 0);
        Support::FWrittenSpriteFile written = Support::WriteSpriteFile(spec);
        if (c.EndShift)
        {
            // Where the colours end: the four-byte head and then the palettes. The shift is added
            // in 32 bits, so 0xFFFFFF00 takes 256 away: Palettes + 196 becomes Palettes - 60, in
            // front of the section.
            const std::uint32_t end =
                written.Palettes + 4 + static_cast<std::uint32_t>(c.Sets * 32 * c.PerSet);
            StoreU32Le(&written.Bytes[16], end + *c.EndShift);
        }
        const TResult<FSpriteFile> file = ParseSpriteFile(written.Bytes);
        // A wrong end word does not fail the parse, so CountPaletteSets has to cope with it alone.
        ASSERT_TRUE(file.HasValue()) << c.Name << ": " << file.ErrorText();
        EXPECT_EQ(file->CountPaletteSets(), c.Expected) << c.Name;
    }
}

TEST(SpriteFileTest, PaletteUploadTakesOneSet)
{
    Support::FSpriteFileSpec spec = FourFrames();
    spec.PalettesPerSet = 2;
    spec.PaletteSets.clear();
    for (std::uint16_t set = 0; set < 2; ++set)
    {
        std::vector<std::uint16_t> colours;
        // Each colour tells its set and its column: set 1 runs from 0x200 to 0x21F, so a wrong set
        // or a shifted start shows in the value.
        for (std::uint16_t c = 0; c < 32; ++c)
            colours.push_back(static_cast<std::uint16_t>(0x100 * (set + 1) + c));
        spec.PaletteSets.push_back(colours);
    }
    const TResult<FSpriteFile> file = Support::ParseWrittenSpriteFile(spec);
    ASSERT_TRUE(file.HasValue());
    const FSpriteFilePlace place{48, 481, 0, 0};

    const FVramImage second = MakeSpritePaletteUpload(*file, place, 1);
    EXPECT_EQ(second.X, 48);
    EXPECT_EQ(second.Y, 481);
    EXPECT_EQ(second.Width, 32);
    EXPECT_EQ(second.Height, 1);
    EXPECT_FALSE(second.MarkEdges);
    EXPECT_FALSE(second.PaletteView.has_value());
    EXPECT_EQ(second.Tag, 0);
    ASSERT_EQ(second.Units.size(), 32u);
    EXPECT_EQ(second.Units[0], 0x200);
    EXPECT_EQ(second.Units[31], 0x21F);

    // Sets past the file read as 0; so do sets before it.
    for (const std::int32_t set : {2, 1000, -1000})
    {
        // The upload keeps the width of a full set and only its colours fall to 0. Set -1000 would
        // start 1000 x 64 = 64,000 bytes before set 0.
        const FVramImage missing = MakeSpritePaletteUpload(*file, place, set);
        ASSERT_EQ(missing.Units.size(), 32u);
        EXPECT_EQ(std::count(missing.Units.begin(), missing.Units.end(), 0), 32) << set;
    }
}

TEST(SpriteFileTest, PaletteUploadFitsOneRowOfVideoMemory)
{
    Support::FSpriteFileSpec spec = FourFrames();
    spec.PalettesPerSet = 0xFFFF; // would be 1,048,560 colours wide
    // No colours are stored, so the width can come only from the count in the head, limited to the
    // 1024 units of a row.
    spec.PaletteSets.clear();
    const TResult<FSpriteFile> file = Support::ParseWrittenSpriteFile(spec);
    ASSERT_TRUE(file.HasValue());
    const FVramImage upload = MakeSpritePaletteUpload(*file, FSpriteFilePlace{}, 0);
    EXPECT_EQ(upload.Width, 1024);
    EXPECT_EQ(upload.Units.size(), 1024u);
}

} // namespace
} // namespace Varnoth
