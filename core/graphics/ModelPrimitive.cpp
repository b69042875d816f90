// The classification of a model primitive over its projected vertices, as the console's model drawing
// classified every polygon before it was sorted and sent to the GPU.

#include "core/graphics/GeometryState.h"
#include "core/graphics/Mdl.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// The first three are shifted up by 16 when the word is put together and land in bits 18 to 20;
// FacingBit is added afterwards and is already in place at bit 24.
constexpr std::uint32_t OffScreenBit = 0x04;
constexpr std::uint32_t BackFaceBit = 0x08;
constexpr std::uint32_t ZeroDepthBit = 0x10;
constexpr std::uint32_t FacingBit = 0x1000000;

} // namespace

// Returns one word: the shifted sort depth in the low 16 bits, the classification flags above it.
// The flags are worked out independently, so a polygon can carry several at once.
std::uint32_t DrawModelPrimitive(const FMdlPrimitive& primitive, std::span<const FProjectedVertex> vertices,
                                 std::int32_t sortMode, const FGeometryState& state, std::int32_t shift,
                                 std::int32_t bottom, std::int32_t right) noexcept
{
    const std::size_t count = GetPrimitiveKind(primitive.Kind).Vertices == 4 ? 4 : 3;
    std::array<FProjectedVertex, 4> v{};
    // An index past the span leaves that vertex all zeros, depth included.
    for (std::size_t i = 0; i < count; ++i)
        if (primitive.Indices[i] < vertices.size())
            v[i] = vertices[primitive.Indices[i]];
    // Shifts are the callers' constants; keep them inside the word so that no shift is undefined.
    const auto shiftBy = [](std::uint32_t value, std::int32_t by)
    { return by <= 0 ? value : by >= 32 ? 0u : value >> by; };

    std::uint32_t depth = 0;
    bool zero = false;
    if (sortMode < 2)
    {
        const std::uint16_t average = count == 4
                                          ? AverageZ4(state, v[0].Depth, v[1].Depth, v[2].Depth, v[3].Depth)
                                          : AverageZ3(state, v[0].Depth, v[1].Depth, v[2].Depth);
        // In sort mode 1 a primitive of kind 0 is not flagged for a zero average.
        zero = average == 0 && (sortMode != 1 || primitive.Kind != 0);
        depth = shiftBy(average, shift);
    }
    else
    {
        std::uint16_t chosen = v[0].Depth;
        bool anyZero = false;
        for (std::size_t i = 0; i < count; ++i)
        {
            // Mode 2 sorts by the largest depth, higher modes by the smallest. With the largest, a
            // triangle of depths 0, 5 and 9 is not flagged as zero depth, while a quad with a
            // single zero is.
            chosen = sortMode == 2 ? std::max(chosen, v[i].Depth) : std::min(chosen, v[i].Depth);
            anyZero = anyZero || v[i].Depth == 0;
        }
        zero = chosen == 0 || (count == 4 && anyZero);
        depth = shiftBy(chosen, shift + 2);
    }

    // Unsigned comparisons: a negative coordinate counts as outside.
    bool anyInsideX = false;
    bool anyInsideY = false;
    bool allLeft = true, allRight = true, allAbove = true, allBelow = true;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::int32_t x = v[i].ScreenX;
        const std::int32_t y = v[i].ScreenY;
        // A coordinate of -1 turns into 4,294,967,295 and fails the comparison, so one test covers
        // both edges.
        anyInsideX = anyInsideX || static_cast<std::uint32_t>(x) < static_cast<std::uint32_t>(right);
        anyInsideY = anyInsideY || static_cast<std::uint32_t>(y) < static_cast<std::uint32_t>(bottom);
        allLeft = allLeft && x < 0;
        allRight = allRight && x >= right;
        allAbove = allAbove && y < 0;
        allBelow = allBelow && y >= bottom;
    }
    // The two axes may be satisfied by different vertices: (10, -5) and (-5, 10) together count as
    // on screen.
    const bool offScreen = !(anyInsideX && anyInsideY);
    // A polygon of no area has winding 0 and counts as a back face.
    const bool backFace =
        ScreenWinding(v[0].ScreenX, v[0].ScreenY, v[1].ScreenX, v[1].ScreenY, v[2].ScreenX, v[2].ScreenY) <= 0;

    const std::uint32_t flags =
        (zero ? ZeroDepthBit : 0u) | (backFace ? BackFaceBit : 0u) | (offScreen ? OffScreenBit : 0u);
    std::uint32_t word = (depth & 0xFFFFu) | flags << 16;
    // An off-screen polygon gets the facing bit only if it lies wholly beyond one edge; one whose
    // vertices surround the screen goes without it.
    if (IsFrontFacing3d(v[0], v[1], v[2]) && (!offScreen || allLeft || allRight || allAbove || allBelow))
        word |= FacingBit;
    return word;
}

} // namespace Varnoth
