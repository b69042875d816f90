#pragma once

// What one battle frame leaves for the renderer: the show fills one FBattleRenderSnapshot per game frame
// (camera, screen centre, fog, backdrops, its draw records, the fade, the HUD's packets, the draw order, the
// battle objects' frame lists and the video memory) and publishes it at its end of frame; the two snapshots
// it owns are swapped by moving their lists, which are emptied, never freed, so that a frame allocates
// only when a list outgrows its capacity.
//
// The draw order names records by kind and index into the list of that kind; depth grows with distance
// (0 is nearest) and the renderer draws the deepest first.

#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/StageLayers.h"
#include "core/field/BackdropBand.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/FloatTransform.h"
#include "core/graphics/GpuPacket.h"
#include "core/graphics/TextureRegion.h"
#include "core/text/ButtonNames.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace Varnoth
{

class FVram;

// Kinds of the draw order's entries.
namespace ShowDrawKind
{
inline constexpr std::uint8_t SpriteQuad = 0;
inline constexpr std::uint8_t Triangle = 1;
inline constexpr std::uint8_t Fade = 2;     // index 0, depth 2
inline constexpr std::uint8_t Hud = 3;      // index 0, depth 1
inline constexpr std::uint8_t Instance = 4; // a model instance of the scene
inline constexpr std::uint8_t Boundary = 5; // after the instances present before the objects' step
inline constexpr std::uint8_t Dot = 6;
inline constexpr std::uint8_t Line = 7;
inline constexpr std::uint8_t RibbonQuad = 8;
inline constexpr std::uint8_t ModelPrimitive = 9;
} // namespace ShowDrawKind

inline constexpr std::uint32_t BoundaryDepth = 4095;
// The depths a record is drawn at: 1 (nearest) to 4,095; a record at any other depth is not drawn.
inline constexpr std::int32_t NearestDrawnDepth = 1;
inline constexpr std::int32_t FarthestDrawnDepth = 4095;
constexpr bool IsDrawnDepth(std::int32_t depth) noexcept
{
    return depth >= NearestDrawnDepth && depth <= FarthestDrawnDepth;
}
inline constexpr std::uint32_t HudDepth = 1;
inline constexpr std::uint32_t FadeDepth = 2;

struct FShowDrawOrderEntry
{
    std::uint8_t Kind = 0;
    std::uint32_t Index = 0; // into the record list of the kind
    std::uint32_t Depth = 0;

    friend constexpr bool operator==(const FShowDrawOrderEntry&, const FShowDrawOrderEntry&) = default;
};

// One drawn group: the drawn thing's id with its kind in the top bits, and where it stands.
struct FShowDrawGroup
{
    std::uint32_t Code = 0;
    std::uint8_t Kind =
        0; // 0 sprite parts, 1 shadow, 2 pop-up, 3 digits, 4 panel, 5 marker, 9 model, 10 objects
    FShortVector Position;

    friend constexpr bool operator==(const FShowDrawGroup&, const FShowDrawGroup&) = default;
};

// A sprite part as a textured quad: corners (x0, y0), (x1, y0), (x0, y1), (x1, y1) at z 0 under the
// transform; texture coordinates 0-255.
struct FShowSpriteQuad
{
    FFixedTransform Transform;
    std::array<FShortVector, 4> Corners{};
    std::uint16_t LeftU = 0;
    std::uint16_t RightU = 0;
    std::uint16_t TopV = 0;
    std::uint16_t BottomV = 0;
    std::uint16_t Texpage = 0;
    std::uint16_t Clut = 0;
    std::uint32_t Colour = 0; // colour and flags
    std::uint32_t Group = 0;  // index of its group

    friend constexpr bool operator==(const FShowSpriteQuad&, const FShowSpriteQuad&) = default;
};

// A marker model's triangle, its vertices in model space under the transform.
struct FShowTriangle
{
    FFixedTransform Transform;
    std::array<FShortVector, 3> Vertices{};
    std::uint32_t Colour = 0;              // red, green, blue, and the primitive code | 1 on top
    std::array<std::uint32_t, 2> Texels{}; // 24-bit: a 16-bit word shifted left by 8 over a byte
    std::uint32_t Group = 0;

    friend constexpr bool operator==(const FShowTriangle&, const FShowTriangle&) = default;
};

// A sprite drawn as a dot or a square (size 0 for a dot).
struct FShowDotRecord
{
    FShortVector Position;
    std::int16_t Size = 0;
    std::uint32_t DotFlag = 0;
    std::uint32_t Colour = 0;   // the sprite's colour word
    std::int16_t BlendBits = 0; // draw flags bits 5-6
    std::int16_t Group = 0;     // index of its group

    friend constexpr bool operator==(const FShowDotRecord&, const FShowDotRecord&) = default;
};

// A sprite drawn as a line from its position to an end point, both in world units under the view.
struct FShowLineRecord
{
    FFixedTransform View;
    FShortVector Position;
    FShortVector End;
    std::uint32_t Colour = 0;
    std::uint16_t ColourMode = 255; // (draw flags bits 5-7) - 1 masked to 0-3, 255 when those bits are 0
    std::uint16_t Group = 0;

    friend constexpr bool operator==(const FShowLineRecord&, const FShowLineRecord&) = default;
};

// One segment of a trail's ribbon: the previous edge's two screen corners and the new edge's, the depths
// of its two points and its texture.
struct FShowRibbonQuad
{
    std::array<std::array<std::int16_t, 2>, 2> PreviousEdge{}; // x, y
    std::array<std::array<std::int16_t, 2>, 2> NewEdge{};
    std::int32_t FirstDepth = 0;
    std::int32_t SecondDepth = 0;
    std::uint8_t LeftU = 0;
    std::uint8_t RightU = 0;
    std::uint8_t TopV = 0;
    std::uint8_t BottomV = 0;
    std::uint16_t Clut = 0;
    std::uint16_t Texpage = 0;
    std::uint32_t Colour = 0; // colour and code
    std::uint16_t Group = 0;

    friend constexpr bool operator==(const FShowRibbonQuad&, const FShowRibbonQuad&) = default;
};

// The transform a model instance's primitives are drawn with, and its group.
struct FModelTransformRecord
{
    FFixedTransform Transform;
    std::int32_t ScreenX = 0; // the geometry's screen offset, integer part
    std::int32_t ScreenY = 0;
    std::uint16_t Group = 0;

    friend constexpr bool operator==(const FModelTransformRecord&, const FModelTransformRecord&) = default;
};

inline constexpr std::uint8_t ModelBlendNone = 255;

// One drawn primitive of a model instance: its vertices in model space under its transform record.
struct FModelPrimitiveRecord
{
    std::uint16_t TransformRecord = 0;
    std::uint16_t Primitive = 0;
    std::uint8_t VertexCount = 3;
    std::uint8_t Textured = 0; // the model primitive's two attribute bytes
    std::uint8_t Gouraud = 0;
    std::array<FShortVector, 4> Vertices{};
    std::array<std::uint32_t, 4> Colours{};
    std::array<std::array<std::uint8_t, 2>, 4> Texels{}; // u, v
    std::uint16_t Clut = 0;
    std::uint16_t Texpage = 0;
    std::uint8_t Blend = ModelBlendNone; // 0-3, or none

    friend constexpr bool operator==(const FModelPrimitiveRecord&, const FModelPrimitiveRecord&) = default;
};

// One backdrop quad as the stage's layers draw it: a plain quad has no link (a texture window setting
// between the quads has link 1); the id is its place in the frame's list; the corners are the primitive's.
struct FBattleBackdropQuad
{
    std::uint64_t Link = 0; // 0 for a plain quad
    std::uint16_t Id = 0;
    std::array<std::array<std::int16_t, 2>, 4> Corners{}; // x, y
    FStageLayerPrimitive Primitive;

    friend constexpr bool operator==(const FBattleBackdropQuad&, const FBattleBackdropQuad&) = default;
};

// The backdrops of a frame: the quads and the two bands.
struct FBattleBackdropBlock
{
    std::vector<FBattleBackdropQuad> Quads;
    std::array<FBackdropBand, 2> Bands{};

    friend bool operator==(const FBattleBackdropBlock&, const FBattleBackdropBlock&) = default;
};

// The screen fade as the frame draws it.
struct FShowFadeRecord
{
    std::uint8_t Mode = 0;
    std::array<std::uint8_t, 3> Colour{};
    std::uint8_t Level = 0;

    friend constexpr bool operator==(const FShowFadeRecord&, const FShowFadeRecord&) = default;
};

// The HUD's share of a frame: the packets its draw list writes, and where the player's button glyphs go
// over the packets that show text (each record's Entry names a packet by its index, its SecondEntry a
// further packet by its index + 1, 0 for none).
struct FBattleHudQuads
{
    std::vector<FGpuPacket> Packets;
    std::vector<FButtonGlyphPlace> Buttons;
};

struct FBattleCapturedFrame;

struct FBattleRenderSnapshot
{
    std::uint32_t FrameNumber = 0;
    FFixedTransform View;
    FShortVector Eye;
    FShortVector Target;
    std::int32_t ScreenX = 0; // integer parts of the screen offset
    std::int32_t ScreenY = 0;
    std::int32_t ProjectionDistance = 0;
    std::uint8_t SceneFlag = 1; // the 3-D scene is drawn (the objects are not paused)
    std::uint8_t FogFlag = 0;
    std::array<std::uint8_t, 3> FogColour{};
    FBattleBackdropBlock Backdrop;
    std::vector<FShowDrawGroup> Groups;
    std::vector<FShowSpriteQuad> SpriteQuads;
    std::vector<FShowTriangle> Triangles;
    std::vector<FShowDotRecord> Dots;
    std::vector<FShowLineRecord> Lines;
    std::vector<FShowRibbonQuad> RibbonQuads;
    std::vector<FModelTransformRecord> ModelTransforms;
    std::vector<FModelPrimitiveRecord> ModelPrimitives;
    FShowFadeRecord Fade;
    FBattleHudQuads Hud;
    std::vector<FTextureRegion> HudRegions;
    std::vector<FShowDrawOrderEntry> DrawOrder;
    // The frame lists the battle objects handed over this frame; present once they have.
    FBattleFrameLists ObjectLists;
    bool HasObjectLists = false;
    const FVram* Vram = nullptr;
    std::uint32_t VramWriteCount = 0;

    const FBattleFrameLists* ObjectListsOrNull() const noexcept
    {
        return HasObjectLists ? &ObjectLists : nullptr;
    }
    // Every list emptied (capacity kept); the frame's values left.
    void ClearLists();
    // The state as constructed: everything zero and empty but the 3-D scene flag and the bands' defaults.
    void Reset();

    // Copies what the renderer needs into a captured frame (none of it points back into the snapshot).
    void Capture(FBattleCapturedFrame& frame) const;
    void CopyBackdropBlock(const FBattleBackdropBlock& from);
};

// The frame's backdrops: the layers' drawing for the eye at `eye` looking at `target` under the view (the
// plane's scroll advances), its two bands and its primitives as the block's quads. `drawing` is the
// caller's scratch, reused from frame to frame.
void PlaceStageBackdrops(FStageLayers& entries, const FShortVector& eye, const FShortVector& target,
                         const FGeometryState& geometry, const FFixedTransform& view,
                         const FArctangentTable& table, FStageLayerDrawing& drawing,
                         FBattleBackdropBlock& block);

// --- Captured frames and their blending -------------------------------------------------------------------

// Keys: a group's kind in the top byte and its code from bit 16; a bone 0xFE, object, bone; a shadow 0xFF,
// object. MakeModelKeysUnique then counts up the low 16 bits of keys that share the rest.
inline constexpr std::uint64_t BoneModelKind = 0xFE;
inline constexpr std::uint64_t ShadowModelKind = 0xFF;

struct FCapturedModel
{
    std::uint64_t Key = 0;
    FFloatTransform Transform;
    FFloatVector Position{0, 0, 0}; // in the world

    friend constexpr bool operator==(const FCapturedModel&, const FCapturedModel&) = default;
};

struct FClothVertexRecord
{
    std::array<FShortVector, 3> Vertices{};
    std::array<std::uint32_t, 3> Ids{};

    friend constexpr bool operator==(const FClothVertexRecord&, const FClothVertexRecord&) = default;
};

struct FBattleFrameBlend;

// One game frame as the renderer keeps it.
struct FBattleCapturedFrame
{
    std::uint32_t FrameNumber = 0;
    FFixedTransform View;
    FShortVector Eye;
    FShortVector Target;
    std::int32_t ScreenX = 0;
    std::int32_t ScreenY = 0;
    std::int32_t ProjectionDistance = 0;
    std::array<std::uint8_t, 3> FogColour{}; // 0 without fog
    std::uint8_t FadeDrawn = 0;              // the draw order holds the fade
    FShowFadeRecord Fade;
    std::vector<FCapturedModel> Models;
    std::uint32_t InstanceCount = 0; // the draw groups
    std::uint32_t ModelsBeforeShadows = 0;
    std::vector<FClothVertexRecord> ClothVertices;
    FBattleBackdropBlock Backdrop;
    std::vector<FGpuPacket> HudPackets; // those with an interpolation id
    // The capture's scratch for the models' keys, kept with the frame so that a capture allocates only
    // when the model list grows.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> KeyScratch;

    // The picture at `fraction` (0 the previous frame, 1 this one) between `previous` and this frame; this
    // frame alone unless the two are consecutive and close. `scratch` is reused from picture to picture.
    void Blend(const FBattleCapturedFrame* previous, float fraction, FBattleFrameBlend& blend,
               std::vector<std::pair<std::uint64_t, std::uint32_t>>& scratch) const;
};

// One cloth vertex of a frame by its id (scratch of the cloth blending).
struct FClothVertexKey
{
    std::uint32_t Id = 0;
    FShortVector Position;
};

// What the renderer draws a picture with: per model of the current frame the correction that carries it
// from where the frame placed it to the blended place (the identity when unpaired), the camera's
// correction likewise, and the blended values.
struct FBattleFrameBlend
{
    std::vector<FFloatMatrix3x4> Models;
    std::uint32_t InstanceCount = 0;
    std::uint32_t ModelsBeforeShadows = 0;
    FFloatMatrix3x4 Camera;
    std::vector<float> ClothVertices; // nine per record
    float ScreenX = 0;
    float ScreenY = 0;
    float ProjectionDistance = 0;
    FBattleBackdropBlock Backdrop;
    std::vector<float> BackdropCorners; // eight per quad
    std::array<float, 3> FogColour{};
    std::array<float, 3> FadeColour{};
    std::vector<FClothVertexKey> ClothScratch;
};

// Gives models that share all but the low 16 bits of their key consecutive keys in list order.
void MakeModelKeysUnique(FBattleCapturedFrame& frame,
                         std::vector<std::pair<std::uint64_t, std::uint32_t>>& scratch);
// The bands moved between the frames, and the quads' corners when both frames hold the same quads.
void BlendBackdropBlock(const FBattleBackdropBlock& previous, const FBattleBackdropBlock& current,
                        float fraction, FBattleFrameBlend& blend);
// The current frame's cloth vertices moved back toward their place in the previous frame.
void BlendClothVertices(const FBattleCapturedFrame& previous, const FBattleCapturedFrame& current,
                        float fraction, FBattleFrameBlend& blend);

} // namespace Varnoth
