// The game's container formats at speed: LZSS decoding of a 2 MiB file of game-like content in MB/s,
// beside a memcpy of the same output (the counter memcpy_ratio says how many times longer decoding takes),
// and movie frame bitstreams decoded per second.
//
// Texture packs' PNG pictures: 64 files of 1024 x 1024 pixels (gradients under noise, written once by
// EncodePng into a temporary folder) each read from disk, sized by ReadPngSize and decoded by DecodePng,
// beside `pngtopam -alphapam` of netpbm on the same files (one process a file in one shell loop, its whole
// run timed). The runs take turns; the medians' ratio is printed at the end ("ratio pngtopam/varnoth: X",
// goal at least 1.0). Without pngtopam the benchmark says it is skipped.

#include "bench/BenchTiming.h"
#include "core/assets/PngImage.h"
#include "core/base/FileHelpers.h"
#include "core/formats/FrameBitstream.h"
#include "core/formats/Lzss.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/formats/BitstreamEncoder.h"
#include "tests/support/formats/LzssPacker.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace Varnoth;

constexpr std::size_t FileBytes = 2 << 20;

const FBytes& PackedFile()
{
    static const FBytes packed = []
    {
        const FBytes content = Test::MakeGameLikeContent(FileBytes, 2024);
        return Test::PackLzss(content).Bytes;
    }();
    return packed;
}

void LzssDecode(benchmark::State& state)
{
    const FBytes& packed = PackedFile();
    double decodeSeconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto decoded = DecompressLzss(packed);
        decodeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!decoded)
            state.SkipWithError(std::string(decoded.ErrorText()).c_str());
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileBytes));

    // The same number of copies of the output, for the ratio.
    FBytes from(FileBytes, 1);
    FBytes to(FileBytes);
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < state.iterations(); ++i)
    {
        std::memcpy(to.data(), from.data(), FileBytes);
        benchmark::ClobberMemory();
    }
    const double copySeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["memcpy_ratio"] = copySeconds > 0 ? decodeSeconds / copySeconds : 0;
    state.counters["packed_ratio"] = static_cast<double>(packed.size()) / FileBytes;
}
BENCHMARK(LzssDecode)->Unit(benchmark::kMillisecond);

void MemcpyOfTheOutput(benchmark::State& state)
{
    FBytes from(FileBytes, 1);
    FBytes to(FileBytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), FileBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileBytes));
}
BENCHMARK(MemcpyOfTheOutput)->Unit(benchmark::kMillisecond);

