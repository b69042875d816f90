#include "core/fielddraw/FieldScene.h"

namespace Varnoth
{

FFieldSceneItem ResolveFieldSceneItem(const FFieldSceneSources& sources, const FFieldSceneFrame& frame,
                                      const FDrawOrderEntry& entry)
{
    (void)sources;
    (void)frame;
    (void)entry;
    return {};
}

std::uint32_t AddFieldSceneItem(FFieldSceneFrame& frame, const FFieldSceneItem& item, std::uint8_t kind,
                                std::uint8_t semiMode, std::uint8_t depthVariant, std::uint8_t extra, bool merge)
{
    (void)item;
    (void)kind;
    (void)semiMode;
    (void)depthVariant;
    (void)extra;
    (void)merge;
    return static_cast<std::uint32_t>(frame.Order.size());
}

void AddFieldSceneItemBlended(FFieldSceneFrame& frame, const FFieldSceneItem& item, std::uint8_t carriedMode,
                              std::uint8_t depthVariant, std::uint8_t extra)
{
    (void)frame;
    (void)item;
    (void)carriedMode;
    (void)depthVariant;
    (void)extra;
}

void EmitDepthSortedOrder(const FFieldSceneSources& sources, FFieldSceneFrame& frame,
                          std::span<const FDrawOrderEntry> entries, bool sceneryToo)
{
    (void)sources;
    (void)frame;
    (void)entries;
    (void)sceneryToo;
}

void EmitPaintersOrder(const FFieldSceneSources& sources, FFieldSceneFrame& frame,
                       std::span<const FDrawOrderEntry> entries)
{
    (void)sources;
    (void)frame;
    (void)entries;
}

std::size_t FindFieldWaveSplit(const FFieldSceneSources& sources, std::span<const FDrawOrderEntry> entries)
{
    (void)sources;
    return entries.size();
}

void BuildFieldSceneOrder(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    (void)sources;
    (void)frame;
}

std::uint32_t DropOutOfRangeTriangles(const FFieldSceneStatic& scene, FFieldSceneFrame& frame)
{
    (void)scene;
    (void)frame;
    return 0;
}

} // namespace Varnoth
