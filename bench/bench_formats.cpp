// The game's container formats at speed: LZSS decoding of a 2 MiB file of game-like content in MB/s,
// beside a memcpy of the same output (the counter memcpy_ratio says how many times longer decoding takes;
// printed at the end with the goal, at most 10), and movie frame bitstreams decoded per second.
//
// Texture packs' PNG pictures: 64 files of 1024 x 1024 pixels (gradients under noise, written once by
// EncodePng into a temporary folder) each read from disk, sized by ReadPngSize and decoded by DecodePng,
// beside `pngtopam -alphapam` of netpbm on the same files (one process a file in one shell loop, its whole
// run timed). The runs take turns; the medians' ratio is printed at the end ("ratio pngtopam/varnoth: X",
// goal at least 1.0). Without pngtopam the benchmark says it is skipped.
//
// Exported textures: 500 texture pictures of 64 to 256 pixels a side (a few colours in runs and blocks,
// some transparent) written as PNG files by WriteTexturePng into a fresh folder each run, beside
// `pnmtopng -alpha` of netpbm making PNG files from the same pixels as PPM colours and PGM alpha (one
// process a file in one shell
// loop, its whole run timed). The medians' ratio is printed at the end ("ratio pnmtopng/varnoth: X", goal
// at least 1.0). Without pnmtopng the benchmark says it is skipped.

#include "bench/BenchTiming.h"
#include "core/assets/PngImage.h"
#include "core/assets/TextureExport.h"
#include "core/base/FileHelpers.h"
#include "core/formats/FrameBitstream.h"
#include "core/formats/Lzss.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/formats/BitstreamEncoder.h"
#include "tests/support/formats/LzssPacker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// LZSS decoding beside a memcpy of its output, from the last (longest) run of LzssDecode: the medians of
// the single decodes and of the single copies (so that a run that the shared machine holds up counts for
// no more than one), printed at the end with the goal, decoding at least 0.1x memcpy's speed (memcpy_ratio
// at most 10).
struct FLzssSummary
{
    double DecodeSeconds = 0;
    double CopySeconds = 0;
    std::int64_t Runs = 0;

    ~FLzssSummary()
    {
        if (Runs == 0 || DecodeSeconds <= 0 || CopySeconds <= 0)
            return;
        constexpr double Goal = 10;
        const double bytes = static_cast<double>(FileBytes);
        const double ratio = DecodeSeconds / CopySeconds;
        std::printf(
            "LZSS decode of %zu bytes, medians of %lld runs each: varnoth %.3f ms (%.2f GB/s), memcpy of "
            "the output %.4f ms (%.2f GB/s)\n"
            "memcpy_ratio (decode time / memcpy time): %.2f, %.3fx memcpy (goal: memcpy_ratio at most "
            "%.0f, 0.1x memcpy): ",
            FileBytes, static_cast<long long>(Runs), DecodeSeconds * 1e3, bytes / DecodeSeconds / 1e9,
            CopySeconds * 1e3, bytes / CopySeconds / 1e9, ratio, 1 / ratio, Goal);
        if (ratio <= Goal)
            std::printf("goal met\n");
        else
            std::printf("short by %.1f%% (decoding must take %.2fx less time)\n", (ratio / Goal - 1) * 100,
                        ratio / Goal);
    }
} LzssSummary;

void LzssDecode(benchmark::State& state)
{
    const FBytes& packed = PackedFile();
    std::vector<double> decodeSeconds;
    decodeSeconds.reserve(1 << 16);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto decoded = DecompressLzss(packed);
        decodeSeconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!decoded)
            state.SkipWithError(std::string(decoded.ErrorText()).c_str());
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileBytes));

    // The same number of copies of the output, for the ratio.
    FBytes from(FileBytes, 1);
    FBytes to(FileBytes);
    std::vector<double> copySeconds;
    copySeconds.reserve(decodeSeconds.size());
    for (std::int64_t i = 0; i < state.iterations(); ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), FileBytes);
        benchmark::ClobberMemory();
        copySeconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double decodeMedian = Bench::Median(std::move(decodeSeconds));
    const double copyMedian = Bench::Median(std::move(copySeconds));
    state.counters["memcpy_ratio"] = copyMedian > 0 ? decodeMedian / copyMedian : 0;
    LzssSummary.DecodeSeconds = decodeMedian;
    LzssSummary.CopySeconds = copyMedian;
    LzssSummary.Runs = state.iterations();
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

