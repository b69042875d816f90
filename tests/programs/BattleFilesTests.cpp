// The battle files read from a fixture disc that holds each of them (the battle data with the HUD sheet
// as its section 1, the setup program and the effects' count record among them): every member holds what
// its file held, the first reader that fails ends the load with its own text (the files after it broken or
// absent do not matter), the console context's loader form, and the voice source slots.

#include "core/programs/BattleFiles.h"

#include "core/battle/GrowthTable.h"
#include "core/gear/BattleObjectTables.h"
#include "core/graphics/FixedAngle.h"
#include "core/programs/BattleGameProgram.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/battle/EventsArchiveWriter.h"
#include "tests/support/battle/GrowthTableWriter.h"
#include "tests/support/battledraw/BattleSpriteFileWriter.h"
#include "tests/support/battledraw/EventProgramWriter.h"
#include "tests/support/battlehud/HudDataDisc.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The growth table as the disc holds it: the table packed as the first section of a sectioned file.
FBytes PackGrowthTable(const FBytes& table)
{
    const std::vector<FBytes> sections = {Support::PackForDisc(table)};
    return Support::BuildSectionedFile(sections);
}

FBytes MakeGrowthTable()
{
    Support::FTestGrowthRow row;
    row.HpTarget99 = 900;
    row.StageLevels = {10, 20, 30};
    const std::vector<Support::FTestGrowthRow> rows = {row};
    return Support::BuildGrowthTable(rows, std::vector<std::uint32_t>(12, 40));
}

// Two frames: one without parts, one of a single part; 48 bytes, whole groups of the packer's.
FBytes MakeHudSheet()
{
    FBytes sheet(48, 0);
    const std::vector<std::pair<std::size_t, std::uint16_t>> words = {
        {0, 2}, {4, 8}, {6, 12}, {8, 0xFFFF}, {12, 1}, {16, 0x40}, {18, 0x10}, {20, 0x0810}};
    for (const auto& [at, word] : words)
    {
        sheet[at] = static_cast<std::uint8_t>(word);
        sheet[at + 1] = static_cast<std::uint8_t>(word >> 8);
    }
    return sheet;
}

Support::FBattleSetupTables MakeSetupTables()
{
    Support::FBattleSetupTables tables;
    for (std::size_t n = 0; n < tables.Characters.size(); ++n)
        tables.Characters[n] = {static_cast<std::uint32_t>(100 + 2 * n),
                                static_cast<std::uint32_t>(101 + 2 * n)};
    tables.TableValue = 0x12345678;
    tables.CharacterColumn = 0x1C0;
    return tables;
}

std::vector<Support::FTestBattleEvent> MakeEvents()
{
    // Tables of whole groups of literals.
    const std::vector<std::string> first = {"Halt!", "Who goes now?"};
    const std::vector<std::string> second = {"Run now"};
    return {{Support::MakeGameLikeContent(304, 1), Support::MakeEventMessages(first)},
            {Support::MakeGameLikeContent(96, 2), Support::MakeEventMessages(second)}};
}

// An executable text that ends between the tables the disc's index needs and the battle start sounds.
constexpr std::uint32_t ShortTextBytes = 0x3F000;
static_assert(Support::GameLoadAddress + ShortTextBytes > Support::GameTextTailAddress &&
              Support::GameLoadAddress + ShortTextBytes < BattleStartSoundsAddress + BattleStartSoundBytes);

// Six kinds of three effect numbers, some none.
FBattleStartSounds MakeStartSounds()
{
    FBattleStartSounds sounds{};
    for (std::size_t k = 0; k < sounds.size(); ++k)
        sounds[k] = static_cast<std::uint8_t>(k % 4 == 3 ? 255 : 20 + k);
    return sounds;
}

