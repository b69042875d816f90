// The sprite slots' pool: each slot a copy of an actor's sprite with another file, stepped with it.

#include "core/fielddraw/SpriteSlots.h"

namespace Varnoth
{

void FVramCellWriter::Write(const FVramImage& upload)
{
    Vram.WriteRect(upload);
}

FFieldSpriteSlots::FFieldSpriteSlots(std::int32_t count, std::int16_t cellsX, std::int16_t cellsY,
                                     std::int16_t clutX, std::int16_t clutYBase)
    : CellsX(cellsX), CellsY(cellsY), ClutX(clutX), ClutYBase(clutYBase)
{
    for (std::int32_t k = 0; k < count; ++k)
        Slots.push_back(std::make_unique<FSpriteSlot>());
}

FFieldSpriteSlots::~FFieldSpriteSlots() = default;

void FFieldSpriteSlots::ReleaseAll() {}

FSprite* FFieldSpriteSlots::SetSlot(std::int32_t, const FSpriteFile*, std::int32_t, const FSprite&, bool,
                                    std::int32_t, std::uint32_t, const FArctangentTable*, FVram&,
                                    const FVramImage*)
{
    return nullptr;
}

FSpriteDrawRecord CopySpriteDrawingFrame(const FSprite&, const FSprite&, const FSpriteDrawRecord& frame,
                                         std::int32_t)
{
    return frame;
}

} // namespace Varnoth
