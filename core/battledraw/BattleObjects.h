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
#include "core/gear/SequenceReads.h"
#include "core/gear/SequenceStep.h"
#include "core/gear/Skeleton.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/SpriteEngine.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

class FBattleCamera;
class FBattleRulesState;
struct FCombatant;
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

// A console byte the objects read from the rules: its value and whether the rules keep it.
struct FKeptByte
{
    std::uint8_t Value = 0;
    bool Kept = false;

    friend constexpr bool operator==(const FKeptByte&, const FKeptByte&) = default;
};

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
    std::int16_t Object = -1;             // outside 0-31 or absent: follows nothing
    std::int16_t Bone = 0;                // counted without the root
    std::array<std::uint8_t, 3> Colour{}; // red, green, blue: a key event's values times 16, as bytes

    friend bool operator==(const FPointLight&, const FPointLight&) = default;
};

// A bone's prebuilt primitive records: the relit part the object's making keeps for each bone with a part
// (its bone number and one shading record per primitive of the bone's part, with four colours and the
// lighting mode).
using FBonePackets = FModelLitPart;

// One drawn bone: its camera-space transform, its part and packets, whose bone of which object, the
// ambient colour it was drawn under and whether it is an object's (1) or the stage's (0).
struct FBoneDrawRecord
{
    FFixedTransform Transform;
    const FMdlPart* Part = nullptr;
    const FBonePackets* Packets = nullptr;
    std::uint8_t Object = 0;
    std::uint16_t Bone = 0;
    std::array<std::uint8_t, 3> Ambient{};
    std::uint8_t IsObject = 1; // 0 for the stage

    friend bool operator==(const FBoneDrawRecord&, const FBoneDrawRecord&) = default;
};

// A visible primitive of a drawn bone: the bone record's index, the primitive's index in the part, its
// four colours and, for an environment-mapped primitive, its three texture coordinates.
struct FPrimitiveRef
{
    std::uint32_t BoneRecord = 0;
    std::uint16_t Primitive = 0;
    std::array<std::array<std::uint8_t, 3>, 4> Colours{};
    std::array<std::array<std::uint8_t, 2>, 3> Texels{};

    friend bool operator==(const FPrimitiveRef&, const FPrimitiveRef&) = default;
};

struct FShadowRecord
{
    FFixedTransform Transform;
    std::array<FShortVector, 4> Corners{};
    std::array<std::uint8_t, 3> Colour{};
    std::uint8_t Object = 0;

    friend bool operator==(const FShadowRecord&, const FShadowRecord&) = default;
};

struct FTrailDrawRecord
{
    std::uint16_t Segment = 0;
    std::uint16_t ThreeD = 0;
    std::array<FShortVector, 4> Points{};
    std::array<std::uint8_t, 3> Colour{};
    std::uint8_t Pair = 0;
};

// The lists a draw-order entry's index points into.
namespace ObjectDrawKind
{
inline constexpr std::uint8_t Primitive = 0;
inline constexpr std::uint8_t Shadow = 1;
inline constexpr std::uint8_t LitTriangle = 2;
inline constexpr std::uint8_t Trail = 3;
} // namespace ObjectDrawKind

struct FObjectDrawOrderEntry
{
    std::uint8_t Kind = 0; // ObjectDrawKind: primitive reference, shadow, lit triangle, trail draw record
    std::uint32_t Index = 0;
    std::uint32_t Depth = 0;

    friend bool operator==(const FObjectDrawOrderEntry&, const FObjectDrawOrderEntry&) = default;
};

