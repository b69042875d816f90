/*
 * Reads sprite sheet files into lists of parts per frame and turns a frame into console packets,
 * one four-cornered textured polygon per part. Parse fills the frames from the file's bytes, while
 * SetFrame and AddPicture build up a sheet in code. Both draw methods take their parts from
 * GetFrameParts and share the packet helpers; they differ in how they place corners and decide on
 * mirroring. The CLUT and texture page words written to packets also key the region list, so both
 * name the same pages and palettes. Text is rendered to a picture, numbered by AddPicture, then
 * shown by parts carrying that number.
 */
#include "core/graphics/SpriteSheet.h"

#include "core/base/Checksums.h"

#include "core/base/ConsoleMath.h"
#include "core/text/GlyphCharacterMap.h"
#include "core/text/MesFont.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::size_t PartBytes = 28;
// The first part count that Parse refuses, not the largest it takes: 0x7FFF still passes.
constexpr std::uint16_t MostParts = 0x8000;
constexpr std::int64_t ScaleOne = 4096;
constexpr std::uint8_t NeutralColour = 128;
constexpr std::int16_t PictureGlyphBase = 512;

// Reads PartBytes bytes without a check of its own; Parse has compared the whole frame with the
// file's size before it calls this. Picture keeps its default of -1, so a part from a file shows
// video-memory texels.
FSheetPart ReadPart(const std::uint8_t* bytes) noexcept
{
    FSheetPart part;
    part.U = LoadI16Le(bytes + 0);
    part.V = LoadI16Le(bytes + 2);
    part.Width = LoadI16Le(bytes + 4);
    part.Height = LoadI16Le(bytes + 6);
    part.X = LoadI16Le(bytes + 8);
    part.Y = LoadI16Le(bytes + 10);
    part.Depth = LoadI16Le(bytes + 16);
    part.ClutX = LoadI16Le(bytes + 18);
    part.ClutY = LoadI16Le(bytes + 20);
    part.PageX = LoadI16Le(bytes + 22);
    part.PageY = LoadI16Le(bytes + 24);
    part.Mirror = bytes[26] != 0 ? 1 : 0;
    part.Flip = bytes[27] != 0 ? 1 : 0;
    return part;
}

// A length times the scale, divided by 4,096 rounding towards zero.
constexpr std::int64_t Scaled(std::int64_t scale, std::int64_t length) noexcept
{
    // The product is formed in 64 bits, so a 32-bit scale times a 16-bit length cannot overflow.
    // Division is used because a right shift would round negative lengths down: scale 2048 and
    // length -3 give -6144 / 4096 = -1, where a shift would give -2.
    return scale * length / ScaleOne;
}

// The texture coordinate and its span of a part along one axis; a mirrored part starts one texel
// earlier, or one texel shorter where it starts at 0.
struct FTextureSpan
{
    std::uint8_t Start = 0;
    std::uint8_t Length = 0;
};
// Start 16 and length 8 give 16 and 8 unmirrored, but 15 and 8 mirrored, so the coordinates run
// from 15 to 23. Start 0 has no texel before it and gives 0 and 7 instead.
constexpr FTextureSpan MirroredSpan(std::int16_t start, std::int16_t length, bool mirrored) noexcept
{
    if (!mirrored)
        return {static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(length)};
    if (start - 1 < 0)
        return {0, static_cast<std::uint8_t>(length - 1)};
    return {static_cast<std::uint8_t>(start - 1), static_cast<std::uint8_t>(length)};
}

