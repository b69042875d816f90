// The sprite engine's entries: sprite creation, tasks, groups, release, the tick, faults and the random
// generator.

#include "core/graphics/SpriteEngine.h"

#include "core/graphics/SpriteEngineDetail.h"

#include <algorithm>
#include <utility>

namespace Varnoth
{

using namespace SpriteDetail;

// Keeps the list of sprite and task entries, steps it once a tick, and handles making, releasing
// and reusing sprites. New entries take index 0, and every insertion or removal during a tick
// corrects TickIndex, so callbacks may change the list while Tick walks it. Release passes to a
// sprite's hook or to DefaultRelease, which releases its group and then gives the object up
// through ForgetFrom. Freed objects wait in FreeSprites until CreateChild takes them again, while
// detached ones wait in DeferredSprites until ReleaseAll. The first fault stays recorded until it
// is cleared.
FSpriteEngine::~FSpriteEngine() = default;

// Appends to Slots, which is index 0 because EntryAt counts from the back. Any FSpriteEntry
// reference held across this call may dangle, since the vector can reallocate.
void FSpriteEngine::InsertEntryFront(FSpriteEntry entry)
{
    if (entry.Active)
        ++ActiveEntries;
    Slots.push_back(std::move(entry));
    // Every existing entry moved up by one. If entry 2 is being stepped, TickIndex is 3; after a
    // spawn it is 4, where the old entry 3 now stands. The new entry waits for the next tick.
    if (Ticking)
        ++TickIndex;
}

// Removes the entry and hands its sprite to the caller, null for a task entry. Live is unchanged,
// because the object still exists.
std::unique_ptr<FSprite> FSpriteEngine::TakeEntryAt(std::size_t index)
{
    FSpriteEntry& entry = EntryAt(index);
    if (entry.Active)
        --ActiveEntries;
    std::unique_ptr<FSprite> object = std::move(entry.Sprite);
    // Turns the tick index into a vector position: with 5 slots, index 0 is position 4, the last
    // one.
    Slots.erase(Slots.begin() + static_cast<std::ptrdiff_t>(Slots.size() - 1 - index));
    // The entry being stepped has index TickIndex - 1, so removing it counts here too and the
    // entry after it is still stepped.
    if (Ticking && index < TickIndex)
        --TickIndex;
    return object;
}

// Frees a sprite entry's object for reuse. A task entry is only dropped: its task belongs to
// someone else and is not told.
void FSpriteEngine::RemoveEntryAt(std::size_t index)
{
    if (std::unique_ptr<FSprite> object = TakeEntryAt(index))
        FreeObject(std::move(object));
}

std::optional<std::size_t> FSpriteEngine::FindSpriteEntry(const FSprite& sprite) const
{
    for (std::size_t i = 0; i < Slots.size(); ++i)
        if (EntryAt(i).Sprite.get() == &sprite)
            return i;
    return std::nullopt;
}

void FSpriteEngine::FreeObject(std::unique_ptr<FSprite> object)
{
    // Every link to the object's life ends here, so a later spawn that reuses it is a sprite of its own.
    object->EndLife();
    --Live;
    FreeSprites.push_back(std::move(object));
}

// Live also counts detached sprites, which hold their place under the bound until ReleaseAll frees
// them. On reaching the bound this records fault 1 with value 224.
bool FSpriteEngine::HasMadeTooMany()
{
    if (Live < MaxLiveSprites)
        return false;
    // Sprites that spawn more of themselves every tick would otherwise grow without end.
    SetFault(SpriteFault::Unsupported, SpriteFaultValue::Spawn);
    return true;
}

FSprite* FSpriteEngine::CreateSprite()
{
    return CreateChild(nullptr);
}

// Returns null, with the fault set, when the bound is reached. The engine owns the result, so the
// pointer holds only until the sprite is released.
FSprite* FSpriteEngine::CreateChild(FSprite* spawner)
{
    if (HasMadeTooMany())
        return nullptr;
    std::unique_ptr<FSprite> object;
    if (!FreeSprites.empty())
    {
        object = std::move(FreeSprites.back());
        FreeSprites.pop_back();
    }
    else
    {
        object = std::make_unique<FSprite>();
    }
    FSprite* sprite = object.get();
    // A reused object still carries its last life's fields, so the reset must come before any
    // field is set.
    sprite->ResetFields();
    sprite->GroupMark = 1;
    sprite->ClearMarkOnGroupRelease = 1;
    sprite->Spawner = spawner;
    // Ids advance by two per sprite. The counter itself runs on, and the mask keeps only the bits
    // that a group id may use in OwnerGroup.
    sprite->MadeGroupId = NextGroupId & SpriteOwnerGroup::GroupMask;
    NextGroupId += 2;
    sprite->OwnerGroup = spawner != nullptr ? spawner->GroupId() : 0;
    ++Live;
    FSpriteEntry entry;
    entry.Sprite = std::move(object);
    entry.Active = NewEntriesActive;
    InsertEntryFront(std::move(entry));
    sprite->Leader = sprite;
    return sprite;
}

// The task must outlive its entry, as only its address is kept. A null owner gives group 0.
void FSpriteEngine::AddTask(ISpriteTask& task, FSprite* owner)
{
    FSpriteEntry entry;
    entry.Task = &task;
    entry.Active = NewEntriesActive;
    entry.Owner = owner;
    // Copied now rather than looked up later: ReleaseGroup matches this task only while the
    // owner's group id is still this value.
    entry.Group = owner != nullptr ? owner->GroupId() : 0;
    InsertEntryFront(std::move(entry));
}

bool FSpriteEngine::HasTask(const ISpriteTask& task) const
{
    return std::any_of(Slots.begin(), Slots.end(),
                       [&](const FSpriteEntry& entry) { return entry.Task == &task; });
}

// Changes the Active mark and its count only. The entry stays in the list, and Tick does not look
// at Active.
void FSpriteEngine::DeactivateTask(const ISpriteTask& task)
{
    // The test of entry.Active keeps a second call from lowering the count twice.
    for (FSpriteEntry& entry : Slots)
        if (entry.Task == &task && entry.Active)
        {
            entry.Active = 0;
            --ActiveEntries;
        }
}

// Removes the first match in tick order without calling the task's Release. When nothing matches,
// the result is the entry count.
std::size_t FSpriteEngine::RemoveTask(const ISpriteTask& task)
{
    for (std::size_t i = 0; i < Slots.size(); ++i)
        if (EntryAt(i).Task == &task)
        {
            RemoveEntryAt(i);
            return i;
        }
    return Slots.size();
}

// True when the sprite's task may be reached; otherwise records fault 9 with the value and returns
// false, so the caller can stop.
bool FSpriteEngine::GuardTaskAccess(FSprite& sprite, std::uint32_t value)
{
    if (sprite.TaskDetached == 0)
        return true;
    SetFault(SpriteFault::TaskDetached, value);
    return false;
}

// Searches from index 0, so the newest matching child wins. A child matches only if it carries the
// Spawned bit and the spawner's present group id.
FSprite* FSpriteEngine::FindSpawnedChild(FSprite& spawner, const FSequenceBinding* binding, std::int32_t tag)
{
    const std::uint32_t group = spawner.GroupId();
    for (std::size_t i = 0; i < Slots.size(); ++i)
    {
        FSprite* child = EntryAt(i).Sprite.get();
        if (child != nullptr && child->Spawner == &spawner &&
            (child->OwnerGroup & SpriteOwnerGroup::Spawned) &&
            (child->OwnerGroup & SpriteOwnerGroup::GroupMask) == group && child->Binding.Get() == binding &&
            child->AnimationNumber() == tag)
            return child;
    }
    return nullptr;
}

// A hook replaces the default release entirely, so the sprite may still be in its entry
// afterwards.
void FSpriteEngine::Release(FSprite& sprite)
{
    if (sprite.ReleaseHook != nullptr)
        sprite.ReleaseHook->Release(sprite);
    else
        DefaultRelease(sprite);
}

void FSpriteEngine::DefaultRelease(FSprite& sprite)
{
    // The group goes first, while the sprite and its group id are still there to match members
    // against.
    if (sprite.AnimFlags & SpriteAnimFlags::ReleaseGroup)
        ReleaseGroup(sprite);
    // Spawned children that outlived the group release stay in the list but lose their Parent
    // link.
    if (sprite.ReleaseFlags & SpriteReleaseFlags::HasSpawned)
    {
        const std::uint32_t group = sprite.GroupId();
        for (FSpriteEntry& entry : Slots)
        {
            FSprite* child = entry.Sprite.get();
            if (child != nullptr && child->Spawner == &sprite &&
                (child->OwnerGroup & SpriteOwnerGroup::Spawned) &&
                (child->OwnerGroup & SpriteOwnerGroup::GroupMask) == group)
                child->Parent.Reset();
        }
    }
    ForgetFrom(sprite);
}

// Gives the sprite up without its hook, without releasing its group and without touching its
// children's Parent links.
void FSpriteEngine::Forget(FSprite& sprite)
{
    ForgetFrom(sprite);
}

void FSpriteEngine::ForgetFrom(FSprite& sprite)
{
    Unqueue(sprite);
    if (const std::optional<std::size_t> index = FindSpriteEntry(sprite))
        RemoveEntryAt(*index); // frees the object, which ends every link to it
    else
        sprite.EndLife(); // an owner's sprite (or a detached one): its links end, the object stays
}

// Takes the sprite out of the tick but keeps the object alive. A sprite without an entry only
// leaves the rebuild queue.
void FSpriteEngine::Detach(FSprite& sprite)
{
    Unqueue(sprite);
    const std::optional<std::size_t> index = FindSpriteEntry(sprite);
    if (!index)
        return;
    // Links to a detached sprite stay valid until ReleaseAll frees it.
    DeferredSprites.push_back(TakeEntryAt(*index));
}

// Releases members in tick order. A release can run hooks that add or remove entries, so the walk
// remembers the next entry by identity and looks up its index again. If that entry has gone too,
// endWhenNextGone either stops the walk or resumes it at the old index.
template <class TMember> void FSpriteEngine::WalkAndRelease(const TMember& isMember, bool endWhenNextGone)
{
    std::size_t index = 0;
    while (index < Slots.size())
    {
        FSpriteEntry& entry = EntryAt(index);
        if (!isMember(entry))
        {
            ++index;
            continue;
        }
        // The entry after the member, found again after the release (which may remove others too).
        const bool hasNext = index + 1 < Slots.size();
        // A handle rather than a pointer: it reads null once the next sprite is freed, even if its
        // object is reused.
        FSpriteHandle nextSprite;
        ISpriteTask* nextTask = nullptr;
        if (hasNext)
        {
            const FSpriteEntry& next = EntryAt(index + 1);
            if (next.Sprite)
                nextSprite = next.Sprite.get();
            else
                nextTask = next.Task;
        }
        FSpriteHandle memberSprite;
        ISpriteTask* memberTask = nullptr;
        if (entry.Sprite)
        {
            memberSprite = entry.Sprite.get();
            Release(*entry.Sprite);
        }
        else
        {
            memberTask = entry.Task;
            // The entry goes before the task hears of it, so the task's Release finds the list
            // already without it. The pointer is copied first because the removal destroys the
            // entry.
            RemoveEntryAt(index);
            if (memberTask != nullptr)
                memberTask->Release();
        }
        if (!hasNext)
            return;
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < Slots.size() && !found; ++i)
        {
            const FSpriteEntry& candidate = EntryAt(i);
            if (nextSprite.Get() != nullptr ? candidate.Sprite.get() == nextSprite.Get()
                                            : (!candidate.Sprite && candidate.Task == nextTask))
                found = i;
        }
        if (found)
        {
            index = *found;
            continue;
        }
        if (endWhenNextGone)
            return;
        // Back at the member's old index; past it when a release hook kept the member in its entry.
        if (index < Slots.size())
        {
            const FSpriteEntry& at = EntryAt(index);
            const bool stillThere = memberSprite.Get() != nullptr ? at.Sprite.get() == memberSprite.Get()
                                                                  : (!at.Sprite && at.Task == memberTask);
            if (stillThere)
                ++index;
        }
    }
}

