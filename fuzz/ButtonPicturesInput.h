#pragma once

// The input of fuzz_button_pictures, read by the target and written by the seed program.
//
//   flags (bit 0 an index map is given, bit 1 a counter, bit 2 the face-button swap), the counter and the
//   style's revision (32-bit)
//   the style: 16 buttons, each a style byte, a name length (a byte, at most 24) and the name's bytes
//   primitive count (a byte), each: vertex count, textured flag (a byte each), four vertices of x and y
//     (float bits, 32-bit), u and v (signed 16-bit)
//   button-picture count (a byte), each: first entry (32-bit), x and width (16-bit), button and d-pad flag
//     (a byte each), group end and shift end (32-bit)
//   glyph-code count (a byte), each: primitive (32-bit), glyph code (16-bit), glyph argument (a byte)
//   named-picture count (a byte), each: style byte and name as above
//   sheet pictures (a byte, at most 4), each: width and height (a byte each), texels made from the size;
//   then for frames 249-252, 356 and 357 a part count (a byte, at most 3) and each part's u, v, width,
//   height, depth, CLUT x and y, page x and y (16-bit each)
//   packet count (a byte), each: code, face-button tag (16-bit), glyph code (16-bit), glyph argument (a
//     byte), four vertices of x and y (16-bit)
//   the index map: its length (16-bit), then one signed 32-bit entry each
// Every value is little-endian; past the input's end every byte reads as 0.