// The packet of one part with its corners' positions, everything else as every sheet packet has it.
FGpuPacket MakePartPacket(const FSheetPart& part, std::int16_t x0, std::int16_t x1, std::int16_t y0,
                          std::int16_t y1, FTextureSpan u, FTextureSpan v, std::int16_t glyphCode,
                          std::uint8_t shoulder)
{
    FGpuPacket packet;
    packet.Code = GpuCode::PolygonFirst | GpuCode::Textured | GpuCode::FourVertices | GpuCode::RawTexture;
    // Corners go top left, top right, bottom left, bottom right, the order in which the console
    // joins a four-vertex polygon from two triangles. The U and V lists below must keep this
    // order. U and V always rise from Start, so a part is mirrored purely by the caller passing x0
    // and x1, or y0 and y1, the other way round.
    const std::int16_t xs[4] = {x0, x1, x0, x1};
    const std::int16_t ys[4] = {y0, y0, y1, y1};
    const std::uint8_t us[4] = {u.Start, static_cast<std::uint8_t>(u.Start + u.Length), u.Start,
                                static_cast<std::uint8_t>(u.Start + u.Length)};
    const std::uint8_t vs[4] = {v.Start, v.Start, static_cast<std::uint8_t>(v.Start + v.Length),
                                static_cast<std::uint8_t>(v.Start + v.Length)};
    for (std::size_t i = 0; i < 4; ++i)
    {
        FGpuVertex& vertex = packet.Vertices[i];
        vertex.X = xs[i];
        vertex.Y = ys[i];
        vertex.U = us[i];
        vertex.V = vs[i];
        vertex.Red = vertex.Green = vertex.Blue = NeutralColour;
    }
    packet.Clut = SheetPartClutWord(part);
    packet.Texpage = SheetPartTexpageWord(part);
    packet.GlyphCode = glyphCode;
    packet.ShoulderButton = shoulder;
    return packet;
}

// A part's glyph code: its picture's, else the frame's pad button on the frame's last part.
std::int16_t PartGlyphCode(const FSheetPart& part, bool lastPart, std::uint16_t padButton) noexcept
{
    // A picture wins over the pad button, even on the last part. Picture 0 gives code 512 and
    // picture 3 gives 515; the limit in AddPicture keeps its highest number, 32255, at 32767, so
    // the sum does not wrap for numbers it handed out.
    if (part.Picture >= 0)
        return Wrap16(std::int32_t{part.Picture} + PictureGlyphBase);
    return lastPart ? static_cast<std::int16_t>(padButton) : std::int16_t{0};
}

} // namespace

TResult<FSpriteSheet> FSpriteSheet::Parse(FByteSpan bytes)
{
    const std::uint64_t size = bytes.size();
    // Four bytes must be there before the frame count and the zero word can be read.
    if (size <= 3 || LoadU16Le(bytes.data() + 2) != 0)
        return FError("not a sprite sheet");
    const std::uint64_t frames = LoadU16Le(bytes.data());
    // Checking the whole offset table once lets the loop read each entry without another test.
    // Three frames need 2 * 3 + 4 = 10 bytes.
    if (size < 2 * frames + 4)
        return FError("the sprite sheet's frame table runs past its end");
    FSpriteSheet sheet;
    sheet.Frames.resize(static_cast<std::size_t>(frames));
    for (std::uint64_t i = 0; i < frames; ++i)
    {
        const std::uint64_t at = LoadU16Le(bytes.data() + 4 + 2 * i);
        // Offsets count from the start of the file, and nothing asks them to rise or differ, so
        // two frames may share the same bytes and each gets its own copy of the parts. The four
        // bytes cover the part count and the two bytes after it.
        if (size < at + 4)
            return FError("a sprite sheet's frame starts past its end");
        const std::uint64_t parts = LoadU16Le(bytes.data() + at);
        // All sums are 64-bit, so a large count cannot wrap past the size test. A frame at offset
        // 10 with 2 parts needs 28 * 2 + 10 + 4 = 70 bytes.
        if (parts >= MostParts || size < PartBytes * parts + at + 4)
            return FError("a sprite sheet's frame runs past its end");
        std::vector<FSheetPart>& frame = sheet.Frames[static_cast<std::size_t>(i)];
        frame.reserve(static_cast<std::size_t>(parts));
        for (std::uint64_t j = 0; j < parts; ++j)
            frame.push_back(ReadPart(bytes.data() + at + 4 + PartBytes * j));
    }
    return sheet;
}

// Packets are added behind those already in the vector, in the order of the parts. The frame's pad
// button is looked up once: the shoulder mark goes on every packet, the button code only where
// PartGlyphCode allows it.
std::int32_t FSpriteSheet::DrawFrame(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t scale,
                                     std::vector<FGpuPacket>& packets) const
{
    const std::span<const FSheetPart> parts = GetFrameParts(frame);
    const std::uint16_t padButton = PadButtonOfSheetFrame(frame);
    const std::uint8_t shoulder = GlyphCodeForDrawMode(padButton) ? 1 : 0;
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        const FSheetPart& part = parts[i];
        const std::int64_t left = std::int64_t{x} + Scaled(scale, part.X);
        const std::int64_t top = std::int64_t{y} + Scaled(scale, part.Y);
        std::int16_t x0 = Wrap16(left);
        // The width is scaled apart from the offset, so a part's drawn size does not depend on its
        // place in the frame. Sums stay 64-bit until Wrap16 narrows them to the packet's
        // coordinates.
        std::int16_t x1 = Wrap16(left + Scaled(scale, part.Width));
        std::int16_t y0 = Wrap16(top);
        std::int16_t y1 = Wrap16(top + Scaled(scale, part.Height));
        if (part.Mirror)
            std::swap(x0, x1);
        if (part.Flip)
            std::swap(y0, y1);
        packets.push_back(MakePartPacket(part, x0, x1, y0, y1,
                                         MirroredSpan(part.U, part.Width, part.Mirror != 0),
                                         MirroredSpan(part.V, part.Height, part.Flip != 0),
                                         PartGlyphCode(part, i + 1 == parts.size(), padButton), shoulder));
    }
    return static_cast<std::int32_t>(parts.size());
}

