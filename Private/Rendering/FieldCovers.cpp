/*
 * Renders field cover pictures into cached textures and draws rectangles of them into the
 * video-memory texture. A write command is queued with RunWriteFieldScreenIntoVramCommand and
 * later carried out by WriteFieldScreenIntoVram, which builds one render graph for the whole list:
 * each command is clipped, its cover is fetched or rendered, and a pass draws it. Cached textures
 * are filled only when a graph executes, so the cover and its cache have to outlive the graph that
 * renders them.
 */
#include "Private/Rendering/FieldCovers.h"

#include "Private/Rendering/ModuleShaders.h"
#include "Private/Rendering/RenderResources.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

constexpr Gpu::FClearValue OpaqueBlack{{0.0f, 0.0f, 0.0f, 1.0f}};

// The console picture as video memory takes it.
constexpr std::int32_t ConsoleWidth = 320;
constexpr std::int32_t ConsoleHeight = 224;

// The target is both drawn to and sampled later, hence the two flags. Its clear value is the same
// black that the clear passes in this code use.
Gpu::FGpuTextureDesc ColourTargetDesc(const char* name, Gpu::FIntPoint extent)
{
    Gpu::FGpuTextureDesc desc = MakeTextureDesc(name, extent, Gpu::EPixelFormat::R8G8B8A8);
    desc.Flags = Gpu::TextureRenderTargetable | Gpu::TextureShaderResource;
    desc.Clear = OpaqueBlack;
    return desc;
}

} // namespace

// Takes the picture over from the caller, whose pointer is null afterwards, so the holder keeps
// the reference the caller had.
std::shared_ptr<FPictureCover> MakePictureCover(Gpu::FRenderCommandQueue& queue,
                                                std::shared_ptr<IScreenPicture>& picture)
{
    auto cover = std::make_unique<FPictureCover>();
    cover->Picture = std::move(picture);
    picture.reset();
    return MakeSharedGpuHolder(queue, ReleaseFieldCoverPictureCommand, std::move(cover));
}

// Returns the kept texture when it was made for an equal target, and otherwise adds passes that
// render the picture anew. The result is null when there is no picture to render or the target's
// rectangle is empty or inverted.
Gpu::FRdgTexture* GetFieldCoverTexture(FPictureCover& cover, Gpu::FRenderGraphBuilder& graph,
                                       const FPictureTarget& target, EFieldCoverCache which)
{
    // The two uses have separate slots, so rendering at console size for video memory does not
    // push out the picture kept for the other use, and the reverse.
    FPictureCoverCache& cache = which == EFieldCoverCache::Vram ? cover.VramCache : cover.PictureCache;
    // Tested before the picture, so a kept texture still serves a cover whose picture is gone.
    if (cache.Texture && cache.Target == target)
        return graph.RegisterExternalTexture(cache.Texture);
    if (!cover.Picture)
        return nullptr;
    const std::int64_t width = std::int64_t{target.Rect.Max.X} - target.Rect.Min.X;
    const std::int64_t height = std::int64_t{target.Rect.Max.Y} - target.Rect.Min.Y;
    if (width < 1 || height < 1)
        return nullptr;

    Gpu::FRdgTexture* texture = graph.CreateTexture(ColourTargetDesc(
        "FieldCoverPicture", {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)}));
    // Areas the picture does not draw stay opaque black instead of holding undefined contents.
    Gpu::AddClearRenderTargetPass(graph, texture, OpaqueBlack);
    cover.Picture->Render(graph, texture, target);
    // The kept texture goes at once: should the graph fail, the next use renders again instead of taking
    // a rendering made for another target.
    cache.Texture.reset();
    cache.Target = target;
    // The texture is stored through this address when the graph executes. Until then the slot is
    // empty, so another request in the same graph renders again.
    graph.QueueTextureExtraction(texture, &cache.Texture);
    return texture;
}

// Moves the rectangle to the origin and keeps its size, so targets that differ only in position
// share one cached rendering: (100, 50) to (740, 530) becomes (0, 0) to (640, 480).
Gpu::FRdgTexture* GetFieldCoverTextureAt(FPictureCover& cover, Gpu::FRenderGraphBuilder& graph,
                                         const FPictureTarget& target)
{
    FPictureTarget atOrigin = target;
    atOrigin.Rect = {{0, 0}, {target.Width(), target.Height()}};
    return GetFieldCoverTexture(cover, graph, atOrigin, EFieldCoverCache::Picture);
}

