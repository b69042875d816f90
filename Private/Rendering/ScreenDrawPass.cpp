/*
 * Turns lists of screen primitives into draws on a render-graph target. The texture table decodes
 * VRAM windows into slices, the lookup gives each primitive its slice or VRAM texture, and the
 * pass builder expands the range into one vertex buffer with a draw per batch. Expansion and
 * parameter filling happen while the graph is being built; shader lookup, binding and drawing wait
 * until it executes. The two wrappers at the end feed the same pass builder, one split by texture
 * source and one for a whole primitive holder.
 */
#include "Private/Rendering/ScreenDrawPass.h"

#include "Private/Rendering/ModuleShaders.h"
#include "Private/Rendering/PipelineStates.h"
#include "core/graphics/TextureWindow.h"

#include <algorithm>
#include <cstring>

namespace Varnoth
{
namespace
{

// Serves as both the structured buffer's element size and the draw's range stride, which have to
// agree.
constexpr std::uint32_t ScreenDrawVertexBytes = sizeof(FScreenDrawVertex);
constexpr std::int32_t ScreenTextureSize = 256;
// The array's texels go to the device in one piece; past this the description is refused.
constexpr std::uint64_t MaxTextureArrayBytes = std::uint64_t{1} << 30;

// The blend state and the colour scale and output alpha of a batch.
struct FBatchBlend
{
    Gpu::FBlendState Blend;
    float ColorScale = 1.0f;
    float OutputAlpha = 1.0f;
};

// The console blend applies to blended batches and to the second of two passes. Any other batch,
// the first of two included, is drawn opaque with colour scale and output alpha 1.
FBatchBlend BlendOfBatch(const FScreenDrawBatch& batch)
{
    FBatchBlend out;
    out.Blend = OpaqueRgbBlendState();
    if (batch.DrawPass != ScreenDrawSecondOfTwo && batch.DrawPass != ScreenDrawBlended)
        return out;
    const FConsoleBlend& blend = ConsoleSemiTransparencyBlend(batch.BlendMode);
    return {blend.Blend, blend.ColorScale, blend.OutputAlpha};
}

// One draw of the pass: its batch and the parameters of both shaders, allocated from the graph.
struct FScreenDrawCall
{
    FScreenDrawListVS::FParameters* Vertex = nullptr;
    FScreenDrawListPS::FParameters* Pixel = nullptr;
    Gpu::FBlendState Blend;
    std::int32_t FirstVertex = 0;
    std::int32_t VertexCount = 0;
};

} // namespace

// Decodes one 256 x 256 slice for each distinct description whose source exists, on the calling
// thread and without touching the device. Slices of the previous table are copied where the source
// has not changed, which saves decoding them again; the previous table is read during construction
// and not kept.
FScreenDrawTextures::FScreenDrawTextures(std::span<const FVram* const> sources,
                                         std::vector<FScreenTextureAttributes> descriptions,
                                         const FScreenDrawTextures* previous)
    : Descriptions(std::move(descriptions))
{
    SourceWriteCounts.reserve(sources.size());
    SourceIdentities.reserve(sources.size());
    for (const FVram* source : sources)
    {
        // A missing source still gets an entry, so both lists stay indexed by source number.
        SourceWriteCounts.push_back(source ? source->WriteCount : 0);
        SourceIdentities.push_back(source ? source->Identity : 0);
    }
    for (const FScreenTextureAttributes& description : Descriptions)
    {
        const std::size_t source = description.Source;
        // A description without a source gets no slot; a later search for it returns
        // ScreenDrawUntextured, and the lookup then leaves its primitives out.
        if (source >= sources.size() || !sources[source])
            continue;
        // Equal descriptions share one slot, so the slot number depends on the first appearance
        // and not on the index in Descriptions.
        if (std::find(Slots.begin(), Slots.end(), description) != Slots.end())
            continue;
        Slots.push_back(description);
        // Both values must match: the write count tells whether the memory was written since, and
        // the identity whether it is the same memory at all. Two different sources could have
        // equal counts.
        if (previous && source < previous->SourceWriteCounts.size() &&
            source < previous->SourceIdentities.size() &&
            previous->SourceWriteCounts[source] == SourceWriteCounts[source] &&
            previous->SourceIdentities[source] == SourceIdentities[source])
        {
            const auto found = std::find(previous->Slots.begin(), previous->Slots.end(), description);
            const auto at = static_cast<std::size_t>(found - previous->Slots.begin());
            if (found != previous->Slots.end() && at < previous->SlotPixels.size())
            {
                SlotPixels.push_back(previous->SlotPixels[at]);
                continue;
            }
        }
        // Reached when nothing could be reused. Each path through the loop adds exactly one entry
        // to SlotPixels for the one added to Slots, so the two lists stay in step.
        const FRgbaImage window = ReadTextureWindow(*sources[source], description.Page, description.Palette);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(ScreenTextureSize * ScreenTextureSize));
        // A window with fewer pixels than the slice leaves the remaining texels zero.
        for (std::size_t i = 0; i < pixels.size() && i * 4 + 3 < window.Pixels.size(); ++i)
        {
            const std::uint8_t* p = window.Pixels.data() + i * 4;
            // Red goes in the lowest byte: the bytes 11 22 33 FF in hexadecimal become 0xFF332211.
            // CreateTextureArray unpacks in the same order.
            pixels[i] = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                        (std::uint32_t{p[3]} << 24);
        }
        SlotPixels.push_back(std::move(pixels));
    }
}

