// Runs the field camera for some frames over a walkmesh from the input: the walkmesh section goes through
// ParseWalkmesh (a section that does not parse leaves the field without a walkmesh), the camera record is
// filled member by member as a save state carries it, the script states are raw bytes, and each frame
// has a pad word of its own. Every run reads nothing past the walkmesh or the script states; a frame the
// camera refuses (follow or catch-up mode without the followed actor's script state or a last layer with
// triangles) changes only the scene rotation's matrix; a frame that runs leaves the yaw within a turn,
// the shake's offsets at 0 or above, a mode of the three the camera knows (or the unknown one it had)
// and the derived distance equal to the distance. The camera target's confinement runs directly too: a
// point inside the region stands.
//
// Input, little-endian; past the end every value reads as 0:
//   0        options: 1 the game's arctangent, 2 a random seed, 4 input frozen
//   1        frames, 1 + byte % 8
//   2        script states, count % 9
//   3        the seed (32-bit)
//   7        the walkmesh section's length L (16-bit), then the L bytes of the section
//   then     the camera record (WriteCamera in fuzz/seeds/MakeFuzzSeeds.cpp writes the same order)
//   then     452 bytes per script state
//   then     per frame the pad word (16-bit), then a point (two 16-bit values) for the confinement

#include "FuzzReader.h"

#include "core/field/FieldCamera.h"
#include "core/field/FieldState.h"
#include "core/field/Walkmesh.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::size_t MaxScripts = 8;

void ReadVector(FFuzzReader& in, FLongVector& v)
{
    v.X = in.Signed();
    v.Y = in.Signed();
    v.Z = in.Signed();
}

void ReadShorts(FFuzzReader& in, FShortVector& v)
{
    v.X = static_cast<std::int16_t>(in.Word());
    v.Y = static_cast<std::int16_t>(in.Word());
    v.Z = static_cast<std::int16_t>(in.Word());
}

void ReadPath(FFuzzReader& in, FFieldCameraPath& path)
{
    path.FramesLeft = static_cast<std::uint16_t>(in.Word());
    ReadVector(in, path.Position);
    ReadVector(in, path.Step);
}

void ReadAnimation(FFuzzReader& in, FFieldCameraAnimation& animation)
{
    animation.Frames = static_cast<std::uint16_t>(in.Word());
    animation.Value = in.Signed();
    animation.Step = in.Signed();
}

