#pragma once

// CRC-32, SHA-1 and the hex forms of digests and 64-bit keys. The system recognises releases, files and
// layouts by SHA-1 digests kept as 40-character hex texts, names captured assets by 64-bit keys written
// as 16 hex digits, and guards save states and video-memory contents with CRC-32.

#include "core/base/Bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Varnoth
{

// The CRC-32 of zlib, PNG and Ethernet, continuing from `start` (0 for a fresh CRC), so that
// Crc32(b, Crc32(a, 0)) == Crc32(a followed by b, 0).
std::uint32_t Crc32(FByteSpan bytes, std::uint32_t start = 0) noexcept;

// The same CRC over 16-bit units, each taken as two bytes, low byte first.
std::uint32_t Crc32Words(std::span<const std::uint16_t> units, std::uint32_t start = 0) noexcept;

using FSha1Digest = std::array<std::uint8_t, 20>;

// An incremental SHA-1, owned by the caller and used by one thread at a time. It is a plain value: it
// allocates nothing, and a copy carries on from the same point independently of the original, so the
// digest of a common prefix can be taken once and continued in several ways.
class FSha1
{
  public:
    FSha1() noexcept { Reset(); }

    void Reset() noexcept;
    void Update(FByteSpan bytes) noexcept;
    // Pads the message and returns its digest; the state then starts over for a new message.
    FSha1Digest Finish() noexcept;

    // The compression function applied to the chaining words: one 64-byte block, bypassing the buffer
    // and the message length.
    void HashBlock(const std::uint8_t* block) noexcept;

  private:
    // The library's running state (its chaining words, block buffer and counts), held in place so that
    // its header stays out of every file that takes a digest.
    static constexpr std::size_t StateBytes = 104;
    alignas(8) std::uint8_t State[StateBytes] = {};
};

FSha1Digest ComputeSha1(FByteSpan bytes) noexcept;
std::string Sha1ToHex(const FSha1Digest& digest);
std::optional<FSha1Digest> ParseSha1Hex(std::string_view text) noexcept;

// The first 8 bytes of the bytes' SHA-1 digest, most significant first.
std::uint64_t HashKey64(FByteSpan bytes) noexcept;
std::uint64_t ReadU64Be(const std::uint8_t* bytes) noexcept;

// FNV-1a in 64 bits: start from the basis, then for each value xor it in and multiply by the prime.
inline constexpr std::uint64_t Fnv1a64Basis = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t Fnv1a64Prime = 0x100000001b3ull;
constexpr std::uint64_t Fnv1a64Step(std::uint64_t hash, std::uint64_t value) noexcept
{
    return (hash ^ value) * Fnv1a64Prime;
}

// 16 lowercase hex digits with leading zeros.
std::string FormatHex64(std::uint64_t key);

// The key named by the text's last 16 characters (hex digits of either case), unless a 17th hex digit
// precedes them.
std::optional<std::uint64_t> ParseHexSuffix64(std::string_view text) noexcept;

} // namespace Varnoth
