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
#include "core/field/BackdropBand.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GpuPacket.h"
#include "core/graphics/TextureRegion.h"

#include <array>
#include <cstdint>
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

// One backdrop quad as the stage's backdrop code writes it: a plain quad has no link.
struct FBattleBackdropQuad
{
    std::uint64_t Link = 0; // 0 for a plain quad
    std::uint16_t Id = 0;
    std::array<std::array<std::int16_t, 2>, 4> Corners{}; // x, y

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

// The HUD's share of a frame: the packets its draw list writes.
struct FBattleHudQuads
{
    std::vector<FGpuPacket> Packets;
};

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
};

} // namespace Varnoth
