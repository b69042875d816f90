/*
 * Draws the field's 3-D scene through the render graph. AddFieldScenePasses sizes the scene,
 * uploads the corner, polygon, order, object and colour arrays, records one raster pass, or two
 * with the wave picture drawn between them, and ends with a full-screen pass into the output
 * rectangle. AddFieldSceneLayerPasses uses the same buffers and raster pass but draws straight
 * onto the caller's target. The raster pass walks the frame's draw passes in order, splits each
 * into one or two sub-passes with their own depth-stencil state, and builds the draws while
 * recording; shaders and textures are resolved when the graph executes.
 */
#include "Private/Rendering/FieldScenePass.h"

#include "Private/Rendering/FieldPicturePasses.h"
#include "Private/Rendering/ModuleShaders.h"
#include "Private/Rendering/PipelineStates.h"
#include "Private/Rendering/RenderResources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace Varnoth
{

// The GPU copies of a static scene's corners and polygons: made on the first upload of the static arrays
// and registered with every later graph; let go on the render thread (ReleaseFieldSceneBuffersCommand).
struct FFieldSceneGpuBuffers
{
    // Null until StaticBuffer first succeeds in making it. From then on the kept buffer is
    // registered as it is and the static array is not uploaded again, so a later change to that
    // array would not reach the GPU.
    Gpu::FGpuBufferRef Corners;
    Gpu::FGpuBufferRef Polygons;
};

namespace
{

using Gpu::ECompare;
using Gpu::EStencilOperation;

// The element strides of the dynamic corner and polygon buffers; the vertex and pixel shaders read
// the same structures, so their layout must match the C++ types byte for byte.
constexpr std::uint32_t CornerBytes = sizeof(FFieldCorner);
constexpr std::uint32_t PolygonBytes = sizeof(FFieldPolygon);
// Past this a side of the scene is refused before anything reaches the device.
constexpr std::int64_t LargestSceneSide = 1 << 16;

// The depth-stencil states by name. Near-or-equal is greater-or-equal in the reversed depth.
enum EDepthState : std::uint8_t
{
    // These values index DepthStates, so both lists must keep the same order. In the stencil
    // states the digit is the bit mask tested or written: 5 stands for 0x05, bits 0x01 and 0x04
    // together. A trailing w is the variant that also writes depth. The D states leave the stencil
    // off.
    D0,
    D1,
    D2,
    A1,
    A4,
    E4,
    E5,
    W5,
    T5,
    N5w,
    N5,
    Q4,
    X4,
    T1,
    N1w,
    N1,
    Q5,
    R2,
    Z2,
    // Serves both as the size of DepthStates and as the "no state" mark in FSubPassSide, so it
    // must stay last and must never be used as an index.
    DepthStateCount,
};

// None and Always both let every pixel through, but None leaves the stencil unit off while Always
// turns it on, which is what lets A1 and A4 write their bit.
enum class EStencilTest : std::uint8_t
{
    None,
    Always,
    Equal,
    NotEqual,
};

// Builds one entry of the table at compile time. The near test off means the depth comparison
// passes everywhere rather than being disabled, so depth can still be written without a test, as
// W5 and Z2 do.
constexpr Gpu::FDepthStencilState MakeDepthState(bool depthWrite, bool nearTest,
                                                 EStencilTest test = EStencilTest::None,
                                                 std::uint8_t readMask = 0xFF,
                                                 EStencilOperation onPass = EStencilOperation::Keep,
                                                 std::uint8_t writeMask = 0)
{
    Gpu::FDepthStencilState state;
    state.DepthWrite = depthWrite;
    state.DepthTest = nearTest ? ECompare::GreaterEqual : ECompare::Always;
    // Without a stencil test the masks and operations given are ignored and the stencil fields
    // stay at their defaults.
    if (test == EStencilTest::None)
        return state;
    state.StencilEnabled = true;
    const ECompare compare = test == EStencilTest::Always  ? ECompare::Always
                             : test == EStencilTest::Equal ? ECompare::Equal
                                                           : ECompare::NotEqual;
    // The stencil changes only where both tests pass; a failed stencil or depth test keeps the old
    // value. Front and back faces behave alike, so the winding of a polygon does not matter here.
    state.Front = {compare, EStencilOperation::Keep, EStencilOperation::Keep, onPass};
    state.Back = state.Front;
    state.StencilReadMask = readMask;
    state.StencilWriteMask = writeMask;
    return state;
}

constexpr auto Always = EStencilTest::Always;
constexpr auto Equal = EStencilTest::Equal;
constexpr auto NotEqual = EStencilTest::NotEqual;
constexpr auto Replace = EStencilOperation::Replace;
constexpr auto Keep = EStencilOperation::Keep;

// Three stencil bits carry information from one draw pass to later ones: A1 sets 0x01, A4 sets
// 0x04, R2 sets 0x02 and Z2 clears 0x02 again. The reference is masked before it is compared. R2
// with reference 2 and read mask 0x05 thus compares against 0, passes where 0x01 or 0x04 is set,
// and then writes 2 through the mask 0x02.
constexpr Gpu::FDepthStencilState DepthStates[DepthStateCount] = {
    MakeDepthState(false, false),                                            // D0
    MakeDepthState(true, true),                                              // D1
    MakeDepthState(false, true),                                             // D2
    MakeDepthState(true, true, Always, 0xFF, Replace, 0x01),                 // A1
    MakeDepthState(true, true, Always, 0xFF, Replace, 0x04),                 // A4
    MakeDepthState(true, true, Equal, 0x04, Keep),                           // E4
    MakeDepthState(true, true, Equal, 0x05, Keep),                           // E5
    MakeDepthState(true, false, Equal, 0x05, Keep),                          // W5
    MakeDepthState(false, false, Equal, 0x05, Keep),                         // T5
    MakeDepthState(true, true, NotEqual, 0x05, Keep),                        // N5w
    MakeDepthState(false, true, NotEqual, 0x05, Keep),                       // N5
    MakeDepthState(false, true, Equal, 0x04, Keep),                          // Q4
    MakeDepthState(false, false, NotEqual, 0x04, Keep),                      // X4
    MakeDepthState(false, false, Equal, 0x01, Keep),                         // T1
    MakeDepthState(true, true, NotEqual, 0x01, Keep),                        // N1w
    MakeDepthState(false, true, NotEqual, 0x01, Keep),                       // N1
    MakeDepthState(false, true, Equal, 0x05, Keep),                          // Q5
    MakeDepthState(false, true, NotEqual, 0x05, Replace, 0x02),              // R2
    MakeDepthState(true, false, Equal, 0x02, EStencilOperation::Zero, 0x02), // Z2
};

// Which draw passes a row of the sub-pass table takes.
enum class EGroupMatch : std::uint8_t
{
    // Matches whatever group the pass has, so a row with it must come after the rows for
    // particular groups of the same depth variant, or it would hide them.
    Any,
    Group1,
    Group2,
};
enum class EFloorMatch : std::uint8_t
{
    // For rows that do not depend on whether the frame has a floor direction; WithFloor and
    // WithoutFloor are told apart by FloorUp being non-zero.
    Any,
    WithFloor,
    WithoutFloor,
};

// One of the up to two draws made for a draw pass. The two sides of a row can split the pixels
// between them: for variant 4 outside group 2, T5 takes the pixels with both bits 0x01 and 0x04
// clear and N5 those with either set.
struct FSubPassSide
{
    EDepthState State = DepthStateCount;     // none: no such sub-pass
    EDepthState WithExtra = DepthStateCount; // the state when the pass's Extra is set (none: the same)
    // Used for the comparison and for Replace alike, each through its own mask. With T5 a
    // reference of 0 selects pixels where 0x01 and 0x04 are both clear, and 4 selects those with
    // 0x04 set and 0x01 clear.
    std::uint8_t Reference = 0;
    // Handed to the vertex shader unchanged; zero except in the variant 9 row for frames with a
    // floor.
    std::array<float, 2> ShadowHeights{};
};

struct FSubPassRow
{
    // Variant 0 has no row, so such passes take the fallback of FieldSceneSubPasses: one draw
    // without depth or stencil.
    std::uint8_t DepthVariant = 0;
    EGroupMatch Group = EGroupMatch::Any;
    EFloorMatch Floor = EFloorMatch::Any;
    FSubPassSide First;
    // Looked at only when First names a state, since the walk over the sides stops at the first
    // empty one.
    FSubPassSide Second;
};

// By depth variant, the first row that matches; groups other than 1 and 2 count as group 0.
constexpr FSubPassRow SubPassRows[] = {
    {1, EGroupMatch::Group1, EFloorMatch::Any, {A4, DepthStateCount, 4}, {}},
    {1, EGroupMatch::Group2, EFloorMatch::Any, {D1, DepthStateCount, 0}, {}},
    {1, EGroupMatch::Any, EFloorMatch::Any, {A1, DepthStateCount, 1}, {}},
    {2, EGroupMatch::Any, EFloorMatch::Any, {E4, DepthStateCount, 0}, {}},
    {3, EGroupMatch::Any, EFloorMatch::Any, {E5, DepthStateCount, 0}, {}},
    {4, EGroupMatch::Group2, EFloorMatch::Any, {D2, DepthStateCount, 0}, {}},
    {4, EGroupMatch::Any, EFloorMatch::Any, {T5, W5, 0}, {N5, N5w, 0}},
    {5, EGroupMatch::Group2, EFloorMatch::Any, {Q4, DepthStateCount, 0}, {X4, DepthStateCount, 0}},
    {5, EGroupMatch::Any, EFloorMatch::Any, {T1, DepthStateCount, 0}, {N1, N1w, 0}},
    {6, EGroupMatch::Group2, EFloorMatch::Any, {Q5, DepthStateCount, 0}, {T5, DepthStateCount, 4}},
    {6, EGroupMatch::Any, EFloorMatch::Any, {T1, DepthStateCount, 0}, {}},
    {7, EGroupMatch::Group1, EFloorMatch::Any, {N5, DepthStateCount, 0}, {}},
    {7, EGroupMatch::Any, EFloorMatch::Any, {R2, DepthStateCount, 2}, {}},
    {8, EGroupMatch::Any, EFloorMatch::Any, {Z2, DepthStateCount, 2}, {}},
    {9,
     EGroupMatch::Any,
     EFloorMatch::WithFloor,
     {Q5, DepthStateCount, 0, {64.0f, 256.0f}},
     {Q5, DepthStateCount, 4, {16.0f, 16.0f}}},
    {9, EGroupMatch::Any, EFloorMatch::WithoutFloor, {T5, DepthStateCount, 0}, {}},
};

// The depth-only passes' blend: no colour writes. The others take the console's blend table.
constexpr Gpu::FBlendState NoColourWrites{false,
                                          Gpu::EBlendOperation::Add,
                                          Gpu::EBlendFactor::One,
                                          Gpu::EBlendFactor::Zero,
                                          Gpu::EBlendOperation::Add,
                                          Gpu::EBlendFactor::One,
                                          Gpu::EBlendFactor::Zero,
                                          0};

// Relies on the numeric order of the draw kinds: SemiTransparent and the kinds above it blend,
// those below are opaque. A new kind must be numbered on the right side of that limit.
bool IsBlended(const FFieldSceneDrawPass& pass) noexcept
{
    return pass.Kind >= FieldDrawKind::SemiTransparent;
}

// The elements' bytes, one zero element for none.
template <class T> std::vector<std::uint8_t> ElementBytes(const std::vector<T>& elements)
{
    // T is copied byte by byte, so it has to be trivially copyable. The minimum of one element
    // keeps a buffer from having size zero when a frame has, for example, no dynamic corners.
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(elements.size(), 1) * sizeof(T), 0);
    // data() of an empty vector may be null, and memcpy may not be given a null pointer even for
    // zero bytes.
    if (!elements.empty())
        std::memcpy(bytes.data(), elements.data(), elements.size() * sizeof(T));
    return bytes;
}

// A static buffer: the kept one, or made now and kept, or (without a holder, or when the device refuses
// it: the graph's execution then reports the refusal) uploaded with this graph.
template <class T>
Gpu::FRdgBuffer* StaticBuffer(Gpu::FRenderGraphBuilder& graph, Gpu::FGpuBufferRef* kept, const char* name,
                              const std::vector<T>& elements)
{
    // The normal path after the first frame: no bytes are copied, the pooled buffer is only made
    // known to this graph.
    if (kept && *kept)
        return graph.RegisterExternalBuffer(*kept);
    std::vector<std::uint8_t> bytes = ElementBytes(elements);
    if (kept)
    {
        const Gpu::FGpuBufferDesc desc{name, bytes.size(), static_cast<std::uint32_t>(sizeof(T))};
        // The bytes are passed without being moved, because the fallback below still needs them if
        // the device refuses. In that case the kept reference stays null and the next frame tries
        // again.
        if (TResult<Gpu::FGpuBufferRef> made = graph.CommandList().Device().CreateBuffer(desc, bytes))
        {
            *kept = std::move(*made);
            return graph.RegisterExternalBuffer(*kept);
        }
    }
    return graph.CreateStructuredBuffer(name, static_cast<std::uint32_t>(sizeof(T)), std::move(bytes));
}

// The holder of the pooled static buffers, made with the render queue of the video-memory texture.
void MakeGpuBufferHolder(const FFieldSceneStatic& scene, const FFieldSceneResources& resources)
{
    // Must run before CreateFieldSceneBuffers for the buffers made there to be kept. Without a
    // video-memory texture or its render queue no holder is made, and the static arrays are
    // uploaded with each graph instead. The holder is set through a const scene, so the scene's
    // GpuBuffers acts as a cache and not as part of its content.
    if (scene.GpuBuffers || !resources.Vram || !resources.Vram->RenderQueue())
        return;
    scene.GpuBuffers = MakeSharedGpuHolder(*resources.Vram->RenderQueue(), ReleaseFieldSceneBuffersCommand,
                                           std::make_unique<FFieldSceneGpuBuffers>());
}

// One filter asking for it is enough, because the two upscaled copies are shared by scenery and
// sprites.
bool UsesUpscaledFilter(const FFieldSceneFrame& frame) noexcept
{
    return frame.SceneryFilter == FieldFilter::Upscaled || frame.SpriteFilter == FieldFilter::Upscaled;
}

// The upscaled copies (4-bit, 8-bit pages) brought up to date in the graph, when a filter wants them: none
// (null entries) when the video memory has no edge flags yet.
using FUpscaledCopies = std::optional<std::array<Gpu::FRdgTexture*, 2>>;
// The result has three cases: no value when neither filter wants the copies, a pair of nulls when
// they are wanted but cannot be had, and two textures otherwise. Only the last lets the raster
// pass keep the upscaled filter.
FUpscaledCopies RequestUpscaledCopies(Gpu::FRenderGraphBuilder& graph, const FFieldSceneResources& resources,
                                      const FFieldSceneFrame& frame)
{
    if (!UsesUpscaledFilter(frame))
        return std::nullopt;
    if (!resources.Vram)
        return std::array<Gpu::FRdgTexture*, 2>{};
    return AddVramUpscalePasses(*resources.Vram, graph).value_or(std::array<Gpu::FRdgTexture*, 2>{});
}

// The nearest whole number of v, halves up, held within 32 bits.
std::int64_t Nearest(double v) noexcept
{
    // Adding a half and flooring rounds halves up on both sides of zero: 2.5 gives 3 and -2.5
    // gives -2. The clamp comes before the cast because converting a double outside the integer's
    // range is undefined.
    return static_cast<std::int64_t>(std::clamp(std::floor(v + 0.5), -2147483648.0, 2147483647.0));
}

// One draw of the raster pass.
struct FSceneDraw
{
    // The pointers are followed when the graph executes, after the recording function has
    // returned, so they must refer to parameters allocated by the graph or to lasting state
    // tables, not to locals.
    FFieldSceneVS::FParameters* Vertex = nullptr;
    FFieldScenePS::FParameters* Pixel = nullptr;
    const Gpu::FBlendState* Blend = nullptr;
    const Gpu::FDepthStencilState* DepthStencil = nullptr;
    std::uint32_t StencilReference = 0;
    std::uint32_t First = 0; // into Order
    std::uint32_t Count = 0; // whole triangles
};

// Shared by the scene's colour textures so that they agree in format, flags and clear colour; only
// name, size and sample count differ.
Gpu::FGpuTextureDesc SceneColourDesc(const char* name, Gpu::FIntPoint extent, std::uint32_t samples,
                                     const FFieldSceneFrame& frame)
{
    Gpu::FGpuTextureDesc desc = MakeTextureDesc(name, extent, Gpu::EPixelFormat::R8G8B8A8);
    desc.Samples = samples;
    desc.Flags = Gpu::TextureRenderTargetable | Gpu::TextureShaderResource;
    desc.InitialState = Gpu::EResourceState::RenderTarget;
    // The raster pass clears with this value, read back from the texture's description, so the
    // background needs no parameter of its own.
    desc.Clear.Colour = frame.Background;
    return desc;
}

} // namespace

