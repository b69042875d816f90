// A sprite's transforms and quads: rotation, scales and size factor, the scaled offset, anchor groups
// with their visibility, corners of plain, mirrored and flipped parts, quads cut at a line and shadows.

#include "core/graphics/SpriteQuads.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

// Fills the caller's sprite with one part of known numbers and hands the same reference back. It
// overwrites the flags, the scales and part 0, so it has to run before a test sets values of its
// own. Position, offsets and anchors keep what the sprite was constructed with.
FSprite& OnePartSprite(FSprite& s)
{
    s.Scale = s.ScaleX = s.ScaleY = s.ScaleZ = 4096;
    s.Flags = 1;
    s.SetBuiltParts(1);
    FSpritePart& p = s.Parts[0];
    p.X = 3;
    p.Y = -5;
    p.Width = 8;
    p.Height = 10;
    p.AdjustX = 2;
    p.U = 16;
    p.V = 40;
    p.Texpage = 0x1234;
    p.Clut = 0x5678;
    p.Colour = 0x2D808080;
    p.PartFlags = 4; // group 4
    return s;
}

using FCorners = std::array<FShortVector, 4>;

// The corners run left top, right top, left bottom, right bottom. A mirrored quad is expected with
// left greater than right, not sorted, because the texture coordinates stay as they are and the
// swapped corners do the mirroring.
FCorners Flat(std::int16_t left, std::int16_t right, std::int16_t top, std::int16_t bottom)
{
    return {FShortVector{left, top, 0}, {right, top, 0}, {left, bottom, 0}, {right, bottom, 0}};
}

TEST(SpriteQuadTest, TheSpritesTransform)
{
    FSprite s;
    OnePartSprite(s);
    s.X = 5 << 16;
    s.Y = -7 << 16;
    // The low 16 bits are the fraction, and the transform drops them: even with 0xFFFF there, z
    // comes out as 9 and is not rounded to 10.
    s.Z = (9 << 16) + 0xFFFF;
    s.ScaleX = 2048;
    s.ScaleY = 8192;
    FFixedTransform t = ComputeSpriteTransform(s);
    EXPECT_EQ(t.Translation, (FLongVector{5, -7, 9}));
    EXPECT_EQ(t.Matrix, (std::array<std::int16_t, 9>{2048, 0, 0, 0, 8192, 0, 0, 0, 4096}));

    // Scales before the rotation: a quarter turn about z then moves the x scale into the second row.
    s.RotationZ = 1024;
    // Without ScalesFirst the scales multiply the rows of the rotation, so entry (1, 0) takes the
    // y scale 8192 and doubles. With the flag they multiply the columns, and the same entry takes
    // the x scale 2048 and halves.
    const FFixedTransform rows = ComputeSpriteTransform(s);
    s.BuildFlags |= SpriteBuildFlags::ScalesFirst;
    const FFixedTransform columns = ComputeSpriteTransform(s);
    const FFixedTransform r = MakeRotationZ(1024);
    EXPECT_EQ(rows, (
                        [&]
                        {
                            FFixedTransform m = ScaleMatrixRows(r, {2048, 8192, 4096});
                            m.Translation = {5, -7, 9};
                            return m;
                        }()));
    EXPECT_EQ(columns.At(1, 0), r.At(1, 0) / 2);
    EXPECT_EQ(columns.At(0, 1), static_cast<std::int16_t>(r.At(0, 1) * 2));
    EXPECT_EQ(rows.At(1, 0), static_cast<std::int16_t>(r.At(1, 0) * 2));

    // The size factor scales the columns by half of itself.
    s.RotationZ = 0;
    s.BuildFlags = 0;
    // Half of 4096 is 2048, which is 0.5 where 4096 stands for one. The z scale drops from 4096 to
    // 2048 and the x scale from 2048 to 1024.
    s.SizeFactor = 2048 * 2;
    t = ComputeSpriteTransform(s);
    EXPECT_EQ(t.At(2, 2), 2048);
    EXPECT_EQ(t.At(0, 0), 1024);
}

