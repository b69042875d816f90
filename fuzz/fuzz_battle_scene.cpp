// Feeds arbitrary bytes to the battle scene's readers: the repair of scene 55, the text overrides (with
// a stand-in that rebuilds every table), the enemy records, and every script word of every type. A scene
// that reads has each type's four entry words inside the file, and the overrides never move the table
// offset past the file.

#include "core/battle/BattleScene.h"
#include "tests/support/battle/FakeSceneTextOverrides.h"

#include <cstdlib>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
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

        Test::FFakeSceneTextOverrides overrides;
        overrides.Tables[MakeEnemyTextKey(scene)] = FBytes{0, 0, 0, 0, 8, 0, 1, 1, 0x21, 0};
        ApplySceneTextOverrides(&overrides, scene, file);
        if (file.size() != input.size())
        {
            Check(file.size() < 0x10000 + 10);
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