constexpr int ExportTextures = 500;

// A texture picture as the game's are: a palette of a few colours laid out in horizontal runs and blocks,
// with transparent texels around a shape. Sides from 64 to 256 pixels.
FRgbaImage MakeExportTexture(int index)
{
    std::mt19937 random(static_cast<std::uint32_t>(index) * 104729u + 3u);
    FRgbaImage image;
    image.Width = 64 << (index % 3);
    image.Height = 64 << ((index / 3) % 3);
    image.Pixels.resize(static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) * 4);
    std::uint8_t palette[16][4];
    for (auto& colour : palette)
    {
        const std::uint32_t bits = random();
        colour[0] = static_cast<std::uint8_t>((bits & 31) << 3);
        colour[1] = static_cast<std::uint8_t>(((bits >> 5) & 31) << 3);
        colour[2] = static_cast<std::uint8_t>(((bits >> 10) & 31) << 3);
        colour[3] = 255;
    }
    std::uint8_t* out = image.Pixels.data();
    for (std::int32_t y = 0; y < image.Height; ++y)
    {
        std::int32_t x = 0;
        while (x < image.Width)
        {
            // A run of one colour, the same in blocks of 4 rows; texels far from the middle are clear.
            const std::uint32_t bits = random();
            const std::int32_t run =
                std::min<std::int32_t>(image.Width - x, 2 + static_cast<std::int32_t>(bits % 14));
            const std::uint8_t* colour = palette[((x / 8) + (y / 4) + (bits >> 28)) % 16];
            for (std::int32_t i = 0; i < run; ++i, ++x, out += 4)
            {
                const std::int32_t dx = 2 * x - image.Width;
                const std::int32_t dy = 2 * y - image.Height;
                const bool clear = dx * dx + dy * dy > image.Width * image.Height;
                std::memcpy(out, colour, 4);
                if (clear)
                    std::memset(out, 0, 4);
            }
        }
    }
    return image;
}

// The textures and their netpbm files for the peer, written on first use and removed when the program ends.
struct FExportTextures
{
    std::vector<FRgbaImage> Pictures;
    std::unique_ptr<Test::FTempFolder> Folder;
    std::string Problem;
};

const FExportTextures& ExportTexturePictures()
{
    static const FExportTextures textures = []
    {
        FExportTextures made;
        made.Folder = std::make_unique<Test::FTempFolder>();
        std::filesystem::create_directories(made.Folder->Path() / "pnm");
        for (int i = 0; i < ExportTextures; ++i)
        {
            made.Pictures.push_back(MakeExportTexture(i));
            const FRgbaImage& picture = made.Pictures.back();
            // pnmtopng takes the colours as a PPM and the alpha as a PGM beside it.
            char name[32];
            std::snprintf(name, sizeof name, "pnm/texture%03d", i);
            const std::filesystem::path base = made.Folder->Path() / name;
            std::ofstream colours(base.string() + ".ppm", std::ios::binary);
            std::ofstream alpha(base.string() + ".pgm", std::ios::binary);
            colours << "P6\n" << picture.Width << " " << picture.Height << "\n255\n";
            alpha << "P5\n" << picture.Width << " " << picture.Height << "\n255\n";
            for (std::size_t texel = 0; texel < picture.Pixels.size(); texel += 4)
            {
                colours.write(reinterpret_cast<const char*>(&picture.Pixels[texel]), 3);
                alpha.put(static_cast<char>(picture.Pixels[texel + 3]));
            }
            colours.close();
            alpha.close();
            const bool out = colours && alpha;
            if (!out)
            {
                made.Problem = std::string("cannot write ") + name;
                break;
            }
        }
        return made;
    }();
    return textures;
}

