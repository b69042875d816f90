// The texture regions of the field's models and scripted skyboxes.
//
// A model's polygons and a map's scripts come from the disc or a mod: a polygon that names a part, model
// or primitive the model lacks adds nothing, and a skybox instruction's operands are read inside the
// bytecode's buffer only.

#include "core/fielddraw/FieldTextureRegions.h"

#include "core/field/BackdropBand.h"
#include "core/field/FieldMap.h"
#include "core/field/FieldScreen.h"
#include "core/fielddraw/SceneryModel.h"
#include "core/fieldscript/BytecodeWalk.h"
#include "core/fieldscript/EventScripts.h"
#include "core/graphics/Vram.h"

#include <algorithm>
#include <memory>
#include <tuple>

namespace Varnoth
{
namespace
{

constexpr std::uint8_t ExtendedOpcode = 0xFE;
constexpr std::uint8_t SkyboxParamsOpcode = 0x80; // FE 80: seven 16-bit words
constexpr std::uint8_t SkyboxColorsOpcode = 0x82; // FE 82: the sky's colours, which switch it on
constexpr std::size_t RepeatSlack = 4096;         // regions gathered before repeats are first dropped

// The model primitive of a polygon; none when the polygon names what the model lacks.
const FMdlPrimitive* PrimitiveOf(const FSceneryModel& model, const FSceneryPolygon& polygon) noexcept
{
    if (polygon.PartIndex >= model.Parts.size())
        return nullptr;
    const FSceneryPart& part = model.Parts[polygon.PartIndex];
    if (part.ModelIndex >= model.Models.size() || model.Models[part.ModelIndex].empty())
        return nullptr;
    const FMdlPart& first = model.Models[part.ModelIndex][0];
    if (polygon.PrimitiveIndex >= first.Primitives.size())
        return nullptr;
    return &first.Primitives[polygon.PrimitiveIndex];
}

// Operand k (1 to 7) of the skybox instruction at `at`: the 16-bit word after the two opcode bytes and
// the k - 1 words before it; 0 past the bytecode's buffer.
std::uint16_t SkyboxOperand(const FEventScripts& scripts, std::uint64_t at, std::uint64_t k) noexcept
{
    const std::uint64_t position = at + 2 * k;
    const auto byte = [&](std::uint64_t p) -> std::uint16_t
    { return p < scripts.Bytecode.size() ? scripts.Bytecode[static_cast<std::size_t>(p)] : 0; };
    return static_cast<std::uint16_t>(byte(position) | (byte(position + 1) << 8));
}

// The backdrop record that SkyboxParams at `at` sets up, from the screen's default backdrop: x, y, width
// (1 for 0), height, palette x 0, palette y and colour depth. Its turn factor (operand 7) plays no part in
// where the image lies.
FBackdropSettings SkyboxRecord(const FEventScripts& scripts, std::uint64_t at)
{
    static const FBackdropSettings Defaults = FFieldScreen{}.Backdrop;
    FBackdropSettings sky = Defaults;
    sky.TextureX = static_cast<std::int16_t>(SkyboxOperand(scripts, at, 1));
    sky.TextureY = static_cast<std::int16_t>(SkyboxOperand(scripts, at, 2));
    const std::uint16_t width = SkyboxOperand(scripts, at, 3);
    sky.Width = width != 0 ? width : 1;
    sky.Height = SkyboxOperand(scripts, at, 4);
    sky.PaletteX = 0;
    sky.PaletteY = SkyboxOperand(scripts, at, 5);
    sky.ColourDepth = SkyboxOperand(scripts, at, 6);
    return sky;
}

} // namespace

std::vector<FTextureRegion> ModelTextureRegions(const FSceneryModel& model)
{
    std::vector<FTextureRegion> regions;
    for (const FSceneryPolygon& polygon : model.Polygons)
    {
        const FMdlPrimitive* primitive = PrimitiveOf(model, polygon);
        if (primitive == nullptr)
            continue;
        const FPrimitiveKind& kind = GetPrimitiveKind(primitive->Kind);
        if (kind.Textured == 0)
            continue;
        const std::size_t count = std::min<std::size_t>(kind.Vertices, 4);
        std::uint8_t lowU = 255, lowV = 255, highU = 0, highV = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            lowU = std::min(lowU, primitive->Uvs[2 * i]);
            highU = std::max(highU, primitive->Uvs[2 * i]);
            lowV = std::min(lowV, primitive->Uvs[2 * i + 1]);
            highV = std::max(highV, primitive->Uvs[2 * i + 1]);
        }
        regions.emplace_back(EncodeTextureKey(polygon.Page, polygon.Clut), lowU, lowV, highU, highV);
    }
    return MergeTextureRegions(std::move(regions));
}

std::vector<FTextureRegion> ScriptSkyboxRegions(const FFieldMap& map)
{
    const TResult<FEventScripts> scripts = ParseEventScripts(map.EventScripts);
    if (!scripts)
        return {};
    const FBytecodeWalk walk = WalkFieldBytecodeThreads(*scripts);
    const FByteSpan code = scripts->Code();

    bool coloured = false;
    std::vector<FBackdropSettings> skies;
    for (const std::uint16_t start : walk.Starts)
    {
        if (std::uint64_t{start} + 1 >= code.size() || code[start] != ExtendedOpcode)
            continue;
        if (code[start + 1u] == SkyboxColorsOpcode)
            coloured = true;
        else if (code[start + 1u] == SkyboxParamsOpcode)
            skies.push_back(SkyboxRecord(*scripts, start));
    }
    if (!coloured || skies.empty())
        return {};

    // A sky set up again gives the same regions again: each distinct one is collected once.
    const auto place = [](const FBackdropSettings& sky)
    { return std::tuple(sky.TextureX, sky.TextureY, sky.Width, sky.Height, sky.PaletteY, sky.ColourDepth); };
    std::sort(skies.begin(), skies.end(),
              [&place](const FBackdropSettings& a, const FBackdropSettings& b)
              { return place(a) < place(b); });
    skies.erase(std::unique(skies.begin(), skies.end()), skies.end());

    // The images lie where the map's pictures put them: the regions are those of the map's uploads in
    // the pages each strip covers. Repeats are dropped whenever the list has doubled, so that it never
    // holds much more than the answer and one sky's regions.
    const auto vram = std::make_unique<FVram>();
    for (const FVramImage& image : map.Images)
        vram->Upload(image);
    std::vector<FTextureRegion> regions;
    std::size_t settled = 0;
    const auto dropRepeats = [&regions, &settled]
    {
        std::sort(regions.begin(), regions.end());
        regions.erase(std::unique(regions.begin(), regions.end()), regions.end());
        settled = regions.size();
    };
    for (const FBackdropSettings& sky : skies)
    {
        CollectImageTexturePages(sky, FUploadLog(*vram), regions);
        if (regions.size() > 2 * settled + RepeatSlack)
            dropRepeats();
    }
    dropRepeats();
    return regions;
}

} // namespace Varnoth
