// The layer pass: the frame's draw area, screen wave, blend values and its message and overlay layer.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldSession.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldPasses.h"
#include "core/fielddraw/OverlayLayer.h"

#include <span>

namespace Varnoth
{

void FillLayer(FFieldDrawing& drawing, FFieldSession& session, bool mapChangeFrame, FFieldFrameBuffer& frame)
{
    const FFieldState& state = session.State;
    const FFieldScreen& screen = state.Screen;
    frame.AreaX = screen.AreaX;
    frame.AreaY = screen.AreaY;
    frame.AreaWidth = screen.AreaWidth;
    frame.AreaHeight = screen.AreaHeight;

    // The wave's grids are built only in a frame that continues the last and in which the wave stepped;
    // otherwise the screen grid keeps the last one built and the wide grid is empty.
    frame.ScreenWaveOn = frame.Continuous != 0 && screen.Wave.Stepped != 0;
    frame.WideWaveGrid.clear();
    if (frame.ScreenWaveOn)
    {
        screen.Wave.BuildScreenGrid(frame.ScreenWave);
        frame.WideWaveGrid.resize(WideWaveCells);
        screen.Wave.BuildWideGrid(
            std::span<FWaveCell, WideWaveCells>(frame.WideWaveGrid.data(), WideWaveCells));
    }

    const std::uint8_t blendLevel = screen.BlendLevels[state.FrameParity & 1];
    frame.BlendOn = mapChangeFrame || screen.BlendOn ? 1 : 0;
    frame.BlendTranslucent = screen.BlendTranslucent ? 1 : 0;
    frame.BlendHidden = screen.BlendHidden ? 1 : 0;
    frame.BlendLevel = blendLevel;
    frame.BlendZoom = screen.BlendZoom;
    frame.CaptureNumber = screen.CaptureNumber;

    if (!mapChangeFrame)
    {
        AnchorWindowsToView(drawing, state, drawing.View);
        frame.LayerResult =
            BuildOverlayLayer(state, drawing.Tables, session.PhaseDrawMode, frame.Layer, &drawing.Instrument,
                              &drawing.WindowOffsets, &frame.OverlayExtras);
        return;
    }
    // A map-change frame shows the captured picture of the map left behind, unless the kept area holds the
    // field's own picture.
    frame.Layer.clear();
    frame.OverlayExtras.clear();
    frame.LayerResult = 0;
    if (!screen.BlendHidden)
        DrawPictureBlend(state, blendLevel, frame.Layer);
}

void AnchorWindowsToView(FFieldDrawing& drawing, const FFieldState& state, const FFieldView& view)
{
    for (std::size_t k = 0; k < state.MessageWindows.size(); ++k)
    {
        const FFieldMessageWindow& window = state.MessageWindows[k];
        if (!window.InUse)
        {
            drawing.WindowAnchored[k] = 0;
            drawing.WindowOffsets[k] = {0, 0};
            continue;
        }
        // The offset is found once per opening of the window: a window opened under the console's view
        // stays where the field placed it even when the player turns the camera afterwards.
        if (drawing.WindowAnchored[k] != 0 && window.OpenCount == drawing.WindowOpenCounts[k])
            continue;
        drawing.WindowAnchored[k] = 1;
        drawing.WindowOpenCounts[k] = window.OpenCount;
        drawing.WindowOffsets[k] = {0, 0};
        const bool follows = window.FollowX || window.FollowY;
        const bool scriptActor =
            window.Owner >= 0 && static_cast<std::size_t>(window.Owner) < state.ActorScripts.size();
        if (view.ConsoleView || !follows || !scriptActor)
            continue;
        // Where the field would have placed the window had its camera been the frame's view.
        const std::array<std::int16_t, 2> point =
            state.BuildMessageWindowAtActor(window.Owner, view.DerivedViews[0], view.Distance);
        const std::uint64_t placed = window.ClampPlacement(point[0], point[1]);
        const auto placedX = static_cast<std::int32_t>(static_cast<std::uint32_t>(placed));
        const auto placedY = static_cast<std::int32_t>(static_cast<std::uint32_t>(placed >> 32));
        const std::int32_t dx = window.FollowX ? Sub32(placedX, window.X) : 0;
        const std::int32_t dy = window.FollowY ? Sub32(Sub32(placedY, window.Y), 8) : 0;
        drawing.WindowOffsets[k] = {Wrap16(dx), Wrap16(dy)};
    }
}

} // namespace Varnoth
