// The Battle program's object tables and the battle's models read through them: the tables at the
// program's length limits, extension file numbers, gear variants (gears and variants at and past their
// ends, parts and texture-only variants, their refusals), scene models, special models, sequence
// extensions and the gear file source over a fixture disc.

#include "core/battle/BattleSceneGraphics.h"
#include "core/gear/GearFileSource.h"
#include "core/gear/SectionContainer.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

TEST(BattleObjectTablesTest, TheProgramMustHoldAllThreeTables)
{
    const FBattleObjectTables tables = Support::MakeTestBattleObjectTables(3);
    // 342916 is the least length that holds the last table: it starts at 342904 and has three
    // places of two 16-bit words, 12 bytes. One byte less is refused.
    EXPECT_EQ(ParseBattleObjectTables(Support::MakeBattleObjectTablesImage(tables, 342915)).ErrorText(),
              "the Battle program is too short to hold its objects' tables");
    const TResult<FBattleObjectTables> read =
        ParseBattleObjectTables(Support::MakeBattleObjectTablesImage(tables, 342916));
    ASSERT_TRUE(read) << read.ErrorText();
    EXPECT_EQ(*read, tables);
    // A place in the program holds an image x and y only, so ClutX and ClutY have no source there
    // and must stay 0.
    for (const FModelPlacement& placement : read->GearPlacements)
    {
        EXPECT_EQ(placement.ClutX, 0);
        EXPECT_EQ(placement.ClutY, 0);
    }
}

TEST(BattleObjectTablesTest, EachTableComesFromItsOffset)
{
    // The image is zero but for a few marks, each in a table's first or last entry, so a wrong
    // offset or entry size reads 0 instead of the mark.
    FBytes image(342916, 0);
    image[342552] = 7;                              // gear 0's first file
    // Entries are two bytes, file and count: 18 x 2 + 1 = 37.
    image[342552 + 37] = 9;                         // gear 18's variant count
    image[342592 + 16] = 200;                       // group 16
    StoreU16Le(image.data() + 342904, 0x8123);      // place 0's x, negative as a 16-bit value
    // Places are four bytes, so place 2 starts at 8 and its y at 10.
    StoreU16Le(image.data() + 342904 + 10, 0x01F0); // place 2's y
    const TResult<FBattleObjectTables> tables = ParseBattleObjectTables(image);
    ASSERT_TRUE(tables) << tables.ErrorText();
    EXPECT_EQ(tables->GearModels[0], (FGearModelEntry{7, 0}));
    EXPECT_EQ(tables->GearModels[18], (FGearModelEntry{0, 9}));
    EXPECT_EQ(tables->ExtensionGroups[16], 200);
    EXPECT_EQ(tables->GearPlacements[0].ImageX, static_cast<std::int16_t>(0x8123));
    EXPECT_EQ(tables->GearPlacements[2].ImageY, 0x01F0);
}

TEST(BattleObjectTablesTest, ExtensionFileNumbersAddTheGroupsByte)
{
    FBattleObjectTables tables;
    tables.ExtensionGroups[0] = 4;
    tables.ExtensionGroups[16] = 255;
    EXPECT_EQ(ExtensionFileNumber(tables, 10, 0), 14);
    EXPECT_EQ(ExtensionFileNumber(tables, 10, 16), 265);
    // There are 17 groups, 0 to 16; the first index past them gives no number.
    EXPECT_FALSE(ExtensionFileNumber(tables, 10, 17));
    EXPECT_FALSE(ExtensionFileNumber(tables, 10, 0xFFFFFFFFu)); // -1 as the console passes it
    // The sum would pass the largest 32-bit value, so there is no number rather than a wrapped,
    // negative one.
    EXPECT_FALSE(ExtensionFileNumber(tables, std::numeric_limits<std::int32_t>::max(), 16));
}

