// One display frame of a busy menu: 2,000 console packets (draw-mode changes; flat, Gouraud and textured
// triangles and quads, some semi-transparent; lines and polylines; flat and textured rectangles), blended
// with the game frame before, where the same items stand two pixels away under the same ids and one item
// in ten is new.
//
// (a) BuildScreenDrawList of that frame at the display frame's fraction, then the game screen's choice of
//     the picture (FGameLoopScreen::GetPicture, with the overlays it lays over), the built list being the
//     screen's program picture: against the 1 ms that the picture side may take a display frame
//     ("build_over_limit" and the printed ratio).
// (b) The screen draw pass of that list over video memory into 1,280 x 960 on the headless Mesa context
//     (llvmpipe on a machine without a GPU), and in the same run a draw of a whole 1,280 x 960 texture into
//     the target (AddDrawTexturePass: the copy of one of that size, and the stretch of a 320 x 240 one), as
//     shares of a 240 Hz display frame (4.17 ms). Skipped, with the reason, without a headless context.
// (c) LoadMenuData of a fixture disc with the sizes of a real disc's Menu files, which runs each time the
//     menu opens, as a share of one 60 Hz game frame (16.7 ms), with a catalogue that makes it compare
//     the menu program's SHA-1 with both known builds; beside it the SHA-1 of the menu program alone, its
//     share of the load, and sha1sum on the same bytes (the whole process, the file in the page cache).
// (d) FMenuHost::Step of a test menu whose frame queues 2,000 packets over the 16 draw-list slots and
//     flushes them into the draw list, as a share of the 16.7 ms game frame (the Menu program steps
//     once a game frame).
// (e) The gear shop's frame (menu kind 5): its Tick inside the buy screen from just after the shown gear's
//     move to the screen's pose started, the view stepping the one placed gear, taking its pending texture
//     uploads and lighting the lamps, as a share of the 16.7 ms game frame.

#include "Private/Rendering/RenderResources.h"
#include "Private/Rendering/ScreenDrawPass.h"
#include "Private/Rendering/ScreenPictures.h"
#include "Private/Rendering/VramTexture.h"
#include "Private/Screens/PicturePool.h"
#include "bench/BenchGpuQueue.h"
#include "bench/BenchTiming.h"
#include "core/base/Checksums.h"
#include "core/base/ConsoleMath.h"
#include "core/graphics/ScreenDrawList.h"
#include "core/input/PadQueue.h"
#include "core/kernel/GameProgram.h"
#include "core/menu/GearShopMenu.h"
#include "core/menu/MainMenu.h"
#include "core/menu/MenuData.h"
#include "core/menu/MenuHost.h"
#include "core/state/GameClocks.h"
#include "platform/Gpu/GlDevice.h"
#include "platform/Gpu/RenderCommands.h"
#include "tests/support/Private/Screens/ScreenFixtures.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/graphics/PacketFrameBuilder.h"
#include "tests/support/menu/GearShopFixtures.h"
#include "tests/support/menu/MainMenuHarness.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/state/PartyFixtures.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace Varnoth;
namespace Support = Varnoth::Test;
using FClock = std::chrono::steady_clock;

constexpr std::size_t MenuPackets = 2000;
constexpr double PictureSideLimit = 1e-3;
constexpr double FrameAt240Hz = 1.0 / 240.0;
constexpr double GameFrame = 1.0 / 60.0;
constexpr Gpu::FIntPoint TargetSize{1280, 960};
constexpr Gpu::FIntPoint MenuSize{320, 224};

// The menu's textures: a 4-bit page at (640, 0) and an 8-bit one at (704, 0), their palettes on row 480.
constexpr std::uint16_t FourBitPage = 10 | (0 << 7);
constexpr std::uint16_t EightBitPage = 11 | (1 << 7);
constexpr std::uint16_t FourBitClut = (0 / 16) | (480 << 6);
constexpr std::uint16_t EightBitClut = (16 / 16) | (481 << 6);