// The disc's files of the battle, each as it is written (absent: the disc lacks it).
struct FBattleDisc
{
    std::optional<FBytes> BattleData;
    std::optional<FBytes> ProgramImage; // unpacked
    std::optional<FBytes> Growth;       // packed
    std::optional<FBytes> Events;
    std::optional<FBytes> SetupProgram;
    std::optional<std::int32_t> EffectRecordSize; // directory 14 file 1; none: no record
    std::optional<Support::FEventProgramDisc> EventFiles = std::nullopt;
    // Written at their address; none: the executable's text ends before them.
    std::optional<FBattleStartSounds> StartSounds = std::nullopt;
    // The marker model's bytes at its address; none: the executable builder's default model.
    std::optional<FBytes> MarkerModel = std::nullopt;

    Support::FGameDiscBuilder Build() const
    {
        Support::FGameDiscBuilder builder;
        if (StartSounds)
        {
            // Long enough for the HUD's text palettes too.
            builder.Executable() =
                Support::FGameExecutableBuilder(Support::GameLoadAddress, Support::FontTextBytes);
            builder.Executable().Write(BattleStartSoundsAddress,
                                       FBytes(StartSounds->begin(), StartSounds->end()));
            Support::WriteHudTextCluts(builder.Executable(), Support::HudFixtureTextCluts());
        }
        else
            builder.Executable() = Support::FGameExecutableBuilder(Support::GameLoadAddress, ShortTextBytes);
        if (MarkerModel)
            builder.Executable().SetMarkerModel(*MarkerModel);
        if (EventFiles)
            Support::PlaceEventProgramDisc(builder, *EventFiles);
        Support::PlaceBattleSpriteDisc(builder, {.SetupProgram = SetupProgram,
                                                 .EffectRecordSize = EffectRecordSize,
                                                 .EffectRecord = EffectRecordSize.has_value()});
        if (BattleData)
            Support::PlaceBattleDataFile(builder, *BattleData);
        if (ProgramImage)
            Support::PlaceBattleProgram(builder, *ProgramImage);
        if (Growth)
            builder.AddIndexedFile(GrowthTableLayout::Directory, GrowthTableLayout::File, *Growth);
        if (Events)
            Support::PlaceEventsArchive(builder, *Events);
        Support::PlaceHudHelpAndResultFiles(builder);
        return builder;
    }
};

// Three effects (a size of -38).
constexpr std::int32_t ThreeEffectsRecordSize = -38;

// The battle data with the HUD sheet as its section 1.
FBattleDisc WholeDisc(Support::FBattleDataWriter data)
{
    // The HUD's sections, whose sheet both the show's and the HUD's readers take.
    Support::SetHudSections(data);
    FBytes program = Support::MakeBattleProgramImage({.Seed = 7});
    Support::AddHudProgramTables(program);
    return {data.Build(),
            std::move(program),
            PackGrowthTable(MakeGrowthTable()),
            Support::BuildEventsArchive(MakeEvents()),
            Support::WriteBattleSetupProgram(MakeSetupTables()),
            ThreeEffectsRecordSize,
            Support::MakeEventProgramDisc(),
            MakeStartSounds()};
}

