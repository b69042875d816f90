/*
 * Puts the button pictures of the current glyph style into lists that were built with the game's
 * own icons. A button is first resolved to a kind and a name through GetButtonPicture, then
 * FindGlyphPicture finds or draws that picture, and PlaceGlyphPicture packs it into texture pages
 * in cache.Vram. ApplyGlyphCodes retextures whole primitives with the result, while
 * ReplaceButtonPictures cuts a strip of text open and fits the picture in between.
 * FindButtonPictures draws nothing and moves GPU packets instead. The state lives in
 * FButtonGlyphCache: button entries are dropped when the style or the face button swap changes,
 * but placed pictures stay, so SetFaceButtonSwap has to run before the mask lookups that read its
 * flag.
 */
#include "Private/Screens/ButtonGlyphCache.h"

#include "core/formats/TimImage.h"
#include "core/graphics/DrawList.h"
#include "core/graphics/SpriteSheet.h"
#include "core/graphics/TextureKey.h"
#include "core/input/GlyphPictures.h"
#include "core/text/ButtonNames.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace Varnoth
{
namespace
{

// Stands in for a missing style, so the lookups need no null checks. Its serial stays 0, so it
// does not by itself make GetButtonPicture drop its entries.
class FEmptyButtonGlyphs final : public IButtonGlyphs
{
  public:
    FSettingsRowItem GetPadButtonGlyph(int) const override { return {}; }
    std::int32_t GetStyleSerial() const override { return 0; }
};

const IButtonGlyphs& StyleOrEmpty(const IButtonGlyphs* style) noexcept
{
    return style != nullptr ? *style : EmptyButtonGlyphs();
}

// Rows are matched on the glyph argument and the name together, and the number is the sheet frame
// to show. The argument 0 rows are the same with and without the swap; those for 2 and 3 change.
// Argument 3 has no Cross here and no Circle in the unswapped table, and a name without a row
// falls back to a drawn picture.
constexpr std::array<FNamedGlyphFrame, 11> BattleFramesSwapped = {{
    {0, "Circle", 11},
    {0, "Cross", 12},
    {0, "Square", 13},
    {0, "Triangle", 14},
    {2, "Circle", 93},
    {2, "Square", 94},
    {2, "Triangle", 95},
    {2, "Cross", 96},
    {3, "Circle", 7},
    {3, "Square", 8},
    {3, "Triangle", 9},
}};
constexpr std::array<FNamedGlyphFrame, 11> BattleFrames = {{
    {0, "Circle", 11},
    {0, "Cross", 12},
    {0, "Square", 13},
    {0, "Triangle", 14},
    {2, "Cross", 93},
    {2, "Triangle", 94},
    {2, "Square", 95},
    {2, "Circle", 96},
    {3, "Cross", 7},
    {3, "Triangle", 8},
    {3, "Square", 9},
}};
// With the swap, frame 249 stands for Circle and 252 for Cross, and without it the other way
// round. The L1 and R1 rows do not depend on the swap, but both tables need them because just one
// is searched.
constexpr std::array<FNamedGlyphFrame, 6> FieldFramesSwapped = {{
    {0, "Circle", 249},
    {0, "Square", 250},
    {0, "Triangle", 251},
    {0, "Cross", 252},
    {1, "L1", 356},
    {1, "R1", 357},
}};
constexpr std::array<FNamedGlyphFrame, 6> FieldFrames = {{
    {0, "Cross", 249},
    {0, "Triangle", 250},
    {0, "Square", 251},
    {0, "Circle", 252},
    {1, "L1", 356},
    {1, "R1", 357},
}};

// The kind of the game's own pad pictures.
constexpr std::uint8_t GamePadKind = static_cast<std::uint8_t>(EGlyphStyle::PlayStation);

// Caps the count at four, which bounds the corner loops below whatever VertexCount says.
std::size_t CornerCount(const FScreenPrimitive& primitive) noexcept
{
    return std::min<std::size_t>(primitive.VertexCount, 4);
}

// A float coordinate as an integer: towards zero, within the 32-bit range, NaN as 0.
std::int32_t TruncateCoordinate(float value) noexcept
{
    if (!(value == value))
        return 0;
    // Both limits must be floats inside the integer range, since casting a float outside it is
    // undefined. The integer maximum itself would round up to 2^31 as a float and so be one too
    // large.
    constexpr float low = static_cast<float>(std::numeric_limits<std::int32_t>::min());
    constexpr float high = 2147483520.0f; // the largest float below 2^31
    return static_cast<std::int32_t>(std::clamp(value, low, high));
}

// Source 1, CLUT (0, 0), the 15-bit page of the picture's page; the blend mode stays.
void TextureWithPicture(FScreenPrimitive& primitive, const FPlacedGlyphPicture& picture) noexcept
{
    // Decoding the word replaces the whole page, so the blend mode is saved first and put back
    // after.
    const std::uint8_t blend = primitive.Texture.Page.BlendMode;
    // A page at X 512, Y 256 gives 8 for the column and 0x10 for the lower row, so 0x18 before the
    // colour depth is added from bit 7 up.
    const auto word = static_cast<std::uint16_t>((picture.PageX / 64) | (picture.PageY >= 256 ? 0x10 : 0) |
                                                 (ColourDepthDirect << 7));
    primitive.Texture.Source = 1;
    primitive.Texture.Page = DecodeTexpageWord(word);
    primitive.Texture.Page.BlendMode = blend;
    primitive.Texture.Palette = {};
    primitive.Textured = 1;
    SetQuadTexels(primitive, static_cast<float>(picture.X), static_cast<float>(picture.Y),
                  static_cast<float>(picture.Width), static_cast<float>(picture.Height));
}

// The last part of a sheet frame: its page, depth and CLUT, the blend mode kept, the quad over its texels.
void TextureWithSheetPart(FScreenPrimitive& primitive, const FSheetPart& part) noexcept
{
    // Source and Textured are left as they came, unlike in TextureWithPicture; the caller has
    // already skipped untextured primitives.
    const std::uint8_t blend = primitive.Texture.Page.BlendMode;
    primitive.Texture.Page = DecodeTexpageWordExtended(SheetPartTexpageWord(part));
    primitive.Texture.Page.BlendMode = blend;
    primitive.Texture.Palette = DecodeClutWordExtended(SheetPartClutWord(part));
    SetQuadTexels(primitive, part.U, part.V, part.Width, part.Height);
}

// Moves the half-open range from begin to end sideways. Both ends are clamped to the list, so a
// range that is reversed or lies past the end moves nothing.
void ShiftPrimitives(std::vector<FScreenPrimitive>& primitives, std::int64_t begin, std::int64_t end,
                     float dx)
{
    end = std::min<std::int64_t>(end, static_cast<std::int64_t>(primitives.size()));
    for (std::int64_t i = std::max<std::int64_t>(begin, 0); i < end; ++i)
        for (FScreenVertex& vertex : primitives[static_cast<std::size_t>(i)].Vertices)
            vertex.X += dx;
}

// The number a primitive of the list as it came has now: plus what was inserted below it.
std::int64_t CurrentIndex(const FButtonGlyphCache& cache, std::uint32_t original) noexcept
{
    // The comparison is strict because the first piece of a cut primitive keeps its place and the
    // others follow it. With two primitives inserted at 3, original 5 is now at 7 while original 3
    // is still at 3.
    std::int64_t index = original;
    for (const auto& [primitive, added] : cache.InsertedCounts)
        if (primitive < original)
            index += added;
    return index;
}

// Counts the extra pieces the primitive itself was cut into, summed over its cuts. Added to
// CurrentIndex this gives its last piece: two cuts that added two each put that piece four further
// on.
std::int64_t InsertedAt(const FButtonGlyphCache& cache, std::uint32_t original) noexcept
{
    std::int64_t count = 0;
    for (const auto& [primitive, added] : cache.InsertedCounts)
        if (primitive == original)
            count += added;
    return count;
}

struct FPolygonBox
{
    bool Valid = false;
    std::int32_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};

// Gives the bounds of a polygon packet as if it were moved by dx and dy. Other packet codes return
// a box that is not valid, which Overlap treats as touching nothing. The sums are 32-bit, so an
// offset cannot wrap the 16-bit vertices here.
FPolygonBox BoxOf(const FGpuPacket& packet, std::int32_t dx, std::int32_t dy) noexcept
{
    FPolygonBox box;
    if (packet.Code < GpuCode::PolygonFirst || packet.Code > GpuCode::PolygonLast)
        return box;
    const std::size_t count = (packet.Code & GpuCode::FourVertices) != 0 ? 4 : 3;
    box.Valid = true;
    box.MinX = box.MinY = std::numeric_limits<std::int32_t>::max();
    box.MaxX = box.MaxY = std::numeric_limits<std::int32_t>::min();
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::int32_t x = packet.Vertices[i].X + dx;
        const std::int32_t y = packet.Vertices[i].Y + dy;
        box.MinX = std::min(box.MinX, x);
        box.MaxX = std::max(box.MaxX, x);
        box.MinY = std::min(box.MinY, y);
        box.MaxY = std::max(box.MaxY, y);
    }
    return box;
}

// Strict comparisons mean that boxes sharing just an edge do not overlap: 0 to 12 and 12 to 24
// fail on 12 < 12.
bool Overlap(const FPolygonBox& a, const FPolygonBox& b) noexcept
{
    return a.Valid && b.Valid && a.MinX < b.MaxX && b.MinX < a.MaxX && a.MinY < b.MaxY && b.MinY < a.MaxY;
}

} // namespace

