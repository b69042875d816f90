// The sprite actors' tasks: the distance and approach watches, anchor links, trails and the screen shatter,
// pooled engine tasks that run beside the sprites they serve; and the anchor points the trails follow.

#include "core/battleshow/BattleSpriteActors.h"

#include "core/base/ConsoleMath.h"

namespace Varnoth
{

namespace
{
// Runs small helper tasks beside the battle sprites. A Start method takes an idle task from its
// pool, enters it into the sprite engine and fills in its starting values; its Tick then does the
// work and calls End, which makes the task free for reuse. Distance watches, anchor links and
// trails keep the animation number they started under and end once the sprite plays another.
// Trails also leave their depth, length and colour mode in the owner, where TrailOf picks them up
// for the ribbon.
constexpr std::uint32_t WatchedBit = 1u << 5;       // control word: a watch runs on the sprite
constexpr std::uint32_t TrailRunningBit = 1u << 29; // state word: the trail lives while it is set
// Used when the length byte read for a trail is 0.
constexpr std::uint8_t DefaultTrailLength = 4;
// The number of the sub-command that starts the orbit, passed to the guard as the other
// sub-commands pass theirs.
constexpr std::uint32_t OrbitGuardValue = 32;

// The first free task of the pool, or a new one appended to it (the pools grow without a bound).
template <class TTask> TTask& FreeTask(std::vector<std::unique_ptr<TTask>>& pool, FBattleSpriteActors& owner)
{
    // A reused task still holds its old values, so each Start method must set the fields its Tick
    // reads. It must also enter the task before asking for another, or the same one is handed out
    // again.
    for (const std::unique_ptr<TTask>& task : pool)
        if (task->Active == 0)
            return *task;
    // The pool holds pointers, so tasks the engine already refers to stay where they are when the
    // vector grows.
    pool.push_back(std::make_unique<TTask>(owner));
    return *pool.back();
}

// Enters the task into the engine as a task of the sprite (none for null) and marks it active.
void EnterTask(FSpriteEngine& engine, FActorTask& task, FSprite* sprite)
{
    engine.AddTask(task, sprite);
    task.Active = 1;
    task.Sprite = sprite;
}

std::int32_t TagOf(const FSprite& sprite) noexcept
{
    return sprite.AnimationNumber();
}

// The run state, bits 28-29 of the state word.
std::uint32_t RunState(const FSprite& sprite) noexcept
{
    // The upper of the two bits is TrailRunningBit, so a state of 2 or 3 means the same as that
    // bit being set.
    return (sprite.StepFlags >> 28) & 3;
}

bool HasPose(const FSprite& sprite) noexcept
{
    return sprite.HasRotation != 0 && sprite.PartClass() == 1 && sprite.AnchorsPresent != 0;
}

// An anchor's offset times the sprite's scale / 4,096, x negated for a mirrored sprite.
std::array<std::int32_t, 2> ScaledAnchorOffset(const FSprite& sprite, std::uint8_t anchor) noexcept
{
    // The index is not checked here; callers must keep it within 0 to 7.
    const FSpriteAnchor& record = sprite.Anchors[anchor];
    // A scale of 4,096 is full size: an offset of 10 at scale 2,048 gives 5, or -5 when mirrored.
    std::int32_t x = ConsoleDivide(Mul32(record.Dx, sprite.Scale), 4096);
    if (sprite.FacingMirrored())
        x = Neg32(x);
    return {x, ConsoleDivide(Mul32(record.Dy, sprite.Scale), 4096)};
}

// Replaces the whole units of a 16.16 coordinate, keeping its fraction.
std::int32_t WithWhole(std::int32_t fixed, std::int32_t whole) noexcept
{
    // 5.5 (0x00058000) with the new whole 9 becomes 9.5 (0x00098000).
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(fixed) & 0xFFFFu) |
                                     static_cast<std::uint32_t>(ShiftLeft32(whole, 16)));
}
} // namespace

void FActorTask::End()
{
    // Out of the engine first, then marked free, so FreeTask cannot hand out a task that is still
    // entered.
    Owner->Engine->RemoveTask(*this);
    Active = 0;
}

