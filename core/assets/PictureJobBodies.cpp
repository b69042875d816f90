#include "core/assets/ReplacementPictures.h"

namespace Varnoth
{

std::optional<std::pair<std::uint64_t, std::vector<FBeetleMatch>>>
FindBeetleMatches(FTexturePackTables&, const FVram&, const FTextureRegion&, std::uint64_t)
{
    return std::nullopt;
}
FPictureJobResult DecodePackPicture(const std::filesystem::path&, const std::filesystem::path&, std::uint64_t,
                                    std::int32_t, std::int32_t, std::uint64_t)
{
    return {};
}
FPictureJobResult CutSheetPictures(const std::filesystem::path&, const FTexturePackSheet&, std::uint64_t,
                                   std::int32_t, std::int32_t, std::uint64_t)
{
    return {};
}
std::shared_ptr<const FReplacementPicture> ComposeBeetlePicture(const std::filesystem::path&,
                                                                FTexturePackPictureCache&, const FRgbaImage&,
                                                                const std::vector<FBeetleMatch>&,
                                                                std::int32_t, std::uint64_t)
{
    return nullptr;
}
std::optional<FBytes> OpenPackPicture(const std::filesystem::path&, const std::filesystem::path&)
{
    return std::nullopt;
}
std::shared_ptr<const FReplacementPicture> LoadBeetlePicture(const std::filesystem::path&,
                                                             const std::filesystem::path&)
{
    return nullptr;
}
std::shared_ptr<const FReplacementPicture> FTexturePackPictureCache::GetOrLoad(const std::filesystem::path&,
                                                                               const std::filesystem::path&)
{
    return nullptr;
}
std::uint64_t FTexturePackPictureCache::GetHeldBytes() const
{
    return 0;
}
std::size_t FTexturePackPictureCache::GetEntryCount() const
{
    return 0;
}
void FTexturePackPictureCache::Evict(const std::string&) {}

} // namespace Varnoth
