/*
 * Builds TIM files and blocks in memory with the support writer, reads them back with ReadTimBlock
 * and ReadTimImage, and checks the fields, the stored lengths and the exact error texts. Units are
 * filled with a rising ramp, so a read that starts at the wrong place or stops early gives
 * different numbers. The block tests come first because a TIM is a header followed by an optional
 * CLUT block and a picture block, and a block's error returns from the TIM reader with a prefix.
 * Tables of cases name the failing row in the output.
 */
#include "core/formats/TimImage.h"
#include "tests/support/formats/TimWriter.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FTimBlockSpec;

// Counts up by one from start: Ramp(3, 0x100) gives 0x100, 0x101, 0x102. A unit's value therefore
// tells its position, which lets a test see which part of a block was read.
std::vector<std::uint16_t> Ramp(std::size_t count, std::uint16_t start = 0)
{
    std::vector<std::uint16_t> units(count);
    std::iota(units.begin(), units.end(), start);
    return units;
}

// Takes sides of zero or more: the unit count is the product cast to an unsigned size, so one
// negative side would ask for a huge vector. Tests of negative sides spell out the spec instead.
FTimBlockSpec Block(std::int16_t width, std::int16_t height, std::uint16_t x = 0, std::uint16_t y = 0)
{
    return FTimBlockSpec{
        x, y, width, height, Ramp(static_cast<std::size_t>(width * height), 0x100), std::nullopt, 0};
}

// --- Blocks --------------------------------------------------------------------------------------------

TEST(TimBlock, ReadsTheRectangleAndItsUnits)
{
    // Filler in front of the block, so a reader that ignored the offset would take 0xEE bytes for
    // the header.
    FBytes bytes(6, 0xEE); // the block starts at 6
    const FBytes block = Support::WriteTimBlock({640, 256, 3, 2, Ramp(6, 7), std::nullopt, 4});
    bytes.insert(bytes.end(), block.begin(), block.end());
    std::uint32_t length = 0;
    auto image = ReadTimBlock(bytes, 6, length);
    ASSERT_TRUE(image) << image.ErrorText();
    // Header, six units of two bytes, and the four extra bytes. The six filler bytes before the
    // block are not part of it.
    EXPECT_EQ(length, 12u + 12u + 4u);
    EXPECT_EQ(image->X, 640);
    EXPECT_EQ(image->Y, 256);
    EXPECT_EQ(image->Width, 3);
    EXPECT_EQ(image->Height, 2);
    EXPECT_EQ(image->Units, Ramp(6, 7));
    EXPECT_FALSE(image->MarkEdges);
    EXPECT_FALSE(image->PaletteView);
    EXPECT_EQ(image->Tag, 0);
}

TEST(TimBlock, Faults)
{
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        std::uint64_t Offset;
        const char* Error;
        // The stored length comes back even when the block is refused, once the header could be
        // read; with a truncated header it stays 0.
        std::uint32_t Length; // handed back
    };
    // Makes the stored length disagree with the bytes written, which stay those of the spec.
    auto withLength = [](FTimBlockSpec spec, std::uint32_t length)
    {
        spec.LengthWord = length;
        return Support::WriteTimBlock(spec);
    };
    // Block(1, 1) takes 12 + 2 = 14 bytes, so a length of 11 is less than the header and 15 is one
    // byte too many. The huge offset is 2^64 - 5: adding 12 to it in 64 bits wraps to 7, which
    // would pass a plain check of the sum against the size. The 2 by 2 block needs 12 + 8 = 20
    // bytes and has 12 + 6 + 1 = 19, so it lacks a single byte.
    const FCase cases[] = {
        {"header cut", FBytes(11, 0), 0, "block header is truncated", 0},
        {"offset past the end", Support::WriteTimBlock(Block(1, 1)), 20, "block header is truncated", 0},
        {"huge offset", Support::WriteTimBlock(Block(1, 1)), ~std::uint64_t{0} - 4,
         "block header is truncated", 0},
        {"length 11", withLength(Block(1, 1), 11), 0, "block length is impossible", 11},
        {"length past the bytes", withLength(Block(1, 1), 15), 0, "block length is impossible", 15},
        {"width 0", Support::WriteTimBlock({0, 0, 0, 1, {}, std::nullopt, 2}), 0,
         "block has an empty rectangle", 14},
        {"width 0x8000", Support::WriteTimBlock({0, 0, -32768, 1, {}, std::nullopt, 2}), 0,
         "block has an empty rectangle", 14},
        {"height negative", Support::WriteTimBlock({0, 0, 1, -1, {}, std::nullopt, 2}), 0,
         "block has an empty rectangle", 14},
        {"one unit short", Support::WriteTimBlock({0, 0, 2, 2, Ramp(3), std::nullopt, 1}), 0,
         "block is smaller than its rectangle", 19},
        {"huge rectangle", Support::WriteTimBlock({0, 0, 32767, 32767, Ramp(4), std::nullopt, 0}), 0,
         "block is smaller than its rectangle", 20},
    };
    for (const FCase& c : cases)
    {
        // Reset for each case, so a length left by the previous one cannot satisfy the check
        // below.
        std::uint32_t length = 0;
        EXPECT_EQ(ReadTimBlock(c.Bytes, c.Offset, length).ErrorText(), c.Error) << c.Name;
        EXPECT_EQ(length, c.Length) << c.Name;
    }
}

