// The field scene pass: its pure parts as tables (scissors, the wide view, the sub-pass, blend and margin
// tables, the projection scale and the wave's vertices), its passes, targets, buffers and parameter values on
// the recording device, and what it draws on Mesa's software rasteriser: pixel for pixel against the CPU
// reference at one sample a pixel, within a bound under multisampling and supersampling (through
// ImageMagick's compare), and the layouts of its structured buffers as the driver reports them.

#include "Private/Rendering/FieldPicturePasses.h"
#include "Private/Rendering/FieldScenePass.h"
#include "Private/Rendering/ModuleShaders.h"
#include "Private/Rendering/PipelineStates.h"
#include "core/graphics/TextureKey.h"
#include "tests/Private/Rendering/ModuleShaderQueue.h"
#include "tests/support/Private/Rendering/FieldSceneReference.h"
#include "tests/support/Private/Rendering/GpuPictureChecks.h"
#include "tests/support/Private/Rendering/ScreenDrawReference.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <span>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Gpu::ECompare;
using Gpu::EStencilOperation;
using Gpu::FIntRect;
using Support::Clut4, Support::Clut8, Support::DirectColour, Support::ExpectSamePicture, Support::Page15,
    Support::Page4, Support::Page8, Support::PixelAt, Support::Value;

// ---------------------------------------------------------------------------------------------------------
// Scenes built by hand.

// The texture pages of the fixtures, the direct one 32 units wide.
void FillSceneVram(FVram& vram)
{
    Support::FillTexturePages(vram, 32);
}

// The window holds the lowest u and v and the highest u and v, in that order. The highest pair is
// inclusive, so a 32 x 32 piece of a page is {0, 0, 31, 31}.
FFieldPolygon Textured(const FTexturePage& page, const FClutPosition& clut, std::uint32_t flags,
                       std::array<std::uint8_t, 4> window)
{
    FFieldPolygon polygon;
    polygon.Key = EncodeTextureKey(page, clut);
    polygon.Flags = flags;
    // Each word carries u in its low byte and v in the next one. The bytes are widened to 32 bits
    // before the shift. For the window {0, 0, 31, 31} the low word is 0 and the high word is 31 +
    // 31 x 256 = 7,967.
    polygon.WindowLow = std::uint32_t{window[0]} | std::uint32_t{window[1]} << 8;
    polygon.WindowHigh = std::uint32_t{window[2]} | std::uint32_t{window[3]} << 8;
    return polygon;
}

// Sets the key that marks a polygon without a texture and leaves the window at its default. It
// also serves as the default polygon of FQuad, so a quad that names no polygon is a plain coloured
// one.
FFieldPolygon Untextured(std::uint32_t flags = 0)
{
    FFieldPolygon polygon;
    polygon.Key = FieldUntexturedKey;
    polygon.Flags = flags;
    return polygon;
}

// A quad of one object in its plane z = 0: x0..x1 across and y0..y1 down, its texels u0..u1 and v0..v1.
struct FQuad
{
    // The number that FSceneBuilder::Object returned: an index of a group of three rows in
    // Frame.Objects, not of a single row.
    std::int32_t Object = 0;
    std::array<float, 4> Area{};   // x0, y0, x1, y1
    std::array<float, 4> Texels{}; // u0, v0, u1, v1
    FFieldPolygon Polygon = Untextured();
    FFieldColors Colours{};
    // When false, all four corners take colour 0, and the other three entries of Colours go
    // unused. When true, corner c takes colour c, in the corner order that Add builds.
    bool Gouraud = false;
};

// Static quads first, then the frame's; each pass draws runs of them.
class FSceneBuilder
{
  public:
    // Public, as is the frame, because tests copy the static part into the fixture and change the
    // frame's filters, wave and anti-aliasing after the scene is built.
    FFieldSceneStatic Static;
    FFieldSceneFrame Frame;

    // With a projection distance of 256, a point at view z 256 lands x pixels from the middle of a
    // 320 x 224 picture, which is what At256 and its siblings count on. The background is a colour
    // no quad here uses, so an uncovered pixel can be told from a drawn one.
    FSceneBuilder()
    {
        Frame.ProjectionDistance = 256.0f;
        Frame.Background = {10.0f / 255.0f, 20.0f / 255.0f, 30.0f / 255.0f, 1.0f};
    }

    // An object without rotation, moved to (x, y, z) of the view.
    std::int32_t Object(float x, float y, float z)
    {
        // Three rows of a 3 x 4 matrix: the rotation in the first three columns and the
        // translation in the fourth. The rows of one object must stay together, since an object's
        // number is its first row divided by three.
        Frame.Objects.push_back({1.0f, 0.0f, 0.0f, x});
        Frame.Objects.push_back({0.0f, 1.0f, 0.0f, y});
        Frame.Objects.push_back({0.0f, 0.0f, 1.0f, z});
        // Taken after the three rows are in: the first object gives 3 / 3 - 1 = 0, the second 6 /
        // 3 - 1 = 1.
        return static_cast<std::int32_t>(Frame.Objects.size() / 3 - 1);
    }

    // The quad's first Order entry.
    std::uint32_t Add(const FQuad& quad, bool isStatic)
    {
        // Corner numbers count the static corners first and the frame's after them. After two
        // static quads a dynamic one starts at corner 8; a static quad added later would take 8 to
        // 11 as well, and the Order entries already written would point at the wrong corners. The
        // check is an EXPECT because ASSERT needs a function that returns void.
        EXPECT_FALSE(isStatic && DynamicStarted) << "static quads come first";
        if (!isStatic)
            DynamicStarted = true;
        // The number has to be read before the polygon is pushed, while the size of the list is
        // still the index the new one will get. The frame's polygons are numbered on from the
        // static ones.
        const std::int32_t polygon =
            isStatic ? static_cast<std::int32_t>(Static.Polygons.size()) : NextFieldPolygon(Static, Frame);
        (isStatic ? Static.Polygons : Frame.DynamicPolygons).push_back(quad.Polygon);
        (isStatic ? StaticColours : DynamicColours).push_back(quad.Colours);
        std::vector<FFieldCorner>& corners = isStatic ? Static.Corners : Frame.DynamicCorners;
        // The corner number of the quad's first corner in the joint numbering. For a dynamic quad
        // the static corners are counted in: with 7 static quads the first dynamic quad has base
        // 28, the next one 32.
        const std::uint32_t base =
            static_cast<std::uint32_t>(isStatic ? corners.size() : Static.Corners.size() + corners.size());
        // Bit 0 of c chooses the right side and bit 1 the lower one, so the corners run upper
        // left, upper right, lower left, lower right. Corner 2, for example, takes x0 and y1 with
        // u0 and v1. FieldQuadCorners and the Gouraud colours follow this numbering.
        for (std::int32_t c = 0; c < 4; ++c)
        {
            FFieldCorner corner;
            corner.X = quad.Area[c & 1 ? 2 : 0];
            corner.Y = quad.Area[c & 2 ? 3 : 1];
            corner.U = quad.Texels[c & 1 ? 2 : 0];
            corner.V = quad.Texels[c & 2 ? 3 : 1];
            corner.Polygon = polygon;
            corner.Object = quad.Object;
            corner.ColorIndex = quad.Gouraud ? c : 0;
            corners.push_back(corner);
        }
        // Remembered before the six entries of the quad's two triangles are appended. Callers use
        // this value as the start of one pass and as the end of the pass before it.
        const auto first = static_cast<std::uint32_t>(Frame.Order.size());
        for (const std::uint32_t c : FieldQuadCorners)
            Frame.Order.push_back(base + c);
        return first;
    }

    // A pass over the Order entries from `first` to `end`.
    void Pass(std::uint32_t first, std::uint32_t end, std::uint8_t kind, std::uint8_t semiMode = 0,
              std::uint8_t depthVariant = 0, std::uint8_t group = 0, std::uint8_t extra = 0)
    {
        // The draw pass takes Extra before Group, while this method's parameters have the group
        // first, so the last two are swapped here on purpose. The end is turned into a count and
        // is not checked against Order, which lets tests ask for runs that reach past it.
        Frame.DrawPasses.push_back({first, end - first, kind, semiMode, depthVariant, extra, group});
    }

    // The colours in polygon order.
    void Finish()
    {
        // Must follow the last Add, since a quad added later would have a polygon but no colours.
        // Starting from an assignment makes a second call harmless. Passes may be added before or
        // after it, as they do not touch the colours.
        Frame.Colors = StaticColours;
        Frame.Colors.insert(Frame.Colors.end(), DynamicColours.begin(), DynamicColours.end());
    }

  private:
    // Set by the first dynamic quad and not cleared again; it is read only by the order check in
    // Add.
    bool DynamicStarted = false;
    std::vector<FFieldColors> StaticColours;
    std::vector<FFieldColors> DynamicColours;
};

// Four equal entries, so the colour is the same whichever corner index is looked up.
FFieldColors Flat(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const std::uint32_t c = PackFieldColor(r, g, b);
    return {c, c, c, c};
}

// On an object at z 256 a view unit is a console pixel: the quad from column x0 to x1 and row y0 to y1.
std::array<float, 4> At256(float x0, float y0, float x1, float y1)
{
    // The picture's middle is (160, 112), so column 176 becomes x = 16, and 16 x 256 / 256 = 16
    // pixels right of the middle brings it back to 176.
    return {x0 - 160.0f, y0 - 112.0f, x1 - 160.0f, y1 - 112.0f};
}
// On an object at z 512 two view units are a console pixel.
std::array<float, 4> At512(float x0, float y0, float x1, float y1)
{
    // At twice the distance a unit covers half a pixel: column 48 becomes x = -224, and -224 x 256
    // / 512 = -112 leads back to 48.
    return {(x0 - 160.0f) * 2, (y0 - 112.0f) * 2, (x1 - 160.0f) * 2, (y1 - 112.0f) * 2};
}
// On an object at z 128 half a view unit is a console pixel.
std::array<float, 4> At128(float x0, float y0, float x1, float y1)
{
    // At half the distance a unit covers two pixels: column 184 becomes x = 12, and 12 x 256 / 128
    // = 24 leads back to 184.
    return {(x0 - 160.0f) / 2, (y0 - 112.0f) / 2, (x1 - 160.0f) / 2, (y1 - 112.0f) / 2};
}

// The texel colour is drawn without being modulated, which is why the quads with this flag are
// given empty colours.
constexpr std::uint32_t Raw = FieldPolygonFlag::RawTexture;

