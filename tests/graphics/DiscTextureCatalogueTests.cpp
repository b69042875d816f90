// The disc texture catalogue over a fixture disc and fake loaders: the job list and its names, the
// textures each kind of job yields, and what is dropped, kept and indexed across jobs.

#include "core/graphics/DiscTextureCatalogue.h"

#include "core/graphics/ContentKeys.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/TextureKey.h"
#include "core/graphics/TextureRegionImage.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/formats/TimWriter.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;

using FItem = FDiscTextureCatalogue::FItem;
using FIndexEntry = FDiscTextureCatalogue::FIndexEntry;

// A 4-bit texture painted into an image: its texels at (X units, Y), its 16 colours at (ClutX, ClutY).
// A colour base of 0 paints a palette of colour 0 only: a fully transparent texture.
struct FPaint
{
    // The defaults place a texture 2 units wide and 4 rows high at the corner of a page, which is
    // 8 by 4 texels at 4 bits. This is where the 8 and 4 in the tests' index entries come from.
    // Tests change the seed to get other texels and the colour base to get other colours.
    std::uint16_t X = 640;
    std::uint16_t Y = 0;
    std::int16_t Units = 2;
    std::int16_t Height = 4;
    std::uint16_t Seed = 1;
    std::uint16_t ClutX = 0;
    std::uint16_t ClutY = 480;
    std::uint16_t ColourBase = 0x0421;
};

// Uploads the palette and the texels and returns the region that reads them back. The region
// depends on the places and sizes in the paint alone, so one computed against a reference image
// also fits another image painted with the same values.
FTextureRegion Paint(FVram& vram, const FPaint& p)
{
    FVramImage clut;
    clut.X = p.ClutX;
    clut.Y = p.ClutY;
    clut.Width = 16;
    clut.Height = 1;
    for (std::uint16_t i = 0; i < 16; ++i)
        clut.Units.push_back(p.ColourBase == 0 ? std::uint16_t{0}
                                               : static_cast<std::uint16_t>(p.ColourBase + i));
    vram.Upload(clut);

    FVramImage texels;
    texels.X = p.X;
    texels.Y = p.Y;
    texels.Width = p.Units;
    texels.Height = p.Height;
    for (std::int32_t i = 0; i < p.Units * p.Height; ++i)
        texels.Units.push_back(static_cast<std::uint16_t>(p.Seed * 0x1357 + i * 0x0123));
    vram.Upload(texels);

    // The texel page is the 64-unit by 256-row cell that holds the corner, and U and V are offsets
    // inside it. A texture at (832, 300) lies in page (832, 256) with U 0 and V 44. U is scaled by
    // 4 because a unit holds four 4-bit texels.
    const FTexturePage page{(p.X / 64) * 64, (p.Y / 256) * 256, ColourDepthIndex4, 0};
    FTextureRegion region;
    region.Key = EncodeTextureKey(page, {p.ClutX, p.ClutY});
    region.U = static_cast<std::uint8_t>((p.X - page.X) * 4);
    region.V = static_cast<std::uint8_t>(p.Y - page.Y);
    region.Width = static_cast<std::uint16_t>(p.Units * 4);
    region.Height = static_cast<std::uint16_t>(p.Height);
    return region;
}

// An image holding one painted texture, shared by the fakes that hand it out.
struct FPainted
{
    // The image is shared, not copied: a copy of this struct still refers to the same memory, so
    // painting into it through one copy shows in the others.
    std::shared_ptr<FVram> Vram = std::make_shared<FVram>();
    FTextureRegion Region;
};

FPainted PaintOne(const FPaint& paint)
{
    FPainted painted;
    painted.Region = Paint(*painted.Vram, paint);
    return painted;
}

std::vector<std::uint8_t> PixelsOf(const FVram& vram, const FTextureRegion& region)
{
    return ReadTextureRegionImage(vram, region).Pixels;
}

// Runs the jobs before the wanted one and drops their results, errors included, then returns the
// wanted job's result. The catalogue moves forward only, so the number must not lie behind the
// next job. Nor may it exceed the job count, since a step past the end does not advance the
// counter this loop waits on.
TResult<std::vector<FDiscTexture>> StepTo(FDiscTextureCatalogue& catalogue, std::size_t job)
{
    while (catalogue.NextJobNumber() < job)
    {
        const TResult<std::vector<FDiscTexture>> skipped = catalogue.Step();
        (void)skipped;
    }
    return catalogue.Step();
}

std::vector<FIndexEntry> EntriesOfJob(const FDiscTextureCatalogue& catalogue, std::uint32_t job)
{
    std::vector<FIndexEntry> entries;
    for (const FIndexEntry& entry : catalogue.IndexEntries())
        if (entry.Job == job)
            entries.push_back(entry);
    return entries;
}

// The default of -100 stands for any B. It cannot be -1, because disc files that lie in no
// directory carry -1 there. Kind 3 is the one counted by B, which tells stages, scenes, gears and
// special sets apart.
std::size_t CountKind(const std::vector<FItem>& jobs, std::uint8_t kind, std::int32_t b = -100)
{
    return static_cast<std::size_t>(
        std::count_if(jobs.begin(), jobs.end(),
                      [&](const FItem& item) { return item.Kind == kind && (b == -100 || item.B == b); }));
}

// A sprite file of plain frames: one frame of one 8 x 2 cell, and `sets` palette sets of non-zero colours.
FSpriteFileSpec PlainSpriteLayout(std::uint16_t seed, std::int32_t sets)
{
    FSpriteFileSpec layout;
    layout.PartLimit = 4;
    std::vector<std::uint16_t> units;
    // An 8 by 2 cell at 4 bits takes 2 units in each of 2 rows, hence four units. The seed changes
    // all of them, so files built from different small seeds have different cells.
    for (std::uint16_t i = 0; i < 4; ++i)
        units.push_back(static_cast<std::uint16_t>(seed * 0x0F1F + i * 0x1111 + 0x0123));
    layout.Cells = {FSpriteCellSpec{8, 2, false, units}};
    FSpriteFrameSpec frame;
    frame.AreaWidth = 2;
    frame.AreaHeight = 2;
    frame.Parts = {0};
    frame.Positions = {0};
    // The same frame stands twice, so the cell is met twice under one name in each palette set. A
    // test that expects one picture a set thereby also checks that the repeat is dropped.
    layout.Frames = {frame, frame};
    for (std::int32_t set = 0; set < sets; ++set)
    {
        std::vector<std::uint16_t> colours;
        for (std::uint16_t i = 0; i < 16; ++i)
            // Colours differing above each channel's two lowest bits (which keys ignore), semi-transparent
            // so that none is 0.
            colours.push_back(static_cast<std::uint16_t>(
                0x8000 | ((i & 7) << 2) | ((((i >> 3) | (set << 1)) & 7) << 7) | ((seed & 7) << 12)));
        // The set number reaches the colours through two green bits, so sets 0 to 3 differ and set
        // 4 has the colours of set 0 again. A test with more than four sets must therefore tell
        // them apart by name, not by content.
        layout.PaletteSets.push_back(colours);
    }
    return layout;
}

// A failed parse is reported and an empty file is returned, so the caller goes on without reading
// a missing result.
FSpriteFile ParsedSprite(const FSpriteFileSpec& layout)
{
    TResult<FSpriteFile> file = ParseWrittenSpriteFile(layout);
    EXPECT_TRUE(file) << file.ErrorText();
    return file ? *file : FSpriteFile{};
}

// A sprite file of composed frames with `palettes` palettes a set and two sets.
FSpriteFile ComposedSprite(std::uint16_t palettes)
{
    FSpriteFileSpec layout;
    layout.Compact = true;
    layout.PartLimit = 4;
    layout.CompactParts = {FSpriteCompactPartSpec{0, 0, 0, 0, 8, 2}};
    FSpriteFrameSpec frame;
    frame.Parts = {0};
    layout.Frames = {frame};
    layout.PalettesPerSet = palettes;
    for (std::uint16_t set = 0; set < 2; ++set)
    {
        std::vector<std::uint16_t> colours;
        // Each set holds its palettes one after another, 16 colours each. Set 1 starts at 0x1101,
        // and with the small palette counts used here no colour is 0, so the tests' sheets do not
        // come out transparent.
        for (std::uint16_t i = 0; i < 16 * palettes; ++i)
            colours.push_back(static_cast<std::uint16_t>(0x1000 + 0x100 * set + i + 1));
        layout.PaletteSets.push_back(colours);
    }
    FSpriteFile file = ParsedSprite(layout);
    EXPECT_TRUE(file.IsCompact());
    return file;
}

// What laying the file out at the places gives, set after set into one image as the catalogue does: each
// cell's content key and picture under the name.
struct FExpectedCell
{
    std::string Name;
    std::uint64_t Key = 0;
    std::vector<std::uint8_t> Pixels;
};

// Builds the expected pictures with the sprite engine itself and records them in the order the
// frames are walked. The caller passes the image in, so that several files can be laid out into
// one image and overwrite each other just as they would in the catalogue.
void LayOutReference(FVram& image, const FSpriteFile& file,
                     const std::function<FSpriteFilePlace(std::int32_t)>& place,
                     const std::function<std::string(std::int32_t)>& name, std::vector<FExpectedCell>& out)
{
    for (std::int32_t set = 0; set < file.CountPaletteSets(); ++set)
        ForEachSpriteFileFrame(
            file, place(set), static_cast<std::uint32_t>(set),
            [&image](const FVramImage& upload) { image.Upload(upload); },
            [&](std::uint32_t, std::span<const FSpritePart> parts)
            {
                for (const FSpritePart& part : parts)
                {
                    const FTextureRegion region = MakeSheetPartRegion(part);
                    // The key and the pixels are taken inside the callback, while this set's
                    // palette is still in place. With the default place each set uploads to the
                    // same spot, so reading after the loop would give the last set's colours for
                    // all of them.
                    FExpectedCell cell{name(set), HashTextureRegionKey(image, region),
                                       PixelsOf(image, region)};
                    // The fixtures' cells are opaque: none is dropped as transparent.
                    EXPECT_NE(std::count(cell.Pixels.begin(), cell.Pixels.end(), std::uint8_t{255}), 0);
                    // Repeats the catalogue's rule inside a job: a pair of name and content counts
                    // once. The same content under a second name, as when two sets share their
                    // colours, stays a cell of its own.
                    const bool known = std::any_of(out.begin(), out.end(),
                                                   [&](const FExpectedCell& c)
                                                   { return c.Name == cell.Name && c.Key == cell.Key; });
                    if (!known)
                        out.push_back(std::move(cell));
                }
            },
            true);
}

// Order counts as well as content. The size check leaves this helper at once when it fails, which
// keeps the loop from indexing past the shorter list, but the calling test carries on after it.
void ExpectPicturesMatch(const std::vector<FDiscTexture>& pictures,
                         const std::vector<FExpectedCell>& expected)
{
    ASSERT_EQ(pictures.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(pictures[i].Name, expected[i].Name) << i;
        EXPECT_EQ(pictures[i].Key, expected[i].Key) << i;
        EXPECT_EQ(pictures[i].Pixels, expected[i].Pixels) << i;
    }
}

