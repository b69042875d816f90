/*
 * Paints one battle frame into a software raster, so that a test can check pixels instead of
 * records. The backdrop goes to the raster at once; everything else becomes a small entry of
 * depth, kind and index, and the sorted entries are then handed one by one to the painter of their
 * kind. The painters share one projector, which hides from them whether a blend is in use. A
 * primitive with a bad index or a point that can't be projected is left out whole, so nothing is
 * drawn in part.
 */
#include "tests/support/battledraw/BattleFramePainter.h"

#include "core/graphics/GeometryState.h"
#include "core/graphics/Mdl.h"
#include "core/graphics/TextureKey.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace Varnoth::Test
{
namespace
{

// Where painted points land: the frame's integer projection, or the blend's corrections and float
// projection.
class FProjector
{
  public:
    FProjector(const FBattleRenderSnapshot& frame, const FBattleFrameBlend* blend)
        : Frame(frame), Blend(blend)
    {
    }

    // The vertex under the transform, carried by the correction (with a blend), on the screen whose centre
    // is (screenX, screenY) in the frame; false when it lies at or behind the eye in the blend's projection.
    bool Project(const FFixedTransform& transform, const FShortVector& vertex,
                 const FFloatMatrix3x4& correction, std::int32_t screenX, std::int32_t screenY,
                 FRasterVertex& out) const
    {
        // The correction and the test against the eye belong to the blend; without one, the
        // integer projection's result is taken as it is and the call succeeds.
        if (Blend == nullptr)
        {
            FGeometryState state;
            state.Transform = transform;
            // The offsets are 16.16 fixed point: a centre of 160 becomes 0x00A00000. Shifting as
            // unsigned keeps the bits of a negative centre.
            state.ScreenOffsetX = static_cast<std::int32_t>(static_cast<std::uint32_t>(screenX) << 16);
            state.ScreenOffsetY = static_cast<std::int32_t>(static_cast<std::uint32_t>(screenY) << 16);
            state.ProjectionDistance = static_cast<std::uint16_t>(Frame.ProjectionDistance);
            const FProjectedVertex p = ProjectToScreen(state, vertex);
            out.X = p.ScreenX;
            out.Y = p.ScreenY;
            return true;
        }
        const FFloatTransform t = ToFloatMatrix(transform);
        const FFloatVector v{static_cast<float>(vertex.X), static_cast<float>(vertex.Y),
                             static_cast<float>(vertex.Z)};
        // The rotation comes without the translation, which is added in the next step. The
        // correction works on view-space points, so it must come after both.
        const FFloatVector r = FFloatTransform::RotateVector(t, v);
        const FFloatVector view = TransformPoint(
            correction, {r[0] + t.Translation[0], r[1] + t.Translation[1], r[2] + t.Translation[2]});
        // At a depth near 0 the division below would run away, and behind the eye it would mirror
        // the point. The callers drop the whole shape on false.
        if (view[2] < 1.0f)
            return false;
        // The blend moves the frame's centre, and a shape with a centre of its own keeps its
        // distance from it: with the frame at 160, the shape at 170 and the blend at 158.5, the
        // centre is 168.5.
        const float centreX = Blend->ScreenX + static_cast<float>(screenX - Frame.ScreenX);
        const float centreY = Blend->ScreenY + static_cast<float>(screenY - Frame.ScreenY);
        // At a projection distance of 512 and a depth of 1024 the scale is 0.5, so a view x of 100
        // lands 50 pixels right of the centre.
        const float scale = Blend->ProjectionDistance / view[2];
        out.X = Screen(centreX + view[0] * scale);
        out.Y = Screen(centreY + view[1] * scale);
        return true;
    }

    // Model n's correction (the identity past the blend's models, or without a blend).
    FFloatMatrix3x4 Model(std::size_t n) const
    {
        return Blend != nullptr && n < Blend->Models.size() ? Blend->Models[n] : FFloatMatrix3x4::Identity();
    }
    FFloatMatrix3x4 Camera() const { return Blend != nullptr ? Blend->Camera : FFloatMatrix3x4::Identity(); }
    // The corrections of the bone records follow the first InstanceCount ones: with 5 of those,
    // bone record 2 takes correction 7. Without a blend the base doesn't matter, as Model gives
    // the identity for every number.
    std::size_t ObjectModelBase() const { return Blend != nullptr ? Blend->InstanceCount : 0; }

  private:
    // The coprocessor's screen range.
    static std::int32_t Screen(float value)
    {
        // The clamp comes before the rounding, so a point just in front of the eye, which can land
        // very far out, still fits the integer.
        return static_cast<std::int32_t>(std::lround(std::clamp(value, -1024.0f, 1023.0f)));
    }

    // Both are borrowed, so the frame and the blend must outlive the projector. A null Blend
    // selects the integer projection.
    const FBattleRenderSnapshot& Frame;
    const FBattleFrameBlend* Blend;
};

// The backdrop block's quads at their own corners, or at the blend's when it holds a set for each.
void PaintBackdrop(FSoftwareRasteriser& raster, const FVram& vram, const FBattleBackdropBlock& block,
                   const FBattleFrameBlend* blend)
{
    // Each quad takes eight floats, so three quads need exactly 24. Any other size can't be
    // matched to the quads, and the block's own corners are used instead.
    const std::span<const float> corners =
        blend != nullptr && blend->BackdropCorners.size() == 8 * block.Quads.size()
            ? std::span<const float>(blend->BackdropCorners)
            : std::span<const float>();
    // One painter serves the whole block, because the texture window and the blend mode set by one
    // entry hold for the entries after it.
    FStageLayerPainter painter(raster, vram);
    for (std::size_t q = 0; q < block.Quads.size(); ++q)
        painter.Paint(block.Quads[q].Primitive, corners.empty() ? corners : corners.subspan(8 * q, 8));
}

// Tells which list an entry's index points into. The order of the names plays no part in sorting;
// ties are settled by the order in which entries were added.
enum class EPainted : std::uint8_t
{
    ObjectPrimitive,
    ModelPrimitive,
    Packet,
    Dot,
    Line,
    RibbonQuad,
};

// A stand-alone key for one drawable, which lets records of different types be sorted together
// without moving them.
struct FPaintEntry
{
    std::uint32_t Depth = 0;
    EPainted Kind = EPainted::Packet;
    std::uint32_t Index = 0;
};

// Follows the reference from the primitive to its bone record and on to that record's part,
// checking each index on the way. The colours come from the reference, not from the part, and no
// texture is used.
void PaintObjectPrimitive(FSoftwareRasteriser& raster, const FVram& vram, const FBattleFrameLists& lists,
                          std::uint32_t index, const FProjector& projector, std::int32_t screenX,
                          std::int32_t screenY)
{
    if (index >= lists.Primitives.size())
        return;
    const FPrimitiveRef& ref = lists.Primitives[index];
    if (ref.BoneRecord >= lists.BoneRecords.size())
        return;
    const FBoneDrawRecord& record = lists.BoneRecords[ref.BoneRecord];
    if (record.Part == nullptr || ref.Primitive >= record.Part->Primitives.size())
        return;
    const FMdlPrimitive& primitive = record.Part->Primitives[ref.Primitive];
    // The arrays hold four vertices, so every kind that isn't a triangle is painted as a quad.
    const std::size_t count = GetPrimitiveKind(primitive.Kind).Vertices == 3 ? 3 : 4;
    const FFloatMatrix3x4 correction = projector.Model(projector.ObjectModelBase() + ref.BoneRecord);
    std::array<FRasterVertex, 4> v{};
    for (std::size_t k = 0; k < count; ++k)
    {
        if (primitive.Indices[k] >= record.Part->Vertices.size())
            return;
        // The fields are x, y, red, green, blue, u and v. Project writes only x and y, so the
        // colour set here stays.
        v[k] = {0, 0, ref.Colours[k][0], ref.Colours[k][1], ref.Colours[k][2], 0, 0};
        if (!projector.Project(record.Transform, record.Part->Vertices[primitive.Indices[k]], correction,
                               screenX, screenY, v[k]))
            return;
    }
    FRasterState state;
    state.Gouraud = true;
    if (count == 3)
        raster.DrawTriangle(vram, state, {v[0], v[1], v[2]});
    else
        raster.DrawQuad(vram, state, v);
}

void PaintModelPrimitive(FSoftwareRasteriser& raster, const FVram& vram, const FBattleRenderSnapshot& frame,
                         std::uint32_t index, const FProjector& projector)
{
    if (index >= frame.ModelPrimitives.size())
        return;
    const FModelPrimitiveRecord& record = frame.ModelPrimitives[index];
    if (record.TransformRecord >= frame.ModelTransforms.size())
        return;
    const FModelTransformRecord& placed = frame.ModelTransforms[record.TransformRecord];
    // The correction is chosen by the transform record's group, so records of one group move
    // together under a blend.
    const FFloatMatrix3x4 correction = projector.Model(placed.Group);
    const std::size_t count = record.VertexCount == 4 ? 4 : 3;
    std::array<FRasterVertex, 4> v{};
    for (std::size_t k = 0; k < count; ++k)
    {
        const std::uint32_t colour = record.Colours[k];
        v[k] = {0,
                0,
                static_cast<std::uint8_t>(colour),
                static_cast<std::uint8_t>(colour >> 8),
                static_cast<std::uint8_t>(colour >> 16),
                record.Texels[k][0],
                record.Texels[k][1]};
        // The centre is the transform record's own, which may differ from the frame's; a blend
        // keeps that difference.
        if (!projector.Project(placed.Transform, record.Vertices[k], correction, placed.ScreenX,
                               placed.ScreenY, v[k]))
            return;
    }
    // Only the first colour's top byte counts as the code. For 0x2E804020 it is 0x2E: bit 1 is
    // set, so the primitive is semi-transparent, and bit 0 is clear, so raw texture stays off.
    const std::uint32_t code = record.Colours[0] >> 24;
    FRasterState state;
    state.Gouraud = record.Gouraud != 0;
    state.Textured = record.Textured != 0;
    state.RawTexture = (code & 1) != 0;
    state.Page = DecodeTexpageWord(record.Texpage);
    state.Clut = DecodeClutWord(record.Clut);
    // A blend in the record makes the primitive semi-transparent whatever the code says, and its
    // mode wins over the page's. With ModelBlendNone the code's bit 1 decides and the page gives
    // the mode.
    state.SemiTransparent = record.Blend != ModelBlendNone || (code & 2) != 0;
    state.BlendMode = record.Blend != ModelBlendNone ? record.Blend : state.Page.BlendMode;
    if (count == 3)
        raster.DrawTriangle(vram, state, {v[0], v[1], v[2]});
    else
        raster.DrawQuad(vram, state, v);
}

void PaintPacket(FSoftwareRasteriser& raster, const FVram& vram, const FSpriteObjectPacket& packet,
                 const FProjector& projector, std::int32_t screenX, std::int32_t screenY)
{
    // Texel k belongs to packet corner k, in the order top left, top right, bottom left, bottom
    // right. Changing one order without the other would twist the picture.
    const std::array<std::array<std::uint16_t, 2>, 4> texels = {{{packet.LeftU, packet.TopV},
                                                                 {packet.RightU, packet.TopV},
                                                                 {packet.LeftU, packet.BottomV},
                                                                 {packet.RightU, packet.BottomV}}};
    // A sprite packet belongs to no model, so it moves with the camera's correction.
    const FFloatMatrix3x4 correction = projector.Camera();
    std::array<FRasterVertex, 4> v{};
    for (std::size_t k = 0; k < 4; ++k)
    {
        // All four corners share the packet's colour. The texture coordinates keep only their low
        // byte, so 256 becomes 0.
        v[k] = {0,
                0,
                static_cast<std::uint8_t>(packet.Colour),
                static_cast<std::uint8_t>(packet.Colour >> 8),
                static_cast<std::uint8_t>(packet.Colour >> 16),
                static_cast<std::uint8_t>(texels[k][0]),
                static_cast<std::uint8_t>(texels[k][1])};
        if (!projector.Project(packet.Transform, packet.Corners[k], correction, screenX, screenY, v[k]))
            return;
    }
    const std::uint32_t code = packet.Colour >> 24;
    FRasterState state;
    state.Textured = true;
    state.RawTexture = (code & 1) != 0;
    state.Page = DecodeTexpageWord(packet.Texpage);
    state.Clut = DecodeClutWord(packet.Clut);
    state.SemiTransparent = (code & 2) != 0;
    state.BlendMode = state.Page.BlendMode;
    raster.DrawQuad(vram, state, v);
}

// Unpacks red, green and blue from the low three bytes, lowest first, and leaves position and
// texel at zero for the caller to set.
FRasterVertex ColouredVertex(std::uint32_t colour)
{
    return {0,
            0,
            static_cast<std::uint8_t>(colour),
            static_cast<std::uint8_t>(colour >> 8),
            static_cast<std::uint8_t>(colour >> 16),
            0,
            0};
}

// A dot as one pixel, a square as `Size` pixels a side about the point, in the colour's low three bytes;
// semi-transparent in the mode of its blend bits when the colour's code has bit 1.
void PaintDot(FSoftwareRasteriser& raster, const FVram& vram, const FBattleRenderSnapshot& frame,
              std::uint32_t index, const FProjector& projector)
{
    if (index >= frame.Dots.size())
        return;
    const FShowDotRecord& dot = frame.Dots[index];
    FRasterVertex centre;
    if (!projector.Project(frame.View, dot.Position, projector.Camera(), frame.ScreenX, frame.ScreenY,
                           centre))
        return;
    // A size of 0 still gives a side of 1. With a size of 5 about x = 100, the half is cut to 2
    // and the corners lie at 98 and 103.
    const std::int32_t side = std::max<std::int32_t>(dot.Size, 1);
    const std::int32_t left = centre.X - side / 2;
    const std::int32_t top = centre.Y - side / 2;
    std::array<FRasterVertex, 4> v{};
    for (std::size_t k = 0; k < 4; ++k)
    {
        v[k] = ColouredVertex(dot.Colour);
        // Bit 0 of k picks the right side and bit 1 the bottom, which gives the same corner order
        // as the other quads.
        v[k].X = left + ((k & 1) != 0 ? side : 0);
        v[k].Y = top + ((k & 2) != 0 ? side : 0);
    }
    FRasterState state;
    state.SemiTransparent = ((dot.Colour >> 24) & 2) != 0;
    state.BlendMode = static_cast<std::uint8_t>(dot.BlendBits & 3);
    raster.DrawQuad(vram, state, v);
}

// A line one pixel wide from the record's position to its end under its view, in the colour's low three
// bytes; blended in its colour mode unless that is 255.
void PaintLine(FSoftwareRasteriser& raster, const FBattleRenderSnapshot& frame, std::uint32_t index,
               const FProjector& projector)
{
    if (index >= frame.Lines.size())
        return;
    const FShowLineRecord& line = frame.Lines[index];
    FRasterVertex a;
    FRasterVertex b;
    // The line isn't clipped at the eye: if either end fails to project, none of it is drawn.
    if (!projector.Project(line.View, line.Position, projector.Camera(), frame.ScreenX, frame.ScreenY, a) ||
        !projector.Project(line.View, line.End, projector.Camera(), frame.ScreenX, frame.ScreenY, b))
        return;
    // Cuts an 8-bit channel to the frame's 5 bits: 255 becomes 31 and 200 becomes 25.
    const auto channel = [&](unsigned shift) { return (line.Colour >> shift & 0xFF) >> 3; };
    const std::uint32_t red = channel(0);
    const std::uint32_t green = channel(8);
    const std::uint32_t blue = channel(16);
    // An integer line walk for every direction, with dy held negative so that one error term
    // serves both axes. From (0,0) to (4,2) the error starts at 4 - 2 = 2, and the pixels are
    // (0,0), (1,1), (2,1), (3,2) and (4,2).
    const std::int32_t dx = std::abs(b.X - a.X);
    const std::int32_t dy = -std::abs(b.Y - a.Y);
    const std::int32_t stepX = a.X < b.X ? 1 : -1;
    const std::int32_t stepY = a.Y < b.Y ? 1 : -1;
    std::int32_t error = dx + dy;
    std::int32_t x = a.X;
    std::int32_t y = a.Y;
    for (;;)
    {
        // Pixels off the raster are skipped but still walked, so the visible part of a line keeps
        // its slope.
        if (x >= 0 && x < raster.Width() && y >= 0 && y < raster.Height())
        {
            std::uint16_t& pixel = raster.Frame[static_cast<std::size_t>(y) * raster.Width() + x];
            // 255 must be tested before the mode is masked, since its low two bits would make it
            // mode 3.
            if (line.ColourMode == 255)
            {
                // Red takes bits 0 to 4, green 5 to 9 and blue 10 to 14; bit 15 is left clear.
                pixel = static_cast<std::uint16_t>(red | green << 5 | blue << 10);
            }
            else
            {
                const auto mode = static_cast<std::uint8_t>(line.ColourMode & 3);
                pixel = static_cast<std::uint16_t>(BlendConsoleChannel(pixel & 31, red, mode) |
                                                   BlendConsoleChannel(pixel >> 5 & 31, green, mode) << 5 |
                                                   BlendConsoleChannel(pixel >> 10 & 31, blue, mode) << 10);
            }
        }
        // The test follows the drawing, so the end pixel is painted too, and a line whose ends
        // meet gives one pixel.
        if (x == b.X && y == b.Y)
            break;
        // Taken once, before either step changes the error, so that both tests judge the same
        // value and a diagonal step can happen.
        const std::int32_t twice = 2 * error;
        if (twice >= dy)
        {
            error += dy;
            x += stepX;
        }
        if (twice <= dx)
        {
            error += dx;
            y += stepY;
        }
    }
}

// A ribbon quad at its screen corners: the previous edge at the left u, the new edge at the right u, each
// edge's first corner at the top v.
void PaintRibbonQuad(FSoftwareRasteriser& raster, const FVram& vram, const FBattleRenderSnapshot& frame,
                     std::uint32_t index)
{
    if (index >= frame.RibbonQuads.size())
        return;
    const FShowRibbonQuad& quad = frame.RibbonQuads[index];
    // These corners are already screen positions, so neither the projector nor a blend's
    // correction touches them.
    const std::array<const std::array<std::int16_t, 2>*, 4> corners = {
        &quad.PreviousEdge[0], &quad.PreviousEdge[1], &quad.NewEdge[0], &quad.NewEdge[1]};
    std::array<FRasterVertex, 4> v{};
    for (std::size_t k = 0; k < 4; ++k)
    {
        v[k] = ColouredVertex(quad.Colour);
        v[k].X = (*corners[k])[0];
        v[k].Y = (*corners[k])[1];
        v[k].U = k < 2 ? quad.LeftU : quad.RightU;
        v[k].V = (k & 1) == 0 ? quad.TopV : quad.BottomV;
    }
    const std::uint32_t code = quad.Colour >> 24;
    FRasterState state;
    state.Textured = true;
    state.RawTexture = (code & 1) != 0;
    state.Page = DecodeTexpageWord(quad.Texpage);
    state.Clut = DecodeClutWord(quad.Clut);
    state.SemiTransparent = (code & 2) != 0;
    state.BlendMode = state.Page.BlendMode;
    raster.DrawQuad(vram, state, v);
}

} // namespace

void FStageLayerPainter::Paint(const FStageLayerPrimitive& primitive, std::span<const float> corners)
{
    if (primitive.Command == StageLayerSetTextureWindow)
    {
        // A window entry draws nothing; it holds for the quads after it until the next such entry.
        Window = primitive.Window;
        return;
    }
    FRasterState state;
    state.Gouraud = primitive.Kind == StageLayerGouraudQuad;
    state.Textured = primitive.Kind == StageLayerTexturedQuad;
    state.RawTexture = true;
    state.Page = DecodeTexpageWord(primitive.Texpage);
    state.Clut = DecodeClutWord(primitive.Clut);
    // Only a textured quad changes the kept mode, and this must come before the mode is used
    // below. After a textured quad whose page has mode 1, a semi-transparent fill blends in mode
    // 1, whatever its own page word says.
    if (state.Textured)
        BlendMode = state.Page.BlendMode;
    state.SemiTransparent = primitive.SemiTransparent != 0;
    state.BlendMode = BlendMode;
    state.WindowU = Window[0];
    state.WindowV = Window[1];
    state.WindowWidth = Window[2];
    state.WindowHeight = Window[3];
    const bool moved = corners.size() >= 8; // fewer are not a set of corners
    std::array<FRasterVertex, 4> v{};
    for (std::size_t i = 0; i < 4; ++i)
    {
        v[i] = {primitive.Corners[2 * i], primitive.Corners[2 * i + 1], primitive.Colours[i][0],
                primitive.Colours[i][1],  primitive.Colours[i][2],      primitive.Texels[i][0],
                primitive.Texels[i][1]};
        // Only the positions move; the colours and texels stay the entry's own.
        if (moved)
        {
            v[i].X = static_cast<std::int32_t>(std::lround(corners[2 * i]));
            v[i].Y = static_cast<std::int32_t>(std::lround(corners[2 * i + 1]));
        }
    }
    Raster.DrawQuad(Vram, state, v);
}

FSoftwareRasteriser PaintBattleFrame(const FBattleRenderSnapshot& frame,
                                     std::span<const FSpriteObjectPacket> packets, const FVram& vram,
                                     const FBattleFrameBlend* blend, std::uint16_t clear)
{
    FSoftwareRasteriser raster(320, 240);
    raster.Clear(clear);
    // The backdrop takes no part in the depth sort, so whatever is painted later covers it.
    PaintBackdrop(raster, vram, frame.Backdrop, blend);

    std::vector<FPaintEntry> order;
    const FBattleFrameLists* objects = frame.ObjectListsOrNull();
    if (objects != nullptr)
        for (const FObjectDrawOrderEntry& entry : objects->DrawOrder)
            if (entry.Kind == ObjectDrawKind::Primitive)
                order.push_back({entry.Depth, EPainted::ObjectPrimitive, entry.Index});
    // The show's entries are added after the objects' and before the packets', and this order
    // settles equal depths. Entries of other kinds are left out.
    for (const FShowDrawOrderEntry& entry : frame.DrawOrder)
    {
        if (entry.Kind == ShowDrawKind::ModelPrimitive)
            order.push_back({entry.Depth, EPainted::ModelPrimitive, entry.Index});
        else if (entry.Kind == ShowDrawKind::Dot)
            order.push_back({entry.Depth, EPainted::Dot, entry.Index});
        else if (entry.Kind == ShowDrawKind::Line)
            order.push_back({entry.Depth, EPainted::Line, entry.Index});
        else if (entry.Kind == ShowDrawKind::RibbonQuad)
            order.push_back({entry.Depth, EPainted::RibbonQuad, entry.Index});
    }
    // A packet's depth is signed. Negative ones count as 0, the nearest, because a plain cast
    // would turn -1 into the greatest depth and paint the packet behind everything.
    for (std::size_t p = 0; p < packets.size(); ++p)
        order.push_back({static_cast<std::uint32_t>(std::max(packets[p].Depth, 0)), EPainted::Packet,
                         static_cast<std::uint32_t>(p)});
    // The sort must be stable: at equal depth the later entry is painted on top, so a packet at
    // 500 covers a model primitive at 500.
    std::stable_sort(order.begin(), order.end(),
                     [](const FPaintEntry& a, const FPaintEntry& b) { return a.Depth > b.Depth; });

    const FProjector projector(frame, blend);
    for (const FPaintEntry& entry : order)
    {
        switch (entry.Kind)
        {
        case EPainted::ObjectPrimitive:
            // The lists can't be null here, since object entries are added only when the frame has
            // them.
            PaintObjectPrimitive(raster, vram, *objects, entry.Index, projector, frame.ScreenX,
                                 frame.ScreenY);
            break;
        case EPainted::ModelPrimitive:
            PaintModelPrimitive(raster, vram, frame, entry.Index, projector);
            break;
        case EPainted::Packet:
            PaintPacket(raster, vram, packets[entry.Index], projector, frame.ScreenX, frame.ScreenY);
            break;
        case EPainted::Dot:
            PaintDot(raster, vram, frame, entry.Index, projector);
            break;
        case EPainted::Line:
            PaintLine(raster, frame, entry.Index, projector);
            break;
        case EPainted::RibbonQuad:
            PaintRibbonQuad(raster, vram, frame, entry.Index);
            break;
        }
    }
    return raster;
}

} // namespace Varnoth::Test