// Opaque scenery of every texture depth, raw and modulated, flat and shaded, at three depths, drawn depth
// first and then in colour; a semi-transparent textured sprite (its opaque texels, then its blended ones)
// and a semi-transparent untextured quad, both blended by `mode` and both partly behind a near quad. Every
// mode 0 blend meets the even colour of the far wall.
FSceneBuilder BlendScene(std::uint8_t mode)
{
    // The layout matters to the pixel checks that use this scene: moving a quad or changing its
    // depth changes which surface a checked pixel shows. The quad counts matter too, since the
    // structure tests compare exact buffer sizes: seven static quads, two dynamic ones and three
    // objects.
    FSceneBuilder scene;
    // Without this flag each pass runs as one sub-pass with no depth test, and quads would cover
    // each other in the order they are listed.
    scene.Frame.DepthSorted = true;
    const std::int32_t near = scene.Object(0, 0, 128);
    const std::int32_t middle = scene.Object(0, 0, 256);
    const std::int32_t far = scene.Object(0, 0, 512);
    const std::uint32_t opaque =
        scene.Add({far, At512(0, 0, 320, 224), {}, Untextured(), Flat(40, 80, 120)}, true);
    scene.Add({middle,
               At256(16, 16, 80, 80),
               {0, 0, 32, 32},
               Textured(Page4, Clut4, 0, {0, 0, 31, 31}),
               Flat(128, 96, 200)},
              true);
    FQuad shaded{middle, At256(96, 16, 128, 48), {}, Untextured(), {}, true};
    // Corners 0 and 2 are the left side and 1 and 3 the right one, so the colour changes only
    // across. Red climbs by 64 over 32 columns, exactly 2 a pixel, and the first pixel centre
    // gives 10 + 0.5 x 2 = 11. Whole values at the centres leave no rounding for the GPU and the
    // reference to disagree on.
    shaded.Colours = {PackFieldColor(10, 200, 40), PackFieldColor(74, 136, 104), PackFieldColor(10, 200, 40),
                      PackFieldColor(74, 136, 104)};
    scene.Add(shaded, true);
    // 64 columns for 32 texels make two pixels a texel, as with the other textured quads here, so
    // pixel centres fall at a quarter and three quarters of a texel and not on a border.
    scene.Add({far, At512(48, 48, 112, 112), {0, 0, 32, 32}, Textured(Page15, {}, Raw, {0, 0, 31, 31}), {}},
              true);
    scene.Add({middle,
               At256(144, 16, 208, 80),
               {0, 0, 32, 32},
               Textured(Page8, Clut8, 0, {0, 0, 31, 31}),
               Flat(255, 64, 128)},
              true);
    // Lies inside the untextured blended quad (columns 240 to 304, rows 120 to 200) and leaves a
    // margin around it, so both the hidden and the visible part of that quad can be checked.
    scene.Add({near, At128(256, 160, 288, 192), {}, Untextured(), Flat(200, 30, 30)}, true);
    // Does the same for the sprite, which covers columns 176 to 240 and rows 96 to 160.
    scene.Add({near, At128(184, 136, 200, 152), {}, Untextured(), Flat(20, 220, 60)}, true);
    // Seven quads of six entries make 42. The sprite then takes entries 42 to 47 and the
    // untextured quad 48 to 53.
    const std::uint32_t opaqueEnd = static_cast<std::uint32_t>(scene.Frame.Order.size());
    const std::uint32_t sprite = scene.Add(
        {middle, At256(176, 96, 240, 160), {0, 0, 32, 32}, Textured(Page4, Clut4, Raw, {0, 0, 31, 31}), {}},
        false);
    const std::uint32_t quad =
        scene.Add({middle, At256(240, 120, 304, 200), {}, Untextured(), Flat(60, 120, 200)}, false);
    const std::uint32_t end = static_cast<std::uint32_t>(scene.Frame.Order.size());
    // Variant 1 in group 2 writes depth and no colour. The variant 4 pass over the same entries
    // then draws colour where a surface is nearest or equal and leaves the depth as it is. The two
    // must keep this order: colour first would test against a cleared depth.
    scene.Pass(opaque, opaqueEnd, FieldDrawKind::Opaque, 0, 1, 2);
    scene.Pass(opaque, opaqueEnd, FieldDrawKind::Opaque, 0, 4, 2);
    // The sprite's entries are drawn twice, since a texture can hold opaque and semi-transparent
    // texels together: this pass takes the opaque ones and the next the blended ones. Both test
    // depth without writing it.
    scene.Pass(sprite, quad, FieldDrawKind::OpaqueTexels, mode, 4, 2);
    scene.Pass(sprite, quad, FieldDrawKind::SemiTransparent, mode, 4, 2);
    scene.Pass(quad, end, FieldDrawKind::SemiUntextured, mode, 4, 2);
    scene.Finish();
    return scene;
}

// ---------------------------------------------------------------------------------------------------------
// The pure parts.

TEST(FieldScenePass, ScissorsAndWideViewFactorsOfTheRectangles)
{
    struct FCase
    {
        const char* Name;
        Gpu::FIntPoint Size;
        bool Partial;
        // Left, top, right and bottom in pixels of the 320 x 224 console picture, before any
        // scaling to Size.
        std::array<std::int32_t, 4> DrawArea;
        bool Wide;
        // No value means that the scene is drawn without a scissor, which differs from an empty
        // rectangle that lets nothing through.
        std::optional<FIntRect> Scissor;
        // The picture's width over its height, divided by 10 / 7 and held between 1 and the value
        // at 7 : 3. 1,920 x 1,080 gives 1.7778 x 0.7 = 1.2444, 1,440 x 1,080 would give 0.93 and
        // is raised to 1, and 3,440 x 1,080 is cut to 2.3333 x 0.7 = 1.6333.
        float Factor;
    };
    const std::array<std::int32_t, 4> whole{0, 0, 320, 224};
    // A console pixel is height / 224 picture pixels, measured from the middle column. For 3,440 x
    // 1,080 with the area {0, 8, 320, 216} the scale is 4.8214: the left side is 1,720 - 160 x
    // 4.8214 = 948.57, rounded to 949, and the top 8 x 4.8214 = 38.57, rounded to 39. The wide
    // band of that picture is 1,080 x 7 / 3 = 2,520 columns, starting at (3,440 - 2,520) / 2 =
    // 460.
    const FCase cases[] = {
        // m = 960 - 1,080 x 160 / 224 = 188.57: the console picture runs from column 189 to 1,731.
        {"1,920 x 1,080", {1920, 1080}, false, whole, false, std::nullopt, 1.2444444f},
        {"1,920 x 1,080 with the whole area partial",
         {1920, 1080},
         true,
         whole,
         false,
         FIntRect{{189, 0}, {1731, 1080}},
         1.2444444f},
        {"1,440 x 1,080 (4 : 3, no wide view)", {1440, 1080}, false, whole, true, std::nullopt, 1.0f},
        {"3,440 x 1,080 in a wide view: the centred 2,520 columns",
         {3440, 1080},
         false,
         whole,
         true,
         FIntRect{{460, 0}, {2980, 1080}},
         1.6333333f},
        {"3,440 x 1,080 partial in a wide view",
         {3440, 1080},
         true,
         {0, 8, 320, 216},
         true,
         FIntRect{{949, 39}, {2491, 1041}},
         1.6333333f},
        {"320 x 224 partial", {320, 224}, true, {0, 8, 320, 216}, false, FIntRect{{0, 8}, {320, 216}}, 1.0f},
        {"640 x 448 partial",
         {640, 448},
         true,
         {16, 8, 304, 216},
         false,
         FIntRect{{32, 16}, {608, 432}},
         1.0f},
        {"an area past the picture is the whole",
         {320, 224},
         true,
         {-10, -10, 400, 300},
         false,
         std::nullopt,
         1.0f},
        {"an inverted area is empty, not inverted",
         {320, 224},
         true,
         {200, 0, 100, 224},
         false,
         FIntRect{{200, 0}, {200, 224}},
         1.0f},
        {"2,000 x 1,000 (1,000 x 500 supersampled)", {2000, 1000}, false, whole, false, std::nullopt, 1.4f},
        {"a wider view than 7 : 3 takes its factor at 7 : 3",
         {4000, 1000},
         false,
         whole,
         false,
         std::nullopt,
         1.6333333f},
    };
    for (const FCase& c : cases)
    {
        FFieldSceneFrame frame;
        frame.Partial = c.Partial;
        frame.DrawArea = c.DrawArea;
        frame.WideViewActive = c.Wide;
        EXPECT_EQ(FieldSceneScissor(frame, c.Size.X, c.Size.Y), c.Scissor) << c.Name;
        // The factor depends on the size alone, so it is expected even in the cases whose frame
        // has the wide view off.
        EXPECT_NEAR(FieldWideViewFactor(c.Size), c.Factor, 1e-6) << c.Name;
    }
    // A height of zero must not be divided by, and a negative width must not give a factor below
    // 1.
    EXPECT_EQ(FieldWideViewFactor({100, 0}), 1.0f) << "no height";
    EXPECT_EQ(FieldWideViewFactor({-300, 100}), 1.0f);
}

