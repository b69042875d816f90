/*
 * Fills a disc with gear packs made from fixed seeds: the field's models first, then, on request,
 * the Battle program and the four gears its tables point to.
 */
#include "tests/support/gear/FieldGearDisc.h"

#include "core/gear/GearPerformer.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/GearModelsFixtures.h"
#include "tests/support/gear/GearPairFixtures.h"

namespace Varnoth::Test
{

FGameDiscBuilder MakeFieldGearDisc(bool battleProgram)
{
    FGameDiscBuilder disc;
    for (const std::int32_t model : FieldGearDiscModels)
    {
        // Model 42 takes seed 142 for both of its packs and a header scale of 4768.
        const auto seed = static_cast<std::uint32_t>(100 + model);
        FGearModelPackSpec pack = MakeTestPlacedGearSpec(seed);
        pack.Header.ModelScale = FieldGearDiscScale(model);
        PlaceGearModel(disc, model, WriteGearMotionPack(MakeTestPlacedGearMotionSpec(seed)),
                       WriteGearModelPack(pack));
    }
    if (!battleProgram)
        return disc;
    // The gears below are placed by the same tables that go into the program image, so the file
    // numbers agree.
    const FBattleObjectTables tables = MakeTestBattleObjectTables(5);
    PlaceBattleProgram(disc, MakeBattleObjectTablesImage(tables));
    // FindGearPairing must know this pair, since its result is dereferenced at once.
    const FGearPairSpecs pair = MakeGearPairSpecs(*FindGearPairing(2, 10));
    PlaceBattleGear(disc, tables.GearModels[2], WriteGearModelPack(pair.PackA),
                    WriteGearMotionPack(pair.MotionA));
    PlaceBattleGear(disc, tables.GearModels[10], WriteGearModelPack(pair.PackB),
                    WriteGearMotionPack(pair.MotionB));
    for (const std::uint32_t gear : {3u, 11u})
        PlaceBattleGear(disc, tables.GearModels[gear], WriteGearModelPack(MakeTestGearModelPackSpec(gear)),
                        WriteGearMotionPack(MakeTestGearMotionPackSpec(gear)));
    return disc;
}

} // namespace Varnoth::Test
