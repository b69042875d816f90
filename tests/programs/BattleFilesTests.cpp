// The battle files read from a fixture disc that holds each of them: every member holds what its file
// held, the first reader that fails ends the load with its own text (the files after it broken or absent
// do not matter), the console context's loader form, and the voice source slots.

#include "core/programs/BattleFiles.h"

#include "core/battle/GrowthTable.h"
#include "core/gear/BattleObjectTables.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/battle/EventsArchiveWriter.h"
#include "tests/support/battle/GrowthTableWriter.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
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

std::vector<Support::FTestBattleEvent> MakeEvents()
{
    // Tables of whole groups of literals.
    const std::vector<std::string> first = {"Halt!", "Who goes now?"};
    const std::vector<std::string> second = {"Run now"};
    return {{Support::MakeGameLikeContent(304, 1), Support::MakeEventMessages(first)},
            {Support::MakeGameLikeContent(96, 2), Support::MakeEventMessages(second)}};
}

// The disc's files of the battle, each as it is written (absent: the disc lacks it).
struct FBattleDisc
{
    std::optional<FBytes> BattleData;
    std::optional<FBytes> ProgramImage; // unpacked
    std::optional<FBytes> Growth;       // packed
    std::optional<FBytes> Events;

    Support::FGameDiscBuilder Build() const
    {
        Support::FGameDiscBuilder builder;
        if (BattleData)
            Support::PlaceBattleDataFile(builder, *BattleData);
        if (ProgramImage)
            Support::PlaceBattleProgram(builder, *ProgramImage);
        if (Growth)
            builder.AddIndexedFile(GrowthTableLayout::Directory, GrowthTableLayout::File, *Growth);
        if (Events)
            Support::PlaceEventsArchive(builder, *Events);
        return builder;
    }
};

FBattleDisc WholeDisc(const Support::FBattleDataWriter& data)
{
    return {data.Build(), Support::MakeBattleProgramImage({.Seed = 7}), PackGrowthTable(MakeGrowthTable()),
            Support::BuildEventsArchive(MakeEvents())};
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
    // No voice release is chosen yet.
    EXPECT_FALSE(battle.VoiceSources[0].Given());
    EXPECT_FALSE(battle.VoiceSources[1].Given());
}

TEST(BattleFilesTest, TheFirstFailingReaderEndsTheLoadWithItsText)
{
    const Support::FBattleDataWriter data;
    const FBattleDisc whole = WholeDisc(data);
    const FBytes brokenProgram = Support::MakeBattleProgramImage({.Length = 1024});
    const FBytes shortGrowth =
        PackGrowthTable(Support::MakeGameLikeContent(GrowthTableLayout::MinimumBytes - 1, 5));
    const FBytes oddEvents{3, 0, 0, 0}; // an odd entry count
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
         {std::nullopt, brokenProgram, shortGrowth, oddEvents},
         "the disc lacks the battle's data file"},
        {"no Battle program, the rest broken",
         {whole.BattleData, std::nullopt, shortGrowth, oddEvents},
         "the disc lacks the Battle program"},
        {"a short growth table, no events archive",
         {whole.BattleData, whole.ProgramImage, shortGrowth, std::nullopt},
         "the growth table is too short"},
        {"no growth table",
         {whole.BattleData, whole.ProgramImage, std::nullopt, whole.Events},
         "the disc lacks the growth table's file"},
        {"no events archive",
         {whole.BattleData, whole.ProgramImage, whole.Growth, std::nullopt},
         "the disc lacks the battle events' archive"},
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
