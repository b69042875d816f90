/*
 * Turns a frame's primitives into an ordered draw list, and computes the vertices, culling and
 * texture settings that go into them. A builder is bound to a target with Begin, gathers instances
 * and primitives in its own storage, and touches the target only in Finish, which writes the
 * primitives out by descending depth. Primitives refer to their instance by index, so an instance
 * has to be added before the primitives that belong to it. Terrain triangles go through the same
 * builder once they pass their tests. The screen quad functions stand apart: they fill a primitive
 * supplied by the caller and use no builder.
 */
#include "core/graphics/DrawList.h"

#include "core/base/ConsoleMath.h"

#include <algorithm>
#include <cmath>

namespace Varnoth
{

// The new element goes straight into the list's vector, so the reference is good only until the
// list grows again. Finish resizes and overwrites that same vector.
FDrawListPrimitive& FDrawList::AddBlankPrimitive()
{
    return Primitives.emplace_back();
}

// Keeps a pointer to the target, which must stay alive until Finish. The target's old content
// remains in place until then.
void FDrawListBuilder::Begin(FDrawList& target)
{
    List = &target;
    Collected.clear();
    Placed.clear();
}

FDrawListPrimitive& FDrawListBuilder::AddPrimitive(std::uint16_t depth)
{
    FDrawListPrimitive& primitive = Collected.emplace_back();
    primitive.Depth = depth;
    // Ties the primitive to the instance added last: after three AddInstance calls the index is 2.
    // With no instance yet, or more than 65535 of them, the index would not be usable in 16 bits
    // and the primitive is marked as having none.
    primitive.Instance = !Placed.empty() && Placed.size() <= 65535
                             ? static_cast<std::uint16_t>(Placed.size() - 1)
                             : NoDrawInstance;
    return primitive;
}

void FDrawListBuilder::AddInstance(std::uint8_t group, std::int32_t id, const FFixedTransform& transform,
                                   const FFloatVector& position)
{
    FDrawInstance& instance = Placed.emplace_back();
    // The group fills the top byte and the low 24 bits of the id the rest: group 2 with id 5 gives
    // 0x02000005. The mask keeps a negative id from spilling into the group, but ids that differ
    // only above bit 23 share a key.
    instance.Key = (std::uint32_t{group} << 24) | (static_cast<std::uint32_t>(id) & 0xFFFFFF);
    instance.Transform = transform;
    instance.Position = position;
    instance.HasFloatTransform = 0;
    instance.FloatTransform.Matrix = {};
    instance.FloatTransform.Translation = {};
}

void FDrawListBuilder::AddInstanceTwoTransforms(std::uint8_t group, std::int32_t id,
                                                const FFixedTransform& transform,
                                                const FFloatTransform& floatTransform)
{
    FDrawInstance& instance = Placed.emplace_back();
    instance.Key = (std::uint32_t{group} << 24) | (static_cast<std::uint32_t>(id) & 0xFFFFFF);
    instance.Transform = transform;
    instance.HasFloatTransform = 1;
    instance.FloatTransform = floatTransform;
}

// Reorders the primitives collected from index first onward by the Z of their first vertex,
// ascending. It must run before Finish, which empties the collection. As Finish reverses the order
// among equal depths, the largest Z of such a tail comes out first there.
void FDrawListBuilder::SortTail(std::size_t first)
{
    first = std::min(first, Collected.size());
    // A strict weak order: numbers by value, every NaN after every number, ties (and NaN pairs) by
    // instance. An order in which a NaN compares by instance alone is not transitive, and std::sort may
    // then run past the range.
    const auto before = [](const FDrawListPrimitive& a, const FDrawListPrimitive& b)
    {
        const float za = a.Positions[0][2];
        const float zb = b.Positions[0][2];
        const bool nanA = std::isnan(za);
        const bool nanB = std::isnan(zb);
        if (nanA != nanB)
            return nanB;
        if (!nanA && za != zb)
            return za < zb;
        return a.Instance < b.Instance;
    };
    std::sort(Collected.begin() + static_cast<std::ptrdiff_t>(first), Collected.end(), before);
}

// A counting sort, linear in primitives plus depth range. Depths 5, 2, 5 for A, B, C give start
// slots 0 for depth 5 and 2 for depth 2, and the backward pass yields C, A, B. With nothing
// collected the target's primitives become empty.
void FDrawListBuilder::Finish()
{
    if (List == nullptr)
        return;
    std::uint32_t largest = 0;
    for (const FDrawListPrimitive& primitive : Collected)
        largest = std::max<std::uint32_t>(largest, primitive.Depth);
    // counts[largest - d] becomes the first slot of depth d.
    DepthCounts.assign(std::size_t{largest} + 2, 0);
    // Counting one slot further on makes the running sum below give each depth the number of
    // primitives deeper than it. Depth 0 then lands in slot largest + 1, hence the size of largest
    // + 2.
    for (const FDrawListPrimitive& primitive : Collected)
        ++DepthCounts[largest - primitive.Depth + 1];
    for (std::size_t i = 1; i < DepthCounts.size(); ++i)
        DepthCounts[i] += DepthCounts[i - 1];
    std::vector<FDrawListPrimitive>& sorted = List->Primitives;
    sorted.resize(Collected.size());
    // From the last added to the first: among equal depths the later-added lands first.
    for (auto it = Collected.rbegin(); it != Collected.rend(); ++it)
        sorted[DepthCounts[largest - it->Depth]++] = std::move(*it);
    Collected.clear();
    // Copied whole and in order of adding, because the primitives' instance indices point into
    // this array.
    List->Instances = Placed;
}

// Matrix entries are fixed point with 4096 as 1.0, while the translation is in whole units and is
// not scaled. Working in floats keeps the fraction: an entry of 2048 times a coordinate of 3 adds
// 1.5.
FFloatVector TransformPointToFloat(const FFixedTransform& transform, const FShortVector& v) noexcept
{
    const float x = v.X, y = v.Y, z = v.Z;
    FFloatVector out{};
    const std::int32_t translation[3] = {transform.Translation.X, transform.Translation.Y,
                                         transform.Translation.Z};
    for (int k = 0; k < 3; ++k)
        out[static_cast<std::size_t>(k)] =
            (static_cast<float>(transform.At(k, 0)) * x + static_cast<float>(transform.At(k, 1)) * y +
             static_cast<float>(transform.At(k, 2)) * z) *
                (1.0f / 4096.0f) +
            static_cast<float>(translation[k]);
    return out;
}

// Sets only the vertex count, positions and screen coordinates; depth, colours and texture fields
// stay as they were.
void FillQuadVertices(FDrawListPrimitive& primitive, const FFixedTransform& transform,
                      const std::array<FShortVector, 4>& vertices,
                      const std::array<FProjectedVertex, 4>& projected) noexcept
{
    primitive.VertexCount = 4;
    for (std::size_t i = 0; i < 4; ++i)
    {
        primitive.Positions[i] = TransformPointToFloat(transform, vertices[i]);
        primitive.ScreenX[i] = projected[i].ScreenX;
        primitive.ScreenY[i] = projected[i].ScreenY;
    }
}

// Returns -1 when all four corners lie behind one plane, 0 when at least one edge lies wholly
// behind some plane, and 1 otherwise. Corners are X and Z pairs taken at height 0, so terrain
// height plays no part.
std::int32_t ClassifyTerrainCell(const FFixedTransform& transform,
                                 const std::array<std::array<std::int32_t, 3>, 4>& planes,
                                 const std::array<std::array<std::int16_t, 2>, 4>& corners) noexcept
{
    std::array<FLongVector, 4> view;
    for (std::size_t i = 0; i < 4; ++i)
        view[i] = RotateTranslate(transform, {corners[i][0], 0, corners[i][1]});
    // Corners are stored row by row, so the outline runs 0, 1, 3, 2; the pairs 0-3 and 1-2 would
    // be diagonals.
    constexpr std::size_t edges[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    bool crossed = false;
    for (const std::array<std::int32_t, 3>& plane : planes)
    {
        std::array<bool, 4> behind{};
        for (std::size_t i = 0; i < 4; ++i)
            behind[i] = Add32(Add32(Mul32(plane[0], view[i].X), Mul32(plane[1], view[i].Y)),
                              Mul32(plane[2], view[i].Z)) < 0;
        // Edges are counted, not corners: corners 0 and 1 behind give one edge and a result of 0,
        // while corner 0 alone gives none and leaves the cell at 1.
        std::int32_t count = 0;
        for (const auto& edge : edges)
            count += behind[edge[0]] && behind[edge[1]] ? 1 : 0;
        if (count == 4)
            return -1;
        crossed = crossed || count > 0;
    }
    return crossed ? 0 : 1;
}

void AddTerrainTriangle(FTerrainTriangleDrawer& drawer, std::int32_t attribute,
                        const std::array<FProjectedVertex, 3>& projected,
                        const std::array<std::int32_t, 3>& indices,
                        const std::array<std::uint16_t, 3>& texels, std::span<const FShortVector> vertices)
{
    if (drawer.Builder == nullptr)
        return;
    for (const std::int32_t index : indices)
        if (index < 0 || static_cast<std::size_t>(index) >= vertices.size())
            return;
    if (!drawer.NoCull)
    {
        bool columns = false;
        bool rows = false;
        for (const FProjectedVertex& p : projected)
        {
            // The unsigned cast folds both bounds into one test, since -1 becomes 65535. One
            // vertex may supply the column and another the row.
            columns = columns || static_cast<std::uint16_t>(p.ScreenX) < 320;
            rows = rows || static_cast<std::uint16_t>(p.ScreenY) < 216;
        }
        if (!columns || !rows)
            return;
    }
    // The farthest vertex decides both the far limit and the sort depth. The limit holds even when
    // NoCull is set.
    const std::uint16_t deepest = std::max({projected[0].Depth, projected[1].Depth, projected[2].Depth});
    if (deepest >= drawer.FarLimit)
        return;
    if (!drawer.NoCull && ScreenWinding(projected[0].ScreenX, projected[0].ScreenY, projected[1].ScreenX,
                                        projected[1].ScreenY, projected[2].ScreenX, projected[2].ScreenY) < 1)
        return;

    // The depth below the camera's base in 64 bits: a base far from the depth must not wrap into range.
    const std::int64_t depth = std::clamp<std::int64_t>(std::int64_t{deepest} - drawer.DepthBase, 0, 65535);
    // Dropping four bits leaves depths 0 to 4095: a deepest value of 1000 with a base of 200 gives
    // 800, stored as 50. Anything nearer than the base is stored as 0.
    FDrawListPrimitive& primitive = drawer.Builder->AddPrimitive(static_cast<std::uint16_t>(depth >> 4));
    primitive.Style = 0;
    primitive.VertexCount = 3;
    primitive.Textured = 1;
    primitive.FurtherFlags[0] = drawer.NoCull ? 1 : 0;
    constexpr std::uint16_t pages[8] = {136, 138, 140, 142, 150, 152, 154, 136};
    // Bits 8 to 10 of the attribute pick the page, so 0x300 gives 142. Values 0 and 7 share page
    // 136.
    primitive.Texpage = pages[(attribute >> 8) & 7];
    // The CLUT row follows the depth-cue level: 32 rows in one of two groups chosen by bit 11.
    const std::int32_t cue = std::min<std::int32_t>(projected[2].DepthCueFactor, 4095) >> 7;
    // Each step of 64 is one CLUT row, starting at row 432. Attribute 0x800 with a cue factor of
    // 1280 gives 32 + 10, hence row 474 and the value 0x7680. The cap at 4095 keeps the level at
    // 31 or less, so it cannot run into the other group.
    primitive.Clut = static_cast<std::uint16_t>((((attribute >> 6) & 0x20) + cue) * 64 + 0x6C00);
    std::uint8_t lowU = 255, lowV = 255, highU = 0, highV = 0;
    for (std::size_t i = 0; i < 3; ++i)
    {
        primitive.Positions[i] =
            TransformPointToFloat(drawer.WorldToView, vertices[static_cast<std::size_t>(indices[i])]);
        primitive.ScreenX[i] = projected[i].ScreenX;
        primitive.ScreenY[i] = projected[i].ScreenY;
        primitive.Colours[i] = {128, 128, 128};
        // U is the low byte and V the high byte: 0x2010 means U 16, V 32.
        const std::uint8_t u = static_cast<std::uint8_t>(texels[i] & 0xFF);
        const std::uint8_t v = static_cast<std::uint8_t>(texels[i] >> 8);
        primitive.TexelU[i] = u;
        primitive.TexelV[i] = v;
        primitive.TextureCoordinates[i] = {static_cast<float>(u), static_cast<float>(v)};
        lowU = std::min(lowU, u);
        lowV = std::min(lowV, v);
        highU = std::max(highU, u);
        highV = std::max(highV, v);
    }
    // The smallest box around the three texel coordinates, both ends inclusive.
    primitive.TextureWindow = {lowU, lowV, highU, highV};
    drawer.TriangleCount = Add32(drawer.TriangleCount, 1);
}

namespace
{

// Shared base of both quad functions. It resets the common state so that a reused primitive
// carries none of it over; colours, texel coordinates, Shaded and Textured are left to the caller.
void SetQuadCorners(FScreenPrimitive& primitive, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height) noexcept
{
    // Corners run top left, top right, bottom left, bottom right. The sums are made in 64 bits
    // because x + width may exceed 32.
    const std::int64_t xs[4] = {x, std::int64_t{x} + width, x, std::int64_t{x} + width};
    const std::int64_t ys[4] = {y, y, std::int64_t{y} + height, std::int64_t{y} + height};
    for (std::size_t i = 0; i < 4; ++i)
    {
        primitive.Vertices[i].X = static_cast<float>(xs[i]);
        primitive.Vertices[i].Y = static_cast<float>(ys[i]);
        primitive.Vertices[i].Flags = 0;
    }
    primitive.VertexCount = 4;
    primitive.TexelBounds = {};
    primitive.HasTexelBounds = 0;
    primitive.Modulate = 1;
    primitive.SemiTransparent = 0;
    primitive.SemiMode = 0;
    primitive.Clip = VramClipRect;
    primitive.Unbounded = 0;
    primitive.Marked = 0;
    primitive.InterpolationId = 0;
}

} // namespace

// Colours follow the corner order of SetQuadCorners. Texture keeps its earlier value, with
// Textured cleared.
FScreenPrimitive& InitGouraudQuad(FScreenPrimitive& primitive, const FScreenRect& rect,
                                  const std::array<FRgb, 4>& colours) noexcept
{
    SetQuadCorners(primitive, rect.X, rect.Y, rect.Width, rect.Height);
    for (std::size_t i = 0; i < 4; ++i)
    {
        FScreenVertex& v = primitive.Vertices[i];
        v.Red = colours[i][0];
        v.Green = colours[i][1];
        v.Blue = colours[i][2];
        v.U = 0;
        v.V = 0;
    }
    primitive.Shaded = 1;
    primitive.Textured = 0;
    return primitive;
}

FScreenPrimitive& InitScreenQuad(FScreenPrimitive& primitive, std::int32_t x, std::int32_t y,
                                 std::int32_t width, std::int32_t height,
                                 const FScreenTextureAttributes& attributes, std::uint8_t uOrigin,
                                 std::uint8_t vOrigin, const FRgb& colour) noexcept
{
    SetQuadCorners(primitive, x, y, width, height);
    for (std::size_t i = 0; i < 4; ++i)
    {
        FScreenVertex& v = primitive.Vertices[i];
        v.Red = colour[0];
        v.Green = colour[1];
        v.Blue = colour[2];
        // Odd corners are the right-hand ones, and texels map one to one to pixels. The float sum
        // does not wrap at 256: origin 200 with width 100 gives 300.
        v.U = static_cast<float>(uOrigin) + (i % 2 == 1 ? static_cast<float>(width) : 0.0f);
        v.V = static_cast<float>(vOrigin) + (i >= 2 ? static_cast<float>(height) : 0.0f);
    }
    primitive.Shaded = 0;
    primitive.Texture = attributes;
    primitive.Textured = 1;
    return primitive;
}

} // namespace Varnoth
