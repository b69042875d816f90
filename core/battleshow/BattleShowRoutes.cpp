#include "core/battleshow/BattleShow.h"

namespace Varnoth
{

void FBattleShow::BeginBattleSounds(std::uint8_t kind)
{
    // Will read the battle's effect set, hand it to the sound set and play the kind's start sounds.
    BeginKind = kind;
    if (kind >= 6)
        Fail(ShowFault::BeginKind);
}

void FBattleShow::LoadAndBegin(bool)
{
    // Will load the stage and scene graphics (and the scene-51 sprites) and begin the battle; until then
    // the show stays not begun.
}

void FBattleShow::Step(std::uint32_t, std::uint32_t)
{
    // Will flip the frame parity and the HUD's buffer, tick the sprite engine and step the objects and
    // camera.
}

bool FBattleShow::EndFrame()
{
    // Will run the turn stack, build the draw order and publish the frame's render snapshot.
    return true;
}

bool FBattleShow::RunRoutinesChecked()
{
    // Will run the performance machine's routines and turn a fault of the battle objects into fault 6.
    return true;
}

void FBattleShow::EndBattle()
{
    // Will also stop the sprite actors and delete the sprite load job.
    RulesState = nullptr;
}

void FBattleShow::LoadCommonSoundBank()
{
    // Will load the battle's common sound bank into the sound set.
}

void FBattleShow::RunCommand(const FBattleShowCommand&)
{
    // Will carry out the show command in the command processor.
}

} // namespace Varnoth
