// Feeds arbitrary bytes to the PNG reader with limits of 256 x 256. A picture it reads holds exactly its
// stated pixels within the limits, and written again and read back it is the same picture.

#include "core/assets/PngImage.h"

#include <cstdint>
#include <cstdlib>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr FPngLimits limits{256, 256};
    const TResult<FRgbaImage> image = DecodePng(FByteSpan(data, size), limits);
    if (!image)
    {
        Check(!image.ErrorText().empty());
        return 0;
    }
    Check(image->Width > 0 && image->Height > 0 && image->Width <= 256 && image->Height <= 256);
    Check(image->HasConsistentSize());
    const TResult<FBytes> written = EncodePng(*image);
    Check(written.HasValue());
    const TResult<FRgbaImage> again = DecodePng(*written, limits);
    Check(again.HasValue() && *again == *image);
    return 0;
}
