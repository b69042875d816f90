/*
 * Puts together a game disc and wires a battle show to it, so that a test can take the show from
 * preparation to a running battle. PlaceBattleShowFiles gives the disc builder its files; the
 * constructor opens that disc, reads the event program from it, fills in the rules state and hands
 * the show pointers to the fixture's own members. Prepare then makes the show load, and
 * BeginMaximalBattle adds the battle objects on top. The constructor and BeginMaximalBattle throw
 * std::runtime_error when a step fails, so that no test runs on a half-made setup.
 */
#include "tests/support/battleshow/BattleShowFixture.h"

#include "tests/support/base/SampleBytes.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/battledraw/BattleSpriteFileWriter.h"
#include "tests/support/battledraw/BattleStageWriter.h"
#include "tests/support/battledraw/EventProgramWriter.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <stdexcept>
#include <string>

namespace Varnoth::Test
{
namespace
{

constexpr std::int32_t SetupDirectory = 12;
constexpr std::int32_t EffectSetFile = 2;
constexpr std::int32_t CommonDirectory = 44;
constexpr std::int32_t CommonImagesFile = 1;
constexpr std::int32_t CommonEffectsFile = 2;
constexpr std::int32_t CommonSoundsFile = 3;
constexpr std::int32_t CharacterDirectory = 45;

// The rules' place records of the eight enemies: present (a cell of 16 or less, a type byte not 0).
void PlaceEnemies(FBattleRulesState& rules)
{
    for (std::size_t slot = FirstEnemySlot; slot < BattleSlotCount; ++slot)
    {
        // The first enemy slot gets cell 0 and character 1, the next one cell 1 and character 2.
        // The added 1 keeps the first enemy's byte from being 0, which would count as absent.
        rules.Slots[slot].Cell = static_cast<std::uint8_t>(slot - FirstEnemySlot);
        rules.Slots[slot].Character = static_cast<std::uint8_t>(1 + slot - FirstEnemySlot);
    }
}

} // namespace

FBytes MakeShowCharacterSprite()
{
    FBattleSpriteFileSpec spec;
    spec.Sprite.Animations.assign(FBattleShowFixture::CharacterAnimations,
                                  FSpriteAnimationSpec{.Program = {0x81}});
    return WriteBattleSpriteFile(spec).Bytes;
}

FBytes MakeShowEffectSet(std::uint16_t id)
{
    FBytes set = PatternBytes(24, id);
    // The id overwrites two of the pattern bytes, low byte first: 0x1234 puts 0x34 at byte 20 and
    // 0x12 at byte 21.
    set[20] = static_cast<std::uint8_t>(id & 0xFF);
    set[21] = static_cast<std::uint8_t>(id >> 8);
    return set;
}

void PlaceBattleShowFiles(FGameDiscBuilder& builder, std::uint32_t seed, const FBattleShowDiscSpec& spec)
{
    if (spec.Stage)
    {
        FMaximalStageFiles stage = MakeMaximalStageFiles(seed);
        // The edit has to come before the record is turned into file bytes below; the stage's
        // model is not open to it. Calling an empty std::function throws, hence the test.
        if (spec.EditStage)
            spec.EditStage(stage.Record);
        PlaceBattleStageGraphics(builder, FBattleShowFixture::StageNumber, BuildStageModelFile(stage.Model),
                                 BuildStageRecordFile(stage.Record));
    }
    // This is written even when the spec leaves the stage out. For stage number 2 the value is -2
    // * 3 = -6.
    SetBattleStageCountRecord(builder, -2 * (FBattleShowFixture::StageNumber + 1));
    if (spec.Scene)
    {
        FSceneGraphicsSpec graphics;
        graphics.Entries.push_back({.Data = MakeBuildableGearMotionPack(seed + 200),
                                    .Images = MakeBuildableGearModelPack(seed + 200),
                                    .ModelFlag = 1});
        PlaceBattleSceneGraphics(builder, FBattleShowFixture::SceneNumber, BuildSceneGraphics(graphics));
    }
    builder.AddIndexedFile(SetupDirectory, EffectSetFile, MakeShowEffectSet(FBattleShowFixture::EffectSetId));
    // What the sprite load job reads: the characters' battle sprite, the common effects' images (a set of
    // none), their sprites and their sounds.
    builder.AddIndexedFile(CharacterDirectory, FBattleShowFixture::CharacterSpriteFile,
                           MakeShowCharacterSprite());
    builder.AddIndexedFile(CommonDirectory, CommonImagesFile, FBytes(4, 0));
    builder.AddIndexedFile(CommonDirectory, CommonEffectsFile, WriteBattleSpriteFile({}).Bytes);
    builder.AddIndexedFile(CommonDirectory, CommonSoundsFile,
                           MakeShowEffectSet(FBattleShowFixture::CommonSoundSetId));
    // Directory 32's event files with their portraits and voice sets.
    PlaceEventProgramDisc(builder, MakeEventProgramDisc());
    if (spec.AddFiles)
        spec.AddFiles(builder);
}

FBattleShowFixture::FBattleShowFixture(std::uint32_t seed, const FBattleShowDiscSpec& disc)
    : Seed(seed), Rules(seed), Arctangents(MakeTestArctangentTable())
{
    FGameDiscBuilder builder;
    PlaceBattleShowFiles(builder, seed, disc);
    TResult<FOpenedGameDisc> opened = OpenGameDisc(builder);
    if (!opened)
        throw std::runtime_error(std::string(opened.ErrorText()));
    // The opened disc lives on the heap, so its address stays put while the members below, and the
    // show through its links, keep pointers into it. It must be set before any of them is filled.
    Disc = std::make_unique<FOpenedGameDisc>(std::move(*opened));
    SpriteFiles.Disc = &Disc->Disc;
    SpriteFiles.FileIndex = &Disc->Index;
    for (FCharacterSpriteFiles& files : SpriteFiles.Characters)
        files.BattleSprite = CharacterSpriteFile;
    GearFiles.emplace(Disc->Disc, Disc->Index, MakeTestBattleObjectTables(seed));
    TResult<FBattleEventProgram> program =
        ReadBattleEventProgram(Disc->Disc, Disc->Index, MakeEventVoiceSets());
    if (!program)
        throw std::runtime_error(std::string(program.ErrorText()));
    EventProgram = std::move(*program);

    FBattleRulesState& rules = Rules.Rules();
    // PlaceBattleShowFiles files the scene graphics and the stage under these same constants, so
    // the two places have to change together.
    rules.Formation.Record()[0] = SceneNumber;
    rules.Formation.Record()[2] = StageNumber;
    PlaceEnemies(rules);
    // Three party members on foot, characters 0 to 2.
    for (std::size_t slot = 0; slot < PartySlotCount; ++slot)
        rules.Slots[slot].Character = static_cast<std::uint8_t>(slot);

    FBattleShowLinks links;
    links.Disc = &Disc->Disc;
    links.FileIndex = &Disc->Index;
    links.ArctangentTable = &Arctangents;
    links.SpriteFiles = &SpriteFiles;
    links.GearFiles = &*GearFiles;
    links.EventProgram = &EventProgram;
    // The links hold plain pointers to members of the fixture. Show is declared last and is
    // therefore destroyed first, while everything it points to still exists; a member it uses must
    // stay declared above it.
    Show = std::make_unique<FBattleShow>(links, &Sound, &Hud);
    Show->SetRulesState(&rules);
}

void FBattleShowFixture::Prepare(bool keepWhite)
{
    Show->Prepare(0, 0, 0);
    Show->Prepare(2, keepWhite ? 1 : 0, 0);
}

void FBattleShowFixture::BeginMaximalBattle(bool keepWhite)
{
    Prepare(keepWhite);
    // The objects may only be built once the show has begun, as the header describes, so a failed
    // load is reported here instead of surfacing later as a fault in the objects.
    if (!Show->Begun)
        throw std::runtime_error("the show does not begin the maximal battle");
    BuildMaximalBattle(Show->State.Objects, Rules, Seed);
    if (Show->State.Objects.HasFault())
        throw std::runtime_error("the maximal battle's objects fault: " + *Show->State.Objects.Fault());
}

} // namespace Varnoth::Test
