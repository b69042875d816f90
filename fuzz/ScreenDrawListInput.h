#pragma once

// The input of fuzz_screen_draw_list, read by the target and written by the seed program.
//
//   flags (bit 0 a previous frame follows the current one, bit 1 the whole-area clip, bit 2 the marked
//   primitives left out), clip width and height (16-bit), the maximum interpolation distance and the
//   fraction (float bits, 32-bit), the first and end primitive of the drawn range (16-bit, 0xFFFF for the
//   list's end), the marked primitives' shift (signed 16-bit)
//   each frame: camera angles (3 x 16-bit), translation (3 x 32-bit), packet count, button-picture count
//     (a byte each), then the packets, then the button pictures
//   each packet: code, then four vertex records of x, y (16-bit), u, v, red, green, blue (a byte each),
//     CLUT and texpage words (16-bit), draw-mode word (32-bit), vertex space (a byte), four camera-space
//     points of three 16-bit values, interpolation id (a byte, so that ids meet), unbounded flag (a byte),
//     glyph code (16-bit), glyph argument (a byte), polyline point count (a byte), rectangle width and
//     height (16-bit)
//   each button picture: first entry (32-bit), x and width (16-bit), button and d-pad flag (a byte each),
//     group end and shift end (32-bit)
//   the match map: its length (16-bit), then one signed 32-bit entry each
// Every value is little-endian; past the input's end every byte reads as 0.

