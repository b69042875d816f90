#include "core/assets/ItalianTranslation.h"

namespace Varnoth
{

std::uint32_t TranslationVariantBits(const FTranslationSettings&, int)
{
    return 0;
}
std::optional<std::vector<FXptEntry>> ReadXptEntries(const IByteSource&)
{
    return std::nullopt;
}
std::optional<FMoviePatchDescription> DescribeMoviePatchHeader(FByteSpan)
{
    return std::nullopt;
}
std::optional<FMoviePatchDescription> ReadMoviePatchDescription(const std::filesystem::path&)
{
    return std::nullopt;
}
std::size_t MoviePatchSlot(int, bool)
{
    return 0;
}
TResult<std::shared_ptr<const FPpfPatch>> FItalianTranslation::GetMoviePatch(int, std::uint8_t)
{
    return std::shared_ptr<const FPpfPatch>();
}
TResult<FBytes> FItalianTranslation::GetTranslatedExecutable(const FTranslationSettings&, int) const
{
    return MakeError("not yet");
}
std::vector<FModFile> FItalianTranslation::ListTranslationFiles(const FTranslationSettings&, int) const
{
    return {};
}
std::optional<FItalianTranslation> ReadXptPatch(const std::filesystem::path&)
{
    return std::nullopt;
}
std::optional<FItalianTranslation> FindItalianTranslation(const std::filesystem::path&)
{
    return std::nullopt;
}
std::pair<std::uint32_t, std::uint32_t> MovieSectorRange(const FDiscFileIndex&)
{
    return {0, 0};
}
FOptionalError ApplyItalianTranslation(FIso9660&, int, FItalianTranslation&, const FTranslationSettings&,
                                       const FDiscCatalogues&)
{
    return std::nullopt;
}

} // namespace Varnoth
