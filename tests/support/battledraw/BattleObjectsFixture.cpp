#include "tests/support/battledraw/BattleObjectsFixture.h"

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
    Floor.Assign(Stage.Record.Corners, Stage.Record.Triangles);
    Objects.Rules = &Rules.Rules();
    Objects.Camera = &Camera;
    Objects.Floor = &Floor;
    Objects.GearPlaces = &GearPlaces;
    Objects.Geometry = &Geometry;
    Objects.Host = &Host;
    Objects.FixSwitches = &FixSwitches;
    Objects.Tasks = &Tasks;
}

void FBattleObjectsFixture::AttachGearDisc(std::uint32_t seed)
{
    Tables = MakeTestBattleObjectTables(seed);
    TResult<FOpenedGameDisc> disc = OpenGameDisc(MakeGearDisc(Tables, seed));
    if (!disc)
        throw std::runtime_error(std::string(disc.ErrorText()));
    Disc = std::make_unique<FOpenedGameDisc>(std::move(*disc));
    Files.emplace(Disc->Disc, Disc->Index, Tables);
    Host.Files = &*Files;
}

} // namespace Varnoth::Test