#include "core/base/Bytes.h"
#include "core/graphics/GpuPacket.h"
#include "core/graphics/ScreenDrawList.h"
#include "core/graphics/ScreenPrimitive.h"
#include "core/graphics/SpriteSheet.h"
#include "core/input/GlyphNames.h"
#include "fuzz/FuzzReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Varnoth
{

inline constexpr std::array<std::int32_t, 6> ButtonPicturesFuzzFrames = {249, 250, 251, 252, 356, 357};

// The glyph source the input describes.
class FFuzzButtonGlyphs final : public IButtonGlyphs
{
  public:
    std::array<FSettingsRowItem, 16> Buttons{};
    std::int32_t Revision = 0;

    FSettingsRowItem GetPadButtonGlyph(int padBit) const override
    {
        return padBit >= 0 && padBit < 16 ? Buttons[static_cast<std::size_t>(padBit)] : FSettingsRowItem{};
    }
    std::int32_t GetStyleSerial() const override { return Revision; }
};

struct FButtonPicturesFuzzInput
{
    bool FaceSwap = false;
    std::optional<std::uint32_t> Counter;
    FFuzzButtonGlyphs Style;
    std::vector<FScreenPrimitive> Primitives;
    std::vector<FButtonPictureRecord> Records;
    std::vector<FGlyphCodeRecord> GlyphCodes;
    std::vector<FSettingsRowItem> NamedPictures;
    FSpriteSheet Sheet;
    std::vector<FGpuPacket> Packets;
    std::optional<std::vector<std::int32_t>> IndexMap;
};

namespace ButtonPicturesFuzz
{

inline FSettingsRowItem ReadPicture(FFuzzReader& reader)
{
    FSettingsRowItem item;
    item.Style = static_cast<EGlyphStyle>(reader.Byte());
    const std::uint32_t length = std::min<std::uint32_t>(reader.Byte(), 24);
    for (std::uint32_t i = 0; i < length; ++i)
        item.Text.push_back(static_cast<char>(reader.Byte()));
    return item;
}

// Texels of a sheet picture of that size.
inline std::vector<std::uint16_t> PictureTexels(std::int32_t width, std::int32_t height)
{
    std::vector<std::uint16_t> texels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<std::uint16_t>(0x8000 | (i * 37));
    return texels;
}

struct FWriter
{
    FBytes Bytes;

    void Byte(std::uint32_t value) { Bytes.push_back(static_cast<std::uint8_t>(value)); }
    void Word(std::uint32_t value)
    {
        Byte(value & 0xFF);
        Byte((value >> 8) & 0xFF);
    }
    void Long(std::uint32_t value)
    {
        Word(value & 0xFFFF);
        Word(value >> 16);
    }
    void Picture(const FSettingsRowItem& item)
    {
        Byte(static_cast<std::uint32_t>(item.Style));
        const std::size_t length = std::min<std::size_t>(item.Text.size(), 24);
        Byte(static_cast<std::uint32_t>(length));
        for (std::size_t i = 0; i < length; ++i)
            Byte(static_cast<std::uint8_t>(item.Text[i]));
    }
};

inline std::size_t Count(std::size_t size, std::size_t most = 255)
{
    return size < most ? size : most;
}

} // namespace ButtonPicturesFuzz

inline FButtonPicturesFuzzInput ReadButtonPicturesFuzzInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ButtonPicturesFuzz;
    FFuzzReader reader{data, size};
    FButtonPicturesFuzzInput input;
    const std::uint32_t flags = reader.Byte();
    input.FaceSwap = (flags & 4) != 0;
    const std::uint32_t counter = reader.Long();
    if ((flags & 2) != 0)
        input.Counter = counter;
    input.Style.Revision = reader.Signed();
    for (FSettingsRowItem& button : input.Style.Buttons)
        button = ReadPicture(reader);

    const std::uint32_t primitives = reader.Byte();
    for (std::uint32_t i = 0; i < primitives; ++i)
    {
        FScreenPrimitive primitive;
        primitive.VertexCount = static_cast<std::uint8_t>(reader.Byte());
        primitive.Textured = static_cast<std::uint8_t>(reader.Byte());
        for (FScreenVertex& vertex : primitive.Vertices)
        {
            vertex.X = std::bit_cast<float>(reader.Long());
            vertex.Y = std::bit_cast<float>(reader.Long());
            vertex.U = static_cast<std::int16_t>(reader.Word());
            vertex.V = static_cast<std::int16_t>(reader.Word());
        }
        input.Primitives.push_back(primitive);
    }
    const std::uint32_t records = reader.Byte();
    for (std::uint32_t i = 0; i < records; ++i)
    {
        FButtonPictureRecord record;
        record.Entry = reader.Signed();
        record.X = static_cast<std::int16_t>(reader.Word());
        record.Width = static_cast<std::int16_t>(reader.Word());
        record.Button = static_cast<EPadButton>(reader.Byte());
        record.Directional = static_cast<std::uint8_t>(reader.Byte());
        record.SecondEntry = reader.Signed();
        record.OwnerValue = reader.Signed();
        input.Records.push_back(record);
    }
    const std::uint32_t codes = reader.Byte();
    for (std::uint32_t i = 0; i < codes; ++i)
    {
        FGlyphCodeRecord record;
        record.Primitive = reader.Long();
        record.GlyphCode = static_cast<std::uint16_t>(reader.Word());
        record.GlyphArgument = static_cast<std::uint8_t>(reader.Byte());
        input.GlyphCodes.push_back(record);
    }
    const std::uint32_t named = reader.Byte();
    for (std::uint32_t i = 0; i < named; ++i)
        input.NamedPictures.push_back(ReadPicture(reader));

    const std::uint32_t pictures = std::min<std::uint32_t>(reader.Byte(), 4);
    for (std::uint32_t i = 0; i < pictures; ++i)
    {
        FSheetPicture picture;
        picture.Width = static_cast<std::int32_t>(reader.Byte());
        picture.Height = static_cast<std::int32_t>(reader.Byte());
        picture.Texels = PictureTexels(picture.Width, picture.Height);
        input.Sheet.AddPicture(std::move(picture));
    }
    for (const std::int32_t frame : ButtonPicturesFuzzFrames)
    {
        std::vector<FSheetPart> parts(std::min<std::uint32_t>(reader.Byte(), 3));
        for (FSheetPart& part : parts)
        {
            for (std::int16_t* field : {&part.U, &part.V, &part.Width, &part.Height, &part.Depth, &part.ClutX,
                                        &part.ClutY, &part.PageX, &part.PageY})
                *field = static_cast<std::int16_t>(reader.Word());
        }
        input.Sheet.SetFrame(frame, parts);
    }

    const std::uint32_t packets = reader.Byte();
    for (std::uint32_t i = 0; i < packets; ++i)
    {
        FGpuPacket packet;
        packet.Code = static_cast<std::uint8_t>(reader.Byte());
        packet.FaceButtonTag = static_cast<std::uint16_t>(reader.Word());
        packet.GlyphCode = static_cast<std::int16_t>(reader.Word());
        packet.ShoulderButton = static_cast<std::uint8_t>(reader.Byte());
        for (FGpuVertex& vertex : packet.Vertices)
        {
            vertex.X = static_cast<std::int16_t>(reader.Word());
            vertex.Y = static_cast<std::int16_t>(reader.Word());
        }
        input.Packets.push_back(packet);
    }

    const std::uint32_t map = reader.Word();
    if ((flags & 1) != 0)
    {
        input.IndexMap.emplace();
        for (std::uint32_t i = 0; i < map; ++i)
            input.IndexMap->push_back(reader.Signed());
    }
    return input;
}

