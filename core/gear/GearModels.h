#pragma once

// "the gears' models": the gear models that the field, the world map and the gear shop show outside
// battle. Ten slots, each an animated skeletal model built from a gear's model pack and motion pack; the
// module queues its models' texture uploads for its owner, keeps each slot's skeleton, cloths, texture
// identities and lit parts, steps the models once per game frame (tracks, timelines, gear scripts,
// attachment to another gear's bone, root movement) and fills a drawing record per slot that the owner's
// drawing reads. Every operation is callable without the battle; owners reach it through their own
// narrow interfaces.
//
// Operations that return "the fault" return the module's first fault (of its whole life), else nothing.
// After a fault the module stays faulted: placing, playing and stepping do nothing more.

#include "core/gear/Cloth.h"
#include "core/gear/GearModelInstance.h"
#include "core/gear/GearModelPack.h"
#include "core/gear/GearMotionPack.h"
#include "core/gear/ModelRelight.h"
#include "core/gear/NamedModule.h"
#include "core/gear/SequenceStep.h"
#include "core/gear/Skeleton.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/FloatTransform.h"
#include "core/graphics/Mdl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{

class FGearPerformer;
struct FModelRecord;

inline constexpr std::int32_t GearModelSlotCount = 10;
inline constexpr std::int32_t GearModelsLoadedLimit = 8;
inline constexpr std::uint8_t GearSlotNotAttached = 255;

struct FGearTextureUpload
{
    std::uint16_t X = 0;     // VRAM column
    std::uint16_t Y = 0;     // row
    std::uint16_t Width = 0; // 16-bit units
    std::uint16_t Height = 0;
    std::vector<std::uint16_t> Texels; // Width x Height

    friend bool operator==(const FGearTextureUpload&, const FGearTextureUpload&) = default;
};

// A rectangle the owner copies inside VRAM.
struct FVramCopyRequest
{
    std::int16_t SourceX = 0;
    std::int16_t SourceY = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;
    std::int16_t DestinationX = 0;
    std::int16_t DestinationY = 0;

    friend bool operator==(const FVramCopyRequest&, const FVramCopyRequest&) = default;
};

// A slot's event timeline, started when its script plays a record.
struct FGearTimeline
{
    std::int16_t Frame = -1;     // -1: no timeline
    std::int16_t LoopFrame = -1; // -1: play once
    std::int16_t EventIndex = 0;
    std::int16_t EventCount = 0;
    FSequenceReader Reader;
    FSequenceReader StartReader; // where a loop starts again
};

struct FGearSlotPartEntry
{
    std::uint16_t Bone = 0;
    std::uint16_t Part = 0;
    std::uint8_t Shown = 0;
    FFixedTransform World;
    std::int16_t DrawKind = 0;
};

struct FGearSlotDrawState
{
    std::uint8_t Drawn = 0;
    std::uint8_t Animated = 0;
    std::int16_t ModelScale = 0;
    FFixedTransform RootLocal;
    FFixedTransform RootWorld;
    std::array<std::array<std::uint8_t, 16>, 3> DisplayGroups{};
    std::int32_t DisplayValue = 0;
    std::vector<FGearSlotPartEntry> Parts;
    std::uint8_t Shadow = 0;
    std::int32_t ShadowX = 0;
    std::int32_t ShadowFloor = 0;
    std::int32_t ShadowZ = 0;
    std::int16_t ShadowYaw = 0;
    std::int16_t ShadowSize = 0;
    std::int16_t ShadowHalfWidth = 0;
    std::int16_t ShadowHalfDepth = 0;
    // The slot's parts (the model pack's, or the performer's), its lit parts (or the performer's) and its
    // cloths; valid until the slot changes.
    const FMdlModel* PartsLink = nullptr;
    const std::vector<FModelLitPart>* LitPartsLink = nullptr;
    const std::vector<FCloth>* ClothsLink = nullptr;
};

// One slot's model. It begins with the part the tracks and the shared sequence handlers see.
//
// The console kept some of the slot's state under two names, one for the scripts and one for the frame
// step; here each is one value with both names, so that what a script sets is what the frame step reads:
// the scripts' visible flag is the frame step's animated flag, the scripts' floor-free flag keeps the
// root's height (no separate keep-height flag), and the scripts' key-event track is the slot's timeline.
// The names are references into the one value, so a slot is never copied.
struct FGearModelSlot : FSequencedModel
{
    FGearModelSlot() { CurrentKey = 0xFFFF; }
    FGearModelSlot(const FGearModelSlot&) = delete;
    FGearModelSlot& operator=(const FGearModelSlot&) = delete;