// Uploads the slices in slot order, so a slot number is also the array layer. A failure does not
// stop the caller: Array stays as it was and the first error is kept in FirstFault.
void FScreenDrawTextures::InitRHI(Gpu::FRhiCommandList& commandList)
{
    TResult<Gpu::FGpuTextureRef> made =
        CreateTextureArray(commandList.Device(), "ScreenDrawTextures", ScreenTextureSize, SlotPixels);
    if (made)
        Array = std::move(*made);
    else if (!FirstFault)
        FirstFault = made.Error();
}

void FScreenDrawTextures::ReleaseRHI()
{
    // SlotPixels stays, so the array can be made again and a following table can still copy slices
    // from this one.
    Array.reset();
}

// Searches the slots linearly for an equal description. ScreenDrawUntextured doubles as the answer
// for not found.
std::int32_t FindScreenTextureSlot(const FScreenDrawTextures& textures,
                                   const FScreenTextureAttributes& description)
{
    const auto found = std::find(textures.Slots.begin(), textures.Slots.end(), description);
    if (found == textures.Slots.end())
        return ScreenDrawUntextured;
    const auto slot = found - textures.Slots.begin();
    // A slot number that reaches the marker value could not be told from it, so it counts as not
    // found.
    return slot < ScreenDrawUntextured ? static_cast<std::int32_t>(slot) : ScreenDrawUntextured;
}

// Makes an RGBA8 array of square slices from packed texels. An empty list still gives one slice of
// zeros, a short slice is filled up with zeros and surplus texels of a long one are ignored.
TResult<Gpu::FGpuTextureRef> CreateTextureArray(Gpu::IGpuDevice& device, const std::string& name,
                                                std::int32_t size,
                                                std::span<const std::vector<std::uint32_t>> slices)
{
    Gpu::FGpuTextureDesc desc = MakeTextureDesc(name, {size, size}, Gpu::EPixelFormat::R8G8B8A8);
    desc.ArraySize = static_cast<std::uint32_t>(std::clamp<std::size_t>(slices.size(), 1, 0xFFFFFFFFu));
    desc.Flags = Gpu::TextureShaderResource | Gpu::TextureLayered;
    desc.InitialState = Gpu::EResourceState::ShaderRead;
    // The checks on the description and on the byte total come before the allocation, so an
    // oversized request ends as an error and not as a huge buffer.
    if (FOptionalError error = Gpu::CheckTextureDesc(desc, device.MaxTextureSize()))
        return std::move(*error);
    const std::uint64_t texels = static_cast<std::uint64_t>(size) * static_cast<std::uint64_t>(size);
    // Three slices of 256 x 256 need 65536 x 4 x 3 = 786432 bytes.
    const std::uint64_t bytes = texels * 4 * desc.ArraySize;
    if (bytes > MaxTextureArrayBytes)
        return MakeError("texture array ", name, " of ", desc.ArraySize, " slices of ", size, " x ", size,
                         " texels needs ", bytes, " bytes, more than the ", MaxTextureArrayBytes,
                         " it may have");
    std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes), 0);
    for (std::size_t s = 0; s < slices.size(); ++s)
    {
        const std::vector<std::uint32_t>& slice = slices[s];
        // Slices lie one behind another without padding: slice 2 at size 256 starts at byte
        // 524288.
        std::uint8_t* out = data.data() + s * static_cast<std::size_t>(texels) * 4;
        const std::size_t count = std::min<std::size_t>(slice.size(), static_cast<std::size_t>(texels));
        for (std::size_t i = 0; i < count; ++i)
        {
            // Written byte by byte, lowest first, so the result does not depend on the machine's
            // byte order.
            const std::uint32_t value = slice[i];
            out[i * 4 + 0] = static_cast<std::uint8_t>(value);
            out[i * 4 + 1] = static_cast<std::uint8_t>(value >> 8);
            out[i * 4 + 2] = static_cast<std::uint8_t>(value >> 16);
            out[i * 4 + 3] = static_cast<std::uint8_t>(value >> 24);
        }
    }
    const Gpu::FTextureData contents{data, static_cast<std::uint64_t>(size) * 4};
    return device.CreateTexture(desc, &contents);
}