// Every reader present: loaders succeed with placeholder objects and visitors visit nothing, so that the
// job list holds every kind. Tests replace what they exercise.
FTextureCatalogueReaders FullReaders()
{
    FTextureCatalogueReaders r;
    // The job list looks at whether this reader is present, not at what it returns, so the sprite
    // file jobs are listed although each would fail when run.
    r.LoadSpriteFile = [](const FIso9660&, const FDiscFileIndex&, std::int32_t,
                          std::int32_t) -> TResult<FSpriteFile> { return FError("no sprite file"); };
    r.DefaultSpriteFilePlace = [] { return FSpriteFilePlace{256, 224, 640, 256}; };
    r.LoadFieldMap = [](const FIso9660&, const FDiscFileIndex&, std::int32_t map) -> TResult<std::any>
    { return std::any(map); };
    r.BuildSceneryModel = [](const std::any&) -> TResult<std::any> { return std::any(0); };
    r.UploadSpriteImageSet = [](const std::any&, FVram&) {};
    r.ModelTextureRegions = [](const std::any&) { return std::vector<FTextureRegion>{}; };
    r.ScriptSkyboxRegions = [](const std::any&) { return std::vector<FTextureRegion>{}; };
    r.ParseSpriteSection = [](const std::any&) -> TResult<std::vector<FSpriteFile>>
    { return std::vector<FSpriteFile>{}; };
    r.FieldSpriteSheetRegions = [](const std::any&) { return std::vector<FTextureRegion>{}; };
    r.MakeSpriteFilePlace = [](const std::any&, std::int32_t sprite, std::int32_t set) {
        return FSpriteFilePlace{256 + 64 * set, 480 + sprite, 640, 256};
    };
    r.CountBattleStages = [](const FDiscFileIndex&) { return std::int64_t{3}; };
    // The scene numbers have gaps on purpose: the jobs must carry the numbers 0, 2 and 5
    // themselves, not their positions in the list.
    r.ListBattleScenes = [](const FDiscFileIndex&) { return std::vector<std::uint16_t>{0, 2, 5}; };
    r.ReadBattleObjectTables = [](const FIso9660&, const FDiscFileIndex&) -> TResult<std::any>
    { return std::any(std::string("tables")); };
    // The result is the highest variant number, not how many there are: gear 2 gives 2 and gets
    // the three variants 0, 1 and 2. Over 19 gears that makes 6 * (1 + 2 + 3) + 1 = 37 jobs.
    r.GearVariantCount = [](const std::any&, std::int32_t gear) { return gear % 3; };
    r.ReadSceneImageSets = [](const FIso9660&, const FDiscFileIndex&, const std::any&, std::int32_t,
                              std::int32_t, std::int32_t, FVram&) -> TResult<std::vector<FTextureUse>>
    { return std::vector<FTextureUse>{}; };
    r.ReadBattleSceneGraphics = [](const FIso9660&, const FDiscFileIndex&, std::int32_t) -> TResult<std::any>
    { return std::any(0); };
    r.ForEachBattleSceneSpriteCell = [](const std::any&, const FCatalogueCellVisit&) -> FOptionalError
    { return std::nullopt; };
    r.LoadBattleEffects = [](const FIso9660&, const FDiscFileIndex&) -> TResult<std::any>
    { return std::any(7); };
    r.CountEffectFiles = [](const std::any&) { return std::int32_t{4}; };
    r.ForEachBattleCharacterCell = [](const std::any&, std::int32_t,
                                      const FCatalogueCellVisit&) -> FOptionalError { return std::nullopt; };
    r.ForEachBattleCommonEffectCell = [](const std::any&, const FCatalogueCellVisit&) -> FOptionalError
    { return std::nullopt; };
    r.ForEachBattleEffectCell = [](const std::any&, std::int32_t,
                                   const FCatalogueCellVisit&) -> FOptionalError { return std::nullopt; };
    r.ForEachBattleHudCell = [](const FIso9660&, const FDiscFileIndex&, bool,
                                const FCatalogueHudVisit&) -> FOptionalError { return std::nullopt; };
    r.LoadGearModel = [](const FIso9660&, const FDiscFileIndex&, std::int32_t) -> TResult<std::any>
    { return std::any(0); };
    r.InstantiateGearModel = [](FVram&, const std::any&) { return std::vector<FTextureUse>{}; };
    return r;
}

// A disc of directory 3's files: 1 of 100 bytes, 2 an empty record, 3 recorded one byte over 4 MiB, 4
// recorded at exactly 4 MiB.
FIndexedFileOptions RecordedAs(std::int32_t size)
{
    FIndexedFileOptions options;
    // The index then states a size unlike the bytes written, which lets the 4 MiB limit be tested
    // with files of 64 bytes.
    options.RecordedSize = size;
    return options;
}

FGameDiscBuilder SmallFilesDisc()
{
    FGameDiscBuilder builder;
    builder.AddIndexedFile(3, 1, FBytes(100, 7));
    builder.SetIndexRecord(3, 2, FDiscFileRecord{0, 0});
    builder.AddIndexedFile(3, 3, FBytes(64, 1), RecordedAs(0x400001));
    builder.AddIndexedFile(3, 4, FBytes(64, 2), RecordedAs(0x400000));
    return builder;
}

// The opened fixture disc, and its index with no records (so that no disc-file jobs exist).
struct FDiscFixture
{
    // Stays null when the disc does not open, so each test checks it with an ASSERT before using
    // the fixture. It owns the disc and index that the catalogues are built on, so the fixture
    // must be declared before them.
    std::unique_ptr<FOpenedGameDisc> Opened;
    FDiscFileIndex EmptyIndex;

    explicit FDiscFixture(const FGameDiscBuilder& builder = FGameDiscBuilder())
    {
        TResult<FOpenedGameDisc> opened = OpenGameDisc(builder);
        EXPECT_TRUE(opened) << opened.ErrorText();
        if (opened)
        {
            Opened = std::make_unique<FOpenedGameDisc>(std::move(*opened));
            // Records that hold no file: no disc-file jobs, yet room for the stage counts the fakes
            // give (a stage count is capped at the index's records).
            EmptyIndex = Opened->Index;
            // Sixteen blank records serve two ends: none has a size that makes a disc-file job,
            // and their count is the limit that the capping test expects, which leaves 15 as the
            // highest number.
            EmptyIndex.Records.assign(16, FDiscFileRecord{});
        }
    }
};

// Readers of the party's battle sprites only: job N is party member N, its cells given by Scripts[N].
struct FPartyFixture
{
    using FScript = std::function<FOptionalError(const FCatalogueCellVisit&)>;

    FDiscFixture Disc;
    std::map<std::int32_t, FScript> Scripts;

    // Just the two readers for party sprites are set and the index holds no files, so the list is
    // the eleven members and a job's number equals its member's. The reader keeps a pointer to
    // this fixture, which must outlive the catalogue and must not move.
    std::unique_ptr<FDiscTextureCatalogue> Make()
    {
        FTextureCatalogueReaders readers;
        readers.LoadBattleEffects = [](const FIso9660&, const FDiscFileIndex&) -> TResult<std::any>
        { return std::any(1); };
        readers.ForEachBattleCharacterCell = [this](const std::any&, std::int32_t member,
                                                    const FCatalogueCellVisit& visit) -> FOptionalError
        {
            // The script is looked up when the job runs, not when the catalogue is made. A member
            // without one visits nothing and succeeds, so tests fill in the members they need and
            // step over the rest.
            const auto script = Scripts.find(member);
            return script == Scripts.end() ? FOptionalError() : script->second(visit);
        };
        return std::make_unique<FDiscTextureCatalogue>(Disc.Opened->Disc, Disc.EmptyIndex, readers);
    }
};

// A job's name follows from its item: padded numbers for files, maps and stages, words for the two
// screens. The items are looked up in the real job list first, so a case also fails if the list
// does not hold that job.
TEST(DiscTextureCatalogue, NamesEveryKindOfJob)
{
    FDiscFixture fixture(SmallFilesDisc());
    ASSERT_NE(fixture.Opened, nullptr);
    // Directory 3 lies in no directory of this copy of the index: its records are named by number.
    FDiscFileIndex unplaced = fixture.Opened->Index;
    // A start of 0 marks a directory as absent from the index. The records themselves stay, so the
    // same files are still listed, with -1 as their directory and a six-digit record number in the
    // name.
    unplaced.DirectoryStarts[3] = 0;
    const FDiscTextureCatalogue placed(fixture.Opened->Disc, fixture.Opened->Index, FullReaders());
    const FDiscTextureCatalogue records(fixture.Opened->Disc, unplaced, FullReaders());
    // Directory starts count from 1 and records from 0, hence the subtraction. File 4 of the
    // directory is then record 0 + 3.
    const auto firstRecord = static_cast<std::int32_t>(fixture.Opened->Index.DirectoryStarts[3] - 1);
    ASSERT_EQ(firstRecord, 0);

    struct FCase
    {
        const FDiscTextureCatalogue* Catalogue;
        FItem Item;
        const char* Name;
    };
    const FCase cases[] = {
        {&placed, {0, 0, 4, 5}, "sprites/04-0005"},
        {&placed, {0, 0, 4, 2034}, "sprites/04-2034"},
        {&placed, {1, 0, 0, 0}, "field/0000"},
        {&placed, {1, 729, 0, 0}, "field/0729"},
        {&placed, {2, firstRecord, 3, 1}, "files/03/0001"},
        {&placed, {2, firstRecord + 3, 3, 4}, "files/03/0004"},
        {&records, {2, firstRecord, -1, 0}, "records/000000"},
        {&records, {2, firstRecord + 3, -1, 0}, "records/000003"},
        {&placed, {3, 2, 0, 0}, "battle/stages/002"},
        {&placed, {3, 5, 1, 0}, "battle/enemies/005"},
        {&placed, {3, 17, 2, 2}, "battle/gears/17-2"},
        {&placed, {3, 2, 3, 0}, "battle/special/2"},
        {&placed, {4, 10, 0, 0}, "battle/party/10"},
        {&placed, {5, -1, 0, 0}, "battle/effects/common"},
        {&placed, {5, 3, 0, 0}, "battle/effects/003"},
        {&placed, {6, 0, 0, 0}, "battle/hud"},
        {&placed, {6, 1, 0, 0}, "battle/result"},
        {&placed, {7, 71, 0, 0}, "gears/71"},
    };
    for (const FCase& c : cases)
    {
        const std::vector<FItem>& jobs = c.Catalogue->JobList();
        const auto at = std::find(jobs.begin(), jobs.end(), c.Item);
        ASSERT_NE(at, jobs.end()) << c.Name;
        EXPECT_EQ(c.Catalogue->KeyName(static_cast<std::size_t>(at - jobs.begin())), c.Name);
    }
    // Past the list there is no name.
    EXPECT_EQ(placed.KeyName(placed.JobCount()), "");
}

