/*
 * Checks how a field map is loaded from a disc, and how each stage of that load fails. A spec
 * describes an archive, support code writes it out as bytes and places it on a test disc beside a
 * texture stream, and the loaded map is compared with the same spec. A fake image reader stands in
 * for the real one and counts its calls, which shows how far a build got before it stopped. The
 * table-driven tests check exact error texts, so changing the wording or the order of the loading
 * steps means changing these tables too. The remaining tests call the smaller steps directly:
 * actor bounds, areas and map keys.
 */
#include "core/field/FieldMap.h"

#include "core/disc/DiscFileIndex.h"
#include "core/graphics/VramStream.h"
#include "core/text/MessageCodec.h"
#include "core/text/MessageTable.h"
#include "tests/support/disc/FakeAttachments.h"
#include "tests/support/field/FieldMapDisc.h"
#include "tests/support/field/WalkmeshWriter.h"
#include "tests/support/graphics/VramStreamWriter.h"
#include "tests/support/text/FontFixtures.h"
#include "tests/support/text/TextFileFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using FMessages = std::vector<std::pair<std::string, std::string>>;

// A disc of the map files as a test lays them out, with text overrides of the given messages when any.
struct FMapDisc
{
    // Supplies the sink handed to MakeTestOverrides. Members are destroyed in reverse order, so
    // declaring it first keeps it alive until Overrides and Opened are gone.
    Support::FWarningCollector Warnings;
    // Stays null when no messages are given. It is kept here so a test can check that a loaded map
    // refers to this very object.
    std::shared_ptr<const FMessageOverrides> Overrides;
    // Optional only because it is filled inside the constructor body. A constructor that returns
    // has set it, so Disc() and Index() can dereference it unchecked.
    std::optional<Support::FOpenedGameDisc> Opened;

    explicit FMapDisc(const Support::FGameDiscBuilder& builder, const FMessages& messages = {})
    {
        // Failure is thrown because the fatal ASSERT macros of GoogleTest need a function
        // returning void and cannot be used in a constructor. GoogleTest reports the exception as
        // a failure of the running test.
        TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
        if (!disc)
            throw std::runtime_error(std::string(disc.ErrorText()));
        Opened.emplace(std::move(disc).Value());
        if (!messages.empty())
        {
            Overrides = Support::MakeTestOverrides(messages, Warnings.Sink());
            auto assets = std::make_shared<Support::FFakeExternalAssets>();
            assets->SetMessageOverrides(Overrides);
            // Set on the disc already moved into Opened, the one that Disc() hands out. Without
            // messages this step is skipped and the disc gets no external assets from here.
            Opened->Disc.SetExternalAssets(assets);
        }
    }
    const FIso9660& Disc() const { return Opened->Disc; }
    const FDiscFileIndex& Index() const { return Opened->Index; }
};

// Passing nullopt for the archive or the stream leaves that file to the caller, who can keep it
// missing or put a placeholder or an empty record in its place.
Support::FGameDiscBuilder DiscWithMap(std::int32_t map, std::optional<FBytes> archive,
                                      std::optional<FBytes> stream)
{
    Support::FGameDiscBuilder builder;
    Support::AddFieldMap(builder, map, std::move(archive), std::move(stream));
    return builder;
}

Support::FGameDiscBuilder GoodDisc(std::int32_t map = 5)
{
    return DiscWithMap(map, Support::WriteFieldArchive(Support::MakeFieldMapArchiveSpec()),
                       Support::MakeFieldMapStream());
}