    FGearMotionPack Motion; // owned; its owner slot is this slot's number
    std::shared_ptr<const FMdlModel> Parts;
    std::int32_t SlotNumber = 0;
    std::int16_t HalfWidth = 0;
    std::int16_t HalfDepth = 0;
    std::uint8_t DefaultRecord = 0;

    // Held script starts: 0 not holding, 1 holding with none held, 2-5 holding with 1-4 held.
    std::uint8_t HeldCount = 0;
    std::array<std::uint8_t, 4> HeldOwners{};
    std::array<std::uint8_t, 4> HeldScripts{};

    std::uint8_t Animated = 1; // 0: the frame step neither steps the tracks nor composes the bones
    std::uint8_t ScaledBones = 0;
    std::int16_t Flags = 0; // the header's
    // Bit 0 set: the model is posed by its owner (the field's gear drawing), not by its animation.
    std::uint32_t StateWord = 0;

    // Script state.
    std::uint8_t& Visible = Animated;
    std::uint8_t FloorFree = 0; // 0: the frame step holds the root at the floor height
    std::uint8_t Acting = 0;
    std::int16_t StoredMask = 0;
    std::int16_t ValueB = 0;
    std::int16_t WaitFrames = 0;
    std::int16_t LoopCounter = 0;
    std::uint16_t TimerCount = 0;
    std::uint16_t TimerLimit = 0;
    std::int16_t DistanceWaitThreshold = 0;
    std::int16_t ValueA = 0;
    FSequenceReader Main; // none: the slot runs no script
    FSequenceReader DistanceWait;
    FSequenceReader TimerWait;
    FSequenceReader LandingWait;
    std::uint16_t StartedWith = 0; // the module's slot mask when the script started (the play mask)

    // Attachment to another slot's bone.
    std::uint8_t AttachParent = GearSlotNotAttached; // the host slot
    std::uint8_t AttachKind = 0;                     // non-zero: follows the host's rotation too
    std::int16_t AttachBone = 0;
    std::int16_t FloorHeight = 0; // the root's y follows it unless FloorFree is set; the landing floor
    FShortVector AttachOffset;

    FShortVector RotationVelocity;
    FShortVector RotationAcceleration;
    FShortVector MoveVelocity;
    FShortVector MoveAcceleration;
    std::int16_t DistanceThreshold = 0;
    std::int16_t ScreenX = 0; // for relative rectangle copies
    std::int16_t ScreenY = 0;

    FGearTimeline Timeline;
    // The key-event track, the scripts' names of the timeline.
    std::int16_t& KeyFrame = Timeline.Frame;     // -1 off
    std::int16_t& KeyLimit = Timeline.LoopFrame; // -1 none
    std::int16_t& KeyIndex = Timeline.EventIndex;
    std::int16_t& KeyCount = Timeline.EventCount;
    FSequenceReader& KeyReader = Timeline.Reader;
    FSequenceReader& KeyLoopReader = Timeline.StartReader;

    FModelPlacement Placement{-1, 0, 0, 0}; // image x -1: not placed
    std::shared_ptr<const std::vector<FTextureUse>> TextureIdentities;
    std::uint8_t TrailCount = 0;
    std::uint8_t TextureAnimationCount = 0;
    std::vector<FCloth> Cloths;
    std::vector<FModelLitPart> LitParts;

    FLongVector PreviousRoot; // the root's translation before the step
    FLongVector RootMovement; // previous minus current
    std::array<std::array<std::uint8_t, 16>, 3> DisplayGroups{};
    std::int32_t DisplayValue = 0;
    // The downward push on the cloths (nothing of the gears sets it yet).
    std::int16_t ClothPull = 0;

    std::shared_ptr<const FGearPerformer> Performer; // drawn in place of the slot's own parts when set
    FSkeleton PerformerGeometry;                     // the performer's drawn skeleton, rebuilt each frame

    // A scaled gear's extra transform over its root, set by its owner: the model draw list draws the slot
    // through it (and without a ground quad) while the flag is set.
    FFloatTransform FloatTransform;
    std::uint8_t HasFloatTransform = 0;
};

