// The battle objects' model camera driven by the input: a stage with a track pool and floor rectangle of
// the input over a grid floor built from the input, combatant bodies placed, sized and scaled by the input,
// and camera tracks started, restarted and reset by the input, stepped 200 times (one to three steps a
// frame, the floor key the frame's parity) with the camera's hold, the snap and the channels changed
// between frames. A fault is forgotten after its frame so that the run goes on. Every run ends; the
// sanitizers check that nothing is touched outside a vector or the track pool and that no arithmetic
// overflows; after each frame every camera handle names a track in use.
//
// Input: a header (pool size, floor grid and rectangle, up to 12 bodies), then one operation per frame
// (an op byte and its operands, little-endian, 0 past the end).

#include "FuzzReader.h"

#include "core/battledraw/BattleCamera.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/StageFloor.h"
#include "tests/support/battledraw/BattleObjectsFixture.h"
#include "tests/support/battledraw/StageFloorBuilder.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace Varnoth;

namespace
{

constexpr int Frames = 200;
constexpr std::size_t TrackCountField = 840;
constexpr std::size_t FloorBoundsField = 844;
constexpr std::uint32_t MaxBodies = 12;

std::int16_t Short(FFuzzReader& in)
{
    return static_cast<std::int16_t>(in.Word());
}

FShortVector Point(FFuzzReader& in)
{
    const std::int16_t x = Short(in);
    const std::int16_t y = Short(in);
    return {x, y, Short(in)};
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    static Test::FBattleObjectsFixture* const fixture = new Test::FBattleObjectsFixture(1);
    FFuzzReader in{data, size};

    FBattleStageGraphics stage = fixture->Stage;
    const std::uint16_t pool = static_cast<std::uint16_t>(1 + in.Byte() % 24);
    if (!WriteU16Le(stage.Record.Bytes, TrackCountField, pool))
        return 0;
    for (std::size_t k = 0; k < 4; ++k)
        if (!WriteU16Le(stage.Record.Bytes, FloorBoundsField + 2 * k, static_cast<std::uint16_t>(in.Word())))
            return 0;
    const std::int32_t columns = static_cast<std::int32_t>(1 + in.Byte() % 8);
    const std::int32_t rows = static_cast<std::int32_t>(1 + in.Byte() % 8);
    const std::int16_t side = static_cast<std::int16_t>(1 + in.Word() % 4000);
    FStageFloor floor = Test::MakeGridFloor(columns, rows, side, Short(in)).Build();
    FBattleCamera camera;
    camera.Eye = Point(in);
    camera.Target = Point(in);

    auto objects = std::make_unique<FBattleObjects>();
    objects->Rules = &fixture->Rules.Rules();
    objects->Camera = &camera;
    objects->Floor = &floor;
    objects->Host = &fixture->Host;
    objects->SetUpStage(stage);
    if (objects->HasFault())
        return 0;

    // The bodies: slot, root, scale, extents, height and flags.
    const std::uint32_t bodies = in.Byte() % (MaxBodies + 1);
    for (std::uint32_t b = 0; b < bodies; ++b)
    {
        FBattleObject& object = objects->Slots[in.Byte() % 12].Make();
        if (in.Byte() % 8 != 0)
            object.Skeleton.resize(1);
        const std::int32_t x = in.Signed();
        const std::int32_t y = in.Signed();
        const std::int32_t z = in.Signed();
        if (!object.Skeleton.empty())
        {
            object.Skeleton[0].Translation = {x, y, z};
            object.Skeleton[0].Scale = Point(in);
        }
        object.ModelScale = Short(in);
        object.ExtentX = Short(in);
        object.ExtentZ = Short(in);
        object.HeaderValue = Short(in);
        object.HeaderFlags = Short(in);
        object.Animated = static_cast<std::uint8_t>(in.Byte() % 2);
    }

    FObjectCameraState& state = objects->ModelCamera;
    state.WatchedTag = static_cast<std::uint8_t>(in.Byte());
    for (int frame = 0; frame < Frames; ++frame)
    {
        if (!in.Empty())
        {
            switch (in.Byte() % 8)
            {
            case 0:
            case 1:
            case 2:
            {
                const std::int32_t track = static_cast<std::int32_t>(in.Byte() % 11) - 1;
                const std::uint8_t mode = static_cast<std::uint8_t>(in.Byte());
                const std::uint8_t tag = static_cast<std::uint8_t>(in.Byte());
                std::array<std::int16_t, 6> values{};
                for (std::int16_t& value : values)
                    value = Short(in);
                // Followed objects are mostly slots, sometimes anything.
                if (in.Byte() % 4 != 0)
                {
                    values[3] = static_cast<std::int16_t>(values[3] & 31);
                    values[5] = static_cast<std::int16_t>(values[5] % 33);
                }
                objects->StartCameraTrack(track, mode, tag, values, Short(in));
                break;
            }
            case 3:
                objects->ResetCameraTracks();
                break;
            case 4:
                state.Snap = static_cast<std::uint8_t>(in.Byte() % 2);
                break;
            case 5:
                state.Channels[in.Byte() % state.Channels.size()] = Short(in);
                break;
            case 6:
                camera.Lock = static_cast<std::uint8_t>(in.Byte() % 2);
                break;
            default:
            {
                FObjectSlot& slot = objects->Slots[in.Byte() % 12];
                const std::int32_t x = in.Signed();
                const std::int32_t z = in.Signed();
                if (slot && !slot->Skeleton.empty())
                {
                    slot->Skeleton[0].Translation.X = x;
                    slot->Skeleton[0].Translation.Z = z;
                }
                break;
            }
            }
        }
        objects->StepCamera(1 + frame % 3, frame & 1);
        objects->ClearFault();
        for (const std::int16_t handle : state.Tracks)
            Check(handle == NoTrack ||
                  (objects->Tracks.At(handle) != nullptr && objects->Tracks.At(handle)->InUse));
    }
    return 0;
}
