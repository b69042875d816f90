// The stage layers: the record's six layer entries turned into two band slots and a horizon plane, the
// textures they draw with, and each frame's draw contexts and primitive list.
//
// Layer entries come from the disc or from mods, so every word may hold any value: the plane's tile size R
// may be 0, negative or no power of two, and its base u and v negative. The plane's arithmetic keeps the
// masks as they are (& (R - 1), & -R), which never shift; its texture region's box keeps the low byte of
// its corner, as the texture unit takes the window's offset, so it always lies inside the page.

#include "core/battledraw/StageLayers.h"

#include "core/base/ConsoleMath.h"
#include "core/graphics/TextureKey.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

constexpr std::int16_t LayerWordImageX = 0;
constexpr std::int16_t LayerWordImageY = 1;
constexpr std::int16_t LayerWordWidth = 2;
constexpr std::int16_t LayerWordHeight = 3;
constexpr std::int16_t LayerWordClutX = 5;
constexpr std::int16_t LayerWordClutY = 6;
constexpr std::int16_t LayerWordDepth = 7;
constexpr std::int16_t LayerWordScroll = 8;
constexpr std::int16_t LayerWordSecondScale = 9;
constexpr std::int16_t LayerWordFogScale = 10;
constexpr std::int16_t LayerWordFogStart = 11;

constexpr std::int32_t PageWords = 64; // a texture page's width in 16-bit units
constexpr std::int32_t PageRows = 256; // and its height in rows
constexpr std::int32_t TexpageBlendBit = 0x20;

std::int16_t Word(const FStageLayer& layer, std::int16_t index) noexcept
{
    return layer.W[static_cast<std::size_t>(index)];
}

// The plane's texture page word: the page column of w0, the page row bits of w1 (divided by 256 toward
// zero), 4-bit texels and the blend bit 5.
std::uint16_t PlaneTexpage(std::int16_t imageX, std::int16_t imageY) noexcept
{
    const std::int32_t h = imageY < 0 ? imageY + 255 : imageY;
    std::int32_t word = (imageX / PageWords) & 15;
    if ((h & 0x100) != 0)
        word |= 0x10;
    word |= TexpageBlendBit;
    if ((h & 0x200) != 0)
        word |= 0x800;
    return static_cast<std::uint16_t>(word);
}

std::uint16_t PlaneClut(std::int16_t clutX, std::int16_t clutY) noexcept
{
    return static_cast<std::uint16_t>(((clutX >> 4) & 63) | ShiftLeft32(clutY, 6));
}

FLongVector Widen(const FShortVector& v) noexcept
{
    return {v.X, v.Y, v.Z};
}

} // namespace

FBackdropSettings MakeBackdropBandFromLayer(const FStageLayer& layer, bool fogged,
                                            const FBattleStageRecord& record)
{
    FBackdropSettings band;
    band.On = 1;
    band.Faded = 0;
    band.TextureX = Word(layer, LayerWordImageX);
    band.TextureY = Word(layer, LayerWordImageY);
    band.Width = static_cast<std::uint16_t>(Word(layer, LayerWordWidth));
    band.Height = static_cast<std::uint16_t>(Word(layer, LayerWordHeight));
    band.PaletteX = static_cast<std::uint16_t>(Word(layer, LayerWordClutX));
    band.PaletteY = static_cast<std::uint16_t>(Word(layer, LayerWordClutY));
    band.ColourDepth = static_cast<std::uint16_t>(Word(layer, LayerWordDepth));
    band.TurnFactor = static_cast<std::uint16_t>(Word(layer, LayerWordScroll));
    band.Horizon = {layer.L[0], layer.L[1], layer.L[2]};
    if (fogged)
    {
        const std::array<FStageColour, 3> colours = record.GetLayerColours();
        band.ColourA = colours[0];
        band.ColourB = colours[1];
        band.ColourC = colours[2];
        band.GroundScale = static_cast<std::uint16_t>(Word(layer, LayerWordSecondScale));
    }
    else
    {
        band.ColourA = {};
        band.ColourB = {};
        band.ColourC = {0, 0, 32};
        band.GroundScale = 0;
    }
    band.DistanceScale = static_cast<std::uint16_t>(Word(layer, LayerWordFogScale));
    band.DistanceStart = static_cast<std::uint16_t>(Word(layer, LayerWordFogStart));
    band.Fills = fogged ? 1u : 0u;
    return band;
}

