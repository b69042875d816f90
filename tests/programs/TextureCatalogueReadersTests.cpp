// The disc texture catalogue's readers over the game's loaders: each gives what the loader it stands for
// gives over a small disc (sprite files, a field map, the battle's stages, scenes, gears, special sets,
// sprite and effect files, the HUD, gear models), passes the loaders' errors on as they are, and answers a
// handed object of the wrong kind, or none, with an error or with nothing.

#include "core/programs/TextureCatalogueReaders.h"

#include "core/battle/BattleSceneGraphics.h"
#include "core/battle/BattleStage.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/BattleSpriteCells.h"
#include "core/battledraw/BattleSpriteFiles.h"
#include "core/battlehud/BattleHudData.h"
#include "core/field/FieldMap.h"
#include "core/fielddraw/FieldMapImages.h"
#include "core/fielddraw/FieldTextureRegions.h"
#include "core/fielddraw/SceneryModel.h"
#include "core/fielddraw/SpriteFilePlaces.h"
#include "core/fielddraw/SpriteSection.h"
#include "core/gear/BattleObjectTables.h"
#include "core/gear/GearModel.h"
#include "core/gear/GearModelInstance.h"
#include "core/graphics/ContentKeys.h"
#include "core/graphics/DiscTextureCatalogue.h"
#include "core/graphics/SpriteEngine.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/battledraw/BattleSpriteFileWriter.h"
#include "tests/support/battledraw/BattleStageWriter.h"
#include "tests/support/battlehud/HudDataDisc.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/field/FieldArchiveWriter.h"
#include "tests/support/field/FieldMapDisc.h"
#include "tests/support/fielddraw/SpriteImageSetWriter.h"
#include "tests/support/fielddraw/SpriteSectionWriter.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/GearModelsFixtures.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;

// A plain sprite file of one 4 x 1 cell a frame, frame k's cell 8 units right of frame k - 1's, and one
// palette of 16 equal colours a set.
FSpriteFileSpec PlainSprite(std::vector<std::uint16_t> cellUnits, std::vector<std::uint16_t> setColours)
{
    FSpriteFileSpec sprite;
    sprite.PartLimit = 4;
    for (std::size_t k = 0; k < cellUnits.size(); ++k)
    {
        // Four texels that index a palette of 16 colours take four bits each, so one 16-bit unit
        // such as 0x4321 is the whole cell.
        sprite.Cells.push_back(FSpriteCellSpec{4, 1, false, {cellUnits[k]}});
        FSpriteFrameSpec frame;
        frame.AreaWidth = 1;
        frame.AreaHeight = 1;
        // Frame k shows part k alone, so the number of frames equals the number of units passed
        // in: two units give two frames.
        frame.Parts = {static_cast<std::uint16_t>(k)};
        frame.Positions = {static_cast<std::uint16_t>(8 * k)};
        sprite.Frames.push_back(frame);
    }
    sprite.Animations[0].Lists = {{1}};
    // The sets share the cells and differ in colour alone. Pictures of one cell under two sets can
    // therefore be told apart by their palettes.
    for (const std::uint16_t colour : setColours)
        sprite.PaletteSets.push_back(std::vector<std::uint16_t>(16, colour));
    return sprite;
}

// A compact sprite file: one frame of one part cut from the page at the cell area; one palette set.
FSpriteFileSpec CompactSprite(std::uint16_t colour)
{
    FSpriteFileSpec sprite;
    sprite.Compact = true;
    sprite.PartLimit = 4;
    // No cells are added here, unlike in the plain sprite: the file brings no texels of its own,
    // and what its part shows depends on what lies in video memory at that place.
    sprite.CompactParts = {FSpriteCompactPartSpec{0, 0, 8, 4, 16, 8}};
    FSpriteFrameSpec frame;
    // An index into the compact parts above; 0 is the one part there is.
    frame.Parts = {0};
    sprite.Frames = {frame};
    sprite.Animations[0].Lists = {{1}};
    sprite.PaletteSets.push_back(std::vector<std::uint16_t>(16, colour));
    return sprite;
}

// Scene 3: a sprite entry (a compact battle sprite over an image set of one 4 x 1 image) and two model
// entries.
FBytes ReadersScene()
{
    FSceneGraphicsSpec scene;
    scene.FirstColumnByte = 1;
    FSceneGraphicsEntrySpec sprite;
    sprite.Data = WriteBattleSpriteFile({CompactSprite(0x0011), {}}).Bytes;
    // The image set is written by hand: the count 1, then the offset of the first image. These two
    // 32-bit words fill bytes 0 to 7, so the image starts at byte 8 with its width and height.
    AppendU32Le(sprite.Images, 1);
    AppendU32Le(sprite.Images, 8);
    AppendU16Le(sprite.Images, 4);
    AppendU16Le(sprite.Images, 1);
    // Four units for the 4 x 1 image. The count has to match the width times the height written
    // just before.
    for (int i = 0; i < 4; ++i)
        AppendU16Le(sprite.Images, 0x0E00);
    scene.Entries.push_back(sprite);
    // The arguments 30 and 31 give the two model entries different contents. Both carry the model
    // flag, which the sprite entry leaves unset, and they add no name to the sprite cells that the
    // tests expect.
    for (std::uint32_t i = 0; i < 2; ++i)
        scene.Entries.push_back({.Data = WriteGearMotionPack(MakeTestGearMotionPackSpec(30 + i)),
                                 .Images = WriteGearModelPack(MakeTestGearModelPackSpec(30 + i)),
                                 .ModelFlag = 1});
    return BuildSceneGraphics(scene);
}

