// Reading CHD disc images. A raw image of Mode 2 sectors of mixed content (zeros, text-like data, a slowly
// changing table, noise) is written in a temporary folder at start-up and packed by `chdman createcd` as
// each benchmark first needs it: with chdman's default codecs, with cdlz alone and with cdzl alone.
//
// - The default-codec image read through OpenDiscImage sequentially in 1 MiB reads, in single sectors (in
//   order and at random), and whole beside `chdman extractcd` ("ratio chdman/varnoth: X"; above 1 means we
//   are faster).
// - Paced sequential readers of the cdlz and cdzl images (one sector every 300 us, and a movie's 150 a
//   second): the p99 and the maximum of the reads that cross into a new hunk, beside the median time of one
//   decode of the hunks they entered, timed in the same run, and their ratio (goal: at most 1/20); beside
//   them the p99 of the reads inside a hunk, what any read costs here, and the hunks found decoded ahead.
//   The reader's first read, which nothing can have decoded before, is not counted.
// - Each of the two read whole on one decoding thread and on all of them, beside `chdman extractcd` of the
//   same file and beside reading the raw image (the uncompressed .bin) whole (goals: 5x chdman on all
//   workers, 1.5x on one core).
// - Random single-sector reads of each.
//
// VARNOTH_BENCH_CHD_MB sets the size of the raw image in MB (default 300); VARNOTH_BENCH_CHD_PACED_SECONDS
// how long each paced reader reads (default 8 s at 150 a second; a fifth of it at 300 us);
// VARNOTH_BENCH_CHD_CONTENT=media makes six runs of sectors in ten noise, so that most hunks cost what a
// game disc's movies and sound do to decode (the default mix packs to a fifth of its size).

#include "core/base/ByteSource.h"
#include "core/chd/ChdImage.h"
#include "core/chd/ChdTracks.h"
#include "core/disc/DiscImage.h"
#include "tests/support/base/CdSector.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/disc/DiscImageBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Varnoth;
namespace Support = ::Varnoth::Test;
using FClock = std::chrono::steady_clock;

constexpr std::size_t SectorBytes = CdRawSectorBytes;
constexpr std::size_t FramesPerHunk = 8; // chdman's hunks of CD frames

double SecondsSince(FClock::time_point started)
{
    return std::chrono::duration<double>(FClock::now() - started).count();
}

std::uint64_t EnvironmentNumber(const char* name, std::uint64_t fallback)
{
    if (const char* text = std::getenv(name))
        return std::max<std::uint64_t>(1, std::strtoull(text, nullptr, 10));
    return fallback;
}

std::uint32_t ImageSectors()
{
    return static_cast<std::uint32_t>(EnvironmentNumber("VARNOTH_BENCH_CHD_MB", 300) * 1000000 / SectorBytes);
}

// Whether the raw image holds mostly noise, as a game disc's movies and sound do.
bool MediaContent()
{
    const char* text = std::getenv("VARNOTH_BENCH_CHD_CONTENT");
    return text && std::string_view(text) == "media";
}

// User data of one sector: runs of 64 sectors of zeros, of text, of a slowly changing table, of noise, in
// turn; with media content, of noise six runs in ten.
void FillUserData(std::uint32_t sector, std::mt19937& random, FBytes& data)
{
    static constexpr std::string_view Text =
        "The gear stood in the snow. \"Again?\" she asked, and the river answered. ";
    static constexpr int MediaRuns[10] = {4, 4, 1, 4, 4, 2, 4, 0, 4, 3};
    switch (MediaContent() ? MediaRuns[(sector / 64) % 10] : (sector / 64) % 5)
    {
    case 0:
        std::fill(data.begin(), data.end(), std::uint8_t{0});
        break;
    case 1:
    case 3:
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(Text[(i * 3 + sector * 7 + i / 97) % Text.size()]);
        break;
    case 2:
        for (std::size_t i = 0; i < data.size(); i += 4)
            StoreU32Le(data.data() + i, static_cast<std::uint32_t>(sector * 16 + i / 64));
        break;
    default:
        for (std::size_t i = 0; i < data.size(); i += 4)
            StoreU32Le(data.data() + i, static_cast<std::uint32_t>(random()));
        break;
    }
}

