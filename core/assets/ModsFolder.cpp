#include "core/assets/ModsFolder.h"

namespace Varnoth
{

FModInfoText ParseModInfo(std::string_view)
{
    return {};
}
std::vector<FModInfo> ScanModsFolder(const std::filesystem::path&)
{
    return {};
}
FModPatches FindModPatches(const std::filesystem::path&, const FGildedLedgerDigests&,
                           const FMovieTableCatalogue&)
{
    return {};
}
FOptionalError ApplyModPatches(FFoundDiscs&, const std::optional<FGildedLedgerBuild>&,
                               std::optional<FItalianTranslation>&, const FGildedLedgerSettings&,
                               const FTranslationSettings&, const FDiscCatalogues&)
{
    return std::nullopt;
}

} // namespace Varnoth