// Map 0: the field map fixture's actors and models, slot 0's image set in the archive (one image of 4 x 2
// units at (640, 256)), no TIM images, and a sprite section of a placed file of two palette sets (slot
// 0) and a compact one (slot 1).
FBytes ReadersMapArchive()
{
    FFieldArchiveSpec archive = MakeFieldMapArchiveSpec();
    // The cell area of slot 0, at (640, 256), and that of slot 1, at (704, 0), come back as the
    // places of sprites 0 and 1 in the field map test. Changing them here means changing the
    // expected places there.
    archive.Slots[0] = {640, 256, true};
    archive.Slots[1] = {704, 0, false};
    // Four zero bytes are a count of zero, so the section is present and holds no image.
    archive.Sections[FieldArchiveSection::Images] = {0, 0, 0, 0};
    const std::vector<FSpriteImageSpec> images = {MakeSpriteImageSpec(4, 2, 0x1111)};
    const std::vector<FBytes> sets = {WriteSpriteImageSet(images)};
    // One set for the one slot marked as having its images in the archive. Slot 1 gets none, so
    // its compact file has no texels to show from this map.
    archive.Sections[FieldArchiveSection::SlotImages] = WriteOffsetList(sets);
    archive.Sections[FieldArchiveSection::Sprites] =
        WriteSpriteSection({SmallSpriteFileSpec(2), SmallSpriteFileSpec(1, true)});
    return WriteFieldArchive(archive);
}

// The one disc of the readers' tests: the gear disc (the Battle program's tables, every gear, scene 2,
// the special models), battle stage 0, scene 3, gear model 0, sprite files 4/5 (plain, two palette sets) and
// 4/6 (compact), field map 0, and the battle's sprite files (character 0 and one effect).
struct FReadersDisc
{
    FReadersDisc()
    {
        // The member initialisers run before this body, so the tables are complete when the disc
        // is written from them. The tests later compare what is read from the disc with this same
        // member.
        FGameDiscBuilder builder = MakeGearDisc(Tables, 1);
        PlaceBattleStageGraphics(builder, 0, BuildStageModelFile(MakeTestStageModelSpec(2)),
                                 BuildStageRecordFile(MakeTestStageRecordSpec(2)));
        // The count record that goes with a single stage: the readers are expected to count 1 on
        // this disc.
        SetBattleStageCountRecord(builder, -2);
        PlaceBattleSceneGraphics(builder, 3, ReadersScene());
        PlaceGearModel(builder, 0, WriteGearMotionPack(MakeTestPlacedGearMotionSpec(3)),
                       WriteGearModelPack(MakeTestPlacedGearSpec(3)));
        // Two frames and two palette sets, so four pictures are expected when the catalogue reads
        // this file. File 4/7 is left out on purpose for the tests of a missing file.
        builder.AddIndexedFile(4, 5, WriteSpriteFile(PlainSprite({0x4321, 0x1234}, {0x0011, 0x0022})).Bytes);
        builder.AddIndexedFile(4, 6, WriteSpriteFile(SmallSpriteFileSpec(1, true)).Bytes);
        AddFieldMap(builder, 0, ReadersMapArchive(), MakeFieldMapStream());

        FBattleSpriteDisc sprites;
        FBattleSetupTables setup;
        // Character 0 is given the files 1 and 2, which are filled below. Their cells appear under
        // the names cells-0 and attacks-cells-0. Member 3 gets no files, and the tests use him for
        // the error.
        setup.Characters[0] = {1, 2};
        setup.CharacterColumn = 80;
        sprites.SetupProgram = WriteBattleSetupProgram(setup);
        sprites.CharacterFiles[1] = WriteBattleSpriteFile({PlainSprite({0x4321}, {0x0011}), {}}).Bytes;
        sprites.CharacterFiles[2] = WriteBattleSpriteFile({PlainSprite({0x5555}, {0x0033}), {}}).Bytes;
        // One effect file and no common effects: the effect count is 1, and asking for the common
        // effects is an error that the tests rely on.
        sprites.Effects = {
            {WriteBattleSpriteFile({PlainSprite({0x6666}, {0x0044}), {}}).Bytes, FBytes(16, 0x5A)}};
        PlaceBattleSpriteDisc(builder, sprites);

        TResult<FOpenedGameDisc> opened = OpenGameDisc(builder);
        // The fatal assertions of GoogleTest return from a function and cannot be used in a
        // constructor, so a disc that does not open stops the test with an exception.
        if (!opened)
            throw std::logic_error("the readers' disc does not open: " + std::string(opened.ErrorText()));
        Opened = std::make_unique<FOpenedGameDisc>(std::move(opened).Value());
    }

    const FIso9660& Disc() const { return Opened->Disc; }
    const FDiscFileIndex& Index() const { return Opened->Index; }

    FBattleObjectTables Tables = MakeTestBattleObjectTables(1);
    // Empty until the constructor has opened the disc, which can be done only after the builder is
    // complete. The references given out by Disc and Index point into this object and are good as
    // long as it lives.
    std::unique_ptr<FOpenedGameDisc> Opened;
};

const FReadersDisc& SharedDisc()
{
    // Built at the first call and kept until the program ends, so the tests share one disc and the
    // catalogues may keep references to it. If the constructor throws, the next call tries again.
    // The tests must only read it, or they would come to depend on their order.
    static const FReadersDisc disc;
    return disc;
}

void ExpectSameUses(const std::vector<FTextureUse>& actual, const std::vector<FTextureUse>& expected)
{
    // A fatal failure leaves this helper and not the test that called it. It is needed here
    // because the loop indexes both lists by the length of the first.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].Region, expected[i].Region);
        EXPECT_EQ(actual[i].OwnKey, expected[i].OwnKey);
        // Both must have a palette or both must have none; otherwise the comparison below would
        // follow a null pointer. The palettes are compared by content, since the two sides were
        // read separately and hold their own.
        ASSERT_EQ(actual[i].Palette == nullptr, expected[i].Palette == nullptr);
        if (actual[i].Palette != nullptr)
        {
            EXPECT_EQ(*actual[i].Palette, *expected[i].Palette);
        }
    }
}

bool SameTexels(const FVram& a, const FVram& b)
{
    // Compares the texels alone, not the count of writes. This form of std::equal reads as many
    // texels from b as a has, so b must not be the shorter one.
    return std::equal(a.Texels.begin(), a.Texels.end(), b.Texels.begin());
}

// What a cell visitor saw: the names and regions in order.
struct FSeenCells
{
    std::vector<std::string> Names;
    std::vector<FTextureRegion> Regions;