// Mirroring the frame negates each part's offset and its size, so the part extends the other way
// from its near edge. The part's own mirror then swaps the two edges.
std::int32_t FSpriteSheet::DrawFrameEx(std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t scale,
                                       bool mirrorX, bool mirrorY, std::vector<FGpuPacket>& packets) const
{
    const std::span<const FSheetPart> parts = GetFrameParts(frame);
    const std::uint16_t padButton = PadButtonOfSheetFrame(frame);
    const std::uint8_t shoulder = GlyphCodeForDrawMode(padButton) ? 1 : 0;
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        const FSheetPart& part = parts[i];
        std::int64_t ox = Scaled(scale, part.X);
        std::int64_t width = Scaled(scale, part.Width);
        std::int64_t oy = Scaled(scale, part.Y);
        std::int64_t height = Scaled(scale, part.Height);
        if (mirrorX)
        {
            ox = -ox;
            width = -width;
        }
        if (mirrorY)
        {
            oy = -oy;
            height = -height;
        }
        const std::int64_t near = std::int64_t{x} + ox;
        const std::int64_t top = std::int64_t{y} + oy;
        const std::int16_t x0 = Wrap16(part.Mirror ? near + width : near);
        const std::int16_t x1 = Wrap16(part.Mirror ? near : near + width);
        const std::int16_t y0 = Wrap16(part.Flip ? top + height : top);
        const std::int16_t y1 = Wrap16(part.Flip ? top : top + height);
        // The texture span follows the final order of the corners, not the part's flag, because
        // two mirrorings cancel. With x 100, offset 10, width 20, scale 4096 and mirrorX, the
        // edges are x0 90 and x1 70, so the span is mirrored; if the part is mirrored too, they
        // are 70 and 90 and it is not.
        packets.push_back(MakePartPacket(part, x0, x1, y0, y1, MirroredSpan(part.U, part.Width, x1 < x0),
                                         MirroredSpan(part.V, part.Height, y1 < y0),
                                         PartGlyphCode(part, i + 1 == parts.size(), padButton), shoulder));
    }
    return static_cast<std::int32_t>(parts.size());
}

// The span looks into Frames and owns nothing, so it must not be kept across a SetFrame or any
// other change to that frame or to the list. The negative test comes before the cast, which would
// turn -1 into a huge index.
std::span<const FSheetPart> FSpriteSheet::GetFrameParts(std::int32_t frame) const noexcept
{
    if (frame < 0 || static_cast<std::size_t>(frame) >= Frames.size())
        return {};
    return Frames[static_cast<std::size_t>(frame)];
}

FSheetFrameInfo FSpriteSheet::DescribeFrame(std::int32_t frame) const noexcept
{
    const std::span<const FSheetPart> parts = GetFrameParts(frame);
    // This covers both a frame number out of range and a frame without parts, and guards the call
    // to front below.
    if (parts.empty())
        return {};
    const FSheetPart& first = parts.front();
    FSheetFrameInfo info;
    info.PartCount = static_cast<std::int32_t>(parts.size());
    info.Depth = first.Depth;
    info.ClutX = first.ClutX;
    info.ClutY = first.ClutY;
    info.X = (first.PageX & ~63) +
             (first.Depth != 0 ? ShiftRightArithmetic(first.U, 2) : ShiftRightArithmetic(first.U, 4));
    // The page row is cut down to a multiple of 256 before V is added: page y 300 and V 10 give
    // 256 + 10 = 266.
    info.Y = (first.PageY & ~255) + first.V;
    return info;
}

