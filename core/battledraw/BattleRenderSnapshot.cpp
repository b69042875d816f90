/*
 * Empties the render snapshot between frames and turns the stage layers' primitives into the
 * frame's backdrop quads.
 */
#include "core/battledraw/BattleRenderSnapshot.h"

namespace Varnoth
{

void FBattleRenderSnapshot::ClearLists()
{
    Backdrop.Quads.clear();
    Groups.clear();
    SpriteQuads.clear();
    Triangles.clear();
    Dots.clear();
    Lines.clear();
    RibbonQuads.clear();
    ModelTransforms.clear();
    ModelPrimitives.clear();
    Hud.Packets.clear();
    Hud.Buttons.clear();
    HudRegions.clear();
    DrawOrder.clear();
}

void FBattleRenderSnapshot::Reset()
{
    // The lists go first and keep their capacity; the plain values follow one by one, since
    // assigning a new snapshot would give the lists' memory away.
    ClearLists();
    FrameNumber = 0;
    View = {};
    Eye = {};
    Target = {};
    ScreenX = 0;
    ScreenY = 0;
    ProjectionDistance = 0;
    SceneFlag = 1;
    FogFlag = 0;
    FogColour = {};
    Backdrop.Bands = {};
    Fade = {};
    // The object lists themselves keep their contents; with the flag off, ObjectListsOrNull
    // answers null and hides them.
    HasObjectLists = false;
    Vram = nullptr;
    VramWriteCount = 0;
}

void PlaceStageBackdrops(FStageLayers& entries, const FShortVector& eye, const FShortVector& target,
                         const FGeometryState& geometry, const FFixedTransform& view,
                         const FArctangentTable& table, FStageLayerDrawing& drawing,
                         FBattleBackdropBlock& block)
{
    // The view goes into a copy, so the caller's geometry keeps its own transform.
    FGeometryState state = geometry;
    state.Transform = view;
    BuildStageLayerDrawing(entries, eye, target, state, table, drawing);
    block.Bands = drawing.Bands;
    block.Quads.clear();
    for (std::size_t i = 0; i < drawing.Primitives.size(); ++i)
    {
        const FStageLayerPrimitive& primitive = drawing.Primitives[i];
        FBattleBackdropQuad& quad = block.Quads.emplace_back();
        quad.Link = primitive.Command == StageLayerDraw ? 0 : 1;
        quad.Id = static_cast<std::uint16_t>(i);
        // The primitive holds its corners flat as x, y pairs: corner 1 takes elements 2 and 3.
        for (std::size_t k = 0; k < quad.Corners.size(); ++k)
            quad.Corners[k] = {primitive.Corners[2 * k], primitive.Corners[2 * k + 1]};
        quad.Primitive = primitive;
    }
}

} // namespace Varnoth