void FActorDistanceWatch::Tick()
{
    FSprite* sprite = Sprite.Get();
    if (sprite == nullptr)
    {
        End();
        return;
    }
    const std::int32_t distance = FBattleSpriteActors::DistanceToTarget(*sprite);
    // Fires when the sprite starts to move away again or gets nearer than the threshold. With a
    // threshold of 20, distances of 50, 35 and 40 fire at 40, and 35 followed by 18 fires at 18;
    // an unchanged distance does not fire.
    const bool fired = distance > LastDistance || distance < Threshold;
    if (fired)
    {
        // Cuts the sprite's wait short and moves its program to the jump position. Both are
        // needed: the position alone would take effect only after the old wait had run out.
        sprite->Wait = 1;
        sprite->Pc = JumpPosition;
    }
    LastDistance = distance;
    // Also ends when the sprite's wait is over or its animation has changed, as the jump position
    // belongs to the animation that set it.
    if (fired || sprite->Wait == 0 || TagOf(*sprite) != Tag)
        End();
}

void FActorAnchorLink::Tick()
{
    FSprite* sprite = Sprite.Get();
    if (sprite == nullptr)
    {
        End();
        return;
    }
    FSprite* target = sprite->Link.Get();
    // The anchor comes from four bits and can reach 15, but only 0 to 7 are accepted. The return
    // skips End, so the link stays entered.
    if (target == nullptr || !HasPose(*sprite) || OwnAnchor > 7)
    {
        Owner->ReportFault(ActorFault::AnchorLink);
        return;
    }
    const std::array<std::int32_t, 2> own = ScaledAnchorOffset(*sprite, OwnAnchor);
    const std::int32_t anchorX = Add32(FixedIntegerPart(sprite->X), own[0]);
    const std::int32_t anchorY = Add32(FixedIntegerPart(sprite->Y), own[1]);
    if (HasPose(*target))
    {
        if (ParentAnchor > 7)
        {
            Owner->ReportFault(ActorFault::AnchorLink);
            return;
        }
        const std::array<std::int32_t, 2> parent = ScaledAnchorOffset(*target, ParentAnchor);
        // Moves the target so that its own anchor lands on the sprite's. With the sprite at 100,
        // its offset 10 and the target's offset -4, the target goes to 114. The fraction and the z
        // position stay.
        target->X = WithWhole(target->X, Sub32(anchorX, parent[0]));
        target->Y = WithWhole(target->Y, Sub32(anchorY, parent[1]));
    }
    else
    {
        // The console leaves the target's whole units at 0 here.
        target->X = WithWhole(target->X, 0);
        target->Y = WithWhole(target->Y, 0);
    }
    // Tested after the move, so the target is still placed in the tick that ends the link.
    if (TagOf(*sprite) != Tag || RunState(*sprite) <= 1)
        End();
}

void FActorTrail::Tick()
{
    FSprite* sprite = Sprite.Get();
    if (sprite == nullptr)
    {
        End();
        return;
    }
    // These owner fields are shared by the trails, so the trail ticked last decides what TrailOf
    // reads.
    Owner->TrailDepth = sprite->Depth;
    Owner->TrailLength = Length;
    Owner->TrailColourMode = ColourMode;
    Owner->CurrentTrail = this;
    // The anchors are read again only when the frame changes; if the pose is gone by then, the old
    // points stay.
    if (sprite->Frame != LastFrame)
    {
        LastFrame = sprite->Frame;
        if (const std::optional<std::array<FShortVector, 5>> points = Owner->AnchorPointsOf(*sprite))
            Points = *points;
    }
    for (std::size_t i = 1; i < Lagging.size(); ++i)
    {
        FShortVector& lag = Lagging[i];
        const FShortVector& point = Points[i];
        // Closes half the gap each tick: from 0 towards 100 it goes 50, 75, 87, 93, 96, 98, 99. It
        // then stays at 99, as half of 1 truncates to 0.
        lag.X = Add16(lag.X, ConsoleDivide(point.X - lag.X, 2));
        lag.Y = Add16(lag.Y, ConsoleDivide(point.Y - lag.Y, 2));
        lag.Z = Add16(lag.Z, ConsoleDivide(point.Z - lag.Z, 2));
    }
    // The first point follows without lag, which is why the loop starts at 1.
    Lagging[0] = Points[0];
    if (TagOf(*sprite) != Tag || (sprite->StepFlags & TrailRunningBit) == 0)
        End();
}

