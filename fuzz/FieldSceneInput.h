#pragma once

// The input of fuzz_field_scene, read by the target and written by the seed program: a scenery, gear
// pieces, two frame buffers (the current one and, when flagged, the previous one), the fraction and the
// four settings bytes. Every list is led by a count byte (the screen wave's cells by a 16-bit count of at
// most 280), so that a run stays small; indices of every kind may point anywhere.
//
//   flags (bit 0 a previous frame follows the current one), the fraction (float bits, 32-bit), the
//   settings (sorting, scenery filter, sprite filter, anti-aliasing: a byte each), the gear hash (32-bit)
//   scenery models: each its parts; a model part: vertices (3 x signed 16-bit), primitives (kind, code,
//     four 16-bit vertex indices, eight uv bytes, texture page and CLUT words)
//   scenery parts: model index (16-bit), drawn first, screen surface (a byte each), first polygon and
//     polygon count (16-bit each)
//   scenery polygons: part, primitive (16-bit each), code byte, texture page and CLUT words (decoded as
//     the port's extended words)
//   seam entries: part, vertex, owner (16-bit each), the point (3 x float); sorted by part and vertex as
//     the scenery keeps them
//   gear model parts (as the scenery's model parts), gear lit parts: attribute bytes (a count, then one
//     byte each), texture words (a count, then 32-bit each)
//   gear pieces: slot id (signed 16-bit), model part and lit part (a byte each, past the lists for none:
//     a piece with neither is a shadow), half width and half depth (signed 16-bit), first primitive
//     (16-bit), primitive count (signed byte), the extended-page flag (byte)
//   further texture regions: key (32-bit), u0, v0, u1, v1 (a byte each)
//   each frame buffer (FieldSceneFuzz::TransferFrame lists its members in order)
// A float is a signed 32-bit value in 256ths; a matrix entry of a float transform a signed 16-bit value
// in 4,096ths. Every value is little-endian; past the input's end every byte reads as 0.

#include "core/base/Bytes.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/FieldScene.h"
#include "core/fielddraw/ModelDrawList.h"
#include "core/fielddraw/SceneryModel.h"
#include "core/gear/ModelRelight.h"
#include "core/graphics/FieldScene.h"
#include "core/graphics/Mdl.h"
#include "core/graphics/TextureKey.h"
#include "fuzz/FuzzReader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>
#include <vector>

namespace Varnoth
{

// A gear piece as the input gives it: indices into the input's gear parts instead of pointers.
struct FFieldSceneFuzzPiece
{
    std::int32_t SlotId = 0;
    std::uint8_t Part = 0xFF; // into GearParts; none at or past its end
    std::uint8_t Lit = 0xFF;  // into GearLitParts; likewise
    std::int16_t HalfWidth = 0;
    std::int16_t HalfDepth = 0;
    std::uint32_t FirstPrimitive = 0;
    std::int32_t PrimitiveCount = 0;
    bool HighRows = false;
};

// The frame buffers' gear pieces point into GearParts and GearLitParts: the record moves, never copies.
struct FFieldSceneFuzzInput
{
    float Fraction = 1.0f;
    FFieldSceneSettings Settings;
    std::uint32_t GearHash = 0;
    FSceneryModel Scenery;
    std::vector<FMdlPart> GearParts;
    std::vector<FModelLitPart> GearLitParts;
    std::vector<FFieldSceneFuzzPiece> Pieces;
    std::vector<FTextureRegion> FurtherRegions;
    FFieldFrameBuffer Current;
    std::optional<FFieldFrameBuffer> Previous;

    FFieldSceneFuzzInput() = default;
    FFieldSceneFuzzInput(FFieldSceneFuzzInput&&) = default;
    FFieldSceneFuzzInput& operator=(FFieldSceneFuzzInput&&) = default;
    FFieldSceneFuzzInput(const FFieldSceneFuzzInput&) = delete;
    FFieldSceneFuzzInput& operator=(const FFieldSceneFuzzInput&) = delete;