TEST(BattleFilesTest, EveryMemberHoldsWhatItsFileHeld)
{
    const Support::FBattleDataWriter data(5);
    const FBattleDisc files = WholeDisc(data);
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(files.Build());
    ASSERT_TRUE(disc) << disc.ErrorText();

    const TResult<std::unique_ptr<FBattleFiles>> loaded =
        LoadBattleFiles(disc->Disc, disc->Index, disc->Executable);
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    const FBattleFiles& battle = **loaded;
    EXPECT_EQ(battle.BattleData, data.Expected());
    EXPECT_EQ(battle.ProgramTables, *ReadBattleProgramTables(*files.ProgramImage));
    EXPECT_EQ(battle.GrowthTable, MakeGrowthTable());
    const std::vector<Support::FTestBattleEvent> events = MakeEvents();
    ASSERT_EQ(battle.EventsArchive.Scripts.size(), events.size());
    ASSERT_EQ(battle.EventsArchive.Messages.size(), events.size());
    for (std::size_t k = 0; k < events.size(); ++k)
    {
        EXPECT_EQ(battle.EventsArchive.Scripts[k], events[k].Script) << k;
        EXPECT_EQ(battle.EventsArchive.Messages[k], events[k].Messages) << k;
    }
    // The gear file source's tables come from the same Battle program.
    ASSERT_TRUE(battle.GearFiles);
    EXPECT_EQ(battle.GearFiles->ObjectTables(), *ParseBattleObjectTables(*files.ProgramImage));
    // The sprite files' index reads through the disc and index it was loaded from.
    ASSERT_TRUE(battle.SpriteFiles);
    const Support::FBattleSetupTables setup = MakeSetupTables();
    EXPECT_EQ(battle.SpriteFiles->Disc, &disc->Disc);
    EXPECT_EQ(battle.SpriteFiles->FileIndex, &disc->Index);
    EXPECT_EQ(battle.SpriteFiles->Characters, setup.Characters);
    EXPECT_EQ(battle.SpriteFiles->TableValue, setup.TableValue);
    EXPECT_EQ(battle.SpriteFiles->CharacterColumn, setup.CharacterColumn);
    EXPECT_EQ(battle.SpriteFiles->EffectCount, 3);
    Support::FBattleDataWriter hud = data;
    Support::SetHudSections(hud);
    EXPECT_EQ(battle.HudSheet.Bytes, hud.Section(1));
    EXPECT_EQ(battle.HudSheet.FrameCount, Support::HudFixtureFrameCount);
    // The HUD's data: its sheet from the same section, its tables from the same Battle program.
    EXPECT_EQ(battle.HudData.HudSheet.Frames.size(), static_cast<std::size_t>(Support::HudFixtureFrameCount));
    EXPECT_EQ(battle.HudData.Tables.RingLists[3], Support::HudFixtureRingList(3));
    EXPECT_EQ(battle.HudData.TextCluts, Support::HudFixtureTextCluts());
    EXPECT_EQ(battle.HudData.PortraitPictures.size(), 3 * HudPortraitBytes);
    // The event program reads through the same disc and index, its voice sets named by the Battle
    // program's event words.
    EXPECT_EQ(battle.EventProgram.PortraitTable, Support::MakeEventPortraitTable());
    EXPECT_EQ(battle.EventProgram.ObjectOffsets,
              Support::WriteEventObjectsArchive({.Objects = Support::MakeEventObjects()}).Starts);
    EXPECT_EQ(battle.EventProgram.EffectSet, Support::WriteEventEffectSet(Support::EventEffectSetId));
    EXPECT_EQ(battle.EventProgram.VoiceSets,
              MakeEventVoiceSetTable(battle.ProgramTables.EventProgramWords()));
    EXPECT_EQ(battle.EventProgram.VoiceSets[2].BaseFile,
              static_cast<std::int16_t>(battle.ProgramTables.EventProgramWord(4)));
    EXPECT_EQ(battle.EventProgram.PortraitDisc, &disc->Disc);
    EXPECT_EQ(battle.EventProgram.VoiceIndex, &disc->Index);
    EXPECT_EQ(battle.StartSounds, MakeStartSounds());
    // The builder's default marker model: one flat triangle.
    EXPECT_EQ(battle.MarkerModel.Vertices.size(), Support::DefaultMarkerModel().Vertices.size());
    EXPECT_EQ(battle.MarkerModel.Triangles.size(), 1u);
    // No voice release is chosen yet.
    EXPECT_FALSE(battle.VoiceSources[0].Given());
    EXPECT_FALSE(battle.VoiceSources[1].Given());
}