// How much wider than 10:7 (320 x 224) the view is, never below 1. For 1920 x 1080 the aspect
// 1.7778 times 0.7 gives about 1.244; a 4:3 target gives 0.933 and so 1. The aspect is capped at
// 21:9, which limits the factor to about 1.633.
float FieldWideViewFactor(Gpu::FIntPoint targetSize) noexcept
{
    // Keeps the division below from meeting a height of zero.
    if (targetSize.Y < 1)
        return 1.0f;
    const float aspect = static_cast<float>(targetSize.X) / static_cast<float>(targetSize.Y);
    const float factor = std::min(aspect, 2.3333333f) * 0.7f;
    return factor > 1.0f ? factor : 1.0f;
}

// Moves objects and corners sideways for the wide view. It works on copies: the anchors are read
// from the unadjusted frame, so the result does not depend on the order in which objects are
// handled. On false the output vectors are left untouched and the caller must use the frame's own
// arrays.
bool ApplyWideView(const FFieldSceneFrame& frame, float factor, std::vector<FFieldObjectRow>& objectsOut,
                   std::vector<FFieldCorner>& cornersOut)
{
    // An object is three consecutive rows, each a direction and a translation; the first one gives
    // the sideways coordinate and is the only one changed.
    const std::size_t objects = frame.Objects.size() / 3;
    const std::size_t corners = frame.DynamicCorners.size();
    // The anchor arrays run parallel to the objects and corners. If a length disagrees the whole
    // adjustment is dropped, rather than read past an end. The negated comparison also refuses a
    // factor that is not a number.
    if (!frame.WideViewActive || !(factor > 1.0f) || frame.ObjectAnchors.size() != objects ||
        frame.CornerAnchors.size() != corners || frame.CornerHasAnchor.size() != corners)
        return false;
    objectsOut = frame.Objects;
    cornersOut = frame.DynamicCorners;
    // The part of the widening beyond 1, so adding b times a coordinate to itself multiplies it by
    // the factor.
    const float b = factor - 1.0f;
    // The first row of an object before the adjustment, none for an index outside the objects.
    const auto firstRow = [&](std::int64_t object) -> const FFieldObjectRow*
    {
        // A negative index is the way to say "no anchor". The sign is checked before the cast,
        // which would turn it into a huge number.
        if (object < 0 || static_cast<std::uint64_t>(object) >= objects)
            return nullptr;
        return &frame.Objects[static_cast<std::size_t>(object) * 3];
    };
    std::vector<bool> stretched(objects, false);
    for (const std::int32_t object : frame.StretchedObjects)
    {
        // Each object at most once, however often it is listed.
        if (!firstRow(object) || stretched[static_cast<std::size_t>(object)])
            continue;
        stretched[static_cast<std::size_t>(object)] = true;
        // Scales the translation along with the direction, so a stretched object grows sideways
        // about the middle of the view.
        for (float& value : objectsOut[static_cast<std::size_t>(object) * 3])
            value *= factor;
    }
    // Shifts an object by as much as its anchor moves, which keeps its distance to the anchor.
    // With factor 1.25, an anchor at 100 and an object at 120, the object goes to 120 + 0.25 * 100
    // = 145 while a point at 100 goes to 125: still 20 apart.
    for (std::size_t i = 0; i < objects; ++i)
        if (const FFieldObjectRow* anchor = firstRow(frame.ObjectAnchors[i]))
            objectsOut[i * 3][3] += b * (*anchor)[3];
    for (std::size_t i = 0; i < corners; ++i)
    {
        if (frame.CornerHasAnchor[i] == 0)
            continue;
        FFieldCorner& corner = cornersOut[i];
        const FFieldObjectRow* row = firstRow(corner.Object);
        if (!row)
            continue;
        const std::array<float, 3>& anchor = frame.CornerAnchors[i];
        const float length2 = (*row)[0] * (*row)[0] + (*row)[1] * (*row)[1] + (*row)[2] * (*row)[2];
        // A first row of zero length has no sideways direction, and the division below would fail
        // on it.
        if (!(length2 > 0.0f))
            continue;
        // The corner must move in object space so that its transformed sideways coordinate grows
        // by b times the anchor's. Moving it along the row by k raises that coordinate by k *
        // length2. Example: row (2, 0, 0, 10), anchor (5, 0, 0), b 0.5: the anchor lies at 20, k
        // is 20 * 0.5 / 4 = 2.5, X grows by 5 and the transformed coordinate by 10, which is half
        // of 20.
        const float k =
            ((*row)[0] * anchor[0] + (*row)[1] * anchor[1] + (*row)[2] * anchor[2] + (*row)[3]) * b / length2;
        corner.X += k * (*row)[0];
        corner.Y += k * (*row)[1];
        corner.Z += k * (*row)[2];
    }
    return true;
}