// The one static object gives a stable address. GetButtonPicture compares addresses, so repeated
// calls without a style keep their cached entries.
const IButtonGlyphs& EmptyButtonGlyphs() noexcept
{
    static const FEmptyButtonGlyphs empty;
    return empty;
}

// The table wins over the switch, and its directional entries are passed over. Other buttons get
// an empty name, which cannot match the non-empty names it is compared with in
// ReplaceButtonPictures.
std::string_view ButtonName(int button) noexcept
{
    for (const FButtonName& entry : ButtonNameTable)
        if (entry.Directional == 0 && static_cast<int>(entry.Button) == button)
            return entry.Name;
    switch (button)
    {
    case 12:
        return "Triangle";
    case 13:
        return "Circle";
    case 14:
        return "Cross";
    case 15:
        return "Square";
    default:
        return {};
    }
}

std::span<const FNamedGlyphFrame> BattleGlyphFrames(bool faceSwap) noexcept
{
    return faceSwap ? std::span<const FNamedGlyphFrame>(BattleFramesSwapped) : BattleFrames;
}

std::span<const FNamedGlyphFrame> FieldGlyphFrames(bool faceSwap) noexcept
{
    return faceSwap ? std::span<const FNamedGlyphFrame>(FieldFramesSwapped) : FieldFrames;
}

