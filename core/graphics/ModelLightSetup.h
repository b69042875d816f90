#pragma once

// The light setup of the model drawing in the byte form the field screen and the gear shop keep: a light
// matrix whose rows are the directions of lights 0 to 2, a colour matrix whose column k is the colour of
// light k, and an ambient colour. A model's polygons are lit through the light matrix taken through the
// model's rotation; the gear models find that rotation from the last joint they drew.

#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth
{

struct FModelLightSetup
{
    FFixedTransform LightMatrix;  // rows: the directions of lights 0 to 2 (4.12); translation unused
    FFixedTransform ColourMatrix; // column k: the colour of light k; translation unused
    std::array<std::uint8_t, 3> BackColour{};

    // The geometry state's colour matrix and back colour (each byte x 16) from this setup; nothing else
    // of the state changes, the light matrix included.
    void CopyTo(FGeometryState& geometry) const noexcept;

    friend bool operator==(const FModelLightSetup&, const FModelLightSetup&) = default;
};

// What the light search reads of one joint of a gear model: whether it was drawn this frame, and its
// transform.
struct FModelLightJoint
{
    bool Drawn = false;
    FFixedTransform Transform;

    friend bool operator==(const FModelLightJoint&, const FModelLightJoint&) = default;
};

// What the light search reads of one of the ten gear model slots.
struct FModelLightSlot
{
    bool Shown = false;
    bool Visible = false;
    FFixedTransform LightRotation;
    std::vector<FModelLightJoint> Joints;

    friend bool operator==(const FModelLightSlot&, const FModelLightSlot&) = default;
};

// The light matrix through which the last drawn joint of the highest shown and visible slot is lit: the
// setup's light matrix times the slot's light rotation times the joint's transform, with no translation.
// None when no shown slot drew a joint; the caller then keeps its previous light values.
std::optional<FFixedTransform> FindGearLightTransform(std::span<const FModelLightSlot> slots,
                                                      const FModelLightSetup& light) noexcept;

} // namespace Varnoth
