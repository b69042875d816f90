// The battle's set-up and its frame: loading and beginning a battle, the frame step, the end of frame with
// its draw order and published snapshot, and the end of the battle.

#include "core/battleshow/BattleShow.h"

namespace Varnoth
{

void FBattleShow::LoadAndBegin(bool)
{
    // To come: loads the stage and scene graphics (and the scene-51 sprites) and begins the battle.
}

void FBattleShow::BeginBattle(const FBattleShowSetup&)
{
}

void FBattleShow::SetUpStage()
{
}

void FBattleShow::Step(std::uint32_t, std::uint32_t)
{
}

void FBattleShow::SortDrawOrder()
{
}

void FBattleShow::DrawScene()
{
    // The draw pass of the sprites and show tasks joins with them.
}

bool FBattleShow::EndFrame()
{
    return true;
}

bool FBattleShow::RunRoutinesChecked()
{
    return true;
}

void FBattleShow::EndBattle()
{
    RulesState = nullptr;
}

} // namespace Varnoth
