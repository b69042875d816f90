#pragma once

// The input of fuzz_gear_performer_poses, read by the target and written by the seed program: the pose
// set and the entries, then the frames run over them.
//
//   the gear (a byte: its low 2 bits pick gear 0, which walks by distance, gear 4, which holds a pose for
//   its run, or gear 7, which walks by its clock; bit 2 a known sprite's row giving extra pose 5), the
//   damage done to the built pose set (a byte: bit 0 its walk without keys, bit 1 its pose-kind track
//   without keys, bit 2 its extra track without keys, bit 3 the stride given), the stride (a float's bits),
//   the entry count (a byte, modulo 4, plus one) and each entry: its motion kind (a byte), position (three
//   signed 32-bit), ground height and facing (signed 16-bit), scroll offset (two signed 32-bit), scale and
//   height offset (floats' bits).
//   Then the frames, each: a flags byte (bit 0 a frame passed), an operation count (a byte, modulo 4) and
//   that many operations: the entry (a byte, modulo the count), the operation (a byte, modulo
//   GearPerformerPosesOperation::Count) and its operands.
// Every value is little-endian; an input that ends early reads zeros from there.

#include "core/base/Bytes.h"
#include "fuzz/FuzzReader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace Varnoth
{

namespace GearPerformerPosesOperation
{
enum : std::uint32_t
{
    Kind,         // the motion kind (a byte)
    Move,         // three signed 32-bit amounts added to the position
    Facing,       // signed 16-bit
    Scroll,       // two signed 32-bit
    Displacement, // given (a byte, bit 0) and two floats' bits
    Scale,        // a float's bits
    HeightOffset, // a float's bits
    Drawn,        // a byte: bit 0 this frame, bit 1 last frame
    GroundHeight, // signed 16-bit
    Durations,    // the average and smallest frame durations (signed 32-bit each)
    Clock,        // the clock (signed 32-bit) and the cross-fade counter (a signed byte)
    Count,
};
}

inline constexpr std::size_t GearPerformerPosesMostEntries = 4;

struct FGearPerformerPosesEntry
{
    std::uint8_t Kind = 1;
    std::int32_t X = 0, Y = 0, Z = 0;
    std::int16_t GroundHeight = 0;
    std::int16_t Facing = 0;
    std::int32_t ScrollX = 0, ScrollZ = 0;
    float Scale = 1.0f;
    float HeightOffset = 0.0f;

    friend bool operator==(const FGearPerformerPosesEntry&, const FGearPerformerPosesEntry&) = default;
};

struct FGearPerformerPosesInput
{
    std::uint8_t Gear = 0;
    std::uint8_t Damage = 0;
    float Stride = 0.0f;
    std::vector<FGearPerformerPosesEntry> Entries = std::vector<FGearPerformerPosesEntry>(1); // 1 to 4
    FBytes Frames;

    // Compares the floats by their bits, so that a seed with a value that is not a number reads back.
    friend bool operator==(const FGearPerformerPosesInput& a, const FGearPerformerPosesInput& b)
    {
        const auto bits = [](const FGearPerformerPosesInput& in)
        {
            std::vector<std::uint32_t> out{std::bit_cast<std::uint32_t>(in.Stride)};
            for (const FGearPerformerPosesEntry& e : in.Entries)
            {
                out.push_back(std::bit_cast<std::uint32_t>(e.Scale));
                out.push_back(std::bit_cast<std::uint32_t>(e.HeightOffset));
            }
            return out;
        };
        const auto rest = [](const FGearPerformerPosesInput& in)
        {
            std::vector<FGearPerformerPosesEntry> entries = in.Entries;
            for (FGearPerformerPosesEntry& e : entries)
                e.Scale = e.HeightOffset = 0.0f;
            return entries;
        };
        return a.Gear == b.Gear && a.Damage == b.Damage && a.Frames == b.Frames && bits(a) == bits(b) &&
               rest(a) == rest(b);
    }
};

inline float ReadGearPerformerPosesFloat(FFuzzReader& in)
{
    return std::bit_cast<float>(in.Long());
}

// The frames are what follows the entries; the reader is left there.
inline FGearPerformerPosesInput ReadGearPerformerPosesInput(FFuzzReader& in)
{
    FGearPerformerPosesInput input;
    input.Gear = static_cast<std::uint8_t>(in.Byte());
    input.Damage = static_cast<std::uint8_t>(in.Byte());
    input.Stride = ReadGearPerformerPosesFloat(in);
    input.Entries.assign(in.Byte() % GearPerformerPosesMostEntries + 1, FGearPerformerPosesEntry{});
    for (FGearPerformerPosesEntry& e : input.Entries)
    {
        e.Kind = static_cast<std::uint8_t>(in.Byte());
        e.X = in.Signed();
        e.Y = in.Signed();
        e.Z = in.Signed();
        e.GroundHeight = static_cast<std::int16_t>(in.Word());
        e.Facing = static_cast<std::int16_t>(in.Word());
        e.ScrollX = in.Signed();
        e.ScrollZ = in.Signed();
        e.Scale = ReadGearPerformerPosesFloat(in);
        e.HeightOffset = ReadGearPerformerPosesFloat(in);
    }
    return input;
}

inline FGearPerformerPosesInput ReadGearPerformerPosesInput(const unsigned char* data, std::size_t size)
{
    FFuzzReader in{data, size};
    FGearPerformerPosesInput input = ReadGearPerformerPosesInput(in);
    input.Frames.assign(data + std::min(in.At, size), data + size);
    return input;
}

inline void AppendGearPerformerPosesFloat(FBytes& out, float value)
{
    AppendU32Le(out, std::bit_cast<std::uint32_t>(value));
}

// The input's bytes; 1 to 4 entries.
inline FBytes WriteGearPerformerPosesInput(const FGearPerformerPosesInput& input)
{
    FBytes out{input.Gear, input.Damage};
    AppendGearPerformerPosesFloat(out, input.Stride);
    out.push_back(static_cast<std::uint8_t>(input.Entries.size() - 1));
    for (const FGearPerformerPosesEntry& e : input.Entries)
    {
        out.push_back(e.Kind);
        for (const std::int32_t value : {e.X, e.Y, e.Z})
            AppendU32Le(out, static_cast<std::uint32_t>(value));
        AppendU16Le(out, static_cast<std::uint16_t>(e.GroundHeight));
        AppendU16Le(out, static_cast<std::uint16_t>(e.Facing));
        AppendU32Le(out, static_cast<std::uint32_t>(e.ScrollX));
        AppendU32Le(out, static_cast<std::uint32_t>(e.ScrollZ));
        AppendGearPerformerPosesFloat(out, e.Scale);
        AppendGearPerformerPosesFloat(out, e.HeightOffset);
    }
    out.insert(out.end(), input.Frames.begin(), input.Frames.end());
    return out;
}

} // namespace Varnoth