// Some entries are keyed by button mask, and the swap changes which button a mask means, so a real
// change empties the list. Placed pictures are found by kind and name and stay valid.
void SetFaceButtonSwap(FButtonGlyphCache& cache, bool swap)
{
    const std::uint8_t flag = swap ? 1 : 0;
    if (cache.FaceButtonSwap != flag)
        cache.ButtonPictureCount = 0;
    cache.FaceButtonSwap = flag;
}

// Returns the cached entry for key, asking the style on a miss. The button is used just on that
// miss, so a key must stand for the same button until the entries are dropped. The reference
// points into a fixed array whose slots are reused, so take what you need from it before the next
// lookup.
FButtonPictureEntry& GetButtonPicture(FButtonGlyphCache& cache, std::uint16_t key, int button,
                                      const IButtonGlyphs* style)
{
    const IButtonGlyphs& source = StyleOrEmpty(style);
    const std::int32_t revision = source.GetStyleSerial();
    if (cache.Style != &source || cache.StyleRevision != revision)
    {
        cache.Style = &source;
        cache.StyleRevision = revision;
        cache.ButtonPictureCount = 0;
    }
    const auto count = static_cast<std::size_t>(cache.ButtonPictureCount);
    for (std::size_t i = 0; i < count; ++i)
        if (cache.ButtonPictures[i].Key == key)
            return cache.ButtonPictures[i];

    const FSettingsRowItem picture = source.GetPadButtonGlyph(button);
    // When the array is full, the last slot is overwritten again and again and the count stays at
    // its limit; the earlier entries survive.
    FButtonPictureEntry& slot = cache.ButtonPictures[std::min(count, ButtonPictureSlots - 1)];
    slot.Key = key;
    slot.Kind = static_cast<std::uint8_t>(picture.Style);
    slot.Name = picture.Text;
    slot.Stamp = 0;
    cache.ButtonPictureCount = static_cast<std::int32_t>(std::min(count + 1, ButtonPictureSlots));
    return slot;
}

// Turns the entry for button 4 into one for the whole directional pad, changing it in place. The
// stamp records that this was done for the current style revision, so the four lookups and the
// joining are not repeated on a hit.
FButtonPictureEntry& GetDPadPicture(FButtonGlyphCache& cache, const IButtonGlyphs* style)
{
    FButtonPictureEntry& slot = GetButtonPicture(cache, DPadButtonKey, 4, style);
    // The added one keeps revision 0 apart from the 0 that a fresh entry carries as its stamp.
    const std::uint32_t stamp = static_cast<std::uint32_t>(cache.StyleRevision) + 1;
    if (slot.Stamp == stamp)
        return slot;
    slot.Stamp = stamp;
    if (slot.Kind == 0)
    {
        // Up, left, down, right.
        const IButtonGlyphs& source = StyleOrEmpty(style);
        std::string joined;
        bool complete = true;
        for (const int button : {4, 7, 6, 5})
        {
            const std::string name = source.GetPadButtonGlyph(button).Text;
            complete = complete && !name.empty();
            if (!joined.empty())
                joined += '|';
            joined += name;
        }
        // If one of the four names is missing, the entry keeps the name of button 4 alone. For the
        // other kinds the name is cut at its first underscore, so "DPad_Up" would become "DPad".
        if (complete)
            slot.Name = std::move(joined);
    }
    else if (const std::size_t cut = slot.Name.find('_'); cut != std::string::npos)
        slot.Name.resize(cut);
    return slot;
}