// Cuts the command's rectangle to the texture and moves the screen point by the amount cut from
// the left and top, so that the remaining texels show the same part of the screen. With Left -10,
// Right 50 and ScreenX 0 on a texture 1024 wide, the columns are 0 to 50 and the screen point
// starts at 10. Nothing is returned when no texel is left.
std::optional<FFieldScreenWriteArea> ClipFieldScreenWrite(const FFieldScreenWriteCommand& command,
                                                          Gpu::FIntPoint extent) noexcept
{
    if (command.Right <= command.Left || command.Bottom <= command.Top)
        return std::nullopt;
    const std::int32_t left = std::clamp(command.Left, 0, std::max(extent.X, 0));
    const std::int32_t top = std::clamp(command.Top, 0, std::max(extent.Y, 0));
    // The lower bound is the clipped left edge and the upper bound is never below it, as
    // std::clamp requires. A rectangle wholly outside collapses: 1100 to 1200 on a width of 1024
    // becomes 1024 to 1024 and is rejected below.
    const std::int32_t right = std::clamp(command.Right, left, std::max(extent.X, left));
    const std::int32_t bottom = std::clamp(command.Bottom, top, std::max(extent.Y, top));
    if (right <= left || bottom <= top)
        return std::nullopt;
    // The screen point moves with the corner; held to 32 bits (a point that far lies outside the screen
    // either way).
    const auto moved = [](std::int32_t point, std::int32_t cut)
    {
        // The sum is made in 64 bits, since the point and the cut together can exceed 32 bits.
        const std::int64_t p = std::int64_t{point} + cut;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(p, INT32_MIN, INT32_MAX));
    };
    FFieldScreenWriteArea area;
    area.Rect = {{left, top}, {right, bottom}};
    area.Screen = {moved(command.ScreenX, left - command.Left), moved(command.ScreenY, top - command.Top)};
    return area;
}

void AddFieldScreenUnitsPass(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* coverTexture,
                             Gpu::FRdgTexture* vram, const FFieldScreenWriteCommand& command)
{
    if (!vram)
        return;
    const Gpu::FIntPoint extent = vram->GetDesc().Extent;
    const std::optional<FFieldScreenWriteArea> area = ClipFieldScreenWrite(command, extent);
    if (!area)
        return;

    Gpu::FRdgTexture* source = coverTexture;
    // The pixel shader's source is bound in every case, so a missing cover gets a single black
    // texel, and bHasSource tells the shader which case it has.
    if (!source)
    {
        source = graph.CreateTexture(ColourTargetDesc("FieldScreenUnitsBlack", {1, 1}));
        Gpu::AddClearRenderTargetPass(graph, source, OpaqueBlack);
    }

    const Gpu::FFloat4 rect{static_cast<float>(area->Rect.Min.X), static_cast<float>(area->Rect.Min.Y),
                            static_cast<float>(area->Rect.Width()), static_cast<float>(area->Rect.Height())};
    auto* passParameters = graph.AllocParameters<FFieldScreenUnitsPassParameters>();
    passParameters->Source = source;
    // Load keeps what video memory already holds; the pass covers only its rectangle, and the rest
    // must survive.
    passParameters->RenderTargets[0] = {vram, Gpu::ELoadAction::Load};

    auto* vertexParameters = graph.AllocParameters<FFieldScreenUnitsVS::FParameters>();
    vertexParameters->Rect = rect;
    vertexParameters->VramSize = {static_cast<float>(extent.X), static_cast<float>(extent.Y)};

    auto* pixelParameters = graph.AllocParameters<FFieldScreenUnitsPS::FParameters>();
    pixelParameters->Rect = rect;
    pixelParameters->ScreenOffset = {area->Screen.X, area->Screen.Y};
    pixelParameters->Brightness = command.Brightness;
    pixelParameters->bHasSource = coverTexture ? 1u : 0u;
    pixelParameters->Source = source;

    // The lambda runs when the graph executes, after this function has returned. It therefore
    // captures pointers to parameters allocated from the graph and a copy of the extent, not
    // references to locals.
    graph.AddPass(
        "FieldScreenUnits",
        [&graph, passParameters, vertexParameters, pixelParameters,
         extent](Gpu::FRhiCommandList& list) -> FOptionalError
        {
            TResult<Gpu::FShaderMap::FPair> shaders =
                list.Shaders().FindPair(FFieldScreenUnitsVS::Declaration(), FFieldScreenUnitsPS::Declaration());
            // Errors from the shader lookup, the target and the bindings are returned from the
            // pass instead of drawing with incomplete state.
            if (!shaders)
                return std::move(shaders).Error();
            const Gpu::FGpuShader* vertex = shaders->Vertex;
            const Gpu::FGpuShader* pixel = shaders->Pixel;
            const Gpu::FShaderBindingLayout* vertexLayout = shaders->VertexLayout;
            const Gpu::FShaderBindingLayout* pixelLayout = shaders->PixelLayout;
            TResult<Gpu::FGpuTexture*> output = graph.Resolve(passParameters->RenderTargets[0].Texture);
            if (!output)
                return std::move(output).Error();
            if (!*output)
                return MakeError("field screen units pass has no video-memory texture");

            Gpu::FDrawCall draw;
            draw.VertexShader = vertex;
            draw.PixelShader = pixel;
            if (FOptionalError error =
                    Gpu::BindShaderParameters(graph, *vertexLayout, vertexParameters, draw))
                return error;
            if (FOptionalError error = Gpu::BindShaderParameters(graph, *pixelLayout, pixelParameters, draw))
                return error;
            draw.ColourTargets[0] = *output;
            // The viewport spans the whole texture, not the clipped rectangle; the rectangle
            // reaches the shaders as a parameter.
            draw.Viewport = {{0, 0}, extent};
            draw.FirstVertex = 0;
            // Six vertices make the two triangles of a rectangle. No vertex buffer is set here;
            // the vertex shader is given the rectangle and the texture size instead.
            draw.VertexCount = 6;
            draw.InstanceCount = 1;
            return list.Device().Draw(draw);
        });
}

