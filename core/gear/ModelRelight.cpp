/*
 * Builds a drawable list from a placed model, one lit part per bone, using nothing that the
 * previous frame left behind. RelightModelPolygons walks the bones from 1, has
 * ShadeMdlPartPrimitives shade the part a bone names, tests the polygons against the shading modes
 * that came back and takes their texture words from ApplyPlacementToPrimitive. The first part or
 * polygon that cannot be built ends the walk with its text, so a caller gets the whole list or
 * none of it.
 */
#include "core/gear/ModelRelight.h"

namespace Varnoth
{

std::uint32_t ApplyPlacementToPrimitive(const FMdlPrimitive& primitive,
                                        const std::optional<FModelPlacement>& placement) noexcept
{
    if (!placement)
        return std::uint32_t{primitive.Texpage} | std::uint32_t{primitive.Clut} << 16;
    const std::int32_t x = placement->ImageX;
    const std::int32_t y = placement->ImageY;
    // An image place of (640, 256) gives column 640 >> 6 = 10 and half 1, so the low five bits
    // become 0x1A. The mask 0xFFE0 clears just those five bits and leaves the primitive's others
    // alone.
    const std::uint16_t page = static_cast<std::uint16_t>((primitive.Texpage & 0xFFE0) | ((x >> 6) & 0xF) |
                                                          (((y >> 8) & 1) << 4) | (y > 511 ? 0x800 : 0));
    // A CLUT place of (768, 480) gives 0x30 for the column and 480 << 6 = 0x7800 for the row; a
    // primitive whose low four bits are 5 then gets 0x7835.
    const std::uint16_t clut =
        static_cast<std::uint16_t>((primitive.Clut & 0xF) | ((placement->ClutX >> 4) & 0x30) |
                                   (static_cast<std::uint32_t>(placement->ClutY) << 6));
    return std::uint32_t{page} | std::uint32_t{clut} << 16;
}

TResult<std::vector<FModelLitPart>> RelightModelPolygons(const FMdlModel& parts, const FSkeleton& skeleton,
                                                         std::uint8_t lightingMode,
                                                         const std::optional<FModelPlacement>& placement,
                                                         const FModelLightState& light)
{
    std::vector<FModelLitPart> result;
    const FGeometryState zeros{};
    const FGeometryState& block = light.Given ? light.Block : zeros;
    const std::size_t bones = ComposedBoneCount(skeleton);
    for (std::size_t i = 1; i < bones; ++i)
    {
        const std::uint16_t z = skeleton[i].Part;
        if (z == 0xFFFF)
            continue;
        const auto refuse = [&](std::string_view why)
        { return MakeError("bone ", i, "'s part ", z, ": ", why); };
        if (z >= parts.size())
            return refuse("the model has no such part");
        const FMdlPart& part = parts[z];
        TResult<std::vector<FMdlShading>> shading = ShadeMdlPartPrimitives(part, lightingMode != 0, block);
        if (!shading)
            return refuse(shading.ErrorText());
        FModelLitPart entry;
        entry.Bone = static_cast<std::uint16_t>(i);
        entry.Part = z;
        entry.TextureWords.reserve(part.Primitives.size());
        for (std::size_t g = 0; g < part.Primitives.size(); ++g)
        {
            const FMdlPrimitive& primitive = part.Primitives[g];
            const FPrimitiveKind& kind = GetPrimitiveKind(primitive.Kind);
            const std::uint8_t mode = shading.Value()[g].LightingMode;
            if (kind.Gouraud != 0 && mode == MdlLighting::None && !light.Given)
                return refuse(
                    "a polygon keeps the light of a build whose lighting the previous frame's drawing left");
            if (lightingMode != 0 && IsShadedLightingMode(mode) && part.LightData == 0)
                return refuse("a polygon is relit from light data its part keeps no room for");
            if (primitive.Kind == 16 && !placement)
                return refuse(
                    "an environment-mapped polygon takes its page and CLUT from an earlier build's place");
            if (kind.Textured != 0 && (primitive.NoTexpageWord != 0 || primitive.NoClutWord != 0))
                return refuse("a polygon takes its page or CLUT from an earlier build");
            // An untextured primitive still takes a slot, so that TextureWords[g] and Shading[g]
            // belong to the same primitive.
            entry.TextureWords.push_back(kind.Textured != 0 ? ApplyPlacementToPrimitive(primitive, placement)
                                                            : 0);
        }
        // Moved only after the loop, which reads the lighting modes out of it.
        entry.Shading = std::move(shading).Value();
        result.push_back(std::move(entry));
    }
    return result;
}

} // namespace Varnoth
