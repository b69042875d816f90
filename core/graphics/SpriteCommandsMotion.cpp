// Motion commands: speeds and gravity in the sprite's motion unit, turns, moves along the axes, random
// steps and swerves, repeated steps and placed positions.

#include "core/graphics/SpriteCommands.h"
#include "core/graphics/SpriteEngineDetail.h"

namespace Varnoth::SpriteCommands
{
namespace
{

using namespace SpriteDetail;

// The computed speed of an operand: MotionUnit x 16E x o0s / 4096, towards zero.
std::int32_t OperandSpeed(const FContext& c)
{
    // All factors are multiplied before the one division, so small operands are not lost early.
    // With a unit of 256, E = 1 and an operand of 3, 256 * 16 * 3 / 4096 gives 3.
    const std::int32_t factor = Mul32(16, StepFactor(c.Engine));
    return ConsoleDivide(Mul32(Mul32(c.Sprite.MotionUnit, factor), c.O0s()), 4096);
}

bool UsesSavedValues(const FSprite& sprite)
{
    // For such sprites 0xA1 and 0xA3 prefer a non-zero saved value to their operand, and 0xA6 does
    // nothing.
    return (sprite.StepFlags & SpriteStepFlags::NoHost) != 0;
}

// (Random() & 0xFF) x o0 >> 8: a random amount up to the operand.
std::int32_t RandomShare(FContext& c)
{
    // A number is drawn even when the operand is 0. The share stays below a non-zero operand: 16
    // gives 0 to 15.
    const std::int32_t r = c.Engine.Random() & 0xFF;
    return (r * c.Operands.O0) >> 8;
}

EFlow StopMoving(FContext& c) // 0x8A
{
    // SpeedY is left alone, so a rise or fall goes on.
    c.Sprite.SpeedX = c.Sprite.SpeedZ = c.Sprite.Speed = 0;
    return EFlow::Advance;
}

EFlow FaceLink(FContext& c) // 0x8C
{
    FSprite& s = c.Sprite;
    const FSprite* link = s.Link.Get();
    if (link == nullptr || c.Engine.ArctangentTable == nullptr)
        return c.Unsupported();
    const std::int32_t dz = Sub32(Whole(link->Z), Whole(s.Z));
    const std::int32_t dx = Sub32(Whole(link->X), Whole(s.X));
    // The angle is negated because z runs against it, as in 0xC0, which subtracts the sine from Z.
    // The mask also brings negative angles into 0 to 4095: -1024 becomes 3072.
    const std::int32_t angle = Neg32(Atan2Fixed(dz, dx, *c.Engine.ArctangentTable)) & 0xFFF;
    c.Engine.SetMoveDirection(s, angle);
    c.Engine.SetFacing(s, angle);
    return EFlow::Advance;
}

EFlow SetSpeed(FContext& c) // 0xA0
{
    // Gives the speed eight fraction bits. UpdateVelocity has to come after the new Speed is
    // stored, as in 0xA5 and 0xA8.
    c.Sprite.Speed = ShiftLeft32(OperandSpeed(c), 8);
    c.Engine.UpdateVelocity(c.Sprite);
    return EFlow::Advance;
}

EFlow SetRiseSpeed(FContext& c) // 0xA1
{
    FSprite& s = c.Sprite;
    // A saved speed of 0 counts as none. A saved one replaces the already shifted operand speed,
    // so it must carry the same eight fraction bits; the divisor still applies to it.
    const std::int32_t value =
        UsesSavedValues(s) && s.SavedSpeed != 0 ? s.SavedSpeed : ShiftLeft32(OperandSpeed(c), 8);
    const std::int32_t divisor = s.Divisor();
    if (divisor == 0)
        return c.Unsupported();
    // A divisor of 256 leaves the value unchanged. At 512 the speed is halved, while WaitTicks,
    // which multiplies by the divisor, doubles its waits.
    s.SpeedY = ConsoleDivide(ShiftLeft32(value, 8), divisor);
    return EFlow::Advance;
}

EFlow SetGravity(FContext& c) // 0xA3
{
    FSprite& s = c.Sprite;
    // The saved gravity is taken as it is, before the divisor is even looked at.
    if (UsesSavedValues(s) && s.SavedGravity != 0)
    {
        s.Gravity = s.SavedGravity;
        return EFlow::Advance;
    }
    const std::int32_t divisor = s.Divisor();
    if (divisor == 0)
        return c.Unsupported();
    // (65,536 / d)^2 wraps at 32 bits as on the console (0 at divisor 1).
    const std::int32_t e = StepFactor(c.Engine);
    const std::int32_t a = ConsoleDivide(Mul32(Mul32(s.MotionUnit, c.O0s()), 64), 4096);
    // Gravity falls with the square of the divisor, where speeds fall with the divisor itself. At
    // 256, l and b are both 256; at 512, l is 128 and b is 64, a quarter of the gravity.
    const std::int32_t l = 65536 / divisor;
    const std::int32_t b = ConsoleDivide(Mul32(l, l), 256);
    // E enters twice here, against once in OperandSpeed, again because this is an acceleration.
    s.Gravity = Mul32(Mul32(ConsoleDivide(Mul32(Mul32(a, b), 32), 256), e), e);
    return EFlow::Advance;
}

EFlow AddSpeed(FContext& c) // 0xA5
{
    c.Sprite.Speed = Add32(c.Sprite.Speed, ShiftLeft32(OperandSpeed(c), 8));
    c.Engine.UpdateVelocity(c.Sprite);
    return EFlow::Advance;
}

EFlow AddRiseSpeed(FContext& c) // 0xA6
{
    FSprite& s = c.Sprite;
    // Skipped even when SavedSpeed is 0, unlike in 0xA1, which then falls back to its operand.
    if (UsesSavedValues(s))
        return EFlow::Advance;
    const std::int32_t divisor = s.Divisor();
    if (divisor == 0)
        return c.Unsupported();
    // The shift by 16 joins the two shifts by 8 that 0xA1 makes, so the sum is in SpeedY's own
    // unit.
    s.SpeedY = Add32(s.SpeedY, ConsoleDivide(ShiftLeft32(OperandSpeed(c), 16), divisor));
    return EFlow::Advance;
}

EFlow Turn(FContext& c) // 0xA8
{
    // One operand step is 16 angle units, so 64 turns by 1024, a quarter of 4096.
    c.Sprite.MoveDirection = Wrap16(c.Sprite.MoveDirection + 16 * c.O0s());
    c.Engine.UpdateVelocity(c.Sprite);
    return EFlow::Advance;
}

EFlow MoveAlongAxis(FContext& c) // 0xA9, 0xAA, 0xAB: x, y, z
{
    FSprite& s = c.Sprite;
    // The operand is scaled first and sized second; a SizeFactor of 0 means no sizing, not a size
    // of nothing.
    std::int32_t v = ScaleBy(s.Scale, c.O0s());
    if (s.SizeFactor != 0)
        v = SizeBy(v, s.SizeFactor);
    // Positions carry 16 fraction bits, so this turns whole units into position units.
    std::int32_t delta = Mul32(v, 65536);
    if (c.Code == 0xA9)
    {
        // Mirroring reverses x only; y and z moves ignore the facing.
        if (s.FacingMirrored())
            delta = Neg32(delta);
        s.X = Add32(s.X, delta);
    }
    else if (c.Code == 0xAA)
        s.Y = Add32(s.Y, delta);
    else
        s.Z = Add32(s.Z, delta);
    return EFlow::Advance;
}

EFlow RandomTurn(FContext& c) // 0xAC
{
    const std::int32_t share = RandomShare(c);
    // Taking off half the operand centres the turn around 0: an operand of 32 gives shares of 0 to
    // 31, then -16 to 15, then turns of -256 to 240.
    const std::int32_t turn = 16 * (share - (c.Operands.O0 >> 1));
    c.Engine.SetMoveDirection(c.Sprite, c.Sprite.MoveDirection + turn);
    return EFlow::Advance;
}

EFlow SetBounce(FContext& c) // 0xAD
{
    c.Sprite.SetBounce(c.Operands.O0);
    return EFlow::Advance;
}

EFlow RandomStepOnGround(FContext& c) // 0xC0
{
    FSprite& s = c.Sprite;
    // The length is drawn before the angle; swapping the two draws would change the step for the
    // same random sequence.
    const std::int32_t m = ScaleBy(RandomShare(c), s.Scale);
    const std::int32_t r = c.Engine.Random();
    std::int32_t cosine = CosFixed(r);
    std::int32_t sine = SinFixed(r);
    if (s.SizeFactor != 0)
    {
        cosine = SizeBy(cosine, s.SizeFactor);
        sine = SizeBy(sine, s.SizeFactor);
    }
    // The factor 16 lifts 12 fraction bits to the position's 16: a cosine of 4096 with m = 5 gives
    // 327,680, five whole units.
    s.X = Add32(s.X, Mul32(Mul32(cosine, m), 16));
    s.Z = Sub32(s.Z, Mul32(Mul32(sine, m), 16));
    return EFlow::Advance;
}

EFlow RandomStepInSpace(FContext& c) // 0xC1: a step of random length in a random direction
{
    FSprite& s = c.Sprite;
    std::int32_t m = ScaleBy(RandomShare(c), s.Scale);
    if (s.SizeFactor != 0)
        m = SizeBy(m, s.SizeFactor);
    // One draw a statement: the x angle, then the y angle.
    const std::int32_t angleX = c.Engine.Random();
    const std::int32_t angleY = c.Engine.Random();
    FFixedTransform t = MakeRotationMatrixXyz(FShortVector{Wrap16(angleX), Wrap16(angleY), 0});
    // Only whole coordinates go through the matrix, so the step drops the fractions of all three
    // positions, where 0xC0 keeps them for X and Z.
    t.Translation = FLongVector{Whole(s.X), Whole(s.Y), Whole(s.Z)};
    const FShortVector p = RotateTranslateShort(t, FShortVector{Wrap16(m), 0, 0});
    s.X = ShiftLeft32(p.X, 16);
    s.Y = ShiftLeft32(p.Y, 16);
    s.Z = ShiftLeft32(p.Z, 16);
    return EFlow::Advance;
}

EFlow RandomSwerve(FContext& c) // 0xC4
{
    FSprite& s = c.Sprite;
    const std::int32_t angle = 16 * (RandomShare(c) - (c.Operands.O0 >> 1));
    // A rotation about z mixes SpeedX with SpeedY and leaves SpeedZ as it was. Speed and
    // MoveDirection are not changed to match.
    const FFixedTransform r = MakeRotationMatrixXyz(FShortVector{0, 0, Wrap16(angle)});
    const FLongVector speeds = ApplyMatrixToLongVector(r, FLongVector{s.SpeedX, s.SpeedY, s.SpeedZ});
    s.SpeedX = speeds.X;
    s.SpeedY = speeds.Y;
    s.SpeedZ = speeds.Z;
    return EFlow::Advance;
}

EFlow RepeatSteps(FContext& c) // 0xC5: o0 / E steps of motion at once
{
    // A larger E means fewer repeats: an operand of 8 gives four at E = 2, and an operand below E
    // gives none.
    const std::int32_t repeats = ConsoleDivide(c.Operands.O0, StepFactor(c.Engine));
    // The handle is tested before each step, so the loop ends once the sprite is gone; the
    // reference in c could not tell.
    const FSpriteHandle self = &c.Sprite;
    for (std::int32_t i = 0; i < repeats && self; ++i)
        c.Engine.ApplyVelocity(c.Sprite);
    return EFlow::Advance;
}

EFlow PlaceX(FContext& c) // 0xED
{
    // An absolute position: no scale, size or mirroring applies, and the fraction becomes 0. 0xEF
    // does the same for z.
    c.Sprite.X = ShiftLeft32(c.S16(), 16);
    return EFlow::Advance;
}

EFlow PlaceAboveFloor(FContext& c) // 0xEE
{
    FSprite& s = c.Sprite;
    // Y grows downwards, so a negative operand places the sprite above its floor: at scale-neutral
    // values, a floor of 100 and -20 give 80. SizeFactor is not applied here, unlike in 0xAA.
    s.Y = ShiftLeft32(Add32(s.Floor, ScaleBy(c.S16(), s.Scale)), 16);
    return EFlow::Advance;
}

EFlow PlaceZ(FContext& c) // 0xEF
{
    c.Sprite.Z = ShiftLeft32(c.S16(), 16);
    return EFlow::Advance;
}

} // namespace

void AddMotionCommands(FTable& table)
{
    Slot(table, 0x8A) = &StopMoving;
    Slot(table, 0x8C) = &FaceLink;
    Slot(table, 0xA0) = &SetSpeed;
    Slot(table, 0xA1) = &SetRiseSpeed;
    Slot(table, 0xA3) = &SetGravity;
    Slot(table, 0xA5) = &AddSpeed;
    Slot(table, 0xA6) = &AddRiseSpeed;
    Slot(table, 0xA8) = &Turn;
    // The three axis codes share one handler that tells them apart by c.Code; whatever is neither
    // 0xA9 nor 0xAA moves z.
    Slot(table, 0xA9) = &MoveAlongAxis;
    Slot(table, 0xAA) = &MoveAlongAxis;
    Slot(table, 0xAB) = &MoveAlongAxis;
    Slot(table, 0xAC) = &RandomTurn;
    Slot(table, 0xAD) = &SetBounce;
    Slot(table, 0xC0) = &RandomStepOnGround;
    Slot(table, 0xC1) = &RandomStepInSpace;
    Slot(table, 0xC4) = &RandomSwerve;
    Slot(table, 0xC5) = &RepeatSteps;
    Slot(table, 0xED) = &PlaceX;
    Slot(table, 0xEE) = &PlaceAboveFloor;
    Slot(table, 0xEF) = &PlaceZ;
}

} // namespace Varnoth::SpriteCommands
