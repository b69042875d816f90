#pragma once

// Reads and writes of motion-pack bytes for the sequence interpreters and the tracks, bounds-tested
// against the pack and its owner; bone lookups by number; and the animation records of a pack's bank.
//
// Animation record (positions from its start, little-endian): 2 int16 duration in steps; 4 int16 flags
// (bit 0 no rotation keys, bit 1 no translation keys); 6 int16 single pose (non-zero: one pose, no
// streams); 12 int16 rotation key count R (also the last bone of the stream table); 14 int16 translation
// key count T; 16 int16 length; 18 int16 and 20 int32 values the sequence opcodes keep. Bytes 0-1 and 8-11
// are not read. From 24 a single-pose record holds its pose; a stream record holds a stream table of
// R + 1 six-byte entries (uint16 rotation and translation stream offsets, 0xFFFF none; the two track
// kinds), then its pose from 30 + 6R, then its streams.

#include "core/gear/ModelTrack.h"
#include "core/gear/NamedModule.h"
#include "core/gear/Skeleton.h"

#include <cstdint>

namespace Varnoth
{

// An animation record opened for playing; an absent record carries only Present = false.
struct FModelRecord
{
    FSequenceReader Reader; // the pack and the record's absolute position
    std::int16_t Duration = 0;
    std::int16_t Flags = 0;
    bool SinglePose = false;
    std::int16_t RotationKeys = 0;    // R
    std::int16_t TranslationKeys = 0; // T
    std::int16_t Length = 0;          // scaled by the sequence opcodes
    std::int16_t KeptValue16 = 0;
    std::int32_t KeptValue32 = 0;
    bool Present = false;

    friend bool operator==(const FModelRecord&, const FModelRecord&) = default;
};

namespace ModelRecordFlags
{
inline constexpr std::int16_t NoRotationKeys = 1 << 0;
inline constexpr std::int16_t NoTranslationKeys = 1 << 1;
} // namespace ModelRecordFlags

inline constexpr std::uint32_t ModelRecordHeaderBytes = 24;
// Records a script can name; 254 and 255 stand for the model's default record.
inline constexpr std::int32_t ModelRecordLimit = 64;

// The little-endian word at the reader's position, 0 when it cannot be read (with the fault). The reader
// does not move.
std::uint16_t ReadSequenceU16(FNamedModule& module, const FSequenceReader& reader);
// The byte at the reader's position, 0 when it cannot be read.
std::int8_t ReadSequenceU8(FNamedModule& module, const FSequenceReader& reader);
// Writes the word low byte first where two bytes can be read; nothing otherwise (with the fault).
void WriteSequenceU16(FNamedModule& module, const FSequenceReader& reader, std::uint16_t value);

// Bone `bone` of the model's skeleton, or none with "a model's script names bone N, which its skeleton
// does not have".
FBone* FindModelBone(FNamedModule& module, FSequencedModel& model, std::int32_t bone);

// The 24-byte header at the reader, or an absent record when it cannot be read (the read's fault).
FModelRecord ReadModelRecordHeader(FNamedModule& module, const FSequenceReader& reader);
// Record `record` of a model's bank: 254 and 255 take the default record byte (bits 0-6 the record, bit 7
// the repeat); 64 and up, a record the bank lacks and a model without a motion pack give an absent record.
FModelRecord FindModelRecord(FNamedModule& module, FGearMotionPack* pack, std::uint8_t defaultRecord,
                             std::int32_t record, bool& repeat);
// FindModelRecord, recording "a gear plays record N, which is past its bank (or in a second bank no model
// has)" for an absent record when the module has no fault yet (N the number asked for).
FModelRecord FindGearRecord(FNamedModule& module, FGearMotionPack* pack, std::uint8_t defaultRecord,
                            std::int32_t record, bool& repeat);
// Record `record` of the pack's bank, or an absent record with "record N is past the pack's bank".
FModelRecord FindPackRecord(FNamedModule& module, FGearMotionPack& pack, std::int32_t record);

} // namespace Varnoth