// The order matters beyond looks: a content without a name gives its picture at the first job that
// meets it, so another order would move pictures to other jobs, and index entries refer to jobs by
// number.
TEST(DiscTextureCatalogue, ListsTheJobsInTheirFixedOrder)
{
    FDiscFixture fixture(SmallFilesDisc());
    ASSERT_NE(fixture.Opened, nullptr);
    const FDiscFileIndex& index = fixture.Opened->Index;
    const FDiscTextureCatalogue catalogue(fixture.Opened->Disc, index, FullReaders());

    std::vector<FItem> expected;
    // Two ranges of directory 4 are taken as sprite files, 5 to 37 and 1914 to 2034. That is 33 +
    // 121 = 154 jobs, the first number in the table of counts of the next test.
    for (std::int32_t file = 5; file <= 37; ++file)
        expected.push_back({0, 0, 4, file});
    for (std::int32_t file = 1914; file <= 2034; ++file)
        expected.push_back({0, 0, 4, file});
    for (std::int32_t map = 0; map < 730; ++map)
        expected.push_back({1, map, 0, 0});
    // The disc's only records of 1 byte to 4 MiB: files 1 and 4 of directory 3.
    const auto first = static_cast<std::int32_t>(index.DirectoryStarts[3] - 1);
    // Both ends of the size rule show here. File 4, recorded at exactly 4 MiB, is taken, while
    // file 3 with one byte more and the empty record 2 are left out.
    expected.push_back({2, first, 3, 1});
    expected.push_back({2, first + 3, 3, 4});
    for (std::int32_t stage = 0; stage < 3; ++stage)
        expected.push_back({3, stage, 0, 0});
    for (const std::int32_t scene : {0, 2, 5})
        expected.push_back({3, scene, 1, 0});
    for (std::int32_t gear = 0; gear < 19; ++gear)
        for (std::int32_t variant = 0; variant <= gear % 3; ++variant)
            expected.push_back({3, gear, 2, variant});
    for (std::int32_t set = 0; set < 3; ++set)
        expected.push_back({3, set, 3, 0});
    for (std::int32_t member = 0; member < 11; ++member)
        expected.push_back({4, member, 0, 0});
    // Number -1 stands for the effects shared by all battles and comes before the numbered files,
    // so four effect files make five jobs.
    for (std::int32_t effect = -1; effect < 4; ++effect)
        expected.push_back({5, effect, 0, 0});
    expected.push_back({6, 0, 0, 0});
    expected.push_back({6, 1, 0, 0});
    for (std::int32_t gear = 0; gear < 72; ++gear)
        expected.push_back({7, gear, 0, 0});

    // Every other record of the disc holds no file or one outside the sizes taken.
    for (std::size_t r = 0; r < index.Records.size(); ++r)
        if (r != static_cast<std::size_t>(first) && r != static_cast<std::size_t>(first + 3))
        {
            EXPECT_TRUE(index.Records[r].Size < 1 || index.Records[r].Size > 0x400000) << r;
        }
    EXPECT_EQ(catalogue.JobList(), expected);
    EXPECT_EQ(catalogue.JobCount(), expected.size());
    EXPECT_EQ(catalogue.NextJobNumber(), 0u);
}