// The fixture disc of every gear, opened once for the tests below.
class GearDiscTest : public ::testing::Test
{
  protected:
    // gtest runs this once before the first test of the class. The tests share the result, so they
    // must leave Tables and Disc as they find them.
    static void SetUpTestSuite()
    {
        // The counts must be set before the disc is made, since the disc is built from these
        // tables and the tests compare what they read with them.
        Tables = Support::MakeTestBattleObjectTables(1);
        // Gear 4 has three variants; gear 18 one.
        Tables.GearModels[4].VariantCount = 3;
        Tables.GearModels[18].VariantCount = 1;
        TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(Support::MakeGearDisc(Tables, 7));
        ASSERT_TRUE(disc) << disc.ErrorText();
        Disc = std::make_unique<Support::FOpenedGameDisc>(std::move(*disc));
    }
    // Frees the disc when the class's tests are done rather than when the program exits.
    static void TearDownTestSuite() { Disc.reset(); }

    // File F of directory D as the disc holds it, in whole sectors.
    static FBytes FileOf(std::int32_t directory, std::int64_t file)
    {
        TResult<FBytes> bytes = ReadGearDiscFile(Disc->Disc, Disc->Index, directory, file);
        EXPECT_TRUE(bytes) << bytes.ErrorText();
        return bytes ? *bytes : FBytes{};
    }
    // A base model is two neighbouring files, and the number given is the first of the pair.
    static FBattleModel PairOf(std::int32_t directory, std::int64_t file)
    {
        TResult<FBattleModel> model = ParseBattleModel(FileOf(directory, file), FileOf(directory, file + 1));
        EXPECT_TRUE(model) << model.ErrorText();
        return model ? *model : FBattleModel{};
    }

    static inline FBattleObjectTables Tables;
    static inline std::unique_ptr<Support::FOpenedGameDisc> Disc;
};

TEST_F(GearDiscTest, TheSourceReadsTheTablesFromTheBattleProgram)
{
    const TResult<FGearFileSource> source = OpenGearFileSource(Disc->Disc, Disc->Index);
    ASSERT_TRUE(source) << source.ErrorText();
    EXPECT_EQ(source->ObjectTables(), Tables);
    EXPECT_EQ(*ReadBattleObjectTables(Disc->Disc, Disc->Index), Tables);

    // Without the Battle program nothing can be opened, and the fault names the file looked for. A
    // program cut one byte short gives the parser's own words, with nothing in front.
    Support::FGameDiscBuilder without;
    const TResult<Support::FOpenedGameDisc> empty = Support::OpenGameDisc(without);
    ASSERT_TRUE(empty);
    EXPECT_EQ(OpenGearFileSource(empty->Disc, empty->Index).ErrorText(),
              "the disc lacks file 16 of directory 1");
    Support::FGameDiscBuilder shortProgram;
    Support::PlaceBattleProgram(shortProgram, Support::MakeBattleObjectTablesImage(Tables, 342915));
    const TResult<Support::FOpenedGameDisc> shortDisc = Support::OpenGameDisc(shortProgram);
    ASSERT_TRUE(shortDisc);
    EXPECT_EQ(OpenGearFileSource(shortDisc->Disc, shortDisc->Index).ErrorText(),
              "the Battle program is too short to hold its objects' tables");
}

