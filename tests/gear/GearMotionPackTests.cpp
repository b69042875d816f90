// Gear motion packs and the gear models of directory 4: a pack's positions and counts, records and
// scripts by number at their ends, the pack's refusals, and loading a model's two files from a disc.

#include "core/gear/GearModel.h"
#include "core/gear/GearMotionPack.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Parses a pack written from a known spec and checks the offsets against the written bytes
// themselves. A section container starts with a count and one offset per section, four bytes each,
// so the outer table of two sections takes 4 + 2 * 4 = 12 bytes and the script table of three
// takes 4 + 3 * 4 = 16.
TEST(GearMotionPackTest, APackKeepsItsBytesAndItsPositions)
{
    const Support::FGearMotionPackSpec spec = Support::MakeTestGearMotionPackSpec(3);
    const FBytes bytes = Support::WriteGearMotionPack(spec);
    const TResult<FGearMotionPack> pack = ParseGearMotionPack(bytes);
    ASSERT_TRUE(pack) << pack.ErrorText();
    EXPECT_EQ(pack->Bytes, bytes);
    EXPECT_EQ(pack->OwnerSlot, -1);
    // The motion pack's table (12 bytes), then the script table: its own table of three entries, the bank.
    EXPECT_EQ(pack->ScriptTablePosition, 12u);
    // Three entries stand for one bank and two scripts: entry 0 is the bank, so script n is entry
    // n + 1. The count is therefore one more than the number of scripts.
    EXPECT_EQ(pack->ScriptTableCount(), 3u);
    EXPECT_EQ(pack->BankPosition, 12u + 16);
    EXPECT_EQ(pack->BankCount(), 3u);
    for (std::size_t r = 0; r < 3; ++r)
    {
        // The offsets count from the start of the whole file, not of the bank, which is why they
        // can be added to bytes.begin() directly.
        const std::optional<std::uint32_t> at = pack->RecordOffset(static_cast<std::int64_t>(r));
        ASSERT_TRUE(at) << r;
        EXPECT_TRUE(std::equal(spec.Records[r].begin(), spec.Records[r].end(), bytes.begin() + *at)) << r;
    }
    for (std::size_t s = 0; s < 2; ++s)
    {
        const std::optional<std::uint32_t> at = pack->ScriptOffset(static_cast<std::int64_t>(s));
        ASSERT_TRUE(at) << s;
        EXPECT_TRUE(std::equal(spec.Scripts[s].begin(), spec.Scripts[s].end(), bytes.begin() + *at)) << s;
    }
    EXPECT_EQ(pack->ScriptOffset(0), pack->ScriptTable[1]);
    EXPECT_TRUE(pack->HasSoundEffects);
    // The effects lie between sound entries 1 and 2, and a pack has effects when those two differ.
    EXPECT_EQ(pack->SoundStart, pack->SoundEntries[1]);
    EXPECT_EQ(pack->SoundEnd, pack->SoundEntries[2]);
    EXPECT_EQ(pack->SoundEntries.size(), 3u);

    // Numbers at and past the ends name nothing.
    for (const std::int64_t n : {std::int64_t{-1}, std::int64_t{3}, std::int64_t{-4294967296}})
        EXPECT_FALSE(pack->RecordOffset(n)) << n;
    // Script 2 is refused although the table has three entries, since the bank takes the first.
    // Among the record numbers above, -4294967296 has 32 zero low bits: cutting it to 32 bits
    // before the range check would turn it into record 0.
    for (const std::int64_t n : {std::int64_t{-1}, std::int64_t{2}})
        EXPECT_FALSE(pack->ScriptOffset(n)) << n;
}

TEST(GearMotionPackTest, ABankAloneHasNoScriptsAndEqualSoundEntriesNoEffects)
{
    Support::FGearMotionPackSpec spec = Support::MakeTestGearMotionPackSpec(4);
    // Without scripts the script table holds the bank alone, so script 0 already lies past its end
    // while the bank's records still resolve.
    spec.Scripts.clear();
    // The second sound section is empty, so the third starts where it does: entries 1 and 2 are
    // equal and the pack counts as having no effects.
    spec.Sounds = {FBytes{1}, FBytes{}, FBytes{}};
    const TResult<FGearMotionPack> pack = ParseGearMotionPack(Support::WriteGearMotionPack(spec));
    ASSERT_TRUE(pack) << pack.ErrorText();
    EXPECT_FALSE(pack->ScriptOffset(0));
    EXPECT_TRUE(pack->RecordOffset(2));
    EXPECT_FALSE(pack->HasSoundEffects);
}