// Turns the range's optional pointers into a view. Without primitives that part of the view keeps
// its default.
FScreenDrawRangeView ScreenDrawRangeViewOf(const FScreenDrawRange& range)
{
    FScreenDrawRangeView view;
    if (range.Primitives)
        view.Primitives = *range.Primitives;
    // Interpolation needs both the other list and the map that pairs its entries; with one of them
    // missing, neither is passed on.
    if (range.OtherPrimitives && range.MatchMap)
    {
        view.OtherPrimitives = *range.OtherPrimitives;
        view.MatchMap = *range.MatchMap;
    }
    view.Fraction = range.Fraction;
    view.First = range.First;
    view.End = range.End;
    view.XShift = range.XShift;
    view.SkipMarked = range.SkipMarked;
    return view;
}

// The returned function keeps the raw table pointer, so the table must outlive it. Reading VRAM
// takes precedence: the table is not consulted then, even if there is one.
FScreenDrawTextureLookup ScreenDrawTextureLookupOf(const FScreenDrawTextures* textures, bool readsVram)
{
    return [textures, readsVram](const FScreenPrimitive& primitive)
    {
        if (!primitive.Textured)
            return FScreenDrawTexture{};
        if (readsVram)
            return VramTextureOf(primitive);
        // Without a table, every textured primitive ends up as not found.
        const std::int32_t slot =
            textures ? FindScreenTextureSlot(*textures, primitive.Texture) : ScreenDrawUntextured;
        // A description the table does not hold leaves the primitive out.
        return FScreenDrawTexture{slot == ScreenDrawUntextured ? -1 : slot, 0};
    };
}

