#pragma once

// Sprite slots: extra sprites with video-memory places of their own that copy an actor's sprite (its
// place, facing, scale, colour and animation) every frame and are drawn in the actor's place with another
// sprite file. The party looks and the detailed pilots each keep a pool of them, with a sprite engine of
// its own; the slots' cells and palettes lie in the port's own rows (512 and up), which the game's data
// never addresses.

#include "core/field/FieldServices.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/Vram.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Varnoth
{

struct FSpriteFile;

// One slot of a pool.
struct FSpriteSlot
{
    FSprite Sprite;
    const FSpriteFile* File = nullptr; // null when free
    std::uint32_t StartCounter = 0;    // the source's animation start counter at the last start
    std::int32_t Animation = 0;        // the animation last started
    std::uint32_t Step = 0;            // the step last seen
    std::uint8_t HasRun = 0;
    std::uint8_t Failed = 0;
};

// The sink the engine's cell queue drains into: each upload written into the port's own rows.
class FVramCellWriter
{
  public:
    explicit FVramCellWriter(FVram& vram) noexcept : Vram(vram) {}
    virtual ~FVramCellWriter() = default;
    virtual void Write(const FVramImage& upload);

  private:
    FVram& Vram;
};

class FFieldSpriteSlots
{
  public:
    // Slot k's cells at (cellsX + 32 k, cellsY), its palette at (clutX, clutYBase + k).
    FFieldSpriteSlots(std::int32_t count, std::int16_t cellsX, std::int16_t cellsY, std::int16_t clutX,
                      std::int16_t clutYBase);
    ~FFieldSpriteSlots();
    FFieldSpriteSlots(const FFieldSpriteSlots&) = delete;
    FFieldSpriteSlots& operator=(const FFieldSpriteSlots&) = delete;

    // Every slot freed and not failed (a new map's scenery was built).
    void ReleaseAll();
    // Slot k copying `source` this frame with the file and animation; null when it failed (the caller then
    // draws the actor's own sprite). `place`, when given, is where a new file's cells go, written into
    // video memory then.
    FSprite* SetSlot(std::int32_t slot, const FSpriteFile* file, std::int32_t animation,
                     const FSprite& source, bool advance, std::int32_t scale, std::uint32_t step,
                     const FArctangentTable* table, FVram& vram, const FVramImage* place);

    // Its event listener does nothing: slot sprites never touch actor scripts.
    class FQuietListener final : public ISpriteListener
    {
      public:
        void AnimationEvent(FSprite&) override {}
    };

    FQuietListener Listener;
    std::int16_t CellsX = 0;
    std::int16_t CellsY = 0;
    std::int16_t ClutX = 0;
    std::int16_t ClutYBase = 0;
    std::vector<std::unique_ptr<FSpriteSlot>> Slots;
    FSpriteEngine Engine;
};

// The scale of a copy at the source's own size.
inline constexpr std::int32_t SpriteSlotFullScale = 4096;

// The copy's draw record from the source's: the rotation's columns scaled by scale / 4,096, the
// translation moved by the difference of the two sprites' scaled offsets, the last word times 4,096 /
// scale. The looks use 4,096, the detailed pilots 1,024 (a quarter size).
FSpriteDrawRecord CopySpriteDrawingFrame(const FSprite& source, const FSprite& copy,
                                         const FSpriteDrawRecord& frame, std::int32_t scale);

} // namespace Varnoth
