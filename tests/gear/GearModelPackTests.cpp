// Gear model packs: a whole pack read field by field, the pack's section rules, and each section reader's
// refusals and edge cases (texture lists whose count wraps or whose tags end them early, skeletons at the
// stop rule and the bone limit, headers, cloth descriptions and meshes whose counts do not add up).

#include "core/gear/GearModelPack.h"
#include "core/gear/SectionContainer.h"
#include "tests/support/gear/GearFileWriters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

TEST(GearModelPackTest, APackIsReadFieldByField)
{
    const Support::FGearModelPackSpec spec = Support::MakeTestGearModelPackSpec(5);
    const FBytes bytes = Support::WriteGearModelPack(spec);
    const TResult<FGearModelPack> pack = ParseGearModelPack(bytes);
    ASSERT_TRUE(pack) << pack.ErrorText();

    ASSERT_EQ(pack->Textures.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(pack->Textures[i], Support::ExpectedGearTexture(spec.Textures[i])) << i;
    EXPECT_FALSE(pack->Textures[0].IsClut());
    EXPECT_TRUE(pack->Textures[1].IsClut());
    EXPECT_EQ(pack->Textures[0].Texels.size(), 6u);

    // The expected parts come from the MDL reader itself, run on the same model written alone.
    // Equality therefore shows that the pack hands that reader the right bytes, and says nothing
    // about whether the reader decodes them correctly.
    const TResult<FMdlModel> parts = ReadMdlModel(Support::WriteMdlModel(spec.Model));
    ASSERT_TRUE(parts);
    EXPECT_EQ(pack->Parts, *parts);
    EXPECT_EQ(pack->Skeleton, spec.Skeleton);

    EXPECT_EQ(pack->Header, spec.Header);
    // Literal checks stand beside the comparisons with the spec, here and for the two spheres
    // below, so that equality cannot be met by fields left at zero or by empty lists on both
    // sides.
    EXPECT_EQ(pack->Header.DefaultRecord, 0x81);
    ASSERT_EQ(pack->ClothDescriptions.size(), 1u);
    EXPECT_EQ(pack->ClothDescriptions[0], spec.Cloths[0]);
    EXPECT_EQ(pack->ClothDescriptions[0].Spheres.size(), 2u);
    ASSERT_EQ(pack->ClothMeshes.size(), 1u);
    EXPECT_EQ(pack->ClothMeshes[0], spec.Meshes[0]);
}

TEST(GearModelPackTest, ThePackNeedsItsFourSectionsInOrder)
{
    const Support::FGearModelPackSpec spec = Support::MakeTestGearModelPackSpec(2);
    const std::string lacks = "a gear's model pack lacks its textures, parts, skeleton or header";

    // A fifth section is ignored.
    Support::FGearModelPackSpec five = spec;
    five.ExtraSections = {FBytes{9, 9, 9}};
    const TResult<FGearModelPack> withFive = ParseGearModelPack(Support::WriteGearModelPack(five));
    ASSERT_TRUE(withFive) << withFive.ErrorText();
    // Equality with the four-section pack shows that the extra bytes leave no trace in the result
    // and do not shift the sections before them.
    EXPECT_EQ(*withFive, *ParseGearModelPack(Support::WriteGearModelPack(spec)));

    // Three sections, and a section 2 that starts before section 1.
    FBytes bytes = Support::WriteGearModelPack(spec);
    FBytes three = bytes;
    // A pack opens with a 32-bit section count, followed by the 32-bit starts of the sections:
    // parts at byte 8, skeleton at 12, header at 16. Only the count changes here; the four
    // sections themselves are still in the file.
    StoreU32Le(three.data(), 3);
    EXPECT_EQ(ParseGearModelPack(three).ErrorText(), lacks);
    FBytes swapped = bytes;
    // The skeleton now starts one byte before the parts, which would give the parts a length of
    // -1. Bad order is reported with the same text as a missing section.
    StoreU32Le(swapped.data() + 12, LoadU32Le(bytes.data() + 8) - 1);
    EXPECT_EQ(ParseGearModelPack(swapped).ErrorText(), lacks);

    // The containers' own faults name them.
    EXPECT_EQ(ParseGearModelPack(FBytes{1, 0}).ErrorText(), "the gear's model pack lies past its file");
    FBytes header = bytes;
    // The header section starts exactly at the end of the file, so the starts are still in order
    // and the pack's own check passes. The nested container is then left with no bytes, and the
    // error names that container, not the pack.
    StoreU32Le(header.data() + 16, static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(ParseGearModelPack(header).ErrorText(), "the gear's header container lies past its file");

    // A part's fault comes from the MDL reader unchanged.
    FBytes parts = bytes;
    const std::uint32_t partsAt = LoadU32Le(bytes.data() + 8);
    StoreU32Le(parts.data() + partsAt, 40);
    // The parts section runs from its own start to the skeleton's. Reading the same damaged span
    // directly gives the text to expect, so this test need not repeat the MDL reader's wording.
    const TResult<FMdlModel> mdl =
        ReadMdlModel(FByteSpan(parts).subspan(partsAt, LoadU32Le(bytes.data() + 12) - partsAt));
    // Without this check, damage that the MDL reader tolerated would leave two empty error texts
    // to compare, and the test would pass without testing a fault.
    ASSERT_FALSE(mdl);
    EXPECT_EQ(ParseGearModelPack(parts).ErrorText(), mdl.ErrorText());
}

TEST(GearModelPackTest, TextureListsEndAtTheirCountOrAtAnOtherTag)
{
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        std::size_t Blocks; // read when there is no error
        std::string Error;
    };
    // The first two blocks count and the third ends the list by its tag, although the written
    // count is 3. An unknown tag is an end, not an error, hence two blocks and no message.
    const std::vector<Support::FGearTextureSpec> three = {
        {.Width = 2, .Height = 2},
        {.Tag = GearTextureTag::Palette, .Width = 4, .Height = 1},
        {.Tag = 0x1200, .Width = 1, .Height = 1}};
    // The block needs 2 x 2 texels of two bytes, 8 bytes in all, and keeps 7. The error names the
    // block because its header was still whole.
    FBytes truncatedBlock = Support::WriteGearTextureList({{.Width = 2, .Height = 2}});
    truncatedBlock.pop_back();
    // A block of width 0 is its 16-byte header alone, so dropping a byte leaves 15 and the failure
    // is reported against the list instead of the block.
    FBytes truncatedHeader = Support::WriteGearTextureList({{.Width = 0, .Height = 0}});
    truncatedHeader.pop_back();
    // In the wrapping case the skip list takes four bytes per block: 0x40000000 x 4 is 2^32, which
    // is 0 in 32 bits. A size computed that way would seem to fit any file, so the count has to be
    // refused by wider arithmetic or by a bound.
    const FCase cases[] = {
        {"no blocks", Support::WriteGearTextureList({}), 0, ""},
        {"tag 0x1200 in block three", Support::WriteGearTextureList(three), 2, ""},
        {"width 0 and a negative height take 16 bytes",
         Support::WriteGearTextureList(
             {{.Width = 0, .Height = 5}, {.Width = 3, .Height = -2}, {.Width = 1, .Height = 1}}),
         3, ""},
        {"a count past the blocks", Support::WriteGearTextureList({{.Width = 1, .Height = 1}}, 2), 0,
         "the gear's texture list runs past its file"},
        {"a count whose skip list wraps in 32 bits", Support::WriteGearTextureList(three, 0x40000000u), 0,
         "the gear's texture list runs past its file"},
        {"texels past the file", truncatedBlock, 0, "a gear's texture block runs past its file"},
        {"a block header past the file", truncatedHeader, 0, "the gear's texture list runs past its file"},
        {"three bytes", FBytes{1, 0, 0}, 0, "the gear's texture list lies past its file"},
    };
    for (const FCase& c : cases)
    {
        const TResult<std::vector<FModelTexture>> list = ParseGearTextureList(c.Bytes, 0);
        // A successful result has an empty error text, so one comparison covers both outcomes. The
        // block count is checked only on success, as a failed result holds no list.
        EXPECT_EQ(list.ErrorText(), c.Error) << c.Name;
        if (list)
        {
            EXPECT_EQ(list->size(), c.Blocks) << c.Name;
        }
    }

    // The blocks without texels carry none; the next block starts 16 bytes on.
    const TResult<std::vector<FModelTexture>> odd = ParseGearTextureList(
        Support::WriteGearTextureList(
            {{.Width = 0, .Height = 5}, {.Width = 3, .Height = -2}, {.X = 7, .Width = 1, .Height = 1}}),
        0);
    ASSERT_TRUE(odd);
    EXPECT_TRUE((*odd)[0].Texels.empty());
    EXPECT_TRUE((*odd)[1].Texels.empty());
    // The negative height is kept as read, although it yields no texels. The X of 7 below then
    // proves that the third block was found at the right byte.
    EXPECT_EQ((*odd)[1].Height, -2);
    EXPECT_EQ((*odd)[2].X, 7);
    EXPECT_EQ((*odd)[2].Texels.size(), 1u);
}

TEST(GearModelPackTest, SkeletonsStopAtTheFirstEntryPastTheParts)
{
    using Support::GearSkeletonEntry;
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        std::size_t Bones;
        std::string Error;
    };
    // An entry is a signed 16-bit part followed by a 16-bit parent. With 40 parts, 39 is the last
    // valid part and 40 already stops the list; -1 is a bone without a part, while -2 stops. A
    // parent must have a lower index than its bone, so bone 1 naming 1 is refused. The last case
    // holds one whole entry and half of another.
    const FCase cases[] = {
        {"part 50 of 40 first", Support::WriteGearSkeleton({}, 50), 0, "the gear has no bones"},
        {"a bone without a part and one with part 39",
         Support::WriteGearSkeleton({GearSkeletonEntry(-1, GearNoParent), GearSkeletonEntry(39, 0)}, 40), 2,
         ""},
        {"a negative part other than -1 stops",
         Support::WriteGearSkeleton({GearSkeletonEntry(0, GearNoParent)}, -2), 1, ""},
        {"a bone its own parent",
         Support::WriteGearSkeleton({GearSkeletonEntry(0, GearNoParent), GearSkeletonEntry(1, 1)}, 40), 0,
         "a gear's bone comes before its parent"},
        {"no stop entry", FBytes{0, 0, 0xFF, 0xFF, 1, 0}, 0, "the gear's skeleton runs past its file"},
    };
    for (const FCase& c : cases)
    {
        const TResult<std::vector<std::uint32_t>> skeleton = ParseGearSkeleton(c.Bytes, 0, 40);
        EXPECT_EQ(skeleton.ErrorText(), c.Error) << c.Name;
        if (skeleton)
        {
            EXPECT_EQ(skeleton->size(), c.Bones) << c.Name;
        }
    }
}

