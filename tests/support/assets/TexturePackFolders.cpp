/*
 * Writes one-colour PNG pictures and texture sheets below a temporary folder, and builds the names
 * and sheet descriptions that go with them. WritePackSheet gets its PNG from WritePackPicture,
 * then writes the index beside it. A picture that cannot be encoded ends either call with
 * std::runtime_error, in a sheet's case before its index is written.
 */
#include "tests/support/assets/TexturePackFolders.h"

#include "core/assets/PngImage.h"
#include "core/base/Checksums.h"

#include <cstdio>
#include <stdexcept>

namespace Varnoth::Test
{

std::filesystem::path WritePackPicture(const FTempFolder& folder, std::string_view relative,
                                       std::int32_t width, std::int32_t height)
{
    FRgbaImage image;
    image.Width = width;
    image.Height = height;
    // All four bytes of a pixel become 0x80; a 2 x 2 picture takes 16 bytes.
    image.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0x80);
    const TResult<FBytes> png = EncodePng(image);
    if (!png)
        throw std::runtime_error("cannot encode a pack picture: " + png.Error().What());
    return folder.Write(relative, png.Value());
}

std::string PackPictureName(std::uint64_t key, std::string_view prefix)
{
    return std::string(prefix) + FormatHex64(key) + ".png";
}

std::string BeetlePictureName(std::uint32_t high, std::uint32_t low, std::string_view extension)
{
    // Two runs of eight digits, the dash and the terminator need 18 bytes.
    char name[24];
    std::snprintf(name, sizeof name, "%08X-%08X", static_cast<unsigned>(high), static_cast<unsigned>(low));
    return std::string(name) + std::string(extension);
}

std::filesystem::path WritePackSheet(const FTempFolder& folder, std::string_view base,
                                     const FTextureSheet& sheet)
{
    const std::string name(base);
    WritePackPicture(folder, name + ".png", sheet.Width, sheet.Height);
    return folder.WriteText(name + ".tsv", WriteTextureSheetIndex(sheet));
}

FTextureSheet MakeRowSheet(std::initializer_list<std::uint64_t> keys)
{
    FTextureSheet sheet;
    sheet.Height = 1;
    for (const std::uint64_t key : keys)
    {
        // Width is the next free x: three keys land at 0, 1 and 2. A repeated key gets another
        // picture.
        sheet.Pictures.push_back({key, sheet.Width, 0, 1, 1});
        ++sheet.Width;
    }
    return sheet;
}

} // namespace Varnoth::Test
