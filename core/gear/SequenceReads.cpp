/*
 * Opens positions in a motion pack for reading and writing, and finds a model's bones and
 * animation records. Each access to the pack's bytes first asks the module's CanReadSequence for
 * the length it needs, then forms the pointer. A record number becomes an offset through the pack,
 * and the header at that offset is unpacked into a value. A failed read gives 0, null or an absent
 * record.
 */
#include "core/gear/SequenceReads.h"

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/gear/GearMotionPack.h"

namespace Varnoth
{

std::uint16_t ReadSequenceU16(FNamedModule& module, const FSequenceReader& reader)
{
    return module.CanReadSequence(reader, 2) ? LoadU16Le(reader.Pack->Bytes.data() + reader.Position) : 0;
}

std::int8_t ReadSequenceU8(FNamedModule& module, const FSequenceReader& reader)
{
    return module.CanReadSequence(reader, 1) ? static_cast<std::int8_t>(reader.Pack->Bytes[reader.Position])
                                             : 0;
}

void WriteSequenceU16(FNamedModule& module, const FSequenceReader& reader, std::uint16_t value)
{
    // The read test guards the write too. The pack's own bytes change, so later reads of this
    // position see the new value.
    if (!module.CanReadSequence(reader, 2))
        return;
    StoreU16Le(reader.Pack->Bytes.data() + reader.Position, value);
}

FBone* FindModelBone(FNamedModule& module, FSequencedModel& model, std::int32_t bone)
{
    // An empty skeleton refuses bone 0 as well.
    if (bone < 0 || static_cast<std::size_t>(bone) >= model.Skeleton.size())
    {
        module.Fail(JoinText("a model's script names bone ", bone, ", which its skeleton does not have"));
        return nullptr;
    }
    return &model.Skeleton[static_cast<std::size_t>(bone)];
}

FModelRecord ReadModelRecordHeader(FNamedModule& module, const FSequenceReader& reader)
{
    if (!module.CanReadSequence(reader, ModelRecordHeaderBytes))
        return {};
    // The one test covers every field: the header's bytes are read as they stand.
    const std::uint8_t* header = reader.Pack->Bytes.data() + reader.Position;
    FModelRecord record;
    // The reader stays at the record's start, not past the header: ArmKeyEventTrack adds the
    // key-event offset to it.
    record.Reader = reader;
    record.Duration = LoadI16Le(header + 2);
    record.Flags = LoadI16Le(header + 4);
    record.SinglePose = LoadI16Le(header + 6) != 0;
    record.RotationKeys = LoadI16Le(header + 12);
    record.TranslationKeys = LoadI16Le(header + 14);
    record.Length = LoadI16Le(header + 16);
    record.KeptValue16 = LoadI16Le(header + 18);
    record.KeptValue32 = LoadI32Le(header + 20);
    record.Present = true;
    return record;
}

FModelRecord FindModelRecord(FNamedModule& module, FGearMotionPack* pack, std::uint8_t defaultRecord,
                             std::int32_t record, bool& repeat)
{
    // Cleared before the early returns, so a record named directly never repeats.
    repeat = false;
    if (record == 254 || record == 255)
    {
        // A default byte of 0x85 gives record 5 with the repeat set.
        repeat = (defaultRecord & 0x80) != 0;
        record = defaultRecord & 0x7F;
    }
    // Tested after the default is substituted, because seven bits reach 127: a default of 0x40
    // gives 64 and is refused.
    if (record >= ModelRecordLimit || pack == nullptr)
        return {};
    const std::optional<std::uint32_t> offset = pack->RecordOffset(record);
    if (!offset)
        return {};
    return ReadModelRecordHeader(module, {pack, *offset});
}

FModelRecord FindGearRecord(FNamedModule& module, FGearMotionPack* pack, std::uint8_t defaultRecord,
                            std::int32_t record, bool& repeat)
{
    FModelRecord found = FindModelRecord(module, pack, defaultRecord, record, repeat);
    // A header that could not be read has already left a fault, which is kept.
    if (!found.Present && !module.HasFault())
        module.Fail(JoinText("a gear plays record ", record,
                             ", which is past its bank (or in a second bank no model has)"));
    return found;
}

FModelRecord FindPackRecord(FNamedModule& module, FGearMotionPack& pack, std::int32_t record)
{
    // The number goes to the bank as it stands: 254 and 255 do not stand for a default here, and
    // ModelRecordLimit is not applied.
    const std::optional<std::uint32_t> offset = pack.RecordOffset(record);
    if (!offset)
    {
        module.Fail(JoinText("record ", record, " is past the pack's bank"));
        return {};
    }
    return ReadModelRecordHeader(module, {&pack, *offset});
}

} // namespace Varnoth
