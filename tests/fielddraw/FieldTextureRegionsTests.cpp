// The texture regions of a built model's textured polygons (the box of each primitive's vertices' u and
// v under its polygon's page and CLUT, merged) and of the skyboxes that a map's reachable script code sets
// up (only when it also colours its sky; the map's uploads in each sky's pages, sorted, each once).

#include "core/fielddraw/FieldTextureRegions.h"

#include "core/field/FieldMap.h"
#include "core/fielddraw/SceneryModel.h"
#include "tests/support/fielddraw/SceneryFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/graphics/MdlWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using FRegions = std::vector<FTextureRegion>;

FTextureRegion Region(TextureKey key, std::uint8_t u, std::uint8_t v, std::uint16_t width,
                      std::uint16_t height)
{
    FTextureRegion region;
    region.Key = key;
    region.U = u;
    region.V = v;
    region.Width = width;
    region.Height = height;
    return region;
}

// Page word 0x0105: x 320 (5 x 64), 15-bit colour (bits 7-8 = 2, key bits 5-6); CLUT word 0x7800: row 480.
constexpr TextureKey Page320 = 0x780045;
// Page word 0x0106 (x 384) with CLUT 0x7800, and with CLUT 0x7801 (x 16, key bits 8-13 = 1).
constexpr TextureKey Page384 = 0x780046;
constexpr TextureKey Page384Clut16 = 0x780146;

struct FModelPartSpec
{
    Support::FMdlPartSpec Part;
    FMdlTextureWords Carried = {};
};

// A scenery model of the parts, each its own model, built as the scenery build does.
FSceneryModel ModelOf(const std::vector<FModelPartSpec>& parts)
{
    FSceneryModel model;
    for (const FModelPartSpec& spec : parts)
    {
        const TResult<FMdlPart> part = ReadMdlPart(Support::WriteMdlPart(spec.Part));
        EXPECT_TRUE(part) << part.ErrorText();
        if (!part)
            continue;
        const TResult<std::size_t> added =
            Support::AppendSceneryPart(model, *part, FSceneryPart{}, spec.Carried);
        EXPECT_TRUE(added) << added.ErrorText();
    }
    return model;
}

Support::FMdlPartSpec TriangleWithUvs(std::array<std::uint8_t, 6> uvs)
{
    Support::FMdlPartSpec part = Support::FlatQuadPart(0, 0, 100, 100, 0, {1, 2, 3});
    part.Groups = {{5, {Support::TexturedTrianglePrimitive({0, 1, 2, 0}, 0x25, uvs, 0x0105, 0x7800)}}};
    return part;
}

// A flat textured quad without texture words of its own: it takes the carried ones.
Support::FMdlPartSpec InheritingQuad()
{
    Support::FMdlPartSpec part = Support::FlatQuadPart(0, 0, 100, 100, 0, {1, 2, 3});
    part.Groups = {
        {13,
         {Support::TexturedQuadPrimitive({0, 1, 2, 3}, {128, 128, 128}, 0x2D, {0, 0, 63, 0, 0, 47, 63, 47},
                                         std::nullopt, std::nullopt)}}};
    return part;
}

