// Feeds arbitrary bytes to the battle scene's readers: the repair of scene 55, the text overrides (a disc
// whose overrides replace message 0 of both scenes tried), the enemy records, and every script word of
// every type. A scene that reads has each type's four entry words inside the file, and the overrides
// never move the table offset past the file.

#include "core/battle/BattleScene.h"
#include "tests/support/disc/FakeAttachments.h"
#include "tests/support/text/FontFixtures.h"
#include "tests/support/text/TextFileFixtures.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

const FIso9660& OverridingDisc()
{
    static const FIso9660 disc = []
    {
        FIso9660 opened = std::move(Test::OpenGameDisc(Test::FGameDiscBuilder()).Value().Disc);
        const std::vector<std::pair<std::string, std::string>> messages = {{"enemies/55/0", "Z"},
                                                                           {"enemies/3/0", "Z"}};
        auto assets = std::make_shared<Test::FFakeExternalAssets>();
        assets->SetMessageOverrides(Test::MakeTestOverrides(messages, [](const std::string&) {}));
        opened.SetExternalAssets(assets);
        return opened;
    }();
    return disc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const FBytes input(data, data + size);
    for (const std::int32_t scene : {55, 3})
    {
        FBytes file = input;
        RepairSceneMessageTable(scene, file);
        Check(file.size() == input.size());

        ApplySceneTextOverrides(OverridingDisc(), scene, file);
        if (file.size() != input.size())
        {
            Check(input.size() < 0x10000);
            Check(LoadU16Le(file.data() + 48) == input.size());
        }

        const TResult<FBattleSceneFile> read = ReadBattleSceneEnemies(std::move(file));
        if (!read)
            continue;
        for (std::uint32_t type = 0; type <= BattleEnemyTypeCount; ++type)
        {
            if (type < BattleEnemyTypeCount)
                for (std::uint32_t w = 0; w < 4; ++w)
                    Check(GetEnemyScriptWord(*read, type, w).has_value());
            const std::uint32_t words = static_cast<std::uint32_t>(read->Bytes.size() / 2 + 2);
            for (std::uint32_t w = 0; w <= words; ++w)
                (void)GetEnemyScriptWord(*read, type, w);
            (void)GetEnemyScriptWord(*read, type, 0xFFFFFFFF);
        }
    }
    return 0;
}
