#include "Private/Screens/FieldPictureBuilder.h"

#include "core/settings/GameSettings.h"

namespace Varnoth
{

FFieldPictureSettings FieldPictureSettingsOf(const FGameSettings&) noexcept { return {}; }
FFieldSceneSettings FieldSceneSettingsOf(const FFieldPictureSettings&) noexcept { return {}; }
bool WantsVramUpscaling(const FFieldPictureSettings&) noexcept { return false; }
FFieldCoverState FieldCoverStateOf(const FFieldFrameBuffer&) noexcept { return {}; }

void SendFieldScreenWrites(Gpu::FRenderCommandQueue&, FVramTexture&, std::span<const FFieldScreenWrite>,
                           const FPictureCoverMap&)
{
}

std::shared_ptr<FFieldPicture> MakeFieldPicture(std::shared_ptr<const FFieldSceneStatic> scene,
                                                std::shared_ptr<FVramTexture> vram)
{
    return std::make_shared<FFieldPicture>(std::move(scene), std::move(vram));
}

std::shared_ptr<const FFieldSceneStatic> MakeFieldSceneStatic(const FSceneryModel&, std::span<const FModelPiece>,
                                                              std::uint32_t, std::span<const FTextureRegion>)
{
    return std::make_shared<FFieldSceneStatic>();
}

FFieldPictureBuilder::FFieldPictureBuilder(Gpu::FRenderCommandQueue& queue) : Queue(queue) {}

void FFieldPictureBuilder::ApplySettings(const FGameSettings&) {}
void FFieldPictureBuilder::Update(const IFieldPictureQuery&, bool, std::shared_ptr<IScreenPicture>) {}
std::shared_ptr<FFieldPicture> FFieldPictureBuilder::GetPicture(const IFieldPictureQuery&, float) { return {}; }
std::shared_ptr<FFieldStillPicture> FFieldPictureBuilder::GetStillPicture(const IFieldPictureQuery&) { return {}; }
void FFieldPictureBuilder::CaptureCover(const IFieldPictureQuery&) {}
bool FFieldPictureBuilder::FillPicture(FFieldPicture&, const FSceneryModel&, const FVram&, const FFieldFrameBuffer&,
                                       const FFieldFrameBuffer*, float, const std::vector<std::int32_t>*)
{
    return false;
}

} // namespace Varnoth
