#include "core/assets/TexturePacks.h"

#include "core/assets/ReplacementPictures.h"

namespace Varnoth
{

bool FTexturePackTables::HasPackPicture(std::uint64_t key) const
{
    return Pictures.contains(key) || SheetEntries.contains(key);
}

FTexturePackState& GetTexturePackState()
{
    static FTexturePackState state = []
    {
        FTexturePackState made;
        made.Tables.PictureCache = std::make_shared<FTexturePackPictureCache>();
        return made;
    }();
    return state;
}

void ConfigureTexturePacks(std::filesystem::path, bool, bool, std::uint8_t) {}
void ResetTexturePackTables(FTexturePackTables& tables)
{
    tables.PictureCache = std::make_shared<FTexturePackPictureCache>();
}
void ScanTexturePacks(FTexturePackTables&, const std::filesystem::path&, const std::filesystem::path&,
                      std::string_view)
{
}
void ScanBeetleTexturePacks(FTexturePackTables&, const std::filesystem::path&, std::string_view) {}
std::unordered_set<std::uint64_t> ScanCapturedOriginals(const std::filesystem::path&)
{
    return {};
}
std::vector<std::filesystem::path> ListTexturePackFiles(const std::filesystem::path&, std::string_view,
                                                        std::string_view)
{
    return {};
}
bool IsHiddenPackPath(const std::filesystem::path&, const std::filesystem::path&)
{
    return false;
}
bool PackPathLess(const std::filesystem::path& a, const std::filesystem::path& b)
{
    return a < b;
}

} // namespace Varnoth