TEST(DiscTextureCatalogue, LeavesOutTheKindsWhoseReadersAreMissingOrWhoseTablesFail)
{
    FDiscFixture fixture(SmallFilesDisc());
    ASSERT_NE(fixture.Opened, nullptr);
    using FChange = std::function<void(FTextureCatalogueReaders&)>;
    const auto failing = [](const FIso9660&, const FDiscFileIndex&) -> TResult<std::any>
    { return FError("short"); };
    struct FCase
    {
        const char* Name;
        FChange Change;
        // Jobs of kind 0, 1, 2, stages, scenes, gears, special sets, 4, 5, 6, 7.
        std::array<std::size_t, 11> Counts;
    };
    // The counts with all readers present. Each case below states its difference from this row, so
    // a change to the fakes' counts has to be made here as well, and in the cases that zero or
    // shorten a slot if the slots move.
    const std::array<std::size_t, 11> all = {154, 730, 2, 3, 3, 37, 3, 11, 5, 2, 72};
    const auto with = [&all](std::initializer_list<std::pair<std::size_t, std::size_t>> changes)
    {
        std::array<std::size_t, 11> counts = all;
        for (const auto& [slot, count] : changes)
            counts[slot] = count;
        return counts;
    };
    // A kind is listed when all it needs is there. The model reader serves four slots, so its
    // absence empties stages, scenes, gears and special sets. Failing object tables take away
    // gears and special sets but leave stages and scenes. A negative effect count still leaves the
    // job of the common effects, and disc files need no reader at all.
    const FCase cases[] = {
        {"every reader", [](FTextureCatalogueReaders&) {}, all},
        {"no sprite file loader", [](FTextureCatalogueReaders& r) { r.LoadSpriteFile = nullptr; },
         with({{0, 0}})},
        {"no default sprite place", [](FTextureCatalogueReaders& r) { r.DefaultSpriteFilePlace = nullptr; },
         with({{0, 0}})},
        {"no field map loader", [](FTextureCatalogueReaders& r) { r.LoadFieldMap = nullptr; },
         with({{1, 0}})},
        {"no sprite section parser", [](FTextureCatalogueReaders& r) { r.ParseSpriteSection = nullptr; },
         with({{1, 0}})},
        {"no map sprite place", [](FTextureCatalogueReaders& r) { r.MakeSpriteFilePlace = nullptr; },
         with({{1, 0}})},
        {"no stage count", [](FTextureCatalogueReaders& r) { r.CountBattleStages = nullptr; },
         with({{3, 0}})},
        {"a negative stage count",
         [](FTextureCatalogueReaders& r)
         { r.CountBattleStages = [](const FDiscFileIndex&) { return std::int64_t{-5}; }; },
         with({{3, 0}})},
        {"no model reader", [](FTextureCatalogueReaders& r) { r.ReadSceneImageSets = nullptr; },
         with({{3, 0}, {4, 0}, {5, 0}, {6, 0}})},
        {"no scene list", [](FTextureCatalogueReaders& r) { r.ListBattleScenes = nullptr; }, with({{4, 0}})},
        {"no scene sprite visitor",
         [](FTextureCatalogueReaders& r) { r.ForEachBattleSceneSpriteCell = nullptr; }, with({{4, 0}})},
        {"object tables that fail", [&](FTextureCatalogueReaders& r) { r.ReadBattleObjectTables = failing; },
         with({{5, 0}, {6, 0}})},
        {"no gear variant count", [](FTextureCatalogueReaders& r) { r.GearVariantCount = nullptr; },
         with({{5, 0}, {6, 0}})},
        {"negative variant counts",
         [](FTextureCatalogueReaders& r)
         { r.GearVariantCount = [](const std::any&, std::int32_t) { return -1; }; },
         with({{5, 0}})},
        {"battle sprite files that fail", [&](FTextureCatalogueReaders& r) { r.LoadBattleEffects = failing; },
         with({{7, 0}, {8, 0}})},
        {"no character visitor", [](FTextureCatalogueReaders& r) { r.ForEachBattleCharacterCell = nullptr; },
         with({{7, 0}})},
        {"no effect visitor", [](FTextureCatalogueReaders& r) { r.ForEachBattleEffectCell = nullptr; },
         with({{8, 0}})},
        {"a negative effect count",
         [](FTextureCatalogueReaders& r)
         { r.CountEffectFiles = [](const std::any&) { return std::int32_t{-3}; }; },
         with({{8, 1}})},
        {"no HUD visitor", [](FTextureCatalogueReaders& r) { r.ForEachBattleHudCell = nullptr; },
         with({{9, 0}})},
        {"no gear model placer", [](FTextureCatalogueReaders& r) { r.InstantiateGearModel = nullptr; },
         with({{10, 0}})},
        {"no readers at all", [](FTextureCatalogueReaders& r) { r = {}; }, {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const FCase& c : cases)
    {
        // Each case changes a fresh set of readers, so no change carries over into the next one.
        FTextureCatalogueReaders readers = FullReaders();
        c.Change(readers);
        const FDiscTextureCatalogue catalogue(fixture.Opened->Disc, fixture.Opened->Index, readers);
        const std::vector<FItem>& jobs = catalogue.JobList();
        const std::array<std::size_t, 11> counts = {
            CountKind(jobs, 0),    CountKind(jobs, 1),    CountKind(jobs, 2),    CountKind(jobs, 3, 0),
            CountKind(jobs, 3, 1), CountKind(jobs, 3, 2), CountKind(jobs, 3, 3), CountKind(jobs, 4),
            CountKind(jobs, 5),    CountKind(jobs, 6),    CountKind(jobs, 7)};
        EXPECT_EQ(counts, c.Counts) << c.Name;
        // The total must equal the sum of the slots, which shows that no job has a kind, or a
        // sub-kind of kind 3, that the table does not count.
        EXPECT_EQ(jobs.size(), std::accumulate(c.Counts.begin(), c.Counts.end(), std::size_t{0})) << c.Name;
    }
}

// A stage or effect count past the index's records names what no disc can hold: the list stops at the
// records.
TEST(DiscTextureCatalogue, CapsTheDiscsCountsAtTheIndexsRecords)
{
    FDiscFixture fixture;
    ASSERT_NE(fixture.Opened, nullptr);
    FTextureCatalogueReaders readers;
    // A count past 32 bits shows that the limit is applied before the number is narrowed or used
    // to fill the list. Cut to 32 bits first, 1 << 40 would become 0 and the list would be empty.
    readers.CountBattleStages = [](const FDiscFileIndex&) { return std::int64_t{1} << 40; };
    readers.ReadSceneImageSets = [](const FIso9660&, const FDiscFileIndex&, const std::any&, std::int32_t,
                                    std::int32_t, std::int32_t, FVram&) -> TResult<std::vector<FTextureUse>>
    { return std::vector<FTextureUse>{}; };
    const FDiscTextureCatalogue catalogue(fixture.Opened->Disc, fixture.EmptyIndex, readers);
    ASSERT_EQ(catalogue.JobCount(), fixture.EmptyIndex.Records.size());
    EXPECT_EQ(catalogue.JobList().back(), (FItem{3, 15, 0, 0}));

    // So is the effect count, past the common effects' job.
    FTextureCatalogueReaders effects;
    effects.LoadBattleEffects = [](const FIso9660&, const FDiscFileIndex&) -> TResult<std::any>
    { return std::any(1); };
    effects.CountEffectFiles = [](const std::any&) { return std::int32_t{1} << 30; };
    effects.ForEachBattleCommonEffectCell = [](const std::any&, const FCatalogueCellVisit&) -> FOptionalError
    { return std::nullopt; };
    effects.ForEachBattleEffectCell = [](const std::any&, std::int32_t,
                                         const FCatalogueCellVisit&) -> FOptionalError
    { return std::nullopt; };
    const FDiscTextureCatalogue capped(fixture.Opened->Disc, fixture.EmptyIndex, effects);
    // The limit applies to the numbered files alone: 16 records give effects 0 to 15, and the
    // common effects' job is added on top, which makes 17.
    ASSERT_EQ(capped.JobCount(), 1 + fixture.EmptyIndex.Records.size());
    EXPECT_EQ(capped.JobList().back(), (FItem{5, 15, 0, 0}));
}

TEST(DiscTextureCatalogue, HandsTheModelReaderTheTablesOrNothing)
{
    FDiscFixture fixture;
    ASSERT_NE(fixture.Opened, nullptr);
    for (const bool tablesRead : {true, false})
    {
        // One entry for each call of the model reader: whether it was handed tables, then the
        // kind, number and variant it was asked for. The list is fresh in each round, so the two
        // rounds do not mix.
        std::vector<std::pair<bool, std::array<std::int32_t, 3>>> calls;
        FTextureCatalogueReaders readers = FullReaders();
        if (!tablesRead)
            readers.ReadBattleObjectTables = [](const FIso9660&, const FDiscFileIndex&) -> TResult<std::any>
            { return FError("the Battle program is too short to hold its objects' tables"); };
        readers.ReadSceneImageSets = [&calls](const FIso9660&, const FDiscFileIndex&, const std::any& tables,
                                              std::int32_t kind, std::int32_t number, std::int32_t variant,
                                              FVram&) -> TResult<std::vector<FTextureUse>>
        {
            calls.push_back({tables.has_value(), {kind, number, variant}});
            return std::vector<FTextureUse>{};
        };
        // Without these two readers, and with an index that holds no files, the list starts with
        // the battle models. The loop below can then run from job 0 until the first kind above 3,
        // as the list is sorted by kind.
        readers.LoadSpriteFile = nullptr;
        readers.LoadFieldMap = nullptr;
        FDiscTextureCatalogue catalogue(fixture.Opened->Disc, fixture.EmptyIndex, readers);
        while (catalogue.NextJobNumber() < catalogue.JobCount() &&
               catalogue.JobList()[catalogue.NextJobNumber()].Kind <= 3)
        {
            const TResult<std::vector<FDiscTexture>> step = catalogue.Step();
            EXPECT_TRUE(step) << step.ErrorText();
        }
        // Stages, scenes, then (with the tables) gears and special sets.
        const std::size_t models = tablesRead ? 3u + 3u + 37u + 3u : 6u;
        // Calls 0 to 2 are the stages and 3 to 5 the scenes, so call 4 is the second scene, number
        // 2. These six come without tables as well, and the reader must then accept an empty value
        // in place of the tables.
        ASSERT_EQ(calls.size(), models) << tablesRead;
        EXPECT_EQ(calls[0].second, (std::array<std::int32_t, 3>{0, 0, 0}));
        EXPECT_EQ(calls[4].second, (std::array<std::int32_t, 3>{1, 2, 0}));
        for (const auto& call : calls)
            EXPECT_EQ(call.first, tablesRead);
        if (tablesRead)
        {
            // Gear 2 has variants 0, 1 and 2 (jobs 6 + 1 + 2 + 0 on).
            EXPECT_EQ(calls[6 + 1 + 2 + 2].second, (std::array<std::int32_t, 3>{2, 2, 2}));
            EXPECT_EQ(calls.back().second, (std::array<std::int32_t, 3>{3, 2, 0}));
        }
    }
}

TEST(DiscTextureCatalogue, KeysNamedAndUnnamedTexturesByTheirContent)
{
    FPartyFixture party;
    ASSERT_NE(party.Disc.Opened, nullptr);
    const FPainted texture = PaintOne({});
    // The same texels through another palette in VRAM are another content.
    const FPainted recoloured = PaintOne({.ColourBase = 0x2000});
    // The first visit passes an empty name and the second a real one, with contents that differ in
    // their colours alone. Both must be yielded, so the palette has to take part in the key that
    // decides on repeats.
    party.Scripts[0] = [&](const FCatalogueCellVisit& visit)
    {
        visit(*texture.Vram, texture.Region, "");
        visit(*recoloured.Vram, recoloured.Region, "cells-0");
        return FOptionalError();
    };
    auto catalogue = party.Make();
    const TResult<std::vector<FDiscTexture>> step = catalogue->Step();
    ASSERT_TRUE(step) << step.ErrorText();
    ASSERT_EQ(step->size(), 2u);
    const FDiscTexture& unnamed = (*step)[0];
    const FDiscTexture& named = (*step)[1];
    EXPECT_EQ(unnamed.Key, HashTextureRegionKey(*texture.Vram, texture.Region));
    EXPECT_EQ(unnamed.Name, "");
    EXPECT_EQ(unnamed.Job, 0u);
    EXPECT_EQ(unnamed.Width, 8);
    EXPECT_EQ(unnamed.Height, 4);
    EXPECT_EQ(unnamed.Pixels, PixelsOf(*texture.Vram, texture.Region));
    // A named texture's picture carries the plain content key; only the job's repeat check mixes the name.
    EXPECT_EQ(named.Key, HashTextureRegionKey(*recoloured.Vram, recoloured.Region));
    EXPECT_NE(named.Key, unnamed.Key);
    EXPECT_EQ(named.Name, "cells-0");
    EXPECT_EQ(named.Pixels, PixelsOf(*recoloured.Vram, recoloured.Region));
    // The index holds key, job, width and height but no name. Both contents are new to this job,
    // so each gets an entry, in the order of the visits.
    EXPECT_EQ(catalogue->IndexEntries(),
              (std::vector<FIndexEntry>{{unnamed.Key, 0, 8, 4}, {named.Key, 0, 8, 4}}));
}

// The mixed key is the content key XORed with the name's FNV-1a hash times an odd constant, the
// product cut to 64 bits. It must tell apart the same content under two names, as a job yields
// both.
TEST(DiscTextureCatalogue, MixesNamesIntoKeysWithFnv1a)
{
    // FNV-1a 64 of "" is its offset basis; of "a" it is 0xaf63dc4c8601ec8c.
    const std::uint64_t multiplier = 0x9e3779b97f4a7c15ull;
    // With a content key of 0 the XOR drops out and the product stands alone, which pins down the
    // hash and the multiplier. The second check takes an empty name, whose hash is the offset
    // basis and not 0, so the result still differs from the plain key.
    EXPECT_EQ(FDiscTextureCatalogue::MixNamedKey(0, "a"), 0xaf63dc4c8601ec8cull * multiplier);
    EXPECT_EQ(FDiscTextureCatalogue::MixNamedKey(0x0123456789abcdefull, ""),
              0x0123456789abcdefull ^ (0xcbf29ce484222325ull * multiplier));
    EXPECT_NE(FDiscTextureCatalogue::MixNamedKey(5, "cells-0"),
              FDiscTextureCatalogue::MixNamedKey(5, "cells-1"));
}

// Two rules work side by side. Pictures with a name are compared within their job, by name and
// content together, while index entries are compared within the job by content alone. Four members
// are scripted so that each step below separates one of these rules from the other.
TEST(DiscTextureCatalogue, YieldsEachNamedPairOnceAndEachContentOneIndexEntry)
{
    FPartyFixture party;
    ASSERT_NE(party.Disc.Opened, nullptr);
    const FPainted texture = PaintOne({});
    const FPainted other = PaintOne({.Seed = 9});
    // Member 0: the same content twice under one name, then under a second name.
    party.Scripts[0] = [&](const FCatalogueCellVisit& visit)
    {
        visit(*texture.Vram, texture.Region, "cells-0");
        visit(*texture.Vram, texture.Region, "cells-0");
        visit(*texture.Vram, texture.Region, "cells-1");
        return FOptionalError();
    };
    // Member 1: named first, then unnamed; then another content unnamed twice.
    party.Scripts[1] = [&](const FCatalogueCellVisit& visit)
    {
        visit(*texture.Vram, texture.Region, "attacks-cells-0");
        visit(*texture.Vram, texture.Region, "");
        visit(*other.Vram, other.Region, "");
        visit(*other.Vram, other.Region, "");
        return FOptionalError();
    };
    // Member 2: a content an earlier job yielded, unnamed (an entry only), then named: a named texture is
    // always read, so its picture comes, and the content has one index entry.
    party.Scripts[2] = [&](const FCatalogueCellVisit& visit)
    {
        visit(*other.Vram, other.Region, "");
        visit(*other.Vram, other.Region, "cells-0");
        return FOptionalError();
    };
    // Member 3: job 0's (name, content) pair again: a job of its own yields it again.
    party.Scripts[3] = [&](const FCatalogueCellVisit& visit)
    {
        visit(*texture.Vram, texture.Region, "cells-0");
        return FOptionalError();
    };
    auto catalogue = party.Make();
    const std::uint64_t key = HashTextureRegionKey(*texture.Vram, texture.Region);
    const std::uint64_t otherKey = HashTextureRegionKey(*other.Vram, other.Region);

    const TResult<std::vector<FDiscTexture>> first = catalogue->Step();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 2u);
    EXPECT_EQ((*first)[0].Name, "cells-0");
    EXPECT_EQ((*first)[1].Name, "cells-1");
    EXPECT_EQ((*first)[1].Key, key);
    // Three visits gave two pictures but one entry, since all three show the same content.
    EXPECT_EQ(EntriesOfJob(*catalogue, 0), (std::vector<FIndexEntry>{{key, 0, 8, 4}}));

    const TResult<std::vector<FDiscTexture>> second = catalogue->Step();
    ASSERT_TRUE(second);
    // Four visits leave two pictures. The unnamed visit of the first texture adds none, because
    // the content has been yielded before, and the second visit of the other content repeats the
    // first.
    ASSERT_EQ(second->size(), 2u);
    EXPECT_EQ((*second)[0].Name, "attacks-cells-0");
    EXPECT_EQ((*second)[0].Key, key);
    EXPECT_EQ((*second)[1].Name, "");
    EXPECT_EQ((*second)[1].Key, otherKey);
    EXPECT_EQ(EntriesOfJob(*catalogue, 1), (std::vector<FIndexEntry>{{key, 1, 8, 4}, {otherKey, 1, 8, 4}}));

    const TResult<std::vector<FDiscTexture>> third = catalogue->Step();
    ASSERT_TRUE(third);
    // The unnamed visit yields nothing here, since job 1 gave this content its picture, but it
    // makes the index entry. The named visit then adds the picture and no second entry.
    ASSERT_EQ(third->size(), 1u);
    EXPECT_EQ((*third)[0].Name, "cells-0");
    EXPECT_EQ(EntriesOfJob(*catalogue, 2), (std::vector<FIndexEntry>{{otherKey, 2, 8, 4}}));

    const TResult<std::vector<FDiscTexture>> fourth = catalogue->Step();
    ASSERT_TRUE(fourth);
    // The pair was yielded by job 0 and comes again, so the memory of named pairs lasts for one
    // job. Only contents without a name are held back across jobs.
    ASSERT_EQ(fourth->size(), 1u);
    EXPECT_EQ((*fourth)[0].Name, "cells-0");
    EXPECT_EQ((*fourth)[0].Key, key);
}

TEST(DiscTextureCatalogue, YieldsAnUnnamedContentAtItsFirstJobAndIndexesItInEvery)
{
    FPartyFixture party;
    ASSERT_NE(party.Disc.Opened, nullptr);
    const FPainted texture = PaintOne({});
    // The same content laid out elsewhere in another image: the key does not depend on the place.
    const FPainted moved = PaintOne({.X = 832, .Y = 300, .ClutX = 32, .ClutY = 490});
    // The inner lambda holds a reference to the painted texture itself, not to this lambda's
    // parameter, so the texture must live until the jobs have run. Both are locals of the test
    // declared before the catalogue.
    const auto visitAt = [](const FPainted& painted)
    {
        return [&painted](const FCatalogueCellVisit& visit)
        {
            visit(*painted.Vram, painted.Region, "");
            return FOptionalError();
        };
    };
    party.Scripts[3] = visitAt(texture);
    party.Scripts[9] = visitAt(moved);
    auto catalogue = party.Make();
    const std::uint64_t key = HashTextureRegionKey(*texture.Vram, texture.Region);
    // The test rests on the two layouts having one key. Were they unequal, job 9 would rightly
    // yield a picture of its own, so this stops the test before it reports the wrong thing.
    ASSERT_EQ(HashTextureRegionKey(*moved.Vram, moved.Region), key);

    const TResult<std::vector<FDiscTexture>> third = StepTo(*catalogue, 3);
    ASSERT_TRUE(third);
    ASSERT_EQ(third->size(), 1u);
    EXPECT_EQ((*third)[0].Job, 3u);
    const TResult<std::vector<FDiscTexture>> ninth = StepTo(*catalogue, 9);
    ASSERT_TRUE(ninth);
    // The step succeeds with an empty list, as a repeated content is no error. The entry below
    // still names job 9, so the index tells each job that uses a texture, not just the one that
    // yielded its picture.
    EXPECT_TRUE(ninth->empty());
    EXPECT_EQ(catalogue->IndexEntries(), (std::vector<FIndexEntry>{{key, 3, 8, 4}, {key, 9, 8, 4}}));
}

TEST(DiscTextureCatalogue, AJobThatFailsLeavesItsContentsToLaterJobs)
{
    FPartyFixture party;
    ASSERT_NE(party.Disc.Opened, nullptr);
    const FPainted texture = PaintOne({});
    const FPainted named = PaintOne({.Seed = 4});
    // The script visits two textures and fails afterwards, so the job has collected pictures by
    // the time its error comes. This is the case where contents must not stay marked as yielded.
    party.Scripts[2] = [&](const FCatalogueCellVisit& visit)
    {
        visit(*texture.Vram, texture.Region, "");
        visit(*named.Vram, named.Region, "cells-0");
        return FOptionalError(FError("the attacks file runs past its end"));
    };
    const auto visitTexture = [&](const FCatalogueCellVisit& visit)
    {
        visit(*texture.Vram, texture.Region, "");
        return FOptionalError();
    };
    party.Scripts[5] = visitTexture;
    party.Scripts[7] = visitTexture;
    auto catalogue = party.Make();
    const std::uint64_t key = HashTextureRegionKey(*texture.Vram, texture.Region);
    const std::uint64_t namedKey = HashTextureRegionKey(*named.Vram, named.Region);

    const TResult<std::vector<FDiscTexture>> failed = StepTo(*catalogue, 2);
    ASSERT_TRUE(failed.HasError());
    // Step puts the job's name and a colon before the reader's own text. The counter has moved on
    // as well, so a caller that keeps stepping goes to the next job and does not repeat the failed
    // one.
    EXPECT_EQ(failed.ErrorText(), "battle/party/02: the attacks file runs past its end");
    EXPECT_EQ(catalogue->NextJobNumber(), 3u);
    // The failed job keeps its index entries.
    EXPECT_EQ(EntriesOfJob(*catalogue, 2), (std::vector<FIndexEntry>{{key, 2, 8, 4}, {namedKey, 2, 8, 4}}));

    // Its pictures were dropped, so the next job meeting the content yields it; the one after does not.
    const TResult<std::vector<FDiscTexture>> later = StepTo(*catalogue, 5);
    ASSERT_TRUE(later);
    ASSERT_EQ(later->size(), 1u);
    EXPECT_EQ((*later)[0].Key, key);
    EXPECT_EQ((*later)[0].Job, 5u);
    EXPECT_EQ((*later)[0].Pixels, PixelsOf(*texture.Vram, texture.Region));
    const TResult<std::vector<FDiscTexture>> again = StepTo(*catalogue, 7);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty());
    EXPECT_EQ(EntriesOfJob(*catalogue, 7), (std::vector<FIndexEntry>{{key, 7, 8, 4}}));
}

