#pragma once

// The gear performers: gears that the field (and later the world map) shows as sprites, drawn instead as
// skeletal models animated from the sprite's motion. The set knows which sprites are gears (a party
// member's gear sprite, or a map sprite section it recognises), reads and caches the gears' model files
// and pose sets, gives each drawn gear a slot in one of its gear model sets, places the models' textures
// in the port's own video-memory rows and keeps one entry per sprite actor. Each drawn frame: BeginFrame,
// a prepare for every sprite actor (which answers whether the actor is drawn as its gear, and then gets
// no sprite), UpdatePoses, then the model draw list of every model set.
//
// Nothing here reports an error but the gear models' own step: a gear whose files, pose set or slot fail
// stays a sprite, and what failed is marked so that it is not tried again until the set is cleared. The
// pose arithmetic is single precision in the order written, built without fused multiply-adds.
//
// GearPerformers.cpp holds the set and the prepare steps, KnownGearSprites.cpp the known sprite sections
// and the sprite animation readers, GearPoseSets.cpp the pose sets, GearPerformerMotion.cpp the motion
// step and UpdatePoses.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/fielddraw/ModelDrawList.h"
#include "core/gear/BattleModel.h"
#include "core/gear/GearFileSource.h"
#include "core/gear/GearModelRecord.h"
#include "core/gear/GearModels.h"
#include "core/gear/GearPerformer.h"
#include "core/gear/Pose.h"
#include "core/gear/PoseTrackRead.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/ModelLightSetup.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
class FSprite;
class FVram;
class FFieldSession;
struct FSpriteFile;

// --- Known sprite sections -------------------------------------------------------------------------------

// A map sprite section that is a gear. The key is the first 8 bytes (most significant first) of the SHA-1
// of one sprite section of the game's field maps; only the real discs hold them, so the built-in rows have
// none and match nothing, and tests pass rows keyed from their own sections.
struct FKnownGearSprite
{
    std::optional<std::uint64_t> Key;
    std::uint8_t Source = 0;   // 0 a gear of the Battle program's table, 1 a battle scene's model entry
    std::int16_t Gear = 0;     // gear number, or scene number
    std::int16_t Variant = 0;  // variant, or scene entry
    std::int8_t PoseKind = -1; // -1: the gear table's row
    float Blend = 0.0f;        // with the pose kind
    std::array<std::uint8_t, 11> MotionKinds{}; // of sprite sequences 0-10
    std::uint8_t ExtraPose = 0;
    std::array<std::int16_t, 2> BendJoints{-1, -1};
    std::int16_t BendAngle = 0; // degrees
    std::int8_t SpanHigh = 0;
    std::int8_t SpanLow = 0;
    std::uint8_t PartyGear = 0; // 1: the gear is the party's gear byte, not the row's

    friend bool operator==(const FKnownGearSprite&, const FKnownGearSprite&) = default;
};

inline constexpr std::size_t KnownGearSpriteCount = 40;
// Only sprite files 0 to 31 of a map make sprites, so only its first 32 sections are ever keyed.
inline constexpr std::size_t KnownGearSpriteSections = 32;

// The 40 built-in rows, without keys.
std::span<const FKnownGearSprite> BuiltInKnownGearSprites() noexcept;
// 0 for fewer than 20 bytes; else the key of the first min(length, the 32-bit word at byte 16) bytes.
std::uint64_t KnownGearSpriteKey(FByteSpan section) noexcept;
// The first row whose key is `key`; none when no row has it.
const FKnownGearSprite* FindKnownGearSprite(std::span<const FKnownGearSprite> rows,
                                            std::uint64_t key) noexcept;

// --- Sprite animation readers ----------------------------------------------------------------------------

// A sprite's animation bytes: its binding's file with the sequence and frame table offsets. Every read
// past the file's end gives 0.
struct FSpriteAnimationBytes
{
    const FSpriteFile* File = nullptr;
    std::uint32_t SequenceTable = 0;
    std::uint32_t FrameTable = 0;
};

