// The battle's sprite load job on the show fixture, one engine tick at a time: its states in order (scene
// sprites and models, the party's sprites, the party's actors, the common effects, the gear loads and the
// wait for the party to land), the scene graphics it refuses, sprite entries that share their data, the
// party slots it leaves to their models, the begin kinds, the common effects' reads, and its replacement
// and end with the battle.

#include "core/battleshow/BattleSpriteLoadJob.h"

#include "core/battleshow/BattleShow.h"
#include "core/state/GameRecord.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/battledraw/BattleObjectsFixture.h"
#include "tests/support/battledraw/BattleSpriteFileWriter.h"
#include "tests/support/battleshow/BattleShowFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FBattleShowDiscSpec;
using Support::FBattleShowFixture;
using EState = FBattleSpriteLoadJob::EState;

constexpr std::int32_t CommonDirectory = 44;
constexpr std::int32_t Unit = 65536;

// A sprite entry of the scene graphics: a battle sprite file as its data and an image set of `images`
// images 4 texels wide.
Support::FSceneGraphicsEntrySpec SpriteEntry(std::size_t images, std::uint8_t palette)
{
    return {.Data = Support::MakeShowCharacterSprite(),
            .Images = Support::WriteImageSet(std::vector<Support::FImageSize>(images, {4, 2}),
                                             [](std::size_t image, std::size_t texel)
                                             { return static_cast<std::uint16_t>(0x100 * image + texel); }),
            .PaletteByte = palette};
}

FBattleShowDiscSpec WithScene(const Support::FSceneGraphicsSpec& scene)
{
    return {.AddFiles = [scene](Support::FGameDiscBuilder& builder) {
        Support::PlaceBattleSceneGraphics(builder, FBattleShowFixture::SceneNumber,
                                          BuildSceneGraphics(scene));
    }};
}

FBattleShowDiscSpec WithCommonFile(std::int32_t file, FBytes bytes)
{
    return {.AddFiles = [file, bytes](Support::FGameDiscBuilder& builder)
            { builder.AddIndexedFile(CommonDirectory, file, bytes); }};
}

// The fixture with its battle loaded and begun, the job not yet run.
class FJobBench
{
  public:
    explicit FJobBench(const FBattleShowDiscSpec& disc = {},
                       const std::function<void(FBattleShowFixture&)>& edit = {}, std::uint8_t beginKind = 0)
        : Fixture(1, disc)
    {
        if (edit)
            edit(Fixture);
        Fixture.Show->Prepare(0, beginKind, 0);
        Fixture.Show->Prepare(2, 0, 0);
    }

    FBattleShowState& State() { return Fixture.Show->State; }
    FBattleSpriteLoadJob& Job() { return *State().LoadJob; }
    FBattleSpriteActors& Actors() { return State().SpriteActors; }
    bool Listed() { return State().SpriteEngine.HasTask(Job()); }
    void Tick(std::int32_t count = 1)
    {
        for (std::int32_t i = 0; i < count; ++i)
            State().SpriteEngine.Tick();
    }
    bool HasSource(const FSpriteFile* file)
    {
        return std::count(Actors().SpriteSources.begin(), Actors().SpriteSources.end(), file) == 1;
    }

    FBattleShowFixture Fixture;
};

