// Battle scenes: the enemy records and script offsets, the scripts' bounds, the repair of scene 55's
// table offset and its near misses, the text overrides at the 16-bit limit, and scenes read from a
// fixture disc.

#include "core/battle/BattleScene.h"
#include "core/text/MessageCodec.h"
#include "core/text/MessageTable.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/disc/FakeAttachments.h"
#include "tests/support/text/FontFixtures.h"
#include "tests/support/text/TextFileFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

FBytes MakeTable(std::size_t count, std::uint8_t seed = 0)
{
    std::vector<FEncodedMessage> messages;
    for (std::size_t i = 0; i < count; ++i)
        messages.push_back({{static_cast<std::uint8_t>(0x21 + (i + seed) % 90), 0}, 10, 2});
    return *MakeMessageTable(messages);
}

TEST(BattleSceneTest, EnemyRecordsAndScriptsAreRead)
{
    const Support::FBattleSceneSpec spec = Support::MakeTestSceneSpec(2);
    const FBytes file = Support::BuildBattleScene(spec);
    const TResult<FBattleSceneFile> scene = ReadBattleSceneEnemies(file);
    ASSERT_TRUE(scene) << scene.ErrorText();
    EXPECT_EQ(scene->Bytes, file);
    EXPECT_EQ(scene->Enemies, spec.Enemies);
    for (std::size_t k = 0; k < 8; ++k)
    {
        EXPECT_EQ(scene->ScriptOffsets[k], Support::SceneScriptOffset(spec, k)) << k;
        for (std::uint32_t w = 0; w < 4; ++w)
            EXPECT_EQ(GetEnemyScriptWord(*scene, static_cast<std::uint32_t>(k), w),
                      LoadU16Le(spec.Scripts[k].data() + 2 * w))
                << k << " " << w;
    }
    EXPECT_EQ(GetEnemyScriptWord(*scene, 1, 2), 0xFFFF); // an absent entry reads as it stands
    EXPECT_FALSE(GetEnemyScriptWord(*scene, 8, 0));
    EXPECT_FALSE(GetEnemyScriptWord(*scene, 0xFFFFFFFF, 0));
    const std::uint32_t pastEnd = static_cast<std::uint32_t>((file.size() - scene->ScriptOffsets[7]) / 2);
    EXPECT_TRUE(GetEnemyScriptWord(*scene, 7, pastEnd - 1));
    EXPECT_FALSE(GetEnemyScriptWord(*scene, 7, pastEnd));
    EXPECT_FALSE(GetEnemyScriptWord(*scene, 0, 0xFFFFFFFF));
}

TEST(BattleSceneTest, TheFileMustHoldTheRecordsAndEveryScriptsEntries)
{
    // Exactly the records, every script offset at its last possible place.
    Support::FBattleSceneSpec smallestSpec;
    smallestSpec.ScriptOffsets = std::array<std::uint16_t, 8>{2986, 2986, 2986, 2986, 2986, 2986, 2986, 2986};
    const FBytes smallest = Support::BuildBattleScene(smallestSpec);
    ASSERT_EQ(smallest.size(), 2994u);
    EXPECT_TRUE(ReadBattleSceneEnemies(smallest));

    FBytes tooShort = smallest;
    tooShort.pop_back();
    EXPECT_EQ(ReadBattleSceneEnemies(tooShort).ErrorText(),
              "a battle scene's file is too short for its eight enemy records");
    EXPECT_EQ(ReadBattleSceneEnemies({}).ErrorText(),
              "a battle scene's file is too short for its eight enemy records");

    // An offset of size - 8 leaves the four entry words inside; size - 7 does not.
    const Support::FBattleSceneSpec spec = Support::MakeTestSceneSpec(1);
    const std::size_t size = Support::BuildBattleScene(spec).size();
    struct FCase
    {
        std::size_t Type;
        std::size_t Offset;
        bool Reads;
    };
    const FCase cases[] = {{0, size - 8, true}, {0, size - 7, false},
                           {7, size - 8, true}, {7, size - 7, false},
                           {3, size, false},    {5, 0, true}, // the file's own first bytes
                           {6, 0xFFFF, false}};
    for (const FCase& c : cases)
    {
        Support::FBattleSceneSpec changed = spec;
        std::array<std::uint16_t, 8> offsets{};
        for (std::size_t k = 0; k < 8; ++k)
            offsets[k] = Support::SceneScriptOffset(spec, k);
        offsets[c.Type] = static_cast<std::uint16_t>(c.Offset);
        changed.ScriptOffsets = offsets;
        const TResult<FBattleSceneFile> scene = ReadBattleSceneEnemies(Support::BuildBattleScene(changed));
        if (c.Reads)
            EXPECT_TRUE(scene) << c.Type << " at " << c.Offset << ": " << scene.ErrorText();
        else
            EXPECT_EQ(scene.ErrorText(), "a battle scene's enemy type " + std::to_string(c.Type) +
                                             " has its scripts past the file's end")
                << c.Type << " at " << c.Offset;
    }
}

