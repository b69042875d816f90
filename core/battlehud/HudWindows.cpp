// The HUD's seven framed windows: their records, their layout, the opening animation and their drawing.
// A window is a tinted semi-transparent body, four edges of two tiled halves each and four corner sprites
// of the HUD sheet; its draw-mode packet, drawn before the edges once the list is reversed, sets the edge
// texture's page, blending and texture window for them.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"

#include <algorithm>
#include <array>

namespace Varnoth
{

namespace
{

struct FWindowRect
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;
};

constexpr std::array<FWindowRect, 2> LayoutZeroRows = {{{32, 88, 280, 120}, {16, 44, 296, 40}}};
constexpr std::array<FWindowRect, 2> LayoutThreeRows = {{{22, 92, 290, 76}, {16, 44, 232, 44}}};
constexpr FWindowRect LayoutFourRow = {152, 168, 140, 40};
// Command 50's windows.
constexpr std::array<FWindowRect, 3> PresetRects = {
    {{24, 24, 144, 160}, {40, 120, 232, 88}, {176, 56, 112, 56}}};
// The HUD tables' layout words of layout 1's four rectangles and of layout 2's three (x, y, width, height).
constexpr std::size_t LayoutOneWord = 19;
constexpr std::size_t LayoutTwoWord = 35;

// The corner frames (top-left, top-right, bottom-left, bottom-right) of the result screen and of the
// battle's other screens.
constexpr std::array<std::int32_t, 4> ResultCornerFrames = {240, 242, 245, 247};
constexpr std::array<std::int32_t, 4> BattleCornerFrames = {74, 76, 79, 81};

constexpr std::uint8_t BodyCode = 0x3A; // a shaded quad (0x38), made semi-transparent
constexpr std::uint8_t WhiteColour = 255;
constexpr std::int32_t CornerSize = 8;
constexpr std::int32_t EdgeThickness = 8;
constexpr std::int32_t OpeningStep = 32;
constexpr std::int32_t FullScale = 4096;
// The texture-page bit that the semi flag sets on the corners and edges (bits 5-6: the blending).
constexpr std::uint16_t SemiTexpageBit = 0x40;
constexpr std::uint16_t BlendBits = 0x60;
constexpr std::uint32_t WindowIdBase = 0x60000000;
constexpr std::uint32_t BodyIdOffset = 0x10;
constexpr std::uint32_t EdgeIdOffset = 8;
constexpr std::uint32_t CentreMask = 0x3FF;
// Edge groups in the order the draw step pushes them: left, right, top, bottom.
constexpr std::array<std::size_t, 4> EdgePushOrder = {2, 3, 0, 1};

enum EEdgeGroup : std::size_t
{
    TopEdge = 0,
    BottomEdge = 1,
    LeftEdge = 2,
    RightEdge = 3,
};

void SetColour(FGpuPacket& packet, std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept
{
    for (FGpuVertex& vertex : packet.Vertices)
    {
        vertex.Red = red;
        vertex.Green = green;
        vertex.Blue = blue;
    }
}

// A packet of the corners and edges made modulated and semi-transparent, neutral, with the semi flag's
// blending bit.
void MakeFramePacketSemi(FGpuPacket& packet, bool semi) noexcept
{
    packet.Code = static_cast<std::uint8_t>((packet.Code & ~3u) | GpuCode::SemiTransparent);
    SetColour(packet, HudNeutral, HudNeutral, HudNeutral);
    packet.Texpage =
        static_cast<std::uint16_t>((packet.Texpage & ~SemiTexpageBit) | (semi ? SemiTexpageBit : 0));
}

// A quad's corners (top-left, top-right, bottom-left, bottom-right) and its texels.
void SetQuad(FGpuPacket& packet, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
             std::int32_t u0, std::int32_t v0, std::int32_t u1, std::int32_t v1) noexcept
{
    const std::array<std::int32_t, 4> xs = {left, right, left, right};
    const std::array<std::int32_t, 4> ys = {top, top, bottom, bottom};
    const std::array<std::int32_t, 4> us = {u0, u1, u0, u1};
    const std::array<std::int32_t, 4> vs = {v0, v0, v1, v1};
    for (std::size_t k = 0; k < 4; ++k)
    {
        FGpuVertex& vertex = packet.Vertices[k];
        vertex.X = Wrap16(xs[k]);
        vertex.Y = Wrap16(ys[k]);
        vertex.U = static_cast<std::uint8_t>(us[k] & 0xFF);
        vertex.V = static_cast<std::uint8_t>(vs[k] & 0xFF);
    }
}

// 2 x (the texture's x AND 63): the texture's first u in its 8-bit page.
std::int32_t EdgeU(const FHudFramePlace& place) noexcept
{
    return 2 * (place.TextureX & 63);
}

FWindowRect LayoutRect(const FHudLayoutWords& words, std::uint8_t layout, std::uint8_t row) noexcept
{
    const auto fromWords = [&](std::size_t first)
    {
        const std::size_t at = first + 4 * std::size_t{row};
        return FWindowRect{words[at], words[at + 1], words[at + 2], words[at + 3]};
    };
    switch (layout)
    {
    case 0:
        return LayoutZeroRows[row];
    case 1:
        return fromWords(LayoutOneWord);
    case 3:
        return LayoutThreeRows[row];
    case 4:
        return LayoutFourRow;
    default:
        return fromWords(LayoutTwoWord);
    }
}

} // namespace

std::int32_t HudLayoutRows(std::uint8_t layout) noexcept
{
    switch (layout)
    {
    case 0:
    case 3:
        return 2;
    case 1:
        return 4;
    case 4:
        return 1;
    default:
        return 3;
    }
}

void FBattleHudState::OpenHudWindow(std::uint8_t window, std::int32_t x, std::int32_t y, std::int32_t width,
                                    std::int32_t height, bool animate)
{
    if (window >= WindowCount)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    FHudWindow& record = Windows[window];
    if (record.Visible == 0)
    {
        // A hidden window is rebuilt; a visible one keeps its record and only moves.
        const std::uint8_t opening = record.Opening;
        const std::uint8_t opened = record.Opened;
        record = FHudWindow{};
        for (FHudPrimitivePair& pair : record.Corners.Entries)
            ClearHudPair(pair);
        for (auto& group : record.Edges)
            for (FHudPrimitivePair& pair : group)
                ClearHudPair(pair);
        ClearHudPair(record.Body);
        ClearHudPair(record.DrawMode);
        record.Opening = opening;
        record.Opened = opened;
        record.Built = 1;
        InitWindowPackets(record);
    }
    if (!animate)
    {
        // Laid out at once: an opening still pending from an earlier animated open ends here, or the next
        // opening step would lay the rebuilt record out again at its cleared place (0, 0) with size 0.
        record.Opening = 0;
        LayOutHudWindow(window, x, y, width, height);
        return;
    }
    // The next frames' opening steps grow the window from its centre.
    record.X = Wrap16(x);
    record.Y = Wrap16(y);
    record.TargetWidth = Wrap16(width);
    record.TargetHeight = Wrap16(height);
    record.CurrentWidth = 0;
    record.CurrentHeight = 0;
    record.RecordNumber = window;
    record.Opening = 1;
    record.Opened = 0;
}

void FBattleHudState::LayOutHudWindow(std::uint8_t window, std::int32_t x, std::int32_t y, std::int32_t width,
                                      std::int32_t height)
{
    if (window >= WindowCount)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    FHudWindow& record = Windows[window];
    if (record.Built == 0)
    {
        Fault = HudFault::WindowNotBuilt;
        return;
    }
    record.Visible = 0;
    const std::int16_t left = Wrap16(x);
    const std::int16_t top = Wrap16(y);
    const std::int16_t w = Wrap16(width);
    const std::int16_t h = Wrap16(height);
    SetQuad(record.Body[Parity], left, top, left + w, top + h, 0, 0, 0, 0);
    PlaceWindowCorners(record, left, top, w, h);
    PlaceWindowEdges(record, left, top, w, h);
    record.Parity = Parity;
    record.Visible = 1;
}

void FBattleHudState::PlaceWindowCorners(FHudWindow& window, std::int16_t x, std::int16_t y,
                                         std::int16_t width, std::int16_t height)
{
    const bool result = Rules != nullptr && Rules->Flow.HudMode == 0;
    const std::array<std::int32_t, 4>& frames = result ? ResultCornerFrames : BattleCornerFrames;
    const std::int32_t right = x + width - CornerSize;
    const std::int32_t bottom = y + height - CornerSize;
    const std::array<std::array<std::int32_t, 2>, 4> places = {
        {{x, y}, {right, y}, {x, bottom}, {right, bottom}}};

    window.Corners.Count = 0;
    std::int32_t count = 0;
    for (std::size_t k = 0; k < frames.size(); ++k)
    {
        const std::int32_t parts =
            AppendSheetFrame(frames[k], window.Corners.Ref(), count, places[k][0], places[k][1], FullScale);
        count = std::min<std::int32_t>(Add32(count, parts), static_cast<std::int32_t>(window.Corners.Size));
    }
    window.Corners.Count = count;
    window.Corners.Parity = Parity;

    const bool semi = Options[3] != 0;
    for (std::size_t k = 0; k < 4; ++k)
        MakeFramePacketSemi(window.Corners.Entries[k][Parity], semi);
}

void FBattleHudState::PlaceWindowEdges(FHudWindow& window, std::int16_t x, std::int16_t y, std::int16_t width,
                                       std::int16_t height)
{
    // Each edge in two halves; the division rounds toward zero.
    const std::int32_t hw = (width - 16) / 2;
    const std::int32_t hh = (height - 16) / 2;
    const std::int32_t left = x + EdgeThickness;
    const std::int32_t top = y + EdgeThickness;
    const std::int32_t right = x + width;
    const std::int32_t bottom = y + height;

    const FHudFramePlace& topPlace = EdgePlaces[TopEdge];
    const FHudFramePlace& bottomPlace = EdgePlaces[BottomEdge];
    const FHudFramePlace& leftPlace = EdgePlaces[LeftEdge];
    const FHudFramePlace& rightPlace = EdgePlaces[RightEdge];
    const std::int32_t topU = EdgeU(topPlace);
    const std::int32_t bottomU = EdgeU(bottomPlace) - 8;
    const std::int32_t leftU = EdgeU(leftPlace) + 14;
    const std::int32_t rightU = EdgeU(rightPlace) + 14;

    for (std::int32_t half = 0; half < 2; ++half)
    {
        const std::int32_t fromX = left + half * hw;
        const std::int32_t toX = fromX + hw;
        const std::int32_t fromY = top + half * hh;
        const std::int32_t toY = fromY + hh;
        const auto at = static_cast<std::size_t>(half);
        SetQuad(window.Edges[TopEdge][at][Parity], fromX, y - 8, toX, y + 8, topU, topPlace.TextureY,
                topU + 7, topPlace.TextureY + 16);
        SetQuad(window.Edges[BottomEdge][at][Parity], fromX, bottom - 8, toX, bottom + 8, bottomU,
                bottomPlace.TextureY, bottomU + 7, bottomPlace.TextureY + 16);
        SetQuad(window.Edges[LeftEdge][at][Parity], x - 8, fromY, x + 8, toY, leftU, leftPlace.TextureY,
                leftU + 16, leftPlace.TextureY + 7);
        SetQuad(window.Edges[RightEdge][at][Parity], right - 8, fromY, right + 8, toY, rightU,
                rightPlace.TextureY, rightU + 16, rightPlace.TextureY + 7);
    }

    const bool semi = Options[3] != 0;
    for (auto& group : window.Edges)
        for (FHudPrimitivePair& pair : group)
            MakeFramePacketSemi(pair[Parity], semi);
}

void FBattleHudState::CloseHudWindow(std::uint8_t window)
{
    if (window >= WindowCount)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    FHudWindow& record = Windows[window];
    record.Visible = 0;
    record.Opening = 0;
    record.Built = 0;
}

void FBattleHudState::OpenLayoutWindow(std::uint8_t layout, std::uint8_t row)
{
    if (row >= HudLayoutRows(layout))
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    if (row == 0)
        Menu.ResetMenuCursorCache();
    const FWindowRect rect = LayoutRect(Data->Tables.LayoutWords, layout, row);
    OpenHudWindow(row, rect.X, rect.Y, rect.Width, rect.Height, layout == 3);
}

void FBattleHudState::OpenPresetWindow(std::uint8_t preset)
{
    if (preset >= PresetRects.size())
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    const FWindowRect& rect = PresetRects[preset];
    OpenHudWindow(preset, rect.X, rect.Y, rect.Width, rect.Height, false);
}

void FBattleHudState::InitWindowPackets(FHudWindow& window)
{
    // The draw mode and texture window of the top edge's texture (the top and bottom edges share its page
    // at (960, 52)), blending by the semi flag.
    const FHudFramePlace& tile = EdgePlaces[TopEdge];
    const std::uint32_t blend = static_cast<std::uint32_t>(Options[3] & 3) << DrawModeBlendShift;
    const std::uint32_t drawMode = (HudDrawModeWord(tile) & ~std::uint32_t{BlendBits}) | blend;
    const std::uint32_t textureWindow = HudTextureWindowWord(tile);
    for (FGpuPacket& packet : window.Body.Packets)
    {
        packet.Code = BodyCode;
        SetColour(packet, Options[0], Options[1], Options[2]);
    }
    for (FGpuPacket& packet : window.DrawMode.Packets)
    {
        packet.Code = HudDrawModeCode;
        packet.DrawMode = drawMode;
        packet.TextureWindow = textureWindow;
    }
    for (std::size_t group = 0; group < window.Edges.size(); ++group)
        for (FHudPrimitivePair& pair : window.Edges[group])
            for (FGpuPacket& packet : pair.Packets)
            {
                packet.Code = HudQuadCode;
                SetColour(packet, WhiteColour, WhiteColour, WhiteColour);
                packet.Texpage = EdgePlaces[group].Texpage;
                packet.Clut = EdgePlaces[group].Clut;
            }
}

void FBattleHudState::StepWindowOpening()
{
    for (std::uint8_t i = 0; i < WindowCount; ++i)
    {
        FHudWindow& window = Windows[i];
        if (window.Opening == 0 || window.Opened != 0)
            continue;
        const bool nearWidth = window.CurrentWidth + OpeningStep >= window.TargetWidth;
        const bool nearHeight = window.CurrentHeight + OpeningStep >= window.TargetHeight;
        window.CurrentWidth = static_cast<std::int16_t>(
            std::min<std::int32_t>(window.CurrentWidth + OpeningStep, window.TargetWidth));
        window.CurrentHeight = static_cast<std::int16_t>(
            std::min<std::int32_t>(window.CurrentHeight + OpeningStep, window.TargetHeight));
        if (nearWidth && nearHeight)
        {
            window.Opened = 1;
            if (i == 0 && Rules != nullptr)
                Rules->Flow.WindowOpened = 1;
        }
        LayOutHudWindow(static_cast<std::uint8_t>(window.RecordNumber % WindowCount),
                        window.X + window.TargetWidth / 2 - window.CurrentWidth / 2,
                        window.Y + window.TargetHeight / 2 - window.CurrentHeight / 2, window.CurrentWidth,
                        window.CurrentHeight);
    }
}

void FBattleHudState::DrawHudWindows()
{
    PushPrimitive(TextureWindows[1][Parity], 0);
    // HUD mode 1 only: the party panels' status bars and the vertical gauge, between the two texture-window
    // pairs (empty until the party panels are built).
    if (Rules != nullptr && Rules->Flow.HudMode == 1)
        DrawPanelStatusPushes();
    PushPrimitive(TextureWindows[0][Parity], 0);

    for (std::uint32_t i = 0; i < WindowCount; ++i)
    {
        const FHudWindow& window = Windows[i];
        if (window.Visible == 0)
            continue;
        if (window.Built == 0)
        {
            Fault = HudFault::WindowNotBuilt;
            return;
        }
        const std::uint8_t parity = window.Parity;
        const FGpuPacket& body = window.Body[parity];
        const auto centre = [&](std::int32_t a, std::int32_t b)
        { return static_cast<std::uint32_t>((a + b) / 2) & CentreMask; };
        const std::uint32_t cx = centre(body.Vertices[0].X, body.Vertices[3].X);
        const std::uint32_t cy = centre(body.Vertices[0].Y, body.Vertices[3].Y);
        const std::uint32_t base = WindowIdBase + (i << 25) + (cx << 15) + (cy << 5);

        PushSpriteList(window.Corners.Entries, window.Corners.Count, parity, base);
        for (const std::size_t h : EdgePushOrder)
        {
            const auto id = base + EdgeIdOffset + 2 * static_cast<std::uint32_t>(h);
            PushPrimitive(window.Edges[h][0][parity], id);
            PushPrimitive(window.Edges[h][1][parity], id + 1);
        }
        PushPrimitive(body, base + BodyIdOffset);
        PushPrimitive(window.DrawMode[parity], 0);
    }
}

void FBattleHudState::SetLayoutWindowsVisible(std::uint8_t layout, std::uint8_t visible)
{
    const std::int32_t rows = HudLayoutRows(layout);
    for (std::int32_t i = 0; i < rows; ++i)
        Windows[static_cast<std::size_t>(i)].Visible = visible;
}

} // namespace Varnoth