TEST(SpriteQuadTest, TheScaledOffsetAndTheAnchorTransform)
{
    FSprite s;
    OnePartSprite(s);
    s.OffsetX = 3;
    s.OffsetY = -5;
    s.SetBuiltParts(1);
    s.BuildFlags |= 1u << SpriteBuildFlags::OffsetShiftShift;
    s.Scale = 2048;
    // The offset is shifted and then scaled: 3 << 1 is 6, and 6 x 2048 / 4096 is 3 again.
    EXPECT_EQ(s.ScaledOffset(), (std::array<std::int32_t, 2>{3, -5}));
    s.AnimFlags |= SpriteAnimFlags::FacingMirrored;
    EXPECT_EQ(s.ScaledOffset(), (std::array<std::int32_t, 2>{-3, -5}));
    s.Scale = 4096;
    s.OffsetX = -1;
    // At full scale -1 << 1 is -2, and the mirrored facing, still set, turns it into 2.
    EXPECT_EQ(s.ScaledOffset()[0], 2);

    s.X = 10 << 16;
    s.Y = 20 << 16;
    s.Z = 30 << 16;
    FFixedTransform m = FFixedTransform::Identity();
    m.Matrix[0] = 8192;
    m.Translation = {100, 200, 300};
    const FFixedTransform rotation = MakeRotationY(512);
    const FFixedTransform anchored = ComputeSpriteAnchorTransform(s, rotation, m);
    EXPECT_EQ(anchored.Matrix, rotation.Matrix);
    // The base matrix acts on the position only: x 10 doubles to 20, while the offset 2 is added
    // as it is. The matrix of the result is the rotation alone, so the base's scale is not passed
    // on.
    EXPECT_EQ(anchored.Translation, (FLongVector{100 + 20 + 2, 200 + 20 - 10, 300 + 30}));
}

TEST(SpriteQuadTest, PartCorners)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Flags;
        std::uint32_t AnimFlags;
        std::uint32_t PartFlags;
        FCorners Corners;
    };
    // Offset shift 1: X 3 becomes 6, the width 8 + 2 becomes 20, Y -5 becomes -10, the height 20; the
    // sprite's offset (1, 2) becomes (2, 4) and is subtracted.
    const FCase cases[] = {
        {"plain", 1, 0, 4, Flat(4, 24, -14, 6)},
        {"mirrored sprite", 1 | SpriteFlags::MirrorX, 0, 4, Flat(-8, -28, -14, 6)},
        {"mirrored part", 1, 0, 4 | (1u << 4), Flat(24, 4, -14, 6)},
        {"mirrored facing", 1, SpriteAnimFlags::FacingMirrored, 4, Flat(8, 28, -14, 6)},
        {"flipped sprite", 1 | SpriteFlags::FlipY, 0, 4, Flat(4, 24, 6, -14)},
        {"flipped part", 1, 0, 4 | (1u << 5), Flat(4, 24, 6, -14)},
    };
    for (const FCase& c : cases)
    {
        FSprite s;
        OnePartSprite(s);
        s.Flags = c.Flags;
        s.AnimFlags = c.AnimFlags;
        s.Parts[0].PartFlags = c.PartFlags;
        s.OffsetX = 1;
        s.OffsetY = 2;
        s.BuildFlags |= 1u << SpriteBuildFlags::OffsetShiftShift;
        std::vector<FSpriteQuad> quads;
        ComputeSpritePartTransforms(s, FFixedTransform::Identity(), 50, &quads);
        ASSERT_EQ(quads.size(), 1u) << c.Name;
        EXPECT_EQ(quads[0].Corners, c.Corners) << c.Name;
        EXPECT_EQ(quads[0].U0, 16);
        // AdjustX widens the quad but not its texture: U ends at 16 + 8 = 24, while the corners
        // are (8 + 2) x 2 = 20 apart.
        EXPECT_EQ(quads[0].U1, 24);
        EXPECT_EQ(quads[0].V0, 40);
        EXPECT_EQ(quads[0].V1, 50);
        EXPECT_EQ(quads[0].PartV1, 50);
        EXPECT_EQ(quads[0].Texpage, 0x1234);
        EXPECT_EQ(quads[0].Clut, 0x5678);
        EXPECT_EQ(quads[0].Colour, 0x2D808080u);
        EXPECT_EQ(quads[0].Order, 50);
    }
}