// A texture is dropped if all its pixels are transparent or if its plain region has no width or no
// height. A dropped texture leaves no picture, no index entry and no mark that it was seen,
// whether it has a name or not.
TEST(DiscTextureCatalogue, DropsTransparentAndEmptyTexturesWithoutATrace)
{
    FPartyFixture party;
    ASSERT_NE(party.Disc.Opened, nullptr);
    const FPainted clear = PaintOne({.ColourBase = 0});
    const FPainted texture = PaintOne({});
    FTextureRegion noWidth = texture.Region;
    noWidth.Width = 0;
    FTextureRegion noHeight = texture.Region;
    noHeight.Height = 0;
    // A wide region reaching past its page is read whole.
    FTextureRegion wide = texture.Region;
    // Columns -16 to 283 pass the 256-texel page on both sides. The result must be 300 pixels
    // wide, so the read goes on into the neighbouring units instead of being cut or wrapped at the
    // page's edge.
    wide.WideX = -16;
    wide.WideY = 0;
    wide.WideWidth = 300;
    wide.WideHeight = 2;
    party.Scripts[0] = [&](const FCatalogueCellVisit& visit)
    {
        visit(*clear.Vram, clear.Region, "");
        visit(*clear.Vram, clear.Region, "cells-0");
        visit(*texture.Vram, noWidth, "");
        visit(*texture.Vram, noHeight, "cells-0");
        visit(*texture.Vram, wide, "");
        return FOptionalError();
    };
    // The transparent content was never seen: a later job reads it again, and again drops it.
    party.Scripts[1] = [&](const FCatalogueCellVisit& visit)
    {
        visit(*clear.Vram, clear.Region, "");
        return FOptionalError();
    };
    auto catalogue = party.Make();
    const TResult<std::vector<FDiscTexture>> first = catalogue->Step();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 1u);
    EXPECT_EQ((*first)[0].Width, 300);
    EXPECT_EQ((*first)[0].Height, 2);
    EXPECT_EQ((*first)[0].Key, HashTextureRegionKey(*texture.Vram, wide));
    EXPECT_EQ((*first)[0].Pixels, PixelsOf(*texture.Vram, wide));
    // Five visits leave a single entry, the wide region's, with its wide size and not the 8 by 4
    // of the plain box.
    EXPECT_EQ(catalogue->IndexEntries(), (std::vector<FIndexEntry>{{(*first)[0].Key, 0, 300, 2}}));
    const TResult<std::vector<FDiscTexture>> second = catalogue->Step();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->empty());
    EXPECT_EQ(catalogue->IndexEntries().size(), 1u);
}

// Callers may step without counting: past the end a step succeeds with no pictures and leaves the
// counter at 11. The last member is given a texture so that there are index entries which a stray
// step could spoil.
TEST(DiscTextureCatalogue, StepPastTheLastJobChangesNothing)
{
    FPartyFixture party;
    ASSERT_NE(party.Disc.Opened, nullptr);
    const FPainted texture = PaintOne({});
    party.Scripts[10] = [&](const FCatalogueCellVisit& visit)
    {
        visit(*texture.Vram, texture.Region, "");
        return FOptionalError();
    };
    auto catalogue = party.Make();
    ASSERT_EQ(catalogue->JobCount(), 11u);
    const TResult<std::vector<FDiscTexture>> last = StepTo(*catalogue, 10);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->size(), 1u);
    const std::vector<FIndexEntry> entries = catalogue->IndexEntries();
    // Steps twice, since the first step past the end could be harmless and still move the counter,
    // which would show on the second one.
    for (int i = 0; i < 2; ++i)
    {
        const TResult<std::vector<FDiscTexture>> past = catalogue->Step();
        ASSERT_TRUE(past);
        EXPECT_TRUE(past->empty());
        EXPECT_EQ(catalogue->NextJobNumber(), 11u);
        EXPECT_EQ(catalogue->IndexEntries(), entries);
    }
}

// Files of directory 3: a 4-bit TIM as it is; an 8-bit TIM packed; a sectioned file of a 16-bit TIM, a
// section that does not unpack and a 4-bit TIM without a palette of its own; a file of no TIM; a 4-bit TIM
// elsewhere.
struct FTimFiles
{
    // Each picture lies in a page of its own and their palettes do not overlap: the last one's 16
    // colours start at x 16, right beside those of the first in row 480. All files share one
    // image, so an overlap would let a later file change an earlier picture.
    FTimPicture Plain = Picture(4, 16, 4, 640, 0, 0, 480);
    FTimPicture Packed = Picture(8, 8, 3, 704, 0, 0, 481);
    FTimPicture Direct = Picture(16, 4, 2, 768, 256, 0, 0);
    FTimPicture NoClut = Picture(4, 8, 2, 832, 0, 0, 0);
    FTimPicture Later = Picture(4, 8, 8, 896, 0, 16, 480);

    static FTimPicture Picture(int bits, int width, int height, std::uint16_t x, std::uint16_t y,
                               std::uint16_t clutX, std::uint16_t clutY)
    {
        FTimPicture picture;
        picture.BitsPerPixel = bits;
        picture.Width = width;
        picture.Height = height;
        picture.X = x;
        picture.Y = y;
        picture.ClutX = clutX;
        picture.ClutY = clutY;
        return picture;
    }

    FTimFiles()
    {
        // The direct picture is left out of this loop because it stores colours in place of
        // indices, and it gets them below.
        for (FTimPicture* picture : {&Plain, &Packed, &NoClut, &Later})
        {
            // Indices step by 7 and wrap at the palette's size, so a 4-bit picture at x 640 starts
            // 0, 7, 14, 5. Adding x shifts the start where it is not a multiple of that size.
            for (int i = 0; i < picture->Width * picture->Height; ++i)
                picture->Pixels.push_back(static_cast<std::uint8_t>((i * 7 + picture->X) %
                                                                    (picture->BitsPerPixel == 4 ? 16 : 256)));
            // The picture without a palette keeps its indices. Its pixels are written and uploaded
            // like the others, but there are no colours to read them through.
            if (picture != &NoClut)
                for (int i = 0; i < (picture->BitsPerPixel == 4 ? 16 : 256); ++i)
                    picture->Palette.push_back(static_cast<std::uint16_t>(0x0C00 + i * 3 + picture->X));
        }
        for (int i = 0; i < Direct.Width * Direct.Height; ++i)
            Direct.Colours.push_back(static_cast<std::uint16_t>(0x7C00 + i));
    }
};

// Pads with zero bytes to a multiple of 8 before packing, so that the last group of the packed
// data is full: 44 bytes become (44 + 7) / 8 * 8 = 48. The check on WholeGroups confirms that the
// packer saw it so. The zeros end up after the picture's own data when it is unpacked.
FBytes PackedWhole(FBytes bytes)
{
    bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    FPackedLzss packed = PackLzss(bytes, ELzssPacking::Literals);
    EXPECT_TRUE(packed.WholeGroups);
    return packed.Bytes;
}