TEST(FieldScenePass, TheWideViewStretchesListedObjectsAndMovesAnchoredOnes)
{
    FFieldSceneFrame frame;
    frame.WideViewActive = true;
    frame.Objects = {{2, 0, 0, 10}, {0, 1, 0, 0}, {0, 0, 1, 300},  // 0: stretched, its x row (2, 0, 0, 10)
                     {1, 0, 0, 40}, {0, 1, 0, 0}, {0, 0, 1, 300},  // 1: anchored to object 2
                     {0, 0, 0, 60}, {0, 1, 0, 0}, {0, 0, 1, 300}}; // 2: anchored to object 0; no x row
    frame.StretchedObjects = {0, 0, 5, -1};                        // twice, and two that name nothing
    // One entry per object, -1 for none. Object 1 hangs on object 2, which itself hangs on object
    // 0, so the expected values show whether an anchor's row is read before or after it has been
    // moved.
    frame.ObjectAnchors = {-1, 2, 0};
    FFieldCorner anchored;
    anchored.X = 3;
    anchored.Object = 0;
    FFieldCorner flat = anchored;
    flat.Object = 2;
    FFieldCorner stray = anchored;
    stray.Object = 7;
    FFieldCorner free = anchored;
    frame.DynamicCorners = {anchored, flat, stray, free};
    // One anchor point per dynamic corner, in the space of the corner's object. Only the first is
    // used: the second corner's object has no x row to move along, the third names no object, and
    // the fourth has its flag off.
    frame.CornerAnchors = {{4, 5, 6}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    frame.CornerHasAnchor = {1, 1, 1, 0};

    std::vector<FFieldObjectRow> objects;
    std::vector<FFieldCorner> corners;
    ASSERT_TRUE(ApplyWideView(frame, 1.5f, objects, corners));
    EXPECT_EQ(objects[0], (FFieldObjectRow{3, 0, 0, 15})) << "the whole first row times the factor, once";
    // Object 2's x is read as the frame gives it, 60, and not as 65 after its own move, which
    // would lead to 72.5. The result must not depend on the order in which objects are handled.
    EXPECT_EQ(objects[3], (FFieldObjectRow{1, 0, 0, 70})) << "40 + 0.5 x 60";
    EXPECT_EQ(objects[6], (FFieldObjectRow{0, 0, 0, 65}))
        << "60 + 0.5 x 10: object 0's row before its stretch";
    for (const std::size_t row : {1, 2, 4, 5, 7, 8})
        EXPECT_EQ(objects[row], frame.Objects[row]) << "row " << row;
    // The anchor's view x is 2 x 4 + 10 = 18: the corner moves along (2, 0, 0) by 0.5 x 18 / 4 = 2.25.
    EXPECT_FLOAT_EQ(corners[0].X, 3 + 2.25f * 2);
    // Object 0's x row has no y or z part, so the corner moves along x alone. The move of 4.5 in
    // the object's space is 2 x 4.5 = 9 in the view, which is 0.5 x 18; dividing by 4, the squared
    // length of (2, 0, 0), is what makes this come out.
    EXPECT_EQ(corners[0].Y, 0.0f);
    EXPECT_EQ(corners[1], flat) << "an object without an x row";
    EXPECT_EQ(corners[2], stray) << "an object that is not there";
    EXPECT_EQ(corners[3], free) << "no anchor";

    struct FRefusal
    {
        const char* Name;
        // Makes one change to a copy of the valid frame above, so that a refusal can only come
        // from that change or from the factor.
        std::function<void(FFieldSceneFrame&)> Change;
        float Factor;
    };
    const FRefusal refusals[] = {
        {"off", [](FFieldSceneFrame& f) { f.WideViewActive = false; }, 1.5f},
        {"a factor of 1", [](FFieldSceneFrame&) {}, 1.0f},
        {"anchors not one per object", [](FFieldSceneFrame& f) { f.ObjectAnchors.pop_back(); }, 1.5f},
        {"anchors not one per corner", [](FFieldSceneFrame& f) { f.CornerAnchors.push_back({}); }, 1.5f},
        {"flags not one per corner", [](FFieldSceneFrame& f) { f.CornerHasAnchor.pop_back(); }, 1.5f},
    };
    for (const FRefusal& r : refusals)
    {
        FFieldSceneFrame changed = frame;
        r.Change(changed);
        // The outputs start with contents that the function would not produce. A refusal that
        // cleared or partly filled them would show, and callers can rely on their own arrays after
        // a false.
        std::vector<FFieldObjectRow> kept{{9, 9, 9, 9}};
        std::vector<FFieldCorner> keptCorners{stray};
        EXPECT_FALSE(ApplyWideView(changed, r.Factor, kept, keptCorners)) << r.Name;
        EXPECT_EQ(kept, (std::vector<FFieldObjectRow>{{9, 9, 9, 9}})) << r.Name << ": the copies untouched";
        EXPECT_EQ(keptCorners, std::vector<FFieldCorner>{stray}) << r.Name;
    }
}

// The depth-stencil states by name, from their table: depth write, near-or-equal test, stencil test and
// read mask, the stencil operation on pass and the write mask.
enum EState
{
    // The enumerators are used as indices of the rows in State below, so both lists must keep the
    // same order and length. A new state goes into both at the same place.
    D0,
    D1,
    D2,
    A1,
    A4,
    E4,
    E5,
    W5,
    T5,
    N5w,
    N5,
    Q4,
    X4,
    T1,
    N1w,
    N1,
    Q5,
    R2,
    Z2,
};

// Builds the expected state independently of the code under test. The letters in the row comments
// and the sub-pass table further down refer to these rows.
Gpu::FDepthStencilState State(EState name)
{
    struct FRow
    {
        bool Write;
        bool Near;
        int Stencil; // 0 none, 1 always, 2 equal, 3 not equal
        std::uint8_t ReadMask;
        EStencilOperation OnPass;
        std::uint8_t WriteMask;
    };
    const auto keep = EStencilOperation::Keep;
    const FRow rows[] = {
        {false, false, 0, 0, keep, 0},                         // D0
        {true, true, 0, 0, keep, 0},                           // D1
        {false, true, 0, 0, keep, 0},                          // D2
        {true, true, 1, 0xFF, EStencilOperation::Replace, 1},  // A1
        {true, true, 1, 0xFF, EStencilOperation::Replace, 4},  // A4
        {true, true, 2, 0x04, keep, 0},                        // E4
        {true, true, 2, 0x05, keep, 0},                        // E5
        {true, false, 2, 0x05, keep, 0},                       // W5
        {false, false, 2, 0x05, keep, 0},                      // T5
        {true, true, 3, 0x05, keep, 0},                        // N5w
        {false, true, 3, 0x05, keep, 0},                       // N5
        {false, true, 2, 0x04, keep, 0},                       // Q4
        {false, false, 3, 0x04, keep, 0},                      // X4
        {false, false, 2, 0x01, keep, 0},                      // T1
        {true, true, 3, 0x01, keep, 0},                        // N1w
        {false, true, 3, 0x01, keep, 0},                       // N1
        {false, true, 2, 0x05, keep, 0},                       // Q5
        {false, true, 3, 0x05, EStencilOperation::Replace, 2}, // R2
        {true, false, 2, 0x02, EStencilOperation::Zero, 2},    // Z2
    };
    const FRow& row = rows[name];
    Gpu::FDepthStencilState state;
    state.DepthWrite = row.Write;
    // Nearer surfaces have the greater depth value, with 0 as the cleared depth, so GreaterEqual
    // passes what is nearer or equal. Always still goes with DepthWrite in W5 and Z2, which write
    // depth without comparing it.
    state.DepthTest = row.Near ? ECompare::GreaterEqual : ECompare::Always;
    // Without a stencil test the faces and masks stay at their defaults. Setting them even to
    // harmless values would make D0 differ from a default state, which the sub-pass test compares
    // it with.
    if (row.Stencil != 0)
    {
        state.StencilEnabled = true;
        const ECompare test = row.Stencil == 1   ? ECompare::Always
                              : row.Stencil == 2 ? ECompare::Equal
                                                 : ECompare::NotEqual;
        // The two operations before the last are Keep in every row: a fragment that fails a test
        // leaves the mark alone, and only one that passes can replace or clear it.
        state.Front = {test, keep, keep, row.OnPass};
        // The scene is drawn without culling, so a quad may show either side. Equal faces keep the
        // outcome independent of its winding.
        state.Back = state.Front;
        state.StencilReadMask = row.ReadMask;
        state.StencilWriteMask = row.WriteMask;
    }
    return state;
}

TEST(FieldScenePass, SubPassesByDepthVariantGroupExtraAndFloor)
{
    struct FExpected
    {
        EState State;
        std::uint32_t Reference;
        // Left empty in most rows, which means two zeros; the sub-pass pair with a floor is the
        // one that sets them.
        std::array<float, 2> Heights;
    };
    struct FCase
    {
        std::uint8_t Variant;
        std::uint8_t Group;
        std::uint8_t Extra;
        bool Floor;
        std::vector<FExpected> SubPasses;
    };
    // Pairs split the pixels by the stencil. T5 passes where bits 1 and 4 are both clear and
    // ignores depth; N5 passes where either is set and tests depth. Neither writes the stencil, so
    // no pixel is drawn by both. In variant 6 of group 2, a stencil of 4 fails Q5 (4 & 5 is not 0)
    // but passes T5 with reference 4, while a stencil of 1 or 5 passes neither.
    const FCase cases[] = {
        {0, 0, 0, false, {{D0, 0, {}}}},
        {1, 0, 0, false, {{A1, 1, {}}}},
        {1, 1, 0, false, {{A4, 4, {}}}},
        {1, 2, 0, false, {{D1, 0, {}}}},
        {1, 3, 0, false, {{A1, 1, {}}}}, // another group counts as group 0
        {2, 1, 0, false, {{E4, 0, {}}}},
        {3, 2, 1, true, {{E5, 0, {}}}},
        {4, 2, 1, false, {{D2, 0, {}}}},
        {4, 0, 0, false, {{T5, 0, {}}, {N5, 0, {}}}},
        {4, 1, 1, false, {{W5, 0, {}}, {N5w, 0, {}}}},
        {5, 2, 0, false, {{Q4, 0, {}}, {X4, 0, {}}}},
        {5, 0, 0, false, {{T1, 0, {}}, {N1, 0, {}}}},
        {5, 1, 2, false, {{T1, 0, {}}, {N1w, 0, {}}}},
        {6, 2, 0, false, {{Q5, 0, {}}, {T5, 4, {}}}},
        {6, 1, 0, false, {{T1, 0, {}}}},
        {7, 1, 0, false, {{N5, 0, {}}}},
        {7, 0, 0, false, {{R2, 2, {}}}},
        {7, 2, 0, false, {{R2, 2, {}}}},
        {8, 1, 0, false, {{Z2, 2, {}}}},
        {9, 0, 0, true, {{Q5, 0, {64, 256}}, {Q5, 4, {16, 16}}}},
        {9, 2, 0, false, {{T5, 0, {}}}},
        {10, 0, 0, false, {{D0, 0, {}}}},
        {255, 2, 1, true, {{D0, 0, {}}}},
    };
    for (const FCase& c : cases)
    {
        const std::string where = "variant " + std::to_string(c.Variant) + " group " +
                                  std::to_string(c.Group) + " extra " + std::to_string(c.Extra) +
                                  (c.Floor ? " with a floor" : "");
        FFieldSceneDrawPass pass;
        pass.DepthVariant = c.Variant;
        pass.Group = c.Group;
        pass.Extra = c.Extra;
        // Room for the two sub-passes a draw can have. The return value tells how many entries
        // count, so the loop below goes by the expected number and not by the array's size.
        std::array<FFieldSubPass, 2> out;
        ASSERT_EQ(FieldSceneSubPasses(pass, true, c.Floor, out), c.SubPasses.size()) << where;
        for (std::size_t i = 0; i < c.SubPasses.size(); ++i)
        {
            ASSERT_NE(out[i].State, nullptr) << where;
            EXPECT_EQ(*out[i].State, State(c.SubPasses[i].State)) << where << ", sub-pass " << i;
            EXPECT_EQ(out[i].Reference, c.SubPasses[i].Reference) << where << ", sub-pass " << i;
            EXPECT_EQ(out[i].ShadowHeights, c.SubPasses[i].Heights) << where << ", sub-pass " << i;
        }
        // The array is reused on purpose: after the variant with shadow heights it still holds
        // {64, 256}, and the unsorted result must overwrite the state, the reference and the
        // heights with its own.
        ASSERT_EQ(FieldSceneSubPasses(pass, false, c.Floor, out), 1u) << where << " unsorted";
        EXPECT_EQ(*out[0].State, State(D0)) << where << " unsorted";
        EXPECT_EQ(out[0].Reference, 0u);
        EXPECT_EQ(out[0].ShadowHeights, (std::array<float, 2>{}));
    }
    EXPECT_EQ(State(D0), Gpu::FDepthStencilState{}) << "D0 tests and writes nothing";
}

TEST(FieldScenePass, BlendStatesAndEntryMargins)
{
    Gpu::FBlendState none;
    // A write mask of 0 is how a pass touches depth and stencil without colour.
    none.WriteMask = 0;
    Gpu::FBlendState replace;
    replace.WriteMask = Gpu::ColourWriteRgb;
    // The source factor stays at its default, and a destination factor of One adds the source to
    // what is there. Mix below starts from this state and replaces both factors.
    Gpu::FBlendState sum = replace;
    sum.Enabled = true;
    sum.ColourDestination = Gpu::EBlendFactor::One;
    Gpu::FBlendState mix = sum;
    mix.ColourSource = Gpu::EBlendFactor::SourceAlpha;
    mix.ColourDestination = Gpu::EBlendFactor::InverseSourceAlpha;
    struct FBlendCase
    {
        std::uint8_t Variant;
        std::uint8_t Kind;
        std::uint8_t Mode;
        Gpu::FBlendState Blend;
    };
    // Variants 1, 2, 3 and 8 write no colour, whatever the kind and mode. Otherwise kinds 0 and 1
    // replace and kinds 2 and 3 blend by the mode: 0 mixes, 2 subtracts, 1 and 3 add. Mode 7 is 7
    // & 3 = 3, so it adds. The quarter of mode 3 is not visible here; it is a colour scale given
    // to the shader.
    const FBlendCase blends[] = {
        {1, 2, 0, none}, {2, 0, 1, none},    {3, 3, 3, none},
        {8, 1, 0, none}, {0, 0, 0, replace}, {4, 1, 2, replace},
        {0, 2, 0, mix},  {9, 3, 0, mix},     {0, 2, 2, SubtractiveBlendState()},
        {5, 3, 1, sum},  {6, 2, 3, sum},     {0, 3, 7, sum}, // the mode is the console's two bits
    };
    for (const FBlendCase& c : blends)
    {
        FFieldSceneDrawPass pass;
        pass.DepthVariant = c.Variant;
        pass.Kind = c.Kind;
        pass.SemiMode = c.Mode;
        EXPECT_EQ(FieldSceneBlendState(pass), c.Blend)
            << "variant " << int(c.Variant) << " kind " << int(c.Kind) << " mode " << int(c.Mode);
    }

    // Rows are groups and columns the variants 0 to 9. A margin shifts the depth an entry is
    // tested or written with, in view units, and a negative one brings it nearer: with -128 a
    // surface at z 256 counts as one at 128.
    const float expected[3][10] = {
        {0, -128, 0, 0, 0, 0, 0, -128, 128, 0}, // group 0
        {0, -8, 0, 0, -16, 0, 0, -16, 0, 0},    // group 1
        {0, -4, -4, -4, -8, -8, -8, 0, 0, 0},   // group 2
    };
    for (std::uint8_t group = 0; group < 3; ++group)
        for (std::uint8_t variant = 0; variant < 10; ++variant)
            EXPECT_EQ(FieldSceneEntryMargin(group, variant), expected[group][variant])
                << "group " << int(group) << " variant " << int(variant);
    EXPECT_EQ(FieldSceneEntryMargin(7, 8), 128.0f) << "any other group as group 0";
}

TEST(FieldScenePass, ProjectionScaleAndWaveVertices)
{
    // The horizontal scale is H x height / (112 x width), here 256 x 224 / (112 x 320) = 1.6, and
    // the vertical one H / 112. The width enters only the first, so a wider picture shows more of
    // the scene at the same size.
    const std::array<float, 2> console = FieldSceneProjectionScale(256.0f, {320, 224});
    EXPECT_FLOAT_EQ(console[0], 1.6f) << "x H / z lands 160 x ProjectionScale.x / 1.6 pixels from the middle";
    EXPECT_FLOAT_EQ(console[1], 256.0f / 112.0f);
    const std::array<float, 2> wide = FieldSceneProjectionScale(300.0f, {1920, 1080});
    EXPECT_FLOAT_EQ(wide[0], 300.0f * 1080.0f / (112.0f * 1920.0f));

    FFieldSceneFrame frame;
    // A wave vertex is a place on the console picture followed by the place its colour is taken
    // from. The first one draws at (10, 20) what lies at (12, 22).
    frame.WaveGrid = {{10, 20, 12, 22}, {100, 0, 98, 2}};
    frame.WideWaveGrid = {{-30, 0, -35, 0}, {160, 0, 150, 0}, {355, 5, 360, 5}};
    // For the vertices computed from the picture's size, which are not exact in floats. Vertices
    // copied from a grid are compared with EXPECT_EQ instead.
    const auto close = [](const FFieldWaveVertex& a, const FFieldWaveVertex& b)
    {
        for (std::size_t i = 0; i < 4; ++i)
            if (std::fabs(a[i] - b[i]) > 1e-3f)
                return false;
        return true;
    };
    // 320 x 224: the whole-scene quad is the console picture, then the grid as it is.
    std::vector<FFieldWaveVertex> vertices = FieldSceneWaveVertices(frame, 320, 224);
    ASSERT_EQ(vertices.size(), 8u);
    const FFieldWaveVertex quad[4] = {{0, 0, 0, 0}, {320, 0, 320, 0}, {0, 224, 0, 224}, {320, 224, 320, 224}};
    // The first six vertices are two triangles over the whole picture with equal places and
    // sources, so whatever the grid does not cover shows the scene unmoved. The grid has to come
    // after them to be drawn on top.
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_TRUE(close(vertices[i], quad[FieldQuadCorners[i]])) << "vertex " << i;
    EXPECT_EQ(vertices[6], frame.WaveGrid[0]);
    // 1,440 x 1,080 is not wider than 10 : 7: the plain grid even with a wide one.
    EXPECT_EQ(FieldSceneWaveVertices(frame, 1440, 1080)[7], frame.WaveGrid[1]);
    // 1,920 x 1,080: the quad runs from -39.11 to 359.11, and the wide grid fades out within 32 columns.
    vertices = FieldSceneWaveVertices(frame, 1920, 1080);
    // Six vertices for the quad and three of the wide grid. The visible width is 1,920 / 1,080 x
    // 224 = 398.22 console columns, 39.11 more than 320 on either side.
    ASSERT_EQ(vertices.size(), 9u);
    EXPECT_TRUE(close(vertices[0], {-39.111f, 0, -39.111f, 0}));
    EXPECT_TRUE(close(vertices[1], {359.111f, 0, 359.111f, 0}));
    // The distance of the source from the visible side, 4.111 columns, over 32: 0.128. The vertex
    // is drawn at its source plus this part of its shift, -35 + 0.128 x 5 = -34.36, so that the
    // wave does not pull the picture's edge inwards.
    const float fade = (-35.0f + 39.111111f) * 0.03125f;
    EXPECT_NEAR(vertices[6][0], -35.0f + fade * 5.0f, 1e-3f) << "near the left side";
    EXPECT_EQ(vertices[7], frame.WideWaveGrid[1]) << "in the middle: moved in full";
    EXPECT_EQ(vertices[8][0], 360.0f) << "past the right side: not moved";
    frame.WideWaveGrid.clear();
    EXPECT_EQ(FieldSceneWaveVertices(frame, 1920, 1080).size(), 8u) << "without a wide grid, the plain one";
    // A picture without width has no aspect to compute, so there are no vertices at all.
    EXPECT_TRUE(FieldSceneWaveVertices(frame, 0, 224).empty());
}

// ---------------------------------------------------------------------------------------------------------
// The passes on the recording device.

// Runs the passes over an output that starts as `start` and reads it back.
Support::FDrawnPicture DrawOnQueue(Gpu::FRenderCommandQueue& queue, const FRgbaImage& start,
                                   const Support::FAddPasses& add)
{
    // The name given here is the one the structure tests look for among the created textures and
    // draw targets.
    return Support::DrawOnQueue(queue, Support::PictureDesc("SceneOutput"), start, add);
}

// Looks the texture up by name and ignores the unit, so the checks hold if the shader's units are
// numbered differently.
bool Binds(const Gpu::FRecordedDraw& draw, const std::string& texture)
{
    for (const auto& [unit, name] : draw.Textures)
        if (name == texture)
            return true;
    return false;
}

class FieldScenePassStructure : public testing::Test
{
  protected:
    void SetUp() override
    {
        Test = Support::StartRecordingQueue(false, ModuleShaderDeclarations(), ModuleShaderSources());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // queue without checking it again.
        ASSERT_TRUE(Test.Queue) << Test.SkipReason;
        Vram = MakeVramTexture(*Test.Queue);
        FVram vram;
        FillSceneVram(vram);
        FollowVram(*Vram, vram);
    }
    void TearDown() override
    {
        // The scene goes first, while the queue is alive: letting go of the buffers kept for its
        // static arrays puts a command on that queue.
        Scene.reset();
        Vram.reset();
    }

    // The scene's passes over an output of `size`; the new calls and draws since the last run.
    void Run(const FFieldSceneFrame& frame, Gpu::FIntPoint size, const std::array<std::int32_t, 4>& rectangle,
             bool layer = false)
    {
        // The recording only grows, so its lengths before the run mark where the run's own entries
        // begin. Without them a second run in a test would count the first one's calls again.
        const std::size_t calls = Test.Recording->Calls().size();
        const std::size_t draws = Test.Recording->Draws().size();
        PassNames =
            DrawOnQueue(*Test.Queue, Support::MakeFilledPicture(size.X, size.Y, {0, 0, 0, 255}),
                        [&](Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* output)
                        {
                            if (layer)
                                AddFieldSceneLayerPasses(graph, *Scene, {Vram.get()}, frame, output,
                                                         rectangle);
                            else
                                AddFieldScenePasses(graph, *Scene, {Vram.get()}, frame, output, rectangle);
                        })
                .PassNames;
        // Copied once so that both iterators below belong to the same vector.
        const std::vector<Gpu::FRecordedCall> all = Test.Recording->Calls();
        Calls.assign(all.begin() + static_cast<std::ptrdiff_t>(calls), all.end());
        const std::vector<Gpu::FRecordedDraw> allDraws = Test.Recording->Draws();
        Draws.assign(allDraws.begin() + static_cast<std::ptrdiff_t>(draws), allDraws.end());
    }

    // Joins name and detail as "name: detail", or the name alone where there is no detail. A
    // created texture thus reads "FieldSceneColor: 320 x 224 R8G8B8A8", while a cleared one is
    // just its name.
    std::vector<std::string> CallsOf(const std::string& kind) const
    {
        std::vector<std::string> out;
        for (const Gpu::FRecordedCall& call : Calls)
            if (call.Kind == kind)
                out.push_back(call.Name + (call.Detail.empty() ? "" : ": " + call.Detail));
        return out;
    }

    // Matches the beginning of the name because recorded shaders end in their permutation, as in
    // "FFieldScenePS#1". "FFieldScenePS" does not catch "FFieldSceneResolvePS", so scene and
    // resolve draws stay apart.
    std::vector<Gpu::FRecordedDraw> DrawsOf(const std::string& pixelShader) const
    {
        std::vector<Gpu::FRecordedDraw> out;
        for (const Gpu::FRecordedDraw& draw : Draws)
            if (draw.PixelShader.starts_with(pixelShader))
                out.push_back(draw);
        return out;
    }

    // Declared first so that it is destroyed last, after the texture and the scene that depend on
    // its queue.
    Support::FTestQueue Test;
    std::shared_ptr<FVramTexture> Vram;
    // Held by pointer so that a test can destroy it in its body and look at what that records.
    std::unique_ptr<FFieldSceneStatic> Scene = std::make_unique<FFieldSceneStatic>();
    std::vector<Gpu::FRecordedCall> Calls;
    std::vector<Gpu::FRecordedDraw> Draws;
    std::vector<std::string> PassNames;
};

TEST_F(FieldScenePassStructure, BuffersTargetsDrawsAndTheResolve)
{
    FSceneBuilder built = BlendScene(1);
    *Scene = built.Static;
    // Without sorting there is no need for a depth target, and the list of created textures below
    // has none.
    built.Frame.DepthSorted = false;
    Run(built.Frame, {400, 300}, {40, 30, 360, 254});
    EXPECT_EQ(PassNames, (std::vector<std::string>{"FieldSceneDraw", "FieldSceneResolve"}));
    std::vector<std::string> buffers = CallsOf("create buffer");
    // Sorted because the order in which the buffers are created is not part of what is checked.
    std::sort(buffers.begin(), buffers.end());
    // The sizes follow from the scene: 9 polygons with 16 bytes of colours each, 7 static and 2
    // dynamic quads with 4 corners of 32 bytes, 3 objects with 3 rows of 16 bytes, 9 quads with 6
    // entries of 4 bytes, and 16 bytes a polygon.
    EXPECT_EQ(buffers, (std::vector<std::string>{
                           "FieldSceneColors: " + std::to_string(9 * 16) + " bytes with data",
                           "FieldSceneCorners: " + std::to_string(7 * 4 * 32) + " bytes with data",
                           "FieldSceneDynamicCorners: " + std::to_string(2 * 4 * 32) + " bytes with data",
                           "FieldSceneDynamicPolygons: 32 bytes with data",
                           "FieldSceneObjects: " + std::to_string(9 * 16) + " bytes with data",
                           "FieldSceneOrder: " + std::to_string(9 * 6 * 4) + " bytes with data",
                           "FieldScenePolygons: " + std::to_string(7 * 16) + " bytes with data"}));
    ;
    EXPECT_EQ(CallsOf("create texture"),
              (std::vector<std::string>{"SceneOutput: 400 x 300 R8G8B8A8 with data",
                                        "FieldSceneColor: 320 x 224 R8G8B8A8"}));
    const std::vector<Gpu::FRecordedDraw> scene = DrawsOf("FFieldScenePS");
    ASSERT_EQ(scene.size(), 5u) << "one draw a pass without depth sorting";
    for (const Gpu::FRecordedDraw& draw : scene)
    {
        EXPECT_EQ(draw.VertexShader, "FFieldSceneVS#0");
        EXPECT_EQ(draw.PixelShader, "FFieldScenePS#0");
        EXPECT_EQ(draw.Targets, std::vector<std::string>{"FieldSceneColor"});
        // The scene is drawn into its own target of the rectangle's size, starting at (0, 0). The
        // rectangle's place on the output comes in with the resolve.
        EXPECT_EQ(draw.Viewport, (FIntRect{{0, 0}, {320, 224}}));
        EXPECT_FALSE(draw.ScissorEnabled);
        EXPECT_EQ(draw.DepthStencil, Gpu::FDepthStencilState{});
        EXPECT_EQ(draw.Rasterizer, Gpu::FRasterizerState{}) << "solid, no culling";
        EXPECT_EQ(draw.InstanceCount, 1u);
        EXPECT_TRUE(Binds(draw, "PlayStationVram"));
        EXPECT_EQ(Value<float>(draw, FFieldSceneVS::Declaration(), "NearPlane"), 1.0f);
        // The two counts are where the joint numbering passes from the static buffers to the
        // dynamic ones: corner 28 is the first dynamic corner and polygon 7 the first dynamic
        // polygon.
        EXPECT_EQ(Value<std::uint32_t>(draw, FFieldSceneVS::Declaration(), "StaticCorners"), 28u);
        EXPECT_EQ(Value<std::uint32_t>(draw, FFieldScenePS::Declaration(), "StaticPolygons"), 7u);
        const Gpu::FFloat2 scale = Value<Gpu::FFloat2>(draw, FFieldSceneVS::Declaration(), "ProjectionScale");
        EXPECT_FLOAT_EQ(scale.X, 1.6f);
        EXPECT_FLOAT_EQ(scale.Y, 256.0f / 112.0f);
    }
    const std::vector<Gpu::FRecordedDraw> resolve = DrawsOf("FFieldSceneResolvePS");
    ASSERT_EQ(resolve.size(), 1u);
    EXPECT_EQ(resolve[0].Targets, std::vector<std::string>{"SceneOutput"});
    EXPECT_EQ(resolve[0].Viewport, (FIntRect{{40, 30}, {360, 254}}));
    EXPECT_TRUE(Binds(resolve[0], "FieldSceneColor"));
    // The resolve needs the origin to get from a pixel of the output to one of the scene: output
    // pixel (40, 30) is scene pixel (0, 0).
    const Gpu::FInt2 origin =
        Value<Gpu::FInt2>(resolve[0], FFieldSceneResolvePS::Declaration(), "AreaOrigin");
    EXPECT_EQ(origin.X, 40);
    EXPECT_EQ(origin.Y, 30);
    EXPECT_EQ(Value<std::int32_t>(resolve[0], FFieldSceneResolvePS::Declaration(), "Factor"), 1);

    // The static buffers are kept: the next frame uploads only its own arrays.
    Run(built.Frame, {400, 300}, {40, 30, 360, 254});
    // Seven buffers less the static corners and the static polygons. Colours, objects and Order
    // are uploaded again, as they belong to the frame.
    EXPECT_EQ(CallsOf("create buffer").size(), 5u);
    for (const std::string& call : CallsOf("create buffer"))
        EXPECT_FALSE(call.starts_with("FieldSceneCorners") || call.starts_with("FieldScenePolygons")) << call;
    EXPECT_EQ(DrawsOf("FFieldScenePS").size(), 5u);

    // They go on the render thread when the static arrays go.
    const std::size_t before = Test.Recording->Calls().size();
    Scene.reset();
    const std::vector<Gpu::FRecordedCall> after = Test.Recording->Calls();
    // The release command and one destroyed buffer for each of the two kept ones. Being an ASSERT,
    // it also keeps the indexing below within the vector.
    ASSERT_EQ(after.size(), before + 3);
    EXPECT_EQ(after[before].Kind + " " + after[before].Name,
              std::string("command ") + ReleaseFieldSceneBuffersCommand);
    EXPECT_EQ(after[before + 1].Kind, "destroy buffer");
    EXPECT_EQ(after[before + 2].Kind, "destroy buffer");
}

TEST_F(FieldScenePassStructure, AntiAliasingSizesTargetsAndResolves)
{
    FSceneBuilder built = BlendScene(0);
    *Scene = built.Static;

    built.Frame.AntiAliasing = FieldAntiAliasing::Supersampling;
    Run(built.Frame, {1000, 500}, {0, 0, 1000, 500});
    EXPECT_EQ(CallsOf("create texture"),
              (std::vector<std::string>{"SceneOutput: 1000 x 500 R8G8B8A8 with data",
                                        "FieldSceneColor: 2000 x 1000 R8G8B8A8",
                                        "FieldSceneDepth: 2000 x 1000 DepthStencil"}));
    for (const Gpu::FRecordedDraw& draw : DrawsOf("FFieldScenePS"))
    {
        EXPECT_EQ(draw.Viewport, (FIntRect{{0, 0}, {2000, 1000}}));
        const Gpu::FFloat2 scale = Value<Gpu::FFloat2>(draw, FFieldSceneVS::Declaration(), "ProjectionScale");
        // Doubling both sides leaves the scale as it was, since only their ratio enters: 256 x
        // 1,000 / (112 x 2,000) equals 256 x 500 / (112 x 1,000). Supersampling must not change
        // what the scene shows.
        EXPECT_FLOAT_EQ(scale.X, 256.0f * 1000.0f / (112.0f * 2000.0f));
    }
    const std::vector<Gpu::FRecordedDraw> resolve = DrawsOf("FFieldSceneResolvePS");
    ASSERT_EQ(resolve.size(), 1u);
    EXPECT_EQ(resolve[0].Viewport, (FIntRect{{0, 0}, {1000, 500}}));
    // How many scene pixels each output pixel covers in either direction, so four are averaged for
    // one.
    EXPECT_EQ(Value<std::int32_t>(resolve[0], FFieldSceneResolvePS::Declaration(), "Factor"), 2);

    built.Frame.AntiAliasing = FieldAntiAliasing::Msaa;
    Run(built.Frame, {320, 224}, {0, 0, 320, 224});
    // The multisampled colour is first resolved into a texture of one sample, and the last pass
    // reads that texture, not the multisampled one. The depth needs as many samples as the colour
    // it is used with.
    EXPECT_EQ(CallsOf("create texture"),
              (std::vector<std::string>{"SceneOutput: 320 x 224 R8G8B8A8 with data",
                                        "FieldSceneColor: 320 x 224 R8G8B8A8 4 samples",
                                        "FieldSceneDepth: 320 x 224 DepthStencil 4 samples",
                                        "FieldSceneResolved: 320 x 224 R8G8B8A8"}));
    EXPECT_EQ(CallsOf("resolve texture"), std::vector<std::string>{"FieldSceneResolved: FieldSceneColor"});
    for (const Gpu::FRecordedDraw& draw : DrawsOf("FFieldScenePS"))
        EXPECT_EQ(draw.PixelShader, "FFieldScenePS#1") << "the multisampled permutation";
    ASSERT_EQ(DrawsOf("FFieldSceneResolvePS").size(), 1u);
    EXPECT_TRUE(Binds(DrawsOf("FFieldSceneResolvePS")[0], "FieldSceneResolved"));

    // A rectangle partly off the output keeps its place; only what lies on the output is written.
    built.Frame.AntiAliasing = FieldAntiAliasing::None;
    Run(built.Frame, {200, 100}, {-20, 50, 300, 274});
    EXPECT_EQ(DrawsOf("FFieldScenePS")[0].Viewport, (FIntRect{{0, 0}, {320, 224}}));
    ASSERT_EQ(DrawsOf("FFieldSceneResolvePS").size(), 1u);
    // Columns -20 to 300 and rows 50 to 274 cut to the 200 x 100 output. The origin below stays at
    // -20, so output column 0 shows scene column 20 and the picture is cropped, not shifted or
    // squeezed.
    EXPECT_EQ(DrawsOf("FFieldSceneResolvePS")[0].Viewport, (FIntRect{{0, 50}, {200, 100}}));
    EXPECT_EQ(Value<Gpu::FInt2>(DrawsOf("FFieldSceneResolvePS")[0], FFieldSceneResolvePS::Declaration(),
                                "AreaOrigin")
                  .X,
              -20);

    // No width, no height, or nothing on the output: nothing at all.
    for (const std::array<std::int32_t, 4> empty :
         {std::array<std::int32_t, 4>{10, 10, 10, 50}, {10, 10, 50, 9}, {300, 0, 400, 50}})
    {
        // The three rectangles are 0 wide, -1 high, and wholly to the right of the 200 columns of
        // the output. No graph pass may be added for them.
        Run(built.Frame, {200, 100}, empty);
        EXPECT_TRUE(PassNames.empty())
            << empty[0] << ", " << empty[1] << ", " << empty[2] << ", " << empty[3];
    }
}

TEST_F(FieldScenePassStructure, EachDrawCarriesItsSubPassStatesAndValues)
{
    FSceneBuilder built;
    const std::int32_t object = built.Object(0, 0, 256);
    // Four static quads make 24 Order entries, the end that the passes below are measured against.
    // No dynamic quad is added, which leaves the frame's own corner and polygon arrays empty.
    for (int i = 0; i < 4; ++i)
        built.Add({object, At256(0, 0, 8, 8), {}, Untextured(), Flat(1, 2, 3)}, true);
    built.Finish();
    built.Frame.DepthSorted = true;
    // A floor is given so that variant 9 becomes the pair of sub-passes with shadow heights.
    built.Frame.FloorUp = {0.0f, -1.0f, 0.0f};
    built.Frame.SceneryFilter = FieldFilter::Bilinear;
    built.Frame.SpriteFilter = FieldFilter::Upscaled;             // no upscaled copies: crisp
    built.Pass(0, 6, FieldDrawKind::SemiTransparent, 3, 4, 0, 1); // 0: two sub-passes, a quarter added
    built.Pass(6, 12, FieldDrawKind::SemiUntextured, 0, 9, 2);    // 1: the shadow pair, mixed evenly
    built.Pass(12, 19, FieldDrawKind::Opaque, 0, 1, 2);           // 2: 7 entries: two whole triangles
    built.Pass(20, 40, FieldDrawKind::OpaqueTexels, 2, 7, 1);     // 3: past Order from 24: cut to 4 entries
    built.Pass(24, 30, FieldDrawKind::Opaque);                    // 4: outside Order: left out
    built.Pass(0, 2, FieldDrawKind::Opaque);                      // 5: no whole triangle: left out
    *Scene = built.Static;
    Run(built.Frame, {320, 224}, {0, 0, 320, 224});

    struct FExpected
    {
        EState State;
        std::uint32_t Reference;
        std::uint32_t First;
        std::uint32_t Count;
        Gpu::FBlendState Blend;
        // Together with Alpha this carries the mode's weight. Mode 3 adds a quarter by scaling the
        // colour by 0.25 with a plain sum; mode 0 mixes evenly by an alpha of 0.5 with the source
        // alpha factors.
        float Scale;
        float Alpha;
        float Margin;
        std::uint32_t Slope;
        Gpu::FFloat2 Heights;
        std::uint32_t Kind;
    };
    Gpu::FBlendState sum;
    sum.Enabled = true;
    sum.ColourDestination = Gpu::EBlendFactor::One;
    sum.WriteMask = Gpu::ColourWriteRgb;
    Gpu::FBlendState mix = sum;
    mix.ColourSource = Gpu::EBlendFactor::SourceAlpha;
    mix.ColourDestination = Gpu::EBlendFactor::InverseSourceAlpha;
    Gpu::FBlendState none;
    none.WriteMask = 0;
    Gpu::FBlendState replace;
    replace.WriteMask = Gpu::ColourWriteRgb;
    // Six draws from the four passes that survive: the first two passes split in two. Slope is 1
    // in the rows of the passes in group 2. Pass 2 keeps 6 of its 7 entries, and pass 3 is cut
    // from 20 to 4 entries and then to one triangle of 3. As opaque texels, pass 3 replaces the
    // colour although its mode is 2.
    const FExpected expected[] = {
        {W5, 0, 0, 6, sum, 0.25f, 1.0f, 0.0f, 0, {}, 2},
        {N5w, 0, 0, 6, sum, 0.25f, 1.0f, 0.0f, 0, {}, 2},
        {Q5, 0, 6, 6, mix, 1.0f, 0.5f, 0.0f, 1, {64, 256}, 3},
        {Q5, 4, 6, 6, mix, 1.0f, 0.5f, 0.0f, 1, {16, 16}, 3},
        {D1, 0, 12, 6, none, 1.0f, 1.0f, -4.0f, 1, {}, 0},
        {N5, 0, 20, 3, replace, 1.0f, 1.0f, -16.0f, 0, {}, 1},
    };
    const std::vector<Gpu::FRecordedDraw> draws = DrawsOf("FFieldScenePS");
    ASSERT_EQ(draws.size(), std::size(expected));
    for (std::size_t i = 0; i < draws.size(); ++i)
    {
        const Gpu::FRecordedDraw& draw = draws[i];
        const FExpected& e = expected[i];
        const std::string where = "draw " + std::to_string(i);
        EXPECT_EQ(draw.DepthStencil, State(e.State)) << where;
        EXPECT_EQ(draw.StencilReference, e.Reference) << where;
        EXPECT_EQ(draw.Blend, e.Blend) << where;
        // The sum is compared, so it does not matter whether a draw carries its start in the bound
        // range or in its first vertex. The shader is told the same start separately, which the
        // FirstVertex check below covers.
        EXPECT_EQ(draw.RangeBase + draw.FirstVertex, e.First) << where;
        EXPECT_EQ(draw.VertexCount, e.Count) << where;
        EXPECT_EQ(Value<std::uint32_t>(draw, FFieldSceneVS::Declaration(), "FirstVertex"), e.First) << where;
        EXPECT_EQ(Value<float>(draw, FFieldScenePS::Declaration(), "ColorScale"), e.Scale) << where;
        EXPECT_EQ(Value<float>(draw, FFieldScenePS::Declaration(), "OutputAlpha"), e.Alpha) << where;
        EXPECT_EQ(Value<float>(draw, FFieldSceneVS::Declaration(), "EntryMargin"), e.Margin) << where;
        EXPECT_EQ(Value<std::uint32_t>(draw, FFieldSceneVS::Declaration(), "SlopeMargin"), e.Slope) << where;
        const Gpu::FFloat2 heights = Value<Gpu::FFloat2>(draw, FFieldSceneVS::Declaration(), "ShadowHeights");
        EXPECT_EQ(heights.X, e.Heights.X) << where;
        EXPECT_EQ(heights.Y, e.Heights.Y) << where;
        EXPECT_EQ(Value<Gpu::FFloat3>(draw, FFieldSceneVS::Declaration(), "FloorUp").Y, -1.0f) << where;
        EXPECT_EQ(Value<std::uint32_t>(draw, FFieldScenePS::Declaration(), "DrawPass"), e.Kind) << where;
        EXPECT_EQ(Value<std::uint32_t>(draw, FFieldScenePS::Declaration(), "Filter"), 2u) << where;
        EXPECT_EQ(Value<std::uint32_t>(draw, FFieldScenePS::Declaration(), "SpriteFilter"), 1u)
            << where << ": upscaled without the upscaled copies is crisp";
        EXPECT_EQ(Value<std::uint32_t>(draw, FFieldScenePS::Declaration(), "ReplacementCount"), 0u) << where;
        EXPECT_TRUE(Binds(draw, "PlayStationVram")) << where << ", also in place of the upscaled copies";
        EXPECT_EQ(draw.Targets, std::vector<std::string>{"FieldSceneColor"}) << where;
    }
    // Empty arrays still get a buffer to bind: one corner of 32 bytes and one polygon of 16.
    for (const char* empty :
         {"FieldSceneDynamicCorners: 32 bytes with data", "FieldSceneDynamicPolygons: 16 bytes with data"})
        EXPECT_EQ(std::ranges::count(CallsOf("create buffer"), std::string(empty)), 1)
            << "an empty array as one element: " << empty;
    // One clear for each target although there are six draws. A second depth clear would throw
    // away the marks and depths that later passes test against.
    EXPECT_EQ(CallsOf("clear texture"), (std::vector<std::string>{"FieldSceneColor", "FieldSceneDepth"}))
        << "the colour cleared to the background and the depth to 0 once, before the draws";
}

TEST_F(FieldScenePassStructure, UpscaledCopiesAreBroughtUpToDateOnceAWaveSplitsTheScene)
{
    SetVramUpscaling(*Vram, true);
    FVram vram;
    FillSceneVram(vram);
    FollowVram(*Vram, vram); // another image: a whole snapshot, with the edge flags
    FSceneBuilder built = BlendScene(2);
    *Scene = built.Static;
    built.Frame.SceneryFilter = FieldFilter::Upscaled;
    built.Frame.HasWave = true;
    // Passes 0 and 1 are drawn into a picture of their own, which the wave then distorts; the
    // remaining three passes go on top of the result.
    built.Frame.WaveBeforePasses = 2;
    built.Frame.AntiAliasing = FieldAntiAliasing::Msaa;
    Run(built.Frame, {320, 224}, {0, 0, 320, 224});

    std::size_t upscales = 0;
    for (const std::string& name : PassNames)
        upscales += name == "VramUpscaleTexels" ? 1 : 0;
    EXPECT_GE(upscales, 2u) << "4-bit and 8-bit pages";
    const std::vector<Gpu::FRecordedDraw> draws = DrawsOf("FFieldScenePS");
    ASSERT_FALSE(draws.empty());
    std::size_t beforeWave = 0;
    for (const Gpu::FRecordedDraw& draw : draws)
    {
        EXPECT_TRUE(Binds(draw, "VramUpscaledTexels"));
        EXPECT_EQ(Value<std::uint32_t>(draw, FFieldScenePS::Declaration(), "Filter"), 3u);
        beforeWave += draw.Targets == std::vector<std::string>{"FieldSceneBeforeWave"} ? 1 : 0;
    }
    EXPECT_EQ(beforeWave, 2u) << "the two depth-sorted passes before the wave: one sub-pass each";
    EXPECT_EQ(draws.back().Targets, std::vector<std::string>{"FieldSceneColor"});
    // Each half of the scene is multisampled and is resolved by itself: the first because the wave
    // reads it as a texture of one sample, the second for the output.
    EXPECT_EQ(CallsOf("resolve texture"), (std::vector<std::string>{"FieldSceneWaved: FieldSceneBeforeWave",
                                                                    "FieldSceneResolved: FieldSceneColor"}));
    // Every upscale pass comes before the first scene draw: the copies are requested once.
    const auto firstDraw = std::find(PassNames.begin(), PassNames.end(), "FieldSceneDraw");
    // The search starts at the first scene draw, so an upscale found there would come too late or
    // twice. If there were no scene draw it would pass without checking anything; the count of two
    // on the next line rules that out.
    EXPECT_EQ(std::find(firstDraw, PassNames.end(), "VramUpscaleTexels"), PassNames.end());
    EXPECT_EQ(std::count(PassNames.begin(), PassNames.end(), "FieldSceneDraw"), 2);
}

TEST_F(FieldScenePassStructure, LayerPassesDrawStraightOntoTheTarget)
{
    FSceneBuilder built = BlendScene(3);
    *Scene = built.Static;
    // These two settings act on the ordinary scene passes and are set here to show that a layer
    // ignores them: its target stays at one sample and its viewport is the rectangle itself.
    built.Frame.AntiAliasing = FieldAntiAliasing::Supersampling; // not for layers
    built.Frame.Partial = true;
    built.Frame.DrawArea = {0, 8, 320, 216}; // no scissor for layers either
    Run(built.Frame, {400, 300}, {50, 40, 370, 264}, true);
    EXPECT_EQ(PassNames, std::vector<std::string>{"FieldSceneDraw"});
    // The depth target has the size of the whole output, 400 x 300, and not that of the 320 x 224
    // rectangle, since it is used together with the output as the colour target.
    EXPECT_EQ(CallsOf("create texture"),
              (std::vector<std::string>{"SceneOutput: 400 x 300 R8G8B8A8 with data",
                                        "FieldSceneDepth: 400 x 300 DepthStencil"}));
    EXPECT_EQ(CallsOf("clear texture"), std::vector<std::string>{"FieldSceneDepth"})
        << "the target is loaded";
    EXPECT_TRUE(CallsOf("resolve texture").empty());
    const std::vector<Gpu::FRecordedDraw> draws = DrawsOf("FFieldScenePS");
    ASSERT_FALSE(draws.empty());
    for (const Gpu::FRecordedDraw& draw : draws)
    {
        EXPECT_EQ(draw.Targets, std::vector<std::string>{"SceneOutput"});
        EXPECT_EQ(draw.Viewport, (FIntRect{{50, 40}, {370, 264}}));
        EXPECT_FALSE(draw.ScissorEnabled);
    }

    // With nothing to draw, neither a pass nor an upload is recorded and the target stays as it
    // was.
    built.Frame.DrawPasses.clear();
    Run(built.Frame, {400, 300}, {50, 40, 370, 264}, true);
    EXPECT_TRUE(PassNames.empty()) << "a frame without draw passes";
    EXPECT_TRUE(CallsOf("create buffer").empty());
}

TEST_F(FieldScenePassStructure, WithoutAVideoMemoryQueueTheStaticArraysGoWithEachFrame)
{
    FSceneBuilder built = BlendScene(1);
    *Scene = built.Static;
    for (int frame = 0; frame < 2; ++frame)
    {
        const std::size_t calls = Test.Recording->Calls().size();
        DrawOnQueue(*Test.Queue, Support::MakeFilledPicture(320, 224, {0, 0, 0, 255}),
                    [&](Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* output) {
                        // Calls the scene passes directly because Run hands over the fixture's
                        // video memory, and this case is about a frame that has none.
                        AddFieldScenePasses(graph, *Scene, {}, built.Frame, output, {0, 0, 320, 224});
                    });
        std::size_t statics = 0;
        const std::vector<Gpu::FRecordedCall> all = Test.Recording->Calls();
        for (std::size_t i = calls; i < all.size(); ++i)
            statics += all[i].Kind == "create buffer" && all[i].Name == "FieldSceneCorners" ? 1 : 0;
        // One upload in either frame: nothing is kept from the first, and the arrays are not sent
        // twice within one.
        EXPECT_EQ(statics, 1u) << "frame " << frame;
    }
    EXPECT_EQ(Scene->GpuBuffers, nullptr) << "no holder without a queue to let it go on";
}

// ---------------------------------------------------------------------------------------------------------
// What the GPU draws.

constexpr FRgbaColour OutputFill{250, 0, 250, 255};

class FieldScenePassOnGpu : public testing::Test
{
  protected:
    // All tests of the suite share one GL queue, which lives outside the suite; the fixture only
    // keeps a pointer to it and does not delete it.
    static void SetUpTestSuite() { Started = &RenderingTest::ModuleShaderGlQueue(); }

    // The scene on the GPU into `rectangle` of an output of `size` (filled with OutputFill), and what it
    // read as video memory.
    static FRgbaImage Draw(const FSceneBuilder& scene, const FVram& vram, Gpu::FIntPoint size,
                           const std::array<std::int32_t, 4>& rectangle, bool layer = false,
                           std::vector<std::string>* names = nullptr, bool upscaling = false)
    {
        // A new texture for every draw, so no texels or upscaled copies from an earlier picture
        // can carry over, and upscaling is switched before the image is followed.
        std::shared_ptr<FVramTexture> texture = MakeVramTexture(*Started->Queue);
        SetVramUpscaling(*texture, upscaling);
        FollowVram(*texture, vram);
        // The output starts in a colour that differs from the scene's background, so pixels that
        // the passes leave alone can be told from pixels cleared to the background.
        Support::FDrawnPicture drawn = DrawOnQueue(
            *Started->Queue, Support::MakeFilledPicture(size.X, size.Y, OutputFill),
            [&](Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* output)
            {
                if (layer)
                    AddFieldSceneLayerPasses(graph, scene.Static, {texture.get()}, scene.Frame, output,
                                             rectangle);
                else
                    AddFieldScenePasses(graph, scene.Static, {texture.get()}, scene.Frame, output, rectangle);
            });
        EXPECT_FALSE(texture->FirstFault) << texture->FirstFault->What();
        if (names)
            *names = std::move(drawn.PassNames);
        // A member of a local object is not moved by a plain return, so without the move the whole
        // picture would be copied.
        return std::move(drawn.Picture);
    }

    static Support::FTestQueue* Started;
};
Support::FTestQueue* FieldScenePassOnGpu::Started = nullptr;

constexpr Gpu::FIntPoint ConsoleSize{320, 224};
constexpr std::array<std::int32_t, 4> ConsoleRect{0, 0, 320, 224};

TEST_F(FieldScenePassOnGpu, OpaqueAndEveryBlendModeWithDepthMatchTheReference)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    FVram vram;
    FillSceneVram(vram);
    for (std::uint8_t mode = 0; mode < 4; ++mode)
    {
        const FSceneBuilder scene = BlendScene(mode);
        const FRgbaImage gpu = Draw(scene, vram, ConsoleSize, ConsoleRect);
        const FRgbaImage reference =
            Support::DrawFieldSceneReference(scene.Static, scene.Frame, &vram, ConsoleSize);
        ExpectSamePicture(gpu, reference, "field-scene-mode-" + std::to_string(mode));

        // Worked out by hand: the far wall (40, 80, 120) under the untextured quad (60, 120, 200).
        const FRgbaColour blended[4] = {
            {50, 100, 160, 255}, {100, 200, 255, 255}, {0, 0, 0, 255}, {55, 110, 170, 255}};
        // The pixel lies in the blended quad, left of the near one. Mode 0 halves the sum: (40 +
        // 60) / 2 = 50. Mode 1 adds and stops at 255: 120 + 200. Mode 2 subtracts and stops at 0:
        // 40 - 60. Mode 3 adds a quarter: 40 + 15 = 55, 80 + 30 = 110, 120 + 50 = 170. Alpha stays
        // 255 because blending writes only red, green and blue.
        EXPECT_EQ(PixelAt(gpu, 250, 130), blended[mode]) << "mode " << int(mode);
        EXPECT_EQ(PixelAt(gpu, 270, 170), (FRgbaColour{200, 30, 30, 255}))
            << "the near quad hides the blended one behind it";
        EXPECT_EQ(PixelAt(gpu, 190, 140), (FRgbaColour{20, 220, 60, 255})) << "and the sprite behind it";
        // The 4-bit quad's texel (20, 22) is transparent: the far textured quad's texel (4, 6) shows there.
        const FRgbaColour behind = ConsoleColourToRgba(DirectColour(4, 6));
        // Pixel (56, 60) is 40 and 44 pixels into the 4-bit quad, at two pixels a texel. The far
        // quad begins at 48, so the same pixel is (56 - 48) / 2 = 4 and (60 - 48) / 2 = 6 there.
        EXPECT_EQ(PixelAt(gpu, 16 + 40, 16 + 44), (FRgbaColour{behind.R, behind.G, behind.B, 255}));
        const FRgbaColour open = ConsoleColourToRgba(DirectColour(26, 26));
        EXPECT_EQ(PixelAt(gpu, 100, 100), (FRgbaColour{open.R, open.G, open.B, 255}))
            << "the far textured quad where nothing is in front";
        EXPECT_EQ(PixelAt(gpu, 0, 0), (FRgbaColour{40, 80, 120, 255}));
    }
}

