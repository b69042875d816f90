#include "core/assets/ReplacementPictures.h"

namespace Varnoth
{

std::shared_ptr<FReplacementPicture> MakeReplacementPicture()
{
    return std::make_shared<FReplacementPicture>();
}
FReplacementPictureTable& GetReplacementPictureTable()
{
    static FReplacementPictureTable table;
    return table;
}
void ClearPictureTable() {}
FPictureRequest RequestPackPicture(std::uint64_t, std::int32_t, std::int32_t, std::uint64_t)
{
    return {};
}
FPictureRequest RequestBeetlePicture(const FVram&, const FTextureRegion&, std::uint64_t, std::uint64_t)
{
    return {};
}
void ReapPictureJobs() {}
void WaitForPictureJobs() {}
bool LookupPicture(std::uint64_t, std::uint64_t, FPictureRequest&)
{
    return false;
}
void StartPictureJob(std::uint64_t, std::int32_t, FPictureJobBody) {}
std::optional<FPictureJobBody> MakePackPictureJob(std::uint64_t, std::int32_t, std::int32_t, std::uint64_t)
{
    return std::nullopt;
}
void TrimPictureTable() {}
void StorePicture(std::uint64_t, std::shared_ptr<const FReplacementPicture>) {}
void EvictPictures(std::uint64_t) {}
void ApplyPictureJob(FPictureJob&) {}
} // namespace Varnoth
