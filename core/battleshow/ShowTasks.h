#pragma once

// The show's own sprite-engine tasks that the show effects start: follow tasks (a sprite drawn as a sprite
// object where its leader stands), shatter tasks (a model flying apart) and drift tasks (a sprite drawn as
// a waved sprite object). Until the task lists join the show none starts, and a shatter that does not start
// is the show's fault.

#include "core/battleshow/BattleActorServices.h"

#include <cstdint>

namespace Varnoth
{

class FBattleScene;
class FSprite;
struct FFixedTransform;

class FShowTaskLists
{
  public:
    bool StartFollow(FSprite&, std::int32_t) { return false; }
    bool StartShatter(FSprite&, const FFixedTransform&, const FShowEffectRecord&, FBattleScene&)
    {
        return false;
    }
    bool StartDrift(FSprite&, const FShowEffectRecord&) { return false; }
};

} // namespace Varnoth