TEST(FieldMapTest, AWholeMapLoads)
{
    const Support::FFieldArchiveSpec spec = Support::MakeFieldMapArchiveSpec();
    const FMapDisc disc(GoodDisc());
    Support::FFakeArchiveImages images;
    // Two archive images, of which one is counted as TIM, keep the three totals checked below
    // apart: 1 TIM image, 2 archive images and 3 images with the stream's one.
    images.Images = {Support::MakeTestImage(1, 2, 3), Support::MakeTestImage(4, 5, 6)};
    images.TimImageCount = 1;

    const TResult<FFieldMap> map = LoadFieldMap(disc.Disc(), disc.Index(), 5, images);
    ASSERT_TRUE(map) << map.ErrorText();
    EXPECT_EQ(map->SlotPlacements[2], spec.Slots[2]);
    EXPECT_EQ(map->LightRecords, spec.Lights);
    EXPECT_EQ(map->AmbientColour, spec.Ambient);
    EXPECT_EQ(map->ActorDefinitions, spec.Actors);
    ASSERT_EQ(map->Models.size(), 2u);
    // The bounds are counted per actor that has a model, not per model. That both counts are 2
    // here is a coincidence of the spec, whose actor 1 has no model.
    EXPECT_EQ(map->ActorModelBounds.size(), 2u);
    EXPECT_EQ(map->Walkmesh, Support::MakeStackedWalkmesh(1));
    EXPECT_EQ(map->Areas.size(), 2u);

    // The fake's images first, then the stream's.
    EXPECT_EQ(images.Calls, 1);
    EXPECT_EQ(images.SeenImageSection, spec.Sections[FieldArchiveSection::Images]);
    EXPECT_EQ(map->ArchiveImageCount, 2u);
    EXPECT_EQ(map->TimImageCount, 1u);
    ASSERT_EQ(map->Images.size(), 3u);
    EXPECT_EQ(map->Images[1].Units, images.Images[1].Units);
    // The stream is decoded a second time on its own, so the map's last image can be compared with
    // what the stream reader gives.
    const TResult<std::vector<FVramImage>> stream = LoadVramStream(Support::MakeFieldMapStream());
    ASSERT_TRUE(stream && stream->size() == 1);
    EXPECT_EQ(map->Images[2].X, 320);
    EXPECT_EQ(map->Images[2].Units, (*stream)[0].Units);

    EXPECT_EQ(map->SpriteSection, spec.Sections[FieldArchiveSection::Sprites]);
    EXPECT_EQ(map->EventScripts, spec.Sections[FieldArchiveSection::EventScripts]);
    EXPECT_EQ(map->EncounterData, spec.Sections[FieldArchiveSection::Encounters]);
    // Without text overrides the messages are the section as it is, and nothing else is kept.
    EXPECT_EQ(map->Messages, spec.Sections[FieldArchiveSection::Messages]);
    EXPECT_TRUE(map->DiscMessages.empty());
    EXPECT_TRUE(map->MessageOverrides.Empty());
    EXPECT_EQ(map->MessageOverrides.Overrides, nullptr);

    EXPECT_TRUE(IsRealFieldMap(disc.Disc(), disc.Index(), 5));
    const TResult<FFieldArchive> archive = ReadFieldArchiveFile(disc.Disc(), disc.Index(), 5);
    ASSERT_TRUE(archive) << archive.ErrorText();
    EXPECT_EQ(archive->Sections, spec.Sections);
}

// One disc layout with the outcome expected from it. Disc is a function so that each case builds
// its own disc only when its turn comes.
struct FLoadCase
{
    const char* Name;
    std::function<Support::FGameDiscBuilder()> Disc;
    std::int32_t Map;
    std::string Error; // of LoadFieldMap; a text ending in "..." is a prefix
    // False only for a map number out of range or a placeholder archive. A missing, empty or
    // unparsable archive still counts as real, and so does a map whose stream is missing or a
    // placeholder.
    bool Real;         // IsRealFieldMap
};

void ExpectError(std::string_view actual, const std::string& expected, const char* name)
{
    // For "field models: ..." the last three characters are cut and "field models: " must open the
    // actual text. An expected text of just "..." is compared whole, and an empty one demands an
    // empty error text, which is how the tables express success.
    if (expected.size() > 3 && expected.ends_with("..."))
    {
        EXPECT_TRUE(actual.starts_with(expected.substr(0, expected.size() - 3))) << name << ": " << actual;
    }
    else
    {
        EXPECT_EQ(actual, expected) << name;
    }
}