// The part of the scene that may be drawn, in scene pixels, so width and height already include
// the supersampling factor. No value means no limit, which covers both a full area and an empty
// size.
std::optional<Gpu::FIntRect> FieldSceneScissor(const FFieldSceneFrame& frame, std::int32_t width,
                                               std::int32_t height) noexcept
{
    if (width < 1 || height < 1)
        return std::nullopt;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    Gpu::FIntRect scissor{{0, 0}, {width, height}};
    if (frame.Partial)
    {
        // The left edge of the centred 320 x 224 picture: half the width less half of 10/7 of the
        // height. At 1920 x 1080 that is 188.57; it turns negative on targets narrower than 10:7.
        const float m = w * 0.5f - h * 0.71428573f;
        const float unit = h * 0.008928572f;
        // The positions come in at twice their size and are halved by the shift, which rounds to
        // the nearest pixel. For 1920 x 1080 and x = 0, across gives 377.64, Nearest 378 and the
        // shift 189, the rounded 188.57. The clamp then keeps the edge on the scene.
        const auto edge = [](float v, std::int32_t limit)
        { return static_cast<std::int32_t>(std::clamp<std::int64_t>(Nearest(v) >> 1, 0, limit)); };
        const auto across = [&](std::int32_t x) { return static_cast<float>(x) * unit + 2.0f * m + 0.5f; };
        const auto down = [&](std::int32_t y) { return static_cast<float>(y) * unit + 0.5f; };
        scissor.Min = {edge(across(frame.DrawArea[0]), width), edge(down(frame.DrawArea[1]), height)};
        scissor.Max = {edge(across(frame.DrawArea[2]), width), edge(down(frame.DrawArea[3]), height)};
    }
    if (frame.WideViewActive)
    {
        // The 21:9 band, 7/3 of the height, with the same doubling and halving. At 3440 x 1440
        // halves of the leftover width stay empty on both sides: the band is 3360 wide, so it runs
        // from 40 to 3400.
        const std::int64_t band = Nearest(h * 4.6666665f + 0.5f) >> 1;
        if (band < width)
        {
            const auto left = static_cast<std::int32_t>((width - band) / 2);
            const auto right = static_cast<std::int32_t>(left + band);
            // Intersects with the partial area instead of replacing it, since both limits can hold
            // in the same frame. This can leave Min beyond Max, which is why the two are put in
            // order afterwards.
            scissor.Min.X = std::max(scissor.Min.X, left);
            scissor.Max.X = std::min(scissor.Max.X, right);
        }
    }
    // An inverted area draws nothing, as an empty one does.
    scissor.Max.X = std::max(scissor.Max.X, scissor.Min.X);
    scissor.Max.Y = std::max(scissor.Max.Y, scissor.Min.Y);
    // The full area is reported as no scissor, so the draws leave the scissor test off.
    if (scissor == Gpu::FIntRect{{0, 0}, {width, height}})
        return std::nullopt;
    return scissor;
}

