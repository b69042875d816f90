// The compass instrument: a dial on the ground under the camera's tilted view, four markers standing on it
// and a needle that turns with the screen's angle, as 25 screen quads for the overlay layer.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldHud.h"
#include "core/fielddraw/FieldPasses.h"

#include <cstddef>
#include <tuple>

namespace Varnoth
{

namespace
{

using FGroundPoints = std::array<std::array<std::int16_t, 2>, 4>;

// The markers stand up from the dial: a quarter turn about x.
constexpr std::int16_t QuarterTurn = 1024;
// A marker's quad: 16 wide and 10 high, its bottom edge centred on where its piece stands.
constexpr std::int32_t MarkerHalfWidth = 8;
constexpr std::int32_t MarkerHeight = 10;

// The dial's marks: the sixteen corners as four pieces of four corners each.
constexpr std::size_t MarkPieces = 4;
static_assert(4 * MarkPieces == std::tuple_size_v<decltype(FCompassLayout::Marks)>);
static_assert(MarkPieces + std::tuple_size_v<decltype(FCompassLayout::Ground)> +
                  std::tuple_size_v<decltype(FCompassLayout::Markers)> + 1 ==
              InstrumentQuadCount);

FInstrumentQuad& Next(FInstrumentQuads& instrument) noexcept
{
    return instrument.Quads[instrument.Count++];
}

void AddPiece(FInstrumentQuads& instrument, const FFixedTransform& transform, const FCompassPiece& piece,
              const FCompassTextureRecord& texture)
{
    FInstrumentQuad& quad = Next(instrument);
    quad.Corners = ProjectFieldDrawPoint(transform, piece.Points);
    quad.TexturePoints = piece.TexturePoints;
    quad.Texture = texture;
    quad.Translucent = 0;
}

// Mark piece p: corners 4p to 4p + 3 of the marks, translucent, in the layout's constant texture.
void AddMarkPiece(FInstrumentQuads& instrument, const FFixedTransform& dial, const FCompassLayout& layout,
                  std::size_t p)
{
    FGroundPoints points{};
    FInstrumentQuad& quad = Next(instrument);
    for (std::size_t k = 0; k < 4; ++k)
    {
        const FCompassMark& mark = layout.Marks[4 * p + k];
        points[k] = {mark.X, mark.Z};
        quad.TexturePoints[k] = {mark.U, mark.V};
    }
    quad.Corners = ProjectFieldDrawPoint(dial, points);
    quad.Texture = layout.MarkTexture;
    quad.Translucent = 1;
}

// Marker m: its piece stood upright at its offset on the dial; the quad's bottom edge is centred between
// the projections of the piece's last two corners, at the height of the last.
void AddMarker(FInstrumentQuads& instrument, const FFixedTransform& dial, const FCompassLayout& layout,
               std::size_t m)
{
    FFixedTransform upright = MakeRotationMatrixXyz({QuarterTurn, 0, 0});
    upright.Translation = {layout.MarkerOffsets[m][0], 0, layout.MarkerOffsets[m][1]};
    const FGroundPoints standing =
        ProjectFieldDrawPoint(ComposeTransforms(dial, upright), layout.Markers[m].Points);
    const std::int32_t centre = (std::int32_t{standing[2][0]} + std::int32_t{standing[3][0]}) / 2;
    const std::int32_t bottom = standing[3][1];
    const std::int16_t left = Wrap16(centre - MarkerHalfWidth);
    const std::int16_t right = Wrap16(centre + MarkerHalfWidth);
    const std::int16_t top = Wrap16(bottom - MarkerHeight);
    const std::int16_t base = Wrap16(bottom);

    FInstrumentQuad& quad = Next(instrument);
    quad.Corners = {{{left, top}, {right, top}, {left, base}, {right, base}}};
    quad.TexturePoints = layout.Markers[m].TexturePoints;
    quad.Texture = layout.TextureRecords[1];
    quad.Translucent = 0;
}

} // namespace

void DrawCompassInstrument(std::int16_t hudAngle, bool hudVisible, const FCompassLayout& layout,
                           const FFieldView& view, FInstrumentQuads& instrument)
{
    instrument.Count = 0;
    if (!hudVisible)
        return;

    // The dial lies under the tilted view; the needle turns about the vertical under the eye's look,
    // which leaves out the camera's yaw.
    const FFixedTransform unit = FFixedTransform::Identity();
    const FFixedTransform dial = ComposeTransforms(view.DerivedViews[4], unit);
    const FFixedTransform needle = ComposeTransforms(
        MultiplyMatrix(view.DerivedViews[5], MakeRotationMatrixXyz({0, hudAngle, 0})), unit);

    for (std::size_t p = MarkPieces; p-- > 0;)
        AddMarkPiece(instrument, dial, layout, p);
    for (std::size_t g = layout.Ground.size(); g-- > 0;)
        AddPiece(instrument, dial, layout.Ground[g], layout.TextureRecords[0]);
    for (std::size_t m = layout.Markers.size(); m-- > 0;)
        AddMarker(instrument, dial, layout, m);
    AddPiece(instrument, needle, layout.Needle, layout.TextureRecords[1]);
}

} // namespace Varnoth