TEST_F(GearDiscTest, GearsAndVariantsAtAndPastTheirEnds)
{
    const FGearModelEntry gear4 = Tables.GearModels[4];
    // A gear's files start one past FirstFile: two for the base model, then one for each variant.
    // The pair read here is what every readable case of gear 4 must contain.
    const FBattleModel base4 = PairOf(41, gear4.FirstFile + 1);
    struct FCase
    {
        std::int32_t Gear;
        std::int32_t Variant;
        std::string Error; // empty: read
        bool HasVariant;
    };
    // Variants count from 1, and 0 is the bare gear. A gear outside the table is an error, but a
    // variant outside 1 to VariantCount is not: it gives the base model.
    const FCase cases[] = {
        {19, 0, "gear 19 is past the Battle program's table of gear models", false},
        {-1, 0, "gear -1 is past the Battle program's table of gear models", false},
        {18, 0, "", false},
        {18, 1, "", true},
        {4, 0, "", false},
        {4, 4, "", false},  // past the count: the base model
        {4, -1, "", false}, // negative: the base model, not another gear's file
        {4, std::numeric_limits<std::int32_t>::min(), "", false},
        {4, 3, "", true},
    };
    for (const FCase& c : cases)
    {
        const TResult<FBattleModel> model =
            ReadGearVariant(Disc->Disc, Disc->Index, Tables, c.Gear, c.Variant);
        EXPECT_EQ(model.ErrorText(), c.Error) << c.Gear << " " << c.Variant;
        if (!model)
            continue;
        EXPECT_EQ(model->Variant.has_value(), c.HasVariant) << c.Gear << " " << c.Variant;
        EXPECT_FALSE(model->Partner);
        if (c.Gear == 4)
        {
            // A variant is set beside the base model and does not replace it, so the packs equal
            // the base's in every case, with or without one.
            EXPECT_EQ(model->ModelPack, base4.ModelPack);
            EXPECT_EQ(model->MotionPack, base4.MotionPack);
        }
    }
}

TEST_F(GearDiscTest, VariantOneCarriesPartsAndTheOthersTextures)
{
    const TResult<FBattleModel> withParts = ReadGearVariant(Disc->Disc, Disc->Index, Tables, 4, 1);
    ASSERT_TRUE(withParts) << withParts.ErrorText();
    // The seed must match what the disc builder used for gear 4, variant 1, or the packs would
    // differ; the 7 is the number given to MakeGearDisc.
    const Support::FGearVariantSpec spec = Support::MakeTestGearVariantSpec(7 + 4000 + 1);
    const FGearVariantParts& parts = *withParts->Variant;
    EXPECT_EQ(parts.Parts, spec.Parts);
    ASSERT_TRUE(parts.ModelPack && parts.MotionPack);
    EXPECT_EQ(*parts.ModelPack, *ParseGearModelPack(spec.ModelPack));
    EXPECT_EQ(parts.MotionPack->Bytes, spec.MotionPack);
    EXPECT_TRUE(parts.Textures.empty());

    const TResult<FBattleModel> textures = ReadGearVariant(Disc->Disc, Disc->Index, Tables, 4, 2);
    ASSERT_TRUE(textures) << textures.ErrorText();
    // Variant 2 has the other form: no parts, so no packs of its own, just textures.
    EXPECT_TRUE(textures->Variant->Parts.empty());
    EXPECT_FALSE(textures->Variant->ModelPack);
    ASSERT_EQ(textures->Variant->Textures.size(), 1u);
    EXPECT_EQ(textures->Variant->Textures[0].X, 2);
}