// Adds one pass that draws the range over what the target already holds. Primitives are expanded
// to vertices right here, so the primitive lists need not live until the graph executes. Nothing
// is added for an empty list, a missing target or an expansion without vertices.
void AddScreenDrawPass(Gpu::FRenderGraphBuilder& graph, const FScreenDrawSources& sources,
                       const FScreenDrawRange& range, Gpu::FRdgTexture* target,
                       const Gpu::FIntRect& targetRect, Gpu::FIntPoint sourceSize)
{
    if (!range.Primitives || range.Primitives->empty() || !target)
        return;
    // A source without extent has no screen units to map.
    if (sourceSize.X <= 0 || sourceSize.Y <= 0)
        return;
    const Gpu::FIntPoint targetSize = target->GetDesc().Extent;

    const FScreenDrawRangeView view = ScreenDrawRangeViewOf(range);
    const FScreenDrawExtent extent =
        ComputeScreenDrawExtent(targetRect.Min.X, targetRect.Min.Y, targetRect.Max.X, targetRect.Max.Y,
                                sourceSize.X, sourceSize.Y, targetSize.X, targetSize.Y, range.XShift);

    const FScreenDrawTextures* textures = sources.Textures;
    const bool readsVram = sources.Vram != nullptr;
    const FScreenDrawTextureLookup lookup = ScreenDrawTextureLookupOf(textures, readsVram);
    FScreenDrawExpansion expansion;
    if (FOptionalError error = ExpandScreenDrawRange(view, extent, lookup, expansion))
    {
        // The graph's execution reports it, as it reports every fault of its passes.
        graph.AddPass("ScreenDrawPass",
                      [error = std::move(*error)](Gpu::FRhiCommandList&) -> FOptionalError { return error; });
        return;
    }
    if (expansion.Vertices.empty())
        return;

    std::vector<std::uint8_t> bytes(expansion.Vertices.size() * ScreenDrawVertexBytes);
    // The graph takes raw bytes, so the vertices are copied out of the expansion, which ends with
    // this function.
    std::memcpy(bytes.data(), expansion.Vertices.data(), bytes.size());
    Gpu::FRdgBuffer* vertices =
        graph.CreateStructuredBuffer("ScreenDrawVertices", ScreenDrawVertexBytes, std::move(bytes));

    auto* passParameters = graph.AllocParameters<FScreenDrawPassParameters>();
    // The pass parameters name the buffer and the target once for the whole pass; the callback
    // resolves both through them.
    passParameters->Vertices = vertices;
    // Load keeps the existing picture, which blended batches need as their background and which
    // earlier passes may have drawn.
    passParameters->RenderTargets[0] = {target, Gpu::ELoadAction::Load};

    // The sides in 64 bits: the corners may lie anywhere in 32.
    const Gpu::FFloat4 screenRect{static_cast<float>(targetRect.Min.X), static_cast<float>(targetRect.Min.Y),
                                  static_cast<float>(std::int64_t{targetRect.Max.X} - targetRect.Min.X),
                                  static_cast<float>(std::int64_t{targetRect.Max.Y} - targetRect.Min.Y)};
    const Gpu::FFloat2 screenSize{static_cast<float>(sourceSize.X), static_cast<float>(sourceSize.Y)};
    const Gpu::FFloat2 targetExtent{static_cast<float>(targetSize.X), static_cast<float>(targetSize.Y)};
    // Each batch becomes its own draw, since blend state, colour scale and draw pass can change
    // from one to the next.
    std::vector<FScreenDrawCall> calls;
    calls.reserve(expansion.Batches.size());
    for (const FScreenDrawBatch& batch : expansion.Batches)
    {
        // An empty batch has nothing to draw, and a negative start would turn into a huge number
        // in the unsigned casts below.
        if (batch.FirstVertex < 0 || batch.VertexCount <= 0)
            continue;
        const FBatchBlend blend = BlendOfBatch(batch);
        FScreenDrawCall& call = calls.emplace_back();
        call.Blend = blend.Blend;
        call.FirstVertex = batch.FirstVertex;
        call.VertexCount = batch.VertexCount;
        call.Vertex = graph.AllocParameters<FScreenDrawListVS::FParameters>();
        call.Vertex->Vertices = vertices;
        call.Vertex->ScreenRect = screenRect;
        call.Vertex->ScreenSize = screenSize;
        call.Vertex->TargetSize = targetExtent;
        // The batch's place in the shared buffer travels as this parameter and as RangeBase; the
        // draw's own FirstVertex stays 0.
        call.Vertex->FirstVertex = static_cast<std::uint32_t>(batch.FirstVertex);
        call.Pixel = graph.AllocParameters<FScreenDrawListPS::FParameters>();
        // The texture pointer is taken now and not at execution, so InitRHI must have run by this
        // time or null is passed. These are raw pointers: the table and the VRAM texture have to
        // stay alive until the graph has executed.
        call.Pixel->Textures = textures ? textures->Array.get() : nullptr;
        call.Pixel->Vram = sources.Vram ? sources.Vram->Vram.get() : nullptr;
        FillReplacementParameters(call.Pixel->Replacements, sources.Vram);
        call.Pixel->ScreenRect = screenRect;
        call.Pixel->ScreenSize = screenSize;
        call.Pixel->DrawPass = static_cast<std::uint32_t>(batch.DrawPass);
        call.Pixel->ColorScale = blend.ColorScale;
        call.Pixel->OutputAlpha = blend.OutputAlpha;
    }

    // The scissor keeps every column and the rows of the target rectangle (none when it is upside down).
    const std::int32_t scissorTop = std::clamp(targetRect.Min.Y, 0, targetSize.Y);
    const Gpu::FIntRect scissor{{0, scissorTop},
                                {targetSize.X, std::clamp(targetRect.Max.Y, scissorTop, targetSize.Y)}};
    // Permutation 1 goes with the VRAM texture and 0 with the texture array, the same choice the
    // lookup made for the vertices.
    const std::uint32_t permutation = readsVram ? 1 : 0;
    graph.AddPass(
        "ScreenDrawPass",
        [&graph, passParameters, calls = std::move(calls), scissor, targetSize,
         permutation](Gpu::FRhiCommandList& list) -> FOptionalError
        {
            // One lookup serves all draws because the permutation is the same for the whole pass.
            TResult<Gpu::FShaderMap::FPair> shaders =
                list.Shaders().FindPair(FScreenDrawListVS::Declaration(), FScreenDrawListPS::Declaration(),
                                        permutation);
            if (!shaders)
                return std::move(shaders).Error();
            const Gpu::FGpuShader* vertex = shaders->Vertex;
            const Gpu::FGpuShader* pixel = shaders->Pixel;
            const Gpu::FShaderBindingLayout* vertexLayout = shaders->VertexLayout;
            const Gpu::FShaderBindingLayout* pixelLayout = shaders->PixelLayout;
            TResult<Gpu::FGpuTexture*> output = graph.Resolve(passParameters->RenderTargets[0].Texture);
            if (!output)
                return std::move(output).Error();
            TResult<Gpu::FGpuBuffer*> buffer = graph.Resolve(passParameters->Vertices);
            if (!buffer)
                return std::move(buffer).Error();
            // Draws keep the batch order, on which the result of blending depends. The first error
            // ends the pass; draws already issued stay.
            for (const FScreenDrawCall& call : calls)
            {
                Gpu::FDrawCall draw;
                draw.VertexShader = vertex;
                draw.PixelShader = pixel;
                if (FOptionalError error = Gpu::BindShaderParameters(graph, *vertexLayout, call.Vertex, draw))
                    return error;
                if (FOptionalError error = Gpu::BindShaderParameters(graph, *pixelLayout, call.Pixel, draw))
                    return error;
                draw.ColourTargets[0] = *output;
                // The viewport spans the whole target; the target rectangle reaches the shaders
                // through ScreenRect and the scissor.
                draw.Viewport = {{0, 0}, targetSize};
                draw.ScissorEnabled = true;
                draw.Scissor = scissor;
                draw.Blend = call.Blend;
                draw.FirstVertex = 0;
                draw.VertexCount = static_cast<std::uint32_t>(call.VertexCount);
                draw.InstanceCount = 1;
                draw.RangeSource = *buffer;
                draw.RangeStride = ScreenDrawVertexBytes;
                draw.RangeBase = static_cast<std::uint32_t>(call.FirstVertex);
                if (FOptionalError error = list.Device().Draw(draw))
                    return error;
            }
            return std::nullopt;
        });
}

