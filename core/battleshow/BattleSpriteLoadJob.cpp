#include "core/battleshow/BattleSpriteLoadJob.h"

#include "core/battleshow/BattleShow.h"

namespace Varnoth
{

FBattleSpriteLoadJob::FBattleSpriteLoadJob(FBattleShow& show, const FBattleShowSetup& setup)
    : Show(&show), SpriteFiles(setup.SpriteFiles), SceneGraphics(setup.SceneGraphics), Scene51(setup.Scene51),
      BeginKind(setup.BeginKind)
{
}

FBattleSpriteLoadJob::~FBattleSpriteLoadJob() = default;

void FBattleSpriteLoadJob::Tick() {}
void FBattleSpriteLoadJob::Stop(std::uint8_t) {}
void FBattleSpriteLoadJob::StepSpriteFiles() {}
void FBattleSpriteLoadJob::StepPartyActors() {}
void FBattleSpriteLoadJob::StepUploadAndBind() {}
void FBattleSpriteLoadJob::StepQueueGears() {}
void FBattleSpriteLoadJob::StepAwaitGears() {}
void FBattleSpriteLoadJob::StepAwaitLanding() {}

} // namespace Varnoth
