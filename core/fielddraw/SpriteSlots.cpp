// The sprite slots' pool: each slot a copy of an actor's sprite with another file, stepped with it.

#include "core/fielddraw/SpriteSlots.h"

#include "core/base/ConsoleMath.h"

#include <functional>

namespace Varnoth
{
namespace
{

// What every slot sprite is set up with: the party sprites' 32 parts a frame, offsets in eighths and the
// field sprites' weight.
constexpr std::int32_t SlotPartCapacity = 32;
constexpr std::uint32_t SlotOffsetShift = 3;
constexpr std::int16_t SlotWeight = 8192;
// Units between one slot's cells and the next one's.
constexpr std::int64_t SlotCellColumns = 32;
// The sprite's speed divisor (motion word bits 7 to 18) and its blend and hidden-group bits (flags bits 5
// to 15), which the copy takes from its source.
constexpr std::uint32_t DivisorBits = 0xFFFu << SpriteAnimFlags::DivisorShift;
constexpr std::uint32_t BlendAndGroupBits = 0xFFE0u;
constexpr std::int32_t UnitScale = 4096;

} // namespace

void FVramCellWriter::Write(const FVramImage& upload)
{
    Vram.WriteRect(upload);
}

FFieldSpriteSlots::FFieldSpriteSlots(std::int32_t count, std::int16_t cellsX, std::int16_t cellsY,
                                     std::int16_t clutX, std::int16_t clutYBase)
    : CellsX(cellsX), CellsY(cellsY), ClutX(clutX), ClutYBase(clutYBase)
{
    // The engine keeps every starting value of a new engine; SetSlot gives it the arctangent table.
    for (std::int32_t k = 0; k < count; ++k)
        Slots.push_back(std::make_unique<FSpriteSlot>());
}

FFieldSpriteSlots::~FFieldSpriteSlots()
{
    // The engine's spawned sprites may name the slot sprites; they go first.
    Engine.ReleaseAll();
}

void FFieldSpriteSlots::ReleaseAll()
{
    Engine.ReleaseAll();
    for (const std::unique_ptr<FSpriteSlot>& slot : Slots)
    {
        if (slot->File != nullptr)
            Engine.Unqueue(slot->Sprite);
        slot->File = nullptr;
        slot->Failed = 0;
    }
}

FSprite* FFieldSpriteSlots::SetSlot(std::int32_t slotIndex, const FSpriteFile* file, std::int32_t animation,
                                    const FSprite& source, bool advance, std::int32_t scale,
                                    std::uint32_t step, const FArctangentTable* table, FVram& vram,
                                    const FVramImage* place)
{
    if (slotIndex < 0 || static_cast<std::size_t>(slotIndex) >= Slots.size() || file == nullptr)
        return nullptr;
    FSpriteSlot& slot = *Slots[static_cast<std::size_t>(slotIndex)];
    FSprite& copy = slot.Sprite;

    // 1. A new file: the slot sprite set up again over it, its cells at the given place or its own.
    const bool newFile = slot.File != file;
    if (newFile)
    {
        if (slot.File != nullptr)
            Engine.Unqueue(copy);
        std::int16_t cellX = Wrap16(std::int64_t{CellsX} + SlotCellColumns * slotIndex);
        std::int16_t cellY = CellsY;
        if (place != nullptr)
        {
            cellX = Wrap16(place->X);
            cellY = Wrap16(place->Y);
            vram.WriteRect(*place);
        }
        Engine.InitSprite(copy, file, ClutX, Wrap16(std::int64_t{ClutYBase} + slotIndex), cellX, cellY, 0);
        Engine.SetPartCapacity(copy, SlotPartCapacity);
        Engine.SetOffsetShift(copy, SlotOffsetShift);
        copy.MotionUnit = SlotWeight;
        copy.Listener = &Listener;
        slot.File = file;
        slot.Failed = 0;
    }

    // 2. A failed slot stays so until its file changes.
    if (slot.Failed != 0)
        return nullptr;

    // 3. The table the sequences' direction commands read, as the field sprites' engine has it.
    Engine.ArctangentTable = table;

    // 4. The source's place, fall, scale and speed divisor.
    copy.X = source.X;
    copy.Y = source.Y;
    copy.Z = source.Z;
    copy.SpeedY = source.SpeedY;
    copy.Floor = source.Floor;
    copy.Scale = Wrap16(ShiftRightArithmetic(Mul32(source.Scale, scale), 12));
    copy.AnimFlags = (copy.AnimFlags & ~DivisorBits) | (source.AnimFlags & DivisorBits);

    // 5. One step a frame while the source runs; a new file, or an animation the source started again,
    // starts the copy's too.
    if (!newFile && step != slot.Step && slot.HasRun != 0)
        Engine.AdvanceWait(copy);
    slot.Step = step;
    if (newFile || source.AnimationStarts != slot.StartCounter || animation != slot.Animation)
    {
        copy.Facing = source.Facing;
        Engine.PlayAnimation(copy, animation);
        slot.StartCounter = source.AnimationStarts;
        slot.Animation = animation;
        if (newFile)
            Engine.AdvanceWait(copy);
    }

    // 6. The source's facing.
    if (source.Facing != copy.Facing)
        Engine.SetFacing(copy, source.Facing);

    // 7. The frame built, the sprites it spawned dropped, its cells and palettes written.
    Engine.BuildPendingFrames();
    Engine.ReleaseAll();
    FVramCellWriter writer(vram);
    Engine.DrainCellQueue([&writer](const FVramImage& upload) { writer.Write(upload); });

    // 8. and 9. Whether it ran this frame; a fault of its sequence ends the copy.
    slot.HasRun = advance ? 1 : 0;
    if (Engine.FaultCode != 0)
    {
        Engine.ClearFault();
        slot.Failed = 1;
        return nullptr;
    }

    // 10. The source's colour and blend.
    copy.Red = source.Red;
    copy.Green = source.Green;
    copy.Blue = source.Blue;
    copy.PrimitiveCode = source.PrimitiveCode;
    copy.Flags = (copy.Flags & ~BlendAndGroupBits) | (source.Flags & BlendAndGroupBits);
    Engine.ApplyColour(copy);
    return &copy;
}

FSpriteDrawRecord CopySpriteDrawingFrame(const FSprite& source, const FSprite& copy,
                                         const FSpriteDrawRecord& frame, std::int32_t scale)
{
    FSpriteDrawRecord out = frame;
    if (scale != UnitScale)
        out.Transform = ScaleMatrixColumns(out.Transform, {scale, scale, scale});
    const std::array<std::int32_t, 2> from = source.ScaledOffset();
    const std::array<std::int32_t, 2> to = copy.ScaledOffset();
    out.Transform.Translation.X = Sub32(Add32(frame.Transform.Translation.X, to[0]), from[0]);
    out.Transform.Translation.Y = Sub32(Add32(frame.Transform.Translation.Y, to[1]), from[1]);
    // The word wraps as the console's product does; a scale of 0 leaves it as it was.
    if (scale != 0)
        out.Value = ConsoleDivide(Mul32(frame.Value, UnitScale), scale);
    return out;
}

} // namespace Varnoth