void FActorApproachWatch::Tick()
{
    FSprite* sprite = Sprite.Get();
    if (sprite == nullptr)
    {
        End();
        return;
    }
    const std::int32_t distance = FBattleSpriteActors::DistanceToTarget(*sprite);
    // Goes on while the sprite gets no farther away and stays at or above the minimum.
    if (distance <= LastDistance && distance >= Minimum)
    {
        LastDistance = distance;
        return;
    }
    // Ended before the new animation starts, so the watch is out of the engine by then.
    End();
    const std::int32_t next = sprite->DefaultAnimation();
    // A negative default means there is none, and animation 1 is played.
    Owner->Engine->PlayAnimation(*sprite, next < 0 ? 1 : next);
}

void FScreenEffectTask::Tick()
{
    FScreenEffectGrid::StepCellsOfTask(Cells, Owner->FrameParity);
}

void FBattleSpriteActors::StartDistanceWatch(FSprite& sprite, std::int32_t threshold,
                                             std::uint32_t jumpPosition)
{
    FActorDistanceWatch& watch = FreeTask(DistanceWatches, *this);
    EnterTask(*Engine, watch, &sprite);
    // Starting from the present distance keeps the first tick from firing on a value left by the
    // task's last use.
    watch.LastDistance = DistanceToTarget(sprite);
    watch.Threshold = threshold;
    watch.JumpPosition = jumpPosition;
    watch.Tag = TagOf(sprite);
    sprite.AnimFlags |= WatchedBit;
}

void FBattleSpriteActors::StartAnchorLink(FSprite& sprite, std::uint8_t operand)
{
    FActorAnchorLink& link = FreeTask(AnchorLinks, *this);
    EnterTask(*Engine, link, &sprite);
    // The low four bits name the sprite's anchor and the high four the target's: 0x52 gives 2 and
    // 5.
    link.OwnAnchor = operand & 0x0F;
    link.ParentAnchor = static_cast<std::uint8_t>(operand >> 4);
    link.Tag = TagOf(sprite);
    // Run once right away so that the target is in place without waiting for the next tick; the
    // link may already end here.
    link.Tick();
}

void FBattleSpriteActors::StartTrail(FSprite& sprite, std::uint8_t selector)
{
    // Read before a task is taken, so a failed read leaves the pool and the engine untouched.
    const std::optional<std::uint32_t> bytes = Engine->ReadThreeBytes(sprite, selector);
    if (!bytes)
        return;
    FActorTrail& trail = FreeTask(Trails, *this);
    EnterTask(*Engine, trail, &sprite);
    trail.LastFrame = sprite.Frame;
    trail.Selector = selector;
    trail.Tag = TagOf(sprite);
    trail.ColourMode = static_cast<std::uint8_t>(sprite.BlendMode());
    const std::uint8_t length = static_cast<std::uint8_t>(*bytes & 0xFF);
    trail.Length = length != 0 ? length : DefaultTrailLength;
    trail.Points = AnchorPointsOf(sprite).value_or(std::array<FShortVector, 5>{});
    // The lagging points start on the real ones; otherwise the trail would sweep in from old
    // values.
    trail.Lagging = trail.Points;
}

void FBattleSpriteActors::EndOwnTrail(FSprite& sprite)
{
    const std::uint32_t group = sprite.GroupId();
    for (std::size_t i = 0; i < Engine->EntryCount(); ++i)
    {
        const FSpriteEntry& entry = Engine->EntryAt(i);
        // Both owner and group must match, and only the first match is ended.
        if (TaskKindOf(entry.Task) == 3 && entry.Owner == &sprite && entry.Group == group)
        {
            // The pointer is copied first because the entry may no longer be valid after the
            // removal.
            ISpriteTask* task = entry.Task;
            Engine->RemoveTask(*task);
            task->Release();
            return;
        }
    }
}

void FBattleSpriteActors::EndAnchorLinks()
{
    for (std::size_t i = 0; i < Engine->EntryCount();)
    {
        ISpriteTask* task = Engine->EntryAt(i).Task;
        if (TaskKindOf(task) != 2)
        {
            ++i;
            continue;
        }
        Engine->RemoveTask(*task);
        task->Release();
        // Starts over because a removal may shift the entries; the index moves on only past tasks
        // that are kept.
        i = 0;
    }
}

