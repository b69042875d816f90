// The field scene's draw order: every kind of entry resolved to its corners and flags (and left empty when
// an index leaves its list), the texture classes of the texels under a window, the console's blending
// rules and the carried blend mode, merged passes and the screen wave between them, the depth-tested walks
// of "per_pixel" and "scenery_too", the wave split, and the triangles dropped before upload for an index
// outside its array.

#include "core/fielddraw/FieldScene.h"

#include "core/graphics/TextureIdentityCache.h"
#include "core/graphics/TextureKey.h"
#include "core/graphics/Vram.h"
#include "tests/support/fielddraw/FieldSceneFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Static corners of the set-up below: scenery polygon 0 a quad (0-5), 1 and 2 triangles (6-8, 9-11), gear
// polygon 0 the shadow (12-17), gear polygon 1 a quad (18-23).
constexpr std::uint32_t StaticCorners = 24;

// A direct-colour page at (512, 0) whose rows 0-15 hold opaque texels in columns 0-7, texels with the top
// bit set in columns 8-15 and zeros from column 16 on.
const TextureKey TexelsKey = EncodeTextureKey({512, 0, ColourDepthDirect, 0}, {0, 0});

// Packs each window corner as column in the low byte and row in the next, so Window(8, 0, 15, 7)
// stores 0x0008 and 0x070F. Each operand is widened to 32 bits before the shift and the
// combination. The key is the same for each window, so two windows differ only in their bounds and
// flags.
FFieldPolygon Window(std::uint8_t u0, std::uint8_t v0, std::uint8_t u1, std::uint8_t v1,
                     std::uint32_t flags = 0)
{
    return {TexelsKey, flags, std::uint32_t{u0} | std::uint32_t{v0} << 8,
            std::uint32_t{u1} | std::uint32_t{v1} << 8};
}
// The upper bounds 7, 15 and 23 each stop one column short of the next band of texels, so each
// window sees just the texels it is named for. Window reads TexelsKey, and namespace-scope
// variables of one file are initialised from top to bottom, so these must stay below the key.
const FFieldPolygon OpaqueWindow = Window(0, 0, 7, 7);
const FFieldPolygon SemiWindow = Window(8, 0, 15, 7);
const FFieldPolygon BothWindow = Window(0, 0, 15, 7);
// Covers only zero texels, which are drawn in no pass. Cases that expect class 3 from this window
// therefore show that it was not classified, since a real look at the texels would give 0.
const FFieldPolygon ClearWindow = Window(16, 0, 23, 7);

// The scene fixture's scenery (polygon 0 a textured quad, 1 an untextured semi-transparent triangle, 2 a
// shaded triangle of part 1) with static arrays made by hand and a frame whose dynamic corners hold
// sprites 0 (anchored, semi-transparent, mode 3) and 1 (in world space, opaque, mode 1) at 0 and 6,
// particle quads from 12 (quad 1 mode 2), the backdrop at 24 (12 corners), gear triangles from 36, model
// polygons 0 (a textured semi-transparent quad, mode 1), 1 and 2 (untextured triangles) at 42, 48 and 51,
// each on a dynamic polygon of its own. Matching gears: colour records for the shadow and the quad, two
// gear triangles (triangle 1 mode 3).
struct FOrderSetup
{
    // Must be declared before Current, whose initialiser reads it: members are initialised in the
    // order of declaration, whatever the constructor does.
    FSceneryModel Scenery = Support::MakeSceneFixtureScenery();
    FFieldFrameBuffer Current = Support::MakeSceneFixtureFrame(Scenery, 1);
    FFieldSceneStatic Static;
    FFieldSceneFrame Frame;
    FVram Vram;
    FTextureIdentityCache Cache;
    FFieldSceneSettings Settings;
    // Off by default, so textured items keep class 3 and get both the opaque and the blended pass
    // when they are semi-transparent. Tests that depend on the texels turn it on before they
    // resolve an entry.
    bool WithCache = false;