// The raw image, and its CHDs as they are made.
struct FFixture
{
    Support::FTempFolder Folder;
    std::filesystem::path Chdman;
    std::filesystem::path Bin;
    std::filesystem::path Cue;
    std::uint32_t Sectors = 0;
    std::string Problem;
    std::map<std::string, std::filesystem::path> Chds; // by codec ("" for chdman's default)
};

FFixture& Fixture()
{
    // Destroyed at exit, which removes the temporary folder with the images.
    static const std::unique_ptr<FFixture> fixture = []
    {
        auto made = std::make_unique<FFixture>();
        const auto chdman = Support::FindTool("chdman");
        if (!chdman)
        {
            made->Problem = "chdman is not installed";
            return made;
        }
        made->Chdman = *chdman;
        made->Sectors = ImageSectors();
        std::fprintf(stderr, "writing a raw image of %u sectors (%.0f MB)...\n", made->Sectors,
                     made->Sectors * double(SectorBytes) / 1e6);
        made->Bin = made->Folder / "image.bin";
        std::ofstream bin(made->Bin, std::ios::binary);
        std::mt19937 random(1);
        FBytes user(CdUserDataBytes);
        for (std::uint32_t sector = 0; sector < made->Sectors; ++sector)
        {
            FillUserData(sector, random, user);
            const FBytes raw = Support::MakeMode2Form1Sector(sector, user);
            bin.write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
        }
        made->Cue = made->Folder.WriteText(
            "image.cue", Support::MakeCueSheet({{"image.bin", {{1, "MODE2/2352", {{1, 0}}}}}}));
        return made;
    }();
    return *fixture;
}

// The CHD of the raw image packed with the codec ("" for chdman's default), made on first use; none when
// chdman fails (the problem is kept in the fixture).
std::optional<std::filesystem::path> ChdOf(const std::string& codec)
{
    FFixture& fixture = Fixture();
    if (!fixture.Problem.empty())
        return std::nullopt;
    if (const auto found = fixture.Chds.find(codec); found != fixture.Chds.end())
        return found->second;
    const auto chd = fixture.Folder / ("image-" + (codec.empty() ? std::string("default") : codec) + ".chd");
    std::vector<std::string> arguments = {"createcd", "-f", "-i", fixture.Cue.string(), "-o", chd.string()};
    if (!codec.empty())
        arguments.insert(arguments.end(), {"-c", codec});
    const auto started = FClock::now();
    const Support::FToolRun run = Support::RunTool(fixture.Chdman, arguments);
    if (run.ExitCode != 0)
    {
        fixture.Problem = "chdman createcd failed: " + run.Errors;
        return std::nullopt;
    }
    std::fprintf(stderr, "chdman createcd %s took %.1f s; the CHD has %.1f MB\n",
                 codec.empty() ? "(default codecs)" : codec.c_str(), SecondsSince(started),
                 std::filesystem::file_size(chd) / 1e6);
    fixture.Chds.emplace(codec, chd);
    return chd;
}

// An opened CHD disc with its image at hand, so a benchmark can choose how it decodes.
struct FOpenedChd
{
    std::shared_ptr<Chd::FImage> Image;
    FChdTrack Track;
    std::shared_ptr<const IByteSource> Source; // the data track's sectors
    std::optional<FIso9660> Disc;
};

TResult<FOpenedChd> OpenChd(const std::filesystem::path& path)
{
    TResult<std::unique_ptr<FFileByteSource>> file = OpenFileByteSource(path);
    if (!file)
        return std::move(file).Error();
    TResult<std::unique_ptr<Chd::FImage>> image =
        Chd::FImage::Open(std::shared_ptr<const IByteSource>(std::move(file).Value()));
    if (!image)
        return std::move(image).Error();
    FOpenedChd opened;
    opened.Image = std::move(image).Value();
    const TResult<std::vector<FChdTrack>> tracks = ReadChdTracks(*opened.Image);
    if (!tracks)
        return tracks.Error();
    if (tracks.Value().empty())
        return MakeError("the CHD has no track");
    opened.Track = tracks.Value().front();
    opened.Source = std::make_shared<FChdTrackSource>(opened.Image, opened.Track);
    opened.Disc.emplace(opened.Source, opened.Track.BytesPerSector, 0);
    return opened;
}