// A file with the known defect of scene 55: 6,030 bytes, the offset 5,370 naming a stray 0x3F before a
// table of 64 messages.
FBytes DefectiveScene(std::size_t messages = 64)
{
    FBytes file = Support::BuildBattleScene(Support::MakeTestSceneSpec(55));
    file.resize(5370);
    file.push_back(0x3F);
    const FBytes table = MakeTable(messages);
    file.insert(file.end(), table.begin(), table.end());
    file.resize(6030, 0);
    StoreU16Le(file.data() + 48, 5370);
    return file;
}

TEST(BattleSceneTest, SceneFiftyFivesTableOffsetIsRepaired)
{
    ASSERT_EQ(DefectiveScene()[5371], 0x3F); // the table's own first byte is the second 0x3F
    FBytes file = DefectiveScene();
    EXPECT_TRUE(RepairSceneMessageTable(55, file));
    EXPECT_EQ(LoadU16Le(file.data() + 48), 5371);
    FBytes expected = DefectiveScene();
    StoreU16Le(expected.data() + 48, 5371);
    EXPECT_EQ(file, expected);

    // Near misses are left alone.
    struct FCase
    {
        std::string Name;
        std::int32_t Scene;
        std::function<void(FBytes&)> Change;
    };
    const std::vector<FCase> cases = {
        {"another scene", 54, [](FBytes&) {}},
        {"a byte shorter", 55, [](FBytes& f) { f.pop_back(); }},
        {"a byte longer", 55, [](FBytes& f) { f.push_back(0); }},
        {"the offset already moved", 55, [](FBytes& f) { StoreU16Le(f.data() + 48, 5371); }},
        {"another offset", 55, [](FBytes& f) { StoreU16Le(f.data() + 48, 5369); }},
        {"no stray byte", 55, [](FBytes& f) { f[5370] = 0x3E; }},
        {"a message past the table's end", 55,
         [](FBytes& f) { StoreU16Le(f.data() + 5371 + 4 + 2 * 63, 659); }},
        {"a table that does not parse", 55, [](FBytes& f) { f[5372] = 0x01; }}, // 320 messages
    };
    for (const FCase& c : cases)
    {
        FBytes changed = DefectiveScene();
        c.Change(changed);
        const FBytes before = changed;
        EXPECT_FALSE(RepairSceneMessageTable(c.Scene, changed)) << c.Name;
        EXPECT_EQ(changed, before) << c.Name;
    }
    // A message that starts at the table's last byte is still inside it.
    FBytes lastByte = DefectiveScene();
    StoreU16Le(lastByte.data() + 5371 + 4 + 2 * 63, 658);
    EXPECT_TRUE(RepairSceneMessageTable(55, lastByte));

    // 63 messages: the table's first byte is no 0x3F.
    FBytes other = DefectiveScene(63);
    EXPECT_FALSE(RepairSceneMessageTable(55, other));
}

TEST(BattleSceneTest, EnemyTextKeys)
{
    EXPECT_EQ(MakeEnemyTextKey(0), "enemies/0");
    EXPECT_EQ(MakeEnemyTextKey(55), "enemies/55");
    EXPECT_EQ(MakeEnemyTextKey(-3), "enemies/-3");
    EXPECT_EQ(MakeEnemyTextKey(std::numeric_limits<std::int32_t>::min()), "enemies/-2147483648");
}

using FMessages = std::vector<std::pair<std::string, std::string>>;

// An empty fixture disc whose external assets hold text overrides of the given messages; the
// overrides' warnings go to the collector.
struct FOverrideDisc
{
    Support::FWarningCollector Warnings;
    FIso9660 Disc;