void ReadCamera(FFuzzReader& in, FFieldCamera& c)
{
    ReadVector(in, c.Eye);
    ReadVector(in, c.Target);
    ReadVector(in, c.WantedEye);
    ReadVector(in, c.WantedTarget);
    c.PathFlags = static_cast<std::uint16_t>(in.Word());
    ReadPath(in, c.TargetPath);
    ReadPath(in, c.EyePath);
    c.Elevation = static_cast<std::uint16_t>(in.Word());
    c.Distance = in.Signed();
    c.Zoom = static_cast<std::int16_t>(in.Word());
    c.EyeAngleX = static_cast<std::uint16_t>(in.Word());
    c.Yaw = static_cast<std::uint16_t>(in.Word());
    c.EyeAngleZ = static_cast<std::uint16_t>(in.Word());
    c.YawFixed = in.Signed();
    c.TargetYaw = in.Signed();
    c.YawStep = in.Signed();
    c.TurnFrames = static_cast<std::uint16_t>(in.Word());
    c.TurnByButton = static_cast<std::uint8_t>(in.Byte());
    c.FollowedActor = static_cast<std::uint8_t>(in.Byte());
    ReadShorts(in, c.Tilt);
    ReadShorts(in, c.SceneRotation);
    c.Flags = in.Long();
    ReadAnimation(in, c.ZoomAnimation);
    ReadAnimation(in, c.ElevationAnimation);
    ReadAnimation(in, c.DistanceAnimation);
    c.SnapFrames = in.Signed();
    c.LockMask = static_cast<std::uint8_t>(in.Byte());
    c.PushMask = static_cast<std::uint8_t>(in.Byte());
    c.Mode = static_cast<std::uint16_t>(in.Word());
    c.TargetDivisor = in.Signed();
    c.EyeDivisor = in.Signed();
    for (std::int16_t& bound : c.Bounds)
        bound = static_cast<std::int16_t>(in.Word());
    c.FollowY = static_cast<std::uint8_t>(in.Byte());
    c.TargetHeightTaken = static_cast<std::uint8_t>(in.Byte());
    c.FrameCounter = in.Signed();
    c.CatchUpCounter = in.Signed();
    c.ShakeOn = static_cast<std::uint8_t>(in.Byte());
    c.ShakeFrames = static_cast<std::uint16_t>(in.Word());
    c.ShakeStopWhenDone = static_cast<std::uint8_t>(in.Byte());
    ReadVector(in, c.ShakeAmplitude);
    ReadVector(in, c.ShakeAmplitudeStep);
    for (std::int16_t& entry : c.View.Matrix)
        entry = static_cast<std::int16_t>(in.Word());
    ReadVector(in, c.View.Translation);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    const std::uint32_t options = in.Byte();
    const int frames = 1 + static_cast<int>(in.Byte() % 8);
    const std::size_t scripts = in.Byte() % (MaxScripts + 1);
    std::uint32_t seed = in.Long();

    static const FArctangentTable arctangent = Test::MakeTestArctangentTable();
    auto state = std::make_unique<FFieldState>();
    if ((options & 1) != 0)
        state->ArctanTable = &arctangent;
    if ((options & 2) != 0)
        state->RandomSeed = &seed;
    state->InputFreeze = (options & 4) != 0 ? 1 : 0;

    const std::size_t sectionSize = in.Word();
    const std::size_t sectionAt = std::min(in.At, size);
    const std::size_t sectionBytes = std::min(sectionSize, size - sectionAt);
    in.At = sectionAt + sectionBytes;
    TResult<FWalkmesh> parsed = ParseWalkmesh(FByteSpan(data + sectionAt, sectionBytes));
    if (parsed)
        state->Walkmesh = &*parsed;

    ReadCamera(in, state->Camera);
    state->ActorScripts.resize(scripts);
    for (FFieldActorScript& script : state->ActorScripts)
        for (std::uint8_t& byte : script.Bytes())
            byte = static_cast<std::uint8_t>(in.Byte());

    const bool hasRegion = parsed && !parsed->Layers.empty() && !parsed->Layers.back().Triangles.empty();
    for (int frame = 0; frame < frames; ++frame)
    {
        state->PadButtons = static_cast<std::uint16_t>(in.Word());
        const FFieldCamera before = state->Camera;
        const bool following = before.Mode == CameraModeFollow || before.Mode == CameraModeCatchUp;
        const bool refused = following && (before.FollowedActor >= scripts || !hasRegion);
        const bool ran = state->UpdateCamera();
        const FFieldCamera& after = state->Camera;
        Check(ran == !refused);
        Check(after.SceneRotationMatrix == MakeRotationMatrixXyz(before.SceneRotation));
        if (!ran)
        {
            FFieldCamera same = after;
            same.SceneRotationMatrix = before.SceneRotationMatrix;
            Check(same == before);
            continue;
        }
        Check(after.Yaw <= 0xFFF);
        Check(after.ShakeOffset.X >= 0 && after.ShakeOffset.Y >= 0 && after.ShakeOffset.Z >= 0);
        Check(after.DerivedDistance == after.Distance);
        if (before.Mode == CameraModeCatchUp)
            Check(after.Mode == CameraModeCatchUp || after.Mode == CameraModeFollow);
        else
            Check(after.Mode == before.Mode);
        if (before.Mode == CameraModePaths)
        {
            // A path whose bit is clear leaves its wanted point where it was.
            if ((before.PathFlags & CameraTargetPathRuns) == 0)
                Check(after.WantedTarget == before.WantedTarget);
            if ((before.PathFlags & CameraEyePathRuns) == 0)
                Check(after.WantedEye == before.WantedEye);
        }
        if (state->ArctanTable == nullptr)
            Check(after.ViewYaw == before.ViewYaw && after.Pitch == before.Pitch);
    }

    if (parsed)
    {
        const auto x = static_cast<std::int16_t>(in.Word());
        const auto z = static_cast<std::int16_t>(in.Word());
        const FCameraConfinement confined = ConfineCameraTarget(*parsed, state->Camera.Bounds, x, z);
        if (confined.Inside)
            Check(confined.X == x && confined.Z == z);
    }
    return 0;
}
