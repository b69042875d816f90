// The menus' choice lists and grids: the choices' packet layers, the animated cursor's placing, the
// highlight bar of a selected text entry, the two appearing flows, and the digit drawer.

#include "core/menu/MenuBase.h"

namespace Varnoth
{

void FMenuBase::DrawChoiceList(std::span<const FChoiceEntry>, std::int32_t, std::int32_t) {}
void FMenuBase::PlaceChoiceCursor(std::int32_t) {}
void FMenuBase::DrawChoiceGrid(std::int32_t) {}
void FMenuBase::HideChoices() noexcept {}
void FMenuBase::PlaceHighlightBar(std::span<FMenuTextCell>, std::span<const std::int32_t>, std::int32_t,
                                  std::int32_t, std::int32_t, std::int32_t)
{
}
void FMenuBase::SubmitChoiceLayers(FChoiceLayers&, bool) {}
void FMenuBase::SubmitCommonQuads() {}
FMenuTask FMenuBase::StartChoiceList(std::span<const FChoiceEntry>)
{
    co_return;
}
FMenuTask FMenuBase::StartChoiceGrid(std::int32_t)
{
    co_return;
}
void FMenuBase::DrawNumber(std::vector<FGpuPacket>&, std::uint32_t, std::int32_t, std::int32_t, std::int32_t,
                           std::int32_t, bool)
{
}

} // namespace Varnoth
