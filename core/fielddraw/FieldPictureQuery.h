#pragma once

// What the game screen's field picture builder reads of the running Field program. The host answers it
// beside the program interface, and the screen finds it by dynamic_cast, as the runner finds the free-roam
// query; the builder's tests answer it with fixtures. Game thread only: the answers point into the host's
// own records, which stay as they are until its next frame.

#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/ModelDrawList.h"
#include "core/fielddraw/PlayerCamera.h"
#include "core/graphics/TextureRegion.h"
#include "core/graphics/Vram.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth
{

struct FSceneryModel;

class IFieldPictureQuery
{
  public:
    virtual ~IFieldPictureQuery() = default;

    // The frame record written by the frame just run; none before the first frame.
    virtual const FFieldFrameBuffer* GetCurrentFrameBuffer() const = 0;
    // The record of the frame before, only while both belong to the same map entry (the picture may blend
    // between them).
    virtual const FFieldFrameBuffer* GetOtherFrameBuffer() const = 0;
    // The record of the frame before whenever the run has had an earlier frame, also across a map change.
    virtual const FFieldFrameBuffer* GetPreviousFrameBuffer() const = 0;

    // The field's video memory and the scenery its frames draw (none before the first map).
    virtual const FVram* GetFieldVram() const = 0;
    virtual const FSceneryModel* GetFieldScenery() const = 0;
    // The video memory and scenery of the moment the last screen was captured: the memory as it stood
    // before the capturing frame's writes, and the scenery of the map left behind during the frame that
    // built a new one; the field's own otherwise.
    virtual const FVram* GetCaptureVram() const = 0;
    virtual const FSceneryModel* GetCaptureScenery() const = 0;
    // The texture regions of the field's sprite sheets and uploads.
    virtual std::span<const FTextureRegion> GetTextureRegions() const = 0;

    // Raised with every map load.
    virtual std::uint32_t GetMapCounter() const = 0;
    // The key of the field's gears (FieldGearsHash) and their pieces (CollectFieldGearPieces).
    virtual std::uint32_t GetGearsHash() const = 0;
    virtual void CollectGearPieces(std::vector<FModelPiece>& pieces) const = 0;

    // The player camera's zoom, pitch and yaw for this moment (FPlayerCamera::View); none without a player
    // camera.
    virtual std::optional<FPlayerCameraAngles> GetPlayerCameraView() const = 0;
    // The frame's float look-at turned by those values (FPlayerCamera::Apply): rows with the translation
    // as the fourth column.
    virtual std::array<float, 12> ApplyPlayerCamera(const FPlayerCameraAngles& angles) const = 0;
};

} // namespace Varnoth
