#pragma once

// The span forms of the geometry operations are built twice: for SSE2 lanes, which every x86-64 processor
// has, and for AVX2 lanes, taken when the processor has them. Both builds give the same integers; these
// entry points let a caller (the tests) choose the build. An AVX2 request on a processor without AVX2
// runs the SSE2 build.

#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"

#include <cstdint>
#include <span>

// AVX2 builds only where the compiler can target them (x86-64 with GCC or Clang); elsewhere the second build
// is the plain one again and is never chosen.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VARNOTH_SPAN_AVX2 1
#define VARNOTH_SPAN_AVX2_TARGET [[gnu::target("avx2")]]
#else
#define VARNOTH_SPAN_AVX2 0
#define VARNOTH_SPAN_AVX2_TARGET
#endif

namespace Varnoth::Detail
{

enum class ESpanLanes
{
    Sse2,
    Avx2,
};

// Whether this processor (and its system) runs AVX2 code; checked once.
bool HasAvx2Lanes() noexcept;
// AVX2 where the processor has it, otherwise SSE2.
ESpanLanes BestSpanLanes() noexcept;

void RotateTranslateSpan(ESpanLanes lanes, const FFixedTransform& a, std::span<const FShortVector> vertices,
                         std::span<FLongVector> out, std::span<std::uint32_t> flags) noexcept;
void ProjectToScreenSpan(ESpanLanes lanes, const FGeometryState& state,
                         std::span<const FShortVector> vertices, std::span<FProjectedVertex> out) noexcept;
void ComputeLitColourSpan(ESpanLanes lanes, const FGeometryState& state,
                          std::span<const FShortVector> normals, const FRgbCode& colour,
                          std::span<FRgbCode> out) noexcept;

} // namespace Varnoth::Detail
