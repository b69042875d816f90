// Feeds the Battle program's object tables images around the tables' end: a 16-bit length selector (the
// image holds 342,880 + selector % 64 bytes) and bytes written over the image from the gear model table
// on. The tables read exactly when the image holds all three, and each value is the image's bytes.

#include "core/gear/BattleObjectTables.h"
#include "fuzz/GearFuzzing.h"
#include "tests/support/gear/GearFileWriters.h"

using namespace Varnoth;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const FBytes image = Test::BattleObjectTablesImageFromFuzzInput(FByteSpan(data, size));
    const TResult<FBattleObjectTables> tables = ParseBattleObjectTables(image);
    FuzzCheck(tables.HasValue() == (image.size() >= BattleObjectTablesImage::GearPlaces + 12));
    if (!tables)
    {
        FuzzCheck(tables.ErrorText() == "the Battle program is too short to hold its objects' tables");
        return 0;
    }
    for (std::size_t gear = 0; gear < FBattleObjectTables::GearCount; ++gear)
        FuzzCheck(tables->GearModels[gear].FirstFile ==
                      image[BattleObjectTablesImage::GearModels + 2 * gear] &&
                  tables->GearModels[gear].VariantCount ==
                      image[BattleObjectTablesImage::GearModels + 2 * gear + 1]);
    for (std::size_t group = 0; group < FBattleObjectTables::ExtensionGroupCount; ++group)
        FuzzCheck(tables->ExtensionGroups[group] == image[BattleObjectTablesImage::ExtensionGroups + group]);
    for (std::size_t place = 0; place < FBattleObjectTables::PlacementCount; ++place)
    {
        const FModelPlacement& placement = tables->GearPlacements[place];
        FuzzCheck(placement.ImageY ==
                  LoadI16Le(image.data() + BattleObjectTablesImage::GearPlaces + 4 * place + 2));
        FuzzCheck(placement.ClutX == 0 && placement.ClutY == 0);
    }
    return 0;
}
