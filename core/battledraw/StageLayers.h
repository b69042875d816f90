#pragma once

// What a battle draws behind its stage model: up to two backdrop bands (picture strips that repeat across
// the screen and turn with the camera, the field's kind of band) and one horizon plane (an endless
// textured ground or water surface under flat and graded sky bands). The layers are taken once per battle
// from the stage record's six layer entries; each frame makes the bands' draw contexts and the plane's
// screen primitives from the camera. The screen turns the primitive list into triangles.

#include "core/battledraw/BattleStageGraphics.h"
#include "core/field/BackdropBand.h"
#include "core/gear/GearModelInstance.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/TextureRegion.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

// A horizon plane, from a kind-3 layer entry and the record.
struct FStageHorizonPlane
{
    static constexpr std::size_t GridSide = 9;

    std::int16_t ScrollX = 0; // advanced every drawn frame, wrapping
    std::int16_t ScrollZ = 0;
    std::int16_t ScrollSpeedX = 0;       // record 1,108
    std::int16_t ScrollSpeedZ = 0;       // record 1,110
    std::int16_t TileSize = 0;           // R, w2: a power of two, the side of the square texture repeated
    std::int16_t HeightOffset = 0;       // w3
    std::int16_t ThirdDistance = 0;      // w8
    std::int16_t SecondDistance = 0;     // w9
    std::int16_t ProjectionDistance = 0; // record 1,104
    std::int16_t TiltFactor = 0;         // record 1,106
    std::int16_t PlaneHeight = 0;        // low half of l1
    std::int16_t HorizonDistance = 0;    // low half of l2
    // Row r, column c at 9r + c: (a (c - 4), 0, a (r - 4)) with a = w7.
    std::array<FShortVector, GridSide * GridSide> Grid{};
    FStageColour ColourA{}; // sky
    FStageColour ColourB{}; // top of the graded band
    FStageColour ColourC{}; // floor, bottom of the graded band
    FStageColour ColourD{}; // 255 - A: the haze band's top
    FStageColour ColourE{}; // black: the haze band's bottom
    std::uint16_t Texpage = 0;
    std::uint16_t Clut = 0;
    std::int16_t BaseU = 0; // w0 modulo 64 (sign kept)
    std::int16_t BaseV = 0; // w1 modulo 256 (sign kept)

    friend bool operator==(const FStageHorizonPlane&, const FStageHorizonPlane&) = default;
};

struct FStageLayers
{
    std::array<FBackdropSettings, 2> Bands{};
    std::array<bool, 2> BandPresent{};
    FStageHorizonPlane Plane;
    bool PlanePresent = false;

    friend bool operator==(const FStageLayers&, const FStageLayers&) = default;
};

// Primitive list commands and kinds.
inline constexpr std::uint8_t StageLayerDraw = 0;
inline constexpr std::uint8_t StageLayerSetTextureWindow = 1;
inline constexpr std::uint16_t StageLayerWindowWord = 32;
inline constexpr std::uint8_t StageLayerFlatQuad = 0;
inline constexpr std::uint8_t StageLayerGouraudQuad = 1;
inline constexpr std::uint8_t StageLayerTexturedQuad = 2;

// One entry of a frame's layer primitives: a quad, or a texture window setting (all 0 resets it).
// Corners, colours and texture coordinates run top left, top right, bottom left, bottom right.
struct FStageLayerPrimitive
{
    std::uint8_t Command = StageLayerDraw;
    std::uint8_t Spare = 0;
    std::uint16_t WindowWord = 0;         // 32 in window entries
    std::array<std::int16_t, 4> Window{}; // u offset, v offset, width, height
    std::uint8_t Kind = StageLayerFlatQuad;
    std::uint8_t Spare2 = 0;
    std::array<std::int16_t, 8> Corners{}; // x0, y0, x1, y1, x2, y2, x3, y3
    std::array<FStageColour, 4> Colours{};
    std::array<std::array<std::uint8_t, 2>, 4> Texels{}; // u, v
    std::uint16_t Texpage = 0;
    std::uint16_t Clut = 0;
    std::uint8_t SemiTransparent = 0;
    std::uint8_t Spare3 = 0;

    friend bool operator==(const FStageLayerPrimitive&, const FStageLayerPrimitive&) = default;
};

// One frame's drawing of the layers: the two bands' draw contexts and the plane's primitives.
struct FStageLayerDrawing
{
    std::array<FBackdropBand, 2> Bands{};
    std::vector<FStageLayerPrimitive> Primitives;
};

// The layers of the record's six entries: the first two picture entries (kinds 1 and 2) become the band
// slots in order, the first kind-3 entry the plane; later ones and other kinds are passed over.
FStageLayers ReadSceneImageEntries(const FBattleStageRecord& record);
// The band of a kind-1 (fogged false) or kind-2 (fogged true) entry.
FBackdropSettings MakeBackdropBandFromLayer(const FStageLayer& layer, bool fogged,
                                            const FBattleStageRecord& record);
FStageHorizonPlane BuildHorizonPlane(const FStageLayer& layer, const FBattleStageRecord& record);

// The textures the layers draw with: the bands' pictures by the texture pages they cover (the regions of
// `log`'s uploads there) and the plane's R x R square, identified against the stage model's pack.
std::vector<FTextureUse>
CollectStageLayerTextures(const FStageLayers& layers, const FBattleStageGraphics& graphics, FUploadLog log);

// The frame's step: both bands' draw contexts (a default band for an absent slot) and, with a plane, its
// primitives in drawing order (the list reversed after DrawHorizonPlane). The plane's scroll advances.
void BuildStageLayerDrawing(FStageLayers& layers, const FShortVector& camera, const FShortVector& lookAt,
                            const FGeometryState& geometry, const FArctangentTable& table,
                            FStageLayerDrawing& drawing);

// Appends the plane's primitives for the camera at `camera` looking at `lookAt` (a 320 x 240 screen): the
// window reset, the lower bands, the haze band, the facing tiles of the 8 x 8 grid, the sky band and the
// texture window, in that order. Advances the plane's scroll by its speeds.
void DrawHorizonPlane(FStageHorizonPlane& plane, const FShortVector& camera, const FShortVector& lookAt,
                      const FGeometryState& geometry, const FArctangentTable& table,
                      std::vector<FStageLayerPrimitive>& list);

} // namespace Varnoth
