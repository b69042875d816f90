/*
 * Builds model parts out of flat quads, with a shading record for each quad. MakeBox works out the
 * corners, shade and normal of each face and hands them to AddQuad, which appends to the part it
 * is given. Quads share no vertices, so a box ends with 24 vertices, 6 primitives and 6 shading
 * records.
 */
#include "tests/support/battledraw/BattleObjectParts.h"

#include <algorithm>
#include <cstddef>

namespace Varnoth::Test
{

FBuiltPart& AddQuad(FBuiltPart& built, const std::array<FShortVector, 4>& corners,
                    const std::array<std::uint8_t, 3>& colour, bool lit, const FShortVector& normal,
                    std::uint8_t kind)
{
    // Taken before the corners are pushed, so the indices point at this quad's own vertices: on a
    // part that holds 8, they are 8 to 11. Indices are 16 bits wide, which limits how many
    // vertices a part can hold.
    const auto first = static_cast<std::uint16_t>(built.Part.Vertices.size());
    for (const FShortVector& corner : corners)
        built.Part.Vertices.push_back(corner);
    FMdlPrimitive primitive;
    primitive.Kind = kind;
    primitive.Code = 0x28;
    primitive.Red = colour[0];
    primitive.Green = colour[1];
    primitive.Blue = colour[2];
    primitive.Indices = {first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2),
                         static_cast<std::uint16_t>(first + 3)};
    built.Part.Primitives.push_back(primitive);
    FMdlShading shading;
    shading.Code = primitive.Code;
    for (std::size_t v = 0; v < 4; ++v)
        for (std::size_t c = 0; c < 3; ++c)
            shading.Colours[3 * v + c] = colour[c];
    shading.LightingMode = lit ? MdlLighting::FlatLit : MdlLighting::None;
    shading.Normal = normal;
    built.Shading.push_back(shading);
    // The box of every vertex so far.
    FShortVector& lo = built.Part.BoundsMin;
    FShortVector& hi = built.Part.BoundsMax;
    // Starting from a real vertex instead of zero keeps the box tight for a part away from the
    // origin; the corners just added ensure there is one.
    lo = hi = built.Part.Vertices.front();
    for (const FShortVector& v : built.Part.Vertices)
    {
        lo = {std::min(lo.X, v.X), std::min(lo.Y, v.Y), std::min(lo.Z, v.Z)};
        hi = {std::max(hi.X, v.X), std::max(hi.Y, v.Y), std::max(hi.Z, v.Z)};
    }
    return built;
}

FBuiltPart MakeBox(const FShortVector& half, const std::array<std::uint8_t, 3>& colour, bool lit)
{
    struct FFace
    {
        std::array<int, 3> N, A, B; // normal and the two axes across the face, A x B = -N
        int Shade;                  // in 1/8
    };
    const FFace faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, 8}, {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 5},
        {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 6}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 7},
        {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}, 4}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 3},
    };
    const std::array<int, 3> h{half.X, half.Y, half.Z};
    FBuiltPart built;
    for (const FFace& f : faces)
    {
        std::array<FShortVector, 4> corners{};
        const int signs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (std::size_t k = 0; k < 4; ++k)
        {
            std::array<int, 3> p{};
            // On each axis just one of N, A and B is nonzero, so the sum is 1 or -1. With half
            // sides (10, 20, 30) the -z face starts at (-10, -20, -30), then (10, -20, -30).
            for (std::size_t c = 0; c < 3; ++c)
                p[c] = (f.N[c] + signs[k][0] * f.A[c] + signs[k][1] * f.B[c]) * h[c];
            corners[k] = {static_cast<std::int16_t>(p[0]), static_cast<std::int16_t>(p[1]),
                          static_cast<std::int16_t>(p[2])};
        }
        std::array<std::uint8_t, 3> shade{};
        for (std::size_t c = 0; c < 3; ++c)
            shade[c] = static_cast<std::uint8_t>(colour[c] * f.Shade / 8);
        AddQuad(built, corners, shade, lit,
                {static_cast<std::int16_t>(4096 * f.N[0]), static_cast<std::int16_t>(4096 * f.N[1]),
                 static_cast<std::int16_t>(4096 * f.N[2])});
    }
    return built;
}

} // namespace Varnoth::Test
