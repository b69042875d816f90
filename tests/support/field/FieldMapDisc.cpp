/*
 * Makes the field's disc files for tests and turns fuzz inputs into such files and back. Packed
 * files, sprite files, system images and TIMs are built as bytes, and the Add functions index them
 * under the field map directory of a disc builder; FFieldFileDisc instead lays raw files out in
 * sectors with its own index. The fuzz readers accept input of any length, by clamping or
 * zero-filling, and the matching Make functions write the same layout, so the two sides of a pair
 * must change together.
 */
#include "tests/support/field/FieldMapDisc.h"

#include "core/text/MessageCodec.h"
#include "core/text/MessageTable.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/field/WalkmeshWriter.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/formats/TimWriter.h"
#include "tests/support/graphics/MdlWriter.h"
#include "tests/support/graphics/SpriteFileWriter.h"
#include "tests/support/graphics/VramStreamWriter.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace Varnoth::Test
{

// The buffer is first made at least as long as the text so that the copy fits, then cut or left at
// the asked length: 5 gives "It's ", 0 gives an empty file, and 100 gives the 19 characters
// followed by 81 zeros.
FBytes FieldPlaceholderFile(std::size_t length)
{
    constexpr std::string_view Text = "It's CDMAKE Dummy !";
    FBytes bytes(std::max(length, Text.size()), 0);
    std::copy(Text.begin(), Text.end(), bytes.begin());
    bytes.resize(length);
    return bytes;
}

// An archive or stream that is not given gets no index entry from this call, which differs from
// passing an empty FBytes: that is indexed as a file of no bytes.
void AddFieldMap(FGameDiscBuilder& disc, std::int32_t map, std::optional<FBytes> archive,
                 std::optional<FBytes> stream)
{
    if (archive)
        disc.AddIndexedFile(FieldMapDirectory, FieldArchiveFileOf(map), std::move(*archive));
    if (stream)
        disc.AddIndexedFile(FieldMapDirectory, FieldStreamFileOf(map), std::move(*stream));
}

void AddFieldPlaceholder(FGameDiscBuilder& disc, std::int32_t file, std::size_t length)
{
    disc.AddIndexedFile(FieldMapDirectory, file, FieldPlaceholderFile(length));
}

void SetFieldRecord(FGameDiscBuilder& disc, std::int32_t file, FDiscFileRecord record)
{
    disc.SetIndexRecord(FieldMapDirectory, file, record);
}

// Tries the packer's default mode first and falls back to literals only when the last group comes
// out incomplete. Data that neither mode can end on a whole group throws, so a fixture never goes
// onto the disc with a partial group.
FBytes PackFieldFile(FByteSpan data)
{
    FPackedLzss packed = PackLzss(data);
    if (!packed.WholeGroups)
        packed = PackLzss(data, ELzssPacking::Literals);
    if (!packed.WholeGroups)
        throw std::logic_error("the fixture's file cannot be packed in whole groups");
    return std::move(packed.Bytes);
}

void AddPartySpriteFile(FGameDiscBuilder& disc, std::int32_t code, const FBytes& file)
{
    disc.AddIndexedFile(FieldMapDirectory, PartySpriteFileNumber(code), PackFieldFile(file));
}

// With packed false the sprite file is stored byte for byte, without the LZSS step.
void AddExtraAnimationSet(FGameDiscBuilder& disc, std::int32_t file, const FBytes& spriteFile, bool packed)
{
    disc.AddIndexedFile(FieldMapDirectory, file, packed ? PackFieldFile(spriteFile) : spriteFile);
}

// A minimal sprite file of one animation, one cell, one frame and one palette set, followed by
// seeded filler up to the length. The length is a minimum: a smaller one returns the sprite file
// whole, not cut.
FBytes MakeFieldSpriteFile(std::size_t length, std::uint32_t seed)
{
    FSpriteFileSpec spec;
    spec.Animations = {FSpriteAnimationSpec{.Lists = {{1}}}};
    spec.Cells = {FSpriteCellSpec{.Width = 4, .Height = 2, .Units = {0x1111, 0x2222}}};
    spec.Frames = {
        FSpriteFrameSpec{.Extent = 4, .AreaWidth = 1, .AreaHeight = 2, .Parts = {0}, .Positions = {0}}};
    spec.PaletteSets = {std::vector<std::uint16_t>(16, 0x7FFF)};
    FBytes bytes = WriteSpriteFile(spec).Bytes;
    if (bytes.size() < length)
    {
        const FBytes tail = MakeGameLikeContent(length - bytes.size(), seed);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
    }
    return bytes;
}

FPartySpriteFuzzInput ReadPartySpriteFuzzInput(FByteSpan input)
{
    FPartySpriteFuzzInput read;
    if (input.empty())
        return read;
    // Bit 0 is PackHere, bit 1 OverPrevious and bits 2 and 3 the slot, taken modulo 3 so that it
    // stays in 0 to 2. Mode 0x0E gives no packing, OverPrevious set, and slot 3 % 3 = 0.
    const std::uint8_t mode = input[0];
    read.PackHere = (mode & 1) != 0;
    read.OverPrevious = (mode & 2) != 0;
    read.Slot = ((mode >> 2) & 3) % 3;
    // Bytes past PartySpriteFuzzFileBytes are dropped; a lone mode byte gives an empty file.
    const FByteSpan file = input.subspan(1, std::min(input.size() - 1, PartySpriteFuzzFileBytes));
    read.File.assign(file.begin(), file.end());
    return read;
}

// Inverse of ReadPartySpriteFuzzInput for slots 0 to 2 and files within its size limit; a slot of
// 3 would be read back as 0.
FBytes MakePartySpriteFuzzInput(const FPartySpriteFuzzInput& input)
{
    FBytes bytes{static_cast<std::uint8_t>((input.PackHere ? 1 : 0) | (input.OverPrevious ? 2 : 0) |
                                           ((input.Slot & 3) << 2))};
    bytes.insert(bytes.end(), input.File.begin(), input.File.end());
    return bytes;
}

// Code 0 has a well-formed sprite file in each disc, and code 1 has the input's file unless that
// is empty. Slot and OverPrevious do not affect the disc; they are left to the caller.
FGameDiscBuilder MakePartySpriteFuzzDisc(const FPartySpriteFuzzInput& input)
{
    // Static, so the 30000-byte file is built and packed once however many fuzz inputs a process
    // runs.
    static const FBytes previous = PackFieldFile(MakeFieldSpriteFile(30000, 1));
    FGameDiscBuilder disc;
    disc.AddIndexedFile(FieldMapDirectory, PartySpriteFileNumber(0), previous);
    if (input.File.empty())
        return disc;
    FBytes file = input.File;
    if (input.PackHere)
    {
        // Literals fill a group eight at a time, so the file is zero-padded to a multiple of
        // eight: 13 bytes become 16, and 16 stay 16.
        file.resize((file.size() + 7) / 8 * 8, 0);
        file = PackLzss(file, ELzssPacking::Literals).Bytes;
    }
    disc.AddIndexedFile(FieldMapDirectory, PartySpriteFileNumber(1), std::move(file));
    return disc;
}

// MakeFieldMapArchiveSpec encodes this same list into the messages section, so a test can compare
// decoded messages with it.
std::vector<std::string> FieldMapMessageTexts()
{
    return {"A", "B", "C"};
}

FFieldArchiveSpec MakeFieldMapArchiveSpec()
{
    FFieldArchiveSpec spec;
    spec.Slots[2] = {512, 256, true};
    spec.Lights = {FFieldLightRecord{0, 4096, 0, 128, 128, 128}, FFieldLightRecord{-4096, 0, 0, 10, 20, 30}};
    spec.Ambient = {16, 32, 48};
    spec.Actors = {MakeActorDefinition(0x0001, 1, 100, 0, 200), MakeActorDefinition(0x0040, 7),
                   MakeActorDefinition(0x0000, 0, 0xFFF0, 5, 6)};
    // Fills each section with content of its own length and seed, 32 bytes for section 0 and 48
    // for section 2. This has to come before the assignments below, which replace the sections
    // that need a real format or another size.
    for (std::size_t k = 0; k < FieldArchiveSectionCount; ++k)
        spec.Sections[k] = MakeGameLikeContent(32 + 8 * k, static_cast<std::uint32_t>(k));

    FMdlPartSpec plain;
    plain.Vertices = {{-5, 0, 10}, {4, 3, 12}};
    plain.BoundsMin = {-5, 0, 10};
    plain.BoundsMax = {4, 3, 12};
    FMdlPartSpec textured = EveryKindPart();
    textured.BoundsMin = {0, 0, 0};
    textured.BoundsMax = {100, 100, 0};
    spec.Sections[FieldArchiveSection::Models] =
        WriteMdlModelList({WriteMdlModel({{plain}}), WriteMdlModel({{textured}})});
    spec.Sections[FieldArchiveSection::Walkmesh] = WriteWalkmeshSection(MakeStackedWalkmesh(1));

    std::vector<FEncodedMessage> messages;
    for (const std::string& text : FieldMapMessageTexts())
        messages.push_back({*EncodeMessageText(text), 10, 2});
    const std::optional<FBytes> table = MakeMessageTable(messages);
    // A table that cannot be made stops the test here, rather than leaving filler in the messages
    // section.
    if (!table)
        throw std::logic_error("the fixture's message table does not fit");
    spec.Sections[FieldArchiveSection::Messages] = *table;
    spec.Sections[FieldArchiveSection::Encounters] = MakeGameLikeContent(600, 66);
    spec.Sections[FieldArchiveSection::Areas] = MakeGameLikeContent(50, 88);
    return spec;
}

FBytes MakeFieldMapStream()
{
    return WriteVramStream({{.XBase = 320, .YBase = 256, .Width = 16, .Rows = {2}}});
}

TResult<FFieldArchiveImageList> FFakeArchiveImages::ReadFieldArchiveImages(const FFieldArchive& archive) const
{
    // The call and the section are recorded before the fault is looked at, so a test can check
    // what was passed in even when the answer is an error.
    ++Calls;
    SeenImageSection = archive.Sections[FieldArchiveSection::Images];
    if (Fault)
        return FError(*Fault);
    return FFieldArchiveImageList{Images, TimImageCount};
}

// Layout: the archive's length as a little-endian 32-bit word, the archive, then the stream up to
// the end. The stream needs no length of its own.
FBytes MakeFieldMapFuzzInput(const FBytes& archive, const FBytes& stream)
{
    FBytes input;
    AppendU32Le(input, static_cast<std::uint32_t>(archive.size()));
    input.insert(input.end(), archive.begin(), archive.end());
    input.insert(input.end(), stream.begin(), stream.end());
    return input;
}

// The returned spans view the input, which must outlive them. Fewer than four bytes give two empty
// spans. A length beyond the input is clamped: 10 with 6 bytes left gives an archive of 6 bytes
// and an empty stream.
std::pair<FByteSpan, FByteSpan> ReadFieldMapFuzzInput(FByteSpan input)
{
    const std::uint64_t length = ReadU32Le(input, 0).value_or(0);
    const FByteSpan rest = input.subspan(std::min<std::size_t>(input.size(), 4));
    const std::size_t archive = static_cast<std::size_t>(std::min<std::uint64_t>(rest.size(), length));
    return {rest.first(archive), rest.subspan(archive)};
}

FVramImage MakeTestImage(std::uint16_t x, std::uint16_t y, std::uint16_t texel)
{
    FVramImage image;
    image.X = x;
    image.Y = y;
    image.Width = 1;
    image.Height = 1;
    image.Units = {texel};
    return image;
}

// Offsets are written as given, with no check against the bytes that follow, so a caller can also
// write a head whose offsets point outside the file.
FBytes WriteFieldSystemImageHead(const std::array<std::uint32_t, FieldSystemImageCount>& offsets,
                                 FByteSpan after)
{
    FBytes file;
    AppendU32Le(file, 0x167);
    for (const std::uint32_t offset : offsets)
        AppendU32Le(file, offset);
    file.insert(file.end(), after.begin(), after.end());
    return file;
}

FBytes WriteFieldSystemImages(std::span<const FBytes, FieldSystemImageCount> images)
{
    std::array<std::uint32_t, FieldSystemImageCount> offsets{};
    FBytes body;
    // Offsets count from the start of the file, so the first image lies behind the leading word
    // and the offset table; with six images that is 4 + 24 = 28.
    std::uint32_t at = 4 + 4 * FieldSystemImageCount;
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        offsets[i] = at;
        body.insert(body.end(), images[i].begin(), images[i].end());
        // Padding each image to four bytes keeps the next offset a multiple of four. An image of
        // 30 bytes takes 32, and the offset after it is the head's size plus 32.
        body.resize((body.size() + 3) / 4 * 4, 0);
        at = static_cast<std::uint32_t>(4 + 4 * FieldSystemImageCount + body.size());
    }
    return WriteFieldSystemImageHead(offsets, body);
}

