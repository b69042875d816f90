#pragma once

// The battle scene's model instances: sprites drawn as the battle model of their part animation (a spell's
// crystal, a thrown rock) and the scene models that the show's shatter builds from model parts. Each
// placed instance writes a transform record, a draw group, one primitive record per visible primitive and
// their draw-order entries into the frame being filled. Lit instances keep the light they were drawn with
// per frame parity in a light record, so that their colours can be made again (when the sprite's colour
// changes, or when a shatter takes the model's primitives apart) with the light of the frame they came from.
//
// A sprite's model: the battle model at ModelPos in its Model file. Its colour data (the tint of plain
// colours): ModelColourCopy and the GPU code's raw-texture (bit 0) and semi-transparency (bit 1) bits; its
// own light (build flag bit 1): the light angles RotationX/Y/Z and the light colour ModelColour.

#include "core/battledraw/BattleModelObject.h"
#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/Sprite.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

// A model part as the show's shatter keeps it: its own rotation and place, and the primitive with its
// colours for both frame parities.
struct FModelPartRecord
{
    std::array<std::int16_t, 3> Angles{};
    std::int32_t X = 0, Y = 0, Z = 0; // 16.16
    std::array<FShortVector, 4> Vertices{};
    std::uint8_t VertexCount = 3;
    std::uint8_t Textured = 0;
    std::uint8_t Gouraud = 0;
    std::array<std::array<std::uint8_t, 2>, 4> Texels{};
    std::uint16_t Clut = 0;
    std::uint16_t Texpage = 0;
    std::array<std::uint32_t, 4> Colours0{};
    std::array<std::uint32_t, 4> Colours1{};

    friend constexpr bool operator==(const FModelPartRecord&, const FModelPartRecord&) = default;
};

// A scene model: its parts under one transform, drawn under its key.
struct FBattleSceneModel
{
    FFixedTransform Transform;
    std::uint32_t Key = 0;
    std::span<const FModelPartRecord> Parts;
};

struct FSceneLightSlot
{
    std::uint8_t On = 0;
    std::uint8_t Frozen = 0;
    FLightSetup Light;

    friend bool operator==(const FSceneLightSlot&, const FSceneLightSlot&) = default;
};

// The light an object's instance was drawn with, per frame parity.
struct FSceneLightRecord
{
    std::uint32_t Identity = 0;
    std::array<FSceneLightSlot, 2> Slots{};

    friend bool operator==(const FSceneLightRecord&, const FSceneLightRecord&) = default;
};

struct FScenePlacement
{
    FSpriteHandle Sprite;
    std::uint32_t Identity = 0;
    std::uint32_t FirstPrimitive = 0; // into the frame's primitive records
    std::uint32_t PrimitiveCount = 0;
};

// The sprite's 29-bit identity.
std::uint32_t SpriteIdentity(const FSprite& sprite) noexcept;
// The sprite's colour data for its model's vertex colours.
FModelColourTint SpriteColourData(const FSprite& sprite) noexcept;

class FBattleScene
{
  public:
    // Hooked by the show: its geometry state, the camera's view, the snapshot being filled (groups, model
    // transform and primitive records) and the draw-order list.
    FGeometryState* Geometry = nullptr;
    const FFixedTransform* CameraView = nullptr;
    FBattleRenderSnapshot* Frame = nullptr;
    std::vector<FShowDrawOrderEntry>* DrawOrder = nullptr;

    std::vector<FScenePlacement> Placements; // this frame's
    FLightSetup LightOverride;
    std::uint8_t LightOverrideOn = 0;
    std::uint32_t FrameCounter = 0; // bit 0 the frame parity
    FBattleModelObject ModelView;   // the model read last
    std::vector<FSceneLightRecord> LightRecords;

    // The model view (the sprite's model, read last) under the geometry transform into the frame; false when
    // the scene is not hooked to a frame. A frame whose groups or transform records are full takes nothing.
    bool AddModelPrimitives(FSprite& sprite, std::uint32_t identity, std::uint32_t depthShift,
                            std::int32_t depthOffset);
    void ResetInstances();
    // Freezes the sprite's light and makes the colours of its placed primitives again from its colour data;
    // false when its model cannot be read or a record names a primitive past it.
    bool MarkObjectInstances(FSprite& sprite);
    FSceneLightRecord& AddLightRecord();
    // The record of the identity, or null.
    FSceneLightRecord* FindLightRecord(std::uint32_t identity) noexcept;
};

// Reads the sprite's model into the scene's model view; false when it has none or it does not read.
bool ReadSpriteModel(FBattleScene& scene, const FSprite& sprite);
// Places the sprite's model under `transform` (screen-fixed: in the camera's space at the sprite's
// position); false when the model cannot be read.
bool PlaceBattleModelInstance(FBattleScene& scene, FSprite& sprite, const FFixedTransform& transform,
                              std::uint32_t identity, bool screenFixed);
void DrawBattleSceneModel(FBattleScene& scene, const FBattleSceneModel& model);
// The part record of the sprite's model primitive `primitive` (vertices and place are the caller's): its
// attributes and its colours lit by the light of each parity. False (the record untouched) when the model
// has no such primitive.
bool FillModelInstanceParts(FBattleScene& scene, const FSprite& sprite, const FBattleModelObject& model,
                            std::uint32_t primitive, FModelPartRecord& part);

} // namespace Varnoth