    explicit FOverrideDisc(const FMessages& messages,
                           const Support::FGameDiscBuilder& builder = Support::FGameDiscBuilder())
        : Disc(std::move(Support::OpenGameDisc(builder).Value().Disc))
    {
        auto assets = std::make_shared<Support::FFakeExternalAssets>();
        assets->SetMessageOverrides(Support::MakeTestOverrides(messages, Warnings.Sink()));
        Disc.SetExternalAssets(assets);
    }
};

// A scene of `size` bytes whose message table of three messages lies at `offset`.
FBytes SceneOfSize(std::size_t size, std::uint16_t offset)
{
    FBytes file = Support::BuildBattleScene(Support::MakeTestSceneSpec(3));
    file.resize(offset, 0x20);
    const FBytes table = MakeTable(3, 32);
    file.insert(file.end(), table.begin(), table.end());
    file.resize(size, 0);
    StoreU16Le(file.data() + 48, offset);
    return file;
}

TEST(BattleSceneTest, OverridesAppendTheirTableWhileTheFileStaysAddressable)
{
    const std::vector<std::string> discTexts =
        Support::MessageTableTexts(FByteSpan(SceneOfSize(4000, 3500)).subspan(3500));
    ASSERT_EQ(discTexts.size(), 3u);
    for (const std::size_t size : {std::size_t{4000}, std::size_t{0xFFFF}})
    {
        FOverrideDisc disc(FMessages{{"enemies/7/1", "Z"}});
        FBytes file = SceneOfSize(size, 3500);
        const FBytes before = file;
        ApplySceneTextOverrides(disc.Disc, 7, file);
        ASSERT_GT(file.size(), size) << size;
        // The file is kept, but for its table offset, and the rebuilt table follows it.
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + 48, file.begin())) << size;
        EXPECT_TRUE(std::equal(before.begin() + 50, before.end(), file.begin() + 50)) << size;
        EXPECT_EQ(LoadU16Le(file.data() + 48), size) << size;
        EXPECT_EQ(Support::MessageTableTexts(FByteSpan(file).subspan(size)),
                  (std::vector<std::string>{discTexts[0], "Z", discTexts[2]}))
            << size;
        EXPECT_TRUE(disc.Warnings.Take().empty()) << size;
    }

    // From 0x10000 bytes on the disc's text stays and the overrides say why, under the message replaced.
    FOverrideDisc disc(FMessages{{"enemies/7/1", "Z"}});
    FBytes file = SceneOfSize(0x10000, 3500);
    const FBytes before = file;
    ApplySceneTextOverrides(disc.Disc, 7, file);
    EXPECT_EQ(file, before);
    EXPECT_EQ(disc.Warnings.Take(),
              (std::vector<std::string>{"enemies/7/1 (a.txt line 1): its scene's file is too large to take "
                                        "it: the disc's text is kept"}));

    // Overrides of another scene, or none at all, change nothing.
    for (const FMessages& messages : {FMessages{{"enemies/8/1", "Z"}}, FMessages{}})
    {
        FOverrideDisc other(messages);
        FBytes unchanged = SceneOfSize(4000, 3500);
        ApplySceneTextOverrides(other.Disc, 7, unchanged);
        EXPECT_EQ(unchanged, SceneOfSize(4000, 3500));
    }
}

