// Button pictures over any primitive list: records and glyph codes with any indices, a glyph source with
// any styles and names, a sprite sheet with any pictures and button frames, face-button packets anywhere.
// ReplaceButtonPictures, ApplyGlyphCodes and FindButtonPictures may not read or write outside the lists,
// and what they leave must still fit together:
// - the list grows by at most two primitives a record and keeps its primitives' vertex counts;
// - the index map stays the list's length, the entries it kept in their order;
// - the counter grows by at most two a record;
// - every picture of the glyph cache lies inside one of its eight pages;
// - every glyph that replaced a button picture samples one of those pages.
// Input layout: fuzz/ButtonPicturesInput.h.

#include "Private/Screens/ButtonGlyphCache.h"
#include "fuzz/ButtonPicturesInput.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

void CheckCache(const FButtonGlyphCache& cache)
{
    Check(cache.ButtonPictureCount >= 0 &&
          cache.ButtonPictureCount <= static_cast<std::int32_t>(ButtonPictureSlots));
    for (const FPlacedGlyphPicture& picture : cache.Pictures)
    {
        Check(picture.PageX >= 0 && picture.PageX <= 768 && picture.PageX % GlyphPageSize == 0);
        Check(picture.PageY == 0 || picture.PageY == GlyphPageSize);
        Check(picture.Width >= 1 && picture.Height >= 1);
        Check(picture.X >= 0 && picture.X + picture.Width <= GlyphPageSize);
        Check(picture.Y >= 0 && picture.Y + picture.Height <= GlyphPageSize);
    }
}

void CheckGlyphSources(const std::vector<FScreenPrimitive>& list)
{
    for (const FScreenPrimitive& primitive : list)
        if (primitive.Texture.Source == 1)
        {
            Check(primitive.Textured == 1);
            Check(primitive.Texture.Page.X % GlyphPageSize == 0 && primitive.Texture.Page.X <= 768);
            Check(primitive.Texture.Page.Y == 0 || primitive.Texture.Page.Y == GlyphPageSize);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FButtonPicturesFuzzInput input = ReadButtonPicturesFuzzInput(data, size);
    FButtonGlyphCache cache;
    SetFaceButtonSwap(cache, input.FaceSwap);

    std::vector<FScreenPrimitive> list = input.Primitives;
    std::vector<std::int32_t> map = input.IndexMap.value_or(std::vector<std::int32_t>{});
    std::uint32_t counter = input.Counter.value_or(0);
    ReplaceButtonPictures(cache, list, input.Records, &input.Style, input.IndexMap ? &map : nullptr,
                          input.Counter ? &counter : nullptr);

    const std::size_t most = input.Primitives.size() + 2 * input.Records.size();
    Check(list.size() >= input.Primitives.size() && list.size() <= most);
    for (const FScreenPrimitive& primitive : list)
        Check(primitive.VertexCount == 4 ||
              std::any_of(input.Primitives.begin(), input.Primitives.end(),
                          [&](const FScreenPrimitive& p) { return p.VertexCount == primitive.VertexCount; }));
    if (input.IndexMap)
    {
        Check(map.size() == list.size());
        // The entries kept are the map's own, in their order.
        std::size_t next = 0;
        for (const std::int32_t entry : map)
        {
            if (entry == -1)
                continue;
            while (next < input.IndexMap->size() && (*input.IndexMap)[next] != entry)
                ++next;
            Check(next < input.IndexMap->size());
            ++next;
        }
    }
    if (input.Counter)
        Check(static_cast<std::uint32_t>(counter - *input.Counter) <= 2 * input.Records.size());
    CheckCache(cache);
    CheckGlyphSources(list);

    // The glyph codes over the list as it came and as it was cut, with the battle's and the field's tables.
    std::vector<FScreenPrimitive> coded = input.Primitives;
    ApplyGlyphCodes(cache, coded, input.GlyphCodes, &input.Style, &input.Sheet,
                    BattleGlyphFrames(input.FaceSwap), input.NamedPictures);
    Check(coded.size() == input.Primitives.size());
    ApplyGlyphCodes(cache, list, input.GlyphCodes, nullptr, &input.Sheet, FieldGlyphFrames(input.FaceSwap),
                    input.NamedPictures);
    ApplyGlyphCodes(cache, list, input.GlyphCodes, &input.Style, nullptr, {}, {});
    CheckCache(cache);

    // Face-button packets move only as whole pictures: each packet's shape stays.
    std::vector<FGpuPacket> packets = input.Packets;
    FindButtonPictures(cache, packets, &input.Style);
    Check(packets.size() == input.Packets.size());
    for (std::size_t i = 0; i < packets.size(); ++i)
        for (std::size_t v = 1; v < 4; ++v)
        {
            Check(static_cast<std::int16_t>(packets[i].Vertices[v].X - packets[i].Vertices[0].X) ==
                  static_cast<std::int16_t>(input.Packets[i].Vertices[v].X - input.Packets[i].Vertices[0].X));
            Check(static_cast<std::int16_t>(packets[i].Vertices[v].Y - packets[i].Vertices[0].Y) ==
                  static_cast<std::int16_t>(input.Packets[i].Vertices[v].Y - input.Packets[i].Vertices[0].Y));
        }
    return 0;
}
