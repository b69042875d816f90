/*
 * Computes CRC-32 and SHA-1 through ISA-L and Nettle and converts digests and 64-bit keys to and
 * from hex text. FSha1 keeps Nettle's context inside its own byte array: Reset constructs it
 * there, and the other methods reach it through Sha1Context. ComputeSha1 runs one whole message
 * through that class, and HashKey64 shortens its result to a key. The parsers give no value for
 * malformed text.
 */
#include "core/base/Checksums.h"

#include "core/base/Text.h"

#include <isa-l/crc.h>
#include <nettle/sha1.h>

#include <algorithm>
#include <bit>
#include <new>
#include <type_traits>

namespace Varnoth
{
namespace
{

constexpr char HexDigits[] = "0123456789abcdef";

} // namespace

std::uint32_t Crc32(FByteSpan bytes, std::uint32_t start) noexcept
{
    // ISA-L's reflected CRC-32 with gzip's inversions is zlib's crc32, continued from `start` the same
    // way. No bytes leave the CRC where it was (and a null buffer is never handed over).
    if (bytes.empty())
        return start;
    return crc32_gzip_refl(start, bytes.data(), bytes.size());
}

std::uint32_t Crc32Words(std::span<const std::uint16_t> units, std::uint32_t start) noexcept
{
    // The units are taken low byte first. On a little-endian host their bytes already lie in that order
    // and are summed as they are; elsewhere they are laid out in that order a block at a time first.
    if constexpr (std::endian::native == std::endian::little)
    {
        // Viewing the units as bytes is allowed by the aliasing rules, and size_bytes gives twice
        // the unit count. An empty span ends in Crc32's early return.
        return Crc32(FByteSpan(reinterpret_cast<const std::uint8_t*>(units.data()), units.size_bytes()),
                     start);
    }
    else
    {
        constexpr std::size_t BlockUnits = 512;
        std::uint8_t block[2 * BlockUnits];
        std::uint32_t crc = start;
        while (!units.empty())
        {
            const std::size_t count = std::min(units.size(), BlockUnits);
            for (std::size_t i = 0; i < count; ++i)
                StoreU16Le(block + 2 * i, units[i]);
            // Each block continues from the CRC of the one before, so 1000 units summed as 512 and
            // then 488 give the same result as one pass.
            crc = Crc32(FByteSpan(block, 2 * count), crc);
            units = units.subspan(count);
        }
        return crc;
    }
}

namespace
{

// Valid only once Reset has constructed a context in these bytes, which FSha1's constructor sees
// to.
sha1_ctx* Sha1Context(std::uint8_t* state) noexcept
{
    return std::launder(reinterpret_cast<sha1_ctx*>(state));
}

} // namespace

void FSha1::Reset() noexcept
{
    static_assert(sizeof(sha1_ctx) <= StateBytes && alignof(sha1_ctx) <= 8,
                  "the SHA-1 state does not fit the room FSha1 keeps for it");
    // Copying an FSha1 copies State byte by byte, which is sound only while the context is
    // trivially copyable.
    static_assert(std::is_trivially_copyable_v<sha1_ctx>);
    sha1_init(new (State) sha1_ctx);
}

void FSha1::HashBlock(const std::uint8_t* block) noexcept
{
    nettle_sha1_compress(Sha1Context(State)->state, block);
}

void FSha1::Update(FByteSpan bytes) noexcept
{
    if (!bytes.empty())
        sha1_update(Sha1Context(State), bytes.size(), bytes.data());
}

FSha1Digest FSha1::Finish() noexcept
{
    FSha1Digest digest{};
    // Nettle also re-initialises the context here, so no Reset has to follow.
    sha1_digest(Sha1Context(State), digest.size(), digest.data());
    return digest;
}

FSha1Digest ComputeSha1(FByteSpan bytes) noexcept
{
    FSha1 sha;
    sha.Update(bytes);
    return sha.Finish();
}

std::string Sha1ToHex(const FSha1Digest& digest)
{
    std::string text(40, '0');
    for (std::size_t i = 0; i < digest.size(); ++i)
    {
        // The high four bits come first: 0x3A becomes "3a".
        text[2 * i] = HexDigits[digest[i] >> 4];
        text[2 * i + 1] = HexDigits[digest[i] & 0xF];
    }
    return text;
}

std::optional<FSha1Digest> ParseSha1Hex(std::string_view text) noexcept
{
    if (text.size() != 40)
        return std::nullopt;
    FSha1Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i)
    {
        const int high = HexDigitValue(text[2 * i]);
        const int low = HexDigitValue(text[2 * i + 1]);
        // One bad character rejects the whole text, so a partly filled digest is never returned.
        if (high < 0 || low < 0)
            return std::nullopt;
        digest[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return digest;
}

std::uint64_t ReadU64Be(const std::uint8_t* bytes) noexcept
{
    return LoadU64Be(bytes);
}

std::uint64_t HashKey64(FByteSpan bytes) noexcept
{
    // The temporary digest lives until the end of the full expression, so the pointer stays valid
    // during the read.
    return ReadU64Be(ComputeSha1(bytes).data());
}

std::string FormatHex64(std::uint64_t key)
{
    std::string text(16, '0');
    // Digits are filled from the last place backwards, and the loop always runs 16 times: 0x2F
    // gives fourteen zeros and then "2f".
    for (int i = 15; i >= 0; --i, key >>= 4)
        text[static_cast<std::size_t>(i)] = HexDigits[key & 0xF];
    return text;
}

std::optional<std::uint64_t> ParseHexSuffix64(std::string_view text) noexcept
{
    if (text.size() < 16)
        return std::nullopt;
    // A longer run of hex digits is refused rather than cut to its tail. The size test comes first
    // because size() - 17 would wrap for a text of exactly 16 characters.
    if (text.size() > 16 && HexDigitValue(text[text.size() - 17]) >= 0)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text.substr(text.size() - 16))
    {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        // Sixteen digits of four bits fill the value exactly, so no set bit is shifted out.
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return value;
}

} // namespace Varnoth
