#pragma once

// A Field program as the field picture builder reads it, answered from records the test sets: the frame
// records, the video memories, the sceneries, the texture regions, the map counter, the gears and the
// player camera (its look-at a function of the three values, the identity by default).

#include "core/fielddraw/FieldPictureQuery.h"
#include "core/fielddraw/SceneryModel.h"

#include <functional>
#include <optional>
#include <vector>

namespace Varnoth::Test
{

class FFakeFieldPictureQuery final : public IFieldPictureQuery
{
  public:
    const FFieldFrameBuffer* Current = nullptr;
    const FFieldFrameBuffer* Other = nullptr;
    const FFieldFrameBuffer* Previous = nullptr;
    const FVram* Vram = nullptr;
    const FSceneryModel* Scenery = nullptr;
    const FVram* CaptureVram = nullptr;         // none: Vram
    const FSceneryModel* CaptureScenery = nullptr; // none: Scenery
    std::vector<FTextureRegion> Regions;
    std::uint32_t MapCounter = 1;
    std::uint32_t GearsHash = 0;
    std::vector<FModelPiece> Pieces;
    mutable std::uint32_t GearCollections = 0; // how often the pieces were asked for
    std::optional<FPlayerCameraAngles> PlayerView;
    std::function<std::array<float, 12>(const FPlayerCameraAngles&)> LookAt;

    const FFieldFrameBuffer* GetCurrentFrameBuffer() const override { return Current; }
    const FFieldFrameBuffer* GetOtherFrameBuffer() const override { return Other; }
    const FFieldFrameBuffer* GetPreviousFrameBuffer() const override { return Previous; }
    const FVram* GetFieldVram() const override { return Vram; }
    const FSceneryModel* GetFieldScenery() const override { return Scenery; }
    const FVram* GetCaptureVram() const override { return CaptureVram != nullptr ? CaptureVram : Vram; }
    const FSceneryModel* GetCaptureScenery() const override
    {
        return CaptureScenery != nullptr ? CaptureScenery : Scenery;
    }
    std::span<const FTextureRegion> GetTextureRegions() const override { return Regions; }
    std::uint32_t GetMapCounter() const override { return MapCounter; }
    std::uint32_t GetGearsHash() const override { return GearsHash; }
    void CollectGearPieces(std::vector<FModelPiece>& pieces) const override
    {
        ++GearCollections;
        pieces = Pieces;
    }
    std::optional<FPlayerCameraAngles> GetPlayerCameraView() const override { return PlayerView; }
    std::array<float, 12> ApplyPlayerCamera(const FPlayerCameraAngles& angles) const override
    {
        if (LookAt)
            return LookAt(angles);
        return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    }
};

} // namespace Varnoth::Test