// Fills out and returns how many of its entries are to be drawn. As an example, variant 4 in group
// 0 with Extra set gives two draws, W5 followed by N5w; without Extra they are T5 and N5.
std::uint32_t FieldSceneSubPasses(const FFieldSceneDrawPass& pass, bool depthSorted, bool floorExists,
                                  std::array<FFieldSubPass, 2>& out) noexcept
{
    // The default answer, one draw with neither depth nor stencil. It stands when the frame is not
    // depth-sorted, where the order of drawing alone decides what is in front, and when no row
    // matches.
    out = {};
    out[0].State = &DepthStates[D0];
    if (!depthSorted)
        return 1;
    for (const FSubPassRow& row : SubPassRows)
    {
        // The first row that passes all these conditions ends the search, so the order of the
        // table carries meaning.
        if (row.DepthVariant != pass.DepthVariant || (row.Group == EGroupMatch::Group1 && pass.Group != 1) ||
            (row.Group == EGroupMatch::Group2 && pass.Group != 2) ||
            (row.Floor == EFloorMatch::WithFloor && !floorExists) ||
            (row.Floor == EFloorMatch::WithoutFloor && floorExists))
            continue;
        std::uint32_t count = 0;
        for (const FSubPassSide* side : {&row.First, &row.Second})
        {
            if (side->State == DepthStateCount)
                break;
            const EDepthState state =
                pass.Extra != 0 && side->WithExtra != DepthStateCount ? side->WithExtra : side->State;
            out[count++] = {&DepthStates[state], side->Reference, side->ShadowHeights};
        }
        return count;
    }
    return 1;
}

// The caller keeps the address of the result until the graph executes, so whatever is returned
// here has to outlive the call.
const Gpu::FBlendState& FieldSceneBlendState(const FFieldSceneDrawPass& pass) noexcept
{
    switch (pass.DepthVariant)
    {
    // These variants only prepare depth and stencil for later passes. They give no colour whatever
    // the pass's kind says, so this check comes before the one for blending.
    case 1:
    case 2:
    case 3:
    case 8:
        return NoColourWrites;
    default:
        break;
    }
    if (!IsBlended(pass))
        return OpaqueRgbBlendState();
    return ConsoleSemiTransparencyBlend(pass.SemiMode).Blend;
}

// The value goes to the vertex shader for the whole draw. Groups other than 1 and 2 share the
// default case, just as the sub-pass table treats them. Example: variant 4 gives -16 in group 1,
// -8 in group 2 and 0 in the rest.
float FieldSceneEntryMargin(std::uint8_t group, std::uint8_t depthVariant) noexcept
{
    switch (group)
    {
    case 1:
        return depthVariant == 1 ? -8.0f : depthVariant == 4 || depthVariant == 7 ? -16.0f : 0.0f;
    case 2:
        return depthVariant >= 1 && depthVariant <= 3   ? -4.0f
               : depthVariant >= 4 && depthVariant <= 6 ? -8.0f
                                                        : 0.0f;
    default:
        return depthVariant == 1 || depthVariant == 7 ? -128.0f : depthVariant == 8 ? 128.0f : 0.0f;
    }
}

