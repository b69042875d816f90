/*
 * Answers questions about pixel formats by switching on the enumerator, and hands out two shared
 * sampler states. The size, integer test and name of a format are independent lookups with no
 * shared state, so a new format needs a case in each that should know it.
 */
#include "platform/Gpu/GpuTypes.h"

namespace Varnoth::Gpu
{

// Counts all channels together, so FloatRgba is four 16-bit channels, 8 bytes. Unknown leaves the
// switch and gives 0, which makes a row pitch computed from it 0 as well.
std::uint32_t BytesPerTexel(EPixelFormat format) noexcept
{
    switch (format)
    {
    case EPixelFormat::R8Uint:
        return 1;
    case EPixelFormat::R16Uint:
    case EPixelFormat::R16Sint:
        return 2;
    case EPixelFormat::R32Uint:
    case EPixelFormat::R32Sint:
    case EPixelFormat::R8G8B8A8:
    case EPixelFormat::R32Float:
    case EPixelFormat::DepthStencil:
        return 4;
    case EPixelFormat::R16G16B16A16Sint:
    case EPixelFormat::FloatRgba:
        return 8;
    case EPixelFormat::R32G32B32A32Uint:
        return 16;
    case EPixelFormat::Unknown:
        break;
    }
    return 0;
}

// Formats not listed, including DepthStencil and R8G8B8A8, count as non-integer.
bool IsIntegerFormat(EPixelFormat format) noexcept
{
    switch (format)
    {
    case EPixelFormat::R8Uint:
    case EPixelFormat::R16Uint:
    case EPixelFormat::R32Uint:
    case EPixelFormat::R16Sint:
    case EPixelFormat::R32Sint:
    case EPixelFormat::R16G16B16A16Sint:
    case EPixelFormat::R32G32B32A32Uint:
        return true;
    default:
        return false;
    }
}

// Returns string literals, never null, so callers may keep the pointer and must not free it.
const char* PixelFormatName(EPixelFormat format) noexcept
{
    switch (format)
    {
    case EPixelFormat::R8Uint:
        return "R8_UINT";
    case EPixelFormat::R16Uint:
        return "R16_UINT";
    case EPixelFormat::R32Uint:
        return "R32_UINT";
    case EPixelFormat::R16Sint:
        return "R16_SINT";
    case EPixelFormat::R32Sint:
        return "R32_SINT";
    case EPixelFormat::R16G16B16A16Sint:
        return "R16G16B16A16_SINT";
    case EPixelFormat::R32G32B32A32Uint:
        return "R32G32B32A32_UINT";
    case EPixelFormat::R8G8B8A8:
        return "R8G8B8A8";
    case EPixelFormat::FloatRgba:
        return "FloatRGBA";
    case EPixelFormat::R32Float:
        return "R32_FLOAT";
    case EPixelFormat::DepthStencil:
        return "DepthStencil";
    case EPixelFormat::Unknown:
        break;
    }
    return "Unknown";
}

const FSamplerState& BilinearClampSampler() noexcept
{
    // A static object outlives the call, so the returned reference stays valid and has the same
    // address each time.
    static constexpr FSamplerState state{ESamplerFilter::Bilinear, ESamplerAddress::Clamp};
    return state;
}

const FSamplerState& PointClampSampler() noexcept
{
    static constexpr FSamplerState state{ESamplerFilter::Point, ESamplerAddress::Clamp};
    return state;
}

} // namespace Varnoth::Gpu
