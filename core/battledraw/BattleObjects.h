#pragma once

// The battle's 3-D objects: the party's gears, the enemies' models, the special model, the clones that
// sequences split off, the sub-objects that ride on party gears, and the stage. One named module, "the
// battle's objects", holds them in 32 slots and keeps the first fault of any of its operations; every loop
// over its slots, bones, tracks or colours stops once that fault is set. The show owns the module, links it
// when a battle begins and steps it each frame; the sequences run on its slots; the object drawing and the
// render snapshots read them.
//
// Slots: 0-2 the party's gears, 3-10 the enemies' models, 11 the special model, 13-18 sub-objects of the
// party gears (13 + 2N and 14 + 2N belong to party slot N), 19-30 clones, 31 the stage. Slots 0-10 are
// numbered as the rules number combatants. Records keep their addresses while the module lives (objects
// and readers keep pointers to the slots and the model records).

#include "core/base/Bytes.h"
#include "core/battle/BattleSlots.h"
#include "core/battledraw/BattleStageGraphics.h"
#include "core/battledraw/ClutAnimation.h"
#include "core/gear/BattleModel.h"
#include "core/gear/Cloth.h"
#include "core/gear/GearModelInstance.h"
#include "core/gear/GearModelPack.h"
#include "core/gear/GearMotionPack.h"
#include "core/gear/GearPerformer.h"
#include "core/gear/ModelRelight.h"
#include "core/gear/ModelTexture.h"
#include "core/gear/ModelTrack.h"
#include "core/gear/NamedModule.h"
#include "core/gear/SceneModels.h"
#include "core/gear/Skeleton.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/SpriteEngine.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Varnoth
{

class FBattleCamera;
class FBattleRulesState;
class FIso9660;
class FDiscFileIndex;
class FStageFloor;
class FVram;
class IBattleObjectsHost;
struct FGeometryState;
class FBattleObjects;

inline constexpr std::size_t BattleObjectSlotCount = 32;
inline constexpr std::int32_t SpecialModelSlot = 11;
inline constexpr std::int32_t FirstSubObjectSlot = 13;
inline constexpr std::int32_t FirstCloneSlot = 19;
inline constexpr std::int32_t LastCloneSlot = 30;
inline constexpr std::int32_t StageObjectSlot = 31;

// Make flags.
namespace MakeFlag
{
inline constexpr std::uint32_t TexturesInPlace = 1; // no upload, no placement kept
inline constexpr std::uint32_t ShareModel = 1;      // the scene loader's meaning of the same bit
inline constexpr std::uint32_t KeepModel = 2;
inline constexpr std::uint32_t NoSoundEffects = 4; // nor owning the motion record
inline constexpr std::uint32_t ReuseMotion = 4;    // the scene loader's meaning of the same bit
inline constexpr std::uint32_t Unscaled = 64;      // unplaced, no motion state reset, no sequence
inline constexpr std::uint32_t NotOwner = 128;
} // namespace MakeFlag

// --- Records the drawing and the trails use (their operations come with the object drawing) ----------

// One weapon trail of an object.
struct FObjectTrail
{
    std::int16_t Bone = -1; // negative: inactive
    std::uint8_t ThreeD = 0;
    std::uint8_t Pair = 0;
    std::int32_t Segment = -1;
    FShortVector PointA;
    FShortVector PointB;
    std::array<FLongVector, 4> WorldPoints{};   // 3-D: current and previous A and B, alternating
    std::array<std::uint32_t, 16> ScreenRing{}; // 2-D: 8 screen points (x | y << 16) of A, then of B
    std::int16_t RingIndex = 0;
    std::int16_t FrameCounter = -1;
    std::int16_t SegmentFrames = 0;
    std::int16_t SegmentLifetime = 0;
    std::array<std::int16_t, 3> Colour{}; // 1/64 units
    std::array<std::int16_t, 3> Fade{};

    friend bool operator==(const FObjectTrail&, const FObjectTrail&) = default;
};

// One segment of the objects' trail pool. A new record's pair flag is 1 and its age -1 (free).
struct FTrailSegment
{
    std::int16_t Age = -1;
    std::uint8_t ThreeD = 0;
    FShortVector StartA;
    FShortVector EndA;
    FShortVector StartB;
    FShortVector EndB;
    std::int16_t Lifetime = 0;
    std::array<std::int16_t, 3> Colour{}; // 1/64 units
    std::array<std::int16_t, 3> Fade{};
    std::uint8_t Pair = 1;

    friend bool operator==(const FTrailSegment&, const FTrailSegment&) = default;
};

// A point light that may follow an object's bone.
struct FPointLight
{
    FShortVector World;
    std::int16_t Strength = 0; // 0 off
    FShortVector Offset;
    std::int16_t Object = -1; // outside 0-31 or absent: follows nothing
    std::int16_t Bone = 0;    // counted without the root

    friend bool operator==(const FPointLight&, const FPointLight&) = default;
};

// A bone's prebuilt primitive records (one per primitive group of its part).
struct FBonePacketRecord
{
    std::array<std::array<std::uint8_t, 3>, 4> Colours{};
    std::uint8_t Lighting = 0;
};
struct FBonePackets
{
    std::uint16_t Bone = 0;
    std::vector<FBonePacketRecord> Records;
};

struct FBoneDrawRecord
{
    FFixedTransform Transform;
    const FModelLitPart* Part = nullptr;
    const FBonePackets* Packets = nullptr;
    std::uint8_t Object = 0;
    std::uint16_t Bone = 0;
    std::array<std::uint8_t, 3> Ambient{};
    std::uint8_t IsObject = 1; // 0 for the stage
};

struct FPrimitiveRef
{
    std::uint32_t BoneRecord = 0;
    std::uint16_t Primitive = 0;
    std::array<std::array<std::uint8_t, 3>, 4> Colours{};
    std::array<std::array<std::uint8_t, 2>, 3> Texels{};
};

struct FShadowRecord
{
    FFixedTransform Transform;
    std::array<FShortVector, 4> Corners{};
    std::array<std::uint8_t, 3> Colour{};
    std::uint8_t Object = 0;
};

struct FTrailDrawRecord
{
    std::uint16_t Segment = 0;
    std::uint16_t ThreeD = 0;
    std::array<FShortVector, 4> Points{};
    std::array<std::uint8_t, 3> Colour{};
    std::uint8_t Pair = 0;
};

struct FObjectDrawOrderEntry
{
    std::uint8_t Kind = 0; // 0 primitive reference, 1 shadow, 2 lit triangle, 3 trail draw record
    std::uint32_t Index = 0;
    std::uint32_t Depth = 0;
};

// The lists one frame's drawing fills (emptied, not freed, at the start of each frame).
struct FBattleFrameLists
{
    std::vector<FBoneDrawRecord> BoneRecords;
    std::vector<FPrimitiveRef> Primitives;
    std::vector<FShadowRecord> Shadows;
    std::vector<FLitTriangle> LitTriangles;
    std::vector<FTrailDrawRecord> Trails;
    std::vector<FObjectDrawOrderEntry> DrawOrder;
    FFixedTransform Camera;
    std::array<FPointLight, 2> Lights{};
    std::vector<FModelTextureIdentity> Textures;
};

// --- The object record ------------------------------------------------------------------------------------

// A sequence extension held by the module: the file, its model number and three ranges of it (sprite,
// sound effects, images; each from the sound container's section offsets).
struct FExtensionRecord
{
    FSequenceExtension Extension;
    std::int32_t ModelNumber = 0;

    std::uint32_t SpriteStart() const noexcept { return Extension.SoundOffsets[0]; }
    std::uint32_t SpriteEnd() const noexcept { return Extension.SoundOffsets[1]; }
    std::uint32_t SoundStart() const noexcept { return Extension.SoundOffsets[2]; }
    std::uint32_t SoundEnd() const noexcept { return Extension.SoundOffsets[3]; }
    std::uint32_t ImageStart() const noexcept { return Extension.SoundOffsets[4]; }
    std::uint32_t ImageEnd() const noexcept { return Extension.SoundOffsets[5]; }
};

// The objects' sequence state of one object (the battle sequence interpreter's fields).
struct FObjectSequenceState
{
    std::uint8_t OwnNumber = 0;
    std::uint8_t OwnerNumber = 0;
    FSequenceReader Main;
    FSequenceReader DistanceWait;
    FSequenceReader TimerWait;
    FSequenceReader LandingWait;
    std::int16_t FloorHint = -1;
    std::int16_t WaitFrames = 0;
    std::int16_t LoopCounter = 0;
    std::uint16_t TimerCount = 0;
    std::uint16_t TimerLimit = 0;
    std::int16_t DistanceWaitThreshold = 0;
    std::int16_t FollowedObject = 0; // 0 none
    std::int16_t FollowBone = 0;
    FShortVector FollowOffset;
    std::uint16_t StartedMask = 0; // the target mask the object was started with
    FShortVector RotationVelocity;
    FShortVector RotationAcceleration;
    FShortVector MovementVelocity;
    FShortVector MovementAcceleration;
    std::int16_t DistanceThreshold = 0;
    std::uint8_t HeldCount = 0; // 0 not holding, 1 holding none, 2-5 holding 1-4
    std::array<std::uint8_t, 4> HeldOwners{};
    std::array<std::uint8_t, 4> HeldSequences{};
    std::uint8_t PendingSignal = 0;
    std::uint8_t StanceRecord = 0; // bit 7 repeat
    std::uint8_t ScaledBones = 0;
    std::uint8_t Visible = 0;
    std::uint8_t FloorFree = 0;
    std::uint8_t Skip = 0;
    std::uint8_t Acting = 0;
    std::int16_t StoredTargetMask = 0;
    std::int16_t ValueB = 0;
    std::uint8_t AttachParent = 255; // 255 rides on nothing
    std::uint8_t AttachKind = 0;
    std::int16_t AttachBone = 0;
    FShortVector AttachOffset;
    std::int16_t KeyEventFrame = -1; // -1 off
    std::int16_t KeyEventLimit = -1; // -1 none
    std::int16_t KeyEventIndex = 0;
    std::int16_t KeyEventCount = 0;
    FSequenceReader KeyEventReader;
    FSequenceReader LoopReader;
};

struct FBattleObject : FSequencedModel
{
    FBattleObject()
    {
        ModelScale = 0;
        CurrentKey = 255;
    }

    FGearMotionPack* Motion = nullptr; // a record of the module's list
    std::uint8_t OwnsMotion = 0;
    std::uint8_t Started = 0;
    FExtensionRecord* Extension = nullptr; // a record of the module's list
    std::uint8_t ExtensionRead = 0;
    FObjectSequenceState Sequence;
    std::uint8_t Loaded = 0;
    std::int16_t HeaderValue = 0; // the object's height for ObjectSize
    std::int16_t ExtentX = 0;
    std::int16_t ExtentZ = 0;
    std::uint8_t DefaultRecord = 0;
    std::uint8_t Animated = 1;
    std::uint8_t AnswerBit = 0;
    std::uint8_t DepthShade = 107;
    std::int16_t HeaderFlags = 0; // bit 3 picks the x extent; bit 2: the textures keep their own places
    std::uint8_t EffectsLoaded = 0;
    std::uint8_t ExtensionEffectsLoaded = 0;
    std::uint16_t ExtensionEffectSet = 0;
    std::uint8_t ExtensionEffectSetPresent = 0;
    FModelPlacement Placement{-1, 0, 0, 0}; // image x -1: not placed
    std::int16_t PlacementWord = 0;         // cleared to -1 with the placement by a clone
    std::int16_t FloorHeight = 0;
    std::vector<FObjectTrail> Trails;
    std::vector<FCloth> Cloths;
    std::vector<FClutAnimation> ClutAnimations;
    std::shared_ptr<const FGearModelPack> Parts;
    std::shared_ptr<const std::vector<FModelLitPart>> RelitParts;
    std::shared_ptr<const std::vector<FModelTextureIdentity>> Textures;
    std::shared_ptr<const FGearPerformer> Performer;
    FSkeleton SecondBones;

    // Back to the defaults of a new record, keeping the storage of the skeleton, trails, cloths and palette
    // animations (emptied, not freed).
    void Reset();
};

// An object slot: a present byte followed by its record. Freeing clears the byte only: the record (its
// storage and contents) stays until the slot is made again, so a record's address holds for the module's
// life and a caller that freed its own slot still holds a valid record.
class FObjectSlot
{
  public:
    bool IsInUse() const noexcept { return InUse != 0; }
    explicit operator bool() const noexcept { return InUse != 0; }
    FBattleObject& operator*() noexcept { return Record; }
    const FBattleObject& operator*() const noexcept { return Record; }
    FBattleObject* operator->() noexcept { return &Record; }
    const FBattleObject* operator->() const noexcept { return &Record; }
    // Marks the slot in use with its record put back to the defaults (its storage kept).
    FBattleObject& Make()
    {
        Record.Reset();
        InUse = 1;
        return Record;
    }
    // Marks the slot in use with a copy of another record (the vectors' storage reused where it fits).
    FBattleObject& Make(const FBattleObject& from)
    {
        Record = from;
        InUse = 1;
        return Record;
    }
    void Free() noexcept { InUse = 0; }

  private:
    std::uint8_t InUse = 0;
    FBattleObject Record;
};

// A queued party gear load: a task of the show's sprite engine.
class FGearModelLoadTask final : public ISpriteTask
{
  public:
    FGearModelLoadTask(FBattleObjects& objects, std::int32_t partySlot) noexcept
        : Objects(&objects), PartySlot(partySlot)
    {
    }
    // One run: reads the member's files when no other member's wait, or makes the model the tick after.
    void Run();
    void Tick() override { Run(); }
    void Release() override {}

    FBattleObjects* Objects;
    std::int32_t PartySlot;
    std::uint8_t Done = 0;
};

// The model camera's state (its step comes with the model camera).
struct FObjectCameraState
{
    std::uint8_t Mode = 0;
    std::uint8_t WatchedTag = 255;
    std::uint8_t EventBits = 0;
    std::uint8_t Snap = 0;
    std::array<std::int16_t, 7> Channels{};
    std::array<std::int16_t, 9> Tracks{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::int16_t FloorTriangle = -1;
    std::int16_t FloorHeight = 32000;
    std::int16_t FloorKey = -1;
};

// The stage's pulse, stepped by the objects' frame step.
struct FStagePulse
{
    std::int32_t Remainder = 0;
    std::array<std::int16_t, 2> Phases{};
    std::array<std::int16_t, 2> Derived{};
    std::array<std::uint8_t, 3> Colour{};
    std::uint8_t Flag = 1;
    std::uint8_t AfterFlag0 = 0;
    std::uint8_t AfterFlag1 = 0;
    std::uint16_t Performer = 0;
    std::uint16_t TargetMask = 0;
    std::int32_t Value = 2;
};

// The four fix switches the objects read (null when none): "Weapon trails", "Spell lighting", "Stage
// colors" and one without a menu row.
using FObjectFixSwitches = std::array<std::uint8_t, 4>;

class FBattleObjects final : public FNamedModule
{
  public:
    FBattleObjects();
    ~FBattleObjects() override;

    // True for the motion pack of one of the module's extension records; else false when let go; else true
    // for one of its motion records; else false.
    bool IsOwnModel(const FGearMotionPack* pack) const override;

    // --- Links, set by the show when a battle begins ---------------------------------------------------
    FBattleRulesState* Rules = nullptr;
    FBattleCamera* Camera = nullptr;
    FStageFloor* Floor = nullptr;
    const std::array<std::array<std::int16_t, 4>, 3>* GearPlaces = nullptr; // image x, y first
    const FBattleStageGraphics* Stage = nullptr;
    FGeometryState* Geometry = nullptr;
    IBattleObjectsHost* Host = nullptr;
    const FObjectFixSwitches* FixSwitches = nullptr;
    FSpriteEngine* Tasks = nullptr;
    std::uint8_t SetupByte = 0;
    std::uint8_t GearByte = 1;

    // --- State -------------------------------------------------------------------------------------------
    FStagePulse StagePulse;
    FClutAnimation SceneClutAnimation;
    FObjectCameraState ModelCamera;
    std::array<FPointLight, 2> PointLights{};
    std::array<std::int16_t, 9> LightMatrix{};  // 4.12; row 0 the stage's light direction
    std::array<std::int16_t, 9> ColourMatrix{}; // 4.12; column 0 the stage's light colour
    std::vector<FTrailSegment> TrailSegments;
    std::uint16_t TrailSegmentHint = 0;
    std::int16_t TrailWord = 0;
    std::int32_t GearLoadsQueued = 0;
    std::int32_t GearFilesWaiting = 0;
    std::uint16_t GearPlaceBits = 0;
    // The gear VRAM place (0-2) each party slot's model took, -1 none; freeing the slot gives it back.
    std::array<std::int8_t, PartySlotCount> PartyGearPlaces{-1, -1, -1};
    std::uint8_t GearModelsReady = 0;
    std::array<FObjectSlot, BattleObjectSlotCount> Slots;
    std::array<std::optional<FBattleModel>, PartySlotCount> PartyGearFiles;
    std::optional<FBattleModel> SpecialModelFiles;
    std::shared_ptr<const FGearModelPack> LastModel;
    FByteSpan CachedMotionBytes;
    FGearMotionPack* CachedMotion = nullptr;
    std::vector<std::unique_ptr<FGearModelLoadTask>> QueuedLoads;
    std::deque<FGearMotionPack> MotionRecords;     // a deque keeps their addresses
    std::deque<FExtensionRecord> ExtensionRecords; // likewise
    std::vector<const FGearMotionPack*> LetGo;     // motion records and extensions' packs given up
    FBattleFrameLists FrameLists;

    // --- Queries (never fault) ----------------------------------------------------------------------------
    bool IsInUse(std::int32_t slot) const noexcept;
    std::int32_t ObjectSize(std::int32_t slot) const noexcept;
    bool AnyObjectBusy() const noexcept;
    bool AnyObjectAnimating() const noexcept;
    bool OtherMemberActing(std::int32_t partySlot) const noexcept;

    // --- Model records
    // --------------------------------------------------------------------------------------
    FGearMotionPack* AddMotionRecord(FGearMotionPack record);
    FExtensionRecord* AddExtensionRecord(FExtensionRecord record);
    // Appends a pack that is not null (a motion record, or an extension record's pack).
    void LetGoModel(const FGearMotionPack* record);

    // --- Stage and slots
    // --------------------------------------------------------------------------------------
    void SetUpStage(const FBattleStageGraphics& stage);
    void FreeSlot(std::int32_t slot);
    void FreePartySlotsExcept(std::int32_t partySlot);

    // --- Making objects -----------------------------------------------------------------------------------
    void MakeObject(std::int32_t slot, std::uint32_t flags, FGearMotionPack* motion,
                    std::shared_ptr<const FGearModelPack> parts, const FModelPlacement& placement);
    void LoadObjectModel(std::int32_t slot, FBattleModel files, const FModelPlacement& placement);
    void CloneObject(std::int32_t source, std::int32_t bone, std::int32_t sequence);
    void LoadStageSequences(const FBattleStageGraphics& stage);
    void BuildObjectTextureList(FBattleObject& object, const FModelPlacement& placement,
                                std::span<const FModelTexture> extra,
                                const std::optional<FModelPlacement>& extraPlacement);

    // --- Gear model slots and extensions -------------------------------------------------------------------
    void ReadGearModelSlot(std::int32_t slot, std::uint32_t flags, FByteSpan motionBytes,
                           FByteSpan modelBytes, std::int16_t imageX, std::int16_t imageY,
                           std::int16_t clutY);
    void QueueGearModelLoad(std::int32_t partySlot);
    void ReadPartyGearModelFiles(std::int32_t partySlot);
    void MakePartyGearModel(std::int32_t partySlot);
    void RequestHostRecordAt(std::int32_t model, std::int32_t ignored);
    void MakeSpecialModel(std::int32_t sequence, std::uint16_t mask);
    void FreeSlot11() { FreeSlot(SpecialModelSlot); }
    void RequestHostRecord(FBattleObject& object, std::int32_t extension, std::int32_t ignored);
    void ReadExtensionImages(FBattleObject& object);
    void ReleaseSlotModel(FBattleObject& object);
    void ReleaseAllSlotModels();
    // The objects' gear-models-ready byte, cleared by the call.
    std::uint8_t TakePendingSignal() noexcept;

    // --- Palette animation ---------------------------------------------------------------------------------
    void StartClutAnimation(FClutAnimation& animation, const FClutAnimationDesc& desc);
    void StepClutAnimations(FBattleObject& object, FClutAnimation& animation, std::int32_t extraFrames);
    void StopClutAnimation(FClutAnimation& animation);
    std::int16_t* ColourMatrixElement(std::int32_t column, std::int32_t row);
    void ReadClutSource(std::vector<std::uint16_t>& colours, std::uint8_t kind,
                        const FClutAnimation& rectangle, const std::array<std::int16_t, 3>& values);
    void FillClutSource(std::vector<std::uint16_t>& colours, std::uint8_t kind,
                        const FClutAnimation& rectangle, const std::array<std::int16_t, 3>& values);
    void FeedLinkedClutAnimation(FBattleObject& object, const FClutAnimation& source, FClutAnimation& target);

    // --- Sequences (the battle sequence interpreter; until it is built these do nothing)
    // ----------------------
    void StartSequence(std::int32_t object, std::int32_t owner, std::int32_t sequence);
    void PerformSequence(std::int32_t slot, std::uint16_t mask, std::int32_t sequence);
    void PlaceOnFloor(FBattleObject& object);
};

// The 16-bit effect set id at the motion pack's sound start + 20, when its bytes reach sound start + 22.
std::optional<std::uint16_t> ReadOptionalTrailerWord(const FGearMotionPack& motion) noexcept;

// File F of directory D: whole sectors with the flag, else exactly its size; "the disc lacks file F of
// directory D" without a record or with a size of 0 or less.
TResult<FBytes> ReadDiscFile(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t directory,
                             std::int64_t file, bool wholeSectors);

// The placed textures of one battle model, for the texture catalogue: kind 0 stage A, 1 scene A's graphics,
// 2 gear A variant B, 3 special model A; other kinds give none.
TResult<std::vector<FModelTextureIdentity>>
ReadSceneImageSets(const FIso9660& disc, const FDiscFileIndex& index, const FBattleObjectTables& tables,
                   const std::array<std::array<std::int16_t, 4>, 3>& gearPlaces, std::int32_t kind,
                   std::int32_t a, std::int32_t b, FVram& vram);

} // namespace Varnoth