TEST_F(GearDiscTest, SceneSpecialAndExtensionModelsComeThroughTheSource)
{
    const TResult<FGearFileSource> source = OpenGearFileSource(Disc->Disc, Disc->Index);
    ASSERT_TRUE(source) << source.ErrorText();

    const TResult<FBattleModel> scene = source->ReadSceneModels(2, 1);
    ASSERT_TRUE(scene) << scene.ErrorText();
    EXPECT_EQ(scene->ModelPack,
              *ParseGearModelPack(Support::WriteGearModelPack(Support::MakeTestGearModelPackSpec(9))));
    EXPECT_EQ(scene->MotionPack.Bytes, Support::WriteGearMotionPack(Support::MakeTestGearMotionPackSpec(9)));
    // Entry 0 exists but is of the other kind, so its fault differs from that of a scene the disc
    // does not have.
    EXPECT_EQ(source->ReadSceneModels(2, 0).ErrorText(),
              "scene 2: a scene's graphics entry 0 is not a model with its own archives");
    EXPECT_EQ(source->ReadSceneModels(1, 0).ErrorText(), "the disc lacks scene 1's graphics");

    // Special model 2 is files 5 and 6 of directory 40.
    const TResult<FBattleModel> special = source->ReadSpecialModel(2);
    ASSERT_TRUE(special) << special.ErrorText();
    // Special model k is files 2k + 1 and 2k + 2. The second check gives the first its weight:
    // neighbouring pairs differ, so reading model 1 by mistake would show.
    EXPECT_EQ(*special, PairOf(40, 5));
    EXPECT_NE(*special, PairOf(40, 3));
    for (const std::int32_t k : {3, -1})
        EXPECT_EQ(source->ReadSpecialModel(k).ErrorText(), "there is no special model " + std::to_string(k));

    const std::optional<std::int32_t> file = ExtensionFileNumber(source->ObjectTables(), 1, 5);
    ASSERT_TRUE(file);
    const TResult<FSequenceExtension> extension = source->ReadSequenceExtension(*file);
    ASSERT_TRUE(extension) << extension.ErrorText();
    EXPECT_EQ(extension->MotionPack.Bytes, FileOf(42, *file));
    EXPECT_EQ(source->ReadSequenceExtension(1).ErrorText(), "the disc lacks file 1 of directory 42");

    const TResult<FBattleModel> gear = source->ReadGearVariant(18, 1);
    ASSERT_TRUE(gear) << gear.ErrorText();
    EXPECT_EQ(*gear, *ReadGearVariant(Disc->Disc, Disc->Index, Tables, 18, 1));
}

TEST(GearVariantTest, ReadFaultsCarryTheirPrefixes)
{
    FBattleObjectTables tables;
    // First file 20 with two variants: the base pair is files 21 and 22, the variants 23 and 24.
    tables.GearModels[2] = {20, 2};
    const FBytes model = Support::WriteGearModelPack(Support::MakeTestGearModelPackSpec(1));
    const FBytes motion = Support::WriteGearMotionPack(Support::MakeTestGearMotionPackSpec(1));
    FBytes brokenMotion = motion;
    // The first word of a pack is its number of sections. A motion pack has 2, its scripts and its
    // sounds, so 1 breaks it.
    StoreU32Le(brokenMotion.data(), 1);
    Support::FGameDiscBuilder builder;
    Support::PlaceBattleGear(builder, tables.GearModels[2], model, brokenMotion, {FBytes{0, 0, 0, 0}});
    tables.GearModels[3] = {40, 2};
    // Gear 3 has a good base model, but its one variant archive is four zero bytes, a container
    // without sections, and the file of variant 2 is not placed although the table counts it.
    Support::PlaceBattleGear(builder, tables.GearModels[3], model, motion, {FBytes{0, 0, 0, 0}});
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
    ASSERT_TRUE(disc) << disc.ErrorText();

    EXPECT_EQ(
        ReadGearVariant(disc->Disc, disc->Index, tables, 2, 0).ErrorText(),
        "directory 41 file 21: a gear's motion pack has other sections than its scripts and its sounds");
    // For a variant's own archive the prefix names the gear and variant; the fault in the base
    // pair above names the directory and file.
    EXPECT_EQ(ReadGearVariant(disc->Disc, disc->Index, tables, 3, 1).ErrorText(),
              "gear 3 variant 1: a gear variant's archive lacks its parts' list");
    // 40 + 2 + 2 = 44: two base files, then the second variant.
    EXPECT_EQ(ReadGearVariant(disc->Disc, disc->Index, tables, 3, 2).ErrorText(),
              "the disc lacks file 44 of directory 41");
    EXPECT_EQ(ReadGearVariant(disc->Disc, disc->Index, tables, 0, 0).ErrorText(),
              "the disc lacks file 1 of directory 41");
}