// Stencil marks: a sprite drawn into depth (128 units nearer than it is) and stencil only; then a wall,
// a pillar and a box drawn without a depth test where the mark is absent and with one where it is present:
// there only the box, nearer than the mark, shows.
TEST_F(FieldScenePassOnGpu, StencilMarksAndDepthMarginsMatchTheReference)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    FVram vram;
    FillSceneVram(vram);
    FSceneBuilder scene;
    scene.Frame.DepthSorted = true;
    const std::int32_t middle = scene.Object(0, 0, 256);
    const std::int32_t behind = scene.Object(0, 0, 320); // 0.8 pixels a unit
    const std::int32_t near = scene.Object(0, 0, 160);   // 1.6
    const std::int32_t nearer = scene.Object(0, 0, 64);  // 4
    const std::uint32_t wall = scene.Add(
        {behind, {-150, -100, 150, 100}, {}, Untextured(), Flat(100, 60, 20)}, true);    // 40-280, 32-192
    scene.Add({near, {-25, -40, -15, 20}, {}, Untextured(), Flat(30, 30, 200)}, true);   // 120-136, 48-144
    scene.Add({nearer, {-15, -10, -11, 2}, {}, Untextured(), Flat(220, 220, 20)}, true); // 100-116, 72-120
    const std::uint32_t sprite = scene.Add(
        {middle, At256(96, 64, 160, 128), {0, 0, 32, 32}, Textured(Page4, Clut4, Raw, {0, 0, 31, 31}), {}},
        false);
    const std::uint32_t end = static_cast<std::uint32_t>(scene.Frame.Order.size());
    // In group 0 this variant has a margin of -128, so the sprite at 256 writes the depth of 128.
    // That puts the mark between the pillar at 160 and the box at 64, which is what the checks at
    // the end tell apart.
    scene.Pass(sprite, end, FieldDrawKind::Opaque, 0, 1, 0);  // A1: depth and stencil bit 1, no colour
    // T1 neither tests nor writes depth, so outside the mark the wall, the pillar and the box
    // simply cover each other in the order they were added. Inside the mark N1 compares them with
    // the sprite's stored depth. The mark has to be drawn before this pass.
    scene.Pass(wall, sprite, FieldDrawKind::Opaque, 0, 5, 0); // T1 where unmarked, then N1 where marked
    scene.Finish();
    const FRgbaImage gpu = Draw(scene, vram, ConsoleSize, ConsoleRect);
    const FRgbaImage reference =
        Support::DrawFieldSceneReference(scene.Static, scene.Frame, &vram, ConsoleSize);
    ExpectSamePicture(gpu, reference, "field-scene-stencil");
    const FRgbaColour background{10, 20, 30, 255};
    EXPECT_EQ(PixelAt(gpu, 50, 40), (FRgbaColour{100, 60, 20, 255})) << "the wall where nothing is marked";
    EXPECT_EQ(PixelAt(gpu, 0, 0), background);
    EXPECT_EQ(PixelAt(gpu, 96, 64), (FRgbaColour{100, 60, 20, 255}))
        << "the sprite's texel (0, 0) is transparent and leaves no mark";
    // Column 98 is one texel further, at two pixels a texel, and that texel is drawn. The mark
    // pass wrote no colour, so the background is left there.
    EXPECT_EQ(PixelAt(gpu, 98, 64), background) << "the wall behind the mark fails its depth test";
    EXPECT_EQ(PixelAt(gpu, 125, 50), (FRgbaColour{30, 30, 200, 255})) << "the pillar above the sprite";
    EXPECT_EQ(PixelAt(gpu, 125, 80), background) << "nearer than the sprite, but not than its mark";
    EXPECT_EQ(PixelAt(gpu, 104, 80), (FRgbaColour{220, 220, 20, 255})) << "the box is nearer than the mark";
}

