#include "core/menu/GearShopDrawList.h"

namespace Varnoth
{

FOptionalError BuildGearShopModelDrawList(const FGearShopModels&, const FMenuGearView&, std::uint32_t, bool,
                                          FGearShopModelPicture&)
{
    return std::nullopt;
}

void OrderGearShopDraws(std::span<const FModelDrawOrderEntry>, std::vector<FGearShopDrawEntry>& order)
{
    order.clear();
}

} // namespace Varnoth