namespace
{

struct FSystemImageShape
{
    std::uint8_t Flags;
    std::int16_t ClutWidth, ClutHeight; // 0: none
    std::int16_t Width, Height;         // units
};

// The flags follow the TIM format: 0x08 is 4-bit with a CLUT, 0x09 is 8-bit with a CLUT, and 0x02
// is 16-bit without one. The flags and CLUT sizes must agree, since MakeFieldSystemImages leaves
// the CLUT block out when its width is 0.
FSystemImageShape SystemImageShape(std::size_t image)
{
    switch (image)
    {
    case 0:
    case 1:
        return {0x08, 16, 1, 2, 2};
    case 2:
        return {0x09, 4, 2, 2, 2};
    case 3:
        return {0x02, 0, 0, 3, 2};
    default:
        return {0x08, 16, 1, 1, 1};
    }
}

std::vector<std::uint16_t> CountingUnits(std::size_t count, std::uint16_t first)
{
    std::vector<std::uint16_t> units(count);
    for (std::size_t k = 0; k < count; ++k)
        units[k] = static_cast<std::uint16_t>(first + k);
    return units;
}

} // namespace

// Image 0 counts up from 0x0401 and image 1 from 0x0801. No CLUT here has more than 16 colours, so
// the runs never meet and a value found in VRAM tells which image it came from. Image 3 has no
// CLUT and gives an empty list.
std::vector<std::uint16_t> FieldSystemImageColours(std::size_t image)
{
    const FSystemImageShape shape = SystemImageShape(image);
    return CountingUnits(static_cast<std::size_t>(shape.ClutWidth * shape.ClutHeight),
                         static_cast<std::uint16_t>(0x0400 * (image + 1) + 1));
}

