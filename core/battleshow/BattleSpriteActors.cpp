// The battle's sprite actors: construction, the battle's reset and stop, the engine's host operations,
// the camera sprites, actor creation and slots, the steppers, bundles, targets and part records.

#include "core/battleshow/BattleSpriteActors.h"

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battledraw/StageFloor.h"
#include "core/battleshow/NumberPopups.h"

#include <algorithm>

namespace Varnoth
{

namespace
{
// Reset makes this the engine's default scale, and CreatePartyActor and CreateEffectSprite write
// it to a sprite's four scales and its motion unit, so that drawing size and movement stay in
// step.
constexpr std::int16_t BattleWorldScale = 8192;
constexpr std::size_t DistanceWatchCount = 32;
constexpr std::size_t AnchorLinkCount = 16;
constexpr std::size_t TrailCount = 8;
constexpr std::uint8_t EffectPrimitiveCode = 45;
constexpr std::uint32_t EffectControlWord = 0x8000; // speed 256
constexpr std::uint32_t EffectModeWord = 0x8000;    // sprite mode 4
// The floor search from a sprite's last triangle walks this many levels of neighbours before the full scan.
constexpr std::int32_t FloorTries = 4;
// Given to a sprite that faces the other way; one that is not mirrored gets direction 0.
constexpr std::int16_t MirroredDirection = 2048;
constexpr std::uint32_t PartyActorDrawFlag = 1u << 2;
// Camera sprites of the overriding modes are marked by their frame word.
constexpr std::uint16_t OverridingFrameWord = 1;
// Subtracting this turns an overriding camera mode into the plain mode of the same kind, so later
// code has one eye mode and one target mode to tell apart.
constexpr std::uint32_t OverridingModeStep = 0x4000;
// The bundle record's cell area and palette place.
constexpr std::int16_t BundleCellAreaX = 896;
constexpr std::int16_t BundleCellAreaY = 256;
constexpr std::int16_t BundlePaletteX = 0;
constexpr std::int16_t BundlePaletteY = 500;
constexpr std::uint64_t EffectSetNumberOffset = 20;
// A part record: its entry table's offset at 0, the entry count at 4, the converted flag (bit 7) at 25;
// each entry holds three 16-bit values at 0, 2 and 4 in 8 bytes.
constexpr std::uint64_t PartCountOffset = 4;
constexpr std::uint64_t PartFlagOffset = 25;
constexpr std::uint8_t PartsConverted = 0x80;
constexpr std::uint64_t PartEntrySize = 8;
constexpr std::int32_t PartScale = 8;
// Host point kinds.
constexpr std::int32_t PointTargetMean = 2;
constexpr std::int32_t PointTargetMeanWithSprite = 4;
constexpr std::int32_t PointRunStatus = 5;
constexpr std::int32_t PointCameraEye = 6;
constexpr std::int32_t PointCameraTarget = 7;
constexpr std::int32_t PointScreenCorner = 23;
constexpr std::int32_t PointHome = 38;

// Appends without clearing, so the caller empties the pool first, as Reset does. The tasks keep a
// link to the owner and must not outlive it.
template <class TTask>
void FillPool(std::vector<std::unique_ptr<TTask>>& pool, std::size_t count, FBattleSpriteActors& owner)
{
    for (std::size_t i = 0; i < count; ++i)
        pool.push_back(std::make_unique<TTask>(owner));
}

// The result wraps to 16 bits: a whole part of 40000 comes back as -25536.
std::int16_t WholeUnits(std::int32_t fixed) noexcept
{
    return Wrap16(FixedIntegerPart(fixed));
}

FLongVector FixedPosition(const FSprite& sprite) noexcept
{
    return {sprite.X, sprite.Y, sprite.Z};
}

// The fraction bits become zero, so a sprite placed this way loses any part of a unit it had
// moved. A whole coordinate of 5 is stored as 327680.
void PlaceAtWhole(FSprite& sprite, std::int32_t x, std::int32_t y, std::int32_t z) noexcept
{
    sprite.X = ShiftLeft32(x, 16);
    sprite.Y = ShiftLeft32(y, 16);
    sprite.Z = ShiftLeft32(z, 16);
}

// The actor slot number in the sprite's words: its low two bits in bits 30-31 of the state word, the
// others in bits 0-1 of the control word.
void SetActorSlot(FSprite& sprite, std::uint32_t slot) noexcept
{
    // Slot 6 is binary 0110: its low bits 2 go to the state word and its high bits 1 to the
    // control word, and ActorSlotOf reads back 1 * 4 + 2 = 6. Four bits hold slots 0-15. Code that
    // assigns either word as a whole wipes the slot, so this has to run after such an assignment.
    sprite.StepFlags = (sprite.StepFlags & 0x3FFFFFFFu) | ((slot & 3) << 30);
    sprite.AnimFlags = (sprite.AnimFlags & ~3u) | ((slot >> 2) & 3);
}

bool IsActorSlot(std::int32_t slot) noexcept
{
    return slot >= 0 && static_cast<std::size_t>(slot) < ActorSlotCount;
}

// Stores the low byte first and checks no bounds: ConvertPartRecords proves that the whole range
// lies in the file before it calls this.
void WriteU16(FBytes& bytes, std::uint64_t position, std::uint16_t value) noexcept
{
    bytes[static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(value);
    bytes[static_cast<std::size_t>(position + 1)] = static_cast<std::uint8_t>(value >> 8);
}
// A stepper's passes of a tick: two for a sprite that steps twice.
int StepPasses(const FSprite& sprite) noexcept
{
    // The steppers ask for this in their loop condition, so a program that sets or clears the flag
    // in the first pass changes the number of passes in the same tick.
    return (sprite.AnimFlags & SpriteAnimFlags::StepTwice) != 0 ? 2 : 1;
}

// One pass: the wait counted down (the program run when it ends) and the speeds applied; false once the
// sprite has left the engine on the way.
bool WaitAndMove(FSpriteEngine& engine, FSprite& sprite, const FSpriteHandle& self)
{
    // The program run here may release the sprite itself. After this call the handle has to be
    // asked before the sprite is touched again.
    engine.AdvanceWait(sprite);
    if (!self)
        return false;
    engine.ApplyVelocity(sprite);
    return static_cast<bool>(self);
}

} // namespace

FBattleSpriteActors::FBattleSpriteActors() = default;

// The host test makes this do nothing after Stop, which clears the host, or when the engine serves
// another host.
FBattleSpriteActors::~FBattleSpriteActors()
{
    // The engine outlives the actors in the show; its sprites must not keep steppers that go with them.
    // The camera may be gone already (the show's state destroys it first), so only the engine is touched.
    if (Engine != nullptr && Engine->Host == this)
    {
        // Both pointers are cleared on all entries before ReleaseAll, so that no release reaches
        // ReleaseCamera, which would write to the camera.
        for (std::size_t i = 0; i < Engine->EntryCount(); ++i)
            if (FSprite* sprite = Engine->EntryAt(i).Sprite.get())
                sprite->Stepper = sprite->ReleaseHook = nullptr;
        Engine->ReleaseAll();
        Engine->Host = nullptr;
    }
}

// Keeps plain addresses and takes no ownership. Reset uses the engine and the camera without a
// null test, so this has to be called before it.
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

// Reset makes one stepper for each kind and the sprites of a kind share it, so anything that
// belongs to a single sprite must be kept in the sprite and not here.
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

// Runs as the sprite's release hook. The sprite may be gone when this returns, so callers must not
// use it afterwards without a handle.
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
    // The freeze holds the wait, the program and the movement of plain sprites. The slot follower,
    // camera and orbit steps do not test it.
    if (Owner->Freeze != 0)
        return;
    FSpriteEngine& engine = *Owner->Engine;
    // The handle is taken before the first pass because it is what tells, after a program has run,
    // whether the sprite still exists. On false the method returns at once, before the loop
    // condition would read the sprite again.
    const FSpriteHandle self = &sprite;
    for (int pass = 0; pass < StepPasses(sprite); ++pass)
        if (!WaitAndMove(engine, sprite, self))
            return;
}

void FActorStepper::ReleasePlain(FSprite& sprite)
{
    FSpriteEngine& engine = *Owner->Engine;
    // The slots, the performer handles and the target list let go of the sprite first, so that
    // releases caused by its group no longer find it there.
    Owner->ForgetSprite(sprite);
    const FSpriteHandle self = &sprite;
    engine.ReleaseGroup(sprite);
    // The group release may already have taken the sprite with it; only a sprite still alive is
    // removed here.
    if (self)
        engine.Forget(sprite);
}

void FActorStepper::StepSlotFollower(FSprite& sprite)
{
    FLongVector place;
    // Without services, or without a position for the slot, the whole step is skipped: the wait
    // and the program stand still too, and the sprite stays where it was.
    if (Owner->Services == nullptr ||
        !Owner->Services->ObjectPosition(static_cast<std::int32_t>(FBattleSpriteActors::ActorSlotOf(sprite)),
                                         place))
        return;
    FSpriteEngine& engine = *Owner->Engine;
    const FSpriteHandle self = &sprite;
    // A wait of zero counts as a finished program, and clearing the program position makes the
    // loop below run no pass.
    if (sprite.Wait == 0)
        sprite.Pc = 0;
    // The program position is tested before each pass, so a program that ends in the first pass
    // gets no second one.
    for (int pass = 0; pass < StepPasses(sprite) && sprite.Pc != 0; ++pass)
        if (!WaitAndMove(engine, sprite, self))
            return;
    // The object's place has the last word: whatever the passes moved the sprite by is overwritten
    // here, and the sprite follows its object even when no program runs.
    PlaceAtWhole(sprite, place.X, place.Y, place.Z);
}

void FActorStepper::ReleaseSlotFollower(FSprite& sprite)
{
    // Unlike the release of a plain sprite, this one does not release the sprite's group.
    Owner->ForgetSprite(sprite);
    Owner->Engine->Forget(sprite);
}

void FActorStepper::StepCamera(FSprite& sprite)
{
    FSpriteEngine& engine = *Owner->Engine;
    FBattleCamera& camera = *Owner->Camera;
    const FSpriteHandle self = &sprite;
    for (int pass = 0; pass < StepPasses(sprite); ++pass)
    {
        if (!WaitAndMove(engine, sprite, self))
            return;
        // Testing for the eye mode alone is enough, because HostCameraSprite has already reduced
        // the overriding modes to the plain ones. The camera point is written in each pass.
        const bool eye = (sprite.BuildFlags & ActorSpriteMode::Mask) == ActorSpriteMode::Eye;
        (eye ? camera.EyePoint : camera.TargetPoint) = FixedPosition(sprite);
    }
    // The end of the program ends the camera sprite. One that HostCameraSprite turned away has its
    // program position cleared and leaves by this same path.
    if (sprite.Pc == 0)
        engine.Release(sprite);
}

void FActorStepper::ReleaseCamera(FSprite& sprite)
{
    FBattleSpriteActors& actors = *Owner;
    FSpriteEngine& engine = *actors.Engine;
    FBattleCamera& camera = *actors.Camera;
    // A sprite that was turned away holds neither slot, so it restores no goal, but it is still
    // counted down below.
    for (std::size_t slot = 0; slot < actors.CameraSprites.size(); ++slot)
    {
        if (actors.CameraSprites[slot] != &sprite)
            continue;
        actors.CameraSprites[slot].Reset();
        // A locked camera keeps its present goals; the slot is freed all the same.
        if (camera.Lock == 0)
            (slot == 0 ? camera.EyeGoal : camera.TargetGoal) = actors.SavedGoals[slot];
    }
    const FSpriteHandle self = &sprite;
    if (sprite.AnimFlags & SpriteAnimFlags::ReleaseGroup)
        engine.ReleaseGroup(sprite);
    if (self)
        engine.Forget(sprite);
    // HostCameraSprite counts the sprites it turns away as well, so the count goes down here
    // whether or not a slot was held. When the last one leaves, the camera goes back to the mode
    // in its automatic flag.
    actors.CameraSpriteCount = Sub32(actors.CameraSpriteCount, 1);
    if (actors.CameraSpriteCount == 0)
        camera.SetMode(camera.AutoFlag);
}

void FActorStepper::StepOrbit(FSprite& sprite)
{
    FSpriteEngine& engine = *Owner->Engine;
    const FSpriteHandle self = &sprite;
    // The velocity is not applied for this kind: the three speed fields serve as the radius and
    // two angles of the orbit, which the program can change.
    engine.AdvanceWait(sprite);
    if (!self)
        return;
    // A SpeedX of 819200 gives a radius of 100, and a size factor of 512 halves that to 50. A size
    // factor of 0 means no scaling, not a radius of zero.
    std::int32_t radius = ConsoleDivide(sprite.SpeedX, 8192);
    if (sprite.SizeFactor != 0)
        radius = ConsoleDivide(Mul32(radius, sprite.SizeFactor), 1024);
    const FShortVector angles{0, Wrap16(ConsoleDivide(sprite.SpeedY, 8192)),
                              Wrap16(ConsoleDivide(sprite.SpeedZ, 8192))};
    // The arm lies along X and is then rotated. The angle about X is fixed at 0, since SpeedY and
    // SpeedZ supply the other two.
    const FLongVector arm = ApplyMatrixToLongVector(MakeRotationMatrixXyz(angles), FLongVector{radius, 0, 0});
    // The first three words of the sprite are the centre of the orbit in whole units. The place is
    // worked out anew from them in each step, so no rounding error builds up.
    PlaceAtWhole(sprite, Add32(sprite.Words[0], arm.X), Add32(sprite.Words[1], arm.Y),
                 Add32(sprite.Words[2], arm.Z));
    if (sprite.Pc == 0)
        engine.Release(sprite);
}

void FActorStepper::StepShowManaged(FSprite& sprite)
{
    // The show-managed sprites are the bone sprites: placed on their bone, then stepped.
    Owner->StepBoneSprite(sprite);
}

// This and the short methods down to ModelColourChanged are what the engine calls through its host
// pointer, which Reset sets and Stop clears.
void FBattleSpriteActors::RunSpriteProgram(FSprite& sprite)
{
    RunSequence(sprite, 0);
}
void FBattleSpriteActors::UpdateFloor(FSprite& sprite)
{
    // The returned height is dropped; the call is made for the floor height and the triangle hint
    // that it stores in the sprite.
    HostFloorHeight(sprite);
}
FSequenceBinding* FBattleSpriteActors::BindingForKind(std::uint32_t kind)
{
    return HostSequenceRecord(kind);
}
void FBattleSpriteActors::SetUpSpecialSprite(FSprite& sprite, std::uint32_t)
{
    // The second argument is not used, because the camera mode is read from the sprite's build
    // flags.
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
    // True picks the battle's own sound set number, false the sprite's sound bank.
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

std::int16_t FBattleSpriteActors::HostFloorHeight(FSprite& sprite)
{
    // Without a floor nothing is found: no triangle, and the height is the sprite's own.
    FShortVector point{WholeUnits(sprite.X), WholeUnits(sprite.Y), WholeUnits(sprite.Z)};
    std::int32_t triangle = -1;
    if (Floor != nullptr)
    {
        // The hint makes the usual case cheap, as a sprite tends to stay near its last triangle.
        // The full scan runs only when the short search finds nothing.
        triangle = Floor->Locate(point, sprite.FloorHint, FloorTries).Triangle;
        if (triangle < 0)
            triangle = Floor->FindTriangle(point);
        Floor->PlaceOnTriangle(point, triangle);
    }
    // The triangle found becomes the starting point of the next search; it is -1 when there is no
    // floor.
    sprite.FloorHint = triangle;
    sprite.Floor = point.Y;
    return point.Y;
}

FSequenceBinding* FBattleSpriteActors::HostSequenceRecord(std::uint32_t kind)
{
    // Kind 5 gets the record that CreateSlotActor also links to its sprites. Any other kind gets
    // the one that LoadSpriteBundle binds.
    return kind == 5 ? &EnemyRecord : &Bundle;
}

void FBattleSpriteActors::HostCameraSprite(FSprite& sprite)
{
    // The mode the sprite was made with is kept apart from the reduced one, since the build flags
    // are changed just below.
    const std::uint32_t made = sprite.BuildFlags & ActorSpriteMode::Mask;
    std::uint32_t mode = made;
    if (made == ActorSpriteMode::OverridingEye || made == ActorSpriteMode::OverridingTarget)
    {
        // The frame word remembers that the sprite overrides, which its build flags no longer show
        // after the subtraction. A later newcomer is compared with this mark.
        sprite.FrameWord = OverridingFrameWord;
        sprite.BuildFlags -= OverridingModeStep;
        mode -= OverridingModeStep;
    }
    else if (made == ActorSpriteMode::Eye || made == ActorSpriteMode::Target)
    {
        sprite.FrameWord = 0;
    }
    else
    {
        return; // not a camera sprite
    }

    // Index 0 is the eye and index 1 the target, in the camera sprites and in the saved goals
    // alike.
    const std::size_t slot = mode == ActorSpriteMode::Eye ? 0 : 1;
    const FSpriteHandle self = &sprite;
    if (FSprite* holder = CameraSprites[slot].Get())
    {
        // An overriding holder keeps its slot against any newcomer, and a plain holder keeps it
        // against a plain one. The newcomer turned away still gets the camera stepper and is
        // counted, and with its program cleared it leaves through StepCamera.
        if (holder->FrameWord == OverridingFrameWord || sprite.FrameWord != OverridingFrameWord)
        {
            sprite.Wait = 0;
            sprite.Pc = 0;
        }
        else
        {
            // An overriding sprite takes the slot of a plain one; the holder's release restores the goal
            // saved when the slot was taken, which the newcomer keeps for its own release.
            Engine->Release(*holder);
            // Releasing the holder may release other sprites on the way, the newcomer among them.
            if (!self)
                return;
            CameraSprites[slot] = &sprite;
        }
    }
    else
    {
        // The goal is saved only when the slot was empty. On a takeover the camera may already
        // follow a sprite, and saving then would lose the goal from before the first one.
        SavedGoals[slot] = slot == 0 ? Camera->EyeGoal : Camera->TargetGoal;
        CameraSprites[slot] = &sprite;
    }
    // This comes after the release of a former holder, which may have brought the count to zero
    // and switched the camera back to its automatic mode. The mode set below then puts the fixed
    // goals in force again.
    CameraSpriteCount = Add32(CameraSpriteCount, 1);
    sprite.MoveDirection = sprite.FacingMirrored() ? MirroredDirection : std::int16_t{0};
    SetStepper(sprite, EActorStepperKind::Camera);
    Camera->SetMode(BattleCameraMode::FixedGoals);
    const FLongVector& point = made == ActorSpriteMode::Target ? Camera->TargetPoint : Camera->EyePoint;
    sprite.X = point.X;
    sprite.Y = point.Y;
    sprite.Z = point.Z;
}

std::optional<FShortVector> FBattleSpriteActors::HostAnchorPoint(std::int32_t kind, FSprite& sprite)
{
    switch (kind)
    {
    case PointTargetMean:
    case PointTargetMeanWithSprite:
    {
        // With targets at X 10 and 20 the mean is 15; with the sprite itself at 60 added it is 90
        // / 3 = 30. The list is read up to its first empty handle.
        std::int32_t count = 0;
        FLongVector sum;
        const auto add = [&](const FSprite& s)
        {
            sum.X = Add32(sum.X, FixedIntegerPart(s.X));
            sum.Y = Add32(sum.Y, FixedIntegerPart(s.Y));
            sum.Z = Add32(sum.Z, FixedIntegerPart(s.Z));
            ++count;
        };
        for (const FSpriteHandle& target : Targets)
        {
            const FSprite* s = target.Get();
            if (s == nullptr)
                break;
            add(*s);
        }
        // Counting the sprite itself means that this kind has at least one point to divide by.
        if (kind == PointTargetMeanWithSprite)
            add(sprite);
        // A mean over none divides by zero as the console does.
        return FShortVector{Wrap16(ConsoleDivide(sum.X, count)), Wrap16(ConsoleDivide(sum.Y, count)),
                            Wrap16(ConsoleDivide(sum.Z, count))};
    }
    case PointRunStatus:
        return RunStatus == 0 ? FShortVector{-1, -1, -1} : FShortVector{0, 0, 0};
    case PointCameraEye:
    case PointCameraTarget:
    {
        const FLongVector& point = kind == PointCameraEye ? Camera->EyePoint : Camera->TargetPoint;
        return FShortVector{WholeUnits(point.X), WholeUnits(point.Y), WholeUnits(point.Z)};
    }
    case PointScreenCorner:
    {
        if (Geometry == nullptr)
            return std::nullopt;
        const std::int32_t centreX = FixedIntegerPart(Geometry->ScreenOffsetX);
        const std::int32_t centreY = FixedIntegerPart(Geometry->ScreenOffsetY);
        // The screen offset is taken twice from a size of 320 by 224: a centre of 160, 112 gives
        // 0, 0, and a centre X of 150 gives 20. The depth is the sprite's own.
        return FShortVector{Wrap16(Sub32(320, Mul32(2, centreX))), Wrap16(Sub32(224, Mul32(2, centreY))),
                            WholeUnits(sprite.Z)};
    }
    case PointHome:
    {
        // The two words can hold slot numbers up to 15, so the number is checked against the
        // rules' slots before it is used as an index.
        const std::uint32_t slot = ActorSlotOf(sprite);
        if (Rules == nullptr || slot >= Rules->Slots.size())
            return std::nullopt;
        const FBattleSlot& home = Rules->Slots[slot];
        return FShortVector{home.PlaceX, 0, home.PlaceZ};
    }
    default:
        return std::nullopt;
    }
}

const FFixedTransform* FBattleSpriteActors::HostReferencePoint()
{
    // Null until Link has supplied a camera.
    return Camera != nullptr ? &Camera->View : nullptr;
}

std::int32_t FBattleSpriteActors::HostPlaySound(FSprite& sprite, std::int32_t effect, std::int32_t flag)
{
    // Only the low byte of the flag counts. A negative set number means that there is no set to
    // play from, and the effect number is handed back unplayed.
    const std::int32_t set = (flag & 0xFF) != 0 ? SoundSetNumber : sprite.SoundBank;
    if (set < 0)
        return effect;
    // The set goes in the upper half and the effect in the lower: set 3 with effect 5 is 196613.
    // Without services the sound is dropped, but the result is still 0.
    if (Services != nullptr)
        Services->SoundEffect(Add32(Mul32(set, 65536), effect));
    return 0;
}

FBytes* FBattleSpriteActors::HostWritableBlock(const FSpriteFile* file)
{
    // Files are matched by address, not by content, so a copy of a registered file is not
    // writable. The null test keeps a null argument from matching an empty entry.
    for (FSpriteFile* source : SpriteSources)
        if (source != nullptr && source == file)
            return &source->Bytes;
    return nullptr;
}

void FBattleSpriteActors::HostMarkInstances(FSprite& sprite)
{
    if (Services != nullptr)
        Services->MarkInstances(sprite);
}

void FBattleSpriteActors::Reset()
{
    // The engine's entries go first: a group released with them goes through the release hooks of its
    // members, which are the steppers of the battle before.
    Engine->ReleaseAll();
    // The bone sprites' entries keep the steppers of the battle before.
    BoneSprites.clear();
    // The old steppers are destroyed here, which is why the entries and the bone sprites that
    // point at them had to go first. The index equals the kind's value, and StepperKind relies on
    // that.
    for (std::size_t kind = 0; kind < Steppers.size(); ++kind)
        Steppers[kind] = std::make_unique<FActorStepper>(*this, static_cast<EActorStepperKind>(kind));
    RegisteredSprites.clear();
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
    // The pools were emptied above, so each battle starts with exactly the fixed number of tasks.
    FillPool(DistanceWatches, DistanceWatchCount, *this);
    FillPool(AnchorLinks, AnchorLinkCount, *this);
    FillPool(Trails, TrailCount, *this);
    // The battle's counters and its event sprite files (the show has destroyed those of the last battle).
    CurrentPerformance = 0;
    SignalCounter = 0;
    SecondCounter = 0;
    // Until the battle's files are entered again, HostWritableBlock finds no block and
    // ConvertPartRecords can convert nothing.
    SpriteSources.clear();
    Bundle = {};
}

void FBattleSpriteActors::Stop()
{
    // The release runs while the host is still set, because the release hooks belong to these
    // actors.
    Engine->ReleaseAll();
    Engine->Host = nullptr;
    // A listener that someone else has installed in the meantime is left in place.
    if (Camera->Listener == this)
        Camera->Listener = nullptr;
    Slots = {};
    OwnedSlots = {};
}

void FBattleSpriteActors::ReleaseCameraSprites()
{
    if (Engine == nullptr)
        return;
    // Each release goes through the camera stepper, which frees the slot and may release the other.
    const std::array<FSpriteHandle, 2> held = CameraSprites;
    // Each handle is asked just before its release, since releasing the first sprite may have
    // emptied the second handle.
    for (const FSpriteHandle& handle : held)
        if (FSprite* sprite = handle.Get())
            Engine->Release(*sprite);
}

// Makes the sprite, initialises it, starts its animation and only then gives it a stepper, a slot
// and its home place. Returns null for a bad slot, when the engine has no sprite to give, or when
// the sprite is gone by the end.
FSprite* FBattleSpriteActors::CreatePartyActor(std::int32_t slot, const FSpriteFile* file,
                                               const FActorPlacement& placement)
{
    if (!IsActorSlot(slot))
        return nullptr;
    FSprite* sprite = Engine->CreateSprite();
    if (sprite == nullptr)
        return nullptr;
    const FSpriteHandle self = sprite;
    // The initialisation resets every field: the group the engine gave the sprite is kept.
    const std::uint32_t group = sprite->MadeGroupId;
    const std::uint8_t mark = sprite->GroupMark;
    const std::uint8_t clearMark = sprite->ClearMarkOnGroupRelease;
    const std::array<std::int16_t, 4>& vram = placement.VramWords;
    Engine->InitSprite(*sprite, file, vram[0], vram[1], vram[2], vram[3], placement.PaletteNibble);
    sprite->MadeGroupId = group;
    sprite->GroupMark = mark;
    sprite->ClearMarkOnGroupRelease = clearMark;
    sprite->ReleaseFlags = (sprite->ReleaseFlags & ~SpriteReleaseFlags::DefaultAnimationMask) |
                           static_cast<std::uint8_t>(placement.NextAnimation);
    // The origin is the place used when there are no rules; with them X and Z are replaced below,
    // and Y stays 0.
    PlaceAtWhole(*sprite, 0, 0, 0);
    sprite->Leader = sprite;
    sprite->Flags |= PartyActorDrawFlag;
    sprite->MoveDirection = 0;
    sprite->Scale = sprite->ScaleX = sprite->ScaleY = sprite->ScaleZ = BattleWorldScale;
    sprite->MotionUnit = BattleWorldScale;
    sprite->FloorHint = 0;
    Engine->PlayAnimation(*sprite, placement.Animation);
    SetStepper(*sprite, EActorStepperKind::Plain);
    // The start words are the sprite's own cell area, which every later animation start hands its record.
    sprite->OwnBinding.CellAreaX = sprite->CellAreaX = placement.StartWords[0];
    sprite->OwnBinding.CellAreaY = sprite->CellAreaY = placement.StartWords[1];
    const std::size_t n = static_cast<std::size_t>(slot);
    Slots[n] = sprite;
    OwnedSlots[n] = sprite;
    // The slot number goes in after the initialisation, which would have reset the words that hold
    // it.
    SetActorSlot(*sprite, static_cast<std::uint32_t>(slot));
    if (Rules != nullptr)
    {
        const FBattleSlot& home = Rules->Slots[n];
        sprite->X = ShiftLeft32(home.PlaceX, 16);
        sprite->Z = ShiftLeft32(home.PlaceZ, 16);
    }
    const std::int16_t direction = placement.Flip != 0 ? MirroredDirection : std::int16_t{0};
    Engine->SetMoveDirection(*sprite, direction);
    Engine->SetFacing(*sprite, direction);
    // The calls since the handle was taken may have released the sprite, and the caller must not
    // get a pointer to it then.
    if (!self)
        return nullptr;
    if (Rules != nullptr && Rules->Slots[n].Hidden != 0)
        sprite->Wait = 0;
    return sprite;
}

FSprite* FBattleSpriteActors::CreateEffectSprite(const FSpriteFile* file, const FShortVector& point)
{
    // The flag is cleared just for this creation, so that the new entry does not start active, and
    // is put back before the null test so that a failed creation leaves it unchanged.
    const std::uint8_t spawning = Engine->NewEntriesActive;
    Engine->NewEntriesActive = 0;
    FSprite* sprite = Engine->CreateSprite();
    Engine->NewEntriesActive = spawning;
    if (sprite == nullptr)
        return nullptr;
    // A negative bank makes HostPlaySound play nothing from the sprite's own bank until another
    // one is set; sounds of the battle's set are still possible.
    sprite->SoundBank = -1;
    sprite->StackPointer = 16;
    sprite->UseOwnBinding();
    sprite->PrimitiveCode = EffectPrimitiveCode;
    // The whole control word is assigned, slot bits included, so CreateSlotActor enters its slot
    // number only after this method returns.
    sprite->AnimFlags = EffectControlWord;
    sprite->BuildFlags = EffectModeWord;
    sprite->HasRotation = 1;
    sprite->AnchorsPresent = 1;
    sprite->OwnFile = file;
    Engine->AttachFile(*sprite, file);
    PlaceAtWhole(*sprite, point.X, point.Y, point.Z);
    sprite->Scale = sprite->ScaleX = sprite->ScaleY = sprite->ScaleZ = BattleWorldScale;
    sprite->MotionUnit = BattleWorldScale;
    SetStepper(*sprite, EActorStepperKind::Plain);
    return sprite;
}

FSprite* FBattleSpriteActors::CreateSlotActor(std::int32_t slot, std::int16_t size)
{
    if (!IsActorSlot(slot))
        return nullptr;
    const std::size_t n = static_cast<std::size_t>(slot);
    // An actor already in the slot is returned as it is, and the size asked for is not applied to
    // it.
    if (FSprite* existing = Slots[n].Get())
        return existing;
    FShortVector home;
    // The home place serves until the first step, when StepSlotFollower takes the position from
    // the services.
    if (Rules != nullptr)
        home = {Rules->Slots[n].PlaceX, 0, Rules->Slots[n].PlaceZ};
    FSprite* sprite = CreateEffectSprite(nullptr, home);
    if (sprite == nullptr)
        return nullptr;
    sprite->Binding = FBindingLink{&EnemyRecord, FSpriteHandle(), false};
    sprite->Size = size;
    // The shift is made on the unsigned value, so no sign is carried in: 101 gives 50, and -2
    // would give 32767.
    sprite->HalfSize = static_cast<std::int16_t>(static_cast<std::uint16_t>(size) >> 1);
    Slots[n] = sprite;
    OwnedSlots[n] = sprite;
    SetActorSlot(*sprite, static_cast<std::uint32_t>(slot));
    // Replaces the plain stepper that CreateEffectSprite has just set.
    SetStepper(*sprite, EActorStepperKind::SlotFollower);
    return sprite;
}

void FBattleSpriteActors::DetachActor(std::uint32_t slot)
{
    if (slot >= ActorSlotCount)
        return;
    // The sprite is looked up before the handles are cleared, because they are the only way to it
    // here. The owned slot is asked when the visible one is empty.
    FSprite* sprite = Slots[slot].Get();
    if (sprite == nullptr)
        sprite = OwnedSlots[slot].Get();
    Slots[slot].Reset();
    OwnedSlots[slot].Reset();
    if (sprite != nullptr)
        Engine->Detach(*sprite);
}

void FBattleSpriteActors::ReleaseActorGroup(std::uint32_t slot)
{
    if (slot >= ActorSlotCount)
        return;
    // Goes by the owned slot alone. The handles are not cleared here: for plain and slot-following
    // sprites the release hook does that through ForgetSprite.
    FSprite* sprite = OwnedSlots[slot].Get();
    if (sprite == nullptr)
        return;
    const FSpriteHandle self = sprite;
    Engine->ReleaseGroup(*sprite);
    if (self)
        Engine->Release(*sprite);
}

FSprite* FBattleSpriteActors::ActorSprite(std::uint32_t slot) const
{
    return slot < ActorSlotCount ? Slots[slot].Get() : nullptr;
}

// Ends with the engine's Forget where ReleaseActorGroup ends with Release, and does not itself
// clear the slots, performers or targets.
void FBattleSpriteActors::ReleaseSprite(FSprite& sprite)
{
    const FSpriteHandle self = &sprite;
    Engine->ReleaseGroup(sprite);
    if (self)
        Engine->Forget(sprite);
}

void FBattleSpriteActors::ForgetSprite(const FSprite& sprite)
{
    // The loop does not stop at a match, so a sprite held by several owned slots leaves all of
    // them. A visible slot is cleared only together with its owned one.
    for (std::size_t slot = 0; slot < ActorSlotCount; ++slot)
        if (OwnedSlots[slot] == &sprite)
        {
            OwnedSlots[slot].Reset();
            Slots[slot].Reset();
        }
    for (FSpriteHandle* handle : {&CurrentActor, &Performer, &PendingPerformer})
        if (*handle == &sprite)
            handle->Reset();
    // The entry is emptied in place and the target count is kept, so the other targets keep their
    // index.
    for (FSpriteHandle& target : Targets)
        if (target == &sprite)
            target.Reset();
}

FActorSnapshots FBattleSpriteActors::TakeSnapshot() const
{
    // Starts zeroed, so a slot without a sprite has Present 0 and a zero position and size, though
    // its two flags from the rules are still filled in.
    FActorSnapshots snapshots{};
    for (std::size_t slot = 0; slot < ActorSlotCount; ++slot)
    {
        FActorSnapshot& snapshot = snapshots[slot];
        if (Rules != nullptr)
        {
            snapshot.Skip = Rules->Slots[slot].Hidden;
            snapshot.HasHeight = Rules->Slots[slot].GearFlag;
        }
        if (const FSprite* sprite = Slots[slot].Get())
        {
            snapshot.Present = 1;
            snapshot.Position = FixedPosition(*sprite);
            snapshot.Size = sprite->Size;
        }
    }
    return snapshots;
}

std::uint16_t FBattleSpriteActors::FrameCamera(std::int32_t mask)
{
    // The camera gets a copy taken at this moment, so later movement of the actors does not reach
    // it until the next call.
    return Camera->Focus(mask, TakeSnapshot(), *Geometry);
}

std::int32_t FBattleSpriteActors::StepperKind(const FSprite& sprite) const
{
    // The answers are 0 for no release hook, 2 for plain, 3 for a slot follower and 4 for any
    // other hook, such as that of the camera or orbit kind.
    if (sprite.ReleaseHook == nullptr)
        return 0;
    const auto is = [&](EActorStepperKind kind)
    {
        const std::unique_ptr<FActorStepper>& stepper = Steppers[static_cast<std::size_t>(kind)];
        return stepper != nullptr && sprite.ReleaseHook == stepper.get();
    };
    if (is(EActorStepperKind::Plain))
        return 2;
    if (is(EActorStepperKind::SlotFollower))
        return 3;
    return 4;
}

std::uint32_t FBattleSpriteActors::ActorSlotOf(const FSprite& sprite) noexcept
{
    // The inverse of SetActorSlot. A sprite whose slot bits are clear also reads as slot 0, so the
    // number alone does not prove that the sprite stands in that slot.
    return (sprite.AnimFlags & 3) * 4 + (sprite.StepFlags >> 30);
}

void FBattleSpriteActors::SetStepper(FSprite& sprite, EActorStepperKind kind)
{
    // The step and the release hook are set together, so that a sprite is released by the same
    // kind that steps it.
    FActorStepper* stepper = &StepperOf(kind);
    sprite.Stepper = stepper;
    sprite.ReleaseHook = stepper;
}

std::int32_t FBattleSpriteActors::LoadSpriteBundle(const FSpriteBundle& bundle)
{
    // Stays -1 when the bundle holds no effect set; with several, the number of the last one is
    // returned and kept.
    std::int32_t last = -1;
    for (std::size_t i = 0; i < bundle.Entries.size(); ++i)
    {
        const FSpriteBundleEntry& entry = bundle.Entries[i];
        switch (entry.Kind)
        {
        case 0:
            // The bundle's bank takes the place of the common bank and of the cry bank.
            CommonBankLoaded = 0;
            CryBankLoaded = 0;
            if (Services != nullptr)
                Services->LoadBundleSoundBank(bundle, entry);
            break;
        case 1:
            if (Services != nullptr)
                Services->LoadBundleEffectSet(bundle, entry);
            // The number is read from the bundle's bytes even without services. The sum is made in
            // 64 bits, so a large offset cannot wrap round: an entry at 4096 is read at 4116.
            last = ReadScriptU16(bundle.Bytes, std::uint64_t{entry.Offset} + EffectSetNumberOffset);
            EffectSetId = last;
            break;
        case 2:
        {
            // The sequence files run parallel to the entries and share their index, so an entry
            // may have no counterpart.
            const FSpriteFile* sequences = i < bundle.Sequences.size() ? bundle.Sequences[i] : nullptr;
            if (sequences == nullptr)
            {
                // The fault ends the loading here: entries after this one are not loaded, and
                // those before it stay loaded.
                ReportFault(ActorFault::BundleSequence);
                return last;
            }
            Engine->BindSequence(Bundle, sequences, BundleCellAreaX, BundleCellAreaY, BundlePaletteX,
                                 BundlePaletteY);
            break;
        }
        default:
            break;
        }
    }
    return last;
}

void FBattleSpriteActors::ShowPerformanceNumbers()
{
    // With a current performance its pending numbers go to the number pop-ups (none in a bare rig); without
    // one the command faults.
    if (CurrentPerformance < 1)
    {
        ReportFault(ActorFault::Numbers);
        return;
    }
    // The record is null without rules or when the number is past the last record. Then nothing is
    // shown and no fault is raised.
    FPerformanceRecord* record = CurrentPerformanceRecord();
    if (Popups != nullptr && record != nullptr)
        Popups->ShowRecordNumbers(*record, LiveSprites(Slots), CurrentActor.Get());
}
FPerformanceRecord* FBattleSpriteActors::CurrentPerformanceRecord() const noexcept
{
    // Performances are numbered from 1, so that 0 can mean none: number 1 is the record at index
    // 0.
    if (Rules == nullptr || CurrentPerformance < 1 ||
        CurrentPerformance > static_cast<std::int32_t>(PerformanceRecordCount))
        return nullptr;
    return &Rules->Performances[static_cast<std::size_t>(CurrentPerformance - 1)];
}

void FBattleSpriteActors::ReportFault(std::uint32_t value)
{
    Engine->SetFault(SpriteFault::Unsupported, value);
}

void FBattleSpriteActors::NextTarget(FSprite& sprite)
{
    // The count is held to the list's capacity, so a value out of range cannot lead past its end.
    const std::int32_t count = std::clamp<std::int32_t>(TargetCount, 0, ActorTargetCapacity);
    const std::int32_t index = TargetListIndex(sprite);
    // With targets A, B and C, a sprite without a listed target gets A, one on A gets B, and one
    // on C loses its link, so the next call begins at A again. TargetListIndex returns the
    // unclamped count for not found, which may be negative or too large; hence both tests.
    if (index < 0 || index >= count)
        sprite.Link = Targets[0];
    else if (index + 1 < count)
        sprite.Link = Targets[static_cast<std::size_t>(index + 1)];
    else
        sprite.Link.Reset();
}

std::int32_t FBattleSpriteActors::TargetListIndex(const FSprite& sprite) const
{
    const std::int32_t count = std::clamp<std::int32_t>(TargetCount, 0, ActorTargetCapacity);
    // A sprite without a target is in no entry, not even in one whose sprite has gone.
    const FSprite* target = sprite.Link.Get();
    // The target count stands for not found, here and at the end.
    if (target == nullptr)
        return TargetCount;
    for (std::int32_t i = 0; i < count; ++i)
        if (Targets[static_cast<std::size_t>(i)] == target)
            return i;
    return TargetCount;
}

bool FBattleSpriteActors::ConvertPartRecords(const FSpriteFile* span, std::uint32_t position)
{
    const std::uint64_t flag = std::uint64_t{position} + PartFlagOffset;
    // The flag makes the conversion happen once: a second run would multiply the values by 8
    // again.
    if (span != nullptr && (span->U8(flag) & PartsConverted) != 0)
        return true;
    FSpriteFile* source = nullptr;
    // The span itself is read-only. Writing goes through the matching entry of the battle's sprite
    // files, and a file not among them cannot be converted.
    for (FSpriteFile* candidate : SpriteSources)
        if (candidate != nullptr && candidate == span)
            source = candidate;
    if (source == nullptr)
    {
        ReportFault(ActorFault::PartRecords);
        return false;
    }
    // The flag byte and every entry's three values must lie in the file: nothing is written otherwise.
    const std::uint64_t start = std::uint64_t{position} + source->U32(position);
    const std::uint32_t count = source->U32(std::uint64_t{position} + PartCountOffset);
    // The last entry needs only its three values, not its full 8 bytes. With the record at 100, a
    // table offset of 32 and 3 entries, the table starts at 132 and the end is 132 + 16 + 6 = 154.
    const std::uint64_t end = count == 0 ? start : start + PartEntrySize * (count - 1) + 6;
    if (!source->Holds(flag) || end > source->Size())
    {
        // The fault carries the position of the byte that is out of reach: the flag's when that is
        // missing, else the last one the entries need.
        Engine->SetFault(SpriteFault::ReadOutside,
                         static_cast<std::uint32_t>(source->Holds(flag) ? end - 1 : flag));
        return false;
    }
    FBytes& bytes = source->Bytes;
    // A record with no entries is marked as well, so the next call returns at the first test.
    bytes[static_cast<std::size_t>(flag)] |= PartsConverted;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint64_t entry = start + PartEntrySize * i;
        // The three values are scaled in place, 12 becoming 96; the last two bytes of the entry
        // stay as they are.
        for (std::uint64_t value = entry; value < entry + 6; value += 2)
            WriteU16(bytes, value, static_cast<std::uint16_t>(Mul16(source->U16(value), PartScale)));
    }
    return true;
}

} // namespace Varnoth