    FOrderSetup()
    {
        // Corners per static polygon. A quad counts 6 because it is drawn as two triangles; the
        // sum 6 + 3 + 3 + 6 + 6 must stay equal to StaticCorners, which PolygonOf and the expected
        // indices rely on.
        const std::array<std::uint32_t, 5> counts{6, 3, 3, 6, 6};
        for (std::size_t polygon = 0; polygon < counts.size(); ++polygon)
        {
            // Records where the polygon starts before its corners are pushed, which gives 0, 6, 9,
            // 12 and 18.
            Static.FirstCorners.push_back(static_cast<std::int32_t>(Static.Corners.size()));
            for (std::uint32_t c = 0; c < counts[polygon]; ++c)
                Static.Corners.push_back(FFieldCorner{.Polygon = static_cast<std::int32_t>(polygon)});
        }
        // The closing entry, 24. A polygon's corner count is the distance to the next start, so
        // the last polygon needs one more entry after its own: 24 - 18 = 6.
        Static.FirstCorners.push_back(static_cast<std::int32_t>(Static.Corners.size()));
        // The static polygons carry the untextured key even where the item is expected to be
        // textured. That flag comes from the scenery and gear data, while the key matters only
        // once texels are classified.
        Static.Polygons.assign(counts.size(), FFieldPolygon{FieldUntexturedKey, 0, 0, 0});
        Static.SceneryPolygonCount = 3;
        // Both values have their low two bits set and come out semi-transparent and textured. Bits
        // 2 and 3 hold the blend mode, 1 and 2 here. The first also has bit 4 set, and it is the
        // one expected as a world-space shadow instead of a solid model.
        Static.GearPolygonBits = {0x13 | 1 << 2, 0x03 | 2 << 2};
        Static.ObjectBase = 3;

        // An object takes three consecutive rows, so this makes room for eight objects.
        Frame.Objects.resize(3 * 8);
        // One colour record per polygon, static ones first. AddDynamic appends one for each
        // polygon it adds, so a polygon index also finds its colours.
        Frame.Colors.resize(counts.size());
        // -1 means that the static corners are used. A value of 0 or more names the first dynamic
        // corner that replaces them.
        Frame.ReplacedStatic.assign(counts.size(), -1);

        // The Shadow field decides between the two placements: 0 gives an anchored sprite, 1 a
        // sprite in world space. The second id is 7 although its position is 1, so a lookup by id
        // in place of position would not find the instance that sprite part 1 names.
        Current.SpriteInstances = {FSpriteInstance{.InstanceId = 0, .Shadow = 0},
                                   FSpriteInstance{.InstanceId = 7, .Shadow = 1}};
        Current.SpriteParts.resize(2);
        Current.SpriteParts[0].Instance = 0;
        // Bit 25 of the colour makes the sprite semi-transparent; a test that needs an opaque one
        // sets the colour to 0. Bits 5 and 6 of the texture page give the blend mode, 3 here.
        Current.SpriteParts[0].Quad.Colour = 1u << 25 | 0x808080;
        Current.SpriteParts[0].Quad.Texpage = 0x0800 | 3 << 5;
        Current.SpriteParts[0].Quad.Order = 5;
        Current.SpriteParts[1].Instance = 1;
        Current.SpriteParts[1].Quad.Colour = 0x808080;
        Current.SpriteParts[1].Quad.Texpage = 1 << 5;
        // Layer 1 is below 2, so this sprite falls after the screen wave, while sprite 0 on layer
        // 5 falls before it.
        Current.SpriteParts[1].Quad.Order = 1;
        // The calls inside the braces run from left to right, which is what puts sprite 0 at
        // dynamic corner 0 and sprite 1 at 6. As arguments of an ordinary function call they would
        // have no such order.
        Frame.SpriteCorners = {AddDynamic(6), AddDynamic(6)};

        Current.ParticleQuads.resize(2);
        Current.ParticleQuads[0].Depth = 7;
        Current.ParticleQuads[1].TexturePage = 2 << 5;
        Current.ParticleQuads[1].Depth = 0;
        // Both quads share one run of 12 corners, and quad i starts 6 * i into it. Quad 1 thus
        // begins at dynamic corner 18.
        Frame.QuadsFirstCorner = AddDynamic(12);
        Frame.BackdropFirstCorner = AddDynamic(12);
        Frame.BackdropCornerCount = 12;

        Frame.GearsMatch = true;
        Current.GearModels.Key = Support::SceneFixtureGearHash;
        // A gear polygon needs both an entry here and one in GearPolygonBits. The two lists have
        // the same length in this set-up, and tests change one of them to check each limit by
        // itself.
        Current.GearModels.Primitives.resize(2);
        Current.GearModels.Primitives[0].Depth = 9;
        Current.GearModels.Primitives[1].Depth = 0;
        Current.GearModels.ClothTriangles.resize(2);
        Current.GearModels.ClothTriangles[0].Depth = 3;
        Current.GearModels.ClothTriangles[1].Texpage = 0x0800 | 3 << 5;
        Current.GearModels.ClothTriangles[1].Depth = 1;
        // Unlike the other starts stored in the frame, this one already includes the static
        // corners: 24 + 36 = 60. Gear triangle 1 then begins at 63.
        Frame.FirstDynamicCornerIndex = static_cast<std::int32_t>(StaticCorners) + AddDynamic(6);

        Current.SpriteModelOutput.Primitives.resize(3);
        FChildModelPrimitive& quad = Current.SpriteModelOutput.Primitives[0];
        // With this kind the quad resolves as textured, and the flag 0x02 below makes it
        // semi-transparent. Changing only the kind to 8 leaves it semi-transparent but untextured,
        // which one of the depth walk's cases uses.
        quad.Kind = 13;
        quad.VertexCount = 4;
        quad.ShadingFlags = 0x02;
        quad.Texpage = 1 << 5;
        quad.Depth = 4;
        // Skips the quad at index 0 and gives both remaining primitives the same untextured,
        // opaque state, so that their draws can be merged. Their depth of 1 puts them after the
        // wave.
        for (FChildModelPrimitive& triangle : std::span(Current.SpriteModelOutput.Primitives).subspan(1))
        {
            triangle.Kind = 4;
            triangle.VertexCount = 3;
            triangle.Depth = 1;
        }
        // Evaluated from left to right like the sprites' list, which yields 42, 48 and 51. The
        // quad takes 6 corners and each triangle 3.
        Frame.ModelPolygonCorners = {AddDynamic(6), AddDynamic(3), AddDynamic(3)};

        // The three values stand for the three ways a texel is treated: 0x0001 is non-zero without
        // the top bit and so opaque, 0x8001 has the top bit and is blended, and 0x0000 is not
        // drawn.
        for (std::int32_t row = 0; row < 16; ++row)
            for (std::int32_t column = 0; column < 24; ++column)
                Vram.Texels[static_cast<std::size_t>(row) * VramWidth + 512 + column] = column < 8 ? 0x0001
                                                                                        : column < 16
                                                                                            ? 0x8001
                                                                                            : 0x0000;
        // The cache is given the memory only after the texels are in place. Filling them later
        // would leave the result dependent on the cache noticing the change.
        Cache.Follow(Vram);
    }

    // A dynamic polygon of `count` corners; its first dynamic corner.
    std::int32_t AddDynamic(std::uint32_t count, const FFieldPolygon& polygon = {FieldUntexturedKey, 0, 0, 0})
    {
        // Taken before the corners are pushed, so it is the position of the new polygon's first
        // corner. It counts dynamic corners only; add StaticCorners to get an index as used in
        // Order.
        const auto first = static_cast<std::int32_t>(Frame.DynamicCorners.size());
        // Asked for before the polygon is appended, because the number depends on how many exist
        // so far. Static polygons come first in the numbering: with five of them, the first
        // dynamic polygon is number 5.
        const std::int32_t index = NextFieldPolygon(Static, Frame);
        // The polygon and its colour record are added together. If one were left out, later
        // polygon numbers would no longer match their colours.
        Frame.DynamicPolygons.push_back(polygon);
        Frame.Colors.push_back({});
        for (std::uint32_t c = 0; c < count; ++c)
            Frame.DynamicCorners.push_back(FFieldCorner{.Polygon = index});
        return first;
    }

    // The polygon of a corner index.
    FFieldPolygon& PolygonOf(std::uint32_t corner)
    {
        // Corner and polygon numbers both run through the static array and then on into the
        // dynamic one. Corner 24 is the first dynamic corner; its polygon number 5 becomes
        // DynamicPolygons[0]. Neither step checks its range, so the corner must exist and must
        // still name an existing polygon. The result is a reference, so tests can assign a window
        // through it.
        const std::int32_t polygon = corner < StaticCorners
                                         ? Static.Corners[corner].Polygon
                                         : Frame.DynamicCorners[corner - StaticCorners].Polygon;
        return polygon < static_cast<std::int32_t>(Static.Polygons.size())
                   ? Static.Polygons[static_cast<std::size_t>(polygon)]
                   : Frame.DynamicPolygons[static_cast<std::size_t>(polygon) - Static.Polygons.size()];
    }

    FFieldSceneSources Sources()
    {
        // Built again on each call, so a change of Settings or WithCache between two calls takes
        // effect. A null cache pointer is how classification is switched off.
        return FFieldSceneSources{.Scenery = Scenery,
                                  .Current = Current,
                                  .Static = Static,
                                  .Settings = Settings,
                                  .TextureCache = WithCache ? &Cache : nullptr,
                                  .UploadLog = {}};
    }

    FFieldSceneItem Resolve(const FDrawOrderEntry& entry)
    {
        // Resolves against the frame as it stands, so a test makes its changes first.
        return ResolveFieldSceneItem(Sources(), Frame, entry);
    }
};

FDrawOrderEntry Entry(std::uint8_t kind, std::uint32_t index, std::uint8_t subKind = 0)
{
    // The index comes first in the entry but second in this function's parameters. The sub-kind is
    // given only for gears, where it selects which of two lists the index refers to.
    return FDrawOrderEntry{index, kind, subKind};
}
constexpr std::uint8_t Scenery = DrawOrderKind::Scenery;
constexpr std::uint8_t Sprite = DrawOrderKind::SpritePart;
constexpr std::uint8_t Quad = DrawOrderKind::ParticleQuad;
constexpr std::uint8_t Backdrop = DrawOrderKind::Backdrop;
constexpr std::uint8_t Gear = DrawOrderKind::GearModel;
constexpr std::uint8_t Model = DrawOrderKind::SpriteModelQuad;
// With this sub-kind the index counts gear polygons in the static arrays, the shadow being 0. With
// the next one it counts the triangles whose corners lie in the dynamic array.
constexpr std::uint8_t GearPolygon = ModelDrawKind::Primitive;
constexpr std::uint8_t GearTriangle = ModelDrawKind::ClothTriangle;

