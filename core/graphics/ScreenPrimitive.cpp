#include "core/graphics/ScreenPrimitive.h"

#include "core/base/Bytes.h"

namespace Varnoth
{

namespace
{

constexpr unsigned ModulateShift = 8;
constexpr unsigned SemiTransparentShift = 16;
constexpr unsigned ModeShift = 24;

std::uint8_t DrawWordByte(const FScreenPrimitive& primitive, unsigned shift) noexcept
{
    return static_cast<std::uint8_t>(primitive.DrawWord >> shift);
}

void SetDrawWordByte(FScreenPrimitive& primitive, unsigned shift, std::uint8_t value) noexcept
{
    primitive.DrawWord =
        (primitive.DrawWord & ~(std::uint32_t{0xFF} << shift)) | (std::uint32_t{value} << shift);
}

} // namespace

std::array<std::uint8_t, 24> FScreenTextureAttributes::ToBytes() const noexcept
{
    std::array<std::uint8_t, 24> bytes{};
    StoreU16Le(bytes.data(), Source);
    StoreU32Le(bytes.data() + 4, static_cast<std::uint32_t>(Page.X));
    StoreU32Le(bytes.data() + 8, static_cast<std::uint32_t>(Page.Y));
    bytes[12] = Page.ColourDepth;
    bytes[13] = Page.BlendMode;
    StoreU32Le(bytes.data() + 16, static_cast<std::uint32_t>(Palette.X));
    StoreU32Le(bytes.data() + 20, static_cast<std::uint32_t>(Palette.Y));
    return bytes;
}

void SetClipRect(FScreenPrimitive& primitive, const FScreenClipRect& clip) noexcept
{
    const std::int16_t values[4] = {clip.X, clip.Y, clip.Width, clip.Height};
    for (std::size_t i = 0; i < 4; ++i)
        StoreU16Le(primitive.DrawBytes.data() + 2 * i, static_cast<std::uint16_t>(values[i]));
}

FScreenClipRect GetClipRect(const FScreenPrimitive& primitive) noexcept
{
    const std::uint8_t* p = primitive.DrawBytes.data();
    return {LoadI16Le(p), LoadI16Le(p + 2), LoadI16Le(p + 4), LoadI16Le(p + 6)};
}

void SetBlendFlags(FScreenPrimitive& primitive, std::uint16_t flagsWord) noexcept
{
    SetDrawWordByte(primitive, ModulateShift, static_cast<std::uint8_t>(flagsWord));
    SetDrawWordByte(primitive, SemiTransparentShift, static_cast<std::uint8_t>(flagsWord >> 8));
}

std::uint16_t GetBlendFlags(const FScreenPrimitive& primitive) noexcept
{
    return static_cast<std::uint16_t>(DrawWordByte(primitive, ModulateShift) |
                                      (DrawWordByte(primitive, SemiTransparentShift) << 8));
}

void SetTintMark(FScreenPrimitive& primitive, bool tinted) noexcept
{
    SetDrawWordByte(primitive, ModulateShift, tinted ? 1 : 0);
}

bool GetTintMark(const FScreenPrimitive& primitive) noexcept
{
    return DrawWordByte(primitive, ModulateShift) != 0;
}

void SetBlendMode(FScreenPrimitive& primitive, std::uint8_t mode) noexcept
{
    SetDrawWordByte(primitive, ModeShift, mode);
}

std::uint8_t GetBlendMode(const FScreenPrimitive& primitive) noexcept
{
    return DrawWordByte(primitive, ModeShift);
}

} // namespace Varnoth
