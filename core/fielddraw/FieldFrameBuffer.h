#pragma once

// One frame of the field as the drawing hands it to the picture builder: the view, the depth-sorted
// primitives of scenery, sprites, particles and gear models, the sky band, the message and overlay layer,
// the screen wave and the rectangles of video memory that hold captured screen pictures. The host keeps
// two and fills them alternately; the picture builder interpolates between the current and the previous
// one. Members keep the order in which the drawing fills them.

#include "core/field/BackdropBand.h"
#include "core/field/FieldDrawingTables.h"
#include "core/field/FieldScreen.h"
#include "core/fielddraw/FieldView.h"
#include "core/fielddraw/ModelDrawList.h"
#include "core/fielddraw/SceneryDrawing.h"
#include "core/fielddraw/SpriteChildModels.h"
#include "core/graphics/ScreenPrimitive.h"
#include "core/graphics/SpriteQuads.h"
#include "core/text/ButtonNames.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

// A rectangle of video memory that holds a copy of a captured screen picture: which part of which
// picture, at which brightness.
struct FScreenCopy
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;
    std::int16_t SourceX = 0; // the position in the picture that the rectangle's top-left texel shows
    std::int16_t SourceY = 0;
    std::uint8_t Brightness = 128; // 128 unchanged
    std::array<std::uint8_t, 3> Carried{}; // carried along unchanged
    std::uint32_t Picture = 0;             // the capture number of the picture

    friend bool operator==(const FScreenCopy&, const FScreenCopy&) = default;
};

// One drawn sprite or shadow.
struct FSpriteInstance
{
    std::uint32_t InstanceId = 0; // actor x 8 + 0.. for its instances in a row, + 7 for its shadow
    std::array<float, 3> CameraPosition{};
    std::array<std::int32_t, 3> FieldPosition{}; // whole units; a shadow's y is its floor
    std::uint8_t Shadow = 0;
    std::uint8_t RecordByte = 0; // copied from the sprite's draw record

    friend bool operator==(const FSpriteInstance&, const FSpriteInstance&) = default;
};

// A sprite part as the sprite's part transforms give it, with the index of its instance.
struct FFieldSpritePart
{
    FSpriteQuad Quad;
    std::uint16_t Instance = 0;
};

// One entry of the frame's draw order.
namespace DrawOrderKind
{
inline constexpr std::uint8_t Scenery = 0;
inline constexpr std::uint8_t SpritePart = 1;
inline constexpr std::uint8_t ParticleQuad = 2;
inline constexpr std::uint8_t Backdrop = 3;
inline constexpr std::uint8_t GearModel = 4;
inline constexpr std::uint8_t SpriteModelQuad = 5;
} // namespace DrawOrderKind

struct FDrawOrderEntry
{
    std::uint32_t Index = 0;
    std::uint8_t Kind = 0;
    std::uint8_t SubKind = 0; // a gear model entry's own kind, else 0

    friend bool operator==(const FDrawOrderEntry&, const FDrawOrderEntry&) = default;
};

// A particle's screen quad: its id stays the same for the same particle from frame to frame.
struct FParticleQuad
{
    std::uint32_t Id = 0; // ((effect slot x 8 + emitter) << 17) + the particle's index
    std::uint16_t Life = 0;
    FFixedTransform Transform;
    std::array<FShortVector, 4> Corners{}; // the picture's corners (x, y, 0)
    std::array<std::uint32_t, 4> TextureWords{}; // the picture's texture points (u, v), u in the low half
    std::uint16_t TexturePage = 0; // the console's texture page word
    std::uint16_t Clut = 0;        // the console's CLUT word
    std::array<std::uint8_t, 3> Colour{};
    std::int32_t Depth = 0;
    std::array<std::int32_t, 3> Position{}; // whole units

    friend bool operator==(const FParticleQuad&, const FParticleQuad&) = default;
};

// The message and overlay layer of a frame: screen primitives in painter's order.
using FFieldLayer = std::vector<FScreenPrimitive>;

// A button picture that the layer shows over a line of text (on the maps that name buttons in their
// messages).
using FOverlayExtra = FButtonGlyphPlace;

// One quad of the compass instrument: screen corners (top-left, top-right, bottom-left, bottom-right), the
// texture points of its piece and its texture.
struct FInstrumentQuad
{
    std::array<std::array<std::int16_t, 2>, 4> Corners{};
    std::array<std::array<std::uint8_t, 2>, 4> TexturePoints{};
    FCompassTextureRecord Texture;
    std::uint8_t Translucent = 0;

    friend bool operator==(const FInstrumentQuad&, const FInstrumentQuad&) = default;
};

inline constexpr std::size_t InstrumentQuadCount = 25;

struct FInstrumentQuads
{
    std::array<FInstrumentQuad, InstrumentQuadCount> Quads{};
    std::uint32_t Count = 0;

    friend bool operator==(const FInstrumentQuads&, const FInstrumentQuads&) = default;
};

struct FFieldFrameBuffer
{
    std::uint32_t FrameId = 0;
    std::uint8_t Continuous = 0;
    std::array<std::uint8_t, 3> ClearColour{}; // the screen's, zero when not continuous
    std::int16_t AreaX = 0;
    std::int16_t AreaY = 0;
    std::int16_t AreaWidth = 0;
    std::int16_t AreaHeight = 0;
    std::vector<FOverlayExtra> OverlayExtras;
    // The view.
    std::array<FFixedTransform, 6> DerivedViews{};
    std::int32_t Distance = 0;
    float Zoom = 1.0f;
    float Pitch = 0.0f;
    float Yaw = 0.0f;
    std::array<float, 12> FloatLookAt{};
    bool HasFloatLookAt = false;
    std::array<std::int32_t, 3> Eye{};
    std::array<std::int32_t, 3> Target{};
    FSceneryFrame SceneryOutput;
    std::vector<FSpriteInstance> SpriteInstances;
    std::vector<FFieldSpritePart> SpriteParts;
    std::vector<FParticleQuad> ParticleQuads;
    FBackdropBand BackdropBand;
    FModelDrawList GearModels;
    FSpriteModelOutput SpriteModelOutput;
    std::vector<FDrawOrderEntry> DrawOrder;
    bool ScreenWaveOn = false;
    std::array<FWaveCell, ScreenWaveCells> ScreenWave{};
    std::vector<FWaveCell> WideWaveGrid;
    FFieldLayer Layer;
    std::uint8_t BlendOn = 0;
    std::uint8_t BlendTranslucent = 0;
    std::uint8_t BlendHidden = 0;
    std::uint8_t BlendLevel = 0;
    std::int32_t BlendZoom = 0;
    std::uint32_t CaptureNumber = 0;
    std::uint32_t LayerResult = 0;
    std::vector<FScreenCopy> ScreenCopies;
};

} // namespace Varnoth