// Looks for a picture drawn earlier with the same kind, name and size variant, and draws and
// places one if there is none. A failure is not remembered, so the next call tries again. The
// pointer leads into cache.Pictures, and the callers here finish with it before they place
// another.
const FPlacedGlyphPicture* FindGlyphPicture(FButtonGlyphCache& cache, std::uint8_t kind,
                                            std::string_view name, std::uint8_t sizeVariant)
{
    for (const FPlacedGlyphPicture& picture : cache.Pictures)
        if (picture.FromImage == 0 && picture.Kind == kind && picture.SizeVariant == sizeVariant &&
            picture.Name == name)
            return &picture;
    const FGlyphPicture drawn = MakePadGlyphPicture(static_cast<EGlyphStyle>(kind), name,
                                                    static_cast<EGlyphPictureKind>(sizeVariant));
    FPlacedGlyphPicture* placed = PlaceGlyphPicture(cache, drawn.Width, drawn.Height, drawn.Pixels);
    if (placed == nullptr)
        return nullptr;
    placed->Kind = kind;
    placed->Name = std::string(name);
    placed->SizeVariant = sizeVariant;
    return placed;
}

// Packs pictures left to right on shelves, shelves top to bottom on a page, and then moves to the
// next page. Space is not given back, so once the pages run out each new picture gets null. The
// caller fills in the fields that identify the picture, since only size and position are set here.
FPlacedGlyphPicture* PlaceGlyphPicture(FButtonGlyphCache& cache, std::int32_t width, std::int32_t height,
                                       std::span<const std::uint16_t> texels)
{
    if (width < 1 || height < 1 || width > GlyphPageSize || height > GlyphPageSize ||
        texels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return nullptr;
    if (cache.Page >= GlyphPageCount)
        return nullptr;
    // A new shelf starts below the tallest picture of the old one. The size check above ensures
    // that the picture fits the empty shelf's width.
    if (cache.ShelfX + width > GlyphPageSize)
    {
        cache.ShelfY += cache.ShelfHeight;
        cache.ShelfX = 0;
        cache.ShelfHeight = 0;
    }
    // Moving to a new page gives up the room left on the old one, even for smaller pictures that
    // come later.
    if (cache.ShelfY + height > GlyphPageSize)
    {
        ++cache.Page;
        cache.ShelfX = cache.ShelfY = cache.ShelfHeight = 0;
    }
    if (cache.Page >= GlyphPageCount)
        return nullptr;

    FPlacedGlyphPicture placed;
    // Pages lie four to a row, so page 5 is the second column of the second row.
    placed.PageX = (cache.Page % 4) * GlyphPageSize;
    placed.PageY = (cache.Page / 4) * GlyphPageSize;
    placed.X = cache.ShelfX;
    placed.Y = cache.ShelfY;
    placed.Width = width;
    placed.Height = height;

    FVramImage image;
    image.X = static_cast<std::uint16_t>(placed.PageX + placed.X);
    image.Y = static_cast<std::uint16_t>(placed.PageY + placed.Y);
    image.Width = static_cast<std::int16_t>(width);
    image.Height = static_cast<std::int16_t>(height);
    image.Units.assign(texels.begin(), texels.begin() + static_cast<std::ptrdiff_t>(width) * height);
    cache.Vram.Upload(image);

    cache.ShelfX += width;
    cache.ShelfHeight = std::max(cache.ShelfHeight, height);
    cache.Pictures.push_back(std::move(placed));
    return &cache.Pictures.back();
}

// Spreads the given texel rectangle over the corners and keeps the quad's orientation, so a
// mirrored quad stays mirrored. With U values 16, 40, 16, 40, an x of 64 and a width of 24, the
// corners get 64, 88, 64, 88.
void SetQuadTexels(FScreenPrimitive& primitive, float x, float y, float width, float height) noexcept
{
    primitive.HasTexelBounds = 0;
    const std::size_t count = CornerCount(primitive);
    if (count == 0)
        return;
    // The smallest values must be known before the next loop starts to overwrite them. Each is a
    // copy of one corner's value, which makes the exact comparison there sound.
    float umin = primitive.Vertices[0].U;
    float vmin = primitive.Vertices[0].V;
    for (std::size_t i = 1; i < count; ++i)
    {
        umin = std::min(umin, primitive.Vertices[i].U);
        vmin = std::min(vmin, primitive.Vertices[i].V);
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        FScreenVertex& vertex = primitive.Vertices[i];
        vertex.U = vertex.U == umin ? x : x + width;
        vertex.V = vertex.V == vmin ? y : y + height;
    }
}

// The centre is the mean of the corners. Texels are not touched, so the picture stretches with the
// quad.
void ScaleQuadAboutCentre(FScreenPrimitive& primitive, float sx, float sy) noexcept
{
    const std::size_t count = CornerCount(primitive);
    if (count == 0)
        return;
    float cx = 0;
    float cy = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        cx += primitive.Vertices[i].X;
        cy += primitive.Vertices[i].Y;
    }
    cx /= static_cast<float>(count);
    cy /= static_cast<float>(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        FScreenVertex& vertex = primitive.Vertices[i];
        vertex.X = cx + (vertex.X - cx) * sx;
        vertex.Y = cy + (vertex.Y - cy) * sy;
    }
}