TEST(GearMotionPackTest, PacksThatCannotBeReadAreRefused)
{
    const Support::FGearMotionPackSpec spec = Support::MakeTestGearMotionPackSpec(5);
    // The inner container is the bank and the outer one the script table. With the bank as its
    // only section this is the smallest valid script section, so the cases below fail only for the
    // part they change.
    const FBytes scripts = Support::WriteSectionContainer({Support::WriteSectionContainer(spec.Records)});
    const FBytes sounds = Support::WriteSectionContainer(spec.Sounds);
    // The bank and the sound container share one text, so the error alone does not tell which of
    // them failed.
    const std::string unreadable = "a gear's animation bank or sound container cannot be read";
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        std::string Error;
    };
    // The cases go down the nesting: section count, outer container, script table, bank, sounds.
    // Each keeps its other sections readable, so the expected text can only come from the layer
    // named. An empty file has its own text, apart from bytes that form no container.
    const FCase cases[] = {
        {"three sections", Support::WriteSectionContainer({scripts, sounds, FBytes{}}),
         "a gear's motion pack has other sections than its scripts and its sounds"},
        {"one section", Support::WriteSectionContainer({scripts}),
         "a gear's motion pack has other sections than its scripts and its sounds"},
        {"no container", FBytes{0, 0, 0, 0}, "the gear's motion pack is not a section container"},
        {"a script table that is no container", Support::WriteSectionContainer({FBytes{0, 0, 0, 0}, sounds}),
         "the gear's script table is not a section container"},
        {"a bank that is no container",
         Support::WriteSectionContainer({Support::WriteSectionContainer({FBytes{0, 4, 0, 0}}), sounds}),
         unreadable},
        {"a sound container that is no container", Support::WriteSectionContainer({scripts, FBytes{1, 0}}),
         unreadable},
        {"two sound entries",
         Support::WriteSectionContainer({scripts, Support::WriteSectionContainer({FBytes{1}, FBytes{2}})}),
         "a gear's sound container lacks the entries the load compares"},
        {"an empty file", FBytes{}, "the gear's motion pack lies past its file"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ParseGearMotionPack(c.Bytes).ErrorText(), c.Error) << c.Name;
}

// A disc holding gear model 5's two files.
Support::FGameDiscBuilder GearModelDisc(FBytes motion, FBytes model)
{
    // Model 5's motion pack is file 1732 of directory 4 and its model pack file 1733. The tests
    // below use these numbers directly to drop or change one of the two.
    Support::FGameDiscBuilder builder;
    Support::PlaceGearModel(builder, 5, std::move(motion), std::move(model));
    return builder;
}

TEST(GearModelTest, AModelsTwoFilesAreReadAsWholeSectors)
{
    const FBytes motion = Support::WriteGearMotionPack(Support::MakeTestGearMotionPackSpec(8));
    const FBytes model = Support::WriteGearModelPack(Support::MakeTestGearModelPackSpec(8));
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(GearModelDisc(motion, model));
    ASSERT_TRUE(disc) << disc.ErrorText();
    // The index keeps the exact byte size, so the rounding to whole sectors checked below comes
    // from the load, not from the index.
    EXPECT_EQ(disc->Index.Find(4, 1732)->Size, static_cast<std::int32_t>(motion.size()));

    const TResult<FGearModel> loaded = LoadGearModel(disc->Disc, disc->Index, 5);
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    // The expected pack is parsed from the exact bytes, so this also shows that the rest of the
    // last sector does not change the parsed model.
    EXPECT_EQ(loaded->ModelPack, *ParseGearModelPack(model));
    // The motion pack keeps its file's last sector whole.
    ASSERT_EQ(loaded->MotionPack.Bytes.size(), 2048u);
    // The size check before this must be fatal: the comparison reads motion.size() bytes from the
    // loaded pack without a bound of its own.
    EXPECT_TRUE(std::equal(motion.begin(), motion.end(), loaded->MotionPack.Bytes.begin()));
    // Offsets count from the file's start, so the bytes added at the end move none of them.
    EXPECT_EQ(loaded->MotionPack.ScriptTable, ParseGearMotionPack(motion)->ScriptTable);
}

