#include "core/base/Checksums.h"

#include "core/base/Text.h"

#include <bit>
#include <cstring>

namespace Varnoth
{
namespace
{

// Slice-by-8 tables of the reflected polynomial 0xEDB88320: table 0 is the byte-wise table, and entry i
// of table k is entry i of table k-1 shifted right by 8, XOR table 0 at its low byte.
struct FCrcTables
{
    std::uint32_t T[8][256];

    constexpr FCrcTables() : T{}
    {
        for (std::uint32_t i = 0; i < 256; ++i)
        {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            T[0][i] = c;
        }
        for (int k = 1; k < 8; ++k)
            for (std::uint32_t i = 0; i < 256; ++i)
                T[k][i] = (T[k - 1][i] >> 8) ^ T[0][T[k - 1][i] & 0xFF];
    }
};

constexpr FCrcTables CrcTables;

std::uint32_t CrcRun(const std::uint8_t* p, std::size_t n, std::uint32_t crc) noexcept
{
    const auto& t = CrcTables.T;
    while (n >= 8)
    {
        const std::uint64_t word = LoadU64Le(p) ^ crc;
        crc = t[7][word & 0xFF] ^ t[6][(word >> 8) & 0xFF] ^ t[5][(word >> 16) & 0xFF] ^
              t[4][(word >> 24) & 0xFF] ^ t[3][(word >> 32) & 0xFF] ^ t[2][(word >> 40) & 0xFF] ^
              t[1][(word >> 48) & 0xFF] ^ t[0][word >> 56];
        p += 8;
        n -= 8;
    }
    while (n--)
        crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
    return crc;
}

constexpr std::uint32_t RotateLeft(std::uint32_t v, int n) noexcept
{
    return (v << n) | (v >> (32 - n));
}

constexpr char HexDigits[] = "0123456789abcdef";

} // namespace

std::uint32_t Crc32(FByteSpan bytes, std::uint32_t start) noexcept
{
    return ~CrcRun(bytes.data(), bytes.size(), ~start);
}

std::uint32_t Crc32Words(std::span<const std::uint16_t> units, std::uint32_t start) noexcept
{
    // The units are taken low byte first. On a little-endian host their bytes already lie in that order
    // and are summed as they are; elsewhere four units at a time are laid out in that order first.
    if constexpr (std::endian::native == std::endian::little)
        return Crc32(FByteSpan(reinterpret_cast<const std::uint8_t*>(units.data()), units.size_bytes()),
                     start);
    std::uint32_t crc = ~start;
    std::uint8_t block[8];
    std::size_t i = 0;
    for (; i + 4 <= units.size(); i += 4)
    {
        for (int k = 0; k < 4; ++k)
            StoreU16Le(block + 2 * k, units[i + k]);
        crc = CrcRun(block, 8, crc);
    }
    for (; i < units.size(); ++i)
    {
        StoreU16Le(block, units[i]);
        crc = CrcRun(block, 2, crc);
    }
    return ~crc;
}

void FSha1::Reset() noexcept
{
    State[0] = 0x67452301u;
    State[1] = 0xEFCDAB89u;
    State[2] = 0x98BADCFEu;
    State[3] = 0x10325476u;
    State[4] = 0xC3D2E1F0u;
    Buffered = 0;
    Length = 0;
}

void FSha1::HashBlock(const std::uint8_t* block) noexcept
{
    // The message schedule is kept as a rolling window of 16 words, and the 80 rounds run as four
    // straight loops of 20 so that no round branches on its number.
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = LoadU32Be(block + 4 * i);
    std::uint32_t a = State[0], b = State[1], c = State[2], d = State[3], e = State[4];

    const auto schedule = [&w](int i) noexcept
    {
        if (i < 16)
            return w[i];
        const std::uint32_t next =
            RotateLeft(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1);
        w[i & 15] = next;
        return next;
    };
    const auto round = [&](std::uint32_t f, std::uint32_t k, std::uint32_t word) noexcept
    {
        const std::uint32_t next = RotateLeft(a, 5) + f + e + k + word;
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = next;
    };
    for (int i = 0; i < 20; ++i)
        round(d ^ (b & (c ^ d)), 0x5A827999u, schedule(i));
    for (int i = 20; i < 40; ++i)
        round(b ^ c ^ d, 0x6ED9EBA1u, schedule(i));
    for (int i = 40; i < 60; ++i)
        round((b & c) | (d & (b | c)), 0x8F1BBCDCu, schedule(i));
    for (int i = 60; i < 80; ++i)
        round(b ^ c ^ d, 0xCA62C1D6u, schedule(i));

    State[0] += a;
    State[1] += b;
    State[2] += c;
    State[3] += d;
    State[4] += e;
}

void FSha1::Update(FByteSpan bytes) noexcept
{
    Length += bytes.size();
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    if (Buffered > 0)
    {
        const std::size_t take = std::min<std::size_t>(n, 64 - Buffered);
        std::memcpy(Buffer + Buffered, p, take);
        Buffered += take;
        p += take;
        n -= take;
        if (Buffered < 64)
            return;
        HashBlock(Buffer);
        Buffered = 0;
    }
    // Whole blocks are compressed straight from the input.
    for (; n >= 64; p += 64, n -= 64)
        HashBlock(p);
    if (n > 0)
    {
        std::memcpy(Buffer, p, n);
        Buffered = n;
    }
}

FSha1Digest FSha1::Finish() noexcept
{
    const std::uint64_t bitLength = Length * 8;
    static constexpr std::uint8_t Padding[64] = {0x80};
    const std::uint64_t padBytes = Buffered < 56 ? 56 - Buffered : 120 - Buffered;
    Update(FByteSpan(Padding, padBytes));
    std::uint8_t lengthBytes[8];
    StoreU64Be(lengthBytes, bitLength);
    Update(lengthBytes);

    FSha1Digest digest{};
    for (int i = 0; i < 5; ++i)
        StoreU32Be(digest.data() + 4 * i, State[i]);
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
    return ReadU64Be(ComputeSha1(bytes).data());
}

std::string FormatHex64(std::uint64_t key)
{
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, key >>= 4)
        text[static_cast<std::size_t>(i)] = HexDigits[key & 0xF];
    return text;
}

std::optional<std::uint64_t> ParseHexSuffix64(std::string_view text) noexcept
{
    if (text.size() < 16)
        return std::nullopt;
    if (text.size() > 16 && HexDigitValue(text[text.size() - 17]) >= 0)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text.substr(text.size() - 16))
    {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return value;
}

} // namespace Varnoth