TEST(GearModelPackTest, ASkeletonHoldsNoMoreBonesThanAParentCanName)
{
    // Each bone hangs from the one before it, so the last parent is the highest a file can give.
    const auto chain = [](std::size_t count)
    {
        std::vector<std::uint32_t> entries{Support::GearSkeletonEntry(-1, GearNoParent)};
        for (std::size_t i = 1; i < count; ++i)
            entries.push_back(Support::GearSkeletonEntry(-1, static_cast<std::uint16_t>(i - 1)));
        // The stop entry names part 0. The calls below pass a part count of 0, so part 0 is
        // already past the parts, while the bones, all with part -1, do not stop the list.
        return Support::WriteGearSkeleton(entries, 0);
    };
    const TResult<std::vector<std::uint32_t>> most = ParseGearSkeleton(chain(MaxGearSkeletonEntries), 0, 0);
    ASSERT_TRUE(most) << most.ErrorText();
    // The literal pins the limit: a changed constant would move both chains with it, and only this
    // line would notice.
    EXPECT_EQ(most->size(), 32766u);
    EXPECT_EQ(ParseGearSkeleton(chain(MaxGearSkeletonEntries + 1), 0, 0).ErrorText(),
              "the gear's skeleton has more bones than a model can hold");
}

TEST(GearModelPackTest, HeadersCarryTheirClothsAndSpheres)
{
    FGearModelHeader header{.ClothCount = 2};
    const FGearClothDescription one = Support::MakeTestClothDescription(1, 2);
    FGearClothDescription none = Support::MakeTestClothDescription(2, 0);
    // A negative count is kept in the description but means no spheres, so the second cloth takes
    // 36 bytes and nothing after them.
    none.SphereCount = -3; // none
    const FBytes bytes = Support::WriteGearHeader(header, {one, none});
    FGearModelPack pack;
    ASSERT_FALSE(ParseGearHeader(bytes, 0, pack));
    ASSERT_EQ(pack.ClothDescriptions.size(), 2u);
    EXPECT_EQ(pack.ClothDescriptions[0], one);
    EXPECT_EQ(pack.ClothDescriptions[1], none);
    // The header takes 20 bytes, each description 36 and each sphere 10: 20 + 36 + 2 x 10 + 36 =
    // 112. The cuts below are each one byte short of one of these boundaries, the last at 111.
    EXPECT_EQ(bytes.size(), 20u + 36 + 20 + 36);

    const auto cut = [&bytes](std::size_t length)
    { return FBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)); };
    const std::pair<std::size_t, const char*> cuts[] = {
        {19, "the gear's header runs past its file"},
        {20 + 35, "a gear's cloth description runs past its file"},
        {20 + 36 + 19, "a gear's cloth spheres run past its file"},
        {20 + 36 + 20 + 35, "a gear's cloth description runs past its file"},
    };
    for (const auto& [length, error] : cuts)
    {
        // Each cut gets a fresh pack, so that nothing left by an earlier failed read can affect
        // the next.
        FGearModelPack partial;
        EXPECT_EQ(ParseGearHeader(cut(length), 0, partial).ErrorText(), error) << length;
    }
}