// The input's bytes; lists are cut at 255 entries (sheet pictures at 4, parts at 3 a frame, the map at
// 65,535), names at 24 bytes, and u and v keep their 16-bit values.
inline FBytes WriteButtonPicturesFuzzInput(const FButtonPicturesFuzzInput& input)
{
    using namespace ButtonPicturesFuzz;
    FWriter out;
    out.Byte((input.IndexMap ? 1 : 0) | (input.Counter ? 2 : 0) | (input.FaceSwap ? 4 : 0));
    out.Long(input.Counter.value_or(0));
    out.Long(static_cast<std::uint32_t>(input.Style.Revision));
    for (const FSettingsRowItem& button : input.Style.Buttons)
        out.Picture(button);

    out.Byte(static_cast<std::uint32_t>(Count(input.Primitives.size())));
    for (std::size_t i = 0; i < Count(input.Primitives.size()); ++i)
    {
        const FScreenPrimitive& primitive = input.Primitives[i];
        out.Byte(primitive.VertexCount);
        out.Byte(primitive.Textured);
        for (const FScreenVertex& vertex : primitive.Vertices)
        {
            out.Long(std::bit_cast<std::uint32_t>(vertex.X));
            out.Long(std::bit_cast<std::uint32_t>(vertex.Y));
            out.Word(static_cast<std::uint16_t>(static_cast<std::int16_t>(vertex.U)));
            out.Word(static_cast<std::uint16_t>(static_cast<std::int16_t>(vertex.V)));
        }
    }
    out.Byte(static_cast<std::uint32_t>(Count(input.Records.size())));
    for (std::size_t i = 0; i < Count(input.Records.size()); ++i)
    {
        const FButtonPictureRecord& record = input.Records[i];
        out.Long(static_cast<std::uint32_t>(record.Entry));
        out.Word(static_cast<std::uint16_t>(record.X));
        out.Word(static_cast<std::uint16_t>(record.Width));
        out.Byte(static_cast<std::uint8_t>(record.Button));
        out.Byte(record.Directional);
        out.Long(static_cast<std::uint32_t>(record.SecondEntry));
        out.Long(static_cast<std::uint32_t>(record.OwnerValue));
    }
    out.Byte(static_cast<std::uint32_t>(Count(input.GlyphCodes.size())));
    for (std::size_t i = 0; i < Count(input.GlyphCodes.size()); ++i)
    {
        out.Long(input.GlyphCodes[i].Primitive);
        out.Word(input.GlyphCodes[i].GlyphCode);
        out.Byte(input.GlyphCodes[i].GlyphArgument);
    }
    out.Byte(static_cast<std::uint32_t>(Count(input.NamedPictures.size())));
    for (std::size_t i = 0; i < Count(input.NamedPictures.size()); ++i)
        out.Picture(input.NamedPictures[i]);

    out.Byte(static_cast<std::uint32_t>(Count(input.Sheet.Pictures.size(), 4)));
    for (std::size_t i = 0; i < Count(input.Sheet.Pictures.size(), 4); ++i)
    {
        out.Byte(static_cast<std::uint32_t>(input.Sheet.Pictures[i].Width));
        out.Byte(static_cast<std::uint32_t>(input.Sheet.Pictures[i].Height));
    }
    for (const std::int32_t frame : ButtonPicturesFuzzFrames)
    {
        const std::span<const FSheetPart> parts = input.Sheet.GetFrameParts(frame);
        out.Byte(static_cast<std::uint32_t>(Count(parts.size(), 3)));
        for (std::size_t i = 0; i < Count(parts.size(), 3); ++i)
            for (const std::int16_t field :
                 {parts[i].U, parts[i].V, parts[i].Width, parts[i].Height, parts[i].Depth, parts[i].ClutX,
                  parts[i].ClutY, parts[i].PageX, parts[i].PageY})
                out.Word(static_cast<std::uint16_t>(field));
    }

    out.Byte(static_cast<std::uint32_t>(Count(input.Packets.size())));
    for (std::size_t i = 0; i < Count(input.Packets.size()); ++i)
    {
        const FGpuPacket& packet = input.Packets[i];
        out.Byte(packet.Code);
        out.Word(packet.FaceButtonTag);
        out.Word(static_cast<std::uint16_t>(packet.GlyphCode));
        out.Byte(packet.ShoulderButton);
        for (const FGpuVertex& vertex : packet.Vertices)
        {
            out.Word(static_cast<std::uint16_t>(vertex.X));
            out.Word(static_cast<std::uint16_t>(vertex.Y));
        }
    }

    const std::size_t map = input.IndexMap ? Count(input.IndexMap->size(), 0xFFFF) : 0;
    out.Word(static_cast<std::uint32_t>(map));
    for (std::size_t i = 0; i < map; ++i)
        out.Long(static_cast<std::uint32_t>((*input.IndexMap)[i]));
    return out.Bytes;
}

} // namespace Varnoth