std::string Describe(const FFieldSceneItem& item)
{
    // Comparing texts makes a failed check print both items in full. Flags that are false leave no
    // word, so the untextured semi-transparent triangle reads "6+3 semi sorted mode 1 group 0
    // class 3". The braces around the small integers turn them into int; otherwise the stream
    // would print them as characters.
    std::ostringstream out;
    out << item.First << "+" << item.Count << (item.Semi ? " semi" : "") << (item.Textured ? " textured" : "")
        << (item.PainterObject ? " painter" : "") << (item.AnchoredSprite ? " anchored" : "")
        << (item.WorldSprite ? " world" : "") << (item.SolidModel ? " solid" : "")
        << (item.SortedScenery ? " sorted" : "") << " mode " << int{item.SemiMode} << " group "
        << int{item.Group} << " class " << int{item.TextureClass};
    return out.str();
}

// Passes as "first+count kind/mode/variant/extra/group", space separated.
std::string Describe(const std::vector<FFieldSceneDrawPass>& passes)
{
    std::ostringstream out;
    // The first number after the range is the kind: 0 draws an opaque item, 1 the opaque texels of
    // a semi-transparent one, 2 its top-bit texels blended, and 3 an untextured blended item. The
    // range counts positions in Order, not corner indices. No space precedes the first pass, and
    // an empty list gives an empty text.
    for (const FFieldSceneDrawPass& pass : passes)
        out << (&pass == passes.data() ? "" : " ") << pass.First << "+" << pass.Count << " " << int{pass.Kind}
            << "/" << int{pass.SemiMode} << "/" << int{pass.DepthVariant} << "/" << int{pass.Extra} << "/"
            << int{pass.Group};
    return out.str();
}

// The corner indices first, first + 1, ..., of each run.
std::vector<std::uint32_t> Runs(std::initializer_list<std::array<std::uint32_t, 2>> runs)
{
    // Runs({{0, 3}, {6, 6}}) gives 0, 1, 2 and then 6 to 11. A run with a count of 0 adds nothing.
    std::vector<std::uint32_t> order;
    for (const auto& [first, count] : runs)
        for (std::uint32_t i = 0; i < count; ++i)
            order.push_back(first + i);
    return order;
}