TEST_F(FieldScenePassOnGpu, TheWaveWithNothingBeforeItDrawsTheBackgroundAndThenEveryPass)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    // The field picture pass draws the wave; until it adds a pass there is no wave to check.
    bool pictureDraws = false;
    Started->Queue->Enqueue("ProbeFieldPicture",
                            [&](Gpu::FRhiCommandList& list)
                            {
                                // This graph only collects the pass's name; the lambda does not
                                // execute it, so the small textures and zeroed vertices are never
                                // looked at.
                                Gpu::FRenderGraphBuilder graph(list);
                                const FFieldPictureVertex vertices[3] = {};
                                FFieldPictureDraw draw;
                                draw.Vertices = vertices;
                                draw.VertexCount = 3;
                                Gpu::FGpuTextureDesc desc = Support::PictureDesc("SceneOutput");
                                desc.Extent = {4, 4};
                                AddFieldPictureDraw(graph, graph.CreateTexture(desc),
                                                    graph.CreateTexture(desc), draw);
                                pictureDraws = !graph.PassNames().empty();
                            });
    if (!pictureDraws)
        GTEST_SKIP() << "the field picture pass (AddFieldPictureDraw) adds no pass yet";
    FVram vram;
    FillSceneVram(vram);
    FSceneBuilder scene = BlendScene(1);
    scene.Frame.HasWave = true;
    // No pass comes before the wave, so the picture it distorts is the bare background. That
    // picture must still be cleared, or the wave would spread undefined pixels.
    scene.Frame.WaveBeforePasses = 0;
    // 14 rows of 20 cells of 16 pixels cover the 320 x 224 picture exactly, 280 cells with 6
    // vertices each.
    for (std::int32_t row = 0; row < 14; ++row)
        for (std::int32_t column = 0; column < 20; ++column)
        {
            // Every cell shows the picture 5 columns and 3 rows on.
            const float x0 = column * 16.0f, y0 = row * 16.0f;
            const FFieldWaveVertex corners[4] = {{x0, y0, x0 + 5, y0 + 3},
                                                 {x0 + 16, y0, x0 + 21, y0 + 3},
                                                 {x0, y0 + 16, x0 + 5, y0 + 19},
                                                 {x0 + 16, y0 + 16, x0 + 21, y0 + 19}};
            for (const std::uint32_t c : FieldQuadCorners)
                scene.Frame.WaveGrid.push_back(corners[c]);
        }
    std::vector<std::string> names;
    const FRgbaImage gpu = Draw(scene, vram, ConsoleSize, ConsoleRect, false, &names);
    ExpectSamePicture(gpu, Support::DrawFieldSceneReference(scene.Static, scene.Frame, &vram, ConsoleSize),
                      "field-scene-wave-first");
    // One draw pass that only clears to the background and one with all of the scene's passes.
    EXPECT_EQ(std::count(names.begin(), names.end(), "FieldSceneDraw"), 2);
}