TEST(GearVariantTest, ArchivesAreCheckedBeforeTheirPacksAreRead)
{
    const Support::FGearVariantSpec spec = Support::MakeTestGearVariantSpec(3);
    const std::string lacksList = "a gear variant's archive lacks its parts' list";
    const std::string lacksArchives = "a gear variant's parts lack their list or their archives";
    const FBytes list = Support::WriteGearVariantArchive(spec);
    const auto sections = [](std::vector<FBytes> parts) { return Support::WriteSectionContainer(parts); };

    Support::FGearVariantSpec negative = spec;
    negative.CountWord = -1;
    Support::FGearVariantSpec tooMany = spec;
    tooMany.CountWord = 30000; // the records may run into the packs, but not past the file
    FBytes swapped = list;     // section 2 before section 1
    // The container is a count and then one offset for each section: section 1's at byte 8,
    // section 2's at byte 12. Section 2 is made to start one byte before section 1.
    StoreU32Le(swapped.data() + 12, LoadU32Le(list.data() + 8) - 1);
    Support::FGearVariantSpec badMotion = spec;
    // Two sections, both at offset 12 in a file of 12 bytes, so the script table starts just where
    // the file ends.
    badMotion.MotionPack = FBytes{2, 0, 0, 0, 12, 0, 0, 0, 12, 0, 0, 0};
    Support::FGearVariantSpec badModel = spec;
    // States two sections but has no room for their offsets.
    badModel.ModelPack = FBytes{2, 0, 0, 0};
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        std::string Error;
    };
    // The cases go from the outside in: the container, the list and its count, the order of the
    // sections, and last the packs, whose faults appear only when the checks before them pass. An
    // archive with parts needs three sections, the list and two packs.
    const FCase cases[] = {
        {"no container", FBytes{0, 0, 0, 0}, lacksList},
        {"one section", sections({FBytes{0, 0, 0, 0}}), lacksList},
        {"a list of one byte", sections({FBytes{}, FBytes{1}}), lacksList},
        {"a negative count", Support::WriteGearVariantArchive(negative), lacksArchives},
        {"parts with two sections", sections({FBytes{1, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, spec.MotionPack}),
         lacksArchives},
        {"a count past the list", Support::WriteGearVariantArchive(tooMany), lacksArchives},
        {"section 2 before section 1", swapped, lacksArchives},
        {"a broken motion pack", Support::WriteGearVariantArchive(badMotion),
         "a gear variant's parts: the gear's script table lies past its file"},
        {"a broken model pack", Support::WriteGearVariantArchive(badModel),
         "a gear variant's parts: the gear's model pack is not a section container"},
        {"a whole archive", list, ""},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ParseGearVariantParts(c.Bytes).ErrorText(), c.Error) << c.Name;
}

TEST(GearVariantTest, ZeroPartsReadATextureListWhateverFollows)
{
    // Parts is left empty, so the stored count is 0, and that alone selects the texture reading:
    // section 1 is then the texture list, and later sections are passed over, even one that is a
    // valid motion pack.
    Support::FGearVariantSpec spec;
    spec.Textures = {{.Tag = GearTextureTag::Palette, .X = 3, .Width = 16, .Height = 1}};
    spec.ExtraSections = {Support::WriteGearMotionPack(Support::MakeTestGearMotionPackSpec(1)), FBytes{5}};
    const TResult<FGearVariantParts> variant = ParseGearVariantParts(Support::WriteGearVariantArchive(spec));
    ASSERT_TRUE(variant) << variant.ErrorText();
    EXPECT_TRUE(variant->Parts.empty());
    EXPECT_FALSE(variant->ModelPack);
    EXPECT_FALSE(variant->MotionPack);
    ASSERT_EQ(variant->Textures.size(), 1u);
    EXPECT_EQ(variant->Textures[0], Support::ExpectedGearTexture(spec.Textures[0]));

    // The texture list's own fault, unchanged.
    FBytes broken = Support::WriteSectionContainer({FBytes{0, 0, 0, 0}, FBytes{1, 0, 0, 0}});
    // A count of 0, then a texture list that states one texture and ends there.
    EXPECT_EQ(ParseGearVariantParts(broken).ErrorText(), "the gear's texture list runs past its file");
}