    FCatalogueCellVisit Visit()
    {
        // The visitor keeps a pointer to this object, so it must not outlive it. Each call
        // appends, so an object used for two walks holds the cells of both.
        return [this](const FVram&, const FTextureRegion& region, std::string_view name)
        {
            // The name arrives as a view, whose text may be gone after the call, so it is copied
            // into a string.
            Names.emplace_back(name);
            Regions.push_back(region);
        };
    }

    // Two walks are equal when names and regions agree in number, order and value.
    friend bool operator==(const FSeenCells&, const FSeenCells&) = default;
};

// The objects of a kind the readers do not take: nothing, and a shared pointer of another type.
std::vector<std::any> ForeignObjects()
{
    // The 42 is the third kind of wrong object: a value held directly, with no pointer around it.
    // Together they cover an empty object, a wrong pointer and a wrong value.
    return {std::any{}, std::any(std::make_shared<const int>(7)), std::any(42)};
}

TEST(TextureCatalogueReadersTest, EveryReaderIsFilled)
{
    const FTextureCatalogueReaders r = MakeTextureCatalogueReaders();
    // The list is kept by hand, so a reader added to the record has to be added here as well or it
    // goes unchecked.
    const bool filled[] = {
        bool(r.LoadSpriteFile),
        bool(r.DefaultSpriteFilePlace),
        bool(r.LoadFieldMap),
        bool(r.BuildSceneryModel),
        bool(r.UploadSpriteImageSet),
        bool(r.ModelTextureRegions),
        bool(r.ScriptSkyboxRegions),
        bool(r.ParseSpriteSection),
        bool(r.FieldSpriteSheetRegions),
        bool(r.MakeSpriteFilePlace),
        bool(r.CountBattleStages),
        bool(r.ListBattleScenes),
        bool(r.ReadBattleObjectTables),
        bool(r.GearVariantCount),
        bool(r.ReadSceneImageSets),
        bool(r.ReadBattleSceneGraphics),
        bool(r.ForEachBattleSceneSpriteCell),
        bool(r.LoadBattleEffects),
        bool(r.CountEffectFiles),
        bool(r.ForEachBattleCharacterCell),
        bool(r.ForEachBattleCommonEffectCell),
        bool(r.ForEachBattleEffectCell),
        bool(r.ForEachBattleHudCell),
        bool(r.LoadGearModel),
        bool(r.InstantiateGearModel),
    };
    for (std::size_t i = 0; i < std::size(filled); ++i)
        EXPECT_TRUE(filled[i]) << "reader " << i;
}

TEST(TextureCatalogueReadersTest, SpriteFilesAsTheFieldLoadsThem)
{
    const FReadersDisc& disc = SharedDisc();
    const FTextureCatalogueReaders readers = MakeTextureCatalogueReaders();
    for (const std::int32_t file : {5, 6})
    {
        SCOPED_TRACE(file);
        const TResult<FSpriteFile> read = readers.LoadSpriteFile(disc.Disc(), disc.Index(), 4, file);
        // The unqualified name is the game's own loader. The tests below follow the same pattern:
        // the reader's answer, then the loader's for the same arguments, then a comparison of the
        // two.
        const TResult<FSpriteFile> landed = LoadSpriteFile(disc.Disc(), disc.Index(), 4, file);
        ASSERT_TRUE(read) << read.ErrorText();
        ASSERT_TRUE(landed);
        // File 5 is the plain one and file 6 the compact one, so both formats go through the
        // reader.
        EXPECT_EQ(read->IsCompact(), file == 6);
        EXPECT_EQ(read->CountPaletteSets(), landed->CountPaletteSets());
        EXPECT_EQ(read->FrameCount(), landed->FrameCount());
    }
    const TResult<FSpriteFile> missing = readers.LoadSpriteFile(disc.Disc(), disc.Index(), 4, 7);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.ErrorText(), "sprite file 4/7 is not in the file index");

    const FSpriteFilePlace place = readers.DefaultSpriteFilePlace();
    // The four numbers are put into arrays to be compared at once. The extra parentheses keep the
    // commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::array{place.PaletteX, place.PaletteY, place.CellAreaX, place.CellAreaY}),
              (std::array{256, 224, 640, 256}));
}

