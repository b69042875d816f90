#pragma once

// The CPU half of the screen draw pass: a range of screen primitives expanded into the vertices the
// shader reads (six per quad, three per triangle, none shared) and the draw calls they are drawn in,
// with the console's semi-transparency: opaque runs and blended runs of one mode share a draw call, a
// semi-transparent textured primitive is drawn twice (its opaque texels, then its blended ones). The GPU
// half (Private/Rendering/ScreenDrawPass.h) puts the vertices in a buffer and records the draws.

#include "core/base/Result.h"
#include "core/graphics/ScreenPrimitive.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace Varnoth
{

inline constexpr std::int32_t ScreenDrawUntextured = 0xFFFF;

// One vertex of the vertex buffer "ScreenDrawVertices": 64 bytes, all 32-bit.
struct FScreenDrawVertex
{
    float X = 0, Y = 0; // screen units of the source picture
    float U = 0, V = 0; // texels
    float R = 0, G = 0, B = 0, A = 255;
    float ClipX0 = 0, ClipY0 = 0, ClipX1 = 0, ClipY1 = 0; // screen units
    std::int32_t TextureSlot = ScreenDrawUntextured;      // 0 reading video memory, else a slot
    std::int32_t Modulate = 0;
    std::uint32_t TextureKey = 0;  // EncodeTextureKey of page and palette when reading video memory
    std::uint32_t TexelBounds = 0; // PackTexelBounds
};
static_assert(sizeof(FScreenDrawVertex) == 64);

// Draw passes of a batch.
inline constexpr std::int32_t ScreenDrawOpaque = 0;
inline constexpr std::int32_t ScreenDrawFirstOfTwo = 1;  // a semi-transparent textured primitive, unblended
inline constexpr std::int32_t ScreenDrawSecondOfTwo = 2; // the same, blended
inline constexpr std::int32_t ScreenDrawBlended = 3;

struct FScreenDrawBatch
{
    std::int32_t FirstVertex = 0;
    std::int32_t VertexCount = 0;
    std::int32_t DrawPass = ScreenDrawOpaque;
    std::uint8_t BlendMode = 0;
    std::uint8_t Mergeable = 0;
    std::uint16_t Unused = 0;

    friend constexpr bool operator==(const FScreenDrawBatch&, const FScreenDrawBatch&) = default;
};

// What to draw of a list.
struct FScreenDrawRangeView
{
    std::span<const FScreenPrimitive> Primitives;
    // The other frame's list and the match map (one entry per primitive of this list: its partner's index
    // there, -1 for none); both empty when nothing is blended. A partner outside the other list is none.
    std::span<const FScreenPrimitive> OtherPrimitives;
    std::span<const std::int32_t> MatchMap;
    float Fraction = 1.0f; // 1 draws this frame's primitives, 0 the partners
    std::size_t First = 0; // both clamped to the list
    std::size_t End = static_cast<std::size_t>(-1);
    std::int32_t XShift = 0; // target pixels, for marked primitives
    bool SkipMarked = false;
};

// The target's extent in source units and the marked primitives' shift, for a target rectangle (x0, y0,
// x1, y1) on a target of tw x th pixels and a source of sw x sh units.
struct FScreenDrawExtent
{
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
    float Shift = 0;
};
FScreenDrawExtent ComputeScreenDrawExtent(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                          std::int32_t sourceWidth, std::int32_t sourceHeight,
                                          std::int32_t targetWidth, std::int32_t targetHeight,
                                          std::int32_t xShift) noexcept;

// The texture a textured primitive reads: slot and key; a slot of -1 leaves the primitive out. An
// untextured primitive is never looked up (slot ScreenDrawUntextured, key 0); an empty lookup leaves every
// textured primitive out.
struct FScreenDrawTexture
{
    std::int32_t Slot = ScreenDrawUntextured;
    std::uint32_t Key = 0;
};
using FScreenDrawTextureLookup = std::function<FScreenDrawTexture(const FScreenPrimitive&)>;
// Reading video memory: slot 0 and the key of the primitive's page and palette.
FScreenDrawTexture VramTextureOf(const FScreenPrimitive& primitive) noexcept;

// u min, v min, u max, v max in bytes 0 to 3: the stored bounds, or those of the texture coordinates
// (255 alone when they reach outside 0 to 256).
std::uint32_t PackTexelBounds(const FScreenPrimitive& primitive) noexcept;

// Corner `corner` (0 to 3) of `primitive`, drawn `fraction` of the way from its partner (none: itself)
// to it; a marked primitive moved by the extent's shift, an unbounded one at the extent's corners.
FScreenDrawVertex MakeScreenVertex(const FScreenPrimitive& primitive, const FScreenPrimitive* partner,
                                   std::int32_t corner, float fraction, const FScreenDrawTexture& texture,
                                   const FScreenDrawExtent& extent);

// Extends the last batch when both are mergeable, of the same pass and mode, and it ends at
// `firstVertex`; otherwise adds a batch.
void AddDrawBatch(std::vector<FScreenDrawBatch>& batches, std::int32_t firstVertex, std::int32_t count,
                  std::int32_t drawPass, std::uint8_t blendMode, bool mergeable);

struct FScreenDrawExpansion
{
    std::vector<FScreenDrawVertex> Vertices;
    std::vector<FScreenDrawBatch> Batches;
};

// The vertex buffer larger than this many vertices is refused before anything is allocated.
inline constexpr std::uint64_t MaxScreenDrawVertices = std::uint64_t{1} << 24;

// Expands [First, End) into `out` (emptied first): "the screen draw list needs N vertices, more than the
// M a pass takes" past MaxScreenDrawVertices; an empty result when nothing is drawn.
FOptionalError ExpandScreenDrawRange(const FScreenDrawRangeView& range, const FScreenDrawExtent& extent,
                                     const FScreenDrawTextureLookup& texture, FScreenDrawExpansion& out);
// The same with another limit than MaxScreenDrawVertices (the tests' small lists).
FOptionalError ExpandScreenDrawRange(const FScreenDrawRangeView& range, const FScreenDrawExtent& extent,
                                     const FScreenDrawTextureLookup& texture, FScreenDrawExpansion& out,
                                     std::uint64_t maxVertices);

} // namespace Varnoth