#include "core/base/Bytes.h"
#include "core/graphics/ScreenDrawList.h"
#include "fuzz/FuzzReader.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth
{

struct FScreenDrawListFuzzInput
{
    bool WholeArea = false;
    bool SkipMarked = false;
    std::uint16_t ClipWidth = 320;
    std::uint16_t ClipHeight = 224;
    float MaxInterpolationDistance = 0.0f;
    float Fraction = 1.0f;
    std::uint16_t First = 0;
    std::uint16_t End = 0xFFFF;
    std::int16_t XShift = 0;
    FPacketFrame Current;
    std::optional<FPacketFrame> Previous;
    std::vector<std::int32_t> MatchMap;
};

namespace ScreenDrawListFuzz
{

inline FPacketFrame ReadFrame(FFuzzReader& reader)
{
    FPacketFrame frame;
    for (std::int16_t& angle : frame.Camera.Angles)
        angle = static_cast<std::int16_t>(reader.Word());
    for (std::int32_t& value : frame.Camera.Translation)
        value = reader.Signed();
    const std::uint32_t packets = reader.Byte();
    const std::uint32_t buttons = reader.Byte();
    for (std::uint32_t i = 0; i < packets; ++i)
    {
        FGpuPacket packet;
        packet.Code = static_cast<std::uint8_t>(reader.Byte());
        for (FGpuVertex& vertex : packet.Vertices)
        {
            vertex.X = static_cast<std::int16_t>(reader.Word());
            vertex.Y = static_cast<std::int16_t>(reader.Word());
            vertex.U = static_cast<std::uint8_t>(reader.Byte());
            vertex.V = static_cast<std::uint8_t>(reader.Byte());
            vertex.Red = static_cast<std::uint8_t>(reader.Byte());
            vertex.Green = static_cast<std::uint8_t>(reader.Byte());
            vertex.Blue = static_cast<std::uint8_t>(reader.Byte());
        }
        packet.Clut = static_cast<std::uint16_t>(reader.Word());
        packet.Texpage = static_cast<std::uint16_t>(reader.Word());
        packet.DrawMode = reader.Long();
        packet.Space = static_cast<std::uint8_t>(reader.Byte());
        for (std::array<std::int16_t, 3>& point : packet.CameraVertices)
            for (std::int16_t& value : point)
                value = static_cast<std::int16_t>(reader.Word());
        packet.InterpolationId = reader.Byte();
        packet.FullScreen = static_cast<std::uint8_t>(reader.Byte());
        packet.GlyphCode = static_cast<std::int16_t>(reader.Word());
        packet.ShoulderButton = static_cast<std::uint8_t>(reader.Byte());
        packet.PolylineCount = static_cast<std::uint8_t>(reader.Byte());
        packet.RectWidth = static_cast<std::int16_t>(reader.Word());
        packet.RectHeight = static_cast<std::int16_t>(reader.Word());
        frame.Packets.push_back(packet);
    }
    for (std::uint32_t i = 0; i < buttons; ++i)
    {
        FButtonPictureRecord record;
        record.Entry = reader.Signed();
        record.X = static_cast<std::int16_t>(reader.Word());
        record.Width = static_cast<std::int16_t>(reader.Word());
        record.Button = static_cast<EPadButton>(reader.Byte());
        record.Directional = static_cast<std::uint8_t>(reader.Byte());
        record.SecondEntry = reader.Signed();
        record.OwnerValue = reader.Signed();
        frame.ButtonPictures.push_back(record);
    }
    return frame;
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
};

inline std::uint32_t Count(std::size_t size)
{
    return static_cast<std::uint32_t>(size < 255 ? size : 255);
}

inline void WriteFrame(FWriter& out, const FPacketFrame& frame)
{
    for (const std::int16_t angle : frame.Camera.Angles)
        out.Word(static_cast<std::uint16_t>(angle));
    for (const std::int32_t value : frame.Camera.Translation)
        out.Long(static_cast<std::uint32_t>(value));
    out.Byte(Count(frame.Packets.size()));
    out.Byte(Count(frame.ButtonPictures.size()));
    for (std::size_t i = 0; i < Count(frame.Packets.size()); ++i)
    {
        const FGpuPacket& packet = frame.Packets[i];
        out.Byte(packet.Code);
        for (const FGpuVertex& vertex : packet.Vertices)
        {
            out.Word(static_cast<std::uint16_t>(vertex.X));
            out.Word(static_cast<std::uint16_t>(vertex.Y));
            for (const std::uint8_t value : {vertex.U, vertex.V, vertex.Red, vertex.Green, vertex.Blue})
                out.Byte(value);
        }
        out.Word(packet.Clut);
        out.Word(packet.Texpage);
        out.Long(packet.DrawMode);
        out.Byte(packet.Space);
        for (const std::array<std::int16_t, 3>& point : packet.CameraVertices)
            for (const std::int16_t value : point)
                out.Word(static_cast<std::uint16_t>(value));
        out.Byte(packet.InterpolationId);
        out.Byte(packet.FullScreen);
        out.Word(static_cast<std::uint16_t>(packet.GlyphCode));
        out.Byte(packet.ShoulderButton);
        out.Byte(packet.PolylineCount);
        out.Word(static_cast<std::uint16_t>(packet.RectWidth));
        out.Word(static_cast<std::uint16_t>(packet.RectHeight));
    }
    for (std::size_t i = 0; i < Count(frame.ButtonPictures.size()); ++i)
    {
        const FButtonPictureRecord& record = frame.ButtonPictures[i];
        out.Long(static_cast<std::uint32_t>(record.Entry));
        out.Word(static_cast<std::uint16_t>(record.X));
        out.Word(static_cast<std::uint16_t>(record.Width));
        out.Byte(static_cast<std::uint8_t>(record.Button));
        out.Byte(record.Directional);
        out.Long(static_cast<std::uint32_t>(record.SecondEntry));
        out.Long(static_cast<std::uint32_t>(record.OwnerValue));
    }
}

} // namespace ScreenDrawListFuzz

inline FScreenDrawListFuzzInput ReadScreenDrawListFuzzInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader reader{data, size};
    FScreenDrawListFuzzInput input;
    const std::uint32_t flags = reader.Byte();
    input.WholeArea = (flags & 2) != 0;
    input.SkipMarked = (flags & 4) != 0;
    input.ClipWidth = static_cast<std::uint16_t>(reader.Word());
    input.ClipHeight = static_cast<std::uint16_t>(reader.Word());
    input.MaxInterpolationDistance = std::bit_cast<float>(reader.Long());
    input.Fraction = std::bit_cast<float>(reader.Long());
    input.First = static_cast<std::uint16_t>(reader.Word());
    input.End = static_cast<std::uint16_t>(reader.Word());
    input.XShift = static_cast<std::int16_t>(reader.Word());
    input.Current = ScreenDrawListFuzz::ReadFrame(reader);
    if ((flags & 1) != 0)
        input.Previous = ScreenDrawListFuzz::ReadFrame(reader);
    const std::uint32_t matches = reader.Word();
    for (std::uint32_t i = 0; i < matches; ++i)
        input.MatchMap.push_back(reader.Signed());
    return input;
}

// The input's bytes; lists past 255 entries (the match map past 65,535) are cut, and interpolation ids
// keep their low byte.
inline FBytes WriteScreenDrawListFuzzInput(const FScreenDrawListFuzzInput& input)
{
    ScreenDrawListFuzz::FWriter out;
    out.Byte((input.Previous ? 1 : 0) | (input.WholeArea ? 2 : 0) | (input.SkipMarked ? 4 : 0));
    out.Word(input.ClipWidth);
    out.Word(input.ClipHeight);
    out.Long(std::bit_cast<std::uint32_t>(input.MaxInterpolationDistance));
    out.Long(std::bit_cast<std::uint32_t>(input.Fraction));
    out.Word(input.First);
    out.Word(input.End);
    out.Word(static_cast<std::uint16_t>(input.XShift));
    ScreenDrawListFuzz::WriteFrame(out, input.Current);
    if (input.Previous)
        ScreenDrawListFuzz::WriteFrame(out, *input.Previous);
    const std::size_t matches = input.MatchMap.size() < 0xFFFF ? input.MatchMap.size() : 0xFFFF;
    out.Word(static_cast<std::uint32_t>(matches));
    for (std::size_t i = 0; i < matches; ++i)
        out.Long(static_cast<std::uint32_t>(input.MatchMap[i]));
    return out.Bytes;
}

} // namespace Varnoth