struct FExportTextureSummary
{
    double OursSeconds = 0;
    double PeerSeconds = 0;
    std::string Skipped;

    ~FExportTextureSummary()
    {
        if (!Skipped.empty())
            std::printf("exported textures beside pnmtopng: skipped, %s\n", Skipped.c_str());
        else if (OursSeconds > 0 && PeerSeconds > 0)
            std::printf("%d exported textures of 64 to 256 pixels a side: varnoth %.3f s, pnmtopng %.3f s\n"
                        "ratio pnmtopng/varnoth: %.2f (goal 1.0)\n",
                        ExportTextures, OursSeconds, PeerSeconds, PeerSeconds / OursSeconds);
    }
} ExportTextureSummary;

// Every texture written by WriteTexturePng into an empty folder: the seconds taken, or none on a failure.
std::optional<double> WriteExportTextures(const FExportTextures& textures,
                                          const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    if (error)
        return std::nullopt;
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < textures.Pictures.size(); ++i)
    {
        const FRgbaImage& picture = textures.Pictures[i];
        if (!WriteTexturePng(root / TexturePngName(i), root, picture.Pixels, picture.Width, picture.Height,
                             true))
            return std::nullopt;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// pnmtopng over every texture's colours and alpha into PNG files, one process a file, from one shell loop.
std::optional<double> PnmtopngSeconds(const std::filesystem::path& pnmtopng, const FExportTextures& textures)
{
    const std::optional<std::filesystem::path> shell = Test::FindTool("sh");
    if (!shell)
        return std::nullopt;
    const std::filesystem::path out = textures.Folder->Path() / "peer";
    std::error_code error;
    std::filesystem::remove_all(out, error);
    std::filesystem::create_directories(out, error);
    const std::string script =
        "for f in \"$1\"/pnm/*.ppm; do n=${f##*/}; "
        "\"$0\" -alpha=\"${f%.ppm}.pgm\" \"$f\" > \"$1/peer/${n%.ppm}.png\" || exit 1; done";
    const auto start = std::chrono::steady_clock::now();
    const Test::FToolRun run =
        Test::RunTool(*shell, {"-c", script, pnmtopng.string(), textures.Folder->Path().string()});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run.ExitCode != 0)
        return std::nullopt;
    return seconds;
}

void ExportTexturePngWrite(benchmark::State& state)
{
    const std::optional<std::filesystem::path> pnmtopng = Test::FindTool("pnmtopng");
    if (!pnmtopng)
    {
        ExportTextureSummary.Skipped = "pnmtopng is not installed";
        state.SkipWithError("skipped: pnmtopng is not installed");
        return;
    }
    const FExportTextures& textures = ExportTexturePictures();
    if (!textures.Problem.empty())
    {
        state.SkipWithError(textures.Problem.c_str());
        return;
    }
    std::vector<double> ours;
    std::vector<double> peer;
    std::int64_t bytes = 0;
    for (const FRgbaImage& picture : textures.Pictures)
        bytes += static_cast<std::int64_t>(picture.Pixels.size());
    for (auto _ : state)
    {
        const std::optional<double> mine = WriteExportTextures(textures, textures.Folder->Path() / "ours");
        if (!mine)
        {
            state.SkipWithError("WriteTexturePng failed on the textures");
            return;
        }
        state.SetIterationTime(*mine);
        ours.push_back(*mine);
        const std::optional<double> theirs = PnmtopngSeconds(*pnmtopng, textures);
        if (!theirs)
        {
            state.SkipWithError("pnmtopng failed on the textures");
            return;
        }
        peer.push_back(*theirs);
    }
    ExportTextureSummary.OursSeconds = Bench::Median(ours);
    ExportTextureSummary.PeerSeconds = Bench::Median(peer);
    state.counters["pnmtopng_ratio"] =
        ExportTextureSummary.OursSeconds > 0
            ? ExportTextureSummary.PeerSeconds / ExportTextureSummary.OursSeconds
            : 0;
    state.SetItemsProcessed(state.iterations() * ExportTextures);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(ExportTexturePngWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