TEST(ModelTextureRegionsTest, TheBoxOfEachTexturedPolygonsCoordinates)
{
    const std::array<std::uint8_t, 8> box = {0, 0, 63, 0, 0, 47, 63, 47};
    struct FCase
    {
        const char* Name;
        std::vector<FModelPartSpec> Parts;
        FRegions Regions;
    } const cases[] = {
        {"an untextured polygon adds nothing", {{Support::FlatQuadPart(0, 0, 100, 100, 0, {1, 2, 3})}}, {}},
        // The triangle's zeroed fourth pair is not a vertex of it.
        {"a triangle's three vertices: u 10, 40, 25 and v 5, 5, 9",
         {{TriangleWithUvs({10, 5, 40, 5, 25, 9})}},
         {Region(Page320, 10, 5, 31, 5)}},
        {"a quad's fourth vertex counts",
         {{Support::TexturedQuadPart(0, 0, 100, 100, 0, 0x0105, 0x7800, {20, 30, 25, 30, 20, 40, 200, 31})}},
         {Region(Page320, 20, 30, 181, 11)}},
        {"a single texel", {{TriangleWithUvs({7, 9, 7, 9, 7, 9})}}, {Region(Page320, 7, 9, 1, 1)}},
        {"the whole page", {{TriangleWithUvs({0, 255, 255, 0, 0, 0})}}, {Region(Page320, 0, 0, 256, 256)}},
        {"the carried page and CLUT of a polygon that takes the previous ones",
         {{InheritingQuad(), {0x0106, 0x7801}}},
         {Region(Page384Clut16, 0, 0, 64, 48)}},
        {"one page's touching boxes merge",
         {{Support::TexturedQuadPart(0, 0, 100, 100, 0, 0x0105, 0x7800, box)},
          {Support::TexturedQuadPart(0, 0, 100, 100, 0, 0x0105, 0x7800, {64, 0, 90, 0, 64, 10, 90, 10})}},
         {Region(Page320, 0, 0, 91, 48)}},
        {"two pages: a region each, by key",
         {{Support::TexturedQuadPart(0, 0, 100, 100, 0, 0x0106, 0x7800, box)},
          {Support::FlatQuadPart(0, 0, 100, 100, 0, {1, 2, 3})},
          {Support::TexturedQuadPart(0, 0, 100, 100, 0, 0x0105, 0x7800, box)}},
         {Region(Page320, 0, 0, 64, 48), Region(Page384, 0, 0, 64, 48)}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ModelTextureRegions(ModelOf(c.Parts)), c.Regions);
    }
}

TEST(ModelTextureRegionsTest, PolygonsNamingWhatTheModelLacksAddNothing)
{
    const std::function<void(FSceneryModel&)> breaks[] = {
        [](FSceneryModel& m) { m.Polygons[0].PrimitiveIndex = 1; },
        [](FSceneryModel& m) { m.Polygons[0].PartIndex = 1; },
        [](FSceneryModel& m) { m.Parts[0].ModelIndex = 1; },
        [](FSceneryModel& m) { m.Models[0].clear(); },
    };
    for (std::size_t i = 0; i < std::size(breaks); ++i)
    {
        SCOPED_TRACE(i);
        FSceneryModel model = ModelOf({{TriangleWithUvs({10, 5, 40, 5, 25, 9})}});
        ASSERT_EQ(ModelTextureRegions(model).size(), 1u);
        breaks[i](model);
        EXPECT_TRUE(ModelTextureRegions(model).empty());
    }
}

// The map's pictures: a 4-bit one of 32 units by 64 rows at (640, 0) and an 8-bit one of 16 units by 8
// rows at (704, 16), each uploaded with a palette, and a 16-bit one without a palette at (768, 0).
std::vector<FVramImage> SkyImages()
{
    const auto image =
        [](std::uint16_t x, std::uint16_t y, std::int16_t w, std::int16_t h, std::optional<std::uint8_t> kind)
    {
        FVramImage out;
        out.X = x;
        out.Y = y;
        out.Width = w;
        out.Height = h;
        out.Units.assign(static_cast<std::size_t>(w * h), 0x1111);
        if (kind)
            out.PaletteView =
                FPaletteView{*kind, std::make_shared<const std::vector<std::uint16_t>>(16, 0x7FFF)};
        return out;
    };
    return {image(640, 0, 32, 64, PixelKindIndex4), image(704, 16, 16, 8, PixelKindIndex8),
            image(768, 0, 16, 16, std::nullopt)};
}

// The keys of the two skies: page 640 (key bits 0-3 = 10) at 4 bits with the palette on row 480, and page
// 704 (11) at 8 bits (depth 1, key bit 5) on row 481.
constexpr TextureKey SkyA = (480u << 14) | 10;
constexpr TextureKey SkyB = (481u << 14) | 0x20 | 11;

struct FSkyParams
{
    std::int64_t X, Y, Width, Height, PaletteY, Depth, Turn;
};
constexpr FSkyParams ParamsA{640, 0, 64, 32, 480, 0, 0};
constexpr FSkyParams ParamsB{704, 0, 32, 8, 481, 1, 0};