TEST(TextureCatalogueReadersTest, AFieldMapAndWhatTheFieldDrawingMakesOfIt)
{
    const FReadersDisc& disc = SharedDisc();
    const FTextureCatalogueReaders readers = MakeTextureCatalogueReaders();
    // The loader wants an image reader handed in, while the catalogue's reader takes none, so the
    // test supplies one for its own side of the comparison.
    const FFieldArchiveImageReader images;
    const TResult<FFieldMap> landed = LoadFieldMap(disc.Disc(), disc.Index(), 0, images);
    ASSERT_TRUE(landed) << landed.ErrorText();
    // The map comes back as a std::any, which the caller cannot look into: it can only be handed
    // on to the other field readers.
    const TResult<std::any> map = readers.LoadFieldMap(disc.Disc(), disc.Index(), 0);
    ASSERT_TRUE(map) << map.ErrorText();

    // The scenery and its model regions.
    const TResult<FSceneryModel> scenery = BuildSceneryModel(*landed);
    ASSERT_TRUE(scenery) << scenery.ErrorText();
    const TResult<std::any> built = readers.BuildSceneryModel(*map);
    ASSERT_TRUE(built) << built.ErrorText();
    const std::vector<FTextureRegion> modelRegions = ModelTextureRegions(*scenery);
    // Without this check two empty lists would pass the comparison that follows.
    EXPECT_FALSE(modelRegions.empty());
    EXPECT_EQ(readers.ModelTextureRegions(*built), modelRegions);
    EXPECT_EQ(readers.ScriptSkyboxRegions(*map), ScriptSkyboxRegions(*landed));

    // The map's images, uploaded as at a map's start without the row lift.
    FVram uploaded;
    readers.UploadSpriteImageSet(*map, uploaded);
    FVram expected;
    UploadFieldMapImages(*landed, expected, false);
    EXPECT_TRUE(SameTexels(uploaded, expected));
    // A texel's index is its row times the memory's width plus its column. Slot 0's image starts
    // at (640, 256) with the unit 0x1111, so this ties the comparison to a known value even if
    // both sides went wrong together.
    EXPECT_EQ(uploaded.Texels[256 * VramWidth + 640], 0x1111);

    // The sprite section, its sheets' regions and the files' places.
    const TResult<std::vector<FSpriteFile>> files = readers.ParseSpriteSection(*map);
    ASSERT_TRUE(files) << files.ErrorText();
    // Fatal, because the two files are accessed by number right below.
    ASSERT_EQ(files->size(), 2u);
    EXPECT_FALSE(files->at(0).IsCompact());
    EXPECT_TRUE(files->at(1).IsCompact());
    const std::vector<FTextureRegion> sheets = FieldSpriteSheetRegions(*landed);
    EXPECT_FALSE(sheets.empty());
    EXPECT_EQ(readers.FieldSpriteSheetRegions(*map), sheets);

    struct FPlaceCase
    {
        std::int32_t Sprite;
        std::int32_t Set;
        FSpriteFilePlace Expected;
    };
    // The palette lies at column 256 + 16 * set and row 480 + sprite: sprite 1 with set 2 gives
    // (288, 481), and sprite 31 with set 1 gives (272, 511). The cell area is that of the sprite's
    // slot. Sprite numbers outside 0 to 31 fall back to the default place with palette row 224.
    const FPlaceCase places[] = {
        {0, 0, {256, 480, 640, 256}},
        {1, 2, {288, 481, 704, 0}},
        {31, 1, {272, 511, 0, 0}},
        // No slot places these: the place of the sprite files no map places.
        {32, 0, {256, 224, 640, 256}},
        {-1, 0, {256, 224, 640, 256}},
    };
    for (const FPlaceCase& c : places)
    {
        SCOPED_TRACE(::testing::Message() << "sprite " << c.Sprite << " set " << c.Set);
        const FSpriteFilePlace place = readers.MakeSpriteFilePlace(*map, c.Sprite, c.Set);
        EXPECT_EQ((std::array{place.PaletteX, place.PaletteY, place.CellAreaX, place.CellAreaY}),
                  (std::array{c.Expected.PaletteX, c.Expected.PaletteY, c.Expected.CellAreaX,
                              c.Expected.CellAreaY}));
    }
}

TEST(TextureCatalogueReadersTest, FieldMapErrorsAreTheLoadersOwn)
{
    const FReadersDisc& disc = SharedDisc();
    const FTextureCatalogueReaders readers = MakeTextureCatalogueReaders();
    const FFieldArchiveImageReader images;
    // Map 1 is a number the game could have but this disc does not hold. 730 is past the last map
    // and -1 is below the first, so both the missing files and the range check are covered.
    for (const std::int32_t map : {1, 730, -1})
    {
        SCOPED_TRACE(map);
        const TResult<std::any> read = readers.LoadFieldMap(disc.Disc(), disc.Index(), map);
        const TResult<FFieldMap> landed = LoadFieldMap(disc.Disc(), disc.Index(), map, images);
        ASSERT_FALSE(read);
        ASSERT_FALSE(landed);
        EXPECT_EQ(read.ErrorText(), landed.ErrorText());
    }
    const TResult<std::any> absent = readers.LoadFieldMap(disc.Disc(), disc.Index(), 730);
    // The wording is fixed for one case, so an empty text on both sides could not pass for
    // agreement.
    EXPECT_EQ(absent.ErrorText(), "there is no field map 730");
}

TEST(TextureCatalogueReadersTest, TheFieldReadersRefuseWhatIsNoFieldMap)
{
    const FTextureCatalogueReaders readers = MakeTextureCatalogueReaders();
    for (const std::any& foreign : ForeignObjects())
    {
        // The readers that return a result answer a wrong object with an error, and those that
        // return a list answer with an empty one. The caller must therefore not take an empty list
        // as proof that the object was a map.
        EXPECT_FALSE(readers.BuildSceneryModel(foreign));
        EXPECT_FALSE(readers.ParseSpriteSection(foreign));
        EXPECT_TRUE(readers.ModelTextureRegions(foreign).empty());
        EXPECT_TRUE(readers.ScriptSkyboxRegions(foreign).empty());
        EXPECT_TRUE(readers.FieldSpriteSheetRegions(foreign).empty());
        FVram image;
        // The count of writes also reveals an upload that happens to leave the same texels behind,
        // which a comparison of the memory would miss.
        const std::uint32_t writes = image.WriteCount;
        readers.UploadSpriteImageSet(foreign, image);
        EXPECT_EQ(image.WriteCount, writes);
        const FSpriteFilePlace place = readers.MakeSpriteFilePlace(foreign, 0, 0);
        // Row 224 is the default place. Sprite 0 of a real map would have its palette on row 480,
        // so the fallback cannot be mistaken for a placed sprite.
        EXPECT_EQ(place.PaletteY, 224);
    }
    // A scenery model is not a map, nor a map a scenery model.
    const FReadersDisc& disc = SharedDisc();
    const TResult<std::any> map = readers.LoadFieldMap(disc.Disc(), disc.Index(), 0);
    ASSERT_TRUE(map);
    const TResult<std::any> scenery = readers.BuildSceneryModel(*map);
    ASSERT_TRUE(scenery);
    // Map and scenery are both passed as std::any, so the compiler accepts either one and the
    // mix-up has to be caught while running.
    EXPECT_FALSE(readers.BuildSceneryModel(*scenery));
    EXPECT_TRUE(readers.ModelTextureRegions(*map).empty());
}

