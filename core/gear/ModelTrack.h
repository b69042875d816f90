#pragma once

// A position in a model's motion pack, and the animation track record that the model modules hand out by
// 16-bit handle from their track pools. Tracks drive one component (angles, translation or scale) of one
// bone; what each kind of track does is the track stepper's business, this is only their record.

#include <cstdint>

namespace Varnoth
{

struct FGearMotionPack;

// A byte position in a motion pack. Readers are plain values: they do not own the pack and stay valid only
// while the module that reads through them still owns it, which every read checks. The position is an
// unsigned 32-bit value that wraps as the console's does (a jump's signed offset, a bank entry).
struct FSequenceReader
{
    FGearMotionPack* Pack = nullptr;
    std::uint32_t Position = 0;

    friend bool operator==(const FSequenceReader&, const FSequenceReader&) = default;
};

// The reader moved forward by `bytes`, wrapping in 32 bits as the console's addition does.
constexpr FSequenceReader AdvancedReader(const FSequenceReader& reader, std::uint32_t bytes) noexcept
{
    return {reader.Pack, reader.Position + bytes};
}

// Owner keys of a track with a meaning of their own.
namespace TrackOwnerKey
{
inline constexpr std::uint8_t Direct = 254; // a track started directly, not from a record
inline constexpr std::uint8_t Pinned = 255; // record starts and the unpinned release leave it alone
} // namespace TrackOwnerKey

struct FModelTrack
{
    std::uint8_t InUse = 0;  // 1 in use, 0 free
    std::uint8_t Repeat = 0; // 1: starts again when the duration is reached
    std::uint8_t Kind = 0;   // bits 0-3 the mode; stream modes: 0x10, 0x20, 0x40 skip x, y, z
    std::uint8_t OwnerKey = 0;
    std::int16_t A = 0, B = 0, C = 0;
    std::int16_t X = 0, Y = 0, Z = 0;
    FSequenceReader StreamStart;
    FSequenceReader Current;
    std::int16_t Frame = 0;    // steps taken
    std::int16_t Duration = 0; // in steps

    friend bool operator==(const FModelTrack&, const FModelTrack&) = default;
};

} // namespace Varnoth