// Seconds per display frame, for the lines printed at the end.
struct FTimes
{
    double Build = 0;
    double Pass = 0;
    double Copy = 0;
    double Stretch = 0;
    std::string GpuSkipped;
    double MenuLoad = 0;
    double HostStep = 0;
    double MainMenuStep = 0;
    std::size_t MainMenuPackets = 0;
    double EquipStep = 0;
    std::size_t EquipPackets = 0;
    double GearShopStep = 0;
    std::size_t GearShopPackets = 0;
    std::string MenuLoadLine; // the SHA-1 comparison, written after the load's benchmark
    ~FTimes()
    {
        if (MainMenuStep > 0)
            std::printf("main Menu step in mode 0 (list, panels, money and play time; %zu packets) %.1f us: "
                        "share of 16.7 ms %.4f\n",
                        MainMenuPackets, MainMenuStep * 1e6, MainMenuStep / GameFrame);
        if (EquipStep > 0)
            std::printf(
                "equipment screen's list step (a new candidate previewed, values, bars and comparison; "
                "%zu packets) %.1f us: share of 16.7 ms %.4f\n",
                EquipPackets, EquipStep * 1e6, EquipStep / GameFrame);
        if (GearShopStep > 0)
            std::printf("gear shop's step (the view stepping one placed gear, its uploads and lamps; %zu "
                        "packets) %.1f us: share of 16.7 ms %.4f\n",
                        GearShopPackets, GearShopStep * 1e6, GearShopStep / GameFrame);
        if (HostStep > 0)
            std::printf("menu host step with 2,000 packets %.1f us: share of 16.7 ms %.4f\n", HostStep * 1e6,
                        HostStep / GameFrame);
        if (MenuLoad > 0)
            std::printf("menu data load %.3f ms: share of 16.7 ms %.3f\n%s", MenuLoad * 1e3,
                        MenuLoad / GameFrame, MenuLoadLine.c_str());
        if (Build > 0)
            std::printf("build and picture choice %.1f us a display frame; ratio to the 1 ms limit: %.3f\n",
                        Build * 1e6, Build / PictureSideLimit);
        if (!GpuSkipped.empty())
            std::printf("screen draw pass skipped: %s\n", GpuSkipped.c_str());
        else if (Pass > 0 && Copy > 0 && Stretch > 0)
            std::printf("screen draw pass at 1280 x 960 %.3f ms: share of 4.17 ms %.3f\n"
                        "copy of 1280 x 960 %.3f ms: share of 4.17 ms %.3f\n"
                        "stretch of 320 x 240 to 1280 x 960 %.3f ms: share of 4.17 ms %.3f\n"
                        "ratio pass/copy: %.2f, pass/stretch: %.2f\n",
                        Pass * 1e3, Pass / FrameAt240Hz, Copy * 1e3, Copy / FrameAt240Hz, Stretch * 1e3,
                        Stretch / FrameAt240Hz, Pass / Copy, Pass / Stretch);
    }
} Times;

Support::FPacketColour RandomColour(std::mt19937& random)
{
    return {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
            static_cast<std::uint8_t>(random())};
}