TEST(BattleSpriteLoadJobTest, OneStatePerTickUpToTheReadyByte)
{
    // The party's cells side by side from column 80 + 256, each member's after the width of the one before.
    FJobBench bench({},
                    [](FBattleShowFixture& fixture)
                    {
                        fixture.SpriteFiles.CharacterColumn = 80;
                        fixture.SpriteFiles.CharacterWidths[0] = 24;
                        fixture.SpriteFiles.CharacterWidths[1] = 40;
                        fixture.SpriteFiles.CharacterWidths[2] = 99;
                    });
    FBattleSpriteLoadJob& job = bench.Job();
    FBattleSpriteActors& actors = bench.Actors();
    ASSERT_EQ(bench.State().FaultCode, 0);
    EXPECT_EQ(job.State, EState::SpriteFiles);
    EXPECT_EQ(job.Wait, 0);
    EXPECT_TRUE(bench.Listed());

    // State 0: the scene's one model entry makes enemy slot 3 (sprite index 0) with its slot actor; the party
    // reads its sprites but has no actors yet.
    bench.Tick();
    EXPECT_EQ(job.State, EState::PartyActors);
    EXPECT_TRUE(bench.State().Objects.IsInUse(3));
    ASSERT_NE(actors.ActorSprite(3), nullptr);
    EXPECT_EQ(actors.StepperKind(*actors.ActorSprite(3)), 3);
    EXPECT_EQ(job.Placements[3].File, nullptr);
    for (std::uint32_t slot = 0; slot < 3; ++slot)
    {
        ASSERT_TRUE(job.PartySpriteFiles[slot]) << slot;
        EXPECT_EQ(job.Placements[slot].File, &job.PartySpriteFiles[slot]->Sprite) << slot;
        EXPECT_TRUE(bench.HasSource(&job.PartySpriteFiles[slot]->Sprite)) << slot;
        EXPECT_EQ(actors.ActorSprite(slot), nullptr) << slot;
    }

    // State 1: the party's actors, standing on the floor with their position as the target point, playing
    // the entrance.
    bench.Tick();
    EXPECT_EQ(job.State, EState::UploadAndBind);
    const std::int16_t columns[] = {336, 360, 400};
    for (std::uint32_t slot = 0; slot < 3; ++slot)
    {
        const FSprite* actor = actors.ActorSprite(slot);
        ASSERT_NE(actor, nullptr) << slot;
        EXPECT_EQ(actor->OwnFile, &job.PartySpriteFiles[slot]->Sprite) << slot;
        EXPECT_EQ(actor->OwnBinding.PaletteX, 0) << slot;
        EXPECT_EQ(actor->OwnBinding.PaletteY, 448 + static_cast<std::int32_t>(slot)) << slot;
        EXPECT_EQ(actor->OwnBinding.CellAreaX, columns[slot]) << slot;
        EXPECT_EQ(actor->OwnBinding.CellAreaY, 448) << slot;
        EXPECT_EQ(actor->PartCapacity, 32) << slot;
        EXPECT_EQ(actor->AnimationNumber(), 23) << slot;
        EXPECT_EQ(actor->Y, Unit * actor->Floor) << slot;
        EXPECT_EQ(actor->Words,
                  (std::array<std::int16_t, 3>{static_cast<std::int16_t>(actor->X / Unit), actor->Floor,
                                               static_cast<std::int16_t>(actor->Z / Unit)}))
            << slot;
    }
    ASSERT_TRUE(job.CommonEffects);
    EXPECT_EQ(job.CommonSounds, Support::MakeShowEffectSet(FBattleShowFixture::CommonSoundSetId));

    // State 2: the common effects bound as the enemy sequence record, their sounds loaded.
    bench.Fixture.Sound.Clear();
    bench.Tick();
    EXPECT_EQ(job.State, EState::QueueGears);
    const FSequenceBinding& record = actors.EnemyRecord;
    EXPECT_EQ(record.File, &job.CommonEffects->Sprite);
    const std::array<std::int16_t, 4> place{record.CellAreaX, record.CellAreaY, record.PaletteX,
                                            record.PaletteY};
    EXPECT_EQ(place, (std::array<std::int16_t, 4>{896, 0, 0, 465}));
    EXPECT_TRUE(bench.HasSource(&job.CommonEffects->Sprite));
    EXPECT_EQ(bench.Fixture.Sound.Calls,
              (std::vector<Support::FRecordedCall>{
                  {"LoadEffectSet", {static_cast<std::int64_t>(job.CommonSounds.size())}}}));
    EXPECT_EQ(actors.SoundSetNumber, FBattleShowFixture::CommonSoundSetId);
    EXPECT_EQ(bench.State().Objects.StagePulse.SpareFlag, 1);

    // State 3: no gears to load. State 4: none queued, the wait begins.
    bench.Tick();
    EXPECT_EQ(job.State, EState::AwaitGears);
    EXPECT_TRUE(job.CommonImages.empty());
    EXPECT_EQ(bench.State().Objects.GearLoadsQueued, 0);
    bench.Tick();
    EXPECT_EQ(job.State, EState::AwaitLanding);
    EXPECT_EQ(job.Wait, 16);

    // Sixteen ticks of waiting, then the ready byte and the job off the engine.
    for (std::int32_t tick = 1; tick <= 16; ++tick)
    {
        bench.Tick();
        EXPECT_EQ(job.Wait, 16 - tick);
        EXPECT_EQ(bench.State().Ready, 0) << tick;
        EXPECT_TRUE(bench.Listed()) << tick;
    }
    bench.Tick();
    EXPECT_EQ(bench.State().Ready, 1);
    EXPECT_TRUE(bench.Fixture.Show->IsReady());
    EXPECT_EQ(job.State, EState::Done);
    EXPECT_FALSE(bench.Listed());
    EXPECT_EQ(bench.State().FaultCode, 0);
}

