#pragma once

// Game discs that hold field maps where the game keeps them: map N's archive is file 2N + 184 and its
// texture stream file 2N + 185 of directory 4. Either file may be left out (the index then lacks its
// record when no later file of the directory has one), given a hand-made record, or be the CD-authoring
// placeholder that stands in for a map the game never shipped.

#include "core/base/Bytes.h"
#include "core/disc/DiscFileRecord.h"
#include "core/field/FieldMap.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/field/FieldArchiveWriter.h"

#include <cstdint>
#include <optional>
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

// A map that loads: three actors (actor 0 with model 1, actor 1 without a model, actor 2 with model 0);
// model 0 one part without textures, its box x -5 to 4, y 0 to 3, z 10 to 12; model 1 a part of every
// primitive kind, which leaves texture words behind; a one-layer walkmesh; a message table of three
// messages ("A", "B", "C"); 600 bytes of encounter data; 50 bytes of areas; and bytes of their own in the
// other sections.
FFieldArchiveSpec MakeFieldMapArchiveSpec();
std::vector<std::string> FieldMapMessageTexts();

// A texture stream of one block: 16 units wide, two rows, at (320, 256).
FBytes MakeFieldMapStream();

// The field drawing's reader of archive images as a test sets it: its images or its fault, and what it
// was handed.
class FFakeArchiveImages final : public IFieldArchiveImages
{
  public:
    std::vector<FVramImage> Images;
    std::optional<std::string> Fault;

    TResult<std::vector<FVramImage>> ReadFieldArchiveImages(const FFieldArchive& archive) const override;

    mutable int Calls = 0;
    mutable FBytes SeenImageSection; // section 0 of the last archive handed over
};

// The map-assets fuzz target's input: a 32-bit archive length, the archive, then the texture stream.
FBytes MakeFieldMapFuzzInput(const FBytes& archive, const FBytes& stream);
std::pair<FByteSpan, FByteSpan> ReadFieldMapFuzzInput(FByteSpan input);

// An image of the fake's kind: 1 x 1 at (x, y) with one texel.
FVramImage MakeTestImage(std::uint16_t x, std::uint16_t y, std::uint16_t texel);

} // namespace Varnoth::Test
