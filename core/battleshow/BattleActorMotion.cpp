// The sprite actors' motion arithmetic for the byte-code: distances to the target point, landing heights,
// jumps and arcs to the target point, homing and directions between sprites.

#include "core/battleshow/BattleSpriteActors.h"

#include "core/base/ConsoleMath.h"
#include "core/battledraw/StageFloor.h"

#include <algorithm>
#include <initializer_list>

namespace Varnoth
{

namespace
{
// The target point minus the sprite's position, in whole units.
FLongVector OffsetToTarget(const FSprite& sprite) noexcept
{
    // Words holds the target in whole units, while X, Y and Z carry a 16-bit fraction, so only
    // their integer parts are subtracted.
    return {Sub32(sprite.Words[0], FixedIntegerPart(sprite.X)),
            Sub32(sprite.Words[1], FixedIntegerPart(sprite.Y)),
            Sub32(sprite.Words[2], FixedIntegerPart(sprite.Z))};
}

std::int32_t Square(std::int32_t v) noexcept
{
    return Mul32(v, v);
}

// Leaves out y, so jumps and arcs can treat travel over the ground apart from the climb or fall.
std::int32_t HorizontalLength(std::int32_t x, std::int32_t z) noexcept
{
    return SquareRootFixed(Add32(Square(x), Square(z)));
}

// The angle of (x, y); 0 without the game's table.
std::int32_t AngleOf(const FArctangentTable* table, std::int32_t y, std::int32_t x) noexcept
{
    return table != nullptr ? Atan2Fixed(y, x, *table) : 0;
}

// Points the speed magnitude along -angle: the movement direction and the x and z speeds.
void MoveAlong(FSprite& sprite, std::int32_t angle) noexcept
{
    const std::int32_t direction = Neg32(angle);
    sprite.MoveDirection = Wrap16(direction);
    // The shifts by 3, 1 and 8 add up to 12, split around the multiplication to keep the product
    // small. With Speed 65536 and a cosine of 4096, 8192 * 2048 >> 8 gives 65536 again.
    const std::int32_t eighth = ShiftRightArithmetic(sprite.Speed, 3);
    sprite.SpeedX = ShiftRightArithmetic(Mul32(eighth, ShiftRightArithmetic(CosFixed(direction), 1)), 8);
    // The sine is taken of the negated angle, so this second negation gives SpeedZ the sign of the
    // z offset.
    sprite.SpeedZ =
        ShiftRightArithmetic(Neg32(Mul32(eighth, ShiftRightArithmetic(SinFixed(direction), 1))), 8);
}

// The signed 12-bit turn from one angle to another, at most `limit` either way.
std::int32_t TurnToward(std::int32_t from, std::int32_t to, std::int32_t limit) noexcept
{
    // Sign extension picks the shorter way round the 4096-step circle: from 4000 to 100 the
    // difference -3900 becomes 196, which a limit of 64 cuts to a result of 4064.
    std::int32_t turn = SignExtend(static_cast<std::uint32_t>(Sub32(to, from)), 12);
    if (turn > limit)
        turn = limit;
    else if (turn < Neg32(limit))
        turn = Neg32(limit);
    return Add32(from, turn);
}
} // namespace

std::int32_t FBattleSpriteActors::DistanceToTarget(const FSprite& sprite) noexcept
{
    const FLongVector d = OffsetToTarget(sprite);
    return SquareRootFixed(Add32(Add32(Square(d.X), Square(d.Y)), Square(d.Z)));
}

// Looks up the floor under the target's x and z, not under the sprite. Without a floor the
// target's own y is the answer.
std::int16_t FBattleSpriteActors::LandingHeight(FSprite& sprite)
{
    const std::int16_t targetY = sprite.Words[1];
    if (Floor == nullptr)
        return targetY;
    FShortVector point{sprite.Words[0], targetY, sprite.Words[2]};
    const FFloorLocation location = Floor->Locate(point, sprite.FloorHint, 4);
    std::int32_t triangle = location.Triangle;
    // The lookup from the sprite's hint can fail to answer or give a negative triangle; the search
    // by point alone then supplies one.
    if (!location.Answered || triangle < 0)
        triangle = Floor->FindTriangle(point);
    Floor->PlaceOnTriangle(point, triangle);
    // y grows downward: the higher of the two.
    return std::min(targetY, point.Y);
}

void FBattleSpriteActors::StartJumpToTarget(FSprite& sprite)
{
    // Dropping the fractions, towards negative infinity, makes the start position agree with the
    // whole-unit offsets and the drop computed below.
    for (std::int32_t* coordinate : {&sprite.X, &sprite.Y, &sprite.Z})
        *coordinate = static_cast<std::int32_t>(static_cast<std::uint32_t>(*coordinate) & 0xFFFF0000u);
    // The launch SpeedY and Gravity fix the flight time. An upward speed is negative, so ticks is
    // too: -524288 with gravity 32768 gives -32, a flight of 32 ticks.
    const std::int32_t ticks = ConsoleDivide(Mul32(2, sprite.SpeedY), sprite.Gravity);
    const FLongVector offset = OffsetToTarget(sprite);
    const std::int32_t angle = AngleOf(ArctangentTable, offset.Z, offset.X);
    const std::int32_t distance = HorizontalLength(offset.X, offset.Z);
    if (ticks != 0)
    {
        // Spreads the ground distance over the flight: 64 units in 32 ticks is 131072, two units a
        // tick.
        sprite.Speed = ConsoleDivide(Mul32(distance, 65536), Neg32(ticks));
        const std::int32_t drop = Sub32(Mul32(LandingHeight(sprite), 65536), sprite.Y);
        // Adds the height difference per tick, so a landing 16 units lower over 32 ticks adds
        // 32768.
        sprite.SpeedY = Add32(sprite.SpeedY, ConsoleDivide(drop, Neg32(ticks)));
    }
    else
    {
        sprite.Speed = 0;
        LandingHeight(sprite);
    }
    // Must follow the choice of Speed, which MoveAlong splits into x and z.
    MoveAlong(sprite, angle);
    Engine->ApplyVerticalMotion(sprite);
}

// The reverse of StartJumpToTarget: Speed is given and the vertical speed is worked out from it.
void FBattleSpriteActors::StartArcToTarget(FSprite& sprite)
{
    const std::int32_t height = LandingHeight(sprite);
    const FLongVector offset = OffsetToTarget(sprite);
    const std::int32_t angle = AngleOf(ArctangentTable, offset.Z, offset.X);
    const std::int32_t distance = HorizontalLength(offset.X, offset.Z);
    const std::int32_t speed = sprite.Speed;
    // The speed over 2,048 is taken unsigned: below 2,048 it divides by zero.
    const std::int32_t steps =
        static_cast<std::int32_t>(ShiftRightLogical(static_cast<std::uint32_t>(speed), 11));
    // This is minus half of gravity times flight time. Distance 64, gravity 32768 and speed 131072
    // give steps 64 and a rise of -524288.
    const std::int32_t rise = ConsoleDivide(Mul32(Mul32(distance, sprite.Gravity), -16), steps);
    const std::int32_t drop =
        ConsoleDivide(Mul32(speed, ConsoleDivide(Sub32(Mul32(height, 65536), sprite.Y), 65536)), distance);
    sprite.SpeedY = Add32(rise, drop);
    MoveAlong(sprite, angle);
}

// Turns the velocity towards the target by at most 4 * n angle steps in yaw and in pitch, keeping
// its length apart from rounding. Speed and MoveDirection stay as they were.
void FBattleSpriteActors::AimAtTarget(FSprite& sprite, std::int32_t n)
{
    const FLongVector offset = OffsetToTarget(sprite);
    const std::int32_t wantedYaw = AngleOf(ArctangentTable, offset.Z, offset.X);
    const std::int32_t wantedPitch = AngleOf(ArctangentTable, offset.Y, HorizontalLength(offset.X, offset.Z));
    // Scaling down by 128 keeps the sum of squares small; the results are multiplied by 128 again
    // at the end.
    const std::int32_t vx = ConsoleDivide(sprite.SpeedX, 128);
    const std::int32_t vy = ConsoleDivide(sprite.SpeedY, 128);
    const std::int32_t vz = ConsoleDivide(sprite.SpeedZ, 128);
    const std::int32_t length = SquareRootFixed(Add32(Add32(Square(vx), Square(vy)), Square(vz)));
    const std::int32_t limit = Mul32(4, n);
    const std::int32_t yaw = TurnToward(AngleOf(ArctangentTable, vz, vx), wantedYaw, limit);
    const std::int32_t pitch =
        TurnToward(AngleOf(ArctangentTable, vy, HorizontalLength(vx, vz)), wantedPitch, limit);
    // The rotation is applied to a vector of the full length along x, which yields the new
    // velocity.
    const FFixedTransform rotation = MakeRotationMatrixXyz({0, Wrap16(Neg32(yaw)), Wrap16(pitch)});
    const FLongVector speed = ApplyMatrixToLongVector(rotation, {length, 0, 0});
    sprite.SpeedX = Mul32(speed.X, 128);
    sprite.SpeedY = Mul32(speed.Y, 128);
    sprite.SpeedZ = Mul32(speed.Z, 128);
}

std::int32_t FBattleSpriteActors::DirectionTo(const FSprite& a, const FSprite& b) const
{
    const std::int32_t dz = Sub32(FixedIntegerPart(a.Z), FixedIntegerPart(b.Z));
    const std::int32_t dx = Sub32(FixedIntegerPart(a.X), FixedIntegerPart(b.X));
    // The angle runs from b to a, is negated as in MoveAlong and masked to 0 to 4095: 1024 becomes
    // 3072.
    return Neg32(AngleOf(ArctangentTable, dz, dx)) & 0xFFF;
}

} // namespace Varnoth
