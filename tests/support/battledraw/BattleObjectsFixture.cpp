/*
 * Sets up the state that battle object tests run on and the gear discs they read. The fixture's
 * constructor reads a generated stage back and points Objects at its sibling members;
 * AttachGearDisc later fills Tables in place and gives the host a file source.
 * MakeBuildableGearDisc works without the fixture: it places buildable packs on one disc, opens it
 * and returns tables, disc and file source together. A stage that does not read back or a disc
 * that does not open throws instead of leaving a partial setup.
 */
#include "tests/support/battledraw/BattleObjectsFixture.h"

#include "tests/support/base/SampleBytes.h"
#include "tests/support/battledraw/BattleStageWriter.h"
#include "tests/support/gear/GearFileWriters.h"

#include <stdexcept>

namespace Varnoth::Test
{
namespace
{

FBattleStageGraphics ReadTestStage(std::uint32_t seed)
{
    TResult<FBattleStageModel> model =
        ReadBattleStageModel(BuildStageModelFile(MakeTestStageModelSpec(seed)));
    TResult<FBattleStageRecord> record =
        ReadBattleStageRecord(BuildStageRecordFile(MakeTestStageRecordSpec(seed)));
    if (!model || !record)
        throw std::runtime_error("the test stage does not read back");
    return {std::move(*model), std::move(*record)};
}

} // namespace

FBattleObjectsFixture::FBattleObjectsFixture(std::uint32_t seed) : Rules(seed), Stage(ReadTestStage(seed))
{
    // The floor takes its corners and triangles from the stage record, so Stage has to be read
    // first, which the initialiser list does.
    Floor.Assign(Stage.Record.Corners, Stage.Record.Triangles);
    // Objects keeps plain pointers to members of this same fixture, so the fixture must stay at
    // one address and outlive their use; this is why it cannot be copied.
    Objects.Rules = &Rules.Rules();
    Objects.Camera = &Camera;
    Objects.Floor = &Floor;
    Objects.GearPlaces = &GearPlaces;
    Objects.Geometry = &Geometry;
    Objects.Host = &Host;
    Objects.ObjectTables = &Tables;
    Objects.FixSwitches = &FixSwitches;
    Objects.Tasks = &Tasks;
}

void FBattleObjectsFixture::AttachGearDisc(std::uint32_t seed)
{
    // Assigned in place, so the pointer Objects already holds sees the new tables. It comes first
    // because both the disc and the file source are made from them.
    Tables = MakeTestBattleObjectTables(seed);
    TResult<FOpenedGameDisc> disc = OpenGameDisc(MakeGearDisc(Tables, seed));
    if (!disc)
        throw std::runtime_error(std::string(disc.ErrorText()));
    Disc = std::make_unique<FOpenedGameDisc>(std::move(*disc));
    Files.emplace(Disc->Disc, Disc->Index, Tables);
    Host.Files = &*Files;
}

FBytes MakeBuildableGearModelPack(std::uint32_t seed)
{
    FGearModelPackSpec spec = MakeTestGearModelPackSpec(seed);
    // The header holds its own cloth count, so it is cleared together with the list; otherwise the
    // two would disagree.
    spec.Header.ClothCount = 0;
    spec.Cloths.clear();
    spec.Meshes.clear();
    return WriteGearModelPack(spec);
}

FBytes MakeBuildableGearMotionPack(std::uint32_t seed)
{
    FGearMotionPackSpec spec = MakeTestGearMotionPackSpec(seed);
    // Three sequences that park on their first word (an opcode past the table), so that a made object waits.
    const FBytes parked = {0x76, 0x00};
    spec.Scripts = {parked, parked, parked};
    // Section 0 stays as the test spec made it. The others get 24 + s bytes, each with its own
    // seed: with seed 1, section 1 is 25 bytes from seed 22.
    for (std::size_t s = 1; s < spec.Sounds.size(); ++s)
        spec.Sounds[s] = PatternBytes(24 + s, seed + 20 + static_cast<std::uint32_t>(s));
    return WriteGearMotionPack(spec);
}

std::unique_ptr<FGearDiscFiles> MakeBuildableGearDisc(std::uint32_t seed,
                                                      const std::vector<std::int32_t>& scenes)
{
    auto files = std::make_unique<FGearDiscFiles>();
    files->Tables = MakeTestBattleObjectTables(seed);
    FGameDiscBuilder builder;
    PlaceBattleProgram(builder, MakeBattleObjectTablesImage(files->Tables));
    for (std::size_t gear = 0; gear < FBattleObjectTables::GearCount; ++gear)
    {
        // Each kind of file draws from its own offset of the seed so that contents differ: with
        // seed 1, gear 2 uses 2001, special model 2 uses 53 and scene 5 uses 206.
        const std::uint32_t gearSeed = seed + 1000 * static_cast<std::uint32_t>(gear);
        const FGearModelEntry& entry = files->Tables.GearModels[gear];
        // Every variant only swaps a texture.
        std::vector<FBytes> variants;
        // Variants count from 1, and the number doubles as the texture's X, which tells them
        // apart. A count of 0 leaves the list empty.
        for (std::int16_t v = 1; v <= entry.VariantCount; ++v)
        {
            FGearVariantSpec variant;
            FGearTextureSpec texture;
            texture.X = v;
            texture.Width = 2;
            texture.Height = 2;
            variant.Textures.push_back(texture);
            variants.push_back(WriteGearVariantArchive(variant));
        }
        PlaceBattleGear(builder, entry, MakeBuildableGearModelPack(gearSeed),
                        MakeBuildableGearMotionPack(gearSeed), std::move(variants));
    }
    for (std::int32_t special = 0; special < 3; ++special)
    {
        const std::uint32_t specialSeed = seed + 50 + static_cast<std::uint32_t>(special);
        PlaceSpecialModel(builder, special, MakeBuildableGearModelPack(specialSeed),
                          MakeBuildableGearMotionPack(specialSeed));
    }
    for (std::size_t group = 0; group < FBattleObjectTables::ExtensionGroupCount; ++group)
        PlaceSequenceExtension(builder, 1 + files->Tables.ExtensionGroups[group],
                               WriteGearMotionPack(MakeTestGearMotionPackSpec(
                                   seed + 70 + static_cast<std::uint32_t>(group), 6)));
    for (const std::int32_t scene : scenes)
    {
        const std::uint32_t sceneSeed = seed + 200 + static_cast<std::uint32_t>(scene);
        FSceneGraphicsSpec graphics;
        // Both packs of a scene's entry come from the same seed: the motion pack goes in as the
        // data, the model pack as the images.
        graphics.Entries.push_back({.Data = MakeBuildableGearMotionPack(sceneSeed),
                                    .Images = MakeBuildableGearModelPack(sceneSeed),
                                    .ModelFlag = 1});
        PlaceBattleSceneGraphics(builder, scene, BuildSceneGraphics(graphics));
    }
    TResult<FOpenedGameDisc> disc = OpenGameDisc(builder);
    if (!disc)
        throw std::runtime_error(std::string(disc.ErrorText()));
    // The disc moves to its final place before the file source is built from its members. Files is
    // declared after Disc and Tables, so it is destroyed before them.
    files->Disc = std::make_unique<FOpenedGameDisc>(std::move(*disc));
    files->Files.emplace(files->Disc->Disc, files->Disc->Index, files->Tables);
    return files;
}

} // namespace Varnoth::Test