TEST(TextureCatalogueReadersTest, BattleCountsListsAndTables)
{
    const FReadersDisc& disc = SharedDisc();
    const FTextureCatalogueReaders readers = MakeTextureCatalogueReaders();
    EXPECT_EQ(readers.CountBattleStages(disc.Index()), CountBattleStages(disc.Index()));
    // The comparison above would hold if both sides were wrong in the same way; the literal ties
    // it to the one stage placed on the disc.
    EXPECT_EQ(readers.CountBattleStages(disc.Index()), 1);
    EXPECT_EQ(readers.ListBattleScenes(disc.Index()), ListBattleScenes(disc.Index()));

    const TResult<std::any> tables = readers.ReadBattleObjectTables(disc.Disc(), disc.Index());
    ASSERT_TRUE(tables) << tables.ErrorText();
    // Gears 0 to 18 are the range of the table. The expected counts come from the tables the disc
    // was written from, so the values have gone through writing and reading.
    for (std::int32_t gear = 0; gear < 19; ++gear)
        EXPECT_EQ(readers.GearVariantCount(*tables, gear),
                  disc.Tables.GearModels[static_cast<std::size_t>(gear)].VariantCount)
            << gear;
    // 19 is the first number past the table. A number out of range counts as a gear without
    // variants, not as an error.
    for (const std::int32_t gear : {-1, 19, 1000})
        EXPECT_EQ(readers.GearVariantCount(*tables, gear), 0) << gear;
    for (const std::any& foreign : ForeignObjects())
        EXPECT_EQ(readers.GearVariantCount(foreign, 0), 0);

    // A disc without the Battle program: the reader's error is the loader's.
    FGameDiscBuilder empty;
    // One file unrelated to battle is enough for the disc to open, so the failure that follows
    // comes from the missing tables and not from the disc.
    empty.AddIndexedFile(4, 5, FBytes(16, 1));
    const TResult<FOpenedGameDisc> bare = OpenGameDisc(empty);
    ASSERT_TRUE(bare) << bare.ErrorText();
    const TResult<std::any> none = readers.ReadBattleObjectTables(bare->Disc, bare->Index);
    const TResult<FBattleObjectTables> landed = ReadBattleObjectTables(bare->Disc, bare->Index);
    ASSERT_FALSE(none);
    ASSERT_FALSE(landed);
    EXPECT_EQ(none.ErrorText(), landed.ErrorText());
}

TEST(TextureCatalogueReadersTest, BattleModelsAsTheBattlePlacesThem)
{
    const FReadersDisc& disc = SharedDisc();
    const FTextureCatalogueReaders readers = MakeTextureCatalogueReaders();
    const TResult<std::any> tables = readers.ReadBattleObjectTables(disc.Disc(), disc.Index());
    ASSERT_TRUE(tables);
    // The gear places the battle hands its model readers: the tables' own.
    std::array<std::array<std::int16_t, 4>, 3> gearPlaces{};
    for (std::size_t p = 0; p < gearPlaces.size(); ++p)
    {
        const FModelPlacement& place = disc.Tables.GearPlacements[p];
        // The order is image column, image row, palette column, palette row, as the loader expects
        // in each group of four. The first three gear placements are passed, one for each group.
        gearPlaces[p] = {place.ImageX, place.ImageY, place.ClutX, place.ClutY};
    }
    struct FCase
    {
        const char* Name;
        std::int32_t Kind;
        std::int32_t Number;
        std::int32_t Variant;
    };
    // The kinds are 0 for a stage, 1 for a scene, 2 for a gear and 3 for a special set. The
    // variant matters for gears: the fourth case asks for variant 1 of gear 1.
    const FCase cases[] = {
        {"stage 0", 0, 0, 0},          {"scene 3", 1, 3, 0},       {"gear 0", 2, 0, 0},
        {"gear 1 variant 1", 2, 1, 1}, {"special set 1", 3, 1, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Both memories are new for each case, so texels of an earlier model cannot hide one that
        // this case failed to place.
        FVram image;
        const TResult<std::vector<FTextureUse>> read = readers.ReadSceneImageSets(
            disc.Disc(), disc.Index(), *tables, c.Kind, c.Number, c.Variant, image);
        FVram expectedImage;
        const TResult<std::vector<FTextureUse>> landed = ReadSceneImageSets(
            disc.Disc(), disc.Index(), disc.Tables, gearPlaces, c.Kind, c.Number, c.Variant, expectedImage);
        ASSERT_TRUE(read) << read.ErrorText();
        ASSERT_TRUE(landed) << landed.ErrorText();
        // Each kind places something; the test models' uses may be none.
        EXPECT_TRUE(
            std::any_of(image.Texels.begin(), image.Texels.end(), [](std::uint16_t t) { return t != 0; }));
        ExpectSameUses(*read, *landed);
        EXPECT_TRUE(SameTexels(image, expectedImage));
    }
}

TEST(TextureCatalogueReadersTest, BattleModelErrorsAndMissingTables)
{
    const FReadersDisc& disc = SharedDisc();
    const FTextureCatalogueReaders readers = MakeTextureCatalogueReaders();
    const TResult<std::any> tables = readers.ReadBattleObjectTables(disc.Disc(), disc.Index());
    ASSERT_TRUE(tables);
    FVram image;
    const TResult<std::vector<FTextureUse>> scene =
        readers.ReadSceneImageSets(disc.Disc(), disc.Index(), *tables, 1, 9, 0, image);
    ASSERT_FALSE(scene);
    EXPECT_EQ(scene.ErrorText(), "the disc lacks scene 9's graphics");

    // Stages and scenes read nothing of the tables, so they are placed without them; gears and special
    // sets are not.
    for (const std::any& foreign : ForeignObjects())
    {
        FVram stageImage;
        EXPECT_TRUE(readers.ReadSceneImageSets(disc.Disc(), disc.Index(), foreign, 0, 0, 0, stageImage));
        EXPECT_TRUE(readers.ReadSceneImageSets(disc.Disc(), disc.Index(), foreign, 1, 3, 0, stageImage));
        // Gear 0 and special set 1 are both on the disc and are placed by the test above when the
        // tables are given. The tables are the one thing wrong here.
        EXPECT_FALSE(readers.ReadSceneImageSets(disc.Disc(), disc.Index(), foreign, 2, 0, 0, stageImage));
        EXPECT_FALSE(readers.ReadSceneImageSets(disc.Disc(), disc.Index(), foreign, 3, 1, 0, stageImage));
    }
}

TEST(TextureCatalogueReadersTest, ASceneSpriteCells)
{
    const FReadersDisc& disc = SharedDisc();
    const FTextureCatalogueReaders readers = MakeTextureCatalogueReaders();
    const TResult<std::any> graphics = readers.ReadBattleSceneGraphics(disc.Disc(), disc.Index(), 3);
    ASSERT_TRUE(graphics) << graphics.ErrorText();
    const TResult<FBattleSceneGraphics> landed = ReadBattleSceneGraphics(disc.Disc(), disc.Index(), 3);
    ASSERT_TRUE(landed);

    FSeenCells seen;
    const FOptionalError fault = readers.ForEachBattleSceneSpriteCell(*graphics, seen.Visit());
    // An FOptionalError is true when it holds an error, so a successful walk is checked with
    // ASSERT_FALSE and a failed one with EXPECT_TRUE.
    ASSERT_FALSE(fault) << fault.ErrorText();
    FSeenCells expected;
    ASSERT_FALSE(ForEachBattleSceneSpriteCell(*landed, expected.Visit()));
    EXPECT_FALSE(seen.Names.empty());
    EXPECT_EQ(seen, expected);
    // The name is made of the entry's number and the palette set. Entry 0 is the scene's one
    // sprite entry and has a single set with a single cell; the two model entries add no names.
    EXPECT_EQ(seen.Names, (std::vector<std::string>{"sprite-00-cells-0"}));

    const TResult<std::any> missing = readers.ReadBattleSceneGraphics(disc.Disc(), disc.Index(), 7);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.ErrorText(), "the disc lacks scene 7's graphics");
    for (const std::any& foreign : ForeignObjects())
        EXPECT_TRUE(readers.ForEachBattleSceneSpriteCell(foreign, seen.Visit()));
}