TEST(BattleFilesTest, TheShowsLinksPointAtTheLoadedFiles)
{
    const TResult<Support::FOpenedGameDisc> disc =
        Support::OpenGameDisc(WholeDisc(Support::FBattleDataWriter()).Build());
    ASSERT_TRUE(disc) << disc.ErrorText();
    const TResult<std::unique_ptr<FBattleFiles>> loaded =
        LoadBattleFiles(disc->Disc, disc->Index, disc->Executable);
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    const FBattleFiles& files = **loaded;
    const FArctangentTable arctangents{};
    const FArctangentTable* table = &arctangents;

    const FBattleShowLinks links = MakeBattleShowLinks(files, &disc->Disc, &disc->Index, table);
    EXPECT_EQ(links.Disc, &disc->Disc);
    EXPECT_EQ(links.FileIndex, &disc->Index);
    EXPECT_EQ(links.ArctangentTable, table);
    EXPECT_EQ(links.SpriteFiles, &*files.SpriteFiles);
    EXPECT_EQ(links.HudSheet, &files.HudSheet);
    EXPECT_EQ(links.MarkerModel, &files.MarkerModel);
    EXPECT_EQ(links.GearFiles, &*files.GearFiles);
    EXPECT_EQ(links.EventProgram, &files.EventProgram);
    EXPECT_EQ(links.StartSounds, &files.StartSounds);

    // A record nothing was loaded into links no sprite files or gear file source.
    const FBattleFiles empty;
    const FBattleShowLinks bare = MakeBattleShowLinks(empty, nullptr, nullptr, nullptr);
    EXPECT_EQ(bare.SpriteFiles, nullptr);
    EXPECT_EQ(bare.GearFiles, nullptr);
    EXPECT_EQ(bare.HudSheet, &empty.HudSheet);
    EXPECT_EQ(bare.MarkerModel, &empty.MarkerModel);
    EXPECT_EQ(bare.EventProgram, &empty.EventProgram);
}

TEST(BattleFilesTest, TheFirstFailingReaderEndsTheLoadWithItsText)
{
    const Support::FBattleDataWriter data;
    const FBattleDisc whole = WholeDisc(data);
    const FBytes brokenProgram = Support::MakeBattleProgramImage({.Length = 1024});
    const FBytes shortGrowth =
        PackGrowthTable(Support::MakeGameLikeContent(GrowthTableLayout::MinimumBytes - 1, 5));
    const FBytes oddEvents{3, 0, 0, 0}; // an odd entry count
    Support::FBattleSetupTables shortTables = MakeSetupTables();
    shortTables.Size = Support::BattleSetupProgramBytes - 1;
    const FBytes shortSetup = Support::WriteBattleSetupProgram(shortTables);
    // A sheet whose one frame (at 0) claims a part it does not hold; the rules' sections are whole.
    Support::FBattleDataWriter brokenHud = data;
    brokenHud.Section(1) = {1, 0, 0, 0, 0, 0, 0, 0};
    const FBytes brokenHudData = brokenHud.Build();
    const std::string tooShort =
        "the battle's setup program is too short for its tables of the characters' files and textures";
    FBattleDisc noEventObjects = whole;
    noEventObjects.EventFiles->Objects.reset();
    noEventObjects.StartSounds.reset();
    FBattleDisc shortEventProgram = noEventObjects;
    shortEventProgram.EventFiles = Support::MakeEventProgramDisc();
    shortEventProgram.EventFiles->Program = Support::WriteEventProgramFile(EventProgramMinimumBytes - 1);
    FBattleDisc noStartSounds = whole;
    noStartSounds.StartSounds.reset();
    // A textured triangle for a marker.
    Support::FMarkerModelSpec textured = Support::DefaultMarkerModel();
    textured.Primitives[0].Mode = 0x25;
    // The rules' sections whole, the HUD's section 38 missing.
    Support::FBattleDataWriter noSection38 = data;
    noSection38.Section(1) = MakeHudSheet();
    FBattleDisc noHudSections = whole;
    noHudSections.BattleData = noSection38.Build();
    FBattleDisc texturedMarker = whole;
    texturedMarker.MarkerModel = Support::WriteMarkerModel(textured);
    struct FCase
    {
        const char* Name;
        FBattleDisc Files;
        std::string Error;
    };
    // Each case breaks every file after the one that fails, so that only the order of the reads gives
    // the failing reader's text.
    const std::vector<FCase> cases = {
        {"an empty disc", {}, "the disc lacks the battle's data file"},
        {"no battle data, the rest broken",
         {std::nullopt, brokenProgram, shortGrowth, oddEvents, shortSetup, -33},
         "the disc lacks the battle's data file"},
        {"no Battle program, the rest broken",
         {brokenHudData, std::nullopt, shortGrowth, oddEvents, shortSetup, -33},
         "the disc lacks the Battle program"},
        {"a short growth table, no events archive",
         {brokenHudData, whole.ProgramImage, shortGrowth, std::nullopt, shortSetup, -33},
         "the growth table is too short"},
        {"no growth table",
         {brokenHudData, whole.ProgramImage, std::nullopt, whole.Events, shortSetup, -33},
         "the disc lacks the growth table's file"},
        {"no events archive",
         {brokenHudData, whole.ProgramImage, whole.Growth, std::nullopt, shortSetup, -33},
         "the disc lacks the battle events' archive"},
        {"no setup program",
         {brokenHudData, whole.ProgramImage, whole.Growth, whole.Events, std::nullopt, -33},
         "the disc lacks file 4 of directory 12"},
        {"a short setup program",
         {brokenHudData, whole.ProgramImage, whole.Growth, whole.Events, shortSetup, -33},
         tooShort},
        {"no effects' count record",
         {brokenHudData, whole.ProgramImage, whole.Growth, whole.Events, whole.SetupProgram, std::nullopt},
         "the disc has no battle effects"},
        {"no effects",
         {brokenHudData, whole.ProgramImage, whole.Growth, whole.Events, whole.SetupProgram, -33},
         "the disc has no battle effects"},
        {"a broken HUD sheet",
         {brokenHudData, whole.ProgramImage, whole.Growth, whole.Events, whole.SetupProgram, -34},
         "a frame of the battle's HUD sheet runs past it"},
        {"no event objects' archive", noEventObjects, "the battle events' files cannot be read"},
        {"a short event program", shortEventProgram,
         "the battle event program is too short to hold its portraits' table"},
        {"no start sounds", noStartSounds, "the executable holds no battle start sounds"},
        {"a textured marker", texturedMarker,
         "the marker model holds a primitive other than an unlit triangle"},
        {"no HUD sections", noHudSections, "the battle data file lacks the HUD's sections"},
    };
    for (const FCase& c : cases)
    {
        const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(c.Files.Build());
        ASSERT_TRUE(disc) << c.Name << ": " << disc.ErrorText();
        const TResult<std::unique_ptr<FBattleFiles>> loaded =
            LoadBattleFiles(disc->Disc, disc->Index, disc->Executable);
        EXPECT_EQ(loaded.ErrorText(), c.Error) << c.Name;
    }
}

