// Sprite objects: initialisation and binding to files, animation starts, facing and direction lists,
// speeds, gravity, the floor and bounces, and the replay that brings a saved sprite back.

#include "core/graphics/SpriteEngine.h"

#include "core/graphics/SpriteEngineDetail.h"

#include <cstdlib>

namespace Varnoth
{

using namespace SpriteDetail;

namespace
{
constexpr std::int16_t HostCellAreaX = 768;
constexpr std::int16_t HostCellAreaY = 256;
// 1.0 in the 4.12 format of the scales.
constexpr std::int16_t UnitScale = 4096;
} // namespace

// ResetFields has to run first because it wipes what follows. OwnFile and the binding must be in
// place before the last call, since StartAnimation gives up with Pc at 0 when OwnFile is null.
void FSpriteEngine::InitSprite(FSprite& sprite, const FSpriteFile* file, std::int16_t paletteX,
                               std::int16_t paletteY, std::int16_t cellAreaX, std::int16_t cellAreaY,
                               std::uint32_t paletteSet)
{
    sprite.ResetFields();
    sprite.PrimitiveCode = 0x2D;
    sprite.AnimFlags = SpriteAnimFlags::NormalSpeed;
    sprite.HasRotation = 1;
    sprite.AnchorsPresent = 1;
    sprite.Gravity = 0;
    sprite.MotionUnit = 0;
    sprite.UseOwnBinding();
    sprite.Scale = sprite.ScaleX = sprite.ScaleY = sprite.ScaleZ = UnitScale;
    sprite.Flags = 1 | SpriteFlags::TransformChanged;
    if (Host == nullptr)
        sprite.StepFlags |= SpriteStepFlags::NoHost;
    // The same four bits go into both set fields, so a paletteSet of 19 selects set 3 in each.
    sprite.Flags |= (paletteSet & 15) << SpriteFlags::PaletteSetShift;
    sprite.Flags |= (paletteSet & 15) << SpriteFlags::UploadSetShift;
    const FSpriteFile& bytes = FileOrEmpty(file);
    sprite.PartCapacity = bytes.PartLimit();
    sprite.OwnBinding.CellAreaX = cellAreaX;
    sprite.OwnBinding.CellAreaY = cellAreaY;
    sprite.OwnBinding.PaletteX = paletteX;
    sprite.OwnBinding.PaletteY = paletteY;
    sprite.OwnFile = file;
    AttachFile(sprite, file);
    sprite.TableFile = file;
    // Finds the first byte after the animation table: a leading word and one word per animation. A
    // table at 32 with 5 animations ends at 32 + 10 + 2 = 44.
    sprite.TablePos = bytes.AnimationTable + 2 * static_cast<std::uint32_t>(bytes.AnimationCount()) + 2;
    // Counted here and in PlayAnimation but not in StartAnimation, so the start made by
    // RestoreSprite leaves the count alone.
    sprite.AnimationStarts += 1;
    StartAnimation(sprite, 0);
}

// Points the active binding at a file. A null file changes nothing. The tables are copied only
// when the file differs from the current one, while the cell area is chosen again on every call
// with a host.
void FSpriteEngine::AttachFile(FSprite& sprite, const FSpriteFile* file)
{
    if (file == nullptr)
        return;
    FSequenceBinding* binding = sprite.ActiveBinding();
    if (file != sprite.File)
    {
        if (binding != nullptr)
        {
            binding->File = file;
            binding->AnimationTable = file->AnimationTable;
            binding->FrameTable = file->FrameTable;
            binding->Palettes = file->Palettes;
        }
        // PaletteRow belongs to the engine, not the sprite: the last file attached or bound with a
        // nonzero row sets it for everyone.
        if (Host != nullptr && file->PaletteRow() != 0)
            PaletteRow = file->PaletteRow();
        sprite.Flags |= SpriteFlags::PaletteUpload;
        sprite.File = file;
    }
    if (Host == nullptr || binding == nullptr)
        return;
    if (FileOrEmpty(binding->File).IsCompact())
    {
        // A compact file takes its cell area from the sprite named as palette source, or from this
        // sprite when there is none or it has gone.
        const FSprite* source = sprite.PaletteSource.Get();
        if (source == nullptr)
            source = &sprite;
        binding->CellAreaX = source->CellAreaX;
        binding->CellAreaY = source->CellAreaY;
    }
    else
    {
        binding->CellAreaX = HostCellAreaX;
        binding->CellAreaY = HostCellAreaY;
    }
}

// Fills a binding directly, without a sprite, so no palette upload is requested here. A null file
// gives the tables of the empty file.
void FSpriteEngine::BindSequence(FSequenceBinding& binding, const FSpriteFile* file, std::int16_t cellAreaX,
                                 std::int16_t cellAreaY, std::int16_t paletteX, std::int16_t paletteY)
{
    const FSpriteFile& bytes = FileOrEmpty(file);
    binding.File = file;
    binding.AnimationTable = bytes.AnimationTable;
    binding.FrameTable = bytes.FrameTable;
    binding.Palettes = bytes.Palettes;
    binding.CellAreaX = cellAreaX;
    binding.CellAreaY = cellAreaY;
    binding.PaletteX = paletteX;
    binding.PaletteY = paletteY;
    if (Host != nullptr && file != nullptr && file->PaletteRow() != 0)
        PaletteRow = file->PaletteRow();
}

void FSpriteEngine::SetPartCapacity(FSprite& sprite, std::int32_t count)
{
    sprite.PartCapacity = count;
}

void FSpriteEngine::SetOffsetShift(FSprite& sprite, std::uint32_t shift)
{
    // The field is five bits wide and the value is masked to it: a shift of 33 is stored as 1.
    sprite.BuildFlags = (sprite.BuildFlags & ~(31u << SpriteBuildFlags::OffsetShiftShift)) |
                        ((shift & 31) << SpriteBuildFlags::OffsetShiftShift);
}

void FSpriteEngine::SetScale(FSprite& sprite, std::int32_t scale)
{
    if (!sprite.HasRotation)
        return;
    // The value is kept in 16 bits, so 40,000 would wrap to -25,536. 4096 is the unscaled size.
    sprite.Scale = sprite.ScaleX = sprite.ScaleY = sprite.ScaleZ = Wrap16(scale);
    sprite.Flags |= SpriteFlags::TransformChanged;
}

void FSpriteEngine::SetColour(FSprite& sprite, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    // Turns the 0x2D set by InitSprite into 0x2C. ApplyColour below then copies the new colour
    // into the parts already built.
    sprite.PrimitiveCode &= static_cast<std::uint8_t>(~1u);
    sprite.Red = red;
    sprite.Green = green;
    sprite.Blue = blue;
    ApplyColour(sprite);
}

void FSpriteEngine::PlayAnimation(FSprite& sprite, std::int32_t number)
{
    sprite.AnimationStarts += 1;
    StartAnimation(sprite, number);
}

// Picks the file by the sign of the number, finds the record through the animation table, binds it
// and applies the facing again. A position outside the file sets a fault and leaves Pc at 0.
void FSpriteEngine::StartAnimation(FSprite& sprite, std::int32_t number)
{
    const std::int32_t n = Wrap8(number); // negative numbers name the alternative file's animations
    if (sprite.OwnFile == nullptr)
    {
        sprite.Pc = 0;
        return;
    }
    // Must come before AttachFile: it records whether the alternative file was attached until now,
    // and the next call can change that.
    SetBit(sprite.ReleaseFlags, SpriteReleaseFlags::AltFileAttached, sprite.OwnFile != sprite.File);
    AttachFile(sprite, n < 0 ? sprite.AltFile : sprite.OwnFile);
    FSequenceBinding* binding = sprite.ActiveBinding();
    if (Host != nullptr && binding != nullptr)
    {
        if (n < 0)
        {
            if (binding->File != nullptr && !binding->File->IsCompact())
            {
                binding->CellAreaX = HostCellAreaX;
                binding->CellAreaY = HostCellAreaY;
            }
        }
        else
        {
            // Overrides the area AttachFile has just chosen: an animation of the sprite's own file
            // uses the source's area even when the file is not compact.
            const FSprite* source = sprite.PaletteSource.Get();
            if (source == nullptr)
                source = &sprite;
            binding->CellAreaX = source->CellAreaX;
            binding->CellAreaY = source->CellAreaY;
        }
    }
    sprite.SetAnimationNumber(n);
    // Both signs count from entry 0: 0 and -1 give k = 0, 1 and -2 give k = 1.
    const std::uint64_t k = static_cast<std::uint64_t>(n >= 0 ? n : -n - 1);
    const FSpriteFile* file = binding != nullptr ? binding->File : nullptr;
    const FSpriteFile& bytes = FileOrEmpty(file);
    const std::uint64_t table = binding != nullptr ? binding->AnimationTable : 0;
    // Entry k takes two bytes at table + 2k + 2. With the table at 32 and k = 3 these are bytes 40
    // and 41, so the file needs at least 42.
    if (bytes.Size() < table + 2 * k + 4)
    {
        SetFault(SpriteFault::ReadOutside, static_cast<std::uint32_t>(table + 2 * k + 2));
        sprite.Pc = 0;
        return;
    }
    const std::uint64_t record = table + bytes.U16(table + 2 * k + 2);
    if (bytes.Size() < record + 4)
    {
        SetFault(SpriteFault::ReadOutside, static_cast<std::uint32_t>(record));
        sprite.Pc = 0;
        return;
    }
    // Set before BindAnimation, which then leaves the old anchors for SetFrame to clear with the
    // first new frame.
    sprite.BuildFlags |= SpriteBuildFlags::ResetAnchors;
    BindAnimation(sprite, file, static_cast<std::uint32_t>(record));
    // Comes after the binding because the direction mode and list positions are read from the new
    // record.
    SetFacing(sprite, sprite.Facing);
}

// Decodes a record's header into the sprite and resets its program state. Byte 0 holds the
// direction mode and gravity step, byte 1 says what carries over, and the words at 2 and 4 locate
// the program and the first direction list.
void FSpriteEngine::BindAnimation(FSprite& sprite, const FSpriteFile* file, std::uint32_t record)
{
    const FSpriteFile& bytes = FileOrEmpty(file);
    sprite.AnimationPos = record;
    sprite.ProgramFile = file;
    sprite.ProgramBindings += 1;
    // The offset counts from its own word: a record at 100 whose word holds 20 starts its program
    // at 122.
    sprite.Pc = record + 2 + bytes.U16(std::uint64_t{record} + 2);
    sprite.StepFlags = (sprite.StepFlags & ~(3u << SpriteStepFlags::ModeShift)) |
                       (std::uint32_t{bytes.U8(record)} & 3) << SpriteStepFlags::ModeShift;
    sprite.DirectionListPos = record + 4 + bytes.U16(std::uint64_t{record} + 4);
    const std::int32_t divisor = sprite.Divisor();
    // The divisor is divided by below. A zero ends the binding here, before the wait is set or the
    // Running bit turned on.
    if (divisor == 0)
    {
        SetFault(SpriteFault::Unsupported, 0);
        return;
    }

    // The animation's gravity step at the sprite's motion unit, its speed and the engine's step factor.
    // The products wrap at 32 bits as on the console: at divisor 1, (65,536 / d)^2 is 2^32, that is 0.
    const std::int32_t step = bytes.I8(record) >> 2;
    const std::int32_t e = StepFactor(*this);
    const std::int32_t l = 65536 / divisor;
    const std::int32_t unit = ConsoleDivide(Mul32(Mul32(sprite.MotionUnit, e), e), 4096);
    const std::int32_t speed = ConsoleDivide(Mul32(l, l), 256);
    // With a motion unit of 4096, a step factor of 1 and divisor 256, unit is 1 and speed 256;
    // step 3 gives 768 << 10 = 786,432 here and a gravity of 3072.
    const std::int32_t h = ShiftLeft32(Mul32(Mul32(step, unit), speed), 10);
    sprite.Gravity = ConsoleDivide(h, 256);

    const std::uint8_t flags = bytes.U8(std::uint64_t{record} + 1);
    // These flags keep a value when set and reset it when clear: 0x08 for the speeds, 0x10 for the
    // rotation, 0x20 for the scale.
    if ((flags & 0x08) == 0)
        sprite.SpeedX = sprite.SpeedY = sprite.SpeedZ = sprite.Speed = 0;
    if (sprite.HasRotation)
    {
        if ((flags & 0x10) == 0)
            sprite.RotationX = sprite.RotationY = sprite.RotationZ = 0;
        if (Host != nullptr && (flags & 0x20) == 0)
        {
            sprite.Scale = sprite.ScaleX = sprite.ScaleY = sprite.ScaleZ = DefaultScale;
            sprite.Flags |= SpriteFlags::TransformChanged;
        }
        if (sprite.PartClass() == 1)
        {
            sprite.OffsetX = sprite.OffsetY = 0;
            // Skipped while a reset is pending, since SetFrame does it later. A binding made
            // without that bit clears the anchors at once.
            if (sprite.AnchorsPresent && (sprite.BuildFlags & SpriteBuildFlags::ResetAnchors) == 0)
                sprite.Anchors = {};
        }
    }
    sprite.StackPointer = 16;
    sprite.UserValue = 0;
    // A wait of 1 makes the next pass of AdvanceWait run the first step; at 0 the program would
    // stand still.
    sprite.Wait = 1;
    sprite.StepFlags &=
        ~((0x3FFu << SpriteStepFlags::BounceShift) | (0x7Fu << SpriteStepFlags::StepCountShift));
    sprite.SetDirectionIndex(63); // the first direction step lands on index 0
    sprite.StepFlags |= SpriteStepFlags::Running;
    if (sprite.StepFlags & SpriteStepFlags::NoHost)
    {
        sprite.SavedSpeed = 0;
        sprite.SavedGravity = 0;
        sprite.Tag = 0;
    }
}

// Chooses the direction list and mirroring for an angle of 4096 units a turn. A change of list
// index replays the program up to its current step.
void FSpriteEngine::SetFacing(FSprite& sprite, std::int32_t angle)
{
    sprite.Facing = Wrap16(angle);
    // Bit 0 of the angle decides the mirroring only in the mode without a choice of lists; the
    // other modes overwrite it below.
    SetBit(sprite.AnimFlags, SpriteAnimFlags::FacingMirrored, (angle & 1) != 0);
    if (sprite.OwnFile == nullptr)
        return;
    const FSpriteFile& bytes = FileOrEmpty(sprite.ProgramFile);
    std::uint32_t list = 0;
    std::uint32_t listIndex = 0;
    bool mirrored = false;
    bool choosesList = true;
    switch (sprite.DirectionMode())
    {
    case 0: // one list, mirrored when the sprite faces left
        // Mirrors angles 1025 to 3071, the half turn around 2048; 1024 and 3072 themselves stay
        // unmirrored.
        mirrored = (Add32(angle, 1024) & 0xFFF) > 2048;
        sprite.SecondListPos = sprite.AnimationPos + 6;
        break;
    case 1:
    { // four directions from three lists, the fourth mirroring list 1
        const std::uint32_t q = static_cast<std::uint32_t>(Add32(angle, 1536) >> 10) & 3;
        list = q == 3 ? 1 : q;
        mirrored = q == 3;
        // The index keeps q and not the list, so turning from direction 1 to 3 replays although
        // both use list 1.
        listIndex = q;
        break;
    }
    case 2:
    { // eight directions from five lists, three of them mirrored
        const std::uint32_t o = static_cast<std::uint32_t>(Add32(angle, 1280) >> 9) & 7;
        // Directions 5, 6 and 7 reuse lists 3, 2 and 1. The index is the list itself, so going
        // from direction 2 to its mirror, 6, needs no replay.
        list = o <= 4 ? o : (o - 5) ^ 3;
        mirrored = o > 4;
        listIndex = list;
        break;
    }
    default: // one list whatever the facing
        choosesList = false;
        break;
    }
    if (choosesList)
    {
        SetBit(sprite.AnimFlags, SpriteAnimFlags::FacingMirrored, mirrored);
        // Each list has a word with an offset from itself: in a record at 100, list 2 has its word
        // at 108, and 30 there puts the list at 138.
        const std::uint64_t field = std::uint64_t{sprite.AnimationPos} + 4 + 2 * list;
        sprite.DirectionListPos = static_cast<std::uint32_t>(field + bytes.U16(field));
        const std::uint32_t previous = sprite.ListIndex();
        sprite.SetListIndex(listIndex);
        if (previous != listIndex)
        {
            // The new list is entered where the program stood: replay it from the start to the same step.
            const std::uint32_t keptPc = sprite.Pc;
            const std::uint32_t keptCount = sprite.StepCount();
            const std::uint16_t keptWait = sprite.Wait;
            sprite.SetStepCount(0);
            sprite.SetDirectionIndex(63);
            sprite.Pc = sprite.AnimationPos + 2 + bytes.U16(std::uint64_t{sprite.AnimationPos} + 2);
            SeekStep(sprite, keptPc, keptCount);
            // The wait is put back so that a turn neither shortens nor lengthens the current step.
            sprite.Wait = keptWait;
        }
    }
    const bool facing = (sprite.AnimFlags & SpriteAnimFlags::FacingMirrored) != 0;
    const bool frame = (sprite.AnimFlags & SpriteAnimFlags::FrameMirrored) != 0;
    // Two mirrorings cancel out, so a mirrored frame on a mirrored facing is drawn plain.
    // SelectDirectionFrame keeps the same rule.
    SetBit(sprite.Flags, SpriteFlags::MirrorX, facing != frame);
}

// Turns the current direction index into a frame. Entry 0x205 means frame 5, mirrored. An entry
// outside the file sets a fault and leaves the frame and flags as they were.
void FSpriteEngine::SelectDirectionFrame(FSprite& sprite)
{
    const FSpriteFile& bytes = FileOrEmpty(sprite.ProgramFile);
    const std::uint64_t position = std::uint64_t{sprite.DirectionListPos} + 2 * sprite.DirectionIndex();
    if (position + 1 >= bytes.Size())
    {
        SetFault(SpriteFault::DirectionEntry, static_cast<std::uint32_t>(position));
        return;
    }
    const std::uint16_t entry = bytes.U16(position);
    const bool frameMirrored = (entry & 0x200) != 0;
    SetBit(sprite.AnimFlags, SpriteAnimFlags::FrameMirrored, frameMirrored);
    SetBit(sprite.Flags, SpriteFlags::MirrorX, frameMirrored != sprite.FacingMirrored());
    SetFrame(sprite, entry & 0x1FF);
}

void FSpriteEngine::SetMoveDirection(FSprite& sprite, std::int32_t angle)
{
    sprite.MoveDirection = Wrap16(angle);
    UpdateVelocity(sprite);
}

// Splits Speed into X and Z along MoveDirection and leaves SpeedY alone. Speed 4096 at divisor 256
// gives c = 256, and a cosine of 4096 then yields a SpeedX of 4096 again.
void FSpriteEngine::UpdateVelocity(FSprite& sprite)
{
    const std::int32_t divisor = sprite.Divisor();
    if (divisor == 0)
    {
        SetFault(SpriteFault::Unsupported, 0);
        return;
    }
    const std::int32_t c = ConsoleDivide(ShiftLeft32(sprite.Speed >> 4, 8), divisor);
    sprite.SpeedX = Mul32(c, CosFixed(sprite.MoveDirection) >> 2) >> 6;
    sprite.SpeedZ = Neg32(Mul32(c, SinFixed(sprite.MoveDirection) >> 2)) >> 6;
}

void FSpriteEngine::ApplyVelocity(FSprite& sprite)
{
    if (sprite.SizeFactor != 0)
    {
        sprite.X = Add32(sprite.X, Mul32(SizeBy(sprite.SpeedX >> 4, sprite.SizeFactor), 16));
        sprite.Z = Add32(sprite.Z, ShiftLeft32(SizeBy(sprite.SpeedZ >> 4, sprite.SizeFactor), 4));
    }
    else
    {
        // Drops the low four bits of the speed, as the shifts in the sized branch do: 4100 moves
        // by 4096, and -1 by -16.
        sprite.X = Add32(sprite.X, sprite.SpeedX & ~15);
        sprite.Z = Add32(sprite.Z, sprite.SpeedZ & ~15);
    }
    ApplyVerticalMotion(sprite);
}

// Y grows downwards, so being at or below the floor means Y >= Floor. Each move uses the speed
// from before gravity is added.
void FSpriteEngine::ApplyVerticalMotion(FSprite& sprite)
{
    std::int32_t units = sprite.SpeedY >> 4;
    if (sprite.SizeFactor != 0)
        units = SizeBy(units, sprite.SizeFactor);
    const std::int32_t step = Mul32(units, 16);
    if (sprite.Flags & SpriteFlags::FreeMotion)
    {
        sprite.Y = Add32(sprite.Y, step);
        sprite.SpeedY = Add32(sprite.SpeedY, sprite.Gravity);
        return;
    }
    if (Host == nullptr)
    {
        // Only a host knows where the floor is.
        SetFault(SpriteFault::Unsupported, SpriteFaultValue::VerticalMoveWithoutHost);
        return;
    }
    // The host's callback may end the sprite, so the handle is taken before the call and tested
    // before the sprite is touched again.
    const FSpriteHandle self = &sprite;
    Host->UpdateFloor(sprite);
    if (!self)
        return;
    const std::int32_t floorY = ShiftLeft32(sprite.Floor, 16);
    // A sprite that rises, stands or has no gravity is held at the floor without a bounce.
    if (sprite.SpeedY < 1 || sprite.Gravity < 1)
    {
        sprite.Y = Add32(sprite.Y, step);
        if (Whole(sprite.Y) >= sprite.Floor)
            sprite.Y = floorY;
        sprite.SpeedY = Add32(sprite.SpeedY, sprite.Gravity);
        return;
    }
    // Falling under gravity: land, and bounce back by the bounce / 256 of the speed.
    if (Whole(sprite.Y) == sprite.Floor)
        return;
    sprite.Y = Add32(sprite.Y, step);
    if (Whole(sprite.Y) < sprite.Floor)
    {
        sprite.SpeedY = Add32(sprite.SpeedY, sprite.Gravity);
        return;
    }
    sprite.Y = floorY;
    // Landing at speed 131,072 with a bounce of 128 sends it back up at -65,536.
    sprite.SpeedY =
        ConsoleDivide(Neg32(Mul32(sprite.SpeedY, static_cast<std::int32_t>(sprite.Bounce()))), 256);
    // A rebound smaller than one gravity step becomes 0, which ends the bouncing. The 64-bit value
    // keeps the absolute value of the lowest 32-bit speed from overflowing.
    if (std::llabs(std::int64_t{sprite.SpeedY}) < sprite.Gravity)
        sprite.SpeedY = 0;
}

// Counts the wait down once per pass and runs the program when it reaches 0. A step that leaves
// the wait at 0 stops the remaining passes, and one that ends the sprite stops the loop.
void FSpriteEngine::AdvanceWait(FSprite& sprite)
{
    const std::int32_t passes = StepFactor(*this);
    const FSpriteHandle self = &sprite;
    for (std::int32_t i = 0; i < passes; ++i)
    {
        if (sprite.Wait == 0)
            return; // nothing counts down any more this tick
        --sprite.Wait;
        if (sprite.Wait == 0)
        {
            StepSequence(sprite);
            if (!self)
                return;
        }
    }
}

// Follows the first animation to its first direction list, takes that list's first frame and
// scales three size bytes from the frame's header. The sprite is not changed.
FLongVector FSpriteEngine::FirstFrameExtent(const FSprite& sprite) const
{
    const FSequenceBinding* binding = sprite.ActiveBinding();
    const FSpriteFile& bytes = FileOrEmpty(binding != nullptr ? binding->File : nullptr);
    const std::uint64_t table = binding != nullptr ? binding->AnimationTable : 0;
    const std::uint64_t frames = binding != nullptr ? binding->FrameTable : 0;
    const std::uint64_t record = table + bytes.U16(table + 2);
    const std::uint64_t list = record + 4 + bytes.U16(record + 4);
    std::uint64_t frame = bytes.Holds(list) ? bytes.U8(list) : 0;
    // Frame 1 for a missing list, a frame of 0 or a frame past the file's frame count.
    if (frame == 0 || frame > static_cast<std::uint64_t>(bytes.FrameCount()))
        frame = 1;
    const std::uint64_t p = frames + bytes.U16(frames + 2 * frame);
    return FLongVector{ScaleBy(bytes.U8(p + 2), sprite.Scale), ScaleBy(bytes.U8(p + 3), sprite.Scale),
                       ScaleBy(bytes.U8(p + 1), sprite.Scale)};
}

// Rebuilds the running state by playing the saved animation again to the saved step count, then
// puts the saved position over the result.
void FSpriteEngine::RestoreSprite(FSprite& sprite, const FSpriteSnapshot& snapshot)
{
    const std::int32_t keptSteps = ExtraSteps;
    ExtraSteps = 0;
    sprite.Facing = snapshot.Facing;
    sprite.SetAnimationNumber(snapshot.Animation);
    sprite.ReleaseFlags = (sprite.ReleaseFlags & ~SpriteReleaseFlags::DefaultAnimationMask) |
                          (static_cast<std::uint32_t>(snapshot.DefaultAnimation) & 0xFF);
    sprite.ScaleX = snapshot.ScaleX;
    sprite.ScaleY = snapshot.ScaleY;
    sprite.ScaleZ = snapshot.ScaleZ;
    sprite.Scale = snapshot.Scale;
    // Motion unit and facing are set before StartAnimation because it derives the gravity and the
    // direction list from them.
    sprite.MotionUnit = snapshot.MotionUnit;
    StartAnimation(sprite, snapshot.Animation);

    // The replay ends at the saved step count. A save is outside data: its step count may never come (a
    // program that restarts before it, a count above the 63 a program can reach), so the replay is bounded
    // by its steps and the commands they run together.
    const FSpriteHandle self = &sprite;
    const std::uint64_t commandsBefore = CommandsRun;
    for (std::uint64_t i = 0;; ++i)
    {
        if (sprite.StepCount() == snapshot.StepCount)
            break;
        const std::uint64_t units = i + (CommandsRun - commandsBefore);
        // A wait of 0 means the program has stopped and can no longer reach the count.
        if (sprite.Wait == 0 || units >= static_cast<std::uint64_t>(MaxReplayUnits))
        {
            SetFault(SpriteFault::RestoreShort, snapshot.StepCount);
            break;
        }
        AdvanceWait(sprite);
        if (!self)
            break;
        // The replay asks no host for a floor. The positions are replaced after the loop, while
        // SpeedY goes on gathering gravity between steps.
        sprite.X = Add32(sprite.X, sprite.SpeedX);
        sprite.Z = Add32(sprite.Z, sprite.SpeedZ);
        sprite.Y = Add32(sprite.Y, sprite.SpeedY);
        sprite.SpeedY = Add32(sprite.SpeedY, sprite.Gravity);
    }
    sprite.X = snapshot.X;
    sprite.Y = snapshot.Y;
    sprite.Z = snapshot.Z;
    // Written after the start because BindAnimation zeroes both for a sprite without a host.
    sprite.SavedSpeed = snapshot.SavedSpeed;
    sprite.SavedGravity = snapshot.SavedGravity;
    ExtraSteps = keptSteps;
}

} // namespace Varnoth
