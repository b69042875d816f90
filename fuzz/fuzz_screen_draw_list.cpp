// A packet frame of any commands, counts, vertices, ids, glyph codes, point counts and button pictures
// (with any indices) built into a screen draw list, alone and against a previous frame (the input's, or
// the frame itself), then a range of the result expanded into vertices and draw batches against the
// previous frame's list through a match map of any length and any entries. Nothing may read outside a
// list, and what the build hands on must address the list it built:
// - every primitive has 3 or 4 vertices;
// - each glyph-code record names a textured primitive of the list;
// - each button picture's first entry and group end lie within the list's end, its shift end one past it;
// - the same frames give the same list again;
// - a batch of the expansion lies within the expansion's vertices.
// Input layout: fuzz/ScreenDrawListInput.h.

#include "core/graphics/ScreenDrawList.h"
#include "core/graphics/ScreenDrawVertices.h"
#include "fuzz/ScreenDrawListInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckList(const FScreenDrawListBuilder& builder, const FPacketFrame& frame,
               const std::vector<FScreenPrimitive>& list)
{
    for (const FScreenPrimitive& primitive : list)
        Check(primitive.VertexCount == 3 || primitive.VertexCount == 4);
    for (const FGlyphCodeRecord& record : builder.GlyphCodes)
        Check(record.Primitive < list.size() && list[record.Primitive].Textured == 1);
    Check(builder.ButtonPictures.size() == frame.ButtonPictures.size());
    for (const FButtonPictureRecord& record : builder.ButtonPictures)
    {
        Check(static_cast<std::uint32_t>(record.Entry) <= list.size());
        Check(static_cast<std::uint32_t>(record.SecondEntry) <= list.size());
        Check(static_cast<std::uint32_t>(record.OwnerValue) <= list.size() + 1);
    }
}

// The same bytes: floats compared as bits, so that NaN positions compare too.
bool SameList(const std::vector<FScreenPrimitive>& a, const std::vector<FScreenPrimitive>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        for (std::size_t v = 0; v < 4; ++v)
        {
            const FScreenVertex& x = a[i].Vertices[v];
            const FScreenVertex& y = b[i].Vertices[v];
            const float xs[] = {x.X, x.Y, x.U, x.V};
            const float ys[] = {y.X, y.Y, y.U, y.V};
            if (std::memcmp(xs, ys, sizeof(xs)) != 0 || x.Red != y.Red || x.Green != y.Green ||
                x.Blue != y.Blue)
                return false;
        }
        if (a[i].Texture != b[i].Texture || a[i].TexelBounds != b[i].TexelBounds ||
            a[i].InterpolationId != b[i].InterpolationId || a[i].Clip != b[i].Clip)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FScreenDrawListFuzzInput input = ReadScreenDrawListFuzzInput(data, size);
    const FPacketFrame& previousFrame = input.Previous ? *input.Previous : input.Current;

    const auto makeBuilder = [&input]
    {
        FScreenDrawListBuilder builder;
        builder.WholeArea = input.WholeArea;
        builder.ClipWidth = input.ClipWidth;
        builder.ClipHeight = input.ClipHeight;
        builder.MaxInterpolationDistance = input.MaxInterpolationDistance;
        return builder;
    };

    FScreenDrawListBuilder previousBuilder = makeBuilder();
    std::vector<FScreenPrimitive> previousList;
    BuildScreenDrawList(previousBuilder, previousFrame, nullptr, input.Fraction, previousList);
    CheckList(previousBuilder, previousFrame, previousList);

    FScreenDrawListBuilder builder = makeBuilder();
    std::vector<FScreenPrimitive> list;
    BuildScreenDrawList(builder, input.Current, &previousFrame, input.Fraction, list);
    CheckList(builder, input.Current, list);

    std::vector<FScreenPrimitive> again{FScreenPrimitive{}};
    BuildScreenDrawList(builder, input.Current, &previousFrame, input.Fraction, again);
    Check(SameList(list, again));

    FScreenDrawRangeView range;
    range.Primitives = list;
    range.OtherPrimitives = previousList;
    range.MatchMap = input.MatchMap;
    range.Fraction = input.Fraction;
    range.First = input.First;
    range.End = input.End == 0xFFFF ? static_cast<std::size_t>(-1) : input.End;
    range.XShift = input.XShift;
    range.SkipMarked = input.SkipMarked;
    const FScreenDrawExtent extent =
        ComputeScreenDrawExtent(0, 0, 640, 448, 320, 224, 640, 448, input.XShift);
    // Every other textured primitive's texture missing: left out of the drawing.
    const FScreenDrawTextureLookup lookup = [](const FScreenPrimitive& primitive)
    {
        FScreenDrawTexture texture = VramTextureOf(primitive);
        if (primitive.Textured != 0 && (primitive.Texture.Page.X & 64) != 0)
            texture.Slot = -1;
        return texture;
    };
    FScreenDrawExpansion expansion;
    const FOptionalError error = ExpandScreenDrawRange(range, extent, lookup, expansion);
    if (!error)
        for (const FScreenDrawBatch& batch : expansion.Batches)
        {
            Check(batch.FirstVertex >= 0 && batch.VertexCount >= 0);
            Check(static_cast<std::size_t>(batch.FirstVertex) + static_cast<std::size_t>(batch.VertexCount) <=
                  expansion.Vertices.size());
        }
    return 0;
}
