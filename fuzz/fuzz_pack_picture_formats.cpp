// The pack pictures' readers over any bytes. The input's first byte picks the format (PNG, JPEG, BMP,
// TGA, or the format told from the bytes); the rest is the file. Reading the size and decoding may never
// crash or read outside the bytes, and what they give must fit together:
// - a decoded picture has the size its header states, within the budget, and exactly its bytes;
// - the BMP and TGA readers alone give the same picture or the same error.

#include "core/assets/PackPictureFormats.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

using namespace Varnoth;

namespace
{

constexpr std::uint64_t Budget = std::uint64_t{1} << 16;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const FByteSpan bytes(data + 1, size - 1);
    std::optional<EPackPictureFormat> format;
    switch (data[0] % 5)
    {
    case 0:
        format = EPackPictureFormat::Png;
        break;
    case 1:
        format = EPackPictureFormat::Jpeg;
        break;
    case 2:
        format = EPackPictureFormat::Bmp;
        break;
    case 3:
        format = EPackPictureFormat::Tga;
        break;
    default:
        format = DetectPackPictureFormat(bytes);
        break;
    }
    if (!format)
        return 0;

    const TResult<FPictureSize> stated = ReadPackPictureSize(bytes, *format);
    if (stated)
        Check(stated->Width >= 1 && stated->Height >= 1);
    const TResult<FRgbaImage> image = DecodePackPictureBytes(bytes, *format, Budget);
    if (image)
    {
        Check(stated.HasValue());
        Check(image->Width == stated->Width && image->Height == stated->Height);
        Check(image->HasConsistentSize());
        Check(static_cast<std::uint64_t>(image->Width) * static_cast<std::uint64_t>(image->Height) <= Budget);
    }
    else
        Check(!image.ErrorText().empty());

    if (*format == EPackPictureFormat::Bmp || *format == EPackPictureFormat::Tga)
    {
        const TResult<FRgbaImage> alone =
            *format == EPackPictureFormat::Bmp ? DecodeBmp(bytes, Budget) : DecodeTga(bytes, Budget);
        Check(alone.HasValue() == image.HasValue());
        if (alone)
            Check(*alone == *image);
        else
            Check(alone.ErrorText() == image.ErrorText());
    }
    return 0;
}
