// The battle's rules host: its creation, the opening, the waits between logic steps and the phases.

#include "core/battle/BattleRules.h"

namespace Varnoth
{

TResult<std::unique_ptr<FBattleRules>> FBattleRules::Create(const FBattleSetup& setup,
                                                            const FBattleRulesLinks& links)
{
    (void)setup;
    (void)links;
    return FError("the battle's rules host is not built");
}

FBattleRules::FBattleRules(const FBattleSetup& setup, const FBattleRulesLinks& links, FBattleSceneFile scene,
                           const FBattleStageLayout& stage)
    : Links(links), BattleKind(setup.BattleKind()), Scene(std::move(scene)), Stage(stage)
{
    State.CharacterOptionBytes = links.CharacterOptions;
}

void FBattleRules::Step() {}

bool FBattleRules::IsRunning() const noexcept
{
    return false;
}

std::uint32_t FBattleRules::GetFrameVBlanks() const noexcept
{
    return Phase == 0 ? 2 : 1;
}

const FScreenShatterGrid* FBattleRules::GetIntroGrid() const noexcept
{
    return Phase == 0 ? IntroGrid.get() : nullptr;
}

const FScreenEffectGrid* FBattleRules::GetIntroEffect() const noexcept
{
    return Phase == 0 ? IntroEffect.get() : nullptr;
}

std::int32_t FBattleRules::GetIntroFrame() const noexcept
{
    return IntroGrid != nullptr ? IntroGrid->Frame : IntroFrame;
}

void FBattleRules::RunIntro() {}

void FBattleRules::BeginPhases() {}

std::uint8_t FBattleRules::RunPhases()
{
    return 0;
}

void FBattleRules::StartWait() {}

void FBattleRules::RunWait() {}

void FBattleRules::LoadBattleEvent(std::uint32_t n)
{
    (void)n;
}

} // namespace Varnoth