// The menu's packets of one game frame, every item `shift` pixels across; item ids are 1, 2, ... and those
// of the items new in the current frame (one in ten) are left out when `previous`. Sized as a menu's:
// glyphs of 8-12 x 10-12, icons of 16 x 16, gauges and bars of 16-48 x 4-8, a few window panels.
std::vector<FGpuPacket> MenuFramePackets(std::int16_t shift, bool previous)
{
    std::mt19937 random(11);
    std::vector<FGpuPacket> packets;
    packets.reserve(MenuPackets);
    for (std::size_t i = 0; packets.size() < MenuPackets; ++i)
    {
        const auto x = static_cast<std::int16_t>(random() % 272 + shift);
        const auto y = static_cast<std::int16_t>(random() % 200);
        const auto glyphWidth = static_cast<std::int16_t>(random() % 5 + 8);
        const auto glyphHeight = static_cast<std::int16_t>(random() % 3 + 10);
        const auto barWidth = static_cast<std::int16_t>(random() % 33 + 16);
        const auto barHeight = static_cast<std::int16_t>(random() % 5 + 4);
        const auto u = static_cast<std::uint8_t>(random() % 200);
        const auto v = static_cast<std::uint8_t>(random() % 200);
        const Support::FPacketColour colour = RandomColour(random);
        const auto id = static_cast<std::uint32_t>(i + 1);
        const std::uint32_t itemId = previous && i % 10 == 9 ? 0 : id;
        const auto at = [&](std::int16_t dx, std::int16_t dy, std::uint8_t du = 0, std::uint8_t dv = 0)
        {
            return Support::PacketVertex(static_cast<std::int16_t>(x + dx), static_cast<std::int16_t>(y + dy),
                                         static_cast<std::uint8_t>(u + du), static_cast<std::uint8_t>(v + dv),
                                         colour);
        };
        const auto quad = [&](std::uint8_t code, std::int16_t w, std::int16_t h)
        {
            const auto wu = static_cast<std::uint8_t>(w);
            const auto hv = static_cast<std::uint8_t>(h);
            return Support::MakePolygonPacket(
                code, {at(0, 0), at(w, 0, wu), at(0, h, 0, hv), at(w, h, wu, hv)}, itemId);
        };
        switch (i % 10)
        {
        case 0: // a draw-mode change: the page and the semi-transparency mode of what follows
            packets.push_back(Support::MakeDrawModePacket(
                static_cast<std::uint32_t>((i / 10) % 2 ? FourBitPage : EightBitPage) |
                static_cast<std::uint32_t>(((i / 10) % 4) << 5)));
            break;
        case 1: // a flat triangle, a cursor's arrow
            packets.push_back(
                Support::MakePolygonPacket(0x20, {at(0, 0), at(glyphWidth, 6), at(0, 12)}, itemId));
            break;
        case 2: // a Gouraud quad: a window's panel one time in ten, else a gauge
        {
            FGpuPacket panel = i % 100 == 2 ? quad(0x38, 128, 64) : quad(0x38, barWidth, barHeight);
            panel.Vertices[3].Red = 20;
            packets.push_back(panel);
            break;
        }
        case 3: // a glyph
        case 4:
            packets.push_back(
                Support::WithTexture(quad(0x2C, glyphWidth, glyphHeight), FourBitPage, FourBitClut));
            break;
        case 5: // a semi-transparent glyph, a shadow
            packets.push_back(Support::WithTexture(quad(0x2E, glyphWidth, glyphHeight),
                                                   static_cast<std::uint16_t>(EightBitPage | (1 << 5)),
                                                   EightBitClut));
            break;
        case 6: // a textured Gouraud triangle
            packets.push_back(Support::WithTexture(
                Support::MakePolygonPacket(0x34, {at(0, 0), at(16, 0, 16), at(0, 16, 0, 16)}, itemId),
                FourBitPage, FourBitClut));
            break;
        case 7: // a line and a polyline, the frames' edges
            if (i % 20 == 7)
                packets.push_back(
                    Support::MakeLinePacket(x, y, static_cast<std::int16_t>(x + barWidth), y, colour));
            else
                packets.push_back(
                    Support::MakePolylinePacket({at(0, 0), at(barWidth, 0), at(barWidth, 12), at(0, 12)}, 4));
            packets.back().InterpolationId = itemId;
            break;
        case 8: // a flat rectangle, a bar
            packets.push_back(Support::MakeRectanglePacket(0x62, x, y, barWidth, barHeight, 0, 0, colour));
            packets.back().InterpolationId = itemId;
            break;
        default: // a textured rectangle, an icon
            packets.push_back(Support::WithTexture(
                Support::MakeRectanglePacket(0x64, x, y, 16, 16, u, v, colour), 0, FourBitClut));
            packets.back().InterpolationId = itemId;
            break;
        }
    }
    return packets;
}

struct FMenuFrames
{
    FPacketFrame Previous;
    FPacketFrame Current;
};
const FMenuFrames& MenuFrames()
{
    static const FMenuFrames frames = []
    {
        FMenuFrames made;
        made.Previous.Packets = MenuFramePackets(0, true);
        made.Current.Packets = MenuFramePackets(2, false);
        return made;
    }();
    return frames;
}

// The menu's video memory: noise in both pages, palettes of colours that are not 0.
FVram MenuVram()
{
    std::mt19937 random(5);
    FVram vram;
    const auto upload = [&](std::uint16_t x, std::uint16_t y, std::int16_t width, std::int16_t height)
    {
        FVramImage image;
        image.X = x;
        image.Y = y;
        image.Width = width;
        image.Height = height;
        image.Units.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (std::uint16_t& unit : image.Units)
            unit = static_cast<std::uint16_t>(random() | 1);
        vram.Upload(image);
    };
    upload(640, 0, 64, 256);
    upload(704, 0, 128, 256);
    upload(0, 480, 16, 1);
    upload(16, 481, 256, 1);
    return vram;
}