TEST_F(FieldScenePassOnGpu, ARectangleOfTheOutputAndALayerOnATarget)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    FVram vram;
    FillSceneVram(vram);
    FSceneBuilder scene = BlendScene(3);
    scene.Frame.Partial = true;
    scene.Frame.DrawArea = {8, 16, 312, 200};
    const Gpu::FIntPoint size{400, 300};
    const FRgbaImage placed = Draw(scene, vram, size, {50, 40, 370, 264});
    FRgbaImage expected = Support::MakeFilledPicture(size.X, size.Y, OutputFill);
    const FRgbaImage reference =
        Support::DrawFieldSceneReference(scene.Static, scene.Frame, &vram, ConsoleSize);
    // Copies the reference row by row to its place on the output. Row 0 starts at pixel 40 x 400 +
    // 50 = 16,050, byte 64,200; the surroundings keep the fill, so a write outside the rectangle
    // would show as a difference.
    for (std::int32_t y = 0; y < 224; ++y)
        std::memcpy(expected.Pixels.data() + ((std::size_t(y) + 40) * 400 + 50) * 4,
                    reference.Pixels.data() + std::size_t(y) * 320 * 4, 320 * 4);
    ExpectSamePicture(placed, expected, "field-scene-placed");
    // This is column 4 and row 100 of the scene, left of the draw area that begins at column 8,
    // but inside the rectangle, which is cleared as a whole.
    EXPECT_EQ(PixelAt(placed, 50 + 4, 40 + 100), (FRgbaColour{10, 20, 30, 255}))
        << "outside the draw area: the background";

    // A layer: straight onto the output, loaded, without the scissor.
    const FRgbaImage layered = Draw(scene, vram, size, {50, 40, 370, 264}, true);
    FRgbaImage layerReference = Support::MakeFilledPicture(size.X, size.Y, OutputFill);
    // Drawn over the filled picture and not into a cleared one, because a layer keeps what its
    // target already holds.
    Support::DrawFieldSceneReferencePass(layerReference, scene.Static, scene.Frame, &vram,
                                         {{{50, 40}, {370, 264}}, std::nullopt, 0, 0xFFFFFFFFu});
    ExpectSamePicture(layered, layerReference, "field-scene-layer");
}