// Retextures the primitive of each record in place, so the list keeps its length and order. A
// record that cannot be resolved leaves its primitive as it was. The scaling multiplies the
// present size, so running the same primitives through twice would scale them twice.
void ApplyGlyphCodes(FButtonGlyphCache& cache, std::span<FScreenPrimitive> primitives,
                     std::span<const FGlyphCodeRecord> records, const IButtonGlyphs* style,
                     const FSpriteSheet* sheet, std::span<const FNamedGlyphFrame> namedFrames,
                     std::span<const FSettingsRowItem> namedPictures)
{
    for (const FGlyphCodeRecord& record : records)
    {
        if (record.Primitive >= primitives.size() || primitives[record.Primitive].Textured == 0)
            continue;
        FScreenPrimitive& primitive = primitives[record.Primitive];
        const std::uint16_t code = record.GlyphCode;

        // Codes fall into three ranges: below 256 a button mask, from 256 an index into
        // namedPictures, from 512 a picture of the sheet. So 258 is named picture 2 and 515 is
        // sheet picture 3.
        if (code >= 512)
        {
            const FSheetPicture* image = sheet != nullptr ? sheet->Picture(code - 512) : nullptr;
            if (image == nullptr)
                continue;
            // Pictures from the sheet are matched by hash rather than by code, so two codes with
            // the same hash share one placed picture. A hash of 0 counts as not yet worked out.
            const std::uint64_t identity = image->Hash != 0 ? image->Hash : AddPictureHash(*image);
            const FPlacedGlyphPicture* placed = nullptr;
            for (const FPlacedGlyphPicture& picture : cache.Pictures)
                if (picture.FromImage != 0 && picture.Identity == identity)
                {
                    placed = &picture;
                    break;
                }
            if (placed == nullptr)
            {
                FPlacedGlyphPicture* made =
                    PlaceGlyphPicture(cache, image->Width, image->Height, image->Texels);
                if (made == nullptr)
                    continue;
                made->FromImage = 1;
                made->Identity = identity;
                placed = made;
            }
            TextureWithPicture(primitive, *placed);
            continue;
        }

        std::uint8_t kind = 0;
        std::string name;
        if (code < 256)
        {
            const FButtonPictureEntry& entry =
                GetButtonPicture(cache, code, ButtonIndexOfMask(code, cache.FaceButtonSwap != 0), style);
            kind = entry.Kind;
            name = entry.Name;
        }
        else
        {
            const std::size_t index = code - 256u;
            if (index >= namedPictures.size())
                continue;
            kind = static_cast<std::uint8_t>(namedPictures[index].Style);
            name = namedPictures[index].Text;
        }
        if (name.empty())
            continue;

        if (kind == GamePadKind)
        {
            const auto frame =
                std::find_if(namedFrames.begin(), namedFrames.end(),
                             [&](const FNamedGlyphFrame& entry)
                             { return entry.GlyphArgument == record.GlyphArgument && entry.Name == name; });
            // A matching row settles the record: without a sheet or without parts the primitive
            // stays as it is. A missing row or frame 0 goes on to the drawn picture instead.
            if (frame != namedFrames.end() && frame->Frame != 0)
            {
                const std::span<const FSheetPart> parts =
                    sheet != nullptr ? sheet->GetFrameParts(frame->Frame) : std::span<const FSheetPart>{};
                if (!parts.empty())
                    TextureWithSheetPart(primitive, parts.back());
                continue;
            }
        }

        const FPlacedGlyphPicture* picture = FindGlyphPicture(cache, kind, name, record.GlyphArgument);
        if (picture == nullptr)
            continue;
        // The quad was laid out for a picture of 32 by 18 with argument 1 and 24 by 24 otherwise.
        // A 48 by 24 picture with argument 0 therefore doubles the width and keeps the height.
        const auto width = static_cast<float>(picture->Width);
        const auto height = static_cast<float>(picture->Height);
        if (record.GlyphArgument == 1)
            ScaleQuadAboutCentre(primitive, width / 32.0f, height / 18.0f);
        else
            ScaleQuadAboutCentre(primitive, width / 24.0f, height / 24.0f);
        TextureWithPicture(primitive, *picture);
    }
}

