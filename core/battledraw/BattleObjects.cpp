#include "core/battledraw/BattleObjects.h"

#include "core/battledraw/BattleObjectsHost.h"
#include "core/graphics/GeometryState.h"

#include <algorithm>
#include <string>

namespace Varnoth
{
namespace
{

constexpr std::int32_t CombatantSlotCount = 11; // slots 0-10
constexpr std::int32_t PartySlots = static_cast<std::int32_t>(PartySlotCount);
constexpr std::uint8_t PinnedTrackKey = 255;
constexpr std::int32_t AmbientScale = 16;

bool IsSlotNumber(std::int32_t slot) noexcept
{
    return slot >= 0 && slot < static_cast<std::int32_t>(BattleObjectSlotCount);
}

bool IsCloneSlot(std::int32_t slot) noexcept
{
    return slot >= FirstCloneSlot && slot <= LastCloneSlot;
}

// The motion pack's bytes from its sound start to its sound end, both clipped to the bytes.
FByteSpan SoundEffectBytes(const FGearMotionPack& motion) noexcept
{
    const std::size_t size = motion.Bytes.size();
    const std::size_t start = std::min<std::size_t>(motion.SoundStart, size);
    const std::size_t end = std::max(start, std::min<std::size_t>(motion.SoundEnd, size));
    return FByteSpan(motion.Bytes).subspan(start, end - start);
}

} // namespace

FBattleObjects::FBattleObjects() : FNamedModule(BattleObjectsModuleName) {}

FBattleObjects::~FBattleObjects()
{
    // The members go in the reverse order of their declaration, the slots from the stage object down to the
    // first party gear (an array's elements are destroyed last to first).
}

bool FBattleObjects::IsOwnModel(const FGearMotionPack* pack) const
{
    if (pack == nullptr)
        return false;
    // Every read of a model's sequence asks this, nearly always for the pack asked last: the last pack
    // found is remembered until a pack is let go (records are only ever added, so no other change can
    // make a found pack foreign).
    if (pack == LastOwnModel.load(std::memory_order_relaxed))
        return true;
    const bool own = std::any_of(ExtensionRecords.begin(), ExtensionRecords.end(),
                                 [pack](const FExtensionRecord& record)
                                 { return &record.Extension.MotionPack == pack; }) ||
                     (std::find(LetGo.begin(), LetGo.end(), pack) == LetGo.end() &&
                      std::any_of(MotionRecords.begin(), MotionRecords.end(),
                                  [pack](const FGearMotionPack& record) { return &record == pack; }));
    if (own)
        LastOwnModel.store(pack, std::memory_order_relaxed);
    return own;
}

// --- Queries
// ------------------------------------------------------------------------------------------------

bool FBattleObjects::IsInUse(std::int32_t slot) const noexcept
{
    return IsSlotNumber(slot) && Slots[static_cast<std::size_t>(slot)].IsInUse();
}

std::int32_t FBattleObjects::ObjectSize(std::int32_t slot) const noexcept
{
    if (!IsInUse(slot))
        return 0;
    const FBattleObject& object = *Slots[static_cast<std::size_t>(slot)];
    if (object.Skeleton.empty())
        return 0;
    // 32-bit products with arithmetic shifts: the first always fits, the second wraps as the console's did.
    const std::int32_t scaled = (std::int32_t{object.Skeleton[0].Scale.Y} * object.ModelScale) >> 12;
    const std::int64_t product = std::int64_t{scaled} * object.HeaderValue;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(product)) >> 12;
}

bool FBattleObjects::AnyObjectBusy() const noexcept
{
    return std::any_of(Slots.begin(), Slots.begin() + CombatantSlotCount,
                       [](const FObjectSlot& slot) { return slot && slot->Extension != nullptr; });
}

bool FBattleObjects::AnyObjectAnimating() const noexcept
{
    return std::any_of(Slots.begin(), Slots.begin() + CombatantSlotCount,
                       [](const FObjectSlot& slot) { return slot && slot->AnswerBit != 0; });
}

bool FBattleObjects::OtherMemberActing(std::int32_t partySlot) const noexcept
{
    for (std::int32_t slot = 0; slot < PartySlots; ++slot)
    {
        const FObjectSlot& object = Slots[static_cast<std::size_t>(slot)];
        if (slot != partySlot && object && (object->Animated != 0 || object->AnswerBit != 0))
            return true;
    }
    return false;
}

// --- Model records
// ------------------------------------------------------------------------------------------

FGearMotionPack* FBattleObjects::AddMotionRecord(FGearMotionPack record)
{
    FGearMotionPack& stored = MotionRecords.emplace_back(std::move(record));
    stored.OwnerSlot = static_cast<std::int32_t>(MotionRecords.size() + ExtensionRecords.size() - 1);
    return &stored;
}

FExtensionRecord* FBattleObjects::AddExtensionRecord(FExtensionRecord record)
{
    FExtensionRecord& stored = ExtensionRecords.emplace_back(std::move(record));
    stored.ModelNumber = static_cast<std::int32_t>(MotionRecords.size() + ExtensionRecords.size() - 1);
    return &stored;
}