TEST(FieldSceneOrderResolve, EachKindGivesItsCornersAndFlags)
{
    FOrderSetup setup;
    // A mode other than 0 shows that the untextured triangle still reports its own mode. The
    // carried mode replaces it only later, when passes are made.
    setup.Scenery.Polygons[1].Page.BlendMode = 1;
    // Moves polygon 2 out of the sorted scenery: its item is expected with the painter flag in
    // place of the sorted one.
    setup.Scenery.Parts[1].DrawnFirst = 1;
    // The replacement changes only where the corners are read from. The item starts at 24 + 4 =
    // 28, and its count of 3 still comes from the static polygon.
    setup.Frame.ReplacedStatic[2] = 4;

    struct FCase
    {
        const char* Name;
        FDrawOrderEntry Entry;
        // Flags not named in a case are expected to be false, and the class keeps its default
        // because the set-up runs without the cache.
        FFieldSceneItem Expected;
    };
    // Dynamic corners follow the static ones in a single index space, so each dynamic start is
    // shifted by 24. Particle quad 1, for example, begins at 24 + 12 + 6 = 42.
    const std::uint32_t d = StaticCorners;
    const FCase cases[] = {
        {"a textured scenery quad",
         Entry(Scenery, 0),
         {.First = 0, .Count = 6, .Textured = true, .SortedScenery = true}},
        {"an untextured semi-transparent scenery triangle",
         Entry(Scenery, 1),
         {.First = 6, .Count = 3, .Semi = true, .SortedScenery = true, .SemiMode = 1}},
        {"a replaced polygon of a drawn-first part",
         Entry(Scenery, 2),
         {.First = d + 4, .Count = 3, .PainterObject = true}},
        {"an anchored semi-transparent sprite",
         Entry(Sprite, 0),
         {.First = d, .Count = 6, .Semi = true, .Textured = true, .AnchoredSprite = true, .SemiMode = 3}},
        {"a sprite in world space",
         Entry(Sprite, 1),
         {.First = d + 6, .Count = 6, .Textured = true, .WorldSprite = true, .SemiMode = 1}},
        {"a particle quad",
         Entry(Quad, 1),
         {.First = d + 12 + 6, .Count = 6, .Semi = true, .Textured = true, .SemiMode = 2}},
        {"the backdrop",
         Entry(Backdrop, 0),
         {.First = d + 24, .Count = 12, .Textured = true, .PainterObject = true}},
        {"the gear shadow",
         Entry(Gear, 0, GearPolygon),
         {.First = 12, .Count = 6, .Semi = true, .Textured = true, .WorldSprite = true, .SemiMode = 1}},
        {"a gear-piece polygon",
         Entry(Gear, 1, GearPolygon),
         {.First = 18, .Count = 6, .Semi = true, .Textured = true, .SolidModel = true, .SemiMode = 2}},
        {"a gear triangle",
         Entry(Gear, 1, GearTriangle),
         {.First = d + 36 + 3, .Count = 3, .Textured = true, .SolidModel = true, .SemiMode = 3}},
        {"a textured semi-transparent model quad",
         Entry(Model, 0),
         {.First = d + 42, .Count = 6, .Semi = true, .Textured = true, .SolidModel = true, .SemiMode = 1}},
        {"an untextured model triangle", Entry(Model, 1), {.First = d + 48, .Count = 3, .SolidModel = true}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(Describe(setup.Resolve(c.Entry)), Describe(c.Expected)) << c.Name;
}

TEST(FieldSceneOrderResolve, IndicesOutOfRangeAreEmptyAndAddNothing)
{
    struct FCase
    {
        const char* Name;
        FDrawOrderEntry Entry;
        // Breaks exactly the link that the case names. Where two limits could stop an index, the
        // other one is lifted: scenery gets a fourth polygon so that only the static scenery count
        // of 3 can reject index 3, and a third gear primitive leaves only the two gear-piece
        // entries to reject index 2.
        std::function<void(FOrderSetup&)> Change;
    };
    const FCase cases[] = {
        {"scenery polygon at the scenery polygon count", Entry(Scenery, 3),
         [](FOrderSetup& s) { s.Scenery.Polygons.push_back(s.Scenery.Polygons[0]); }},
        {"scenery polygon without the closing corner entry", Entry(Scenery, 2),
         [](FOrderSetup& s) { s.Static.FirstCorners.resize(3); }},
        {"scenery polygon whose part is missing", Entry(Scenery, 0),
         [](FOrderSetup& s) { s.Scenery.Polygons[0].PartIndex = 7; }},
        {"scenery polygon whose part's model is missing", Entry(Scenery, 0),
         [](FOrderSetup& s) { s.Scenery.Parts[0].ModelIndex = 5; }},
        {"scenery polygon whose primitive is missing", Entry(Scenery, 0),
         [](FOrderSetup& s) { s.Scenery.Polygons[0].PrimitiveIndex = 9; }},
        {"sprite past the sprites", Entry(Sprite, 2), [](FOrderSetup&) {}},
        {"sprite not emitted", Entry(Sprite, 0), [](FOrderSetup& s) { s.Frame.SpriteCorners[0] = -1; }},
        {"sprite past its corner list", Entry(Sprite, 1),
         [](FOrderSetup& s) { s.Frame.SpriteCorners.resize(1); }},
        {"sprite whose anchor is missing", Entry(Sprite, 0),
         [](FOrderSetup& s) { s.Current.SpriteParts[0].Instance = 9; }},
        {"particle quad past the quads", Entry(Quad, 2), [](FOrderSetup&) {}},
        {"backdrop without corners", Entry(Backdrop, 0),
         [](FOrderSetup& s) { s.Frame.BackdropCornerCount = 0; }},
        {"gear polygon without matching gears", Entry(Gear, 1, GearPolygon),
         [](FOrderSetup& s) { s.Frame.GearsMatch = false; }},
        {"gear triangle without matching gears", Entry(Gear, 1, GearTriangle),
         [](FOrderSetup& s) { s.Frame.GearsMatch = false; }},
        {"gear polygon past the colour records", Entry(Gear, 1, GearPolygon),
         [](FOrderSetup& s) { s.Current.GearModels.Primitives.resize(1); }},
        {"gear polygon past the gear-piece polygons", Entry(Gear, 2, GearPolygon),
         [](FOrderSetup& s) { s.Current.GearModels.Primitives.resize(3); }},
        {"gear triangle past the triangles", Entry(Gear, 2, GearTriangle), [](FOrderSetup&) {}},
        {"model polygon not drawn", Entry(Model, 0),
         [](FOrderSetup& s) { s.Frame.ModelPolygonCorners[0] = -1; }},
        {"model polygon past its corner list", Entry(Model, 1),
         [](FOrderSetup& s) { s.Frame.ModelPolygonCorners.resize(1); }},
        {"model polygon past the primitives", Entry(Model, 1),
         [](FOrderSetup& s) { s.Current.SpriteModelOutput.Primitives.resize(1); }},
        {"an unknown kind", Entry(6, 0), [](FOrderSetup&) {}},
    };
    for (const FCase& c : cases)
    {
        // A new set-up for each case, because the changes shrink lists or cut links and would
        // carry over into the next one.
        FOrderSetup setup;
        c.Change(setup);
        EXPECT_EQ(Describe(setup.Resolve(c.Entry)), Describe(FFieldSceneItem{})) << c.Name;
        const std::array<FDrawOrderEntry, 1> entries{c.Entry};
        // Both walks add to the same frame, so finding it empty at the end proves that neither of
        // them added a corner or a pass. The last argument of the depth walk includes scenery,
        // which takes the broken scenery entries through that path as well.
        EmitPaintersOrder(setup.Sources(), setup.Frame, entries);
        EmitDepthSortedOrder(setup.Sources(), setup.Frame, entries, true);
        EXPECT_TRUE(setup.Frame.Order.empty()) << c.Name;
        EXPECT_TRUE(setup.Frame.DrawPasses.empty()) << c.Name;
    }
}

TEST(FieldSceneOrderResolve, TextureClassFromTheTexelsUnderTheWindow)
{
    struct FCase
    {
        const char* Name;
        FDrawOrderEntry Entry;
        FFieldPolygon Polygon;
        std::uint8_t SceneryFilter, SpriteFilter;
        // A set of two bits: 1 for opaque texels present, 2 for top-bit texels present. 0 means
        // there is nothing to draw. 3 is also the answer when the texels cannot be or need not be
        // looked at, so that neither pass is left out by mistake.
        std::uint8_t Class;
        // The default does nothing but can be called. An empty std::function would throw when the
        // loop calls it.
        std::function<void(FOrderSetup&)> Change = [](FOrderSetup&) {};
    };
    constexpr std::uint8_t Up = FieldFilter::Upscaled, Bi = FieldFilter::Bilinear;
    // Widened by 2 on each side, the window covers columns 2 to 9 and rows 0 to 7. It then takes
    // in columns 8 and 9, and the class rises from 1 to 3.
    const FFieldPolygon margin = Window(4, 2, 7, 5); // two columns short of the top-bit texels
    const FCase cases[] = {
        {"opaque texels", Entry(Scenery, 0), OpaqueWindow, Bi, Bi, 1},
        {"top-bit texels", Entry(Scenery, 0), SemiWindow, Bi, Bi, 2},
        {"both", Entry(Scenery, 0), BothWindow, Bi, Bi, 3},
        {"every texel 0", Entry(Scenery, 0), ClearWindow, Bi, Bi, 0},
        {"a sprite's polygon among the dynamic ones", Entry(Sprite, 0), ClearWindow, Bi, Bi, 0},
        {"the upscaled scenery filter widens by 2", Entry(Scenery, 0), margin, Up, Bi, 3},
        {"the sprite filter does not widen scenery", Entry(Scenery, 0), margin, Bi, Up, 1},
        {"the sprite filter widens a sprite-like polygon", Entry(Sprite, 0),
         Window(4, 2, 7, 5, FieldPolygonFlag::SpriteLike), Bi, Up, 3},
        {"the scenery filter does not widen it", Entry(Sprite, 0),
         Window(4, 2, 7, 5, FieldPolygonFlag::SpriteLike), Up, Bi, 1},
        {"classified by palette only", Entry(Scenery, 0), Window(16, 0, 23, 7, FieldPolygonFlag::PaletteOnly),
         Bi, Bi, 3},
        {"an untextured polygon", Entry(Scenery, 0), {FieldUntexturedKey, 0, 0, 0}, Bi, Bi, 3},
        {"the first corner's polygon outside the polygons", Entry(Scenery, 0), ClearWindow, Bi, Bi, 3,
         [](FOrderSetup& s) { s.Static.Corners[0].Polygon = 50; }},
        {"the first corner outside the corners", Entry(Sprite, 0), ClearWindow, Bi, Bi, 3,
         [](FOrderSetup& s) { s.Frame.SpriteCorners[0] = 500; }},
        {"an opaque item is not classified", Entry(Scenery, 0), ClearWindow, Bi, Bi, 3,
         [](FOrderSetup& s) { s.Scenery.Polygons[0].Shading.Code = 0x2D; }},
        {"without a cache", Entry(Scenery, 0), ClearWindow, Bi, Bi, 3,
         [](FOrderSetup& s) { s.WithCache = false; }},
    };
    for (const FCase& c : cases)
    {
        FOrderSetup setup;
        setup.WithCache = true;
        // Makes scenery polygon 0 semi-transparent, since an opaque item is not classified. The
        // case for an opaque item puts back 0x2D, which differs only in the bit 0x02.
        setup.Scenery.Polygons[0].Shading.Code = 0x2F;
        setup.Frame.SceneryFilter = c.SceneryFilter;
        setup.Frame.SpriteFilter = c.SpriteFilter;
        // Sprite entries here use sprite 0, whose first corner is the first dynamic one; scenery
        // entries use static corner 0. This has to come before the case's own change, because one
        // change points static corner 0 at polygon 50, and PolygonOf would then reach outside its
        // array. The later change can also switch the cache off again.
        setup.PolygonOf(c.Entry.Kind == Sprite ? StaticCorners : 0) = c.Polygon;
        c.Change(setup);
        EXPECT_EQ(setup.Resolve(c.Entry).TextureClass, c.Class) << c.Name;
    }
}

TEST(FieldSceneOrderPasses, TheConsolesBlendingRules)
{
    struct FCase
    {
        const char* Name;
        bool Semi, Textured;
        std::uint8_t TextureClass;
        // Opaque passes have mode 0 and keep the extra value they were given, while blended passes
        // have extra 0. A textured item blends with its own mode 2, an untextured one with the
        // carried mode 1.
        const char* Passes;
    };
    // Item mode 2, carried mode 1, variant 5, extra 1, group 1.
    const FCase cases[] = {
        {"opaque", false, true, 3, "0+6 0/0/5/1/1"},
        {"untextured semi-transparent: the carried mode", true, false, 3, "0+6 3/1/5/0/1"},
        {"opaque and top-bit texels: the same corners twice", true, true, 3, "0+6 1/0/5/1/1 0+6 2/2/5/0/1"},
        {"top-bit texels only", true, true, 2, "0+6 2/2/5/0/1"},
        {"opaque texels only", true, true, 1, "0+6 0/0/5/1/1"},
        {"every texel transparent", true, true, 0, ""},
    };
    for (const FCase& c : cases)
    {
        FFieldSceneFrame frame;
        // The first corner is 40 while Order starts empty, so a pass that stored the corner index
        // in place of the position in Order would show up as 40+6.
        const FFieldSceneItem item{.First = 40,
                                   .Count = 6,
                                   .Semi = c.Semi,
                                   .Textured = c.Textured,
                                   .SemiMode = 2,
                                   .Group = 1,
                                   .TextureClass = c.TextureClass};
        // The arguments after the item are the carried mode, the depth variant and the extra
        // value.
        AddFieldSceneItemBlended(frame, item, 1, 5, 1);
        EXPECT_EQ(Describe(frame.DrawPasses), c.Passes) << c.Name;
        // Two passes over one item share a single run of corners, so 40 to 45 appear once even for
        // class 3. An item of class 0 must add no corners either, or Order would hold some that no
        // pass draws.
        EXPECT_EQ(frame.Order, frame.DrawPasses.empty() ? std::vector<std::uint32_t>{} : Runs({{40, 6}}))
            << c.Name;
    }

    // A count of 0 leaves both lists untouched, so no empty pass is made.
    FFieldSceneFrame frame;
    AddFieldSceneItemBlended(frame, FFieldSceneItem{.First = 3, .Count = 0}, 0, 0, 0);
    EXPECT_TRUE(frame.DrawPasses.empty() && frame.Order.empty()) << "an empty item";
}

TEST(FieldSceneOrderPasses, MergingNeedsTheSameStateEndingWhereTheItemBegins)
{
    // Starts at corner 10 on purpose: merging looks at positions in Order, so the corner numbers
    // of the two draws need not follow each other.
    const FFieldSceneItem item{.First = 10, .Count = 3};
    struct FCase
    {
        const char* Name;
        // Puts the frame in the state that the item meets. The item itself is added with the same
        // kind, mode, variant and extra throughout, so a case that varies one of these varies it
        // in the pass already present.
        std::function<void(FFieldSceneFrame&)> Before;
        bool Merge;
        std::uint8_t Group;
        const char* Passes;
    };
    // After the item come kind 0, mode 0, variant 4, extra 1 and the wish to merge. The result is
    // the pass 0+3 that the item can extend to 0+6.
    const auto opaquePass = [](FFieldSceneFrame& f)
    { AddFieldSceneItem(f, {.First = 0, .Count = 3}, 0, 0, 4, 1, true); };
    const FCase cases[] = {
        {"same state", opaquePass, true, 0, "0+6 0/0/4/1/0"},
        {"merging not asked", opaquePass, false, 0, "0+3 0/0/4/1/0 3+3 0/0/4/1/0"},
        {"another group", opaquePass, true, 1, "0+3 0/0/4/1/0 3+3 0/0/4/1/1"},
        {"another kind", [](FFieldSceneFrame& f) { AddFieldSceneItem(f, {.Count = 3}, 3, 0, 4, 1, true); },
         true, 0, "0+3 3/0/4/1/0 3+3 0/0/4/1/0"},
        {"another mode", [](FFieldSceneFrame& f) { AddFieldSceneItem(f, {.Count = 3}, 0, 2, 4, 1, true); },
         true, 0, "0+3 0/2/4/1/0 3+3 0/0/4/1/0"},
        {"another variant", [](FFieldSceneFrame& f) { AddFieldSceneItem(f, {.Count = 3}, 0, 0, 1, 1, true); },
         true, 0, "0+3 0/0/1/1/0 3+3 0/0/4/1/0"},
        {"another extra", [](FFieldSceneFrame& f) { AddFieldSceneItem(f, {.Count = 3}, 0, 0, 4, 0, true); },
         true, 0, "0+3 0/0/4/0/0 3+3 0/0/4/1/0"},
        {"the last pass ends before the item",
         [&](FFieldSceneFrame& f)
         {
             opaquePass(f);
             // A stray index that belongs to no pass. The last pass ends at 3 but the item begins
             // at 4, so a merged range would draw corner 99 too.
             f.Order.push_back(99);
         },
         true, 0, "0+3 0/0/4/1/0 4+3 0/0/4/1/0"},
        {"the last pass is drawn before the wave",
         [&](FFieldSceneFrame& f)
         {
             opaquePass(f);
             // Pass 0 now counts as drawn before the wave. Extending it would move the new item to
             // before the wave as well.
             f.WaveBeforePasses = 1;
         },
         true, 0, "0+3 0/0/4/1/0 3+3 0/0/4/1/0"},
    };
    for (const FCase& c : cases)
    {
        FFieldSceneFrame frame;
        c.Before(frame);
        FFieldSceneItem grouped = item;
        grouped.Group = c.Group;
        // Read before the call. The returned position must be where the item's corners begin in
        // Order, even when they go into an existing pass that starts earlier.
        const auto first = static_cast<std::uint32_t>(frame.Order.size());
        EXPECT_EQ(AddFieldSceneItem(frame, grouped, 0, 0, 4, 1, c.Merge), first) << c.Name;
        EXPECT_EQ(Describe(frame.DrawPasses), c.Passes) << c.Name;
        // The corners are appended whether or not the pass was merged, so the last three are 10,
        // 11 and 12 in either case.
        EXPECT_EQ(std::vector<std::uint32_t>(frame.Order.end() - 3, frame.Order.end()), Runs({{10, 3}}))
            << c.Name;
    }
}

TEST(FieldSceneOrderPainters, UntexturedSemiTransparencyTakesTheLastTexturedMode)
{
    struct FCase
    {
        const char* Name;
        // When false, polygon 0 is drawn opaque but keeps its mode 2. The carried mode is taken
        // from it all the same, so a textured polygon sets the mode without being blended itself.
        bool TexturedSemi; // scenery polygon 0 (mode 2) semi-transparent
        std::vector<FDrawOrderEntry> Entries;
        const char* Passes;
    };
    const FCase cases[] = {
        {"after a textured mode-2 polygon",
         true,
         {Entry(Scenery, 0), Entry(Scenery, 1)},
         "0+6 1/0/0/0/0 0+6 2/2/0/0/0 6+3 3/2/0/0/0"},
        {"first in the list",
         true,
         {Entry(Scenery, 1), Entry(Scenery, 0)},
         "0+3 3/0/0/0/0 3+6 1/0/0/0/0 3+6 2/2/0/0/0"},
        {"after an opaque textured polygon",
         false,
         {Entry(Scenery, 0), Entry(Scenery, 1)},
         "0+6 0/0/0/0/0 6+3 3/2/0/0/0"},
        {"an untextured polygon between keeps the mode",
         false,
         {Entry(Scenery, 0), Entry(Scenery, 2), Entry(Scenery, 1)},
         "0+9 0/0/0/0/0 9+3 3/2/0/0/0"},
    };
    for (const FCase& c : cases)
    {
        // In the last case the opaque polygons 0 and 2 merge into 6 + 3 = 9 corners. The
        // untextured polygon 2 leaves the mode at 2, and the blended triangle after it uses that.
        FOrderSetup setup;
        setup.Scenery.Polygons[0].Page.BlendMode = 2;
        if (c.TexturedSemi)
            setup.Scenery.Polygons[0].Shading.Code = 0x2F;
        EmitPaintersOrder(setup.Sources(), setup.Frame, c.Entries);
        EXPECT_EQ(Describe(setup.Frame.DrawPasses), c.Passes) << c.Name;
    }

    // Two runs over one frame. Order goes on from position 6, but the carried mode starts again:
    // the triangle gets mode 0 although the run before ended on a mode-2 polygon.
    FOrderSetup setup;
    setup.Scenery.Polygons[0].Page.BlendMode = 2;
    const std::array<FDrawOrderEntry, 1> textured{Entry(Scenery, 0)}, untextured{Entry(Scenery, 1)};
    EmitPaintersOrder(setup.Sources(), setup.Frame, textured);
    EmitPaintersOrder(setup.Sources(), setup.Frame, untextured);
    EXPECT_EQ(Describe(setup.Frame.DrawPasses), "0+6 0/0/0/0/0 6+3 3/0/0/0/0") << "each run starts at mode 0";
}

TEST(FieldSceneOrderPainters, TexturedSemiTransparencyByItsTexels)
{
    struct FCase
    {
        const char* Name;
        FFieldPolygon Polygon;
        const char* Passes;
    };
    const FCase cases[] = {
        {"opaque and top-bit texels: kind 1, then kind 2 over the same corners", BothWindow,
         "0+6 1/0/0/0/0 0+6 2/3/0/0/0 6+6 0/0/0/0/0"},
        {"a window of texel value 0 only: nothing", ClearWindow, "0+6 0/0/0/0/0"},
    };
    for (const FCase& c : cases)
    {
        FOrderSetup setup;
        // Without the cache both windows would give class 3, and the window of zeros would still
        // get its two passes.
        setup.WithCache = true;
        setup.PolygonOf(StaticCorners) = c.Polygon;
        // The opaque sprite comes second to show what follows a skipped item. With the clear
        // window it moves up to position 0, and Order holds only its corners, 30 to 35.
        const std::array<FDrawOrderEntry, 2> entries{Entry(Sprite, 0), Entry(Sprite, 1)};
        EmitPaintersOrder(setup.Sources(), setup.Frame, entries);
        EXPECT_EQ(Describe(setup.Frame.DrawPasses), c.Passes) << c.Name;
        // Sprite 0's corners appear once although two passes draw them. The two sprites' corners
        // follow each other in the dynamic array, so one run of 12 covers both.
        EXPECT_EQ(setup.Frame.Order,
                  c.Polygon == BothWindow ? Runs({{StaticCorners, 12}}) : Runs({{StaticCorners + 6, 6}}))
            << c.Name;
    }
}

TEST(FieldSceneOrderBuild, OpaqueSceneryMergesUnlessTheWaveLiesBetween)
{
    struct FCase
    {
        const char* Name;
        bool Wave;
        // Entries on a layer below 2 come after the wave. Depth 1 therefore puts polygon 2 behind
        // it, while depth 2 still leaves it in front.
        std::uint16_t SecondDepth;
        const char* Passes;
        // A count of passes, not of entries: with both polygons before the wave it is 1, because
        // they were merged into one pass.
        std::int32_t WaveBefore;
    };
    const FCase cases[] = {
        {"no screen wave", false, 1, "0+9 0/0/0/0/0", 0},
        {"the second one after the wave", true, 1, "0+6 0/0/0/0/0 6+3 0/0/0/0/0", 1},
        {"both before the wave", true, 2, "0+9 0/0/0/0/0", 1},
    };
    for (const FCase& c : cases)
    {
        FOrderSetup setup;
        // Polygon 2 is named directly after polygon 0, so Order jumps from corner 5 to 9. The gap
        // in corner numbers does not prevent the merge; only the wave does.
        setup.Current.DrawOrder = {Entry(Scenery, 0), Entry(Scenery, 2)};
        setup.Current.ScreenWaveOn = c.Wave;
        setup.Current.SceneryOutput.PolygonDraws[2].Depth = c.SecondDepth;
        BuildFieldSceneOrder(setup.Sources(), setup.Frame);
        EXPECT_EQ(Describe(setup.Frame.DrawPasses), c.Passes) << c.Name;
        EXPECT_EQ(setup.Frame.Order, Runs({{0, 6}, {9, 3}})) << c.Name;
        EXPECT_EQ(setup.Frame.HasWave, c.Wave) << c.Name;
        EXPECT_EQ(setup.Frame.WaveBeforePasses, c.WaveBefore) << c.Name;
    }
}

TEST(FieldSceneOrderBuild, TheSortingSettingPicksTheWalks)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Sorting;
        // With scenery_too, polygon 0 is written to Order twice, once for the variant 1 pass and
        // once for variant 4. The drawn-first polygon therefore starts at 12 and not at 6. Its
        // variant stays 0 in each of the settings.
        const char* Passes;
    };
    // Scenery polygon 0 of a sorted part, then polygon 2 of a drawn-first part, both opaque.
    const FCase cases[] = {
        {"painters_order", FieldSorting::PaintersOrder, "0+9 0/0/0/0/0"},
        {"per_pixel: no scenery in the depth walk", FieldSorting::PerPixel, "0+6 0/0/4/1/0 6+3 0/0/0/1/0"},
        {"scenery_too: sorted scenery first with depth, group 2", FieldSorting::SceneryToo,
         "0+6 0/0/1/1/2 6+6 0/0/4/1/2 12+3 0/0/0/1/0"},
    };
    for (const FCase& c : cases)
    {
        FOrderSetup setup;
        // Gives the two polygons different treatment in the depth walks. In painter's order they
        // still share their state and merge to 9 corners.
        setup.Scenery.Parts[1].DrawnFirst = 1;
        setup.Settings.Sorting = c.Sorting;
        setup.Current.DrawOrder = {Entry(Scenery, 0), Entry(Scenery, 2)};
        BuildFieldSceneOrder(setup.Sources(), setup.Frame);
        EXPECT_EQ(Describe(setup.Frame.DrawPasses), c.Passes) << c.Name;
    }
}

