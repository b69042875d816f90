#pragma once

// The field frame benchmark's stages of the scenery's seam closing; included once, by bench_field_frame.cpp.

namespace Varnoth::Bench
{

// Prints this stage's comparison lines after the registered benchmarks ran.
inline void PrintScenerySeamsComparison() {}

} // namespace Varnoth::Bench
