#pragma once

// The battle's sprite actors: the owner and host of the show's sprite engine. They keep the 11 actor slots
// (0-2 the party, 3-10 the enemies), give every sprite one of five steppers (how it moves each tick and
// what its release does), run the battle sprite byte-code (a sibling of the engine's own interpreter:
// 41 commands of its own, the 107 sub-commands, every other command through FSpriteEngine::RunCommandOn),
// keep the two camera sprites that steer the battle camera, and pools of small tasks that watch, pin and
// trail sprites. The show builds them with itself, resets them at every battle and ticks their engine in
// its frame step.
//
// Sprite fields as the byte-code names them: the sequence is the sprite's ProgramFile from Pc; the state
// word is StepFlags (bits 30-31 the actor slot's low bits, 28-29 the run state, 22-27 the step counter,
// 11-16 the direction cycle); the control word is AnimFlags (bits 0-1 the actor slot's high bits, 2
// mirrored, 3 flip, 5 watched, 6 double step, 7-18 the speed, 24-31 the tag); the mode word is BuildFlags
// (bits 13-16 the sprite mode: 0x14000 eye sprite, 0x16000 target sprite, 0x18000 and 0x1A000 their
// overriding forms); the draw flags are Flags; the next-animation byte and its flags are ReleaseFlags; the
// linked sprite is Parent, the target sprite Link, the target point Words, the end handler Listener, the
// world scale MotionUnit, the speed factor SizeFactor, the parts flag HasRotation, the pose-valid flag
// AnchorsPresent, the part animation Model and ModelPos, the hot spot OffsetX and OffsetY.
//
// Game thread only. Every division follows the console: ConsoleDivide (a zero divisor gives +1 for a
// negative dividend and -1 otherwise). Every fault goes to the engine's one fault slot, which stops every
// later run of the engine; the show words it.

