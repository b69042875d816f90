#include "core/battledraw/Scene51Sprites.h"

namespace Varnoth
{

TResult<FScene51Sprites> ReadScene51Sprites(const FIso9660&, const FDiscFileIndex&)
{
    return FError("not built");
}

TResult<FScene51Sprites> ExtractScene51Sprites(const FBattleSceneGraphics&)
{
    return FError("not built");
}

std::uint32_t AppendCrouchSequence(FBytes&, FByteSpan, std::uint32_t, std::uint32_t)
{
    return 0;
}

std::uint32_t AppendFallSequence(FBytes&, FByteSpan, std::uint32_t, std::uint32_t)
{
    return 0;
}

std::uint32_t ReadJumpTarget(FByteSpan, std::uint32_t)
{
    return 0;
}

std::uint8_t DefaultPerformanceAnimation(std::uint8_t) noexcept
{
    return 32;
}

} // namespace Varnoth
