// The menus' windows and text: the seven window frames and their opening, double-buffered quads and
// their projection into the draw-list slots, text cells and the two-strings-per-image text layout, and
// the shell's page dots.

#include "core/menu/MenuBase.h"

namespace Varnoth
{

void FMenuQuad::SetUvRect(FGpuPacket&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) noexcept {}
void FMenuQuad::SyncBuffer(const FMenuBase&) noexcept {}
void FMenuQuad::CopyFrontToBack() noexcept {}
void SetRectCorners(FGpuPacket&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) noexcept {}
void SetPrimitiveCorners(std::span<FGpuPacket>, std::size_t) noexcept {}
void InitPrimitives(std::span<FGpuPacket> packets) noexcept
{
    for (FGpuPacket& packet : packets)
    {
        packet = {};
        SetPacketColour(packet, MenuNeutralShade, MenuNeutralShade, MenuNeutralShade);
    }
}
void InitMenuQuads(std::span<FMenuQuad>) noexcept {}
void InitMenuTextCells(std::span<FMenuTextCell>) noexcept {}
void SetPacketColour(FGpuPacket& packet, std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept
{
    for (FGpuVertex& vertex : packet.Vertices)
    {
        vertex.Red = red;
        vertex.Green = green;
        vertex.Blue = blue;
    }
}
void SetPacketShade(FGpuPacket&, std::int32_t) noexcept {}
void DrawPageDots(const FMenuDrawList::FPageDots&, const FSpriteSheet&, std::vector<FGpuPacket>&) {}

void FMenuBase::OpenWindow(std::int32_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t, bool, bool,
                           std::int32_t, bool)
{
}
void FMenuBase::CloseWindow(std::int32_t) noexcept {}
void FMenuBase::ResetWindow(std::int32_t) {}
void FMenuBase::BuildWindowFrame(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool,
                                 std::int32_t, bool)
{
}
bool FMenuBase::IsWindowShown(std::int32_t) const noexcept
{
    return false;
}
bool FMenuBase::IsWindowOpen(std::int32_t) const noexcept
{
    return false;
}
void FMenuBase::AnimateWindows() {}
void FMenuBase::SubmitWindows() {}
void FMenuBase::ShadeWindow(std::int32_t, std::int32_t) noexcept {}
void FMenuBase::SubmitProjectedQuad(FGpuPacket&, bool, std::size_t) {}
void FMenuBase::SubmitProjectedList(std::vector<FGpuPacket>&) {}
std::int32_t FMenuBase::DrawMessageText(FMessageWindow&, FVramImage&, FByteSpan, std::int32_t)
{
    return 0;
}
void FMenuBase::TextToGlyphs(std::span<const std::uint16_t>, FBytes&) const {}
std::int32_t FMenuBase::LayoutTextLine(FMessageWindow&, FVramImage&, std::string_view, std::int32_t)
{
    return 0;
}
void FMenuBase::InitTextCell(FMenuTextCell&, std::int32_t, std::int32_t) noexcept {}
void FMenuBase::InitTextCellShaded(FMenuTextCell&, std::int32_t, std::int32_t, std::uint8_t) noexcept {}
void FMenuBase::DrawString(std::span<FMenuTextCell>, std::span<const std::uint8_t>, std::int32_t) {}
void FMenuBase::DrawTwoColumnList(std::span<FMenuTextCell>, std::int32_t, std::int32_t, std::int32_t,
                                  std::string_view)
{
}
FByteSpan FMenuBase::MenuText(std::uint32_t) const noexcept
{
    return {};
}

} // namespace Varnoth