// The sprite's binding's file and tables; none without a binding or a file.
std::optional<FSpriteAnimationBytes> SpriteAnimationOf(const FSprite& sprite) noexcept;
std::uint32_t SequenceDataStart(const FSpriteAnimationBytes& a, std::int32_t sequence) noexcept;
std::int32_t SequenceFirstFrame(const FSpriteAnimationBytes& a, std::int32_t sequence,
                                std::int32_t k) noexcept;
// The integer mean over the sequence's directions of their first frames' durations.
std::int32_t AverageFrameDuration(const FSpriteAnimationBytes& a, std::int32_t sequence) noexcept;
// The smallest of those durations of sequence 0, starting from 255.
std::int32_t MinFrameDuration(const FSpriteAnimationBytes& a) noexcept;

// --- Gear records and pose sets --------------------------------------------------------------------------

struct FGearRecordKey
{
    std::uint8_t Source = 0; // 0 Battle program gear (gear, variant), 1 battle scene model (scene, entry)
    std::int16_t A = 0;
    std::int16_t B = 0;

    friend bool operator==(const FGearRecordKey&, const FGearRecordKey&) = default;
};

// One gear's model files, read once.
struct FGearRecord
{
    FGearRecordKey Key;
    std::uint8_t Failed = 1; // set until the model is read
    FBattleModel Files;
    FGearModelRecord ModelRecord;   // the hidden-part table and bone modes of its script 0
    std::int32_t TexturePlace = -1; // -1: not placed
};

// The 17 rows of the performer gear table, by gear number.
struct FPerformerGearRow
{
    std::int32_t PoseKind = 0;
    float Blend = 0.0f;
    std::uint8_t Locomotion = 0;
    std::array<std::int16_t, 2> KeepJoints{-1, -1};
};
inline constexpr std::int32_t PerformerGearRows = 17;
// Row `gear`, none outside 0-16.
const FPerformerGearRow* PerformerGearRow(std::int32_t gear) noexcept;

// The poses and heights of one gear, prepared once.
struct FGearPoseSet
{
    FGearRecord* First = nullptr;  // not owned: the set's record cache
    FGearRecord* Second = nullptr; // the drawn gear of a pairing, none otherwise
    std::optional<FGearPerformer> Paired;
    std::vector<std::uint8_t> BoneVisibility;
    std::uint8_t PoseKind = 0;
    float Blend = 0.0f;
    std::array<std::int16_t, 2> BendJoints{-1, -1};
    std::int16_t BendAngle = 0; // degrees
    std::uint8_t ExtraPose = 0;
    std::uint8_t Built = 0;
    std::uint8_t Failed = 0;
    FPose BasePose;
    FGearPoseTrack Track2; // its value is the stride
    std::uint8_t Locomotion = 0;
    std::array<std::int16_t, 2> KeepJoints{-1, -1};
    FPose Track25Pose;
    FPose Track3Pose;
    FGearPoseTrack PoseKindTrack;
    FGearPoseTrack ExtraTrack;
    std::int32_t Height = 0;
    std::int32_t HeightOverride = 0;
    std::int32_t Bottom = 0;
    std::int32_t BlendedBottomMost = 0; // over track 2 blended with the base pose
    std::int32_t StrideBottomMost = 0;  // over track 2 itself
    std::int32_t JointExtent = 0;
    float Stride = 0.0f;
};

// --- Entries ---------------------------------------------------------------------------------------------

