// The sprite engine's entries: tick order under insertions and removals, group ids, release of groups and
// of a source's children, links that end when a sprite is freed or reused, detached sprites, the bound on
// live sprites, the random generator and the fault texts.

#include "core/graphics/SpriteEngine.h"
#include "tests/graphics/SpriteTestSupport.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using SpriteTest::FSpriteWorld;
using SpriteTest::WithPrograms;

// Counts releases and then releases as the engine would.
class FCountingReleaseHook : public ISpriteController
{
  public:
    // Keeps a reference, so the engine must outlive the hook.
    explicit FCountingReleaseHook(FSpriteEngine& engine) : Engine(engine) {}
    int Releases = 0;
    void Step(FSprite&) override {}
    void Release(FSprite& sprite) override
    {
        // The hook stands in for the engine's own release, so it has to pass the sprite on.
        // Counting comes first because the sprite may be reused once it is released.
        ++Releases;
        Engine.DefaultRelease(sprite);
    }

  private:
    FSpriteEngine& Engine;
};

TEST(SpriteEngineTest, ATaskAddedDuringATickWaitsForTheNextTick)
{
    FSpriteEngine engine;
    Support::FCountingSpriteTask first, added;
    bool addedOnce = false;
    // The flag keeps the task from being added again on the second tick; the engine accepts the
    // same task twice and would then tick it twice.
    first.OnTick = [&]
    {
        if (!addedOnce)
            engine.AddTask(added, nullptr);
        addedOnce = true;
    };
    engine.AddTask(first, nullptr);
    engine.Tick();
    EXPECT_EQ(first.Ticks, 1);
    EXPECT_EQ(added.Ticks, 0);
    engine.Tick();
    EXPECT_EQ(first.Ticks, 2);
    EXPECT_EQ(added.Ticks, 1);
}

TEST(SpriteEngineTest, RemovalsDuringATickNeitherRepeatNorSkip)
{
    struct FCase
    {
        const char* Name;
        int Remove; // index of the task that the second task removes
        int ExpectedTicks[3];
    };
    // Removing an entry at or before the current one moves the later entries down by one. If the
    // loop did not follow that shift, the third task would miss its tick. In the last case the
    // third task is gone before its turn, so it gets none.
    const FCase cases[] = {
        {"the entry before the current one", 0, {1, 1, 1}},
        {"the current entry itself", 1, {1, 1, 1}},
        {"the entry after the current one", 2, {1, 1, 0}},
    };
    for (const FCase& c : cases)
    {
        FSpriteEngine engine;
        Support::FCountingSpriteTask tasks[3];
        for (int i = 2; i >= 0; --i)
            engine.AddTask(tasks[i], nullptr); // each goes to the front: 0, 1, 2 in tick order
        tasks[1].OnTick = [&] { engine.RemoveTask(tasks[c.Remove]); };
        engine.Tick();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(tasks[i].Ticks, c.ExpectedTicks[i]) << c.Name << ", task " << i;
        EXPECT_EQ(engine.EntryCount(), 2u) << c.Name;
    }
}

TEST(SpriteEngineTest, TheEngineWaitPausesWholeTicks)
{
    FSpriteEngine engine;
    Support::FCountingSpriteTask task;
    engine.AddTask(task, nullptr);
    // Each tick spends one unit of the wait and runs nothing else, so Wait = 2 swallows two ticks
    // and the third reaches the task.
    engine.Wait = 2;
    engine.Tick();
    engine.Tick();
    EXPECT_EQ(task.Ticks, 0);
    engine.Tick();
    EXPECT_EQ(task.Ticks, 1);
}

TEST(SpriteEngineTest, GroupIdsAdvanceByTwo)
{
    FSpriteEngine engine;
    // From an odd start, steps of two stay odd even when the id is cut to 29 bits. So no created
    // sprite gets 0, the group of a sprite without a leader.
    engine.NextGroupId = 7;
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(engine.CreateSprite()->GroupId());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{7, 9, 11}));
    EXPECT_EQ(engine.NextGroupId, 13u);

    engine.NextGroupId = 0x3FFFFFFF; // only 29 bits are kept
    EXPECT_EQ(engine.CreateSprite()->GroupId(), 0x1FFFFFFFu);
    // A sprite its owner keeps has no leader and group 0.
    FSprite kept;
    EXPECT_EQ(kept.GroupId(), 0u);
}

