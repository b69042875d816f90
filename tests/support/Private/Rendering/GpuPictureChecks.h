#pragma once

// What the renderer's GPU tests share: the video memory of their fixtures (three texture pages and their
// palettes), passes run on a render queue with their target read back, the checks of a picture against a
// reference (pixel for pixel, or by ImageMagick's count of differing pixels) and the parameter values of
// a draw on the recording device. The checks report through GoogleTest.

#include "Private/Rendering/ScreenPictures.h"
#include "core/base/Result.h"
#include "core/base/RgbaImage.h"
#include "core/formats/TimImage.h"
#include "core/graphics/TextureKey.h"
#include "core/graphics/TextureWindow.h"
#include "core/graphics/Vram.h"
#include "platform/Gpu/RecordingDevice.h"
#include "platform/Gpu/RenderCommands.h"
#include "platform/Gpu/RenderGraph.h"
#include "platform/Gpu/ShaderMap.h"
#include "platform/Gpu/ShaderParameters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Test
{

// Console colours from 5-bit channels. The fixtures' channels keep c / 4 even, so that every widened
// channel is even and mode 0 over an even background never meets a half step.
constexpr std::uint16_t Console(std::uint32_t r, std::uint32_t g, std::uint32_t b, bool semi = false)
{
    return static_cast<std::uint16_t>(r | (g << 5) | (b << 10) | (semi ? 0x8000u : 0u));
}

// The fixtures' texture pages and palettes (FillTexturePages).
inline constexpr FTexturePage Page4{640, 0, ColourDepthIndex4, 0};
inline constexpr FTexturePage Page8{704, 0, ColourDepthIndex8, 0};
inline constexpr FTexturePage Page15{960, 256, ColourDepthDirect, 0};
inline constexpr FClutPosition Clut4{0, 500};
inline constexpr FClutPosition Clut8{16, 501};

// The direct-colour page's texel (u, v): one of eight colours by (u + v) % 8, two of them
// semi-transparent, one black with the semi-transparency bit and one transparent.
std::uint16_t DirectColour(std::int32_t u, std::int32_t v);

// An image of video memory at (x, y).
FVramImage Image(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                 std::vector<std::uint16_t> units = {});

// A 4-bit, an 8-bit and a direct-colour texture of 32 rows at the pages above, and their palettes: 4-bit
// index (u + 2v + seed) % 16 (index 0 transparent), 8-bit index (3u + v) % 24 into a palette that
// `seed` turns, and the direct colours, `directWidth` units wide (past 64 across the column wrap).
void FillTexturePages(FVram& vram, std::int32_t directWidth, std::uint32_t seed = 0);

FRgbaColour PixelAt(const FRgbaImage& picture, std::int32_t x, std::int32_t y);
std::string Describe(const FRgbaColour& colour);

// Two pictures alike pixel for pixel; else the first pixel where they differ is reported, and both
// pictures are written out (to varnoth-failed-pictures in the temporary folder) for a person to look at.
void ExpectSamePicture(const FRgbaImage& gpu, const FRgbaImage& reference, const std::string& what);
// One window frame of the game screen: the picture drawn by the "DrawGameScreen" command's body into a
// `size` window texture ("display.aspect" = `aspect`, everything else at its default), read back.
FRgbaImage DrawGameWindow(Gpu::FRenderCommandQueue& queue, std::shared_ptr<IScreenPicture> picture,
                          Gpu::FIntPoint size, std::uint8_t aspect);
// Every pixel against what a function expects of it; the first few that differ are reported.
void ExpectPicture(const FRgbaImage& picture, const std::function<FRgbaColour(std::int32_t, std::int32_t)>& expected,
                   const std::string& what);

// ImageMagick's compare: `magick compare` (version 7) or `compare` (version 6), with its first arguments.
using FCompareTool = std::pair<std::filesystem::path, std::vector<std::string>>;
std::optional<FCompareTool> FindCompare();

// compare's count of differing pixels (its metric AE) between two pictures written into `folder`.
TResult<std::int64_t> CountDifferingPixels(const FCompareTool& compare, const FRgbaImage& a,
                                           const FRgbaImage& b, const std::filesystem::path& folder);

// An RGBA8 picture on the GPU that passes draw into (`target`: a render target, starting as one) or only
// read; its extent is set where it is made, from the picture it holds.
Gpu::FGpuTextureDesc PictureDesc(std::string name, bool target = true);

// Makes a texture of `desc` holding the picture on the graph's device and registers it with the graph:
// none when that fails.
Gpu::FRdgTexture* UploadPicture(Gpu::FRenderGraphBuilder& graph, Gpu::FGpuTextureDesc desc,
                                const FRgbaImage& picture);

// A picture that draws a fixed image over the rectangle it is given (copied when the sizes agree, else
// stretched): the stand-in of a captured screen.
class FImagePicture final : public IScreenPicture
{
  public:
    explicit FImagePicture(FRgbaImage image) : Image(std::move(image)) {}
    void Render(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target,
                const FPictureTarget& where) override;
    Gpu::FIntPoint GetSize() const override { return {Image.Width, Image.Height}; }

    FRgbaImage Image;
};

// What passes drew: their target read back, and the names of the graph's passes.
struct FDrawnPicture
{
    FRgbaImage Picture;
    std::vector<std::string> PassNames;
};

using FAddPasses = std::function<void(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target)>;

// Runs the passes that `add` adds over a target of `target` that starts as `start`, and reads it back.
FDrawnPicture DrawOnQueue(Gpu::FRenderCommandQueue& queue, Gpu::FGpuTextureDesc target,
                          const FRgbaImage& start, const FAddPasses& add);

// The value of a shader's parameter `name` that a draw on the recording device was given; a name the
// draw's parameter block does not hold fails the test.
template <class T>
T Value(const Gpu::FRecordedDraw& draw, const Gpu::FShaderDeclaration& shader, const char* name)
{
    const Gpu::FShaderBindingLayout layout = Gpu::MakeShaderBindingLayout(*shader.Parameters, shader.Stage);
    T value{};
    bool found = false;
    for (const Gpu::FUniformBlock& block : draw.UniformBlocks)
        if (block.Binding == layout.BlockBinding)
            for (const Gpu::FShaderBoundMember& member : layout.Values)
                if (member.Name == name && member.Slot + sizeof(T) <= block.Bytes.size())
                {
                    std::memcpy(&value, block.Bytes.data() + member.Slot, sizeof(T));
                    found = true;
                }
    EXPECT_TRUE(found) << name << " of " << shader.ClassName;
    return value;
}

} // namespace Varnoth::Test