TEST(TextureCatalogueReadersTest, ThePartysSpritesAndTheEffects)
{
    const FReadersDisc& disc = SharedDisc();
    const FTextureCatalogueReaders readers = MakeTextureCatalogueReaders();
    const TResult<std::any> files = readers.LoadBattleEffects(disc.Disc(), disc.Index());
    ASSERT_TRUE(files) << files.ErrorText();
    const TResult<FBattleSpriteFiles> landed = LoadBattleEffects(disc.Disc(), disc.Index());
    ASSERT_TRUE(landed);
    EXPECT_EQ(readers.CountEffectFiles(*files), landed->EffectCount);
    EXPECT_EQ(readers.CountEffectFiles(*files), 1);

    struct FCase
    {
        const char* Name;
        std::function<FOptionalError(const FCatalogueCellVisit&)> Read;
        std::function<FOptionalError(const FCellVisit&)> Landed;
        std::vector<std::string> Names; // empty: an error
    };
    // The lambdas refer to the files loaded above, which outlive the loop. The reader's side and
    // the loader's side of a case must name the same member or effect, or the comparison is
    // worthless.
    const std::vector<FCase> cases = {
        {"member 0",
         [&](const FCatalogueCellVisit& v) { return readers.ForEachBattleCharacterCell(*files, 0, v); },
         [&](const FCellVisit& v) { return ForEachBattleCharacterCell(*landed, 0, v); },
         {"cells-0", "attacks-cells-0"}},
        {"member 3, who has no files",
         [&](const FCatalogueCellVisit& v) { return readers.ForEachBattleCharacterCell(*files, 3, v); },
         [&](const FCellVisit& v) { return ForEachBattleCharacterCell(*landed, 3, v); },
         {}},
        {"effect 0",
         [&](const FCatalogueCellVisit& v) { return readers.ForEachBattleEffectCell(*files, 0, v); },
         [&](const FCellVisit& v) { return ForEachBattleEffectCell(*landed, 0, v); },
         {"cells-0"}},
        {"the common effects, which the disc lacks",
         [&](const FCatalogueCellVisit& v) { return readers.ForEachBattleCommonEffectCell(*files, v); },
         [&](const FCellVisit& v) { return ForEachBattleCommonEffectCell(*landed, v); },
         {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSeenCells seen;
        const FOptionalError fault = c.Read(seen.Visit());
        FSeenCells expected;
        const FOptionalError landedFault = c.Landed(expected.Visit());
        // Compared before the errors are looked at, so a walk that fails must also have shown the
        // same cells as the loader's up to that point.
        EXPECT_EQ(seen, expected);
        // Done for the successful cases too, where both sides must have the same text for no
        // error.
        EXPECT_EQ(fault.ErrorText(), landedFault.ErrorText());
        // An empty list of names marks a case that has to fail. Without this branch a case that
        // wrongly succeeds on both sides would pass.
        if (c.Names.empty())
        {
            EXPECT_TRUE(fault);
        }
        else
        {
            EXPECT_FALSE(fault) << fault.ErrorText();
            EXPECT_EQ(seen.Names, c.Names);
        }
    }

    for (const std::any& foreign : ForeignObjects())
    {
        FSeenCells seen;
        EXPECT_EQ(readers.CountEffectFiles(foreign), 0);
        EXPECT_TRUE(readers.ForEachBattleCharacterCell(foreign, 0, seen.Visit()));
        EXPECT_TRUE(readers.ForEachBattleCommonEffectCell(foreign, seen.Visit()));
        EXPECT_TRUE(readers.ForEachBattleEffectCell(foreign, 0, seen.Visit()));
        // A refused object must not have led to a single visit, since a catalogue would take what
        // it was shown for a picture.
        EXPECT_TRUE(seen.Names.empty());
    }
}

TEST(TextureCatalogueReadersTest, TheHudAndTheResultScreen)
{
    const TResult<FOpenedGameDisc> opened = OpenGameDisc(FHudDataDisc().Build());
    ASSERT_TRUE(opened) << opened.ErrorText();
    FHudDataDisc withoutData;
    // The same disc without its battle data. It still opens, so the error below arises when the
    // cells are asked for.
    withoutData.BattleData.reset();
    const TResult<FOpenedGameDisc> bare = OpenGameDisc(withoutData.Build());
    ASSERT_TRUE(bare) << bare.ErrorText();
    const FTextureCatalogueReaders readers = MakeTextureCatalogueReaders();
    // The flag chooses between the battle's display and the result screen, and both are read from
    // the same disc.
    for (const bool result : {false, true})
    {
        SCOPED_TRACE(result);
        std::vector<FTextureRegion> seen;
        const FOptionalError fault = readers.ForEachBattleHudCell(
            opened->Disc, opened->Index, result,
            [&seen](const FVram&, const FTextureRegion& region) { seen.push_back(region); });
        ASSERT_FALSE(fault) << fault.ErrorText();
        std::vector<FTextureRegion> expected;
        ASSERT_FALSE(ForEachBattleHudCell(opened->Disc, opened->Index, result,
                                          [&expected](const FVram&, const FTextureRegion& region)
                                          { expected.push_back(region); }));
        EXPECT_FALSE(seen.empty());
        // Regions are compared in order, so a reader that shows the same cells in another sequence
        // fails.
        EXPECT_EQ(seen, expected);
    }
    const FOptionalError missing = readers.ForEachBattleHudCell(bare->Disc, bare->Index, false,
                                                                [](const FVram&, const FTextureRegion&) {});
    const FOptionalError landed =
        ForEachBattleHudCell(bare->Disc, bare->Index, false, [](const FVram&, const FTextureRegion&) {});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing.ErrorText(), landed.ErrorText());
}

TEST(TextureCatalogueReadersTest, AGearModelAtTheFirstGearSlotsPlace)
{
    const FReadersDisc& disc = SharedDisc();
    const FTextureCatalogueReaders readers = MakeTextureCatalogueReaders();
    const TResult<std::any> model = readers.LoadGearModel(disc.Disc(), disc.Index(), 0);
    ASSERT_TRUE(model) << model.ErrorText();
    const TResult<FGearModel> landed = LoadGearModel(disc.Disc(), disc.Index(), 0);
    ASSERT_TRUE(landed);

    FVram image;
    const std::vector<FTextureUse> uses = readers.InstantiateGearModel(image, *model);
    // Slot 0 of a field whose gears have not moved the pages: textures at (9 x 64, 256), palettes on row
    // 252 from column 0.
    FVram expectedImage;
    // The reader takes no placement, so it has to choose this one by itself. The loader's side
    // spells it out, and a change to the reader's default place shows up in both comparisons
    // below.
    const std::vector<FTextureUse> expected = InstantiateGearModel(
        expectedImage, landed->ModelPack, FModelPlacement{576, 256, 0, 252}, {}, std::nullopt);
    EXPECT_FALSE(uses.empty());
    ExpectSameUses(uses, expected);
    EXPECT_TRUE(SameTexels(image, expectedImage));

    struct FCase
    {
        std::int32_t Model;
        const char* Error;
    };
    // Model 1 is a valid number whose files this disc lacks; 72 is not a model's number. The two
    // have different texts, which are checked against the literal and against the loader.
    const FCase errors[] = {{1, "gear model 1's files are not on the disc"},
                            {72, "there is no gear model 72"}};
    for (const FCase& c : errors)
    {
        const TResult<std::any> read = readers.LoadGearModel(disc.Disc(), disc.Index(), c.Model);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.ErrorText(), c.Error);
        EXPECT_EQ(read.ErrorText(), LoadGearModel(disc.Disc(), disc.Index(), c.Model).ErrorText());
    }
    for (const std::any& foreign : ForeignObjects())
    {
        FVram untouched;
        EXPECT_TRUE(readers.InstantiateGearModel(untouched, foreign).empty());
        // A new memory starts with no writes, so 0 shows that the refused model did not touch it.
        EXPECT_EQ(untouched.WriteCount, 0u);
    }
}

