// The battle's sprite actors: construction, the battle's reset and stop, the engine's host operations,
// the camera sprites, actor creation and slots, the steppers, bundles, targets and part records.

#include "core/battleshow/BattleSpriteActors.h"

#include "core/base/ConsoleMath.h"

namespace Varnoth
{

namespace
{
constexpr std::int16_t BattleWorldScale = 8192;
constexpr std::size_t DistanceWatchCount = 32;
constexpr std::size_t AnchorLinkCount = 16;
constexpr std::size_t TrailCount = 8;
constexpr std::uint8_t EffectPrimitiveCode = 45;
constexpr std::uint32_t EffectControlWord = 0x8000; // speed 256
constexpr std::uint32_t EffectModeWord = 0x8000;    // sprite mode 4

template <class TTask>
void FillPool(std::vector<std::unique_ptr<TTask>>& pool, std::size_t count, FBattleSpriteActors& owner)
{
    for (std::size_t i = 0; i < count; ++i)
        pool.push_back(std::make_unique<TTask>(owner));
}
} // namespace

FBattleSpriteActors::FBattleSpriteActors() = default;

FBattleSpriteActors::~FBattleSpriteActors()
{
    // The engine outlives the actors in the show; its sprites must not keep steppers that go with them.
    if (Engine != nullptr && Engine->Host == this)
        Stop();
}

void FBattleSpriteActors::Link(FSpriteEngine& engine, FGeometryState& geometry, FBattleCamera& camera,
                               FStageFloor& floor, FScreenFadeTask& fade, FScreenShakeTask& shake,
                               IBattleActorServices& services)
{
    Engine = &engine;
    Geometry = &geometry;
    Camera = &camera;
    Floor = &floor;
    Fade = &fade;
    Shake = &shake;
    Services = &services;
}

void FActorStepper::Step(FSprite& sprite)
{
    switch (Kind)
    {
    case EActorStepperKind::Plain:
        StepPlain(sprite);
        return;
    case EActorStepperKind::SlotFollower:
        StepSlotFollower(sprite);
        return;
    case EActorStepperKind::Camera:
        StepCamera(sprite);
        return;
    case EActorStepperKind::Orbit:
        StepOrbit(sprite);
        return;
    case EActorStepperKind::ShowManaged:
        StepShowManaged(sprite);
        return;
    }
}

void FActorStepper::Release(FSprite& sprite)
{
    switch (Kind)
    {
    case EActorStepperKind::Plain:
        ReleasePlain(sprite);
        return;
    case EActorStepperKind::SlotFollower:
        ReleaseSlotFollower(sprite);
        return;
    case EActorStepperKind::Camera:
        ReleaseCamera(sprite);
        return;
    case EActorStepperKind::Orbit:
    case EActorStepperKind::ShowManaged:
        Owner->Engine->DefaultRelease(sprite);
        return;
    }
}

void FActorStepper::StepPlain(FSprite& sprite)
{
    if (Owner->Freeze != 0)
        return;
    FSpriteEngine& engine = *Owner->Engine;
    const FSpriteHandle self = &sprite;
    for (int pass = 0; pass < 2; ++pass)
    {
        if (pass == 1 && (sprite.AnimFlags & SpriteAnimFlags::StepTwice) == 0)
            return;
        engine.AdvanceWait(sprite);
        if (!self)
            return;
        engine.ApplyVelocity(sprite);
        if (!self)
            return;
    }
}

void FActorStepper::ReleasePlain(FSprite& sprite)
{
    FSpriteEngine& engine = *Owner->Engine;
    Owner->ForgetSprite(sprite);
    const FSpriteHandle self = &sprite;
    engine.ReleaseGroup(sprite);
    if (self)
        engine.Forget(sprite);
}
void FActorStepper::StepSlotFollower(FSprite&) {}
void FActorStepper::ReleaseSlotFollower(FSprite&) {}
void FActorStepper::StepCamera(FSprite&) {}
void FActorStepper::ReleaseCamera(FSprite&) {}
void FActorStepper::StepOrbit(FSprite&) {}
void FActorStepper::StepShowManaged(FSprite&) {}

void FBattleSpriteActors::RunSpriteProgram(FSprite& sprite)
{
    RunSequence(sprite, 0);
}
void FBattleSpriteActors::UpdateFloor(FSprite& sprite)
{
    HostFloorHeight(sprite);
}
FSequenceBinding* FBattleSpriteActors::BindingForKind(std::uint32_t kind)
{
    return HostSequenceRecord(kind);
}
void FBattleSpriteActors::SetUpSpecialSprite(FSprite& sprite, std::uint32_t)
{
    HostCameraSprite(sprite);
}
FSprite* FBattleSpriteActors::ReferenceSprite()
{
    return CurrentActor.Get();
}
std::optional<FShortVector> FBattleSpriteActors::HostPoint(std::int32_t index, FSprite& sprite)
{
    return HostAnchorPoint(index, sprite);
}
const FFixedTransform* FBattleSpriteActors::ReferenceTransform()
{
    return HostReferencePoint();
}
void FBattleSpriteActors::PlaySound(FSprite& sprite, std::uint8_t sound, bool ownBank)
{
    HostPlaySound(sprite, sound, ownBank ? 1 : 0);
}
FBytes* FBattleSpriteActors::WritableBlock(const FSpriteFile* file)
{
    return HostWritableBlock(file);
}
void FBattleSpriteActors::ModelColourChanged(FSprite& sprite)
{
    HostMarkInstances(sprite);
}

std::int16_t FBattleSpriteActors::HostFloorHeight(FSprite&)
{
    return 0;
}
FSequenceBinding* FBattleSpriteActors::HostSequenceRecord(std::uint32_t)
{
    return nullptr;
}
void FBattleSpriteActors::HostCameraSprite(FSprite&) {}
std::optional<FShortVector> FBattleSpriteActors::HostAnchorPoint(std::int32_t, FSprite&)
{
    return std::nullopt;
}
const FFixedTransform* FBattleSpriteActors::HostReferencePoint()
{
    return nullptr;
}
std::int32_t FBattleSpriteActors::HostPlaySound(FSprite&, std::int32_t, std::int32_t)
{
    return 0;
}
FBytes* FBattleSpriteActors::HostWritableBlock(const FSpriteFile*)
{
    return nullptr;
}
void FBattleSpriteActors::HostMarkInstances(FSprite&) {}

void FBattleSpriteActors::Reset()
{
    for (std::size_t kind = 0; kind < Steppers.size(); ++kind)
        Steppers[kind] = std::make_unique<FActorStepper>(*this, static_cast<EActorStepperKind>(kind));
    RegisteredSprites.clear();
    Engine->ReleaseAll();
    Engine->Host = this;
    Camera->Listener = this;
    Engine->ExtraSteps = 0;
    Engine->DefaultScale = BattleWorldScale;
    // The engine keeps one flag for new entries, which the battle's spawn flag and task flag both are.
    Engine->NewEntriesActive = 0;
    Engine->Wait = 0;
    Engine->ActiveEntries = 0;
    Slots = {};
    OwnedSlots = {};
    CameraSprites = {};
    CameraSpriteCount = 0;
    DistanceWatches.clear();
    AnchorLinks.clear();
    Trails.clear();
    ScreenEffects.clear();
    ApproachWatches.clear();
    TrailDepth = 0;
    TrailLength = 0;
    TrailColourMode = 0;
    CurrentTrail = nullptr;
    TrailSides = {};
    FillPool(DistanceWatches, DistanceWatchCount, *this);
    FillPool(AnchorLinks, AnchorLinkCount, *this);
    FillPool(Trails, TrailCount, *this);
    // The battle's counters and its event sprite files (the show has destroyed those of the last battle).
    CurrentPerformance = 0;
    SignalCounter = 0;
    SecondCounter = 0;
    SpriteSources.clear();
    Bundle = {};
}

void FBattleSpriteActors::Stop()
{
    Engine->ReleaseAll();
    Engine->Host = nullptr;
    if (Camera->Listener == this)
        Camera->Listener = nullptr;
    Slots = {};
    OwnedSlots = {};
}
void FBattleSpriteActors::ReleaseCameraSprites() {}
FSprite* FBattleSpriteActors::CreatePartyActor(std::int32_t, const FSpriteFile*, const FActorPlacement&)
{
    return nullptr;
}
FSprite* FBattleSpriteActors::CreateEffectSprite(const FSpriteFile* file, const FShortVector& point)
{
    const std::uint8_t spawning = Engine->NewEntriesActive;
    Engine->NewEntriesActive = 0;
    FSprite* sprite = Engine->CreateSprite();
    Engine->NewEntriesActive = spawning;
    if (sprite == nullptr)
        return nullptr;
    sprite->SoundBank = -1;
    sprite->StackPointer = 16;
    sprite->UseOwnBinding();
    sprite->PrimitiveCode = EffectPrimitiveCode;
    sprite->AnimFlags = EffectControlWord;
    sprite->BuildFlags = EffectModeWord;
    sprite->HasRotation = 1;
    sprite->AnchorsPresent = 1;
    sprite->OwnFile = file;
    Engine->AttachFile(*sprite, file);
    sprite->X = ShiftLeft32(point.X, 16);
    sprite->Y = ShiftLeft32(point.Y, 16);
    sprite->Z = ShiftLeft32(point.Z, 16);
    sprite->Scale = sprite->ScaleX = sprite->ScaleY = sprite->ScaleZ = BattleWorldScale;
    sprite->MotionUnit = BattleWorldScale;
    SetStepper(*sprite, EActorStepperKind::Plain);
    return sprite;
}
FSprite* FBattleSpriteActors::CreateSlotActor(std::int32_t, std::int16_t)
{
    return nullptr;
}
void FBattleSpriteActors::DetachActor(std::uint32_t) {}
void FBattleSpriteActors::ReleaseActorGroup(std::uint32_t) {}
FSprite* FBattleSpriteActors::ActorSprite(std::uint32_t) const
{
    return nullptr;
}
void FBattleSpriteActors::ReleaseSprite(FSprite&) {}
void FBattleSpriteActors::ForgetSprite(const FSprite& sprite)
{
    for (std::size_t slot = 0; slot < ActorSlotCount; ++slot)
        if (OwnedSlots[slot] == &sprite)
        {
            OwnedSlots[slot].Reset();
            Slots[slot].Reset();
        }
    for (FSpriteHandle* handle : {&CurrentActor, &Performer, &PendingPerformer})
        if (*handle == &sprite)
            handle->Reset();
    for (FSpriteHandle& target : Targets)
        if (target == &sprite)
            target.Reset();
}
FActorSnapshots FBattleSpriteActors::TakeSnapshot() const
{
    return {};
}
std::uint16_t FBattleSpriteActors::FrameCamera(std::int32_t)
{
    return 0;
}
std::int32_t FBattleSpriteActors::StepperKind(const FSprite&) const
{
    return 0;
}
std::uint32_t FBattleSpriteActors::ActorSlotOf(const FSprite& sprite) noexcept
{
    return (sprite.AnimFlags & 3) * 4 + (sprite.StepFlags >> 30);
}

void FBattleSpriteActors::SetStepper(FSprite& sprite, EActorStepperKind kind)
{
    FActorStepper* stepper = &StepperOf(kind);
    sprite.Stepper = stepper;
    sprite.ReleaseHook = stepper;
}
std::int32_t FBattleSpriteActors::LoadSpriteBundle(const FSpriteBundle&)
{
    return -1;
}
void FBattleSpriteActors::ShowPerformanceNumbers() {}
void FBattleSpriteActors::ReportFault(std::uint32_t value)
{
    Engine->SetFault(SpriteFault::Unsupported, value);
}
void FBattleSpriteActors::NextTarget(FSprite&) {}
std::int32_t FBattleSpriteActors::TargetListIndex(const FSprite&) const
{
    return 0;
}
bool FBattleSpriteActors::ConvertPartRecords(const FSpriteFile*, std::uint32_t)
{
    return false;
}

} // namespace Varnoth