// How one bone's primitives are drawn: the lighting mode (1 relights the lit primitives; it is also the
// primitives' sort mode: 2 the deepest vertex, 3 the nearest, else the average depth), the shift of their
// depths, the bias added to them and whether the part is culled by its box on the screen.
struct FObjectDrawSettings
{
    std::uint8_t LightingMode = 0;
    std::int32_t DepthShift = 0;
    std::int32_t DepthBias = 0;
    std::uint8_t Cull = 0;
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
    std::vector<FTextureUse> Textures;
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

// The objects' sequence state of one object (the battle sequence interpreter's fields). OwnNumber is the
// object's own slot, OwnerNumber the slot a clone was made from. The held starts (HeldCount, HeldOwners,
// HeldSequences) are the starts that wait while the object is busy; PendingSignal marks a sequence begun by
// a signalled perform; StanceRecord is the object's state byte (bit 7 mirrored); StartedMask is the target
// mask the running sequence was started with. The record's Animated byte is the object's active flag.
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
    std::uint8_t FloorFree = 0; // the floor height is kept but the root not moved onto it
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
    std::int16_t FloorHeight = 0;           // the ground under the object, kept by the floor step
    std::int16_t ClothPull = 0;             // the cloths' downward pull
    std::vector<FObjectTrail> Trails;
    std::vector<FCloth> Cloths;
    std::vector<FClutAnimation> ClutAnimations;
    std::shared_ptr<const FGearModelPack> Parts;
    std::shared_ptr<const std::vector<FModelLitPart>> RelitParts;
    std::shared_ptr<const std::vector<FTextureUse>> Textures;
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

// The objects' frame state: the step phase, the pulsing light and glow with the ambient they give the
// objects, the stage-ready flag, the last perform request and one further value.
struct FStagePulse
{
    std::int32_t StepPhase = 0;                   // ticks not yet stepped (objects step once per two ticks)
    std::int16_t LightAngle = 0;                  // 4,096 a turn
    std::int16_t GlowAngle = 0;                   // 4,096 a turn
    std::int16_t LightWave = 0;                   // (cos(light angle) + 4096) / 800 + 4
    std::int16_t Glow = 0;                        // (cos(glow angle) + 4096) / 32
    std::array<std::uint8_t, 3> ObjectsAmbient{}; // the stage's ambient colour brightened by the glow
    std::uint8_t StageReady = 1;                  // the stage's objects are stepped for drawing
    std::uint8_t PerformSignalledFlag = 0;
    std::uint8_t SpareFlag = 0; // cleared with the signalled flag by the stage set-up
    std::uint16_t PerformingObject = 0;
    std::uint16_t PerformValue = 0; // the perform's target mask (bit n: combatant slot n)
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
    const FBattleObjectTables* ObjectTables = nullptr; // the Battle program's, for the extension groups
    const FObjectFixSwitches* FixSwitches = nullptr;
    FSpriteEngine* Tasks = nullptr;
    std::uint8_t SetupByte = 0;
    std::uint8_t GearByte = 1;
    // The value a sequence stores for the show (the battle effect it asks the show to start).
    std::uint16_t StoredValue = 0;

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
    // The pack IsOwnModel last found to be one of these records (none after a pack is let go).
    mutable std::atomic<const FGearMotionPack*> LastOwnModel{nullptr};
    FBattleFrameLists FrameLists;

    // --- Queries (never fault) ----------------------------------------------------------------------------
    bool IsInUse(std::int32_t slot) const noexcept;
    std::int32_t ObjectSize(std::int32_t slot) const noexcept;
    bool AnyObjectBusy() const noexcept;
    bool AnyObjectAnimating() const noexcept;
    bool OtherMemberActing(std::int32_t partySlot) const noexcept;

    // --- Model records -----------------------------------------------------------------------------------
    FGearMotionPack* AddMotionRecord(FGearMotionPack record);
    FExtensionRecord* AddExtensionRecord(FExtensionRecord record);
    // Appends a pack that is not null (a motion record, or an extension record's pack).
    void LetGoModel(const FGearMotionPack* record);

    // --- Stage and slots ---------------------------------------------------------------------------------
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

    // --- Sequences (ObjectSequences.cpp) --------------------------------------------------------------
    // The runs in progress (a start runs the new sequence inside the handler that made it) and the steps
    // they have taken together.
    std::int32_t SequenceDepth = 0;
    std::int32_t SequenceSteps = 0;
    // The handler table the runs use; none: the process-wide one (tests and tools may lend another).
    const TSequenceHandlerTable<118>* SequenceTable = nullptr;

