// The main Menu's shared drawing: the marker cursors, the three party rows of the member lists, name
// strips, pairs of text cells, and the shading of lists.

#include "core/menu/MainMenu.h"

namespace Varnoth
{

void FMainMenu::SetUpCursors(std::int32_t) {}
void FMainMenu::PlaceCursor(std::size_t, std::int32_t, std::int32_t) {}
void FMainMenu::DrawPartyRows(std::int32_t) {}
void FMainMenu::DrawPartyRow(FPartyRow&, std::uint8_t, std::int32_t, bool) {}
void FMainMenu::MakeNameQuad(FGpuPacket&, std::size_t, std::size_t, bool) const {}
void FMainMenu::LayOutTextPair(std::int32_t, std::string_view, std::string_view, FMenuTextCell&,
                               FMenuTextCell&)
{
}
void FMainMenu::ShadeList(std::span<FGpuPacket>, std::size_t, std::uint8_t) noexcept {}
void FMainMenu::SubmitPartyRows() {}

} // namespace Varnoth
