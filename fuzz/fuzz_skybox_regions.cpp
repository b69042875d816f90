// The texture regions of the skyboxes that a map's scripts set up, over random event scripts: a section
// built around the input's bytecode (or the input's bytes as the section itself) and up to three map
// pictures placed by the input. Nothing may crash, read out of bounds or run without end; the regions come
// out sorted and each once.
//
// Input: a head byte, then 8 bytes per picture, then 4 bytes per actor, then the bytecode (or the section).
//   head   bits 0-1 actors - 1, bits 2-3 pictures, bit 7 the rest is the whole section
//   Each picture: x and y (16-bit), width and height in units (bytes, 0 read as 1), its pixel kind (0 4-bit,
//   1 8-bit, others 16-bit without a palette), an unused byte.
//   Each actor: the offsets of its entries 0 and 1 (16-bit); its other entries are unused.

#include "core/base/Bytes.h"
#include "core/field/FieldMap.h"
#include "core/fielddraw/FieldTextureRegions.h"
#include "core/fieldscript/EventScripts.h"
#include "fuzz/FuzzReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr std::size_t PictureBytes = 8;
constexpr std::size_t ActorBytes = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint32_t head = data[0];
    const std::size_t actors = 1 + (head & 3);
    const std::size_t pictures = (head >> 2) & 3;
    const std::size_t picturesEnd = std::min(size, 1 + pictures * PictureBytes);
    const std::size_t actorsEnd = std::min(size, picturesEnd + actors * ActorBytes);

    FFieldMap map;
    FFuzzReader pictureReader{data + 1, picturesEnd - 1};
    for (std::size_t i = 0; i < pictures; ++i)
    {
        FVramImage image;
        image.X = static_cast<std::uint16_t>(pictureReader.Word());
        image.Y = static_cast<std::uint16_t>(pictureReader.Word());
        image.Width = static_cast<std::int16_t>(std::max<std::uint32_t>(pictureReader.Byte(), 1));
        image.Height = static_cast<std::int16_t>(std::max<std::uint32_t>(pictureReader.Byte(), 1));
        const std::uint32_t kind = pictureReader.Byte();
        pictureReader.Byte();
        image.Units.assign(static_cast<std::size_t>(image.Width * image.Height), 0x2222);
        if (kind < 2)
            image.PaletteView = FPaletteView{static_cast<std::uint8_t>(kind),
                                             std::make_shared<const std::vector<std::uint16_t>>(16)};
        map.Images.push_back(std::move(image));
    }

    if ((head & 0x80) != 0)
    {
        map.EventScripts.assign(data + picturesEnd, data + size);
    }
    else
    {
        // The section: the unsigned-variable bitset, the actor count, 32 entries per actor, the bytecode.
        FFuzzReader actorReader{data + picturesEnd, actorsEnd - picturesEnd};
        map.EventScripts.assign(EventScriptBitsetBytes, 0);
        AppendU32Le(map.EventScripts, static_cast<std::uint32_t>(actors));
        for (std::size_t a = 0; a < actors; ++a)
            for (std::uint32_t entry = 0; entry < EventScriptEntryCount; ++entry)
                AppendU16Le(map.EventScripts, static_cast<std::uint16_t>(entry < 2 ? actorReader.Word() : 0));
        map.EventScripts.insert(map.EventScripts.end(), data + actorsEnd, data + size);
    }

    const std::vector<FTextureRegion> regions = ScriptSkyboxRegions(map);
    for (std::size_t i = 1; i < regions.size(); ++i)
        if (!(regions[i - 1] < regions[i]))
            std::abort();
    if (!regions.empty() && map.Images.empty())
        std::abort(); // only the map's pictures give regions
    return 0;
}
