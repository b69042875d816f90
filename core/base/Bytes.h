/*
 * Assembles and splits multi-byte values by shifting single bytes, so the results depend neither
 * on the host's byte order nor on the alignment of the pointer. The Load and Store functions do
 * the byte work. The Read and Write functions first give the span's size, the offset and the
 * field's width to RangeInside, and touch the bytes only when it agrees. The Append functions need
 * no range, since they grow the vector instead. Nothing here keeps state between calls.
 */
#pragma once

// Little-endian (and the odd big-endian) readers and writers over byte spans. Console data is read and
// written through these at fixed offsets, never through the layout of C++ structs.
//
// Load/Store take a pointer the caller has bounds-checked. Read/Write take a span and an offset and check
// the range in 64-bit arithmetic: Read gives no value and Write does nothing and answers false when the
// field does not lie wholly inside the span.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth
{

using FBytes = std::vector<std::uint8_t>;
using FByteSpan = std::span<const std::uint8_t>;
using FMutableByteSpan = std::span<std::uint8_t>;

inline std::uint16_t LoadU16Le(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadU32Le(const std::uint8_t* p) noexcept
{
    // Each byte is widened to unsigned before its shift; as a plain int, a p[3] of 0x80 or more
    // would be shifted into the sign bit. Bytes 78 56 34 12 give 0x12345678.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t LoadU64Le(const std::uint8_t* p) noexcept
{
    // The high half must be 64 bits wide before the shift, because shifting a 32-bit value by 32
    // is undefined.
    return static_cast<std::uint64_t>(LoadU32Le(p)) | (static_cast<std::uint64_t>(LoadU32Le(p + 4)) << 32);
}
inline std::int16_t LoadI16Le(const std::uint8_t* p) noexcept
{
    // The cast keeps the bit pattern: bytes FE FF load as 0xFFFE and come back as -2.
    return static_cast<std::int16_t>(LoadU16Le(p));
}
inline std::int32_t LoadI32Le(const std::uint8_t* p) noexcept
{
    return static_cast<std::int32_t>(LoadU32Le(p));
}
inline std::uint16_t LoadU16Be(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t LoadU32Be(const std::uint8_t* p) noexcept
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
inline std::uint64_t LoadU64Be(const std::uint8_t* p) noexcept
{
    return (static_cast<std::uint64_t>(LoadU32Be(p)) << 32) | LoadU32Be(p + 4);
}

inline void StoreU16Le(std::uint8_t* p, std::uint16_t v) noexcept
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreU32Le(std::uint8_t* p, std::uint32_t v) noexcept
{
    // Byte i takes bits 8i to 8i + 7, so 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void StoreU64Le(std::uint8_t* p, std::uint64_t v) noexcept
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void StoreU16Be(std::uint8_t* p, std::uint16_t v) noexcept
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
inline void StoreU32Be(std::uint8_t* p, std::uint32_t v) noexcept
{
    // The shift runs 24, 16, 8, 0, so the most significant byte lands first.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
inline void StoreU64Be(std::uint8_t* p, std::uint64_t v) noexcept
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
}

// Whether [offset, offset + length) lies inside a buffer of `size` bytes, without overflow.
constexpr bool RangeInside(std::uint64_t size, std::uint64_t offset, std::uint64_t length) noexcept
{
    // The order matters: the first test ensures that size - offset cannot wrap, and offset +
    // length is never formed. With size 10 and offset 8, length 2 passes and 3 fails; offset 11
    // stops at the first test. A zero length at offset == size counts as inside.
    return offset <= size && length <= size - offset;
}

inline std::optional<std::uint8_t> ReadU8(FByteSpan bytes, std::uint64_t offset) noexcept
{
    if (!RangeInside(bytes.size(), offset, 1))
        return std::nullopt;
    return bytes[offset];
}
inline std::optional<std::uint16_t> ReadU16Le(FByteSpan bytes, std::uint64_t offset) noexcept
{
    if (!RangeInside(bytes.size(), offset, 2))
        return std::nullopt;
    // The pointer is formed only after the check, since even computing an address beyond the
    // span's end would be undefined.
    return LoadU16Le(bytes.data() + offset);
}
inline std::optional<std::uint32_t> ReadU32Le(FByteSpan bytes, std::uint64_t offset) noexcept
{
    if (!RangeInside(bytes.size(), offset, 4))
        return std::nullopt;
    return LoadU32Le(bytes.data() + offset);
}
inline std::optional<std::int16_t> ReadI16Le(FByteSpan bytes, std::uint64_t offset) noexcept
{
    if (!RangeInside(bytes.size(), offset, 2))
        return std::nullopt;
    return LoadI16Le(bytes.data() + offset);
}
inline std::optional<std::int32_t> ReadI32Le(FByteSpan bytes, std::uint64_t offset) noexcept
{
    if (!RangeInside(bytes.size(), offset, 4))
        return std::nullopt;
    return LoadI32Le(bytes.data() + offset);
}

[[nodiscard]] inline bool WriteU8(FMutableByteSpan bytes, std::uint64_t offset, std::uint8_t v) noexcept
{
    if (!RangeInside(bytes.size(), offset, 1))
        return false;
    bytes[offset] = v;
    return true;
}
[[nodiscard]] inline bool WriteU16Le(FMutableByteSpan bytes, std::uint64_t offset, std::uint16_t v) noexcept
{
    if (!RangeInside(bytes.size(), offset, 2))
        return false;
    StoreU16Le(bytes.data() + offset, v);
    return true;
}
[[nodiscard]] inline bool WriteU32Le(FMutableByteSpan bytes, std::uint64_t offset, std::uint32_t v) noexcept
{
    // The whole field is checked before its first byte is stored, so no write is partial: at
    // offset 8 of 10 bytes it is refused, though two bytes would fit.
    if (!RangeInside(bytes.size(), offset, 4))
        return false;
    StoreU32Le(bytes.data() + offset, v);
    return true;
}

// Appends little-endian values to a growing byte vector (file writers, fixture builders).
inline void AppendU8(FBytes& out, std::uint8_t v)
{
    out.push_back(v);
}
inline void AppendU16Le(FBytes& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void AppendU32Le(FBytes& out, std::uint32_t v)
{
    // Growth can reallocate, so pointers and spans taken into the vector earlier may dangle
    // afterwards.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void AppendU64Le(FBytes& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

} // namespace Varnoth