// Releases the sprites and tasks that this sprite owns under its present group id, but not the
// sprite itself. Children marked KeptFromGroupRelease stay.
void FSpriteEngine::ReleaseGroup(FSprite& sprite)
{
    if (FSprite* leader = sprite.Leader.Get(); leader != nullptr && leader->ClearMarkOnGroupRelease)
        leader->GroupMark = 0;
    const std::uint32_t group = sprite.GroupId();
    const FSprite* self = &sprite;
    WalkAndRelease(
        [self, group](const FSpriteEntry& entry)
        {
            if (entry.Sprite)
                return entry.Sprite->Spawner == self &&
                       (entry.Sprite->OwnerGroup & SpriteOwnerGroup::KeptFromGroupRelease) == 0 &&
                       (entry.Sprite->OwnerGroup & SpriteOwnerGroup::GroupMask) == group;
            return entry.Owner == self && entry.Group == group;
        },
        false);
}

// Without a tag, children playing any animation match. Task entries never do.
void FSpriteEngine::ReleaseSourceChildren(FSprite& spawner, const FSequenceBinding* binding,
                                          std::optional<std::int32_t> tag)
{
    const std::uint32_t group = spawner.GroupId();
    const FSprite* self = &spawner;
    WalkAndRelease(
        [self, group, binding, tag](const FSpriteEntry& entry)
        {
            const FSprite* child = entry.Sprite.get();
            return child != nullptr && child->Spawner == self &&
                   (child->OwnerGroup & SpriteOwnerGroup::Spawned) &&
                   (child->OwnerGroup & SpriteOwnerGroup::GroupMask) == group &&
                   child->Binding.Get() == binding && (!tag || child->AnimationNumber() == *tag);
        },
        true);
}