// The region CollectRegions gives a TIM's picture, its palette, and what reading it alone gives.
struct FExpectedTim
{
    FTextureRegion Region;
    std::uint64_t Key = 0;
    std::vector<std::uint8_t> Pixels;
};

// Works out the expected region, key and pixels from the picture alone, in an image that holds
// nothing else. Just the texels are uploaded and the palette is passed beside them, so the result
// does not depend on what lies at the palette's place in video memory.
FExpectedTim ExpectTim(const FTimPicture& picture)
{
    const TResult<FTimImage> tim = ReadTimImage(WriteTimPicture(picture));
    EXPECT_TRUE(tim) << tim.ErrorText();
    FVram vram;
    vram.Upload(tim->Picture);
    std::vector<FTextureUse> uses;
    FUploadLog::CollectRegions(FUploadLog(vram), uses);
    EXPECT_EQ(uses.size(), 1u);
    // For a direct picture this span is empty, and the key is then the first eight bytes of the
    // region's digest.
    const std::span<const std::uint16_t> palette(picture.Palette);
    FExpectedTim expected;
    expected.Region = uses.at(0).Region;
    expected.Key = HashTextureWithPalette(HashTextureRegion(vram, expected.Region), palette);
    expected.Pixels = ReadTextureRegionImageWithClut(vram, expected.Region, palette).Pixels;
    return expected;
}

TEST(DiscTextureCatalogue, FindsTimPicturesInDiscFilesOfEveryForm)
{
    const FTimFiles tims;
    FGameDiscBuilder builder;
    builder.AddIndexedFile(3, 1, WriteTimPicture(tims.Plain));
    builder.AddIndexedFile(3, 2, PackedWhole(WriteTimPicture(tims.Packed)));
    // The middle section is nine bytes that do not unpack. It must not fail the job or hide the
    // sections around it, so the direct picture before it is still found.
    const FBytes sections[] = {PackedWhole(WriteTimPicture(tims.Direct)), FBytes{1, 2, 3, 4, 5, 6, 7, 8, 9},
                               PackedWhole(WriteTimPicture(tims.NoClut))};
    builder.AddIndexedFile(3, 3, BuildSectionedFile(sections));
    builder.AddIndexedFile(3, 4, FBytes(300, 0x55));
    builder.AddIndexedFile(3, 5, WriteTimPicture(tims.Later));
    FDiscFixture fixture(builder);
    ASSERT_NE(fixture.Opened, nullptr);
    // No readers are passed, so the list holds the disc files alone, and job numbers 0 to 4 are
    // the files 1 to 5.
    FDiscTextureCatalogue catalogue(fixture.Opened->Disc, fixture.Opened->Index, {});
    ASSERT_EQ(catalogue.JobCount(), 5u);
    // The shared image is made by the first disc-file job, so until then there is none to look at.
    EXPECT_EQ(catalogue.DiscFileImage(), nullptr);

    const FExpectedTim plain = ExpectTim(tims.Plain);
    const FExpectedTim packed = ExpectTim(tims.Packed);
    const FExpectedTim direct = ExpectTim(tims.Direct);
    const FExpectedTim later = ExpectTim(tims.Later);

    struct FCase
    {
        std::vector<const FExpectedTim*> Pictures;
    };
    // One row for each file. The sectioned file expects just its direct picture, and the file
    // filled with 0x55 succeeds with nothing, as a file without pictures is no error.
    const FCase cases[] = {{{&plain}}, {{&packed}}, {{&direct}}, {{}}, {{&later}}};
    const FVram* image = nullptr;
    for (std::size_t job = 0; job < 5; ++job)
    {
        const TResult<std::vector<FDiscTexture>> step = catalogue.Step();
        ASSERT_TRUE(step) << step.ErrorText();
        ASSERT_EQ(step->size(), cases[job].Pictures.size()) << job;
        for (std::size_t i = 0; i < step->size(); ++i)
        {
            const FExpectedTim& expected = *cases[job].Pictures[i];
            EXPECT_EQ((*step)[i].Key, expected.Key) << job;
            EXPECT_EQ((*step)[i].Pixels, expected.Pixels) << job;
            EXPECT_EQ((*step)[i].Name, "") << job;
        }
        // One image holds every disc file's pictures.
        if (job == 0)
            image = catalogue.DiscFileImage();
        // The image's address must stay the same from the first job to the last, since the checks
        // after the loop read the first file's picture through this pointer.
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(catalogue.DiscFileImage(), image);
    }
    // The first file's picture still lies in the image after the last file's job.
    EXPECT_EQ(ReadTextureRegionImageWithClut(*image, plain.Region, tims.Plain.Palette).Pixels, plain.Pixels);
    EXPECT_EQ(ReadTextureRegionImageWithClut(*image, later.Region, tims.Later.Palette).Pixels, later.Pixels);
    // The palette-less TIM was placed but reads as transparent: it has an upload, no picture, no entry.
    EXPECT_EQ(catalogue.IndexEntries().size(), 4u);
    // Entry 2 belongs to job 2, the sectioned file, with the size of 4 by 2 pixels. Failing
    // sections and the picture without colours have left nothing between it and the entries around
    // it.
    EXPECT_EQ(catalogue.IndexEntries()[2], (FIndexEntry{direct.Key, 2, 4, 2}));
}

TEST(DiscTextureCatalogue, ADiscFileThatCannotBeReadFailsItsJob)
{
    const FTimFiles tims;
    FGameDiscBuilder builder;
    // Recorded far past the image's end.
    builder.SetIndexRecord(3, 1, FDiscFileRecord{100000, 500});
    builder.AddIndexedFile(3, 2, WriteTimPicture(tims.Plain));
    FDiscFixture fixture(builder);
    ASSERT_NE(fixture.Opened, nullptr);
    FDiscTextureCatalogue catalogue(fixture.Opened->Disc, fixture.Opened->Index, {});
    ASSERT_EQ(catalogue.JobCount(), 2u);
    const TResult<std::vector<FDiscTexture>> failed = catalogue.Step();
    ASSERT_TRUE(failed.HasError());
    // The first 15 characters are the job's name, a colon and a space. The rest holds a sector
    // number that depends on the disc, so the next line looks for the fixed words only.
    EXPECT_EQ(failed.ErrorText().substr(0, 15), "files/03/0001: ");
    EXPECT_NE(failed.ErrorText().find("cannot read sector"), std::string_view::npos) << failed.ErrorText();
    const TResult<std::vector<FDiscTexture>> next = catalogue.Step();
    ASSERT_TRUE(next) << next.ErrorText();
    EXPECT_EQ(next->size(), 1u);
    std::vector<FDiscTexture> out;
    // Called directly with the number one past the last record, the method must return an error
    // before it reads a record, and leave the output as it was.
    EXPECT_TRUE(catalogue.AddDiscFile(fixture.Opened->Index.Records.size(), out).has_value());
    EXPECT_TRUE(out.empty());
}

// Jobs 0, 1 and 2 are files 5, 6 and 7 of directory 4, and the loader gives each a different
// outcome: a plain file, a composed one and an error. The list of loads confirms that each job
// asked for its file once and in order.
TEST(DiscTextureCatalogue, LaysSpriteFilesOutAtTheDefaultPlaceForEveryPaletteSet)
{
    FDiscFixture fixture;
    ASSERT_NE(fixture.Opened, nullptr);
    const FSpriteFile plain = ParsedSprite(PlainSpriteLayout(3, 2));
    const FSpriteFile composed = ComposedSprite(1);
    std::vector<std::pair<std::int32_t, std::int32_t>> loads;
    FTextureCatalogueReaders readers;
    readers.DefaultSpriteFilePlace = [] { return FSpriteFilePlace{256, 224, 640, 256}; };
    readers.LoadSpriteFile = [&](const FIso9660&, const FDiscFileIndex&, std::int32_t directory,
                                 std::int32_t file) -> TResult<FSpriteFile>
    {
        loads.push_back({directory, file});
        if (file == 5)
            return plain;
        if (file == 6)
            return composed;
        return MakeError("sprite file ", directory, "/", file, " is not in the file index");
    };
    FDiscTextureCatalogue catalogue(fixture.Opened->Disc, fixture.EmptyIndex, readers);
    ASSERT_EQ(catalogue.JobCount(), 154u);

    const TResult<std::vector<FDiscTexture>> first = catalogue.Step();
    ASSERT_TRUE(first) << first.ErrorText();
    FVram reference;
    std::vector<FExpectedCell> expected;
    LayOutReference(
        reference, plain,
        [](std::int32_t) {
            return FSpriteFilePlace{256, 224, 640, 256};
        },
        [](std::int32_t set) { return "cells-" + std::to_string(set); }, expected);
    // Two palette sets over one cell give two expected pictures. This guards the comparison below,
    // which would pass with nothing on either side if the reference were empty.
    ASSERT_EQ(expected.size(), 2u);
    ExpectPicturesMatch(*first, expected);
    EXPECT_EQ(catalogue.IndexEntries().size(), 2u);

    // Composed frames yield nothing from the file alone.
    const TResult<std::vector<FDiscTexture>> second = catalogue.Step();
    ASSERT_TRUE(second) << second.ErrorText();
    EXPECT_TRUE(second->empty());
    EXPECT_EQ(catalogue.IndexEntries().size(), 2u);

    const TResult<std::vector<FDiscTexture>> third = catalogue.Step();
    ASSERT_TRUE(third.HasError());
    EXPECT_EQ(third.ErrorText(), "sprites/04-0007: sprite file 4/7 is not in the file index");
    EXPECT_EQ(loads, (std::vector<std::pair<std::int32_t, std::int32_t>>{{4, 5}, {4, 6}, {4, 7}}));
}

// The sprite engine keeps four bits of a palette set's number: a file of 20 sets is laid out for its
// first 16, since the later ones would only lay out sets 0 to 3 again.
TEST(DiscTextureCatalogue, WalksSixteenPaletteSetsAtMost)
{
    FDiscFixture fixture;
    ASSERT_NE(fixture.Opened, nullptr);
    // The sets' colours repeat after four, so the 16 expected pictures hold fewer contents than
    // names. They all come nonetheless, because a named picture is dropped for the same name and
    // content together.
    const FSpriteFile many = ParsedSprite(PlainSpriteLayout(3, 20));
    ASSERT_EQ(many.CountPaletteSets(), 20);
    FTextureCatalogueReaders readers;
    readers.DefaultSpriteFilePlace = [] { return FSpriteFilePlace{256, 224, 640, 256}; };
    readers.LoadSpriteFile = [&](const FIso9660&, const FDiscFileIndex&, std::int32_t,
                                 std::int32_t) -> TResult<FSpriteFile> { return many; };
    FDiscTextureCatalogue catalogue(fixture.Opened->Disc, fixture.EmptyIndex, readers);
    const TResult<std::vector<FDiscTexture>> first = catalogue.Step();
    ASSERT_TRUE(first) << first.ErrorText();
    std::set<std::string> names;
    for (const FDiscTexture& picture : *first)
        names.insert(picture.Name);
    // Counted as a set of names, so the result does not depend on how many cells a set has. The
    // highest name is 15, as sets count from 0.
    EXPECT_EQ(names.size(), 16u);
    EXPECT_TRUE(names.contains("cells-15"));
    EXPECT_FALSE(names.contains("cells-16"));
}

