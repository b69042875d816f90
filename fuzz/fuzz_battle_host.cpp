// Whole battles through the rules host over random worlds: a scene of eight random enemy records with
// random AI scripts, a formation of random enemy types and flags (the event-script flag among them), an
// archive of random battle events, the member's HP, the battle kind, the seed and the balance bytes. Then
// up to 3,000 frames with random pad presses and show answers, the input standing in for the show's
// handshakes (the ring opened, the turn announced). The battle must stay in bounds and end, if it ends,
// with a result, a stop or one of the rules' fault codes.

#include "FuzzReader.h"
#include "core/battle/BattleRules.h"
#include "core/battle/BattleSetup.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/battle/BattleInputFixture.h"
#include "tests/support/battle/BattleRecordWriters.h"
#include "tests/support/battle/EventScriptAssembler.h"
#include "tests/support/battle/RulesHostFixture.h"

#include <array>
#include <cstdlib>
#include <memory>

using namespace Varnoth;

namespace
{

constexpr std::uint8_t LastFault = static_cast<std::uint8_t>(EBattleFault::ShowStopped);
constexpr int MostFrames = 3000;
constexpr std::uint32_t MostScriptBytes = 48;

FBytes ReadBytes(FFuzzReader& in, std::uint32_t count)
{
    FBytes bytes;
    for (std::uint32_t i = 0; i < count && !in.Empty(); ++i)
        bytes.push_back(static_cast<std::uint8_t>(in.Byte()));
    return bytes;
}

Test::FBattleSceneSpec ReadScene(FFuzzReader& in)
{
    Test::FBattleSceneSpec spec;
    for (std::size_t k = 0; k < BattleEnemyTypeCount; ++k)
    {
        FCombatant& enemy = spec.Enemies[k];
        enemy = Test::MakeTestCombatant(in.Long());
        enemy.Hp = static_cast<std::uint16_t>(in.Word());
        enemy.HpMax = static_cast<std::uint16_t>(in.Word());
        enemy.Status() = static_cast<std::uint16_t>(in.Word());
        const std::array<std::uint16_t, 4> entries{
            static_cast<std::uint16_t>(in.Word()), static_cast<std::uint16_t>(in.Word()),
            static_cast<std::uint16_t>(in.Word()), static_cast<std::uint16_t>(in.Word())};
        const FBytes body = ReadBytes(in, in.Byte() % MostScriptBytes);
        spec.Scripts[k] = Test::MakeEnemyScript(entries, body);
    }
    return spec;
}

Test::FTestBattleEvent ReadEvent(FFuzzReader& in)
{
    Test::FEventScriptAssembler script;
    const std::uint32_t actors = in.Byte() % 3;
    for (std::uint32_t a = 0; a < actors; ++a)
        script.AddActor(
            {static_cast<std::uint16_t>(in.Byte() % 32), static_cast<std::uint16_t>(in.Byte() % 32)});
    if ((in.Byte() & 0x80) != 0)
        script.SetActorCount(in.Byte());
    const std::uint32_t code = in.Byte() % MostScriptBytes;
    for (std::uint32_t i = 0; i < code && !in.Empty(); ++i)
        script.Byte(static_cast<std::uint8_t>(in.Byte()));
    return {script.Build(), ReadBytes(in, in.Byte() % 16)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    Test::FRulesHostWorld world;
    world.BattleKind = static_cast<std::uint8_t>(in.Byte() % 6);
    world.Scene = ReadScene(in);
    for (std::size_t k = 0; k < world.EnemyTypes.size(); ++k)
    {
        const std::uint32_t type = in.Byte();
        world.EnemyTypes[k] = static_cast<std::uint8_t>(type % 3 == 0 ? 0x7F : type);
        world.EnemyFlags[k] = static_cast<std::uint8_t>(in.Byte());
    }
    world.MemberHp = static_cast<std::uint16_t>(in.Word());
    world.MemberHpMax = static_cast<std::uint16_t>(in.Word());
    world.MemberLevel = static_cast<std::uint8_t>(in.Byte());
    const std::uint32_t events = in.Byte() % 3;
    for (std::uint32_t e = 0; e < events; ++e)
        world.Events.push_back(ReadEvent(in));
    for (std::uint32_t level = 0; level < 4; ++level)
        world.LevelRequirements.push_back(in.Word());

    auto fixture = std::make_unique<Test::FRulesHostFixture>(world);
    Test::FRulesHostFixture& f = *fixture;
    f.Seed = in.Long();
    const std::uint32_t flags = in.Byte();
    if ((flags & 1) != 0)
        f.SetEventScript(static_cast<std::uint8_t>(in.Byte() % 4));
    f.Setup.Record()[1] = static_cast<std::uint8_t>(f.Setup.Record()[1] | (in.Byte() & 0xDF));
    for (std::size_t i = 0; i < FBattleSetup::BalanceCount; ++i)
        f.Setup.SetBalance(i, static_cast<std::uint8_t>(in.Byte() % 6));

    TResult<std::unique_ptr<FBattleRules>> created = f.Create();
    if (!created)
        return 0;
    FBattleRules& rules = **created;
    FBattleRulesState& s = rules.State;

    for (int frame = 0; frame < MostFrames && rules.Phase != FBattleRules::FinalPhase; ++frame)
    {
        // Without input the battle goes on with a ready, idle show and a press of confirm every frame.
        const std::uint32_t op = in.Empty() ? 0x10 : in.Byte();
        f.Show.Ready = (op & 0x80) == 0;
        f.Show.Performing = (op & 0x40) != 0;
        f.Show.ScreenEffectRunning = (op & 0x20) != 0 && (op & 0x0F) == 0;
        f.Show.ExtraTickCount = (op & 0x07) == 7 ? 2 : 0;
        f.Show.FrameEnded = (op & 0x03) != 3;
        f.Show.EvenFrame = (op & 0x08) != 0;
        f.Show.Stopped = op == 0xFF && in.Byte() == 0xFF;
        if ((op & 0x10) != 0)
            Test::PushPadPress(f.Pads,
                               static_cast<std::uint16_t>(in.Empty() ? GameButtons::Cross : in.Word()));
        // The show's handshakes.
        if ((op & 0x01) != 0 && s.TurnRunning != 0)
            s.TurnAnnounced = 1;
        for (std::uint8_t& ring : s.Flow.RingState)
            if (ring == 3 && (op & 0x02) == 0)
                ring = 1;
        rules.Step();
        if (s.FaultCode > LastFault)
            std::abort();
    }
    if (s.FaultCode > LastFault)
        std::abort();
    if (rules.Phase == FBattleRules::FinalPhase && rules.ResultTaken == 0 && rules.StopRequested == 0 &&
        s.FaultCode == 0)
        std::abort();
    return 0;
}
