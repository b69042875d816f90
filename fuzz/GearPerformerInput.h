#pragma once

// The inputs of fuzz_known_gear_sprites and fuzz_gear_performer_prepare, read by the targets and written
// by the seed program. Both begin with blocks, each a 32-bit length and its bytes (a length past the input
// takes what is left): the map's sprite section container, then sprite files (one for the known sprites,
// four for the prepare), whose header words 1 and 2 are taken as their sequence and frame tables without
// any other check. The rest is a stream of little-endian values (zeros past the end).
//
// fuzz_known_gear_sprites' stream: the session's count of file records (a byte, modulo 41); the count of
// rows (a byte, modulo 5), each keyed from the container's entry named by a byte; then operations (a
// byte, modulo KnownGearSpritesOperation::Count) with their operands.
//
// fuzz_gear_performer_prepare's stream: the four text-code options (bytes), character 1's gear byte, the
// switches (bit 0 a game state, bit 1 the field's arctangent table), the three party slot codes (bytes),
// column 1 of the sprite transform (three signed 16-bit), the scenery scroll mode (a byte) and its x and z
// (signed 16-bit); then operations (a byte, modulo GearPerformerPrepareOperation::Count). A sprite is
// given as: the file selector (a byte, modulo 8: 0-3 the map's files, 4-6 party slot 0-2, 7 a file of no
// session), the state word and the animation word (32-bit), the flag byte, the frame number (16-bit), the
// colours (three bytes), x, y and z (32-bit) and the floor (signed 16-bit).

#include "core/base/Bytes.h"
#include "tests/support/gear/GearFileWriters.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varnoth
{

inline constexpr std::size_t KnownGearSpritesFuzzFiles = 1;
inline constexpr std::size_t GearPerformerPrepareFuzzFiles = 4;
inline constexpr std::size_t GearPerformerFuzzActors = 8;

namespace KnownGearSpritesOperation
{
enum : std::uint32_t
{
    Look,     // the file record index (a byte; past the count: a record of no session)
    NewEntry, // - (the session's map serial raised)
    Replace,  // the container's byte at an index (16-bit, modulo its size) gets a byte, and a new entry
    Readers,  // the sequence and k (signed 32-bit each)
    Count,
};
}

namespace GearPerformerPrepareOperation
{
enum : std::uint32_t
{
    Frame,    // -
    Field,    // the actor (a signed byte), the gear (a byte, 255 none, else minus 4), the sprite
    WorldMap, // the key (a byte), the gear (signed 16-bit), the options (four bytes), moving (a byte),
              // x, y, z (32-bit), ground height and facing (signed 16-bit), scale and the displacement
              // (three floats as their bits), the sprite
    Clear,    // -
    NewEntry, // - (the session's map serial raised)
    Options,  // the four text-code options (bytes)
    Count,
};
}

struct FGearPerformerFuzzInput
{
    FBytes Section;
    std::vector<FBytes> Files;
    FBytes Stream;
};

inline FGearPerformerFuzzInput SplitGearPerformerFuzzInput(FByteSpan input, std::size_t files)
{
    FGearPerformerFuzzInput made;
    std::vector<FBytes> split = Test::SplitLengthPrefixedPieces(input, files + 1, made.Stream);
    made.Section = std::move(split[0]);
    made.Files.assign(std::make_move_iterator(split.begin() + 1), std::make_move_iterator(split.end()));
    return made;
}

inline FBytes MakeGearPerformerFuzzInput(const FGearPerformerFuzzInput& input)
{
    std::vector<FBytes> split{input.Section};
    split.insert(split.end(), input.Files.begin(), input.Files.end());
    return Test::JoinLengthPrefixedPieces(split, input.Stream);
}

} // namespace Varnoth