    // Starts sequence s of b's tables on object a (0-79 from b's motion pack, 80 and up from its
    // extension's), or holds the start while a is busy.
    void StartSequence(std::int32_t object, std::int32_t owner, std::int32_t sequence);
    // The show's perform requests: the performing object and its target mask are kept, then the object
    // starts sequence s of its own tables. The signalled form also tells the host and forgets the first
    // target's pending signal in performance record 0.
    void PerformSequence(std::int32_t slot, std::uint16_t mask, std::int32_t sequence);
    void PerformSignalledSequence(std::int32_t slot, std::uint16_t mask, std::int32_t sequence);
    // A target's reaction from its own tables (the perform request put back afterwards), or from the
    // owner's tables (the request left as the reaction's).
    void StartReaction(std::int32_t slot, std::uint16_t value, std::int32_t sequence);
    void StartReactionFor(std::int32_t owner, std::int32_t slot, std::uint16_t value, std::int32_t sequence);
    // Sequence 5 on party objects 0 to 2 but one.
    void StartPartyIdle(std::int32_t except);
    // Ends holding on the step's object and starts what it held (a count past 5 counts as 5); the step
    // aborts when anything was held.
    void ReleaseHeldSequenceStarts(FSequenceStep& step, FBattleObject& record, std::uint8_t count);
    // One run of an object's sequence: its motion (motion steps + 1 times), the resume cursor, the follow
    // step and the byte-code until a handler yields.
    void RunSequence(std::int32_t object, std::int32_t eventBits, std::int32_t frames,
                     std::int32_t motionSteps);
    // Object a goes inactive, b active, and the two slots change places whole.
    void SwapPlaces(std::int32_t a, std::int32_t b);
    // The record of slot n in use; none when free; past 31 none with the fault.
    FBattleObject* GetSlot(std::int32_t slot);
    // The slot whose record this is; else the record's own number.
    std::int32_t SlotOfRecord(const FBattleObject& record) const noexcept;
    // The object's state byte, for a slot in use below 32.
    void SetObjectByte(std::int32_t slot, std::uint8_t value) noexcept;
    // The objects' gear-models-ready byte, cleared by the call (the show's performance step asks for it).
    std::uint8_t TakePendingSignal() noexcept;

    // --- The rules as the byte-code reads them (ObjectRulesReads.cpp) --------------------------------------
    // The combatant of slot n, or none with "the objects read <what> of slot n, past the combatants".
    const FCombatant* CombatantOf(std::int32_t slot, std::string_view what);
    // Byte k of the owner's combatant record counted from console byte 257 (and on into the next slots'
    // records); not kept with the fault.
    FKeptByte ReadGearEffectByte(std::int32_t owner, std::int32_t k);
    // Slot n's place (x, 0, z for slots 0-10; the bytes behind the slot records for 11 and up).
    std::optional<FShortVector> ReadSlotPlace(std::int32_t slot);
    // The result kind of slot n in the performance record the host is playing.
    std::optional<std::uint8_t> ReadRecordResult(std::int32_t slot);
    // Whether slot n's result is one the mask leaves in (every result for a mask of 0).
    bool TargetMatches(std::int32_t slot, std::uint32_t mask);
    // Slot n's position cell, and the count of that cell's group.
    std::optional<std::uint8_t> ReadSlotGroup(std::int32_t slot);
    std::optional<std::uint8_t> ReadGroupCount(std::int32_t slot);
    // The kind of the first record from n on that is in use (255 read as -2).
    std::optional<std::int32_t> FindRecordKind(std::int32_t first);
    // The object a byte-code object code names for the record, and its bit.
    std::int32_t ResolveObjectCode(const FBattleObject& record, std::uint8_t code,
                                   std::uint32_t& bit) const noexcept;
    // The base of sound set 0-3 of the record's object (shifted 16 bits up for sets 1 and 2); 3 past set 3.
    std::optional<std::int32_t> SoundSetBase(FBattleObject& record, std::int32_t set);
    // The rules' occupancy word: bit n set when slot n (0-10) holds a combatant; 0 without the rules.
    std::uint16_t OccupancyBits() const noexcept;
    // The state of object n's combatant as a sequence tests it: its result kind in the performance record
    // the host is playing (ReadRecordResult).
    std::optional<std::uint8_t> CombatantState(std::int32_t slot);
    // The gear place (0-7) slot n's record names, and whether the rules mark that place taken.
    std::optional<std::uint8_t> GearPlaceIndex(std::int32_t slot);
    std::optional<bool> GearPlaceFlag(std::int32_t slot);
    // The 16-bit value the model camera takes for an object framed with itself: the second object it is
    // framed with, -1 (none).
    std::int16_t StanceValue(std::int32_t slot) const noexcept;
    // Animation a of the object (255 its stance from the combatant, 254 its state byte, 64 and up its
    // extension's), with whether it plays mirrored; an absent record when there is none.
    FModelRecord FindObjectAnimation(FBattleObject& record, std::int32_t animation, bool& mirrored);

    // --- Key events (KeyEvents.cpp) ----------------------------------------------------------------------
    // The events of the current frame of object n's track, then the frame advances (and loops).
    void RunKeyEvents(std::int32_t object);