TEST(GearModelPackTest, AHeaderContainerHoldsAMeshPerCloth)
{
    Support::FGearModelPackSpec spec = Support::MakeTestGearModelPackSpec(3);
    spec.Header.ClothCount = 2;
    spec.Cloths.push_back(Support::MakeTestClothDescription(4, 1));
    // Two cloths are declared and described, but a mesh is still missing. Adding it below is the
    // only change before the read succeeds, so the mesh count alone caused the refusal.
    EXPECT_EQ(ParseGearModelPack(Support::WriteGearModelPack(spec)).ErrorText(),
              "a gear's header container lacks a mesh for each cloth");
    spec.Meshes.push_back(Support::MakeTestClothMesh(4, 2));
    const TResult<FGearModelPack> pack = ParseGearModelPack(Support::WriteGearModelPack(spec));
    ASSERT_TRUE(pack) << pack.ErrorText();
    EXPECT_EQ(pack->ClothMeshes, spec.Meshes);
}

TEST(GearModelPackTest, ClothMeshesMustAddUp)
{
    const FGearClothMesh mesh = Support::MakeTestClothMesh(1, 3); // strands of 1, 2 and 3 segments
    const std::string links = "a gear's cloth has a link count its columns do not add up to";
    FBytes shortValues = Support::WriteGearClothMesh(mesh);
    // Segment values are single bytes, so this removes exactly the last one. The reader reports a
    // column that ends early with the same text as a wrong total.
    shortValues.pop_back();
    FBytes shortLengths = Support::WriteGearClothMesh(mesh);
    // This keeps the 4 leading bytes, 8 for each of the three strands and one more, 29 in all. The
    // file ends before the segment columns, so the complaint is about its size and not about the
    // sum.
    shortLengths.resize(4 + 8 * 3 + 1);
    FGearClothMesh sevenOfEight = Support::MakeTestClothMesh(1, 3);
    // The lengths now sum to 7 while the total is written as 8, a mismatch of one.
    sevenOfEight.StrandLengths = {1, 2, 4};
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        std::string Error;
    };
    const FCase cases[] = {
        {"a whole mesh", Support::WriteGearClothMesh(mesh), ""},
        {"strands of 7 and a total of 8", Support::WriteGearClothMesh(sevenOfEight, std::nullopt, 8), links},
        {"values cut short", shortValues, links},
        {"anchors and lengths cut short", shortLengths, "a gear's cloth runs past its file"},
        {"three bytes", FBytes{1, 0, 0}, "a gear's cloth lies past its file"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ParseGearCloth(c.Bytes, 0).ErrorText(), c.Error) << c.Name;
    const TResult<FGearClothMesh> read = ParseGearCloth(Support::WriteGearClothMesh(mesh), 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, mesh);
    // The start, 7, lies beyond the six bytes. It has to be compared with the size before any
    // subtraction, since 6 - 7 in unsigned arithmetic would look like plenty of room.
    EXPECT_EQ(ParseGearCloth(FBytes{0, 0, 0, 0, 0, 0}, 7).ErrorText(), "a gear's cloth lies past its file");
}