TEST(SpriteEngineTest, CreatedSpritesStandFirstAndRecycle)
{
    FSpriteEngine engine;
    FSprite* first = engine.CreateSprite();
    FSprite* second = engine.CreateChild(first);
    ASSERT_EQ(engine.EntryCount(), 2u);
    // New sprites go to the front of the entries, so the child stands before its spawner. It leads
    // a group of its own, while OwnerGroup ties it to the spawner's group; group release relies on
    // that tie.
    EXPECT_EQ(engine.EntryAt(0).Sprite.get(), second);
    EXPECT_EQ(second->Spawner.Get(), first);
    EXPECT_EQ(second->OwnerGroup, first->GroupId());
    EXPECT_EQ(second->Leader.Get(), second);
    EXPECT_EQ(second->GroupMark, 1);
    EXPECT_EQ(second->SoundBank, -1);
    EXPECT_EQ(second->StackPointer, 16);
    EXPECT_EQ(engine.LiveSprites(), 2);

    // A value that differs from the default makes the reset visible when the object comes back
    // from the free list.
    second->X = 99;
    engine.DefaultRelease(*second);
    EXPECT_EQ(engine.FreeSprites.size(), 1u);
    EXPECT_EQ(engine.LiveSprites(), 1);
    FSprite* reused = engine.CreateSprite();
    EXPECT_EQ(reused, second); // the same object, reset
    EXPECT_EQ(reused->X, 0);
    EXPECT_TRUE(engine.FreeSprites.empty());
}

TEST(SpriteEngineTest, ASpriteSteppingTwiceIsReleasedBeforeItsSecondStep)
{
    FSpriteWorld world(WithPrograms({{0x80}, {0x8E}}));
    world.Engine.ExtraSteps = 0;
    FCountingReleaseHook hook(world.Engine);
    FSprite* child = world.Spawn(1);
    ASSERT_NE(child, nullptr);
    // The child's first step already leads to its release, while the flag asks for a second step
    // in the same tick. The engine must notice that the sprite is gone; otherwise it would step,
    // or release again, an object that is back on the free list.
    child->AnimFlags |= SpriteAnimFlags::StepTwice;
    child->ReleaseHook = &hook;
    // The raw pointer cannot tell whether the sprite still lives, since released objects are kept
    // for reuse. The handle becomes empty on release.
    const FSpriteHandle handle = child;
    world.Engine.Tick();
    EXPECT_EQ(hook.Releases, 1);
    EXPECT_FALSE(handle);
    EXPECT_EQ(world.Engine.EntryCount(), 0u);
    EXPECT_EQ(world.Engine.FaultCode, 0);
}

TEST(SpriteEngineTest, StepsTwiceATickWithTheFlag)
{
    // Each step runs a wait of one tick, so a sprite that steps twice runs two frame steps a tick.
    FSpriteWorld world(WithPrograms({{0x80}, {0x30, 0x30, 0x30, 0x30, 0x30, 0x80}}));
    // With no extra steps, one step of a sprite is one frame step. Five waits are enough for the
    // four steps of the faster sprite, so neither program reaches its end during the test.
    world.Engine.ExtraSteps = 0;
    FSprite* once = world.Spawn(1);
    FSprite* twice = world.Spawn(1);
    twice->AnimFlags |= SpriteAnimFlags::StepTwice;
    world.Engine.Tick();
    world.Engine.Tick();
    EXPECT_EQ(once->StepCount(), 2u);
    EXPECT_EQ(twice->StepCount(), 4u);
}

TEST(SpriteEngineTest, ReleaseEndsEveryLinkToTheSprite)
{
    FSpriteWorld world(WithPrograms({{0x80}, {0x30, 0x80}}));
    FSpriteEngine& engine = world.Engine;
    FSprite* target = world.Spawn(1);
    FSprite* other = world.Spawn(1);
    other->Link = target;
    other->PaletteSource = target;
    world.Owner.Link = target; // an owner's sprite outside the entries
    Support::FCountingSpriteTask task;
    // The task belongs to the target but is an entry in its own right. Releasing the owner only
    // empties the entry's Owner and leaves the task in the list, unlike the release of a group.
    engine.AddTask(task, target);
    engine.SetFrame(*target, 2);
    ASSERT_EQ(engine.RebuildQueue().size(), 1u);

    engine.DefaultRelease(*target);
    EXPECT_EQ(other->Link.Get(), nullptr);
    EXPECT_EQ(other->PaletteSource.Get(), nullptr);
    EXPECT_EQ(world.Owner.Link.Get(), nullptr);
    // The release takes the sprite's request out of the queue altogether. A sprite destroyed by
    // its owner instead leaves an empty handle there, as the test of the rebuild queue below
    // shows.
    EXPECT_TRUE(engine.RebuildQueue().empty());
    ASSERT_TRUE(engine.HasTask(task));
    // Index 0 is the task's entry, because it was added after both sprites and new entries go to
    // the front.
    EXPECT_EQ(engine.EntryAt(0).Owner.Get(), nullptr);
}