// --- Single TIMs ---------------------------------------------------------------------------------------

TEST(TimImage, PalettesFollowThePixelMode)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Flags;
        std::optional<FTimBlockSpec> Clut;
        std::optional<std::uint8_t> Kind; // none: no palette view
        // A 4-bit picture takes at most the first 16 colours of the CLUT and an 8-bit one at most
        // 256; a shorter CLUT gives a shorter palette.
        std::size_t Colours;              // 0: null palette
        std::uint8_t Mode;
    };
    // Bits 0 to 2 of the flags select the mode and bit 3 announces a CLUT. 0xF9 is thus read like
    // 0x09: 8-bit with a CLUT.
    const FCase cases[] = {
        {"4-bit, 256-colour CLUT", 0x08, Block(256, 1), PixelKindIndex4, 16, 4},
        {"4-bit, 16-colour CLUT", 0x08, Block(16, 1), PixelKindIndex4, 16, 4},
        {"4-bit, 5-colour CLUT", 0x08, Block(5, 1), PixelKindIndex4, 5, 4},
        {"8-bit, 16-colour CLUT", 0x09, Block(16, 1), PixelKindIndex8, 16, 8},
        {"8-bit, two rows of 256", 0x09, Block(256, 2), PixelKindIndex8, 256, 8},
        {"4-bit without CLUT", 0x00, std::nullopt, PixelKindIndex4, 0, 4},
        {"16-bit", 0x02, std::nullopt, PixelKindDirect, 0, 16},
        {"16-bit with a CLUT", 0x0A, Block(16, 1), PixelKindDirect, 0, 16},
        {"24-bit", 0x03, std::nullopt, std::nullopt, 0, 24},
        {"bit 4 is ignored", 0x10, std::nullopt, PixelKindIndex4, 0, 4},
        {"high bits are ignored", 0xF9, Block(16, 1), PixelKindIndex8, 16, 8},
    };
    for (const FCase& c : cases)
    {
        const FBytes bytes = Support::WriteTim(c.Flags, c.Clut, Block(4, 3, 320, 8));
        auto tim = ReadTimImage(bytes);
        ASSERT_TRUE(tim) << c.Name << ": " << tim.ErrorText();
        EXPECT_EQ(tim->PixelMode, c.Mode) << c.Name;
        EXPECT_EQ(tim->Clut.has_value(), c.Clut.has_value()) << c.Name;
        EXPECT_EQ(tim->Length, bytes.size()) << c.Name;
        EXPECT_EQ(tim->Picture.X, 320) << c.Name;
        EXPECT_EQ(tim->Picture.Units, Ramp(12, 0x100)) << c.Name;
        // Must stop the test on a mismatch, since the lines below dereference the view.
        ASSERT_EQ(tim->Picture.PaletteView.has_value(), c.Kind.has_value()) << c.Name;
        if (!c.Kind)
            continue;
        EXPECT_EQ(tim->Picture.PaletteView->PixelKind, *c.Kind) << c.Name;
        if (c.Colours == 0)
        {
            // The view exists but has no colours. This also holds for the 16-bit picture with a
            // CLUT, whose block is still kept in Clut.
            EXPECT_EQ(tim->Picture.PaletteView->Palette, nullptr) << c.Name;
        }
        else
        {
            ASSERT_NE(tim->Picture.PaletteView->Palette, nullptr) << c.Name;
            // The palette is the start of the CLUT: for two rows of 256 it holds 0x100 to 0x1FF,
            // the first row.
            EXPECT_EQ(*tim->Picture.PaletteView->Palette, Ramp(c.Colours, 0x100)) << c.Name;
            EXPECT_FALSE(tim->Clut->PaletteView) << c.Name;
        }
    }
}

TEST(TimImage, ThePaletteIsSharedByCopies)
{
    auto tim = ReadTimImage(Support::WriteTim(0x08, Block(16, 1), Block(2, 2)));
    ASSERT_TRUE(tim);
    const FVramImage copy = tim->Picture;
    EXPECT_EQ(copy.PaletteView->Palette.get(), tim->Picture.PaletteView->Palette.get());
    // The picture and its copy are the two owners, so the reader keeps no further reference of its
    // own.
    EXPECT_EQ(tim->Picture.PaletteView->Palette.use_count(), 2);
}