TEST(BattleSceneTest, OverridesAreOfferedOnlyATableInsideTheFile)
{
    // The table every case holds somewhere: one message "(" ...
    const FBytes table = {0, 0, 0, 0, 8, 0, 1, 1, '(', 0};
    // ... at byte 40 of a 50-byte file, where the offset's own bytes 48-49 are its message.
    FBytes fifty(50, 0);
    std::copy(table.begin(), table.end(), fifty.begin() + 40);
    ASSERT_EQ(LoadU16Le(fifty.data() + 48), 40);
    // ... at the file's start, with no offset.
    FBytes atStart(4000, 0);
    std::copy(table.begin(), table.end(), atStart.begin());
    FBytes atEnd = atStart;
    StoreU16Le(atEnd.data() + 48, 4000);
    FBytes pastEnd = atStart;
    StoreU16Le(pastEnd.data() + 48, 0xFFFF);
    const FBytes tiny(table.begin(), table.begin() + 9);

    struct FCase
    {
        std::string Name;
        FBytes File;
        bool Rebuilt;
    };
    const std::vector<FCase> cases = {
        {"50 bytes, the table at 40", fifty, true},    {"no table (an offset of 0)", atStart, false},
        {"the table at the file's end", atEnd, false}, {"the table past it", pastEnd, false},
        {"shorter than 50 bytes", tiny, false},
    };
    for (const FCase& c : cases)
    {
        FOverrideDisc disc(FMessages{{"enemies/1/0", "Open"}});
        FBytes file = c.File;
        ApplySceneTextOverrides(disc.Disc, 1, file);
        if (!c.Rebuilt)
        {
            EXPECT_EQ(file, c.File) << c.Name;
            continue;
        }
        ASSERT_GT(file.size(), c.File.size()) << c.Name;
        EXPECT_EQ(LoadU16Le(file.data() + 48), c.File.size()) << c.Name;
        EXPECT_EQ(Support::MessageTableTexts(FByteSpan(file).subspan(c.File.size())),
                  (std::vector<std::string>{"Open"}))
            << c.Name;
    }

    // A disc without external assets gives the disc's text.
    const TResult<Support::FOpenedGameDisc> plain = Support::OpenGameDisc(Support::FGameDiscBuilder());
    ASSERT_TRUE(plain);
    FBytes file = SceneOfSize(4000, 3000);
    ApplySceneTextOverrides(plain->Disc, 1, file);
    EXPECT_EQ(file, SceneOfSize(4000, 3000));
}

TEST(BattleSceneTest, ScenesAreReadFromTheDisc)
{
    const Support::FBattleSceneSpec spec = Support::MakeTestSceneSpec(6);
    Support::FGameDiscBuilder builder;
    Support::PlaceBattleScene(builder, 4, Support::BuildBattleScene(spec));
    Support::PlaceBattleScene(builder, 55, DefectiveScene());
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
    ASSERT_TRUE(disc) << disc.ErrorText();

    const TResult<FBattleSceneFile> scene = ReadBattleScene(disc->Disc, disc->Index, 4);
    ASSERT_TRUE(scene) << scene.ErrorText();
    EXPECT_EQ(scene->Bytes, Support::BuildBattleScene(spec));
    EXPECT_EQ(scene->Enemies, spec.Enemies);

    // Scene 55 is repaired before the overrides see its table: at the stray byte no table parses.
    FOverrideDisc overridden(FMessages{{"enemies/55/1", "Repaired"}}, builder);
    const TResult<FBattleSceneFile> repaired = ReadBattleScene(overridden.Disc, disc->Index, 55);
    ASSERT_TRUE(repaired) << repaired.ErrorText();
    ASSERT_GT(repaired->Bytes.size(), 6030u);
    EXPECT_EQ(LoadU16Le(repaired->Bytes.data() + 48), 6030);
    const std::vector<std::string> texts =
        Support::MessageTableTexts(FByteSpan(repaired->Bytes).subspan(6030));
    ASSERT_EQ(texts.size(), 64u);
    EXPECT_EQ(texts[1], "Repaired");
    EXPECT_EQ(texts[2], Support::MessageTableTexts(FByteSpan(DefectiveScene()).subspan(5371))[2]);

    const std::pair<std::int32_t, std::string> missing[] = {
        {5, "the disc lacks file 12 of directory 13"},
        {-1, "the disc lacks file 0 of directory 13"},
        {std::numeric_limits<std::int32_t>::max(), "the disc lacks file 4294967296 of directory 13"},
        {std::numeric_limits<std::int32_t>::min(), "the disc lacks file -4294967294 of directory 13"},
    };
    for (const auto& [number, text] : missing)
        EXPECT_EQ(ReadBattleScene(disc->Disc, disc->Index, number).ErrorText(), text) << number;

    // A file too short for the records fails after the read.
    Support::FGameDiscBuilder shortScene;
    Support::PlaceBattleScene(shortScene, 0, FBytes(100, 1));
    const TResult<Support::FOpenedGameDisc> shortDisc = Support::OpenGameDisc(shortScene);
    ASSERT_TRUE(shortDisc);
    EXPECT_EQ(ReadBattleScene(shortDisc->Disc, shortDisc->Index, 0).ErrorText(),
              "a battle scene's file is too short for its eight enemy records");
}

} // namespace
} // namespace Varnoth
