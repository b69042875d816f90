// A battle stage's two files from the input: the model and the record read as the loader reads them, then,
// on a record that reads, every accessor, camera presets and a placement of the input, the stage layers
// taken from the record, their textures over an empty upload log, and a few frames of their drawing for
// cameras, look-at points and geometry of the input. Checked on every run: what was read lies inside the
// input (the record's bytes are the L bytes after its length word, every list and offset fits in them, the
// bone places fit in the model); the accessors answer from the record's bytes; a plane-less stage draws
// no primitives.
//
// Input, little-endian; past the end every value reads as 0:
//   0-1     the model's length M (cut to what the input holds after the parameters)
//   2-21    four camera preset numbers and a placement (32-bit each)
//   22-153  three frames, each: camera (3 x 16-bit), look-at (3 x 16-bit), the view's nine matrix entries
//           (16-bit each) and translation (3 x 32-bit), projection distance (16-bit)
//   154     the model's M bytes, then the record file: the rest of the input

#include "FuzzReader.h"

#include "core/battledraw/BattleStageGraphics.h"
#include "core/battledraw/StageLayers.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr std::size_t Frames = 3;
constexpr std::size_t PresetCount = 4;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct FFrameInput
{
    FShortVector Camera;
    FShortVector LookAt;
    FGeometryState Geometry;
};

FShortVector ReadPoint(FFuzzReader& in)
{
    FShortVector point;
    point.X = static_cast<std::int16_t>(in.Word());
    point.Y = static_cast<std::int16_t>(in.Word());
    point.Z = static_cast<std::int16_t>(in.Word());
    return point;
}

FFrameInput ReadFrame(FFuzzReader& in)
{
    FFrameInput frame;
    frame.Camera = ReadPoint(in);
    frame.LookAt = ReadPoint(in);
    for (std::int16_t& entry : frame.Geometry.Transform.Matrix)
        entry = static_cast<std::int16_t>(in.Word());
    frame.Geometry.Transform.Translation.X = in.Signed();
    frame.Geometry.Transform.Translation.Y = in.Signed();
    frame.Geometry.Transform.Translation.Z = in.Signed();
    frame.Geometry.ProjectionDistance = static_cast<std::uint16_t>(in.Word());
    frame.Geometry.ScreenOffsetX = 160 << 16;
    frame.Geometry.ScreenOffsetY = 120 << 16;
    return frame;
}

bool FitsIn(std::uint64_t length, std::uint64_t offset, std::uint64_t bytes)
{
    return offset <= length && bytes <= length - offset;
}

void CheckModel(FByteSpan file, const FBattleStageModel& model)
{
    Check(model.BonePlaces.size() == model.Pack.Skeleton.size());
    Check(file.size() >= 24 && LoadU32Le(file.data()) >= 5);
    const std::uint64_t places = LoadU32Le(file.data() + 20);
    Check(FitsIn(file.size(), places, 8 * std::uint64_t{model.BonePlaces.size()}));
    for (std::size_t b = 0; b < model.BonePlaces.size(); ++b)
    {
        const std::uint8_t* at = file.data() + places + 8 * b;
        const FStageBonePlace& place = model.BonePlaces[b];
        Check(place.X == LoadI16Le(at) && place.Y == LoadI16Le(at + 2) && place.Z == LoadI16Le(at + 4) &&
              place.DrawKind == LoadI16Le(at + 6));
    }
}

void CheckRecord(FByteSpan file, const FBattleStageRecord& record)
{
    Check(file.size() >= 4);
    const std::uint64_t length = LoadU32Le(file.data());
    Check(length >= FBattleStageRecord::MinimumBytes && length <= file.size() - 4);
    Check(record.Bytes.size() == length);
    Check(std::equal(record.Bytes.begin(), record.Bytes.end(), file.begin() + 4));

    const std::uint8_t* bytes = record.Bytes.data();
    const std::uint32_t corners = LoadU32Le(bytes + FBattleStageRecord::CornerTableField);
    const std::uint32_t triangles = LoadU32Le(bytes + FBattleStageRecord::TriangleTableField);
    if (corners == 0 || triangles == 0)
        Check(record.Corners.empty() && record.Triangles.empty());
    else
    {
        Check(corners <= triangles && record.Corners.size() == (triangles - corners) / 8);
        Check(FitsIn(length, triangles, 4) && LoadU32Le(bytes + triangles) == record.Triangles.size());
        Check(FitsIn(length, std::uint64_t{triangles} + 4, 14 * std::uint64_t{record.Triangles.size()}));
        for (const FStageFloorTriangle& triangle : record.Triangles)
            for (std::size_t k = 0; k < 3; ++k)
            {
                Check(triangle.Vertices[k] >= 0 &&
                      static_cast<std::size_t>(triangle.Vertices[k]) < record.Corners.size());
                Check(triangle.Neighbours[k] < 0 ||
                      static_cast<std::size_t>(triangle.Neighbours[k]) < record.Triangles.size());
            }
    }

    const std::uint32_t archive = record.GetArchiveOffset();
    Check(FitsIn(length, archive, 4));
    const std::uint64_t entries = LoadU32Le(bytes + archive);
    Check(entries >= 1 && record.Sequences.size() == entries - 1);
    Check(FitsIn(length, std::uint64_t{archive} + 4, 4 * entries));
    for (const std::uint32_t sequence : record.Sequences)
        Check(FitsIn(length, sequence, 2));
    for (const std::uint32_t scroll : record.ScrollTables)
        Check(FitsIn(length, scroll, 2));
    Check(6 * std::uint64_t{record.Obstacles.size()} + 2 <= length);
}

