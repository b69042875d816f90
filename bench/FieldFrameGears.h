#pragma once

// The field frame benchmark's stage of the gear models' drawing; included once, by bench_field_frame.cpp.
//
// FFieldDrawing::DrawFrame on the smallest map of the test support, run until its entry is over, with four
// of the field's gears in its gear models: 300 primitives each (ten pieces of 30 triangles, every other one
// facing away), each with its cloth and its ground quad, standing 2,000 to 2,600 units in front of the
// camera, shown and visible (the gear models' own frame step fills their drawing records once). Each frame
// the model pass rebuilds the frame's gear model list into the storage it kept from the frame before; the
// counters are DrawFrame's median as a share of the 16.7 ms game frame and the list's visible primitives,
// and the comparison line prints the model pass alone (BuildGearDrawList on the same frame) beside it.

#include "bench/BenchTiming.h"
#include "core/field/FieldSession.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/FieldGearModels.h"
#include "core/fielddraw/FieldPasses.h"
#include "core/fielddraw/ModelDrawList.h"
#include "tests/support/field/SessionFixtures.h"
#include "tests/support/gear/GearModelsFixtures.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Bench
{

namespace GearDrawingStage
{

inline constexpr double GameFrameMs = 1000.0 / 59.94;
inline constexpr int Gears = 4;
inline constexpr int PiecesPerGear = 10;
inline constexpr int TrianglesPerPiece = 30;

// The placed test gear with ten pieces of 30 flat triangles each, a strip 6 units a step, the pieces one
// above the other.
inline Test::FGearModelPackSpec ThreeHundredPrimitiveGear(std::uint32_t seed)
{
    Test::FGearModelPackSpec spec = Test::MakeTestPlacedGearSpec(seed, PiecesPerGear);
    for (std::size_t p = 0; p < spec.Model.Parts.size(); ++p)
    {
        Test::FMdlPartSpec& part = spec.Model.Parts[p];
        part.Vertices.clear();
        for (int k = 0; k < TrianglesPerPiece + 2; ++k)
            part.Vertices.push_back({static_cast<std::int16_t>(6 * k - 96),
                                     static_cast<std::int16_t>(6 * (k % 2) + 10 * static_cast<int>(p) - 50),
                                     0});
        Test::FMdlGroupSpec group;
        group.Kind = 0;
        for (int k = 0; k < TrianglesPerPiece; ++k)
            group.Primitives.push_back(
                {{static_cast<std::uint16_t>(k), static_cast<std::uint16_t>(k + 1),
                  static_cast<std::uint16_t>(k + 2), 0},
                 {static_cast<std::uint8_t>(60 + 4 * k), 120, static_cast<std::uint8_t>(200 - 5 * k), 0x20}});
        part.Groups = {group};
    }
    return spec;
}

template <class F> double MilliSeconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The smallest map's session drawn until it runs, then given the four gears.
class FGearField
{
  public:
    FGearField()
        : Field(Test::MakeSmallestMapArchive(), Test::SmallestMapNumber),
          Frame(std::make_unique<FFieldFrameBuffer>())
    {
        if (const FOptionalError entered = Field.Enter())
        {
            Setup = "the map's entry: " + std::string(entered.ErrorText());
            return;
        }
        Drawing =
            std::make_unique<FFieldDrawing>(FFieldDrawingTables{}, &Field.Disc->Disc, &Field.Disc->Index);
        if (const FOptionalError built = BuildFieldScenery(*Drawing, Field.Session()))
        {
            Setup = std::string(built.ErrorText());
            return;
        }
        for (int frame = 0; frame < 100 && Field.Session().Phase != EFieldPhase::Running && !Setup; ++frame)
            Setup = Draw();
        if (!Setup && Field.Session().Phase != EFieldPhase::Running)
            Setup = "the smallest map's entry does not end";
        if (!Setup)
            PlaceGears();
        // The frame with the gears' textures written, then the frames that are timed.
        if (!Setup)
            Setup = Draw();
        // Each gear's ground quad and its pieces' primitives.
        const std::size_t listed = Frame->GearModels.Primitives.size();
        if (!Setup && listed != std::size_t{Gears} * (1 + PiecesPerGear * TrianglesPerPiece))
            Setup = "the gears list " + std::to_string(listed) + " primitives";
        if (!Setup && Frame->Continuous == 0)
            Setup = "the drawn frames do not continue each other";
    }

    const std::optional<std::string>& SetupError() const { return Setup; }

    std::optional<std::string> Draw()
    {
        const std::int32_t blanks = std::clamp(Field.Session().FrameLengthInVblanks(), 1, 16);
        const std::vector<FPadSample> samples(static_cast<std::size_t>(blanks), Test::PadSampleHolding(0));
        Field.ForgetCalls();
        if (const FOptionalError error = Drawing->DrawFrame(Field.Session(), samples, 0, *Frame, nullptr))
            return std::string(error.ErrorText());
        return std::nullopt;
    }

    std::optional<std::string> Pass()
    {
        if (const FOptionalError error =
                BuildGearDrawList(*Drawing, Field.Session(), false, Drawing->View, *Frame))
            return std::string(error.ErrorText());
        return std::nullopt;
    }

    std::size_t VisiblePrimitives() const
    {
        std::size_t visible = 0;
        for (const FModelPrimitiveEntry& primitive : Frame->GearModels.Primitives)
            visible += primitive.Visible;
        return visible;
    }
    std::size_t ClothTriangles() const { return Frame->GearModels.ClothTriangles.size(); }

  private:
    // Four gears side by side in front of the camera, each its root placed where the view puts it at
    // (x, 0, depth) in view space.
    void PlaceGears()
    {
        auto owned = std::make_unique<FFieldGearModels>();
        FGearModels& models = owned->Models();
        Test::PrepareTestGearModels(models, Arctangent);
        FFloatTransform toWorld;
        if (!FFloatTransform::Invert(ToFloatMatrix(Drawing->View.DerivedViews[0]), toWorld))
        {
            Setup = "the camera's view does not invert";
            return;
        }
        for (int g = 0; g < Gears; ++g)
        {
            TResult<FGearModel> files = Test::MakeTestGearFiles(
                ThreeHundredPrimitiveGear(static_cast<std::uint32_t>(g + 1)),
                Test::MakeTestPlacedGearMotionSpec(static_cast<std::uint32_t>(g + 1)));
            if (!files)
            {
                Setup = "gear " + std::to_string(g) + ": " + std::string(files.ErrorText());
                return;
            }
            const FFloatVector at =
                FFloatTransform::RotateVector(toWorld, {-600.0f + 400.0f * g, 0.0f, 2000.0f + 200.0f * g});
            const FShortVector root{Wrap16(RoundToInt32(at[0] + toWorld.Translation[0])),
                                    Wrap16(RoundToInt32(at[1] + toWorld.Translation[1])),
                                    Wrap16(RoundToInt32(at[2] + toWorld.Translation[2]))};
            const FModelPlacement place{static_cast<std::int16_t>(576 - 64 * g), 256, 0,
                                        static_cast<std::int16_t>(252 + g)};
            if (const std::optional<std::string> fault = models.PlaceModel(
                    g, std::move(files->ModelPack), std::move(files->MotionPack), place, root))
            {
                Setup = *fault;
                return;
            }
        }
        if (const std::optional<std::string> fault = models.StepFrame())
        {
            Setup = *fault;
            return;
        }
        FFieldState& state = Field.State();
        state.GearModels = std::move(owned);
        state.GearCount = Gears;
        state.GearTextureGeneration += 1;
    }

    Test::FFieldSessionFixture Field;
    std::unique_ptr<FFieldDrawing> Drawing;
    std::unique_ptr<FFieldFrameBuffer> Frame;
    FArctangentTable Arctangent = Test::MakeTestArctangentTable();
    std::optional<std::string> Setup;
};

inline void DrawFrameWithFourGears(benchmark::State& state)
{
    FGearField field;
    if (field.SetupError())
    {
        state.SkipWithError(field.SetupError()->c_str());
        return;
    }
    std::vector<double> times;
    std::optional<std::string> error;
    for (auto _ : state)
    {
        const double ms = MilliSeconds([&] { error = field.Draw(); });
        if (error)
        {
            state.SkipWithError(error->c_str());
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    state.counters["frame_share_percent"] = 100.0 * Median(std::move(times)) / GameFrameMs;
    state.counters["visible_gear_primitives"] = static_cast<double>(field.VisiblePrimitives());
}
BENCHMARK(DrawFrameWithFourGears)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace GearDrawingStage

// Prints this stage's comparison line after the registered benchmarks ran.
inline void PrintGearDrawingComparison()
{
    using namespace GearDrawingStage;
    FGearField field;
    if (field.SetupError())
    {
        std::printf("gear drawing: %s\n", field.SetupError()->c_str());
        return;
    }
    std::optional<std::string> error;
    for (int i = 0; i < 60 && !error; ++i) // warm up
        error = field.Draw();
    std::vector<double> frames;
    std::vector<double> passes;
    for (int i = 0; i < 1000 && !error; ++i)
    {
        frames.push_back(MilliSeconds([&] { error = field.Draw(); }));
        if (!error)
            passes.push_back(MilliSeconds([&] { error = field.Pass(); }));
    }
    if (error)
    {
        std::printf("gear drawing: %s\n", error->c_str());
        return;
    }
    const double frame = Median(std::move(frames));
    const double pass = Median(std::move(passes));
    std::printf("field DrawFrame of the smallest map with %d gears of %d primitives (%zu visible, %zu cloth "
                "triangles): median %.4f ms, %.2f%% of the %.1f ms game frame; its model pass alone: median "
                "%.4f ms, %.2f%%\n",
                Gears, PiecesPerGear * TrianglesPerPiece, field.VisiblePrimitives(), field.ClothTriangles(),
                frame, 100.0 * frame / GameFrameMs, GameFrameMs, pass, 100.0 * pass / GameFrameMs);
}

} // namespace Varnoth::Bench