// Image 0 starts at 0x8011 and image 1 at 0x8411; the set top bit keeps picture units apart from
// the CLUT values above.
std::vector<std::uint16_t> FieldSystemImageUnits(std::size_t image)
{
    const FSystemImageShape shape = SystemImageShape(image);
    return CountingUnits(static_cast<std::size_t>(shape.Width * shape.Height),
                         static_cast<std::uint16_t>(0x8000 + 0x0400 * image + 0x11));
}

std::array<FBytes, FieldSystemImageCount> MakeFieldSystemImages()
{
    std::array<FBytes, FieldSystemImageCount> images;
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        const FSystemImageShape shape = SystemImageShape(i);
        std::optional<FTimBlockSpec> clut;
        // The positions written into the TIMs differ from those of FieldSystemImagePlacements:
        // image 0 says 320 for its picture where the placement says 640. Using the wrong source
        // therefore puts the image in a visibly different place.
        if (shape.ClutWidth != 0)
            clut = FTimBlockSpec{0,
                                 static_cast<std::uint16_t>(480 + i),
                                 shape.ClutWidth,
                                 shape.ClutHeight,
                                 FieldSystemImageColours(i),
                                 std::nullopt,
                                 0};
        const FTimBlockSpec picture{static_cast<std::uint16_t>(320 + 16 * i),
                                    0,
                                    shape.Width,
                                    shape.Height,
                                    FieldSystemImageUnits(i),
                                    std::nullopt,
                                    0};
        images[i] = WriteTim(shape.Flags, clut, picture);
    }
    return images;
}

