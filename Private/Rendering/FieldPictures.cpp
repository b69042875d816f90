#include "Private/Rendering/FieldPictures.h"

namespace Varnoth
{

void FFieldPicture::Render(Gpu::FRenderGraphBuilder&, Gpu::FRdgTexture*, const FPictureTarget&) {}

std::int32_t FieldCompassShift(const FFieldSceneFrame&, std::uint8_t, const FPictureTarget&) { return 0; }

std::array<FFieldPictureVertex, 6> FieldCoverQuad() noexcept { return {}; }

void FFieldStillPicture::Render(Gpu::FRenderGraphBuilder&, Gpu::FRdgTexture*, const FPictureTarget&) {}

} // namespace Varnoth
