// The pilot persona's field sprite over a map whose sprite section and sprite slot 3's placement are the
// input's: the check of the fourth sprite (its frames' part records read at offsets the file gives), the
// sheet cut out of the map's images, and the rebuild with fifteen animations; then the rebuild alone over
// every parsed file of the section and over the section's bytes taken as a file whose header offsets
// nobody checked. Nothing may crash or read out of bounds; a success has the sheet's and the rebuilt
// file's shape, a failure an error text.
//
// Input: x and y of the placement (signed 16-bit), a mode byte (bit 0: the images of slot 3 are a 64 x 16
// picture of the next 2,048 bytes at the placement), then the sprite section.

#include "core/base/Bytes.h"
#include "core/field/FieldMap.h"
#include "core/fielddraw/PilotPersonaSprite.h"
#include "core/fielddraw/SpriteSection.h"
#include "core/graphics/SpriteFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

using namespace Varnoth;

void Check(bool condition, int line)
{
    if (!condition)
    {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}
#define CHECK(condition) Check((condition), __LINE__)

constexpr std::size_t HeadBytes = 5;
constexpr std::size_t PictureBytes = 64 * 16 * 2;

// A rebuilt file keeps the old bytes (but the header's table word) before its new table of 15.
void CheckRebuilt(const FSpriteFile& old, const TResult<FSpriteFile>& rebuilt)
{
    if (rebuilt.HasError())
    {
        CHECK(!rebuilt.ErrorText().empty());
        return;
    }
    const std::uint64_t even = old.Size() + old.Size() % 2;
    CHECK(rebuilt->AnimationTable == even && rebuilt->AnimationCount() == PilotPersonaAnimations);
    CHECK(rebuilt->Size() > even);
    for (std::uint64_t i = 0; i < old.Size(); ++i)
        CHECK((i >= 4 && i < 8) || rebuilt->U8(i) == old.U8(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < HeadBytes)
        return 0;
    FFieldMap map;
    const std::int16_t x = LoadI16Le(data);
    const std::int16_t y = LoadI16Le(data + 2);
    const bool picture = (data[4] & 1) != 0;
    map.SlotPlacements[PilotPersonaSpriteFile] = {x, y, true};
    std::size_t at = HeadBytes;
    if (picture)
    {
        FVramImage image;
        image.X = static_cast<std::uint16_t>(x);
        image.Y = static_cast<std::uint16_t>(y);
        image.Width = 64;
        image.Height = 16;
        image.Units.resize(64 * 16, 0);
        for (std::size_t i = 0; i < image.Units.size() && at + 2 * i + 1 < size; ++i)
            image.Units[i] = LoadU16Le(data + at + 2 * i);
        at = std::min(size, at + PictureBytes);
        map.Images.push_back(image);
        map.ArchiveImageCount = 1;
    }
    map.SpriteSection.assign(data + at, data + size);

    const TResult<FPilotPersonaSprite> sprite = CheckPilotFieldSprite(map);
    if (sprite.HasValue())
    {
        const FVramImage& image = sprite->Image;
        CHECK(image.X == PilotPersonaImageX && image.Y == PilotPersonaImageY);
        CHECK(image.Width >= 64 && image.Width <= 512 && image.Width % 64 == 0);
        CHECK(image.Height >= 0 && image.Height <= 510);
        CHECK(image.Units.size() ==
              static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height));
        CHECK(sprite->File.AnimationCount() == PilotPersonaAnimations);
    }
    else
        CHECK(!sprite.ErrorText().empty());

    // The rebuild over every file the section gives, and over bytes whose offsets nobody checked.
    if (const TResult<std::vector<FSpriteFile>> files = ParseSpriteSection(map.SpriteSection))
        for (const FSpriteFile& file : *files)
            CheckRebuilt(file, BuildPilotSpriteFile(file));
    if (map.SpriteSection.size() >= 20)
    {
        FSpriteFile raw;
        raw.Bytes = map.SpriteSection;
        raw.AnimationTable = LoadU32Le(raw.Bytes.data() + 4);
        raw.FrameTable = LoadU32Le(raw.Bytes.data() + 8);
        raw.Palettes = LoadU32Le(raw.Bytes.data() + 12);
        CheckRebuilt(raw, BuildPilotSpriteFile(raw));
    }
    return 0;
}