// 112 is half the 224 lines of the picture, so the vertical scale does not depend on the target;
// the horizontal one is multiplied by height over width to keep proportions. A distance of 336 at
// 1920 x 1080 gives 3 down and 3 * 1080 / 1920 = 1.6875 across. The minimum of 1 avoids a division
// by zero.
std::array<float, 2> FieldSceneProjectionScale(float projectionDistance, Gpu::FIntPoint viewport) noexcept
{
    const auto vw = static_cast<float>(std::max(viewport.X, 1));
    const auto vh = static_cast<float>(std::max(viewport.Y, 1));
    return {projectionDistance * vh / (112.0f * vw), projectionDistance / 112.0f};
}

// The triangles that redraw the scene with the wave. A vertex holds its position and then the
// point it is taken from, both in units of the 320 x 224 picture. A plain quad over the whole
// target comes first and the grid is drawn over it, so areas the grid does not reach still show
// the scene.
std::vector<FFieldWaveVertex> FieldSceneWaveVertices(const FFieldSceneFrame& frame, std::int32_t width,
                                                     std::int32_t height)
{
    std::vector<FFieldWaveVertex> out;
    if (width < 1 || height < 1)
        return out;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float m = w * 0.5f - h * 0.71428573f;
    // The target's left and right edges in picture units. For 1920 x 1080 they are about -39.1 and
    // 359.1, that is 39.1 units beyond either side of the 320.
    const float x0 = 160.0f - w * 111.99999f / h;
    const float x1 = (w - m) * 223.99998f / h;
    const FFieldWaveVertex corners[4] = {
        {x0, 0.0f, x0, 0.0f}, {x1, 0.0f, x1, 0.0f}, {x0, 224.0f, x0, 224.0f}, {x1, 224.0f, x1, 224.0f}};
    // 112 / h is half a target pixel in picture units, so the wide grid is taken only when the
    // target reaches further left than that. An empty wide grid falls back to the normal one.
    const bool wide = !(x0 >= -112.0f / h) && !frame.WideWaveGrid.empty();
    const std::vector<FFieldWaveVertex>& grid = wide ? frame.WideWaveGrid : frame.WaveGrid;
    out.reserve(FieldQuadCorners.size() + grid.size());
    for (const std::uint32_t corner : FieldQuadCorners)
        out.push_back(corners[corner]);
    for (FFieldWaveVertex vertex : grid)
    {
        if (wide)
        {
            // Fades the sideways displacement over the last 32 units before either edge and to
            // nothing at the edge itself, so the picture is not pulled away from the sides. A
            // vertex whose source lies 8 units from the edge keeps 8 / 32 = a quarter of its
            // displacement.
            const float s = std::clamp(std::min(x1 - vertex[2], vertex[2] - x0) * 0.03125f, 0.0f, 1.0f);
            vertex[0] = vertex[2] + s * (vertex[0] - vertex[2]);
        }
        out.push_back(vertex);
    }
    return out;
}

// Uploads everything the raster passes read; one set serves both passes of a frame with a wave.
// The target size matters only for the wide view's factor.
FFieldSceneBuffers CreateFieldSceneBuffers(Gpu::FRenderGraphBuilder& graph, const FFieldSceneStatic& scene,
                                           const FFieldSceneFrame& frame, Gpu::FIntPoint targetSize)
{
    FFieldSceneBuffers out;
    FFieldSceneGpuBuffers* kept = scene.GpuBuffers.get();
    out.Corners = StaticBuffer(graph, kept ? &kept->Corners : nullptr, "FieldSceneCorners", scene.Corners);
    out.Polygons =
        StaticBuffer(graph, kept ? &kept->Polygons : nullptr, "FieldScenePolygons", scene.Polygons);

    std::vector<FFieldObjectRow> objects;
    std::vector<FFieldCorner> corners;
    // The adjusted copies may be locals because ElementBytes copies them into the bytes given to
    // the graph.
    const bool wide = ApplyWideView(frame, FieldWideViewFactor(targetSize), objects, corners);
    out.DynamicCorners = graph.CreateStructuredBuffer("FieldSceneDynamicCorners", CornerBytes,
                                                      ElementBytes(wide ? corners : frame.DynamicCorners));
    out.DynamicPolygons = graph.CreateStructuredBuffer("FieldSceneDynamicPolygons", PolygonBytes,
                                                       ElementBytes(frame.DynamicPolygons));
    out.Order =
        graph.CreateStructuredBuffer("FieldSceneOrder", sizeof(std::uint32_t), ElementBytes(frame.Order));
    out.Objects = graph.CreateStructuredBuffer("FieldSceneObjects", sizeof(FFieldObjectRow),
                                               ElementBytes(wide ? objects : frame.Objects));
    out.Colors =
        graph.CreateStructuredBuffer("FieldSceneColors", sizeof(FFieldColors), ElementBytes(frame.Colors));
    return out;
}