TEST(FieldSceneOrderDepthSorted, SpritesModelsAndShadows)
{
    struct FCase
    {
        const char* Name;
        std::vector<FDrawOrderEntry> Entries;
        // Variant 1 passes come from a first walk of their own, and later passes use a second copy
        // of the corners. For one anchored sprite that is 0+6 and then 6+6, shared by variants 7,
        // 4 and 8. Two opaque sprites merge in the first walk to 0+12, but in the second their
        // variants alternate, so each keeps its own pair at 12 and 18.
        const char* Passes;
        std::function<void(FOrderSetup&)> Change = [](FOrderSetup&) {};
    };
    // Gives sprite 0 a textured window and returns the change as a function. The polygon is
    // captured by value because the function outlives this call's argument.
    const auto sprite0Texels = [](const FFieldPolygon& polygon)
    {
        return [polygon](FOrderSetup& s)
        {
            // Needed for the window to count at all. Class 2 then removes the passes for opaque
            // texels and leaves 2/3/4, and class 1 removes the blended one and gives the same
            // passes as an opaque sprite.
            s.WithCache = true;
            s.PolygonOf(StaticCorners) = polygon;
        };
    };
    const FCase cases[] = {
        {"an anchored sprite of both kinds of texels: opaque with depth, then variants 7, 4, 8",
         {Entry(Sprite, 0)},
         "0+6 1/0/1/1/0 6+6 1/0/7/0/0 6+6 2/3/4/0/0 6+6 1/0/8/1/0"},
        {"an opaque anchored sprite",
         {Entry(Sprite, 0)},
         "0+6 0/0/1/1/0 6+6 0/0/7/0/0 6+6 0/0/8/1/0",
         [](FOrderSetup& s) { s.Current.SpriteParts[0].Quad.Colour = 0; }},
        {"an anchored sprite of top-bit texels only",
         {Entry(Sprite, 0)},
         "0+6 2/3/4/0/0",
         sprite0Texels(SemiWindow)},
        {"an anchored sprite of opaque texels only",
         {Entry(Sprite, 0)},
         "0+6 0/0/1/1/0 6+6 0/0/7/0/0 6+6 0/0/8/1/0",
         sprite0Texels(OpaqueWindow)},
        {"anchored sprites' passes are never merged",
         {Entry(Sprite, 0), Entry(Sprite, 1)},
         "0+12 0/0/1/1/0 12+6 0/0/7/0/0 12+6 0/0/8/1/0 18+6 0/0/7/0/0 18+6 0/0/8/1/0",
         [](FOrderSetup& s)
         {
             // Clears the semi-transparency bit, so both sprites are opaque. The next line makes
             // the second one anchored too; left in world space it would take a single pass of
             // variant 9.
             s.Current.SpriteParts[0].Quad.Colour = 0;
             s.Current.SpriteInstances[1].Shadow = 0;
         }},
        {"a sprite in world space: variant 9", {Entry(Sprite, 1)}, "0+6 0/0/9/1/0"},
        {"the gear shadow: variant 9", {Entry(Gear, 0, GearPolygon)}, "0+6 1/0/9/1/0 0+6 2/1/9/0/0"},
        {"solid opaque models merge, group 1",
         {Entry(Model, 1), Entry(Model, 2)},
         "0+6 0/0/1/1/1 6+6 0/0/7/0/1"},
        {"a semi-transparent textured model", {Entry(Model, 0)}, "0+6 1/0/1/1/1 6+6 1/0/7/0/1 6+6 2/1/4/0/1"},
        {"a semi-transparent untextured model is blended only",
         {Entry(Model, 0)},
         "0+6 3/0/4/0/1",
         [](FOrderSetup& s) { s.Current.SpriteModelOutput.Primitives[0].Kind = 8; }},
        {"a gear-piece polygon", {Entry(Gear, 1, GearPolygon)}, "0+6 1/0/1/1/1 6+6 1/0/7/0/1 6+6 2/2/4/0/1"},
        {"an opaque gear triangle", {Entry(Gear, 0, GearTriangle)}, "0+3 0/0/1/1/1 3+3 0/0/7/0/1"},
        {"the backdrop and particles are not in the depth walk",
         {Entry(Backdrop, 0), Entry(Quad, 0)},
         "0+12 0/0/0/1/0 12+6 1/0/4/1/0 12+6 2/0/4/0/0"},
    };
    for (const FCase& c : cases)
    {
        FOrderSetup setup;
        c.Change(setup);
        // The last argument keeps scenery out of the depth walk. None of these cases contains
        // scenery, so the models, sprites and shadows are seen without it.
        EmitDepthSortedOrder(setup.Sources(), setup.Frame, c.Entries, false);
        EXPECT_EQ(Describe(setup.Frame.DrawPasses), c.Passes) << c.Name;
    }
}