TEST(GearModelTest, LoadFaultsNameTheModel)
{
    const FBytes motion = Support::WriteGearMotionPack(Support::MakeTestGearMotionPackSpec(8));
    const FBytes model = Support::WriteGearModelPack(Support::MakeTestGearModelPackSpec(8));

    // Numbers past the table never reach the disc: the files that 72 and -1 would name are there.
    Support::FGameDiscBuilder outside;
    Support::PlaceGearModel(outside, -1, motion, model);
    Support::PlaceGearModel(outside, 72, motion, model);
    const TResult<Support::FOpenedGameDisc> outsideDisc = Support::OpenGameDisc(outside);
    ASSERT_TRUE(outsideDisc) << outsideDisc.ErrorText();
    for (const std::int32_t number : {72, -1, 2147483647})
        EXPECT_EQ(LoadGearModel(outsideDisc->Disc, outsideDisc->Index, number).ErrorText(),
                  "there is no gear model " + std::to_string(number));
    // 71 is the last number the table holds. It passes the range check and fails only at the
    // lookup, hence the different text.
    EXPECT_EQ(LoadGearModel(outsideDisc->Disc, outsideDisc->Index, 71).ErrorText(),
              "gear model 71's files are not on the disc");

    Support::FGameDiscBuilder onlyMotion;
    // Adds only the motion pack, by its file number. The load needs both files, so one alone
    // counts as the model not being on the disc.
    onlyMotion.AddIndexedFile(4, 1732, motion);
    Support::FGameDiscBuilder emptyModel = GearModelDisc(motion, model);
    // A record exists here but its size is 0, which the load treats like a missing file.
    emptyModel.SetIndexRecord(4, 1733, FDiscFileRecord{30, 0});
    Support::FGameDiscBuilder unreadable = GearModelDisc(motion, model);
    // The record has a size, so the lookup succeeds and the read fails: the position lies beyond
    // the disc's end. This separates "cannot be read" from "not on the disc".
    unreadable.SetIndexRecord(4, 1733, FDiscFileRecord{900000, 100});
    FBytes brokenModel = model;
    // The first word of either pack is its section count. Changing it alone breaks the pack while
    // the file keeps its size and place on the disc.
    StoreU32Le(brokenModel.data(), 2);
    FBytes brokenMotion = motion;
    StoreU32Le(brokenMotion.data(), 3);
    struct FCase
    {
        const char* Name;
        Support::FGameDiscBuilder Builder;
        std::string Error;
    };
    // Faults found by the parsers keep the parser's text behind the prefix "gear model 5: ", while
    // faults of lookup and reading name the model in their own sentence.
    const FCase cases[] = {
        {"a missing model pack", onlyMotion, "gear model 5's files are not on the disc"},
        {"a model record of size 0", emptyModel, "gear model 5's files are not on the disc"},
        {"a model pack past the disc", unreadable, "gear model 5's files cannot be read"},
        {"a broken model pack", GearModelDisc(motion, brokenModel),
         "gear model 5: a gear's model pack lacks its textures, parts, skeleton or header"},
        {"a broken motion pack", GearModelDisc(brokenMotion, model),
         "gear model 5: a gear's motion pack has other sections than its scripts and its sounds"},
    };
    for (const FCase& c : cases)
    {
        // A fatal check on opening keeps the case from using a disc that is not there, and its
        // message carries the case's name.
        const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(c.Builder);
        ASSERT_TRUE(disc) << c.Name << ": " << disc.ErrorText();
        EXPECT_EQ(LoadGearModel(disc->Disc, disc->Index, 5).ErrorText(), c.Error) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