    // The pieces with their pointers, as the static arrays and the frame buffers take them.
    std::vector<FModelPiece> ModelPieces() const
    {
        std::vector<FModelPiece> pieces;
        for (const FFieldSceneFuzzPiece& piece : Pieces)
        {
            FModelPiece made;
            made.SlotId = piece.SlotId;
            made.Part = piece.Part < GearParts.size() ? &GearParts[piece.Part] : nullptr;
            made.Piece = piece.Lit < GearLitParts.size() ? &GearLitParts[piece.Lit] : nullptr;
            made.HalfWidth = piece.HalfWidth;
            made.HalfDepth = piece.HalfDepth;
            made.FirstPrimitive = piece.FirstPrimitive;
            made.PrimitiveCount = piece.PrimitiveCount;
            made.HighRows = piece.HighRows;
            pieces.push_back(made);
        }
        return pieces;
    }
};

namespace FieldSceneFuzz
{

inline constexpr std::size_t MostListEntries = 255;

// The reading side of TransferInput: every member is assigned from the input.
struct FReadStream
{
    FFuzzReader In;

    template <class T> void U8(T& value) { value = static_cast<T>(In.Byte()); }
    template <class T> void U16(T& value) { value = static_cast<T>(In.Word()); }
    template <class T> void S8(T& value) { value = static_cast<T>(static_cast<std::int8_t>(In.Byte())); }
    template <class T> void S16(T& value) { value = static_cast<T>(static_cast<std::int16_t>(In.Word())); }
    template <class T> void U32(T& value) { value = static_cast<T>(In.Long()); }
    template <class T> void S32(T& value) { value = static_cast<T>(In.Signed()); }
    void Flag(bool& value) { value = (In.Byte() & 1) != 0; }
    void Float(float& value) { value = static_cast<float>(In.Signed()) / 256.0f; }
    void MatrixEntry(float& value)
    {
        value = static_cast<float>(static_cast<std::int16_t>(In.Word())) / 4096.0f;
    }
    void FloatBits(float& value) { value = std::bit_cast<float>(In.Long()); }
    // The list's count: read, and the list sized to it.
    template <class T> std::size_t Count(std::vector<T>& list, std::size_t limit = MostListEntries)
    {
        list.resize(std::min<std::size_t>(In.Byte(), limit));
        return list.size();
    }
    std::size_t WideCount(std::size_t limit) { return std::min<std::size_t>(In.Word(), limit); }
};

// The writing side: every member is written; lists past their limit are cut.
struct FWriteStream
{
    FBytes Bytes;

