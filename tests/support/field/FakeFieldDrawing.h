#pragma once

// Test doubles of the field drawing as the field's steps reach it: a sink that records the sprites the
// sprite actors' drawing hands over, and services whose gear drawing records its calls and whose gear
// transform composes a posed model the way the scenery drawing does.

#include "core/field/FieldServices.h"
#include "core/graphics/Sprite.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth::Test
{

class FRecordingDrawSink : public IFieldDrawSink
{
  public:
    struct FSpriteDraw
    {
        std::int32_t Actor = 0;
        FSprite* Sprite = nullptr;
        FSpriteDrawRecord Record;
        // What the sprite showed at the draw: its colour (FSprite::Colour) and its Flags word.
        std::uint32_t Colour = 0;
        std::uint32_t Flags = 0;
        friend bool operator==(const FSpriteDraw&, const FSpriteDraw&) = default;
    };

    void DrawActorSprite(std::int32_t actor, FSprite& sprite, const FSpriteDrawRecord& record) override
    {
        Draws.push_back({actor, &sprite, record, sprite.Colour(), sprite.Flags});
    }
    void AddSpriteChild(const FSpriteChildRecord& child) override { Children.push_back(child); }

    std::vector<FSpriteDraw> Draws;
    std::vector<FSpriteChildRecord> Children;
};

class FFakeFieldDrawingServices : public IFieldDrawingServices
{
  public:
    struct FGearDraw
    {
        std::int32_t Actor = 0;
        std::int32_t Ordinal = 0;
        friend bool operator==(const FGearDraw&, const FGearDraw&) = default;
    };

    // Records the call; answers GearError when one is set.
    FOptionalError DrawGearActors(FFieldState& field, std::int32_t actor, std::int32_t ordinal) override;
    // As the scenery drawing composes a part: attached, view 0 through the parent and the part's own
    // transform; otherwise view 1 applied to the translation's low 16 bits and view 1 (a camera-aligned
    // part: view 2 through view 3) through the rotation.
    FFixedTransform ComposeFieldGearTransform(const FSceneryPartPose& part,
                                              const std::array<FFixedTransform, 6>& views) const override;

    // Counts the call; answers ParticleError when one is set.
    FOptionalError UpdateParticleOwners(FFieldState& field) override;

    std::vector<FGearDraw> GearDraws;
    std::int32_t ParticleSteps = 0;
    std::optional<std::string> ParticleError;
    std::optional<std::string> GearError;
};

} // namespace Varnoth::Test