TEST(SpriteEngineTest, ALinkToADetachedSpriteHoldsUntilReleaseAllThenNeverReachesItsReuse)
{
    FSpriteWorld world(WithPrograms({{0x80}, {0x30, 0x80}}));
    FSpriteEngine& engine = world.Engine;
    FSprite* detached = world.Spawn(1);
    FSprite* child = world.Spawn(1, detached);
    world.Owner.Link = detached;
    engine.SetFrame(*detached, 3);

    // Detaching takes the sprite out of the entries and the rebuild queue but puts off freeing it.
    // Links to it stay valid until ReleaseAll frees the deferred sprites along with the remaining
    // entries.
    engine.Detach(*detached);
    EXPECT_EQ(engine.DeferredSprites.size(), 1u);
    EXPECT_TRUE(engine.RebuildQueue().empty());
    EXPECT_EQ(world.Owner.Link.Get(), detached); // detaching clears no link
    EXPECT_EQ(child->Parent.Get(), detached);

    engine.ReleaseAll();
    EXPECT_EQ(engine.EntryCount(), 0u);
    EXPECT_TRUE(engine.DeferredSprites.empty());
    EXPECT_EQ(engine.LiveSprites(), 0);
    EXPECT_EQ(world.Owner.Link.Get(), nullptr);

    // The freed object comes back for the next sprites; the old link never names them.
    std::vector<FSprite*> made;
    // Two objects were freed, the detached sprite and its child, so two creations take both back
    // whatever the order of the free list. The check after the loop makes sure that the old
    // address is really in use again, without which the last check would prove nothing.
    for (int i = 0; i < 2; ++i)
        made.push_back(engine.CreateSprite());
    EXPECT_NE(std::find(made.begin(), made.end(), detached), made.end());
    // Comparing addresses alone would make this link name the new sprite. A handle has to tell the
    // object's present life from its earlier one.
    EXPECT_EQ(world.Owner.Link.Get(), nullptr);
}

TEST(SpriteEngineTest, ABindingSharedFromAReleasedSpriteIsGone)
{
    FSpriteWorld world(WithPrograms({{0x80}, {0x30, 0x80}}));
    FSprite* parent = world.Spawn(1);
    parent->UseOwnBinding();
    parent->OwnBinding.File = world.File.get();
    FSprite* child = world.Spawn(1, parent);
    // The child holds no binding of its own but points into its parent. The parent's memory is
    // kept for reuse after release, so the pointer would still be readable; the link must
    // therefore end with the parent's life.
    ASSERT_EQ(child->ActiveBinding(), &parent->OwnBinding);
    world.Engine.DefaultRelease(*parent);
    EXPECT_EQ(child->ActiveBinding(), nullptr);
}

TEST(SpriteEngineTest, AnOwnersSpriteThatGoesLeavesTheRebuildQueue)
{
    FSpriteWorld world(SpriteTest::FourFrames());
    auto kept = std::make_unique<FSprite>();
    world.Engine.InitSprite(*kept, world.File.get(), 0, 480, 640, 256, 0);
    world.Engine.SetFrame(*kept, 2);
    world.Engine.SetFrame(world.Owner, 3);
    ASSERT_EQ(world.Engine.RebuildQueue().size(), 2u);
    kept.reset();
    const std::vector<FSpriteHandle> queued = world.Engine.TakeRebuildQueue();
    // The destroyed sprite's slot stays in the queue as an empty handle, so whoever takes the
    // queue must check each handle before using it. The order is that of the SetFrame calls, and
    // taking the queue empties it.
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].Get(), nullptr);
    EXPECT_EQ(queued[1].Get(), &world.Owner);
    EXPECT_TRUE(world.Engine.RebuildQueue().empty());
}