// Empties the list from the front, then frees the detached sprites. A task entry reached here is
// dropped without its Release being called.
void FSpriteEngine::ReleaseAll()
{
    while (!Slots.empty())
    {
        FSprite* sprite = EntryAt(0).Sprite.get();
        if (sprite == nullptr)
        {
            RemoveEntryAt(0);
            continue;
        }
        // Called directly, so this sprite's own hook cannot keep it. Members of its group still go
        // through Release and their hooks.
        DefaultRelease(*sprite);
        // Whatever the release did, the first entry goes: the loop always ends.
        if (!Slots.empty() && EntryAt(0).Sprite.get() == sprite)
            RemoveEntryAt(0);
    }
    for (std::unique_ptr<FSprite>& object : DeferredSprites)
        FreeObject(std::move(object));
    DeferredSprites.clear();
}

void FSpriteEngine::Tick()
{
    // A Wait of 3 skips three whole ticks, tasks included; the fourth runs.
    if (Wait != 0)
    {
        Wait = Sub32(Wait, 1);
        return;
    }
    Ticking = 1;
    TickIndex = 0;
    while (TickIndex < Slots.size())
    {
        const std::size_t index = static_cast<std::size_t>(TickIndex);
        // Moved on before the step, because insertions and removals during it correct TickIndex on
        // the understanding that it names the next entry.
        TickIndex = index + 1;
        FSpriteEntry& entry = EntryAt(index);
        if (FSprite* sprite = entry.Sprite.get())
        {
            // Counted before the step, since the sprite may be gone after it.
            if (sprite->Counted)
                ++CountedSprites;
            if (sprite->Stepper != nullptr)
                sprite->Stepper->Step(*sprite);
            else
                StepSprite(*sprite);
        }
        else if (entry.Task != nullptr)
        {
            entry.Task->Tick();
        }
    }
    Ticking = 0;
}

