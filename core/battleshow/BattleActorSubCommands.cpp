// The battle sprite byte-code's sub-commands 1 to 107 (commands 0xC3, 0xE8, 0xEC and 0xF9): they steer the
// sprite (speeds, aims, placements), change how it is drawn, start the actors' tasks, frame the battle
// camera and hand requests to the show, the battle objects and the battle's sound set. A sub-command that
// lacks what it needs faults with 0xC300 + its number.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battleshow/BattleSpriteActors.h"
#include "core/battleshow/NumberPopups.h"
#include "core/battleshow/ScreenFade.h"

#include <climits>

namespace Varnoth
{

namespace
{

// Carries out one numbered sub-command for one sprite per call. RunSubCommand packs the actors,
// the sprite, the number and the operands into an FSub, then a switch either changes state
// directly or calls a small handler. Handlers that need more than the two operand bytes read the
// sprite's sequence data through FSubCommandData. Some sub-commands depend on state left by
// others: 46 stores the point that 28 and 35 aim at, 18 saves the fog that 20 restores, and 70
// clears the counter that 80 waits on. Waiting works by moving the program position back, so the
// same command runs again.
constexpr std::uint32_t TransformChanged = SpriteFlags::TransformChanged;
constexpr std::uint8_t LinePrimitiveCode = 64;
// These bits sit in AnimFlags, while FlipBits below sit in Flags; ClearMirror has to clear both
// words to undo a mirroring.
constexpr std::uint32_t MirrorBits = SpriteAnimFlags::FacingMirrored | SpriteAnimFlags::FrameMirrored;
constexpr std::uint32_t FlipBits = SpriteFlags::MirrorX | SpriteFlags::FlipY;
// Added to a combatant's kind to form the effect number of its cry: kind 3 gives effect 85.
constexpr std::int32_t CryBase = 82;
// Draw flags without a name in the engine: 22's, drawn at its linked sprite's depth (59, 60), and 67's.
constexpr std::uint32_t DrawFlag22 = 1u << 25;
constexpr std::uint32_t DrawAtLinkedDepth = 1u << 29;
constexpr std::uint32_t DrawFlag67 = 1u << 31;
constexpr std::uint32_t WatchedBit = 1u << 5;          // control word bit 5
constexpr std::uint32_t SecondFileBit = 1u << 31;      // control word bit 31 (104)
constexpr std::uint32_t DistanceScaleBits = 0x300;     // mode word bits 8-9 set by 99 and 100
constexpr std::uint32_t DistanceScaleCleared = 0x1C00; // and bits 10-12 cleared

// The bytes a sub-command reads at D = P + the signed 16-bit value op0 + 256 x op1 of the sprite's sequence
// data; bytes outside the data (before it or past its end) read 0.
class FSubCommandData
{
  public:
    // op0 is the low byte and op1 the high byte, so position 100 with op0 0xFE and op1 0xFF gives
    // the offset -2 and the base 98. The base is kept in 64 bits so that one before the data stays
    // negative and is caught by the readers. Without a file the span is empty and the readers
    // return 0.
    FSubCommandData(const FSpriteFile* file, const FActorOperands& operands)
        : Bytes(file != nullptr ? FByteSpan(file->Bytes) : FByteSpan()),
          Base(std::int64_t{operands.Position} +
               static_cast<std::int16_t>(operands.O0 | (std::uint32_t{operands.O1} << 8)))
    {
    }

    FByteSpan Span() const noexcept { return Bytes; }
    // No range check here: a negative base comes out as a very large number, so whoever takes the
    // position has to check it against the span.
    std::uint32_t Position() const noexcept { return static_cast<std::uint32_t>(Base); }
    std::uint8_t U8(std::int64_t offset) const noexcept
    {
        // The sign is tested first, as the cast to unsigned would otherwise turn a negative
        // position into a huge one.
        const std::int64_t at = Base + offset;
        return at >= 0 && static_cast<std::uint64_t>(at) < Bytes.size() ? Bytes[static_cast<std::size_t>(at)]
                                                                        : std::uint8_t{0};
    }
    std::int32_t I8(std::int64_t offset) const noexcept { return static_cast<std::int8_t>(U8(offset)); }
    std::int16_t I16(std::int64_t offset) const noexcept
    {
        const std::int64_t at = Base + offset;
        // Only the lower bound is tested here; the end of the data is left to ReadScriptU16.
        return at >= 0 ? static_cast<std::int16_t>(ReadScriptU16(Bytes, static_cast<std::uint64_t>(at)))
                       : std::int16_t{0};
    }
    FShortVector Words() const noexcept { return {I16(0), I16(2), I16(4)}; }

  private:
    FByteSpan Bytes;
    std::int64_t Base;
};

// One sub-command on one sprite.
struct FSub
{
    // The members are references, so an FSub must not outlive the RunSubCommand call that built
    // it.
    FBattleSpriteActors& Actors;
    FSprite& Sprite;
    std::uint32_t Number;
    const FActorOperands& Operands;

