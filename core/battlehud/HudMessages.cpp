// The HUD's eight one-line message entries: entry 0 in the battle-message window (5), entries 1 to 7 in the
// message window (4), two entries sharing each two-plane text image. Entry k's text lies in plane k & 1 of
// image k / 2, uploaded at VRAM (960, 13 x (k / 2)), and its quad shows the plane through CLUT A or B.

#include "core/base/ConsoleMath.h"
#include "core/battlehud/BattleHudState.h"

#include <array>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t BattleMessageWindow = 5;
constexpr std::uint8_t MessageWindow = 4;
constexpr std::int16_t EntryImageX = 960;
constexpr std::int16_t EntryImageWidth = 60; // words
constexpr std::int16_t EntryLineHeight = 13;
// Texture page 15 (VRAM x 960, the upper half), 4-bit.
constexpr std::uint16_t EntryTexpage = 15;
// Where entry 0 and entries 1 to 7 are centred.
constexpr std::int32_t BattleMessageCentre = 64;
constexpr std::int32_t BattleMessageY = 44;
constexpr std::int32_t MessageCentre = 154;
// The HUD tables' layout words: message window 4's y and its text's y.
constexpr std::size_t MessageWindowYWord = 0;
constexpr std::size_t MessageTextYWord = 1;

} // namespace

void FBattleHudState::ResetHudWindows()
{
    OpenHudWindow(BattleMessageWindow, 8, 42, 112, 18, false);
    Windows[BattleMessageWindow].Visible = 0;
    OpenHudWindow(MessageWindow, 32, Data->Tables.LayoutWords[MessageWindowYWord], 244, 18, false);
    Windows[MessageWindow].Visible = 0;
    InitMessageLines();
}

void FBattleHudState::InitMessageLines()
{
    for (std::size_t i = 0; i < EntryCount; ++i)
    {
        FHudMessageEntry& entry = Entries[i];
        entry.ImageX = EntryImageX;
        entry.ImageY = static_cast<std::int16_t>(EntryLineHeight * static_cast<std::int16_t>(i / 2));
        entry.ImageWidth = EntryImageWidth;
        entry.ImageHeight = EntryLineHeight;
        entry.Plane = static_cast<std::uint8_t>(i & 1);
        entry.Shown = 0;
        for (FGpuPacket& packet : entry.Quad.Packets)
        {
            packet = NeutralHudPacket();
            packet.Code = HudQuadCode;
            packet.Texpage = EntryTexpage;
        }
        SetQuadClut(entry.Quad, entry.Plane != 0);
    }
}

void FBattleHudState::SetBattleMessageEntry(FByteSpan text)
{
    Windows[BattleMessageWindow].Visible = 1;
    SetMessageEntry(0, text);
    Entries[0].Shown = 1;
}

void FBattleHudState::SetMessageEntry(std::uint8_t entry, FByteSpan text)
{
    if (entry >= EntryCount)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    FHudMessageEntry& record = Entries[entry];
    // The other entry of the image keeps its text in the other plane.
    FVramImage& image = EntryImages[entry / 2];
    const std::int32_t width = DrawTextInto(EntryLayout, text, image, record.Plane);
    image.X = static_cast<std::uint16_t>(record.ImageX);
    image.Y = static_cast<std::uint16_t>(record.ImageY);
    UploadImage(image, HudUploadTag::Text);
    record.Width = static_cast<std::uint8_t>(width & 0xFF);
}

void FBattleHudState::DrawMessageEntries()
{
    for (std::size_t i = 0; i < EntryCount; ++i)
    {
        FHudMessageEntry& entry = Entries[i];
        if (entry.Shown == 0)
            continue;
        const std::int32_t w = entry.Width;
        const bool battleMessage = i == 0;
        const std::int32_t centre = battleMessage ? BattleMessageCentre : MessageCentre;
        const std::int32_t y = battleMessage ? BattleMessageY : Data->Tables.LayoutWords[MessageTextYWord];
        const std::int32_t v = EntryLineHeight * static_cast<std::int32_t>(i / 2);
        const std::int32_t left = centre - w / 2;
        const std::int32_t right = centre + (w - w / 2);

        FGpuPacket& packet = entry.Quad[Parity];
        const std::array<std::int32_t, 4> xs = {left, right, left, right};
        const std::array<std::int32_t, 4> ys = {y, y, y + EntryLineHeight, y + EntryLineHeight};
        const std::array<std::int32_t, 4> us = {0, w, 0, w};
        const std::array<std::int32_t, 4> vs = {v, v, v + EntryLineHeight, v + EntryLineHeight};
        for (std::size_t k = 0; k < 4; ++k)
        {
            packet.Vertices[k].X = Wrap16(xs[k]);
            packet.Vertices[k].Y = Wrap16(ys[k]);
            packet.Vertices[k].U = static_cast<std::uint8_t>(us[k]);
            packet.Vertices[k].V = static_cast<std::uint8_t>(vs[k]);
        }
        PushPrimitive(packet, 0);
    }
}

} // namespace Varnoth