// Cuts each named button out of its text primitive, leaving up to three pieces: the text before
// it, the glyph and the text after it. Later pieces shift sideways to fit the glyph's width.
// Records hold indices of the list as it came, which CurrentIndex translates as the list grows.
void ReplaceButtonPictures(FButtonGlyphCache& cache, std::vector<FScreenPrimitive>& primitives,
                           std::span<const FButtonPictureRecord> records, const IButtonGlyphs* style,
                           std::vector<std::int32_t>* indexMap, std::uint32_t* counter)
{
    std::vector<FButtonPictureRecord>& sorted = cache.SortedRecords;
    sorted.assign(records.begin(), records.end());
    // Within one primitive the cuts must run from left to right, because each one goes on in the
    // right-hand rest of the one before.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const FButtonPictureRecord& a, const FButtonPictureRecord& b)
                     {
                         const auto ea = static_cast<std::uint32_t>(a.Entry);
                         const auto eb = static_cast<std::uint32_t>(b.Entry);
                         return ea != eb ? ea < eb : a.X < b.X;
                     });
    // Both tables describe cuts in one list, so what an earlier call left would send the indices
    // astray.
    cache.InsertedCounts.clear();
    cache.Remainders.clear();
    // The map follows the list entry for entry.
    if (indexMap != nullptr && indexMap->size() != primitives.size())
        indexMap->resize(primitives.size(), -1);

    for (const FButtonPictureRecord& record : sorted)
    {
        const auto original = static_cast<std::uint32_t>(record.Entry);
        const auto button = static_cast<int>(record.Button);
        if (button > 15)
            continue;

        // Where the record's primitive lies now; a primitive cut before goes on in what is left of it, the
        // record's x offset counted from that part's left edge.
        std::int64_t first = CurrentIndex(cache, original);
        float xOffset = static_cast<float>(record.X);
        const auto remainder =
            std::find_if(cache.Remainders.begin(), cache.Remainders.end(),
                         [original](const auto& entry) { return entry.first == original; });
        if (remainder != cache.Remainders.end())
        {
            // A negative remainder means that an earlier cut reached the right edge and left no
            // text to cut.
            if (remainder->second < 0.0f)
                continue;
            first += InsertedAt(cache, original);
            xOffset -= remainder->second;
        }
        if (first >= static_cast<std::int64_t>(primitives.size()))
            continue;

        const FButtonPictureEntry& entry =
            record.Directional != 0
                ? GetDPadPicture(cache, style)
                : GetButtonPicture(cache, static_cast<std::uint16_t>(button | NamedButtonKey), button, style);
        if (entry.Name.empty())
            continue;
        // The text already shows the game's own picture for this button, so there is nothing to
        // replace.
        if (entry.Kind == GamePadKind &&
            entry.Name == (record.Directional != 0 ? std::string_view("DPad") : ButtonName(button)))
            continue;
        const std::uint8_t kind = entry.Kind;
        const std::string name = entry.Name;
        const FPlacedGlyphPicture* picture = FindGlyphPicture(cache, kind, name, 0);
        const auto at = static_cast<std::size_t>(first);
        if (picture == nullptr || primitives[at].Textured == 0 || CornerCount(primitives[at]) < 3)
            continue;

        const FScreenPrimitive q = primitives[at];
        const std::size_t corners = CornerCount(q);
        float xmin = q.Vertices[0].X, xmax = q.Vertices[0].X, ymin = q.Vertices[0].Y, umin = q.Vertices[0].U;
        for (std::size_t i = 1; i < corners; ++i)
        {
            xmin = std::min(xmin, q.Vertices[i].X);
            xmax = std::max(xmax, q.Vertices[i].X);
            ymin = std::min(ymin, q.Vertices[i].Y);
            umin = std::min(umin, q.Vertices[i].U);
        }
        const float a = xmin + xOffset;
        const float r = std::min(a + static_cast<float>(record.Width), xmax);
        const auto glyphWidth = static_cast<float>(picture->Width);
        const auto glyphHeight = static_cast<float>(picture->Height);
        // The glyph is drawn at half its picture's size, and the shift is the difference between
        // that and the width cut out. A 32 wide picture in a 12 wide gap gives 16 - 12, so what
        // follows moves right by 4; a 24 wide one moves nothing.
        const float shift = glyphWidth * 0.5f + a - r;

        std::vector<FScreenPrimitive>& made = cache.NewPrimitives;
        made.clear();
        if (xmin < a)
        {
            FScreenPrimitive left = q;
            for (std::size_t i = 0; i < corners; ++i)
            {
                FScreenVertex& vertex = left.Vertices[i];
                if (vertex.X != xmin)
                    vertex.X = a;
                // Texels advance one per unit of X, so the piece shows its part of the text
                // unstretched.
                vertex.U = vertex.X - xmin + umin;
            }
            made.push_back(left);
        }
        FScreenPrimitive glyph;
        // The glyph starts as a 12 by 12 quad. It takes over the texture of the cut primitive
        // because TextureWithPicture keeps the blend mode found there.
        InitScreenQuad(glyph, TruncateCoordinate(a), TruncateCoordinate(ymin), 12, 12, q.Texture, 0, 0,
                       {128, 128, 128});
        glyph.SemiTransparent = q.SemiTransparent;
        glyph.SemiMode = q.SemiMode;
        glyph.Modulate = 0;
        ScaleQuadAboutCentre(glyph, glyphWidth / 24.0f, glyphHeight / 24.0f);
        // Scaling spread the quad about its centre, and this brings the left edge back to where it
        // began. For a 32 wide picture, a quad from 100 to 112 grows to 98 to 114, and adding 8 -
        // 6 makes it 100 to 116.
        for (FScreenVertex& vertex : glyph.Vertices)
            vertex.X += glyphWidth * 0.25f - 6.0f;
        TextureWithPicture(glyph, *picture);
        made.push_back(glyph);
        const bool rightPart = r < xmax;
        if (rightPart)
        {
            FScreenPrimitive right = q;
            for (std::size_t i = 0; i < corners; ++i)
            {
                FScreenVertex& vertex = right.Vertices[i];
                // The order matters: U has to come from the unshifted X, since the shift moves the
                // text on screen but not in its texture.
                vertex.X = vertex.X == xmin ? r : xmax;
                vertex.U = vertex.X - xmin + umin;
                vertex.X += shift;
            }
            made.push_back(right);
        }

        const auto k = static_cast<std::int64_t>(made.size());
        primitives[at] = made[0];
        primitives.insert(primitives.begin() + static_cast<std::ptrdiff_t>(at) + 1, made.begin() + 1,
                          made.end());

        const auto groupEnd = static_cast<std::uint32_t>(record.SecondEntry);
        // This cut is not yet in InsertedCounts, so its k - 1 new primitives are added by hand.
        // With first 4, k 3, a group end of 8 and no earlier cuts, indices 7 to 9 move, which were
        // 5 to 7 before.
        if (groupEnd != 0)
            ShiftPrimitives(primitives, first + k, CurrentIndex(cache, groupEnd) + k - 1, shift);

        cache.InsertedCounts.emplace_back(original, static_cast<std::uint32_t>(k - 1));
        // Measures how much of the original width is used up, as record offsets count from the
        // original left edge. A cut from 10 to 22 leaves 22, so a later record at 40 starts 18
        // into the rest.
        const float left = (remainder != cache.Remainders.end() ? remainder->second : 0.0f) + (r - xmin);
        const float next = rightPart ? std::max(left, 0.0f) : -1.0f;
        if (remainder != cache.Remainders.end())
            remainder->second = next;
        else
            cache.Remainders.emplace_back(original, next);

        const auto shiftEnd = static_cast<std::uint32_t>(record.OwnerValue);
        if (shiftEnd != 0)
        {
            // The value is one above the index, which leaves 0 free for none. By now this cut is
            // in InsertedCounts, so the range covers the primitive and the pieces it was cut into.
            const std::int64_t start = CurrentIndex(cache, shiftEnd - 1);
            ShiftPrimitives(primitives, start, start + 1 + InsertedAt(cache, shiftEnd - 1), shift);
        }

        if (indexMap != nullptr && at < indexMap->size())
        {
            (*indexMap)[at] = -1;
            indexMap->insert(indexMap->begin() + static_cast<std::ptrdiff_t>(at) + 1,
                             static_cast<std::size_t>(k - 1), -1);
        }
        // Keeps the caller's index on the same primitive: with a cut at 4 into three pieces, 10
        // becomes 12, while 4 or less stays.
        if (counter != nullptr && static_cast<std::int64_t>(*counter) > first)
            *counter += static_cast<std::uint32_t>(k - 1);
    }
}