void FBattleSpriteActors::StartScreenEffect()
{
    // Both are needed to fill the cells, so without either no task is made.
    if (Seed == nullptr || ArctangentTable == nullptr)
        return;
    ScreenEffects.push_back(std::make_unique<FScreenEffectTask>(*this));
    FScreenEffectTask& task = *ScreenEffects.back();
    EnterTask(*Engine, task, nullptr);
    FScreenEffectGrid::InitCells(task.Cells, *Seed, *ArctangentTable);
}

void FBattleSpriteActors::StartOrbit(FSprite& sprite)
{
    // Set even if the sprite has no leader or the guard refuses; only the orbit itself depends on
    // those.
    sprite.FrameWord = 1;
    FSprite* leader = sprite.Leader.Get();
    if (leader != nullptr && Engine->GuardTaskAccess(sprite, OrbitGuardValue))
        SetStepper(*leader, EActorStepperKind::Orbit);
}

std::int32_t FBattleSpriteActors::StartApproachWatch(FSprite& sprite, std::int32_t minimum)
{
    FActorApproachWatch& watch = FreeTask(ApproachWatches, *this);
    EnterTask(*Engine, watch, &sprite);
    watch.LastDistance = DistanceToTarget(sprite);
    watch.Minimum = minimum;
    watch.Tag = TagOf(sprite);
    sprite.AnimFlags |= WatchedBit;
    // Gives the caller the distance at which the approach starts.
    return watch.LastDistance;
}

// The sprite and the points come from the given trail, but depth, width, palette choice and sides
// come from the shared values of the trail ticked last. Other kinds of task give none.
std::optional<FActorRibbon> FBattleSpriteActors::TrailOf(const ISpriteTask& task)
{
    const auto* trail = dynamic_cast<const FActorTrail*>(&task);
    if (trail == nullptr)
        return std::nullopt;
    if (CurrentTrail != nullptr && CurrentTrail->Active != 0)
        if (FSprite* sprite = CurrentTrail->Sprite.Get())
            if (const std::optional<std::uint32_t> bytes =
                    Engine->ReadThreeBytes(*sprite, CurrentTrail->Selector))
                TrailSides = {static_cast<std::uint8_t>(*bytes & 0xFF),
                              static_cast<std::uint8_t>(*bytes >> 8)};
    FActorRibbon ribbon;
    ribbon.Sprite = trail->Sprite.Get();
    ribbon.Points = trail->Lagging;
    ribbon.DepthBase = TrailDepth;
    ribbon.HalfWidth = TrailLength;
    ribbon.PaletteChoice = TrailColourMode;
    ribbon.Flags = {TrailSides[0], TrailSides[1], 0};
    return ribbon;
}

std::int32_t FBattleSpriteActors::TaskKindOf(const ISpriteTask* task) noexcept
{
    // A null task passes through the casts as null and gives 0, like a task of another kind.
    if (dynamic_cast<const FActorDistanceWatch*>(task) != nullptr)
        return 1;
    if (dynamic_cast<const FActorAnchorLink*>(task) != nullptr)
        return 2;
    if (dynamic_cast<const FActorTrail*>(task) != nullptr)
        return 3;
    if (dynamic_cast<const FScreenEffectTask*>(task) != nullptr)
        return 4;
    if (dynamic_cast<const FActorApproachWatch*>(task) != nullptr)
        return 5;
    return 0;
}

std::optional<std::array<FShortVector, 5>> FBattleSpriteActors::AnchorPointsOf(const FSprite& sprite) const
{
    if (!HasPose(sprite))
        return std::nullopt;
    // The five trail points use anchors 1, 2, 3, 5 and 6.
    static constexpr std::array<std::uint8_t, 5> Records{1, 2, 3, 5, 6};
    std::array<FShortVector, 5> points{};
    for (std::size_t i = 0; i < Records.size(); ++i)
    {
        const FSpriteAnchor& record = sprite.Anchors[Records[i]];
        // Divides by 8,192, so the points lie at half the offsets that ScaledAnchorOffset gives:
        // 10 at scale 4,096 becomes 5.
        std::int32_t x = ConsoleDivide(Mul32(sprite.Scale, record.Dx), 8192);
        if (sprite.FacingMirrored())
            x = Neg32(x);
        points[i] = {Wrap16(x), Wrap16(ConsoleDivide(Mul32(sprite.Scale, record.Dy), 8192)), 0};
    }
    return points;
}

} // namespace Varnoth