TEST(FieldMapTest, MissingPlaceholderAndBrokenFilesAreNamed)
{
    const FBytes archive = Support::WriteFieldArchive(Support::MakeFieldMapArchiveSpec());
    Support::FFieldArchiveSpec countPast = Support::MakeFieldMapArchiveSpec();
    // Claims 65535 actor definitions, far more than the written archive holds, so parsing has to
    // stop at the archive's end.
    countPast.ActorCountWord = 0xFFFF;
    Support::FFieldArchiveSpec badWalkmesh = Support::MakeFieldMapArchiveSpec();
    // Three bytes are too few for a walkmesh header, yet the archive around them still parses. The
    // fault therefore shows only when the walkmesh itself is read.
    badWalkmesh.Sections[FieldArchiveSection::Walkmesh] = {1, 2, 3};

    // The lambdas capture the locals above by reference, which is sound because they run only
    // inside this test. Map numbers are tried on both sides of each limit: 0 and 729 load, -1 and
    // 730 are refused. The disc with neither file reports 194, which shows that the archive is
    // looked for before the stream.
    const std::vector<FLoadCase> cases = {
        {"map 730", [] { return GoodDisc(); }, 730, "there is no field map 730", false},
        {"map -1", [] { return GoodDisc(); }, -1, "there is no field map -1", false},
        {"the lowest map number", [] { return GoodDisc(0); }, 0, "", true},
        {"the highest map number", [] { return GoodDisc(729); }, 729, "", true},
        {"a placeholder archive",
         [&]
         {
             Support::FGameDiscBuilder builder = DiscWithMap(5, std::nullopt, Support::MakeFieldMapStream());
             Support::AddFieldPlaceholder(builder, 194);
             return builder;
         },
         5, "field map 5: this disc holds a placeholder for file 194 of directory 4", false},
        {"a placeholder of exactly its text's length",
         [&]
         {
             Support::FGameDiscBuilder builder = DiscWithMap(5, std::nullopt, Support::MakeFieldMapStream());
             Support::AddFieldPlaceholder(builder, 194, 19);
             return builder;
         },
         5, "field map 5: this disc holds a placeholder for file 194 of directory 4", false},
        {"no record of the archive", [] { return Support::FGameDiscBuilder(); }, 5,
         "field map 5: the disc lacks file 194 of directory 4", true},
        {"an empty record of the archive",
         [&]
         {
             Support::FGameDiscBuilder builder = DiscWithMap(5, std::nullopt, Support::MakeFieldMapStream());
             Support::SetFieldRecord(builder, 194, {});
             return builder;
         },
         5, "field map 5: index record at sector ...", true},
        {"no texture stream", [&] { return DiscWithMap(5, archive, std::nullopt); }, 5,
         "field map 5: the disc lacks file 195 of directory 4", true},
        {"a placeholder stream",
         [&]
         {
             Support::FGameDiscBuilder builder = DiscWithMap(5, archive, std::nullopt);
             Support::AddFieldPlaceholder(builder, 195);
             return builder;
         },
         5, "field map 5: this disc holds a placeholder for file 195 of directory 4", true},
        {"an archive that does not parse",
         [&] { return DiscWithMap(5, Support::WriteFieldArchive(countPast), Support::MakeFieldMapStream()); },
         5, "field map 5: field archive's actor definitions run past it", true},
        {"a walkmesh that does not parse",
         [&]
         { return DiscWithMap(5, Support::WriteFieldArchive(badWalkmesh), Support::MakeFieldMapStream()); },
         5, "field map 5: field walkmesh: walkmesh section is shorter than its header", true},
    };
    for (const FLoadCase& test : cases)
    {
        const FMapDisc disc(test.Disc());
        const Support::FFakeArchiveImages images;
        ExpectError(LoadFieldMap(disc.Disc(), disc.Index(), test.Map, images).ErrorText(), test.Error,
                    test.Name);
        EXPECT_EQ(IsRealFieldMap(disc.Disc(), disc.Index(), test.Map), test.Real) << test.Name;
        // The archive reader and the message reader name the same faults, but for the stream's.
        const std::string archiveError =
            test.Error.find("195") == std::string::npos && test.Error.find("walkmesh") == std::string::npos
                ? test.Error
                : std::string();
        // The search for "195" and "walkmesh" picks out the cases where these two readers succeed,
        // as they need neither the stream nor a parsed walkmesh. It looks at the whole error text,
        // so a new case that mentions either for another reason would wrongly be expected to
        // succeed here.
        ExpectError(ReadFieldArchiveFile(disc.Disc(), disc.Index(), test.Map).ErrorText(), archiveError,
                    test.Name);
        ExpectError(ReadFieldMapMessages(disc.Disc(), disc.Index(), test.Map).ErrorText(), archiveError,
                    test.Name);
    }
}