// Field-map readers over a test's map: what the map's image set paints, its model and skybox regions,
// its sprite files and sheet regions. Map 42 does not load.
struct FMapFixture
{
    FDiscFixture Disc;
    // The default paints nothing, so a test on errors or sprites alone need not supply images.
    std::function<void(FVram&)> PaintImages = [](FVram&) {};
    std::vector<FTextureRegion> ModelRegions;
    std::vector<FTextureRegion> SkyboxRegions;
    std::vector<FSpriteFile> Sprites;
    std::vector<FTextureRegion> SheetRegions;
    std::vector<std::int32_t> Loaded;
    std::optional<std::string> SectionError;

    static FSpriteFilePlace PlaceOf(std::int32_t sprite, std::int32_t set)
    {
        // Files take a palette row each and sets are 64 units apart, which leaves room for four
        // palettes of 16 colours before the next set: sprite 1, set 1 is at (320, 481). Tests use
        // this function for their expected places too, so reader and reference cannot drift apart.
        return FSpriteFilePlace{256 + 64 * set, 480 + sprite, 640, 256};
    }

    std::unique_ptr<FDiscTextureCatalogue> Make()
    {
        FTextureCatalogueReaders r;
        // Each reader looks into the fixture when it is called, so a test may change the fixture
        // between two steps. Map 42 fails to load and map 44 fails when its scenery is built,
        // which covers the two places where a map job can stop early.
        r.LoadFieldMap = [this](const FIso9660&, const FDiscFileIndex&, std::int32_t map) -> TResult<std::any>
        {
            Loaded.push_back(map);
            if (map == 42)
                return MakeError("there is no field map ", map);
            return std::any(map);
        };
        r.BuildSceneryModel = [](const std::any& map) -> TResult<std::any>
        {
            if (std::any_cast<std::int32_t>(map) == 44)
                return FError("the scenery's polygons run past the archive");
            return std::any(std::string("scenery"));
        };
        r.UploadSpriteImageSet = [this](const std::any&, FVram& image) { PaintImages(image); };
        r.ModelTextureRegions = [this](const std::any& scenery)
        {
            // The model regions must be asked for with the scenery that the builder returned, not
            // with the map. A wrong type would make the cast throw.
            EXPECT_EQ(std::any_cast<std::string>(scenery), "scenery");
            return ModelRegions;
        };
        r.ScriptSkyboxRegions = [this](const std::any&) { return SkyboxRegions; };
        r.ParseSpriteSection = [this](const std::any&) -> TResult<std::vector<FSpriteFile>>
        {
            if (SectionError)
                return FError(*SectionError);
            return Sprites;
        };
        r.FieldSpriteSheetRegions = [this](const std::any&) { return SheetRegions; };
        r.MakeSpriteFilePlace = [](const std::any&, std::int32_t sprite, std::int32_t set)
        { return PlaceOf(sprite, set); };
        return std::make_unique<FDiscTextureCatalogue>(Disc.Opened->Disc, Disc.EmptyIndex, r);
    }
};

TEST(DiscTextureCatalogue, ReadsAMapsModelAndSkyboxRegionsFromItsImages)
{
    FMapFixture map;
    ASSERT_NE(map.Disc.Opened, nullptr);
    FVram reference;
    const FTextureRegion model = Paint(reference, {});
    const FTextureRegion sky = Paint(reference, {.X = 768, .Y = 256, .Seed = 5, .ClutY = 490});
    // The catalogue paints into an image of its own. The regions computed on the reference above
    // stay valid there because the same paints are used.
    map.PaintImages = [](FVram& image)
    {
        Paint(image, {});
        Paint(image, {.X = 768, .Y = 256, .Seed = 5, .ClutY = 490});
    };
    // The model region comes up three times in all, twice among the model's and once among the
    // sky's, and must give one picture. The sky picture comes second, which fixes the order: model
    // regions first.
    map.ModelRegions = {model, model};
    map.SkyboxRegions = {sky, model};
    auto catalogue = map.Make();
    ASSERT_EQ(catalogue->JobCount(), 730u);
    const TResult<std::vector<FDiscTexture>> step = catalogue->Step();
    ASSERT_TRUE(step) << step.ErrorText();
    ASSERT_EQ(step->size(), 2u);
    EXPECT_EQ((*step)[0].Key, HashTextureRegionKey(reference, model));
    EXPECT_EQ((*step)[0].Pixels, PixelsOf(reference, model));
    EXPECT_EQ((*step)[1].Key, HashTextureRegionKey(reference, sky));
    EXPECT_EQ((*step)[1].Pixels, PixelsOf(reference, sky));
    EXPECT_EQ(catalogue->IndexEntries().size(), 2u);
}

TEST(DiscTextureCatalogue, AMapThatFailsNamesItselfAndTheNextMapRuns)
{
    FMapFixture map;
    ASSERT_NE(map.Disc.Opened, nullptr);
    auto catalogue = map.Make();
    // The 42 maps before it run as well and succeed with nothing, so this failure is the first one
    // and the counter stands at 43 after it.
    const TResult<std::vector<FDiscTexture>> failed = StepTo(*catalogue, 42);
    ASSERT_TRUE(failed.HasError());
    EXPECT_EQ(failed.ErrorText(), "field/0042: there is no field map 42");
    EXPECT_EQ(catalogue->NextJobNumber(), 43u);
    const TResult<std::vector<FDiscTexture>> next = catalogue->Step();
    EXPECT_TRUE(next) << next.ErrorText();
    EXPECT_EQ(map.Loaded.back(), 43);
    const TResult<std::vector<FDiscTexture>> scenery = catalogue->Step();
    ASSERT_TRUE(scenery.HasError());
    EXPECT_EQ(scenery.ErrorText(), "field/0044: the scenery's polygons run past the archive");

    // Set after two more maps have run, which works because the reader looks at the fixture on
    // each call. From map 45 on the section fails to parse, a third kind of error that must carry
    // the map's name.
    map.SectionError = "sprite section is shorter than its count";
    const TResult<std::vector<FDiscTexture>> section = catalogue->Step();
    ASSERT_TRUE(section.HasError());
    EXPECT_EQ(section.ErrorText(), "field/0045: sprite section is shorter than its count");
}

TEST(DiscTextureCatalogue, VisitsAMapsFirst32SpriteFilesOnly)
{
    FMapFixture map;
    ASSERT_NE(map.Disc.Opened, nullptr);
    // One file more than the limit, and file 1 has two palette sets. The expected number of
    // pictures is then 31 + 2 = 33, which is why that number is not a sign of the file numbered 32
    // being read.
    for (std::uint16_t s = 0; s < 33; ++s)
        map.Sprites.push_back(ParsedSprite(PlainSpriteLayout(s, s == 1 ? 2 : 1)));
    auto catalogue = map.Make();
    const TResult<std::vector<FDiscTexture>> step = catalogue->Step();
    ASSERT_TRUE(step) << step.ErrorText();

    // The reference lays the first 32 files out into one image, as the map's sprite files share one.
    FVram reference;
    std::vector<FExpectedCell> expected;
    for (std::int32_t s = 0; s < 32; ++s)
        LayOutReference(
            reference, map.Sprites[static_cast<std::size_t>(s)],
            [s](std::int32_t set) { return FMapFixture::PlaceOf(s, set); },
            [s](std::int32_t set)
            {
                // Names hold the file's number with two digits and the set's without padding, so
                // file 1, set 1 is sprite-01-cells-1. The file number keeps equal cells of
                // different files apart.
                char name[32];
                std::snprintf(name, sizeof name, "sprite-%02d-cells-%d", s, set);
                return std::string(name);
            },
            expected);
    ASSERT_EQ(expected.size(), 33u);
    ExpectPicturesMatch(*step, expected);
    // Pictures 0 to 2 are file 0, then both sets of file 1, so picture 2 shows that a file's sets
    // are finished before the next file begins.
    EXPECT_EQ((*step)[2].Name, "sprite-01-cells-1");
    EXPECT_EQ(step->back().Name, "sprite-31-cells-0");
    for (const FDiscTexture& picture : *step)
        EXPECT_EQ(picture.Name.find("sprite-32"), std::string::npos);
}

// A composed file has no cells to lay out by itself, so its pictures come from the map's sheet
// regions that read through one of its palettes. A sheet belongs to a set if its palette lies in
// the file's row and within the set's palettes: for set 0, two palettes from x 256, so 256 and 272
// match and 288 does not.
TEST(DiscTextureCatalogue, ReadsAComposedSpriteFilesSheetsThroughItsPalettes)
{
    FMapFixture map;
    ASSERT_NE(map.Disc.Opened, nullptr);
    const FSpriteFile composed = ComposedSprite(2);
    map.Sprites = {ParsedSprite(PlainSpriteLayout(1, 1)), composed};
    // Sprite 1's places: set 0 palettes at (256, 481) and (272, 481), set 1 at (320, 481) and (336, 481).
    const auto sheetAt = [](std::int32_t clutX, std::int32_t clutY, std::uint16_t seed)
    {
        FTextureRegion region;
        region.Key = EncodeTextureKey({640, 256, ColourDepthIndex4, 0}, {clutX, clutY});
        // The seed moves each sheet 8 texels to the right, so the five sheets lie side by side and
        // have different texels. V 16 in a page at y 256 is row 272, where the map's image puts
        // them.
        region.U = static_cast<std::uint8_t>(seed * 8);
        region.V = 16;
        region.Width = 8;
        region.Height = 4;
        return region;
    };
    map.SheetRegions = {
        sheetAt(256, 481, 0), // set 0's first palette
        sheetAt(272, 481, 1), // set 0's second palette
        sheetAt(288, 481, 2), // past set 0's two palettes; before set 1's
        sheetAt(336, 481, 3), // set 1's second palette
        sheetAt(256, 482, 4), // another row
    };
    map.PaintImages = [](FVram& image)
    {
        FVramImage sheet;
        sheet.X = 640;
        sheet.Y = 272;
        sheet.Width = 16;
        sheet.Height = 4;
        // The factor runs from 1 to 15, so each unit holds the same index four times and index 0
        // does not occur. The sheets therefore read real palette colours throughout.
        for (std::uint16_t i = 0; i < 64; ++i)
            sheet.Units.push_back(static_cast<std::uint16_t>(0x1111 * (i % 15 + 1)));
        image.Upload(sheet);
        // Palettes of the map's own where the sheets outside the file's palettes look: were those sheets
        // read, they would not be transparent.
        for (const auto& [x, y] : {std::pair{288, 481}, std::pair{256, 482}})
        {
            FVramImage palette;
            palette.X = static_cast<std::uint16_t>(x);
            palette.Y = static_cast<std::uint16_t>(y);
            palette.Width = 16;
            palette.Height = 1;
            palette.Units.assign(16, 0x7FFF);
            image.Upload(palette);
        }
    };
    auto catalogue = map.Make();
    const TResult<std::vector<FDiscTexture>> step = catalogue->Step();
    ASSERT_TRUE(step) << step.ErrorText();

    // The plain file's cell, then the sheets on the composed file's palettes, unnamed.
    FVram reference;
    map.PaintImages(reference);
    ASSERT_EQ(step->size(), 4u);
    EXPECT_EQ((*step)[0].Name, "sprite-00-cells-0");
    // Pairs of palette set and sheet, in the order expected: both sheets of set 0, then the one of
    // set 1. The two sheets missing here, 2 and 4, are those outside the file's palettes.
    const std::pair<std::int32_t, std::size_t> yielded[] = {{0, 0}, {0, 1}, {1, 3}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const auto [set, sheet] = yielded[i];
        // The set's palettes go into the reference before the sheet is read, as the keys take
        // their colours from video memory. Uploading set 0 a second time for its second sheet
        // changes nothing.
        reference.Upload(MakeSpritePaletteUpload(composed, FMapFixture::PlaceOf(1, set), set));
        const FTextureRegion& region = map.SheetRegions[sheet];
        const FDiscTexture& picture = (*step)[i + 1];
        EXPECT_EQ(picture.Name, "") << i;
        EXPECT_EQ(picture.Key, HashTextureRegionKey(reference, region)) << i;
        EXPECT_EQ(picture.Pixels, PixelsOf(reference, region)) << i;
    }
    EXPECT_EQ(catalogue->IndexEntries().size(), 4u);
}