TEST(BattleFilesTest, TheLoaderGivesTheFilesOrTheFault)
{
    const Support::FBattleDataWriter data(2);
    FBattleDisc files = WholeDisc(data);
    const auto load = MakeBattleFilesLoader();
    ASSERT_TRUE(load);

    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(files.Build());
    ASSERT_TRUE(disc) << disc.ErrorText();
    const TResult<std::unique_ptr<IBattleFiles>> loaded = load(disc->Disc, disc->Index, disc->Executable);
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    const auto* battle = dynamic_cast<const FBattleFiles*>(loaded->get());
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(battle->BattleData, data.Expected());

    files.Growth.reset();
    const TResult<Support::FOpenedGameDisc> without = Support::OpenGameDisc(files.Build());
    ASSERT_TRUE(without) << without.ErrorText();
    EXPECT_EQ(load(without->Disc, without->Index, without->Executable).ErrorText(),
              "the disc lacks the growth table's file");
}

TEST(BattleFilesTest, VoiceSourcesSetBothSlots)
{
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(Support::FGameDiscBuilder{});
    ASSERT_TRUE(disc) << disc.ErrorText();
    const FDiscSources sources{&disc->Disc, &disc->Index};
    FBattleFiles files;
    IBattleFiles& asInterface = files;

    asInterface.SetVoiceSources(sources);
    EXPECT_EQ(files.VoiceSources[0], sources);
    EXPECT_EQ(files.VoiceSources[1], sources);
    asInterface.SetVoiceSources({});
    EXPECT_EQ(files.VoiceSources[0], FDiscSources{});
    EXPECT_EQ(files.VoiceSources[1], FDiscSources{});
}

} // namespace
} // namespace Varnoth