// (a): per display frame, the list built at that frame's fraction into a pooled list held by a pooled
// picture, which the screen then chooses with its overlays. The menu's picture builder is not written
// yet; its list picture stands in as the screen's fallback, which the screen chooses for a program without
// a picture builder of its own (a fake program under the battle's code here: the runner starts the Menu
// program only from another program).
void BM_MenuFrameBuildAndPictureChoice(benchmark::State& state)
{
    const FMenuFrames& frames = MenuFrames();
    Support::FScreenRig rig;
    rig.GiveConsole();
    rig.StartFakeProgram(BattleProgramCode);
    FGameLoopScreen& screen = *rig.Screen;
    FScreenDrawListBuilder builder;
    TPicturePool<std::vector<FScreenPrimitive>> lists;
    TPicturePool<FScreenListPicture> pictures;
    const float fractions[4] = {0.25f, 0.5f, 0.75f, 1.0f}; // a 60 Hz game frame's four 240 Hz display frames
    std::size_t frame = 0;
    const auto started = FClock::now();
    for (auto _ : state)
    {
        const float fraction = fractions[frame++ % 4];
        std::shared_ptr<std::vector<FScreenPrimitive>> list = lists.Take();
        BuildScreenDrawList(builder, frames.Current, &frames.Previous, fraction, *list);
        std::shared_ptr<FScreenListPicture> picture = pictures.Take();
        picture->Size = MenuSize;
        picture->List = std::move(list);
        picture->Fraction = 1.0f;
        screen.FallbackPicture = std::move(picture);
        std::shared_ptr<IScreenPicture> top = screen.GetPicture();
        benchmark::DoNotOptimize(top.get());
    }
    const double seconds = std::chrono::duration<double>(FClock::now() - started).count();
    Times.Build = seconds / static_cast<double>(state.iterations());
    screen.LastPicture.reset();
    std::vector<FScreenPrimitive> built;
    BuildScreenDrawList(builder, frames.Current, &frames.Previous, 0.5f, built);
    state.counters["primitives"] = static_cast<double>(built.size());
    state.counters["build_over_limit"] = Times.Build / PictureSideLimit;
}
BENCHMARK(BM_MenuFrameBuildAndPictureChoice)->Unit(benchmark::kMicrosecond);

// One render side for the GPU benchmarks: commands run at once on this thread, where the context is.
Gpu::FRenderCommandQueue* Queue()
{
    static std::unique_ptr<Gpu::FRenderCommandQueue> queue = []
    {
        TResult<std::unique_ptr<Gpu::FRenderCommandQueue>> made = Bench::StartBenchRenderQueue();
        if (!made)
        {
            Times.GpuSkipped = "no headless OpenGL context: " + made.Error().What();
            return std::unique_ptr<Gpu::FRenderCommandQueue>();
        }
        return std::move(*made);
    }();
    return queue.get();
}

Gpu::FGpuTextureRef MakeTarget(Gpu::FRenderCommandQueue& queue, const char* name, Gpu::FIntPoint size)
{
    Gpu::FGpuTextureRef texture;
    queue.Enqueue("MakeTarget",
                  [&](Gpu::FRhiCommandList& list)
                  {
                      Gpu::FGpuTextureDesc desc = MakeTextureDesc(name, size, Gpu::EPixelFormat::R8G8B8A8);
                      desc.Flags = Gpu::TextureRenderTargetable | Gpu::TextureShaderResource;
                      TResult<Gpu::FGpuTextureRef> made = list.Device().CreateTexture(desc);
                      if (made)
                          texture = *made;
                  });
    queue.Flush();
    return texture;
}

// Seconds of one graph of the passes `add` gives, executed and finished on the GPU; none on a fault.
template <class Add> double TimeGraph(Gpu::FRenderCommandQueue& queue, Add&& add, bool& failed)
{
    glFinish();
    const auto t0 = FClock::now();
    queue.Enqueue("MenuFrameGraph",
                  [&](Gpu::FRhiCommandList& list)
                  {
                      Gpu::FRenderGraphBuilder graph(list);
                      add(graph);
                      if (FOptionalError error = graph.Execute())
                      {
                          std::fprintf(stderr, "graph failed: %s\n", error->What().c_str());
                          failed = true;
                      }
                  });
    queue.Flush();
    glFinish();
    return std::chrono::duration<double>(FClock::now() - t0).count();
}