// --- The catalogue over the readers ---------------------------------------------------------------------

// The catalogue's jobs up to `job` run (their results dropped), so that the next step runs it.
void StepTo(FDiscTextureCatalogue& catalogue, std::size_t job)
{
    // Goes forward only: with a job that has already run it does nothing, and the next step would
    // then run a different one. It ends even when jobs fail on the way, because a failed step
    // moves the number on as well.
    while (catalogue.NextJobNumber() < job)
        (void)catalogue.Step();
}

std::size_t JobOf(const FDiscTextureCatalogue& catalogue, const FDiscTextureCatalogue::FItem& item)
{
    const std::vector<FDiscTextureCatalogue::FItem>& jobs = catalogue.JobList();
    const auto found = std::find(jobs.begin(), jobs.end(), item);
    // A failure here does not end the test. The number returned is then the length of the list, so
    // the comparisons that follow fail too.
    EXPECT_NE(found, jobs.end()) << "no job of kind " << int(item.Kind) << " " << item.A;
    return static_cast<std::size_t>(found - jobs.begin());
}

std::vector<std::string> NamesOf(const std::vector<FDiscTexture>& pictures)
{
    std::vector<std::string> names;
    // Names are kept in the order of the pictures and with their repeats: two cells of one palette
    // set give the same name twice.
    for (const FDiscTexture& picture : pictures)
        names.push_back(picture.Name);
    return names;
}

TEST(TextureCatalogueOverTheReadersTest, ASpriteFilesCellsByPaletteSet)
{
    const FReadersDisc& disc = SharedDisc();
    FDiscTextureCatalogue catalogue(disc.Disc(), disc.Index(), MakeTextureCatalogueReaders());
    ASSERT_EQ(catalogue.KeyName(0), "sprites/04-0005");
    const TResult<std::vector<FDiscTexture>> pictures = catalogue.Step();
    ASSERT_TRUE(pictures) << pictures.ErrorText();

    // The keys of the file's cells laid out at the default place, set by set, with their palettes.
    const TResult<FSpriteFile> file = LoadSpriteFile(disc.Disc(), disc.Index(), 4, 5);
    ASSERT_TRUE(file);
    std::vector<std::pair<std::string, std::uint64_t>> expected;
    for (std::int32_t set = 0; set < file->CountPaletteSets(); ++set)
    {
        // New memory for each set, so a key cannot depend on the palette left by the set before.
        FVram image;
        ForEachSpriteFileFrame(
            *file, DefaultSpriteFilePlace(), static_cast<std::uint32_t>(set),
            [&image](const FVramImage& upload) { image.Upload(upload); },
            [&](std::uint32_t, std::span<const FSpritePart> parts)
            {
                for (const FSpritePart& part : parts)
                    expected.emplace_back("cells-" + std::to_string(set),
                                          HashTextureRegionKey(image, MakeSheetPartRegion(part)));
            },
            true);
    }
    ASSERT_EQ(expected.size(), 4u); // two frames of one cell, two sets
    std::vector<std::pair<std::string, std::uint64_t>> got;
    for (const FDiscTexture& picture : *pictures)
    {
        // The first step runs job 0, and each picture carries the number of the job that made it.
        EXPECT_EQ(picture.Job, 0u);
        got.emplace_back(picture.Name, picture.Key);
    }
    // Both frames of a set share one name, so it is the key that tells their cells apart, and the
    // order of the list that shows the sets are taken one after the other.
    EXPECT_EQ(got, expected);
}

