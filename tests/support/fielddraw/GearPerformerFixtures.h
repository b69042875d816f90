#pragma once

// The gear performers over a field, for tests, fuzz targets and their seeds.
//
// The gear disc: the Battle program's table with every gear 0 to 18, and battle scenes each of one model
// entry (entry 0), whose models a performer can draw: a model pack of three parts whose two textures sit
// at the texture place itself (no offsets), and a motion pack whose script 0 ends at once (so that the
// model record is valid) and whose animation bank holds the pose tracks a performer reads: records 0 to 25
// single poses, record 2 a walk of GearPerformerWalkKeys keys and stride GearPerformerStride. The scenes
// of the self pairings (0, 1 and 15 over themselves) are among them.
//
// The field: the session fixture's drawn field on a map of `Actors` script actors (actor 0 the smallest
// map's walker, the others with scripts that return), whose sprite section holds the option's sprite
// files; the rows of the known-sprite catalogue are keyed from those sections; a real party sprite set;
// one video memory; and the performer set over the gear disc with that catalogue.

#include "core/base/Bytes.h"
#include "core/fielddraw/GearPerformers.h"
#include "core/fielddraw/PartySprites.h"
#include "core/graphics/Vram.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/fielddraw/DrawnField.h"
#include "tests/support/fielddraw/SpriteSectionWriter.h"
#include "tests/support/gear/GearFileWriters.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Varnoth::Test
{

// --- The gear disc --------------------------------------------------------------------------------------

inline constexpr std::int32_t GearPerformerTableGears = 19;
// Scenes 30 to 37 and the self pairings' scenes, each with its model entry 0.
inline constexpr std::int32_t GearPerformerFirstScene = 30;
inline constexpr std::int32_t GearPerformerScenes = 8;
inline constexpr std::int32_t GearPerformerWalkKeys = 3;
inline constexpr std::int32_t GearPerformerStride = 40;
inline constexpr std::int32_t GearPerformerPoseRecords = 26;

// The model pack of the disc's model `seed` (gear g is seed g, scene s seed 100 + s).
FGearModelPackSpec MakeGearPerformerModelSpec(std::uint32_t seed);
// The motion pack with the pose tracks.
FGearMotionPackSpec MakeGearPerformerMotionSpec();
// The disc's files put on another disc (the Battle program, its gears and the scenes).
void AddGearPerformerFiles(FGameDiscBuilder& disc);
FGameDiscBuilder MakeGearPerformerDisc();
// The disc above, built and opened once.
const FOpenedGameDisc& GearPerformerDisc();

// --- Sprite files ---------------------------------------------------------------------------------------

// Frame k (1 to 5) of the performers' sprite files lasts 8 + 4k (its record's byte 3).
constexpr std::uint8_t GearSpriteFrameDuration(std::int32_t frame) noexcept
{
    return static_cast<std::uint8_t>(8 + 4 * frame);
}
inline constexpr std::int32_t GearSpriteFrames = 5;

// A sprite file of five frames and `sequences` sequences of one direction each, sequence n starting at
// frame n % 5 + 1 (listed in `firstFrames` when given); its one cell's texel is `variant`, so that files
// of different variants have different keys.
FSpriteFileSpec MakeGearSpriteSpec(std::uint16_t variant, std::int32_t sequences = 5,
                                   const std::vector<std::uint16_t>& firstFrames = {});

// --- The field ------------------------------------------------------------------------------------------

// A known-sprite row keyed from the map's sprite file `File` (the row's own key is ignored).
struct FGearPerformerRowSpec
{
    std::size_t File = 0;
    FKnownGearSprite Row;
};

struct FGearPerformerFieldOptions
{
    std::int32_t Actors = 12;
    std::vector<FSpriteFileSpec> SpriteFiles = {MakeGearSpriteSpec(1), MakeGearSpriteSpec(2),
                                                MakeGearSpriteSpec(3), MakeGearSpriteSpec(4)};
    std::vector<FGearPerformerRowSpec> Rows = {};
};

// A row of the source's gear (source 0: of the table, variant 0; 1: scene's entry 0) whose sequences 0 to
// 10 are all of motion kind `kind`.
FKnownGearSprite GearPerformerRow(std::uint8_t source, std::int16_t gear, std::uint8_t kind = 1);

class FGearPerformerField
{
  public:
    explicit FGearPerformerField(const FGearPerformerFieldOptions& options = {});
    FGearPerformerField(const FGearPerformerField&) = delete;
    FGearPerformerField& operator=(const FGearPerformerField&) = delete;

    FFieldSession& Session() { return Field->Session(); }
    // Actor a's sprite in the session's actor model system.
    FSprite& Sprite(std::int32_t actor);
    // Actor a's sprite built (one part) and bound to the map's sprite file `file`, in sequence `sequence`,
    // of colour (128, 128, 128).
    FSprite& BindActor(std::int32_t actor, std::size_t file, std::int32_t sequence = 0);
    // Actor a's sprite bound to party sprite slot k, which holds `file` under the slot code.
    FSprite& BindPartyActor(std::int32_t actor, std::size_t slot, std::int32_t code,
                            const FSpriteFileSpec& file, std::int32_t sequence = 0);
    // Actor a's sprite in sequence `sequence`.
    void SetSequence(std::int32_t actor, std::int32_t sequence);
    // PrepareFieldGearPerformer of actor a with its sprite, the transform and the video memory.
    bool Prepare(std::int32_t actor, std::optional<std::int32_t> gear = std::nullopt);
    // The key of the map's sprite section entry `file` (from its offset to the section's end).
    std::uint64_t FileKey(std::size_t file) const;
    FTextCodeOptions& TextCodeOptions() { return Field->Field.Record.TextCodeOptions; }

    std::unique_ptr<FDrawnFieldSession> Field;
    FBytes Section;
    std::vector<std::uint32_t> Offsets;
    std::vector<FKnownGearSprite> Rows; // the catalogue; the set reads it, so it stays as made
    std::unique_ptr<FPartySprites> PartySprites;
    std::unique_ptr<FVram> Vram;
    FFixedTransform Transform = FFixedTransform::Identity();
    std::unique_ptr<FGearPerformers> Performers;
};

} // namespace Varnoth::Test