TEST(SpriteEngineTest, ReleaseGroupTakesTheSpritesAndTasksOfTheGroup)
{
    FSpriteWorld world(WithPrograms({{0x80}, {0x30, 0x80}}));
    FSpriteEngine& engine = world.Engine;
    FSprite* leader = world.Spawn(1);
    FSprite* first = world.Spawn(1, leader);
    FSprite* kept = world.Spawn(1, leader);
    // The mark shares a field with the id of the owning group. The sprite still belongs to the
    // leader's group but is passed over when that group is released.
    kept->OwnerGroup |= SpriteOwnerGroup::KeptFromGroupRelease;
    FSprite* second = world.Spawn(1, leader);
    FSprite* stranger = world.Spawn(1);
    Support::FCountingSpriteTask owned, unowned;
    engine.AddTask(owned, leader);
    engine.AddTask(unowned, stranger);
    // Handles are needed because the raw pointers no longer tell released sprites from living
    // ones. Indices 0 to 4 below are the first member, the kept one, the second member, the
    // stranger and the leader.
    const FSpriteHandle handles[] = {first, kept, second, stranger, leader};

    engine.ReleaseGroup(*leader);
    // The leader itself survives its group's release; only its group mark is cleared. Its task is
    // released exactly once and leaves the list, while the stranger's task is untouched.
    EXPECT_EQ(leader->GroupMark, 0);
    EXPECT_FALSE(handles[0]);
    EXPECT_TRUE(handles[1]);
    EXPECT_FALSE(handles[2]);
    EXPECT_TRUE(handles[3]);
    EXPECT_TRUE(handles[4]);
    EXPECT_EQ(owned.Releases, 1);
    EXPECT_FALSE(engine.HasTask(owned));
    EXPECT_TRUE(engine.HasTask(unowned));
    EXPECT_EQ(unowned.Releases, 0);
}

TEST(SpriteEngineTest, ReleasingASpriteWithTheGroupFlagReleasesItsGroupToo)
{
    FSpriteWorld world(WithPrograms({{0x80}, {0x30, 0x80}}));
    FSprite* leader = world.Spawn(1);
    FSprite* member = world.Spawn(1, leader);
    const FSpriteHandle memberHandle = member;
    leader->AnimFlags |= SpriteAnimFlags::ReleaseGroup;
    // Here the leader goes as well, unlike in a direct ReleaseGroup call, so no entry is left.
    world.Engine.Release(*leader);
    EXPECT_FALSE(memberHandle);
    EXPECT_EQ(world.Engine.EntryCount(), 0u);
}

TEST(SpriteEngineTest, ReleaseWithSpawnedChildrenUnlinksTheirParent)
{
    FSpriteWorld world(WithPrograms({{0x80}, {0x30, 0x80}}));
    FSprite* parent = world.Spawn(1);
    FSprite* child = world.Spawn(1, parent);
    // Spawning sets this flag on the parent, which marks it as having children whose links need
    // attention on release. The child itself lives on with no parent and no spawner.
    EXPECT_TRUE(parent->ReleaseFlags & SpriteReleaseFlags::HasSpawned);
    world.Engine.DefaultRelease(*parent);
    EXPECT_EQ(child->Parent.Get(), nullptr);
    EXPECT_EQ(child->Spawner.Get(), nullptr);
}

TEST(SpriteEngineTest, SourceChildrenAreFoundAndReleasedByBindingAndTag)
{
    FSpriteWorld world(WithPrograms({{0x80}, {0x30, 0x80}, {0x30, 0x80}}));
    FSpriteEngine& engine = world.Engine;
    FSprite* spawner = world.Spawn(1);
    FSequenceBinding other;
    FSprite* a1 = world.Spawn(1, spawner);
    FSprite* a2 = world.Spawn(2, spawner);
    FSprite* b = world.Spawn(1, spawner);
    // The third child gets a different binding but the same number as the first. That way a search
    // that looked only at the number would find the wrong sprite.
    b->Binding = FBindingLink{&other, FSpriteHandle(), false};
    a1->SetAnimationNumber(1);
    a2->SetAnimationNumber(2);
    b->SetAnimationNumber(1);
    const FSequenceBinding* binding = a1->ActiveBinding();
    ASSERT_NE(binding, nullptr);

    // A match needs the spawner, the binding and the animation number together. Each of the two
    // searches that fail has one wrong: no child with the other binding has number 2, and the
    // owner did not spawn the first child.
    EXPECT_EQ(engine.FindSpawnedChild(*spawner, binding, 2), a2);
    EXPECT_EQ(engine.FindSpawnedChild(*spawner, &other, 1), b);
    EXPECT_EQ(engine.FindSpawnedChild(*spawner, &other, 2), nullptr);
    EXPECT_EQ(engine.FindSpawnedChild(world.Owner, binding, 1), nullptr);

    const FSpriteHandle h1 = a1, h2 = a2, hb = b;
    engine.ReleaseSourceChildren(*spawner, binding, 2);
    EXPECT_TRUE(h1);
    EXPECT_FALSE(h2);
    EXPECT_TRUE(hb);
    // Without a number every child of that spawner with the binding goes. The third child stays,
    // because its binding differs.
    engine.ReleaseSourceChildren(*spawner, binding, std::nullopt);
    EXPECT_FALSE(h1);
    EXPECT_TRUE(hb);
}

