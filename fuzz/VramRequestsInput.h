#pragma once

// The input of fuzz_vram_requests, read by the target and written by the seed program.
//
//   0        bits 0-3 the screen copies given at the start (at most 15), bit 4 the kept area shown
//   Each screen copy, 14 bytes: x, y (signed 16-bit), width - 1, height - 1 (16-bit, taken modulo 32,767),
//   source x, source y (signed 16-bit), brightness, picture.
//   Then the pixel buffer: a 16-bit count and as many 16-bit texels.
//   Then the requests, at most 64 of them, 26 bytes each: a byte (bits 0-2 the kind, bit 7 a high byte
//   of 1 in the kind's word, bit 3 the kept area's flag turned over first, bit 4 a new capture number
//   first), x, y, width, height, target x, target y (signed 16-bit), offset (32-bit), row and factor
//   (signed 32-bit), brightness.
// Every value is little-endian; an input that ends early is a run that stops there.

#include "core/base/Bytes.h"
#include "core/field/FieldScreen.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "fuzz/FuzzReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varnoth
{

struct FVramRequestsFuzzStep
{
    FVramRequest Request;
    bool FlipBlendHidden = false;
    bool NewCapture = false;

    friend bool operator==(const FVramRequestsFuzzStep&, const FVramRequestsFuzzStep&) = default;
};

struct FVramRequestsFuzzInput
{
    bool BlendHidden = false;
    std::vector<FScreenCopy> Copies; // at most 15, each of positive width and height
    std::vector<std::uint16_t> PixelBuffer;
    std::vector<FVramRequestsFuzzStep> Steps; // at most 64

    friend bool operator==(const FVramRequestsFuzzInput&, const FVramRequestsFuzzInput&) = default;
};

inline constexpr std::size_t VramRequestsFuzzSteps = 64;
inline constexpr std::int32_t VramRequestsFuzzSideModulus = 32767;

inline FVramRequestsFuzzInput ReadVramRequestsFuzzInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    FVramRequestsFuzzInput input;
    const std::uint32_t head = in.Byte();
    input.BlendHidden = (head & 0x10) != 0;
    const auto signed16 = [&in] { return static_cast<std::int16_t>(in.Word()); };
    const auto side = [&in] {
        return static_cast<std::int16_t>(1 +
                                         static_cast<std::int32_t>(in.Word()) % VramRequestsFuzzSideModulus);
    };
    for (std::uint32_t k = 0; k < (head & 15) && !in.Empty(); ++k)
    {
        FScreenCopy copy;
        copy.X = signed16();
        copy.Y = signed16();
        copy.Width = side();
        copy.Height = side();
        copy.SourceX = signed16();
        copy.SourceY = signed16();
        copy.Brightness = static_cast<std::uint8_t>(in.Byte());
        copy.Picture = in.Byte();
        input.Copies.push_back(copy);
    }
    const std::uint32_t texels = in.Word();
    for (std::uint32_t k = 0; k < texels && !in.Empty(); ++k)
        input.PixelBuffer.push_back(static_cast<std::uint16_t>(in.Word()));
    while (!in.Empty() && input.Steps.size() < VramRequestsFuzzSteps)
    {
        FVramRequestsFuzzStep step;
        const std::uint32_t kind = in.Byte();
        step.Request.Kind = static_cast<std::uint16_t>((kind & 7) | ((kind & 0x80) != 0 ? 0x0100 : 0));
        step.FlipBlendHidden = (kind & 0x08) != 0;
        step.NewCapture = (kind & 0x10) != 0;
        step.Request.X = signed16();
        step.Request.Y = signed16();
        step.Request.Width = signed16();
        step.Request.Height = signed16();
        step.Request.TargetX = signed16();
        step.Request.TargetY = signed16();
        step.Request.Offset = in.Long();
        step.Request.Row = in.Signed();
        step.Request.Factor = in.Signed();
        step.Request.Brightness = static_cast<std::uint8_t>(in.Byte());
        input.Steps.push_back(step);
    }
    return input;
}

// The bytes that read back as the input (its copies' sides 1 to 32,767, at most 15 copies and 64 steps,
// kinds 0 to 7 with a high byte of 0 or 1).
inline FBytes WriteVramRequestsFuzzInput(const FVramRequestsFuzzInput& input)
{
    FBytes out;
    const auto word = [&out](std::int32_t value) { AppendU16Le(out, static_cast<std::uint16_t>(value)); };
    out.push_back(static_cast<std::uint8_t>((input.Copies.size() & 15) | (input.BlendHidden ? 0x10 : 0)));
    for (const FScreenCopy& copy : input.Copies)
    {
        word(copy.X);
        word(copy.Y);
        word(copy.Width - 1);
        word(copy.Height - 1);
        word(copy.SourceX);
        word(copy.SourceY);
        out.push_back(copy.Brightness);
        out.push_back(static_cast<std::uint8_t>(copy.Picture));
    }
    word(static_cast<std::int32_t>(input.PixelBuffer.size()));
    for (const std::uint16_t texel : input.PixelBuffer)
        word(texel);
    for (const FVramRequestsFuzzStep& step : input.Steps)
    {
        const FVramRequest& r = step.Request;
        out.push_back(static_cast<std::uint8_t>((r.Kind & 7) | ((r.Kind & 0x0100) != 0 ? 0x80 : 0) |
                                                (step.FlipBlendHidden ? 0x08 : 0) |
                                                (step.NewCapture ? 0x10 : 0)));
        word(r.X);
        word(r.Y);
        word(r.Width);
        word(r.Height);
        word(r.TargetX);
        word(r.TargetY);
        AppendU32Le(out, r.Offset);
        AppendU32Le(out, static_cast<std::uint32_t>(r.Row));
        AppendU32Le(out, static_cast<std::uint32_t>(r.Factor));
        out.push_back(r.Brightness);
    }
    return out;
}

} // namespace Varnoth