// An existing frame is replaced, not extended. On an empty sheet, frame 5 makes six frames, with
// 0-4 empty. A refused number leaves the caller's parts untouched.
bool FSpriteSheet::SetFrame(std::int32_t frame, std::vector<FSheetPart>& parts)
{
    if (frame < 0 || frame > 0xFFFF)
        return false;
    if (Frames.size() <= static_cast<std::size_t>(frame))
        Frames.resize(static_cast<std::size_t>(frame) + 1);
    Frames[static_cast<std::size_t>(frame)] = std::move(parts);
    // A moved-from vector is only promised to be valid, so the clear is what makes it surely
    // empty.
    parts.clear();
    return true;
}

// The pointer leads into Pictures, and an AddPicture call may move that storage, so look the
// picture up again after adding.
const FSheetPicture* FSpriteSheet::Picture(std::int32_t picture) const noexcept
{
    if (picture < 0 || static_cast<std::size_t>(picture) >= Pictures.size())
        return nullptr;
    return &Pictures[static_cast<std::size_t>(picture)];
}

// Equal pictures are not merged; each call gives a new number. Any Hash the caller had set is
// overwritten, and the size test also keeps the returned number within 16 bits.
std::int16_t FSpriteSheet::AddPicture(FSheetPicture picture)
{
    if (Pictures.size() >= MostSheetPictures)
        return -1;
    picture.Hash = AddPictureHash(picture);
    Pictures.push_back(std::move(picture));
    return static_cast<std::int16_t>(Pictures.size() - 1);
}

std::uint64_t AddPictureHash(const FSheetPicture& picture) noexcept
{
    std::uint64_t hash = Fnv1a64Basis;
    const auto step = [&hash](std::uint64_t value) { hash = Fnv1a64Step(hash, value); };
    // The sizes go in ahead of the texels so that the same texels laid out as 2 by 3 and as 3 by 2
    // feed different values to the hash. The picture's old Hash plays no part.
    step(static_cast<std::uint64_t>(std::int64_t{picture.Width}));
    step(static_cast<std::uint64_t>(std::int64_t{picture.Height}));
    for (const std::uint16_t texel : picture.Texels)
        step(texel);
    return hash;
}

std::uint16_t PadButtonOfSheetFrame(std::int32_t frame) noexcept
{
    switch (frame)
    {
    case 249:
        return 32;
    case 250:
        return 128;
    case 251:
        return 16;
    case 252:
        return 64;
    case 356:
        return 4;
    case 357:
        return 8;
    default:
        return 0;
    }
}

std::uint16_t SheetPartClutWord(const FSheetPart& part) noexcept
{
    // The CLUT column counts in steps of 16 units and fills bits 0-5; the row starts at bit 6.
    // ClutX 320 and ClutY 500 give 20 + 500 * 64 = 32020.
    const std::uint32_t x = static_cast<std::uint32_t>(ShiftRightArithmetic(part.ClutX, 4)) & 63u;
    return static_cast<std::uint16_t>(x | (static_cast<std::uint32_t>(part.ClutY) << 6));
}

std::uint16_t SheetPartTexpageWord(const FSheetPart& part) noexcept
{
    const auto pageY = static_cast<std::uint32_t>(part.PageY);
    const std::uint32_t x = static_cast<std::uint32_t>(ShiftRightArithmetic(part.PageX, 6)) & 15u;
    // Bit 8 of the page row moves to bit 4, the depth to bits 7-8, and bit 9 of the row to bit 11.
    // PageX 640, PageY 768 and depth 1 give 10 + 16 + 128 + 2048 = 2202.
    return static_cast<std::uint16_t>(x | (pageY & 0x100u) >> 4 |
                                      (static_cast<std::uint32_t>(part.Depth) & 3u) << 7 |
                                      (pageY & 0x200u) << 2);
}

