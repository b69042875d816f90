#pragma once

// Bytes that tests, benchmarks and fuzz seeds fill files, sectors and buffers with: a pattern that shows a
// misplaced read, noise that nothing compresses, and content like the game's files that compresses.

#include "core/base/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <random>

namespace Varnoth::Test
{

// A byte of a fixed pattern: neighbouring offsets never give the same byte, and the pattern does not
// repeat within 256-byte blocks, 64 KiB or larger steps, or between small seeds, so that a read taken
// from the wrong place shows.
std::uint8_t PatternByte(std::uint64_t offset, std::uint32_t seed = 0) noexcept;

// `count` bytes of the pattern from offset 0.
FBytes PatternBytes(std::size_t count, std::uint32_t seed = 0);

// Noise from a seeded generator: different for each seed, and incompressible.
FBytes RandomBytes(std::size_t count, std::uint32_t seed);
// The same drawn from a generator that the caller keeps, so that successive calls differ.
FBytes RandomBytes(std::mt19937& random, std::size_t count);

// Content like the game's files, which the codecs find something in: runs of zeros, rows of 16-bit
// texels repeated, script-like records, text and some noise; different for each seed.
FBytes MakeGameLikeContent(std::size_t size, std::uint32_t seed);

} // namespace Varnoth::Test
