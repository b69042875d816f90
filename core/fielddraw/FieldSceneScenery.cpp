#include "core/fielddraw/FieldScene.h"

namespace Varnoth
{

void AppendAnimatedScenery(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    (void)sources;
    (void)frame;
}

void ReopenBrokenSeams(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    (void)sources;
    (void)frame;
}

void AppendReplacedSceneryPolygon(const FFieldSceneSources& sources, std::int32_t polygon,
                                  const FSceneryVertexSource& vertices, std::uint8_t uOffset,
                                  std::uint8_t vOffset, const FSeamViews& seams, FFieldSceneFrame& frame)
{
    (void)sources;
    (void)polygon;
    (void)vertices;
    (void)uOffset;
    (void)vOffset;
    (void)seams;
    (void)frame;
}

void AppendBackdropBands(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    (void)sources;
    (void)frame;
}

void AppendWaveGrid(std::span<const FWaveCell> currentQuads, std::span<const FWaveCell> previousQuads,
                    std::int32_t columns, std::int32_t firstColumn, float fraction,
                    std::vector<FFieldWaveVertex>& grid)
{
    (void)currentQuads;
    (void)previousQuads;
    (void)columns;
    (void)firstColumn;
    (void)fraction;
    (void)grid;
}

void AppendFieldWaveGrids(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    (void)sources;
    (void)frame;
}

} // namespace Varnoth