std::vector<FTextureRegion> BuildSpriteSheets(std::span<const FSpriteSheet> sheets)
{
    std::vector<FTextureRegion> regions;
    for (const FSpriteSheet& sheet : sheets)
        for (const std::vector<FSheetPart>& frame : sheet.Frames)
            for (const FSheetPart& part : frame)
            {
                // Parts without area would give a last texel before the first, and a part with a
                // picture takes no texels from video memory.
                if (part.Width <= 0 || part.Height <= 0 || part.Picture >= 0)
                    continue;
                // The extended decoders: a part in rows 512-1023 names the page and palette there, as its
                // packets do.
                const TextureKey key = EncodeTextureKey(DecodeTexpageWordExtended(SheetPartTexpageWord(part)),
                                                        DecodeClutWordExtended(SheetPartClutWord(part)));
                const auto u = static_cast<std::uint8_t>(part.U);
                const auto v = static_cast<std::uint8_t>(part.V);
                // Region bounds include their last texel: U 16 and width 8 cover 16-23. A part
                // reaching over the page's edge is cut at 255, so U 240 and width 32 cover
                // 240-255.
                regions.emplace_back(key, u, v, static_cast<std::uint8_t>(std::min(u + part.Width - 1, 255)),
                                     static_cast<std::uint8_t>(std::min(v + part.Height - 1, 255)));
            }
    return MergeTextureRegions(std::move(regions));
}

// Works in two passes: the first places the glyphs and finds the total width, the second paints
// them into a buffer of that width. An empty text gives width 0 and no texels, with the height
// unchanged.
FSheetPicture BuildTextSheetFrame(const FMesFont& font, std::span<const std::uint16_t> colours,
                                  std::string_view text)
{
    struct FPlaced
    {
        FGlyphOutline Cells;
        std::int64_t X = 0;
        std::size_t First = 0;
        std::size_t Last = 0;
    };
    const FGlyphCode blank = CharacterToGlyphCode(' ').value_or(FGlyphCode::OneByte(16));
    std::vector<FPlaced> placed;
    std::int64_t pen = 0;
    bool joined = false;
    for (const char c : text)
    {
        const std::uint16_t code = CharacterToGlyphCode(c).value_or(blank).FontValue();
        FPlaced glyph{font.GlyphOutline(code)};
        bool used = false;
        // Finds the first and last columns with anything in them, so glyphs are set by their
        // visible edges and not by their cells.
        for (std::size_t column = 0; column < GlyphColumnCount; ++column)
            for (std::size_t row = 0; row < OutlineRowCount; ++row)
                if (glyph.Cells[row * GlyphColumnCount + column] != 0)
                {
                    if (!used)
                        glyph.First = column;
                    glyph.Last = column;
                    used = true;
                }
        if (!used)
        {
            // A glyph with nothing visible only moves the pen, by its width class, times 4 in a
            // font that is not proportional. It also ends the run, so the next glyph shares no
            // column.
            pen += std::int64_t{font.GlyphWidthClass(code)} * (font.IsProportional() ? 1 : 4);
            joined = false;
            continue;
        }
        // Consecutive glyphs share one column: their outlines overlap.
        glyph.X = pen - static_cast<std::int64_t>(glyph.First) - (joined ? 1 : 0);
        // The pen stands one past the last column used. A first glyph using cell columns 2-8 lands
        // on 0-6 and leaves the pen at 7; a joined one using 1-6 gets X 5, lands on 6-11 and
        // leaves it at 12.
        pen += static_cast<std::int64_t>(glyph.Last - glyph.First) + (joined ? 0 : 1);
        joined = true;
        placed.push_back(glyph);
    }

    const std::int64_t width = std::max<std::int64_t>(pen, 0);
    std::vector<std::uint8_t> values(static_cast<std::size_t>(width) * OutlineRowCount, 0);
    // Glyphs are painted in text order, which the overlap rule below relies on: ink replaces what
    // is there, and empty cells never erase a neighbour's texels.
    for (const FPlaced& glyph : placed)
        for (std::size_t row = 0; row < OutlineRowCount; ++row)
            for (std::size_t column = glyph.First; column <= glyph.Last; ++column)
            {
                const std::uint8_t value = glyph.Cells[row * GlyphColumnCount + column];
                const std::int64_t at = glyph.X + static_cast<std::int64_t>(column);
                if (value == 0 || at < 0 || at >= width)
                    continue;
                std::uint8_t& texel =
                    values[row * static_cast<std::size_t>(width) + static_cast<std::size_t>(at)];
                // An outline does not cover the ink of the glyph before it.
                if (value == 2 && (texel == 1 || texel == 3))
                    continue;
                texel = value;
            }

    FSheetPicture picture;
    picture.Width = static_cast<std::int32_t>(std::min<std::int64_t>(width, INT32_MAX));
    picture.Height = static_cast<std::int32_t>(OutlineRowCount);
    picture.Texels.reserve(values.size());
    for (const std::uint8_t value : values)
        picture.Texels.push_back(value > 0 && value < colours.size() ? colours[value] : 0);
    return picture;
}

} // namespace Varnoth