// One sprite actor that may be drawn as its gear.
struct FGearPerformerEntry
{
    std::int32_t Key = 0; // the actor number on the field, the sprite's id on the world map
    FGearPoseSet* PoseSet = nullptr;
    const FKnownGearSprite* Row = nullptr;
    std::int32_t GearByte = -1;
    std::int16_t MappedGear = -1;
    std::array<std::uint8_t, 4> Options{};
    std::int32_t ModelSet = -1;
    std::int32_t Slot = -1;
    std::uint8_t NotReady = 1;
    std::int32_t AverageDuration = 0;
    std::int32_t SmallestDuration = 0;
    std::uint8_t DrawnThisFrame = 0;
    std::uint8_t DrawnLastFrame = 0;
    std::uint8_t MotionKind = 0;            // 1-6
    std::array<std::int32_t, 3> Position{}; // 16.16
    std::int16_t GroundHeight = 0;
    std::int16_t Facing = 0; // 4,096 to a turn
    std::array<std::int32_t, 2> ScrollOffset{};
    std::uint8_t DisplacementGiven = 0;
    std::array<float, 2> Displacement{};
    float Scale = 0.0f;
    float HeightOffset = 0.0f;

    // The animation (GearPerformerMotion.cpp).
    std::uint8_t Started = 0;
    std::uint8_t CurrentKind = 0;
    std::array<std::int32_t, 3> PreviousPosition{};
    std::int16_t TurningFacing = 0;
    std::int32_t Clock = 0; // 4,096 to a key
    std::int32_t CrossFade = 0;
    FPose CurrentPose;
    FPose PreviousPose;
    std::array<float, 2> Step{};
    float CurrentGroundOffset = 0.0f;
    float PreviousGroundOffset = 0.0f;
};

// What the world map hands over for one of its gears.
struct FGearPerformerRequest
{
    std::int32_t Gear = -1; // negative: not a gear
    std::array<std::uint8_t, 4> Options{};
    std::uint8_t Moving = 0;
    std::array<std::int32_t, 3> Position{}; // 16.16
    std::int16_t GroundHeight = 0;
    std::int16_t Facing = 0;
    float Scale = 0.0f;
    std::array<float, 2> Displacement{}; // x and -z, whole units
};

// One model set of the performers with its ten slot tints (128 neutral).
struct FPerformerModelSet
{
    std::unique_ptr<FGearModels> Models;
    std::array<FModelTint, GearModelSlotCount> Tints{};
};

inline constexpr std::int32_t PerformerTexturePlaces = 24;
// Where texture place F lies in the port's own rows: x (F + 8) x 64, y 512 for F below 8, else x (F - 8) x
// 64, y 768; palette row F + 520.
FModelPlacement PerformerTexturePlacement(std::int32_t place) noexcept;

// The light setup the performers are drawn with.
const FModelLightSetup& DefaultLightSetup() noexcept;

class FGearPerformers
{
  public:
    // Neither is owned; both must outlive the set. The known rows are the built-in ones unless given.
    FGearPerformers(const FIso9660* disc, const FDiscFileIndex* index,
                    std::span<const FKnownGearSprite> knownSprites = BuiltInKnownGearSprites());
    ~FGearPerformers();
    FGearPerformers(const FGearPerformers&) = delete;
    FGearPerformers& operator=(const FGearPerformers&) = delete;

    // A drawn frame begins: each entry's drawn flag moves to last frame's.
    void BeginFrame() noexcept;
    // Every slot freed and every entry dropped; the records lose their texture places and the known-sprite
    // cache empties. Model sets, records and pose sets stay.
    void Clear();
    // The set's change counter plus each model set's (wrapping).
    std::uint32_t ChangeKey() const noexcept;
    // 10 m + 10 + s for the entry with the key in model set m, slot s.
    std::optional<std::int32_t> SlotIdOf(std::int32_t key) const noexcept;
    // The entry and whether it is drawn this frame as a running gear.
    std::pair<const FGearPerformerEntry*, bool> IsRunning(std::int32_t key) const noexcept;
    // The entry and whether it is drawn this frame as a striding gear.
    std::pair<const FGearPerformerEntry*, bool> IsStriding(std::int32_t key) const noexcept;

