/*
 * Makes small gears from a seed and stands in for the code around a gear module. The spec makers
 * fill plain structures, then MakeTestGearFiles writes them to bytes and parses those bytes, so a
 * test works on what the readers return. Timeline events are written one by one and joined behind
 * a record header. The recorder and the performer keep what they saw across calls, so a test can
 * look at it afterwards.
 */
#include "tests/support/gear/GearModelsFixtures.h"

#include "core/gear/SequenceReads.h"

#include <algorithm>

namespace Varnoth::Test
{

FBytes StoppedGearScript()
{
    return FBytes{0, 0};
}

FGearClothMesh MakeTestEvenClothMesh(std::uint32_t seed, std::size_t strands, std::uint16_t segments)
{
    FGearClothMesh mesh;
    // Each gap between neighbouring strands gives one quad per segment: 3 strands of 2 segments
    // make 4. The test for 0 strands keeps the unsigned subtraction from wrapping.
    mesh.QuadCount = static_cast<std::uint16_t>(strands > 0 ? (strands - 1) * segments : 0);
    for (std::size_t s = 0; s < strands; ++s)
    {
        mesh.Anchors.push_back({static_cast<std::int16_t>(60 * s), static_cast<std::int16_t>(seed % 16), 0});
        mesh.StrandLengths.push_back(segments);
        for (std::uint16_t k = 0; k < segments; ++k)
        {
            mesh.SegmentLengths.push_back(static_cast<std::uint16_t>(40 + k));
            mesh.SegmentValues.push_back(static_cast<std::uint8_t>(2 + (seed + k) % 4));
        }
    }
    return mesh;
}

FGearModelPackSpec MakeTestPlacedGearSpec(std::uint32_t seed, std::size_t parts)
{
    FGearModelPackSpec spec = MakeTestGearModelPackSpec(seed, parts);
    spec.Header.Flags = 0;
    // One mesh replaces the base spec's own, to go with its single cloth.
    spec.Meshes = {MakeTestEvenClothMesh(seed, 3, 2)};
    return spec;
}

FGearMotionPackSpec MakeTestPlacedGearMotionSpec(std::uint32_t seed)
{
    FGearMotionPackSpec spec;
    // Durations differ by one from record to record: seed 5 gives 5, 6 and 7.
    for (std::int16_t r = 0; r < 3; ++r)
        spec.Records.push_back(WriteGearRecord({.Duration = static_cast<std::int16_t>(4 + r + seed % 4),
                                                .SinglePose = 1,
                                                .Body = FBytes(24, 0)}));
    spec.Scripts = {StoppedGearScript(), StoppedGearScript()};
    spec.Sounds = {FBytes{}, FBytes{}, FBytes{}};
    return spec;
}

// The model pack is written and read first, so when both specs are bad its error is the one
// returned.
TResult<FGearModel> MakeTestGearFiles(const FGearModelPackSpec& model, const FGearMotionPackSpec& motion)
{
    TResult<FGearModelPack> modelPack = ParseGearModelPack(WriteGearModelPack(model));
    if (!modelPack)
        return modelPack.Error();
    TResult<FGearMotionPack> motionPack = ParseGearMotionPack(WriteGearMotionPack(motion));
    if (!motionPack)
        return motionPack.Error();
    return FGearModel{std::move(modelPack).Value(), std::move(motionPack).Value()};
}

TResult<FGearModel> MakeTestGearFiles(std::uint32_t seed, std::size_t parts)
{
    return MakeTestGearFiles(MakeTestPlacedGearSpec(seed, parts), MakeTestPlacedGearMotionSpec(seed));
}

FBytes WriteGearTimelineEvent(std::uint16_t frame, std::uint8_t type, std::uint8_t index, std::uint8_t flag,
                              const FBytes& extra)
{
    FBytes out;
    AppendU16Le(out, frame);
    out.push_back(type);
    out.push_back(index);
    out.push_back(flag);
    out.insert(out.end(), extra.begin(), extra.end());
    // An event takes its size, even one shorter than the leading bytes (whose flag byte is then the next
    // event's first).
    const std::size_t size = GearTimelineEventSize(type, flag);
    // Size 0 leaves the bytes as appended. Otherwise an event of size 8 with two extra bytes, 7 so
    // far, gains one zero, and a longer one loses its tail.
    if (size != 0)
        out.resize(size, 0);
    return out;
}

FBytes WriteGearTimelineRecord(std::int16_t duration, const std::vector<FBytes>& events)
{
    FBytes body;
    for (const FBytes& event : events)
        body.insert(body.end(), event.begin(), event.end());
    // The two kept values tell where the timeline is: the number of events, and their offset from
    // the record's start, which is the header's length.
    return WriteGearRecord({.Duration = duration,
                            .SinglePose = 1,
                            .KeptValue16 = static_cast<std::int16_t>(events.size()),
                            .KeptValue32 = static_cast<std::int32_t>(ModelRecordHeaderBytes),
                            .Body = body});
}

void PrepareTestGearModels(FGearModels& models, const FArctangentTable& table, std::int32_t channels)
{
    // Only the address is stored, so the caller's table has to outlive the module's use of it.
    models.ArctangentTable = &table;
    models.Light.Given = true;
    models.Light.Block.ColourMatrix.At(0, 0) = 4096;
    models.Light.Block.LightMatrix.At(0, 2) = 4096;
    (void)models.Begin(channels, 0);
}

void FRecordingGearOwner::Take(FGearModels& models)
{
    // Both queues are copied before they are cleared. Repeated takes append, so the lists hold the
    // uploads and copies in order over all takes, and Takes also counts a take that found nothing.
    Uploads.insert(Uploads.end(), models.Uploads.begin(), models.Uploads.end());
    Copies.insert(Copies.end(), models.CopyRequests.begin(), models.CopyRequests.end());
    ++Takes;
    models.ClearPendingUploads();
}

void FTestGearPerformer::BuildFrameGeometry(const FSkeleton& performerSkeleton,
                                            FSkeleton& drawnSkeleton) const
{
    ++FrameBuilds;
    // The assignment also gives the drawn skeleton the performer's bone count. The shift then
    // moves world translations alone, leaving rotations as copied.
    drawnSkeleton = performerSkeleton;
    for (FBone& bone : drawnSkeleton)
        bone.World.Translation = {bone.World.Translation.X + Shift.X, bone.World.Translation.Y + Shift.Y,
                                  bone.World.Translation.Z + Shift.Z};
}

} // namespace Varnoth::Test
