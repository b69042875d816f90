/*
 * Small accessors for a primitive's clip rectangle, tint and blending fields, which store values
 * without checking them.
 */
#include "core/graphics/ScreenPrimitive.h"

namespace Varnoth
{

void SetClipRect(FScreenPrimitive& primitive, const FScreenClipRect& clip) noexcept
{
    primitive.Clip = clip;
}

FScreenClipRect GetClipRect(const FScreenPrimitive& primitive) noexcept
{
    return primitive.Clip;
}

// The low byte goes to Modulate and the high byte to SemiTransparent: 0x0201 sets them to 1 and 2.
void SetBlendFlags(FScreenPrimitive& primitive, std::uint16_t flagsWord) noexcept
{
    primitive.Modulate = static_cast<std::uint8_t>(flagsWord);
    primitive.SemiTransparent = static_cast<std::uint8_t>(flagsWord >> 8);
}

std::uint16_t GetBlendFlags(const FScreenPrimitive& primitive) noexcept
{
    return static_cast<std::uint16_t>(primitive.Modulate | (primitive.SemiTransparent << 8));
}

// Writes the same field as the low byte of SetBlendFlags, so the later call wins.
void SetTintMark(FScreenPrimitive& primitive, bool tinted) noexcept
{
    primitive.Modulate = tinted ? 1 : 0;
}

bool GetTintMark(const FScreenPrimitive& primitive) noexcept
{
    return primitive.Modulate != 0;
}

// Stored unmasked; the vertex expansion keeps only the low two bits.
void SetBlendMode(FScreenPrimitive& primitive, std::uint8_t mode) noexcept
{
    primitive.SemiMode = mode;
}

std::uint8_t GetBlendMode(const FScreenPrimitive& primitive) noexcept
{
    return primitive.SemiMode;
}

} // namespace Varnoth