std::array<FSystemImagePlacement, FieldSystemImageCount> FieldSystemImagePlacements()
{
    // Fields run X, Y, ClutX, ClutY, ClutWidth, ClutHeight. Image 1 has a CLUT in its TIM but a
    // placement of zero CLUT size, image 2 has a ClutY of -1, and image 3 has no CLUT at all.
    std::array<FSystemImagePlacement, FieldSystemImageCount> placements{{
        {640, 0, 0, 251, 16, 1},
        {656, 0, 16, 252, 0, 0},
        {672, 0, 0, -1, 4, 2},
        {688, 0, 0, 0, 0, 0},
    }};
    // The remaining images go on in steps of 16 across and one CLUT row down: image 4 is at X 704
    // with ClutY 253, image 5 at X 720 with ClutY 254.
    for (std::size_t i = 4; i < placements.size(); ++i)
        placements[i] = {
            static_cast<std::int16_t>(704 + 16 * (i - 4)), 0, 0, static_cast<std::int16_t>(249 + i), 8, 1};
    return placements;
}

void AddFieldSystemImages(FGameDiscBuilder& disc, FBytes file)
{
    disc.AddIndexedFile(FieldMapDirectory, FieldSystemImagesFile, std::move(file));
}

// Units are pushed row by row, the order a TIM stores them in, and each comes from
// FieldImagePartWord, so a test can work out the word expected at a given row and column.
FBytes MakeFieldImageParts(std::int16_t width, std::int16_t height)
{
    FTimBlockSpec picture{0, 0, width, height, {}, std::nullopt, 0};
    for (std::int32_t row = 0; row < height; ++row)
        for (std::int32_t word = 0; word < width; ++word)
            picture.Units.push_back(FieldImagePartWord(row, word));
    return WriteTim(0x01, std::nullopt, picture);
}