TEST(DiscTextureCatalogue, ReadsBattleModelsWithTheirOwnPalettesAndSceneSprites)
{
    FDiscFixture fixture;
    ASSERT_NE(fixture.Opened, nullptr);
    FVram reference;
    const FTextureRegion modelRegion = Paint(reference, {});
    const FTextureRegion vramPaletteRegion = Paint(reference, {.X = 704, .Seed = 3, .ClutY = 482});
    // One green in all 16 entries, unlike the colours painted into the image, so a key taken
    // through the palette in video memory by mistake would not match.
    const auto ownPalette = std::make_shared<const std::vector<std::uint16_t>>(16, std::uint16_t{0x03E0});
    const FPainted cell = PaintOne({.Seed = 8});

    FTextureCatalogueReaders readers;
    readers.CountBattleStages = [](const FDiscFileIndex&) { return std::int64_t{1}; };
    readers.ListBattleScenes = [](const FDiscFileIndex&) { return std::vector<std::uint16_t>{2}; };
    // Stage and scene get the same two textures: the first brings its own palette, the second has
    // none and is read through the palette that its key names in video memory. The tables are
    // empty because no reader for them is set, and these two sorts of job must work without.
    readers.ReadSceneImageSets = [&](const FIso9660&, const FDiscFileIndex&, const std::any& tables,
                                     std::int32_t, std::int32_t, std::int32_t,
                                     FVram& image) -> TResult<std::vector<FTextureUse>>
    {
        EXPECT_FALSE(tables.has_value());
        Paint(image, {});
        Paint(image, {.X = 704, .Seed = 3, .ClutY = 482});
        return std::vector<FTextureUse>{{modelRegion, ownPalette, 0}, {vramPaletteRegion, nullptr, 0}};
    };
    readers.ReadBattleSceneGraphics = [](const FIso9660&, const FDiscFileIndex&,
                                         std::int32_t scene) -> TResult<std::any>
    {
        if (scene != 2)
            return MakeError("the disc lacks scene ", scene, "'s graphics");
        return std::any(scene);
    };
    readers.ForEachBattleSceneSpriteCell = [&](const std::any& graphics,
                                               const FCatalogueCellVisit& visit) -> FOptionalError
    {
        EXPECT_EQ(std::any_cast<std::int32_t>(graphics), 2);
        visit(*cell.Vram, cell.Region, "sprite-03-cells-1");
        return std::nullopt;
    };
    FDiscTextureCatalogue catalogue(fixture.Opened->Disc, fixture.EmptyIndex, readers);
    ASSERT_EQ(catalogue.JobList(), (std::vector<FItem>{{3, 0, 0, 0}, {3, 2, 1, 0}}));

    const TResult<std::vector<FDiscTexture>> stage = catalogue.Step();
    ASSERT_TRUE(stage) << stage.ErrorText();
    ASSERT_EQ(stage->size(), 2u);
    EXPECT_EQ((*stage)[0].Key,
              HashTextureWithPalette(HashTextureRegion(reference, modelRegion), *ownPalette));
    EXPECT_EQ((*stage)[0].Pixels, ReadTextureRegionImageWithClut(reference, modelRegion, *ownPalette).Pixels);
    EXPECT_EQ((*stage)[1].Key, HashTextureRegionKey(reference, vramPaletteRegion));
    EXPECT_EQ((*stage)[1].Pixels, PixelsOf(reference, vramPaletteRegion));

    // The scene yields its model set (already seen: entries only) and its named sprite cells.
    const TResult<std::vector<FDiscTexture>> scene = catalogue.Step();
    ASSERT_TRUE(scene) << scene.ErrorText();
    ASSERT_EQ(scene->size(), 1u);
    EXPECT_EQ((*scene)[0].Name, "sprite-03-cells-1");
    EXPECT_EQ((*scene)[0].Key, HashTextureRegionKey(*cell.Vram, cell.Region));
    // Three entries for one picture: two for the model textures, which the stage had yielded
    // before, and one for the sprite cell.
    EXPECT_EQ(EntriesOfJob(catalogue, 1).size(), 3u);

    std::vector<FDiscTexture> out;
    // Called directly, the method returns the reader's bare text. The job's name in front of an
    // error comes from Step, so it is missing here.
    const FOptionalError missing = catalogue.AddBattleModels({3, 4, 1, 0}, out);
    EXPECT_EQ(missing.ErrorText(), "the disc lacks scene 4's graphics");
    EXPECT_TRUE(out.empty());
}

TEST(DiscTextureCatalogue, ReadsEffectsHudAndGearModels)
{
    FDiscFixture fixture;
    ASSERT_NE(fixture.Opened, nullptr);
    // Each texture has a seed of its own. Were two contents equal, the later job would give an
    // index entry without a picture, and the check for one picture a job would fail.
    const FPainted common = PaintOne({.Seed = 2});
    const FPainted effect = PaintOne({.Seed = 3});
    const FPainted hud = PaintOne({.Seed = 4});
    const FPainted result = PaintOne({.Seed = 5});
    const FPainted gear = PaintOne({.Seed = 6});
    std::vector<std::int32_t> effects;

    FTextureCatalogueReaders readers;
    readers.LoadBattleEffects = [](const FIso9660&, const FDiscFileIndex&) -> TResult<std::any>
    { return std::any(std::string("files")); };
    // Answers 2 only when handed the value that the loader returned, so the job list checked below
    // also shows that the loaded files reach this reader.
    readers.CountEffectFiles = [](const std::any& files)
    { return std::any_cast<std::string>(files) == "files" ? 2 : 0; };
    readers.ForEachBattleCommonEffectCell = [&](const std::any&,
                                                const FCatalogueCellVisit& visit) -> FOptionalError
    {
        visit(*common.Vram, common.Region, "cells-0");
        return std::nullopt;
    };
    readers.ForEachBattleEffectCell = [&](const std::any&, std::int32_t number,
                                          const FCatalogueCellVisit& visit) -> FOptionalError
    {
        effects.push_back(number);
        // The second numbered effect fails, between jobs that succeed, to show that the HUD and
        // gear jobs after it still run.
        if (number == 1)
            return FError("the effect's sprite sections run past its file");
        visit(*effect.Vram, effect.Region, "section-2-cells-0");
        return std::nullopt;
    };
    readers.ForEachBattleHudCell = [&](const FIso9660&, const FDiscFileIndex&, bool resultScreen,
                                       const FCatalogueHudVisit& visit) -> FOptionalError
    {
        // One reader serves two jobs, and the flag tells the battle's own display from the result
        // screen. Its visitor takes no name, so these pictures come unnamed.
        const FPainted& painted = resultScreen ? result : hud;
        visit(*painted.Vram, painted.Region);
        return std::nullopt;
    };
    readers.LoadGearModel = [](const FIso9660&, const FDiscFileIndex&,
                               std::int32_t model) -> TResult<std::any>
    {
        if (model != 0)
            return MakeError("there is no gear model ", model);
        return std::any(model);
    };
    readers.InstantiateGearModel = [&](FVram& image, const std::any&)
    {
        // The gear's texture is painted with the same seed as the reference one, into the image
        // the catalogue passes in. This gives both the same key, although the images are
        // different.
        const FTextureRegion region = Paint(image, {.Seed = 6});
        return std::vector<FTextureUse>{{region, nullptr, 0}};
    };
    FDiscTextureCatalogue catalogue(fixture.Opened->Disc, fixture.EmptyIndex, readers);
    std::vector<FItem> expected = {{5, -1, 0, 0}, {5, 0, 0, 0}, {5, 1, 0, 0}, {6, 0, 0, 0}, {6, 1, 0, 0}};
    for (std::int32_t model = 0; model < 72; ++model)
        expected.push_back({7, model, 0, 0});
    ASSERT_EQ(catalogue.JobList(), expected);

    struct FCase
    {
        const FPainted* Painted;
        const char* Name;
        const char* Error;
    };
    // The first seven jobs in order: three effect jobs, the two screens, then gear models 0 and 1.
    // A row with an error text expects a failure, the others one picture each.
    const FCase cases[] = {
        {&common, "cells-0", nullptr},
        {&effect, "section-2-cells-0", nullptr},
        {nullptr, nullptr, "battle/effects/001: the effect's sprite sections run past its file"},
        {&hud, "", nullptr},
        {&result, "", nullptr},
        {&gear, "", nullptr},
        {nullptr, nullptr, "gears/01: there is no gear model 1"},
    };
    for (const FCase& c : cases)
    {
        const std::size_t job = catalogue.NextJobNumber();
        const TResult<std::vector<FDiscTexture>> step = catalogue.Step();
        if (c.Error != nullptr)
        {
            // The number in the name is the effect's own, 1, although this is job 2: the common
            // effects come first in the list.
            EXPECT_EQ(step.ErrorText(), c.Error);
            continue;
        }
        ASSERT_TRUE(step) << step.ErrorText();
        ASSERT_EQ(step->size(), 1u) << job;
        EXPECT_EQ((*step)[0].Name, c.Name) << job;
        EXPECT_EQ((*step)[0].Key, HashTextureRegionKey(*c.Painted->Vram, c.Painted->Region)) << job;
        EXPECT_EQ((*step)[0].Pixels, PixelsOf(*c.Painted->Vram, c.Painted->Region)) << job;
    }
    // Two calls with numbers 0 and 1: the job of the common effects went to its own reader and did
    // not pass -1 to this one.
    EXPECT_EQ(effects, (std::vector<std::int32_t>{0, 1}));
}

} // namespace
} // namespace Varnoth
