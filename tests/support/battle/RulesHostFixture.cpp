/*
 * Assembles what the battle rules need from a small world description: a disc with one scene and
 * one stage, an events archive, a growth table, a one-member party and the enemy formation. The
 * constructor builds it all, a test may then adjust the members, and Create passes the setup and
 * links to the rules. The fixture owns what it builds and the links only point into it, so it must
 * stay alive and in place while they are used.
 */
#include "tests/support/battle/RulesHostFixture.h"

#include "tests/support/state/PartyFixtures.h"

#include <array>
#include <stdexcept>

namespace Varnoth::Test
{

namespace
{

FRulesHostWorld WorldOfKind(std::uint8_t battleKind)
{
    FRulesHostWorld world;
    world.BattleKind = battleKind;
    return world;
}

} // namespace

FRulesHostFixture::FRulesHostFixture(std::uint8_t battleKind) : FRulesHostFixture(WorldOfKind(battleKind)) {}

FRulesHostFixture::FRulesHostFixture(const FRulesHostWorld& world) : Stage(MakeTestStageLayout(5))
{
    // Must happen before BuildStageFile below, which takes the stage as it is then. Clears the 512
    // bytes from 320 to 831.
    if (world.OpenRoutes)
        for (std::size_t at = 320; at < 832; ++at)
            Stage.Record()[at] = 0;
    FGameDiscBuilder builder;
    PlaceBattleScene(builder, 0, BuildBattleScene(world.Scene ? *world.Scene : MakeTestSceneSpec(3)));
    SetBattleStageCountRecord(builder, -2);
    PlaceBattleStage(builder, 0, BuildStageFile(Stage));
    TResult<FOpenedGameDisc> disc = OpenGameDisc(builder);
    // A constructor has no result to return, so a disc that fails to open throws with its error
    // text.
    if (!disc)
        throw std::runtime_error(std::string(disc.ErrorText()));
    Disc = std::make_unique<FOpenedGameDisc>(std::move(disc).Value());

    // Without events of the world: event 0 a script without its header (it faults when it starts), event 1
    // too short as well; both tables empty.
    if (world.Events.empty())
    {
        Archive.Scripts = {FBytes(8, 0), FBytes(16, 0)};
        Archive.Messages = {FBytes{}, FBytes{}};
    }
    // Scripts and messages are appended in pairs, so one index finds both for an event.
    for (const FTestBattleEvent& event : world.Events)
    {
        Archive.Scripts.push_back(event.Script);
        Archive.Messages.push_back(event.Messages);
    }
    Archive.TextVariant = 1;

    Growth = BuildGrowthTable(world.GrowthRows, world.LevelRequirements);

    FTestMember member;
    member.Character = Member;
    member.Hp = world.MemberHp;
    member.HpMax = world.MemberHpMax;
    member.Level = world.MemberLevel;
    const FTestMember members[] = {member};
    Game = MakePartyState(members, {Member, 255, 255});
    SetStateItem(Game, 0, 0, Item, ItemCount);

    // Enemy k has its type at 8 + k and its flags at 16 + k: enemy 2 uses bytes 10 and 18. The
    // rest stay zero.
    std::array<std::uint8_t, FBattleSetup::FormationBytes> formation{};
    for (std::size_t k = 0; k < 8; ++k)
    {
        formation[8 + k] = world.EnemyTypes[k];
        formation[16 + k] = world.EnemyFlags[k];
    }
    Setup.SetFormation(formation);
    Setup.SetBattleKind(world.BattleKind);
}

// Call this before Create, which passes the setup as it stands then.
void FRulesHostFixture::SetEventScript(std::uint8_t number)
{
    Setup.Record()[1] = FBattleFormation::EventScriptFlag;
    Setup.Record()[3] = number;
}

FBattleRulesLinks FRulesHostFixture::Links()
{
    FBattleRulesLinks links;
    links.Disc = &Disc->Disc;
    links.FileIndex = &Disc->Index;
    links.GameState = &Game;
    links.RandomSeed = &Seed;
    links.PadButtons = &PadButtons;
    links.PortOnePresent = &PortOnePresent;
    links.PadQueue = &Pads;
    links.PlayTime = &Clock;
    links.Show = &Show;
    links.BattleData = Data.get();
    links.GrowthTable = &Growth;
    // A test clears LinkArchive to run the rules without an events archive.
    links.EventsArchive = LinkArchive ? &Archive : nullptr;
    return links;
}

TResult<std::unique_ptr<FBattleRules>> FRulesHostFixture::Create()
{
    return FBattleRules::Create(Setup, Links());
}

// Returns 0 if the phase already differs. A return equal to limit does not tell whether the last
// step left the phase, so check rules.Phase as well.
int StepWhilePhase(FBattleRules& rules, std::uint8_t phase, int limit)
{
    int steps = 0;
    while (rules.Phase == phase && steps < limit)
    {
        rules.Step();
        ++steps;
    }
    return steps;
}

} // namespace Varnoth::Test