namespace
{

FBytes FieldFileDiscBytes(std::span<const std::pair<std::int32_t, FBytes>> files)
{
    FBytes bytes;
    for (const auto& [number, file] : files)
    {
        bytes.insert(bytes.end(), file.begin(), file.end());
        // Rounds up to whole sectors so that the next file starts on one; with 2048-byte sectors a
        // file of 3000 bytes takes 4096, and an empty file takes none.
        bytes.resize((bytes.size() + FIso9660::UserDataBytes - 1) / FIso9660::UserDataBytes *
                         FIso9660::UserDataBytes,
                     0);
    }
    // One sector more, so that a file of no bytes still starts inside the image.
    bytes.resize(bytes.size() + FIso9660::UserDataBytes, 0);
    return bytes;
}

} // namespace

FFieldFileDisc::FFieldFileDisc(std::span<const std::pair<std::int32_t, FBytes>> files)
    : Disc(std::make_shared<FMemoryByteSource>(FieldFileDiscBytes(files)), FIso9660::UserDataBytes, 0)
{
    Index.DirectoryStarts[FieldMapDirectory] = 1; // file F is record F - 1
    // Sectors are counted again here with the same order and rounding as in FieldFileDiscBytes; if
    // the two differ, records point at the wrong bytes. Files of 3000 and 100 bytes start at
    // sectors 0 and 2.
    std::uint32_t sector = 0;
    for (const auto& [number, file] : files)
    {
        // A number below 1 has no record to go into, yet its file still takes up sectors, so the
        // count below is advanced for it too. When a number is listed twice, the later file's
        // record replaces the earlier one.
        if (number >= 1)
        {
            // Grows and never shrinks, so files may come in any order; numbers skipped over keep
            // default records.
            if (Index.Records.size() < static_cast<std::size_t>(number))
                Index.Records.resize(static_cast<std::size_t>(number));
            Index.Records[static_cast<std::size_t>(number - 1)] = {sector,
                                                                   static_cast<std::int32_t>(file.size())};
        }
        sector +=
            static_cast<std::uint32_t>((file.size() + FIso9660::UserDataBytes - 1) / FIso9660::UserDataBytes);
    }
}