TEST(BattleSpriteLoadJobTest, TheMaximalBattleStandsReadyAfterItsFirstFrames)
{
    // The show's frames tick the engine once each: five states, sixteen frames of waiting and the landing.
    FBattleShowFixture fixture;
    fixture.BeginMaximalBattle();
    FBattleShow& show = *fixture.Show;
    std::int32_t frames = 0;
    while (!show.IsReady() && frames < 100 && show.State.FaultCode == 0)
    {
        show.StepFrame(0, 0, 0);
        show.EndFrameSlot();
        ++frames;
    }
    EXPECT_EQ(show.State.FaultCode, 0) << show.State.FaultText;
    EXPECT_EQ(frames, 22);
    EXPECT_FALSE(show.State.SpriteEngine.HasTask(*show.State.LoadJob));
}

TEST(BattleSpriteLoadJobTest, SceneGraphicsTheJobRefuses)
{
    Support::FSceneGraphicsSpec eight;
    for (std::uint8_t i = 0; i < 8; ++i)
        eight.Entries.push_back(SpriteEntry(1, i));
    Support::FSceneGraphicsSpec nine = eight;
    nine.Entries.push_back(SpriteEntry(1, 8));
    Support::FSceneGraphicsSpec noData;
    noData.Entries = {SpriteEntry(1, 0)};
    noData.Entries[0].Data.clear();
    noData.Entries[0].DataOffset = 7;
    Support::FSceneGraphicsSpec badData = noData;
    badData.Entries[0].Data = {1, 2, 3, 4, 5, 6, 7, 8};
    badData.Entries[0].DataOffset = std::nullopt;
    // An image set offset of 1 names the second set uploaded, which there is not.
    Support::FSceneGraphicsSpec noSet;
    noSet.Entries = {SpriteEntry(1, 0), SpriteEntry(1, 1)};
    noSet.Entries[1].Images.clear();
    noSet.Entries[1].ImageSetOffset = 1;
    Support::FSceneGraphicsSpec badSet;
    badSet.Entries = {SpriteEntry(1, 0)};
    badSet.Entries[0].Images = {65, 0, 0, 0};

    struct FCase
    {
        const char* Name;
        const Support::FSceneGraphicsSpec& Scene;
        std::uint8_t Fault;
    };
    const FCase cases[] = {
        {"eight sprite entries", eight, 0},
        {"nine entries", nine, ShowFault::SpriteLoad},
        {"no sprite data", noData, ShowFault::SpriteLoad},
        {"data that is no sprite file", badData, ShowFault::SpriteLoad},
        {"a set not yet uploaded", noSet, ShowFault::SpriteLoad},
        {"a set that does not read", badSet, ShowFault::SpriteLoad},
    };
    for (const FCase& c : cases)
    {
        FJobBench bench(WithScene(c.Scene));
        ASSERT_EQ(bench.State().FaultCode, 0) << c.Name << ": " << bench.State().FaultText;
        bench.Tick();
        EXPECT_EQ(bench.State().FaultCode, c.Fault) << c.Name;
        EXPECT_EQ(bench.Job().State, c.Fault != 0 ? EState::Done : EState::PartyActors) << c.Name;
        EXPECT_EQ(bench.Listed(), c.Fault == 0) << c.Name;
        EXPECT_EQ(bench.State().Ready, 0) << c.Name;
    }
}