struct FBuildCase
{
    const char* Name;
    // Edits the good inputs in place before the archive is written, so a case states only what
    // differs from a map that builds.
    std::function<void(Support::FFieldArchiveSpec&, FBytes& stream, Support::FFakeArchiveImages&)> Change;
    std::string Error;
    int ImageCalls; // whether the build reached the image reader
};

// A case that breaks one step often breaks a later one as well, and the error must name the
// earlier. Together the cases fix the order: archive, models, actor bounds, walkmesh, archive
// images, texture stream. The texts lack the "field map 5: " prefix because BuildFieldMapAssets is
// given no map number.
TEST(FieldMapTest, TheAssetsBuildInOrderAndNameTheirStep)
{
    const std::vector<FBuildCase> cases = {
        {"everything", [](auto&, auto&, auto&) {}, "", 1},
        {"models that do not read",
         [](auto& spec, auto&, auto&)
         {
             spec.Sections[FieldArchiveSection::Models] = {5, 0, 0, 0};
             spec.Sections[FieldArchiveSection::Walkmesh] = {};
         },
         "field models: ...", 0},
        {"an actor whose model the map lacks",
         [](auto& spec, auto&, auto&)
         {
             // The second argument is the model number, and the map has only models 0 and 1. The
             // emptied walkmesh below would fail too, so this error shows that actors are checked
             // first.
             spec.Actors[2] = Support::MakeActorDefinition(0, 9);
             spec.Sections[FieldArchiveSection::Walkmesh] = {};
         },
         "actor 2 places model 9, which the map lacks", 0},
        {"a walkmesh that does not parse",
         [](auto& spec, auto&, auto&) { spec.Sections[FieldArchiveSection::Walkmesh] = {}; },
         "field walkmesh: walkmesh section is shorter than its header", 0},
        {"images that do not read",
         [](auto&, auto& stream, auto& images)
         {
             images.Fault = "the images are broken";
             // A block of width 0 makes the stream unreadable as well, so the error shows that the
             // archive's images are read before the stream.
             stream = Support::WriteVramStream({{.Width = 0, .Rows = {1}}});
         },
         "field archive images: the images are broken", 1},
        {"a stream that does not read",
         [](auto&, auto& stream, auto&) { stream = Support::WriteVramStream({{.Width = 0, .Rows = {1}}}); },
         "field texture stream: VRAM stream block is 0 units wide", 1},
        {"an archive that does not parse", [](auto& spec, auto&, auto&) { spec.Length = 399; },
         "field archive is shorter than its header", 0},
    };
    for (const FBuildCase& test : cases)
    {
        // Spec, stream and image reader are made anew for each case, so no change leaks into the
        // next and the call count starts from zero.
        Support::FFieldArchiveSpec spec = Support::MakeFieldMapArchiveSpec();
        FBytes stream = Support::MakeFieldMapStream();
        Support::FFakeArchiveImages images;
        test.Change(spec, stream, images);
        const TResult<FFieldMap> map = BuildFieldMapAssets(Support::WriteFieldArchive(spec), stream, images);
        ExpectError(map.ErrorText(), test.Error, test.Name);
        EXPECT_EQ(images.Calls, test.ImageCalls) << test.Name;
    }
}

TEST(FieldMapTest, TheTimImageCountStaysWithinTheArchivesImages)
{
    // A reader that counts more TIM images than it gives never reaches into the texture stream's.
    Support::FFakeArchiveImages images;
    images.Images = {Support::MakeTestImage(1, 2, 3)};
    // The claimed 5 is cut to the 1 image given. Left at 5, the count would run past both images
    // of the map, the second of which belongs to the stream.
    images.TimImageCount = 5;
    const TResult<FFieldMap> map =
        BuildFieldMapAssets(Support::WriteFieldArchive(Support::MakeFieldMapArchiveSpec()),
                            Support::MakeFieldMapStream(), images);
    ASSERT_TRUE(map) << map.ErrorText();
    EXPECT_EQ(map->ArchiveImageCount, 1u);
    EXPECT_EQ(map->TimImageCount, 1u);
    EXPECT_EQ(map->Images.size(), 2u);
}