// Scene graphics whose entry 1 is a model with its own archives.
FBattleSceneGraphics SceneWithModel(std::uint32_t seed)
{
    // Data becomes what the first offset names, the motion pack, and Images what the second names,
    // the model pack. Entry 0 holds plain bytes and sets no model flag, so it stands for the
    // entries that are not models.
    Support::FSceneGraphicsSpec spec;
    spec.Entries.push_back(
        {.Data = Support::PatternBytes(16, seed), .Images = Support::PatternBytes(12, seed)});
    spec.Entries.push_back({.Data = Support::WriteGearMotionPack(Support::MakeTestGearMotionPackSpec(seed)),
                            .Images = Support::WriteGearModelPack(Support::MakeTestGearModelPackSpec(seed)),
                            .ModelFlag = 1});
    TResult<FBattleSceneGraphics> graphics = ParseBattleSceneGraphics(Support::BuildSceneGraphics(spec));
    EXPECT_TRUE(graphics) << graphics.ErrorText();
    return graphics ? *graphics : FBattleSceneGraphics{};
}

TEST(SceneModelTest, EntriesMustBeModelsWithTheirOwnArchives)
{
    const FBattleSceneGraphics graphics = SceneWithModel(4);
    const TResult<FBattleModel> model = ReadSceneModelEntry(graphics, 1);
    ASSERT_TRUE(model) << model.ErrorText();
    EXPECT_EQ(model->MotionPack.Bytes, Support::WriteGearMotionPack(Support::MakeTestGearMotionPackSpec(4)));
    EXPECT_FALSE(model->Variant);

    FBattleSceneGraphics flagOnly = graphics; // the flag set, but the second offset names nothing
    // A record holds the first offset in bytes 0 to 3, the second in 4 to 7 and the model flag in
    // byte 8. The flag alone is not enough to make a model entry; the second offset must fit too.
    flagOnly.Entries[1].Record[8] = 1;
    StoreU32Le(flagOnly.Entries[1].Record.data() + 4, 7);
    FBattleSceneGraphics emptyMotion = graphics; // the first offset at the kept data's end
    // An offset equal to the end is allowed and leaves an empty pack, which the pack's own parser
    // refuses; one more, as in pastKept, is refused by the entry's check.
    StoreU32Le(emptyMotion.Entries[1].Record.data(), graphics.KeptDataEnd);
    FBattleSceneGraphics pastKept = graphics; // a record made by hand, past what the file checks allow
    StoreU32Le(pastKept.Entries[1].Record.data(), graphics.KeptDataEnd + 1);
    FBattleSceneGraphics shortFile = graphics;
    // The offsets still fit here, but the file ends one byte before KeptDataEnd, so the kept data
    // cannot be taken whole.
    shortFile.Bytes.resize(graphics.KeptDataEnd - 1);
    struct FCase
    {
        const char* Name;
        const FBattleSceneGraphics& Graphics;
        std::int64_t Entry;
        std::string Error;
    };
    const FCase cases[] = {
        {"entry -1", graphics, -1, "a scene's graphics have no entry -1"},
        {"the entry count", graphics, 2, "a scene's graphics have no entry 2"},
        {"a sprite entry", graphics, 0, "a scene's graphics entry 0 is not a model with its own archives"},
        {"a second offset of 7", flagOnly, 1,
         "a scene's graphics entry 1 is not a model with its own archives"},
        {"a first offset at the kept data's end", emptyMotion, 1,
         "a scene's model entry 1: the gear's motion pack lies past its file"},
        {"a first offset past the kept data", pastKept, 1, "a scene's model entry points past its file"},
        {"a file shorter than its kept data", shortFile, 1, "a scene's model entry points past its file"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ReadSceneModelEntry(c.Graphics, c.Entry).ErrorText(), c.Error) << c.Name;
}

TEST(SceneModelTest, DiscFaultsCarryTheSceneNumber)
{
    Support::FSceneGraphicsSpec spec;
    // The motion pack here is bytes 0 to 19 of the file, from offset 0 up to KeptDataEnd: the
    // scene file's own opening bytes, which do not read as a container.
    spec.Entries.push_back({.Data = FBytes{},
                            .Images = Support::WriteGearModelPack(Support::MakeTestGearModelPackSpec(1)),
                            .ModelFlag = 1,
                            .DataOffset = 0});
    spec.KeptDataEnd = 20;
    Support::FGameDiscBuilder builder;
    Support::PlaceBattleSceneGraphics(builder, 6, Support::BuildSceneGraphics(spec));
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
    ASSERT_TRUE(disc) << disc.ErrorText();
    // Each layer adds its part in front: the scene, then the entry, then the pack's fault.
    EXPECT_EQ(ReadSceneModels(disc->Disc, disc->Index, 6, 0).ErrorText(),
              "scene 6: a scene's model entry 0: the gear's motion pack is not a section container");
    EXPECT_EQ(ReadSceneModels(disc->Disc, disc->Index, -1, 0).ErrorText(),
              "the disc lacks scene -1's graphics");
}

TEST(SequenceExtensionTest, TheSoundContainerNeedsSixSections)
{
    Support::FGearMotionPackSpec spec = Support::MakeTestGearMotionPackSpec(2, 6);
    const FBytes bytes = Support::WriteGearMotionPack(spec);
    const TResult<FSequenceExtension> extension = ParseSequenceExtension(bytes);
    ASSERT_TRUE(extension) << extension.ErrorText();
    // The sound container is the motion pack's section 1, named by the container's second entry.
    const std::vector<std::uint32_t> sounds =
        *ReadSectionContainer(bytes, LoadU32Le(bytes.data() + 8), "sound container");
    // The six offsets come from sections 0, 1, 1, 2, 4 and 5: section 1 is used twice and section
    // 3 not at all, so they are not simply the six sections in turn.
    EXPECT_EQ(extension->SoundOffsets, (std::array<std::uint32_t, 6>{sounds[0], sounds[1], sounds[1],
                                                                     sounds[2], sounds[4], sounds[5]}));
    EXPECT_EQ(extension->MotionPack.Bytes, bytes);

    // Five sound sections are refused before the motion pack is looked at: its script table is broken.
    spec.Sounds.pop_back();
    // Both parts are broken here, with four zero bytes for the scripts and only five sounds, so
    // the message tells which check runs first.
    FBytes five =
        Support::WriteSectionContainer({FBytes{0, 0, 0, 0}, Support::WriteSectionContainer(spec.Sounds)});
    const std::string lacks = "a sequence extension lacks its sound container's entries";
    EXPECT_EQ(ParseSequenceExtension(five).ErrorText(), lacks);
    EXPECT_EQ(ParseSequenceExtension(FBytes{}).ErrorText(), lacks);
    EXPECT_EQ(ParseSequenceExtension(Support::WriteSectionContainer({FBytes{}})).ErrorText(), lacks);

    // Six sound sections and a broken script table: the motion pack's fault.
    spec.Sounds.push_back(FBytes{6});
    FBytes six =
        Support::WriteSectionContainer({FBytes{0, 0, 0, 0}, Support::WriteSectionContainer(spec.Sounds)});
    EXPECT_EQ(ParseSequenceExtension(six).ErrorText(),
              "a sequence extension: the gear's script table is not a section container");

    Support::FGameDiscBuilder builder;
    Support::PlaceSequenceExtension(builder, 9, six);
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
    ASSERT_TRUE(disc) << disc.ErrorText();
    // Reading from the disc puts the directory and file in front of the parser's text, which stays
    // the same.
    EXPECT_EQ(
        ReadSequenceExtension(disc->Disc, disc->Index, 9).ErrorText(),
        "directory 42 file 9: a sequence extension: the gear's script table is not a section container");
}

} // namespace
} // namespace Varnoth
