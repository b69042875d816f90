#pragma once

// Game discs that hold field maps where the game keeps them: map N's archive is file 2N + 184 and its
// texture stream file 2N + 185 of directory 4. Either file may be left out (the index then lacks its
// record when no later file of the directory has one), given a hand-made record, or be the CD-authoring
// placeholder that stands in for a map the game never shipped.

#include "core/base/Bytes.h"
#include "core/disc/DiscFileRecord.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <cstdint>
#include <optional>

namespace Varnoth::Test
{

inline constexpr std::int32_t FieldMapDirectory = 4;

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

} // namespace Varnoth::Test