TEST(BattleSpriteLoadJobTest, SpriteEntriesOfOneDataOffsetShareOneFile)
{
    // Entries 0 and 1 name the same sprite data, entry 2 its own; enemies 3-5 show entries 0-2, enemy 6
    // shows entry 1 too, and enemies 7-10 show none (indices 3 to 8 and more).
    Support::FSceneGraphicsSpec scene;
    scene.FirstColumnByte = 1;
    scene.Entries = {SpriteEntry(2, 0x21), SpriteEntry(1, 0x32), SpriteEntry(1, 0x43)};
    scene.Entries[1].Data.clear();
    scene.Entries[1].DataOffset = 8 + 12 * 3;
    const auto edit = [](FBattleShowFixture& fixture)
    {
        FBattleRulesState& rules = fixture.Rules.Rules();
        const std::uint8_t indices[] = {0, 1, 2, 1, 3, 8, 16, 255};
        for (std::size_t k = 0; k < 8; ++k)
        {
            rules.Slots[3 + k].Cell = indices[k];
            rules.Slots[3 + k].Facing = k == 1 ? 1 : 0;
        }
    };
    FJobBench bench(WithScene(scene), edit);
    bench.Tick();
    ASSERT_EQ(bench.State().FaultCode, 0) << bench.State().FaultText;
    FBattleSpriteLoadJob& job = bench.Job();
    ASSERT_EQ(job.SceneSpriteCount, 2);
    EXPECT_EQ(job.SceneSpriteOffsets[0], 8u + 12 * 3);
    const FSpriteFile* shared = &job.SceneSpriteFiles[0]->Sprite;
    const FSpriteFile* own = &job.SceneSpriteFiles[1]->Sprite;
    EXPECT_TRUE(bench.HasSource(shared));
    EXPECT_TRUE(bench.HasSource(own));

    // The columns: (1 + 5) x 64 = 384, then 2 images on, then 1 more.
    struct FPlaced
    {
        const FSpriteFile* File;
        std::int16_t X;
        std::uint8_t Palette;
    };
    const FPlaced placed[] = {{shared, 384, 0x21}, {shared, 512, 0x32}, {own, 576, 0x43}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const FSpritePlacement& placement = job.Placements[3 + i];
        EXPECT_EQ(placement.File, placed[i].File) << i;
        EXPECT_EQ(placement.X, placed[i].X) << i;
        EXPECT_EQ(placement.Y, 256) << i;
        EXPECT_EQ(placement.Palette, placed[i].Palette) << i;
    }
    EXPECT_EQ(bench.State().Vram.Texels[256 * VramWidth + 384 + 64 + 1], 0x101); // entry 0's second image

    const std::size_t entryOf[] = {0, 1, 2, 1};
    for (std::uint32_t slot = 3; slot <= 6; ++slot)
    {
        const FSprite* actor = bench.Actors().ActorSprite(slot);
        ASSERT_NE(actor, nullptr) << slot;
        const FSpritePlacement& placement = job.Placements[3 + entryOf[slot - 3]];
        EXPECT_EQ(actor->OwnFile, placement.File) << slot;
        EXPECT_EQ(actor->OwnBinding.CellAreaX, placement.X) << slot;
        EXPECT_EQ(actor->OwnBinding.CellAreaY, 256) << slot;
        EXPECT_EQ(actor->OwnBinding.PaletteY, 448 + static_cast<std::int32_t>(slot)) << slot;
        EXPECT_EQ(actor->MoveDirection, slot == 4 ? 2048 : 0) << slot;
    }
    for (std::uint32_t slot = 7; slot <= 10; ++slot)
        EXPECT_EQ(bench.Actors().ActorSprite(slot), nullptr) << slot;
}