FStageHorizonPlane BuildHorizonPlane(const FStageLayer& layer, const FBattleStageRecord& record)
{
    FStageHorizonPlane plane;
    const std::array<std::int16_t, 4> values = record.GetHorizonPlaneValues();
    plane.ProjectionDistance = values[0];
    plane.TiltFactor = values[1];
    plane.ScrollSpeedX = values[2];
    plane.ScrollSpeedZ = values[3];
    plane.TileSize = Word(layer, LayerWordWidth);
    plane.HeightOffset = Word(layer, LayerWordHeight);
    plane.ThirdDistance = Word(layer, LayerWordScroll);
    plane.SecondDistance = Word(layer, LayerWordSecondScale);
    plane.PlaneHeight = Wrap16(layer.L[1]);
    plane.HorizonDistance = Wrap16(layer.L[2]);

    // The grid's spacing times -4 to 4, kept in 16 bits as the plane stores its points.
    const std::int32_t spacing = Word(layer, LayerWordDepth);
    const std::int32_t half = static_cast<std::int32_t>(FStageHorizonPlane::GridSide / 2);
    for (std::size_t r = 0; r < FStageHorizonPlane::GridSide; ++r)
        for (std::size_t c = 0; c < FStageHorizonPlane::GridSide; ++c)
            plane.Grid[r * FStageHorizonPlane::GridSide + c] = {
                Mul16(spacing, static_cast<std::int32_t>(c) - half), 0,
                Mul16(spacing, static_cast<std::int32_t>(r) - half)};

    const std::array<FStageColour, 3> colours = record.GetLayerColours();
    plane.ColourA = colours[0];
    plane.ColourB = colours[1];
    plane.ColourC = colours[2];
    for (std::size_t k = 0; k < 3; ++k)
        plane.ColourD[k] = static_cast<std::uint8_t>(255 - plane.ColourA[k]);
    plane.ColourE = {};

    const std::int16_t imageX = Word(layer, LayerWordImageX);
    const std::int16_t imageY = Word(layer, LayerWordImageY);
    plane.Texpage = PlaneTexpage(imageX, imageY);
    plane.Clut = PlaneClut(Word(layer, LayerWordClutX), Word(layer, LayerWordClutY));
    plane.BaseU = static_cast<std::int16_t>(imageX % PageWords);
    plane.BaseV = static_cast<std::int16_t>(imageY % PageRows);
    return plane;
}

FStageLayers ReadSceneImageEntries(const FBattleStageRecord& record)
{
    FStageLayers layers;
    std::size_t bands = 0;
    for (std::size_t n = 0; n < FBattleStageRecord::LayerCount; ++n)
    {
        const FStageLayer layer = record.GetLayer(n);
        const std::int16_t kind = layer.Kind();
        if (kind == StageLayerPicture || kind == StageLayerColouredPicture)
        {
            if (bands < layers.Bands.size())
            {
                layers.Bands[bands] =
                    MakeBackdropBandFromLayer(layer, kind == StageLayerColouredPicture, record);
                layers.BandPresent[bands] = true;
                ++bands;
            }
        }
        else if (kind == StageLayerHorizonPlane && !layers.PlanePresent)
        {
            layers.Plane = BuildHorizonPlane(layer, record);
            layers.PlanePresent = true;
        }
    }
    return layers;
}

std::vector<FTextureUse>
CollectStageLayerTextures(const FStageLayers& layers, const FBattleStageGraphics& graphics, FUploadLog log)
{
    std::vector<FTextureRegion> regions;
    for (std::size_t slot = 0; slot < layers.Bands.size(); ++slot)
        if (layers.BandPresent[slot])
            CollectImageTexturePages(layers.Bands[slot], log, regions);

    const FStageHorizonPlane& plane = layers.Plane;
    const std::int32_t r = plane.TileSize;
    if (layers.PlanePresent && r > 0)
    {
        const TextureKey key = EncodeTextureKey(DecodeTexpageWord(plane.Texpage), DecodeClutWord(plane.Clut));
        // The square the texture window shows: its corner is the base rounded down to a multiple of R,
        // taken as the byte the window's offset is (a negative base wraps into the page).
        const std::int32_t left = (plane.BaseU & -r) & 0xFF;
        const std::int32_t top = (plane.BaseV & -r) & 0xFF;
        const std::int32_t right = std::min(left + r - 1, 255);
        const std::int32_t bottom = std::min(top + r - 1, 255);
        regions.emplace_back(key, static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(top),
                             static_cast<std::uint8_t>(right), static_cast<std::uint8_t>(bottom));
    }
    // The stage's images keep their own places in video memory: no placement.
    return IdentifyGearModelTextures(graphics.Model.Pack, std::nullopt, regions, {}, std::nullopt);
}

void BuildStageLayerDrawing(FStageLayers& layers, const FShortVector& camera, const FShortVector& lookAt,
                            const FGeometryState& geometry, const FArctangentTable& table,
                            FStageLayerDrawing& drawing)
{
    // A present slot's context starts from the one the drawing record holds (its zoom stays when the band
    // has no fog scale), as the field's band does; an absent slot's is the default one.
    for (std::size_t slot = 0; slot < layers.Bands.size(); ++slot)
    {
        if (layers.BandPresent[slot])
            MakeFoggedSpriteDrawContext(layers.Bands[slot], Widen(camera), Widen(lookAt), geometry, table,
                                        drawing.Bands[slot]);
        else
            drawing.Bands[slot] = FBackdropBand{};
    }
    drawing.Primitives.clear();
    if (layers.PlanePresent)
    {
        DrawHorizonPlane(layers.Plane, camera, lookAt, geometry, table, drawing.Primitives);
        std::reverse(drawing.Primitives.begin(), drawing.Primitives.end());
    }
}

} // namespace Varnoth
