// The special sprites' draw records: sprites drawn as lines, dots and squares, as the model of their part
// animation, and the trails' ribbons.

#include "core/battleshow/BattleShow.h"

namespace Varnoth
{

void FBattleShow::AddActorLineRecord(FSprite&, const FFixedTransform&, const FShortVector&, std::int32_t) {}
void FBattleShow::AddActorDotRecord(FSprite&, std::uint32_t, std::int32_t) {}
void FBattleShow::DrawActorModel(FSprite&, std::uint32_t) {}
void FBattleShow::DrawActorRibbon(const FActorRibbon&) {}

} // namespace Varnoth