// Rearranges the packets of the face buttons so that each button sits where the style's picture
// for it belongs. It works out the moves first and checks them, and a failed check returns before
// a packet has been changed.
void FindButtonPictures(FButtonGlyphCache& cache, std::span<FGpuPacket> packets, const IButtonGlyphs* style)
{
    const bool swap = cache.FaceButtonSwap != 0;
    std::array<std::uint16_t, 4> tags{};
    std::array<std::array<std::int32_t, 2>, 4> positions{};
    for (const FGpuPacket& packet : packets)
    {
        const std::uint16_t tag = packet.FaceButtonTag;
        if (tag == 0 || static_cast<std::uint16_t>(packet.GlyphCode) != tag || packet.ShoulderButton != 0)
            continue;
        // Slots come from the game's own names, so tags and positions are indexed by where a
        // button normally lies. If two packets share a slot, the later one sets its position.
        const int slot = LookupGlyphName(EGlyphStyle::PlayStation, ButtonName(ButtonIndexOfMask(tag, swap)));
        if (slot == 0)
            return;
        tags[static_cast<std::size_t>(slot - 1)] = tag;
        positions[static_cast<std::size_t>(slot - 1)] = {packet.Vertices[0].X, packet.Vertices[0].Y};
    }

    std::array<std::array<std::int32_t, 2>, 4> offsets{};
    std::array<bool, 4> taken{};
    bool moved = false;
    for (std::size_t i = 0; i < 4; ++i)
    {
        if (tags[i] == 0)
            continue;
        const FButtonPictureEntry& picture =
            GetButtonPicture(cache, tags[i], ButtonIndexOfMask(tags[i], swap), style);
        const int j = LookupGlyphName(static_cast<EGlyphStyle>(picture.Kind), picture.Name) - 1;
        // The moves must be a rearrangement among the buttons present: a target that is unknown,
        // absent or already taken calls the whole thing off.
        if (j < 0 || tags[static_cast<std::size_t>(j)] == 0 || taken[static_cast<std::size_t>(j)])
            return;
        taken[static_cast<std::size_t>(j)] = true;
        // A button at X 100 whose picture belongs to the slot at 120 gets an offset of 20, and its
        // counterpart gets -20 if the two trade places.
        offsets[i] = {positions[static_cast<std::size_t>(j)][0] - positions[i][0],
                      positions[static_cast<std::size_t>(j)][1] - positions[i][1]};
        moved = moved || static_cast<std::size_t>(j) != i;
    }
    if (!moved)
        return;

    const auto slotOf = [&tags](std::uint16_t tag) -> int
    {
        if (tag == 0)
            return -1;
        for (std::size_t i = 0; i < 4; ++i)
            if (tags[i] == tag)
                return static_cast<int>(i);
        return -1;
    };
    for (std::size_t a = 0; a < packets.size(); ++a)
    {
        const int slotA = slotOf(packets[a].FaceButtonTag);
        if (slotA < 0)
            continue;
        const auto& offsetA = offsets[static_cast<std::size_t>(slotA)];
        for (std::size_t b = a + 1; b < packets.size(); ++b)
        {
            const int slotB = slotOf(packets[b].FaceButtonTag);
            if (slotB < 0 || slotB == slotA)
                continue;
            const auto& offsetB = offsets[static_cast<std::size_t>(slotB)];
            // Gives up if two packets of different buttons would newly cover each other. Overlaps
            // that were there before are accepted, and packets of one button move together, so
            // they are not compared.
            if (Overlap(BoxOf(packets[a], offsetA[0], offsetA[1]),
                        BoxOf(packets[b], offsetB[0], offsetB[1])) &&
                !Overlap(BoxOf(packets[a], 0, 0), BoxOf(packets[b], 0, 0)))
                return;
        }
    }

    for (FGpuPacket& packet : packets)
    {
        const int slot = slotOf(packet.FaceButtonTag);
        if (slot < 0)
            continue;
        const auto& offset = offsets[static_cast<std::size_t>(slot)];
        for (FGpuVertex& vertex : packet.Vertices)
        {
            vertex.X = static_cast<std::int16_t>(vertex.X + offset[0]);
            vertex.Y = static_cast<std::int16_t>(vertex.Y + offset[1]);
        }
    }
}