// (b): range 0 the screen draw pass, 1 the copy of a 1,280 x 960 texture, 2 the stretch of a 320 x 240 one.
void BM_MenuFrameOnGpu(benchmark::State& state)
{
    Gpu::FRenderCommandQueue* queue = Queue();
    if (!queue)
    {
        state.SkipWithError(Times.GpuSkipped.c_str());
        return;
    }
    const FMenuFrames& frames = MenuFrames();
    FScreenDrawListBuilder builder;
    std::vector<FScreenPrimitive> list;
    BuildScreenDrawList(builder, frames.Current, &frames.Previous, 0.5f, list);
    const FVram vram = MenuVram();
    std::shared_ptr<FVramTexture> vramTexture = MakeVramTexture(*queue);
    FollowVram(*vramTexture, vram);
    const Gpu::FGpuTextureRef target = MakeTarget(*queue, "MenuFrameTarget", TargetSize);
    const Gpu::FGpuTextureRef large = MakeTarget(*queue, "MenuFrameCopySource", TargetSize);
    const Gpu::FGpuTextureRef small = MakeTarget(*queue, "MenuFrameStretchSource", {320, 240});
    if (!target || !large || !small)
    {
        state.SkipWithError("the targets could not be made");
        return;
    }
    const FPictureTarget where{{{0, 0}, TargetSize}};
    const Gpu::FIntRect menuRect = where.FitCentred(MenuSize);
    FScreenDrawRange range;
    range.Primitives = &list;

    const auto add = [&](Gpu::FRenderGraphBuilder& graph)
    {
        Gpu::FRdgTexture* output = graph.RegisterExternalTexture(target);
        switch (state.range(0))
        {
        case 0:
            AddScreenDrawPass(graph, {nullptr, vramTexture.get()}, range, output, menuRect, MenuSize);
            break;
        case 1:
            Gpu::AddDrawTexturePass(graph, graph.RegisterExternalTexture(large), {{0, 0}, TargetSize}, output,
                                    {{0, 0}, TargetSize});
            break;
        default:
            Gpu::AddDrawTexturePass(graph, graph.RegisterExternalTexture(small), {{0, 0}, {320, 240}}, output,
                                    {{0, 0}, TargetSize});
            break;
        }
    };
    bool failed = false;
    TimeGraph(*queue, add, failed); // the first run makes the programs and buffers
    double total = 0;
    for (auto _ : state)
    {
        const double seconds = TimeGraph(*queue, add, failed);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (failed)
    {
        state.SkipWithError("a graph failed");
        return;
    }
    const double seconds = total / static_cast<double>(state.iterations());
    (state.range(0) == 0 ? Times.Pass : state.range(0) == 1 ? Times.Copy : Times.Stretch) = seconds;
    state.counters["ms"] = seconds * 1e3;
    state.counters["share_of_240hz_frame"] = seconds / FrameAt240Hz;
    if (state.range(0) == 0)
    {
        // What the pass draws: its vertices and the draw calls they make.
        FScreenDrawRangeView view;
        view.Primitives = list;
        const FScreenDrawExtent extent =
            ComputeScreenDrawExtent(menuRect.Min.X, menuRect.Min.Y, menuRect.Max.X, menuRect.Max.Y,
                                    MenuSize.X, MenuSize.Y, TargetSize.X, TargetSize.Y, 0);
        FScreenDrawExpansion expansion;
        if (!ExpandScreenDrawRange(view, extent, VramTextureOf, expansion))
        {
            state.counters["vertices"] = static_cast<double>(expansion.Vertices.size());
            state.counters["draw_calls"] = static_cast<double>(expansion.Batches.size());
        }
        state.counters["primitives"] = static_cast<double>(list.size());
    }
}
BENCHMARK(BM_MenuFrameOnGpu)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("pass_copy_stretch")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// (c) The menu data loaded from the full-size fixture disc, as the Menu program does when it starts.
void BM_MenuDataLoad(benchmark::State& state)
{
    const Support::FMenuDataFixture fixture(Support::EMenuFixtureSize::Full);
    TResult<Support::FOpenedGameDisc> opened = fixture.Open();
    if (!opened)
    {
        state.SkipWithError(("the fixture disc does not open: " + opened.Error().What()).c_str());
        return;
    }
    // The first build's digest is one that no program has, the second the fixture's: both are taken.
    FMenuCatalogue catalogue = fixture.CatalogueOfProgram(false);
    catalogue.MenuProgramDigestA = std::string(40, '0');
    for (auto _ : state)
    {
        TResult<FMenuData> data = LoadMenuData(opened->Disc, opened->Index, opened->Executable, catalogue);
        if (!data || !data->IsKnownMenuProgram)
        {
            state.SkipWithError(data ? "the fixture's menu program is not recognised"
                                     : data.Error().What().c_str());
            return;
        }
        benchmark::DoNotOptimize(data->Images.data());
    }
    const double load =
        Bench::MedianSeconds(9,
                             [&]
                             {
                                 const auto t0 = FClock::now();
                                 benchmark::DoNotOptimize(LoadMenuData(opened->Disc, opened->Index,
                                                                       opened->Executable, catalogue));
                                 return std::chrono::duration<double>(FClock::now() - t0).count();
                             });
    Times.MenuLoad = load;
    state.counters["share_of_game_frame"] = load / GameFrame;

    // The SHA-1 alone over the program's bytes, and sha1sum over the same bytes.
    const FBytes& program = *fixture.MenuProgram;
    const double sha =
        Bench::MedianSeconds(25,
                             [&]
                             {
                                 const auto t0 = FClock::now();
                                 benchmark::DoNotOptimize(ComputeSha1(program));
                                 return std::chrono::duration<double>(FClock::now() - t0).count();
                             });
    char line[256];
    std::snprintf(
        line, sizeof(line),
        "SHA-1 of the menu program (%zu KiB, taken once a load for both builds) %.3f ms: share of the load "
        "%.3f\n",
        program.size() / 1024, sha * 1e3, sha / load);
    Times.MenuLoadLine = line;
    const auto tool = Test::FindTool("sha1sum");
    if (!tool)
    {
        Times.MenuLoadLine += "sha1sum not installed: no ratio\n";
        return;
    }
    Test::FTempFolder folder;
    const auto path = folder.Write("menu-program.bin", program);
    Test::RunTool(*tool, {path.string()}); // warm the page cache
    const double peer =
        Bench::MedianSeconds(9,
                             [&]
                             {
                                 const auto t0 = FClock::now();
                                 Test::RunTool(*tool, {path.string()});
                                 return std::chrono::duration<double>(FClock::now() - t0).count();
                             });
    std::snprintf(line, sizeof(line),
                  "sha1sum on the same bytes %.3f ms (whole process), ratio sha1sum/varnoth %.2f\n",
                  peer * 1e3, peer / sha);
    Times.MenuLoadLine += line;
}
BENCHMARK(BM_MenuDataLoad)->Unit(benchmark::kMillisecond);

// (d) A menu whose every frame queues the packets of a busy screen over the sixteen slots.
class FBusyMenu final : public FMenuBase
{
  public:
    using FMenuBase::FMenuBase;
    std::vector<FGpuPacket> Frame;

    FMenuTask Start() override { return Run(); }
    void Tick() override
    {
        for (std::size_t i = 0; i < Frame.size(); ++i)
            AppendPrimitive(i % MenuDrawSlotCount, Frame[i]);
        DrawList.Packets.clear();
        FlushDrawLists();
        ++DrawList.FrameNumber;
    }

  private:
    FMenuTask Run()
    {
        for (;;)
            co_await AwaitMenuFrame(*this);
    }
};

void BM_MenuHostStep(benchmark::State& state)
{
    FPadQueue pads;
    pads.Port1.Connected = 1;
    FMenuServices services;
    services.PadQueue = &pads;
    FMenuKindTable kinds;
    const FMenuFrames& frames = MenuFrames();
    kinds.Main = [&](const FMenuServices& s, const FMenuRequest& r)
    {
        auto menu = std::make_unique<FBusyMenu>(s, r);
        menu->Frame = frames.Current.Packets;
        for (FGpuPacket& packet : menu->Frame)
            packet.Code = packet.Code == 0 ? std::uint8_t{0x2C} : packet.Code;
        return menu;
    };
    FMenuHost host(services, FMenuRequest{}, kinds);
    const auto started = FClock::now();
    for (auto _ : state)
    {
        TResult<bool> running = host.Step();
        if (!running || !*running)
        {
            state.SkipWithError("the busy menu stopped");
            return;
        }
        benchmark::DoNotOptimize(host.GetDrawList().Packets.data());
    }
    Times.HostStep = std::chrono::duration<double>(FClock::now() - started).count() /
                     static_cast<double>(state.iterations());
    state.counters["packets"] = static_cast<double>(host.GetDrawList().Packets.size());
    state.counters["share_of_game_frame"] = Times.HostStep / GameFrame;
}
BENCHMARK(BM_MenuHostStep)->Unit(benchmark::kMicrosecond);

// The main Menu in mode 0 over the fixture's menu data and the bench's party, once its opening has put up
// the command list, the three panels, the money and the play time: one host step a game frame, no input.
void BM_MainMenuStep(benchmark::State& state)
{
    Test::FMenuHarness harness;
    if (!Test::FMenuHarness::SharedMenuData())
    {
        state.SkipWithError("the fixture's menu data did not load");
        return;
    }
    harness.Open(FMenuRequest{});
    for (int frame = 0; frame < 120; ++frame)
        harness.StepFrame();
    const auto& menu = dynamic_cast<const FMainMenu&>(harness.Host().GetMenu());
    if (!menu.IsLayerShown(0) || !menu.IsLayerShown(5) || !menu.IsLayerShown(6))
    {
        state.SkipWithError("the main Menu's opening did not put up the panels, the money and the play time");
        return;
    }
    FMenuHost& host = harness.Host();
    const auto started = FClock::now();
    for (auto _ : state)
    {
        TResult<bool> running = host.Step();
        if (!running || !*running)
        {
            state.SkipWithError("the main Menu stopped");
            return;
        }
        benchmark::DoNotOptimize(host.GetDrawList().Packets.data());
    }
    Times.MainMenuStep = std::chrono::duration<double>(FClock::now() - started).count() /
                         static_cast<double>(state.iterations());
    Times.MainMenuPackets = host.GetDrawList().Packets.size();
    state.counters["packets"] = static_cast<double>(Times.MainMenuPackets);
    state.counters["share_of_game_frame"] = Times.MainMenuStep / GameFrame;
}
BENCHMARK(BM_MainMenuStep)->Unit(benchmark::kMicrosecond);

// The equipment screen's busiest frame: its weapon list open over 100 weapons that the member may all
// equip, the cursor moving every frame, so each step previews a new candidate in the member's record,
// recomputes the seven values and draws the description, the bars and their comparison.
FMenuTask EquipScreenFlow(Test::FTestMainMenu& menu)
{
    menu.DrawingOn = true;
    menu.SoundOn = true;
    menu.SetUpPartySlots();
    co_await menu.StartEquip(0, 0, false);
}

void BM_EquipScreenStep(benchmark::State& state)
{
    Test::FMenuHarness harness;
    if (!Test::FMenuHarness::SharedMenuData())
    {
        state.SkipWithError("the fixture's menu data did not load");
        return;
    }
    for (std::size_t entry = 0; entry < 100; ++entry)
        Test::SetStateItem(harness.Record.State, 1, entry, static_cast<std::uint8_t>(1 + entry % 49), 5);
    Test::FTestMainMenu& menu = Test::OpenTestMainMenu(harness, EquipScreenFlow);
    FBytes weapons(256 * EquipmentRecordBytes, 0);
    for (std::size_t n = 0; n < 256; ++n)
    {
        // Anyone may equip it; its values differ from its neighbours', so each move changes the bars.
        weapons[n * EquipmentRecordBytes] = weapons[n * EquipmentRecordBytes + 1] = 0xFF;
        weapons[n * EquipmentRecordBytes + 8] = static_cast<std::uint8_t>(3 * n);
        weapons[n * EquipmentRecordBytes + 10] = static_cast<std::uint8_t>(n);
        weapons[n * EquipmentRecordBytes + 12] = static_cast<std::uint8_t>(2 * n);
    }
    menu.Equipment = MakeEquipmentTables(weapons, FBytes(256 * EquipmentRecordBytes, 0));
    // Circle opens the first slot's list once the screen is up.
    harness.Pad.Hold(40, 1, 0x0020);
    for (int frame = 0; frame < 60; ++frame)
        harness.StepFrame();
    if (!menu.IsLayerShown(76) || menu.EquipScreen.CandidateCount < 2)
    {
        state.SkipWithError("the equipment screen's list did not open with its candidates");
        return;
    }
    FMenuHost& host = harness.Host();
    bool down = true;
    // Down and Up on alternate frames: each a new press, each a new candidate.
    const auto step = [&]
    {
        FPadSample sample;
        sample.Buttons =
            Test::SampleButtonsForGameWord(down ? 0x4000 : 0x1000, harness.Pads.FaceButtonsSwapped != 0);
        down = !down;
        // The console context's frame, as the harness steps it: the play-time count, the clock, the sample.
        harness.Record.TickCounter = Add32(harness.Record.TickCounter, 1);
        AdvancePlayTime(harness.PlayTime);
        harness.Pads.Push(sample, static_cast<std::uint32_t>(harness.Record.TickCounter), FPadSample{});
        TResult<bool> running = host.Step();
        return running && *running;
    };
    // A press takes two frames to reach the list; after a few the candidates change every frame.
    for (int frame = 0; frame < 4; ++frame)
        step();
    if (!menu.IsLayerShown(ValueBarCompareLayer))
    {
        state.SkipWithError("the equipment screen's bars drew no comparison");
        return;
    }
    const auto started = FClock::now();
    for (auto _ : state)
    {
        if (!step())
        {
            state.SkipWithError("the equipment screen stopped");
            return;
        }
        benchmark::DoNotOptimize(host.GetDrawList().Packets.data());
    }
    Times.EquipStep = std::chrono::duration<double>(FClock::now() - started).count() /
                      static_cast<double>(state.iterations());
    Times.EquipPackets = host.GetDrawList().Packets.size();
    state.counters["packets"] = static_cast<double>(Times.EquipPackets);
    state.counters["share_of_game_frame"] = Times.EquipStep / GameFrame;
}
BENCHMARK(BM_EquipScreenStep)->Unit(benchmark::kMicrosecond);

// (e) The gear shop over the bench's party and disc, gear 0 shown, two parts of each type in stock: Circle on
// Buy and on its first entry starts the gear's move to the buy screen's pose; from the frame after, one
// host step a game frame, no input. Each step runs the shop's Tick: the model step of the placed gear, its
// pending uploads, the move while it lasts, the lamps and the windows.
void BM_GearShopStep(benchmark::State& state)
{
    Test::FGearShopBench bench;
    const std::array<std::uint8_t, 2> stock{1, 2};
    for (std::uint8_t type = 0; type < GearPartType::Count; ++type)
    {
        bench.SetStock(0, type, stock);
        bench.SetPart(type, {1, 100});
        bench.SetPart(type, {2, 200});
    }
    bench.SetMoney(5000);
    bench.Open(0);
    bench.Steps(40);
    bench.Press(Test::GearShopPad::Circle, 8);
    bench.Press(Test::GearShopPad::Circle, 1);
    const FGearShopMenu& menu = bench.Menu();
    const FGearModels* models = menu.GearView.Models.get();
    if (menu.ViewOn == 0 || models == nullptr || models->Slot(GearShopSlot) == nullptr)
    {
        state.SkipWithError("the gear shop's view shows no placed gear");
        return;
    }
    FMenuHost& host = bench.Harness.Host();
    const auto started = FClock::now();
    for (auto _ : state)
    {
        TResult<bool> running = host.Step();
        if (!running || !*running)
        {
            state.SkipWithError("the gear shop stopped");
            return;
        }
        benchmark::DoNotOptimize(host.GetDrawList().Packets.data());
    }
    Times.GearShopStep = std::chrono::duration<double>(FClock::now() - started).count() /
                         static_cast<double>(state.iterations());
    Times.GearShopPackets = host.GetDrawList().Packets.size();
    state.counters["packets"] = static_cast<double>(Times.GearShopPackets);
    state.counters["moving"] = menu.MoveFlags != 0 ? 1 : 0;
    state.counters["share_of_game_frame"] = Times.GearShopStep / GameFrame;
}
BENCHMARK(BM_GearShopStep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
