// Message text at the pace of the game's frames: every message of a 2,000-message table decoded to its
// text form and measured (its length and the window it needs), and a line of 120 glyphs drawn into a
// picture in fixed mode and in proportional mode. The counter frame_share gives each as a share of one
// 16.7 ms frame of the console's 60 Hz: what a window or a menu spends of its frame on text.

#include "core/text/MesFont.h"
#include "core/text/MessageCodec.h"
#include "core/text/MessageTable.h"
#include "tests/support/text/FontFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>

namespace
{

using namespace Varnoth;

constexpr double FrameSeconds = 1.0 / 60;
constexpr int TableMessages = 2000;
constexpr int GlyphsPerLine = 120;

// Dialogue-like messages: words, lines, pages, waits, names and numbers.
const FBytes& Table()
{
    static const FBytes table = []
    {
        std::mt19937 random(2000);
        const char* words[] = {"the",  "gear", "Calderune", "is",  "waiting", "at",    "port", "North", "we",
                               "must", "go",   "now!",      "Are", "you",     "sure?", "42",   "ready"};
        std::vector<FEncodedMessage> messages;
        for (int i = 0; i < TableMessages; ++i)
        {
            std::string text;
            const int count = 2 + static_cast<int>(random() % 4);
            for (int w = 0; w < count; ++w)
            {
                if (w > 0)
                    text += random() % 5 == 0 ? "\n" : " ";
                text += words[random() % std::size(words)];
            }
            if (random() % 4 == 0)
                text += "{wait 1E}";
            if (random() % 6 == 0)
                text += "{page}{name 01}";
            messages.push_back(*EncodeMessageWithSize(text));
        }
        return *MakeMessageTable(messages);
    }();
    return table;
}

void SetFrameShare(benchmark::State& state, double seconds)
{
    const double perIteration =
        state.iterations() > 0 ? seconds / static_cast<double>(state.iterations()) : 0;
    state.counters["frame_share"] = perIteration / FrameSeconds;
}

void DecodeAndMeasureTable(benchmark::State& state)
{
    const TResult<FMessageTable> table = FMessageTable::Parse(Table());
    if (!table || table->Count() != TableMessages)
    {
        state.SkipWithError("the benchmark's table did not build");
        return;
    }
    const FGlyphCharacterMap& map = GetGlyphCharacterMap();
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        std::size_t characters = 0;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(table->Count()); ++i)
        {
            const FByteSpan message = table->GetMessage(i);
            const std::size_t length = MeasureEncodedText(message);
            const std::string text = DecodeMessageTextWith(message.first(length), map);
            const FMessageWindowNeed need = MeasureMessageWindow(message);
            characters += text.size() + need.Lines + need.Widest;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(characters);
    }
    state.SetItemsProcessed(state.iterations() * TableMessages);
    state.counters["table_bytes"] = static_cast<double>(Table().size());
    SetFrameShare(state, seconds);
}
BENCHMARK(DecodeAndMeasureTable)->Unit(benchmark::kMicrosecond);

const FMesFont& Font(bool proportional)
{
    static const auto make = [](bool withTables)
    {
        const Test::FFontFileLayout layout;
        const Test::FProportionalTables tables = Test::MakeTestProportionalTables(layout.FirstCode, 5);
        TResult<FMesFont> font = Test::MakeTestFont(layout, withTables ? &tables : nullptr);
        return std::make_unique<FMesFont>(std::move(*font));
    };
    static const std::unique_ptr<FMesFont> fixed = make(false);
    static const std::unique_ptr<FMesFont> varying = make(true);
    return proportional ? *varying : *fixed;
}

void DrawLine(benchmark::State& state, bool proportional)
{
    const FMesFont& font = Font(proportional);
    if (font.IsProportional() != proportional)
    {
        state.SkipWithError("the benchmark's font is in the wrong mode");
        return;
    }
    // One line of text, 13 rows of 512 units (2,048 pixels).
    constexpr std::uint32_t rowUnits = 512;
    std::vector<std::uint16_t> picture(rowUnits * 13);
    std::vector<std::uint16_t> codes;
    for (int i = 0; i < GlyphsPerLine; ++i)
        codes.push_back(FGlyphCode::OneByte(static_cast<std::uint8_t>(16 + (i * 37) % 200)).FontValue());
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        std::int32_t x = 0;
        for (const std::uint16_t code : codes)
        {
            DrawGlyphToVram(&font, code, picture, rowUnits, x, 0, 0);
            // Fixed glyphs advance 2 or 3 units, proportional ones their width in pixels.
            x += font.GlyphWidthClass(code);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * GlyphsPerLine);
    SetFrameShare(state, seconds);
}

void DrawFixedGlyphs(benchmark::State& state)
{
    DrawLine(state, false);
}
BENCHMARK(DrawFixedGlyphs)->Unit(benchmark::kMicrosecond);

void DrawProportionalGlyphs(benchmark::State& state)
{
    DrawLine(state, true);
}
BENCHMARK(DrawProportionalGlyphs)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
