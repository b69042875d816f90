// The sprite sheet regions of a map from a random sprite section and random sprite placements. Checked on
// every run: a section that does not parse, or whose files of the field's 32 slots are all compact, has no
// regions; every region is a box inside its page, in the page of its file's placement, with a CLUT on row
// 480 + the file's number; the files come in their order, each file one that writes its own cells, and a
// file's regions are sorted with one region a key.
//
// Input: 32 placements (x and y, 16-bit), then the section's bytes.

#include "FuzzReader.h"

#include "core/field/FieldMap.h"
#include "core/fielddraw/SpriteFilePlaces.h"
#include "core/fielddraw/SpriteSection.h"

#include <cstdlib>
#include <vector>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::int32_t FirstRow = 480;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    FFieldMap map;
    for (FSpriteSlotPlacement& placement : map.SlotPlacements)
    {
        placement.X = static_cast<std::int16_t>(in.Word());
        placement.Y = static_cast<std::int16_t>(in.Word());
    }
    if (in.At < size)
        map.SpriteSection.assign(data + in.At, data + size);

    const std::vector<FTextureRegion> regions = FieldSpriteSheetRegions(map);
    const TResult<std::vector<FSpriteFile>> files = ParseSpriteSection(map.SpriteSection);
    if (!files)
    {
        Check(regions.empty());
        return 0;
    }
    bool anyPlaced = false;
    for (std::size_t i = 0; i < files->size() && i < FieldSpriteSlotCount; ++i)
        anyPlaced = anyPlaced || !(*files)[i].IsCompact();
    if (!anyPlaced)
    {
        Check(regions.empty());
        return 0;
    }

    std::int32_t lastRow = FirstRow - 1;
    const FTextureRegion* last = nullptr;
    for (const FTextureRegion& region : regions)
    {
        Check(region.Width >= 1 && region.Height >= 1 && region.U + region.Width <= 256 &&
              region.V + region.Height <= 256);
        Check(region.WideWidth == 0 && region.WideHeight == 0);
        const FClutPosition clut = DecodeTextureKeyClut(region.Key);
        const std::int32_t file = clut.Y - FirstRow;
        Check(file >= 0 && file < static_cast<std::int32_t>(FieldSpriteSlotCount) &&
              static_cast<std::size_t>(file) < files->size() &&
              !(*files)[static_cast<std::size_t>(file)].IsCompact());
        Check(clut.Y >= lastRow);
        if (clut.Y == lastRow)
            Check(last != nullptr && last->Key < region.Key);
        const FSpriteSlotPlacement& placement = map.SlotPlacements[static_cast<std::size_t>(file)];
        const FTexturePage page = DecodeTextureKeyPage(region.Key);
        Check(page.X == ((placement.X & 0x3FF) & ~63) && page.Y == (placement.Y & 0x100));
        lastRow = clut.Y;
        last = &region;
    }
    return 0;
}
