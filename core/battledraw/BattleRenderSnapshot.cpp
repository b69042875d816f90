#include "core/battledraw/BattleRenderSnapshot.h"

namespace Varnoth
{

void FBattleRenderSnapshot::ClearLists()
{
    Backdrop.Quads.clear();
    Groups.clear();
    SpriteQuads.clear();
    Triangles.clear();
    Hud.Packets.clear();
    HudRegions.clear();
    DrawOrder.clear();
}

void FBattleRenderSnapshot::Reset()
{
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
    HasObjectLists = false;
    Vram = nullptr;
    VramWriteCount = 0;
}

} // namespace Varnoth
