// The field frame's layer pass over random message windows (in use, order, pinned, following, flags, boxes
// and sizes up to 65,535, text windows of up to 256 lines of glyphs), markers of every kind byte, fades
// with any colour and mode (save states carry them), blends at any zoom, draw areas, high resolution and
// every draw mode, with the tables' window pictures and a cockpit from the input: FillLayer as the
// drawing's frame calls it, then the windows' text into video memory. The input is laid out in
// fuzz/FieldLayerInput.h.
//
// Checked after every layer: every primitive is a quad; the count lies within the layer; a map-change
// frame holds the captured picture's five columns or nothing, with count 0 and no button pictures; the
// map picture's draw mode draws its four quads alone; the fade-out's count is fade 1 alone; a draw area
// other than the screen is every clip rectangle (without high resolution); every button picture lies on a
// primitive of the layer; the layer stays within what four windows held to the screen can draw; a window
// not in use, or any window under the console's own view, has no offset; the screen wave's grids are built
// exactly when the frame continues and the wave stepped.

#include "FieldLayerInput.h"

#include "core/field/FieldSession.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldPasses.h"
#include "core/fielddraw/MessageWindowDrawing.h"
#include "tests/support/field/SessionFixtures.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace Varnoth;

namespace
{

// What 4 windows can draw, each held to the screen and a frame around it: eight frame pieces of at most
// 43 x 31 tiles of 8 texels, the box, the face, the cursor and the arrow, and two text quads per line.
constexpr std::size_t MostLayer = 4 * (8 * 43 * 31 + 64 + 2 * 256) + 109 + 25 + 2 + 5 + 64 + 1 + 5 + 1;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The session, its drawing and a frame, made once: every input lays its own values over what they read.
struct FLayerWorld
{
    FLayerWorld()
        : Field(Test::MakeSmallestMapArchive()),
          Drawing(std::make_unique<FFieldDrawing>(FFieldDrawingTables{}, nullptr, nullptr)),
          Frame(std::make_unique<FFieldFrameBuffer>())
    {
        FFieldState& state = Field.MakeSession().State;
        state.ActorScripts.resize(2);
        state.Actors.resize(2);
        // The list of written rectangles is for an owner that takes it every frame: kept from run to run it
        // would only grow.
        Drawing->Vram.Recording = false;
    }

    Test::FFieldSessionFixture Field;
    std::unique_ptr<FFieldDrawing> Drawing;
    std::unique_ptr<FFieldFrameBuffer> Frame;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FLayerWorld* const world = new FLayerWorld;
    const FFieldLayerFuzzInput input = ReadFieldLayerFuzzInput(data, size);
    FFieldSession& session = world->Field.Session();
    FFieldState& state = session.State;
    FFieldDrawing& drawing = *world->Drawing;
    FFieldFrameBuffer& frame = *world->Frame;

    ApplyFieldLayerFuzzInput(input, {state, drawing.Tables, drawing.View, drawing.Instrument});
    session.PhaseDrawMode = input.DrawMode;
    drawing.WindowOpenCounts = {};
    drawing.WindowAnchored = {};
    drawing.WindowOffsets = {};
    const bool mapChange = (input.Switches & FieldLayerSwitch::MapChangeFrame) != 0;
    frame.Continuous = (input.Switches & FieldLayerSwitch::Continuous) != 0 ? 1 : 0;

    FillLayer(drawing, session, mapChange, frame);

    const FFieldScreen& screen = state.Screen;
    const FFieldLayer& layer = frame.Layer;
    for (const FScreenPrimitive& primitive : layer)
        Check(primitive.VertexCount == 4);
    Check(frame.LayerResult <= layer.size());
    Check(layer.size() <= MostLayer);
    Check(frame.ScreenWaveOn == (frame.Continuous != 0 && screen.Wave.Stepped != 0));
    Check(frame.WideWaveGrid.size() == (frame.ScreenWaveOn ? WideWaveCells : 0));
    for (const FOverlayExtra& extra : frame.OverlayExtras)
        Check(extra.Entry >= 0 && static_cast<std::size_t>(extra.Entry) < layer.size());
    if (mapChange)
    {
        Check(layer.size() == (screen.BlendHidden ? 0u : 5u));
        Check(frame.LayerResult == 0 && frame.OverlayExtras.empty());
    }
    else
    {
        if (input.DrawMode == 4)
            Check(layer.size() == 4 && frame.LayerResult == 4);
        if (input.DrawMode == 1)
            Check(frame.LayerResult == (screen.Fades[1].Active ? 1u : 0u));
        const FScreenClipRect area{screen.AreaX, screen.AreaY, screen.AreaWidth, screen.AreaHeight};
        if (!screen.HighResolution && area != FScreenClipRect{0, 0, 320, 224})
            for (const FScreenPrimitive& primitive : layer)
                Check(GetClipRect(primitive) == area);
        for (std::size_t k = 0; k < state.MessageWindows.size(); ++k)
            if (!state.MessageWindows[k].InUse || drawing.View.ConsoleView)
                Check(drawing.WindowOffsets[k] == std::array<std::int16_t, 2>{0, 0});
    }

    WriteMessageTextToVram(state, drawing.Tables, drawing.Vram);
    return 0;
}
