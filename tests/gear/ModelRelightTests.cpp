// Relighting a model's parts: every refusal with its bone and part, the placed page and CLUT words, the
// root-only skeleton and bones without a part.

#include "core/gear/GearModelPack.h"
#include "core/gear/ModelRelight.h"
#include "tests/support/gear/GearFileWriters.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

FMdlPrimitive Primitive(std::uint8_t kind, std::uint8_t code = 0x25)
{
    FMdlPrimitive p;
    p.Kind = kind;
    p.Code = code;
    p.Indices = {0, 1, 2, 0};
    p.Texpage = 0x0100;
    p.Clut = 0x0003;
    return p;
}

FMdlPart Part(std::vector<FMdlPrimitive> primitives, std::int32_t lightData = 1)
{
    FMdlPart part;
    part.Vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
    part.Normals = {{0, 0, 4096}, {0, 0, 4096}, {0, 0, 4096}};
    part.Primitives = std::move(primitives);
    part.LightData = lightData;
    return part;
}

// A skeleton whose bone 1 has no part and bone 2 part `part`.
FSkeleton Skeleton(std::int16_t part)
{
    FSkeleton skeleton;
    BuildSkeleton(std::vector<std::uint32_t>{Support::GearSkeletonEntry(-1, GearNoParent),
                                             Support::GearSkeletonEntry(part, 0)},
                  skeleton);
    return skeleton;
}

constexpr FModelPlacement Placed{448, 256, 512, 260};

TEST(ModelRelightTest, RefusalsNameTheBoneThePartAndWhy)
{
    struct FCase
    {
        FMdlPrimitive Primitive;
        std::int32_t LightData;
        bool LightGiven;
        bool Placement;
        std::string Text; // after "bone 2's part 0: "
    };
    FMdlPrimitive earlierPage = Primitive(5, 0x25);
    earlierPage.NoTexpageWord = 1;
    FMdlPrimitive earlierClut = Primitive(1, 0x25);
    earlierClut.NoClutWord = 1;
    const FCase cases[] = {
        {Primitive(6), 1, false, true,
         "a polygon keeps the light of a build whose lighting the previous frame's drawing left"},
        {Primitive(0), 0, true, true, "a polygon is relit from light data its part keeps no room for"},
        {Primitive(16), 1, true, false,
         "an environment-mapped polygon takes its page and CLUT from an earlier build's place"},
        {earlierPage, 1, true, true, "a polygon takes its page or CLUT from an earlier build"},
        {earlierClut, 1, true, true, "a polygon takes its page or CLUT from an earlier build"},
        {Primitive(5, 0x24), 1, true, true,
         "a static textured triangle is drawn modulated by a color nothing wrote"},
    };
    for (const FCase& c : cases)
    {
        // A sound primitive first: the refusal is the first fault, and nothing of the build is kept.
        const FMdlModel parts = {Part({Primitive(4), c.Primitive}, c.LightData)};
        FModelLightState light;
        light.Given = c.LightGiven;
        const auto built = RelightModelPolygons(parts, Skeleton(0), 2,
                                                c.Placement ? std::optional(Placed) : std::nullopt, light);
        EXPECT_EQ(built.ErrorText(), "bone 2's part 0: " + c.Text) << c.Text;
    }
    EXPECT_EQ(RelightModelPolygons({Part({})}, Skeleton(1), 2, Placed, {}).ErrorText(),
              "bone 2's part 1: the model has no such part");
    // Lighting mode 0 asks for no relighting: the part without room for light data builds.
    EXPECT_TRUE(RelightModelPolygons({Part({Primitive(0)}, 0)}, Skeleton(0), 0, Placed, {}));
}

TEST(ModelRelightTest, PlacedWordsAndEntries)
{
    const FMdlPrimitive textured = Primitive(5, 0x25);
    EXPECT_EQ(ApplyPlacementToPrimitive(textured, Placed), 0x4123'0117u);
    EXPECT_EQ(ApplyPlacementToPrimitive(textured, std::nullopt), 0x0003'0100u);
    // Rows past 511 set the extra-area bit; a page's colour depth and blend bits stay.
    FMdlPrimitive deep = textured;
    deep.Texpage = 0x01E5;
    EXPECT_EQ(ApplyPlacementToPrimitive(deep, FModelPlacement{64, 768, 0, 0}) & 0xFFFF, 0x09F1u);

    FModelLightState light;
    light.Given = true;
    const auto built =
        RelightModelPolygons({Part({Primitive(4), textured, Primitive(16)})}, Skeleton(0), 2, Placed, light);
    ASSERT_TRUE(built) << built.ErrorText();
    ASSERT_EQ(built.Value().size(), 1u); // bone 1 has no part
    const FModelLitPart& entry = built.Value()[0];
    EXPECT_EQ(entry.Bone, 2);
    EXPECT_EQ(entry.Part, 0);
    EXPECT_EQ(entry.Shading.size(), 3u);
    EXPECT_EQ(entry.TextureWords, (std::vector<std::uint32_t>{0, 0x4123'0117u, 0x4123'0117u}));

    FSkeleton root;
    BuildSkeleton({}, root);
    EXPECT_TRUE(RelightModelPolygons({}, root, 2, std::nullopt, {}).Value().empty());
}

} // namespace
} // namespace Varnoth