TEST(SpriteEngineTest, ActiveEntriesCountAsTheyComeAndGo)
{
    FSpriteWorld world(WithPrograms({{0x80}, {0x30, 0x80}}));
    FSpriteEngine& engine = world.Engine;
    Support::FCountingSpriteTask task;
    // New entries take their active state from this setting at the moment they are added. The same
    // task added twice counts twice, so with the sprite there are 3.
    engine.NewEntriesActive = 1;
    engine.AddTask(task, nullptr);
    engine.AddTask(task, nullptr);
    FSprite* active = world.Spawn(1);
    EXPECT_EQ(engine.ActiveEntries, 3);
    // A parent with release flag 8 spawns inactive entries, and the engine's setting comes back.
    world.Owner.ReleaseFlags |= SpriteReleaseFlags::SpawnInactive;
    world.Spawn(1);
    EXPECT_EQ(engine.ActiveEntries, 3);
    EXPECT_EQ(engine.NewEntriesActive, 1);
    // Deactivating a task covers both of its entries, so the count falls from 3 to 1, and
    // releasing the active sprite brings it to 0.
    engine.DeactivateTask(task);
    EXPECT_EQ(engine.ActiveEntries, 1);
    engine.DefaultRelease(*active);
    EXPECT_EQ(engine.ActiveEntries, 0);
    // The inactive sprite was added last and stands at index 0, with the task's entries behind it.
    // The removal happens at index 1, so what follows then stands at 1.
    EXPECT_EQ(engine.RemoveTask(task), 1u); // the index after the removed entry
}

TEST(SpriteEngineTest, SpritesThatDoubleEveryTickStopAtTheBound)
{
    // Animation 1 spawns two sprites of itself each tick.
    Support::FSpriteFileSpec spec = WithPrograms({{0x80}, FBytes(8, 0)});
    // The layout is computed with eight placeholder bytes, exactly the length of the program built
    // below: two spawn commands of three bytes, a wait and an end. Because the length does not
    // change, the addresses stay right when the real program replaces the placeholder.
    const Support::FWrittenSpriteFile layout = Support::WriteSpriteFile(spec);
    const std::uint32_t program = layout.Programs[1];
    // A spawn offset counts from the byte after its command code, so this is the distance from
    // program + 1 back to the animation's own record. The second spawn lies three bytes further on
    // and needs an offset smaller by 3.
    const std::int32_t back =
        static_cast<std::int32_t>(layout.Records[1]) - static_cast<std::int32_t>(program + 1);
    FBytes code = Support::SpriteCommand16(0xE0, back);
    const FBytes again = Support::SpriteCommand16(0xE0, back - 3);
    code.insert(code.end(), again.begin(), again.end());
    code.push_back(0x30);
    code.push_back(0x80);
    spec.Animations[1].Program = code;
    FSpriteWorld world(spec);
    world.Engine.ExtraSteps = 0;
    world.Spawn(1);
    // The limit of 20 ticks ends the test even if the bound on sprites never raises its fault.
    for (int tick = 0; tick < 20 && world.Engine.FaultCode == 0; ++tick)
        world.Engine.Tick();
    EXPECT_EQ(world.Engine.FaultCode, SpriteFault::Unsupported);
    EXPECT_EQ(world.Engine.FaultValue, SpriteFaultValue::Spawn);
    // The count stands exactly at the bound: the spawn that would exceed it reports the fault and
    // adds no sprite.
    EXPECT_EQ(world.Engine.LiveSprites(), world.Engine.MaxLiveSprites);
    EXPECT_EQ(world.Engine.DescribeFault()->What(), "sprite script: instruction 224 is not supported");
}