void FBattleObjects::LetGoModel(const FGearMotionPack* record)
{
    if (record == nullptr)
        return;
    LetGo.push_back(record);
    LastOwnModel.store(nullptr, std::memory_order_relaxed);
}

// --- Stage and slots
// ----------------------------------------------------------------------------------------

void FBattleObjects::SetUpStage(const FBattleStageGraphics& stage)
{
    Stage = &stage;
    const FBattleStageRecord& record = stage.Record;
    StagePulse.StepPhase = 0;
    StagePulse.LightAngle = 0;
    StagePulse.GlowAngle = 0;
    StagePulse.PerformSignalledFlag = 0;
    StagePulse.SpareFlag = 0;
    StagePulse.StageReady = 1;

    const std::int16_t tracks = record.GetTrackPoolSize();
    if (tracks > 0)
        Tracks.Reset(static_cast<std::uint32_t>(tracks), false);
    else
        Fail("the stage asks for a track pool of " + std::to_string(tracks));

    // The trail drawing puts a trail that finds no free segment into the last record: keep that one at least.
    const std::int32_t trails = record.GetWord842();
    TrailSegments.resize(static_cast<std::size_t>(std::max(trails + 1, 1)));

    TrailWord = 0;
    ModelCamera.Tracks.fill(NoTrack); // the pool was just reset: nothing to give back
    for (FObjectSlot& slot : Slots)
    {
        if (HasFault())
            break;
        slot.Free(); // forgotten, not released
    }
    for (FPointLight& light : PointLights)
        light.Strength = 0;

    const FShortVector direction = record.GetPoint1124();
    LightMatrix = {};
    LightMatrix[0] = direction.X;
    LightMatrix[1] = direction.Y;
    LightMatrix[2] = direction.Z;
    const FShortVector colour = record.GetPoint1132();
    ColourMatrix = {};
    ColourMatrix[0] = colour.X;
    ColourMatrix[3] = colour.Y;
    ColourMatrix[6] = colour.Z;

    if (Geometry != nullptr)
    {
        Geometry->ColourMatrix.Matrix = ColourMatrix;
        const FStageColour ambient = ReadStageAmbientColour(record);
        for (std::size_t i = 0; i < ambient.size(); ++i)
            Geometry->BackColour[i] = std::int32_t{ambient[i]} * AmbientScale;
    }
}

void FBattleObjects::FreeSlot(std::int32_t slot)
{
    for (;;)
    {
        if (!IsSlotNumber(slot))
        {
            Fail("the objects free slot " + std::to_string(slot) + ", past their slots");
            return;
        }
        FObjectSlot& held = Slots[static_cast<std::size_t>(slot)];
        if (held)
        {
            FBattleObject& object = *held;
            if (object.EffectsLoaded != 0 && object.Motion != nullptr && Host != nullptr &&
                ReadOptionalTrailerWord(*object.Motion))
                Host->UnloadEffectSet(SoundEffectBytes(*object.Motion), 0, 0);
            if (object.OwnsMotion != 0)
                LetGoModel(object.Motion);
            ReleaseUnpinnedTracks(object);
            ReleaseTracksOfKey(object, PinnedTrackKey);
            if (!IsCloneSlot(slot))
                ReleaseSlotModel(object);
            for (FClutAnimation& animation : object.ClutAnimations)
            {
                if (HasFault())
                    break;
                StopClutAnimation(animation);
            }
            held.Free();
        }
        if (slot >= PartySlots)
            return;

        // A party gear gives its VRAM place back, so that a gear made again finds one of the three.
        std::int8_t& place = PartyGearPlaces[static_cast<std::size_t>(slot)];
        if (place >= 0 && place < PartySlots)
            GearPlaceBits = static_cast<std::uint16_t>(GearPlaceBits & ~(1u << place));
        place = -1;

        if (HasFault())
            return;
        FreeSlot(FirstSubObjectSlot + 2 * slot);
        if (HasFault())
            return;
        slot = FirstSubObjectSlot + 1 + 2 * slot;
    }
}

void FBattleObjects::FreePartySlotsExcept(std::int32_t partySlot)
{
    for (std::int32_t slot = 0; slot < PartySlots && !HasFault(); ++slot)
        if (slot != partySlot)
            FreeSlot(slot);
}

void FBattleObject::Reset()
{
    FSkeleton skeleton = std::move(Skeleton);
    std::vector<FObjectTrail> trails = std::move(Trails);
    std::vector<FCloth> cloths = std::move(Cloths);
    std::vector<FClutAnimation> animations = std::move(ClutAnimations);
    skeleton.clear();
    trails.clear();
    cloths.clear();
    animations.clear();
    *this = FBattleObject();
    Skeleton = std::move(skeleton);
    Trails = std::move(trails);
    Cloths = std::move(cloths);
    ClutAnimations = std::move(animations);
}

} // namespace Varnoth