class FGearModels : public FNamedModule
{
  public:
    FGearModels();
    ~FGearModels() override;

    bool IsOwnModel(const FGearMotionPack* pack) const override;

    std::optional<std::string> Begin(std::int32_t channels, std::uint8_t growable);
    std::optional<std::string> PlaceModel(std::int32_t n, FGearModelPack modelPack,
                                          FGearMotionPack motionPack, const FModelPlacement& placement,
                                          const FShortVector& rootPosition);
    std::optional<std::string> PlaceModelPack(std::int32_t n, FGearModelPack modelPack,
                                              FGearMotionPack motionPack, const FModelPlacement& placement);
    bool QueueModelTextures(std::int32_t n, std::shared_ptr<const FGearPerformer> performer);
    void ClearPendingUploads();
    void FreeModel(std::int32_t n);
    void FreeAllModels();
    std::optional<FFixedTransform> GetBoneMatrix(std::int32_t n, std::int32_t bone) const;
    std::optional<std::string> StepFrame();
    std::optional<std::string> Advance(std::int32_t n);
    std::optional<std::string> PlayAnimation(std::int32_t slot, std::int16_t mask, std::int32_t script);
    std::int32_t ScaledExtent(std::int32_t n) const;
    std::int32_t ResolveSlotOperand(std::int32_t slot, std::uint8_t operand, std::uint16_t& bit);

    // The slot's record, null when empty or past 9.
    FGearModelSlot* Slot(std::int32_t n) noexcept;
    const FGearModelSlot* Slot(std::int32_t n) const noexcept;

    // Gear scripts.
    void RunScript(std::int32_t slot, std::int32_t eventBits, std::int32_t frames);
    void StartScript(std::int32_t slot, std::int32_t owner, std::int32_t script);
    void ReleaseHeldScriptStarts(FSequenceStep& step, FGearModelSlot& record, std::uint8_t count);

    // The per-slot frame work.
    void StepSlot(std::int32_t n, std::int32_t count);
    void FillSlotDrawState(std::int32_t n);
    void ResetSlotDrawState(std::int32_t n);
    void StepSlotCloth(FGearModelSlot& slot, FCloth& cloth);
    void StepTimeline(FGearModelSlot& slot);
    bool RunTimelineEvent(FGearModelSlot& slot, const FSequenceReader& reader);

    std::int32_t BlankAccumulator = 0;
    std::int16_t PulsePhase = 0;
    std::int16_t Pulse = 0;
    std::uint8_t DirectPoses = 0;
    std::int16_t SlotMask = 0;
    std::uint16_t CurrentSlot = 0;
    FModelLightState Light;
    std::int32_t ChangeCounter = 0;
    std::array<std::unique_ptr<FGearModelSlot>, GearModelSlotCount> Slots;
    std::array<FGearSlotDrawState, GearModelSlotCount> DrawStates;
    std::vector<FGearTextureUpload> Uploads;
    std::vector<FVramCopyRequest> CopyRequests;
    std::int32_t LoadedCount = 0;
    std::uint8_t Growable = 0;
    std::int32_t ScriptDepth = 0; // gear script runs in progress, for the nesting bound
    std::int32_t ScriptSteps = 0; // steps of the outermost run in progress and the runs inside it

  private:
    // Vertical blanks into animation steps, the accumulator keeping what is left.
    std::int32_t TakeAnimationSteps(std::int32_t blanks);
    void AdvancePulse(std::int32_t steps);
    void QueueTextureUploads(const std::vector<FModelTexture>& textures,
                             const std::optional<FModelPlacement>& placement);
    bool BuildSlot(std::int32_t n, FGearModelPack modelPack, FGearMotionPack motionPack,
                   const FModelPlacement& placement, const FShortVector& rootPosition);
    void FollowHostBone(FGearModelSlot& slot);
};

// The motion step of a slot's root, `frames` times.
void StepGearModelMotion(FGearModelSlot& record, std::int32_t frames);

// Starts a slot's timeline from a record its script plays.
void StartGearTimeline(FGearModels& module, FGearModelSlot& slot, const FModelRecord& record, bool repeat);
// The bytes an event of that type takes (0: not handled, the reader stays).
std::uint32_t GearTimelineEventSize(std::uint8_t type, std::uint8_t flag) noexcept;

} // namespace Varnoth