void CheckAccessors(const FBattleStageRecord& record, const std::array<std::int32_t, PresetCount>& presets,
                    std::uint32_t place)
{
    const std::uint8_t* bytes = record.Bytes.data();
    Check(record.GetWord836() == LoadU16Le(bytes + 836));
    Check(record.GetTrackPoolSize() == LoadI16Le(bytes + 840));
    Check(record.GetWord842() == LoadI16Le(bytes + 842));
    Check(record.GetFloorBounds()[3] == LoadI16Le(bytes + 850));
    Check(record.GetByte863() == bytes[863]);
    bool kind5 = false;
    for (std::size_t n = 0; n < FBattleStageRecord::LayerCount; ++n)
    {
        const FStageLayer layer = record.GetLayer(n);
        Check(layer.Kind() == LoadI16Le(bytes + 864 + 40 * n + 24));
        kind5 = kind5 || layer.Kind() == StageLayerFogMarker;
    }
    Check(record.GetLayer(FBattleStageRecord::LayerCount) == FStageLayer{});
    Check(record.HasKind5Layer() == (kind5 || bytes[862] != 0));
    Check(record.GetHorizonPlaneValues()[0] == LoadI16Le(bytes + 1104));
    Check(record.GetFogColour() == record.GetLayerColours()[0]);
    Check(record.GetPoint1124().Z == LoadI16Le(bytes + 1128));
    Check(record.GetPoint1132().X == LoadI16Le(bytes + 1132));
    Check(ReadStageAmbientColour(record)[2] == bytes[1142]);
    Check(record.GetShadowColour()[0] == bytes[1144]);
    Check(record.GetOrigin().Y == LoadI16Le(bytes + 1246));

    const std::uint64_t length = record.Bytes.size();
    for (const std::int32_t preset : presets)
    {
        const std::optional<FStageCameraPreset> value = ReadStageCameraPreset(record, preset);
        const bool fits = preset >= 0 && FitsIn(length, 1148 + 12 * std::uint64_t(preset), 12);
        Check(value.has_value() == fits);
        if (value)
            Check(value->Second.Z == LoadI16Le(bytes + 1148 + 12 * std::uint64_t(preset) + 10));
    }
    const std::optional<std::array<std::int16_t, 4>> values = record.GetPlaceValues(place);
    Check(values.has_value() == FitsIn(length, 256 + 8 * std::uint64_t{place}, 8));
    if (values)
        Check((*values)[0] == LoadI16Le(bytes + 256 + 8 * std::uint64_t{place}));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FArctangentTable table = Test::MakeTestArctangentTable();
    FFuzzReader in{data, size};
    const std::size_t modelLength = in.Word();
    std::array<std::int32_t, PresetCount> presets{};
    for (std::int32_t& preset : presets)
        preset = in.Signed();
    const std::uint32_t place = in.Long();
    std::array<FFrameInput, Frames> frames{};
    for (FFrameInput& frame : frames)
        frame = ReadFrame(in);

    const std::size_t modelAt = in.At < size ? in.At : size;
    const std::size_t modelEnd = modelLength < size - modelAt ? modelAt + modelLength : size;
    const FByteSpan modelFile(data + modelAt, modelEnd - modelAt);
    const FByteSpan recordFile(data + modelEnd, size - modelEnd);

    FBattleStageGraphics graphics;
    const TResult<FBattleStageModel> model = ReadBattleStageModel(modelFile);
    if (model)
    {
        CheckModel(modelFile, *model);
        graphics.Model = *model;
    }
    const TResult<FBattleStageRecord> record = ReadBattleStageRecord(recordFile);
    if (!record)
        return 0;
    CheckRecord(recordFile, *record);
    CheckAccessors(*record, presets, place);
    graphics.Record = *record;

    FStageLayers layers = ReadSceneImageEntries(graphics.Record);
    const std::vector<FTextureUse> textures = CollectStageLayerTextures(layers, graphics, FUploadLog{});
    (void)textures;
    for (const FFrameInput& frame : frames)
    {
        FStageLayerDrawing drawing;
        BuildStageLayerDrawing(layers, frame.Camera, frame.LookAt, frame.Geometry, table, drawing);
        if (!layers.PlanePresent)
            Check(drawing.Primitives.empty());
    }
    return 0;
}
