#pragma once

// Timing helpers that the benchmarks share for their comparisons with peer programs.

#include "tests/support/base/Tools.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth::Bench
{

// The median of `runs` calls of f, each returning the seconds it measured.
template <class F> double MedianSeconds(int runs, F&& f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(f());
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// ffmpeg's decoding of a movie of raw sectors (its psxstr demuxer and mdec decoder, to the null muxer, on
// one thread): the real time of its -benchmark line ("bench: utime=...s stime=...s rtime=...s").
inline std::optional<double> FfmpegMovieSeconds(const std::filesystem::path& ffmpeg,
                                                const std::filesystem::path& movie)
{
    const auto run =
        Test::RunTool(ffmpeg, {"-hide_banner", "-nostats", "-benchmark", "-threads", "1", "-f", "psxstr",
                               "-i", movie.string(), "-threads", "1", "-f", "null", "-"});
    const std::size_t at = run.Errors.find("rtime=");
    if (run.ExitCode != 0 || at == std::string::npos)
        return std::nullopt;
    return std::stod(run.Errors.substr(at + 6));
}

} // namespace Varnoth::Bench