    // --- Placement and the frame step (ObjectPlacement.cpp) ---------------------------------------------
    // The frame's step: the steps the ticks give, light and glow, pushing, every object's step, the model
    // camera (the camera value keys its floor query), riders, point lights, and the objects' drawing through
    // the camera BeginFrame took.
    void StepFrame(std::int32_t extraTicks, std::int32_t cameraValue);
    // One object's floor, skeleton, tracks and key events (while active) and its sequence run.
    void StepSlot(std::int32_t object, std::int32_t steps, std::int32_t motionCount);
    // The floor under the object: kept in its floor height and, unless floor-free, its root's y.
    void PlaceOnFloor(FBattleObject& object);
    // The floor height under the object's root (which it must have), from the floor hint (4 levels of
    // neighbours), else a search of every triangle; the search's answer becomes the hint (-1 none). Where no
    // triangle is found, and without a floor, the height is the root's own y as 16 bits.
    std::int16_t FloorHeightUnder(FBattleObject& object);
    // Moves object n out of the circle of `distance` around (x, z).
    void PushOut(std::int32_t object, std::int32_t x, std::int32_t z, std::int32_t distance);
    // A rider follows its host's bone (or stops riding when the host is gone).
    void PlaceRider(FBattleObject& rider);
    // The object's target point follows what its follow mode names.
    void FollowTarget(FBattleObject& object);
    // The object's extent along x (header flags bit 3) or z, in its scale; 0 for a free slot.
    std::int32_t ObjectExtent(std::int32_t slot) const noexcept;
    // Bone 0's position; false past 31 or for a free slot.
    bool GetSlotPosition(std::int32_t slot, FLongVector& out) const noexcept;
    // The scene's palette animation over the rectangle (x, y, width, rows), fed by the stage's animations.
    void StartSceneClutAnimation(const std::array<std::int16_t, 4>& record);
    void StopSceneClutAnimation(std::int32_t value);
    void StepStageClutAnimations(std::int32_t frames);

    // --- The model camera (ModelCamera.cpp) --------------------------------------------------------------
    // Starts or restarts camera track 0-8 (0-6 the camera values, 7 the target point, 8 the eye point):
    // mode bit 0 approaches, bits 1-3 a fixed target; the values are the start and the target (or the
    // followed object, a height and a second object).
    void StartCameraTrack(std::int32_t track, std::uint8_t mode, std::uint8_t tag,
                          const std::array<std::int16_t, 6>& values, std::int16_t duration);
    // Every camera track back to the pool.
    void ResetCameraTracks();
    // The camera's tracks, `steps` times; the floor is asked at most once per key.
    void StepCamera(std::int32_t steps, std::int32_t floorKey);
    // Object n's root (as 16-bit values), or its combatant's place.
    std::optional<FShortVector> CameraFollowPosition(std::int32_t slot);
    // The eye moved out of the combatant it lies in (the largest extent, the first on a tie).
    void PushCameraOutOfObjects(const FShortVector& target, FShortVector& eye);
    // The floor under the point the eye looks at, asked once per key; the kept height otherwise.
    std::int16_t CameraFloorHeight(std::int32_t key);

    // --- Drawing (ObjectDrawing.cpp; shadows, cloths and trails in ObjectShadowsAndTrails.cpp) -------------
    std::uint8_t ThreeDDrawing = 0; // the host's: 0 keeps the console's screen-space culling
    std::uint8_t ShadowsOn = 1;
    std::uint8_t DrawingOn = 1;
    std::int32_t DepthShift = 2;
    std::uint32_t GlowMask = 0; // bit n: object n takes the pulsed ambient
    std::vector<FProjectedVertex> ProjectionScratch;