    FSpriteEngine& Engine() const { return *Actors.Engine; }
    // Only reports, for example 0xC31B for sub-command 27; the handler itself has to return
    // afterwards.
    void Fault() const { Actors.ReportFault(ActorFault::SubCommandFault + Number); }
    // The byte 200 reads as -56.
    std::int32_t O0s() const noexcept { return static_cast<std::int8_t>(Operands.O0); }
    // op0 (signed) in the sprite's world scale: trunc(op0 x scale / 256).
    std::int32_t K() const noexcept { return ConsoleDivide(Mul32(O0s(), Sprite.MotionUnit), 256); }
    // The data, or none with the fault when the command gave no position.
    std::optional<FSubCommandData> Data() const
    {
        // Callers must test the result and stop when it is empty; the fault has been reported by
        // then, so they report none of their own.
        if (Operands.HasPosition == 0)
        {
            Fault();
            return std::nullopt;
        }
        return FSubCommandData(Sprite.ProgramFile, Operands);
    }
    // Angles count 4,096 to a full turn. Without the table the angle is 0 and no fault is raised,
    // so the aiming sub-commands still run but point along the axis.
    std::int32_t Angle(std::int32_t y, std::int32_t x) const noexcept
    {
        return Actors.ArctangentTable != nullptr ? Atan2Fixed(y, x, *Actors.ArctangentTable) : 0;
    }
};

// 1 shifted by the sprite's actor slot; 1 when there is no sprite.
std::int32_t SlotBit(const FSprite* sprite) noexcept
{
    // Slot 3 gives 8. The value for a missing sprite equals the bit of slot 0, so a caller that
    // must tell the two apart has to test the pointer first, as SpecialModel does.
    return sprite != nullptr ? 1 << FBattleSpriteActors::ActorSlotOf(*sprite) : 1;
}

std::int32_t SumOfSquares(std::int32_t a, std::int32_t b, std::int32_t c = 0) noexcept
{
    // Summed in 32 bits, unlike NearGoal, which takes 64 because its points may lie far apart.
    return Add32(Add32(Mul32(a, a), Mul32(b, b)), Mul32(c, c));
}

// The sound number of an effect of a sound set; none for a negative set.
std::optional<std::int32_t> SoundNumber(std::int32_t set, std::int32_t effect) noexcept
{
    // Set 0 is a valid set; only negative numbers stand for none.
    if (set < 0)
        return std::nullopt;
    // The set fills the upper half: set 3 with effect 5 gives 0x30005.
    return Add32(ShiftLeft32(set, 16), effect);
}

// --- Tasks -------------------------------------------------------------------------------------------------

void MarkPoseAndStartTrail(FSub& c) // 1
{
    FSprite& s = c.Sprite;
    // Marking comes before StartTrail because AnchorPointsOf answers nothing while AnchorsPresent
    // is 0. The anchors are zeroed with it, so a trail that reads them before a pose fills them
    // sees zeros and not old values. Sprites with a model are left alone.
    if (s.HasRotation != 0 && s.AnchorsPresent == 0 && s.Model == nullptr)
    {
        s.AnchorsPresent = 1;
        s.Anchors = {};
    }
    c.Actors.StartTrail(s, c.Operands.O0);
}

// 5 and 30 (line styles) and 44 (drawn as its actor's model): the leader's draw style.
void SetLeaderDrawStyle(FSub& c, std::uint8_t style)
{
    // Without a leader nothing happens and no fault is raised; the guard is asked only when there
    // is one.
    FSprite* leader = c.Sprite.Leader.Get();
    if (leader != nullptr && c.Engine().GuardTaskAccess(c.Sprite, c.Number))
        leader->DrawStyle = style;
}

// The sprite's own frame word and primitive code are set even when it has no leader or the guard
// refuses; only the leader's draw style depends on those.
void LineStyle(FSub& c, std::uint8_t style) // 5 a streak along its speed, 30 a line to its linked sprite
{
    c.Sprite.FrameWord = 1;
    SetLeaderDrawStyle(c, style);
    c.Sprite.PrimitiveCode = LinePrimitiveCode;
}

void ReleaseOwnGroup(FSub& c) // 26
{
    // The release is the last thing done with the sprite: nothing in this path reads it
    // afterwards.
    if (c.Engine().GuardTaskAccess(c.Sprite, c.Number))
        c.Engine().ReleaseGroup(c.Sprite);
}

void ScreenBreak(FSub& c) // 24
{
    // Copies the 320 x 224 picture at the origin of video memory aside before the effect task
    // starts. The copy is made even when StartScreenEffect finds no seed or arctangent table and
    // starts nothing.
    c.Actors.Services->CopyVramArea(FVramRect{0, 0, 320, 224}, 704, 256);
    c.Actors.StartScreenEffect();
}

// --- Motion and speeds -------------------------------------------------------------------------------------

void TurnAround(FSub& c) // 9
{
    FSprite& s = c.Sprite;
    // 2,048 is half a turn, so direction 512 becomes 2,560. The three speeds are negated along
    // with it so that direction and motion keep agreeing; the facing is not touched.
    s.MoveDirection = Add16(s.MoveDirection, 2048);
    s.SpeedX = Neg32(s.SpeedX);
    s.SpeedY = Neg32(s.SpeedY);
    s.SpeedZ = Neg32(s.SpeedZ);
}

void RotateSpeed(FSub& c) // 13
{
    FSprite& s = c.Sprite;
    // One unit of op0 is 1/256 of a turn: 64 gives 1,024, a quarter turn. The rotation is about
    // the z axis, so it mixes the x and y speeds and leaves the z speed to itself.
    const FFixedTransform m = MakeRotationMatrixXyz(FShortVector{0, 0, Mul16(c.O0s(), 16)});
    const FLongVector v = ApplyMatrixToLongVector(m, FLongVector{s.SpeedX, s.SpeedY, s.SpeedZ});
    s.SpeedX = v.X;
    s.SpeedY = v.Y;
    s.SpeedZ = v.Z;
}

void ScaleSpeeds(FSub& c) // 23: each speed x op0 / 64
{
    // The factor is in 256ths: op0 64 gives 256 and keeps the speed, 32 halves it and -64 reverses
    // it.
    const std::int32_t factor = Mul32(c.O0s(), 4);
    for (std::int32_t* speed : {&c.Sprite.SpeedX, &c.Sprite.SpeedY, &c.Sprite.SpeedZ})
        *speed = ConsoleDivide(Mul32(factor, *speed), 256);
}

void CopyLinkedSpeeds(FSub& c) // 27
{
    // Copies the speeds as they are at this moment; later changes to the linked sprite do not
    // follow, and gravity and direction are not copied.
    const FSprite* linked = c.Sprite.Parent.Get();
    if (linked == nullptr)
    {
        c.Fault();
        return;
    }
    c.Sprite.SpeedX = linked->SpeedX;
    c.Sprite.SpeedY = linked->SpeedY;
    c.Sprite.SpeedZ = linked->SpeedZ;
}

void AimSpeedAtTargetPoint(FSub& c) // 28
{
    FSprite& s = c.Sprite;
    // The target point holds whole units and the position is 16.16, so only the position's integer
    // part takes part: a target of 100 and an X of 0x00280000 (40) give 60.
    const std::int32_t dx = Sub32(s.Words[0], FixedIntegerPart(s.X));
    const std::int32_t dy = Sub32(s.Words[1], FixedIntegerPart(s.Y));
    const std::int32_t dz = Sub32(s.Words[2], FixedIntegerPart(s.Z));
    // Splits the aim into a heading in the x-z plane and a tilt: d is the horizontal distance, and
    // the tilt is the angle of dy over d. A vector of length Speed along x is then turned by both.
    const std::int32_t d = SquareRootFixed(SumOfSquares(dx, dz));
    const std::int32_t direction = Neg32(c.Angle(dz, dx));
    const FFixedTransform m =
        MakeRotationMatrixXyz(FShortVector{0, Wrap16(direction), Wrap16(c.Angle(dy, d))});
    // Speed is divided by 128 for the rotation and multiplied back after it, which drops its low 7
    // bits: 1,000 becomes 7 and comes back as 896.
    const FLongVector v = ApplyMatrixToLongVector(m, FLongVector{ConsoleDivide(s.Speed, 128), 0, 0});
    s.SpeedX = Mul32(v.X, 128);
    s.SpeedY = Mul32(v.Y, 128);
    s.SpeedZ = Mul32(v.Z, 128);
}

void FaceTargetPoint(FSub& c) // 35
{
    FSprite& s = c.Sprite;
    const std::int32_t dx = Sub32(s.Words[0], FixedIntegerPart(s.X));
    const std::int32_t dz = Sub32(s.Words[2], FixedIntegerPart(s.Z));
    // The mask brings the angle into 0 to 4,095, so -100 becomes 3,996. The height in Words[1] is
    // ignored, as only the heading matters here.
    const std::int32_t direction = Neg32(c.Angle(dz, dx)) & 0xFFF;
    c.Engine().SetMoveDirection(s, direction);
    c.Engine().SetFacing(s, direction);
}

void SetGravity(FSub& c) // 52
{
    // The result is unit x 32 x (t + 1) squared, so the gravity grows with the square of the steps
    // taken at once. With op0 16 and a motion unit of 4,096 the unit is 32: t = 0 gives 1,024 and
    // t = 1 gives 4,096.
    const std::int32_t t = c.Engine().ExtraSteps;
    // The division truncates, so a small product leaves no gravity at all: op0 1 with a motion
    // unit of 1,024 gives 2,048 / 4,096, which is 0.
    const std::int32_t unit = ConsoleDivide(Mul32(Mul32(c.O0s(), c.Sprite.MotionUnit), 2), 4096);
    c.Sprite.Gravity = Mul32(Mul32(unit, Add32(t, 1)), Add32(Mul32(t, 32), 32));
}

// 33, 34 and 40-43: a speed set to k x `setScale` or raised by k x 256.
void SetSpeed(FSub& c, std::int32_t& speed, std::int32_t setScale)
{
    // The scale differs by axis: 33 (z) and 42 (y) pass 4,096, while 40 (x) passes 256. With k = 3
    // sub-command 42 sets 12,288.
    speed = Mul32(c.K(), setScale);
}
void AddSpeed(FSub& c, std::int32_t& speed)
{
    // Raises by k x 256 on each axis, so for y and z one unit of op0 counts a sixteenth of what it
    // does when the speed is set: k = 3 adds 768.
    speed = Add32(speed, Mul32(c.K(), 256));
}

// --- Aims and placements -----------------------------------------------------------------------------------

void ClearMirror(FSub& c) // 15 and 83
{
    c.Sprite.AnimFlags &= ~MirrorBits;
    c.Sprite.Flags &= ~FlipBits;
}

void PlaceAtCameraTarget(FSub& c) // 16
{
    // Takes the point the camera looks at now, not the TargetGoal it may still be moving to. The
    // shift makes 16.16 positions with a zero fraction.
    const FShortVector& target = c.Actors.Camera->Target;
    c.Sprite.X = ShiftLeft32(target.X, 16);
    c.Sprite.Y = ShiftLeft32(target.Y, 16);
    c.Sprite.Z = ShiftLeft32(target.Z, 16);
}

void PlaceAtData(FSub& c) // 45
{
    const std::optional<FSubCommandData> data = c.Data();
    if (!data)
        return;
    // The words are absolute positions, signed and in whole units: -5 becomes -327,680. The
    // position the sprite had before does not count.
    const FShortVector p = data->Words();
    c.Sprite.X = ShiftLeft32(p.X, 16);
    c.Sprite.Y = ShiftLeft32(p.Y, 16);
    c.Sprite.Z = ShiftLeft32(p.Z, 16);
}

void TargetPointFromData(FSub& c) // 46
{
    const std::optional<FSubCommandData> data = c.Data();
    if (!data)
        return;
    const FShortVector p = data->Words();
    // Stores the point only; the sprite does not move or turn until another command, such as 28 or
    // 35, uses it.
    c.Sprite.Words = {p.X, p.Y, p.Z};
}

void PlayOnSlot(FSub& c) // 38
{
    // The slot is checked before the lookup, and a slot out of range ends in the same fault as an
    // empty one.
    FSprite* actor = c.Operands.O1 < ActorSlotCount ? c.Actors.ActorSprite(c.Operands.O1) : nullptr;
    if (actor == nullptr)
    {
        c.Fault();
        return;
    }
    c.Engine().PlayAnimation(*actor, c.Operands.O0);
}

void PlayOwn(FSub& c) // 51
{
    // A sprite without a file of its own is passed over without a fault, unlike the missing actor
    // in 38.
    if (c.Sprite.OwnFile != nullptr)
        c.Engine().PlayAnimation(c.Sprite, c.Operands.O0);
}

// Starts a jump to a point beside the linked target, op0 scaled by the sprite's size away from it.
// The sign of the distance depends on where the target stands relative to its home x. With the
// target at 100, its home at 120, a scale of 4,096 and op0 20, the landing x is 80; with the home
// at 90 it is 120.
void StepBesideTarget(FSub& c) // 97
{
    FSprite& s = c.Sprite;
    const FSprite* target = s.Link.Get();
    if (target == nullptr)
    {
        c.Fault();
        return;
    }
    // The jump starts one whole unit short of the sprite's floor value, with the fraction cleared.
    s.Y = ShiftLeft32(Sub32(s.Floor, 1), 16);
    std::int32_t d = ConsoleDivide(Mul32(s.Scale, c.O0s()), 4096);
    // The home x is taken signed, as the actors place their sprites at it; a slot without a home reads 0.
    const std::uint32_t slot = FBattleSpriteActors::ActorSlotOf(*target);
    const std::int32_t home =
        c.Actors.Rules != nullptr && slot < ActorSlotCount ? c.Actors.Rules->Slots[slot].PlaceX : 0;
    const std::int32_t x = Wrap16(FixedIntegerPart(target->X));
    // A target left of its home turns the distance round. Exactly at home the sprite's own facing
    // decides: turned round unless the sprite is mirrored.
    if (x < home || (x == home && !s.FacingMirrored()))
        d = Neg32(d);
    s.Words = {Wrap16(Add32(x, d)), 0, Wrap16(FixedIntegerPart(target->Z))};
    c.Actors.StartJumpToTarget(s);
}

// --- Parts and drawing -------------------------------------------------------------------------------------

void KeepAnchorsOnReplace(FSub& c) // 8
{
    FSprite& s = c.Sprite;
    // The flag is set for any sprite; what follows depends on what the sprite has now.
    s.BuildFlags |= SpriteBuildFlags::KeepAnchorsOnReplace;
    if (s.HasRotation != 0 && s.AnchorsPresent != 0)
    {
        // Zeroing the anchors and both offsets together keeps the drawing offset from staying at a
        // point of the old pose, which 48 may have copied from an anchor.
        s.Anchors = {};
        s.OffsetX = 0;
        s.OffsetY = 0;
    }
    else if (s.Model != nullptr)
    {
        // Reached by a sprite with a model but no usable anchors. This is an engine fault and not
        // one of the sub-command faults.
        c.Engine().SetFault(SpriteFault::AnchorsReplaced, 0);
    }
}

// 10, 11 and 12: the rotation angles along the speed (sprites with parts only).
void AlignWithSpeed(FSub& c)
{
    FSprite& s = c.Sprite;
    if (s.HasRotation == 0)
    {
        c.Fault();
        return;
    }
    // The speeds are brought down by 256 before they are squared below, which keeps the 32-bit sum
    // small; a speed under 256 counts as 0.
    const std::int32_t vx = ConsoleDivide(s.SpeedX, 256);
    const std::int32_t vy = ConsoleDivide(s.SpeedY, 256);
    std::int32_t vz = ConsoleDivide(s.SpeedZ, 256);
    // 10 turns in the x-y plane and 11 in the x-z plane, each setting one angle; 12 sets heading
    // and tilt and clears the x rotation.
    if (c.Number == 10)
    {
        s.RotationZ = Wrap16(c.Angle(vy, vx));
    }
    else if (c.Number == 11)
    {
        s.RotationX = Wrap16(c.Angle(vz, vx));
    }
    else
    {
        // Keeps the horizontal length above 0: a sprite moving straight along y has vx and vz both
        // 0, and the 4 gives h = 4 and a defined heading.
        if (vz == 0)
            vz = 4;
        const std::int32_t h = SquareRootFixed(SumOfSquares(vz, vx));
        s.RotationY = Wrap16(Neg32(c.Angle(vz, vx)));
        s.RotationZ = Wrap16(c.Angle(vy, h));
        s.RotationX = 0;
    }
    // Tells the drawing side that the angles changed; the new values must not be stored without
    // it.
    s.Flags |= TransformChanged;
}

void MovePartPalettes(FSub& c) // 39
{
    FSprite& s = c.Sprite;
    const std::int32_t count = s.BuiltParts();
    // Bounded by the array size as well as by the built count, so a larger count cannot run past
    // Parts.
    for (std::int32_t i = 0; i < count && i < SpritePartCount; ++i)
    {
        std::uint16_t& clut = s.Parts[static_cast<std::size_t>(i)].Clut;
        // A palette word holds the column in bits 0-5 and the row from bit 6 up, hence op1 x 64.
        // From 0x7801 (row 480, column 1), op0 2 and op1 1 give 0x7843: row 481, column 3.
        const std::uint32_t row = std::uint32_t{c.Operands.O1} * 64 + (clut & 0x7FC0u);
        const std::uint32_t column = (clut & 0x3Fu) + c.Operands.O0;
        // Row and column are joined with an OR, so a column sum past 63 merges into the row bits
        // and does not carry.
        clut = static_cast<std::uint16_t>(row | column);
    }
}

void HotSpotFromAnchor(FSub& c) // 48
{
    FSprite& s = c.Sprite;
    // A bad index faults, while a sprite without usable anchors just keeps its offsets.
    if (c.Operands.O0 >= SpriteAnchorCount)
    {
        c.Fault();
        return;
    }
    if (s.HasRotation != 0 && s.AnchorsPresent != 0 && s.PartClass() == 1)
    {
        s.OffsetX = s.Anchors[c.Operands.O0].Dx;
        s.OffsetY = s.Anchors[c.Operands.O0].Dy;
    }
}

void AddRotation(FSub& c, std::int16_t& angle) // 73, 74, 75
{
    if (c.Sprite.HasRotation == 0)
        return;
    // op0 is added unscaled, so one unit is 1/4,096 of a turn, finer than the 1/256 steps of 13
    // and 14.
    angle = Add16(angle, c.O0s());
    c.Sprite.Flags |= TransformChanged;
}

void CopyPoseCell(FSub& c) // 61
{
    const FSprite& s = c.Sprite;
    // Without a built pose, part 0 holds nothing to copy from.
    if (s.LastPose == 0)
    {
        c.Fault();
        return;
    }
    const FSpritePart& part = s.Parts[0];
    // The page number counts in steps of 64 video memory units across, and bit 4 picks the lower
    // half. U is divided by 4 because four 4-bit texels share one 16-bit unit. Page 0x1A with U 32
    // and V 16 gives x 648 and y 272.
    const std::int32_t x = (part.Texpage & 0xF) * 64 + part.U / 4;
    const std::int32_t y = ((part.Texpage & 0x10) != 0 ? 256 : 0) + part.V;
    c.Actors.Services->CopyVramArea(FVramRect{Wrap16(x), Wrap16(y), 8, 8}, 1008, 496);
    const std::int32_t clutX = (part.Clut & 0x3F) * 16;
    const std::int32_t clutY = (part.Clut >> 6) & 0x1FF;
    c.Actors.Services->CopyVramArea(FVramRect{Wrap16(clutX), Wrap16(clutY), 16, 1}, 1008, 494);
}

void SetModelVector(FSub& c) // 91-94: kind-2 sprites' vectors A and B
{
    const std::optional<FSubCommandData> data = c.Data();
    if (!data)
        return;
    // Checked after the data, so a command that lacks both a position and a kind-2 sprite faults
    // only once.
    if (c.Sprite.Kind() != 2)
    {
        c.Fault();
        return;
    }
    // Odd numbers work on A and even ones on B; 91 and 92 replace the vector, 93 and 94 add to it.
    FShortVector& vector = c.Number == 91 || c.Number == 93 ? c.Sprite.VectorA : c.Sprite.VectorB;
    const FShortVector words = data->Words();
    if (c.Number <= 92)
        vector = words;
    else
        vector = {Add16(vector.X, words.X), Add16(vector.Y, words.Y), Add16(vector.Z, words.Z)};
}

void FollowCameraDistance(FSub& c) // 99, 100
{
    FSprite& s = c.Sprite;
    // Done before the distance test, so 100 leaves this flag set even when the camera is too near
    // for a new size.
    if (c.Number == 100)
        s.ReleaseFlags |= SpriteReleaseFlags::SpawnSizeFactor;
    const std::uint16_t distance = c.Actors.Camera->LastDistance;
    // A distance of 512 or less leaves the size factor and the scale bits as they were.
    if (distance < 513)
        return;
    s.BuildFlags = (s.BuildFlags & ~DistanceScaleCleared) | DistanceScaleBits;
    s.Flags |= TransformChanged;
    // The camera distance itself becomes the size factor, which 29 later uses to scale its record.
    s.SizeFactor = distance;
}

void SwitchFile(FSub& c, bool second) // 104, 105
{
    FSprite& s = c.Sprite;
    // The release flag records which of the two files is attached and has to follow each switch,
    // because 105 reads it to attach the same file again.
    c.Engine().AttachFile(s, second ? s.AltFile : s.OwnFile);
    if (second)
        s.ReleaseFlags |= SpriteReleaseFlags::AltFileAttached;
    else
        s.ReleaseFlags &= ~SpriteReleaseFlags::AltFileAttached;
}

// --- Camera ------------------------------------------------------------------------------------------------

// Within 3 units: the integer root of the squared distance below 4. The square is summed in 64 bits, so
// that points far apart never wrap round to a small distance.
bool NearGoal(const FShortVector& point, const FShortVector& goal) noexcept
{
    const std::int64_t dx = goal.X - point.X, dy = goal.Y - point.Y, dz = goal.Z - point.Z;
    const std::int64_t square = dx * dx + dy * dy + dz * dz;
    // The limit is tested first so that the cast to 32 bits loses nothing. Differences of 2, 2 and
    // 2 sum to 12, whose root 3 is near; 4, 0 and 0 sum to 16, whose root 4 is not.
    return square <= INT32_MAX && SquareRootFixed(static_cast<std::int32_t>(square)) < 4;
}

// 80 (a signal) and 103 (the camera at its goals): one tick more of waiting; the command runs again at the
// next tick (the position back over the two bytes of 0xC3) until it passes.
void WaitUntil(FSub& c, bool passes)
{
    // The wait is raised whether or not the test passes. A command at position 40 leaves the
    // position at 42, and a failed test puts it back to 40.
    c.Sprite.Wait = static_cast<std::uint16_t>(c.Sprite.Wait + 1);
    if (!passes)
        c.Sprite.Pc -= 2;
}

void WaitForSignal(FSub& c) // 80
{
    // The counter is tested before it is lowered, and each pass uses up one signal: a count of 2
    // lets two waits through.
    const bool signalled = c.Actors.SignalCounter != 0;
    if (signalled)
        c.Actors.SignalCounter = Sub32(c.Actors.SignalCounter, 1);
    WaitUntil(c, signalled);
}

void WaitForCamera(FSub& c) // 103
{
    const FBattleCamera& camera = *c.Actors.Camera;
    // Both the eye and the point looked at must have arrived; one of them still moving keeps the
    // sprite waiting.
    WaitUntil(c, NearGoal(camera.Eye, camera.EyeGoal) && NearGoal(camera.Target, camera.TargetGoal));
}

// --- Services and show-side bytes ----------------------------------------------------------------------

void ShowEffectFromData(FSub& c) // 25
{
    const std::optional<FSubCommandData> data = c.Data();
    if (!data)
        return;
    // Bytes 2 and 4 are signed and the others are not: 0xFD gives -24 in field 2, but 2,024 in
    // field 3.
    const FShowEffectRecord record{data->U8(0) * 16, data->U8(1),     data->I8(2) * 8,
                                   data->U8(3) * 8,  data->I8(4) * 8, data->U8(5)};
    c.Actors.Services->ShowEffect(25, c.Sprite, c.Operands, record);
}

void ShowEffectScaled(FSub& c) // 29
{
    const std::optional<FSubCommandData> data = c.Data();
    if (!data)
        return;
    FSprite& s = c.Sprite;
    const std::int32_t v = data->U8(0) | (data->I8(1) * 8);
    const std::int32_t f = s.SizeFactor;
    FShowEffectRecord record{};
    // A size factor of 0 means unscaled and matches a factor of 128, apart from rounding: byte 2
    // at 24 gives 24 x 8,192 = 196,608, and with 128 it gives 3 x 65,536, the same. A factor of
    // 256 doubles it.
    if (f != 0)
    {
        record[0] = Mul32(ConsoleDivide(Mul32(v, f), 1024), 256);
        record[1] = Mul32(ConsoleDivide(f * data->U8(2), 1024), 65536);
        record[2] = Mul32(ConsoleDivide(f * data->U8(3), 1024), 65536);
    }
    else
    {
        record[0] = v * 32;
        record[1] = data->U8(2) * 8192;
        record[2] = data->U8(3) * 8192;
    }
    record[3] = data->U8(4) * 16;
    record[4] = data->U8(5) * 4;
    // The handle is taken before the service call because the call may end the sprite; if it has,
    // the fields below must not be touched.
    const FSpriteHandle self = &s;
    c.Actors.Services->ShowEffect(29, s, c.Operands, record);
    if (!self)
        return;
    // The sprite now counts as having no pose and no anchors, so 61 faults on it and an anchor
    // link cannot use it until a new pose is built.
    s.Model = nullptr;
    s.ModelPos = 0;
    s.AnchorsPresent = 0;
    s.LastPose = 0;
}

void UploadImageSet(FSub& c) // 56
{
    const std::optional<FSubCommandData> data = c.Data();
    // Hands over the whole data with the position in it, so none of the bounds checks of U8 and
    // I16 apply to what the service reads.
    if (data)
        c.Actors.Services->UploadImageSet(data->Span(), data->Position());
}

// The stage tint toward the weight of data byte 5 over byte 3's ticks in byte 4's mode, with the signed
// colour offsets of bytes 0-2; nothing without the show's tint.
void StageTint(FSub& c) // 58
{
    const std::optional<FSubCommandData> data = c.Data();
    if (data && c.Actors.Tint != nullptr)
        c.Actors.Tint->Start(data->U8(5), data->U8(3), data->U8(4), static_cast<std::int8_t>(data->I8(0)),
                             static_cast<std::int8_t>(data->I8(1)), static_cast<std::int8_t>(data->I8(2)));
}

void RequestHostRecord(FSub& c) // 70
{
    // Cleared before the request so that signals left from earlier cannot release a later wait
    // (80), and a signal raised during the request is not wiped.
    c.Actors.SignalCounter = 0;
    c.Actors.Services->HostRecord(c.Operands.O0, 70, c.Operands);
    c.Actors.SecondCounter = 0;
}

void SpecialModel(FSub& c) // 71
{
    const std::int32_t kind = c.O0s();
    // Kind 2 goes to the current actor's slot alone; other kinds go to the slots in the target
    // mask.
    if (kind != 2)
    {
        c.Actors.Services->SpecialModel(kind, c.Actors.TargetMask);
        return;
    }
    const FSprite* actor = c.Actors.CurrentActor.Get();
    // Tested here because SlotBit would turn a missing actor into the bit of slot 0.
    if (actor == nullptr)
    {
        c.Fault();
        return;
    }
    c.Actors.Services->SpecialModel(kind, static_cast<std::uint16_t>(SlotBit(actor)));
}

// 77, 78, 79 and 82: a sound of the sprite's sound set (78 the actors').
void SoundRelay(FSub& c)
{
    const std::int32_t set = c.Number == 78 ? c.Actors.SoundSetNumber : c.Sprite.SoundBank;
    const std::optional<std::int32_t> number = SoundNumber(set, c.Operands.O0);
    // A negative sound set means silence, not a fault.
    if (!number)
        return;
    IBattleActorServices& services = *c.Actors.Services;
    if (c.Number == 79)
        services.SystemSoundEffect(*number);
    else if (c.Number == 82)
        services.SoundEffectOnChannel(*number, c.Operands.O1);
    else
        services.StopSoundEffect(*number);
}

void BattleCry(FSub& c) // 86: once per actor slot until the actors clear the cry mask
{
    FBattleSpriteActors& a = c.Actors;
    const std::uint32_t slot = FBattleSpriteActors::ActorSlotOf(c.Sprite);
    const auto bit = static_cast<std::uint16_t>(1u << slot);
    // Slots past the combatants have no kind byte to cry with.
    if (a.CryBankLoaded == 0 || (a.CryMask & bit) != 0 || a.Rules == nullptr || slot >= ActorSlotCount)
        return;
    // The slot is marked before the number is formed, so its cry counts as used even when the
    // sound set is negative and nothing sounds.
    a.CryMask = static_cast<std::uint16_t>(a.CryMask | bit);
    std::int32_t kind = a.Rules->Combatants[slot].Kind;
    // Kinds 8, 9 and 10 borrow the cries of 15, 2 and 6. Kind 9 asks for effect 84, which in sound
    // set 1 is number 65,620.
    if (kind == 9)
        kind = 2;
    else if (kind == 10)
        kind = 6;
    else if (kind == 8)
        kind = 15;
    if (const std::optional<std::int32_t> number = SoundNumber(a.SoundSetNumber, kind + CryBase))
        a.Services->SoundEffect(*number);
}

void PauseObjects(FSub& c) // 18
{
    FBattleSpriteActors& a = c.Actors;
    // There is one saved copy, so 18 and 20 belong in pairs: a second 18 before a 20 would save
    // the paused fog, and 20 would then bring that back.
    a.SavedFogFlag = a.FogFlag;
    a.SavedFogColour = a.FogColour;
    a.FogFlag = 1;
    a.FogColour = {};
    a.ObjectsPaused = 1;
}

void ResumeObjects(FSub& c) // 20
{
    FBattleSpriteActors& a = c.Actors;
    a.FogFlag = a.SavedFogFlag;
    a.FogColour = a.SavedFogColour;
    a.ObjectsPaused = 0;
}

void EndEffectSet(FSub& c) // 106
{
    c.Actors.SetRunning = 0;
    c.Actors.HudMode = 1;
    c.Actors.Services->SequenceFade(0, 120);
}

} // namespace

void FBattleSpriteActors::RunSubCommand(FSprite& sprite, std::uint32_t number, const FActorOperands& operands)
{
    // Only the low byte selects, so 0x11B runs sub-command 27, and faults are numbered by that
    // byte too.
    FSub c{*this, sprite, number & 0xFF, operands};
    FSprite& s = sprite;
    switch (c.Number)
    {
    case 1:
        MarkPoseAndStartTrail(c);
        return;
    case 2:
        EndOwnTrail(s);
        return;
    case 3:
        StartAnchorLink(s, operands.O0);
        return;
    case 4:
        EndAnchorLinks();
        return;
    case 5:
        LineStyle(c, 1);
        return;
    case 6:
        // With no current actor the mask is 1, which frames slot 0.
        FrameCamera(SlotBit(CurrentActor.Get()));
        return;
    case 7:
        FrameCamera(SlotBit(s.Link.Get()));
        return;
    case 8:
        KeepAnchorsOnReplace(c);
        return;
    case 9:
        TurnAround(c);
        return;
    case 10:
    case 11:
    case 12:
        AlignWithSpeed(c);
        return;
    case 13:
        RotateSpeed(c);
        return;
    case 14:
        // A byte spans the full circle, 64 being a quarter turn. Negative values are passed on as
        // they are, without the mask that 35 applies.
        Engine->SetMoveDirection(s, Mul32(c.O0s(), 16));
        return;
    case 15:
        ClearMirror(c);
        // The one difference from 83, which leaves the direction alone.
        s.MoveDirection = 0;
        return;
    case 16:
        PlaceAtCameraTarget(c);
        return;
    case 17:
    case 19:
        Freeze = c.Number == 17 ? 1 : 0;
        return;
    case 18:
        PauseObjects(c);
        return;
    case 20:
        ResumeObjects(c);
        return;
    case 21:
        s.Flags |= SpriteFlags::ThroughHostTransform;
        return;
    case 22:
        s.Flags |= DrawFlag22;
        return;
    case 23:
        ScaleSpeeds(c);
        return;
    case 24:
        ScreenBreak(c);
        return;
    case 25:
        ShowEffectFromData(c);
        return;
    case 26:
        ReleaseOwnGroup(c);
        return;
    case 27:
        CopyLinkedSpeeds(c);
        return;
    case 28:
        AimSpeedAtTargetPoint(c);
        return;
    case 29:
        ShowEffectScaled(c);
        return;
    case 30:
        LineStyle(c, 2);
        return;
    case 31:
        // 31 undoes 63; the flag is cleared before the floor is asked for.
        s.Flags &= ~SpriteFlags::FreeMotion;
        HostFloorHeight(s);
        return;
    case 32:
        StartOrbit(s);
        return;
    case 33:
        SetSpeed(c, s.SpeedZ, 4096);
        return;
    case 34:
        AddSpeed(c, s.SpeedZ);
        return;
    case 35:
        FaceTargetPoint(c);
        return;
    case 36:
    case 37:
    case 84:
        // These send their own number, the sprite and the raw operands with an empty record, so no
        // sequence data is read.
        Services->ShowEffect(static_cast<std::int32_t>(c.Number), s, operands, FShowEffectRecord{});
        return;
    case 38:
        PlayOnSlot(c);
        return;
    case 39:
        MovePartPalettes(c);
        return;
    case 40:
        SetSpeed(c, s.SpeedX, 256);
        return;
    case 41:
        AddSpeed(c, s.SpeedX);
        return;
    case 42:
        SetSpeed(c, s.SpeedY, 4096);
        return;
    case 43:
        AddSpeed(c, s.SpeedY);
        return;
    case 44:
        SetLeaderDrawStyle(c, 3);
        return;
    case 45:
        PlaceAtData(c);
        return;
    case 46:
        TargetPointFromData(c);
        return;
    case 47:
        PendingPerformer = &s;
        return;
    case 48:
        HotSpotFromAnchor(c);
        return;
    case 49:
    case 50:
        // The offsets are 16.16. 49 puts the origin in the middle of a 320 x 224 picture, and 50
        // puts it 52 lines lower.
        Geometry->ScreenOffsetX = ShiftLeft32(160, 16);
        Geometry->ScreenOffsetY = ShiftLeft32(c.Number == 49 ? 112 : 164, 16);
        return;
    case 51:
        PlayOwn(c);
        return;
    case 52:
        SetGravity(c);
        return;
    case 53:
        s.Flags |= SpriteFlags::DepthByGroup;
        return;
    case 54:
        s.Flags &= ~SpriteFlags::DepthByGroup;
        return;
    case 55:
        Hold = 1;
        return;
    case 56:
        UploadImageSet(c);
        return;
    case 58:
        StageTint(c);
        return;
    case 59:
        s.Flags |= DrawAtLinkedDepth;
        return;
    case 60:
        s.Flags &= ~DrawAtLinkedDepth;
        return;
    case 61:
        CopyPoseCell(c);
        return;
    case 62:
        NextTarget(s);
        return;
    case 63:
        s.Flags |= SpriteFlags::FreeMotion;
        return;
    case 64:
        AimAtTarget(s, operands.O0);
        return;
    case 65:
        // The two masks are joined: a linked sprite in slot 4 and an actor in slot 1 give 16 | 2 =
        // 18.
        FrameCamera(SlotBit(s.Link.Get()) | SlotBit(CurrentActor.Get()));
        return;
    case 66:
        // Clears the mark only. The watch task does not look at this bit and runs on until its own
        // conditions end it.
        s.AnimFlags &= ~WatchedBit;
        return;
    case 67:
        s.Flags |= DrawFlag67;
        return;
    case 70:
        RequestHostRecord(c);
        return;
    case 71:
        SpecialModel(c);
        return;
    case 72:
        s.BuildFlags |= SpriteBuildFlags::ScalesFirst;
        return;
    case 73:
        AddRotation(c, s.RotationX);
        return;
    case 74:
        AddRotation(c, s.RotationY);
        return;
    case 75:
        AddRotation(c, s.RotationZ);
        return;
    case 76:
        s.BuildFlags |= SpriteBuildFlags::ModelColourPrivate;
        return;
    case 77:
    case 78:
    case 79:
    case 82:
        SoundRelay(c);
        return;
    case 80:
        WaitForSignal(c);
        return;
    case 81:
        Services->FreeObjectSlot11();
        return;
    case 83:
        ClearMirror(c);
        return;
    case 85:
        FrameCamera(SlotBit(CurrentActor.Get()) | TargetMask);
        return;
    case 86:
        BattleCry(c);
        return;
    case 87:
    case 88:
        Services->ObjectSwitch(c.Number == 87 ? 1 : 0);
        return;
    case 89:
    case 90:
        Fade->Fade.Lock = c.Number == 90 ? 1 : 0;
        return;
    case 91:
    case 92:
    case 93:
    case 94:
        SetModelVector(c);
        return;
    case 95:
        ShowSelector = 1;
        return;
    case 96:
        // The 2 keeps the slot values apart from the 1 that 95 stores: slot 0 gives 2 and slot 3
        // gives 5.
        ShowSelector = static_cast<std::uint8_t>(ActorSlotOf(s) + 2);
        return;
    case 97:
        StepBesideTarget(c);
        return;
    case 98:
        // The current performance record's pending number of the sprite's actor slot, over that slot's actor.
        if (CurrentPerformance < 1)
        {
            c.Fault();
            return;
        }
        // Only the missing performance above is a fault; without popups or a record nothing is
        // shown.
        if (FPerformanceRecord* record = CurrentPerformanceRecord(); Popups != nullptr && record != nullptr)
        {
            const std::uint32_t slot = ActorSlotOf(s);
            Popups->ShowSlotNumber(*record, static_cast<std::int32_t>(slot), ActorSprite(slot));
        }
        return;
    case 99:
    case 100:
        FollowCameraDistance(c);
        return;
    case 101:
        FrameCamera(TargetMask);
        return;
    case 102:
        Camera->SkipHeights = 1;
        return;
    case 103:
        WaitForCamera(c);
        return;
    case 104:
        // 104 chooses by the sprite's control word, while 105 repeats the choice that the release
        // flag remembers.
        SwitchFile(c, (s.AnimFlags & SecondFileBit) != 0);
        return;
    case 105:
        SwitchFile(c, (s.ReleaseFlags & SpriteReleaseFlags::AltFileAttached) != 0);
        return;
    case 106:
        EndEffectSet(c);
        return;
    case 107:
        Services->RestoreGearPlaces();
        return;
    default: // 0, 57, 68, 69 and 108-255 do nothing
        return;
    }
}

} // namespace Varnoth
