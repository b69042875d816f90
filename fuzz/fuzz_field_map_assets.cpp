// Feeds the field map's asset build an archive and a texture stream taken from the input (see
// ReadFieldMapFuzzInput), with the real model, walkmesh and stream readers and a fake reader of the
// archive's images that gives one image when the archive's image section holds anything. A map that builds
// holds one model bound per actor with a model, whole area records, and the fake's images first.

#include "core/field/FieldMap.h"
#include "tests/support/field/FieldMapDisc.h"

#include <algorithm>
#include <cstdlib>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class FOneImage final : public IFieldArchiveImages
{
  public:
    TResult<FFieldArchiveImageList> ReadFieldArchiveImages(const FFieldArchive& archive) const override
    {
        if (archive.Sections[FieldArchiveSection::Images].empty())
            return FFieldArchiveImageList{};
        return FFieldArchiveImageList{{Test::MakeTestImage(1, 2, 3)}, 1};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const auto [archive, stream] = Test::ReadFieldMapFuzzInput(FByteSpan(data, size));
    const TResult<FFieldMap> map = BuildFieldMapAssets(archive, stream, FOneImage());
    if (!map)
        return 0;
    const auto withModels = std::count_if(map->ActorDefinitions.begin(), map->ActorDefinitions.end(),
                                          [](const FFieldActorDefinition& d) { return d.CarriesModel(); });
    Check(map->ActorModelBounds.size() == static_cast<std::size_t>(withModels));
    Check(map->ArchiveImageCount <= map->Images.size() && map->ArchiveImageCount <= 1);
    Check(map->TimImageCount == map->ArchiveImageCount);
    for (const FActorModelBounds& bounds : map->ActorModelBounds)
        Check((bounds.Size & 1) != 0);
    Check(map->DiscMessages.empty() && map->MessageOverrides.Empty());
    return 0;
}