void FSpriteEngine::StepSprite(FSprite& sprite)
{
    // Hosts and listeners may release the sprite while it steps; a released sprite steps no further.
    const FSpriteHandle self = &sprite;
    for (int pass = 0; pass < 2; ++pass)
    {
        // The flag is read after the first pass, so a change made during that pass decides whether
        // there is a second.
        if (pass == 1 && (sprite.AnimFlags & SpriteAnimFlags::StepTwice) == 0)
            return;
        AdvanceWait(sprite);
        if (!self)
            return;
        ApplyVelocity(sprite);
        if (!self)
            return;
        // A Pc of 0 means the program has ended. The test follows the motion, so the sprite still
        // makes its last move.
        if (sprite.Pc == 0)
        {
            Release(sprite);
            return;
        }
    }
}

// Keeps the first fault: later ones, often its consequences, are dropped until ClearFault.
void FSpriteEngine::SetFault(std::uint8_t code, std::uint32_t value)
{
    if (FaultCode != 0)
        return;
    FaultCode = code;
    FaultValue = value;
}

// Gives no error while FaultCode is 0. The value's meaning depends on the code: reaching the
// sprite bound, for example, reads as instruction 224 not supported.
FOptionalError FSpriteEngine::DescribeFault() const
{
    const std::uint32_t v = FaultValue;
    switch (FaultCode)
    {
    case SpriteFault::Unsupported:
        return MakeError("sprite script: instruction ", v, " is not supported");
    case SpriteFault::ReadOutside:
        return MakeError("sprite script: a read at ", v, " lies outside its file");
    case SpriteFault::Stack:
        return FError("sprite script: its stack goes past its 16 bytes");
    case SpriteFault::OwnData:
        return FError("sprite script: it changes its file's own data");
    case SpriteFault::TooManyParts:
        return FError("sprite: a frame has more parts than the sprite has records for");
    case SpriteFault::AnchorsReplaced:
        return FError("sprite: its anchors were replaced by a model");
    case SpriteFault::TextureSlot:
        return MakeError("sprite: a cell takes texture slot ", v, ", past the sprite's slots");
    case SpriteFault::RestoreShort:
        return MakeError("sprite: its animation stops before the ", v, " steps it had run when it was saved");
    case SpriteFault::TaskDetached:
        return MakeError("sprite script: instruction ", v,
                         " reaches the task of a sprite that no longer names it");
    case SpriteFault::DirectionEntry:
        return MakeError("sprite: a frame is taken from a direction list at ", v, ", outside its file");
    case SpriteFault::EndlessRun:
        return MakeError("sprite script: it runs more than ", v, " commands without waiting");
    case SpriteFault::EndlessReplay:
        return MakeError("sprite script: its replay after a turn does not reach its step within ", v,
                         " commands");
    default:
        return std::nullopt;
    }
}

// Returns 0 to 32767 and advances the owner's seed, whose unsigned arithmetic wraps at 32 bits. A
// seed of 1 becomes 1103527590 and gives 16838. Without a seed the result is 0.
std::int32_t FSpriteEngine::Random()
{
    if (Seed == nullptr)
        return 0;
    *Seed = *Seed * 1103515245u + 12345u;
    return static_cast<std::int32_t>((*Seed >> 16) & 0x7FFF);
}

} // namespace Varnoth
