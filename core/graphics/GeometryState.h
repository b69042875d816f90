#pragma once

// The console's geometry coprocessor as a plain record and the operations the game ran on it:
// perspective projection of a vertex with the coprocessor's flags, clamps and reciprocal-table division,
// depth averaging, depth cueing and the lighting of normals. Every game mode fills a state per object or
// camera and calls these; the results match the console's integers bit for bit.

#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>
#include <span>

namespace Varnoth
{

struct FMdlPrimitive;

// A primitive's colour as the lighting and depth-cue operations take it: red, green, blue and the
// primitive's command code, which is carried through where an operation says so.
struct FRgbCode
{
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;
    std::uint8_t Code = 0;

    friend constexpr bool operator==(const FRgbCode&, const FRgbCode&) = default;
};

struct FGeometryState
{
    FFixedTransform Transform;      // the object into view space
    std::int32_t ScreenOffsetX = 0; // 16.16, added to the projected x (160 << 16 centres x = 0 on pixel 160)
    std::int32_t ScreenOffsetY = 0; // 16.16
    std::uint16_t ProjectionDistance = 0;    // H: the screen's distance from the eye
    std::int16_t DepthCueA = 0;              // slope of the depth-cue factor
    std::int32_t DepthCueB = 0;              // offset of the depth-cue factor
    std::array<std::int32_t, 3> FarColour{}; // what depth cueing blends towards, 4,096 = 1.0
    FFixedTransform LightMatrix;             // rows: light directions in model space; translation unused
    FFixedTransform ColourMatrix; // column k: colour of light k (rows red, green, blue); translation unused
    std::array<std::int32_t, 3> BackColour{}; // ambient red, green, blue, 4,096 = 1.0
    std::int16_t AverageZFactor3 = 0;         // factor of AverageZ3 (the world map uses 0x155)
    std::int16_t AverageZFactor4 = 0;         // factor of AverageZ4 (the world map uses 0x100)
};

struct FProjectedVertex
{
    std::int16_t ScreenX = 0;        // -1,024..1,023
    std::int16_t ScreenY = 0;        // -1,024..1,023
    std::uint16_t Depth = 0;         // 0..65,535
    std::int16_t DepthCueFactor = 0; // 0..4,096
    std::uint32_t Flags = 0;         // GeometryFlag bits
    FLongVector View;                // the transformed point before projection, not saturated

    friend constexpr bool operator==(const FProjectedVertex&, const FProjectedVertex&) = default;
};

struct FProjectedQuad
{
    std::array<FProjectedVertex, 4> Vertices;
    std::uint32_t Flags = 0;      // the OR of the four flag words
    std::uint32_t OrderDepth = 0; // the fourth vertex's depth >> 2

