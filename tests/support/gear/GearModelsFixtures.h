#pragma once

// Fixtures of the gears' models for tests, fuzz seeds and benchmarks: gears ready to place (a model pack
// and a motion pack written by the gear file writers and read back by the packs' readers), timeline
// events, a module made ready as an owner makes it, the owner's side of the upload and copy queues, and a
// gear performer whose four answers the test sets.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/gear/GearModel.h"
#include "core/gear/GearModels.h"
#include "core/gear/GearPerformer.h"
#include "tests/support/gear/GearFileWriters.h"

#include <cstdint>
#include <vector>

namespace Varnoth::Test
{

// A script that stops at its first word (an empty opcode), so that placing a gear starts nothing.
FBytes StoppedGearScript();

// A cloth mesh of strands of equal length, every point in a triangle, so that the cloth steps.
FGearClothMesh MakeTestEvenClothMesh(std::uint32_t seed, std::size_t strands, std::uint16_t segments);
// The gear file writers' test model pack (two textures, `parts` parts, a cloth of an even mesh) with
// shadows on.
FGearModelPackSpec MakeTestPlacedGearSpec(std::uint32_t seed, std::size_t parts = 3);
// Three plain animation records, two stopped scripts and a sound container without sound effects.
FGearMotionPackSpec MakeTestPlacedGearMotionSpec(std::uint32_t seed);

// Both packs written and read back; a pack the readers refuse gives their text.
TResult<FGearModel> MakeTestGearFiles(const FGearModelPackSpec& model, const FGearMotionPackSpec& motion);
TResult<FGearModel> MakeTestGearFiles(std::uint32_t seed, std::size_t parts = 3);

// One timeline event: frame, type, index and flag, then `extra`, cut or filled with zeros to the event's
// size (the five leading bytes and the extra bytes for a type of no size).
FBytes WriteGearTimelineEvent(std::uint16_t frame, std::uint8_t type, std::uint8_t index, std::uint8_t flag,
                              const FBytes& extra = {});
// An animation record of that duration whose timeline holds the events, right behind its header.
FBytes WriteGearTimelineRecord(std::int16_t duration, const std::vector<FBytes>& events);

// The module as an owner leaves it before placing gears: the tables lent, the light given, begun with
// `channels` tracks.
void PrepareTestGearModels(FGearModels& models, const FArctangentTable& table, std::int32_t channels = 64);

// The owner's side of the queues: each take copies both queues and empties them, as an owner does after
// writing them into its VRAM.
struct FRecordingGearOwner
{
    void Take(FGearModels& models);

    std::vector<FGearTextureUpload> Uploads;
    std::vector<FVramCopyRequest> Copies;
    std::int32_t Takes = 0;
};

// A performer whose pack, parts and texture records the test gives, and whose frame geometry copies the
// performer's skeleton and shifts each bone's world translation by `Shift`, counting its calls.
class FTestGearPerformer final : public FGearPerformer
{
  public:
    const FGearModelPack& DrawnPack() const override { return TestPack; }
    const std::vector<FModelLitPart>& DrawnParts() const override { return TestParts; }
    std::shared_ptr<const std::vector<FTextureUse>> SharedTextureRecords() const override
    {
        return TestRecords;
    }
    void BuildFrameGeometry(const FSkeleton& performerSkeleton, FSkeleton& drawnSkeleton) const override;

    FGearModelPack TestPack;
    std::vector<FModelLitPart> TestParts;
    std::shared_ptr<const std::vector<FTextureUse>> TestRecords;
    FLongVector Shift;
    mutable std::int32_t FrameBuilds = 0;
};

} // namespace Varnoth::Test