TEST(BattleSpriteLoadJobTest, PartySlotsWithoutSpritesAndTheirGears)
{
    // Slot 0 shows nothing (index 17), slot 1 its gear's model, slot 2 character 4 (index 16), whose cells
    // take the first place: the others take no width.
    const auto edit = [](FBattleShowFixture& fixture)
    {
        FBattleRulesState& rules = fixture.Rules.Rules();
        rules.Slots[0].Cell = 17;
        rules.Slots[1].GearFlag = 1;
        rules.Slots[2].Character = 4;
        rules.Slots[2].Cell = 16;
        fixture.SpriteFiles.CharacterColumn = 80;
        fixture.SpriteFiles.CharacterWidths = {40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40};
    };
    FJobBench bench({}, edit);
    bench.Tick(2);
    ASSERT_EQ(bench.State().FaultCode, 0) << bench.State().FaultText;
    FBattleSpriteLoadJob& job = bench.Job();
    EXPECT_FALSE(job.PartySpriteFiles[0]);
    EXPECT_FALSE(job.PartySpriteFiles[1]);
    EXPECT_TRUE(job.PartySpriteFiles[2]);
    EXPECT_EQ(bench.Actors().ActorSprite(0), nullptr);
    EXPECT_EQ(bench.Actors().ActorSprite(1), nullptr);
    ASSERT_NE(bench.Actors().ActorSprite(2), nullptr);
    EXPECT_EQ(bench.Actors().ActorSprite(2)->OwnBinding.CellAreaX, 336);

    // State 3 queues slot 1's gear model; state 4 waits for it.
    bench.Tick(2);
    FBattleObjects& objects = bench.State().Objects;
    ASSERT_EQ(objects.QueuedLoads.size(), 1u);
    EXPECT_EQ(objects.QueuedLoads[0]->PartySlot, 1);
    EXPECT_EQ(objects.GearLoadsQueued, 1);
    // The gear's files are not the job's: its load is held back here.
    bench.State().SpriteEngine.RemoveTask(*objects.QueuedLoads[0]);
    bench.Tick(3);
    EXPECT_EQ(job.State, EState::AwaitGears);
    objects.GearLoadsQueued = 0;
    bench.Tick();
    EXPECT_EQ(job.State, EState::AwaitLanding);
    EXPECT_EQ(job.Wait, 16);

    // The member who shows a sprite stands on the floor; the gear's slot is not waited for.
    bench.Tick(17);
    EXPECT_EQ(bench.State().Ready, 1);
}

TEST(BattleSpriteLoadJobTest, BeginKindsAndTheLanding)
{
    for (const std::uint8_t kind : {std::uint8_t{0}, std::uint8_t{3}})
    {
        FJobBench bench({}, {}, kind);
        bench.Tick(2);
        ASSERT_EQ(bench.State().FaultCode, 0) << bench.State().FaultText;
        FSprite& actor = *bench.Actors().ActorSprite(1);
        // The entrance is played only at begin kind 0; else the member stands as made.
        EXPECT_EQ(actor.AnimationNumber(), kind == 0 ? 23 : 0) << int{kind};
        if (kind != 0)
        {
            EXPECT_EQ(actor.Y, 0);
            EXPECT_EQ(actor.Words, (std::array<std::int16_t, 3>{}));
        }

        // Still in the air after the wait: the ready byte waits for it to land.
        bench.Tick(3);
        ASSERT_EQ(bench.Job().State, EState::AwaitLanding);
        const std::int32_t landed = actor.Y;
        actor.Y = landed - 5 * Unit;
        bench.Tick(20);
        EXPECT_EQ(bench.State().Ready, 0) << int{kind};
        EXPECT_EQ(bench.Job().State, EState::AwaitLanding) << int{kind};
        actor.Y = landed + Unit / 2; // whole units count
        bench.Tick();
        EXPECT_EQ(bench.State().Ready, 1) << int{kind};
        EXPECT_EQ(bench.Job().State, EState::Done) << int{kind};
    }
}

TEST(BattleSpriteLoadJobTest, ReadsThatStopTheJobWithFault2)
{
    struct FCase
    {
        const char* Name;
        FBattleShowDiscSpec Disc;
        std::function<void(FBattleShowFixture&)> Edit;
        std::int32_t Ticks; // to the fault
    };
    FBytes section3 = Support::MakeShowEffectSet(7);
    const FCase cases[] = {
        {"a section 3 of 21 bytes",
         WithCommonFile(3, FBytes(section3.begin(), section3.begin() + 21)),
         {},
         2},
        {"no common images", WithCommonFile(1, {}), {}, 2},
        {"common effects that are no sprite file", WithCommonFile(2, {1, 2, 3}), {}, 2},
        {"no battle sprite of the character",
         {},
         [](FBattleShowFixture& f) { f.SpriteFiles.Characters[2].BattleSprite = 99; },
         1},
        {"a member past character 11",
         {},
         [](FBattleShowFixture& f) { f.Rules->Slots[1].Character = 12; },
         1},
        {"character 11, who has a sprite but no place",
         {},
         [](FBattleShowFixture& f) { f.Rules->Slots[1].Character = 11; },
         2},
    };
    for (const FCase& c : cases)
    {
        FJobBench bench(c.Disc, c.Edit);
        ASSERT_EQ(bench.State().FaultCode, 0) << c.Name;
        bench.Tick(c.Ticks - 1);
        EXPECT_EQ(bench.State().FaultCode, 0) << c.Name;
        bench.Tick();
        EXPECT_EQ(bench.State().FaultCode, ShowFault::MissingFile) << c.Name;
        EXPECT_EQ(bench.Job().State, EState::Done) << c.Name;
        EXPECT_FALSE(bench.Listed()) << c.Name;
        bench.Tick(30);
        EXPECT_EQ(bench.State().Ready, 0) << c.Name;
    }

    // 22 bytes are enough.
    FJobBench enough(WithCommonFile(3, FBytes(section3.begin(), section3.begin() + 22)));
    enough.Tick(2);
    EXPECT_EQ(enough.State().FaultCode, 0);
    EXPECT_EQ(enough.Job().State, EState::UploadAndBind);
}