TEST(SpriteEngineTest, TheTaskGuardFaultsForADetachedTask)
{
    FSpriteEngine engine;
    FSprite sprite;
    // The guard answers true and raises nothing while the task is attached. Afterwards it answers
    // false and records the number of the instruction that asked.
    EXPECT_TRUE(engine.GuardTaskAccess(sprite, 150));
    sprite.TaskDetached = 1;
    EXPECT_FALSE(engine.GuardTaskAccess(sprite, 150));
    EXPECT_EQ(engine.FaultCode, SpriteFault::TaskDetached);
    EXPECT_EQ(engine.FaultValue, 150u);
}

TEST(SpriteEngineTest, RandomDrawsFollowTheSeed)
{
    FSpriteEngine engine;
    EXPECT_EQ(engine.Random(), 0); // no seed
    std::uint32_t seed = 1;
    engine.Seed = &seed;
    // The values follow the sample generator of the C standard: 1 x 1103515245 + 12345 =
    // 1103527590, and its upper half is 16838. The engine advances the caller's variable itself,
    // so the final seed contains the last draw: 662824084 >> 16 = 10113.
    EXPECT_EQ(engine.Random(), 16838);
    EXPECT_EQ(engine.Random(), 5758);
    EXPECT_EQ(engine.Random(), 10113);
    EXPECT_EQ(seed, 662824084u);
}

TEST(SpriteEngineTest, OnlyTheFirstFaultIsKept)
{
    FSpriteEngine engine;
    // The first fault is the cause and later ones may only follow from it, so a second call must
    // change neither the code nor the value. ClearFault makes room for a new one.
    engine.SetFault(SpriteFault::Stack, 3);
    engine.SetFault(SpriteFault::Unsupported, 4);
    EXPECT_EQ(engine.FaultCode, SpriteFault::Stack);
    EXPECT_EQ(engine.FaultValue, 3u);
    engine.ClearFault();
    EXPECT_FALSE(engine.DescribeFault());
}

TEST(SpriteEngineTest, FaultTexts)
{
    struct FCase
    {
        std::uint8_t Code;
        std::uint32_t Value;
        const char* Text; // null: no error
    };
    // Values are printed as unsigned, so 0xFFFFFFFF appears as 4294967295 and not as -1. Some
    // texts, such as those for codes 3 to 6, leave the value out. Code 0 and the codes past 12
    // yield no error at all.
    const FCase cases[] = {
        {0, 5, nullptr},
        {1, 224, "sprite script: instruction 224 is not supported"},
        {1, 0xFFFFFFFFu, "sprite script: instruction 4294967295 is not supported"},
        {2, 77, "sprite script: a read at 77 lies outside its file"},
        {3, 0xFFFFFFFDu, "sprite script: its stack goes past its 16 bytes"},
        {4, 129, "sprite script: it changes its file's own data"},
        {5, 2, "sprite: a frame has more parts than the sprite has records for"},
        {6, 1, "sprite: its anchors were replaced by a model"},
        {7, 2, "sprite: a cell takes texture slot 2, past the sprite's slots"},
        {8, 40, "sprite: its animation stops before the 40 steps it had run when it was saved"},
        {9, 150, "sprite script: instruction 150 reaches the task of a sprite that no longer names it"},
        {10, 300, "sprite: a frame is taken from a direction list at 300, outside its file"},
        {11, 65536, "sprite script: it runs more than 65536 commands without waiting"},
        {12, 1048576,
         "sprite script: its replay after a turn does not reach its step within 1048576 commands"},
        {13, 1, nullptr},
        {255, 1, nullptr},
    };
    for (const FCase& c : cases)
    {
        FSpriteEngine engine;
        // The fields are written directly, so that codes without a meaning can be tried as well.
        engine.FaultCode = c.Code;
        engine.FaultValue = c.Value;
        const FOptionalError text = engine.DescribeFault();
        if (c.Text == nullptr)
            EXPECT_FALSE(text) << int{c.Code};
        else
            EXPECT_EQ(text ? text->What() : std::string(), c.Text) << int{c.Code};
    }
}

} // namespace
} // namespace Varnoth
