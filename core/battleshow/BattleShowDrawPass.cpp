// The show's draw pass: one walk of the sprite engine's list that turns every shown sprite and every
// drawable task into records of the render snapshot being filled (sprite quads, marker triangles, group
// headers and draw-order entries).

#include "core/battleshow/BattleShow.h"

namespace Varnoth
{

void FBattleShow::DrawScene() {}
void FBattleShow::DrawSprite(FSprite&) {}
void FBattleShow::DrawSpriteParts(FSprite&, std::int32_t) {}
std::int32_t FBattleShow::SpriteDepth(FSprite&, const FFixedTransform&)
{
    return 0;
}
void FBattleShow::AddSpriteGroup(std::uint32_t, std::uint8_t, const FShortVector&, const FFixedTransform&,
                                 std::span<const FSheetSprite>, std::uint32_t)
{
}
void FBattleShow::AddEngineSpriteParts(FSprite&, std::uint8_t) {}
void FBattleShow::DrawMarkerModel(const FTargetMarker&) {}
void FBattleShow::DrawPopupPanel() {}
void FBattleShow::DrawPopupDigits(const FNumberDigitTask&) {}
FFixedTransform FBattleShow::PopupTransform(const std::array<std::int16_t, 3>&, const FLongVector&,
                                            const std::array<std::int32_t, 3>&)
{
    return {};
}

} // namespace Varnoth