    void Put(std::uint32_t value, std::size_t bytes)
    {
        for (std::size_t i = 0; i < bytes; ++i)
            Bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    template <class T> void U8(const T& value) { Put(static_cast<std::uint32_t>(value), 1); }
    template <class T> void U16(const T& value) { Put(static_cast<std::uint32_t>(value), 2); }
    template <class T> void S8(const T& value) { Put(static_cast<std::uint32_t>(value), 1); }
    template <class T> void S16(const T& value) { Put(static_cast<std::uint32_t>(value), 2); }
    template <class T> void U32(const T& value) { Put(static_cast<std::uint32_t>(value), 4); }
    template <class T> void S32(const T& value) { Put(static_cast<std::uint32_t>(value), 4); }
    void Flag(const bool& value) { Put(value ? 1 : 0, 1); }
    static std::int64_t Scaled(float value, float scale, std::int64_t low, std::int64_t high)
    {
        const float scaled = value * scale;
        if (!(scaled == scaled))
            return 0;
        return std::clamp<std::int64_t>(std::llround(std::clamp(scaled, -3e9f, 3e9f)), low, high);
    }
    void Float(const float& value)
    {
        Put(static_cast<std::uint32_t>(Scaled(value, 256.0f, INT32_MIN, INT32_MAX)), 4);
    }
    void MatrixEntry(const float& value)
    {
        Put(static_cast<std::uint32_t>(Scaled(value, 4096.0f, INT16_MIN, INT16_MAX)), 2);
    }
    void FloatBits(const float& value) { Put(std::bit_cast<std::uint32_t>(value), 4); }
    template <class T> std::size_t Count(const std::vector<T>& list, std::size_t limit = MostListEntries)
    {
        const std::size_t count = std::min(list.size(), limit);
        Put(static_cast<std::uint32_t>(count), 1);
        return count;
    }
    std::size_t WideCount(std::size_t count)
    {
        Put(static_cast<std::uint32_t>(count), 2);
        return count;
    }
};

// The console's texture page and CLUT words of a decoded page and CLUT, in the extended form (bit 11 the
// rows from 512, the CLUT row from the whole word).
inline std::uint16_t TexpageWord(const FTexturePage& page)
{
    return static_cast<std::uint16_t>(((page.X / 64) & 15) | ((page.Y / 256) & 1) << 4 |
                                      (page.BlendMode & 3) << 5 | (page.ColourDepth & 3) << 7 |
                                      (page.Y >= 512 ? 0x800 : 0));
}
inline std::uint16_t ClutWord(const FClutPosition& clut)
{
    return static_cast<std::uint16_t>(((clut.X / 16) & 63) | (clut.Y & 1023) << 6);
}

template <class S> constexpr bool IsReading = std::is_same_v<S, FReadStream>;

void TransferShorts(auto& s, auto& vector)
{
    s.S16(vector.X);
    s.S16(vector.Y);
    s.S16(vector.Z);
}

void TransferLongs(auto& s, auto& values)
{
    for (auto& value : values)
        s.S32(value);
}

void TransferLongVector(auto& s, auto& vector)
{
    s.S32(vector.X);
    s.S32(vector.Y);
    s.S32(vector.Z);
}

void TransferFixed(auto& s, auto& transform)
{
    for (auto& value : transform.Matrix)
        s.S16(value);
    TransferLongVector(s, transform.Translation);
}

void TransferFloatTransform(auto& s, auto& transform)
{
    for (auto& value : transform.Matrix)
        s.MatrixEntry(value);
    for (auto& value : transform.Translation)
        s.Float(value);
}

void TransferBytes(auto& s, auto& bytes)
{
    for (auto& value : bytes)
        s.U8(value);
}

void TransferMdlPart(auto& s, auto& part)
{
    const std::size_t vertices = s.Count(part.Vertices);
    for (std::size_t v = 0; v < vertices; ++v)
        TransferShorts(s, part.Vertices[v]);
    const std::size_t primitives = s.Count(part.Primitives);
    for (std::size_t p = 0; p < primitives; ++p)
    {
        auto& primitive = part.Primitives[p];
        s.U8(primitive.Kind);
        s.U8(primitive.Code);
        for (auto& index : primitive.Indices)
            s.U16(index);
        TransferBytes(s, primitive.Uvs);
        s.U16(primitive.Texpage);
        s.U16(primitive.Clut);
    }
}

void TransferScenery(auto& s, auto& scenery)
{
    const std::size_t models = s.Count(scenery.Models);
    for (std::size_t m = 0; m < models; ++m)
    {
        const std::size_t parts = s.Count(scenery.Models[m]);
        for (std::size_t p = 0; p < parts; ++p)
            TransferMdlPart(s, scenery.Models[m][p]);
    }
    const std::size_t parts = s.Count(scenery.Parts);
    for (std::size_t p = 0; p < parts; ++p)
    {
        auto& part = scenery.Parts[p];
        s.U16(part.ModelIndex);
        s.U8(part.DrawnFirst);
        s.U8(part.ScreenSurface);
        s.U16(part.FirstPolygon);
        s.U16(part.PolygonCount);
    }
    const std::size_t polygons = s.Count(scenery.Polygons);
    for (std::size_t p = 0; p < polygons; ++p)
    {
        auto& polygon = scenery.Polygons[p];
        s.U16(polygon.PartIndex);
        s.U16(polygon.PrimitiveIndex);
        s.U8(polygon.Shading.Code);
        std::uint16_t page = TexpageWord(polygon.Page);
        std::uint16_t clut = ClutWord(polygon.Clut);
        s.U16(page);
        s.U16(clut);
        if constexpr (IsReading<std::remove_cvref_t<decltype(s)>>)
        {
            polygon.Page = DecodeTexpageWordExtended(page);
            polygon.Clut = DecodeClutWordExtended(clut);
        }
    }
    const std::size_t seams = s.Count(scenery.SeamEntries);
    for (std::size_t i = 0; i < seams; ++i)
    {
        auto& seam = scenery.SeamEntries[i];
        s.U16(seam.Part);
        s.U16(seam.Vertex);
        s.U16(seam.Owner);
        s.Float(seam.X);
        s.Float(seam.Y);
        s.Float(seam.Z);
    }
    if constexpr (IsReading<std::remove_cvref_t<decltype(s)>>)
        std::stable_sort(scenery.SeamEntries.begin(), scenery.SeamEntries.end(),
                         [](const FSeamEntry& a, const FSeamEntry& b)
                         { return std::tie(a.Part, a.Vertex) < std::tie(b.Part, b.Vertex); });
}

void TransferGears(auto& s, auto& input)
{
    const std::size_t parts = s.Count(input.GearParts);
    for (std::size_t p = 0; p < parts; ++p)
        TransferMdlPart(s, input.GearParts[p]);
    const std::size_t lit = s.Count(input.GearLitParts);
    for (std::size_t p = 0; p < lit; ++p)
    {
        auto& part = input.GearLitParts[p];
        const std::size_t shadings = s.Count(part.Shading);
        for (std::size_t k = 0; k < shadings; ++k)
            s.U8(part.Shading[k].Code);
        const std::size_t words = s.Count(part.TextureWords);
        for (std::size_t k = 0; k < words; ++k)
            s.U32(part.TextureWords[k]);
    }
    const std::size_t pieces = s.Count(input.Pieces);
    for (std::size_t p = 0; p < pieces; ++p)
    {
        auto& piece = input.Pieces[p];
        s.S16(piece.SlotId);
        s.U8(piece.Part);
        s.U8(piece.Lit);
        s.S16(piece.HalfWidth);
        s.S16(piece.HalfDepth);
        s.U16(piece.FirstPrimitive);
        s.S8(piece.PrimitiveCount);
        s.Flag(piece.HighRows);
    }
    const std::size_t regions = s.Count(input.FurtherRegions);
    for (std::size_t r = 0; r < regions; ++r)
    {
        auto& region = input.FurtherRegions[r];
        // The box's corners; a region is read back as the box between them.
        std::uint32_t key = region.Key;
        std::uint8_t u0 = region.U, v0 = region.V;
        std::uint8_t u1 = static_cast<std::uint8_t>(region.U + std::max(region.Width, std::uint16_t{1}) - 1);
        std::uint8_t v1 = static_cast<std::uint8_t>(region.V + std::max(region.Height, std::uint16_t{1}) - 1);
        s.U32(key);
        s.U8(u0);
        s.U8(v0);
        s.U8(u1);
        s.U8(v1);
        if constexpr (IsReading<std::remove_cvref_t<decltype(s)>>)
            region = FTextureRegion(key, u0, v0, u1, v1);
    }
}

void TransferBackdrop(auto& s, auto& band)
{
    s.U8(band.Active);
    auto& settings = band.Settings;
    s.U8(settings.On);
    s.U8(settings.Faded);
    s.S16(settings.TextureX);
    s.S16(settings.TextureY);
    s.U16(settings.Width);
    s.U16(settings.Height);
    s.U16(settings.PaletteX);
    s.U16(settings.PaletteY);
    s.U16(settings.ColourDepth);
    s.U16(settings.TurnFactor);
    TransferLongs(s, settings.Horizon);
    TransferBytes(s, settings.ColourA);
    TransferBytes(s, settings.ColourB);
    TransferBytes(s, settings.ColourC);
    s.U16(settings.GroundScale);
    s.U16(settings.DistanceScale);
    s.U16(settings.DistanceStart);
    s.U32(settings.Fills);
    s.S32(band.Scroll);
    s.S32(band.Horizon);
    s.S32(band.Ground);
    s.S32(band.Zoom);
    s.S32(band.DepthLimit);
}

void TransferWaveCell(auto& s, auto& cell)
{
    for (auto& corner : cell.Corners)
    {
        s.S16(corner[0]);
        s.S16(corner[1]);
    }
}

// One frame buffer; `pieces` is the input's gear pieces, of which the frame's gear list holds the first
// ones (a count byte).
//   frame id (32-bit), holds drawing (byte), background (3 bytes), area x, y, width, height (signed
//     16-bit), projection distance (32-bit), derived view 0 (nine signed 16-bit entries, 3 x 32-bit),
//     eye and target (3 x 32-bit each)
//   part views: float transform (nine matrix entries, 3 floats), culled byte; part positions (3 x 32-bit)
//   polygon draws: 12 colour bytes, flat colour byte, layer (16-bit)
//   morphs: part, count, first (16-bit each); morph vertices (3 x signed 16-bit); texture scrolls: part
//     (16-bit), du, dv (a byte each)
//   anchors: id (32-bit), float position (3 floats), whole-unit position (3 x 32-bit), world space (byte)
//   sprites: fixed transform, four corners (3 x signed 16-bit), u0, u1, v0, v1, part v0, part v1 (signed
//     16-bit), texture page and CLUT words, colour (32-bit), layer (32-bit), anchor index (16-bit)
//   particle quads: id (32-bit), countdown (16-bit), fixed transform, four corners, four texture pairs
//     (32-bit), texture page and CLUT words, colour (3 bytes), layer and position (3) (32-bit each)
//   sprite models: fixed view, translation (3 x 32-bit); model polygons: model (16-bit), id (32-bit),
//     kind, corner count, four corners (3 x signed 16-bit), eight uv bytes, flag byte, texture page and
//     CLUT words, 12 colour bytes, colour flag byte, layer (16-bit), drawn (byte)
//   backdrop band: active, on, faded (bytes), texture x, y, width, height, palette x, y, colour depth,
//     turn factor (16-bit), the horizon values (3 x 32-bit), colours A, B, C (9 bytes), ground scale,
//     distance scale, distance start (16-bit), fills, scroll, horizon, ground, zoom, depth limit (32-bit)
//   gears: key (32-bit), piece count (byte); piece transforms: fixed transform, slot position (3 x
//     32-bit), drawn and float flags (bytes), float transform; primitive records: 12 colour bytes, layer
//     (16-bit); gear triangles: three corners (3 x signed 16-bit), 9 colour bytes, 6 uv bytes, texture
//     page and CLUT words, layer (16-bit), key byte, three vertex ids (32-bit); attached transforms: key
//     byte, float transform
//   draw order: index (16-bit), kind, sub-kind (bytes)
//   screen wave: on (byte), cell count (16-bit, at most 280; the rest stay zero), each cell four corners
//     of signed 16-bit x and y; wide cells (a count byte), likewise
void TransferFrame(auto& s, auto& frame, std::span<const FModelPiece> pieces)
{
    constexpr bool reading = IsReading<std::remove_cvref_t<decltype(s)>>;
    s.U32(frame.FrameId);
    s.U8(frame.Continuous);
    TransferBytes(s, frame.ClearColour);
    s.S16(frame.AreaX);
    s.S16(frame.AreaY);
    s.S16(frame.AreaWidth);
    s.S16(frame.AreaHeight);
    s.S32(frame.Distance);
    TransferFixed(s, frame.DerivedViews[0]);
    TransferLongs(s, frame.Eye);
    TransferLongs(s, frame.Target);

    auto& scenery = frame.SceneryOutput;
    const std::size_t views = s.Count(scenery.PartViews);
    for (std::size_t i = 0; i < views; ++i)
    {
        TransferFloatTransform(s, scenery.PartViews[i].FloatView);
        s.U8(scenery.PartViews[i].Culled);
    }
    const std::size_t positions = s.Count(scenery.PartPositions);
    for (std::size_t i = 0; i < positions; ++i)
        TransferLongVector(s, scenery.PartPositions[i]);
    const std::size_t draws = s.Count(scenery.PolygonDraws);
    for (std::size_t i = 0; i < draws; ++i)
    {
        auto& draw = scenery.PolygonDraws[i];
        TransferBytes(s, draw.Colours);
        s.U8(draw.FlatColour);
        s.U16(draw.Depth);
    }
    const std::size_t morphs = s.Count(scenery.Morphs);
    for (std::size_t i = 0; i < morphs; ++i)
    {
        s.U16(scenery.Morphs[i].Part);
        s.U16(scenery.Morphs[i].Count);
        s.U16(scenery.Morphs[i].First);
    }
    const std::size_t morphed = s.Count(scenery.MorphVertices);
    for (std::size_t i = 0; i < morphed; ++i)
        TransferShorts(s, scenery.MorphVertices[i]);
    const std::size_t scrolls = s.Count(scenery.TextureScrolls);
    for (std::size_t i = 0; i < scrolls; ++i)
    {
        s.U16(scenery.TextureScrolls[i].Part);
        s.S8(scenery.TextureScrolls[i].Du);
        s.S8(scenery.TextureScrolls[i].Dv);
    }

    const std::size_t anchors = s.Count(frame.SpriteInstances);
    for (std::size_t i = 0; i < anchors; ++i)
    {
        auto& anchor = frame.SpriteInstances[i];
        s.U32(anchor.InstanceId);
        for (auto& value : anchor.CameraPosition)
            s.Float(value);
        TransferLongs(s, anchor.FieldPosition);
        s.U8(anchor.Shadow);
    }
    const std::size_t sprites = s.Count(frame.SpriteParts);
    for (std::size_t i = 0; i < sprites; ++i)
    {
        auto& quad = frame.SpriteParts[i].Quad;
        TransferFixed(s, quad.Transform);
        for (auto& corner : quad.Corners)
            TransferShorts(s, corner);
        s.S16(quad.U0);
        s.S16(quad.U1);
        s.S16(quad.V0);
        s.S16(quad.V1);
        s.S16(quad.PartV0);
        s.S16(quad.PartV1);
        s.U16(quad.Texpage);
        s.U16(quad.Clut);
        s.U32(quad.Colour);
        s.S32(quad.Order);
        s.U16(frame.SpriteParts[i].Instance);
    }
    const std::size_t quads = s.Count(frame.ParticleQuads);
    for (std::size_t i = 0; i < quads; ++i)
    {
        auto& quad = frame.ParticleQuads[i];
        s.U32(quad.Id);
        s.U16(quad.Life);
        TransferFixed(s, quad.Transform);
        for (auto& corner : quad.Corners)
            TransferShorts(s, corner);
        for (auto& word : quad.TextureWords)
            s.U32(word);
        s.U16(quad.TexturePage);
        s.U16(quad.Clut);
        TransferBytes(s, quad.Colour);
        s.S32(quad.Depth);
        TransferLongs(s, quad.Position);
    }

    auto& models = frame.SpriteModelOutput;
    const std::size_t objects = s.Count(models.Objects);
    for (std::size_t i = 0; i < objects; ++i)
    {
        TransferFixed(s, models.Objects[i].View);
        TransferLongs(s, models.Objects[i].Translation);
    }
    const std::size_t primitives = s.Count(models.Primitives);
    for (std::size_t i = 0; i < primitives; ++i)
    {
        auto& primitive = models.Primitives[i];
        s.U16(primitive.Object);
        s.U32(primitive.Id);
        s.U8(primitive.Kind);
        s.U8(primitive.VertexCount);
        for (auto& corner : primitive.Vertices)
            TransferShorts(s, corner);
        TransferBytes(s, primitive.Uvs);
        s.U8(primitive.ShadingFlags);
        s.U16(primitive.Texpage);
        s.U16(primitive.Clut);
        TransferBytes(s, primitive.Colours);
        s.U8(primitive.Fogged);
        s.U16(primitive.Depth);
        s.U8(primitive.Visible);
    }

    TransferBackdrop(s, frame.BackdropBand);

    auto& gears = frame.GearModels;
    s.U32(gears.Key);
    std::size_t pieceCount = std::min(gears.Pieces.size(), pieces.size());
    s.U8(pieceCount);
    if constexpr (reading)
        gears.Pieces.assign(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(
                                                                 std::min(pieceCount, pieces.size())));
    const std::size_t transforms = s.Count(gears.PieceTransforms);
    for (std::size_t i = 0; i < transforms; ++i)
    {
        auto& transform = gears.PieceTransforms[i];
        TransferFixed(s, transform.Transform);
        TransferLongs(s, transform.SlotPosition);
        s.U8(transform.Drawn);
        s.U8(transform.HasFloatTransform);
        TransferFloatTransform(s, transform.FloatTransform);
    }
    const std::size_t records = s.Count(gears.Primitives);
    for (std::size_t i = 0; i < records; ++i)
    {
        for (auto& colour : gears.Primitives[i].Colours)
            TransferBytes(s, colour);
        s.U16(gears.Primitives[i].Depth);
    }
    const std::size_t triangles = s.Count(gears.ClothTriangles);
    for (std::size_t i = 0; i < triangles; ++i)
    {
        auto& triangle = gears.ClothTriangles[i];
        for (auto& corner : triangle.Vertices)
            TransferShorts(s, corner);
        for (auto& colour : triangle.Colours)
            TransferBytes(s, colour);
        for (auto& uv : triangle.Uvs)
            TransferBytes(s, uv);
        s.U16(triangle.Texpage);
        s.U16(triangle.Clut);
        s.U16(triangle.Depth);
        s.U8(triangle.Object);
        for (auto& id : triangle.Ids)
            s.U32(id);
    }
    const std::size_t attached = s.Count(gears.ClothTransforms);
    for (std::size_t i = 0; i < attached; ++i)
    {
        s.U8(gears.ClothTransforms[i].SlotId);
        TransferFloatTransform(s, gears.ClothTransforms[i].FloatTransform);
    }

    const std::size_t entries = s.Count(frame.DrawOrder);
    for (std::size_t i = 0; i < entries; ++i)
    {
        s.U16(frame.DrawOrder[i].Index);
        s.U8(frame.DrawOrder[i].Kind);
        s.U8(frame.DrawOrder[i].SubKind);
    }

    s.Flag(frame.ScreenWaveOn);
    // The cells up to the last one that is not all zero.
    std::size_t cells = 0;
    if constexpr (!reading)
        for (std::size_t i = 0; i < frame.ScreenWave.size(); ++i)
            if (frame.ScreenWave[i] != FWaveCell{})
                cells = i + 1;
    cells = s.WideCount(reading ? frame.ScreenWave.size() : cells);
    for (std::size_t i = 0; i < cells; ++i)
        TransferWaveCell(s, frame.ScreenWave[i]);
    const std::size_t wide = s.Count(frame.WideWaveGrid);
    for (std::size_t i = 0; i < wide; ++i)
        TransferWaveCell(s, frame.WideWaveGrid[i]);
}

void TransferInput(auto& s, auto& input, std::span<const FModelPiece> pieces)
{
    bool previous = input.Previous.has_value();
    s.Flag(previous);
    s.FloatBits(input.Fraction);
    s.U8(input.Settings.Sorting);
    s.U8(input.Settings.SceneryFilter);
    s.U8(input.Settings.SpriteFilter);
    s.U8(input.Settings.AntiAliasing);
    s.U32(input.GearHash);
    TransferScenery(s, input.Scenery);
    TransferGears(s, input);
    if constexpr (IsReading<std::remove_cvref_t<decltype(s)>>)
    {
        const std::vector<FModelPiece> made = input.ModelPieces();
        TransferFrame(s, input.Current, made);
        if (previous)
            TransferFrame(s, input.Previous.emplace(), made);
    }
    else
    {
        TransferFrame(s, input.Current, pieces);
        if (previous)
            TransferFrame(s, *input.Previous, pieces);
    }
}

} // namespace FieldSceneFuzz

inline FFieldSceneFuzzInput ReadFieldSceneFuzzInput(const std::uint8_t* data, std::size_t size)
{
    FieldSceneFuzz::FReadStream stream{FFuzzReader{data, size}};
    FFieldSceneFuzzInput input;
    FieldSceneFuzz::TransferInput(stream, input, {});
    return input;
}

// The input's bytes; lists past 255 entries are cut to 255, floats rounded to their steps.
inline FBytes WriteFieldSceneFuzzInput(const FFieldSceneFuzzInput& input)
{
    FieldSceneFuzz::FWriteStream stream;
    const std::vector<FModelPiece> pieces = input.ModelPieces();
    FieldSceneFuzz::TransferInput(stream, input, pieces);
    return stream.Bytes;
}

// The static arrays of the input: the scenery's, the gear pieces, the further regions, its gear hash.
inline void BuildFieldSceneFuzzStatic(const FFieldSceneFuzzInput& input, FFieldSceneStatic& scene)
{
    BuildFieldSceneStaticArrays(scene, input.Scenery);
    const std::vector<FModelPiece> pieces = input.ModelPieces();
    AppendFieldGearPieces(scene, pieces);
    FinishFieldSceneStatic(scene, input.Scenery, input.FurtherRegions);
    scene.GearHash = input.GearHash;
}

// The frame of the input over its static arrays; BuildFieldSceneFrame's result.
inline bool BuildFieldSceneFuzzFrame(const FFieldSceneFuzzInput& input, const FFieldSceneStatic& scene,
                                     FFieldSceneFrame& frame, FTextureIdentityCache* cache)
{
    return BuildFieldSceneFrame(input.Scenery, input.Current, input.Previous ? &*input.Previous : nullptr,
                                input.Fraction, scene, input.Settings, frame, cache);
}

} // namespace Varnoth
