#include "core/assets/PackPictureFormats.h"

namespace Varnoth
{

std::optional<EPackPictureFormat> DetectPackPictureFormat(FByteSpan)
{
    return std::nullopt;
}
TResult<FPictureSize> ReadPackPictureSize(FByteSpan, EPackPictureFormat)
{
    return MakeError("not yet");
}
TResult<FRgbaImage> DecodePackPictureBytes(FByteSpan, EPackPictureFormat, std::uint64_t)
{
    return MakeError("not yet");
}
TResult<FRgbaImage> DecodeBmp(FByteSpan, std::uint64_t)
{
    return MakeError("not yet");
}
TResult<FRgbaImage> DecodeTga(FByteSpan, std::uint64_t)
{
    return MakeError("not yet");
}

} // namespace Varnoth
