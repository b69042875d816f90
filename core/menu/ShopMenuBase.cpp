#include "core/menu/ShopMenuBase.h"

namespace Varnoth
{

FShopMenuBase::FShopMenuBase(const FMenuServices& services, const FMenuRequest& request,
                             std::int32_t messageWidth)
    : FMenuBase(services, request), MessageWidth(messageWidth)
{
}

FShopMenuBase::~FShopMenuBase() = default;

void FShopMenuBase::SubmitLists() {}
void FShopMenuBase::SubmitLayers() {}
void FShopMenuBase::SubmitScreen() {}
void FShopMenuBase::ClearScreen() {}
void FShopMenuBase::CloseScreen(bool, bool) {}
void FShopMenuBase::DrawRow(std::int32_t, FByteSpan, std::uint32_t, std::uint8_t, std::uint8_t) {}
void FShopMenuBase::DrawRowQuantity(std::int32_t, std::int32_t, std::uint8_t) {}
void FShopMenuBase::PlaceListCursor(std::int32_t) {}
void FShopMenuBase::DrawScrollBar(std::int32_t, std::int32_t) {}
void FShopMenuBase::DrawDecorFrames(std::span<const std::uint8_t>, std::span<const std::int32_t>,
                                    std::span<const std::int32_t>)
{
}
void FShopMenuBase::DrawCostNumber(std::uint32_t, std::int32_t, std::int32_t) {}
std::array<std::uint16_t, 5> FShopMenuBase::FormatPrice(std::uint32_t) noexcept
{
    return {};
}
FMenuTask FShopMenuBase::StartShowPortraits(std::span<const std::int32_t>)
{
    co_return;
}

} // namespace Varnoth