TEST(TextureCatalogueOverTheReadersTest, ComposedAndMissingSpriteFiles)
{
    const FReadersDisc& disc = SharedDisc();
    FDiscTextureCatalogue catalogue(disc.Disc(), disc.Index(), MakeTextureCatalogueReaders());
    // Job 0 is the plain file 4/5. Job 1 is the compact file 4/6, which succeeds without a
    // picture, and job 2 is the file 4/7 that the disc lacks.
    StepTo(catalogue, 1);
    const TResult<std::vector<FDiscTexture>> composed = catalogue.Step();
    ASSERT_TRUE(composed) << composed.ErrorText();
    EXPECT_TRUE(composed->empty());
    const TResult<std::vector<FDiscTexture>> missing = catalogue.Step();
    ASSERT_FALSE(missing);
    // The catalogue puts the job's key name before the reader's text, so a fault can be traced to
    // its file.
    EXPECT_EQ(missing.ErrorText(), "sprites/04-0007: sprite file 4/7 is not in the file index");
    // The failed job counts as done. A caller can go on stepping past a fault instead of meeting
    // the same one again.
    EXPECT_EQ(catalogue.NextJobNumber(), 3u);
}

TEST(TextureCatalogueOverTheReadersTest, AFieldMapsSpriteSheetsAndTheNextMapsFault)
{
    const FReadersDisc& disc = SharedDisc();
    FDiscTextureCatalogue catalogue(disc.Disc(), disc.Index(), MakeTextureCatalogueReaders());
    // Kind 1 with number 0 is field map 0. These kinds are the catalogue's own and differ from
    // those handed to ReadSceneImageSets, where 1 is a scene.
    const std::size_t job = JobOf(catalogue, {1, 0, 0, 0});
    ASSERT_EQ(catalogue.KeyName(job), "field/0000");
    StepTo(catalogue, job);
    const TResult<std::vector<FDiscTexture>> pictures = catalogue.Step();
    ASSERT_TRUE(pictures) << pictures.ErrorText();
    std::vector<std::string> names = NamesOf(*pictures);
    // std::unique drops only neighbouring repeats. If the cells of the two sets were mixed, a name
    // would turn up again and the comparison would fail, so this also checks that the sets come
    // one after the other.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // Slot 0's file, two palette sets; the compact file of slot 1 reads cells no image put there.
    EXPECT_EQ(names, (std::vector<std::string>{"sprite-00-cells-0", "sprite-00-cells-1"}));
    for (const FDiscTexture& picture : *pictures)
        EXPECT_EQ(picture.Job, job);

    const FFieldArchiveImageReader images;
    const TResult<FFieldMap> landed = LoadFieldMap(disc.Disc(), disc.Index(), 1, images);
    ASSERT_FALSE(landed);
    // The step after map 0 is map 1, which the disc lacks, so the error is the loader's own text
    // behind the key name field/0001.
    const TResult<std::vector<FDiscTexture>> next = catalogue.Step();
    ASSERT_FALSE(next);
    EXPECT_EQ(next.ErrorText(), "field/0001: " + std::string(landed.ErrorText()));
}

TEST(TextureCatalogueOverTheReadersTest, ThePartysBattleSpritesAndAScenesSprites)
{
    const FReadersDisc& disc = SharedDisc();
    FDiscTextureCatalogue catalogue(disc.Disc(), disc.Index(), MakeTextureCatalogueReaders());
    const std::size_t scene = JobOf(catalogue, {3, 3, 1, 0});
    const std::size_t member = JobOf(catalogue, {4, 0, 0, 0});
    // The catalogue steps forward only, so the scene has to come before the party member for both
    // to be reached in one run.
    ASSERT_LT(scene, member);
    EXPECT_EQ(catalogue.KeyName(scene), "battle/enemies/003");
    EXPECT_EQ(catalogue.KeyName(member), "battle/party/00");

    StepTo(catalogue, scene);
    const TResult<std::vector<FDiscTexture>> enemies = catalogue.Step();
    ASSERT_TRUE(enemies) << enemies.ErrorText();
    EXPECT_EQ(NamesOf(*enemies), (std::vector<std::string>{"sprite-00-cells-0"}));

    StepTo(catalogue, member);
    const TResult<std::vector<FDiscTexture>> party = catalogue.Step();
    ASSERT_TRUE(party) << party.ErrorText();
    // The member's two files give one picture each, in the order in which the disc assigns them to
    // character 0.
    EXPECT_EQ(NamesOf(*party), (std::vector<std::string>{"cells-0", "attacks-cells-0"}));
    // Every picture has an index entry of its job.
    for (const FDiscTexture& picture : *party)
    {
        // An entry matches when key, job, width and height all agree. The casts bring the
        // picture's values to the narrower types of the entry, as the braces do not allow a
        // narrowing conversion.
        const FDiscTextureCatalogue::FIndexEntry entry{picture.Key, static_cast<std::uint32_t>(member),
                                                       static_cast<std::uint16_t>(picture.Width),
                                                       static_cast<std::uint16_t>(picture.Height)};
        EXPECT_NE(std::find(catalogue.IndexEntries().begin(), catalogue.IndexEntries().end(), entry),
                  catalogue.IndexEntries().end())
            << picture.Name;
    }
}

} // namespace
} // namespace Varnoth