    friend constexpr bool operator==(const FProjectedQuad&, const FProjectedQuad&) = default;
};

// Rotates, translates and projects one vertex as the coprocessor does.
FProjectedVertex ProjectToScreen(const FGeometryState& state, const FShortVector& vertex) noexcept;
// ProjectToScreen over many vertices with one state: out[i] for the first min(vertices, out) vertices,
// every field and flag as the single form gives it. Whole models go through this form.
void ProjectToScreenSpan(const FGeometryState& state, std::span<const FShortVector> vertices,
                         std::span<FProjectedVertex> out) noexcept;
// The four vertices projected in order.
FProjectedQuad BuildQuadPrimitive(const FGeometryState& state,
                                  const std::array<FShortVector, 4>& vertices) noexcept;

// The coprocessor's perspective quotient H / D in 16.16 (0..0x1FFFF) by its reciprocal table; sets the
// division-overflow bit in flags when H >= 2 D.
std::uint32_t PerspectiveQuotient(std::uint16_t projectionDistance, std::uint16_t depth,
                                  std::uint32_t& flags) noexcept;

// Sets depth-cue A and B for a fog range. A range of 99 or less changes nothing and answers true; a
// projection distance of 0 changes nothing and answers false.
bool SetDepthCueRange(FGeometryState& state, std::int32_t nearDepth, std::int32_t farDepth,
                      std::int32_t projectionDistance) noexcept;
// Blends a colour towards the far colour by a factor of 0..4,096; the code byte is copied.
FRgbCode DepthCueColour(const FGeometryState& state, const FRgbCode& colour, std::int32_t factor) noexcept;

// Scaled sums of three or four depths, clamped to 0..65,535.
std::uint16_t AverageZ3(const FGeometryState& state, std::uint16_t z0, std::uint16_t z1,
                        std::uint16_t z2) noexcept;
std::uint16_t AverageZ4(const FGeometryState& state, std::uint16_t z0, std::uint16_t z1, std::uint16_t z2,
                        std::uint16_t z3) noexcept;

// (x1 - x0)(y2 - y0) - (x2 - x0)(y1 - y0) over 16-bit coordinates in 32-bit arithmetic: its sign is the
// winding of the three screen points.
std::int32_t ScreenWinding(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                           std::int32_t x2, std::int32_t y2) noexcept;
// Facing from the view-space points, for vertices whose screen position is unreliable: a . (b x c) > 0.
bool IsFrontFacing3d(const FProjectedVertex& a, const FProjectedVertex& b,
                     const FProjectedVertex& c) noexcept;

// The back colour plus the colours of the lights that a normal faces, as three 44-bit sums (4.24).
std::array<std::int64_t, 3> ComputeLightColourSums(const FGeometryState& state,
                                                   const FShortVector& normal) noexcept;
// The light reaching a normal as a colour (code byte 0).
FRgbCode ComputeNormalColour(const FGeometryState& state, const FShortVector& normal) noexcept;
// A colour lit by the light reaching a normal; the code byte is copied.
FRgbCode ComputeLitColour(const FGeometryState& state, const FShortVector& normal,
                          const FRgbCode& colour) noexcept;
// ComputeLitColour over many normals with one state and one colour: out[i] for the first
// min(normals, out) normals.
void ComputeLitColourSpan(const FGeometryState& state, std::span<const FShortVector> normals,
                          const FRgbCode& colour, std::span<FRgbCode> out) noexcept;

// The classification word of a model primitive over its projected vertices (taken through the primitive's
// vertex indices; an index past them reads as a zero vertex): the sort depth in the low 16 bits, by the
// sort mode (below 2 the average depth, 2 the deepest vertex, above 2 the nearest) shifted down by `shift`
// (by shift + 2 for a chosen vertex); then 0x04 << 16 when no vertex lies inside 0 <= x < right and none
// inside 0 <= y < bottom, 0x08 << 16 for a back face, 0x10 << 16 for a zero depth; and bit 24 when the 3-D
// facing test holds and the polygon is on screen or wholly beyond one edge. The field's, the battle's and
// the arena's model drawing classify their polygons with it.
std::uint32_t DrawModelPrimitive(const FMdlPrimitive& primitive, std::span<const FProjectedVertex> vertices,
                                 std::int32_t sortMode, const FGeometryState& state, std::int32_t shift,
                                 std::int32_t bottom, std::int32_t right) noexcept;

// A game mode's lights: up to three directions with their colours and an ambient colour, copied into
// geometry states for lit primitives.
struct FLightSetup
{
    FFixedTransform LightMatrix;              // row k: direction of light k, length 4,096
    FFixedTransform ColourMatrix;             // column k: colour of light k
    std::array<std::int32_t, 3> BackColour{}; // ambient red, green, blue

    // Light k (0..2) shines along direction; its colour is red, green, blue in 4.12. Other indexes do
    // nothing.
    void SetLight(int index, const FLongVector& direction,
                  const std::array<std::int16_t, 3>& colour) noexcept;
    // The ambient colour, each channel with its low 4 bits cleared.
    void SetBackColour(const std::array<std::uint16_t, 3>& colour) noexcept;
    // The lights turned into a model's frame (rotation R) and copied into a geometry state.
    void LoadIntoGeometry(FGeometryState& state, const FFixedTransform& modelRotation) const noexcept;

    friend bool operator==(const FLightSetup&, const FLightSetup&) = default;
};

} // namespace Varnoth
