#include "core/battleshow/ShowTasks.h"

namespace Varnoth
{

void FShowFollowTask::Tick() {}
FSpriteStripCommand FShowFollowTask::StripCommand() const noexcept { return {}; }
void FShowDriftTask::Tick() {}
FSpriteWaveCommand FShowDriftTask::WaveCommand() const noexcept { return {}; }
void FShowShatterTask::Tick() {}
FBattleSceneModel FShowShatterTask::SceneModel() const noexcept { return {}; }

bool FShowTaskLists::StartFollow(FSprite&, std::int32_t) { return false; }
bool FShowTaskLists::StartShatter(FSprite&, const FFixedTransform&, const FShowEffectRecord&, FBattleScene&)
{
    return false;
}
bool FShowTaskLists::StartDrift(FSprite&, const FShowEffectRecord&) { return false; }
bool FShowTaskLists::CountLive() const noexcept { return false; }
void FShowTaskLists::ClearFlags() noexcept {}
FShowFollowTask* FShowTaskLists::FindFollow(const ISpriteTask*) noexcept { return nullptr; }
FShowShatterTask* FShowTaskLists::FindShatter(const ISpriteTask*) noexcept { return nullptr; }
FShowDriftTask* FShowTaskLists::FindDrift(const ISpriteTask*) noexcept { return nullptr; }
FSprite* FShowTaskLists::CheckedSpriteOf(FShowFollowTask&) { return nullptr; }

} // namespace Varnoth