TEST(TimImage, Faults)
{
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        const char* Error;
    };
    FTimBlockSpec shortClut = Block(16, 1);
    shortClut.LengthWord = 11;
    FTimBlockSpec emptyPicture = Block(1, 1);
    // Changed after Block has made its one unit, so the rectangle is empty though the data is
    // there.
    emptyPicture.Height = 0;
    FBytes clutOnly = Support::WriteTim(0x08, Block(16, 1), Block(1, 1));
    // TIM header, CLUT block header, 16 colours of two bytes, then 11 of the 12 bytes that the
    // picture's block header needs.
    clutOnly.resize(8 + 12 + 32 + 11);
    FBytes wrongMagic = Support::WriteTim(0x02, std::nullopt, Block(1, 1));
    wrongMagic[0] = 0x11;
    const FCase cases[] = {
        {"short", FBytes{0x10, 0, 0, 0, 0, 0, 0}, "not a TIM image"},
        {"wrong magic", wrongMagic, "not a TIM image"},
        {"mode bit 2", Support::WriteTim(0x04, std::nullopt, Block(1, 1)),
         "TIM pixel mode is not 4, 8, 16 or 24-bit"},
        {"mode 7 with CLUT", Support::WriteTim(0x0F, Block(16, 1), Block(1, 1)),
         "TIM pixel mode is not 4, 8, 16 or 24-bit"},
        {"CLUT refused", Support::WriteTim(0x08, shortClut, Block(1, 1)),
         "TIM CLUT block length is impossible"},
        {"picture missing after the CLUT", clutOnly, "TIM image block header is truncated"},
        {"no picture", FBytes{0x10, 0, 0, 0, 0x02, 0, 0, 0}, "TIM image block header is truncated"},
        {"picture refused", Support::WriteTim(0x02, std::nullopt, emptyPicture),
         "TIM image block has an empty rectangle"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ReadTimImage(c.Bytes).ErrorText(), c.Error) << c.Name;
}

TEST(TimImage, LengthsAreUsedAsStored)
{
    // A CLUT block with six spare bytes: the picture is read after them, and the TIM's length counts them.
    FTimBlockSpec clut = Block(16, 1);
    clut.ExtraBytes = 6;
    FBytes bytes = Support::WriteTim(0x08, clut, Block(2, 1));
    bytes.insert(bytes.end(), {1, 2, 3}); // data after the TIM
    auto tim = ReadTimImage(bytes);
    ASSERT_TRUE(tim) << tim.ErrorText();
    // 8 + 50 + 16 = 74; the three bytes added at the end are not counted.
    EXPECT_EQ(tim->Length, 8u + (12 + 32 + 6) + (12 + 4));
    EXPECT_EQ(tim->Picture.Units, Ramp(2, 0x100));
}

TEST(TimImage, IndicesOfFourAndEightBitPictures)
{
    // 4-bit: 8 pixels a row (2 units), 2 rows.
    const std::vector<std::uint8_t> four = {1, 2, 3, 4, 5, 6, 7, 8, 15, 14, 13, 12, 11, 10, 9, 0};
    Support::FTimPicture picture4{4, 8, 2, four, {}, Ramp(16), 0, 0, 0, 0};
    auto tim4 = ReadTimImage(Support::WriteTimPicture(picture4));
    ASSERT_TRUE(tim4) << tim4.ErrorText();
    // The leftmost pixel sits in the lowest four bits, so pixels 1, 2, 3, 4 make 0x4321.
    EXPECT_EQ(tim4->Picture.Units[0], 0x4321);
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(tim4->GetIndex(x, y), four[y * 8 + x]) << x << "," << y;

    // 8-bit: 3 pixels a row padded to 2 units, 2 rows.
    const std::vector<std::uint8_t> eight = {0x10, 0x20, 0x30, 0xFF, 0xFE, 0xFD};
    Support::FTimPicture picture8{8, 3, 2, eight, {}, Ramp(256), 0, 0, 0, 0};
    auto tim8 = ReadTimImage(Support::WriteTimPicture(picture8));
    ASSERT_TRUE(tim8) << tim8.ErrorText();
    EXPECT_EQ(tim8->Picture.Width, 2);
    // The left pixel is the low byte: 0x10 and 0x20 make 0x2010.
    EXPECT_EQ(tim8->Picture.Units[0], 0x2010);
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 3; ++x)
            EXPECT_EQ(tim8->GetIndex(x, y), eight[y * 3 + x]) << x << "," << y;
    EXPECT_EQ(tim8->GetIndex(3, 0), 0); // the padding
    // Outside the units there is nothing to read.
    EXPECT_EQ(tim8->GetIndex(0, 2), 0);
    // An index of 0 is also an ordinary pixel value, so a caller cannot tell from it that the
    // position was outside. Coordinates this large would wrap in 32-bit arithmetic and must still
    // give 0.
    EXPECT_EQ(tim8->GetIndex(0xFFFFFFFF, 0xFFFFFFFF), 0);
}

} // namespace
} // namespace Varnoth