TEST_F(FieldScenePassOnGpu, TheWideViewStretchesTheListedObjects)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    FVram vram;
    FillSceneVram(vram);
    FSceneBuilder scene;
    const std::int32_t object = scene.Object(10, 0, 256);
    const std::int32_t anchored = scene.Object(-20, 0, 256);
    scene.Add({object, {-40, -20, 40, 20}, {}, Untextured(), Flat(200, 100, 50)}, true);
    scene.Add({anchored, {-4, 30, 4, 40}, {}, Untextured(), Flat(50, 100, 200)}, false);
    scene.Pass(0, 12, FieldDrawKind::Opaque);
    scene.Finish();
    scene.Frame.WideViewActive = true;
    scene.Frame.StretchedObjects = {object};
    scene.Frame.ObjectAnchors = {-1, object};
    // Both arrays need one entry for each of the four dynamic corners, or the whole wide view
    // would be refused. With the flags at 0 the object moves as a whole and no corner moves by
    // itself.
    scene.Frame.CornerAnchors.assign(4, {0, 0, 0});
    scene.Frame.CornerHasAnchor.assign(4, 0);
    // 448 x 224 (2 : 1): the factor 1.4, a view unit a pixel, the 7 : 3 band wider than the scene.
    const Gpu::FIntPoint size{448, 224};
    const FRgbaImage gpu = Draw(scene, vram, size, {0, 0, 448, 224});
    ExpectSamePicture(gpu, Support::DrawFieldSceneReference(scene.Static, scene.Frame, &vram, size),
                      "field-scene-wide");
    // The stretched quad: 1.4 x (-40 .. 40) + 14 from the middle, columns 182 to 294.
    const FRgbaColour orange{200, 100, 50, 255};
    const FRgbaColour background{10, 20, 30, 255};
    EXPECT_EQ(PixelAt(gpu, 183, 112), orange);
    EXPECT_EQ(PixelAt(gpu, 293, 112), orange);
    EXPECT_EQ(PixelAt(gpu, 181, 112), background);
    EXPECT_EQ(PixelAt(gpu, 295, 112), background);
    // The anchored object moves by 0.4 x 10 and keeps its width: columns 204 to 212.
    EXPECT_EQ(PixelAt(gpu, 205, 147), (FRgbaColour{50, 100, 200, 255}));
    EXPECT_EQ(PixelAt(gpu, 203, 147), background);
}