TEST(FieldSceneOrderWave, TheSplitIsTheFirstEntryBelowLayerTwo)
{
    FOrderSetup setup;
    // Polygon 2 is on layer 0 and would end the search at once if it counted. As drawn-first
    // scenery it is passed over.
    setup.Scenery.Parts[1].DrawnFirst = 1;
    setup.Current.SceneryOutput.PolygonDraws[1].Depth = 1;
    setup.Current.SceneryOutput.PolygonDraws[2].Depth = 0;
    // Layers are compared as signed values. Read as unsigned, -5 would become a large number, and
    // the sprite would end up before the wave.
    setup.Current.SpriteParts[0].Quad.Order = -5;
    struct FCase
    {
        const char* Name;
        std::vector<FDrawOrderEntry> Entries;
        // The position of the first entry behind the wave, or the number of entries if there is
        // none. Skipped entries still count as positions: with drawn-first scenery and the
        // backdrop ahead of scenery polygon 1, the result is 2.
        std::size_t Split;
    };
    // Layers: scenery 0: 100, 1: 1, 2: 0 (drawn first); sprites -5 and 1; quads 7 and 0; gear polygons 9 and
    // 0; gear triangles 3 and 1; models 4, 1, 1.
    const FCase cases[] = {
        {"a sprite's layer", {Entry(Scenery, 0), Entry(Quad, 0), Entry(Sprite, 1)}, 2},
        {"a negative sprite layer", {Entry(Sprite, 0)}, 0},
        {"a particle quad's layer", {Entry(Quad, 0), Entry(Quad, 1)}, 1},
        {"a gear polygon's colour record", {Entry(Gear, 0, GearPolygon), Entry(Gear, 1, GearPolygon)}, 1},
        {"a gear triangle's layer", {Entry(Gear, 0, GearTriangle), Entry(Gear, 1, GearTriangle)}, 1},
        {"a model polygon's layer", {Entry(Model, 0), Entry(Model, 1)}, 1},
        {"drawn-first scenery and the backdrop are skipped",
         {Entry(Scenery, 2), Entry(Backdrop, 0), Entry(Scenery, 1)},
         2},
        {"entries out of range are skipped",
         {Entry(Sprite, 9), Entry(Quad, 9), Entry(Gear, 9, GearTriangle), Entry(Gear, 9, GearPolygon),
          Entry(Model, 9), Entry(Scenery, 9), Entry(7, 0)},
         7},
        {"no entry below 2", {Entry(Scenery, 0), Entry(Model, 0)}, 2},
        {"no entries", {}, 0},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(FindFieldWaveSplit(setup.Sources(), c.Entries), c.Split) << c.Name;
}

// Four triangles over valid indices: static corners 0-5 of static polygon 0 on object 0, dynamic corners
// 6-11 of dynamic polygon 1 on object 1; Order 0-11.
struct FDropSetup
{
    FFieldSceneStatic Static;
    FFieldSceneFrame Frame;

    FDropSetup()
    {
        // One static polygon, so the dynamic one is number 1 and a polygon number of 2 is the
        // first outside.
        Static.Polygons.resize(1);
        // The remainder runs through the colour indices 0 to 3, so both ends of the valid range
        // occur in triangles that must be kept.
        for (std::int32_t c = 0; c < 6; ++c)
            Static.Corners.push_back(FFieldCorner{.Polygon = 0, .Object = 0, .ColorIndex = c % 4});
        Frame.DynamicPolygons.resize(1);
        for (std::int32_t c = 0; c < 6; ++c)
            Frame.DynamicCorners.push_back(FFieldCorner{.Polygon = 1, .Object = 1, .ColorIndex = 3});
        // One colour record for each of the two polygons. This is a limit separate from the
        // polygon arrays and has a case of its own.
        Frame.Colors.resize(2);
        // Three rows for each of the objects 0 and 1.
        Frame.Objects.resize(6);
        Frame.Order = Runs({{0, 12}});
    }

    FFieldCorner& Corner(std::uint32_t index)
    {
        // The same numbering that Order uses: 0 to 5 are static and 6 is the first dynamic corner.
        // The index is not checked.
        return index < 6 ? Static.Corners[index] : Frame.DynamicCorners[index - 6];
    }
};

TEST(FieldSceneOrderDrop, EachKindOfIndexOutsideItsArray)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FDropSetup&)> Change;
    };
    // Each change spoils the second triangle (Order 3-5).
    const FCase cases[] = {
        {"a corner index at the corner count", [](FDropSetup& s) { s.Frame.Order[4] = 12; }},
        {"a negative polygon", [](FDropSetup& s) { s.Corner(4).Polygon = -1; }},
        {"a polygon past the polygons", [](FDropSetup& s) { s.Corner(3).Polygon = 2; }},
        {"a polygon past the colours",
         [](FDropSetup& s)
         {
             // With a second dynamic polygon, number 2 exists as a polygon. Only the colour
             // records, still two, can reject it.
             s.Frame.DynamicPolygons.resize(2);
             s.Corner(5).Polygon = 2;
         }},
        {"a colour index of 4", [](FDropSetup& s) { s.Corner(3).ColorIndex = 4; }},
        {"a negative colour index", [](FDropSetup& s) { s.Corner(5).ColorIndex = -1; }},
        {"a negative object", [](FDropSetup& s) { s.Corner(4).Object = -1; }},
        {"an object past the rows", [](FDropSetup& s) { s.Corner(4).Object = 2; }},
        {"an object's last row missing",
         [](FDropSetup& s)
         {
             // Object 2 needs rows 6, 7 and 8, but eight rows end at 7. Checking only the object's
             // first row would let it through.
             s.Frame.Objects.resize(8);
             s.Corner(4).Object = 2;
         }},
    };
    for (const FCase& c : cases)
    {
        FDropSetup setup;
        // Starts above 0 to tell the two counts apart: the function returns the triangles dropped
        // by this call, 1, while the frame's counter adds them to what it held, 5 + 1 = 6.
        setup.Frame.DroppedTriangles = 5;
        // One pass over all twelve positions, which must shrink to 9 once a triangle is gone.
        setup.Frame.DrawPasses = {FFieldSceneDrawPass{0, 12, 0, 0, 0, 0, 0}};
        c.Change(setup);
        EXPECT_EQ(DropOutOfRangeTriangles(setup.Static, setup.Frame), 1u) << c.Name;
        // One bad corner removes its whole triangle, so positions 3 to 5 disappear and those
        // behind them move up. Dropping a single index would shift the grouping of the triangles
        // that follow.
        EXPECT_EQ(setup.Frame.Order, Runs({{0, 3}, {6, 6}})) << c.Name;
        EXPECT_EQ(Describe(setup.Frame.DrawPasses), "0+9 0/0/0/0/0") << c.Name;
        EXPECT_EQ(setup.Frame.DroppedTriangles, 6u) << c.Name;
    }

    // The opposite check: with valid indices nothing is removed, and the order and the pass keep
    // their full length.
    FDropSetup valid;
    valid.Frame.DrawPasses = {FFieldSceneDrawPass{0, 12, 0, 0, 0, 0, 0}};
    EXPECT_EQ(DropOutOfRangeTriangles(valid.Static, valid.Frame), 0u);
    EXPECT_EQ(valid.Frame.Order, Runs({{0, 12}}));
    EXPECT_EQ(Describe(valid.Frame.DrawPasses), "0+12 0/0/0/0/0");
}

