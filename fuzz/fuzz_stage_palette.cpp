// The stage palette effects driven by the input: the bounds of palette and page images of the input, the
// scene's palette animation started over them (or over a rectangle of the input) or made by hand with
// colour vectors of any length, and effect channels of the input stepped and changed over the recording
// host's video memory, with layers of the input's presence; stopped at the end. Every run ends; the
// sanitizers check that nothing is touched outside a vector or video memory. Images and rectangles are
// kept small (a measured rectangle stays under 192 x 192 colours), so that a run stays short.
//
// Input: a header (the layers' presence, the way the animation begins), then a stream of operations, each
// an op byte and its operands (little-endian, 0 past the end).

#include "FuzzReader.h"

#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/StagePalette.h"
#include "tests/support/battledraw/RecordingBattleObjectsHost.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr int MaxOperations = 64;
constexpr std::uint32_t MaxSide = 64;
constexpr std::size_t MaxImages = 8;

std::int16_t Signed16(FFuzzReader& in)
{
    return static_cast<std::int16_t>(in.Word());
}

std::vector<FModelTexture> ReadImages(FFuzzReader& in)
{
    std::vector<FModelTexture> images(in.Byte() % (MaxImages + 1));
    for (FModelTexture& image : images)
    {
        image.PlaceSelector = static_cast<std::uint8_t>(in.Byte() & 1);
        image.X = static_cast<std::int16_t>(in.Byte() % MaxSide);
        image.Y = static_cast<std::int16_t>(480 + in.Byte() % MaxSide);
        image.OffsetX = static_cast<std::int16_t>(in.Byte() % MaxSide);
        image.OffsetY = static_cast<std::int16_t>(in.Byte() % MaxSide);
        image.Width = static_cast<std::int16_t>(in.Byte() % MaxSide);
        image.Height = static_cast<std::int16_t>(in.Byte() % MaxSide);
    }
    return images;
}

std::vector<std::uint16_t> ReadColours(FFuzzReader& in)
{
    std::vector<std::uint16_t> colours(in.Word() % (MaxSide * MaxSide + 1));
    const std::uint16_t seed = static_cast<std::uint16_t>(in.Word());
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = static_cast<std::uint16_t>(seed * (i + 1));
    return colours;
}

void ReadChannel(FFuzzReader& in, FStageEffectChannel& channel)
{
    channel.Active = static_cast<std::uint8_t>(in.Byte() & 1);
    channel.Mode = static_cast<std::uint8_t>(in.Byte());
    channel.Factor = static_cast<std::uint8_t>(in.Byte());
    channel.RedOffset = static_cast<std::int8_t>(in.Byte());
    channel.GreenOffset = static_cast<std::int8_t>(in.Byte());
    channel.BlueOffset = static_cast<std::int8_t>(in.Byte());
}

FStageColour ReadColour(FFuzzReader& in)
{
    return {static_cast<std::uint8_t>(in.Byte()), static_cast<std::uint8_t>(in.Byte()),
            static_cast<std::uint8_t>(in.Byte())};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    static Test::FRecordingBattleObjectsHost* const host = new Test::FRecordingBattleObjectsHost();
    host->Calls.clear();
    auto objects = std::make_unique<FBattleObjects>();
    objects->Host = host;

    FFuzzReader in{data, size};
    FStageLayers layers;
    const std::uint32_t presence = in.Byte();
    layers.PlanePresent = (presence & 1) != 0;
    layers.BandPresent = {(presence & 2) != 0, (presence & 4) != 0};
    FStageColour back = ReadColour(in);

    FStagePaletteState state;
    ComputeInstanceBounds(state, ReadImages(in));
    const std::uint32_t begin = in.Byte() % 3;
    if (begin == 1)
    {
        // A rectangle of the input in place of the measured one.
        state.X = static_cast<std::int16_t>(in.Word() % 1024);
        state.Y = static_cast<std::int16_t>(in.Word() % 512);
        state.Width = static_cast<std::int16_t>(in.Byte() % MaxSide);
        state.Height = static_cast<std::int16_t>(in.Byte() % MaxSide);
    }
    FStageEffectChannels channels;
    if (begin == 2)
    {
        // An animation made by hand: a rectangle and colour vectors that need not match it.
        FClutAnimation& scene = objects->SceneClutAnimation;
        scene.Active = 1;
        scene.Kind = ClutBlend;
        scene.HasFirst = 1;
        scene.HasSecond = 1;
        scene.X = Signed16(in);
        scene.Y = Signed16(in);
        scene.Width = static_cast<std::int16_t>(in.Byte() % MaxSide);
        scene.Rows = static_cast<std::int16_t>(in.Byte() % MaxSide);
        scene.ColourCount = std::int32_t{scene.Width} * scene.Rows;
        scene.FirstColours = ReadColours(in);
        scene.SecondColours = ReadColours(in);
        state.Width = Signed16(in);
        state.Height = Signed16(in);
    }
    else
        StartStageEffects(state, channels, *objects, layers, back);

    for (int operation = 0; operation < MaxOperations && !in.Empty(); ++operation)
    {
        switch (in.Byte() % 5)
        {
        case 0:
            ReadChannel(in, channels.Channels[in.Byte() % StageEffectChannelCount]);
            channels.Changed = 1;
            break;
        case 1:
            objects->SceneClutAnimation.Fed = static_cast<std::uint8_t>(in.Byte() & 1);
            channels.Changed = static_cast<std::uint8_t>(in.Byte() & 1);
            break;
        case 2:
            StepStagePalette(state, channels, objects->SceneClutAnimation, host, layers, back);
            break;
        case 3:
        {
            FStageColour colour = ReadColour(in);
            ReadStageColourRecord(channels, static_cast<std::int8_t>(in.Byte()), colour);
            break;
        }
        default:
            back = ReadColour(in);
            break;
        }
    }
    StopStageEffects(state, *objects, layers, back);
    host->Calls.clear();
    return 0;
}