// A scene whose edges and texels lie on the pixel grid at one and at two samples a pixel, but for a turned
// flat quad: the multisampled and supersampled scenes smooth only its edges.
FSceneBuilder TurnedScene()
{
    // The quads are drawn without depth sorting, so the wall is added first and the turned quad
    // last. The wall covers the full picture, which keeps its own edges out of the comparison.
    FSceneBuilder scene;
    const std::int32_t middle = scene.Object(0, 0, 256);
    const std::int32_t far = scene.Object(0, 0, 512);
    // The number of the object about to be added, read before its rows go in. Object cannot be
    // used here, as it makes objects without rotation.
    const std::int32_t turned = static_cast<std::int32_t>(scene.Frame.Objects.size() / 3);
    // A rotation by 0.8 and 0.6, whose squares add up to 1, so the quad keeps its size. At z 200 a
    // unit is 256 / 200 = 1.28 pixels, which puts its middle at column 160 + 40 x 1.28 = 211.2 and
    // row 112 + 20 x 1.28 = 137.6.
    scene.Frame.Objects.push_back({0.8f, -0.6f, 0.0f, 40.0f});
    scene.Frame.Objects.push_back({0.6f, 0.8f, 0.0f, 20.0f});
    scene.Frame.Objects.push_back({0.0f, 0.0f, 1.0f, 200.0f});
    const std::uint32_t first =
        scene.Add({far, At512(0, 0, 320, 224), {}, Untextured(), Flat(40, 80, 120)}, true);
    scene.Add({middle,
               At256(16, 16, 80, 80),
               {0, 0, 32, 32},
               Textured(Page4, Clut4, 0, {0, 0, 31, 31}),
               Flat(128, 96, 200)},
              true);
    scene.Add(
        {middle, At256(176, 96, 240, 160), {0, 0, 32, 32}, Textured(Page8, Clut8, Raw, {0, 0, 31, 31}), {}},
        true);
    const std::uint32_t blended =
        scene.Add({turned, {-30, -30, 30, 30}, {}, Untextured(), Flat(200, 40, 90)}, false);
    scene.Pass(first, blended, FieldDrawKind::Opaque);
    scene.Pass(blended, blended + 6, FieldDrawKind::SemiUntextured, 1);
    scene.Finish();
    return scene;
}

TEST_F(FieldScenePassOnGpu, MultisampledAndSupersampledScenesStayCloseToTheSingleSample)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    const auto compare = Support::FindCompare();
    if (!compare)
        GTEST_SKIP() << "ImageMagick's compare is not installed (imagemagick)";
    FVram vram;
    FillSceneVram(vram);
    const FSceneBuilder scene = TurnedScene();
    const FRgbaImage reference =
        Support::DrawFieldSceneReference(scene.Static, scene.Frame, &vram, ConsoleSize);
    for (const std::uint8_t antiAliasing : {FieldAntiAliasing::Msaa, FieldAntiAliasing::Supersampling})
    {
        FSceneBuilder smoothed = scene;
        smoothed.Frame.AntiAliasing = antiAliasing;
        const FRgbaImage gpu = Draw(smoothed, vram, ConsoleSize, ConsoleRect);
        Support::FTempFolder folder;
        const TResult<std::int64_t> differing =
            Support::CountDifferingPixels(*compare, gpu, reference, folder.Path());
        ASSERT_TRUE(differing) << differing.ErrorText();
        // Only the pixels along the turned quad's edges (4 x 60 x 1.28, about 310 pixels) may differ, each
        // edge pixel at most once: 400 of the 71,680.
        const std::string what = antiAliasing == FieldAntiAliasing::Msaa ? "msaa" : "supersampling";
        // Some difference is expected here, so the exact comparison runs only once the bound is
        // broken, to report where the pictures differ.
        if (*differing > 400)
            ExpectSamePicture(gpu, reference, "field-scene-" + what);
        EXPECT_LE(*differing, 400) << what;
        // The lower bound catches a scene drawn without any smoothing: it would match the
        // single-sample reference and pass the upper bound easily.
        EXPECT_GT(*differing, 100) << what << ": the turned quad's edges are smoothed";
    }
}

TEST_F(FieldScenePassOnGpu, FiltersBlendBetweenTexelsAndUpscaledFallsBackToCrisp)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    FVram vram;
    FillSceneVram(vram);
    // Direct-colour texels 0 to 4 of row 1 across 160 columns: 32 pixels a texel.
    FSceneBuilder scene;
    const std::int32_t object = scene.Object(0, 0, 256);
    // Texel rows 1 and 2 over 64 rows, again 32 pixels a texel. The window's last texels are 4 and
    // 2, so it covers just the texels shown.
    scene.Add({object, At256(0, 0, 160, 64), {0, 1, 5, 3}, Textured(Page15, {}, Raw, {0, 1, 4, 2}), {}},
              true);
    scene.Pass(0, 6, FieldDrawKind::Opaque);
    scene.Finish();
    // Changes the filter in the captured scene and draws it anew, so the four pictures differ in
    // nothing but the filter.
    const auto row = [&](std::uint8_t filter)
    {
        scene.Frame.SceneryFilter = filter;
        return Draw(scene, vram, ConsoleSize, ConsoleRect);
    };
    const FRgbaImage nearest = row(FieldFilter::Nearest);
    const FRgbaImage crisp = row(FieldFilter::Crisp);
    const FRgbaImage bilinear = row(FieldFilter::Bilinear);
    const FRgbaImage upscaled = row(FieldFilter::Upscaled);
    ExpectSamePicture(upscaled, crisp, "field-scene-upscaled-without-copies");
    // Texels 0 and 1 of row 1, columns 0-31 and 32-63 of the picture.
    const FRgbaColour a = ConsoleColourToRgba(DirectColour(0, 1));
    const FRgbaColour b = ConsoleColourToRgba(DirectColour(1, 1));
    EXPECT_EQ(PixelAt(nearest, 31, 10), (FRgbaColour{a.R, a.G, a.B, 255}));
    EXPECT_EQ(PixelAt(nearest, 32, 10), (FRgbaColour{b.R, b.G, b.B, 255}));
    // Bilinear weighs the two by the distance of the pixel centre from their centres, at 16 and 48.
    for (const std::int32_t x : {20, 31, 32, 40})
    {
        // Column 20 gives 4.5 / 32 = 0.14 of the second texel, column 31 0.48 and column 40 0.77.
        // Row 10 lies above the centre of texel row 1, but the window starts at v 1, so no row 0
        // is mixed in and the horizontal weight alone decides.
        const double f = (x + 0.5 - 16.0) / 32.0;
        const FRgbaColour mixed = PixelAt(bilinear, x, 10);
        const std::uint8_t* got = &mixed.R;
        const std::uint8_t* from = &a.R;
        const std::uint8_t* to = &b.R;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], from[i] * (1 - f) + to[i] * f, 1.0) << "column " << x << ", channel " << i;
    }
    // Crisp keeps each texel whole and changes over within the pixel of the border.
    EXPECT_EQ(PixelAt(crisp, 24, 10), (FRgbaColour{a.R, a.G, a.B, 255}));
    EXPECT_EQ(PixelAt(crisp, 34, 10), (FRgbaColour{b.R, b.G, b.B, 255}));
    // At column 24 the bilinear weight is already 8.5 / 32 = 0.27, while crisp still shows the
    // first texel alone. This tells the two filters apart.
    EXPECT_NE(PixelAt(bilinear, 24, 10), PixelAt(crisp, 24, 10));
}

TEST_F(FieldScenePassOnGpu, TheUpscaledFilterReadsTheFourfoldCopies)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    FVram vram;
    FillSceneVram(vram);
    // The 4-bit texels 4 to 19 at 3 pixels a texel from u 4.25: crisp blends every third column, the
    // nearest filter none. Inside the image the fourfold copy of this page keeps every texel whole (no two
    // neighbours of a texel agree), so that read through it the picture is the nearest one.
    FSceneBuilder scene;
    const std::int32_t object = scene.Object(0, 0, 256);
    // The first pixel centres are at u 4.42, 4.75 and 5.08. The third is 0.08 past a texel border
    // and its pixel is a third of a texel wide, so it straddles the border and crisp blends it.
    // The last centre is at 20.08, which is why the window reaches to 20.
    scene.Add({object,
               At256(0, 0, 48, 48),
               {4.25f, 4.25f, 20.25f, 20.25f},
               Textured(Page4, Clut4, Raw, {4, 4, 20, 20}),
               {}},
              true);
    scene.Pass(0, 6, FieldDrawKind::Opaque);
    scene.Finish();
    scene.Frame.SceneryFilter = FieldFilter::Nearest;
    const FRgbaImage nearest = Draw(scene, vram, ConsoleSize, ConsoleRect);
    scene.Frame.SceneryFilter = FieldFilter::Crisp;
    const FRgbaImage crisp = Draw(scene, vram, ConsoleSize, ConsoleRect);
    scene.Frame.SceneryFilter = FieldFilter::Upscaled;
    std::vector<std::string> names;
    // The last argument turns on the upscaled copies for this draw; without it the filter would
    // fall back to crisp.
    const FRgbaImage upscaled = Draw(scene, vram, ConsoleSize, ConsoleRect, false, &names, true);
    // Shows that the copies were really made, so that the match with the nearest picture below
    // comes from reading them.
    EXPECT_NE(std::find(names.begin(), names.end(), "VramUpscaleTexels"), names.end());
    ExpectSamePicture(upscaled, nearest, "field-scene-upscaled");
    EXPECT_NE(crisp, nearest) << "the fallback would not have matched";
}

TEST_F(FieldScenePassOnGpu, TheBufferElementsAreLaidOutAsTheDriverReadsThem)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    // The GL calls below need the queue's context, so they run as a command on the queue and not
    // in the test's own body.
    Started->Queue->Enqueue(
        "Reflect",
        [](Gpu::FRhiCommandList& list)
        {
            struct FMember
            {
                const char* Name;
                std::size_t Offset;
            };
            const FMember corner[] = {{"X", offsetof(FFieldCorner, X)},
                                      {"Y", offsetof(FFieldCorner, Y)},
                                      {"Z", offsetof(FFieldCorner, Z)},
                                      {"Polygon", offsetof(FFieldCorner, Polygon)},
                                      {"U", offsetof(FFieldCorner, U)},
                                      {"V", offsetof(FFieldCorner, V)},
                                      {"Object", offsetof(FFieldCorner, Object)},
                                      {"ColorIndex", offsetof(FFieldCorner, ColorIndex)}};
            const FMember polygon[] = {{"Key", offsetof(FFieldPolygon, Key)},
                                       {"Flags", offsetof(FFieldPolygon, Flags)},
                                       {"WindowLow", offsetof(FFieldPolygon, WindowLow)},
                                       {"WindowHigh", offsetof(FFieldPolygon, WindowHigh)}};
            struct FBuffer
            {
                const Gpu::FShaderDeclaration* Shader;
                const char* Array;
                std::span<const FMember> Members;
                std::size_t Stride;
            };
            // The static and the dynamic arrays share an element type but are declared separately
            // in the shader, so each one is checked against the C++ struct.
            const FBuffer buffers[] = {
                {&FFieldSceneVS::Declaration(), "Corners", corner, sizeof(FFieldCorner)},
                {&FFieldSceneVS::Declaration(), "DynamicCorners", corner, sizeof(FFieldCorner)},
                {&FFieldScenePS::Declaration(), "Polygons", polygon, sizeof(FFieldPolygon)},
                {&FFieldScenePS::Declaration(), "DynamicPolygons", polygon, sizeof(FFieldPolygon)},
            };
            for (const FBuffer& buffer : buffers)
            {
                const Gpu::FGpuShader* shader = list.Shaders().Find(*buffer.Shader);
                ASSERT_NE(shader, nullptr);
                const GLuint program = shader->GetHandle();
                for (const FMember& member : buffer.Members)
                {
                    // The name under which GL lists a member of a buffer's array, for example
                    // "Corners[0].Polygon". The shader's member names must therefore equal the C++
                    // ones, or the index is invalid.
                    const std::string name = std::string(buffer.Array) + "[0]." + member.Name;
                    const GLuint index = glGetProgramResourceIndex(program, GL_BUFFER_VARIABLE, name.c_str());
                    ASSERT_NE(index, GL_INVALID_INDEX) << name;
                    // The offset is that of the member in element 0, so it can be compared with
                    // offsetof directly. The stride is the distance between elements; if the
                    // struct had padding that the shader lacks, every element after the first
                    // would be read from the wrong place.
                    const GLenum properties[] = {GL_OFFSET, GL_TOP_LEVEL_ARRAY_STRIDE};
                    // Starts at -1, so a value the driver did not write becomes a huge size after
                    // the cast and fails the comparison.
                    GLint values[2] = {-1, -1};
                    glGetProgramResourceiv(program, GL_BUFFER_VARIABLE, index, 2, properties, 2, nullptr,
                                           values);
                    EXPECT_EQ(static_cast<std::size_t>(values[0]), member.Offset) << name;
                    EXPECT_EQ(static_cast<std::size_t>(values[1]), buffer.Stride) << name;
                }
            }
        });
}

} // namespace
} // namespace Varnoth