TEST(FieldMapTest, ActorModelBoundsCarryTheTextureWordsOfTheModelsBefore)
{
    const TResult<FFieldArchive> archive =
        ParseFieldArchive(Support::WriteFieldArchive(Support::MakeFieldMapArchiveSpec()));
    ASSERT_TRUE(archive) << archive.ErrorText();
    const TResult<std::vector<FMdlModel>> models =
        ReadMdlModelList(archive->Sections[FieldArchiveSection::Models]);
    ASSERT_TRUE(models) << models.ErrorText();
    // The texture words that model 1's first part leaves behind when it starts from zero words.
    const FMdlTextureWords left = FMdlPart::FindLastTexture((*models)[1][0], {});
    // If these words were zero, actor 2 would get (0, 0) whether or not they were carried over,
    // and the comparison below would prove nothing.
    ASSERT_NE(left, FMdlTextureWords{});

    // Actor 0 (model 1) first with (0, 0); actor 1 has no model; actor 2 (model 0, x -5 to 4, y 0 to 3,
    // z 10 to 12) with the words model 1 left: centre x -5 + 9 / 2 = -1, size 2 x 9 + 1.
    const TResult<std::vector<FActorModelBounds>> bounds =
        BuildActorModelBounds(archive->ActorDefinitions, *models);
    ASSERT_TRUE(bounds) << bounds.ErrorText();
    // Each row holds the actor's index, the two texture words, the centre and the size. For actor
    // 2 the halves are cut to whole numbers: y is 0 + 3 / 2 = 1 and z is 10 + 2 / 2 = 11. Rows
    // follow the order of the actors, so model 1 comes before model 0 here.
    EXPECT_EQ(*bounds, (std::vector<FActorModelBounds>{{0, 0, 0, 50, 50, 0, 201},
                                                       {2, left.Texpage, left.Clut, -1, 1, 11, 19}}));

    struct FCase
    {
        const char* Name;
        std::vector<FFieldActorDefinition> Actors;
        std::vector<FMdlModel> Models;
        std::string Error;
        std::size_t Entries = 0;
    };
    FMdlPart wide;
    // The x range spans all 16-bit values. Its extent of 65535 does not fit a signed 16-bit
    // number, so the sums have to be done in a wider type.
    wide.BoundsMin = {-32768, -1, 0};
    wide.BoundsMax = {32767, 0, 0};
    // An actor without a model is skipped before its model number is looked at, so 99 raises no
    // error. A skipped actor still counts in the numbering, which is why the fault after it names
    // actor 1. A model that is listed but has no parts is reported like one that is missing.
    const std::vector<FCase> cases = {
        {"no actors", {}, *models, "", 0},
        {"only actors without models",
         {Support::MakeActorDefinition(0x40, 0), Support::MakeActorDefinition(0xFFFF, 99)},
         *models,
         "",
         0},
        {"a model past the list",
         {Support::MakeActorDefinition(0x40, 0), Support::MakeActorDefinition(0, 2)},
         *models,
         "actor 1 places model 2, which the map lacks"},
        {"a model without parts",
         {Support::MakeActorDefinition(0, 0)},
         {FMdlModel{}},
         "actor 0 places model 0, which the map lacks"},
        {"the widest box", {Support::MakeActorDefinition(0, 0)}, {FMdlModel{wide}}, "", 1},
    };
    for (const FCase& test : cases)
    {
        const TResult<std::vector<FActorModelBounds>> built = BuildActorModelBounds(test.Actors, test.Models);
        EXPECT_EQ(built.ErrorText(), test.Error) << test.Name;
        if (built)
        {
            EXPECT_EQ(built->size(), test.Entries) << test.Name;
        }
    }
    // The widest box: centre -32768 + 65535 / 2 = -1, and twice 65535 plus one kept in 16 bits.
    const auto widest = BuildActorModelBounds(cases.back().Actors, cases.back().Models);
    // The lookup by cases.back() relies on the widest box staying the last case. Its size is 2 x
    // 65535 + 1 = 131071, or 0x1FFFF, whose low 16 bits read as -1.
    ASSERT_TRUE(widest);
    EXPECT_EQ((*widest)[0].CentreX, -1);
    EXPECT_EQ((*widest)[0].Size, -1);
}

