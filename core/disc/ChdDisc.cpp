#include "core/disc/ChdDisc.h"

#include <array>
#include <cstring>

namespace Varnoth
{

bool LooksLikeChd(const IByteSource& source)
{
    std::array<std::uint8_t, 8> magic{};
    if (!source.ReadAt(0, magic))
        return false;
    return std::memcmp(magic.data(), "MComprHD", 8) == 0;
}

TResult<FIso9660> OpenChdDisc(std::shared_ptr<const IByteSource> source)
{
    (void)source;
    return MakeError("CHD images are not read yet");
}

} // namespace Varnoth