void MovieFrameDecode(benchmark::State& state)
{
    // A 320 x 224 frame: 1,680 blocks.
    static const FBytes frame = Test::EncodeMovieFrame(Test::MakeTestBlocks(1680, 7));
    for (auto _ : state)
    {
        auto words = DecodeMovieFrame(frame, 320, 224);
        if (!words)
            state.SkipWithError(std::string(words.ErrorText()).c_str());
        benchmark::DoNotOptimize(words);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(MovieFrameDecode)->Unit(benchmark::kMicrosecond);

constexpr int PackPictures = 64;
constexpr std::int32_t PackPictureSide = 1024;

// A pack picture: smooth gradients that differ from picture to picture, under a few bits of noise, with
// an alpha that fades across it.
FRgbaImage MakePackPicture(int index)
{
    std::mt19937 random(static_cast<std::uint32_t>(index) * 7919u + 1u);
    FRgbaImage image;
    image.Width = PackPictureSide;
    image.Height = PackPictureSide;
    image.Pixels.resize(static_cast<std::size_t>(PackPictureSide) * PackPictureSide * 4);
    std::uint8_t* out = image.Pixels.data();
    for (std::int32_t y = 0; y < PackPictureSide; ++y)
        for (std::int32_t x = 0; x < PackPictureSide; ++x, out += 4)
        {
            const std::uint32_t noise = random();
            out[0] = static_cast<std::uint8_t>(((x + index * 16) >> 2) + (noise & 7));
            out[1] = static_cast<std::uint8_t>(((y * 3 + index * 5) >> 3) + ((noise >> 3) & 7));
            out[2] = static_cast<std::uint8_t>(((x + y) >> 3) + ((noise >> 6) & 3));
            out[3] = static_cast<std::uint8_t>(x < 64 ? x * 4 : 255);
        }
    return image;
}

// The pictures' folder, written on first use and removed when the program ends.
struct FPackPictureFiles
{
    std::unique_ptr<Test::FTempFolder> Folder;
    std::vector<std::filesystem::path> Files;
    std::string Problem;
};

const FPackPictureFiles& PackPictureFiles()
{
    static const FPackPictureFiles files = []
    {
        FPackPictureFiles made;
        made.Folder = std::make_unique<Test::FTempFolder>();
        for (int i = 0; i < PackPictures; ++i)
        {
            const TResult<FBytes> png = EncodePng(MakePackPicture(i));
            if (!png)
            {
                made.Problem = "the picture cannot be encoded: " + std::string(png.ErrorText());
                break;
            }
            char name[32];
            std::snprintf(name, sizeof name, "picture%02d.png", i);
            made.Files.push_back(made.Folder->Write(name, *png));
        }
        return made;
    }();
    return files;
}

struct FPackPictureSummary
{
    double OursSeconds = 0;
    double PeerSeconds = 0;
    std::string Skipped;

    ~FPackPictureSummary()
    {
        if (!Skipped.empty())
            std::printf("pack pictures beside pngtopam: skipped, %s\n", Skipped.c_str());
        else if (OursSeconds > 0 && PeerSeconds > 0)
            std::printf("%d pack pictures of %d x %d: varnoth %.3f s, pngtopam %.3f s\n"
                        "ratio pngtopam/varnoth: %.2f (goal 1.0)\n",
                        PackPictures, PackPictureSide, PackPictureSide, OursSeconds, PeerSeconds,
                        PeerSeconds / OursSeconds);
    }
} PackPictureSummary;

// Every file read, sized and decoded: the seconds taken, or none on a failure (with the reason).
std::optional<double> DecodePackPictures(const FPackPictureFiles& files, std::string& problem)
{
    const auto start = std::chrono::steady_clock::now();
    for (const std::filesystem::path& file : files.Files)
    {
        TResult<std::optional<FBytes>> bytes = ReadWholeFile(file, std::uint64_t{64} << 20);
        if (!bytes || !bytes->has_value())
        {
            problem = "cannot read " + file.string();
            return std::nullopt;
        }
        const TResult<std::pair<std::uint32_t, std::uint32_t>> size = ReadPngSize(**bytes);
        if (!size)
        {
            problem = std::string(size.ErrorText());
            return std::nullopt;
        }
        const TResult<FRgbaImage> image = DecodePng(**bytes, FPngLimits{size->first, size->second});
        if (!image)
        {
            problem = std::string(image.ErrorText());
            return std::nullopt;
        }
        benchmark::DoNotOptimize(image.Value().Pixels.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// pngtopam over every file, one process a file, from one shell loop: the seconds of the whole run.
std::optional<double> PngtopamSeconds(const std::filesystem::path& pngtopam, const FPackPictureFiles& files)
{
    const std::optional<std::filesystem::path> shell = Test::FindTool("sh");
    if (!shell)
        return std::nullopt;
    const std::string script =
        "for f in \"$1\"/*.png; do \"$0\" -alphapam \"$f\" > /dev/null || exit 1; done";
    const auto start = std::chrono::steady_clock::now();
    const Test::FToolRun run =
        Test::RunTool(*shell, {"-c", script, pngtopam.string(), files.Folder->Path().string()});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run.ExitCode != 0)
        return std::nullopt;
    return seconds;
}

void PackPngDecode(benchmark::State& state)
{
    const std::optional<std::filesystem::path> pngtopam = Test::FindTool("pngtopam");
    if (!pngtopam)
    {
        PackPictureSummary.Skipped = "pngtopam is not installed";
        state.SkipWithError("skipped: pngtopam is not installed");
        return;
    }
    const FPackPictureFiles& files = PackPictureFiles();
    if (!files.Problem.empty())
    {
        state.SkipWithError(files.Problem.c_str());
        return;
    }
    std::vector<double> ours;
    std::vector<double> peer;
    for (auto _ : state)
    {
        std::string problem;
        const std::optional<double> mine = DecodePackPictures(files, problem);
        if (!mine)
        {
            state.SkipWithError(problem.c_str());
            return;
        }
        state.SetIterationTime(*mine);
        ours.push_back(*mine);
        // The peer's turn, outside the measured time.
        const std::optional<double> theirs = PngtopamSeconds(*pngtopam, files);
        if (!theirs)
        {
            state.SkipWithError("pngtopam failed on the pictures");
            return;
        }
        peer.push_back(*theirs);
    }
    PackPictureSummary.OursSeconds = Bench::Median(ours);
    PackPictureSummary.PeerSeconds = Bench::Median(peer);
    state.counters["pngtopam_ratio"] = PackPictureSummary.OursSeconds > 0
                                           ? PackPictureSummary.PeerSeconds / PackPictureSummary.OursSeconds
                                           : 0;
    state.SetItemsProcessed(state.iterations() * PackPictures);
}
BENCHMARK(PackPngDecode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
