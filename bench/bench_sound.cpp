// The sound processor at speed. A busy scene: 24 looping voices keyed on at different pitches, every one
// feeding the reverb, a reverb preset with every register in use and reverb writes on, and the CD input
// fed as a movie would; 60 s of output mixed on one core in chunks of one driver tick (184 frames). The
// real-time factor (seconds of sound per second of work) has a goal of at least 100.
//
// Beside it, ADPCM block decoding against ffmpeg's adpcm_psx on the same 4 MiB VAG file in the same run:
// the median of 5 runs each, ffmpeg's time including its start-up, printed as ffmpeg's time over ours.
//
// `bench_sound --mix_seconds=N` mixes N seconds of the busy scene once and prints only that: a short run
// for counting instructions under callgrind (valgrind --tool=callgrind --toggle-collect='*MixFor*'), where
// wall-clock figures on a shared machine are too noisy.

#include "core/sound/SoundProcessorPort.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/sound/AdpcmWriter.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"
#include "tests/support/sound/SoundFixtures.h"

#include "bench/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string_view>

namespace
{

using namespace Varnoth;

constexpr std::size_t ChunkFrames = 184;
constexpr double MixedSeconds = 60;

// A processor set up as in a busy scene of the game.
std::unique_ptr<FSoundProcessor> BusyProcessor()
{
    auto processor = std::make_unique<FSoundProcessor>();
    Test::FSoundDriverTableBuilder builder;
    builder.Presets.fill(Test::BusyReverbPreset());
    const FSoundDriverTableBytes tables = builder.Build();
    FSoundProcessorPort port(*processor, tables);
    port.Reset();
    port.SetReverbMode(1);
    port.EnableReverb();
    port.SetReverbDepth(0x3000, 0x3000);
    FSoundCommonAttributes attributes;
    attributes.Mask = 0x3C3;
    attributes.MainVolumeLeft = attributes.MainVolumeRight = 0x3FFF;
    attributes.CdVolumeLeft = attributes.CdVolumeRight = 0x3FFF;
    attributes.CdReverb = attributes.CdOn = 1;
    port.SetCommonAttributes(attributes);

    // Eight instruments of two to six blocks each, looping, below the reverb's work area.
    std::mt19937 random(24);
    std::vector<std::uint16_t> starts;
    std::uint32_t address = 0x2000;
    for (int instrument = 0; instrument < 8; ++instrument)
    {
        const std::size_t length = SoundBlockSamples * (2 + instrument % 5);
        std::vector<std::int16_t> wave(length);
        for (std::size_t i = 0; i < length; ++i)
            wave[i] = static_cast<std::int16_t>(
                9000 * std::sin(6.2831853 * double(i * (instrument + 1)) / double(length)) +
                std::uniform_int_distribution<int>(-600, 600)(random));
        Test::FAdpcmLoop loop = Test::EncodeAdpcmLoop(wave);
        loop.Blocks.front().Flags |= SoundBlockLoopStart;
        loop.Blocks.back().Flags |= SoundBlockLoopEnd | SoundBlockRepeat;
        const FBytes bytes = Test::WriteAdpcmBlocks(loop.Blocks);
        port.Upload(address, bytes);
        starts.push_back(static_cast<std::uint16_t>(address / 8));
        address += static_cast<std::uint32_t>(bytes.size());
    }
    for (std::uint32_t voice = 0; voice < SoundVoiceCount; ++voice)
    {
        Test::FVoiceSetup setup;
        setup.StartAddress = starts[voice % starts.size()];
        setup.Pitch = static_cast<std::uint16_t>(0x0600 + voice * 0x0E0);
        setup.Envelope1 = 0x80FF; // an exponential attack, a slow decay to a high sustain
        setup.Envelope2 = 0x5FC8; // a slow linear sustain decrease, a slow release
        setup.VolumeLeft = static_cast<std::uint16_t>(0x0800 + voice * 0x40);
        setup.VolumeRight = static_cast<std::uint16_t>(0x1400 - voice * 0x40);
        Test::StartVoice(*processor, voice, setup);
    }
    processor->WriteRegister(SoundReverbOnLow, 0xFFFF);
    processor->WriteRegister(SoundReverbOnHigh, 0x00FF);
    processor->WriteRegister(SoundPitchModulationLow, 0x0300); // two voices modulated, as some effects do
    return processor;
}

// One second of the movie's sound, pushed as the movie player feeds it.
const std::vector<std::int16_t>& CdSound()
{
    static const std::vector<std::int16_t> samples = []
    {
        std::vector<std::int16_t> s(2 * 44100);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<std::int16_t>(6000 * std::sin(double(i) * 0.013));
        return s;
    }();
    return samples;
}

double MixFor(FSoundProcessor& processor, double seconds)
{
    const auto frames = static_cast<std::size_t>(seconds * SoundOutputRate);
    std::vector<std::int16_t> chunk(ChunkFrames * 2);
    const auto& cd = CdSound();
    std::size_t cdAt = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t done = 0; done < frames; done += ChunkFrames)
    {
        const std::size_t n = std::min(ChunkFrames, frames - done);
        if (processor.CdInputCount() < 4 * ChunkFrames)
        {
            const std::size_t take = std::min<std::size_t>(cd.size() - cdAt, 8 * ChunkFrames * 2);
            processor.PushCdInput(std::span(cd).subspan(cdAt, take));
            cdAt = (cdAt + take) % cd.size();
        }
        processor.Mix(std::span(chunk.data(), n * 2));
        benchmark::DoNotOptimize(chunk.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MixBusyScene(benchmark::State& state)
{
    auto processor = BusyProcessor();
    double seconds = 0;
    for (auto _ : state)
        seconds += MixFor(*processor, MixedSeconds);
    state.counters["realtime_factor"] = MixedSeconds * static_cast<double>(state.iterations()) / seconds;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * MixedSeconds * SoundOutputRate));
}
BENCHMARK(BM_MixBusyScene)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 4 MiB of random blocks (filters 0-4, shifts 0-12, flags below 7 so that ffmpeg decodes them all).
const FBytes& Blocks()
{
    static const FBytes bytes = []
    {
        std::mt19937 random(2222);
        std::vector<Test::FAdpcmBlock> blocks;
        for (std::uint8_t filter = 0; filter < 5; ++filter)
        {
            auto some = Test::RandomAdpcmBlocks(random, (4u << 20) / 16 / 5, filter, 0, 12);
            blocks.insert(blocks.end(), some.begin(), some.end());
        }
        std::shuffle(blocks.begin(), blocks.end(), random);
        return Test::WriteAdpcmBlocks(blocks);
    }();
    return bytes;
}

double DecodeAll(const FBytes& bytes, std::vector<std::int16_t>& out)
{
    const auto start = std::chrono::steady_clock::now();
    FAdpcmHistory history;
    for (std::size_t at = 0, block = 0; at + SoundBlockBytes <= bytes.size(); at += SoundBlockBytes, ++block)
    {
        FSoundBlock b;
        std::copy_n(bytes.data() + at, SoundBlockBytes, b.begin());
        DecodeAdpcmBlock(b, history,
                         std::span<std::int16_t, SoundBlockSamples>(out.data() + block * SoundBlockSamples,
                                                                    SoundBlockSamples));
    }
    benchmark::DoNotOptimize(out.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DecodeBlocks(benchmark::State& state)
{
    const FBytes& bytes = Blocks();
    std::vector<std::int16_t> out(bytes.size() / SoundBlockBytes * SoundBlockSamples);
    for (auto _ : state)
        DecodeAll(bytes, out);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeBlocks)->Unit(benchmark::kMillisecond);

using Bench::MedianSeconds;

void PrintComparisons()
{
    auto processor = BusyProcessor();
    const double mix = MixFor(*processor, MixedSeconds);
    std::printf("mix of 60 s (24 voices, reverb, CD input): %.0f ms, real-time factor %.0fx (goal >= 100x)\n",
                mix * 1e3, MixedSeconds / mix);

    const FBytes& bytes = Blocks();
    std::vector<std::int16_t> out(bytes.size() / SoundBlockBytes * SoundBlockSamples);
    const double ours = MedianSeconds(5, [&] { return DecodeAll(bytes, out); });
    const double megabytes = double(bytes.size()) / (1 << 20);
    const auto ffmpeg = Test::FindTool("ffmpeg");
    if (!ffmpeg)
    {
        std::printf("block decode %.0f MiB: varnoth %.1f ms (ffmpeg not installed)\n", megabytes, ours * 1e3);
        return;
    }
    Test::FTempFolder folder;
    const auto path = folder.Write("blocks.vag", Test::WriteVagFile(bytes, 44100));
    const std::vector<std::string> arguments = {"-v", "error", "-f",      "vag",       "-i", path.string(),
                                                "-f", "s16le", "-acodec", "pcm_s16le", "-y", "/dev/null"};
    Test::RunTool(*ffmpeg, arguments); // warm the page cache
    const double peer = MedianSeconds(
        5,
        [&]
        {
            const auto start = std::chrono::steady_clock::now();
            Test::RunTool(*ffmpeg, arguments);
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
    std::printf("block decode %.0f MiB: varnoth %.1f ms, ffmpeg adpcm_psx %.1f ms (whole process), ratio "
                "ffmpeg/varnoth %.2f\n",
                megabytes, ours * 1e3, peer * 1e3, peer / ours);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view argument = argv[i];
        constexpr std::string_view option = "--mix_seconds=";
        if (!argument.starts_with(option))
            continue;
        const double seconds = std::strtod(argv[i] + option.size(), nullptr);
        if (!(seconds > 0 && seconds <= 3600))
        {
            std::fprintf(stderr, "mix seconds %s: not between 0 and 3600\n", argv[i] + option.size());
            return 1;
        }
        auto processor = BusyProcessor();
        const double mix = MixFor(*processor, seconds);
        std::printf("mix of %g s (24 voices, reverb, CD input): %.1f ms, real-time factor %.0fx\n", seconds,
                    mix * 1e3, seconds / mix);
        return 0;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintComparisons();
    return 0;
}