TEST(FieldMapTest, AreasAreWhole24ByteRecords)
{
    // 50 bytes are two records of 24 and 2 bytes over, which are dropped. Each byte holds its own
    // offset, so a value read shows where it came from.
    FBytes section(50);
    for (std::size_t k = 0; k < section.size(); ++k)
        section[k] = static_cast<std::uint8_t>(k);
    const std::vector<FFieldArea> areas = ReadFieldAreas(section);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].Corners[0], (FShortVector{0x0100, 0x0302, 0x0504}));
    // Corner 3 of area 1 starts at 24 + 3 x 6 = 42, or 0x2A. With the low byte first, bytes 0x2A
    // and 0x2B read as 0x2B2A.
    EXPECT_EQ(areas[1].Corners[3], (FShortVector{static_cast<std::int16_t>(0x2B2A), 0x2D2C, 0x2F2E}));
    EXPECT_TRUE(ReadFieldAreas(FBytes(23)).empty());
}

TEST(FieldMapTest, TextOverridesReplaceTheMapsMessages)
{
    const std::vector<std::string> disc = Support::FieldMapMessageTexts();
    const FBytes section = Support::MakeFieldMapArchiveSpec().Sections[FieldArchiveSection::Messages];
    Support::FFakeArchiveImages images;

    // A replaced message: the rebuilt table, the disc's kept, and the record of what was applied.
    const FMapDisc replaced(GoodDisc(), {{"field/5/1", "Z"}});
    const TResult<FFieldMap> map = LoadFieldMap(replaced.Disc(), replaced.Index(), 5, images);
    ASSERT_TRUE(map) << map.ErrorText();
    EXPECT_EQ(Support::MessageTableTexts(map->Messages), (std::vector<std::string>{disc[0], "Z", disc[2]}));
    EXPECT_EQ(map->DiscMessages, section);
    EXPECT_EQ(map->MessageOverrides.Overrides, replaced.Overrides);
    EXPECT_EQ(map->MessageOverrides.TableId, "field/5");
    EXPECT_EQ(map->MessageOverrides.Replaced, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(map->MessageOverrides.WindowSizes.size(), 1u);
    const TResult<FBytes> messages = ReadFieldMapMessages(replaced.Disc(), replaced.Index(), 5);
    ASSERT_TRUE(messages) << messages.ErrorText();
    // Reading only the messages must apply the overrides too and give the same bytes as the full
    // load.
    EXPECT_EQ(*messages, map->Messages);

    // The same text again re-encodes to the disc's bytes: nothing of the disc's is kept.
    const FMapDisc same(GoodDisc(), {{"field/5/1", disc[1]}});
    const TResult<FFieldMap> unchanged = LoadFieldMap(same.Disc(), same.Index(), 5, images);
    ASSERT_TRUE(unchanged) << unchanged.ErrorText();
    EXPECT_EQ(unchanged->Messages, section);
    EXPECT_TRUE(unchanged->DiscMessages.empty());

    // Overrides of another map change nothing.
    const FMapDisc other(GoodDisc(), {{"field/6/1", "Z"}});
    const TResult<FFieldMap> untouched = LoadFieldMap(other.Disc(), other.Index(), 5, images);
    ASSERT_TRUE(untouched) << untouched.ErrorText();
    EXPECT_EQ(untouched->Messages, section);
    EXPECT_TRUE(untouched->DiscMessages.empty());
    EXPECT_TRUE(untouched->MessageOverrides.Empty());
}

// The key is plain formatting with no range check, so it accepts numbers that LoadFieldMap
// refuses. The lowest 32-bit value is tried because it has no positive counterpart, which would
// break code that negates the number to write its digits.
TEST(FieldMapTest, MapKeysKeepTheSign)
{
    EXPECT_EQ(FieldMapKey(0), "field/0");
    EXPECT_EQ(FieldMapKey(729), "field/729");
    EXPECT_EQ(FieldMapKey(-1), "field/-1");
    EXPECT_EQ(FieldMapKey(std::numeric_limits<std::int32_t>::min()), "field/-2147483648");
}

} // namespace
} // namespace Varnoth