namespace
{

// The raster pass, with the upscaled copies its caller requested for all its draws.
void AddSceneDrawPass(Gpu::FRenderGraphBuilder& graph, const FFieldSceneStatic& scene,
                      const FFieldSceneResources& resources, const FUpscaledCopies& upscaled,
                      const FFieldSceneFrame& frame, const FFieldSceneBuffers& buffers,
                      Gpu::FRdgTexture* target, Gpu::FRdgTexture* resolveTarget,
                      const Gpu::FIntRect& viewport, bool clear, std::uint32_t firstPass,
                      std::uint32_t endPass, const std::optional<Gpu::FIntRect>& scissor)
{
    if (!target)
        return;
    const Gpu::FGpuTextureDesc& targetDesc = target->GetDesc();
    // The sample count is taken from the target and not from the frame's setting, so a layer drawn
    // onto a caller's multisampled target gets matching depth and shaders.
    const bool multisampled = targetDesc.Samples >= 2;

    auto* pass = graph.AllocParameters<FFieldScenePassParameters>();
    pass->Corners = buffers.Corners;
    pass->DynamicCorners = buffers.DynamicCorners;
    pass->Order = buffers.Order;
    pass->Objects = buffers.Objects;
    pass->Colors = buffers.Colors;
    pass->Polygons = buffers.Polygons;
    pass->DynamicPolygons = buffers.DynamicPolygons;
    // Load is needed for the second raster pass of a wave frame and for layers, which draw over a
    // picture that is already there.
    pass->RenderTargets[0] = {target, clear ? Gpu::ELoadAction::Clear : Gpu::ELoadAction::Load};
    if (frame.DepthSorted)
    {
        // Each raster pass gets a depth texture of its own, so passes after the wave are not
        // tested against depth or stencil from before it. Extent and sample count follow the
        // colour target, as both are bound together.
        Gpu::FGpuTextureDesc depth =
            MakeTextureDesc("FieldSceneDepth", targetDesc.Extent, Gpu::EPixelFormat::DepthStencil);
        depth.Samples = targetDesc.Samples;
        depth.Flags = Gpu::TextureRenderTargetable;
        depth.InitialState = Gpu::EResourceState::RenderTarget;
        depth.Clear.Depth = 0.0f; // far, in the reversed depth
        // Starts with all marker bits clear, so the Equal tests with reference 0 pass until A1, A4
        // or R2 has set a bit.
        depth.Clear.Stencil = 0;
        pass->RenderTargets.DepthStencil = {graph.CreateTexture(depth), Gpu::ELoadAction::Clear};
    }
    // A target that is its own resolve target (the layer passes) is drawn straight.
    Gpu::FRdgTexture* resolve = multisampled && resolveTarget != target ? resolveTarget : nullptr;

    // The filters; "upscaled" falls back to "crisp" without the upscaled copies.
    std::uint32_t sceneryFilter = frame.SceneryFilter;
    std::uint32_t spriteFilter = frame.SpriteFilter;
    if (UsesUpscaledFilter(frame))
    {
        // Both copies are needed, since either page depth may occur in the scene; with one missing
        // neither is used.
        if (upscaled && (*upscaled)[0] && (*upscaled)[1])
        {
            pass->Upscaled4 = (*upscaled)[0];
            pass->Upscaled8 = (*upscaled)[1];
        }
        else
        {
            // Changes only the local copies, and only a filter that asked for the upscaled
            // pictures; the other keeps its own setting.
            for (std::uint32_t* filter : {&sceneryFilter, &spriteFilter})
                if (*filter == FieldFilter::Upscaled)
                    *filter = FieldFilter::Crisp;
        }
    }
    const Gpu::FGpuTexture* vram = resources.Vram ? resources.Vram->Vram.get() : nullptr;

    const Gpu::FIntPoint size{viewport.Width(), viewport.Height()};
    const std::array<float, 2> projection = FieldSceneProjectionScale(frame.ProjectionDistance, size);
    // The floor's direction doubles as the flag: all zeros means that the frame has no floor, and
    // variant 9 then takes its simpler row.
    const bool floorExists = frame.FloorUp[0] != 0.0f || frame.FloorUp[1] != 0.0f || frame.FloorUp[2] != 0.0f;
    const auto clampCount = [](std::size_t count)
    {
        return static_cast<std::uint32_t>(
            std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max()));
    };

    std::vector<FSceneDraw> draws;
    const std::size_t orderSize = frame.Order.size();
    const std::size_t end = std::min<std::size_t>(endPass, frame.DrawPasses.size());
    for (std::size_t p = firstPass; p < end; ++p)
    {
        const FFieldSceneDrawPass& drawPass = frame.DrawPasses[p];
        // A run that leaves Order is cut to the whole triangles inside it.
        if (drawPass.First >= orderSize)
            continue;
        // The skip above guarantees that the subtraction cannot wrap. With 100 entries in Order, a
        // run of 30 from 90 has 10 left and is cut to 9, three triangles.
        const auto count = static_cast<std::uint32_t>(
            std::min<std::size_t>(drawPass.Count, orderSize - drawPass.First) / 3 * 3);
        if (count == 0)
            continue;
        std::array<FFieldSubPass, 2> subPasses;
        const std::uint32_t subPassCount =
            FieldSceneSubPasses(drawPass, frame.DepthSorted, floorExists, subPasses);
        const Gpu::FBlendState& blend = FieldSceneBlendState(drawPass);
        const bool blended = IsBlended(drawPass);
        const std::uint8_t mode = drawPass.SemiMode & 3;
        for (std::uint32_t s = 0; s < subPassCount; ++s)
        {
            // Sub-passes of one draw pass are drawn directly after each other over the same run of
            // Order; they differ in depth-stencil state, reference and shadow heights.
            FSceneDraw& draw = draws.emplace_back();
            draw.Blend = &blend;
            draw.DepthStencil = subPasses[s].State;
            draw.StencilReference = subPasses[s].Reference;
            draw.First = drawPass.First;
            draw.Count = count;

            auto* vertex = graph.AllocParameters<FFieldSceneVS::FParameters>();
            vertex->Corners = buffers.Corners;
            vertex->DynamicCorners = buffers.DynamicCorners;
            vertex->Order = buffers.Order;
            vertex->Objects = buffers.Objects;
            vertex->Colors = buffers.Colors;
            vertex->Polygons = buffers.Polygons;
            vertex->DynamicPolygons = buffers.DynamicPolygons;
            // Passed so that the shader can tell indices into the static array from those into the
            // dynamic one. The real size is given, so an empty array counts as 0 although its
            // buffer holds one zero element.
            vertex->StaticCorners = clampCount(scene.Corners.size());
            vertex->StaticPolygons = clampCount(scene.Polygons.size());
            // The draw call itself starts at vertex 0; where the run begins in Order travels in
            // this parameter, and again as RangeBase when the draw is issued.
            vertex->FirstVertex = drawPass.First;
            vertex->ProjectionScale = {projection[0], projection[1]};
            vertex->NearPlane = 1.0f;
            vertex->EntryMargin = FieldSceneEntryMargin(drawPass.Group, drawPass.DepthVariant);
            vertex->SlopeMargin = drawPass.Group == 2 ? 1u : 0u;
            vertex->FloorUp = {frame.FloorUp[0], frame.FloorUp[1], frame.FloorUp[2]};
            vertex->ShadowHeights = {subPasses[s].ShadowHeights[0], subPasses[s].ShadowHeights[1]};
            draw.Vertex = vertex;

            auto* pixel = graph.AllocParameters<FFieldScenePS::FParameters>();
            pixel->Polygons = buffers.Polygons;
            pixel->DynamicPolygons = buffers.DynamicPolygons;
            pixel->Vram = vram;
            pixel->Upscaled4 = vram; // the upscaled copies replace it when the graph executes
            pixel->Upscaled8 = vram;
            FillReplacementParameters(pixel->Replacements, resources.Vram);
            pixel->StaticPolygons = vertex->StaticPolygons;
            pixel->DrawPass = drawPass.Kind;
            pixel->Filter = sceneryFilter;
            pixel->SpriteFilter = spriteFilter;
            pixel->ColorScale = blended ? ConsoleSemiTransparencyBlend(mode).ColorScale : 1.0f;
            pixel->OutputAlpha = blended ? ConsoleSemiTransparencyBlend(mode).OutputAlpha : 1.0f;
            draw.Pixel = pixel;
        }
    }