    FGearPerformerEntry* FindEntry(std::int32_t key) noexcept;
    const FGearPerformerEntry* FindEntry(std::int32_t key) const noexcept;
    // Appends an entry with the key, no pose set, model set or slot, not ready.
    FGearPerformerEntry& AddEntry(std::int32_t key);
    // The entry's gears read, posed and placed in a slot; the entry stays not ready on any failure.
    void RebuildPerformer(FGearPerformerEntry& entry, const FSprite& sprite, FVram& vram);
    // The cached record with the key, or a new one read from the disc (failed when that fails).
    FGearRecord& GearRecordFor(std::uint8_t source, std::int16_t a, std::int16_t b);
    // The known row of the sprite's file among the session's map sprite files, none when unknown.
    const FKnownGearSprite* KnownSpriteOf(const FFieldSession& session, const FSprite& sprite);
    // Poses every drawn entry's slot model (stepping its motion when a frame passed), then steps every model
    // set; the first step error.
    FOptionalError UpdatePoses(bool framePassed);

    const FIso9660* Disc = nullptr;
    const FDiscFileIndex* Index = nullptr;
    std::optional<FGearFileSource> Files; // the Battle program's tables, read on first need
    std::uint8_t FilesFailed = 0;
    std::vector<std::unique_ptr<FGearRecord>> Records;
    std::vector<std::unique_ptr<FGearPoseSet>> PoseSets;
    std::vector<FPerformerModelSet> ModelSets;
    std::vector<FGearPerformerEntry> Entries;
    // The known-sprite cache: per map sprite section (at most 32), keyed when first asked for.
    std::span<const FKnownGearSprite> KnownRows;
    std::vector<std::optional<const FKnownGearSprite*>> KnownSprites;
    std::int64_t KnownSpritesSerial = -1; // the session's map entry count it was built for
    std::int32_t TexturePlacesUsed = 0;
    std::int32_t ChangeCounter = 0;
    std::array<FPose, 2> ScratchPoses;
};

// Whether the field's actor is drawn this frame as its gear (then it gets no sprite). `transform` is the
// sprite's draw transform; `gear` the gear number a party look gives.
bool PrepareFieldGearPerformer(FGearPerformers& performers, FFieldSession& session, std::int32_t actor,
                               const FSprite& sprite, const FFixedTransform& transform, FVram& vram,
                               std::optional<std::int32_t> gear);
// The same for one of the world map's gears; the arctangent table becomes its model set's.
bool PrepareGearPerformer(FGearPerformers& performers, std::int32_t key, const FSprite& sprite,
                          const FGearPerformerRequest& request, const FArctangentTable& table, FVram& vram);

// --- Pose sets (GearPoseSets.cpp) and motion (GearPerformerMotion.cpp) -------------------------------------

// The cached pose set of the records, row and gear, or a new one.
FGearPoseSet& FindPoseSet(FGearPerformers& performers, FGearRecord& first, const FKnownGearSprite* row,
                          std::int32_t gear, FGearRecord* second);
// Reads and prepares the poses over the slot model placed for the entry; true when the height is above 0.
bool BuildPoseSet(FGearPerformers& performers, FGearPoseSet& set, FGearModelSlot& model);
bool BuildPairedPoses(FGearPoseSet& set, std::int16_t scale);
std::int32_t PairedModelHeight(const FBattleModel& files, const FPose& pose,
                               std::span<const std::uint8_t> visibility, std::int16_t scale);
// (top, bottom) of the model's visible parts, only those under one of the joints when any are given.
std::pair<std::int32_t, std::int32_t> ModelExtent(const FGearModelSlot& model,
                                                  std::span<const std::int16_t> joints);
// Turns the joint about the world z axis by the angle (radians), away from the side its farthest bone
// hangs to.
void BendJoint(FPose& pose, std::span<const std::uint32_t> entries, std::int32_t joint, float angle);
void StepPerformerMotion(FGearPerformers& performers, FGearPerformerEntry& entry);

} // namespace Varnoth