// Splits the range into runs of neighbouring primitives with the same source and adds a pass for
// each, because a pass can bind one VRAM texture. Sources 0, 0, 1, 1, 0 give three passes: 0 to 2,
// 2 to 4 and 4 to 5, ends excluded. Gathering all primitives of one source would save passes but
// change the drawing order.
void AddScreenDrawPassesBySource(Gpu::FRenderGraphBuilder& graph, FVramTexture* main, FVramTexture* glyphs,
                                 const FScreenDrawRange& range, Gpu::FRdgTexture* target,
                                 const Gpu::FIntRect& targetRect, Gpu::FIntPoint sourceSize)
{
    if (!range.Primitives)
        return;
    const std::vector<FScreenPrimitive>& primitives = *range.Primitives;
    // End may lie past the list; it is cut to the size here, and First is then cut to End, so an
    // inverted range draws nothing.
    const std::size_t end = std::min(range.End, primitives.size());
    // Untextured primitives count as source 0, so one standing between two glyphs splits their
    // run.
    const auto sourceOf = [&primitives](std::size_t i) -> std::uint16_t
    { return primitives[i].Textured ? primitives[i].Texture.Source : std::uint16_t{0}; };
    for (std::size_t first = std::min(range.First, end); first < end;)
    {
        const std::uint16_t source = sourceOf(first);
        std::size_t last = first + 1;
        while (last < end && sourceOf(last) == source)
            ++last;
        // Copying the range keeps the fraction, shift and match map, and First and End remain
        // positions in the full list.
        FScreenDrawRange run = range;
        run.First = first;
        run.End = last;
        // Source 1 reads the glyph texture and any other source the main one. If the chosen
        // texture is null, the pass has no texture table either, so textured primitives are left
        // out.
        AddScreenDrawPass(graph, {nullptr, source == 1 ? glyphs : main}, run, target, targetRect, sourceSize);
        first = last;
    }
}

// Draws a holder's list from one VRAM texture on a source screen fixed at 320 x 216 units.
void AddScreenDrawPassWhole(Gpu::FRenderGraphBuilder& graph, FVramTexture* vram,
                            const FScreenPrimitiveHolder& holder, float fraction, Gpu::FRdgTexture* target,
                            const Gpu::FIntRect& targetRect)
{
    FScreenDrawRange range;
    range.Primitives = &holder.Primitives;
    // The previous primitives and their map are attached only when the holder marks them as
    // present; otherwise the range has no second list to interpolate with.
    if (holder.HasInterpolation)
    {
        range.OtherPrimitives = &holder.PreviousPrimitives;
        range.MatchMap = &holder.MatchMap;
    }
    range.Fraction = fraction;
    AddScreenDrawPass(graph, {nullptr, vram}, range, target, targetRect, {320, 216});
}

} // namespace Varnoth