// The whole image on the calling thread alone, with nothing decoded ahead.
void UseOneDecodingThread(Chd::FImage& image)
{
    image.SetDecodingThreads(1);
}

// Figures gathered for the summary printed at the end.
struct FSummary
{
    double DefaultVarnothSeconds = 0;
    double DefaultChdmanSeconds = 0;
    double BinSeconds = 0;
    struct FCodec
    {
        double OneCoreSeconds = 0;
        double AllWorkersSeconds = 0;
        double ChdmanSeconds = 0;
        double RandomPerSecond = 0;
    };
    std::map<std::string, FCodec> Codecs;
    std::vector<std::string> PacedLines;

    ~FSummary()
    {
        if (DefaultVarnothSeconds > 0 && DefaultChdmanSeconds > 0)
            std::printf("whole image: varnoth %.3f s, chdman extractcd %.3f s\nratio chdman/varnoth: %.2f\n",
                        DefaultVarnothSeconds, DefaultChdmanSeconds,
                        DefaultChdmanSeconds / DefaultVarnothSeconds);
        for (const std::string& line : PacedLines)
            std::printf("%s\n", line.c_str());
        for (const auto& [codec, figures] : Codecs)
        {
            if (figures.ChdmanSeconds > 0 && figures.OneCoreSeconds > 0)
                std::printf("%s whole image on one core: %.3f s, chdman extractcd %.3f s, raw image %.3f s: "
                            "ratio chdman/varnoth %.2f (goal 1.5), varnoth/raw %.1f\n",
                            codec.c_str(), figures.OneCoreSeconds, figures.ChdmanSeconds, BinSeconds,
                            figures.ChdmanSeconds / figures.OneCoreSeconds,
                            BinSeconds > 0 ? figures.OneCoreSeconds / BinSeconds : 0.0);
            if (figures.ChdmanSeconds > 0 && figures.AllWorkersSeconds > 0)
                std::printf(
                    "%s whole image on all workers: %.3f s, chdman extractcd %.3f s, raw image %.3f s: "
                    "ratio chdman/varnoth %.2f (goal 5), varnoth/raw %.1f\n",
                    codec.c_str(), figures.AllWorkersSeconds, figures.ChdmanSeconds, BinSeconds,
                    figures.ChdmanSeconds / figures.AllWorkersSeconds,
                    BinSeconds > 0 ? figures.AllWorkersSeconds / BinSeconds : 0.0);
            if (figures.RandomPerSecond > 0)
                std::printf("%s random single sectors: %.0f reads/s\n", codec.c_str(),
                            figures.RandomPerSecond);
        }
    }
} Summary;

// The disc of the codec's CHD, or a skip with the reason.
std::optional<FOpenedChd> Ready(benchmark::State& state, const std::string& codec)
{
    const auto chd = ChdOf(codec);
    if (!chd)
    {
        state.SkipWithError(Fixture().Problem.c_str());
        return std::nullopt;
    }
    TResult<FOpenedChd> opened = OpenChd(*chd);
    if (!opened)
    {
        state.SkipWithError(("the CHD does not open: " + std::string(opened.ErrorText())).c_str());
        return std::nullopt;
    }
    return std::move(opened).Value();
}

// --- chdman's default codecs ------------------------------------------------------------------------------

// The default-codec disc opened as the game opens it, kept for the benchmarks that share its cache.
const FIso9660* DefaultDisc(benchmark::State& state)
{
    static std::optional<FIso9660> disc;
    static std::string problem;
    if (!disc && problem.empty())
    {
        if (const auto chd = ChdOf(""))
        {
            auto opened = OpenDiscImage(*chd);
            if (opened)
                disc.emplace(std::move(opened).Value());
            else
                problem = "the CHD does not open: " + std::string(opened.ErrorText());
        }
        else
        {
            problem = Fixture().Problem;
        }
    }
    if (!disc)
    {
        state.SkipWithError(problem.c_str());
        return nullptr;
    }
    return &*disc;
}

