// The horizon plane's frame: colour bands above and below the projected horizon, a half-transparent haze
// band where the surface meets the sky, and an 8 x 8 grid of textured tiles that follows the camera and
// scrolls its texture. The primitives are appended in reverse drawing order (the caller reverses them).
//
// The arithmetic is the console's 32-bit arithmetic, wrapping (the square of a camera distance over 65,535
// passes 2^31), and every point handed to the projection is cut to the 16 bits its registers take (the
// horizon, second and third points here; the grid's place keeps its low 16 bits in the composition). The
// tile size R may be anything: its masks (& (R - 1)) and halves never shift, and texture coordinates are
// bytes.

#include "core/battledraw/StageLayers.h"

#include "core/base/ConsoleMath.h"
#include "core/graphics/FixedTransform.h"

#include <algorithm>
#include <cstdlib>

namespace Varnoth
{
namespace
{

constexpr std::int16_t ScreenWidth = 320;
constexpr std::int16_t ScreenHeight = 240;
constexpr std::int32_t HazeHorizonLimit = 480; // the haze band needs a horizon above 2 screens' height
constexpr std::int32_t UnitLength = 4096;      // length of the normalised view direction
constexpr std::int32_t DistanceOne = 256;      // the second and third distances are in 256ths
constexpr std::int32_t GridSide = static_cast<std::int32_t>(FStageHorizonPlane::GridSide);
constexpr std::int32_t TileRows = GridSide - 1;

FStageLayerPrimitive TextureWindow(std::int16_t u, std::int16_t v, std::int16_t width, std::int16_t height)
{
    FStageLayerPrimitive entry;
    entry.Command = StageLayerSetTextureWindow;
    entry.WindowWord = StageLayerWindowWord;
    entry.Window = {u, v, width, height};
    return entry;
}

// A band across the screen from row `top` to row `bottom`, the top corners in one colour and the bottom
// corners in another.
FStageLayerPrimitive Band(std::uint8_t kind, std::int16_t top, std::int16_t bottom,
                          const FStageColour& topColour, const FStageColour& bottomColour,
                          bool semiTransparent)
{
    FStageLayerPrimitive entry;
    entry.Kind = kind;
    entry.Corners = {0, top, ScreenWidth, top, 0, bottom, ScreenWidth, bottom};
    entry.Colours = {topColour, topColour, bottomColour, bottomColour};
    entry.SemiTransparent = semiTransparent ? 1 : 0;
    return entry;
}

// The point along the view direction at `distance` 256ths of the horizon offset (m, o) from the look-at
// point, at that share of the plane's height.
FShortVector AlongView(const FShortVector& lookAt, std::int32_t m, std::int32_t o, std::int32_t height,
                       std::int32_t distance) noexcept
{
    return {Wrap16(Add32(lookAt.X, ConsoleDivide(Mul32(m, distance), DistanceOne))),
            Wrap16(ConsoleDivide(Mul32(height, distance), DistanceOne)),
            Wrap16(Add32(lookAt.Z, ConsoleDivide(Mul32(o, distance), DistanceOne)))};
}

} // namespace

void DrawHorizonPlane(FStageHorizonPlane& plane, const FShortVector& camera, const FShortVector& lookAt,
                      const FGeometryState& geometry, const FArctangentTable& table,
                      std::vector<FStageLayerPrimitive>& list)
{
    list.push_back(TextureWindow(0, 0, 0, 0));

    // The view's heading on the ground and the horizon point Dh ahead of the look-at point.
    const std::int32_t dx = Sub32(lookAt.X, camera.X);
    const std::int32_t dz = Sub32(lookAt.Z, camera.Z);
    const FShortVector n = NormalizeVectorShort({dx, 0, dz});
    const std::int32_t m = ConsoleDivide(Mul32(plane.HorizonDistance, n.X), UnitLength);
    const std::int32_t o = ConsoleDivide(Mul32(plane.HorizonDistance, n.Z), UnitLength);
    const FShortVector horizon{Wrap16(Add32(lookAt.X, m)), plane.PlaneHeight, Wrap16(Add32(lookAt.Z, o))};
    const std::int16_t u = ProjectToScreen(geometry, horizon).ScreenY;
    const std::int16_t v = std::min(u, ScreenHeight);
    std::int16_t w =
        ProjectToScreen(geometry, AlongView(lookAt, m, o, plane.PlaneHeight, plane.SecondDistance)).ScreenY;

    // The graded band from the horizon down to the second point, then the floor colour to the bottom.
    if (w < 0)
        w = 0;
    else if (v < ScreenHeight)
        list.push_back(Band(StageLayerGouraudQuad, v, w, plane.ColourB, plane.ColourC, false));
    if (w < ScreenHeight)
        list.push_back(Band(StageLayerFlatQuad, w, ScreenHeight, plane.ColourC, plane.ColourC, false));

    // The haze: from the horizon down to the third point mirrored about it, darkening what lies behind.
    const std::int16_t q =
        ProjectToScreen(geometry, AlongView(lookAt, m, o, plane.PlaneHeight, plane.ThirdDistance)).ScreenY;
    const std::int16_t hazeBottom = Wrap16(2 * v - 8 - q);
    if (u >= 0 && u < HazeHorizonLimit && hazeBottom < ScreenHeight)
        list.push_back(Band(StageLayerGouraudQuad, u, hazeBottom, plane.ColourD, plane.ColourE, true));

    // The grid's transform: turned to the view's heading and tilted with the view's pitch, placed just
    // ahead of the camera at a quarter of its height.
    const std::int32_t dy = Sub32(lookAt.Y, camera.Y);
    const std::int32_t distance = SquareRootFixed(Add32(Mul32(dx, dx), Mul32(dz, dz)));
    const std::int32_t pitch = Atan2Fixed(dy, distance, table);
    const std::int32_t yaw = Atan2Fixed(dx, dz, table);
    const std::int32_t tilt = ConsoleDivide(
        Mul32(1024 - std::abs(pitch), ConsoleDivide(Mul32(plane.TiltFactor, pitch - 256), 512)), 1024);
    const FFixedTransform turn = MakeRotationMatrixXyz({0, Wrap16(Neg32(yaw)), 0});
    const std::int32_t gridX = Add32(camera.X, 2 * n.X);
    const std::int32_t gridZ = Add32(camera.Z, 2 * n.Z);
    FFixedTransform place = MakeRotationMatrixYxz({Wrap16(tilt), Wrap16(yaw), 0});
    place.Translation = {gridX, camera.Y / 4 - plane.HeightOffset, gridZ};
    FGeometryState grid = geometry;
    grid.Transform = ComposeTransforms(geometry.Transform, ComposeTransforms(place, turn));
    grid.ProjectionDistance = static_cast<std::uint16_t>(plane.ProjectionDistance);

    // The texture's scroll, and its offset inside the R x R square with the grid's place.
    plane.ScrollX = Add16(plane.ScrollX, plane.ScrollSpeedX);
    plane.ScrollZ = Add16(plane.ScrollZ, plane.ScrollSpeedZ);
    const std::int32_t r = plane.TileSize;
    const std::int32_t uo = Add32(plane.ScrollX / 16, gridX / 12) & (r - 1);
    const std::int32_t vo = Add32(plane.ScrollZ / 16, gridZ / 12) & (r - 1);
    const std::int32_t half = r / 2;

    // Each 2 x 2 block of tiles shows the square once; the texture window wraps what lies past it.
    for (std::int32_t row = 0; row < TileRows; ++row)
        for (std::int32_t column = 0; column < TileRows; ++column)
        {
            const auto k = static_cast<std::size_t>(GridSide * row + column);
            const FProjectedVertex p0 = ProjectToScreen(grid, plane.Grid[k]);
            const FProjectedVertex p1 = ProjectToScreen(grid, plane.Grid[k + 1]);
            const FProjectedVertex p2 = ProjectToScreen(grid, plane.Grid[k + GridSide]);
            if (ScreenWinding(p0.ScreenX, p0.ScreenY, p1.ScreenX, p1.ScreenY, p2.ScreenX, p2.ScreenY) < 0)
                continue;
            const FProjectedVertex p3 = ProjectToScreen(grid, plane.Grid[k + GridSide + 1]);
            FStageLayerPrimitive tile;
            tile.Kind = StageLayerTexturedQuad;
            tile.Corners = {p0.ScreenX, p0.ScreenY, p1.ScreenX, p1.ScreenY,
                            p2.ScreenX, p2.ScreenY, p3.ScreenX, p3.ScreenY};
            const auto left = static_cast<std::uint8_t>(uo + (column & 1) * half);
            const auto right = static_cast<std::uint8_t>(uo + half + (column & 1) * half - 1);
            const auto top = static_cast<std::uint8_t>(vo + (row & 1) * half);
            const auto bottom = static_cast<std::uint8_t>(vo + half + (row & 1) * half - 1);
            tile.Texels = {{{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
            tile.Texpage = plane.Texpage;
            tile.Clut = plane.Clut;
            list.push_back(tile);
        }

    if (v >= 0)
        list.push_back(Band(StageLayerFlatQuad, 0, v, plane.ColourA, plane.ColourA, false));
    list.push_back(TextureWindow(plane.BaseU, plane.BaseV, plane.TileSize, plane.TileSize));
}

} // namespace Varnoth
