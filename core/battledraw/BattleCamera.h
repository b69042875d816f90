#pragma once

// The battle camera: it frames the combatants the rules name (the eye placed back along the framing's tilt
// far enough that every framed combatant fits the screen), eases its eye and target toward their goals
// each frame, and builds the view transform the frame is drawn with. A battle event may hold it (the lock
// byte), and the sprite actors' camera sprites may drive its 16.16 points.

#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

// What the sprite actors tell the camera about one combatant slot.
struct FActorSnapshot
{
    std::uint8_t Present = 0;
    std::uint8_t Skip = 0;
    std::uint8_t HasHeight = 0;
    FLongVector Position;  // 16.16
    std::int16_t Size = 0; // the framing takes it as the combatant's height

    friend constexpr bool operator==(const FActorSnapshot&, const FActorSnapshot&) = default;
};

inline constexpr std::size_t ActorSnapshotCount = 11; // slots 0-2 the party, 3-10 the enemies
using FActorSnapshots = std::array<FActorSnapshot, ActorSnapshotCount>;

// The sprite actors' side of the camera: the camera asks them to let go of their camera sprites whenever
// it takes a framing of its own.
class ICameraSpriteListener
{
  public:
    virtual ~ICameraSpriteListener() = default;
    virtual void ReleaseCameraSprites() = 0;
};

namespace BattleCameraMode
{
inline constexpr std::int32_t Idle = 0;
inline constexpr std::int32_t Framing = 1;    // frame the kept mask every frame
inline constexpr std::int32_t FixedGoals = 2; // the goals come from the 16.16 points
inline constexpr std::int32_t Frozen = 4;
} // namespace BattleCameraMode

namespace BattleCameraMotion
{
inline constexpr std::int32_t Ease = 1;
inline constexpr std::int32_t Still = 5;
} // namespace BattleCameraMotion

class FBattleCamera
{
  public:
    FShortVector Eye;
    FShortVector Target;
    FShortVector EyeGoal;
    FShortVector TargetGoal;
    std::int32_t Mode = BattleCameraMode::Idle;
    std::int32_t Motion = BattleCameraMotion::Ease;
    std::int32_t EaseFactor = 512; // 4,096 = 1.0
    std::int32_t Mask = -1;        // bit N = slot N
    std::int32_t AutoFlag = 1;     // the mode taken again when the last camera sprite is released
    std::int16_t Pitch = 0;        // the framing's tilt (4,096 a turn)
    std::uint8_t SkipHeights = 0;
    std::uint8_t Lock = 0; // a battle event holds the camera
    std::int32_t Distance = 0;
    std::uint16_t LastDistance = 0;
    std::int32_t FullDistance = 0;
    std::int16_t PitchAngle = 0;
    std::int16_t YawAngle = 0;
    FLongVector EyePoint;    // 16.16, read in mode 2
    FLongVector TargetPoint; // 16.16, read in mode 2
    FFixedTransform View;
    ICameraSpriteListener* Listener = nullptr; // not owned

    // Ease factor 512, mask -1, motion 1, mode 0; the camera sprites are released.
    void Reset();
    // Unless locked, frames the mask from now on (motion 1, mode 1, the camera sprites released, the
    // framing computed). Returns the distance's low 16 bits, which it also keeps as the last distance.
    std::uint16_t Focus(std::int32_t mask, const FActorSnapshots& snapshots, const FGeometryState& geometry);
    // Unless locked, frames the kept mask again from the next step.
    void ResumeFraming();
    void SetMode(std::int32_t mode);
    // Unless locked: mode 4, motion 5.
    void Freeze();
    // Keeps the mask and sets the goals so that the mask's present, unskipped combatants fit the screen;
    // without one the goals and the distance stay.
    void ComputeFraming(std::int32_t mask, const FActorSnapshots& snapshots, const FGeometryState& geometry);
    // One frame: the goals of the mode, the easing, and the measured distance and angles.
    void Step(const FActorSnapshots& snapshots, const FGeometryState& geometry,
              const FArctangentTable& table);
    // The view from the eye toward the target, its translation moved by the offset (the screen shake).
    void BuildView(const FShortVector& offset);

  private:
    // The listener's camera sprites let go (nothing without a listener).
    void ReleaseSprites();
};

// The eye-to-target distance a framing chooses from the root of its largest screen spread (in quarter
// pixels from the screen centre): twice the projection distance while the spread stays inside 120,
// otherwise that distance scaled by root / 120 (in 2.14, wrapping in 32 bits).
std::int32_t FramingDistance(std::int32_t root, std::uint16_t projectionDistance) noexcept;

// The view transform of an eye looking at a target with the given up direction: rotation rows right, up
// and forward (each normalised to 4,096), translation -(rotation x eye).
FFixedTransform LookAtTransform(const FShortVector& eye, const FShortVector& target,
                                const FShortVector& up) noexcept;
// Moves each axis by ((goal - point) x factor) >> 12, clamped to 16 bits; when every step is 0 the point
// takes the goal. The shift rounds toward minus infinity, so a small shortfall above the goal still steps
// down by 1 where the same shortfall below it snaps.
void EaseTowards(FShortVector& point, const FShortVector& goal, std::int32_t factor) noexcept;

} // namespace Varnoth