    // The multisampled target takes the second variant of the shader pair.
    const std::uint32_t permutation = multisampled ? 1 : 0;
    graph.AddPass(
        "FieldSceneDraw",
        [&graph, pass, draws = std::move(draws), resolve, viewport, scissor,
         permutation](Gpu::FRhiCommandList& list) -> FOptionalError
        {
            // Looked up when the pass runs, once for all of its draws. A failure is returned as
            // the pass's error before anything has been cleared or drawn.
            TResult<Gpu::FShaderMap::FPair> shaders =
                list.Shaders().FindPair(FFieldSceneVS::Declaration(), FFieldScenePS::Declaration(),
                                        permutation);
            if (!shaders)
                return std::move(shaders).Error();
            const Gpu::FGpuShader* vertex = shaders->Vertex;
            const Gpu::FGpuShader* pixel = shaders->Pixel;
            const Gpu::FShaderBindingLayout* vertexLayout = shaders->VertexLayout;
            const Gpu::FShaderBindingLayout* pixelLayout = shaders->PixelLayout;
            Gpu::IGpuDevice& device = list.Device();
            const Gpu::FRenderTargetBinding& colourBinding = pass->RenderTargets[0];
            TResult<Gpu::FGpuTexture*> colour = graph.Resolve(colourBinding.Texture);
            if (!colour)
                return std::move(colour).Error();
            // Cleared to the clear value asked for (a pooled target may have been made with another).
            if (colourBinding.Load == Gpu::ELoadAction::Clear)
                if (FOptionalError error =
                        device.ClearTexture(**colour, colourBinding.Texture->GetDesc().Clear))
                    return error;
            const Gpu::FRenderTargetBinding& depthBinding = pass->RenderTargets.DepthStencil;
            TResult<Gpu::FGpuTexture*> depth = graph.Resolve(depthBinding.Texture);
            if (!depth)
                return std::move(depth).Error();
            // Null when the frame is not depth-sorted; the draws are then issued without a depth
            // target.
            if (*depth)
                if (FOptionalError error =
                        device.ClearTexture(**depth, depthBinding.Texture->GetDesc().Clear))
                    return error;
            TResult<Gpu::FGpuTexture*> upscaled4 = graph.Resolve(pass->Upscaled4);
            TResult<Gpu::FGpuTexture*> upscaled8 = graph.Resolve(pass->Upscaled8);
            // At least one of the two failed here, so the one that did not succeed supplies the
            // error.
            if (!upscaled4 || !upscaled8)
                return upscaled4 ? std::move(upscaled8).Error() : std::move(upscaled4).Error();
            TResult<Gpu::FGpuBuffer*> order = graph.Resolve(pass->Order);
            if (!order)
                return std::move(order).Error();
            // The order of recording must be kept: blending depends on what is already there, and
            // later stencil tests read bits that earlier draws have set.
            for (const FSceneDraw& call : draws)
            {
                if (*upscaled4 && *upscaled8)
                {
                    // The graph's textures have no GPU object while recording, so the parameters
                    // were filled with the video memory and are completed here, before they are
                    // bound.
                    call.Pixel->Upscaled4 = *upscaled4;
                    call.Pixel->Upscaled8 = *upscaled8;
                }
                Gpu::FDrawCall draw;
                draw.VertexShader = vertex;
                draw.PixelShader = pixel;
                if (FOptionalError error = Gpu::BindShaderParameters(graph, *vertexLayout, call.Vertex, draw))
                    return error;
                if (FOptionalError error = Gpu::BindShaderParameters(graph, *pixelLayout, call.Pixel, draw))
                    return error;
                draw.ColourTargets[0] = *colour;
                draw.DepthTarget = *depth;
                draw.Viewport = viewport;
                draw.ScissorEnabled = scissor.has_value();
                if (scissor)
                    draw.Scissor = *scissor;
                draw.Blend = *call.Blend;
                draw.DepthStencil = *call.DepthStencil;
                draw.StencilReference = call.StencilReference;
                draw.FirstVertex = 0;
                draw.VertexCount = call.Count;
                draw.InstanceCount = 1;
                draw.RangeSource = *order;
                draw.RangeStride = sizeof(std::uint32_t);
                draw.RangeBase = call.First;
                if (FOptionalError error = device.Draw(draw))
                    return error;
            }
            // Comes after all draws, so the single-sample copy holds the finished pass. The
            // multisampled texture itself stays usable for the next one.
            if (!resolve)
                return std::nullopt;
            TResult<Gpu::FGpuTexture*> resolved = graph.Resolve(resolve);
            if (!resolved)
                return std::move(resolved).Error();
            return device.ResolveTexture(**colour, **resolved);
        });
}

} // namespace

// Records a single raster pass for callers that manage their own buffers and targets. It requests
// the upscaled copies on each call, while the two functions below request them once and share the
// result among their passes.
void AddFieldSceneDrawPass(Gpu::FRenderGraphBuilder& graph, const FFieldSceneStatic& scene,
                           const FFieldSceneResources& resources, const FFieldSceneFrame& frame,
                           const FFieldSceneBuffers& buffers, Gpu::FRdgTexture* target,
                           Gpu::FRdgTexture* resolveTarget, const Gpu::FIntRect& viewport, bool clear,
                           std::uint32_t firstPass, std::uint32_t endPass,
                           const std::optional<Gpu::FIntRect>& scissor)
{
    AddSceneDrawPass(graph, scene, resources, RequestUpscaledCopies(graph, resources, frame), frame, buffers,
                     target, resolveTarget, viewport, clear, firstPass, endPass, scissor);
}

