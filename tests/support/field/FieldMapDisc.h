#pragma once

// Game discs that hold field maps where the game keeps them: map N's archive is file 2N + 184 and its
// texture stream file 2N + 185 of directory 4. Either file may be left out (the index then lacks its
// record when no later file of the directory has one), given a hand-made record, or be the CD-authoring
// placeholder that stands in for a map the game never shipped.

#include "core/base/Bytes.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/DiscFileRecord.h"
#include "core/disc/Iso9660.h"
#include "core/field/FieldDrawingTables.h"
#include "core/field/FieldMap.h"
#include "core/field/FieldMessageWindow.h"
#include "core/field/FieldScreen.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/field/FieldArchiveWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Test
{

constexpr std::int32_t FieldArchiveFileOf(std::int32_t map) noexcept
{
    return 2 * map + 184;
}
constexpr std::int32_t FieldStreamFileOf(std::int32_t map) noexcept
{
    return 2 * map + 185;
}

// A placeholder file: "It's CDMAKE Dummy !" followed by zeros up to `length` (at least the text's 19
// bytes are written when `length` is shorter, cut to `length`).
FBytes FieldPlaceholderFile(std::size_t length = 2048);

// Map N's files on the disc; an absent one is not added.
void AddFieldMap(FGameDiscBuilder& disc, std::int32_t map, std::optional<FBytes> archive,
                 std::optional<FBytes> stream);

// File `file` of directory 4 as a placeholder.
void AddFieldPlaceholder(FGameDiscBuilder& disc, std::int32_t file, std::size_t length = 2048);

// A record of directory 4 without a file of the disc (for instance one of size 0).
void SetFieldRecord(FGameDiscBuilder& disc, std::int32_t file, FDiscFileRecord record);

// The party's sprite files: code c (0 to 10 a character's own sprite, 16 + g the sprite of gear g) is file
// c + 5 of directory 4, packed with LZSS as the game keeps them.
constexpr std::int32_t PartySpriteFileNumber(std::int32_t code) noexcept
{
    return code + 5;
}
void AddPartySpriteFile(FGameDiscBuilder& disc, std::int32_t code, const FBytes& file);

// Extra animation sets: the field script's LoadExtAnim reads file operand + 1914 of directory 4, which is
// either a plain sprite file or one packed with LZSS.
constexpr std::int32_t ExtraAnimationSetFileOf(std::int32_t operand) noexcept
{
    return operand + 1914;
}
void AddExtraAnimationSet(FGameDiscBuilder& disc, std::int32_t file, const FBytes& spriteFile, bool packed);

// A sprite file that parses (one animation of one frame that shows one cell, one palette), then
// game-like bytes of `seed` up to `length` bytes (none when the file alone is as long). The bytes after
// the sprite file's own differ for each seed, so that a test sees whose tail a buffer keeps.
FBytes MakeFieldSpriteFile(std::size_t length, std::uint32_t seed);

// The bytes packed as the game's unpacker reads them: whole groups of eight items that end with the data.
// Throws when the packer cannot end them so (data without repeats whose length is not a multiple of 8).
FBytes PackFieldFile(FByteSpan data);

// The party sprites' fuzz target's input: a mode byte, then the file of code 1 (at most 90,000 bytes).
// Mode bit 0: the file is packed here (in literals, padded with zeros to whole groups), else it is the
// disc's file as it is; bit 1: the slot first holds code 0's file (MakeFieldSpriteFile(30000, 1)), whose
// tail the load may keep; bits 2 and 3: the slot, taken modulo 3.
struct FPartySpriteFuzzInput
{
    bool PackHere = false;
    bool OverPrevious = false;
    std::int32_t Slot = 0;
    FBytes File;
};
inline constexpr std::size_t PartySpriteFuzzFileBytes = 90000;
FPartySpriteFuzzInput ReadPartySpriteFuzzInput(FByteSpan input);
FBytes MakePartySpriteFuzzInput(const FPartySpriteFuzzInput& input);
// The input's disc: code 0's file and code 1's (none when the input gives no bytes).
FGameDiscBuilder MakePartySpriteFuzzDisc(const FPartySpriteFuzzInput& input);

// A map that loads: three actors (actor 0 with model 1, actor 1 without a model, actor 2 with model 0);
// model 0 one part without textures, its box x -5 to 4, y 0 to 3, z 10 to 12; model 1 a part of every
// primitive kind, which leaves texture words behind; a one-layer walkmesh; a message table of three
// messages ("A", "B", "C"); 600 bytes of encounter data; 50 bytes of areas; and bytes of their own in the
// other sections.
FFieldArchiveSpec MakeFieldMapArchiveSpec();
std::vector<std::string> FieldMapMessageTexts();

// A texture stream of one block: 16 units wide, two rows, at (320, 256).
FBytes MakeFieldMapStream();

// The field drawing's reader of archive images as a test sets it: its images (the first TimImageCount of
// them from the TIM section) or its fault, and what it was handed.
class FFakeArchiveImages final : public IFieldArchiveImages
{
  public:
    std::vector<FVramImage> Images;
    std::uint64_t TimImageCount = 0;
    std::optional<std::string> Fault;

    TResult<FFieldArchiveImageList> ReadFieldArchiveImages(const FFieldArchive& archive) const override;

    mutable int Calls = 0;
    mutable FBytes SeenImageSection; // section 0 of the last archive handed over
};

// The map-assets fuzz target's input: a 32-bit archive length, the archive, then the texture stream.
FBytes MakeFieldMapFuzzInput(const FBytes& archive, const FBytes& stream);
std::pair<FByteSpan, FByteSpan> ReadFieldMapFuzzInput(FByteSpan input);

// An image of the fake's kind: 1 x 1 at (x, y) with one texel.
FVramImage MakeTestImage(std::uint16_t x, std::uint16_t y, std::uint16_t texel);

// The field's system images: file 167 of directory 4, a word the game does not read, the offsets of the
// eight images in the file, then the images, each a TIM that runs from its offset to the end of the file.
inline constexpr std::int32_t FieldSystemImagesFile = 167;
inline constexpr std::size_t FieldSystemImageCount = 8;
// The picture parts laid over a shown image: file 2,050 of directory 4, one TIM.
inline constexpr std::int32_t FieldImagePartsFile = 2050;

// The head of file 167 (the unread word 0x167, then the offsets) followed by the bytes after it.
FBytes WriteFieldSystemImageHead(const std::array<std::uint32_t, FieldSystemImageCount>& offsets,
                                 FByteSpan after = {});
// File 167 of the images, back to back after the head, each starting on a multiple of 4.
FBytes WriteFieldSystemImages(std::span<const FBytes, FieldSystemImageCount> images);

// Eight small system images, and the placements that the tests' drawing tables give them (the TIMs' own
// rectangles, which the placements replace, put image i's CLUT at (0, 480 + i) and its picture at
// (320 + 16 i, 0)):
//   0    4-bit, 16 colours written at (0, 251), where the frame's palette rows find them; a picture of
//        2 x 2 units at (640, 0)
//   1    4-bit, 16 colours at (16, 252), the placement's CLUT size 0 x 0 (the TIM's own 16 x 1); 2 x 2
//        units at (656, 0)
//   2    8-bit, a CLUT of 4 x 2 colours, the placement's CLUT y -1 (not written); 2 x 2 units at (672, 0)
//   3    16-bit without a CLUT, 3 x 2 units at (688, 0)
//   4-7  4-bit, 16 colours of which the placement takes the first 8 x 1 at (0, 249 + i); 1 x 1 unit at
//        (704 + 16 (i - 4), 0)
// Units and colours count up from each image's own start, so that every one is told apart.
std::array<FBytes, FieldSystemImageCount> MakeFieldSystemImages();
std::array<FSystemImagePlacement, FieldSystemImageCount> FieldSystemImagePlacements();
// The colours of image i's CLUT and the units of its picture as MakeFieldSystemImages writes them.
std::vector<std::uint16_t> FieldSystemImageColours(std::size_t image);
std::vector<std::uint16_t> FieldSystemImageUnits(std::size_t image);

void AddFieldSystemImages(FGameDiscBuilder& disc, FBytes file);

// File 2,050: an 8-bit TIM without a CLUT, `width` x `height` units at (0, 0), unit (row, word) holding
// FieldImagePartWord(row, word). The default size holds every part.
FBytes MakeFieldImageParts(std::int16_t width = 120, std::int16_t height = 190);
constexpr std::uint16_t FieldImagePartWord(std::int32_t row, std::int32_t word) noexcept
{
    return static_cast<std::uint16_t>(0x8000 | (row << 7) | word);
}

// A disc of directory 4 only, straight in memory (no ISO tree): the files one after another from sector
// 0, each on whole sectors, and an index that gives each its record. Cheap to make, for fuzz targets.
struct FFieldFileDisc
{
    explicit FFieldFileDisc(std::span<const std::pair<std::int32_t, FBytes>> files);

    FIso9660 Disc;
    FDiscFileIndex Index;
};

// The field images' fuzz target's input (fuzz_field_images):
//   0-71   the six portrait placements (2s and 2s + 1 for slot s), 12 bytes each: x, y, CLUT x, CLUT y,
//          CLUT width, CLUT height (signed 16-bit)
//   72-77  the face files of portraits 0 to 2, two bytes each: the file numbers less 70
//   78     the caller's write tag               79   the steps (bits 0-3)
//   then the steps, 10 bytes each: kind (bit 0 set: the portrait pass, else the shown image pass), then
//     shown image: the shown byte, the file (signed 16-bit), the part mask
//     portraits: face, state and stamp of slots 0 to 2, a byte each (face 255 none, 240-254 the negative
//     faces -16 to -2)
//   then up to twelve files: the file number (16-bit, modulo 2,051), a 16-bit length and its bytes.
struct FFieldImagesFuzzStep
{
    bool Portraits = false;
    FShownImage Image;
    std::array<FFacePortrait, 3> Slots{};
};
struct FFieldImagesFuzzInput
{
    std::array<FSystemImagePlacement, 6> Placements{};
    std::array<std::uint8_t, 6> FaceFiles{};
    std::uint8_t Tag = 0;
    std::vector<FFieldImagesFuzzStep> Steps;
    std::vector<std::pair<std::int32_t, FBytes>> Files;
};
inline constexpr std::size_t FieldImagesFuzzHeadBytes = 80;
inline constexpr std::size_t FieldImagesFuzzStepBytes = 10;
inline constexpr std::size_t FieldImagesFuzzMaxFiles = 12;
FFieldImagesFuzzInput ReadFieldImagesFuzzInput(FByteSpan input);
FBytes MakeFieldImagesFuzzInput(const FFieldImagesFuzzInput& input);
// The drawing tables of the input: its portrait placements and face files.
FFieldDrawingTables FieldImagesFuzzTables(const FFieldImagesFuzzInput& input);

} // namespace Varnoth::Test
