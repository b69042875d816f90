// The main Menu's animated list cursors and its scroll-bar thumb. Records 0 and 1 of Sprites are the
// cursors (shown while layers 80 and 81 are on); record 2 is the thumb (shown while layer 73 is on). Each
// record keeps one packet whose 3-D corners place it on the screen through the fixed camera.

#include "core/menu/MainMenu.h"

#include "core/base/ConsoleMath.h"
#include "core/menu/MenuData.h"

#include <cstdint>

namespace Varnoth
{

namespace
{

inline constexpr std::size_t CursorSpriteCount = 2; // the records that Submit queues as cursors
inline constexpr std::size_t MarkerSprite = 2;
inline constexpr std::size_t CursorFirstLayer = 80;
inline constexpr std::size_t MarkerLayer = 73;

// The cursor's animation: sheet frames 347 + index, the index running down from 4 to 0 and round again,
// one step every sixth call.
inline constexpr std::int32_t CursorFirstFrame = 347;
inline constexpr std::int32_t CursorLastIndex = 4;
inline constexpr std::uint8_t CursorTicksPerFrame = 5; // the counter runs past this before a change
inline constexpr std::int32_t MarkerFrame = 263;
inline constexpr std::int32_t MarkerWidth = 8;
inline constexpr std::int32_t FullScale = 4096;

// The list layouts' cell spacing.
inline constexpr std::int64_t ColumnSpacing = 136;
inline constexpr std::int64_t RowSpacing = 16;
inline constexpr std::int64_t SingleRowSpacing = 13;
inline constexpr std::int64_t VisibleCells = 16;

void AdvanceAnimation(FMenuSprite& sprite) noexcept
{
    ++sprite.TickCounter;
    if (sprite.TickCounter <= CursorTicksPerFrame)
        return;
    // An index outside 0-4 (a record nobody reset) restarts the cycle as index 0 does.
    sprite.FrameIndex = sprite.FrameIndex <= 0 || sprite.FrameIndex > CursorLastIndex ? CursorLastIndex
                                                                                      : sprite.FrameIndex - 1;
    sprite.TickCounter = 0;
}

std::int32_t CursorFrame(const FMenuSprite& sprite) noexcept
{
    const std::int32_t index =
        sprite.FrameIndex < 0 || sprite.FrameIndex > CursorLastIndex ? CursorLastIndex : sprite.FrameIndex;
    return CursorFirstFrame + index;
}

} // namespace

void FMainMenu::ResetAnimatedSprite(std::size_t n) noexcept
{
    if (n >= Sprites.size())
        return;
    FMenuSprite& sprite = Sprites[n];
    sprite.Packet = {};
    SetPacketColour(sprite.Packet, MenuNeutralShade, MenuNeutralShade, MenuNeutralShade);
    sprite.FrameIndex = CursorLastIndex;
    sprite.TickCounter = 0;
}

void FMainMenu::StepAnimatedSprite(std::int32_t cell, std::int32_t top, std::int32_t layout, std::size_t n)
{
    if (n >= Sprites.size())
        return;
    AdvanceAnimation(Sprites[n]);

    // The second menu program build draws its lists a little higher.
    const bool programA = MenuData != nullptr && MenuData->IsMenuProgramA;
    const std::int64_t rowOffset = programA ? 15 : 17;
    const std::int64_t secondRowOffset = programA ? 19 : 20;
    const std::int64_t c = cell;
    const std::int64_t column = c % 2;
    std::int64_t x = 0;
    std::int64_t y = 0;
    switch (layout)
    {
    case 0:
        x = column * ColumnSpacing + 28;
        y = (c / 2) * RowSpacing + rowOffset;
        break;
    case 1:
    {
        // Sixteen cells are visible from row `top`; the cursor of a cell scrolled out of view is hidden.
        const std::int64_t first = 2 * std::int64_t{top};
        if (c < first || c > first + VisibleCells - 1)
        {
            HideLayer(CursorFirstLayer + n);
            return;
        }
        x = column * ColumnSpacing + 24;
        y = ((c - first) / 2) * RowSpacing + rowOffset;
        break;
    }
    case 2:
        x = column * ColumnSpacing + 24;
        y = (c / 2) * RowSpacing + secondRowOffset;
        break;
    case 3:
        x = 160;
        y = c * SingleRowSpacing + secondRowOffset;
        break;
    default:
        return;
    }
    DrawAnimatedSprite(Wrap32(x), Wrap32(y), n);
}

void FMainMenu::StepAnimatedSpriteAt(std::int32_t x, std::int32_t y, std::size_t n)
{
    if (n >= Sprites.size())
        return;
    AdvanceAnimation(Sprites[n]);
    DrawAnimatedSprite(x, y, n);
}

void FMainMenu::DrawAnimatedSprite(std::int32_t x, std::int32_t y, std::size_t n)
{
    if (n >= Sprites.size())
        return;
    FMenuSprite& sprite = Sprites[n];
    ScratchList.clear();
    if (MenuData != nullptr)
        MenuData->Sheet.DrawFrame(CursorFrame(sprite), 0, 0, FullScale, ScratchList);
    if (!ScratchList.empty())
    {
        // The frame drawn at the origin keeps its own offset and size at (x, y).
        sprite.Packet = ScratchList.front();
        const FGpuVertex& topLeft = sprite.Packet.Vertices[0];
        const std::int64_t x0 = topLeft.X;
        const std::int64_t y0 = topLeft.Y;
        const std::int64_t x1 = sprite.Packet.Vertices[1].X;
        const std::int64_t y3 = sprite.Packet.Vertices[3].Y;
        SetRectCorners(sprite.Packet, Wrap32(x + x0), Wrap32(y + y0), Wrap32(x1 - x0), Wrap32(y3 - y0));
    }
    ShowLayer(CursorFirstLayer + n);
}

void FMainMenu::DrawMarker(std::int32_t x, std::int32_t y, std::int32_t height)
{
    // A thumb that was hidden is set up afresh: nothing of its last showing carries over.
    if (!IsLayerShown(MarkerLayer))
        ResetAnimatedSprite(MarkerSprite);
    FMenuSprite& sprite = Sprites[MarkerSprite];
    ScratchList.clear();
    if (MenuData != nullptr)
        MenuData->Sheet.DrawFrame(MarkerFrame, x, y, FullScale, ScratchList);
    if (!ScratchList.empty())
        sprite.Packet = ScratchList.front();
    SetRectCorners(sprite.Packet, x, y, MarkerWidth, height);
    ShowLayer(MarkerLayer);
}

void FMainMenu::SubmitAnimatedSprites()
{
    for (std::size_t n = 0; n < CursorSpriteCount; ++n)
        if (IsLayerShown(CursorFirstLayer + n))
            SubmitProjectedQuad(Sprites[n].Packet, false, MenuGeneralSlot);
}

void FMainMenu::SubmitMarker()
{
    if (IsLayerShown(MarkerLayer))
        SubmitProjectedQuad(Sprites[MarkerSprite].Packet, false, MenuGeneralSlot);
}

} // namespace Varnoth
