#include "core/assets/TextureSheet.h"

namespace Varnoth
{

std::vector<FTextureSheet> LayOutTextureSheets(std::span<const FKeyedPicture>)
{
    return {};
}
FRgbaImage ComposeTextureSheetImage(const FTextureSheet&, std::span<const FKeyedPicture>)
{
    return {};
}
std::string WriteTextureSheetIndex(const FTextureSheet&)
{
    return {};
}
TResult<FTextureSheet> ReadTextureSheetIndex(FByteSpan)
{
    return MakeError("the sheet's size is missing");
}

} // namespace Varnoth
