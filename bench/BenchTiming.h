#pragma once

// Timing helpers that the benchmarks share for their comparisons with peer programs.

#include "tests/support/base/Tools.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Bench
{

// The median of a set of timings (the upper one of the middle two for an even count; 0 for none).
inline double Median(std::vector<double> seconds)
{
    if (seconds.empty())
        return 0;
    const auto middle = seconds.begin() + static_cast<std::ptrdiff_t>(seconds.size() / 2);
    std::nth_element(seconds.begin(), middle, seconds.end());
    return *middle;
}

// The median of `runs` calls of f, each returning the seconds it measured.
template <class F> double MedianSeconds(int runs, F&& f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(f());
    return Median(std::move(times));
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

// Our side and ffmpeg on the same movie, `runs` times each and taking turns so the machine's load falls
// on both alike: their medians. Peer is empty when ffmpeg gave no benchmark figure; Ours is then the
// last run's time.
struct FMovieComparison
{
    double Ours = 0;
    std::optional<double> Peer;
};
template <class F>
FMovieComparison CompareWithFfmpegMovie(const std::filesystem::path& ffmpeg,
                                        const std::filesystem::path& movie, int runs, F&& ours)
{
    std::vector<double> mine;
    std::vector<double> peer;
    for (int run = 0; run < runs; ++run)
    {
        mine.push_back(ours());
        const std::optional<double> seconds = FfmpegMovieSeconds(ffmpeg, movie);
        if (!seconds)
            return {mine.back(), std::nullopt};
        peer.push_back(*seconds);
    }
    return {Median(std::move(mine)), Median(std::move(peer))};
}

} // namespace Varnoth::Bench