    // Empties the frame lists, takes the frame's camera and draws the stage when asked.
    void BeginFrame(const FFixedTransform& camera, bool drawStage);
    // Object n's bones, shadow, cloths, palette animations and trail samples for this frame.
    void DrawObject(std::int32_t slot, const FFixedTransform& camera, std::int32_t steps);
    void DrawShadow(FBattleObject& object, std::int32_t number, const FFixedTransform& camera);
    void DrawObjectCloths(FBattleObject& object, std::int32_t number);
    void SampleObjectTrails(FBattleObject& object, std::int32_t number, const FFixedTransform& root);
    // One bone's record and its visible primitives, with their draw-order entries.
    void DrawBonePackets(const FBoneDrawRecord& record, const FObjectDrawSettings& settings);
    // The packets of bone b from the cursor on (one forward pass per object), or none with the fault.
    const FBonePackets* FindBonePackets(std::span<const FBonePackets> packets, std::int32_t object,
                                        std::int32_t bone, std::size_t& cursor);
    // Bone b of the object, or none with the fault.
    FBone* BoneOf(FBattleObject& object, std::int32_t number, std::int32_t bone);
    void DrawStage(const FFixedTransform& camera);
    // The two point lights' world places for the frame, copied into the frame lists.
    void PlacePointLights();
    // The trail pool's segments drawn, aged and faded (and freed at their end).
    void StepTrailSegments(const FFixedTransform& camera, std::int32_t steps);
    // The frame lists, with the objects' texture identities, handed over; the lists left behind are empty.
    void CollectTextureIdentities(FBattleFrameLists& snapshot);
};

// The lowest of bits 0-12 set in a target mask; 13 when none.
constexpr std::int32_t LowestTargetOf(std::uint32_t mask) noexcept
{
    for (std::int32_t n = 0; n < 13; ++n)
        if ((mask & (1u << n)) != 0)
            return n;
    return 13;
}

// Operand word n (1 the first) of the step's instruction, 0 with the module's fault past the pack; and the
// position that operand word n gives as a jump from the instruction.
std::uint16_t ReadSequenceOperand(FNamedModule& module, const FSequenceStep& step, std::uint32_t n);
FSequenceReader ReadSequenceTarget(FNamedModule& module, const FSequenceStep& step, std::uint32_t n);

// The battle sequence interpreter's handler table: 118 slots, opcodes 0 to 117, built once per process
// (safe against concurrent first use) by its four families; an empty slot parks the run on its word.
inline constexpr std::size_t BattleSequenceOpcodeSlots = 118;
using FBattleSequenceTable = TSequenceHandlerTable<BattleSequenceOpcodeSlots>;
// Sequences a motion pack's table holds; 80 and up name the extension's.
inline constexpr std::int32_t ExtensionSequenceBase = 80;
// The steps one run (with the runs started inside it) may take before it must have yielded, and the runs
// that may be started inside runs at once.
inline constexpr std::int32_t BattleSequenceStepLimit = 0x10000;
inline constexpr std::int32_t BattleSequenceNestingLimit = 64;
void AddBattleFlowOps(FBattleSequenceTable& table);      // BattleFlowOps.cpp: waits, branches, starts
void AddBattleMotionOps(FBattleSequenceTable& table);    // BattleMotionOps.cpp: turns, velocities, distances
void AddBattleAnimationOps(FBattleSequenceTable& table); // BattleAnimationOps.cpp: bone tracks, records
void AddBattleStageOps(FBattleSequenceTable& table);     // BattleStageOps.cpp: the show, camera, stage
// Every slot cleared, then the families in the order flow, motion, animation, stage.
void BuildBattleSequenceTable(FBattleSequenceTable& table);
const FBattleSequenceTable& GetBattleSequenceTable();

// Console byte c (0-367) of a combatant's 368-byte record, from the field filled from that source byte.
FKeptByte ReadCombatantRecordByte(const FCombatant& combatant, std::int32_t c) noexcept;
// Byte `index` of the console's run of the 11 slot records (28 bytes each) and the 32 performance records
// behind them (72 bytes each); not kept from 2,612 on.
FKeptByte ReadConsoleRulesByte(const FBattleRulesState& rules, std::int64_t index) noexcept;
// The rules' message block mask, widened.
std::uint32_t ReadMessageBlockMask(const FBattleRulesState& rules) noexcept;

// The curve a palette animation takes for a colour-source code: the code when it is 1, 2 or 3, else 0.
constexpr std::uint8_t PaletteSourceValue(std::uint8_t code) noexcept
{
    return code >= 1 && code <= 3 ? code : std::uint8_t{0};
}

// The 16-bit effect set id at the motion pack's sound start + 20, when its bytes reach sound start + 22.
std::optional<std::uint16_t> ReadOptionalTrailerWord(const FGearMotionPack& motion) noexcept;

// File F of directory D: whole sectors with the flag, else exactly its size; "the disc lacks file F of
// directory D" without a record or with a size of 0 or less.
TResult<FBytes> ReadDiscFile(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t directory,
                             std::int64_t file, bool wholeSectors);

// The VRAM place records of the gear places as the battle hands them to its model readers: the object
// tables' own, image x and y first.
std::array<std::array<std::int16_t, 4>, 3> GearPlaceRecords(const FBattleObjectTables& tables) noexcept;

// The placed textures of one battle model, for the texture catalogue: kind 0 stage A, 1 scene A's graphics,
// 2 gear A variant B, 3 special model A; other kinds give none.
TResult<std::vector<FTextureUse>>
ReadSceneImageSets(const FIso9660& disc, const FDiscFileIndex& index, const FBattleObjectTables& tables,
                   const std::array<std::array<std::int16_t, 4>, 3>& gearPlaces, std::int32_t kind,
                   std::int32_t a, std::int32_t b, FVram& vram);

} // namespace Varnoth
