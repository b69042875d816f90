/*
 * Prepares the picture of the shop's gear for one frame: the header values, the model draw list
 * and the order of its primitives. The order is sorted from the list just built, so the rebuild
 * has to succeed first.
 */
#include "core/menu/GearShopDrawList.h"

#include "core/gear/GearShop.h"
#include "core/menu/GearShopMenu.h"
#include "core/menu/MenuBase.h"

#include <algorithm>
#include <cstddef>

namespace Varnoth
{

namespace
{

constexpr std::int16_t PictureDistance = 512;

} // namespace

FOptionalError BuildGearShopModelDrawList(const FGearShopModels& view, const FMenuGearView& record,
                                          std::uint32_t frameNumber, bool flag, FGearShopModelPicture& target)
{
    target.FrameNumber = frameNumber;
    target.ViewOn = record.ViewOn;
    target.Transforms.fill(record.Transform);
    target.Distance = PictureDistance;
    target.Translations.fill(record.Transform.Translation);

    if (!view.Models)
    {
        // A view without models draws nothing.
        ClearModelDrawList(target.Models);
        // Cleared together with the list, since old entries would refer to draws that are gone.
        target.Order.clear();
        return std::nullopt;
    }
    const FModelDrawView drawView{record.Transform, PictureDistance};
    // On a fault the header fields above already hold the new frame's values.
    if (FOptionalError error =
            RebuildModelDrawList(*view.Models, drawView, GetGearShopLightSetup(), GearShopMostPrimitives,
                                 flag, record.ViewOn != 0, target.Models, 0, std::nullopt))
        return error;
    OrderGearShopDraws(target.Models.DrawOrder, target.Order);
    return std::nullopt;
}

void OrderGearShopDraws(std::span<const FModelDrawOrderEntry> records, std::vector<FGearShopDrawEntry>& order)
{
    order.clear();
    order.reserve(records.size());
    // Each entry holds its record's index while it is sorted, then the record's reference.
    for (std::size_t i = 0; i < records.size(); ++i)
        order.push_back({static_cast<std::int32_t>(i), records[i].Kind});
    const auto before = [records](const FGearShopDrawEntry& a, const FGearShopDrawEntry& b)
    {
        const std::uint16_t depthA = records[static_cast<std::size_t>(a.Reference)].Depth;
        const std::uint16_t depthB = records[static_cast<std::size_t>(b.Reference)].Depth;
        if (depthA != depthB)
            return depthA > depthB;
        // Record positions are unique, so no two entries tie and the unstable sort gives a fixed
        // result. Depths 5, 9, 9 come out as records 2, 1, 0.
        return a.Reference > b.Reference;
    };
    std::sort(order.begin(), order.end(), before);
    // Must wait until the sort is done, because the comparison uses Reference as a position in
    // `records`.
    for (FGearShopDrawEntry& entry : order)
        entry.Reference = records[static_cast<std::size_t>(entry.Reference)].Index;
}

} // namespace Varnoth