TEST(SpriteQuadTest, AnchorGroupsTheirVisibilityAndOrder)
{
    FSprite s;
    OnePartSprite(s);
    s.SetBuiltParts(3);
    s.Parts[1] = s.Parts[0];
    s.Parts[2] = s.Parts[0];
    s.Parts[1].PartFlags = 1;
    s.Parts[2].PartFlags = 2;
    s.AnchorsPresent = 1;
    s.Anchors[1] = {10, -4, 0, 0, 0};
    s.Anchors[2] = {0, 0, 0, 0, 1024};
    // Each group has its own hiding bit, counted up from HiddenGroupsShift by the group number.
    s.Flags |= SpriteFlags::DepthByGroup | (1u << (SpriteFlags::HiddenGroupsShift + 4));
    s.Scale = 2048;
    FFixedTransform base = FFixedTransform::Identity();
    base.Translation = {100, 100, 0};
    std::vector<FSpriteQuad> quads;
    const FFixedTransform last = ComputeSpritePartTransforms(s, base, 50, &quads);
    ASSERT_EQ(quads.size(), 2u); // group 4 is hidden
    // DepthByGroup takes the group number off the order: 50 - 1 and 50 - 2. Without the flag the
    // order stays as passed, as in the corner test.
    EXPECT_EQ(quads[0].Order, 49);
    EXPECT_EQ(quads[1].Order, 48);
    EXPECT_EQ(quads[0].Transform.Matrix, base.Matrix);
    // The anchor's offset follows the sprite's scale: 10 and -4 at 2048 become 5 and -2.
    EXPECT_EQ(quads[0].Transform.Translation, (FLongVector{105, 98, 0}));
    EXPECT_EQ(quads[1].Transform.Matrix, MultiplyMatrix(base, MakeRotationZ(1024)).Matrix);
    EXPECT_EQ(quads[1].Transform.Translation, base.Translation);
    // The return value is the transform of the last part handled, here the one in group 2.
    EXPECT_EQ(last, quads[1].Transform);

    // A mirrored sprite turns the other way and moves the other way.
    s.Flags |= SpriteFlags::MirrorX;
    quads.clear();
    ComputeSpritePartTransforms(s, base, 50, &quads);
    // Only x and the angle change sign. The 5 is now subtracted, while y stays at 98.
    EXPECT_EQ(quads[0].Transform.Translation, (FLongVector{95, 98, 0}));
    EXPECT_EQ(quads[1].Transform.Matrix, MultiplyMatrix(base, MakeRotationZ(-1024)).Matrix);

    // Without anchors every group takes the base; without parts the base comes back.
    s.AnchorsPresent = 0;
    // The quad list may be null when only the returned transform is wanted.
    EXPECT_EQ(ComputeSpritePartTransforms(s, base, 50, nullptr), base);
    s.SetBuiltParts(0);
    EXPECT_EQ(ComputeSpritePartTransforms(s, base, 50, nullptr), base);
}