void ApplyButtonPicturesToList(FButtonGlyphCache& cache, std::vector<FScreenPrimitive>& list,
                               std::span<const FButtonPictureRecord> records, const IButtonGlyphs* style,
                               FVramTexture& glyphVram)
{
    // Without a style the list keeps the game's own pictures.
    if (style == nullptr || records.empty())
        return;
    ReplaceButtonPictures(cache, list, records, style, nullptr, nullptr);
    // This has to come after the replacement, which may have uploaded new pictures to cache.Vram.
    FollowVram(glyphVram, cache.Vram);
}

bool ApplyButtonPicturesToPicture(FButtonGlyphCache& cache, std::vector<FScreenPrimitive>& list,
                                  std::vector<std::int32_t>* matchMap, std::uint32_t& splitIndex,
                                  std::span<const FButtonPictureRecord> records, const IButtonGlyphs* style,
                                  const std::shared_ptr<FVramTexture>& glyphVram,
                                  std::shared_ptr<FVramTexture>& pictureGlyphVram)
{
    // Cleared before the early returns, so the caller cannot go on using the texture of an earlier
    // picture.
    pictureGlyphVram.reset();
    if (style == nullptr || records.empty())
        return false;
    const std::size_t before = list.size();
    // The map and the split index are adjusted along with the list, so both still fit it after
    // primitives have been inserted.
    ReplaceButtonPictures(cache, list, records, style, matchMap, &splitIndex);
    if (list.size() == before)
        return false;
    if (glyphVram)
    {
        FollowVram(*glyphVram, cache.Vram);
        pictureGlyphVram = glyphVram;
    }
    return true;
}

} // namespace Varnoth
