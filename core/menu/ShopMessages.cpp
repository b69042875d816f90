#include "core/menu/ShopMenuBase.h"

namespace Varnoth
{

void FShopMenuBase::DrawAnswerPointers() {}
FMenuTask FShopMenuBase::StartMessage(std::uint8_t)
{
    co_return;
}
TMenuTask<bool> FShopMenuBase::StartYesNo(std::uint8_t, std::uint8_t)
{
    co_return false;
}
FMenuTask FShopMenuBase::StartCloseMessage()
{
    co_return;
}
FMenuTask FShopMenuBase::StartHidePointers()
{
    co_return;
}
TMenuTask<bool> FShopMenuBase::StartQuestion(std::uint8_t)
{
    co_return false;
}

} // namespace Varnoth