TEST(FieldSceneOrderDrop, PassesFollowTheTrianglesLeft)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::uint32_t> Order;
        // In the first case, triangles 3-5 and 9-11 each contain 99. The two passes over positions
        // 3 to 8 both become 3+3, and the last one stays in the list as 6+0. In the second case
        // nothing is dropped, but the range 6+9 is cut to the 9 positions there are, and the pass
        // starting at 12 moves to 9+0.
        std::vector<FFieldSceneDrawPass> Passes;
        // An incomplete triangle at the end counts as dropped. With eight indices, the first
        // triangle goes for its 99 and the last two indices go as a remainder, which makes 2.
        std::uint32_t Dropped;
        std::vector<std::uint32_t> OrderAfter;
        const char* PassesAfter;
    };
    const FCase cases[] = {
        {"a range two passes share, and a pass left empty",
         {0, 1, 2, 3, 4, 99, 6, 7, 8, 99, 10, 11},
         {{0, 3, 0, 0, 0, 0, 0}, {3, 6, 1, 0, 0, 0, 0}, {3, 6, 2, 1, 0, 0, 0}, {9, 3, 3, 0, 0, 0, 0}},
         2,
         {0, 1, 2, 6, 7, 8},
         "0+3 0/0/0/0/0 3+3 1/0/0/0/0 3+3 2/1/0/0/0 6+0 3/0/0/0/0"},
        {"passes reaching past Order are clipped",
         Runs({{0, 9}}),
         {{0, 3, 0, 0, 0, 0, 0}, {6, 9, 0, 0, 4, 0, 0}, {12, 3, 0, 0, 4, 0, 0}},
         0,
         Runs({{0, 9}}),
         "0+3 0/0/0/0/0 6+3 0/0/4/0/0 9+0 0/0/4/0/0"},
        {"a partial triangle at the end",
         {99, 1, 2, 3, 4, 5, 6, 7},
         {{0, 8, 0, 0, 0, 0, 0}},
         2,
         {3, 4, 5},
         "0+3 0/0/0/0/0"},
    };
    for (const FCase& c : cases)
    {
        FDropSetup setup;
        // Replaces only the order and the passes. The set-up's twelve corners remain valid, so 99
        // is the one value here that can cause a drop.
        setup.Frame.Order = c.Order;
        setup.Frame.DrawPasses = c.Passes;
        EXPECT_EQ(DropOutOfRangeTriangles(setup.Static, setup.Frame), c.Dropped) << c.Name;
        EXPECT_EQ(setup.Frame.Order, c.OrderAfter) << c.Name;
        EXPECT_EQ(Describe(setup.Frame.DrawPasses), c.PassesAfter) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
