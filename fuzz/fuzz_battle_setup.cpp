// The battle's set-up over random input: the generator's seed, the character options, the party order,
// a formation, a stage layout, writes into the game state and a scene file. The set-up either completes
// or ends with one of its fault codes, and never reads or writes outside its records.

#include "FuzzReader.h"
#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleScene.h"
#include "core/state/GameState.h"

#include <cstdlib>
#include <memory>

using namespace Varnoth;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    std::uint32_t seed = in.Long();
    auto game = std::make_unique<FGameState>();
    auto rules = std::make_unique<FBattleRulesState>();
    auto battleData = std::make_unique<FBattleDataFile>();
    rules->Random = &seed;
    rules->GameState = game.get();
    rules->FromHost = static_cast<std::uint8_t>(in.Byte());

    FBattlePartyContext context;
    const std::uint32_t options = in.Byte();
    context.CharacterOptions = {static_cast<std::uint8_t>(options & 1), static_cast<std::uint8_t>(options >> 1 & 1),
                                static_cast<std::uint8_t>(options >> 2 & 1), static_cast<std::uint8_t>(options >> 3 & 1)};
    context.PartyOrder.Count = static_cast<std::int32_t>(in.Byte() % 4);
    for (std::uint8_t& member : context.PartyOrder.Members)
        member = static_cast<std::uint8_t>(in.Byte());
    for (std::uint8_t& b : rules->Formation.Record())
        b = static_cast<std::uint8_t>(in.Byte());
    for (std::uint8_t& b : rules->Stage.Record())
        b = static_cast<std::uint8_t>(in.Byte());
    const std::uint32_t writes = in.Word() % 1024;
    for (std::uint32_t i = 0; i < writes; ++i)
    {
        const std::uint32_t offset = in.Word() % StateLayout::RecordBytes;
        game->Record()[offset] = static_cast<std::uint8_t>(in.Byte());
    }
    for (std::size_t c = 0; c < BattleCharacterCount; ++c)
        battleData->CharacterAbilities[c][in.Byte() % CharacterAbilityCount].Word10 = static_cast<std::uint16_t>(in.Word());

    FBattleSceneFile scene;
    const std::size_t at = in.At < size ? in.At : size;
    TResult<FBattleSceneFile> read = ReadBattleSceneEnemies(FBytes(data + at, data + size));
    if (read)
        scene = std::move(read.Value());

    for (std::uint8_t kind = 0; kind < 3; ++kind)
        rules->SetUpStep(kind, *battleData, scene, context);
    if (!rules->HasFault())
        rules->BeginBattleFixups();

    switch (rules->FaultCode)
    {
    case 0:
    case 4:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
        break;
    default:
        std::abort();
    }
    return 0;
}