TEST(BattleSpriteLoadJobTest, CharacterOneIsRecolouredUnderItsOption)
{
    for (const std::uint8_t option : {std::uint8_t{0}, std::uint8_t{1}})
    {
        FTextCodeOptions options;
        options.C = option;
        Support::FBattleSpriteFileSpec sprite;
        sprite.Sprite.Animations.assign(FBattleShowFixture::CharacterAnimations,
                                        Support::FSpriteAnimationSpec{.Program = {0x81}});
        sprite.Sprite.PaletteSets = {std::vector<std::uint16_t>(16, 0x011F)}; // orange
        const FBytes file = Support::WriteBattleSpriteFile(sprite).Bytes;
        const FBattleShowDiscSpec disc{.AddFiles = [&](Support::FGameDiscBuilder& builder) {
            builder.AddIndexedFile(45, FBattleShowFixture::CharacterSpriteFile, file);
        }};
        FJobBench bench(disc, [&](FBattleShowFixture& f) { f.Rules->CharacterOptionBytes = &options; });
        bench.Tick();
        ASSERT_EQ(bench.State().FaultCode, 0) << bench.State().FaultText;
        TResult<FBattleSpriteFile> recoloured = ReadBattleSpriteFile(file);
        ASSERT_TRUE(recoloured);
        RecolourBattleSpriteCluts(*recoloured);
        ASSERT_NE(recoloured->Sprite.Bytes, file);
        const FBattleSpriteLoadJob& job = bench.Job();
        EXPECT_EQ(job.PartySpriteFiles[0]->Sprite.Bytes, file);
        EXPECT_EQ(job.PartySpriteFiles[1]->Sprite.Bytes, option != 0 ? recoloured->Sprite.Bytes : file);
        EXPECT_EQ(job.PartySpriteFiles[2]->Sprite.Bytes, file);
    }
}

TEST(BattleSpriteLoadJobTest, ANewBattleReplacesTheJobAndTheEndDeletesIt)
{
    FJobBench bench;
    bench.Tick(3);
    FBattleShow& show = *bench.Fixture.Show;
    const auto jobs = [&]
    {
        std::int32_t count = 0;
        for (std::size_t i = 0; i < bench.State().SpriteEngine.EntryCount(); ++i)
            count +=
                dynamic_cast<FBattleSpriteLoadJob*>(bench.State().SpriteEngine.EntryAt(i).Task) != nullptr;
        return count;
    };
    EXPECT_EQ(jobs(), 1);
    ASSERT_FALSE(bench.Actors().SpriteSources.empty());

    // The next battle's job starts afresh, the only one on the engine; the old one's files are gone.
    show.Prepare(2, 0, 0);
    EXPECT_EQ(jobs(), 1);
    EXPECT_EQ(bench.Job().State, EState::SpriteFiles);
    EXPECT_TRUE(bench.Listed());
    EXPECT_TRUE(bench.Actors().SpriteSources.empty());
    EXPECT_EQ(bench.Actors().EnemyRecord.File, nullptr);

    // The end of the battle deletes the job at work, and nothing keeps its files.
    bench.Tick(3);
    show.EndBattle();
    EXPECT_EQ(bench.State().LoadJob, nullptr);
    EXPECT_EQ(jobs(), 0);
    EXPECT_TRUE(bench.Actors().SpriteSources.empty());
    EXPECT_EQ(bench.Actors().EnemyRecord.File, nullptr);
}

} // namespace
} // namespace Varnoth