TEST(SpriteQuadTest, QuadsCutAtALine)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Side;
        std::int32_t Line;
        bool Kept;
        std::int16_t Top, Bottom, V0, V1;
    };
    // The part spans y -20 to -4 (Y -20, height 16), rows 40 to 56.
    const FCase cases[] = {
        {"above a line through it", 1, -10, true, -20, -10, 40, 50},
        {"above a line below it", 1, 0, true, -20, -4, 40, 56},
        {"above a line over it", 1, -30, false, 0, 0, 0, 0},
        {"below a line through it", 0, -10, true, -10, -4, 50, 56},
        {"below a line over it", 0, -30, true, -20, -4, 40, 56},
        {"below a line below it", 0, 0, false, 0, 0, 0, 0},
    };
    for (const FCase& c : cases)
    {
        FSprite s;
        OnePartSprite(s);
        s.Parts[0].Y = -20;
        s.Parts[0].Height = 16;
        s.Parts[0].AdjustX = 0;
        s.OffsetX = 5; // not subtracted here
        std::vector<FSpriteQuad> quads;
        // Side 1 keeps what lies above the line and side 0 what lies below. A line at -10 is ten
        // units below the top at -20, so the texture is cut at row 40 + 10 = 50 as well, and the
        // picture is cropped, not squeezed.
        AppendClippedSpriteQuads(s, FFixedTransform::Identity(), 7, c.Side, c.Line, quads);
        ASSERT_EQ(quads.size(), c.Kept ? 1u : 0u) << c.Name;
        if (!c.Kept)
            continue;
        EXPECT_EQ(quads[0].Corners, Flat(3, 11, c.Top, c.Bottom)) << c.Name;
        EXPECT_EQ(quads[0].V0, c.V0) << c.Name;
        EXPECT_EQ(quads[0].V1, c.V1) << c.Name;
        // PartV0 keeps the part's uncut first row, even where V0 has moved to 50.
        EXPECT_EQ(quads[0].PartV0, 40) << c.Name;
        EXPECT_EQ(quads[0].Order, 7) << c.Name;
    }
}

TEST(SpriteQuadTest, ShadowsLieFlatAtTheFloor)
{
    FSprite s;
    OnePartSprite(s);
    s.Parts[0].AdjustX = 0;
    s.X = 10 << 16;
    s.Z = 20 << 16;
    s.Floor = 30;
    s.Scale = 2048;
    std::vector<FSpriteQuad> quads;
    DrawScaledSpriteObject(s, FFixedTransform::Identity(), 3, quads);
    ASSERT_EQ(quads.size(), 1u);
    const FSpriteQuad& q = quads[0];
    EXPECT_EQ(q.Colour, 0x2C000000u);
    EXPECT_EQ(q.PartV0, 0);
    EXPECT_EQ(q.PartV1, 0);
    EXPECT_EQ(q.Order, 3);
    // The height comes from Floor, not from the sprite's own Y, which is still 0 here. X and Z
    // follow the sprite.
    EXPECT_EQ(q.Transform.Translation, (FLongVector{10, 30, 20}));
    EXPECT_EQ(q.Transform.Matrix, (std::array<std::int16_t, 9>{2048, 0, 0, 0, 1024, 0, 0, 0, 0}));
    // Neither flipped: the span Y to Y + height is laid along z as it stands.
    const FCorners flat = {FShortVector{3, 0, -5}, {11, 0, -5}, {3, 0, 5}, {11, 0, 5}};
    EXPECT_EQ(q.Corners, flat);
    // A flipped part under a flipped sprite keeps its span, swapped by the part's flip; a flipped part
    // alone is negated as well.
    s.Flags |= SpriteFlags::FlipY;
    s.Parts[0].PartFlags |= 1u << 5;
    quads.clear();
    DrawScaledSpriteObject(s, FFixedTransform::Identity(), 3, quads);
    EXPECT_EQ(quads[0].Corners[0].Z, 5);
    EXPECT_EQ(quads[0].Corners[2].Z, -5);
    // With the part's flip alone, the span -5 to 5 is swapped to 5 and -5 and then negated to -5
    // and 5. The result equals the unflipped one only because this span is symmetric.
    s.Flags &= ~SpriteFlags::FlipY;
    quads.clear();
    DrawScaledSpriteObject(s, FFixedTransform::Identity(), 3, quads);
    EXPECT_EQ(quads[0].Corners[0].Z, -5);
    EXPECT_EQ(quads[0].Corners[2].Z, 5);
    // Hidden groups cast no shadow.
    s.Flags |= 1u << (SpriteFlags::HiddenGroupsShift + 4);
    quads.clear();
    DrawScaledSpriteObject(s, FFixedTransform::Identity(), 3, quads);
    EXPECT_TRUE(quads.empty());
}

} // namespace
} // namespace Varnoth