TEST(GearModelPackTest, StrandLengthsAreSummedWithoutWrapping)
{
    // 65,535 strands of 65,535 segments: the sum is 4,294,836,225, which is 1 in 16 bits. A total of 1
    // must not pass for it.
    FGearClothMesh mesh;
    mesh.Anchors.assign(65535, FShortVector{});
    mesh.StrandLengths.assign(65535, 65535);
    FBytes bytes = Support::WriteGearClothMesh(mesh, std::nullopt, 1);
    // A total of 1 calls for one 16-bit segment length and one value byte, 3 bytes. With them
    // present, a reader that summed in 16 bits would find a complete file and accept it, so only
    // the true sum can cause the refusal.
    bytes.resize(bytes.size() + 3, 0);
    EXPECT_EQ(ParseGearCloth(bytes, 0).ErrorText(),
              "a gear's cloth has a link count its columns do not add up to");
}

TEST(ModelTextureTest, APackedPlaceIsTheSelectedPlacePlusTheOffset)
{
    FModelTexture page;
    page.X = 100;
    page.Y = 200;
    page.OffsetX = 5;
    page.OffsetY = -3;
    FModelTexture palette = page;
    palette.PlaceSelector = 1;
    const FModelPlacement placement{.ImageX = 640, .ImageY = 512, .ClutX = 0x7FFF, .ClutY = 480};
    struct FCase
    {
        const char* Name;
        const FModelTexture& Texture;
        std::optional<FModelPlacement> Placement;
        std::uint32_t Packed;
    };
    // Y goes in the high 16 bits and X in the low: 200 - 3 = 197 and 100 + 5 = 105, or 512 - 3 =
    // 509 and 640 + 5 = 645 when placed. In the last case 0x7FFF + 5 = 0x8004, which is negative
    // as a signed 16-bit number; extending its sign would fill the high half with ones and destroy
    // the Y of 477.
    const FCase cases[] = {
        {"a page image at its own place", page, std::nullopt, (197u << 16) | 105},
        {"a palette at its own place", palette, std::nullopt, (197u << 16) | 105},
        {"a page image at the image place", page, placement, (509u << 16) | 645},
        {"a palette at the CLUT place, x past 16 signed bits", palette, placement, (477u << 16) | 0x8004},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(c.Texture.PackedPlace(c.Placement), c.Packed) << c.Name;
}

} // namespace
} // namespace Varnoth
