#pragma once

// The gear shop's model for the shell's menu picture: after each frame the shell hands the gear view the
// host gives out and the draw list's gear view record, and receives the gear's model draw list and the
// order in which its primitives are drawn (deeper first; among equal depths the later record first).

#include "core/base/Result.h"
#include "core/fielddraw/ModelDrawList.h"
#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

class FGearShopModels;
struct FMenuGearView;

// One drawn record: the model draw list's own reference (its draw-order entry's index) and its kind.
struct FGearShopDrawEntry
{
    std::int32_t Reference = 0;
    std::uint8_t Kind = 0;

    friend bool operator==(const FGearShopDrawEntry&, const FGearShopDrawEntry&) = default;
};

// What the shell draws the gear from.
struct FGearShopModelPicture
{
    std::uint32_t FrameNumber = 0;
    std::uint8_t ViewOn = 0;
    std::array<FFixedTransform, 4> Transforms{};
    std::int16_t Distance = 0;
    std::array<FLongVector, 2> Translations{};
    FModelDrawList Models;
    std::vector<FGearShopDrawEntry> Order; // emptied and refilled each frame, its storage kept
};

// The most primitives the shop's model list takes.
inline constexpr std::int32_t GearShopMostPrimitives = 1023;

// Fills the picture's header from the record, rebuilds its model draw list from the view's models (the
// shop's light, `flag` the build's in-range rule, the record's view byte whether to draw) and orders it.
// The build's fault text as it comes; the order is then left as it was.
FOptionalError BuildGearShopModelDrawList(const FGearShopModels& view, const FMenuGearView& record,
                                          std::uint32_t frameNumber, bool flag,
                                          FGearShopModelPicture& target);

// The order of the records: deeper (16-bit depth, unsigned) first, the later record first among equals.
void OrderGearShopDraws(std::span<const FModelDrawOrderEntry> records,
                        std::vector<FGearShopDrawEntry>& order);

} // namespace Varnoth
