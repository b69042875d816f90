// The known sprite sections of the field's gears, and the readers of a sprite's animation tables that the
// gear performers take motion kinds and frame durations from.

#include "core/fielddraw/GearPerformers.h"

namespace Varnoth
{

std::span<const FKnownGearSprite> BuiltInKnownGearSprites() noexcept
{
    return {};
}

std::uint64_t KnownGearSpriteKey(FByteSpan) noexcept
{
    return 0;
}

const FKnownGearSprite* FindKnownGearSprite(std::span<const FKnownGearSprite>, std::uint64_t) noexcept
{
    return nullptr;
}

std::optional<FSpriteAnimationBytes> SpriteAnimationOf(const FSprite&) noexcept
{
    return std::nullopt;
}

std::uint32_t SequenceDataStart(const FSpriteAnimationBytes&, std::int32_t) noexcept
{
    return 0;
}

std::int32_t SequenceFirstFrame(const FSpriteAnimationBytes&, std::int32_t, std::int32_t) noexcept
{
    return 0;
}

std::int32_t AverageFrameDuration(const FSpriteAnimationBytes&, std::int32_t) noexcept
{
    return 0;
}

std::int32_t MinFrameDuration(const FSpriteAnimationBytes&) noexcept
{
    return 0;
}

const FKnownGearSprite* FGearPerformers::KnownSpriteOf(const FFieldSession&, const FSprite&)
{
    return nullptr;
}

} // namespace Varnoth