// Carries out the commands in list order within a single graph. Errors are not returned but left
// in the texture's FirstFault.
void WriteFieldScreenIntoVram(Gpu::FRhiCommandList& commandList, FVramTexture& texture,
                              const std::vector<FFieldScreenWriteCommand>& commands)
{
    const auto fault = [&texture](FOptionalError error)
    {
        // Only the first error is kept: later ones do not replace it, and a later success does not
        // clear it.
        if (error && !texture.FirstFault)
            texture.FirstFault = std::move(error);
    };
    if (!texture.Vram)
    {
        fault(FError("video-memory texture has no texture to write field screens into"));
        return;
    }
    Gpu::FRenderGraphBuilder graph(commandList);
    Gpu::FRdgTexture* vram = graph.RegisterExternalTexture(texture.Vram);
    const Gpu::FIntPoint extent = vram->GetDesc().Extent;
    // Covers for video memory are rendered at the full console size whatever the command's
    // rectangle, so one cached rendering can serve different writes.
    const FPictureTarget console{{{0, 0}, {ConsoleWidth, ConsoleHeight}}, 0, 0};
    for (const FFieldScreenWriteCommand& command : commands)
    {
        // A write that lies nowhere in video memory renders no cover either.
        if (!ClipFieldScreenWrite(command, extent))
            continue;
        // A command without a cover passes null on, which makes the pass draw from black.
        Gpu::FRdgTexture* cover =
            command.Cover ? GetFieldCoverTexture(*command.Cover, graph, console, EFieldCoverCache::Vram)
                          : nullptr;
        AddFieldScreenUnitsPass(graph, cover, vram, command);
    }
    // The graph leaves the texture as shaders read it: its passes keep no other state at the end.
    fault(graph.Execute());
}

// The command list is moved into the queued function, so the caller need not keep it. The texture
// is held only by address and has to stay alive until the queue has run the command.
void RunWriteFieldScreenIntoVramCommand(Gpu::FRenderCommandQueue& queue, FVramTexture& texture,
                                        std::vector<FFieldScreenWriteCommand> commands)
{
    FVramTexture* target = &texture;
    queue.Enqueue("WriteFieldScreenIntoVram",
                  [target, commands = std::move(commands)](Gpu::FRhiCommandList& list)
                  { WriteFieldScreenIntoVram(list, *target, commands); });
}

} // namespace Varnoth