void AddFieldScenePasses(Gpu::FRenderGraphBuilder& graph, const FFieldSceneStatic& scene,
                         const FFieldSceneResources& resources, const FFieldSceneFrame& frame,
                         Gpu::FRdgTexture* output, const std::array<std::int32_t, 4>& rectangle)
{
    // Computed in 64 bits because the difference of two 32-bit edges can overflow, for instance
    // from -2,000,000,000 to 2,000,000,000.
    const std::int64_t rectangleWidth = std::int64_t{rectangle[2]} - rectangle[0];
    const std::int64_t rectangleHeight = std::int64_t{rectangle[3]} - rectangle[1];
    if (rectangleWidth < 1 || rectangleHeight < 1 || !output)
        return;
    const bool supersampled = frame.AntiAliasing == FieldAntiAliasing::Supersampling;
    const bool msaa = frame.AntiAliasing == FieldAntiAliasing::Msaa;
    const std::int32_t factor = supersampled ? 2 : 1;
    // Tests the size after supersampling: a rectangle 40,000 wide passes without it but is refused
    // at 80,000 with it.
    if (rectangleWidth * factor > LargestSceneSide || rectangleHeight * factor > LargestSceneSide)
    {
        // This function returns nothing, so the refusal is recorded as a pass that fails, and the
        // error appears when the graph executes.
        graph.AddPass("FieldScene",
                      [rectangleWidth, rectangleHeight, factor](Gpu::FRhiCommandList&) -> FOptionalError
                      {
                          return MakeError("field scene of ", rectangleWidth * factor, " x ",
                                           rectangleHeight * factor, " pixels is larger than ",
                                           LargestSceneSide, " a side");
                      });
        return;
    }
    // Only the part of the rectangle that lies on the output is written; the scene keeps the whole.
    const Gpu::FIntPoint outputSize = output->GetDesc().Extent;
    const Gpu::FIntRect area{{std::max(rectangle[0], 0), std::max(rectangle[1], 0)},
                             {std::min(rectangle[2], outputSize.X), std::min(rectangle[3], outputSize.Y)}};
    if (area.Width() < 1 || area.Height() < 1)
        return;
    // The cast loses nothing, as both sides have been held to LargestSceneSide above.
    const auto w = static_cast<std::int32_t>(rectangleWidth * factor);
    const auto h = static_cast<std::int32_t>(rectangleHeight * factor);
    const std::uint32_t samples = msaa ? 4 : 1;

    // Requested before the raster passes are recorded, so the copies are brought up to date before
    // those passes sample them.
    const FUpscaledCopies upscaled = RequestUpscaledCopies(graph, resources, frame);
    MakeGpuBufferHolder(scene, resources);
    const FFieldSceneBuffers buffers = CreateFieldSceneBuffers(graph, scene, frame, {w, h});
    const std::optional<Gpu::FIntRect> scissor = FieldSceneScissor(frame, w, h);

    Gpu::FRdgTexture* colour =
        graph.CreateTexture(SceneColourDesc("FieldSceneColor", {w, h}, samples, frame));
    Gpu::FRdgTexture* resolved =
        msaa ? graph.CreateTexture(SceneColourDesc("FieldSceneResolved", {w, h}, 1, frame)) : nullptr;
    // The single-sample texture that the wave-free and the wave path both end in and that the last
    // pass reads.
    Gpu::FRdgTexture* finished = msaa ? resolved : colour;
    const Gpu::FIntRect viewport{{0, 0}, {w, h}};
    const auto end = static_cast<std::uint32_t>(
        std::min<std::size_t>(frame.DrawPasses.size(), std::numeric_limits<std::uint32_t>::max()));

    if (!frame.HasWave)
        AddSceneDrawPass(graph, scene, resources, upscaled, frame, buffers, colour, resolved, viewport, true,
                         0, end, scissor);
    else
    {
        // The wave must read one texture and write another, so the first part of the scene ends in
        // this one. With multisampling it is drawn into a texture of its own and resolved here;
        // otherwise it is drawn here directly.
        Gpu::FRdgTexture* waved = graph.CreateTexture(SceneColourDesc("FieldSceneWaved", {w, h}, 1, frame));
        Gpu::FRdgTexture* before =
            msaa ? graph.CreateTexture(SceneColourDesc("FieldSceneBeforeWave", {w, h}, samples, frame))
                 : waved;
        // Held between 0 and the number of passes, so that the two raster passes together cover
        // each draw pass exactly once, even if the frame's count is out of range.
        const auto beforeWave =
            static_cast<std::uint32_t>(std::clamp<std::int64_t>(frame.WaveBeforePasses, 0, end));
        AddSceneDrawPass(graph, scene, resources, upscaled, frame, buffers, before, msaa ? waved : nullptr,
                         viewport, true, 0, beforeWave, scissor);

        const std::vector<FFieldWaveVertex> vertices = FieldSceneWaveVertices(frame, w, h);
        const float fw = static_cast<float>(w);
        const float fh = static_cast<float>(h);
        const float m = fw * 0.5f - fh * 0.71428573f;
        FFieldPictureDraw wave;
        wave.Vertices = vertices.data();
        wave.VertexCount = static_cast<std::uint32_t>(vertices.size());
        // Scale and offset from picture units to target pixels: at 1920 x 1080 the left edge,
        // -39.11, becomes -39.11 * 4.821 + 188.57 = 0.
        wave.Placement = {fh / 224.0f, fh / 224.0f, m, 0.0f};
        // The same mapping divided by the scene's size, giving texture coordinates from 0 to 1.
        // Where a vertex's two points are equal, the scene is therefore copied onto itself without
        // a shift.
        wave.SourcePlacement = {fh / 224.0f / fw, 1.0f / 224.0f, m / fw, 0.0f};
        wave.ColorScale = 1.0f;
        wave.Mode = FieldPictureMode::Opaque;
        wave.ClearTarget = 1;
        if (scissor)
        {
            wave.Scissor = 1;
            wave.ScissorRect = {scissor->Min.X, scissor->Min.Y, scissor->Max.X, scissor->Max.Y};
        }
        AddFieldPictureDraw(graph, waved, colour, wave);

        // Does not clear, because the waved picture is already in the colour texture and the
        // remaining passes are drawn over it.
        AddSceneDrawPass(graph, scene, resources, upscaled, frame, buffers, colour, resolved, viewport, false,
                         beforeWave, end, scissor);
    }

    auto* parameters = graph.AllocParameters<FFieldSceneResolvePS::FParameters>();
    parameters->Scene = finished;
    // The corner before clipping, unlike the area drawn. With a left edge at -100, output pixel 0
    // is column 100 of the scene's rectangle; the clipped corner would shift the picture.
    parameters->AreaOrigin = {rectangle[0], rectangle[1]};
    parameters->Factor = factor;
    // Loaded and not cleared, so what the output holds outside the area is kept.
    parameters->RenderTargets[0] = {output, Gpu::ELoadAction::Load};
    Gpu::AddFullscreenPass(graph, "FieldSceneResolve", FFieldSceneResolvePS::Declaration(), 0, parameters,
                           area);
}

// Draws the scene over what the target already shows: nothing is cleared, there is no scissor or
// wave, and the frame's anti-aliasing setting is not consulted. The rectangle is used as the
// viewport unclipped, so one that hangs over the target keeps its proportions.
void AddFieldSceneLayerPasses(Gpu::FRenderGraphBuilder& graph, const FFieldSceneStatic& scene,
                              const FFieldSceneResources& resources, const FFieldSceneFrame& frame,
                              Gpu::FRdgTexture* target, const std::array<std::int32_t, 4>& rectangle)
{
    const std::int64_t width = std::int64_t{rectangle[2]} - rectangle[0];
    const std::int64_t height = std::int64_t{rectangle[3]} - rectangle[1];
    if (width < 1 || height < 1 || !target || frame.DrawPasses.empty())
        return;
    const FUpscaledCopies upscaled = RequestUpscaledCopies(graph, resources, frame);
    MakeGpuBufferHolder(scene, resources);
    // Brings the 64-bit sides back into 32 bits; the size is used here only to work out the wide
    // view's factor.
    const Gpu::FIntPoint size{static_cast<std::int32_t>(std::min<std::int64_t>(width, INT32_MAX)),
                              static_cast<std::int32_t>(std::min<std::int64_t>(height, INT32_MAX))};
    const FFieldSceneBuffers buffers = CreateFieldSceneBuffers(graph, scene, frame, size);
    const auto end = static_cast<std::uint32_t>(
        std::min<std::size_t>(frame.DrawPasses.size(), std::numeric_limits<std::uint32_t>::max()));
    // Passing the target as its own resolve target is the sign to draw straight onto it without a
    // resolve at the end.
    AddSceneDrawPass(graph, scene, resources, upscaled, frame, buffers, target, target,
                     {{rectangle[0], rectangle[1]}, {rectangle[2], rectangle[3]}}, false, 0, end,
                     std::nullopt);
}

} // namespace Varnoth