#include "core/battle/ScreenEffectGrid.h"
#include "core/battledraw/BattleCamera.h"
#include "core/battledraw/BattleObjectsHost.h"
#include "core/battleshow/BattleActorServices.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/SpriteFile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Varnoth
{

class FBattleRulesState;
class FBattleSpriteActors;
struct FPerformanceRecord;
class FNumberPopups;
class FStageTintTask;
class FScreenFadeTask;
class FScreenShakeTask;
class FStageFloor;

inline constexpr std::size_t ActorSlotCount = 11;
inline constexpr std::size_t ActorTargetCapacity = 12;

// The sprite modes (BuildFlags & 0x1E000) of the two camera sprites and their overriding forms.
namespace ActorSpriteMode
{
inline constexpr std::uint32_t Mask = 0x1E000;
inline constexpr std::uint32_t Eye = 0x14000;
inline constexpr std::uint32_t Target = 0x16000;
inline constexpr std::uint32_t OverridingEye = 0x18000;
inline constexpr std::uint32_t OverridingTarget = 0x1A000;
} // namespace ActorSpriteMode

// Fault values of the actors (fault 1 carries them; sub-command n faults with SubCommandFault + n).
namespace ActorFault
{
inline constexpr std::uint32_t BundleSequence = 0xC0FA;
inline constexpr std::uint32_t SubCommandFault = 0xC300;
inline constexpr std::uint32_t AnchorLink = 0xC303;
inline constexpr std::uint32_t PartRecords = 0xF3;
inline constexpr std::uint32_t Numbers = 0x8B;
} // namespace ActorFault

// How a sprite moves each tick and what its release does.
enum class EActorStepperKind : std::uint8_t
{
    Plain,        // party actors and effect sprites
    SlotFollower, // enemy sprites: placed at their battle object each tick
    Camera,       // the eye and target sprites
    Orbit,        // circles its target point
    ShowManaged,  // stepped by the show's registered-sprite step
};

class FActorStepper final : public ISpriteController
{
  public:
    FActorStepper(FBattleSpriteActors& owner, EActorStepperKind kind) : Owner(&owner), Kind(kind) {}

    void Step(FSprite& sprite) override;
    void Release(FSprite& sprite) override;

    void StepPlain(FSprite& sprite);
    void ReleasePlain(FSprite& sprite);
    void StepSlotFollower(FSprite& sprite);
    void ReleaseSlotFollower(FSprite& sprite);
    void StepCamera(FSprite& sprite);
    void ReleaseCamera(FSprite& sprite);
    void StepOrbit(FSprite& sprite);
    void StepShowManaged(FSprite& sprite);

    FBattleSpriteActors* Owner;
    EActorStepperKind Kind;
};

// A pooled task of the actors: an engine task with its owner, its active byte and the sprite it serves.
// Its release (by the engine, with its owner's group) only clears the active byte: the pool keeps it.
class FActorTask : public ISpriteTask
{
  public:
    explicit FActorTask(FBattleSpriteActors& owner) : Owner(&owner) {}
    void Release() override { Active = 0; }

    FBattleSpriteActors* Owner;
    std::uint8_t Active = 0;
    FSpriteHandle Sprite;

  protected:
    // Leaves the engine and becomes free for the pool.
    void End();
};

// Jumps the sprite's sequence once it stops closing on its target point or comes within the threshold.
class FActorDistanceWatch final : public FActorTask
{
  public:
    using FActorTask::FActorTask;
    void Tick() override;

    std::int32_t LastDistance = 0;
    std::int32_t Threshold = 0;
    std::uint32_t JumpPosition = 0;
    std::int32_t Tag = 0;
};

// Pins the sprite's target sprite by one of its anchors to an anchor of the sprite.
class FActorAnchorLink final : public FActorTask
{
  public:
    using FActorTask::FActorTask;
    void Tick() override;

    std::uint8_t OwnAnchor = 0;    // 0-15
    std::uint8_t ParentAnchor = 0; // 0-15
    std::int32_t Tag = 0;
};

// Five points that lag behind the sprite's anchors, drawn as a ribbon.
class FActorTrail final : public FActorTask
{
  public:
    using FActorTask::FActorTask;
    void Tick() override;

    std::uint16_t LastFrame = 0;
    std::int32_t Tag = 0;
    std::uint8_t ColourMode = 0;
    std::uint8_t Length = 0;
    std::uint8_t Selector = 0;
    std::array<FShortVector, 5> Points{};
    std::array<FShortVector, 5> Lagging{};
};

// Ends a walk once the sprite stops approaching its target point, or comes within the minimum.
class FActorApproachWatch final : public FActorTask
{
  public:
    using FActorTask::FActorTask;
    void Tick() override;

    std::int32_t LastDistance = 0;
    std::int32_t Minimum = 0;
    std::int32_t Tag = 0;
};

// The screen shatter of sub-command 24: it lives until the actors' next reset.
class FScreenEffectTask final : public FActorTask
{
  public:
    using FActorTask::FActorTask;
    void Tick() override;

    FScreenEffectCells Cells;
};

// A trail as the show's draw pass draws it: the sprite, five control points, the depth base, the half
// width, the palette choice and the flag bytes of segments 0-7, 8-15 and 16.
struct FActorRibbon
{
    FSprite* Sprite = nullptr;
    std::array<FShortVector, 5> Points{};
    std::uint16_t DepthBase = 0;
    std::uint8_t HalfWidth = 0;
    std::uint8_t PaletteChoice = 0;
    std::array<std::uint8_t, 3> Flags{};
};

// Where a party actor's sprite comes from (the sprite load job fills it): the four video-memory words
// (palette x, palette y = 448 + slot, cell area x, cell area y), the palette nibble, the next animation,
// the animation played, the two start words of its sequence record and the place record's facing flag.
struct FActorPlacement
{
    std::array<std::int16_t, 4> VramWords{};
    std::uint8_t PaletteNibble = 0;
    std::int8_t NextAnimation = -1;
    std::int32_t Animation = 0;
    std::array<std::int16_t, 2> StartWords{};
    std::uint8_t Flip = 0;
};

// A sprite that follows a bone of a battle object: the sprite and its identity, the object slot, the bone,
// the offset, whether it stands on the object's ground, the stepper it had, the last position found and
// whether one ever was.
struct FBoneSpriteEntry
{
    FSpriteHandle Sprite;
    std::uint32_t Identity = 0;
    std::uint8_t Slot = 0;
    std::uint8_t Bone = 0;
    FShortVector Offset;
    std::uint8_t Ground = 0;
    ISpriteController* Stepper = nullptr;
    std::array<std::int32_t, 3> LastPosition{};
    std::uint8_t Valid = 0;
};

class FBattleSpriteActors final : public ISpriteEngineHost, public ICameraSpriteListener
{
  public:
    FBattleSpriteActors();
    ~FBattleSpriteActors() override;
    FBattleSpriteActors(const FBattleSpriteActors&) = delete;
    FBattleSpriteActors& operator=(const FBattleSpriteActors&) = delete;

    // --- Links: the show's, set once; the battle's, set at every battle begin ---------------------------
    void Link(FSpriteEngine& engine, FGeometryState& geometry, FBattleCamera& camera, FStageFloor& floor,
              FScreenFadeTask& fade, FScreenShakeTask& shake, IBattleActorServices& services);
    FSpriteEngine* Engine = nullptr;
    FGeometryState* Geometry = nullptr;
    FBattleCamera* Camera = nullptr;
    FStageFloor* Floor = nullptr;
    FScreenFadeTask* Fade = nullptr;
    FScreenShakeTask* Shake = nullptr;
    IBattleActorServices* Services = nullptr;
    FStageTintTask* Tint = nullptr;  // the show's, none in a bare rig
    FNumberPopups* Popups = nullptr; // the show's, none in a bare rig
    std::uint32_t* Seed = nullptr;
    const FArctangentTable* ArctangentTable = nullptr;
    FBattleRulesState* Rules = nullptr;

    // --- The performance's sprites --------------------------------------------------------------------
    FSpriteHandle CurrentActor;
    FSpriteHandle Performer;
    std::int32_t CurrentPerformance = 0; // 1-based; below 1 none
    std::array<FSpriteHandle, ActorTargetCapacity> Targets{};
    std::int32_t TargetCount = 0;
    std::uint16_t TargetMask = 0; // bit n: actor slot n
    std::uint8_t Ended = 0;       // set by command 0x8F
    std::int32_t SequenceVariant = 0;
    FSpriteHandle PendingPerformer; // set by sub-command 47

    // --- Show-side bytes ------------------------------------------------------------------------------
    std::uint8_t Hold = 0;
    std::uint8_t CryBankLoaded = 0;
    std::uint16_t CryMask = 0;
    std::uint8_t SetRunning = 0;
    std::uint8_t HudMode = 0;
    std::uint8_t ShowSelector = 0;
    std::uint8_t CommonBankLoaded = 0;

    // --- Sequence records, sound sets and sprite sources ----------------------------------------------
    FSequenceBinding EnemyRecord;
    // The bundle record: the latest event sprite file or sequence set at the cell area (896, 256) and
    // palette row (0, 500).
    FSequenceBinding Bundle;
    std::int32_t EffectSetId = -1;    // the set number of the last effect set loaded, -1 none
    std::int32_t SoundSetNumber = -1; // the current sound set, -1 none
    // The effect files the actors' sprites may change in place (the show owns them), in load order.
    std::vector<FSpriteFile*> SpriteSources;

    // --- Actor slots, freeze and fog --------------------------------------------------------------------
    std::array<FSpriteHandle, ActorSlotCount> Slots{};
    std::array<FSpriteHandle, ActorSlotCount> OwnedSlots{};
    std::uint8_t Freeze = 0;
    std::uint8_t ObjectsPaused = 0;
    std::uint8_t FogFlag = 0;
    std::array<std::uint8_t, 3> FogColour{};
    std::uint8_t SavedFogFlag = 0;
    std::array<std::uint8_t, 3> SavedFogColour{};

    // --- Camera sprites (0 the eye, 1 the target) ---------------------------------------------------------
    std::array<FSpriteHandle, 2> CameraSprites{};
    std::int32_t CameraSpriteCount = 0;
    std::array<FShortVector, 2> SavedGoals{}; // the eye goal and the target goal

    // --- Counters ---------------------------------------------------------------------------------------
    // A battle sequence's signals: every signal counts both up; the byte-code clears them.
    std::int32_t SignalCounter = 0;
    std::int32_t SecondCounter = 0;
    std::int32_t PartAnimationCounter = 0;
    std::uint8_t FrameParity = 0; // toggled by the show's frame step
    std::vector<FSpriteHandle> RegisteredSprites;
    std::int32_t RunStatus = 0; // 0 or 1, set by every run and by commands that take effect

    // --- Steppers and task pools --------------------------------------------------------------------------
    std::array<std::unique_ptr<FActorStepper>, 5> Steppers{};
    std::vector<std::unique_ptr<FActorDistanceWatch>> DistanceWatches;
    std::vector<std::unique_ptr<FActorAnchorLink>> AnchorLinks;
    std::vector<std::unique_ptr<FActorTrail>> Trails;
    std::vector<std::unique_ptr<FScreenEffectTask>> ScreenEffects;
    std::vector<std::unique_ptr<FActorApproachWatch>> ApproachWatches;
    // The current trail's drawing values.
    std::uint16_t TrailDepth = 0;
    std::uint8_t TrailLength = 0;
    std::uint8_t TrailColourMode = 0;
    FActorTrail* CurrentTrail = nullptr;
    std::array<std::uint8_t, 2> TrailSides{};

    // --- The engine's host (its ten operations) ------------------------------------------------------------
    void RunSpriteProgram(FSprite& sprite) override;                       // RunSequence (sprite, 0)
    void UpdateFloor(FSprite& sprite) override;                            // HostFloorHeight
    FSequenceBinding* BindingForKind(std::uint32_t kind) override;         // HostSequenceRecord
    void SetUpSpecialSprite(FSprite& sprite, std::uint32_t kind) override; // HostCameraSprite
    FSprite* ReferenceSprite() override;                                   // the current actor
    std::optional<FShortVector> HostPoint(std::int32_t index, FSprite& sprite) override; // HostAnchorPoint
    const FFixedTransform* ReferenceTransform() override;                                // HostReferencePoint
    void PlaySound(FSprite& sprite, std::uint8_t sound, bool ownBank) override;          // HostPlaySound
    FBytes* WritableBlock(const FSpriteFile* file) override;                             // HostWritableBlock
    void ModelColourChanged(FSprite& sprite) override;                                   // HostMarkInstances

    std::int16_t HostFloorHeight(FSprite& sprite);
    FSequenceBinding* HostSequenceRecord(std::uint32_t kind);
    void HostCameraSprite(FSprite& sprite);
    std::optional<FShortVector> HostAnchorPoint(std::int32_t kind, FSprite& sprite);
    const FFixedTransform* HostReferencePoint();
    // The effect number when the sound set is none; else 0 once services slot 14 has played it.
    std::int32_t HostPlaySound(FSprite& sprite, std::int32_t effect, std::int32_t flag);
    FBytes* HostWritableBlock(const FSpriteFile* file);
    void HostMarkInstances(FSprite& sprite);

    // --- The show's operations ----------------------------------------------------------------------------
    // A new battle: new steppers, the engine's entries released and its battle settings, the slots, the
    // camera sprites and the task pools emptied, then 32 distance watches, 16 anchor links and 8 trails.
    void Reset();
    // The battle ends: the engine's entries released, its host and the camera's link unhooked, the slots
    // cleared.
    void Stop();
    void ReleaseCameraSprites() override;

    FSprite* CreatePartyActor(std::int32_t slot, const FSpriteFile* file, const FActorPlacement& placement);
    FSprite* CreateEffectSprite(const FSpriteFile* file, const FShortVector& point);
    FSprite* CreateSlotActor(std::int32_t slot, std::int16_t size);
    // Slots above 10 are ignored (null).
    void DetachActor(std::uint32_t slot);
    void ReleaseActorGroup(std::uint32_t slot);
    FSprite* ActorSprite(std::uint32_t slot) const;
    void ReleaseSprite(FSprite& sprite);
    // Clears every reference of the actors to the sprite.
    void ForgetSprite(const FSprite& sprite);

    FActorSnapshots TakeSnapshot() const;
    std::uint16_t FrameCamera(std::int32_t mask);
    // 0 without a release hook, 2 plain, 3 slot-following, 4 any other.
    std::int32_t StepperKind(const FSprite& sprite) const;
    static std::uint32_t ActorSlotOf(const FSprite& sprite) noexcept;
    FActorStepper& StepperOf(EActorStepperKind kind) { return *Steppers[static_cast<std::size_t>(kind)]; }
    // Gives the sprite the stepper as its step and its release hook.
    void SetStepper(FSprite& sprite, EActorStepperKind kind);

    // The last effect set's number, -1 when the bundle had none.
    std::int32_t LoadSpriteBundle(const FSpriteBundle& bundle);
    // The rules' record of the current performance (the number is 1-based: record number - 1); none
    // without rules or a number outside 1-32.
    FPerformanceRecord* CurrentPerformanceRecord() const noexcept;
    void ShowPerformanceNumbers();
    void ReportFault(std::uint32_t value);

    // --- Bone sprites (BattleBoneSprites.cpp) -------------------------------------------------------------
    std::vector<FBoneSpriteEntry> BoneSprites;
    // Spawns the record's animation sprite on the object's bone; false when none spawns.
    bool AttachSpriteToBone(const FLaunchRecord& request);
    void StepBoneSprite(FSprite& sprite);
    void SwapBoneSpriteSlots(std::int32_t a, std::int32_t b);

    // --- The byte-code (BattleActorByteCode.cpp, BattleActorSubCommands.cpp) ------------------------------
    void RunSequence(FSprite& sprite, std::int32_t mode);
    void RunSubCommand(FSprite& sprite, std::uint32_t number, const FActorOperands& operands);
    void NextTarget(FSprite& sprite);
    std::int32_t TargetListIndex(const FSprite& sprite) const;
    bool ConvertPartRecords(const FSpriteFile* span, std::uint32_t position);

    // --- Tasks and motion (BattleActorTasks.cpp, BattleActorMotion.cpp) -----------------------------------
    void StartDistanceWatch(FSprite& sprite, std::int32_t threshold, std::uint32_t jumpPosition);
    void StartAnchorLink(FSprite& sprite, std::uint8_t operand);
    void StartTrail(FSprite& sprite, std::uint8_t selector);
    void EndOwnTrail(FSprite& sprite);
    void EndAnchorLinks();
    void StartScreenEffect();
    void StartOrbit(FSprite& sprite);
    std::int32_t StartApproachWatch(FSprite& sprite, std::int32_t minimum);
    std::optional<FActorRibbon> TrailOf(const ISpriteTask& task);
    // 1 distance watch, 2 anchor link, 3 trail, 4 screen effect, 5 approach watch, 0 otherwise.
    static std::int32_t TaskKindOf(const ISpriteTask* task) noexcept;
    // The distance in whole units from the sprite's position to its target point.
    static std::int32_t DistanceToTarget(const FSprite& sprite) noexcept;

    std::int16_t LandingHeight(FSprite& sprite);
    void StartJumpToTarget(FSprite& sprite);
    void StartArcToTarget(FSprite& sprite);
    void AimAtTarget(FSprite& sprite, std::int32_t n);
    // For sprites with parts, part kind 1 and a valid pose.
    std::optional<std::array<FShortVector, 5>> AnchorPointsOf(const FSprite& sprite) const;
    // The direction in which b faces a.
    std::int32_t DirectionTo(const FSprite& a, const FSprite& b) const;
};

} // namespace Varnoth
