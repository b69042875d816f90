// The main Menu's animated list cursors and its scroll-bar thumb.

#include "core/menu/MainMenu.h"

namespace Varnoth
{

void FMainMenu::ResetAnimatedSprite(std::size_t) noexcept {}
void FMainMenu::StepAnimatedSprite(std::int32_t, std::int32_t, std::int32_t, std::size_t) {}
void FMainMenu::StepAnimatedSpriteAt(std::int32_t, std::int32_t, std::size_t) {}
void FMainMenu::DrawAnimatedSprite(std::int32_t, std::int32_t, std::size_t) {}
void FMainMenu::DrawMarker(std::int32_t, std::int32_t, std::int32_t) {}
void FMainMenu::SubmitAnimatedSprites() {}
void FMainMenu::SubmitMarker() {}

} // namespace Varnoth
