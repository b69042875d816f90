#pragma once

// The two corrections the field picture applies to its scene's object transforms. The field's frames are
// drawn through the console's 4.12 view; the precise correction moves the objects into the frame's float
// view where the two agree, and the player-camera correction turns them from the view of the game frames
// to the view the player's input gives at this moment, so that the picture turns at display rate.

#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/FieldPictureQuery.h"
#include "core/graphics/FieldScene.h"
#include "core/graphics/Matrix4.h"

#include <optional>

namespace Varnoth
{

// inverse(M) x N, M the console view, N the precise float view (both in row-vector form); none without a
// precise view, when M cannot be inverted (|det| below 1e-8) or when the two put the reference point more
// than 256 units apart.
std::optional<FMatrix4> ComputePreciseCameraCorrection(const FFieldFrameBuffer& frame);

// The precise correction of the current frame, blended entry by entry toward it from the other frame's
// when `blend` (the scene was blended with an other frame) and that one has a correction too.
std::optional<FMatrix4> BlendedPreciseCameraCorrection(const FFieldFrameBuffer& current,
                                                       const FFieldFrameBuffer* other, bool blend, float fraction);

// The game's camera values (zoom, pitch, yaw in degrees) at the fraction: the current frame's, blended
// from the other's when given, the first two linearly, the yaw the short way round.
FPlayerCameraAngles BlendedGameCameraAngles(const FFieldFrameBuffer& current, const FFieldFrameBuffer* other,
                                            float fraction) noexcept;

// inverse(G) x A, A the player camera's look-at at its own values and G at the blended game values; none
// without a player camera, when the values are the same, or when G cannot be inverted.
std::optional<FMatrix4> ComputePlayerCameraCorrection(const IFieldPictureQuery& field,
                                                      const FFieldFrameBuffer& current,
                                                      const FFieldFrameBuffer* other, float fraction);

// Each object's transform (Objects rows 3n to 3n + 2) followed by K: whole transforms (rows below
// WholeTransformRows) become T x K, the others have only their translation moved through K as a point.
// Nothing for fewer than three rows.
void CorrectSceneObjects(FFieldSceneFrame& scene, const FMatrix4& correction);

} // namespace Varnoth