// One script line: SkyboxParams of the values, SkyboxColors, End, or Wait whose operand's bytes are FE 82.
struct FLine
{
    char Kind; // 'P', 'C', 'E', 'W'
    FSkyParams Params = {};
};

FFieldMap MapOf(const std::vector<FLine>& lines)
{
    Support::FScriptAssembler code;
    for (const FLine& line : lines)
    {
        const FSkyParams& p = line.Params;
        switch (line.Kind)
        {
        case 'P':
            code.Emit("SkyboxParams", {p.X, p.Y, p.Width, p.Height, p.PaletteY, p.Depth, p.Turn});
            break;
        case 'C':
            code.Emit("SkyboxColors", std::vector<Support::FScriptOperand>(12, Support::Imm(0)));
            break;
        case 'W':
            code.Emit("Wait", {Support::Imm(0x02FE)});
            break;
        default:
            code.Emit("End");
            break;
        }
    }
    const TResult<FBytes> bytecode = code.Finish();
    EXPECT_TRUE(bytecode) << bytecode.ErrorText();
    FFieldMap map;
    map.Images = SkyImages();
    if (bytecode)
    {
        const TResult<FBytes> section = Support::MakeEventScriptSection(1, {}, *bytecode);
        EXPECT_TRUE(section) << section.ErrorText();
        if (section)
            map.EventScripts = *section;
    }
    return map;
}

TEST(ScriptSkyboxRegionsTest, TheSkiesOfReachableCodeThatColoursItsSky)
{
    const FLine end{'E'}, colours{'C'}, a{'P', ParamsA}, b{'P', ParamsB};
    FSkyParams narrow = ParamsA;
    narrow.Width = 0;
    FSkyParams turning = ParamsA;
    turning.Turn = 9;
    // The 4-bit picture seen from page 640: 128 texels by 64 rows; the 8-bit one from page 704: 32 by 8 at
    // row 16. The 16-bit picture has no palette and is not logged.
    const FTextureRegion regionA = Region(SkyA, 0, 0, 128, 64);
    const FTextureRegion regionB = Region(SkyB, 0, 16, 32, 8);

    struct FCase
    {
        const char* Name;
        std::vector<FLine> Lines;
        FRegions Regions;
    } const cases[] = {
        {"params, then colours", {a, colours, end}, {regionA}},
        {"colours before the params", {colours, a, end}, {regionA}},
        {"params without colours", {a, end}, {}},
        {"colours without params", {colours, end}, {}},
        {"two identical params give their regions once", {a, a, colours, end}, {regionA}},
        {"the seventh operand plays no part", {a, {'P', turning}, colours, end}, {regionA}},
        {"two skies, sorted by key", {b, a, colours, end}, {regionA, regionB}},
        {"a width of 0 counts as 1", {{'P', narrow}, colours, end}, {regionA}},
        {"colours that no thread reaches", {a, end, colours}, {}},
        {"params that no thread reaches", {colours, end, a}, {}},
        {"FE 82 inside another instruction's operand", {a, {'W'}, end}, {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ScriptSkyboxRegions(MapOf(c.Lines)), c.Regions);
    }
}

TEST(ScriptSkyboxRegionsTest, NoneWithoutScriptsOrPictures)
{
    FFieldMap unparsed = MapOf({{'P', ParamsA}, {'C'}});
    unparsed.EventScripts.resize(100); // shorter than its header
    EXPECT_TRUE(ScriptSkyboxRegions(unparsed).empty());

    FFieldMap bare = MapOf({{'P', ParamsA}, {'C'}});
    bare.Images.clear();
    EXPECT_TRUE(ScriptSkyboxRegions(bare).empty());

    // A SkyboxParams that the bytecode's end cuts short is no instruction the walk reaches.
    FFieldMap cut = MapOf({{'C'}, {'P', ParamsA}});
    cut.EventScripts.resize(cut.EventScripts.size() - 6);
    EXPECT_TRUE(ScriptSkyboxRegions(cut).empty());
}

} // namespace
} // namespace Varnoth