FFieldImagesFuzzInput ReadFieldImagesFuzzInput(FByteSpan input)
{
    FFieldImagesFuzzInput read;
    FBytes head(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(
                                                   std::min(input.size(), FieldImagesFuzzHeadBytes)));
    // Zero-filling a short head lets the fixed offsets below be read for any input, even an empty
    // one.
    head.resize(FieldImagesFuzzHeadBytes, 0);
    for (std::size_t k = 0; k < read.Placements.size(); ++k)
    {
        const std::uint8_t* p = head.data() + 12 * k;
        read.Placements[k] = {LoadI16Le(p),     LoadI16Le(p + 2), LoadI16Le(p + 4),
                              LoadI16Le(p + 6), LoadI16Le(p + 8), LoadI16Le(p + 10)};
    }
    std::copy_n(head.begin() + 72, read.FaceFiles.size(), read.FaceFiles.begin());
    read.Tag = head[78];
    // Only the low four bits count, so there are at most 15 steps, and fewer when the input runs
    // out of whole step records.
    const std::size_t steps = head[79] & 15;

    FByteSpan rest = input.subspan(std::min(input.size(), FieldImagesFuzzHeadBytes));
    // Maps a byte to a face number that can be negative: 0 to 239 stay as they are, 240 to 254
    // become -16 to -2, and 255 stays 255, so -1 cannot be expressed.
    const auto face = [](std::uint8_t b) -> std::int16_t {
        return b == 255 ? 255 : b >= 240 ? static_cast<std::int16_t>(b - 256) : b;
    };
    for (std::size_t s = 0; s < steps && rest.size() >= FieldImagesFuzzStepBytes; ++s)
    {
        FFieldImagesFuzzStep step;
        step.Portraits = (rest[0] & 1) != 0;
        // The image and the slots are decoded from the same bytes whichever kind the step is;
        // Portraits tells which of the two is meant. The image takes bytes 1 to 4, and slot 1
        // starts at byte 4.
        step.Image = {rest[1], LoadI16Le(rest.data() + 2), rest[4]};
        for (std::size_t slot = 0; slot < step.Slots.size(); ++slot)
            step.Slots[slot] = {face(rest[1 + 3 * slot]), static_cast<std::int16_t>(rest[2 + 3 * slot]),
                                rest[3 + 3 * slot]};
        read.Steps.push_back(step);
        rest = rest.subspan(FieldImagesFuzzStepBytes);
    }
    while (rest.size() >= 4 && read.Files.size() < FieldImagesFuzzMaxFiles)
    {
        const std::int32_t number = LoadU16Le(rest.data()) % (FieldImagePartsFile + 1);
        // A length beyond the input is cut to what is left: 500 with 20 bytes remaining gives a
        // file of 20. Each round uses up at least its four-byte head, so the loop ends.
        const std::size_t length = std::min<std::size_t>(LoadU16Le(rest.data() + 2), rest.size() - 4);
        read.Files.emplace_back(
            number, FBytes(rest.begin() + 4, rest.begin() + 4 + static_cast<std::ptrdiff_t>(length)));
        rest = rest.subspan(4 + length);
    }
    return read;
}

// Writes the layout ReadFieldImagesFuzzInput reads. An input comes back with its steps and files
// intact only within that reader's limits: up to 15 steps, up to FieldImagesFuzzMaxFiles files,
// and file sizes that fit 16 bits.
FBytes MakeFieldImagesFuzzInput(const FFieldImagesFuzzInput& input)
{
    FBytes bytes;
    for (const FSystemImagePlacement& p : input.Placements)
        for (const std::int16_t value : {p.X, p.Y, p.ClutX, p.ClutY, p.ClutWidth, p.ClutHeight})
            AppendU16Le(bytes, static_cast<std::uint16_t>(value));
    bytes.insert(bytes.end(), input.FaceFiles.begin(), input.FaceFiles.end());
    bytes.push_back(input.Tag);
    bytes.push_back(static_cast<std::uint8_t>(input.Steps.size()));
    for (const FFieldImagesFuzzStep& step : input.Steps)
    {
        // Starting from zeros gives the bytes the step's kind does not use a fixed value, so equal
        // inputs make equal bytes.
        FBytes record(FieldImagesFuzzStepBytes, 0);
        record[0] = step.Portraits ? 1 : 0;
        if (step.Portraits)
            for (std::size_t slot = 0; slot < step.Slots.size(); ++slot)
            {
                record[1 + 3 * slot] = static_cast<std::uint8_t>(step.Slots[slot].Face);
                record[2 + 3 * slot] = static_cast<std::uint8_t>(step.Slots[slot].State);
                record[3 + 3 * slot] = static_cast<std::uint8_t>(step.Slots[slot].Stamp);
            }
        else
        {
            record[1] = step.Image.Shown;
            // File is stored low byte first to match LoadI16Le in the reader: 0x0102 is written as
            // 02 01, and -1 as FF FF.
            record[2] = static_cast<std::uint8_t>(step.Image.File);
            record[3] = static_cast<std::uint8_t>(step.Image.File >> 8);
            record[4] = step.Image.PartMask;
        }
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    for (const auto& [number, file] : input.Files)
    {
        AppendU16Le(bytes, static_cast<std::uint16_t>(number));
        AppendU16Le(bytes, static_cast<std::uint16_t>(file.size()));
        bytes.insert(bytes.end(), file.begin(), file.end());
    }
    return bytes;
}

// Carries over only the placements and the face file numbers; the other tables keep their
// defaults, and the tag, steps and files stay with the caller.
FFieldDrawingTables FieldImagesFuzzTables(const FFieldImagesFuzzInput& input)
{
    FFieldDrawingTables tables;
    tables.PortraitPlacements = input.Placements;
    std::copy(input.FaceFiles.begin(), input.FaceFiles.end(), tables.PortraitFaceFiles.begin());
    return tables;
}

} // namespace Varnoth::Test
