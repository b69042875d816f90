/*
 * Computes matrices that carry a scene's object transforms from the view they were built in to
 * another, and applies them. Each correction is the inverse of the old view times the new one in
 * row-vector form, so multiplying it on the right cancels the old view and leaves the new. A view
 * that cannot be inverted or a result that is not finite gives no matrix, and the scene then stays
 * as it was. The functions keep no state between calls.
 */
#include "Private/Screens/FieldCameraCorrection.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Varnoth
{

namespace
{

// Below this absolute determinant a view is taken as flat and not inverted.
constexpr double MinimumDeterminant = 1e-8;
// The console view and the float view must put the reference point within 256 units of each other.
constexpr double MaximumReferenceDistanceSquared = 65536.0;

// The difference of two angles in degrees, brought into -180 to 180 by whole turns; both ends stay as
// they are (the player camera's own wrap takes -180 to 180).
double TurnBetween(double difference) noexcept
{
    if (!std::isfinite(difference))
        return difference;
    // fmod keeps the sign and leaves less than one turn, so a single correction is enough: 350
    // becomes -10, -340 becomes 20, and 540 becomes 180 and stays.
    difference = std::fmod(difference, 360.0);
    if (difference > 180.0)
        difference -= 360.0;
    else if (difference < -180.0)
        difference += 360.0;
    return difference;
}

float Lerp(float from, float to, float fraction) noexcept
{
    return static_cast<float>(from + (static_cast<double>(to) - from) * fraction);
}

} // namespace

std::optional<FMatrix4> ComputePreciseCameraCorrection(const FFieldFrameBuffer& frame)
{
    if (!frame.HasFloatLookAt)
        return std::nullopt;
    const FMatrix4 console = RowVectorForm(frame.DerivedViews[0]);
    const std::optional<FMatrix4> consoleInverse = Inverse(console, MinimumDeterminant);
    if (!consoleInverse)
        return std::nullopt;
    const FMatrix4 precise = RowVectorForm(frame.FloatLookAt);
    if (!IsFinite(precise))
        return std::nullopt;

    const std::array<float, 3> reference{static_cast<float>(frame.Target[0]), static_cast<float>(frame.Target[1]),
                                         static_cast<float>(frame.Target[2])};
    const std::array<float, 3> byConsole = TransformPointRow(console, reference);
    const std::array<float, 3> byPrecise = TransformPointRow(precise, reference);
    double distanceSquared = 0.0;
    for (std::size_t i = 0; i < 3; ++i)
    {
        const double d = static_cast<double>(byConsole[i]) - byPrecise[i];
        distanceSquared += d * d;
    }
    // Written as a negated comparison so that a NaN distance is refused too. Offsets of 200 and
    // 200 on two axes give 80000 and are refused; 256 on one axis gives exactly 65536 and passes.
    if (!(distanceSquared <= MaximumReferenceDistanceSquared))
        return std::nullopt;

    const FMatrix4 correction = *consoleInverse * precise;
    // Two finite matrices can still overflow when multiplied.
    if (!IsFinite(correction))
        return std::nullopt;
    return correction;
}

std::optional<FMatrix4> BlendedPreciseCameraCorrection(const FFieldFrameBuffer& current,
                                                       const FFieldFrameBuffer* other, bool blend, float fraction)
{
    const std::optional<FMatrix4> correction = ComputePreciseCameraCorrection(current);
    // An unblended scene holds the current frame's transforms alone, so the current correction
    // fits it as it is.
    if (!correction || !blend || other == nullptr)
        return correction;
    const std::optional<FMatrix4> otherCorrection = ComputePreciseCameraCorrection(*other);
    if (!otherCorrection)
        return correction;
    const FMatrix4 blended = LerpEntries(*otherCorrection, *correction, fraction);
    if (!IsFinite(blended))
        return std::nullopt;
    return blended;
}

FPlayerCameraAngles BlendedGameCameraAngles(const FFieldFrameBuffer& current, const FFieldFrameBuffer* other,
                                            float fraction) noexcept
{
    if (other == nullptr)
        return {current.Zoom, current.Pitch, current.Yaw};
    FPlayerCameraAngles angles;
    angles.Zoom = Lerp(other->Zoom, current.Zoom, fraction);
    angles.Pitch = Lerp(other->Pitch, current.Pitch, fraction);
    // The yaw is counted back from the current one. From 350 to 10 the difference -340 becomes a
    // turn of 20, so fraction 0.25 gives 10 - 0.75 * 20 = -5, which is 355. The result is not
    // wrapped.
    const double turn = TurnBetween(static_cast<double>(current.Yaw) - other->Yaw);
    angles.Yaw = static_cast<float>(current.Yaw + (static_cast<double>(fraction) - 1.0) * turn);
    return angles;
}

std::optional<FMatrix4> ComputePlayerCameraCorrection(const IFieldPictureQuery& field,
                                                      const FFieldFrameBuffer& current,
                                                      const FFieldFrameBuffer* other, float fraction)
{
    const std::optional<FPlayerCameraAngles> player = field.GetPlayerCameraView();
    if (!player)
        return std::nullopt;
    const FPlayerCameraAngles game = BlendedGameCameraAngles(current, other, fraction);
    // The comparison is exact and ignores whole turns: -5 against 355 still goes through the
    // matrices.
    if (player->Zoom == game.Zoom && player->Pitch == game.Pitch && player->Yaw == game.Yaw)
        return std::nullopt;

    const FMatrix4 byPlayer = RowVectorForm(field.ApplyPlayerCamera(*player));
    const FMatrix4 byGame = RowVectorForm(field.ApplyPlayerCamera(game));
    if (!IsFinite(byPlayer))
        return std::nullopt;
    const std::optional<FMatrix4> gameInverse = Inverse(byGame, MinimumDeterminant);
    if (!gameInverse)
        return std::nullopt;
    const FMatrix4 correction = *gameInverse * byPlayer;
    if (!IsFinite(correction))
        return std::nullopt;
    return correction;
}

void CorrectSceneObjects(FFieldSceneFrame& scene, const FMatrix4& correction)
{
    if (scene.Objects.size() < 3 || !IsFinite(correction))
        return;
    const std::int64_t wholeRows = scene.WholeTransformRows;
    // Only full groups of three rows are visited; with seven rows the last one is left alone.
    for (std::size_t first = 0; first + 2 < scene.Objects.size(); first += 3)
    {
        FFieldObjectRow* rows = &scene.Objects[first];
        if (static_cast<std::int64_t>(first) < wholeRows)
        {
            std::array<float, 12> transform{};
            for (std::size_t r = 0; r < 3; ++r)
                for (std::size_t c = 0; c < 4; ++c)
                    transform[r * 4 + c] = rows[r][c];
            // The rows hold the translation in their fourth column, while the row-vector form
            // holds it in its fourth row. The product is therefore written back transposed, from a
            // copy taken before the rows change.
            const FMatrix4 moved = RowVectorForm(transform) * correction;
            for (std::size_t r = 0; r < 3; ++r)
                rows[r] = {moved.M[0][r], moved.M[1][r], moved.M[2][r], moved.M[3][r]};
        }
        else
        {
            // All three coordinates are read before any is written, and the first three columns
            // keep their values.
            const std::array<float, 3> moved = TransformPointRow(correction, {rows[0][3], rows[1][3], rows[2][3]});
            for (std::size_t r = 0; r < 3; ++r)
                rows[r][3] = moved[r];
        }
    }
}

} // namespace Varnoth