// The next 1 MiB of the data track, wrapping round at its end.
void BM_Chd1MiBReads(benchmark::State& state)
{
    const FIso9660* disc = DefaultDisc(state);
    if (!disc)
        return;
    const IByteSource& source = *disc->GetSource();
    FBytes buffer(1 << 20);
    std::uint64_t offset = 0;
    for (auto _ : state)
    {
        if (offset + buffer.size() > source.Size())
            offset = 0;
        if (const FOptionalError error = source.ReadAt(offset, buffer))
            state.SkipWithError(error->What().c_str());
        offset += buffer.size();
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_Chd1MiBReads)->Unit(benchmark::kMillisecond)->UseRealTime();

// One sector at a time, in order, as the game reads a file.
void BM_ChdSingleSectors(benchmark::State& state)
{
    const FIso9660* disc = DefaultDisc(state);
    if (!disc)
        return;
    std::uint32_t sector = 0;
    for (auto _ : state)
    {
        const TResult<FBytes> bytes = disc->ReadStoredSector(sector);
        if (!bytes)
            state.SkipWithError(bytes.Error().What().c_str());
        benchmark::DoNotOptimize(bytes);
        if (++sector == disc->GetSectorCount())
            sector = 0;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ChdSingleSectors)->UseRealTime();

// One sector at a time, anywhere on the disc: nearly every read decodes a hunk.
double RandomSectors(benchmark::State& state, const FIso9660& disc)
{
    std::mt19937 random(9);
    const auto started = FClock::now();
    for (auto _ : state)
    {
        const TResult<FBytes> bytes =
            disc.ReadStoredSector(static_cast<std::uint32_t>(random() % disc.GetSectorCount()));
        if (!bytes)
            state.SkipWithError(bytes.Error().What().c_str());
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    return static_cast<double>(state.iterations()) / SecondsSince(started);
}

void BM_ChdRandomSectors(benchmark::State& state)
{
    if (const FIso9660* disc = DefaultDisc(state))
        RandomSectors(state, *disc);
}
BENCHMARK(BM_ChdRandomSectors)->UseRealTime();

// Reads the whole track in pieces of `pieceBytes`; the time taken, or none on a failed read.
std::optional<double> ReadWhole(benchmark::State& state, const IByteSource& source, std::size_t pieceBytes)
{
    FBytes buffer(pieceBytes);
    const auto started = FClock::now();
    for (std::uint64_t offset = 0; offset < source.Size(); offset += buffer.size())
    {
        const std::uint64_t length = std::min<std::uint64_t>(buffer.size(), source.Size() - offset);
        if (const FOptionalError error = source.ReadAt(offset, FMutableByteSpan(buffer.data(), length)))
        {
            state.SkipWithError(error->What().c_str());
            return std::nullopt;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    return SecondsSince(started);
}

// The best time of the benchmark's iterations of reading the whole source in pieces; none on a failed read.
std::optional<double> BestWholeRead(benchmark::State& state, const IByteSource& source,
                                    std::size_t pieceBytes)
{
    double best = 0;
    for (auto _ : state)
    {
        const std::optional<double> seconds = ReadWhole(state, source, pieceBytes);
        if (!seconds)
            return std::nullopt;
        state.SetIterationTime(*seconds);
        best = best == 0 ? *seconds : std::min(best, *seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.Size()));
    return best;
}

// The whole data track in 1 MiB reads: the time the ratio is made of.
void BM_ChdWholeImage(benchmark::State& state)
{
    if (const FIso9660* disc = DefaultDisc(state))
    {
        if (const std::optional<double> best = BestWholeRead(state, *disc->GetSource(), 1 << 20))
            Summary.DefaultVarnothSeconds = *best;
    }
}
BENCHMARK(BM_ChdWholeImage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// chdman extracting a CHD to a bin and cue, timed around the program; the best time.
std::optional<double> ChdmanExtract(benchmark::State& state, const std::filesystem::path& chd)
{
    FFixture& fixture = Fixture();
    const auto cue = fixture.Folder / "extracted.cue";
    const auto bin = fixture.Folder / "extracted.bin";
    double best = 0;
    for (auto _ : state)
    {
        const auto started = FClock::now();
        const Support::FToolRun run = Support::RunTool(
            fixture.Chdman, {"extractcd", "-f", "-i", chd.string(), "-o", cue.string(), "-ob", bin.string()});
        const double seconds = SecondsSince(started);
        std::filesystem::remove(bin);
        if (run.ExitCode != 0)
        {
            state.SkipWithError("chdman extractcd failed");
            return std::nullopt;
        }
        state.SetIterationTime(seconds);
        best = best == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

void BM_ChdmanExtractCd(benchmark::State& state)
{
    if (!DefaultDisc(state))
        return;
    if (const std::optional<double> seconds = ChdmanExtract(state, *ChdOf("")))
        Summary.DefaultChdmanSeconds = *seconds;
}
BENCHMARK(BM_ChdmanExtractCd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// --- One codec each: paced readers, whole reads, random reads ----------------------------------------------

std::uint32_t HunkOfSector(const FOpenedChd& opened, std::uint32_t sector)
{
    return static_cast<std::uint32_t>((opened.Track.FirstFrame + opened.Track.SkippedFrames() + sector) *
                                      ChdCdFrameBytes / opened.Image->HunkSize());
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::min(values.size(), std::max<std::size_t>(rank, 1)) - 1];
}

// The median time of one decode of each of the hunks, on this thread with a decoder of its own.
double MedianHunkDecodeSeconds(const Chd::FImage& image, const std::vector<std::uint32_t>& hunks)
{
    FChdHunkDecoder decoder;
    FBytes hunk(image.HunkSize());
    std::vector<double> times;
    for (const std::uint32_t number : hunks)
    {
        const auto started = FClock::now();
        const FOptionalError error = image.ReadHunk(number, hunk, decoder);
        times.push_back(SecondsSince(started));
        benchmark::DoNotOptimize(error);
    }
    return Percentile(times, 0.5);
}

// One sector every `period`, in order from a hunk's first sector, through the disc's sector reads; the
// times of the reads that enter a new hunk, beside the median decode of the hunks they entered.
void PacedReader(benchmark::State& state, const std::string& codec, std::chrono::nanoseconds period,
                 double seconds, const char* pace)
{
    std::optional<FOpenedChd> opened = Ready(state, codec);
    if (!opened)
        return;
    const auto reads = static_cast<std::uint32_t>(std::min<double>(
        seconds / std::chrono::duration<double>(period).count(), opened->Disc->GetSectorCount() / 2));
    std::vector<double> crossing;
    std::vector<double> within;
    std::vector<std::uint32_t> entered;
    std::uint32_t start = opened->Disc->GetSectorCount() / 3;
    start -= start % FramesPerHunk;
    for (auto _ : state)
    {
        crossing.clear();
        within.clear();
        entered.clear();
        auto next = FClock::now();
        std::uint32_t previousHunk = 0;
        for (std::uint32_t i = 0; i < reads; ++i)
        {
            std::this_thread::sleep_until(next);
            next = std::max(next + period, FClock::now());
            const std::uint32_t sector = start + i;
            const auto started = FClock::now();
            const TResult<FBytes> bytes = opened->Disc->ReadStoredSector(sector);
            const double taken = SecondsSince(started);
            if (!bytes)
            {
                state.SkipWithError(bytes.Error().What().c_str());
                return;
            }
            const std::uint32_t hunk = HunkOfSector(*opened, sector);
            if (i > 0 && hunk != previousHunk)
            {
                crossing.push_back(taken);
                entered.push_back(hunk);
            }
            else if (i > 0)
            {
                within.push_back(taken);
            }
            previousHunk = hunk;
        }
        state.SetIterationTime(static_cast<double>(reads) * std::chrono::duration<double>(period).count());
    }
    const double decode = MedianHunkDecodeSeconds(*opened->Image, entered);
    const double p99 = Percentile(crossing, 0.99);
    const double max = Percentile(crossing, 1.0);
    state.counters["p99_us"] = p99 * 1e6;
    state.counters["max_us"] = max * 1e6;
    state.counters["decode_us"] = decode * 1e6;
    state.counters["p99/decode"] = decode > 0 ? p99 / decode : 0;
    const Chd::FReadAheadCounts counts = opened->Image->ReadAheadCounts();
    char line[512];
    std::snprintf(line, sizeof line,
                  "%s paced at %s: %zu reads into a new hunk: p99 %.1f us, max %.1f us; median hunk decode "
                  "%.1f us; p99/decode %.3f (goal 0.05); reads inside a hunk: p99 %.1f us; hunks found "
                  "decoded ahead: %llu",
                  codec.c_str(), pace, crossing.size(), p99 * 1e6, max * 1e6, decode * 1e6,
                  decode > 0 ? p99 / decode : 0.0, Percentile(within, 0.99) * 1e6,
                  static_cast<unsigned long long>(counts.Used));
    Summary.PacedLines.push_back(line);
}

double PacedSeconds()
{
    return static_cast<double>(EnvironmentNumber("VARNOTH_BENCH_CHD_PACED_SECONDS", 8));
}

void BM_PacedReader300us(benchmark::State& state, const std::string& codec)
{
    PacedReader(state, codec, std::chrono::microseconds(300), PacedSeconds() / 5, "300 us");
}

void BM_PacedMovie150PerSecond(benchmark::State& state, const std::string& codec)
{
    PacedReader(state, codec, std::chrono::nanoseconds(1000000000 / 150), PacedSeconds(), "150/s");
}

// The whole track on one decoding thread, in reads of three hunks' frames.
void BM_WholeImageOneCore(benchmark::State& state, const std::string& codec)
{
    std::optional<FOpenedChd> opened = Ready(state, codec);
    if (!opened)
        return;
    UseOneDecodingThread(*opened->Image);
    if (const std::optional<double> best =
            BestWholeRead(state, *opened->Source, 3 * FramesPerHunk * SectorBytes))
        Summary.Codecs[codec].OneCoreSeconds = *best;
}

// The whole track on all decoding workers, in 1 MiB reads.
void BM_WholeImageAllWorkers(benchmark::State& state, const std::string& codec)
{
    std::optional<FOpenedChd> opened = Ready(state, codec);
    if (!opened)
        return;
    if (const std::optional<double> best = BestWholeRead(state, *opened->Source, 1 << 20))
        Summary.Codecs[codec].AllWorkersSeconds = *best;
}

void BM_ChdmanExtractCdOf(benchmark::State& state, const std::string& codec)
{
    const auto chd = ChdOf(codec);
    if (!chd)
    {
        state.SkipWithError(Fixture().Problem.c_str());
        return;
    }
    if (const std::optional<double> seconds = ChdmanExtract(state, *chd))
        Summary.Codecs[codec].ChdmanSeconds = *seconds;
}

void BM_RandomSectorsOf(benchmark::State& state, const std::string& codec)
{
    if (std::optional<FOpenedChd> opened = Ready(state, codec))
        Summary.Codecs[codec].RandomPerSecond = RandomSectors(state, *opened->Disc);
}

// The raw image read whole in 1 MiB reads, from the page cache after its first reading.
void BM_RawImageWhole(benchmark::State& state)
{
    FFixture& fixture = Fixture();
    if (!fixture.Problem.empty())
    {
        state.SkipWithError(fixture.Problem.c_str());
        return;
    }
    TResult<std::unique_ptr<FFileByteSource>> file = OpenFileByteSource(fixture.Bin);
    if (!file)
    {
        state.SkipWithError(std::string(file.ErrorText()).c_str());
        return;
    }
    if (const std::optional<double> best = BestWholeRead(state, *file.Value(), 1 << 20))
        Summary.BinSeconds = *best;
}
BENCHMARK(BM_RawImageWhole)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

const int Registered = []
{
    for (const std::string codec : {"cdlz", "cdzl"})
    {
        benchmark::RegisterBenchmark(("BM_PacedReader300us/" + codec).c_str(), BM_PacedReader300us, codec)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark(("BM_PacedMovie150PerSecond/" + codec).c_str(),
                                     BM_PacedMovie150PerSecond, codec)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark(("BM_WholeImageOneCore/" + codec).c_str(), BM_WholeImageOneCore, codec)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark(("BM_WholeImageAllWorkers/" + codec).c_str(), BM_WholeImageAllWorkers,
                                     codec)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark(("BM_ChdmanExtractCd/" + codec).c_str(), BM_ChdmanExtractCdOf, codec)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark(("BM_RandomSectors/" + codec).c_str(), BM_RandomSectorsOf, codec)
            ->UseRealTime();
    }
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
